// SPDX-License-Identifier: GPL-3.0-or-later
// The help viewer's highlighting of TAVRO: the classes of every example's tokens are the
// Pygments lexer's (TAVRO_EXAMPLES names the file of texts and classes that
// tests/editors/lex_examples.py writes), and the viewer colours the manual's sessions.
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTextLayout>
#include <QtTest>

#include "shell/help.h"
#include "shell/highlight.h"
#include "shell/shell_state.h"

namespace {

// The letters of lex_examples.py.
char Letter(Token_Class c) {
  switch (c) {
    case Token_Class::Error: return 'E';
    case Token_Class::Directive: return 'D';
    case Token_Class::Comment: return 'C';
    case Token_Class::String: return 'S';
    case Token_Class::Number: return 'N';
    case Token_Class::Constant: return 'A';
    case Token_Class::Operator_Word: return 'W';
    case Token_Class::Keyword: return 'K';
    case Token_Class::Builtin: return 'B';
    case Token_Class::Operator: return 'O';
    case Token_Class::Prompt: return 'P';
  }
  return '?';
}

QString Classes(const QString& text) {
  QString out;
  int open = 0;
  const QStringList lines = text.split('\n');
  for (int n = 0; n < lines.size(); n++) {
    QString line(lines[n].size(), '-');
    for (const Token_Span& s : Tavro_Tokens(lines[n], &open, n == 0))
      for (int i = s.start; i < s.start + s.length; i++) line[i] = Letter(s.cls);
    out += line + (n + 1 < lines.size() ? "-" : "");
  }
  return out;
}

// The formats the highlighter laid on the first block whose text starts with prefix.
QList<QTextLayout::FormatRange> Formats_At(QTextDocument* doc, const QString& prefix) {
  for (QTextBlock b = doc->begin(); b.isValid(); b = b.next())
    if (b.text().startsWith(prefix)) return b.layout()->formats();
  return {};
}

}  // namespace

class Highlight_Test : public QObject {
  Q_OBJECT

 private slots:
  void same_classes_as_pygments() {
    QFile f(qEnvironmentVariable("TAVRO_EXAMPLES"));
    if (!f.open(QIODevice::ReadOnly)) QSKIP("no texts from lex_examples.py (it needs Pygments)");
    QJsonObject examples = QJsonDocument::fromJson(f.readAll()).object();
    QVERIFY(examples.size() > 200);
    for (auto e = examples.begin(); e != examples.end(); ++e) {
      QString text = e->toObject()["text"].toString();
      QString want = e->toObject()["classes"].toString();
      QString got = Classes(text);
      for (int i = 0; i < text.size(); i++) {
        if (text[i].isSpace()) continue;
        QVERIFY2(got[i] == want[i], qPrintable(QString("%1, character %2: %3, Pygments says %4\n%5")
                                                   .arg(e.key())
                                                   .arg(i)
                                                   .arg(got[i])
                                                   .arg(want[i])
                                                   .arg(text.mid(std::max(0, i - 30), 60))));
      }
    }
  }

  void a_string_goes_on_after_a_backslash() {
    int open = 0;
    auto first = Tavro_Tokens("s := \"ab\\", &open, false);
    QCOMPARE(open, int('"'));
    QCOMPARE(first.back().cls, Token_Class::String);
    auto second = Tavro_Tokens("cd\"; x", &open, false);
    QCOMPARE(open, 0);
    QCOMPARE(second.size(), size_t(1));
    QCOMPARE(second[0].length, 3);
  }

  // Prompts and input lines are coloured, printed lines and other code blocks are not, and
  // a page opened after another is coloured too.
  void sessions_in_markdown() {
    QTextDocument doc;
    doc.documentLayout();  // as a view has it: only a laid-out document reports its changes
    Highlight_Examples(&doc);
    for (int round = 0; round < 2; round++) {
      doc.setMarkdown(
          "Text with print in it.\n\n```tavro\n> x := abs(1); $ note\n1;\n```\n\n"
          "```python\nprint(1)\n```\n");
      QCoreApplication::processEvents();  // the highlighter's first pass waits for the loop
      auto input = Formats_At(&doc, "> x");
      QVERIFY(input.size() >= 5);
      QCOMPARE(input[0].start, 0);  // the prompt
      QCOMPARE(input[0].length, 2);
      QVERIFY(Formats_At(&doc, "1;").isEmpty());
      QVERIFY(Formats_At(&doc, "Text").isEmpty());
      QVERIFY(Formats_At(&doc, "print(1)").isEmpty());
    }
  }

  void help_viewer_pages() {
    QVERIFY(Help_Command(501));
    QCoreApplication::processEvents();
    Help_Open({"getting-started.md", "", ""});
    QTextDocument* doc = help.browser->document();
    auto formats = Formats_At(doc, "> 2 ** 100;");
    QVERIFY2(formats.size() >= 3, "the first session of Getting started is not coloured");
  }
};

QTEST_MAIN(Highlight_Test)
#include "highlight_test.moc"
