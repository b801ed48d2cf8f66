// SPDX-License-Identifier: GPL-3.0-or-later
// The help viewer over the manual. Qt renders the Markdown pages; the links between them
// resolve against the manual's folder, so the pages need no conversion.
#include "help.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollBar>
#include <QSplitter>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextCursor>
#include <QVBoxLayout>

#include "highlight.h"
#include "shell_state.h"

namespace {

// Besides being the first page shown, this file is what Has_Manual looks for to accept a folder as
// the manual.
const char* const Contents_Page = "README.md";

const char* Help_On_Help =
    "# Help on help\n\n"
    "The help viewer shows the TAVRO manual.\n\n"
    "- **Contents** opens the manual's first page, which lists every other page.\n"
    "- Underlined words are links: click one to open that page. **Back** and **Forward** "
    "go through the pages you have opened.\n"
    "- **Search**: type words into the field at the left and press Enter. The list below it "
    "shows each page and heading whose section holds all the words; click a line to open "
    "the page at that heading.\n\n"
    "The Help menu opens the viewer at the contents (*Contents*), at the search field "
    "(*Search for help on...*) or at this page (*Help on help*).\n";

bool Has_Manual(const QString& dir) {
  return !dir.isEmpty() && QFileInfo::exists(QDir(dir).filePath(Contents_Page));
}

// A heading's text as the page shows it: without the marks of code and emphasis.
QString Plain(QString text) {
  text.remove(QRegularExpression("[`*_]"));
  return text.trimmed();
}

// Each item carries its file and heading, which the activation handler in Make_Viewer reads back.
// The "No page found" item carries neither, so choosing it does nothing. An empty search field
// gives that item too.
void Show_Hits() {
  help.hits->clear();
  for (const Help_Hit& h : Search_Manual(help.dir, help.search->text())) {
    auto* item = new QListWidgetItem(h.label, help.hits);
    item->setData(Qt::UserRole, h.file);
    item->setData(Qt::UserRole + 1, h.heading);
  }
  if (help.hits->count() == 0) new QListWidgetItem("No page found", help.hits);
}

// Needs help.dir set beforehand, as the browser takes its search path from it here. The window has
// no parent, so Help_Command deletes it; the widgets kept in help belong to it and go with it.
void Make_Viewer() {
  auto* win = new QWidget(nullptr, Qt::Window);
  win->setObjectName("help_viewer");
  win->setWindowTitle("TAVROW Help");
  auto* buttons = new QHBoxLayout;
  auto* contents = new QPushButton("Contents");
  auto* back = new QPushButton("Back");
  auto* forward = new QPushButton("Forward");
  for (QPushButton* b : {contents, back, forward}) buttons->addWidget(b);
  buttons->addStretch();

  auto* left = new QWidget;
  auto* column = new QVBoxLayout(left);
  column->setContentsMargins(0, 0, 0, 0);
  column->addWidget(new QLabel("Search for:"));
  help.search = new QLineEdit;
  help.search->setObjectName("help_search");
  help.search->setPlaceholderText("a name or words");
  column->addWidget(help.search);
  help.hits = new QListWidget;
  help.hits->setObjectName("help_hits");
  column->addWidget(help.hits);

  help.browser = new QTextBrowser;
  help.browser->setObjectName("help_browser");
  Highlight_Examples(help.browser->document());
  help.browser->setSearchPaths({help.dir});
  help.browser->setOpenExternalLinks(true);
  auto* split = new QSplitter;
  split->addWidget(left);
  split->addWidget(help.browser);
  split->setSizes({300, 620});

  auto* layout = new QVBoxLayout(win);
  layout->addLayout(buttons);
  layout->addWidget(split);
  // Within the screen, whatever its size; the window manager's frame needs some room.
  QRect room = win->screen() ? win->screen()->availableGeometry() : QRect(0, 0, 940, 660);
  // In a free area of 1280 by 720 the window is 940 by 660, placed 170 from the left and 20 from
  // the top; in 800 by 600 it shrinks to 760 by 540.
  win->resize(std::min(940, room.width() - 40), std::min(660, room.height() - 60));
  win->move(room.left() + std::max(0, (room.width() - win->width()) / 2),
            room.top() + std::max(0, (room.height() - win->height()) / 3));

  QObject::connect(contents, &QPushButton::clicked, [] { Help_Command(501); });
  QObject::connect(back, &QPushButton::clicked, help.browser, &QTextBrowser::backward);
  QObject::connect(forward, &QPushButton::clicked, help.browser, &QTextBrowser::forward);
  QObject::connect(help.browser, &QTextBrowser::backwardAvailable, back, &QWidget::setEnabled);
  QObject::connect(help.browser, &QTextBrowser::forwardAvailable, forward, &QWidget::setEnabled);
  // Both start disabled since no page has been opened yet; the browser's two signals above switch
  // them as its history changes.
  back->setEnabled(false);
  forward->setEnabled(false);
  QObject::connect(help.search, &QLineEdit::returnPressed, [] { Show_Hits(); });
  QObject::connect(help.hits, &QListWidget::itemActivated, [](QListWidgetItem* item) {
    QString file = item->data(Qt::UserRole).toString();
    if (!file.isEmpty()) Help_Open({file, item->data(Qt::UserRole + 1).toString(), item->text()});
  });
  // Makes a single click open the hit, through the same handler as activating it from the
  // keyboard.
  QObject::connect(help.hits, &QListWidget::itemClicked, help.hits, &QListWidget::itemActivated);
  help.hwndHelp = win;
}

void Show_Page(const QString& file) {
  // setSource enters the page in the browser's history, which is what Back and Forward go through.
  help.browser->setSource(QUrl::fromLocalFile(QDir(help.dir).filePath(file)),
                          QTextDocument::MarkdownResource);
}

void Raise_Viewer() {
  // Closing the viewer only hides it, so showing it again brings back the same window with its
  // page and search results.
  help.hwndHelp->show();
  help.hwndHelp->raise();
  help.hwndHelp->activateWindow();
}

}  // namespace

QString Find_Manual() {
  // Once a folder is set, no other place is tried: if its contents page has gone, the result is
  // empty and Help_Command fails.
  if (!help.dir.isEmpty()) return Has_Manual(help.dir) ? help.dir : QString();
  QStringList places;
#ifdef TAVRO_DOC_DIR
  places << TAVRO_DOC_DIR;
#endif
#ifdef TAVRO_INSTALLED_DOC_DIR
  places << TAVRO_INSTALLED_DOC_DIR;
#endif
  // An installed tree moved elsewhere: the manual beside the program's bin folder.
  places << QCoreApplication::applicationDirPath() + "/../share/doc/tavro/manual";
  for (const QString& p : places)
    if (Has_Manual(p)) return QDir(p).absolutePath();
  return QString();
}

// The unit of search is the section, from one heading to the next: all the words must occur in the
// same one, in any order and letter case. They match inside longer words too, so "list" finds
// "listing". Hits come in page order, then in order within the page.
std::vector<Help_Hit> Search_Manual(const QString& dir, const QString& words) {
  std::vector<Help_Hit> hits;
  QStringList wanted = words.split(' ', Qt::SkipEmptyParts);
  if (wanted.isEmpty()) return hits;
  QStringList files = QDir(dir).entryList({"*.md"}, QDir::Files, QDir::Name);
  // The contents page first, as the manual orders its pages.
  if (files.removeOne(Contents_Page)) files.prepend(Contents_Page);
  for (const QString& file : files) {
    QFile f(QDir(dir).filePath(file));
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) continue;
    QStringList lines = QString::fromUtf8(f.readAll()).split('\n');
    QString title, heading, section;
    bool in_code = false;
    auto close_section = [&] {
      // An empty section is no hit. Without this start value, a page whose first line is a heading
      // would give one for the nothing before it.
      bool all = !section.isEmpty();
      for (const QString& w : wanted) all = all && section.contains(w, Qt::CaseInsensitive);
      if (all)
        hits.push_back({file, heading, heading.isEmpty() || heading == title
                                            ? title
                                            : title + ": " + heading});
    };
    for (const QString& line : lines) {
      // A line starting with "#" inside a fenced code block is part of the example and must not
      // begin a new section.
      if (line.startsWith("```")) in_code = !in_code;
      if (!in_code && line.startsWith('#')) {
        close_section();
        // "## `sin` and cos" becomes "sin and cos". The first heading of a page also becomes its
        // title, so a later section is labelled "title: heading".
        heading = Plain(QString(line).remove(QRegularExpression("^#+")));
        if (title.isEmpty()) title = heading;
        // The section starts with its own heading, so words in the heading count as well.
        section = heading + '\n';
        continue;
      }
      section += line + '\n';
    }
    // No heading follows the last section, so it is tested here.
    close_section();
  }
  return hits;
}

// A hit without a heading opens the page at its start, and so does one whose heading is not found
// as a block of its own.
void Help_Open(const Help_Hit& hit) {
  Show_Page(hit.file);
  if (hit.heading.isEmpty()) return;
  // The heading's text, from the page's start: the first block of that text is it.
  QTextDocument* doc = help.browser->document();
  for (QTextCursor c = doc->find(hit.heading); !c.isNull(); c = doc->find(hit.heading, c)) {
    // The same words may occur earlier in a paragraph or a link, so only a block consisting of
    // nothing else is accepted.
    if (c.block().text().trimmed() != hit.heading) continue;
    // The heading at the top of the view, the cursor before it.
    c.setPosition(c.block().position());
    help.browser->setTextCursor(c);
    QScrollBar* bar = help.browser->verticalScrollBar();
    // cursorRect is measured from the visible top, so it is added to the current scroll value: at
    // 200, with the heading 350 down, the bar goes to 550. The bar limits the value to its range,
    // so a heading near the page's end may stay lower in the view.
    bar->setValue(bar->value() + help.browser->cursorRect(c).top());
    break;
  }
}

// Id 501 shows the contents, 502 the search field, 503 the help on help. Returns false, with no
// window opened, when no manual is found.
bool Help_Command(int id) {
  QString dir = Find_Manual();
  if (dir.isEmpty()) return false;
  // A viewer made for another folder is replaced, since its search path was fixed when it was
  // made.
  if (!help.hwndHelp || help.dir != dir) {
    if (help.hwndHelp) delete help.hwndHelp;
    help.dir = dir;
    Make_Viewer();
  }
  if (id == 501) Show_Page(Contents_Page);
  if (id == 503) {
    help.browser->setMarkdown(Help_On_Help);
  }
  // Going to the search field keeps the page being read; the contents are loaded only when the
  // browser has no page yet.
  if (id == 502 && help.browser->source().isEmpty()) Show_Page(Contents_Page);
  Raise_Viewer();
  if (id == 502) {
    help.search->setFocus();
    // Selecting the previous words lets the next ones typed replace them.
    help.search->selectAll();
  }
  return true;
}
