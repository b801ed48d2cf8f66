// SPDX-License-Identifier: GPL-3.0-or-later
// The desktop shell tavrow: the main window with its console, and the graph window. The
// settings file is found (or made) first; without one the shell runs on defaults it
// cannot save.
#include <QApplication>

#include "mainwin.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  app.setApplicationName("tavrow");
  if (!TAVROW_Start(QCoreApplication::applicationFilePath().toStdString())) return 0;
  return app.exec();
}
