// SPDX-License-Identifier: GPL-3.0-or-later
// The terminal host's image surface, loaded from its module when it is first drawn on.
#pragma once

#include <cstdint>

#include "common/host.h"

enum class Surface_Load { unloaded, loaded, failed };

// The loader's state, changed only by the functions below and the stand-ins they install.
struct Surface_Loader_State {
  Surface_Load state = Surface_Load::unloaded;
  int width = 0, height = 0;
  Graph_Host headless{};       // the operations in place before: what stays if loading fails
  Raster mode = Raster::copy;  // the settings made before the surface is loaded
  int32_t pen = 1;
  bool (*save_png)(const char*) = nullptr;
};
extern Surface_Loader_State surface_loader;

// Puts stand-ins for the surface's drawing operations into the host record: the first one
// called loads the surface (width by height pixels) and hands the call on. Where the module
// cannot be loaded, one message says why and the headless operations stay.
void Lazy_Surface_Install(int width, int height);
// Writes the picture as a PNG file (a blank one if nothing was drawn); false when the
// surface cannot be loaded or the file cannot be written.
bool Lazy_Surface_Save_Png(const char* file);
