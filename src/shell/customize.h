// SPDX-License-Identifier: GPL-3.0-or-later
// The Options menu's customise dialogs: the buttons of the bar and the start-up include
// files. Both edit the lists of the settings in memory; Exit writes them back.
#pragma once

#include <string>

class QDialog;
class QListWidget;
class QPushButton;
class QAction;

// Customize Button Bar: the whole table on the left, the bar on the right.
struct Button_Dialog {
  QDialog* dialog = nullptr;
  QListWidget* available = nullptr;
  QListWidget* selected = nullptr;
  QPushButton* add = nullptr;
  QPushButton* remove = nullptr;
};

// Startup Include Files: the list with its menu and buttons.
struct Include_Dialog {
  QDialog* dialog = nullptr;
  QListWidget* list = nullptr;
  QPushButton* add = nullptr;
  QPushButton* remove = nullptr;
  QAction* add_item = nullptr;
  QAction* remove_item = nullptr;
};

// The bar holds at most this many buttons when they are added one by one.
constexpr int Max_Added_Buttons = 10;

// The dialog; the bar's buttons in the settings are the chosen ones.
void CustomizeButtons();
void ToggleButtonGadgets(Button_Dialog& d);
void CustomizeInclude();
void ToggleIncludeGadgets(Include_Dialog& d);
// Asks for a file and adds it: true when added.
bool BrowseIncludeFileName();
bool AddIncludeFileName(const std::string& name);
void RemoveFileFromIncludeList(int i);
// The open dialog for a TAVRO file, with the given title: "" when cancelled.
std::string Choose_Include_File(const char* title);
