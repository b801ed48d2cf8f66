// SPDX-License-Identifier: GPL-3.0-or-later
// The shell as the core's host: console output, prompts, the wait for input, the poll, the
// still-running box, message boxes, the quit and system directives, all into the host
// record; and the real dialogs behind the hooks of the shell's record that tests replace.
#include "shell.h"

#include <QFileDialog>
#include <QGridLayout>
#include <QMessageBox>
#include <QPushButton>
#include <cstdio>
#include <cstdlib>

#include "commands.h"
#include "common/host.h"
#include "console.h"
#include "customize.h"
#include "print.h"
#include "run.h"
#include "settings.h"
#include "shell_state.h"

namespace {

// A message box at least as wide as its title, which the window manager would cut.
void Fit_Title(QMessageBox& box) {
  auto* grid = qobject_cast<QGridLayout*>(box.layout());
  if (!grid) return;
  int width = box.fontMetrics().horizontalAdvance(box.windowTitle()) + 120;
  grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Expanding),
                grid->rowCount(), 0, 1, grid->columnCount());
}

void Show_Message_Box(Box_Icon icon, const char* caption, const char* text) {
  QMessageBox::Icon i = icon == Box_Icon::error      ? QMessageBox::Critical
                        : icon == Box_Icon::question ? QMessageBox::Question
                                                     : QMessageBox::Information;
  QMessageBox box(i, caption, text, QMessageBox::Ok, shell.dialog_owner);
  Fit_Title(box);
  box.exec();
}

bool Ask(const char* caption, const char* text) {
  QMessageBox box(QMessageBox::Question, caption, text, QMessageBox::Ok | QMessageBox::Cancel,
                  shell.dialog_owner);
  Fit_Title(box);
  return box.exec() == QMessageBox::Ok;
}

std::string Choose_File(bool save) {
  const QString filters = "All  files (*);;Text files (*.txt *.ini)";
  QString file =
      save ? QFileDialog::getSaveFileName(shell.dialog_owner, QString(), QString(), filters)
           : QFileDialog::getOpenFileName(shell.dialog_owner, QString(), QString(), filters);
  return QFile::encodeName(file).toStdString();
}

// The overflow question: save the text before it is cleared, trim the oldest lines, or
// keep it all.
Overflow_Answer Ask_Overflow(const char* caption, const char* text) {
  QMessageBox box(QMessageBox::Critical, caption, text, QMessageBox::NoButton, shell.dialog_owner);
  QPushButton* save = box.addButton("&Save...", QMessageBox::AcceptRole);
  QPushButton* trim = box.addButton("&Trim oldest lines", QMessageBox::DestructiveRole);
  box.addButton("&Keep all", QMessageBox::RejectRole);
  box.setDefaultButton(save);
  Fit_Title(box);
  box.exec();
  return box.clickedButton() == save   ? Overflow_Answer::save
         : box.clickedButton() == trim ? Overflow_Answer::trim
                                       : Overflow_Answer::keep;
}

void Shell_Put_String(const char* s) { Console_Put_String(s); }
void Shell_Prompt(int busy) { WinPrompt(busy); }
void Shell_Message_Box(const char* text, const char* caption) {
  Console_Flush();
  shell.message_box(Box_Icon::information, caption, text);
}
[[noreturn]] void Shell_Exit(int status) {
  Console_Flush();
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

void Shell_Install_Host() {
  host.put_string = Shell_Put_String;
  host.prompt = Shell_Prompt;
  host.wait_input = Console_Wait_Input;
  host.next_line = Console_Next_Line;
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
  if (!shell.overflow_question) shell.overflow_question = Ask_Overflow;
  if (!shell.ask_yes_no_cancel) shell.ask_yes_no_cancel = Ask_Yes_No_Cancel;
  if (!shell.browse_create_ini) shell.browse_create_ini = BrowseCreateIniDialog;
  if (!shell.choose_ini) shell.choose_ini = Choose_Ini_File;
}
