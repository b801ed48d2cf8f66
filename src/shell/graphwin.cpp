// SPDX-License-Identifier: GPL-3.0-or-later
// The graph window. It shows the image surface, so that its picture is the one the
// terminal host writes as PNG; a resize makes a new surface and the model repaints it
// with the user window kept. A pick (get_coord) runs a nested event loop until a key.
#include "graphwin.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QDialog>
#include <QDialogButtonBox>
#include <QEventLoop>
#include <QFileDialog>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenuBar>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QThread>
#include <QVBoxLayout>
#include <chrono>
#include <cstring>

#include "common/host.h"
#include "console.h"
#include "driver/interp.h"
#include "graph/graph.h"
#include "shell.h"
#include "shell_state.h"
#include "surface/surface.h"
#include "vm/exec.h"

namespace {

// Connects the graph model to a Qt window in both directions. StartGraphWindow installs the
// surface and fills host.graph with the local functions, through which repaints, focus, picks,
// delays and file names are asked for. The canvas copies the surface to the screen and turns
// pointer and key events into pick state, kept in Graph_Window fields that the nested loop in Pick
// reads. Menu choices and the Enter key go through Graph_Window::Command. The surface is installed
// before the window is made, because painting and resizing read it.
constexpr int Default_Width = 640, Default_Height = 480;

Graph_Window* Win() { return shell.hwndGraph; }

void Update() {
  if (Win()) Win()->canvas->update();
}

void Show_Window(Graph_Window* w) {
  if (w->isMinimized()) w->showNormal();
  else if (w->isHidden()) w->show();
}

void Focus() {
  if (!Win()) return;
  Show_Window(Win());
  Win()->raise();
  Win()->activateWindow();
  Win()->canvas->setFocus();
}

// What a drawing action asks: the window is there to see. The keyboard stays where it is,
// so that the next line typed goes to the console, and a loop of many actions asks the
// window manager for nothing more than the first did.
void Show_Drawing() {
  Graph_Window* w = Win();
  if (!w) return;
  Show_Window(w);
  // Above other windows once a statement, without the keyboard.
  if (!shell.graph_raised) {
    shell.graph_raised = true;
    w->raise();
  }
}

void Choose_Cursor() {
  if (!Win()) return;
  Qt::CursorShape shape = graph_model.Cross_On ? Qt::CrossCursor
                          : machine.Executing  ? Qt::WaitCursor
                                               : Qt::ArrowCursor;
  Win()->canvas->setCursor(shape);
}

// The pick: the pointer and the arrow keys move the position, a typed character ends it.
Pick_Result Pick(int32_t* x, int32_t* y, int* key) {
  Graph_Window* w = Win();
  if (!w) return Pick_Result::unavailable;
  Console_Flush();
  shell.picking++;
  StillRunningUnPopUp();
  Still_Running_Closed();
  w->px = *x;
  w->py = *y;
  w->key_typed = false;
  w->picked_key = 0;
  w->open_item->setEnabled(false);
  w->reset_item->setEnabled(false);
  // The main window (the dialogs' owner) says it waits.
  QWidget* main = shell.dialog_owner;
  QString title = main ? main->windowTitle() : QString();
  if (main) main->setWindowTitle("TAVROW (Inactive)");
  if (shell.hwndEdit) shell.hwndEdit->setEnabled(false);
  Focus();
  Choose_Cursor();
  QEventLoop loop;
  while (!w->key_typed && !Break_Asked()) {
    if (shell.quit_asked) Ask_Quit();
    else loop.processEvents(QEventLoop::WaitForMoreEvents);
  }
  if (shell.hwndEdit) shell.hwndEdit->setEnabled(true);
  w->open_item->setEnabled(true);
  w->reset_item->setEnabled(true);
  shell.picking--;
  *x = w->px;
  *y = w->py;
  *key = w->picked_key;
  End_Pick();
  Choose_Cursor();
  // The keyboard back to the console, and its title.
  if (main) main->setWindowTitle(title);
  emit w->Execution_Wanted();
  return Pick_Result::picked;
}

// Keeps the windows alive until the time is up or an interrupt: the Interrupt command is
// taken during the wait as during any poll of a run, and keys typed wait for the prompt.
void Delay(int32_t ms) {
  using namespace std::chrono;
  auto end = steady_clock::now() + milliseconds(ms);
  Console_Flush();
  shell.polling++;
  while (!Break_Asked() && !shell.quit_asked && steady_clock::now() < end) {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    QThread::msleep(10);
  }
  shell.polling--;
}

File_Choice File_Dialog(bool save, const char* title, char* name, int32_t size) {
  const QString filters = "Text files (*.txt);;TAVRO files (*.tvr);;All files (*)";
  QString selected = "TAVRO files (*.tvr)";
  QString file = save ? QFileDialog::getSaveFileName(Win(), title, QString(), filters, &selected)
                      : QFileDialog::getOpenFileName(Win(), title, QString(), filters, &selected);
  if (file.isEmpty()) return File_Choice::cancelled;
  QByteArray bytes = QFile::encodeName(file);
  // Under the TAVRO filter, "plot" becomes "plot.tvr", while "plot.txt" stays as it is.
  if (save && QFileInfo(file).suffix().isEmpty() && selected.contains("*.tvr")) bytes += ".tvr";
  // One byte is kept for the terminating zero: with size 10, nine bytes fit and ten count as a
  // cancel. The test follows the suffix, which adds to the length.
  if (bytes.size() >= size) return File_Choice::cancelled;
  memcpy(name, bytes.constData(), static_cast<size_t>(bytes.size()) + 1);
  return File_Choice::chosen;
}

}  // namespace

// ---------------------------------------------------------------------------------------

Graph_Canvas::Graph_Canvas(QWidget* parent) : QWidget(parent) {
  setObjectName("graph_canvas");
  setMouseTracking(true);
  setFocusPolicy(Qt::StrongFocus);
  // Qt need not clear the background, because the image covers the canvas as long as resizeEvent
  // keeps both sizes equal.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void Graph_Canvas::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.drawImage(0, 0, Surface_Image());
}

void Graph_Canvas::resizeEvent(QResizeEvent*) {
  Choose_Cursor();
  if (Surface_Image().size() == size()) return;
  Guarded([this] { Surface_Resize(width(), height()); });
  update();
}

void Graph_Pointer_Title(int x, int y) {
  if (!Win()) return;
  if (graph_model.Cross_On) {
    Win()->px = x;
    Win()->py = y;
  }
  Win()->setWindowTitle(
      QString::asprintf("TAVROW Graph Window  (%3.3f,%3.3f)", User_X(x), User_Y(y)));
}

void Graph_Canvas::mouseMoveEvent(QMouseEvent* e) {
  Choose_Cursor();
  QPoint p = e->position().toPoint();
  Graph_Pointer_Title(p.x(), p.y());
}

void Graph_Canvas::keyPressEvent(QKeyEvent* e) {
  Graph_Window* w = Win();
  int k = e->key();
  if (graph_model.Cross_On) {
    int dx = 0, dy = 0;
    if (k == Qt::Key_Left) dx = -1;
    else if (k == Qt::Key_Right) dx = 1;
    else if (k == Qt::Key_Up) dy = -1;
    else if (k == Qt::Key_Down) dy = 1;
    if (dx || dy) {
      // A new arrow starts slowly; each further press of it moves one more pixel.
      if (k != w->lastkey) {
        w->accel = 0;
      } else {
        int step = static_cast<int>(w->accel);
        int x = w->px + dx * step, y = w->py + dy * step;
        QCursor::setPos(mapToGlobal(QPoint(x, y)));
        Graph_Pointer_Title(x, y);
        w->accel += 1;
      }
      w->lastkey = k;
      return;
    }
    w->lastkey = k;
    QString t = e->text();
    if (!t.isEmpty()) {
      w->picked_key = t.at(0).toLatin1();
      if (k == Qt::Key_Return || k == Qt::Key_Enter) w->picked_key = 13;
      w->key_typed = true;
    }
    return;
  }
  // Insert Text is a dialog for a picture at rest: not while a statement runs.
  if ((k == Qt::Key_Return || k == Qt::Key_Enter) && shell.cycles == 0) {
    QMetaObject::invokeMethod(w, "Command", Qt::QueuedConnection, Q_ARG(int, 104));
    return;
  }
  QWidget::keyPressEvent(e);
}

void Graph_Canvas::focusInEvent(QFocusEvent* e) {
  Choose_Cursor();
  QWidget::focusInEvent(e);
}

// ---------------------------------------------------------------------------------------

Graph_Window::Graph_Window() {
  setObjectName("graph_window");
  setWindowTitle("TAVROW Graph Window");
  canvas = new Graph_Canvas(this);
  setCentralWidget(canvas);
  QMenu* file = menuBar()->addMenu("&File");
  open_item = file->addAction("&Open graph", [this] { Command(101); });
  file->addAction("&Save graph", [this] { Command(102); });
  file->addSeparator();
  file->addAction("&Print", [this] { Command(103); });
  QMenu* window = menuBar()->addMenu("&Window");
  window->addAction("&Execution", [this] { Command(105); });
  window->addSeparator();
  reset_item = window->addAction("&Reset graphics", [this] { Command(106); });
}

void Graph_Window::closeEvent(QCloseEvent* e) { e->ignore(); }

void Graph_Window::Command(int id) {
  try {
    switch (id) {
      case 101:
        if (!Guarded([] { LOAD_GRAPH(""); })) Prompt_After_Report();
        Focus();
        break;
      case 102:
        if (!Guarded([] { SAVE_GRAPH(""); })) Prompt_After_Report();
        Focus();
        break;
      case 103: OnGraphFilePrint(); break;
      case 104:
        if (shell.cycles == 0) OnGraphInsertText();
        break;
      case 105: emit Execution_Wanted(); break;
      case 106: InitGraphData(); break;
      default: break;
    }
  } catch (...) {
  }
}

void InitGraphData() {
  bool done = Guarded([] {
    Start_Graph();
    Graph_Repaint();
  });
  if (!done) Prompt_After_Report();
}

int StartGraphWindow() {
  Surface_Install(Default_Width, Default_Height);
  host.graph.update = Update;
  host.graph.focus = Show_Drawing;
  host.graph.pick = Pick;
  host.graph.delay = Delay;
  host.graph.file_dialog = File_Dialog;
  auto* w = new Graph_Window;
  shell.hwndGraph = w;
  w->canvas->setFixedSize(Default_Width, Default_Height);
  // Shown beside the console (by the main window, which places both), which keeps the
  // keyboard.
  w->setAttribute(Qt::WA_ShowWithoutActivating);
  w->ensurePolished();
  w->adjustSize();
  w->canvas->setMinimumSize(1, 1);
  w->canvas->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
  InitGraphData();
  return 1;
}

void Print_Graph(QPrinter* printer) {
  // The loop below makes the copies, so the printer's own count becomes 1; otherwise 3 copies
  // could come out as 9.
  int copies = std::max(1, printer->copyCount());
  printer->setCopyCount(1);
  printer->setDocName("TAVROW Print Job (Graph)");
  QPainter p;
  if (!p.begin(printer)) {
    shell.message_box(Box_Icon::error, "Error", "Unable to print\nError code (1)");
    return;
  }
  // The picture fills the printable page, each axis scaled on its own.
  QRect page = printer->pageLayout().paintRectPixels(printer->resolution());
  // The rectangle's offset is the margins, but the painter's origin is already the corner of the
  // printable area. Without this move the margins would count twice.
  page.moveTo(0, 0);
  for (int i = 0; i < copies; i++) {
    // begin() opened the first page, so three copies need two new ones.
    if (i > 0) printer->newPage();
    p.drawImage(page, Surface_Image());
  }
  p.end();
}

void OnGraphFilePrint() {
  Graph_Window* w = Win();
  QPrinter printer;
  QPrintDialog dialog(&printer, w);
  dialog.setOption(QAbstractPrintDialog::PrintPageRange, false);
  dialog.setOption(QAbstractPrintDialog::PrintSelection, false);
  if (dialog.exec() != QDialog::Accepted) return;
  QString title = w->windowTitle();
  w->setWindowTitle("(Preparing for printing)");
  Print_Graph(&printer);
  w->setWindowTitle(title);
}

void Insert_Graph_Text(int x, int y, const char* text) {
  if (!*text) return;
  int bottom = Win()->canvas->height();
  bool done = Guarded([&] {
    // The height is counted from the bottom here: on a canvas 480 high, client y 100 becomes 380.
    MOVETO(x, bottom - y);
    OUTTEXT(text);
  });
  // Guarded stands before done, so the repaint runs even when the text failed. One prompt follows,
  // whichever of the two went wrong.
  if (!(Guarded([] { Graph_Repaint(); }) && done)) Prompt_After_Report();
}

void OnGraphInsertText() {
  Graph_Window* w = Win();
  QDialog dialog(w);
  dialog.setWindowTitle("Insert Text");
  auto* layout = new QVBoxLayout(&dialog);
  auto* field = new QLineEdit(&dialog);
  field->setMaxLength(512);
  layout->addWidget(field);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
  buttons->button(QDialogButtonBox::Ok)->setText("&OK");
  buttons->button(QDialogButtonBox::Cancel)->setText("&Cancel");
  layout->addWidget(buttons);
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  if (dialog.exec() != QDialog::Accepted) return;
  // The pointer is read after the dialog closes, so the text goes where the pointer is at that
  // moment.
  QPoint p = w->canvas->mapFromGlobal(QCursor::pos());
  Insert_Graph_Text(p.x(), p.y(), field->text().toLatin1().constData());
}
