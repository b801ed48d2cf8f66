// The terminal host's image surface, loaded from its module when it is first drawn on.
#pragma once

// Puts stand-ins for the surface's drawing operations into the host record: the first one
// called loads the surface (width by height pixels) and hands the call on. Where the module
// cannot be loaded, one message says why and the headless operations stay.
void Lazy_Surface_Install(int width, int height);
// Writes the picture as a PNG file (a blank one if nothing was drawn); false when the
// surface cannot be loaded or the file cannot be written.
bool Lazy_Surface_Save_Png(const char* file);
