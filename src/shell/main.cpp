// The desktop shell: a Qt 6 window around the interpreter. Later work fills it in;
// for now it opens an empty console window.
#include <QApplication>
#include <QMainWindow>
#include <QPlainTextEdit>

#include "common/host.h"

namespace {

// The credits and the version are in the Help menu's About box.
const char* About_Text(About topic) {
  return topic == About::credits ? "Click Help then click About TAVROW to see the credits.\n"
                                 : "Click Help then click About TAVROW to see the version.\n";
}

}  // namespace

int main(int argc, char** argv) {
  host.about = About_Text;
  QApplication app(argc, argv);
  QMainWindow window;
  window.setWindowTitle("TAVRO");
  auto* console = new QPlainTextEdit(&window);
  window.setCentralWidget(console);
  window.resize(800, 600);
  window.show();
  return app.exec();
}
