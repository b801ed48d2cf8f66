// SPDX-License-Identifier: GPL-3.0-or-later
// The desktop shell tavrow: the main window with its console, and the graph window. The
// settings file is found (or made) first; without one the shell runs on defaults it
// cannot save. --help and --version are answered before anything needs a display.
#include <QApplication>

#include "cmdline.h"
#include "mainwin.h"

int main(int argc, char** argv) {
  int status = Early_Options(argc, argv);
  if (status >= 0) return status;
  QApplication app(argc, argv);
  app.setApplicationName("tavrow");
  Shell_Options options;
  if (!Read_Shell_Options(QApplication::arguments(), options)) return 2;
  if (!TAVROW_Start(QCoreApplication::applicationFilePath().toStdString())) return 0;
  Open_At_Start(options);
  return app.exec();
}
