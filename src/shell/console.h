// SPDX-License-Identifier: GPL-3.0-or-later
// The console: the edit control the user types statements into; output, prompts, the
// console limit and the still-running box. The commands it asks of the main window are its
// signals; run.h hands its lines to the driver.
#pragma once

#include <QPlainTextEdit>
#include <cstdint>

// The console holds at most this many characters (a line break counts two, as the text
// is saved) before it is cleared.
constexpr int Console_Limit = 10000;

class Console : public QPlainTextEdit {
  Q_OBJECT
 public:
  explicit Console(QWidget* parent);
  // The text length as the limit counts it.
  int Text_Length() const;
  // A cursor at the end of the text.
  QTextCursor End_Cursor() const;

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
};

void WinPrompt(int busy);
void BufferOverFlow(int flag);
void Edit_OnDeprompt();
// After a command's report at rest: the prompt again, for the next statement.
void Prompt_After_Report();

void StillRunningAllocate();
void StillRunningDeAllocate();
void StillRunningPopUp();
void StillRunningUnPopUp();
void StillRunningUpdate(long bytes);

// The host's console operations.
void Console_Put_String(const char* text);
// Sets the cursor shape to what the machine is doing.
void Console_Cursor();
