// SPDX-License-Identifier: GPL-3.0-or-later
// The settings file. Values are read and written one key at a time, as profile functions
// do: sections in square brackets, key=value lines; other lines are kept as they are.
#include "settings.h"

#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardPaths>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include "shell_state.h"

// Finds the settings file, reads it into iniinfo, writes it back, and lets the user place a new
// one when there is none. The state shared by these steps is iniinfo: CheckForIni, or the dialogs
// that BrowseCreateIni goes through, put the path in its inifile, and ReadIni, UpdateIni and
// WriteInitialIni work on that path, so it has to be set before they run. Values pass through
// Get_Profile and Write_Profile, which read the whole file again at each call and keep nothing in
// memory between calls. BrowseCreateIni and BrowseForIni reach their dialogs through hooks in
// shell rather than calling the Qt ones directly.
Ini_Info iniinfo;

namespace {

const char* Ini_Name = "TAVROW.INI";
constexpr size_t Path_Max = 127;  // the path buffers hold 128 characters

// A file that cannot be opened gives no lines, just as an empty one does, so callers cannot tell
// the two apart here.
std::vector<std::string> Read_Lines(const std::string& file) {
  std::vector<std::string> lines;
  std::ifstream in(file);
  std::string line;
  while (std::getline(in, line)) {
    // Write_Profile ends its lines with "\r\n"; without this the "\r" would stay at the end of
    // each value, and writing the line back would double it.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

// Only spaces and tabs are cut, and only at the ends; blanks inside a font name or a path stay.
std::string Trim(const std::string& s) {
  size_t a = s.find_first_not_of(" \t"), b = s.find_last_not_of(" \t");
  return a == std::string::npos ? "" : s.substr(a, b - a + 1);
}

bool Same(const std::string& a, const char* b) {
  return QString::fromStdString(a).compare(b, Qt::CaseInsensitive) == 0;
}

bool Readable(const std::string& file) {
  FILE* f = fopen(file.c_str(), "r");
  if (f) fclose(f);
  return f != nullptr;
}

// The slash stays at the end, so a file name can be appended directly: "/opt/x/tavrow" gives
// "/opt/x/".
std::string Program_Dir(const std::string& program) {
  size_t cut = program.find_last_of('/');
  return cut == std::string::npos ? "" : program.substr(0, cut + 1);
}

// $XDG_CONFIG_HOME/tavrow, else ~/.config/tavrow, whatever the program is called.
std::string Config_Dir() {
  QString base = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
  return QFile::encodeName(base + "/tavrow").toStdString();
}

// A list of items each followed by ";"; a last item without one is taken too.
std::vector<std::string> Split(const std::string& value) {
  std::vector<std::string> items;
  std::string item;
  for (char c : value) {
    if (c == ';') {
      items.push_back(item);
      item.clear();
    } else {
      item += c;
    }
  }
  // "1;3;" and "1;3" both give two items, while an empty item between two semicolons is kept:
  // "1;;3" gives three.
  if (!item.empty()) items.push_back(item);
  return items;
}

// Sets font, include, timing and buttons anew from one file. A key missing there falls back to its
// default and not to what iniinfo held before. The length limits cut the raw text before it is
// split, so a list that is too long can end in a shortened item.
void Read_From(const std::string& file) {
  iniinfo.font = Get_Profile(file, "OPTIONS", "Font", "Times New Roman").substr(0, 127);
  iniinfo.include.clear();
  for (const std::string& name : Split(Get_Profile(file, "OPTIONS", "Include", "tavro.tvr;").substr(0, 1999)))
    if (iniinfo.include.size() < Max_Includes) iniinfo.include.push_back(name);
  iniinfo.timing = static_cast<int16_t>(atoi(Get_Profile(file, "OPTIONS", "Timing", "0").c_str()));
  iniinfo.buttons.clear();
  for (const std::string& piece :
       Split(Get_Profile(file, "OPTIONS", "Buttons", "1;3;5;7;8;10;11;12;13;9;").substr(0, 199))) {
    int value = 0;
    // Characters other than digits are skipped. The test against 1000 comes before the
    // multiplication, so the largest result is 999 * 10 + 9 = 9999, which still fits the int16_t
    // it is stored in.
    for (char c : piece)
      if (c >= '0' && c <= '9' && value < 1000) value = value * 10 + (c - '0');
    if (iniinfo.buttons.size() < Max_Buttons) iniinfo.buttons.push_back(static_cast<int16_t>(value));
  }
}

void Unable_To_Save() {
  shell.message_box(Box_Icon::information, "TAVROW Notification",
                    "You will be unable to save your changes.");
}

// The Setup/Browse dialog ends only with OK: Escape and the close button do nothing.
class Ok_Only_Dialog : public QDialog {
 public:
  void reject() override {}
};

QLineEdit* Directory_Field(const char* name, const std::string& dir) {
  auto* field = new QLineEdit(QFile::decodeName(dir.c_str()));
  field->setObjectName(name);
  field->setReadOnly(true);
  return field;
}

}  // namespace

// The first matching key wins, and sections and keys match in any case. A key that is present with
// nothing after "=" returns an empty value; the fallback is for a key that is not found or a file
// that cannot be read.
std::string Get_Profile(const std::string& file, const char* section, const char* key,
                        const char* fallback) {
  bool in_section = false;
  for (const std::string& line : Read_Lines(file)) {
    std::string t = Trim(line);
    if (!t.empty() && t.front() == '[') {
      // A header without its closing bracket belongs to no section, so the keys below it are
      // passed over. A lone "[" fails the test for "]" first, which keeps size() - 2 from wrapping
      // round.
      in_section = t.back() == ']' && Same(Trim(t.substr(1, t.size() - 2)), section);
      continue;
    }
    // The line is cut at its first "=", so a value may contain more of them: "Font=a=b" has the
    // value "a=b".
    size_t eq = t.find('=');
    if (in_section && eq != std::string::npos && Same(Trim(t.substr(0, eq)), key))
      return Trim(t.substr(eq + 1));
  }
  return fallback;
}

bool Write_Profile(const std::string& file, const char* section, const char* key,
                   const std::string& value) {
  std::vector<std::string> lines = Read_Lines(file);
  std::string entry = std::string(key) + "=" + value;
  bool in_section = false, done = false;
  // The index just after the last line of the section that is not blank, or -1 while the section
  // has not been seen. With "[OPTIONS]", "Font=A", a blank line and "[INI]", it ends as 2, so a
  // new key goes before the blank line that separates the sections.
  int section_end = -1;
  for (size_t i = 0; i < lines.size() && !done; i++) {
    std::string t = Trim(lines[i]);
    if (!t.empty() && t.front() == '[') {
      in_section = t.back() == ']' && Same(Trim(t.substr(1, t.size() - 2)), section);
      if (in_section) section_end = static_cast<int>(i) + 1;
      continue;
    }
    size_t eq = t.find('=');
    if (in_section) {
      if (!t.empty()) section_end = static_cast<int>(i) + 1;
      if (eq != std::string::npos && Same(Trim(t.substr(0, eq)), key)) {
        lines[i] = entry;
        done = true;
      }
    }
  }
  if (!done) {
    if (section_end < 0) {
      lines.push_back(std::string("[") + section + "]");
      lines.push_back(entry);
    } else {
      lines.insert(lines.begin() + section_end, entry);
    }
  }
  // Opening truncates the file, so the lines must have been read before this point. All of them
  // are written again, whatever their line ends were.
  std::ofstream out(file, std::ios::trunc);
  if (!out) return false;
  for (const std::string& l : lines) out << l << "\r\n";
  return static_cast<bool>(out);
}

// Only settles which file is used; the values are left to ReadIni. The first readable place wins,
// and a path over 127 characters is passed over even if the file exists.
bool CheckForIni(const std::string& program) {
  const std::string places[3] = {Program_Dir(program) + Ini_Name, Ini_Name,
                                 Config_Dir() + "/" + Ini_Name};
  for (const std::string& p : places) {
    if (p.size() <= Path_Max && Readable(p)) {
      iniinfo.found = 1;
      iniinfo.inifile = p;
      return true;
    }
  }
  iniinfo.found = 0;
  iniinfo.inifile.clear();
  return false;
}

void ReadIni() {
  // This first reading also supplies the settings when the file names no work directory, or one
  // whose path is too long.
  Read_From(iniinfo.inifile);
  // The redirection is followed once: a work directory named in the redirected file is
  // not followed again.
  std::string dir = Get_Profile(iniinfo.inifile, "INI", "WorkDirectory", "");
  // The name takes 10 characters and the slash 1, so a directory of up to 116 characters is
  // followed.
  if (!dir.empty() && dir.size() + 1 + strlen(Ini_Name) <= Path_Max) {
    // From here on the redirected file is the one in use, so UpdateIni writes there and leaves the
    // first file alone.
    iniinfo.inifile = dir + "/" + Ini_Name;
    if (!Readable(iniinfo.inifile)) {
      // Made empty, so the reading below gives the defaults and not the values of the first file.
      std::ofstream create(iniinfo.inifile);
    }
    Read_From(iniinfo.inifile);
  }
  iniinfo.maxincludes = Max_Includes;
}

// Each item is written with its ";" so that Split gives the same list at the next reading. The INI
// section is not touched, which keeps a redirection in place.
void UpdateIni() {
  const std::string& f = iniinfo.inifile;
  std::string includes, buttons;
  for (const std::string& name : iniinfo.include) includes += name + ";";
  for (int16_t b : iniinfo.buttons) buttons += std::to_string(b) + ";";
  Write_Profile(f, "OPTIONS", "Font", iniinfo.font);
  Write_Profile(f, "OPTIONS", "Include", includes);
  Write_Profile(f, "OPTIONS", "Timing", std::to_string(iniinfo.timing));
  Write_Profile(f, "OPTIONS", "Buttons", buttons);
}

// The path must already be in iniinfo.inifile. If that file exists, its other lines survive, but
// the five keys written here are reset.
void WriteInitialIni() {
  const std::string& f = iniinfo.inifile;
  // A path longer than the path buffers would not be found at the next start.
  if (f.size() > Path_Max || !Write_Profile(f, "OPTIONS", "Font", "Times New Roman")) {
    std::string text = "Unable to create\n" + f;
    shell.message_box(Box_Icon::error, "TAVROW Error", text.c_str());
    iniinfo.found = 0;
    return;
  }
  Write_Profile(f, "OPTIONS", "Include", "tavro.tvr;");
  Write_Profile(f, "OPTIONS", "Timing", "0");
  Write_Profile(f, "OPTIONS", "Buttons", "1;3;5;7;8;10;11;12;13;9;");
  Write_Profile(f, "INI", "WorkDirectory", "");
  iniinfo.found = 1;
  std::string text = f + "\ncreated successfully";
  shell.message_box(Box_Icon::information, "TAVROW Notification", text.c_str());
}

Box_Answer Ask_Yes_No_Cancel(const char* caption, const char* text) {
  QMessageBox::StandardButton answer = QMessageBox::question(
      shell.dialog_owner, caption, text, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
  // Whatever is neither Yes nor No counts as cancel, which in BrowseCreateIni stops the program.
  return answer == QMessageBox::Yes ? Box_Answer::yes
         : answer == QMessageBox::No ? Box_Answer::no
                                     : Box_Answer::cancel;
}

// The pointers in d are borrowed: the layout makes the widgets children of the dialog, so they are
// valid only as long as d.dialog lives.
void Make_Browse_Create_Dialog(Browse_Create_Dialog& d, const std::string& program_dir,
                               const std::string& config_dir) {
  d.dialog = std::make_unique<Ok_Only_Dialog>();
  QDialog* box = d.dialog.get();
  box->setObjectName("browse_create_ini");
  box->setWindowTitle("Setup/Browse TAVROW.INI");
  box->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  d.program_dir = new QRadioButton("Create TAVROW.INI in program directory");
  d.program_dir->setObjectName("program_dir");
  d.config_dir = new QRadioButton("Create TAVROW.INI in configuration directory");
  d.config_dir->setObjectName("config_dir");
  d.browse = new QRadioButton("Browse for TAVROW.INI");
  d.browse->setObjectName("browse");
  d.program_field = Directory_Field("program_field", program_dir);
  d.config_field = Directory_Field("config_field", config_dir);
  d.ok = new QPushButton("OK");
  d.ok->setObjectName("ok");
  d.ok->setDefault(true);
  auto* grid = new QGridLayout(box);
  grid->setColumnMinimumWidth(0, 20);
  grid->addWidget(d.program_dir, 0, 0, 1, 2);
  grid->addWidget(d.program_field, 1, 1);
  grid->addWidget(d.config_dir, 2, 0, 1, 2);
  grid->addWidget(d.config_field, 3, 1);
  grid->addWidget(d.browse, 4, 0, 1, 2);
  grid->addWidget(d.ok, 5, 0, 1, 2, Qt::AlignCenter);
  // One choice is checked from the start, and buttons with the same parent exclude each other, so
  // OK always finds exactly one checked.
  d.program_dir->setChecked(true);
  d.program_dir->setFocus();
  QObject::connect(d.ok, &QPushButton::clicked, box, &QDialog::accept);
}

Ini_Choice Browse_Create_Choice(const Browse_Create_Dialog& d) {
  if (d.config_dir->isChecked()) return Ini_Choice::config_dir;
  if (d.program_dir->isChecked()) return Ini_Choice::program_dir;
  return Ini_Choice::browse;
}

Ini_Choice BrowseCreateIniDialog(const std::string& program_dir, const std::string& config_dir) {
  Browse_Create_Dialog d;
  Make_Browse_Create_Dialog(d, program_dir, config_dir);
  // The result of exec is not needed, since reject does nothing and the dialog ends by accept. The
  // choice is read before d, and the buttons with it, is destroyed.
  d.dialog->exec();
  return Browse_Create_Choice(d);
}

void Setup_Ini_File_Dialog(QFileDialog& d, const std::string& initial) {
  QFileInfo start(QFile::decodeName(initial.c_str()));
  d.setWindowTitle("Browse/Create ini file");
  d.setAcceptMode(QFileDialog::AcceptOpen);
  d.setFileMode(QFileDialog::AnyFile);  // a new file is made by WriteInitialIni
  d.setOption(QFileDialog::DontConfirmOverwrite);
  // Qt's own dialog matches the filter in any case, so that TAVROW.INI is listed.
  d.setOption(QFileDialog::DontUseNativeDialog);
  d.setNameFilter("Ini files (*.ini)");
  d.setDefaultSuffix("INI");
  d.setDirectory(start.absolutePath());
  d.selectFile(start.fileName());
}

std::string Choose_Ini_File(const std::string& initial) {
  QFileDialog d(shell.dialog_owner);
  Setup_Ini_File_Dialog(d, initial);
  if (d.exec() != QDialog::Accepted || d.selectedFiles().isEmpty()) return "";
  return QFile::encodeName(d.selectedFiles().first()).toStdString();
}

// Starts from the current directory. An empty name from the hook means that nothing was chosen;
// the user is then told, so the caller need not do it again.
int BrowseForIni() {
  std::string file = shell.choose_ini(QFile::encodeName(QDir::currentPath()).toStdString() +
                                      "/" + Ini_Name);
  if (file.empty()) {
    iniinfo.found = 0;
    Unable_To_Save();
    return 0;
  }
  iniinfo.found = 1;
  iniinfo.inifile = file;
  return 1;
}

// Returns 0 only for Cancel in the first question. Going on without a file, or giving up the file
// dialog, still returns 1, with found at 0.
int BrowseCreateIni(const std::string& program) {
  Box_Answer answer = shell.ask_yes_no_cancel("TAVORW Notification",
                                              "TAVROW.INI not found.\nSetup/Browse ini file now?");
  // Cancel stops the program before its window is made.
  if (answer == Box_Answer::cancel) return 0;
  if (answer == Box_Answer::no) {
    Unable_To_Save();
    iniinfo.found = 0;
    iniinfo.inifile.clear();
    return 1;
  }
  std::string program_dir = Program_Dir(program), config = Config_Dir();
  switch (shell.browse_create_ini(program_dir, config)) {
    case Ini_Choice::config_dir:
      // Opening a file for writing does not create its directory, so the directory is made first.
      // If that fails, WriteInitialIni reports it when its first write fails.
      QDir().mkpath(QFile::decodeName(config.c_str()));
      iniinfo.inifile = config + "/" + Ini_Name;
      break;
    case Ini_Choice::program_dir: iniinfo.inifile = program_dir + Ini_Name; break;
    case Ini_Choice::browse:
      if (!BrowseForIni()) return 1;
      break;
  }
  WriteInitialIni();
  return 1;
}

// Keeps the order of the settings and drops numbers outside 0 to 27, since Read_From lets through
// values up to 9999: 3 becomes 903, and 28 is left out.
std::vector<int> Ini_Button_Ids() {
  std::vector<int> ids;
  for (int16_t b : iniinfo.buttons)
    if (b >= 0 && b <= 27) ids.push_back(900 + b);
  return ids;
}
