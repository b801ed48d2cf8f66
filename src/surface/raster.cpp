// SPDX-License-Identifier: GPL-3.0-or-later
// The raster rules. A one-pixel pen walks Bresenham's pixels and fills boxes; a wider pen
// strokes the figure's outline as a polygon (flat caps, mitred corners) and covers the
// pixels whose centres lie inside it, a centre on a left or top edge inside and on a right
// or bottom edge outside. Black paints in copy mode and inverts in not-XOR mode (black on
// white inverts what lies under it). Each primitive covers each of its pixels once.
#include "raster.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "font.h"

Raster_State raster;

namespace {

void Set(int64_t x, int64_t y) {
  if (x < 0 || y < 0 || x >= raster.width || y >= raster.height) return;
  uint8_t& p = raster.pixels[static_cast<size_t>(y) * raster.width + static_cast<size_t>(x)];
  p = raster.mode == Raster::not_xor ? static_cast<uint8_t>(255 - p) : 0;
}

// The box of pixels x1..x2, y1..y2 (both included), clipped to the buffer.
void Box(int64_t x1, int64_t y1, int64_t x2, int64_t y2) {
  x1 = std::max<int64_t>(x1, 0);
  y1 = std::max<int64_t>(y1, 0);
  x2 = std::min<int64_t>(x2, raster.width - 1);
  y2 = std::min<int64_t>(y2, raster.height - 1);
  for (int64_t y = y1; y <= y2; y++)
    for (int64_t x = x1; x <= x2; x++) Set(x, y);
}

// A closed polygon in the coordinates of pixel edges: pixel (x, y) is the unit square
// from (x, y), its centre at (x + 0.5, y + 0.5).
struct Polygon {
  std::vector<double> xs, ys;
  void Add(double x, double y) {
    xs.push_back(x);
    ys.push_back(y);
  }
};

// The crossings of the centre line y with the polygons' edges, with their winding.
struct Crossing {
  double x;
  int dir;
};

// Covers the pixels of the union of the polygons (non-zero winding) once.
void Fill_Polygons(const std::vector<Polygon>& polys) {
  double top = INFINITY, bottom = -INFINITY;
  for (const Polygon& p : polys)
    for (double y : p.ys) {
      top = std::min(top, y);
      bottom = std::max(bottom, y);
    }
  if (!(top <= bottom)) return;
  int64_t r1 = std::max<int64_t>(0, static_cast<int64_t>(std::floor(top - 0.5)));
  int64_t r2 = std::min<int64_t>(raster.height - 1, static_cast<int64_t>(std::ceil(bottom)));
  std::vector<Crossing> cross;
  for (int64_t row = r1; row <= r2; row++) {
    double cy = static_cast<double>(row) + 0.5;
    cross.clear();
    for (const Polygon& p : polys) {
      size_t n = p.xs.size();
      for (size_t i = 0; i < n; i++) {
        size_t j = (i + 1) % n;
        double ya = p.ys[i], yb = p.ys[j];
        if (ya == yb) continue;
        int dir = ya < yb ? 1 : -1;
        double lo = std::min(ya, yb), hi = std::max(ya, yb);
        // A centre on the top edge is inside, on the bottom edge outside.
        if (cy < lo || cy >= hi) continue;
        double x = p.xs[i] + (cy - ya) * (p.xs[j] - p.xs[i]) / (yb - ya);
        cross.push_back({x, dir});
      }
    }
    std::sort(cross.begin(), cross.end(),
              [](const Crossing& a, const Crossing& b) { return a.x < b.x; });
    int winding = 0;
    for (size_t k = 0; k + 1 < cross.size(); k++) {
      winding += cross[k].dir;
      if (winding == 0) continue;
      // Centres from this crossing (included) to the next (excluded).
      double from = cross[k].x, to = cross[k + 1].x;
      int64_t c1 = static_cast<int64_t>(std::ceil(from - 0.5));
      int64_t c2 = static_cast<int64_t>(std::ceil(to - 0.5)) - 1;
      c1 = std::max<int64_t>(c1, 0);
      c2 = std::min<int64_t>(c2, raster.width - 1);
      for (int64_t x = c1; x <= c2; x++) Set(x, row);
    }
  }
}

// The band of a wide pen along a segment, with flat ends at the points.
Polygon Band(double x1, double y1, double x2, double y2, double w) {
  double dx = x2 - x1, dy = y2 - y1, len = std::hypot(dx, dy);
  Polygon p;
  if (len == 0) return p;
  double nx = -dy / len * w / 2, ny = dx / len * w / 2;
  p.Add(x1 + nx, y1 + ny);
  p.Add(x2 + nx, y2 + ny);
  p.Add(x2 - nx, y2 - ny);
  p.Add(x1 - nx, y1 - ny);
  return p;
}

// The outline of a box stroked with a pen of width w, mitred: the outer rectangle less
// the inner one (wound the other way), or the whole outer one where the pen fills it.
std::vector<Polygon> Box_Outline(int32_t x1, int32_t y1, int32_t x2, int32_t y2, double w) {
  double l = std::min(x1, x2), t = std::min(y1, y2), r = std::max(x1, x2), b = std::max(y1, y2),
         h = w / 2;
  Polygon outer, inner;
  outer.Add(l - h, t - h);
  outer.Add(r + h, t - h);
  outer.Add(r + h, b + h);
  outer.Add(l - h, b + h);
  std::vector<Polygon> shape{outer};
  if (r - l > w && b - t > w) {
    inner.Add(l + h, t + h);
    inner.Add(l + h, b - h);
    inner.Add(r - h, b - h);
    inner.Add(r - h, t + h);
    shape.push_back(inner);
  }
  return shape;
}

void Size(int32_t* width, int32_t* height) {
  *width = raster.width;
  *height = raster.height;
}

double Aspect() { return 1.0; }

void Set_Raster(Raster mode) { raster.mode = mode; }

void Set_Pen(int32_t width) {
  // A width the window system would not take (from a damaged file) is held in bounds.
  raster.pen_width = std::clamp(width, 1, 1000);
}

// The pixels from (x1, y1) toward (x2, y2), the last one left out (Bresenham).
void Thin_Line(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  int64_t dx = std::abs(int64_t{x2} - x1), dy = -std::abs(int64_t{y2} - y1);
  int32_t sx = x1 < x2 ? 1 : -1, sy = y1 < y2 ? 1 : -1;
  int64_t err = dx + dy;
  for (int32_t x = x1, y = y1; x != x2 || y != y2;) {
    Set(x, y);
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
}

void Line(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  // Beyond twice the surface's reach the pixels are not walked one by one.
  int64_t reach = 4 * (int64_t{raster.width} + raster.height) + 65536;
  bool near = std::abs(int64_t{x2} - x1) < reach && std::abs(int64_t{y2} - y1) < reach;
  if (raster.pen_width <= 1 && near) {
    Thin_Line(x1, y1, x2, y2);
    return;
  }
  Fill_Polygons({Band(x1, y1, x2, y2, raster.pen_width)});
}

void Frame(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  int32_t l = std::min(x1, x2), t = std::min(y1, y2), r = std::max(x1, x2), b = std::max(y1, y2);
  if (raster.pen_width > 1) {
    Fill_Polygons(Box_Outline(l, t, r, b, raster.pen_width));
    return;
  }
  if (r - l + 1 <= 2 || b - t + 1 <= 2) {
    Box(l, t, r, b);  // all of it is border
    return;
  }
  Box(l, t, r, t);
  Box(l, b, r, b);
  Box(l, t + 1, l, b - 1);
  Box(r, t + 1, r, b - 1);
}

void Pixel(int32_t x, int32_t y) { Set(x, y); }

void Fill(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  int32_t l = std::min(x1, x2), t = std::min(y1, y2), r = std::max(x1, x2), b = std::max(y1, y2);
  if (raster.pen_width <= 1) {
    // A one-pixel outline lies on the box's border: the filled box is the whole figure.
    Box(l, t, r, b);
    return;
  }
  // The box and its outline together, each pixel once.
  Polygon inside;
  inside.Add(l, t);
  inside.Add(r + 1, t);
  inside.Add(r + 1, b + 1);
  inside.Add(l, b + 1);
  std::vector<Polygon> shape = Box_Outline(l, t, r, b, raster.pen_width);
  shape.resize(1);  // the outer rectangle: the inner one is filled
  shape.push_back(inside);
  Fill_Polygons(shape);
}

int32_t Text(int32_t x, int32_t y, const char* s) {
  int64_t width = 0;
  for (const char* c = s; *c; c++, width += Font_Advance) {
    int64_t left = x + width;
    if (left >= raster.width || left + Font_Width <= 0) continue;
    const uint8_t* rows = Font_Glyph(static_cast<unsigned char>(*c));
    for (int r = 0; r < Font_Rows; r++)
      for (int b = 0; b < Font_Width; b++)
        if (rows[r] & (0x10 >> b)) Set(left + b, int64_t{y} - Font_Ascent + r);
  }
  return static_cast<int32_t>(std::min<int64_t>(width, INT32_MAX));
}

void Clear() { std::fill(raster.pixels.begin(), raster.pixels.end(), 255); }

}  // namespace

void Raster_Resize(int32_t width, int32_t height) {
  raster.width = std::max(width, 1);
  raster.height = std::max(height, 1);
  raster.pixels.assign(static_cast<size_t>(raster.width) * static_cast<size_t>(raster.height), 255);
}

void Raster_Install(int32_t width, int32_t height) {
  Raster_Resize(width, height);
  raster.mode = Raster::copy;
  raster.pen_width = 1;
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
