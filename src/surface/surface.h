// SPDX-License-Identifier: GPL-3.0-or-later
// The image surface: the graph window's drawing surface as an offscreen raster image
// (QImage with QPainter), black on white. Hosts without a window draw on it, and tests
// compare its pictures; it needs no display.
#pragma once

class QImage;

// The surface's pixels are square.
constexpr double Surface_Aspect = 1.0;
// The size the surface takes for a width or height asked of it.
constexpr int Surface_Extent(int asked) { return asked > 1 ? asked : 1; }

// Makes the surface width by height pixels, white, and puts its drawing operations into
// the host record (host.graph); picking, the delay and the file dialog stay as they are.
void Surface_Install(int width, int height);
// A new size: the picture is lost and the graph model is told (Graph_Resize).
void Surface_Resize(int width, int height);
// The picture as drawn so far.
const QImage& Surface_Image();
// Writes the picture as a PNG file; false when it cannot be written.
bool Surface_Save_Png(const char* file);
