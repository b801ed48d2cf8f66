// SPDX-License-Identifier: GPL-3.0-or-later
// Find and replace. The search scans the console text one character at a time from the
// selection, downward or upward; the part that must not match is out of its reach.
#include "find.h"

#include <QCheckBox>
#include <QDialog>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTextCursor>

#include "console.h"
#include "shell_state.h"

bool Edit_OnFindNext(bool for_replace, bool quiet) {
  Console* edit = shell.hwndEdit;
  const QString& what = find_state.what;
  // An empty search text would match at every position, so it counts as not found, and without a
  // message even when quiet is false. This also ends Replace All at once.
  if (what.isEmpty()) return false;
  QString text = edit->toPlainText();
  QTextCursor c = edit->textCursor();
  int start = c.selectionStart(), end = c.selectionEnd();
  Qt::CaseSensitivity cs = find_state.match_case ? Qt::CaseSensitive : Qt::CaseInsensitive;
  int n = static_cast<int>(what.size()), found = -1;
  // In "aXbX" with the first X selected (1 to 2), Find Next starts at 2 and selects the X at 3,
  // while a replace starts at 1 and finds the selected X itself. The search stops at the end of
  // the text and does not wrap.
  if (find_state.down) {
    for (int i = for_replace ? start : end; i + n <= text.size() && found < 0; i++)
      if (QStringView(text).mid(i, n).compare(what, cs) == 0) found = i;
  } else {
    // Starting n characters before the selection keeps the whole match in front of it. With too
    // little text there, i is negative from the start and nothing is found.
    for (int i = start - n; i >= 0 && found < 0; i--)
      if (QStringView(text).mid(i, n).compare(what, cs) == 0) found = i;
  }
  if (found < 0) {
    if (!quiet) shell.message_box(Box_Icon::information, "TAVROW Find", "No match found");
    return false;
  }
  // The first call drops the old selection and sets the anchor; the second moves only the
  // position, which selects the match.
  c.setPosition(found);
  c.setPosition(found + n, QTextCursor::KeepAnchor);
  edit->setTextCursor(c);
  return true;
}

void Edit_OnFindReplace(bool all) {
  Console* edit = shell.hwndEdit;
  do {
    // Passing all as quiet lets Replace All end silently when the matches run out, while a single
    // replace reports that there is none.
    if (!Edit_OnFindNext(true, all)) return;
    QTextCursor c = edit->textCursor();
    c.insertText(find_state.with);
    // textCursor gave a copy, so it is set back with its position after the inserted text.
    // Searching down, the next pass begins there and does not look into the replacement.
    edit->setTextCursor(c);
  } while (all);
}

void InitFindReplace(int replace) {
  // At most one of the two dialogs exists. Deleting the old one runs its destroyed handler at
  // once, which clears the pointer before the new dialog is stored in it.
  delete shell.hdlgfindreplace;
  auto* box = new QDialog(shell.dialog_owner);
  shell.hdlgfindreplace = box;
  box->setObjectName(replace ? "replace" : "find");
  box->setWindowTitle(replace ? "Replace" : "Find");
  box->setAttribute(Qt::WA_DeleteOnClose);
  QObject::connect(box, &QObject::destroyed, [] { shell.hdlgfindreplace = nullptr; });
  auto* grid = new QGridLayout(box);
  auto* what = new QLineEdit(find_state.what);
  what->setMaxLength(255);
  grid->addWidget(new QLabel("Find what:"), 0, 0);
  grid->addWidget(what, 0, 1);
  auto* with = new QLineEdit(find_state.with);
  with->setMaxLength(255);
  if (replace) {
    grid->addWidget(new QLabel("Replace with:"), 1, 0);
    grid->addWidget(with, 1, 1);
  }
  auto* match = new QCheckBox("Match &case");
  match->setChecked(find_state.match_case);
  auto* up = new QRadioButton("&Up");
  auto* down = new QRadioButton("&Down");
  (find_state.down ? down : up)->setChecked(true);
  grid->addWidget(match, 2, 0);
  grid->addWidget(up, 2, 1);
  grid->addWidget(down, 2, 2);
  // Each button calls this before it searches, because the search reads find_state and not the
  // fields. The widget pointers are captured by value, as the dialog stays open after this
  // function has returned.
  auto take = [=] {
    find_state.what = what->text();
    find_state.with = with->text();
    find_state.match_case = match->isChecked();
    find_state.down = down->isChecked();
  };
  auto* next = new QPushButton("&Find Next");
  QObject::connect(next, &QPushButton::clicked, [=] {
    take();
    Edit_OnFindNext();
  });
  grid->addWidget(next, 0, 3);
  if (replace) {
    auto* one = new QPushButton("&Replace");
    auto* every = new QPushButton("Replace &All");
    QObject::connect(one, &QPushButton::clicked, [=] {
      take();
      Edit_OnFindReplace(false);
    });
    QObject::connect(every, &QPushButton::clicked, [=] {
      take();
      Edit_OnFindReplace(true);
    });
    grid->addWidget(one, 1, 3);
    grid->addWidget(every, 2, 3);
  }
  auto* cancel = new QPushButton("Cancel");
  QObject::connect(cancel, &QPushButton::clicked, box, &QDialog::close);
  grid->addWidget(cancel, 3, 3);
  box->show();
}
