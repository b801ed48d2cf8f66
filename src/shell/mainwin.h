// SPDX-License-Identifier: GPL-3.0-or-later
// The main window: the menu bar, the button row, the console below it and the start-up
// sequence that makes them; the commands go to the dispatcher (commands.h).
#pragma once

#include <QMainWindow>
#include <string>
#include <vector>

// The window's parts of the button table and its commands come with it.
#include "buttons.h"
#include "commands.h"

class QAction;
class QMenu;
class QPushButton;

class Main_Window : public QMainWindow {
  Q_OBJECT
 public:
  Main_Window();
  // Every command of the menus, the buttons and the console's pop-up menu.
  Q_INVOKABLE void Command(int id);
  QWidget* client = nullptr;
  std::vector<QPushButton*> hwndMenuButton;
  QAction* timing_item = nullptr;
  QMenu* recent_menu = nullptr;
  // The Recent Files menu, made each time it opens from the settings' list.
  void Fill_Recent_Menu();

 protected:
  void closeEvent(QCloseEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;
};

// Sends a command to the main window through the event queue.
void Post_Command(int id);
// Sets the main window's title: "TAVROW (Execution Window) - [text]".
void SetMainTitleBarString(const char* text);

// Makes the bar anew from button ids, every old button removed.
void Make_Menu_Buttons(const std::vector<int>& ids);
// Lays the bar out with buttons w wide, and sizes their font to match.
void Place_Menu_Buttons(int w);

// The start-up sequence: the window, the console, the buttons, the interpreter, the
// start-up include lines selected and a Run posted, the graph window. False when it fails.
bool TAVROW_OnCreate(const std::vector<int>& buttons, const std::vector<std::string>& includes);
// The settings found (or made) and read, then the start-up sequence with their buttons and
// include files: false when the program is to stop.
bool TAVROW_Start(const std::string& program);
void TAVROW_OnSize(int width, int height);
// The text of a menu item by its id ("" when there is none), for the tests.
QString Menu_Text(int id);
