// The desktop shell tavrow: the main window with its console, and the graph window.
#include <QApplication>

#include "mainwin.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  app.setApplicationName("TAVROW");
  if (!TAVROW_OnCreate(Default_Buttons, {})) return 0;
  return app.exec();
}
