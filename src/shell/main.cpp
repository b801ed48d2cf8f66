// The desktop shell tavrow: the main window with its console, and the graph window. The
// settings file is found (or made) first; without one the shell runs on defaults it
// cannot save.
#include <QApplication>

#include "mainwin.h"
#include "settings.h"
#include "shell.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  app.setApplicationName("tavrow");
  Shell_Install_Host();
  std::string program = QCoreApplication::applicationFilePath().toStdString();
  if (!CheckForIni(program) && !BrowseCreateIni(program)) return 0;
  if (iniinfo.found) ReadIni();
  std::vector<int> buttons = iniinfo.found ? Ini_Button_Ids() : std::vector<int>();
  std::vector<std::string> includes = iniinfo.found ? iniinfo.include : std::vector<std::string>();
  if (!TAVROW_OnCreate(buttons, includes)) return 0;
  return app.exec();
}
