// SPDX-License-Identifier: GPL-3.0-or-later
// The console: the edit control the user types statements into (Enter is a Run, its pop-up
// menu posts commands to the main window; its signals are all it knows of that window),
// the prompts, output into it, the console limit and the still-running box.
#include "console.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDialog>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QTextBlock>
#include <QVBoxLayout>
#include <algorithm>
#include <cstring>
#include <string>

#include "commands.h"
#include "common/errors.h"
#include "data/manager.h"
#include "driver/interp.h"
#include "front/scanner.h"
#include "run.h"
#include "shell_state.h"
#include "vm/exec.h"

// ---------------------------------------------------------------------------------------
// The edit control

Console::Console(QWidget* parent) : QPlainTextEdit(parent) {
  setObjectName("console");
  setLineWrapMode(QPlainTextEdit::NoWrap);
  setMouseTracking(true);
}

QTextCursor Console::End_Cursor() const {
  QTextCursor c(document());
  c.movePosition(QTextCursor::End);
  return c;
}

int Console::Text_Length() const {
  const QTextDocument* d = document();
  return d->characterCount() - 1 + d->blockCount() - 1;
}

void Console::Mark_Input() {
  if (input_mark.isNull() || input_mark.document() != document()) {
    input_mark = End_Cursor();
    input_mark.setKeepPositionOnInsert(true);
  } else {
    input_mark.movePosition(QTextCursor::End);
  }
}

void Console::Append(const QString& text) {
  // The caret goes to the end (where the user may have clicked away from it); it then
  // moves on with the text inserted there. The view follows once the events come round,
  // not at every piece of output.
  if (textCursor().hasSelection() || textCursor().position() != End_Cursor().position())
    setTextCursor(End_Cursor());
  QTextCursor c = End_Cursor();
  c.insertText(text);
  if (textCursor().position() != c.position()) setTextCursor(c);
  Mark_Input();
  if (!scroll_pending) {
    scroll_pending = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
          scroll_pending = false;
          ensureCursorVisible();
        },
        Qt::QueuedConnection);
  }
}

int Console::Input_Start() const {
  return input_mark.isNull() ? 0 : std::min(input_mark.position(), End_Cursor().position());
}

QString Console::Input_Text() const {
  QTextCursor c = End_Cursor();
  c.setPosition(Input_Start(), QTextCursor::KeepAnchor);
  return c.selectedText()
      .replace(QChar::ParagraphSeparator, '\n')
      .replace(QChar::LineSeparator, '\n');
}

void Console::Set_Input_Text(const QString& text) {
  QTextCursor c = End_Cursor();
  c.setPosition(Input_Start(), QTextCursor::KeepAnchor);
  c.insertText(text);
  setTextCursor(c);
}

void Console::Zoom(int steps) {
  QFont f = font();
  if (f.pixelSize() > 0) f.setPixelSize(std::clamp(f.pixelSize() + 2 * steps, 6, 96));
  else f.setPointSize(std::clamp(f.pointSize() + steps, 5, 72));
  setFont(f);
  setTabStopDistance(fontMetrics().averageCharWidth() * 5);
}

void Console::Recall(int step) {
  QStringList& h = shell.history;
  shell.history_at = std::clamp(shell.history_at + step, 0, static_cast<int>(h.size()));
  Set_Input_Text(shell.history_at < h.size() ? h[shell.history_at] : QString());
}

bool Statement_Running() { return shell.cycles > 0 && !Input_Awaited(); }

namespace {

// Keys that only look or copy, which work while a statement runs.
bool Only_Looks(QKeyEvent* e) {
  static const QKeySequence::StandardKey keys[] = {QKeySequence::Copy,
                                                   QKeySequence::SelectAll,
                                                   QKeySequence::MoveToNextPage,
                                                   QKeySequence::MoveToPreviousPage,
                                                   QKeySequence::MoveToStartOfDocument,
                                                   QKeySequence::MoveToEndOfDocument,
                                                   QKeySequence::ZoomIn,
                                                   QKeySequence::ZoomOut};
  for (auto k : keys)
    if (e->matches(k)) return true;
  return false;
}

// While a statement runs, what is typed is kept for the next prompt; the console's text,
// the running line among it, stays as it is.
void Type_Ahead(QKeyEvent* e, bool enter) {
  QString& t = shell.typeahead;
  if (enter) t += '\n';
  else if (e->key() == Qt::Key_Backspace && !t.isEmpty() && !t.endsWith('\n')) t.chop(1);
  else if (!e->text().isEmpty() && (e->text().at(0).isPrint() || e->text() == "\t")) t += e->text();
}

}  // namespace

void Console::keyPressEvent(QKeyEvent* e) {
  bool enter = (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) &&
               !(e->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier));
  if (e->matches(QKeySequence::ZoomIn) || e->matches(QKeySequence::ZoomOut)) {
    Zoom(e->matches(QKeySequence::ZoomIn) ? 1 : -1);
    return;
  }
  if (Statement_Running() && !Only_Looks(e)) {
    Type_Ahead(e, enter);
    return;
  }
  bool last_line = textCursor().blockNumber() == document()->blockCount() - 1 &&
                   textCursor().position() >= Input_Start() && !textCursor().hasSelection();
  if ((e->key() == Qt::Key_Up || e->key() == Qt::Key_Down) && e->modifiers() == Qt::NoModifier &&
      last_line && !isReadOnly()) {
    Recall(e->key() == Qt::Key_Up ? -1 : 1);
    return;
  }
  // Shift+Enter breaks the line without running it: a statement over several lines, run
  // line by line at the next Enter.
  if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) &&
      e->modifiers() == Qt::ShiftModifier) {
    textCursor().insertText("\n");
    return;
  }
  if (enter) {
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

void Console::insertFromMimeData(const QMimeData* source) {
  if (Statement_Running()) {
    if (source->hasText()) shell.typeahead += source->text();
    return;
  }
  QPlainTextEdit::insertFromMimeData(source);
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

void WinPrompt(int busy) {
  Console* edit = shell.hwndEdit;
  Console_Flush();
  Focus_Console();
  if (scanner.inReadF) return;
  if (edit->document()->blockCount() > 1 && edit->End_Cursor().positionInBlock() > 0) mcputc('\n');
  const char* text;
  if (Reading_Data()) text = Inside_Statement() ? "??\t" : "?\t";
  else text = busy ? ">>\t" : ">\t";
  mcPutString(text);
  Console_Flush();
  shell.prompted_at = edit->End_Cursor().position();
  shell.graph_raised = false;
}

bool Prompt_Is_Last() {
  Console_Flush();
  return shell.hwndEdit && shell.prompted_at == shell.hwndEdit->End_Cursor().position();
}

void Prompt_After_Report() {
  if (shell.cycles == 0 && shell.hwndEdit) WinPrompt(Code_Executing());
}

// ---------------------------------------------------------------------------------------
// Output

namespace {

// The characters a running statement writes one at a time, kept until its line is done:
// a line goes into the text at once, not a character at a time.
QString pending;

}  // namespace

void Console_Flush() {
  if (pending.isEmpty() || !shell.hwndEdit) return;
  QString text;
  text.swap(pending);
  shell.hwndEdit->Append(text);
}

void Console_Put_String(const char* text) {
  Console* edit = shell.hwndEdit;
  if (!edit) return;
  if (Still_Running_Shown()) {
    Still_Running_Closed();
    StillRunningUnPopUp();
    edit->setFocus();
  }
  long limit = std::max(shell.console_limit, shell.overflow_next);
  if (edit->Text_Length() + pending.size() + static_cast<long>(strlen(text)) > limit) {
    Console_Flush();
    BufferOverFlow(0);
  }
  pending += QString::fromLatin1(text);
  bool one_char = text[0] && !text[1] && text[0] != '\n';
  if (one_char && pending.size() < 4096 && Statement_Running()) return;
  Console_Flush();
}

void Trim_Oldest_Lines() {
  Console* edit = shell.hwndEdit;
  QTextDocument* doc = edit->document();
  long excess = edit->Text_Length() - shell.console_limit / 2;
  if (excess <= 0) return;
  // Whole lines go: up to the start of the line after the excess.
  QTextBlock b =
      doc->findBlock(static_cast<int>(std::min<long>(excess, doc->characterCount() - 1)));
  int cut = b.next().isValid() ? b.next().position() : b.position();
  QTextCursor c(doc);
  c.setPosition(0);
  c.setPosition(cut, QTextCursor::KeepAnchor);
  c.removeSelectedText();
}

// Past the limit the user chooses: save the text before it is cleared (the Save As
// dialog), trim the oldest lines (from then on without asking), or keep it all for now.
// Nothing goes unasked, and the question comes once: kept (or not saved) the text grows
// a limit's worth before it is asked again.
void BufferOverFlow(int flag) {
  Console* edit = shell.hwndEdit;
  // Trimming, once chosen, goes on without asking.
  if (shell.overflow_trims) {
    Trim_Oldest_Lines();
    return;
  }
  Overflow_Answer answer = shell.overflow_question(
      "Window about to overflow.",
      flag ? "The window buffer has overflowed.\nSave what you have before I "
             "erase it to make room for more output."
           : "The window buffer is about to overflow.\nSave it before I erase "
             "it to make room for more output.");
  shell.overflow_next = 0;
  if (answer == Overflow_Answer::trim) {
    shell.overflow_trims = true;
    Trim_Oldest_Lines();
    return;
  }
  if (answer == Overflow_Answer::save) {
    edit->document()->setModified(true);
    emit edit->Command_Wanted(105);
    if (!edit->document()->isModified()) {
      shell.szFile.clear();
      shell.szFileTitle.clear();
      edit->clear();
      edit->document()->setModified(false);
      edit->Mark_Input();
      emit edit->File_Forgotten();
      return;
    }
  }
  shell.overflow_next = edit->Text_Length() + shell.console_limit;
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
  // Beside the console, which keeps the keyboard: what is typed meanwhile goes there.
  box->setAttribute(Qt::WA_ShowWithoutActivating);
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
