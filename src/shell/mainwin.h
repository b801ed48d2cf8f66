// The main window: the menu bar, the button row, the console below it, the start-up
// sequence and the dispatch of every command.
#pragma once

#include <QMainWindow>
#include <string>
#include <utility>
#include <vector>

class QAction;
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

 protected:
  void closeEvent(QCloseEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;
};

// The default button row: Open, Save, Print, Run, Interrupt, Undo, Cut, Copy, Paste, Exit.
extern const std::vector<int> Default_Buttons;

// The button table: the button of index i has the command id 900 + i.
constexpr int Num_Menu_Buttons = 28;
const char* Menu_Button_Text(int index);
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
void TAVROW_OnCommand(int id);
void TAVROW_OnSize(int width, int height);
// Commas between groups of three digits, from the right.
std::string StringToNumberWithCommas(const std::string& digits);
// The information box's fields: label and content, in order.
std::vector<std::pair<std::string, std::string>> Information_Fields();
// The text of a menu item by its id ("" when there is none), for the tests.
QString Menu_Text(int id);
