// SPDX-License-Identifier: GPL-3.0-or-later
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

Surface_Loader_State surface_loader;

namespace {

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
  if (surface_loader.state != Surface_Load::unloaded)
    return surface_loader.state == Surface_Load::loaded;
  surface_loader.state = Surface_Load::failed;
  host.graph = surface_loader.headless;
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
  surface_loader.save_png =
      reinterpret_cast<bool (*)(const char*)>(dlsym(module, "tavro_surface_save_png"));
  if (!install || !surface_loader.save_png) {
    fprintf(stderr, "tavro: the image surface module is not this version's\n");
    return false;
  }
  install(surface_loader.width, surface_loader.height);
  host.graph.raster(surface_loader.mode);
  host.graph.pen(surface_loader.pen);
  surface_loader.state = Surface_Load::loaded;
  return true;
}

// What the graph model asks and sets at start-up needs no surface: the size and the
// aspect are known, the raster mode and the pen are kept for it, and clearing a surface
// not yet drawn on changes nothing. Each other stand-in loads the surface, whose own
// operation (or the headless one) then takes the call.
void Size(int32_t* w, int32_t* h) {
  *w = Surface_Extent(surface_loader.width);
  *h = Surface_Extent(surface_loader.height);
}
double Aspect() { return Surface_Aspect; }
void Set_Raster(Raster mode) { surface_loader.mode = mode; }
void Set_Pen(int32_t width) { surface_loader.pen = width; }
void Clear() {}
void Line(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  Load(), host.graph.line(x1, y1, x2, y2);
}
void Frame(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  Load(), host.graph.frame(x1, y1, x2, y2);
}
void Pixel(int32_t x, int32_t y) { Load(), host.graph.pixel(x, y); }
void Fill(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  Load(), host.graph.fill(x1, y1, x2, y2);
}
int32_t Text(int32_t x, int32_t y, const char* s) { return Load(), host.graph.text(x, y, s); }

}  // namespace

void Lazy_Surface_Install(int width, int height) {
  surface_loader.width = width;
  surface_loader.height = height;
  surface_loader.headless = host.graph;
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

bool Lazy_Surface_Save_Png(const char* file) { return Load() && surface_loader.save_png(file); }
