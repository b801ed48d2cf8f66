// SPDX-License-Identifier: GPL-3.0-or-later
// The run loop. A Run takes the selection or the last line, hands it to the driver a line
// at a time (prompts and blanks stripped), and the driver runs one statement per cycle;
// each further cycle is a Run the console posts to the main window, so that the windows
// stay alive between statements. The core waits for input and polls in nested event
// loops; no exception leaves the core into Qt.
#include "run.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTextBlock>
#include <cstring>

#include "common/block.h"
#include "common/errors.h"
#include "common/host.h"
#include "console.h"
#include "driver/interp.h"
#include "front/scanner.h"
#include "shell.h"
#include "shell_state.h"

bool Input_Awaited() {
  return shell.waiting > 0 && shell.polling == 0 && shell.picking == 0 && !Line_Pending();
}

namespace {

// Counts one level of a nesting for as long as it lasts, however it ends.
struct Depth {
  int& level;
  explicit Depth(int& l) : level(l) { level++; }
  ~Depth() { level--; }
  Depth(const Depth&) = delete;
  Depth& operator=(const Depth&) = delete;
};

// One cycle of the driver; the next statement of the run is a posted Run.
void Execute_Line(Console* edit) {
  {
    Depth d(shell.cycles);
    shell.interrupted = false;
    try {
      Execute_Statement();
    } catch (...) {
      // The driver keeps every report to itself; anything else ends the run here.
      Abandon_Run();
    }
    Console_Flush();
    // A taken interrupt discarded the rest of the line: its statements are not waiting;
    // the run goes on with the next selected line, or ends with the prompt.
    if (shell.interrupted && !Break_Asked()) {
      shell.interrupted = false;
      // The prompt once: the driver may have written it after the interrupt already.
      if (!Skip_Rest_Of_Line() && !Prompt_Is_Last()) WinPrompt(Code_Executing());
    }
  }
  if (shell.cycles > 0) return;
  if (shell.quit_asked) {
    QCoreApplication::quit();
    return;
  }
  if (Run_Waiting()) {
    emit edit->Command_Posted(107);
  } else if (shell.run_deferred) {
    shell.run_deferred = false;
    emit edit->Command_Posted(107);
  } else if (!shell.typeahead.isEmpty()) {
    // What was typed meanwhile comes after the prompt, once the event loop comes round.
    QMetaObject::invokeMethod(
        edit, [edit] { Guarded([edit] { Feed_Typeahead(edit); }); }, Qt::QueuedConnection);
  }
}

// The line of the run now, its prompt and blanks trimmed, ending with "\n".
void Fetch_Run_Line(Console* edit, char* line) {
  QTextBlock block = edit->document()->findBlockByNumber(Run_Line());
  // The line buffer takes 510 characters with the newline and the terminator; the rest
  // of a longer line is cut off.
  QByteArray text = block.text().toLatin1().left(Input_Size - 2);
  memcpy(line, text.constData(), static_cast<size_t>(text.size()));
  line[text.size()] = '\n';
  line[text.size() + 1] = 0;
  TrimPromptAndLeadingBlanks(line);
  TrimTrailingBlanks(line);
}

void Remember_Statement(const QString& typed) {
  QStringList& h = shell.history;
  if (!typed.trimmed().isEmpty() && (h.isEmpty() || h.last() != typed)) h << typed;
  shell.history_at = static_cast<int>(h.size());
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Running lines

int16_t RunTAVROCode(Console* edit) {
  // A statement is executing (the Run came through the poll or a pick): it runs later,
  // neither nested nor in place of the line being read.
  if (shell.cycles > 0 && !Input_Awaited()) {
    shell.run_deferred = true;
    return 1;
  }
  if (Break_Asked()) {
    Forget_Interrupt();
    WinPrompt(Code_Executing());
    return 0;
  }
  if (!Run_Waiting()) {
    QTextCursor c = edit->textCursor();
    int start = c.selectionStart(), end = c.selectionEnd(), caret = c.position();
    QTextCursor at_end = edit->End_Cursor();
    QTextDocument* doc = edit->document();
    int last;
    bool tagged;
    if (start == end) {
      if (caret != at_end.position()) {
        c.setPosition(start);
        edit->setTextCursor(c);
        edit->setFocus();
        return 0;
      }
      // Several lines typed or pasted since the prompt run one after another, each after
      // its prompt as if typed there.
      QString input = edit->Input_Text();
      if (input.contains('\n')) {
        edit->Set_Input_Text(QString());
        shell.typeahead.prepend(input + "\n");
        Feed_Typeahead(edit);
        return 1;
      }
      Remember_Statement(input);
      shell.StartLine = static_cast<int16_t>(at_end.blockNumber());
      last = shell.StartLine;
      tagged = false;
    } else {
      shell.StartLine = static_cast<int16_t>(doc->findBlock(start).blockNumber());
      last = doc->findBlock(end - 1).blockNumber();
      tagged = true;
    }
    edit->setTextCursor(at_end);
    if (at_end.positionInBlock() > 0) mcputc('\n');
    Begin_Run(shell.StartLine, last, tagged);
    SendSelectedData(edit);
  } else if (Statements_Left()) {
    Execute_Line(edit);
  } else if (Lines_Left()) {
    Next_Run_Line();
    SendSelectedData(edit);
  }
  edit->setFocus();
  return 1;
}

void SendSelectedData(Console* edit) {
  if (Break_Asked()) return;
  char line[Input_Size];
  Fetch_Run_Line(edit, line);
  Forget_Interrupt();
  if (strlen(line) < 2) {
    if (scanner.record) {
      fputs("\n", scanner.record);
      fflush(scanner.record);
    }
    WinPrompt(Code_Executing());
    if (Run_Tagged()) {
      mcputc('\n');
      if (Lines_Left()) {
        Set_Run_Waiting(true);
        emit edit->Command_Posted(107);
      } else {
        Set_Run_Waiting(false);
        WinPrompt(Code_Executing());
      }
    } else {
      Set_Run_Waiting(false);
    }
    return;
  }
  if (Run_Tagged()) {
    WinPrompt(Code_Executing());
    mcPutString(line);
  }
  Hand_Over_Line(line, GetNumStatements(line));
  // A cycle waiting for input takes the line itself.
  if (Code_Executing() || shell.cycles > 0) return;
  Execute_Line(edit);
}

int16_t GetNumStatements(const char* line) {
  bool in_string = false, comment = false, directive = false;
  int16_t count = 0;
  for (const char* p = line; *p; p++) {
    if (*p == '"') {
      in_string = !in_string;
    } else if (!in_string && !comment && !directive) {
      if (*p == '$') {
        comment = true;
        count++;
      } else if (*p == '!') {
        directive = true;
        count++;
      } else if (*p == ';') {
        count++;
      }
    }
  }
  const char* nl = strrchr(line, '\n');
  bool ends_with_semicolon = nl && nl > line && nl[-1] == ';';
  if (!ends_with_semicolon && !comment && !directive) count++;
  return count;
}

void RemoveFirstChar(char* line) { memmove(line, line + 1, strlen(line)); }

void TrimPromptAndLeadingBlanks(char* line) {
  if (line[0] != '>' && line[0] != '?') return;
  RemoveFirstChar(line);
  if (line[0] == '>' || line[0] == '?') RemoveFirstChar(line);
  if (line[0] == '\t') {
    RemoveFirstChar(line);
  } else {
    for (int i = 0; i < 8 && line[0] == ' '; i++) RemoveFirstChar(line);
  }
}

char* TrimTrailingBlanks(char* line) {
  char* nl = strrchr(line, '\n');
  if (!nl) return nullptr;
  while (nl > line && (nl[-1] == ' ' || nl[-1] == '\t') && nl - 1 != line) {
    nl[-1] = '\n';
    nl[0] = 0;
    nl--;
  }
  return nl;
}

// ---------------------------------------------------------------------------------------
// Waiting in the core

// A statement goes on past its line: the next line of the selection now, over empty ones
// while more remain.
void Console_Next_Line() {
  Console* edit = shell.hwndEdit;
  if (!edit || !Run_Tagged() || !Lines_Left() || Break_Asked()) return;
  char line[Input_Size];
  do {
    Next_Run_Line();
    Fetch_Run_Line(edit, line);
  } while (strlen(line) < 2 && Lines_Left());
  SendSelectedData(edit);
}

bool Feed_Typeahead(Console* edit) {
  QString& t = shell.typeahead;
  if (t.isEmpty()) return false;
  qsizetype nl = t.indexOf('\n');
  QString line = nl < 0 ? t : t.left(nl);
  t.remove(0, nl < 0 ? t.size() : nl + 1);
  QTextCursor c = edit->End_Cursor();
  c.insertText(line);
  edit->setTextCursor(c);
  if (nl < 0) return false;
  RunTAVROCode(edit);
  return true;
}

bool Console_Wait_Input() {
  Console_Flush();
  Depth w(shell.waiting);
  Console_Cursor();
  QEventLoop loop;
  while (!Line_Pending()) {
    if (Input_Awaited() && Feed_Typeahead(shell.hwndEdit)) continue;
    // The program ends when it is closed while a statement waits for its input.
    if (shell.quit_asked) Host_Exit(0);
    loop.processEvents(QEventLoop::WaitForMoreEvents);
  }
  Console_Cursor();
  return true;
}

void Console_Poll() {
  if (Break_Asked()) return;
  // Closed while a statement runs: the interrupt ends it and then the program.
  if (shell.quit_asked) {
    Ask_Quit();
    return;
  }
  Console_Flush();
  Depth p(shell.polling);
  QEventLoop loop;
  loop.processEvents(QEventLoop::AllEvents);
}
