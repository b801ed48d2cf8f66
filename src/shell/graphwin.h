// SPDX-License-Identifier: GPL-3.0-or-later
// The graph window: shows the image surface the graph model draws on, follows the pointer
// in user coordinates, serves get_coord's pick, and offers the graph files, printing, the
// way back to the console and Reset graphics. The user cannot close it.
#pragma once

#include <QMainWindow>
#include <QWidget>

class QAction;
class QPrinter;

// The client area: the picture at one pixel per surface pixel.
class Graph_Canvas : public QWidget {
  Q_OBJECT
 public:
  explicit Graph_Canvas(QWidget* parent);

 protected:
  void paintEvent(QPaintEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void focusInEvent(QFocusEvent* e) override;
};

class Graph_Window : public QMainWindow {
  Q_OBJECT
 public:
  Graph_Window();
  Q_INVOKABLE void Command(int id);
  Graph_Canvas* canvas = nullptr;
  QAction* open_item = nullptr;
  QAction* reset_item = nullptr;
  // The pick position (client pixels), the last key and the arrow-key step.
  int px = 0, py = 0;
  int lastkey = 0;
  double accel = 0;
  int picked_key = 0;
  bool key_typed = false;

 signals:
  // Window/Execution: the main window to the front, typing into the console.
  void Execution_Wanted();

 protected:
  void closeEvent(QCloseEvent* e) override;
};

// Makes the window (shown by the start-up sequence, once placed) and its surface (640 by
// 480), and puts the window's operations into the host record: 1 on success, -1 when
// the window cannot be made.
int StartGraphWindow();
void InitGraphData();
// The title for the pointer at client pixel (x, y).
void Graph_Pointer_Title(int x, int y);
// Draws the picture on each page of a printer, the copies asked for one page each.
void Print_Graph(QPrinter* printer);
void OnGraphFilePrint();
void OnGraphInsertText();
// Inserts a text with its left end at the client pixel (x, y).
void Insert_Graph_Text(int x, int y, const char* text);
