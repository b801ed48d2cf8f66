// SPDX-License-Identifier: GPL-3.0-or-later
// The image surface as a module: the terminal host loads it when a program first draws,
// so that a run that draws nothing does not load Qt. Its only entries are these two; what
// it needs of the core (the host record, Graph_Resize) the host's executable exports.
#include "surface.h"

extern "C" {

[[gnu::visibility("default")]] void tavro_surface_install(int width, int height) {
  Surface_Install(width, height);
}

[[gnu::visibility("default")]] bool tavro_surface_save_png(const char* file) {
  return Surface_Save_Png(file);
}

}  // extern "C"
