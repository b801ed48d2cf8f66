// The desktop shell: a Qt 6 window around the interpreter. Later work fills it in;
// for now it opens an empty console window.
#include <QApplication>
#include <QMainWindow>
#include <QPlainTextEdit>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QMainWindow window;
  window.setWindowTitle("TAVRO");
  auto* console = new QPlainTextEdit(&window);
  window.setCentralWidget(console);
  window.resize(800, 600);
  window.show();
  return app.exec();
}
