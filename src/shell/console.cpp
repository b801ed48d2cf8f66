// The console and the run loop. A Run takes the selection or the last line, hands it to
// the driver a line at a time (prompts and blanks stripped), and the driver runs one
// statement per cycle; each further cycle is a Run the console posts to the main window
// (its signals are all it knows of that window), so that the windows stay alive between
// statements. The core waits for input and polls in nested event loops; no exception
// leaves the core into Qt.
#include "console.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDialog>
#include <QEventLoop>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QTextBlock>
#include <QVBoxLayout>
#include <cstring>
#include <string>

#include "common/errors.h"
#include "common/interrupt.h"
#include "vm/exec.h"
#include "common/block.h"
#include "common/host.h"
#include "data/manager.h"
#include "driver/interp.h"
#include "front/scanner.h"
#include "shell_state.h"

namespace {

// Counts one level of a nesting for as long as it lasts, however it ends.
struct Depth {
  int& level;
  explicit Depth(int& l) : level(l) { level++; }
  ~Depth() { level--; }
  Depth(const Depth&) = delete;
  Depth& operator=(const Depth&) = delete;
};

// A cycle waits for a line and has not taken the one handed over yet.
bool Input_Awaited() {
  return shell.waiting > 0 && shell.polling == 0 && shell.picking == 0 && !source.new_data;
}

// One cycle of the driver; the next statement of the run is a posted Run.
void Execute_Line(Console* edit) {
  {
    Depth d(shell.cycles);
    shell.interrupted = false;
    try {
      Execute_TAVRO_Line();
    } catch (...) {
      // The driver keeps every report to itself; anything else ends the run here.
      source.CodeIsExecuting = source.CodeIsWaiting = 0;
    }
    // A taken interrupt discarded the rest of the line: its statements are not waiting;
    // the run goes on with the next selected line, or ends with the prompt.
    if (shell.interrupted && !interrupt_state.BreakOutOfProcessing) {
      shell.interrupted = false;
      source.StatementCount = driver.NumStatements;
      source.CodeIsWaiting = driver.CurrentLine < driver.EndLine;
      if (!source.CodeIsWaiting) WinPrompt(source.CodeIsExecuting);
    }
  }
  if (shell.cycles > 0) return;
  if (shell.quit_asked) {
    QCoreApplication::quit();
    return;
  }
  if (source.CodeIsWaiting) {
    emit edit->Command_Posted(107);
  } else if (shell.run_deferred) {
    shell.run_deferred = false;
    emit edit->Command_Posted(107);
  }
}

QTextCursor End_Cursor(Console* edit) {
  QTextCursor c(edit->document());
  c.movePosition(QTextCursor::End);
  return c;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// The edit control

Console::Console(QWidget* parent) : QPlainTextEdit(parent) {
  setObjectName("console");
  setLineWrapMode(QPlainTextEdit::NoWrap);
  setMouseTracking(true);
}

int Console::Text_Length() const {
  const QTextDocument* d = document();
  return d->characterCount() - 1 + d->blockCount() - 1;
}

void Console::keyPressEvent(QKeyEvent* e) {
  if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) &&
      !(e->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier))) {
    int16_t taken = 0;
    try {
      taken = RunTAVROCode(this);
    } catch (...) {
      taken = 1;
    }
    if (taken) return;
  }
  QPlainTextEdit::keyPressEvent(e);
}

void Console::contextMenuEvent(QContextMenuEvent* e) {
  QMenu menu(this);
  const struct {
    int id;
    const char* text;
  } items[] = {{107, "Run"}, {108, "Interrupt"}, {106, "Print"}, {501, "Help Contents"}};
  for (const auto& item : items) {
    int id = item.id;
    menu.addAction(item.text, this, [this, id] { emit Command_Posted(id); });
  }
  menu.exec(e->globalPos());
}

void Console::focusInEvent(QFocusEvent* e) {
  Console_Cursor();
  QPlainTextEdit::focusInEvent(e);
}

void Console::mouseMoveEvent(QMouseEvent* e) {
  Console_Cursor();
  QPlainTextEdit::mouseMoveEvent(e);
}

void Console_Cursor() {
  if (!shell.hwndEdit) return;
  bool busy = machine.Executing && !scanner.inReadF;
  shell.hwndEdit->viewport()->setCursor(busy ? Qt::WaitCursor : Qt::IBeamCursor);
}

// ---------------------------------------------------------------------------------------
// Running lines

int16_t RunTAVROCode(Console* edit) {
  // A statement is executing (the Run came through the poll or a pick): it runs later,
  // neither nested nor in place of the line being read.
  if (shell.cycles > 0 && !Input_Awaited()) {
    shell.run_deferred = true;
    return 1;
  }
  if (interrupt_state.BreakOutOfProcessing) {
    interrupt_state.BreakOutOfProcessing = 0;
    WinPrompt(source.CodeIsExecuting);
    return 0;
  }
  if (!source.CodeIsWaiting) {
    QTextCursor c = edit->textCursor();
    int start = c.selectionStart(), end = c.selectionEnd(), caret = c.position();
    QTextCursor at_end = End_Cursor(edit);
    QTextDocument* doc = edit->document();
    if (start == end) {
      if (caret != at_end.position()) {
        c.setPosition(start);
        edit->setTextCursor(c);
        edit->setFocus();
        return 0;
      }
      shell.StartLine = driver.EndLine = driver.CurrentLine =
          static_cast<int16_t>(at_end.blockNumber());
      driver.Tagged = 0;
    } else {
      shell.StartLine = static_cast<int16_t>(doc->findBlock(start).blockNumber());
      driver.EndLine = static_cast<int16_t>(doc->findBlock(end - 1).blockNumber());
      driver.CurrentLine = shell.StartLine;
      driver.Tagged = 1;
    }
    edit->setTextCursor(at_end);
    if (at_end.positionInBlock() > 0) mcputc('\n');
    source.CodeIsWaiting = 1;
    SendSelectedData(edit);
  } else if (source.StatementCount < driver.NumStatements) {
    source.CodeIsExecuting = 1;
    Execute_Line(edit);
  } else if (driver.CurrentLine < driver.EndLine) {
    driver.CurrentLine++;
    SendSelectedData(edit);
  }
  edit->setFocus();
  return 1;
}

void SendSelectedData(Console* edit) {
  if (interrupt_state.BreakOutOfProcessing) return;
  QTextBlock block = edit->document()->findBlockByNumber(driver.CurrentLine);
  // The line buffer takes 510 characters with the newline and the terminator; the rest
  // of a longer line is cut off.
  QByteArray text = block.text().toLatin1().left(Input_Size - 2);
  char line[Input_Size];
  memcpy(line, text.constData(), static_cast<size_t>(text.size()));
  line[text.size()] = '\n';
  line[text.size() + 1] = 0;
  TrimPromptAndLeadingBlanks(line);
  TrimTrailingBlanks(line);
  interrupt_state.BreakOutOfProcessing = 0;
  if (strlen(line) < 2) {
    if (scanner.record) {
      fputs("\n", scanner.record);
      fflush(scanner.record);
    }
    WinPrompt(source.CodeIsExecuting);
    if (driver.Tagged) {
      mcputc('\n');
      if (driver.CurrentLine < driver.EndLine) {
        source.CodeIsWaiting = 1;
        emit edit->Command_Posted(107);
      } else {
        source.CodeIsWaiting = 0;
        WinPrompt(source.CodeIsExecuting);
      }
    } else {
      source.CodeIsWaiting = 0;
    }
    return;
  }
  if (driver.Tagged) {
    WinPrompt(source.CodeIsExecuting);
    mcPutString(line);
  }
  driver.NumStatements = GetNumStatements(line);
  if (driver.NumStatements == 0) driver.NumStatements = 1;
  source.StatementCount = 0;
  Take_Input(line, strlen(line));
  // A cycle waiting for input takes the line itself.
  if (source.CodeIsExecuting || shell.cycles > 0) return;
  source.CodeIsExecuting = 1;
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

void WinPrompt(int busy) {
  Console* edit = shell.hwndEdit;
  edit->setFocus();
  if (scanner.inReadF) return;
  if (edit->document()->blockCount() > 1 && End_Cursor(edit).positionInBlock() > 0) mcputc('\n');
  const char* text;
  if (Reading_Data()) text = Inside_Statement() ? "??\t" : "?\t";
  else text = busy ? ">>\t" : ">\t";
  mcPutString(text);
}

void Prompt_After_Report() {
  if (shell.cycles == 0 && shell.hwndEdit) WinPrompt(source.CodeIsExecuting);
}

// ---------------------------------------------------------------------------------------
// Output

void Console_Put_String(const char* text) {
  Console* edit = shell.hwndEdit;
  if (!edit) return;
  if (driver.still_running) {
    driver.still_running = 0;
    StillRunningUnPopUp();
    edit->setFocus();
  }
  if (edit->Text_Length() + static_cast<long>(strlen(text)) > Console_Limit) BufferOverFlow(0);
  QTextCursor c = End_Cursor(edit);
  c.insertText(QString::fromLatin1(text));
  edit->setTextCursor(c);
}

void BufferOverFlow(int flag) {
  shell.message_box(Box_Icon::error, "Window about to overflow.",
                    flag ? "The window buffer has overflowed.\nSave what you have before I "
                           "erase it to make room for more output."
                         : "The window buffer is about to overflow.\nSave it before I erase "
                           "it to make room for more output.");
  Console* edit = shell.hwndEdit;
  emit edit->Command_Wanted(105);
  shell.szFile.clear();
  shell.szFileTitle.clear();
  edit->clear();
  edit->document()->setModified(false);
  emit edit->File_Forgotten();
}

void Edit_OnDeprompt() {
  Console* edit = shell.hwndEdit;
  QTextCursor c = edit->textCursor();
  int start = c.selectionStart(), end = c.selectionEnd();
  QTextDocument* doc = edit->document();
  int first = doc->findBlock(start).blockNumber();
  int last = end > start ? doc->findBlock(end - 1).blockNumber() : first;
  // One step for Undo.
  QTextCursor edits(doc);
  edits.beginEditBlock();
  for (int n = first; n <= last; n++) {
    QTextBlock b = doc->findBlockByNumber(n);
    QByteArray text = b.text().toLatin1().left(999);
    std::string line(text.constData(), static_cast<size_t>(text.size()));
    TrimPromptAndLeadingBlanks(line.data());
    line.resize(strlen(line.c_str()));
    edits.setPosition(b.position());
    edits.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    edits.insertText(QString::fromLatin1(line.c_str()));
  }
  edits.endEditBlock();
  c = edit->textCursor();
  c.setPosition(std::min(start, doc->characterCount() - 1));
  edit->setTextCursor(c);
}

// ---------------------------------------------------------------------------------------
// Waiting in the core

bool Console_Wait_Input() {
  Depth w(shell.waiting);
  Console_Cursor();
  QEventLoop loop;
  while (!source.new_data) {
    // The program ends when it is closed while a statement waits for its input.
    if (shell.quit_asked) Host_Exit(0);
    loop.processEvents(QEventLoop::WaitForMoreEvents);
  }
  Console_Cursor();
  return true;
}

void Console_Poll() {
  if (interrupt_state.BreakOutOfProcessing) return;
  // Closed while a statement runs: the interrupt ends it and then the program.
  if (shell.quit_asked) {
    interrupt_state.BreakOutOfProcessing = 5;
    return;
  }
  Depth p(shell.polling);
  QEventLoop loop;
  loop.processEvents(QEventLoop::AllEvents);
}

// ---------------------------------------------------------------------------------------
// The still-running box

void StillRunningAllocate() {}

void StillRunningDeAllocate() { StillRunningUnPopUp(); }

void StillRunningPopUp() {
  if (shell.hwndStillRunning) return;
  auto* box = new QDialog(shell.dialog_owner, Qt::Dialog);
  box->setObjectName("still_running");
  box->setWindowTitle("TAVROW Still Running");
  box->setModal(false);
  auto* layout = new QVBoxLayout(box);
  layout->addWidget(new QLabel("TAVROW is still running."));
  layout->addWidget(new QLabel("Please be patient."));
  layout->addWidget(new QLabel("------------------------------"));
  auto* grid = new QGridLayout;
  const char* names[3] = {"Memory limit", "Allocated", "In use"};
  for (int i = 0; i < 3; i++) {
    grid->addWidget(new QLabel(names[i]), i, 0);
    auto* figure = new QLabel;
    figure->setObjectName(QString::number(703 + i));
    figure->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    grid->addWidget(figure, i, 1);
    shell.still_figures[i] = figure;
  }
  layout->addLayout(grid);
  shell.hwndStillRunning = box;
  box->show();
}

void StillRunningUnPopUp() {
  if (!shell.hwndStillRunning) return;
  delete shell.hwndStillRunning;
  shell.hwndStillRunning = nullptr;
  for (auto& f : shell.still_figures) f = nullptr;
}

void StillRunningUpdate(long bytes) {
  if (!shell.hwndStillRunning) return;
  const long figures[3] = {store.max_mem, store.current_mem, bytes};
  for (int i = 0; i < 3; i++) shell.still_figures[i]->setText(QString::asprintf("%ld", figures[i]));
}
