// SPDX-License-Identifier: GPL-3.0-or-later
// The image surface's fixed font, the same on every system, so pictures are exact.
#pragma once

#include <cstdint>

constexpr int Font_Width = 5;    // pixels a glyph
constexpr int Font_Advance = 6;  // pixels a character
constexpr int Font_Ascent = 7;   // rows above the baseline
constexpr int Font_Rows = 9;     // with the two below it

// The rows of a character's glyph, top first.
const uint8_t* Font_Glyph(unsigned char c);
