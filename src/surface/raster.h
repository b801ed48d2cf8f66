// SPDX-License-Identifier: GPL-3.0-or-later
// The raster rules of the graph window: the primitives of the host record drawn into a
// plain buffer of pixels, one byte each (0 black, 255 white), without any window system.
// The image surface (QtGui) and the web page's canvas both show this buffer, so that the
// same program gives the same pixels everywhere.
#pragma once

#include <cstdint>
#include <vector>

#include "common/host.h"

struct Raster_State {
  int32_t width = 1, height = 1;
  std::vector<uint8_t> pixels = std::vector<uint8_t>(1, 255);  // rows top first
  Raster mode = Raster::copy;
  int32_t pen_width = 1;
};
extern Raster_State raster;

// Makes the buffer width by height pixels (at least one each), white, in copy mode with
// a one-pixel pen, and puts the drawing operations into the host record (host.graph).
void Raster_Install(int32_t width, int32_t height);
// A new size: white, the mode and the pen kept.
void Raster_Resize(int32_t width, int32_t height);
