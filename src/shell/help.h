// SPDX-License-Identifier: GPL-3.0-or-later
// The help viewer: the manual's Markdown pages in a browser window of the shell's own, with
// its contents page, a search over the pages' headings and text, and a page on the viewer.
#pragma once

#include <QString>
#include <vector>

#include "shell_state.h"  // help, the viewer's window and its parts

// One match of a search: the page, the heading of its section ("" before the first), and
// the line the list shows.
struct Help_Hit {
  QString file, heading, label;
};

// The manual's folder: the source tree's for a build, else the installed one; "" when
// neither holds the contents page.
QString Find_Manual();
// The sections of every page whose heading or text holds the words, case ignored.
std::vector<Help_Hit> Search_Manual(const QString& dir, const QString& words);
// The Help menu: 501 the contents, 502 the search, 503 the viewer's own page. False when
// the manual was not found.
bool Help_Command(int id);
// Opens a hit's page at its heading.
void Help_Open(const Help_Hit& hit);
