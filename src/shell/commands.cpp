// SPDX-License-Identifier: GPL-3.0-or-later
// The command dispatcher: each command id of the menus and the buttons to the file that
// carries it out, and the commands that are the main window's own: the console's file
// (Open, Save, Save As, Close), Exit, the information box, the font, the command
// interpreter, the !clear and !include buttons. Help says so where the manual is not found.
#include "commands.h"

#include <fcntl.h>
#include <unistd.h>
#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QFontDialog>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QSysInfo>

#include <cerrno>
#include <cstdio>

#include "common/errors.h"
#include "common/license.h"
#include "console.h"
#include "customize.h"
#include "data/manager.h"
#include "driver/directives.h"
#include "driver/interp.h"
#include "find.h"
#include "graph/graph.h"
#include "graphwin.h"
#include "help.h"
#include "mainwin.h"
#include "print.h"
#include "run.h"
#include "settings.h"
#include "shell_state.h"

namespace {

const char* About_Box_Text =
    "TAVROW " TAVRO_VERSION
    "\n"
    "The desktop shell of TAVRO, an interpreter of a small set-theoretic teaching "
    "language.\n\n" TAVRO_COPYRIGHT "\n" TAVRO_LICENSE "\n" TAVRO_NO_WARRANTY
    "\n\nBuilt with Qt 6 and the GNU Multiple Precision Arithmetic Library (GMP).\n";

void Remember_File(const std::string& file) {
  Note_Recent_File(file);
  shell.szFile = file;
  size_t cut = file.find_last_of('/');
  shell.szFileTitle = cut == std::string::npos ? file : file.substr(cut + 1);
}
// Writes the console text, its lines ending with a line feed as text files here do. Save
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
  QByteArray text = shell.hwndEdit->toPlainText().toLatin1();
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

// The manual in the help viewer; where it is not found, the menu says so honestly.
void Help_Page(int id, const char* file) {
  if (Help_Command(id)) return;
  std::string text = std::string("The help pages (") + file + ") are not written yet.";
  shell.message_box(Box_Icon::information, "TAVROW Help", text.c_str());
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
  edit->Mark_Input();
  SetMainTitleBarString("No File");
  return true;
}

// Open: the file's text into the console, when it fits the console's limit.
void Open_File() {
  if (!ClearScreen("Open")) return;
  std::string file = shell.choose_file(false);
  if (!file.empty()) Load_Console_File(file);
}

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
    // Wide enough for what it shows: a path, the system's name.
    field->setMinimumWidth(
        std::min(700, field->fontMetrics().horizontalAdvance(field->text()) + 24));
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
  // The dialog starts at the face and size the console shows, not at the face asked for.
  QFont shown = shell.hwndEdit->font();
  QFontInfo info(shown);
  shown.setFamily(info.family());
  shown.setPointSize(info.pointSize() > 0 ? info.pointSize() : shell.NewPointSize);
  QFont font = QFontDialog::getFont(&chosen, shown, shell.hwndMain);
  if (!chosen) return;
  iniinfo.font = font.family().toStdString();
  if (font.pointSize() > 0) shell.NewPointSize = int16_t(font.pointSize());
  shell.hwndEdit->setFont(font);
  shell.hwndEdit->setTabStopDistance(shell.hwndEdit->fontMetrics().averageCharWidth() * 5);
}

}  // namespace

void Open_Recent(const std::string& file) {
  if (ClearScreen("Open")) Load_Console_File(file);
  Focus_Console();
}

bool Load_Console_File(const std::string& file) {
  FILE* f = fopen(file.c_str(), "rb");
  long length = -1;
  if (f && fseek(f, 0, SEEK_END) == 0) length = ftell(f);
  if (!f || length < 0 || fseek(f, 0, SEEK_SET) != 0) {
    if (f) fclose(f);
    shell.message_box(Box_Icon::error, "Open Failed", "File did not open.");
    return false;
  }
  if (length > shell.console_limit) {
    fclose(f);
    std::string text = "File length (" + std::to_string(length) + ") exceeds maximum of " +
                       std::to_string(shell.console_limit) + ".";
    shell.message_box(Box_Icon::error, "File Too Big", text.c_str());
    return false;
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
  shell.hwndEdit->Mark_Input();
  Remember_File(file);
  SetMainTitleBarString(shell.szFileTitle.c_str());
  return true;
}

void Run_Console_Text() {
  shell.hwndEdit->selectAll();
  Post_Command(107);
}

void Focus_Console() {
  if (!shell.hwndEdit) return;
  // Back from the graph window (a pick, or the user's click there) to the console; a
  // window of another program, or a dialog of this one, keeps the keyboard.
  if (shell.hwndGraph && QApplication::activeWindow() == shell.hwndGraph && !graph_model.Cross_On &&
      shell.hwndMain) {
    if (shell.hwndMain->isMinimized()) shell.hwndMain->showNormal();
    shell.hwndMain->activateWindow();
  }
  shell.hwndEdit->setFocus();
}

void Exit_Command() {
  if (!ClearScreen("Exit")) return;
  if (iniinfo.found) UpdateIni();
  if (shell.cycles > 0) {
    if (shell.polling > 0 || shell.picking > 0) Ask_Quit();
    shell.quit_asked = true;
    return;
  }
  QCoreApplication::quit();
}

void Command_Shell() {
  const char* terminals[] = {"x-terminal-emulator", "xterm"};
  for (const char* t : terminals)
    if (QProcess::startDetached(t, {})) return;
  shell.message_box(Box_Icon::error, "Error", "Cannot shell to DOS\nError code 2");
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
  int free_buffer =
      static_cast<int>((1.0 - shell.hwndEdit->Text_Length() / double(shell.console_limit)) * 100);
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

void TAVROW_OnCommand(int id) {
  Console* edit = shell.hwndEdit;
  if (id >= First_Button_Id && id < First_Button_Id + Num_Menu_Buttons) {
    int command = Menu_Button_Command(id);
    if (id == 908) Post_Command(108);
    else if (command) TAVROW_OnCommand(command);
    else if (id == 926) MenuButtonClear();
    else MenuButtonInclude();
    if (id == 916 || id == 919) Focus_Console();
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
      if (shell.polling > 0 || shell.picking > 0 || Still_Running_Shown()) {
        Ask_Interrupt();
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
    case 209:
      // The console emptied of what it shows (no question: nothing is lost that a file
      // holds), the prompt of the state it is in.
      if (!Statement_Running()) {
        edit->clear();
        edit->Mark_Input();
        WinPrompt(Code_Executing());
      }
      break;
    case 301: Options_OnChangeFont(); break;
    case 302: NotYetImplemented("Record via menu"); break;
    case 303:
      Set_Timing(!Timing_On());
      iniinfo.timing = Timing_On();
      shell.hwndMain->timing_item->setChecked(Timing_On());
      break;
    case 304:
      CustomizeButtons();
      Make_Menu_Buttons(Ini_Button_Ids());
      // The console's client width leaves out its scroll bar.
      Place_Menu_Buttons(edit->viewport()->width() / 10);
      break;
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
