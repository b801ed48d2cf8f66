// SPDX-License-Identifier: GPL-3.0-or-later
// The console: the edit control the user types statements into; output, prompts, the
// console limit and the still-running box. The commands it asks of the main window are its
// signals; run.h hands its lines to the driver.
#pragma once

#include <QPlainTextEdit>
#include <QTextCursor>
#include <cstdint>

class Console : public QPlainTextEdit {
  Q_OBJECT
 public:
  explicit Console(QWidget* parent);
  // The text length as the limit counts it (a line break counts two, as the text was
  // saved where the console comes from).
  int Text_Length() const;
  // A cursor at the end of the text.
  QTextCursor End_Cursor() const;
  // Output at the end of the text.
  void Append(const QString& text);
  // Where the input after the last output begins: typed or pasted text lies beyond it.
  void Mark_Input();
  int Input_Start() const;
  // The text from Input_Start to the end, and replacing it.
  QString Input_Text() const;
  void Set_Input_Text(const QString& text);
  // The font size by one step up or down (Ctrl+Plus, Ctrl+Minus).
  void Zoom(int steps);

 signals:
  // A command for the main window, taken when its event loop next comes round: the next
  // cycle of a run, the pop-up menu's items.
  void Command_Posted(int id);
  // A command the main window carries out before the signal returns: Save As, when the
  // text is about to overflow.
  void Command_Wanted(int id);
  // The text is no longer any file's.
  void File_Forgotten();

 protected:
  void keyPressEvent(QKeyEvent* e) override;
  void contextMenuEvent(QContextMenuEvent* e) override;
  void focusInEvent(QFocusEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void insertFromMimeData(const QMimeData* source) override;

 private:
  // Up and Down at the last line: the statements run before, in turn.
  void Recall(int step);
  QTextCursor input_mark;
  bool scroll_pending = false;
};

// A statement is running (not waiting for input): what is typed waits for the next prompt.
bool Statement_Running();

void WinPrompt(int busy);
// The text ends with the prompt last written: nothing came after it.
bool Prompt_Is_Last();
void BufferOverFlow(int flag);
void Edit_OnDeprompt();
// After a command's report at rest: the prompt again, for the next statement.
void Prompt_After_Report();

void StillRunningAllocate();
void StillRunningDeAllocate();
void StillRunningPopUp();
void StillRunningUnPopUp();
void StillRunningUpdate(long bytes);
// Removes the oldest lines until the text is about half the console's limit.
void Trim_Oldest_Lines();

// The host's console operations. Output a running statement writes a character at a time
// waits for its line's end; Console_Flush puts it in the text now (before the shell waits,
// polls or asks anything).
void Console_Put_String(const char* text);
void Console_Flush();
// Sets the cursor shape to what the machine is doing.
void Console_Cursor();
