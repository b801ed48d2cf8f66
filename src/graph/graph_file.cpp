// SPDX-License-Identifier: GPL-3.0-or-later
// Graph files: a picture as plain text, one action a line ("kind fields..."), the shown
// objects in image order and then the erasable layer. Loading records every action into
// the current object (or the layer), as if it had just been drawn.
// A damaged file (a kind outside 0 to 7, a field that cannot be read, a text with no end
// or longer than Text_Max, a rectangle's corner without the other) ends the load with an
// error; the records before it stay. Where no kind can be read the load ends quietly.
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <memory>
#include <string>

#include "../common/errors.h"
#include "../common/host.h"
#include "graph.h"

namespace {

Graph_Model& g = graph_model;

constexpr size_t Text_Max = 65535;             // the longest text a file may hold
constexpr long File_Max = 256L * 1024 * 1024;  // far beyond what graphics space holds

struct File_Closer {
  void operator()(FILE* f) const { fclose(f); }
};
using File_Ptr = std::unique_ptr<FILE, File_Closer>;

// The file name, or the one the dialog gives; false when the user cancels.
bool File_Name(const char* name, bool save, std::string* file) {
  if (*name) {
    *file = name;
    return true;
  }
  char chosen[1024] = "";
  switch (host.graph.file_dialog(save, save ? "Save graph" : "Load graph", chosen, sizeof chosen)) {
    case File_Choice::chosen: break;
    case File_Choice::cancelled: return false;
    case File_Choice::unavailable:
      Report("Error", save ? "save_graph: no file dialog here, name the file"
                           : "load_graph: no file dialog here, name the file");
  }
  chosen[sizeof chosen - 1] = 0;
  *file = chosen;
  return !file->empty();
}

[[noreturn]] void Damaged() { Report("Error", "load_graph: damaged file"); }

// The records of a file's text, read as the input formats say: white space is skipped
// before every field.
struct Graph_Reader {
  const char* p;

  void Skip() {
    while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\v' || *p == '\f') p++;
  }
  // An integer, false when none can be read here; out of lo .. hi it is damage.
  bool Int(long lo, long hi, long* v) {
    Skip();
    char* end;
    errno = 0;
    long n = strtol(p, &end, 10);
    if (end == p) return false;
    if (errno == ERANGE || n < lo || n > hi) Damaged();
    p = end;
    *v = n;
    return true;
  }
  bool Real(double* v) {
    Skip();
    char* end;
    double d = strtod(p, &end);
    if (end == p) return false;
    p = end;
    *v = d;
    return true;
  }
  // A text between two backquotes; it ends at the first backquote after the opening one.
  bool Text(std::string* s) {
    Skip();
    if (*p != '`') return false;
    const char* start = ++p;
    while (*p && *p != '`') p++;
    if (*p != '`' || static_cast<size_t>(p - start) > Text_Max) return false;
    s->assign(start, static_cast<size_t>(p - start));
    p++;
    return true;
  }
};

// The whole file; a NUL in it ends the readable part.
std::string Read_All(FILE* f) {
  std::string text;
  char buf[65536];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, f)) > 0) {
    if (static_cast<long>(text.size() + n) > File_Max) Damaged();
    text.append(buf, n);
  }
  return text;
}

}  // namespace

void write_obj(FILE* file, int16_t n) {
  const QueueList* q = nullptr;
  if (n == -1)
    q = &g.QErase;
  else if (n >= 0 && static_cast<size_t>(n) < g.Objects.size())
    q = &g.Objects[static_cast<size_t>(n)];
  if (!q) return;
  for (const ACTS& a : q->acts) {
    switch (a.do_it) {
      case Aline:
      case Amove:
      case Arect2: fprintf(file, "%d %g %g\n", a.do_it, a.P.x, a.P.y); break;
      case Asize: fprintf(file, "%d %d\n", a.do_it, a.data); break;
      case Atext: fprintf(file, "%d `%s`\n", a.do_it, a.str.c_str()); break;
      case Amult: fprintf(file, "%d %g\n", a.do_it, a.P.x); break;
      case Apoint:
      case Arect1: fprintf(file, "%d %g %g %d\n", a.do_it, a.P.x, a.P.y, a.P.type); break;
    }
  }
}

void SAVE_GRAPH(const char* name) {
  Graph_Ready();
  std::string file;
  if (!File_Name(name, true, &file)) return;
  File_Ptr f(fopen(file.c_str(), "w"));
  if (!f) Report("Error", "save_graph: could not open file");
  for (int16_t n : g.Image) write_obj(f.get(), n);
  write_obj(f.get(), -1);
  bool failed = ferror(f.get()) != 0;
  if (fclose(f.release()) != 0) failed = true;
  if (failed) Report("Error", "save_graph: could not write file");
}

void LOAD_GRAPH(const char* name) {
  Graph_Ready();
  std::string file;
  if (!File_Name(name, false, &file)) return;
  std::string text;
  {
    File_Ptr f(fopen(file.c_str(), "r"));
    if (!f) Report("Error", "load_graph: could not open file");
    text = Read_All(f.get());
    // A directory opens, and then cannot be read.
    if (ferror(f.get())) Report("Error", "load_graph: could not open file");
  }
  Graph_Reader in{text.c_str()};
  // A first corner waits for its second.
  bool corner = false;
  APt first;
  for (;;) {
    long kind, value = 0;
    double x = 0, y = 0;
    std::string str;
    if (!in.Int(Aline, Arect2, &kind)) break;
    bool read = false;
    switch (kind) {
      case Asize: read = in.Int(INT16_MIN, INT16_MAX, &value); break;
      case Atext: read = in.Text(&str); break;
      case Amult: read = in.Real(&x); break;
      case Apoint:
      case Arect1: read = in.Real(&x) && in.Real(&y) && in.Int(INT16_MIN, INT16_MAX, &value); break;
      case Aline:
      case Amove:
      case Arect2: read = in.Real(&x) && in.Real(&y); break;
    }
    if (!read || corner != (kind == Arect2)) Damaged();
    if (kind == Arect1) {
      corner = true;
      first = {x, y, static_cast<int16_t>(value)};
    } else if (kind == Arect2) {
      corner = false;
      ADD_RECTANGLE(first.x, first.y, x, y, first.type);
    } else {
      add_act(static_cast<actions>(kind), static_cast<int16_t>(value), x, y, str.c_str());
    }
  }
  if (corner) Damaged();
}
