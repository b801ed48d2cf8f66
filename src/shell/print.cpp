// SPDX-License-Identifier: GPL-3.0-or-later
// Printing the console. The layout is computed apart from the painting, in the printer's
// pixels, so that what goes on which page follows from the geometry alone.
#include "print.h"

#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <algorithm>

#include "console.h"
#include "shell_state.h"

namespace {

// The next tab stop after x; past the last one a tab is one space wide.
int Next_Tab_Stop(const Print_Geometry& g, int x, int space) {
  for (int stop : g.tab_stops)
    if (g.left + stop > x) return g.left + stop;
  return x + space;
}

std::vector<Print_Run> Expand_Tabs(const QString& line, const Print_Geometry& g,
                                   const std::function<int(const QString&)>& width) {
  std::vector<Print_Run> runs;
  int x = g.left;
  for (qsizetype from = 0;;) {
    qsizetype tab = line.indexOf('\t', from);
    QString piece = line.mid(from, tab < 0 ? -1 : tab - from);
    if (!piece.isEmpty()) runs.push_back({x, piece});
    if (tab < 0) break;
    x = Next_Tab_Stop(g, x + width(piece), width(" "));
    from = tab + 1;
  }
  return runs;
}

}  // namespace

Print_Geometry Make_Print_Geometry(int hres, int vres, int width, int height, int font_height) {
  Print_Geometry g;
  g.hres = hres;
  g.vres = vres;
  g.page_width = width;
  g.page_height = height;
  // Never zero, so that the lines of a degenerate font still move down the page.
  g.line_height = std::max(1, font_height * 117 / 100);
  // One inch from the paper's edge, the printable area taken as centred on the paper.
  g.left = int(hres - (hres * 8.5 - width) / 2);
  g.top = int(vres - (vres * 11.0 - height) / 2 + g.line_height / 2.0);
  for (int i = 0; i < Num_Tab_Stops; i++) g.tab_stops[i] = (i + 1) * hres / 2;
  return g;
}

int Print_Font_Height(int vres) { return (shell.NewPointSize * vres + 36) / 72; }

// The console's face at its point size on this printer.
QFont Print_Font(int vres) {
  QFont font = shell.hwndEdit->font();
  font.setPixelSize(Print_Font_Height(vres));
  return font;
}

Print_Geometry Printer_Geometry(QPrinter* printer) {
  return Make_Print_Geometry(printer->logicalDpiX(), printer->logicalDpiY(), printer->width(),
                             printer->height(), Print_Font_Height(printer->logicalDpiY()));
}

std::vector<Print_Page> Lay_Out_Print(const QStringList& lines, const Print_Geometry& g,
                                      const std::function<int(const QString&)>& width) {
  std::vector<Print_Page> pages(1);
  int y = g.top;
  for (const QString& line : lines) {
    if (y > g.page_height - g.top && !pages.back().empty()) {
      pages.emplace_back();
      y = g.top;
    }
    pages.back().push_back({y, Expand_Tabs(line.left(Print_Line_Limit), g, width)});
    y += g.line_height;
  }
  return pages;
}

QStringList Print_Lines(bool selection) {
  Console* edit = shell.hwndEdit;
  QTextDocument* doc = edit->document();
  int first = 0, last = doc->blockCount() - 1;
  if (selection) {
    QTextCursor c = edit->textCursor();
    first = doc->findBlock(c.selectionStart()).blockNumber();
    last = doc->findBlock(std::max(c.selectionStart(), c.selectionEnd() - 1)).blockNumber();
  }
  QStringList lines;
  for (int n = first; n <= last; n++) lines << doc->findBlockByNumber(n).text();
  return lines;
}

bool Print_Console(QPrinter* printer, bool selection) {
  QStringList lines = Print_Lines(selection);
  printer->setDocName("TAVRO Print Job");
  Print_Geometry g = Printer_Geometry(printer);
  QPainter p;
  if (!p.begin(printer)) {
    shell.message_box(Box_Icon::error, "Error", "Unable to print\nError code (1)");
    return false;
  }
  p.setFont(Print_Font(g.vres));
  QFontMetrics metrics = p.fontMetrics();
  auto width = [&metrics](const QString& text) { return metrics.horizontalAdvance(text); };
  std::vector<Print_Page> pages = Lay_Out_Print(lines, g, width);
  for (size_t i = 0; i < pages.size(); i++) {
    if (i > 0) printer->newPage();
    // A line's y is its top; the painter writes on the base line.
    for (const Print_Line& line : pages[i])
      for (const Print_Run& run : line.runs) p.drawText(run.x, line.y + metrics.ascent(), run.text);
  }
  p.end();
  return true;
}

Print_Answer Print_Dialog(QPrinter* printer, bool selection) {
  QPrintDialog dialog(printer, shell.dialog_owner);
  dialog.setOption(QAbstractPrintDialog::PrintPageRange, false);
  // Printing to a file is how a PDF is made here, and the only printer where none is
  // installed: the dialog keeps it.
  dialog.setOption(QAbstractPrintDialog::PrintToFile, true);
  dialog.setOption(QAbstractPrintDialog::PrintSelection, selection);
  if (selection) dialog.setPrintRange(QAbstractPrintDialog::Selection);
  if (dialog.exec() != QDialog::Accepted) return {};
  bool chosen = dialog.printRange() == QAbstractPrintDialog::Selection;
  return {chosen ? Print_Choice::selection : Print_Choice::all};
}

void File_OnPrint() {
  Console* edit = shell.hwndEdit;
  QPrinter printer(QPrinter::HighResolution);
  bool selection = edit->textCursor().hasSelection();
  Print_Answer answer = shell.print_dialog(&printer, selection);
  if (answer.choice == Print_Choice::failed && answer.code != 0) {
    QString text =
        QString::asprintf("PrintDlg failed with CommDlgExtendedError code %ld", answer.code);
    shell.message_box(Box_Icon::error, "Unable to Print", text.toLatin1().constData());
    return;
  }
  if (answer.choice != Print_Choice::all && answer.choice != Print_Choice::selection) return;
  QTextCursor kept = edit->textCursor();
  Print_Console(&printer, selection && answer.choice == Print_Choice::selection);
  edit->setTextCursor(kept);
}
