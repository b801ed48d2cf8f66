// SPDX-License-Identifier: GPL-3.0-or-later
// The customise dialogs of the Options menu. After every change the list widgets are
// filled again from the settings' lists, and the controls enabled to match.
#include "customize.h"

#include <QDialog>
#include <QFile>
#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QMenuBar>
#include <QPushButton>
#include <algorithm>

#include "buttons.h"
#include "settings.h"
#include "shell_state.h"

namespace {

// Show_None adds this text as an ordinary list item and marks it with true under Qt::UserRole. The
// mark, not the text, is what tells the item from a real entry.
const char* None_Text = "<none>";
// The settings file keeps each name in a path buffer of 128 characters.
constexpr size_t Include_Name_Max = 127;

// The list shows texts with one selected; an empty list shows "<none>", marked as such.
void Show_List(QListWidget* list, const QStringList& texts, int row) {
  list->clear();
  list->addItems(texts);
  if (texts.isEmpty()) return;
  // The clamp lets callers pass the row they had before a change. After row 4 of five entries is
  // removed, row 4 becomes 3 and the new last entry is selected. The return above keeps the upper
  // bound from being -1, below the lower one.
  list->setCurrentRow(std::clamp(row, 0, static_cast<int>(texts.size()) - 1));
}

void Show_None(QListWidget* list, bool empty) {
  for (int i = list->count() - 1; i >= 0; i--)
    if (list->item(i)->data(Qt::UserRole).toBool() && !empty) delete list->takeItem(i);
  if (empty && list->count() == 0) {
    auto* none = new QListWidgetItem(None_Text, list);
    none->setData(Qt::UserRole, true);
  }
  list->setEnabled(!empty);
}

// The texts keep the order of iniinfo.buttons, so a row in the "Selected Buttons" list is also an
// index into that vector. Remove_Button depends on this.
QStringList Bar_Texts() {
  QStringList texts;
  for (int16_t b : iniinfo.buttons) texts << Menu_Button_Text(b);
  return texts;
}

QStringList Include_Texts() {
  QStringList texts;
  for (const std::string& name : iniinfo.include) texts << QString::fromStdString(name);
  return texts;
}

int Selected_Row(QListWidget* list) {
  QList<QListWidgetItem*> items = list->selectedItems();
  if (items.isEmpty() || items[0]->data(Qt::UserRole).toBool()) return -1;
  return list->row(items[0]);
}

// The available list is filled in table order, so its current row is the button number to store.
// The same button may be added more than once. The new button goes to the end of the bar and is
// the one selected afterwards.
void Add_Button(Button_Dialog& d) {
  int index = d.available->currentRow();
  if (index < 0 || iniinfo.buttons.size() >= Max_Added_Buttons) return;
  iniinfo.buttons.push_back(static_cast<int16_t>(index));
  Show_List(d.selected, Bar_Texts(), static_cast<int>(iniinfo.buttons.size()) - 1);
  ToggleButtonGadgets(d);
}

void Remove_Button(Button_Dialog& d) {
  int row = Selected_Row(d.selected);
  if (row < 0 || row >= static_cast<int>(iniinfo.buttons.size())) return;
  iniinfo.buttons.erase(iniinfo.buttons.begin() + row);
  // The old row now holds the button that followed the removed one, so repeated presses remove a
  // run of buttons. With three buttons, removing row 1 selects the former third; removing row 2
  // selects row 1.
  Show_List(d.selected, Bar_Texts(), row);
  ToggleButtonGadgets(d);
}

// Menu items and push buttons both end up here with an id: 102 adds, 103 removes, 101 and 107
// close. Closing has nothing to save, since each change has already been made in iniinfo.
void Include_Command(Include_Dialog& d, int id) {
  switch (id) {
    case 101:
    case 107: d.dialog->accept(); break;
    case 102:
      // The list is refilled only after a file was really added; a cancelled or refused choice
      // leaves the list and its selection alone.
      if (BrowseIncludeFileName()) {
        Show_List(d.list, Include_Texts(), static_cast<int>(iniinfo.include.size()) - 1);
        ToggleIncludeGadgets(d);
      }
      break;
    case 103: {
      // The remove controls are enabled whenever the list has entries, whether or not one is
      // selected, so the missing selection is caught here.
      int row = Selected_Row(d.list);
      if (row < 0 || row >= static_cast<int>(iniinfo.include.size())) {
        shell.message_box(Box_Icon::error, "TAVROW Error", "A file must be selected to be removed.");
        break;
      }
      RemoveFileFromIncludeList(row);
      Show_List(d.list, Include_Texts(), row);
      ToggleIncludeGadgets(d);
      break;
    }
    default: break;
  }
}

}  // namespace

void ToggleButtonGadgets(Button_Dialog& d) {
  bool empty = iniinfo.buttons.empty();
  Show_None(d.selected, empty);
  d.remove->setEnabled(!empty);
  d.add->setEnabled(iniinfo.buttons.size() < Max_Added_Buttons);
}

// A dialog's push button, named for the tests that press it.
QPushButton* Named_Button(const char* text, const char* name) {
  auto* b = new QPushButton(text);
  b->setObjectName(name);
  return b;
}

void CustomizeButtons() {
  // Indexes outside the table make no button; the dialog shows the bar as it is.
  std::erase_if(iniinfo.buttons, [](int16_t b) { return b < 0 || b >= Num_Menu_Buttons; });
  // The dialog lives on the stack and owns the widgets laid out in it, so the pointers in d are
  // valid only until this function returns.
  QDialog box(shell.dialog_owner);
  box.setObjectName("customize_buttons");
  box.setWindowTitle("Customize Button Bar");
  Button_Dialog d;
  d.dialog = &box;
  d.available = new QListWidget;
  d.available->setObjectName("available");
  d.selected = new QListWidget;
  d.selected->setObjectName("selected");
  d.add = Named_Button("&Add", "add");
  d.remove = Named_Button("&Remove", "remove");
  QPushButton* ok = Named_Button("&OK", "ok");
  ok->setDefault(true);
  auto* grid = new QGridLayout(&box);
  grid->addWidget(new QLabel("Available Buttons"), 0, 0);
  grid->addWidget(new QLabel("Selected Buttons"), 0, 2);
  grid->addWidget(d.available, 1, 0, 4, 1);
  grid->addWidget(d.selected, 1, 2, 4, 1);
  grid->addWidget(d.add, 1, 1);
  grid->addWidget(d.remove, 2, 1);
  grid->addWidget(ok, 3, 1);
  QStringList all;
  for (int i = 0; i < Num_Menu_Buttons; i++) all << Menu_Button_Text(i);
  Show_List(d.available, all, 0);
  Show_List(d.selected, Bar_Texts(), 0);
  ToggleButtonGadgets(d);
  // The lambdas hold d by reference, which works because exec below does not return until the
  // dialog is closed.
  QObject::connect(d.add, &QPushButton::clicked, &box, [&d] { Add_Button(d); });
  QObject::connect(d.remove, &QPushButton::clicked, &box, [&d] { Remove_Button(d); });
  QObject::connect(ok, &QPushButton::clicked, &box, &QDialog::accept);
  box.exec();
}

// Keeps each menu item in step with its push button. The limit here is iniinfo.maxincludes, the
// same one AddIncludeFileName checks before it adds.
void ToggleIncludeGadgets(Include_Dialog& d) {
  bool empty = iniinfo.include.empty();
  Show_None(d.list, empty);
  d.remove->setEnabled(!empty);
  d.remove_item->setEnabled(!empty);
  bool room = static_cast<int>(iniinfo.include.size()) < iniinfo.maxincludes;
  d.add->setEnabled(room);
  d.add_item->setEnabled(room);
}

void CustomizeInclude() {
  QDialog box(shell.dialog_owner);
  box.setObjectName("customize_include");
  box.setWindowTitle("Startup Include Files");
  Include_Dialog d;
  d.dialog = &box;
  auto* grid = new QGridLayout(&box);
  auto* bar = new QMenuBar;
  QMenu* file = bar->addMenu("&File");
  d.add_item = file->addAction("&Add file");
  // The number stored in each action is the id Include_Command switches on, so one handler below
  // can serve all three items.
  d.add_item->setData(102);
  d.remove_item = file->addAction("&Remove file");
  d.remove_item->setData(103);
  file->addSeparator();
  QAction* exit = file->addAction("&Exit");
  exit->setData(101);
  grid->setMenuBar(bar);
  d.list = new QListWidget;
  d.list->setObjectName("include_list");
  d.add = Named_Button("&Add", "add");
  d.remove = Named_Button("&Remove", "remove");
  QPushButton* ok = Named_Button("&OK", "ok");
  ok->setDefault(true);
  grid->addWidget(d.list, 0, 0, 1, 3);
  grid->addWidget(d.add, 1, 0);
  grid->addWidget(d.remove, 1, 1);
  grid->addWidget(ok, 1, 2);
  Show_List(d.list, Include_Texts(), 0);
  ToggleIncludeGadgets(d);
  // The action is captured by value, since the loop variable changes with each pass; d outlives
  // the connections' use because exec blocks.
  for (QAction* a : {d.add_item, d.remove_item, exit})
    QObject::connect(a, &QAction::triggered, &box, [&d, a] { Include_Command(d, a->data().toInt()); });
  // The buttons send the menu's commands.
  QObject::connect(d.add, &QPushButton::clicked, &box, [&d] { Include_Command(d, 102); });
  QObject::connect(d.remove, &QPushButton::clicked, &box, [&d] { Include_Command(d, 103); });
  QObject::connect(ok, &QPushButton::clicked, &box, [&d] { Include_Command(d, 107); });
  box.exec();
}

bool BrowseIncludeFileName() {
  std::string file = shell.choose_include("Browsing !include file");
  return !file.empty() && AddIncludeFileName(file);
}

// The limit is checked before the name. The length counts bytes: 127 pass, 128 are refused. A ";"
// or a line break inside a name would split it when the line is read back. The name goes to the
// end, where Include_Command expects it when it selects the last row; duplicates are accepted.
bool AddIncludeFileName(const std::string& name) {
  if (static_cast<int>(iniinfo.include.size()) >= iniinfo.maxincludes) {
    shell.message_box(Box_Icon::information, "TAVROW", "Unable to !include more");
    return false;
  }
  // The settings keep the names in one line, each followed by ";".
  if (name.size() > Include_Name_Max || name.find_first_of(";\r\n") != std::string::npos) {
    std::string text = "Unable to keep this file name in TAVROW.INI:\n" + name;
    shell.message_box(Box_Icon::error, "TAVROW Error", text.c_str());
    return false;
  }
  iniinfo.include.push_back(name);
  return true;
}

// An index outside the list, such as the -1 of Selected_Row, is ignored.
void RemoveFileFromIncludeList(int i) {
  if (i >= 0 && i < static_cast<int>(iniinfo.include.size()))
    iniinfo.include.erase(iniinfo.include.begin() + i);
}

std::string Choose_Include_File(const char* title) {
  QFileDialog dialog(shell.dialog_owner, title, QString(), "TAVRO files (*.tvr);;All files (*)");
  dialog.setFileMode(QFileDialog::ExistingFile);
  // A name typed without an extension gets this one: "setup" is taken as "setup.tvr".
  dialog.setDefaultSuffix("tvr");
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return "";
  return QFile::encodeName(dialog.selectedFiles()[0]).toStdString();
}
