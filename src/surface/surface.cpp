// SPDX-License-Identifier: GPL-3.0-or-later
// The image surface: the raster rules' buffer (raster.cpp) shown as a QImage, for the hosts
// that draw with Qt (the terminal host's PNG, the desktop shell, the kernel).
#include "surface.h"

#include <QImage>

#include "common/host.h"
#include "graph/graph.h"
#include "raster.h"

namespace {

QImage image;

}  // namespace

void Surface_Install(int width, int height) {
  Raster_Install(Surface_Extent(width), Surface_Extent(height));
}

void Surface_Resize(int width, int height) {
  Raster_Resize(Surface_Extent(width), Surface_Extent(height));
  Graph_Resize();
}

const QImage& Surface_Image() {
  if (image.width() != raster.width || image.height() != raster.height)
    image = QImage(raster.width, raster.height, QImage::Format_RGB32);
  for (int32_t y = 0; y < raster.height; y++) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    const uint8_t* row = raster.pixels.data() + static_cast<size_t>(y) * raster.width;
    for (int32_t x = 0; x < raster.width; x++) line[x] = qRgb(row[x], row[x], row[x]);
  }
  return image;
}

bool Surface_Save_Png(const char* file) { return Surface_Image().save(file, "PNG"); }
