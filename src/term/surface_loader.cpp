// The image surface links Qt's graphics libraries, whose loading is most of the start-up
// time of a run that draws nothing. So the terminal host loads it from a module beside the
// executable (or where it is installed) at the first drawing operation.
#include "surface_loader.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "common/host.h"
#include "surface/surface.h"

namespace {

enum class State { unloaded, loaded, failed };

struct Loader {
  State state = State::unloaded;
  int width = 0, height = 0;
  Graph_Host headless{};  // the operations in place before: what stays if loading fails
  Raster mode = Raster::copy;  // the settings made before the surface is loaded
  int32_t pen = 1;
  bool (*save_png)(const char*) = nullptr;
};
Loader loader;

// The directory of the running executable, with its final '/'.
std::string Exe_Dir() {
  char path[4096];
  ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return "./";
  std::string p(path, static_cast<size_t>(n));
  size_t slash = p.rfind('/');
  return slash == std::string::npos ? "./" : p.substr(0, slash + 1);
}

bool Load() {
  if (loader.state != State::unloaded) return loader.state == State::loaded;
  loader.state = State::failed;
  host.graph = loader.headless;
  const std::string dir = Exe_Dir();
  const std::string places[] = {dir + "tavro-surface.so",
                                dir + TAVRO_SURFACE_MODULE_DIR "/tavro-surface.so"};
  void* module = nullptr;
  std::string why;
  for (const std::string& p : places) {
    if ((module = dlopen(p.c_str(), RTLD_NOW | RTLD_LOCAL))) break;
    if (why.empty()) why = dlerror();
  }
  if (!module) {
    fprintf(stderr, "tavro: the image surface could not be loaded: %s\n", why.c_str());
    return false;
  }
  auto install = reinterpret_cast<void (*)(int, int)>(dlsym(module, "tavro_surface_install"));
  loader.save_png = reinterpret_cast<bool (*)(const char*)>(dlsym(module, "tavro_surface_save_png"));
  if (!install || !loader.save_png) {
    fprintf(stderr, "tavro: the image surface module is not this version's\n");
    return false;
  }
  install(loader.width, loader.height);
  host.graph.raster(loader.mode);
  host.graph.pen(loader.pen);
  loader.state = State::loaded;
  return true;
}

// What the graph model asks and sets at start-up needs no surface: the size and the
// aspect are known, the raster mode and the pen are kept for it, and clearing a surface
// not yet drawn on changes nothing. Each other stand-in loads the surface, whose own
// operation (or the headless one) then takes the call.
void Size(int32_t* w, int32_t* h) {
  *w = Surface_Extent(loader.width);
  *h = Surface_Extent(loader.height);
}
double Aspect() { return Surface_Aspect; }
void Set_Raster(Raster mode) { loader.mode = mode; }
void Set_Pen(int32_t width) { loader.pen = width; }
void Clear() {}
void Line(int32_t x1, int32_t y1, int32_t x2, int32_t y2) { Load(), host.graph.line(x1, y1, x2, y2); }
void Frame(int32_t x1, int32_t y1, int32_t x2, int32_t y2) { Load(), host.graph.frame(x1, y1, x2, y2); }
void Pixel(int32_t x, int32_t y) { Load(), host.graph.pixel(x, y); }
void Fill(int32_t x1, int32_t y1, int32_t x2, int32_t y2) { Load(), host.graph.fill(x1, y1, x2, y2); }
int32_t Text(int32_t x, int32_t y, const char* s) { return Load(), host.graph.text(x, y, s); }

}  // namespace

void Lazy_Surface_Install(int width, int height) {
  loader.width = width;
  loader.height = height;
  loader.headless = host.graph;
  host.graph.size = Size;
  host.graph.aspect = Aspect;
  host.graph.raster = Set_Raster;
  host.graph.pen = Set_Pen;
  host.graph.line = Line;
  host.graph.frame = Frame;
  host.graph.pixel = Pixel;
  host.graph.fill = Fill;
  host.graph.text = Text;
  host.graph.clear = Clear;
}

bool Lazy_Surface_Save_Png(const char* file) { return Load() && loader.save_png(file); }
