// SPDX-License-Identifier: GPL-3.0-or-later
// The desktop shell on the offscreen platform: typing into the console and pressing
// Enter, selections, continuations, reads, the interrupt, the console limit, the menus,
// the layout, printing and the graph window. Each test function runs in a process of its own
// (CTest passes its name), so that the interpreter starts fresh.
#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDialog>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPageLayout>
#include <QPointer>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTimer>
#include <cerrno>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "common/host.h"
#include "data/manager.h"
#include "driver/interp.h"
#include "graph/graph.h"
#include "shell/console.h"
#include "shell/customize.h"
#include "shell/find.h"
#include "shell/graphwin.h"
#include "shell/help.h"
#include "shell/mainwin.h"
#include "shell/print.h"
#include "shell/run.h"
#include "shell/settings.h"
#include "shell/shell.h"
#include "surface/surface.h"
#include "vm/mc_io.h"

namespace {

std::vector<std::pair<std::string, std::string>> boxes;  // caption, text

void Record_Box(Box_Icon, const char* caption, const char* text) {
  boxes.emplace_back(caption, text);
}

std::string startup_dir;

Console* Edit() { return shell.hwndEdit; }
QString Text() { return Edit()->toPlainText(); }

std::vector<std::pair<std::string, std::string>> questions;  // caption, text
bool answer = false;

bool Record_Question(const char* caption, const char* text) {
  questions.emplace_back(caption, text);
  return answer;
}

// The dialogs of a missing settings file: the answers they give, and what they were shown.
Box_Answer yes_no_cancel = Box_Answer::cancel;
Ini_Choice ini_choice = Ini_Choice::program_dir;
std::string ini_chosen;  // the browsed file, "" for cancelled
std::vector<std::string> ini_dialog_dirs, ini_initials;

Box_Answer Record_Yes_No_Cancel(const char* caption, const char* text) {
  questions.emplace_back(caption, text);
  return yes_no_cancel;
}

Ini_Choice Record_Browse_Create(const std::string& program_dir, const std::string& config_dir) {
  ini_dialog_dirs = {program_dir, config_dir};
  return ini_choice;
}

std::string Record_Choose_Ini(const std::string& initial) {
  ini_initials.push_back(initial);
  return ini_chosen;
}

// Lets the posted Runs of a run go through until nothing is queued.
void Settle() {
  for (int i = 0; i < 100000; i++) {
    QCoreApplication::processEvents();
    if (!Run_Waiting() && i > 20) break;
  }
}

void Type_Line(const QString& line) {
  QTest::keyClicks(Edit(), line);
  QTest::keyClick(Edit(), Qt::Key_Return);
  Settle();
}

// Whether a pixel within two of (x, y) is black.
bool Black_Near(const QImage& image, int x, int y) {
  for (int dx = -2; dx <= 2; dx++)
    for (int dy = -2; dy <= 2; dy++)
      if (image.valid(x + dx, y + dy) && image.pixel(x + dx, y + dy) == qRgb(0, 0, 0))
        return true;
  return false;
}

// Runs f from the event loop of the wait the core is in.
void Later(std::function<void()> f) { QTimer::singleShot(0, std::move(f)); }

// The texts of a list widget, and the bar's button texts, joined by commas.
QString Items(QListWidget* list) {
  QStringList texts;
  for (int i = 0; i < list->count(); i++) texts << list->item(i)->text();
  return texts.join(",");
}

QString Bar() {
  QStringList texts;
  for (QPushButton* b : shell.hwndMain->hwndMenuButton) texts << b->text();
  return texts.join(",");
}

void Click(QWidget* parent, const char* name) {
  QTest::mouseClick(parent->findChild<QPushButton*>(name), Qt::LeftButton);
}

// Runs f on the customise dialog the command opens, then closes it.
void With_Dialog(int command, const char* name, std::function<void(QDialog*)> f) {
  Later([name, f] {
    auto* d = shell.hwndMain->findChild<QDialog*>(name);
    QVERIFY(d && d->isVisible());
    f(d);
    if (d->isVisible()) d->accept();
  });
  TAVROW_OnCommand(command);
}

std::vector<std::string> include_titles;

// The page objects of a PDF file (not its page tree, "/Type /Pages").
qsizetype Pdf_Pages(const QString& file) {
  QFile f(file);
  if (!f.open(QIODevice::ReadOnly)) return -1;
  QByteArray pdf = f.readAll();
  if (!pdf.startsWith("%PDF")) return -1;
  return pdf.count("/Type /Page\n") + pdf.count("/Type /Page ");
}

// The print dialog of the tests: it sends the printing to a PDF file on letter paper without
// margins, notes whether the selection was offered, and answers as told.
QString print_file;
bool selection_offered = false;
Print_Answer print_answer;

Print_Answer Pdf_Print_Dialog(QPrinter* printer, bool selection) {
  selection_offered = selection;
  printer->setOutputFormat(QPrinter::PdfFormat);
  printer->setOutputFileName(print_file);
  printer->setPageLayout(
      QPageLayout(QPageSize(QPageSize::Letter), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
  return print_answer;
}

// Lines per page and pages for n lines, from a printer's resolution and printable area:
// one-inch margins on letter paper, the 12-point font, lines 1.17 times its height.
int Expected_Pages(QPrinter& printer, int n) {
  int res = printer.resolution();
  int font = (12 * res + 36) / 72, line = font * 117 / 100;
  double top = res - (11.0 * res - printer.height()) / 2 + line / 2.0;
  int per_page = int((printer.height() - 2 * int(top)) / line) + 1;
  return (n + per_page - 1) / per_page;
}

}  // namespace

class Shell_Test : public QObject {
  Q_OBJECT
 private slots:
  void initTestCase() {
    shell.message_box = Record_Box;
    shell.ask = Record_Question;
    shell.ask_yes_no_cancel = Record_Yes_No_Cancel;
    shell.browse_create_ini = Record_Browse_Create;
    shell.choose_ini = Record_Choose_Ini;
    std::vector<std::string> includes;
    if (QCoreApplication::arguments().contains("startup_includes")) {
      // Two start-up files, their names in mixed case, as they were chosen.
      std::string dir = "/tmp/tavrow-startup-" + std::to_string(QCoreApplication::applicationPid());
      QDir().mkpath(dir.c_str());
      const char* bodies[2] = {"s1 := 1;\n", "s2 := s1 + 1;\n"};
      for (int i = 0; i < 2; i++) {
        std::string name = dir + "/Part" + std::to_string(i) + ".tvr";
        QFile f(name.c_str());
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bodies[i]);
        includes.push_back(name);
      }
      startup_dir = dir;
    }
    if (QCoreApplication::arguments().contains("settings_at_start")) {
      // The start-up sequence itself, with a settings file in the program's directory.
      startup_dir = "/tmp/tavrow-settings-" + std::to_string(QCoreApplication::applicationPid());
      QDir().mkpath(startup_dir.c_str());
      std::ofstream f(startup_dir + "/TAVROW.INI");
      f << "[OPTIONS]\r\nFont=Courier\r\nInclude=\r\nTiming=1\r\nButtons=7;8;\r\n";
      f.close();
      QVERIFY(TAVROW_Start(startup_dir + "/tavrow"));
      Settle();
      return;
    }
    if (QCoreApplication::arguments().contains("settings_damaged")) {
      // A settings file of garbage: bytes of every kind, a line of a megabyte, lists too
      // long, numbers that are not, a work directory too long to follow.
      startup_dir = "/tmp/tavrow-damaged-" + std::to_string(QCoreApplication::applicationPid());
      QDir().mkpath(startup_dir.c_str());
      std::ofstream f(startup_dir + "/TAVROW.INI", std::ios::binary);
      f << std::string("\0\x01\xff\xfe garbage\r\n[OPTIONS\n[]\n=\n", 28);
      f << "[OPTIONS]\nFont=" << std::string(1 << 20, 'F') << "\nInclude=";
      for (int i = 0; i < 20; i++) f << "missing" << i << ".tvr;";
      f << "\nTiming=yes\nButtons=99999999999;-3;abc;7;;8;1;2;3;4;5;6;9;10;\n";
      f << "[INI]\nWorkDirectory=" << std::string(200, 'w') << "\n";
      f.close();
      QVERIFY(TAVROW_Start(startup_dir + "/tavrow"));
      Settle();
      return;
    }
    if (QCoreApplication::arguments().contains("ini_declined")) {
      // No settings file in any of the three places, and No to making one.
      startup_dir = "/tmp/tavrow-declined-" + std::to_string(QCoreApplication::applicationPid());
      QVERIFY(QDir().mkpath((startup_dir + "/bin").c_str()));
      qputenv("XDG_CONFIG_HOME", (startup_dir + "/config").c_str());
      QVERIFY(QDir::setCurrent(startup_dir.c_str()));
      yes_no_cancel = Box_Answer::no;
      QVERIFY(TAVROW_Start(startup_dir + "/bin/tavrow"));
      Settle();
      return;
    }
    QVERIFY(TAVROW_OnCreate(Default_Buttons, includes));
    if (!includes.empty()) {
      QVERIFY(Edit()->textCursor().hasSelection());
      QCOMPARE(Edit()->textCursor().selectedText(),
               QString("!include %1/Part0.tvr\u2029!include %1/Part1.tvr\u2029")
                   .arg(startup_dir.c_str()));
    }
    Settle();
    if (includes.empty()) QCOMPARE(Text(), QString(">\t"));
  }

  void startup_includes() {
    Type_Line("s2;");
    QVERIFY2(Text().endsWith(">\ts2;\n2;\n>\t"), qPrintable(Text()));
    QDir(startup_dir.c_str()).removeRecursively();
  }

  void statement_helpers() {
    const struct {
      const char* line;
      int count;
    } counts[] = {{"x := 1; y := 2;\n", 2}, {"x := 1; y := 2\n", 2}, {"x := 1; $ note\n", 2},
                  {"print(\"a;b\");\n", 1}, {"!ids; x;\n", 1},      {"x\n", 1}};
    for (const auto& c : counts) QCOMPARE(GetNumStatements(c.line), c.count);
    const struct {
      const char* in;
      const char* out;
    } trims[] = {{">\tx;\n", "x;\n"},       {">>\tx;\n", "x;\n"},     {"?  5\n", "5\n"},
                 {"??\t\tx\n", "\tx\n"},    {"?>          x\n", "  x\n"},
                 {"  > x\n", "  > x\n"},    {">\n", "\n"},            {"x;  \t \n", "x;\n"},
                 {" \n", " \n"}};
    for (const auto& t : trims) {
      char line[64];
      strcpy(line, t.in);
      TrimPromptAndLeadingBlanks(line);
      TrimTrailingBlanks(line);
      QCOMPARE(QString(line), QString(t.out));
    }
  }

  void enter_runs_the_last_line() {
    Type_Line("x := 2 + 3; x; x * 2;");
    QCOMPARE(Text(), QString(">\tx := 2 + 3; x; x * 2;\n5;\n10;\n>\t"));
    // An error ends its statement; the next line runs as usual.
    Type_Line("1 / 0;");
    Type_Line("x;");
    QVERIFY2(Text().contains("!Error: Divide by zero"), qPrintable(Text()));
    QVERIFY(Text().endsWith(">\tx;\n5;\n>\t"));
    // Enter away from the end of the text is a line break and runs nothing.
    QTextCursor c = Edit()->textCursor();
    c.setPosition(1);
    Edit()->setTextCursor(c);
    QString before = Text();
    QTest::keyClick(Edit(), Qt::Key_Return);
    QCOMPARE(Text(), before.left(1) + "\n" + before.mid(1));
  }

  void selection_of_three_lines() {
    Edit()->setPlainText("a := 1;\n>\tb := a + 1;   \n\na + b; b;\n>\t");
    QTextCursor c = Edit()->textCursor();
    c.setPosition(0);
    c.setPosition(Text().indexOf("b;\n") + 3, QTextCursor::KeepAnchor);
    Edit()->setTextCursor(c);
    TAVROW_OnCommand(907);  // the Run button
    Settle();
    QCOMPARE(Text(), QString("a := 1;\n>\tb := a + 1;   \n\na + b; b;\n>\t\n"
                             ">\ta := 1;\n>\tb := a + 1;\n>\t\n>\ta + b; b;\n3;\n2;\n>\t"));
  }

  void continuation_and_read() {
    // The cycle waits for the rest of the statement in a nested loop; it is typed there.
    Later([] {
      QVERIFY(Text().endsWith(">\ty := [1,\n>>\t"));
      QTest::keyClicks(Edit(), "2]; y;");
      QTest::keyClick(Edit(), Qt::Key_Return);
    });
    Type_Line("y := [1,");
    QVERIFY2(Text().endsWith(">>\t2]; y;\n[1, 2];\n>\t"), qPrintable(Text()));
    // The read waits in a nested loop; the answer is typed there.
    Later([] {
      QVERIFY(Text().endsWith(">\tread z;\n?\t"));
      QTest::keyClicks(Edit(), "6 * 7;");
      QTest::keyClick(Edit(), Qt::Key_Return);
    });
    Type_Line("read z;");
    Type_Line("z + 1;");
    QVERIFY2(Text().endsWith(">\tread z;\n?\t6 * 7;\n>\tz + 1;\n43;\n>\t"), qPrintable(Text()));
    // The rest of an unfinished read comes after "??".
    Later([] {
      Later([] {
        QVERIFY(Text().endsWith("?\t[z,\n??\t"));
        QTest::keyClicks(Edit(), "z];");
        QTest::keyClick(Edit(), Qt::Key_Return);
      });
      QTest::keyClicks(Edit(), "[z,");
      QTest::keyClick(Edit(), Qt::Key_Return);
    });
    Type_Line("read w;");
    Type_Line("w;");
    QVERIFY2(Text().endsWith(">\tread w;\n?\t[z,\n??\tz];\n>\tw;\n[42, 42];\n>\t"),
             qPrintable(Text()));
  }

  void interrupt_from_the_command() {
    QString figures[3];
    bool nested = false;
    QTimer poll;
    poll.setInterval(0);
    connect(&poll, &QTimer::timeout, [&] {
      if (!Still_Running_Shown() || !shell.still_figures[2]) return;
      for (int i = 0; i < 3; i++) figures[i] = shell.still_figures[i]->text();
      // Enter while the statement runs is kept for later, never a nested cycle.
      int cycles = shell.cycles;
      QTest::keyClick(Edit(), Qt::Key_Return);
      nested = shell.cycles != cycles;
      QTest::mouseClick(shell.hwndMain->findChild<QPushButton*>("button_908"), Qt::LeftButton);
      poll.stop();
    });
    poll.start();
    Type_Line("x := 0; while true do x := x + 1; y := [x]; end; print(\"same line\");");
    QVERIFY(!nested);
    QCOMPARE(figures[0], QString::number(store.max_mem));
    QVERIFY(figures[1].toLong() > 0 && figures[2].toLong() > 0);
    QCOMPARE(Text().count("same line"), 1);
    QVERIFY(!shell.hwndStillRunning);
    Type_Line("x > 0;");
    // The prompt, the interrupt, the prompt; then the Enter kept for later ran the empty
    // last line.
    QVERIFY2(Text().endsWith(">\t\nINTERRUPT\n>\t\n>\tx > 0;\ntrue;\n>\t"), qPrintable(Text()));
    // At rest the Interrupt command does nothing.
    TAVROW_OnCommand(108);
    QVERIFY(!Break_Asked());
  }

  void console_overflow() {
    boxes.clear();
    static QTemporaryDir dir;
    static QString saved = dir.filePath("console.txt");
    shell.choose_file = [](bool save) { return save ? saved.toStdString() : std::string(); };
    Type_Line("for i in [1 .. 300] do print(\"0123456789012345678901234567890123456789\"); end;");
    QCOMPARE(boxes.size(), size_t(1));
    QCOMPARE(boxes[0].first, std::string("Window about to overflow."));
    QCOMPARE(boxes[0].second,
             std::string("The window buffer is about to overflow.\nSave it before I erase it "
                         "to make room for more output."));
    // Save As kept the text up to the overflow, lines ending with CR LF.
    QFile f(saved);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QByteArray kept = f.readAll();
    QVERIFY(kept.startsWith(">\tfor i in [1 .. 300] do"));
    QVERIFY(kept.contains("\r\n\"0123456789012345678901234567890123456789\";\r\n"));
    QVERIFY(!kept.contains("\n\"0123456789012345678901234567890123456789\";\n"));
    QVERIFY(kept.size() <= Console_Limit);
    QVERIFY(kept.size() > Console_Limit - 50);
    QVERIFY(Edit()->Text_Length() <= Console_Limit);
    // Output goes on a character at a time: the console was cleared within a line.
    QString first = Text().section('\n', 0, 0);
    QVERIFY(!Text().contains("for i"));
    QVERIFY2(QString("\"0123456789012345678901234567890123456789\";").endsWith(first),
             qPrintable(first));
    QVERIFY(Text().endsWith("0123456789\";\n>\t"));
    QCOMPARE(shell.hwndMain->windowTitle(), QString("TAVROW (Execution Window) - [No File]"));
    Type_Line("7;");
    QVERIFY(Text().endsWith(">\t7;\n7;\n>\t"));
  }

  void menus_and_commands() {
    const std::vector<std::vector<int>> order = {
        {101, 102, 103, 104, 105, 0, 106, 0, 111, 107, 108, 0, 109},
        {201, 202, 203, 204, 0, 206, 207, 0, 208},
        {302, 0, 301, 303, 304, 305, 0, 306},
        {401, 403, 402, 0, 404},
        {501, 502, 503, 0, 504}};
    QList<QAction*> menus = shell.hwndMain->menuBar()->actions();
    QCOMPARE(menus.size(), 5);
    for (int m = 0; m < 5; m++) {
      std::vector<int> ids;
      for (QAction* a : menus[m]->menu()->actions()) ids.push_back(a->isSeparator() ? 0 : a->data().toInt());
      QCOMPARE(ids, order[m]);
    }
    QCOMPARE(Menu_Text(201), QString("&Undo\tCtrl+Z"));
    QCOMPARE(Menu_Text(207), QString("Find/&Replace..."));
    boxes.clear();
    TAVROW_OnCommand(101);
    TAVROW_OnCommand(302);
    TAVROW_OnCommand(504);
    QCOMPARE(boxes[0], std::make_pair(std::string("Multiple Windows"),
                                      std::string("Multiple Windows not yet implemented.")));
    QCOMPARE(boxes[1].second, std::string("Record via menu not yet implemented."));
    QCOMPARE(boxes[2].first, std::string("About TAVROW"));
    QVERIFY(boxes[2].second.find("GNU GPL version 3 or later") != std::string::npos);
    // Timing and its check mark.
    TAVROW_OnCommand(919);
    QVERIFY(Timing_On() && shell.hwndMain->timing_item->isChecked());
    TAVROW_OnCommand(303);
    QVERIFY(!Timing_On() && !shell.hwndMain->timing_item->isChecked());
    // The default buttons, in order.
    QStringList texts;
    for (QPushButton* b : shell.hwndMain->hwndMenuButton) texts << b->text();
    QCOMPARE(texts.join(","), QString("Open,Save,Print,Run,Interrupt,Undo,Cut,Copy,Paste,Exit"));
    // Deprompt; before it nothing can be undone.
    Edit()->setPlainText(">\ta;\n>>  b;\n c;");
    boxes.clear();
    TAVROW_OnCommand(910);
    help.dir = "/nonexistent/manual";  // where the manual is missing, Help says so
    TAVROW_OnCommand(501);
    QCOMPARE(boxes.size(), size_t(2));
    QCOMPARE(boxes[0], std::make_pair(std::string("Undo Notification"),
                                      std::string("Nothing to undo.")));
    QCOMPARE(boxes[1].second, std::string("The help pages (tavrow.hlp) are not written yet."));
    Edit()->selectAll();
    TAVROW_OnCommand(208);
    QCOMPARE(Text(), QString("a;\nb;\n c;"));
    TAVROW_OnCommand(201);
    QCOMPARE(Text(), QString(">\ta;\n>>  b;\n c;"));
  }

  void console_menu_and_graph_window_reach_the_main_window() {
    // The console's pop-up Run goes to the main window, which runs the last line.
    QTest::keyClicks(Edit(), "3 * 4;");
    bool ran_from_menu = false;
    Later([&ran_from_menu] {
      QPointer<QMenu> menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
      QVERIFY(menu);
      for (QAction* a : menu->actions())
        if (a->text() == "Run") {
          a->trigger();
          ran_from_menu = true;
        }
      if (menu) menu->close();
    });
    QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(5, 5),
                            Edit()->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(Edit()->viewport(), &click);
    QVERIFY(ran_from_menu);
    Settle();
    QVERIFY2(Text().endsWith(">\t3 * 4;\n12;\n>\t"), qPrintable(Text()));
    // The graph window's Window/Execution brings the main window back, typing into the console.
    TAVROW_OnCommand(404);
    QTRY_VERIFY(shell.hwndGraph->canvas->hasFocus());
    shell.hwndGraph->Command(105);
    QTRY_VERIFY(Edit()->hasFocus());
    QCOMPARE(QApplication::activeWindow(), static_cast<QWidget*>(shell.hwndMain));
  }

  void close_is_exit_and_asks_first() {
    Type_Line("1;");
    QVERIFY(Edit()->document()->isModified());
    answer = false;
    QVERIFY(!shell.hwndMain->close());
    QCOMPARE(questions.size(), size_t(1));
    QCOMPARE(questions[0], std::make_pair(std::string("Exit"),
                                          std::string("Screen has been changed.\nClear screen "
                                                      "and lose your changes?")));
    QCOMPARE(Text(), QString(">\t1;\n1;\n>\t"));
    // Close clears the console after the same question, and prompts.
    answer = true;
    TAVROW_OnCommand(902);
    QCOMPARE(questions.size(), size_t(2));
    QCOMPARE(questions[1].first, std::string("Close"));
    QCOMPARE(Text(), QString(">\t"));
  }

  void save_and_open() {
    static QTemporaryDir dir;
    static std::string chosen;
    shell.choose_file = [](bool) { return chosen; };
    chosen = dir.filePath("session.txt").toStdString();
    Type_Line("1 + 1;");
    TAVROW_OnCommand(904);  // Save As
    QCOMPARE(shell.hwndMain->windowTitle(), QString("TAVROW (Execution Window) - [session.txt]"));
    QVERIFY(!Edit()->document()->isModified());
    Type_Line("3;");
    TAVROW_OnCommand(903);  // Save, to the same file
    answer = false;
    questions.clear();
    TAVROW_OnCommand(901);  // Open: nothing changed, so nothing asked
    QVERIFY(questions.empty());
    QCOMPARE(Text(), QString(">\t1 + 1;\n2;\n>\t3;\n3;\n>\t"));
    QVERIFY(!Edit()->document()->isModified());
    // A file of the console's limit opens; one beyond it is refused, after the clearing.
    for (int size : {10000, 10001}) {
      chosen = dir.filePath(QString("big%1.txt").arg(size)).toStdString();
      {
        QFile f(chosen.c_str());
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(size, 'x'));
      }
      boxes.clear();
      TAVROW_OnCommand(102);
      QCOMPARE(Text().size(), size == 10000 ? 10000 : 0);
      QCOMPARE(boxes.size(), size_t(size == 10000 ? 0 : 1));
    }
    QCOMPARE(boxes[0], std::make_pair(std::string("File Too Big"),
                                      std::string("File length (10001) exceeds maximum of 10000.")));
    QCOMPARE(shell.hwndMain->windowTitle(), QString("TAVROW (Execution Window) - [No File]"));
    // Save without a file name is Save As.
    static bool asked_to_save = false;
    shell.choose_file = [](bool save) {
      asked_to_save = save;
      return chosen;
    };
    chosen = dir.filePath("named.txt").toStdString();
    Edit()->setPlainText("a\nb");
    TAVROW_OnCommand(104);
    QVERIFY(asked_to_save);
    QCOMPARE(shell.hwndMain->windowTitle(), QString("TAVROW (Execution Window) - [named.txt]"));
    QFile named(chosen.c_str());
    QVERIFY(named.open(QIODevice::ReadOnly));
    QCOMPARE(named.readAll(), QByteArray("a\r\nb"));
    named.close();
    // Save writes only over a file that is there.
    QVERIFY(named.remove());
    QTest::keyClicks(Edit(), "c");
    boxes.clear();
    TAVROW_OnCommand(104);
    QCOMPARE(boxes.size(), size_t(2));
    QCOMPARE(boxes[0], std::make_pair(std::string("Save"), std::string("File did not open.")));
    QCOMPARE(boxes[1], std::make_pair(std::string("File open error"),
                                      std::string("File error:  ") + std::to_string(ENOENT)));
    QVERIFY(!named.exists());
    // Changed text is named by its file's title when asked about.
    answer = false;
    questions.clear();
    TAVROW_OnCommand(102);
    QCOMPARE(questions.size(), size_t(1));
    QCOMPARE(questions[0], std::make_pair(std::string("Open"),
                                          std::string("named.txt has been changed.\nClear "
                                                      "screen and lose your changes?")));
    QVERIFY(Text().contains(QChar('c')));
  }

  void help_viewer() {
    boxes.clear();
    TAVROW_OnCommand(924);  // the Help Contents button
    QVERIFY(boxes.empty());
    QVERIFY(help.hwndHelp && help.hwndHelp->isVisible());
    QTextBrowser* b = help.browser;
    QVERIFY2(b->toPlainText().startsWith("The TAVRO manual"), qPrintable(b->toPlainText().left(80)));
    // A click on a link of the contents opens that page.
    QVERIFY(QTest::qWaitForWindowExposed(help.hwndHelp));
    QTextCursor link = b->document()->find("Built-in functions");
    QVERIFY(!link.isNull());
    link.setPosition(link.selectionStart() + 3);
    b->setTextCursor(link);
    b->ensureCursorVisible();
    QPoint at = b->cursorRect(link).center();
    QTest::mouseClick(b->viewport(), Qt::LeftButton, {}, at);
    QVERIFY2(b->source().fileName() == "builtins.md", qPrintable(b->source().toString()));
    QVERIFY(b->toPlainText().startsWith("Built-in functions"));
    // Search for a built-in's name: the built-ins page is among the hits, and opens there.
    TAVROW_OnCommand(501);
    QCOMPARE(b->source().fileName(), QString("README.md"));
    TAVROW_OnCommand(502);
    QTest::keyClicks(help.search, "NPOW");
    QTest::keyClick(help.search, Qt::Key_Return);
    QListWidgetItem* hit = nullptr;
    for (int i = 0; i < help.hits->count() && !hit; i++)
      if (help.hits->item(i)->text() == "Built-in functions: Sets, tuples and maps")
        hit = help.hits->item(i);
    QVERIFY(hit);
    emit help.hits->itemActivated(hit);
    QCOMPARE(b->source().fileName(), QString("builtins.md"));
    QCOMPARE(b->textCursor().block().text(), QString("Sets, tuples and maps"));
    // Every word must be in the section; a word nowhere finds nothing.
    QVERIFY(Search_Manual(help.dir, "npow zzqx").empty());
    QVERIFY(Search_Manual(help.dir, "").empty());
    // Help on help explains the viewer.
    TAVROW_OnCommand(503);
    QVERIFY(b->toPlainText().startsWith("Help on help"));
  }

  void information_figures() {
    const struct {
      const char* in;
      const char* out;
    } commas[] = {{"5", "5"}, {"123", "123"}, {"1234", "1,234"}, {"123456", "123,456"},
                  {"1234567", "1,234,567"}};
    for (const auto& c : commas) QCOMPARE(StringToNumberWithCommas(c.in), std::string(c.out));
    Edit()->clear();
    auto fields = Information_Fields();
    QCOMPARE(fields.size(), size_t(10));
    QCOMPARE(fields[0].second, StringToNumberWithCommas(std::to_string(store.current_mem)) + " bytes");
    QCOMPARE(fields[1], std::make_pair(std::string("Memory limit"), std::string("1,000,000 bytes")));
    QCOMPARE(fields[2], std::make_pair(std::string("Free buffer"), std::string("100%")));
    QCOMPARE(fields[3].second, std::string("<none>"));
    QCOMPARE(fields[4].second, std::string("<none>"));
    iniinfo.inifile = "/home/me/TAVROW.INI";
    QCOMPARE(Information_Fields()[5], std::make_pair(std::string("Ini file"), iniinfo.inifile));
    Edit()->setPlainText(QString(2500, 'x'));
    QCOMPARE(Information_Fields()[2].second, std::string("75%"));
  }

  void find_and_replace() {
    Edit()->setPlainText("abab Ab\nxab");
    QTextCursor c = Edit()->textCursor();
    c.setPosition(0);
    Edit()->setTextCursor(c);
    auto selection = [] {
      QTextCursor s = Edit()->textCursor();
      return std::make_pair(s.selectionStart(), s.selectionEnd());
    };
    find_state = {"ab", "", true, true};
    for (int at : {0, 2, 9}) {
      QVERIFY(Edit_OnFindNext());
      QCOMPARE(selection(), std::make_pair(at, at + 2));
    }
    c.setPosition(0);
    Edit()->setTextCursor(c);
    find_state = {"Ab", "", true, true};
    QVERIFY(Edit_OnFindNext());
    QCOMPARE(selection(), std::make_pair(5, 7));
    boxes.clear();
    QVERIFY(!Edit_OnFindNext());
    QCOMPARE(boxes.at(0), std::make_pair(std::string("TAVROW Find"), std::string("No match found")));
    find_state.match_case = false;
    find_state.down = false;
    QVERIFY(Edit_OnFindNext());
    QCOMPARE(selection(), std::make_pair(2, 4));
    // Replace All: every match, also one right after a replacement, and no other box.
    c.setPosition(0);
    Edit()->setTextCursor(c);
    find_state = {"ab", "abX", true, true};
    boxes.clear();
    Edit_OnFindReplace(true);
    QCOMPARE(Text(), QString("abXabX Ab\nxabX"));
    QVERIFY(boxes.empty());
    TAVROW_OnCommand(207);
    QVERIFY(shell.hwndMain->findChild<QDialog*>("replace"));
  }

  void clear_and_include_buttons() {
    static std::string dir = "/tmp/tavrow-button-" + std::to_string(QCoreApplication::applicationPid());
    QDir().mkpath(dir.c_str());
    {
      QFile f((dir + "/Inc.TVR").c_str());
      QVERIFY(f.open(QIODevice::WriteOnly));
      f.write("inc := 9;\n");
    }
    shell.choose_include = [](const char* title) {
      include_titles.push_back(title);
      return dir + "/Inc.TVR";
    };
    TAVROW_OnCommand(927);
    Settle();
    Type_Line("inc;");
    // The line is written after the prompt's line, the path as chosen, and runs as the
    // last line.
    QCOMPARE(include_titles, std::vector<std::string>{"Browse !include file"});
    QCOMPARE(Text(), QString(">\t\n!include %1/Inc.TVR\n!include %1/Inc.TVR completed\n"
                             ">\tinc;\n9;\n>\t").arg(dir.c_str()));
    // Cancelled, nothing is written.
    shell.choose_include = [](const char*) { return std::string(); };
    QString before = Text();
    TAVROW_OnCommand(927);
    Settle();
    QCOMPARE(Text(), before);
    TAVROW_OnCommand(926);
    Settle();
    QVERIFY2(Text().contains("9;\n>\t\n!clear\n!clear complete\n"), qPrintable(Text()));
    QVERIFY(Text().endsWith(">\t"));
    QDir(dir.c_str()).removeRecursively();
  }

  void settings_file() {
    QTemporaryDir dir;
    std::string ini = dir.filePath("TAVROW.INI").toStdString();
    {
      std::ofstream f(ini);
      f << "[OPTIONS]\r\nFont=Courier\r\nInclude=a.tvr;b.tvr\r\nTiming=1\r\nButtons=7;8;\r\n"
        << "[Other]\r\nKeep=this\r\n";
    }
    // The current directory's file is found when the program's directory has none.
    QString old = QDir::currentPath();
    QVERIFY(QDir::setCurrent(dir.path()));
    QVERIFY(CheckForIni(dir.filePath("no-such-dir/tavrow").toStdString()));
    QCOMPARE(iniinfo.inifile, std::string("TAVROW.INI"));
    QDir::setCurrent(old);
    iniinfo.inifile = ini;
    ReadIni();
    QCOMPARE(iniinfo.font, std::string("Courier"));
    QCOMPARE(iniinfo.include, (std::vector<std::string>{"a.tvr", "b.tvr"}));
    QCOMPARE(iniinfo.timing, int16_t(1));
    QCOMPARE(Ini_Button_Ids(), (std::vector<int>{907, 908}));
    QCOMPARE(iniinfo.maxincludes, int16_t(10));
    // Written back on Exit: the lists with their semicolons, other sections kept.
    iniinfo.include = {"c.tvr"};
    iniinfo.timing = 0;
    UpdateIni();
    QCOMPARE(Get_Profile(ini, "OPTIONS", "Include", "?"), std::string("c.tvr;"));
    QCOMPARE(Get_Profile(ini, "OPTIONS", "Timing", "?"), std::string("0"));
    QCOMPARE(Get_Profile(ini, "OPTIONS", "Buttons", "?"), std::string("7;8;"));
    QCOMPARE(Get_Profile(ini, "other", "keep", "?"), std::string("this"));
    // A work directory without a file: made empty, every setting its default, and it is
    // the file written back.
    QString work = dir.filePath("work");
    QVERIFY(QDir().mkpath(work));
    QVERIFY(Write_Profile(ini, "INI", "WorkDirectory", work.toStdString()));
    iniinfo.inifile = ini;
    ReadIni();
    QCOMPARE(iniinfo.inifile, (work + "/TAVROW.INI").toStdString());
    QVERIFY(QFileInfo::exists(work + "/TAVROW.INI"));
    QCOMPARE(iniinfo.include, (std::vector<std::string>{"tavro.tvr"}));
    QCOMPARE(Ini_Button_Ids(), Default_Buttons);
    QCOMPARE(iniinfo.font, std::string("Times New Roman"));
    // A work directory naming itself is followed once; one too long for the path buffer
    // is not followed.
    std::string own = iniinfo.inifile;
    QVERIFY(Write_Profile(own, "INI", "WorkDirectory", work.toStdString()));
    ReadIni();
    QCOMPARE(iniinfo.inifile, own);
    QVERIFY(Write_Profile(own, "INI", "WorkDirectory", "/" + std::string(120, 'w')));
    ReadIni();
    QCOMPARE(iniinfo.inifile, own);
    // The lists: cut at 10 names and 11 buttons; an empty value gives none.
    QVERIFY(Write_Profile(own, "OPTIONS", "Include", "1;2;3;4;5;6;7;8;9;10;11;12;"));
    QVERIFY(Write_Profile(own, "OPTIONS", "Buttons", "9;9;9;9;9;9;9;9;9;9;9;9;9"));
    ReadIni();
    QCOMPARE(iniinfo.include.size(), size_t(10));
    QCOMPARE(iniinfo.include.back(), std::string("10"));
    QCOMPARE(iniinfo.buttons.size(), size_t(11));
    QVERIFY(Write_Profile(own, "OPTIONS", "Include", ""));
    ReadIni();
    QVERIFY(iniinfo.include.empty());
    // With a file in the program's directory and one in the current directory, the
    // program directory's wins.
    QString program = dir.filePath("bin");
    QVERIFY(QDir().mkpath(program));
    QVERIFY(Write_Profile((program + "/TAVROW.INI").toStdString(), "OPTIONS", "Timing", "1"));
    QVERIFY(QDir::setCurrent(dir.path()));
    QVERIFY(CheckForIni((program + "/tavrow").toStdString()));
    QDir::setCurrent(old);
    QCOMPARE(iniinfo.inifile, (program + "/TAVROW.INI").toStdString());
  }

  void button_bar_dialog() {
    // Eleven buttons from the settings: all of them in the bar, and no room to add.
    QTemporaryDir dir;
    std::string ini = dir.filePath("TAVROW.INI").toStdString();
    QVERIFY(Write_Profile(ini, "OPTIONS", "Buttons", "0;1;2;3;4;5;6;7;8;9;10;11;12"));
    iniinfo.inifile = ini;
    ReadIni();
    QCOMPARE(iniinfo.buttons.size(), size_t(11));
    Make_Menu_Buttons(Ini_Button_Ids());
    std::vector<QPointer<QPushButton>> old(shell.hwndMain->hwndMenuButton.begin(),
                                           shell.hwndMain->hwndMenuButton.end());
    QCOMPARE(old.size(), size_t(11));
    With_Dialog(304, "customize_buttons", [](QDialog* d) {
      QCOMPARE(d->windowTitle(), QString("Customize Button Bar"));
      auto* available = d->findChild<QListWidget*>("available");
      auto* selected = d->findChild<QListWidget*>("selected");
      QCOMPARE(available->count(), 28);
      QCOMPARE(available->item(0)->text(), QString("New"));
      QCOMPARE(available->item(27)->text(), QString("!include"));
      QCOMPARE(available->currentRow(), 0);
      QCOMPARE(selected->count(), 11);
      QCOMPARE(selected->currentRow(), 0);
      QVERIFY(!d->findChild<QPushButton*>("add")->isEnabled());
      // Removing every one shows "<none>", and only Add is left.
      for (int i = 0; i < 11; i++) Click(d, "remove");
      QCOMPARE(Items(selected), QString("<none>"));
      QVERIFY(!selected->isEnabled());
      QVERIFY(!d->findChild<QPushButton*>("remove")->isEnabled());
      QVERIFY(d->findChild<QPushButton*>("add")->isEnabled());
      // The same button twice.
      available->setCurrentRow(7);
      Click(d, "add");
      Click(d, "add");
      QCOMPARE(Items(selected), QString("Run,Run"));
      QCOMPARE(selected->currentRow(), 1);
      QVERIFY(selected->isEnabled());
      Click(d, "ok");
    });
    QCOMPARE(Bar(), QString("Run,Run"));
    QCOMPARE(iniinfo.buttons, (std::vector<int16_t>{7, 7}));
    // Every old button is gone, the eleventh too.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    for (const auto& b : old) QVERIFY(b.isNull());
    QCOMPARE(shell.hwndMain->client->findChildren<QPushButton*>().size(), qsizetype(2));
    // Both buttons run the last line.
    for (int i = 0; i < 2; i++) {
      QTest::keyClicks(Edit(), QString("%1 * 7;").arg(i + 1));
      QTest::mouseClick(shell.hwndMain->hwndMenuButton[i], Qt::LeftButton);
      Settle();
      QVERIFY2(Text().endsWith(QString("%1;\n>\t").arg((i + 1) * 7)), qPrintable(Text()));
    }
    // Ten buttons at most; a removal selects the entry now at its place, or the last.
    With_Dialog(304, "customize_buttons", [](QDialog* d) {
      auto* available = d->findChild<QListWidget*>("available");
      auto* selected = d->findChild<QListWidget*>("selected");
      auto* add = d->findChild<QPushButton*>("add");
      Click(d, "remove");
      Click(d, "remove");
      for (int i = 0; i < 10; i++) {
        QVERIFY(add->isEnabled());
        available->setCurrentRow(i);
        Click(d, "add");
      }
      QVERIFY(!add->isEnabled());
      Click(d, "add");
      QCOMPARE(selected->count(), 10);
      selected->setCurrentRow(3);
      Click(d, "remove");
      QCOMPARE(selected->currentItem()->text(), QString("Save As"));
      QCOMPARE(selected->currentRow(), 3);
      QVERIFY(add->isEnabled());
      selected->setCurrentRow(8);
      Click(d, "remove");
      QCOMPARE(selected->currentRow(), 7);
      QCOMPARE(selected->currentItem()->text(), QString("Interrupt"));
    });
    QCOMPARE(Bar(), QString("New,Open,Close,Save As,Print,DOS,Run,Interrupt"));
    // Laid out by the console's client width, which leaves out its scroll bar.
    int w = Edit()->viewport()->width() / 10;
    QPushButton* last = shell.hwndMain->hwndMenuButton[7];
    QCOMPARE(last->geometry(), QRect(7 * w, 0, w, 20));
    QCOMPARE(last->font().pixelSize(), std::max(10, (w - 30) / 5 + 10));
    QVERIFY(last->isVisible());
    // Written on Exit as the settings file has them, and read back.
    UpdateIni();
    QCOMPARE(Get_Profile(ini, "OPTIONS", "Buttons", "?"), std::string("0;1;2;4;5;6;7;8;"));
    iniinfo.buttons.clear();
    ReadIni();
    QCOMPARE(iniinfo.buttons, (std::vector<int16_t>{0, 1, 2, 4, 5, 6, 7, 8}));
  }

  void include_dialog() {
    static int chosen = 0;
    include_titles.clear();
    shell.choose_include = [](const char* title) {
      include_titles.push_back(title);
      return chosen < 0 ? std::string() : "/Work/Lib" + std::to_string(chosen++) + ".tvr";
    };
    iniinfo.include = {"/a/first.tvr"};
    iniinfo.maxincludes = 10;
    boxes.clear();
    With_Dialog(305, "customize_include", [](QDialog* d) {
      QCOMPARE(d->windowTitle(), QString("Startup Include Files"));
      auto* list = d->findChild<QListWidget*>("include_list");
      auto* add = d->findChild<QPushButton*>("add");
      auto* remove = d->findChild<QPushButton*>("remove");
      QMenuBar* bar = d->findChild<QMenuBar*>();
      QCOMPARE(bar->actions().size(), 1);
      QCOMPARE(bar->actions()[0]->text(), QString("&File"));
      QList<QAction*> items = bar->actions()[0]->menu()->actions();
      QStringList texts;
      for (QAction* a : items)
        texts << (a->isSeparator() ? QString("-") : QString("%1 %2").arg(a->data().toInt()).arg(a->text()));
      QCOMPARE(texts.join(","), QString("102 &Add file,103 &Remove file,-,101 &Exit"));
      QAction *add_item = items[0], *remove_item = items[1], *exit = items[3];
      QCOMPARE(list->currentRow(), 0);
      // Empty: "<none>", and nothing to remove.
      Click(d, "remove");
      QCOMPARE(Items(list), QString("<none>"));
      QVERIFY(!list->isEnabled() && !remove->isEnabled() && !remove_item->isEnabled());
      // Added from the menu and by the button, the path as chosen, each selected.
      add_item->trigger();
      QCOMPARE(Items(list), QString("/Work/Lib0.tvr"));
      QVERIFY(list->isEnabled() && remove->isEnabled() && remove_item->isEnabled());
      for (int i = 1; i < 10; i++) {
        QVERIFY(add->isEnabled() && add_item->isEnabled());
        Click(d, "add");
        QCOMPARE(list->currentRow(), i);
      }
      QCOMPARE(list->count(), 10);
      QVERIFY(!add->isEnabled() && !add_item->isEnabled());
      // A removal moves the later names down and selects the one now at its place.
      list->setCurrentRow(4);
      remove_item->trigger();
      QCOMPARE(list->count(), 9);
      QCOMPARE(list->currentItem()->text(), QString("/Work/Lib5.tvr"));
      QVERIFY(add->isEnabled());
      list->setCurrentRow(8);
      Click(d, "remove");
      QCOMPARE(list->currentRow(), 7);
      // Cancelled, nothing is added.
      chosen = -1;
      Click(d, "add");
      QCOMPARE(list->count(), 8);
      list->clearSelection();
      Click(d, "remove");
      QCOMPARE(list->count(), 8);
      exit->trigger();
      QVERIFY(!d->isVisible());
    });
    QCOMPARE(boxes.size(), size_t(1));
    QCOMPARE(boxes[0], std::make_pair(std::string("TAVROW Error"),
                                      std::string("A file must be selected to be removed.")));
    QCOMPARE(include_titles.size(), size_t(11));
    QCOMPARE(include_titles[0], std::string("Browsing !include file"));
    std::vector<std::string> kept = {"/Work/Lib0.tvr", "/Work/Lib1.tvr", "/Work/Lib2.tvr",
                                     "/Work/Lib3.tvr", "/Work/Lib5.tvr", "/Work/Lib6.tvr",
                                     "/Work/Lib7.tvr", "/Work/Lib8.tvr"};
    QCOMPARE(iniinfo.include, kept);
    // Written on Exit, read back.
    QTemporaryDir dir;
    iniinfo.inifile = dir.filePath("TAVROW.INI").toStdString();
    UpdateIni();
    iniinfo.include.clear();
    ReadIni();
    QCOMPARE(iniinfo.include, kept);
    // Names the settings could not keep, and an eleventh, are refused.
    boxes.clear();
    QVERIFY(!AddIncludeFileName("/a;b.tvr"));
    QVERIFY(!AddIncludeFileName("/" + std::string(127, 'x')));
    QVERIFY(AddIncludeFileName("/" + std::string(126, 'x')));
    QVERIFY(AddIncludeFileName("/last.tvr"));
    QVERIFY(!AddIncludeFileName("/eleventh.tvr"));
    QCOMPARE(iniinfo.include.size(), size_t(10));
    QCOMPARE(boxes.size(), size_t(3));
    QCOMPARE(boxes[0].first, std::string("TAVROW Error"));
    QCOMPARE(boxes[2], std::make_pair(std::string("TAVROW"), std::string("Unable to !include more")));
    // Without settings the list cannot grow.
    iniinfo.include.clear();
    iniinfo.maxincludes = 0;
    With_Dialog(305, "customize_include", [](QDialog* d) {
      QCOMPARE(Items(d->findChild<QListWidget*>("include_list")), QString("<none>"));
      QVERIFY(!d->findChild<QPushButton*>("add")->isEnabled());
      Click(d, "ok");
      QVERIFY(!d->isVisible());
    });
  }

  void settings_at_start() {
    // Read at start-up: the bar, the timing check mark, the file in use.
    QCOMPARE(iniinfo.inifile, startup_dir + "/TAVROW.INI");
    QCOMPARE(Bar(), QString("Run,Interrupt"));
    QVERIFY(Timing_On() && shell.hwndMain->timing_item->isChecked());
    QCOMPARE(Edit()->font().family(), QString("Courier"));
    QCOMPARE(Information_Fields()[5], std::make_pair(std::string("Ini file"), iniinfo.inifile));
    QDir(startup_dir.c_str()).removeRecursively();
  }

  void settings_damaged() {
    // Read within the limits, the rest left out; the shell runs, and Exit writes a file
    // that reads back as it was kept.
    QCOMPARE(iniinfo.inifile, startup_dir + "/TAVROW.INI");
    QCOMPARE(iniinfo.font.size(), size_t(127));
    QCOMPARE(iniinfo.include.size(), size_t(Max_Includes));
    QCOMPARE(iniinfo.buttons.size(), size_t(Max_Buttons));
    QVERIFY(!Timing_On());
    QVERIFY(Bar().split(',').size() <= Max_Buttons);
    Type_Line("1 + 1;");
    QVERIFY2(Text().endsWith("2;\n>\t"), qPrintable(Text()));
    const Ini_Info kept = iniinfo;
    TAVROW_OnCommand(109);
    ReadIni();
    QCOMPARE(iniinfo.font, kept.font);
    QCOMPARE(iniinfo.include, kept.include);
    QCOMPARE(iniinfo.buttons, kept.buttons);
    QCOMPARE(iniinfo.timing, kept.timing);
    QDir(startup_dir.c_str()).removeRecursively();
  }

  void ini_declined() {
    using Box = std::pair<std::string, std::string>;
    QCOMPARE(questions, (std::vector<Box>{{"TAVORW Notification",
                                           "TAVROW.INI not found.\nSetup/Browse ini file now?"}}));
    QCOMPARE(boxes, (std::vector<Box>{{"TAVROW Notification",
                                       "You will be unable to save your changes."}}));
    QVERIFY(ini_dialog_dirs.empty());
    QCOMPARE(iniinfo.found, int16_t(0));
    QCOMPARE(iniinfo.inifile, std::string());
    // Without settings: no buttons, no start-up includes, no room in the include list.
    QCOMPARE(Bar(), QString());
    QCOMPARE(Text(), QString(">\t"));
    QVERIFY(iniinfo.include.empty());
    QCOMPARE(iniinfo.maxincludes, int16_t(0));
    QVERIFY(!Timing_On());
    // Exit saves nothing.
    TAVROW_OnCommand(109);
    QCOMPARE(QDir(startup_dir.c_str()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
             QStringList{"bin"});
    QVERIFY(QDir((startup_dir + "/bin").c_str()).isEmpty());
    QDir(startup_dir.c_str()).removeRecursively();
  }

  void ini_setup_choices() {
    using Box = std::pair<std::string, std::string>;
    const std::string longdir(120, 'd');
    const struct {
      const char* name;
      Box_Answer answer;
      Ini_Choice choice;
      const char* browsed;  // the file the browse dialog gives, "" for cancelled
      std::string program;  // below the temporary directory
      int result;
      int16_t found;
      std::string file;  // the file in use afterwards, written when found
      std::vector<Box> boxes;  // %1 is the temporary directory
    } cases[] = {
        {"cancel", Box_Answer::cancel, Ini_Choice::program_dir, "", "bin/tavrow", 0, 0, "", {}},
        {"program directory", Box_Answer::yes, Ini_Choice::program_dir, "", "bin/tavrow", 1, 1,
         "bin/TAVROW.INI", {{"TAVROW Notification", "%1/bin/TAVROW.INI\ncreated successfully"}}},
        {"configuration directory", Box_Answer::yes, Ini_Choice::config_dir, "", "bin/tavrow", 1,
         1, "config/tavrow/TAVROW.INI",
         {{"TAVROW Notification", "%1/config/tavrow/TAVROW.INI\ncreated successfully"}}},
        {"browsed", Box_Answer::yes, Ini_Choice::browse, "chosen.ini", "bin/tavrow", 1, 1,
         "chosen.ini", {{"TAVROW Notification", "%1/chosen.ini\ncreated successfully"}}},
        {"browse cancelled", Box_Answer::yes, Ini_Choice::browse, "", "bin/tavrow", 1, 0, "",
         {{"TAVROW Notification", "You will be unable to save your changes."}}},
        {"unwritable", Box_Answer::yes, Ini_Choice::program_dir, "", "plain/tavrow", 1, 0,
         "plain/TAVROW.INI", {{"TAVROW Error", "Unable to create\n%1/plain/TAVROW.INI"}}},
        {"too long", Box_Answer::yes, Ini_Choice::program_dir, "", longdir + "/tavrow", 1, 0,
         longdir + "/TAVROW.INI", {{"TAVROW Error", "Unable to create\n%1/" + longdir + "/TAVROW.INI"}}},
    };
    const char* keys[][3] = {{"OPTIONS", "Font", "Times New Roman"},
                             {"OPTIONS", "Include", "tavro.tvr;"},
                             {"OPTIONS", "Timing", "0"},
                             {"OPTIONS", "Buttons", "1;3;5;7;8;10;11;12;13;9;"},
                             {"INI", "WorkDirectory", ""}};
    QString old = QDir::currentPath();
    for (const auto& c : cases) {
      QTemporaryDir dir;
      const std::string t = dir.path().toStdString();
      QVERIFY(QDir().mkpath(dir.filePath("bin")) && QDir().mkpath(dir.filePath(longdir.c_str())));
      {
        std::ofstream(t + "/plain") << "a file, not a directory\n";
        std::ofstream(t + "/chosen.ini") << "[OPTIONS]\r\nFont=Courier\r\nTiming=1\r\nButtons=7;\r\n"
                                         << "[INI]\r\nWorkDirectory=/elsewhere\r\n"
                                         << "[Other]\r\nKeep=this\r\n";
      }
      qputenv("XDG_CONFIG_HOME", dir.filePath("config").toLocal8Bit());
      QVERIFY(QDir::setCurrent(dir.path()));
      iniinfo = Ini_Info{};
      boxes.clear();
      questions.clear();
      ini_dialog_dirs.clear();
      ini_initials.clear();
      yes_no_cancel = c.answer;
      ini_choice = c.choice;
      ini_chosen = *c.browsed ? t + "/" + c.browsed : "";
      int result = BrowseCreateIni(t + "/" + c.program);
      QDir::setCurrent(old);
      QVERIFY2(result == c.result, c.name);
      QVERIFY2(
          questions == (std::vector<Box>{{"TAVORW Notification",
                                          "TAVROW.INI not found.\nSetup/Browse ini file now?"}}),
          c.name);
      std::string program_dir = t + "/" + c.program.substr(0, c.program.rfind('/') + 1);
      std::vector<std::string> dirs;
      if (c.answer == Box_Answer::yes) dirs = {program_dir, t + "/config/tavrow"};
      QVERIFY2(ini_dialog_dirs == dirs, c.name);
      std::vector<std::string> initials;
      if (c.choice == Ini_Choice::browse) initials = {t + "/TAVROW.INI"};
      QVERIFY2(ini_initials == initials, c.name);
      QVERIFY2(iniinfo.found == c.found, c.name);
      QVERIFY2(iniinfo.inifile == (c.file.empty() ? "" : t + "/" + c.file), c.name);
      std::vector<Box> expected;
      for (const Box& b : c.boxes)
        expected.emplace_back(b.first,
                              QString(b.second.c_str()).replace("%1", t.c_str()).toStdString());
      QVERIFY2(boxes == expected, c.name);
      // The defaults in the file in use, in place of a browsed file's values; nothing
      // written anywhere else.
      for (const char* f : {"bin/TAVROW.INI", "config/tavrow/TAVROW.INI", "chosen.ini"}) {
        bool written = c.found && c.file == f;
        for (const auto& k : keys)
          QVERIFY2((Get_Profile(t + "/" + f, k[0], k[1], "?") == k[2]) == written, c.name);
      }
      if (c.found && c.file == "chosen.ini")
        QCOMPARE(Get_Profile(t + "/chosen.ini", "Other", "Keep", "?"), std::string("this"));
      QVERIFY2(QFileInfo(dir.filePath("config/tavrow")).isDir() ==
                   (c.choice == Ini_Choice::config_dir && c.answer == Box_Answer::yes),
               c.name);
    }
  }

  void ini_setup_dialog_widgets() {
    // The Setup/Browse dialog as made: three choices, the first selected, the directories
    // in read-only fields.
    Browse_Create_Dialog d;
    Make_Browse_Create_Dialog(d, "/opt/tavro/bin/", "/home/me/.config/tavrow");
    QCOMPARE(d.dialog->windowTitle(), QString("Setup/Browse TAVROW.INI"));
    QStringList texts;
    for (QRadioButton* r : d.dialog->findChildren<QRadioButton*>()) texts << r->text();
    QCOMPARE(texts, (QStringList{"Create TAVROW.INI in program directory",
                                 "Create TAVROW.INI in configuration directory",
                                 "Browse for TAVROW.INI"}));
    QVERIFY(d.program_dir->isChecked() && !d.config_dir->isChecked() && !d.browse->isChecked());
    QCOMPARE(d.dialog->findChildren<QLineEdit*>().size(), qsizetype(2));
    QCOMPARE(d.program_field->text(), QString("/opt/tavro/bin/"));
    QCOMPARE(d.config_field->text(), QString("/home/me/.config/tavrow"));
    QVERIFY(d.program_field->isReadOnly() && d.config_field->isReadOnly());
    QCOMPARE(Browse_Create_Choice(d), Ini_Choice::program_dir);
    d.config_dir->setChecked(true);
    QCOMPARE(Browse_Create_Choice(d), Ini_Choice::config_dir);
    d.browse->setChecked(true);
    QVERIFY(!d.config_dir->isChecked());
    QCOMPARE(Browse_Create_Choice(d), Ini_Choice::browse);
    // Only OK ends it.
    d.dialog->show();
    d.dialog->reject();
    QVERIFY(!d.dialog->close());
    QVERIFY(d.dialog->isVisible());
    d.ok->click();
    QVERIFY(!d.dialog->isVisible());
    QCOMPARE(d.dialog->result(), int(QDialog::Accepted));
    // Run as the hook does, it answers the choice made. What the modal dialogs show is
    // noted and checked once they have ended.
    QString seen;
    Later([&seen] {
      QWidget* box = QApplication::activeModalWidget();
      if (!box) return;
      seen = box->objectName();
      if (auto* r = box->findChild<QRadioButton*>("config_dir")) r->click();
      if (auto* ok = box->findChild<QPushButton*>("ok")) ok->click();
      else if (auto* d = qobject_cast<QDialog*>(box)) d->done(QDialog::Accepted);
    });
    QCOMPARE(BrowseCreateIniDialog("/a/", "/b"), Ini_Choice::config_dir);
    QCOMPARE(seen, QString("browse_create_ini"));
    // The question: its icon, its three buttons.
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
    Later([&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (!box) return;
      icon = box->icon();
      seen = box->windowTitle() + "|" + box->text();
      buttons = box->standardButtons();
      if (QAbstractButton* no = box->button(QMessageBox::No)) no->click();
      else box->done(QMessageBox::Cancel);
    });
    QCOMPARE(Ask_Yes_No_Cancel("TAVORW Notification", "TAVROW.INI not found."), Box_Answer::no);
    QCOMPARE(icon, QMessageBox::Question);
    QCOMPARE(seen, QString("TAVORW Notification|TAVROW.INI not found."));
    QCOMPARE(buttons, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    // The file dialog: its title and filter, a new file allowed, no question before an
    // existing one is taken, the initial name.
    QTemporaryDir dir;
    QFileDialog f;
    Setup_Ini_File_Dialog(f, dir.filePath("TAVROW.INI").toStdString());
    QCOMPARE(f.windowTitle(), QString("Browse/Create ini file"));
    QCOMPARE(f.nameFilters(), QStringList{"Ini files (*.ini)"});
    QVERIFY(!(f.filter() & QDir::CaseSensitive));
    QCOMPARE(f.defaultSuffix(), QString("INI"));
    QCOMPARE(f.fileMode(), QFileDialog::AnyFile);
    QVERIFY(f.testOption(QFileDialog::DontConfirmOverwrite));
    QCOMPARE(f.directory().absolutePath(), dir.path());
    QCOMPARE(f.selectedFiles(), QStringList{dir.filePath("TAVROW.INI")});
  }

  void timing_written_on_exit() {
    QTemporaryDir dir;
    iniinfo.inifile = dir.filePath("TAVROW.INI").toStdString();
    boxes.clear();
    WriteInitialIni();
    QCOMPARE(boxes.at(0), std::make_pair(std::string("TAVROW Notification"),
                                         iniinfo.inifile + "\ncreated successfully"));
    QCOMPARE(iniinfo.found, int16_t(1));
    ReadIni();
    TAVROW_OnCommand(303);
    QVERIFY(iniinfo.timing == 1 && shell.hwndMain->timing_item->isChecked());
    // Timed, each statement ends with the elapsed time.
    boxes.clear();
    Type_Line("1;");
    QCOMPARE(boxes.size(), size_t(1));
    QCOMPARE(boxes[0].first, std::string("Calculation Finished"));
    QVERIFY2(QRegularExpression("^Elapsed time:\n[0-9]+\\.[0-9]{3}  seconds$")
                 .match(boxes[0].second.c_str()).hasMatch(),
             boxes[0].second.c_str());
    Edit()->document()->setModified(false);
    TAVROW_OnCommand(109);  // Exit; the last thing this process does
    QCOMPARE(Get_Profile(iniinfo.inifile, "OPTIONS", "Timing", "?"), std::string("1"));
    QCOMPARE(Get_Profile(iniinfo.inifile, "OPTIONS", "Buttons", "?"),
             std::string("1;3;5;7;8;10;11;12;13;9;"));
  }

  void layout_on_resize() {
    const struct {
      int width, button, font;
    } cases[] = {{1000, 100, 24}, {300, 30, 10}, {200, 20, 10}};
    for (const auto& c : cases) {
      TAVROW_OnSize(c.width, 500);
      QPushButton* b = shell.hwndMain->hwndMenuButton[3];
      QCOMPARE(b->geometry(), QRect(3 * c.button, 0, c.button, 20));
      QCOMPARE(b->font().pixelSize(), c.font);
      QCOMPARE(Edit()->geometry(), QRect(0, 20, c.width, 480));
    }
  }

  void graph_window_picture() {
    const char* program = "move(0, 15); draw(40, 15); draw(300, 200); move(10, 300); "
                          "textout(\"TAVRO\"); rectangle(200, 100, 260, 150);";
    Type_Line(program);
    QVERIFY2(!Text().contains("Error"), qPrintable(Text()));
    QTemporaryDir dir;
    QString file = dir.filePath("prog.tvr"), png = dir.filePath("p.png");
    {
      QFile f(file);
      QVERIFY(f.open(QIODevice::WriteOnly));
      f.write(program);
      f.write("\n");
    }
    QProcess tavro;
    tavro.setStandardInputFile(QProcess::nullDevice());
    tavro.start(TAVRO_BIN, {"--png", png, file});
    QVERIFY(tavro.waitForFinished(60000));
    QImage expected(png);
    QVERIFY(!expected.isNull());
    Graph_Canvas* canvas = shell.hwndGraph->canvas;
    QCOMPARE(canvas->size(), QSize(640, 480));
    QImage shown = canvas->grab().toImage().convertToFormat(QImage::Format_RGB32);
    QCOMPARE(shown, expected.convertToFormat(QImage::Format_RGB32));
  }

  void graph_window_resize_keeps_the_user_window() {
    Type_Line("scale(0, 1, 0, 1); move(0, 0); draw(1, 1);");
    QVERIFY2(!Text().contains("Error"), qPrintable(Text()));
    Graph_Canvas* canvas = shell.hwndGraph->canvas;
    for (QSize size : {QSize(200, 100), QSize(333, 444)}) {
      canvas->resize(size);
      QCoreApplication::processEvents();
      const QImage& image = Surface_Image();
      QCOMPARE(image.size(), size);
      QVERIFY(Black_Near(image, 0, size.height() - 1));
      QVERIFY(Black_Near(image, size.width() - 1, 0));
      QVERIFY(!Black_Near(image, 0, 0));
    }
    // Reset graphics: one unit per pixel and an empty picture.
    shell.hwndGraph->Command(106);
    QVERIFY(!Black_Near(Surface_Image(), 0, Surface_Image().height() - 1));
    QTest::mouseMove(canvas, QPoint(10, 20));
    QCOMPARE(shell.hwndGraph->windowTitle(),
             QString::asprintf("TAVROW Graph Window  (%3.3f,%3.3f)", 10.0, User_Y(20)));
  }

  void get_coord_picks_a_point() {
    Graph_Canvas* canvas = shell.hwndGraph->canvas;
    Later([canvas] {
      QVERIFY(graph_model.Cross_On);
      QVERIFY(!Edit()->isEnabled());
      QCOMPARE(canvas->cursor().shape(), Qt::CrossCursor);
      QTest::mouseMove(canvas, QPoint(100, 200));
      // An arrow key first only sets the step; each further press moves one more.
      for (int i = 0; i < 4; i++) QTest::keyClick(canvas, Qt::Key_Right);
      QTest::keyClick(canvas, 'q');
    });
    Type_Line("p := get_coord(); p(1) - 100.0; p(3);");
    QVERIFY2(Text().endsWith("3.000;\n\"q\";\n>\t"), qPrintable(Text()));
    QVERIFY(Edit()->isEnabled());
  }

  void graph_files_and_inserted_text() {
    Type_Line("move(10, 10); draw(100, 100);");
    Insert_Graph_Text(300, 200, "Hi");
    QImage drawn = Surface_Image().copy();
    bool text = false;
    for (int x = 300; x < 320; x++)
      for (int y = 185; y < 200; y++) text = text || drawn.pixel(x, y) == qRgb(0, 0, 0);
    QVERIFY(text);
    static QTemporaryDir dir;
    host.graph.file_dialog = [](bool, const char*, char* name, int32_t size) {
      QByteArray file = QFile::encodeName(dir.filePath("g.tvr"));
      if (file.size() >= size) return File_Choice::cancelled;
      strcpy(name, file.constData());
      return File_Choice::chosen;
    };
    shell.hwndGraph->Command(102);
    shell.hwndGraph->Command(106);
    QVERIFY(Surface_Image() != drawn);
    shell.hwndGraph->Command(101);
    QCOMPARE(Surface_Image(), drawn);
    // A file that cannot be opened is reported in the console and ends only the command.
    QVERIFY(QFile::remove(dir.filePath("g.tvr")));
    shell.hwndGraph->Command(101);
    QVERIFY2(Text().contains("load_graph: could not open file"), qPrintable(Text()));
    Type_Line("2 + 2;");
    QVERIFY2(Text().endsWith("!Error: load_graph: could not open file\n>\t2 + 2;\n4;\n>\t"),
             qPrintable(Text()));
  }

  void print_console_to_pdf() {
    Edit()->setPlainText("first line\nsecond line\nthird line");
    QTextCursor c = Edit()->textCursor();
    c.setPosition(3);
    c.setPosition(14, QTextCursor::KeepAnchor);  // into the second line
    Edit()->setTextCursor(c);
    QTemporaryDir dir;
    for (bool selection : {false, true}) {
      QPrinter printer;
      printer.setOutputFormat(QPrinter::PdfFormat);
      QString file = dir.filePath(selection ? "sel.pdf" : "all.pdf");
      printer.setOutputFileName(file);
      Print_Console(&printer, selection);
      QFile f(file);
      QVERIFY(f.open(QIODevice::ReadOnly));
      QByteArray pdf = f.readAll();
      QVERIFY(pdf.startsWith("%PDF"));
      QCOMPARE(printer.docName(), QString("TAVRO Print Job"));
    }
    QVERIFY(QFileInfo(dir.filePath("sel.pdf")).size() < QFileInfo(dir.filePath("all.pdf")).size());
  }

  // The page geometry and the layout of the lines, with a font 10 pixels per character.
  void print_layout() {
    const struct {
      int hres, vres, width, height, font;
      int line, left, top;
    } cases[] = {
        {1200, 1200, 10200, 13200, 200, 234, 1200, 1317},  // letter, no margins
        {1200, 1200, 9600, 12600, 200, 234, 900, 1017},    // quarter-inch margins
        {600, 600, 4800, 6300, 100, 117, 450, 508},        // half a line of 117 rounds down
        {300, 300, 2451, 3201, 50, 58, 250, 279},          // odd margins round down
        {72, 72, 612, 792, 12, 14, 72, 79},
    };
    for (const auto& c : cases) {
      Print_Geometry g = Make_Print_Geometry(c.hres, c.vres, c.width, c.height, c.font);
      QCOMPARE(g.line_height, c.line);
      QCOMPARE(g.left, c.left);
      QCOMPARE(g.top, c.top);
      QCOMPARE(g.tab_stops[0], c.hres / 2);
      QCOMPARE(g.tab_stops[Num_Tab_Stops - 1], 15 * c.hres / 2);
    }
    Print_Geometry g = Make_Print_Geometry(1200, 1200, 10200, 13200, 200);
    auto width = [](const QString& text) { return int(text.size()) * 10; };
    auto runs = [&](const QString& line) {
      QStringList out;
      std::vector<Print_Page> pages = Lay_Out_Print({line}, g, width);
      for (const Print_Run& r : pages[0][0].runs)
        out << QString("%1:%2").arg(r.x).arg(r.text.size() > 8 ? QString::number(r.text.size())
                                                               : r.text);
      return out.join(" ");
    };
    // Tab stops every half inch (600 pixels) from the left edge at 1200.
    QCOMPARE(runs("a\tbc\td"), QString("1200:a 1800:bc 2400:d"));
    QCOMPARE(runs("\t\tx"), QString("2400:x"));
    QCOMPARE(runs(QString(60, 'w') + "\tz"), QString("1200:60 2400:z"));  // ends on a stop
    QCOMPARE(runs(QString(16, '\t') + "q"), QString("10210:q"));          // past the 15th, a space
    // Lines are cut at 255 characters, tabs counted as one, before the tabs are expanded.
    QCOMPARE(runs(QString(300, 'x')), QString("1200:255"));
    QCOMPARE(runs("\t" + QString(300, 'x')), QString("1800:254"));
    QCOMPARE(runs(""), QString(""));
    // 13200 - 1317 = 11883 is the last start on a page: 1317 + 45 x 234 = 11847 is the 46th.
    QStringList lines;
    for (int i = 0; i < 93; i++) lines << QString::number(i);
    for (int n : {0, 1, 46, 47, 92, 93}) {
      std::vector<Print_Page> pages = Lay_Out_Print(lines.mid(0, n), g, width);
      QCOMPARE(int(pages.size()), std::max(1, (n + 45) / 46));
      QCOMPARE(int(pages.back().size()), n == 0 ? 0 : (n - 1) % 46 + 1);
      if (n == 0) continue;
      QCOMPARE(pages[0][0].y, 1317);
      QCOMPARE(pages.back().back().y, 1317 + (n - 1) % 46 * 234);
      QCOMPARE(pages.back().back().runs[0].text, QString::number(n - 1));
    }
    // A font too large for the page: its top edge 72 + 409 lies below 792 - 481, and each
    // page still takes a line.
    Print_Geometry tiny = Make_Print_Geometry(72, 72, 612, 792, 700);
    QCOMPARE(tiny.top, 481);
    QCOMPARE(Lay_Out_Print({"a", "b", "c"}, tiny, width).size(), size_t(3));
  }

  // The Print command to PDF files: the whole text across pages, then the lines of the
  // selection, which is offered, preselected and kept.
  void print_command_pages() {
    QTemporaryDir dir;
    shell.print_dialog = Pdf_Print_Dialog;
    QStringList lines;
    for (int i = 0; i < 100; i++) lines << QString("line %1\tcol").arg(i);
    Edit()->setPlainText(lines.join('\n'));
    QPrinter printer(QPrinter::HighResolution);
    print_file = dir.filePath("size.pdf");
    Pdf_Print_Dialog(&printer, false);
    QCOMPARE(Expected_Pages(printer, 100), 3);  // 46 lines a page at 1200 on letter paper
    QCOMPARE(Expected_Pages(printer, 51), 2);
    auto at = [](int line, int offset) {
      return Edit()->document()->findBlockByNumber(line).position() + offset;
    };
    const struct {
      int from, to;  // the selection, or none when from == to
      Print_Choice choice;
      int first, count;  // the lines printed
    } cases[] = {
        {0, 0, Print_Choice::all, 0, 100},
        {at(5, 2), at(5, 2), Print_Choice::all, 0, 100},
        // From inside line 10 to inside line 60, to the start of line 61, and backwards.
        {at(10, 3), at(60, 2), Print_Choice::selection, 10, 51},
        {at(10, 3), at(61, 0), Print_Choice::selection, 10, 51},
        {at(60, 2), at(10, 0), Print_Choice::selection, 10, 51},
        {at(99, 1), at(99, 2), Print_Choice::selection, 99, 1},
        {at(10, 3), at(60, 2), Print_Choice::all, 0, 100},  // the selection left
    };
    int k = 0;
    for (const auto& c : cases) {
      QTextCursor cursor = Edit()->textCursor();
      cursor.setPosition(c.from);
      cursor.setPosition(c.to, QTextCursor::KeepAnchor);
      Edit()->setTextCursor(cursor);
      print_file = dir.filePath(QString("p%1.pdf").arg(k++));
      print_answer = {c.choice};
      TAVROW_OnCommand(106);
      QCOMPARE(selection_offered, c.from != c.to);
      QCOMPARE(Edit()->textCursor().anchor(), c.from);
      QCOMPARE(Edit()->textCursor().position(), c.to);
      QCOMPARE(Print_Lines(c.choice == Print_Choice::selection), lines.mid(c.first, c.count));
      QCOMPARE(Pdf_Pages(print_file), qsizetype(Expected_Pages(printer, c.count)));
    }
    // The layout on this printer, with its font: tabs on the stops, a long line cut.
    Print_Geometry g = Printer_Geometry(&printer);
    QCOMPARE(g.hres, 1200);
    QCOMPARE(g.page_height, 13200);
    QFontMetrics metrics(Print_Font(1200), &printer);
    QVERIFY2(metrics.height() >= 200 && metrics.height() < 300,
             qPrintable(QString::number(metrics.height())));
    auto width = [&metrics](const QString& text) { return metrics.horizontalAdvance(text); };
    std::vector<Print_Page> pages = Lay_Out_Print({"ab\tc", QString(400, 'm')}, g, width);
    QCOMPARE(pages[0][0].runs[1].x, g.left + 600);
    QCOMPARE(pages[0][1].runs[0].text.size(), 255);
    // Long lines print.
    Edit()->setPlainText(QString(300, 'm') + "\n\t" + QString(300, 'n'));
    print_file = dir.filePath("long.pdf");
    print_answer = {Print_Choice::all};
    TAVROW_OnCommand(106);
    QCOMPARE(Pdf_Pages(print_file), qsizetype(1));
  }

  // The dialog's failure and cancel, a printer that cannot start, and the font's size from
  // the font dialog.
  void print_failures_and_font() {
    QTemporaryDir dir;
    shell.print_dialog = Pdf_Print_Dialog;
    Edit()->setPlainText("text");
    print_file = dir.filePath("none.pdf");
    boxes.clear();
    print_answer = {Print_Choice::failed, 4104};
    TAVROW_OnCommand(106);
    print_answer = {Print_Choice::cancel};
    TAVROW_OnCommand(106);
    QCOMPARE(boxes.size(), size_t(1));
    QCOMPARE(boxes[0], std::make_pair(std::string("Unable to Print"),
                                      std::string("PrintDlg failed with CommDlgExtendedError "
                                                  "code 4104")));
    QVERIFY(!QFileInfo::exists(print_file));
    print_file = dir.filePath("no/such/dir/x.pdf");
    print_answer = {Print_Choice::all};
    TAVROW_OnCommand(106);
    QCOMPARE(boxes.size(), size_t(2));
    QCOMPARE(boxes[1],
             std::make_pair(std::string("Error"), std::string("Unable to print\nError code (1)")));
    QCOMPARE(Text(), QString("text"));
    // The print font is the chosen size scaled to the printer: 24 points at 1200 are 400.
    QCOMPARE(Print_Font_Height(1200), 200);
    Later([] {
      auto* d = shell.hwndMain->findChild<QFontDialog*>();
      QVERIFY(d);
      QFont font = Edit()->font();
      font.setPointSize(24);
      d->setCurrentFont(font);
      d->accept();
    });
    TAVROW_OnCommand(301);
    QCOMPARE(shell.NewPointSize, int16_t(24));
    QCOMPARE(Print_Font_Height(1200), 400);
    QCOMPARE(Make_Print_Geometry(1200, 1200, 10200, 13200, Print_Font_Height(1200)).line_height,
             468);
  }

  void print_to_pdf() {
    QTemporaryDir dir;
    QPrinter printer;
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.filePath("g.pdf"));
    printer.setCopyCount(3);
    Print_Graph(&printer);
    QFile f(dir.filePath("g.pdf"));
    QVERIFY(f.open(QIODevice::ReadOnly));
    QByteArray pdf = f.readAll();
    QVERIFY(pdf.startsWith("%PDF"));
    QCOMPARE(pdf.count("/Type /Page\n") + pdf.count("/Type /Page "), qsizetype(3));
  }
};

QTEST_MAIN(Shell_Test)
#include "shell_test.moc"
