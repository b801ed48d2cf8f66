// The main window and its commands. Help says so where the manual is not found.
#include "mainwin.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QFileDialog>
#include <QFontDialog>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSysInfo>
#include <QMenuBar>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QResizeEvent>
#include <QTextCursor>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "common/errors.h"
#include "../common/interrupt.h"
#include "../driver/interp.h"
#include "common/host.h"
#include "data/manager.h"
#include "driver/directives.h"
#include "console.h"
#include "customize.h"
#include "find.h"
#include "driver/interp.h"
#include "graph/graph.h"
#include "graphwin.h"
#include "help.h"
#include "predef/predef.h"
#include "print.h"
#include "settings.h"
#include "shell.h"

Shell_State shell;

const std::vector<int> Default_Buttons = {901, 903, 905, 907, 908, 910, 911, 912, 913, 909};

namespace {

struct Item {
  int id;  // 0 is a separator
  const char* text;
};

const struct {
  const char* title;
  std::vector<Item> items;
} Menus[] = {
    {"&File",
     {{101, "&New"}, {102, "&Open..."}, {103, "&Close"}, {104, "&Save"}, {105, "Save &As..."},
      {0, ""}, {106, "&Print..."}, {0, ""}, {111, "&Dos shell"}, {107, "&Run"},
      {108, "&Interrupt"}, {0, ""}, {109, "E&xit"}}},
    {"&Edit",
     {{201, "&Undo\tCtrl+Z"}, {202, "Cu&t\tCtrl+X"}, {203, "&Copy\tCtrl+C"},
      {204, "&Paste\tCtrl+V"}, {0, ""}, {206, "&Find/Find Next..."}, {207, "Find/&Replace..."},
      {0, ""}, {208, "&Deprompt"}}},
    {"&Options",
     {{302, "&Record..."}, {0, ""}, {301, "&Font..."}, {303, "&Time Calculations"},
      {304, "&Button Bar..."}, {305, "In&clude..."}, {0, ""}, {306, "&Information"}}},
    {"&Window",
     {{401, "&Cascade"}, {403, "Tile &Horizontal"}, {402, "Tile &Vertical"}, {0, ""},
      {404, "Graphics"}}},
    {"&Help",
     {{501, "&Contents"}, {502, "&Search for help on..."}, {503, "&Help on help"}, {0, ""},
      {504, "&About TAVROW"}}},
};

// The button commands: the text and the menu command each becomes.
const struct {
  int id;
  const char* text;
  int command;
} Buttons[] = {
    {900, "New", 101},        {901, "Open", 102},        {902, "Close", 103},
    {903, "Save", 104},       {904, "Save As", 105},     {905, "Print", 106},
    {906, "DOS", 111},        {907, "Run", 107},         {908, "Interrupt", 108},
    {909, "Exit", 109},       {910, "Undo", 201},        {911, "Cut", 202},
    {912, "Copy", 203},       {913, "Paste", 204},       {914, "Find", 206},
    {915, "Replace", 207},    {916, "Deprompt", 208},    {917, "Font", 301},
    {918, "Record", 302},     {919, "Timing", 303},      {920, "Info", 306},
    {921, "Cascade", 401},    {922, "Tile Hor.", 403},   {923, "Tile Vert.", 402},
    {924, "Help Contents", 501}, {925, "Help Search", 502}, {926, "!clear", 0},
    {927, "!include", 0},
};

const char* About_Box_Text =
    "TAVROW " TAVRO_VERSION "\n"
    "The desktop shell of TAVRO, an interpreter of a small set-theoretic teaching "
    "language.\n";

void Show_Message_Box(Box_Icon icon, const char* caption, const char* text) {
  QMessageBox::Icon i = icon == Box_Icon::error      ? QMessageBox::Critical
                        : icon == Box_Icon::question ? QMessageBox::Question
                                                     : QMessageBox::Information;
  QMessageBox box(i, caption, text, QMessageBox::Ok, shell.hwndMain);
  box.exec();
}

bool Ask(const char* caption, const char* text) {
  return QMessageBox::question(shell.hwndMain, caption, text,
                               QMessageBox::Ok | QMessageBox::Cancel) == QMessageBox::Ok;
}

std::string Choose_File(bool save) {
  const QString filters = "All  files (*);;Text files (*.txt *.ini)";
  QString file = save ? QFileDialog::getSaveFileName(shell.hwndMain, QString(), QString(), filters)
                      : QFileDialog::getOpenFileName(shell.hwndMain, QString(), QString(), filters);
  return QFile::encodeName(file).toStdString();
}

void Remember_File(const std::string& file) {
  shell.szFile = file;
  size_t cut = file.find_last_of('/');
  shell.szFileTitle = cut == std::string::npos ? file : file.substr(cut + 1);
}

// Writes the console text, its lines ending with CR LF as the saved text always has. Save
// writes over a file that exists; Save As also makes it.
void WriteTheFile(const char* caption, bool create) {
  int fd = open(shell.szFile.c_str(), O_WRONLY | O_TRUNC | (create ? O_CREAT : 0), 0666);
  FILE* f = fd < 0 ? nullptr : fdopen(fd, "wb");
  if (!f) {
    int error = errno;
    if (fd >= 0) close(fd);
    shell.message_box(Box_Icon::error, caption, "File did not open.");
    std::string text = "File error:  " + std::to_string(error);
    shell.message_box(Box_Icon::error, "File open error", text.c_str());
    return;
  }
  QByteArray text = shell.hwndEdit->toPlainText().toLatin1().replace("\n", "\r\n");
  size_t n = fwrite(text.constData(), 1, static_cast<size_t>(text.size()), f);
  bool closed = fclose(f) == 0;
  if (n != static_cast<size_t>(text.size()) || !closed) {
    shell.message_box(Box_Icon::error, "Unsuccessful File Write",
                      "Actually wrote more or fewer characters than expected.");
    return;
  }
  shell.hwndEdit->document()->setModified(false);
  SetMainTitleBarString(shell.szFileTitle.c_str());
}

void Save_As() {
  std::string file = shell.choose_file(true);
  if (file.empty()) return;
  Remember_File(file);
  WriteTheFile("SaveAs", true);
}

void Focus_Console() {
  if (shell.hwndEdit) shell.hwndEdit->setFocus();
}

// The manual in the help viewer; where it is not found, the menu says so honestly.
void Help_Page(int id, const char* file) {
  if (Help_Command(id)) return;
  std::string text = std::string("The help pages (") + file + ") are not written yet.";
  shell.message_box(Box_Icon::information, "TAVROW Help", text.c_str());
}

// A command interpreter in a terminal window of its own.
void Command_Shell() {
  const char* terminals[] = {"x-terminal-emulator", "xterm"};
  for (const char* t : terminals)
    if (QProcess::startDetached(t, {})) return;
  shell.message_box(Box_Icon::error, "Error", "Cannot shell to DOS\nError code 2");
}

// Asks before changed text is lost, then clears the console: false when the user cancels.
bool ClearScreen(const char* caption) {
  Console* edit = shell.hwndEdit;
  if (edit->document()->isModified()) {
    std::string name = shell.szFileTitle.empty() ? "Screen" : shell.szFileTitle;
    std::string text = name + " has been changed.\n" + "Clear screen and lose your changes?";
    if (!shell.ask(caption, text.c_str())) return false;
  }
  shell.szFile.clear();
  shell.szFileTitle.clear();
  edit->clear();
  edit->document()->setModified(false);
  SetMainTitleBarString("No File");
  return true;
}


// Open: the file's text into the console, when it fits the console's limit.
void Open_File() {
  if (!ClearScreen("Open")) return;
  std::string file = shell.choose_file(false);
  if (file.empty()) return;
  FILE* f = fopen(file.c_str(), "rb");
  long length = -1;
  if (f && fseek(f, 0, SEEK_END) == 0) length = ftell(f);
  if (!f || length < 0 || fseek(f, 0, SEEK_SET) != 0) {
    if (f) fclose(f);
    shell.message_box(Box_Icon::error, "Open Failed", "File did not open.");
    return;
  }
  if (length > Console_Limit) {
    fclose(f);
    std::string text = "File length (" + std::to_string(length) + ") exceeds maximum of " +
                       std::to_string(Console_Limit) + ".";
    shell.message_box(Box_Icon::error, "File Too Big", text.c_str());
    return;
  }
  std::string text(static_cast<size_t>(length), '\0');
  size_t n = fread(text.data(), 1, text.size(), f);
  fclose(f);
  if (n != text.size()) {
    shell.message_box(Box_Icon::error, "Unsuccessful File Read",
                      "Actually read more or fewer characters than expected.");
    text.resize(n);
  }
  // The saved text's CR LF line ends are the console's line breaks.
  QString shown = QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
  shown.replace("\r\n", "\n");
  shell.hwndEdit->setPlainText(shown);
  shell.hwndEdit->document()->setModified(false);
  Remember_File(file);
  SetMainTitleBarString(shell.szFileTitle.c_str());
}

// Exit: the program ends; inside a run the nested loop that waits ends it.
void Exit_Command() {
  if (!ClearScreen("Exit")) return;
  if (iniinfo.found) UpdateIni();
  if (shell.cycles > 0) {
    if (shell.polling > 0 || shell.picking > 0) interrupt_state.BreakOutOfProcessing = 5;
    shell.quit_asked = true;
    return;
  }
  QCoreApplication::quit();
}

void Shell_Put_String(const char* s) { Console_Put_String(s); }
void Shell_Prompt(int busy) { WinPrompt(busy); }
void Shell_Message_Box(const char* text, const char* caption) {
  shell.message_box(Box_Icon::information, caption, text);
}
[[noreturn]] void Shell_Exit(int status) {
  fflush(stdout);
  std::exit(status);
}
// The quit directive is the Exit command, which may ask first.
void Shell_Quit() { Exit_Command(); }
const char* About_Text(About topic) {
  return topic == About::credits ? "Click Help then click About TAVROW to see the credits.\n"
                                 : "Click Help then click About TAVROW to see the version.\n";
}
void Still_Update(long bytes) { StillRunningUpdate(bytes); }

}  // namespace

namespace {

// The !clear button: the directive written at the end of the console, then run.
void MenuButtonClear() {
  mcPutString("\n");
  mcPutString("!clear");
  Focus_Console();
  Post_Command(107);
}

// The !include button: a file chosen, its directive written, then run. The path stays as
// chosen: file names are case-sensitive here.
void MenuButtonInclude() {
  std::string file = shell.choose_include("Browse !include file");
  if (file.empty()) return;
  std::string line = "\n!include " + file;
  mcPutString(line.c_str());
  Post_Command(107);
}

}  // namespace

void Post_Command(int id) {
  if (shell.hwndMain)
    QMetaObject::invokeMethod(shell.hwndMain, "Command", Qt::QueuedConnection, Q_ARG(int, id));
}

void Shell_Install_Host() {
  host.put_string = Shell_Put_String;
  host.prompt = Shell_Prompt;
  host.wait_input = Console_Wait_Input;
  host.poll = Console_Poll;
  host.still_running_popup = StillRunningPopUp;
  host.still_running_unpopup = StillRunningUnPopUp;
  host.still_running_update = Still_Update;
  host.message_box = Shell_Message_Box;
  host.focus_console = Focus_Console;
  host.restore_cursor = Console_Cursor;
  host.exit = Shell_Exit;
  host.quit = Shell_Quit;
  host.about = About_Text;
  host.system = Command_Shell;
  if (!shell.message_box) shell.message_box = Show_Message_Box;
  if (!shell.ask) shell.ask = Ask;
  if (!shell.choose_file) shell.choose_file = Choose_File;
  if (!shell.choose_include) shell.choose_include = Choose_Include_File;
  if (!shell.print_dialog) shell.print_dialog = Print_Dialog;
  if (!shell.ask_yes_no_cancel) shell.ask_yes_no_cancel = Ask_Yes_No_Cancel;
  if (!shell.browse_create_ini) shell.browse_create_ini = BrowseCreateIniDialog;
  if (!shell.choose_ini) shell.choose_ini = Choose_Ini_File;
}

void SetMainTitleBarString(const char* text) {
  if (shell.hwndMain)
    shell.hwndMain->setWindowTitle(QString("TAVROW (Execution Window) - [%1]").arg(text));
}

void NotYetImplemented(const char* caption) {
  std::string text = std::string(caption) + " not yet implemented.";
  shell.message_box(Box_Icon::information, caption, text.c_str());
}

std::string StringToNumberWithCommas(const std::string& digits) {
  std::string out;
  size_t n = digits.size();
  for (size_t i = 0; i < n; i++) {
    if (i > 0 && (n - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

std::vector<std::pair<std::string, std::string>> Information_Fields() {
  auto bytes = [](long long n) { return StringToNumberWithCommas(std::to_string(n)) + " bytes"; };
  int free_buffer = static_cast<int>((1.0 - shell.hwndEdit->Text_Length() / double(Console_Limit)) * 100);
  auto name = [](const std::string& s) { return s.empty() ? std::string("<none>") : s; };
  // The system's free memory: what the kernel says is available.
  long long free_store = 0;
  if (FILE* f = fopen("/proc/meminfo", "r")) {
    char line[128];
    while (fgets(line, sizeof line, f))
      if (sscanf(line, "MemAvailable: %lld kB", &free_store) == 1) {
        free_store *= 1024;
        break;
      }
    fclose(f);
  }
  return {{"Memory allocated", bytes(store.current_mem)},
          {"Memory limit", bytes(store.max_mem)},
          {"Free buffer", std::to_string(free_buffer) + "%"},
          {"!recording", name(directives.recordfilename)},
          {"!pp", name(directives.ppfilename)},
          {"Ini file", iniinfo.inifile},
          {"Free store", bytes(free_store)},
          // The window system here has no such fixed resource pools.
          {"Free GDI", "n/a"},
          {"Free user", "n/a"},
          {"Win version", QSysInfo::prettyProductName().toStdString()}};
}

// The information box: each figure in a read-only field.
void OptionsInfo() {
  QDialog box(shell.hwndMain);
  box.setObjectName("information");
  box.setWindowTitle("Information");
  auto* grid = new QGridLayout(&box);
  int row = 0;
  for (const auto& [label, value] : Information_Fields()) {
    grid->addWidget(new QLabel(label.c_str()), row, 0);
    auto* field = new QLineEdit(value.c_str());
    field->setReadOnly(true);
    grid->addWidget(field, row++, 1);
  }
  auto* ok = new QPushButton("OK");
  QObject::connect(ok, &QPushButton::clicked, &box, &QDialog::accept);
  grid->addWidget(ok, row, 1);
  box.exec();
}

// The console font: the face and the size in points the user chooses.
void Options_OnChangeFont() {
  bool chosen = false;
  QFont font = QFontDialog::getFont(&chosen, shell.hwndEdit->font(), shell.hwndMain);
  if (!chosen) return;
  iniinfo.font = font.family().toStdString();
  if (font.pointSize() > 0) shell.NewPointSize = int16_t(font.pointSize());
  shell.hwndEdit->setFont(font);
  shell.hwndEdit->setTabStopDistance(shell.hwndEdit->fontMetrics().averageCharWidth() * 5);
}

QString Menu_Text(int id) {
  for (const auto& m : Menus)
    for (const Item& i : m.items)
      if (i.id == id && id) return i.text;
  return "";
}

// ---------------------------------------------------------------------------------------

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
      QAction* a = menu->addAction(i.text);
      a->setData(id);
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

bool Main_Window::eventFilter(QObject* watched, QEvent* e) {
  if (watched == client && e->type() == QEvent::Resize) {
    auto* r = static_cast<QResizeEvent*>(e);
    TAVROW_OnSize(r->size().width(), r->size().height());
  }
  return QMainWindow::eventFilter(watched, e);
}

void Main_Window::closeEvent(QCloseEvent* e) {
  e->ignore();
  Command(109);
}

void Main_Window::Command(int id) {
  try {
    TAVROW_OnCommand(id);
  } catch (...) {
  }
}

static_assert(std::size(Buttons) == Num_Menu_Buttons, "a button for every index");

const char* Menu_Button_Text(int index) {
  return index >= 0 && index < Num_Menu_Buttons ? Buttons[index].text : "";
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
    for (const auto& b : Buttons) {
      if (b.id != id) continue;
      auto* button = new QPushButton(b.text, win->client);
      button->setObjectName(QString("button_%1").arg(id));
      button->setFocusPolicy(Qt::NoFocus);
      // Interrupt is posted by the command itself; the others go straight to it.
      QObject::connect(button, &QPushButton::clicked, win, [win, id] { win->Command(id); });
      button->setGeometry(40 * static_cast<int>(win->hwndMenuButton.size()), 0, 40, 20);
      button->show();
      win->hwndMenuButton.push_back(button);
    }
  }
}

void Place_Menu_Buttons(int w) {
  if (!shell.hwndMain) return;
  QFont font = shell.hwndMain->font();
  font.setPixelSize(std::max(10, (w - 30) / 5 + 10));
  auto& buttons = shell.hwndMain->hwndMenuButton;
  for (size_t i = 0; i < buttons.size(); i++) {
    buttons[i]->setGeometry(w * static_cast<int>(i), 0, w, 20);
    buttons[i]->setFont(font);
  }
}

void TAVROW_OnSize(int width, int height) {
  Place_Menu_Buttons(width / 10);
  if (shell.hwndEdit) shell.hwndEdit->setGeometry(0, 20, width, std::max(0, height - 20));
}

void TAVROW_OnCommand(int id) {
  Console* edit = shell.hwndEdit;
  if (id >= 900 && id <= 927) {
    for (const auto& b : Buttons) {
      if (b.id != id) continue;
      if (id == 908) Post_Command(108);
      else if (b.command) TAVROW_OnCommand(b.command);
      else if (id == 926) MenuButtonClear();
      else MenuButtonInclude();
      if (id == 916 || id == 919) Focus_Console();
    }
    return;
  }
  switch (id) {
    case 101: NotYetImplemented("Multiple Windows"); break;
    case 102: Open_File(); break;
    case 103:
      if (ClearScreen("Close")) WinPrompt(0);
      break;
    case 104:
      if (shell.szFile.empty()) Save_As();
      else WriteTheFile("Save", false);
      break;
    case 105: Save_As(); break;
    case 106: File_OnPrint(); break;
    case 107:
      edit->setFocus();
      RunTAVROCode(edit);
      break;
    case 108:
      // Taken from the poll of a running program (or a pick); at rest only while the
      // still-running box is up.
      if (shell.polling > 0 || shell.picking > 0 || driver.still_running) {
        interrupt_state.BreakOutOfProcessing = 1;
        shell.interrupted = true;
      }
      Focus_Console();
      break;
    case 109: Exit_Command(); break;
    case 111: Command_Shell(); break;
    case 201:
      if (edit->document()->isUndoAvailable()) edit->undo();
      else shell.message_box(Box_Icon::information, "Undo Notification", "Nothing to undo.");
      break;
    case 202: edit->cut(); break;
    case 203: edit->copy(); break;
    case 204: edit->paste(); break;
    case 206: InitFindReplace(0); break;
    case 207: InitFindReplace(1); break;
    case 208: Edit_OnDeprompt(); break;
    case 301: Options_OnChangeFont(); break;
    case 302: NotYetImplemented("Record via menu"); break;
    case 303:
      driver.Timing = !driver.Timing;
      iniinfo.timing = driver.Timing;
      shell.hwndMain->timing_item->setChecked(driver.Timing);
      break;
    case 304: CustomizeButtons(); break;
    case 305: CustomizeInclude(); break;
    case 306: OptionsInfo(); break;
    case 401:
    case 402:
    case 403: NotYetImplemented("Multiple Windows"); break;
    case 404:
      if (shell.hwndGraph) {
        shell.hwndGraph->showNormal();
        shell.hwndGraph->raise();
        shell.hwndGraph->activateWindow();
        shell.hwndGraph->canvas->setFocus();
      }
      break;
    case 501: Help_Page(id, "tavrow.hlp"); break;
    case 502: Help_Page(id, "tavrow.hlp"); break;
    case 503: Help_Page(id, "winhelp.hlp"); break;
    case 504: shell.message_box(Box_Icon::information, "About TAVROW", About_Box_Text); break;
    default: break;
  }
  if ((id >= 101 && id <= 105) || id == 109) Focus_Console();
}

bool TAVROW_OnCreate(const std::vector<int>& buttons, const std::vector<std::string>& includes) {
  Shell_Install_Host();
  auto* win = new Main_Window;
  shell.hwndMain = win;
  SetMainTitleBarString("No File");
  auto* edit = new Console(win->client);
  shell.hwndEdit = edit;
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
  if (code != 1) {
    QString text = QString::asprintf("Unable to initialize graphics\nError code (%d)\n", code);
    shell.message_box(Box_Icon::error, "Error", text.toLatin1().constData());
    return false;
  }
  driver.Timing = iniinfo.timing ? 1 : 0;
  win->timing_item->setChecked(driver.Timing);
  win->resize(800, 600);
  win->show();
  return true;
}

bool TAVROW_Start(const std::string& program) {
  Shell_Install_Host();
  if (!CheckForIni(program) && !BrowseCreateIni(program)) return false;
  if (iniinfo.found) ReadIni();
  std::vector<int> buttons = iniinfo.found ? Ini_Button_Ids() : std::vector<int>();
  std::vector<std::string> includes = iniinfo.found ? iniinfo.include : std::vector<std::string>();
  return TAVROW_OnCreate(buttons, includes);
}
