// SPDX-License-Identifier: GPL-3.0-or-later
// Printing the console: the print dialog, the printer's page geometry, the layout of the
// lines on the pages (tabs expanded, long lines cut) and the painter that draws them.
#pragma once

#include <QFont>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

#include "shell_state.h"

class QPrinter;

constexpr int Print_Line_Limit = 255;  // characters of a line that are printed
constexpr int Num_Tab_Stops = 15;

// Where the lines go, in the printer's pixels, with the origin at the printable area.
struct Print_Geometry {
  int hres = 0, vres = 0;               // pixels per inch
  int page_width = 0, page_height = 0;  // the printable area
  int line_height = 0;
  int left = 0, top = 0;              // the first line's left edge and top
  int tab_stops[Num_Tab_Stops] = {};  // from the left edge
};

// The geometry for a font of font_height pixels (its character height): one-inch margins
// on a letter page whose printable area is centred on the paper.
Print_Geometry Make_Print_Geometry(int hres, int vres, int width, int height, int font_height);
// The console font's height on a device of vres pixels per inch, from its point size.
int Print_Font_Height(int vres);
// The console font at that height.
QFont Print_Font(int vres);
// The geometry of a printer for the console font.
Print_Geometry Printer_Geometry(QPrinter* printer);

// A piece of a line between tabs, and a line: its top and its pieces.
struct Print_Run {
  int x = 0;
  QString text;
};
struct Print_Line {
  int y = 0;
  std::vector<Print_Run> runs;
};
using Print_Page = std::vector<Print_Line>;

// Lays the lines out on pages: each cut to its first 255 characters, its tabs moved on to
// the tab stops, a new page when the next line would start below the page height less the
// top edge. width measures a text in the printer's pixels. There is always one page.
std::vector<Print_Page> Lay_Out_Print(const QStringList& lines, const Print_Geometry& g,
                                      const std::function<int(const QString&)>& width);
// The console's lines that print: all of them, or those from the line of the selection's
// first character to the line of its last.
QStringList Print_Lines(bool selection);

// Prints those lines as the document "TAVRO Print Job": false, after its box, when the
// printer cannot start.
bool Print_Console(QPrinter* printer, bool selection);
// The shell's print dialog: no page range, no printing to a file, the selection offered
// and preselected when there is one.
Print_Answer Print_Dialog(QPrinter* printer, bool selection);
// The Print command: the dialog, the printing, then the selection as it was.
void File_OnPrint();
