// The desktop shell's own state: its windows, the run loop's line range and the nesting of
// the event loops the core waits in. One record, as the core keeps its modules' state.
#pragma once

#include <cstdint>
#include <string>

class Console;
class Main_Window;
class Graph_Window;
class QDialog;
class QLabel;
class QPrinter;

enum class Box_Icon { information, error, question };
enum class Box_Answer { yes, no, cancel };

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
  Console* hwndEdit = nullptr;
  Graph_Window* hwndGraph = nullptr;
  QDialog* hwndStillRunning = nullptr;
  QLabel* still_figures[3] = {};  // memory limit, allocated, in use
  int16_t StartLine = 0;
  // Nesting of the core's entries: cycles running, and which wait each is in. A Run that
  // comes while a statement executes (in the poll or a pick) is kept for later.
  int cycles = 0;
  int waiting = 0;
  int polling = 0;
  int picking = 0;
  bool run_deferred = false;
  bool interrupted = false;  // the shell asked for an interrupt during this cycle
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
  // When no settings file is found: the Yes/No/Cancel question, the Setup/Browse dialog
  // showing the two directories, and the file dialog for one ("" when cancelled).
  Box_Answer (*ask_yes_no_cancel)(const char* caption, const char* text);
  Ini_Choice (*browse_create_ini)(const std::string& program_dir, const std::string& config_dir);
  std::string (*choose_ini)(const std::string& initial);
};
extern Shell_State shell;

// Sends a command to the main window through the event queue.
void Post_Command(int id);
// Installs the shell's operations into the host record.
void Shell_Install_Host();
// Sets the main window's title: "TAVROW (Execution Window) - [text]".
void SetMainTitleBarString(const char* text);
void NotYetImplemented(const char* caption);

// Runs an entry into the core from an event handler: a report the core raises has shown
// its message and ends the command here, so that no exception crosses Qt. False then.
template <class F>
bool Guarded(F f) {
  try {
    f();
    return true;
  } catch (...) {
    return false;
  }
}
// After a command's report at rest: the prompt again, for the next statement.
void Prompt_After_Report();
