// SPDX-License-Identifier: GPL-3.0-or-later
// The settings file TAVROW.INI: the console font, the start-up include files, timing and
// the button bar; found at start-up, offered to be made when missing, written on Exit.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "shell_state.h"

class QDialog;
class QFileDialog;
class QLineEdit;
class QPushButton;
class QRadioButton;

constexpr int Max_Buttons = 11;
constexpr int Max_Includes = 10;
// The start-up file of the default settings.
constexpr const char* Default_Include = "tavro.tvr";

struct Ini_Info {
  int16_t found = 0;
  std::string font;
  std::string inifile;
  int16_t timing = 0;
  std::vector<int16_t> buttons;  // indexes of the button table (id 900 + index)
  std::vector<std::string> include;
  int16_t maxincludes = 0;
  // The files last opened or saved, the latest first (OPTIONS/Recent).
  std::vector<std::string> recent;
};
constexpr size_t Max_Recent = 8;
extern Ini_Info iniinfo;

// One value of an ini file ("" default when the file or the key is missing), and writing
// one, keeping the rest of the file.
std::string Get_Profile(const std::string& file, const char* section, const char* key,
                        const char* fallback);
bool Write_Profile(const std::string& file, const char* section, const char* key,
                   const std::string& value);

// Looks in the program's directory, the current directory and the user's configuration
// directory, in that order.
bool CheckForIni(const std::string& program);
void ReadIni();
void UpdateIni();
void WriteInitialIni();
// When no file was found, the first start: the file with the default settings made in
// the user's configuration directory, without asking. False when it cannot be made.
bool Create_Config_Ini();
// When no file was found and none could be made there: the question, and the
// Setup/Browse dialog. 0 to stop the program, 1 to go on.
int BrowseCreateIni(const std::string& program);
// The file dialog for a settings file: 1 when one was chosen, and it is the file in use.
int BrowseForIni();

// Setup/Browse TAVROW.INI: where to make the file, each directory shown beside its choice.
// Only OK ends it.
struct Browse_Create_Dialog {
  std::unique_ptr<QDialog> dialog;
  QRadioButton* program_dir = nullptr;
  QRadioButton* config_dir = nullptr;
  QRadioButton* browse = nullptr;
  QLineEdit* program_field = nullptr;
  QLineEdit* config_field = nullptr;
  QPushButton* ok = nullptr;
};
void Make_Browse_Create_Dialog(Browse_Create_Dialog& d, const std::string& program_dir,
                               const std::string& config_dir);
Ini_Choice Browse_Create_Choice(const Browse_Create_Dialog& d);
// The file dialog's settings: title, filter, suffix, the initial name.
void Setup_Ini_File_Dialog(QFileDialog& d, const std::string& initial);
// The real dialogs behind the shell's hooks.
Box_Answer Ask_Yes_No_Cancel(const char* caption, const char* text);
Ini_Choice BrowseCreateIniDialog(const std::string& program_dir, const std::string& config_dir);
std::string Choose_Ini_File(const std::string& initial);
// A file opened or saved goes to the front of the recent files.
void Note_Recent_File(const std::string& file);
// The bar's button ids, from the settings.
std::vector<int> Ini_Button_Ids();
