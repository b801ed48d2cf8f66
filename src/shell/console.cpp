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
#include <QTextBlock>
#include <QVBoxLayout>
#include <cstring>
#include <string>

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

void WinPrompt(int busy) {
  Console* edit = shell.hwndEdit;
  edit->setFocus();
  if (scanner.inReadF) return;
  if (edit->document()->blockCount() > 1 && edit->End_Cursor().positionInBlock() > 0) mcputc('\n');
  const char* text;
  if (Reading_Data()) text = Inside_Statement() ? "??\t" : "?\t";
  else text = busy ? ">>\t" : ">\t";
  mcPutString(text);
}

void Prompt_After_Report() {
  if (shell.cycles == 0 && shell.hwndEdit) WinPrompt(Code_Executing());
}

// ---------------------------------------------------------------------------------------
// Output

void Console_Put_String(const char* text) {
  Console* edit = shell.hwndEdit;
  if (!edit) return;
  if (Still_Running_Shown()) {
    Still_Running_Closed();
    StillRunningUnPopUp();
    edit->setFocus();
  }
  if (edit->Text_Length() + static_cast<long>(strlen(text)) > Console_Limit) BufferOverFlow(0);
  QTextCursor c = edit->End_Cursor();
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
