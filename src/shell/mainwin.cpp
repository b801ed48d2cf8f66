// SPDX-License-Identifier: GPL-3.0-or-later
// The main window: its menus, the button row and the console's place below it, the
// start-up sequence that makes the windows and joins the console's and the graph window's
// signals to the commands, and the window's title.
#include "mainwin.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QMenuBar>
#include <QPushButton>
#include <QResizeEvent>
#include <QScreen>
#include <algorithm>
#include <initializer_list>

#include "console.h"
#include "driver/interp.h"
#include "graphwin.h"
#include "predef/predef.h"
#include "settings.h"
#include "shell.h"
#include "shell_state.h"

namespace {

struct Item {
  int id;  // 0 is a separator
  const char* text;
  QKeySequence::StandardKey key = QKeySequence::UnknownKey;
};

// Constant data: the item lists are arrays the compiler lays out, not objects made at start.
constexpr struct {
  const char* title;
  std::initializer_list<Item> items;
} Menus[] = {
    {"&File",
     {{101, "&New"},
      {102, "&Open...", QKeySequence::Open},
      {103, "&Close"},
      {104, "&Save", QKeySequence::Save},
      {105, "Save &As...", QKeySequence::SaveAs},
      {112, "Recent &Files"},
      {0, ""},
      {106, "&Print...", QKeySequence::Print},
      {0, ""},
      {111, "&Dos shell"},
      {107, "&Run"},
      {108, "&Interrupt"},
      {0, ""},
      {109, "E&xit", QKeySequence::Quit}}},
    {"&Edit",
     {{201, "&Undo\tCtrl+Z"},
      {202, "Cu&t\tCtrl+X"},
      {203, "&Copy\tCtrl+C"},
      {204, "&Paste\tCtrl+V"},
      {0, ""},
      {206, "&Find/Find Next...", QKeySequence::Find},
      {207, "Find/&Replace...", QKeySequence::Replace},
      {0, ""},
      {208, "&Deprompt"},
      {209, "C&lear Console"}}},
    {"&Options",
     {{302, "&Record..."},
      {0, ""},
      {301, "&Font..."},
      {303, "&Time Calculations"},
      {304, "&Button Bar..."},
      {305, "In&clude..."},
      {0, ""},
      {306, "&Information"}}},
    {"&Window",
     {{401, "&Cascade"},
      {403, "Tile &Horizontal"},
      {402, "Tile &Vertical"},
      {0, ""},
      {404, "Graphics"}}},
    {"&Help",
     {{501, "&Contents"},
      {502, "&Search for help on..."},
      {503, "&Help on help"},
      {0, ""},
      {504, "&About TAVROW"}}},
};

// The console's requests: the next cycle of a run and the pop-up menu's items come round
// through the event queue; Save As when its text is full is carried out before it goes on.
void Join_Console(Main_Window* win, Console* edit) {
  QObject::connect(edit, &Console::Command_Posted, win, &Main_Window::Command,
                   Qt::QueuedConnection);
  QObject::connect(edit, &Console::Command_Wanted, win, [](int id) { TAVROW_OnCommand(id); });
  QObject::connect(edit, &Console::File_Forgotten, win, [] { SetMainTitleBarString("No File"); });
}

// The graph window's Window/Execution: this window to the front, typing into the console.
void Join_Graph_Window(Main_Window* win, Graph_Window* graph) {
  QObject::connect(graph, &Graph_Window::Execution_Wanted, win, [win] {
    if (win->isMinimized()) win->showNormal();
    win->raise();
    win->activateWindow();
    if (shell.hwndEdit) shell.hwndEdit->setFocus();
  });
}

// The console at the left of the screen and the graph window beside it: the console
// narrower where the screen has no room for both (down to 560 pixels), else the graph
// window over its right part; neither beyond the screen.
void Place_Windows(Main_Window* win, Graph_Window* graph) {
  QScreen* screen = win->screen() ? win->screen() : QGuiApplication::primaryScreen();
  QRect room = screen ? screen->availableGeometry() : QRect(0, 0, 1280, 960);
  // The frames the window manager adds are not known before the windows are shown.
  constexpr int Frame = 10;
  int graph_width = graph ? std::max(graph->sizeHint().width(), graph->width()) + Frame : 0;
  int width = std::min(800, room.width() - Frame);
  if (graph && width + graph_width > room.width())
    width = std::max(560, room.width() - graph_width - Frame);
  win->resize(width, std::min(600, room.height() - 40));
  win->move(room.topLeft());
  if (!graph) return;
  int x = std::max(room.left(), std::min(room.left() + width + Frame, room.right() - graph_width));
  graph->move(x, room.top());
}

}  // namespace

// Queues the command instead of calling it, so it runs when events are next handled, which may be
// inside a running program's poll. Before the main window exists the command is dropped.
void Post_Command(int id) {
  if (shell.hwndMain)
    QMetaObject::invokeMethod(shell.hwndMain, "Command", Qt::QueuedConnection, Q_ARG(int, id));
}

void SetMainTitleBarString(const char* text) {
  if (shell.hwndMain)
    shell.hwndMain->setWindowTitle(QString("TAVROW (Execution Window) - [%1]").arg(text));
}

QString Menu_Text(int id) {
  for (const auto& m : Menus)
    for (const Item& i : m.items)
      if (i.id == id && id) return i.text;
  return "";
}

Main_Window::Main_Window() {
  setObjectName("main_window");
  setWindowTitle("TAVROW");
  for (const auto& m : Menus) {
    QMenu* menu = menuBar()->addMenu(m.title);
    for (const Item& i : m.items) {
      if (!i.id) {
        menu->addSeparator();
        continue;
      }
      int id = i.id;
      if (id == 112) {
        recent_menu = menu->addMenu(i.text);
        recent_menu->menuAction()->setData(id);
        connect(recent_menu, &QMenu::aboutToShow, this, &Main_Window::Fill_Recent_Menu);
        continue;
      }
      QAction* a = menu->addAction(i.text);
      a->setData(id);
      if (i.key != QKeySequence::UnknownKey) a->setShortcut(i.key);
      // Run and Interrupt by the keyboard too; Interrupt's key works while a program runs.
      if (id == 107) a->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_R));
      if (id == 108)
        a->setShortcuts(
            {QKeySequence(Qt::CTRL | Qt::Key_Pause), QKeySequence(Qt::CTRL | Qt::Key_Period)});
      if (id == 209) a->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_L));
      // Interrupt is posted, so that the poll of a running program sees it.
      if (id == 108) connect(a, &QAction::triggered, [] { Post_Command(108); });
      else connect(a, &QAction::triggered, this, [this, id] { Command(id); });
      if (id == 303) {
        a->setCheckable(true);
        timing_item = a;
      }
    }
  }
  client = new QWidget(this);
  client->installEventFilter(this);
  setCentralWidget(client);
}

void Main_Window::Fill_Recent_Menu() {
  recent_menu->clear();
  for (const std::string& file : iniinfo.recent) {
    QString name = QFile::decodeName(file.c_str());
    QAction* a = recent_menu->addAction(name);
    connect(a, &QAction::triggered, this, [file] { Guarded([&] { Open_Recent(file); }); });
  }
  if (iniinfo.recent.empty()) recent_menu->addAction("(none)")->setEnabled(false);
}

bool Main_Window::eventFilter(QObject* watched, QEvent* e) {
  if (watched == client && e->type() == QEvent::Resize) {
    auto* r = static_cast<QResizeEvent*>(e);
    TAVROW_OnSize(r->size().width(), r->size().height());
  }
  return QMainWindow::eventFilter(watched, e);
}

void Main_Window::closeEvent(QCloseEvent* e) {
  // Closing the window becomes the Exit command, so changed text is asked about and a running
  // program is ended in the same way as from the menu.
  e->ignore();
  Command(109);
}

void Main_Window::Command(int id) {
  try {
    TAVROW_OnCommand(id);
  } catch (...) {
  }
}

void Make_Menu_Buttons(const std::vector<int>& ids) {
  Main_Window* win = shell.hwndMain;
  // A button may be in the middle of its own click (a run's poll took the command), so
  // the old ones go when the event loop next comes round.
  for (QPushButton* old : win->hwndMenuButton) {
    old->hide();
    old->deleteLater();
  }
  win->hwndMenuButton.clear();
  for (int id : ids) {
    int index = id - First_Button_Id;
    if (index < 0 || index >= Num_Menu_Buttons) continue;
    auto* button = new QPushButton(Menu_Button_Text(index), win->client);
    button->setObjectName(QString("button_%1").arg(id));
    button->setFocusPolicy(Qt::NoFocus);
    // Interrupt is posted by the command itself; the others go straight to it.
    QObject::connect(button, &QPushButton::clicked, win, [win, id] { win->Command(id); });
    button->setGeometry(40 * static_cast<int>(win->hwndMenuButton.size()), 0, 40, 20);
    button->show();
    win->hwndMenuButton.push_back(button);
  }
}

void Place_Menu_Buttons(int w) {
  if (!shell.hwndMain) return;
  auto& buttons = shell.hwndMain->hwndMenuButton;
  QFont font = shell.hwndMain->font();
  // The font grows with the buttons, but no larger than lets every text fit in its button.
  int size = std::max(10, (w - 30) / 5 + 10);
  for (; size > 6; size--) {
    font.setPixelSize(size);
    QFontMetrics m(font);
    bool fits = std::all_of(buttons.begin(), buttons.end(), [&](QPushButton* b) {
      return m.horizontalAdvance(b->text()) <= w - 8;
    });
    if (fits) break;
  }
  font.setPixelSize(size);
  for (size_t i = 0; i < buttons.size(); i++) {
    buttons[i]->setGeometry(w * static_cast<int>(i), 0, w, 20);
    buttons[i]->setFont(font);
  }
}

void TAVROW_OnSize(int width, int height) {
  // A tenth of the width for each button, so ten fill the row: 800 pixels give 80 each.
  Place_Menu_Buttons(width / 10);
  // The console takes what is left under the 20-pixel button row. A resize may come before the
  // console exists, and a client lower than the row gives it height 0 instead of a negative one.
  if (shell.hwndEdit) shell.hwndEdit->setGeometry(0, 20, width, std::max(0, height - 20));
}

bool TAVROW_OnCreate(const std::vector<int>& buttons, const std::vector<std::string>& includes) {
  Shell_Install_Host();
  auto* win = new Main_Window;
  shell.hwndMain = win;
  shell.dialog_owner = win;
  SetMainTitleBarString("No File");
  auto* edit = new Console(win->client);
  shell.hwndEdit = edit;
  Join_Console(win, edit);
  Make_Menu_Buttons(buttons);
  StillRunningAllocate();
  QFont font = edit->font();
  font.setPixelSize(16);
  font.setStyleHint(QFont::Serif);
  // The face of the settings; without them the window system's default.
  if (!iniinfo.font.empty()) font.setFamily(iniinfo.font.c_str());
  edit->setFont(font);
  // A tab stop every 20 dialog units (a dialog unit is a quarter of the average width).
  edit->setTabStopDistance(edit->fontMetrics().averageCharWidth() * 5);
  try {
    Install_Predefined();
    Init_TAVRO();
  } catch (...) {
    return false;
  }
  // The names as chosen in the include list: file names are case-sensitive here.
  for (const std::string& file : includes) {
    std::string line = "!include " + file + "\n";
    Console_Put_String(line.c_str());
  }
  edit->selectAll();
  Post_Command(107);
  edit->setFocus();
  int code = StartGraphWindow();
  if (shell.hwndGraph) Join_Graph_Window(win, shell.hwndGraph);
  if (code != 1) {
    QString text = QString::asprintf("Unable to initialize graphics\nError code (%d)\n", code);
    shell.message_box(Box_Icon::error, "Error", text.toLatin1().constData());
    return false;
  }
  Set_Timing(iniinfo.timing);
  win->timing_item->setChecked(Timing_On());
  // Placed before they are shown, so that the window manager puts their frames there.
  Place_Windows(win, shell.hwndGraph);
  shell.hwndGraph->show();
  win->show();
  return true;
}

bool TAVROW_Start(const std::string& program) {
  Shell_Install_Host();
  if (!CheckForIni(program) && !Create_Config_Ini() && !BrowseCreateIni(program)) return false;
  if (iniinfo.found) ReadIni();
  std::vector<int> buttons = iniinfo.found ? Ini_Button_Ids() : std::vector<int>();
  std::vector<std::string> includes;
  // The default start-up file is read where there is one; a file the user put in the
  // list is always asked for, so that its absence is reported.
  if (iniinfo.found)
    for (const std::string& file : iniinfo.include)
      if (file != Default_Include || QFileInfo::exists(QFile::decodeName(file.c_str())))
        includes.push_back(file);
  return TAVROW_OnCreate(buttons, includes);
}
