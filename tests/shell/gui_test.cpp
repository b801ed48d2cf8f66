// SPDX-License-Identifier: GPL-3.0-or-later
// The desktop shell as a student uses it, on a real X server with a window manager (run by
// tests/shell/gui/run-x): keys typed with xdotool go wherever the window manager put the
// keyboard, clicks land on the buttons, windows are mapped and activated as on a desktop.
// One session, step by step, from a first start on an empty configuration directory; each
// step leaves a screenshot in the artifacts folder (TAVRO_GUI_ARTIFACTS).
#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <cstdlib>
#include <string>

#include "driver/interp.h"
#include "shell/commands.h"
#include "shell/console.h"
#include "shell/graphwin.h"
#include "shell/mainwin.h"
#include "shell/settings.h"
#include "shell/shell_state.h"

namespace {

Console* Edit() { return shell.hwndEdit; }
QString Text() { return Edit()->toPlainText(); }

QString artifacts;
int shot = 0;

// The whole screen as the user sees it, into the artifacts folder.
void Screenshot(const char* name) {
  QCoreApplication::processEvents();
  QTest::qWait(150);
  QPixmap screen = QGuiApplication::primaryScreen()->grabWindow(0);
  screen.save(QString("%1/%2-%3.png").arg(artifacts).arg(++shot, 2, 10, QChar('0')).arg(name));
}

// Runs xdotool, the windows alive meanwhile.
void Xdo(const QStringList& args) {
  QProcess p;
  p.start("xdotool", args);
  QVERIFY(p.waitForStarted());
  while (p.state() != QProcess::NotRunning) {
    p.waitForFinished(5);
    QCoreApplication::processEvents();
  }
  QCOMPARE(p.exitCode(), 0);
}

// Types a line on the keyboard, into whatever has the focus, and presses Enter.
void Type_Line(const QString& line) {
  Xdo({"type", "--delay", "4", line});
  Xdo({"key", "Return"});
}

// Watches, while a step runs, for any dialog shown but the still-running box; closes it so
// that nothing waits on it.
struct Dialog_Watch {
  QStringList seen;
  QTimer timer;
  Dialog_Watch() {
    timer.setInterval(50);
    QObject::connect(&timer, &QTimer::timeout, [this] {
      for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = qobject_cast<QDialog*>(w);
            d && d->isVisible() && d->windowTitle() != "TAVROW Still Running") {
          seen << d->windowTitle();
          d->reject();
        }
    });
    timer.start();
  }
};

QPoint Button_Centre(int id) {
  for (QPushButton* b : shell.hwndMain->hwndMenuButton)
    if (b->objectName() == QString("button_%1").arg(id)) return b->mapToGlobal(b->rect().center());
  return {};
}

void Click_At(QPoint p) {
  Xdo({"mousemove", QString::number(p.x()), QString::number(p.y())});
  Xdo({"click", "1"});
}

// Counts the graph window's activations.
struct Activations : QObject {
  int count = 0;
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::WindowActivate) count++;
    return false;
  }
};

std::string home;

}  // namespace

class Gui_Test : public QObject {
  Q_OBJECT
 private slots:
  void initTestCase() {
    artifacts = qEnvironmentVariable("TAVRO_GUI_ARTIFACTS", QDir::currentPath() + "/gui-artifacts");
    QDir(artifacts).removeRecursively();
    QVERIFY(QDir().mkpath(artifacts));
    home = QDir::tempPath().toStdString() + "/tavrow-gui-" +
           std::to_string(QCoreApplication::applicationPid());
    QDir(home.c_str()).removeRecursively();
    QVERIFY(QDir().mkpath((home + "/work").c_str()));
    qputenv("XDG_CONFIG_HOME", (home + "/config").c_str());
    QVERIFY(QDir::setCurrent((home + "/work").c_str()));
  }

  void first_start_shows_no_box() {
    // An empty configuration directory and no tavro.tvr: nothing asked, nothing reported.
    Dialog_Watch watch;
    QVERIFY(TAVROW_Start(home + "/bin/tavrow"));
    QVERIFY(QTest::qWaitForWindowActive(shell.hwndMain));
    QTRY_VERIFY(QApplication::focusWidget() == Edit());
    QTest::qWait(300);
    QCOMPARE(watch.seen, QStringList());
    QCOMPARE(Text(), QString(">\t"));
    QVERIFY(QFile::exists((home + "/config/tavrow/TAVROW.INI").c_str()));
    // The graph window stands beside the console, not over it.
    QVERIFY(!shell.hwndGraph->frameGeometry().intersects(
        shell.hwndMain->frameGeometry().adjusted(0, 0, -200, 0)));
    Screenshot("first-start");
  }

  void typing_after_drawing_lands_in_the_console() {
    Type_Line("1 + 2;");
    QTRY_VERIFY(Text().endsWith(">\t1 + 2;\n3;\n>\t"));
    Activations act;
    shell.hwndGraph->installEventFilter(&act);
    Type_Line("move(10, 10); draw(300, 200); rectangle(20, 120, 20, 100);");
    QTRY_VERIFY(Text().endsWith("rectangle(20, 120, 20, 100);\n>\t"));
    Type_Line("4 * 5;");
    QTRY_VERIFY2(Text().endsWith(">\t4 * 5;\n20;\n>\t"), qPrintable(Text()));
    QCOMPARE(QApplication::activeWindow(), static_cast<QWidget*>(shell.hwndMain));
    // A drawing loop of 100,000 actions: the keyboard never moves, the loop ends.
    QElapsedTimer t;
    t.start();
    Type_Line("for k in [1 .. 50000] do move(k mod 100, 0); draw(50, 100); end;");
    QTRY_VERIFY_WITH_TIMEOUT(Text().endsWith("draw(50, 100); end;\n>\t"), 30000);
    qInfo("100,000 drawing actions: %lld ms", t.elapsed());
    Type_Line("6 * 7;");
    QTRY_VERIFY2(Text().endsWith(">\t6 * 7;\n42;\n>\t"), qPrintable(Text()));
    shell.hwndGraph->removeEventFilter(&act);
    QCOMPARE(act.count, 0);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(Edit()));
    Screenshot("typed-after-drawing");
  }

  void interrupt_a_drawing_loop_at_once() {
    // Clicked a tenth of a second after the statement starts, whether or not a
    // still-running box is up yet; what is typed meanwhile waits for the prompt.
    QElapsedTimer t;
    qint64 started = -1, clicked = -1;
    bool box_at_click = false;
    QTimer watch;
    watch.setInterval(5);
    connect(&watch, &QTimer::timeout, [&] {
      if (started < 0 && Statement_Running()) started = t.elapsed();
      if (started < 0 || clicked >= 0 || t.elapsed() - started < 100) return;
      clicked = t.elapsed();
      box_at_click = shell.hwndStillRunning != nullptr;
      Xdo({"type", "--delay", "4", "2 ** 10;"});
      Screenshot("drawing-loop-running");
      clicked = t.elapsed();
      Click_At(Button_Centre(908));
      watch.stop();
    });
    t.start();
    watch.start();
    Type_Line(
        "for k in [1 .. 100000000] do move(k mod 100, 0); draw(50, k mod 200); "
        "if k mod 20000 = 0 then clear_screen(); end; end;");
    QTRY_VERIFY_WITH_TIMEOUT(Text().contains("INTERRUPT"), 20000);
    qint64 took = t.elapsed() - clicked;
    qInfo("interrupt taken %lld ms after the click (still-running box up: %d)", took, box_at_click);
    QVERIFY(clicked >= 0);
    QVERIFY2(took < 3000, qPrintable(QString::number(took)));
    // The keys typed during the run, and Enter now: a statement that runs.
    QTRY_VERIFY2(Text().endsWith(">\t2 ** 10;"), qPrintable(Text().right(200)));
    Xdo({"key", "Return"});
    QTRY_VERIFY2(Text().endsWith(">\t2 ** 10;\n1024;\n>\t"), qPrintable(Text()));
    Screenshot("after-interrupt");
  }

  void selected_function_and_call_run() {
    const char* program = "sq := func(n);\n  m := n * n;\n  return m;\nend;\nsq(12);\n";
    QString file = QString::fromStdString(home) + "/work/sq.tvr";
    QFile f(file);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(program);
    f.close();
    QVERIFY(Load_Console_File(file.toStdString()));
    Xdo({"key", "ctrl+a"});
    Click_At(Button_Centre(907));
    QTRY_VERIFY2(Text().endsWith(">\tsq := func(n);\n>>\t  m := n * n;\n>>\t  return m;\n>>\tend;\n"
                                 ">\tsq(12);\n144;\n>\t"),
                 qPrintable(Text()));
    Screenshot("selection-run");
  }

  void paste_and_enter() {
    QGuiApplication::clipboard()->setText("cube := func(n);\n  return n * n * n;\nend;\ncube(5);");
    Xdo({"key", "ctrl+End", "ctrl+v", "Return"});
    QTRY_VERIFY2(Text().endsWith(">\tcube := func(n);\n>>\t  return n * n * n;\n>>\tend;\n"
                                 ">\tcube(5);\n125;\n>\t"),
                 qPrintable(Text()));
    Screenshot("paste-and-enter");
  }

  void get_coord_gives_the_keyboard_back() {
    QString during;
    QTimer::singleShot(500, [&] {
      during = shell.hwndMain->windowTitle();
      Xdo({"key", "x"});
    });
    Type_Line("p := get_coord(); p(3);");
    QTRY_VERIFY2(Text().endsWith("\"x\";\n>\t"), qPrintable(Text()));
    QCOMPARE(during, QString("TAVROW (Inactive)"));
    QCOMPARE(shell.hwndMain->windowTitle(), QString("TAVROW (Execution Window) - [sq.tvr]"));
    QTRY_COMPARE(QApplication::activeWindow(), static_cast<QWidget*>(shell.hwndMain));
    Type_Line("3 - 1;");
    QTRY_VERIFY(Text().endsWith(">\t3 - 1;\n2;\n>\t"));
  }

  void a_hundred_thousand_lines_without_a_box() {
    Dialog_Watch watch;
    QElapsedTimer t;
    t.start();
    Type_Line("for i in [1 .. 100000] do print(i); end;");
    QTRY_VERIFY_WITH_TIMEOUT(Text().endsWith("\n99999;\n100000;\n>\t"), 90000);
    qInfo("100,000 printed lines: %lld ms, console %d characters", t.elapsed(),
          Edit()->Text_Length());
    QCOMPARE(watch.seen, QStringList());
    QVERIFY(Text().contains("\n1;\n2;\n3;\n"));
    Screenshot("hundred-thousand-lines");
  }

  void cleanupTestCase() {
    if (shell.hwndMain) Edit()->document()->setModified(false);
    QDir(home.c_str()).removeRecursively();
  }
};

QTEST_MAIN(Gui_Test)
#include "gui_test.moc"
