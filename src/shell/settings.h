// The settings file TAVROW.INI: the console font, the start-up include files, timing and
// the button bar; found at start-up, offered to be made when missing, written on Exit.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

constexpr int Max_Buttons = 11;
constexpr int Max_Includes = 10;

struct Ini_Info {
  int16_t found = 0;
  std::string font;
  std::string inifile;
  int16_t timing = 0;
  std::vector<int16_t> buttons;  // indexes of the button table (id 900 + index)
  std::vector<std::string> include;
  int16_t maxincludes = 0;
};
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
// When no file was found: 0 to stop the program, 1 to go on.
int BrowseCreateIni(const std::string& program);
// The bar's button ids, from the settings.
std::vector<int> Ini_Button_Ids();
