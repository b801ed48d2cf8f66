// SPDX-License-Identifier: GPL-3.0-or-later
// The image surface: the primitives of the host record drawn on a QImage. The erasable
// layer's raster mode is Qt's not-XOR (RasterOp_NotSourceXorDestination): black on white
// inverts what lies under it, so drawing a figure twice restores the picture. A plain XOR
// of the black pen would change nothing on white. Each primitive covers each of its
// pixels once, so that the not-XOR mode inverts it once.
#include "surface.h"

#include <QImage>
#include <QPainter>
#include <QPen>
#include <QPolygon>
#include <algorithm>
#include <memory>

#include "common/host.h"
#include "font.h"
#include "graph/graph.h"

namespace {

// The surface's state. Declared here rather than in surface.h: it holds Qt types, and the
// terminal host includes that header without Qt.
struct Surface_State {
  QImage image;
  std::unique_ptr<QPainter> painter;  // open from the first primitive until pixels are read
  Raster mode = Raster::copy;
  int pen_width = 1;
};

Surface_State surface;

QPainter::CompositionMode Composition(Raster mode) {
  return mode == Raster::not_xor ? QPainter::RasterOp_NotSourceXorDestination
                                 : QPainter::CompositionMode_SourceOver;
}

QPen Black_Pen(int width) {
  // Flat caps: a line stops short of its end point, as the host record asks.
  return QPen(Qt::black, width, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
}

QPainter& Painter() {
  if (!surface.painter) {
    surface.painter = std::make_unique<QPainter>(&surface.image);
    surface.painter->setPen(Black_Pen(surface.pen_width));
    surface.painter->setBrush(Qt::NoBrush);
    surface.painter->setCompositionMode(Composition(surface.mode));
  }
  return *surface.painter;
}

void End_Painting() { surface.painter.reset(); }

void Size(int32_t* width, int32_t* height) {
  *width = surface.image.width();
  *height = surface.image.height();
}

double Aspect() { return Surface_Aspect; }

void Set_Raster(Raster mode) {
  surface.mode = mode;
  if (surface.painter) surface.painter->setCompositionMode(Composition(mode));
}

void Set_Pen(int32_t width) {
  // A width the window system would not take (from a damaged file) is held in bounds.
  surface.pen_width = std::clamp(width, 1, 1000);
  if (surface.painter) surface.painter->setPen(Black_Pen(surface.pen_width));
}

// Consecutive pixels of a one-pixel line, gathered into rows or columns, one rectangle each.
struct Pixel_Runs {
  QRect run;
  void Add(int32_t x, int32_t y) {
    if (!run.isNull()) {
      bool across =
          run.height() == 1 && y == run.top() && (x == run.left() - 1 || x == run.right() + 1);
      bool down =
          run.width() == 1 && x == run.left() && (y == run.top() - 1 || y == run.bottom() + 1);
      if (across || down) {
        run = run.united(QRect(x, y, 1, 1));
        return;
      }
      Flush();
    }
    run = QRect(x, y, 1, 1);
  }
  void Flush() {
    if (!run.isNull()) Painter().fillRect(run, Qt::black);
    run = QRect();
  }
};

// The pixels from (x1, y1) toward (x2, y2), the last one left out (Bresenham).
void Thin_Line(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  int64_t dx = std::abs(int64_t{x2} - x1), dy = -std::abs(int64_t{y2} - y1);
  int32_t sx = x1 < x2 ? 1 : -1, sy = y1 < y2 ? 1 : -1;
  int64_t err = dx + dy;
  Pixel_Runs runs;
  for (int32_t x = x1, y = y1; x != x2 || y != y2;) {
    runs.Add(x, y);
    int64_t e2 = 2 * err;
    if (e2 >= dy) {
      err += dy;
      x += sx;
    }
    if (e2 <= dx) {
      err += dx;
      y += sy;
    }
  }
  runs.Flush();
}

void Line(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  // Beyond twice the surface's reach the pixels are not walked one by one.
  int64_t reach = 4 * (int64_t{surface.image.width()} + surface.image.height()) + 65536;
  bool near = std::abs(int64_t{x2} - x1) < reach && std::abs(int64_t{y2} - y1) < reach;
  if (surface.pen_width <= 1 && near) Thin_Line(x1, y1, x2, y2);
  else Painter().drawLine(QPoint(x1, y1), QPoint(x2, y2));
}

QRect Box(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  return QRect(QPoint(std::min(x1, x2), std::min(y1, y2)),
               QPoint(std::max(x1, x2), std::max(y1, y2)));
}

// The outline through the box's corners, stroked with a wide pen as one path.
QPolygon Corners(const QRect& box) {
  QPolygon p;
  p << box.topLeft() << box.topRight() << box.bottomRight() << box.bottomLeft();
  return p;
}

void Frame(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  QRect box = Box(x1, y1, x2, y2);
  if (surface.pen_width > 1) {
    Painter().drawPolygon(Corners(box));
    return;
  }
  QPainter& p = Painter();
  if (box.width() <= 2 || box.height() <= 2) {
    p.fillRect(box, Qt::black);  // all of it is border
    return;
  }
  p.fillRect(QRect(box.left(), box.top(), box.width(), 1), Qt::black);
  p.fillRect(QRect(box.left(), box.bottom(), box.width(), 1), Qt::black);
  p.fillRect(QRect(box.left(), box.top() + 1, 1, box.height() - 2), Qt::black);
  p.fillRect(QRect(box.right(), box.top() + 1, 1, box.height() - 2), Qt::black);
}

void Pixel(int32_t x, int32_t y) { Painter().fillRect(QRect(x, y, 1, 1), Qt::black); }

void Fill(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  QRect box = Box(x1, y1, x2, y2);
  if (surface.pen_width <= 1) {
    // A one-pixel outline lies on the box's border: the filled box is the whole figure.
    Painter().fillRect(box, Qt::black);
    return;
  }
  if (surface.mode == Raster::copy) {
    Painter().fillRect(box, Qt::black);
    Painter().drawPolygon(Corners(box));
    return;
  }
  // Fill and outline overlap: drawn in copy mode on a white scratch image, which then
  // inverts the surface once where it is black. Only the part on the surface matters.
  int m = surface.pen_width + 1;
  QRect part = box.adjusted(-m, -m, m, m).intersected(surface.image.rect());
  if (part.isEmpty()) return;
  QImage scratch(part.size(), QImage::Format_RGB32);
  scratch.fill(Qt::white);
  {
    QPainter s(&scratch);
    s.translate(-part.topLeft());
    s.setPen(Black_Pen(surface.pen_width));
    s.fillRect(box, Qt::black);
    s.drawPolygon(Corners(box));
  }
  Painter().drawImage(part.topLeft(), scratch);
}

int32_t Text(int32_t x, int32_t y, const char* s) {
  int64_t width = 0;
  int32_t right = surface.image.width();
  for (const char* c = s; *c; c++, width += Font_Advance) {
    int64_t left = x + width;
    if (left >= right || left + Font_Width <= 0) continue;
    const uint8_t* rows = Font_Glyph(static_cast<unsigned char>(*c));
    for (int r = 0; r < Font_Rows; r++) {
      // Each run of set pixels in a row is one rectangle.
      for (int b = 0; b < Font_Width;) {
        if (!(rows[r] & (0x10 >> b))) {
          b++;
          continue;
        }
        int start = b;
        while (b < Font_Width && (rows[r] & (0x10 >> b))) b++;
        Painter().fillRect(QRect(static_cast<int>(left) + start, y - Font_Ascent + r, b - start, 1),
                           Qt::black);
      }
    }
  }
  return static_cast<int32_t>(std::min<int64_t>(width, INT32_MAX));
}

void Clear() {
  End_Painting();
  surface.image.fill(Qt::white);
}

}  // namespace

void Surface_Install(int width, int height) {
  End_Painting();
  surface.image = QImage(Surface_Extent(width), Surface_Extent(height), QImage::Format_RGB32);
  surface.image.fill(Qt::white);
  surface.mode = Raster::copy;
  surface.pen_width = 1;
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

void Surface_Resize(int width, int height) {
  End_Painting();
  surface.image = QImage(Surface_Extent(width), Surface_Extent(height), QImage::Format_RGB32);
  surface.image.fill(Qt::white);
  Graph_Resize();
}

const QImage& Surface_Image() {
  End_Painting();
  return surface.image;
}

bool Surface_Save_Png(const char* file) { return Surface_Image().save(file, "PNG"); }
