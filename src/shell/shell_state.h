// SPDX-License-Identifier: GPL-3.0-or-later
// The desktop shell's state: its windows, the run loop's line range, the nesting of the
// event loops the core waits in and the dialogs tests replace; the find dialog's search
// and the help viewer's windows. Each a record, as the core keeps its modules' state; the
// settings record stays with the settings file it mirrors.
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <string>

class Console;
class Main_Window;
class Graph_Window;
class QDialog;
class QLabel;
class QLineEdit;
class QListWidget;
class QPrinter;
class QTextBrowser;
class QWidget;

enum class Box_Icon { information, error, question };
enum class Box_Answer { yes, no, cancel };
// The answer to the overflow question: save the text and clear it, trim the oldest lines,
// or keep everything for now.
enum class Overflow_Answer { save, trim, keep };

// Where the Setup/Browse dialog makes the settings file, by the ids of its radio buttons.
enum class Ini_Choice { program_dir = 102, config_dir = 103, browse = 104 };

// What the print dialog answered: the whole text, the selection, nothing, or a failure of
// the dialog with its error code.
enum class Print_Choice { all, selection, cancel, failed };
struct Print_Answer {
  Print_Choice choice = Print_Choice::cancel;
  long code = 0;
};

struct Shell_State {
  Main_Window* hwndMain = nullptr;
  // The main window again, as the parent of dialogs, for the files that need no more of it.
  QWidget* dialog_owner = nullptr;
  Console* hwndEdit = nullptr;
  Graph_Window* hwndGraph = nullptr;
  QDialog* hwndStillRunning = nullptr;
  QLabel* still_figures[3] = {};       // memory limit, allocated, in use
  QDialog* hdlgfindreplace = nullptr;  // the modeless find or replace dialog
  int16_t StartLine = 0;
  // Nesting of the core's entries: cycles running, and which wait each is in. A Run that
  // comes while a statement executes (in the poll or a pick) is kept for later.
  int cycles = 0;
  int waiting = 0;
  int polling = 0;
  int picking = 0;
  bool run_deferred = false;
  // What was typed while a statement ran, and the further lines of a multi-line input:
  // each line ("\n" ends one) is put after the next prompt and run as if typed there.
  QString typeahead;
  // The statements run from the console's last line, for Up and Down to recall.
  QStringList history;
  int history_at = 0;
  // The console holds this many characters before the overflow question (tests set a
  // small limit); Save As before the console is cleared, or the oldest lines trimmed.
  long console_limit = 64L * 1024 * 1024;
  long overflow_next = 0;       // kept past the limit: asked again from this length
  bool overflow_trims = false;  // the user chose trimming: it goes on without asking
  bool interrupted = false;  // the shell asked for an interrupt during this cycle
  int prompted_at = -1;      // where the text ended after the last prompt
  bool graph_raised = false;  // the graph window was raised for this statement's drawing
  bool quit_asked = false;
  // The console's file: its path and its name without the directory ("" for none).
  std::string szFile, szFileTitle;
  // The console font's size in points, which printing scales to the printer.
  int16_t NewPointSize = 12;
  // Message boxes, the answer to a question, the console's file dialog, the dialog for a
  // TAVRO file to include ("" when cancelled) and the print dialog, which sets up the
  // printer and offers the selection when there is one; tests replace them.
  void (*message_box)(Box_Icon icon, const char* caption, const char* text);
  bool (*ask)(const char* caption, const char* text);
  std::string (*choose_file)(bool save);
  std::string (*choose_include)(const char* title);
  Print_Answer (*print_dialog)(QPrinter* printer, bool selection);
  Overflow_Answer (*overflow_question)(const char* caption, const char* text);
  // When no settings file is found: the Yes/No/Cancel question, the Setup/Browse dialog
  // showing the two directories, and the file dialog for one ("" when cancelled).
  Box_Answer (*ask_yes_no_cancel)(const char* caption, const char* text);
  Ini_Choice (*browse_create_ini)(const std::string& program_dir, const std::string& config_dir);
  std::string (*choose_ini)(const std::string& initial);
};
extern Shell_State shell;

// The find dialog's texts and choices, kept from one opening to the next.
struct Find_State {
  QString what, with;
  bool down = true;
  bool match_case = true;
};
extern Find_State find_state;

// The help viewer's window and its parts.
struct Help_State {
  QString dir;  // the manual's folder; when set (by a test), it is the only place looked at
  QWidget* hwndHelp = nullptr;
  QTextBrowser* browser = nullptr;
  QLineEdit* search = nullptr;
  QListWidget* hits = nullptr;
};
extern Help_State help;
