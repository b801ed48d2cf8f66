// SPDX-License-Identifier: GPL-3.0-or-later
// tavrow's command line, read in the GNU manner: long options and their short forms, "--"
// before file names. --help and --version are answered before the application is made, so
// that they work without a display.
#include "cmdline.h"

#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "commands.h"
#include "common/license.h"
#include "driver/interp.h"
#include "shell_state.h"

namespace {

const char* Usage =
    "Usage: tavrow [options] [FILE]\n"
    "The desktop shell of TAVRO: a console to type statements into and run them, and a\n"
    "graph window for their drawing. FILE is opened into the console.\n"
    "\n"
    "Options:\n"
    "  -r, --run      run the statements of FILE once it is open\n"
    "  -h, --help     show this help and exit\n"
    "  -v, --version  show the version and exit\n"
    "  --             the argument that follows is the file\n"
    "Qt's own options (such as -platform NAME) are taken as well.\n"
    "\n"
    "Settings: the file TAVROW.INI in the program's directory, the current directory\n"
    "or $XDG_CONFIG_HOME/tavrow (default ~/.config/tavrow), made there at the first start.\n";

bool Is(const char* arg, const char* s, const char* l) {
  return !strcmp(arg, s) || !strcmp(arg, l);
}

int Refuse(const std::string& what) {
  fprintf(stderr, "tavrow: %s\nTry 'tavrow --help' for more information.\n", what.c_str());
  return 2;
}

}  // namespace

// The first match wins, so "-v -h" prints the version alone. Words it does not know are passed
// over here, since Read_Shell_Options refuses them later.
int Early_Options(int argc, char** argv) {
  for (int i = 1; i < argc; i++) {
    const char* a = argv[i];
    // What follows is a file name: "tavrow -- --help" prints no help and goes on to the display
    // check.
    if (!strcmp(a, "--")) break;
    if (Is(a, "-h", "--help")) {
      fputs(Usage, stdout);
      return 0;
    }
    if (Is(a, "-v", "--version")) {
      printf("tavrow %s\n%s", TAVRO_VERSION, TAVRO_VERSION_NOTICE);
      return 0;
    }
  }
  // Without a display Qt would abort: said plainly instead.
  bool platform = getenv("QT_QPA_PLATFORM") && *getenv("QT_QPA_PLATFORM");
  // Qt takes its options with one dash or two, so both spellings count. A platform named in the
  // environment skips the scan.
  for (int i = 1; i < argc && !platform; i++)
    platform = !strcmp(argv[i], "-platform") || !strcmp(argv[i], "--platform");
  const char* x = getenv("DISPLAY");
  const char* wayland = getenv("WAYLAND_DISPLAY");
  // A variable that is set but empty counts as unset.
  if (!platform && !(x && *x) && !(wayland && *wayland)) {
    fputs(
        "tavrow: no display to open a window on (DISPLAY is not set); tavro runs in a "
        "terminal\n",
        stderr);
    return 1;
  }
  // Distinct from the exit statuses 0 and 1 above: start-up goes on.
  return -1;
}

bool Read_Shell_Options(const QStringList& args, Shell_Options& options) {
  bool files_only = false;
  for (qsizetype i = 1; i < args.size(); i++) {
    QByteArray a = args[i].toLocal8Bit();
    // Only the first "--" is a separator; in "-- --" the second is the file's name.
    if (!files_only && a == "--") {
      files_only = true;
    } else if (!files_only && (a == "-r" || a == "--run")) {
      options.run = true;
    } else if (!files_only && a.startsWith("--")) {
      Refuse("unrecognized option '" + a.toStdString() + "'");
      return false;
    } else if (!files_only && a.startsWith("-") && a.size() > 1) {
      // A lone "-" fails the size test and is taken as a file name; "-xyz" is reported as 'x'.
      Refuse(std::string("invalid option -- '") + a.mid(1, 1).toStdString() + "'");
      return false;
    } else if (!options.file.empty()) {
      Refuse("one file at most: '" + a.toStdString() + "' after '" + options.file + "'");
      return false;
    } else {
      options.file = a.toStdString();
    }
  }
  // Tested after the loop, so that "-r FILE" and "FILE -r" both pass.
  if (options.run && options.file.empty()) {
    Refuse("--run needs a FILE");
    return false;
  }
  return true;
}

void Open_At_Start(const Shell_Options& options) {
  if (options.file.empty()) return;
  // After the start-up files have run: the console at rest.
  auto* wait = new QTimer;
  wait->setInterval(20);
  // The options are captured by value because the timer fires after this function has returned.
  QObject::connect(wait, &QTimer::timeout, [wait, options] {
    // The timer repeats, so returning here means another try 20 ms later.
    if (shell.cycles > 0 || Run_Waiting()) return;
    // Stopped before the load: a failure box may process events, and a further timeout would load
    // the file again. Deletion is deferred because this lambda, owned by the timer's connection,
    // is still running.
    wait->stop();
    wait->deleteLater();
    if (Load_Console_File(options.file) && options.run) Run_Console_Text();
  });
  wait->start();
}
