// SPDX-License-Identifier: GPL-3.0-or-later
// The Jupyter kernel host (xeus): one interpreter per kernel process. A cell's text is
// handed to the driver line by line as the console would type it; what the console would
// print goes back as stream output (warnings too), an error's report as an error reply,
// the value of a trailing expression as the execution result, and a changed picture as a
// PNG.
#include <pthread.h>
#include <unistd.h>

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QPainter>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>
#include <xeus/xguid.hpp>
#include <xeus/xhelper.hpp>
#include <xeus/xinput.hpp>
#include <xeus/xinterpreter.hpp>
#include <xeus/xkernel.hpp>
#include <xeus/xkernel_configuration.hpp>
#include <xeus/xserver_shell_main.hpp>
#include <zmq.hpp>

#include "common/host.h"
#include "common/license.h"
#include "driver/interp.h"
#include "graph/graph.h"
#include "kernel/inspect.h"
#include "kernel/kernel.h"
#include "kernel_js.h"
#include "predef/predef.h"
#include "surface/surface.h"
#include "vm/signals.h"

namespace nl = nlohmann;

Kernel_State kernel;

namespace {

// SIGINT is taken only while a cell runs, and only by the thread that runs it: xeus's
// threads and its sockets never see it.
void Mask_Interrupts(int how, sigset_t* old) {
  sigset_t s;
  sigemptyset(&s);
  sigaddset(&s, SIGINT);
  pthread_sigmask(how, &s, old);
}
struct Interrupts_Taken {
  sigset_t old;
  Interrupts_Taken() { Mask_Interrupts(SIG_UNBLOCK, &old); }
  ~Interrupts_Taken() { pthread_sigmask(SIG_SETMASK, &old, nullptr); }
};
// Around the sockets: a signal then waits until the cell runs on.
struct Interrupts_Held {
  sigset_t old;
  Interrupts_Held() { Mask_Interrupts(SIG_BLOCK, &old); }
  ~Interrupts_Held() { pthread_sigmask(SIG_SETMASK, &old, nullptr); }
};
// Takes an interrupt signal that waits while held; whether there was one.
bool Take_Held_Interrupt() {
  sigset_t s;
  sigemptyset(&s);
  sigaddset(&s, SIGINT);
  timespec now{0, 0};
  return sigtimedwait(&s, nullptr, &now) == SIGINT;
}

// An interrupt_request comes on xeus's control thread: it is sent as the interrupt signal
// to the thread that runs the cells, so that it interrupts exactly as SIGINT does (while
// no cell runs the signal waits, and the driver drops it with the next input).
void Interrupt_Cell() { pthread_kill(kernel.cell_thread, SIGINT); }

void Flush_Stream();

// A long run's output is sent as it grows, so that the front end shows it and the kernel
// does not keep it all.
void Put_String(const char* s) {
  kernel.cell.out += s;
  if (kernel.cell.out.size() > 65536) Flush_Stream();
}

void Message_Box(const char* text, const char* caption) {
  kernel.cell.out += caption;
  kernel.cell.out += '\n';
  kernel.cell.out += text;
  kernel.cell.out += '\n';
}

void Flush_Stream() {
  if (kernel.cell.out.empty() || !kernel.interpreter) return;
  Interrupts_Held held;
  kernel.interpreter->publish_stream("stdout", kernel.cell.out);
  kernel.cell.out.clear();
}

// The data of a read, asked of the front end with the console's prompt ("?" for readf too).
bool Ask_Input() {
  if (!kernel.cell.allow_stdin) return false;
  Flush_Stream();
  std::string answer;
  bool interrupted = false;
  {
    Interrupts_Held held;
    std::string prompt = Prompt_Word(0);
    answer = xeus::blocking_input_request(prompt.empty() ? "?" : prompt, false);
    interrupted = Take_Held_Interrupt();
  }
  // An interrupt while the front end was asked abandons the read with its statement, as
  // Ctrl-C at the console's prompt does; the answer is not used.
  if (interrupted) Interrupt_Input();
  kernel.cell.text += answer;
  kernel.cell.text += '\n';
  return true;
}

// The next line of the cell; at its end the cycle waiting for it is dropped (the driver's
// recovery), so Execute_TAVRO_Line returns and the cell is over. The drop discards the
// rest of the current line, which may ask for more once again: then there is none.
bool Wait_Input() {
  if (kernel.cell.done) return false;
  if (kernel.cell.at == kernel.cell.text.size() && !(Reading_Data() && Ask_Input())) {
    if (Reading_Data()) kernel.cell.no_input = true;
    else if (Inside_Statement()) kernel.cell.unfinished = true;
    kernel.cell.done = true;
    on_int(2);
  }
  kernel.cell.at = Take_Input_Line(kernel.cell.text, kernel.cell.at);
  return true;
}

[[noreturn]] void Exit(int status) {
  Flush_Stream();
  fflush(stdout);
  _exit(status);
}

const char* About_Text(About topic) {
  return topic == About::credits ? "TAVRO " TAVRO_VERSION
                                   ": the credits are in the manual (man tavro).\n"
                                 : "TAVRO version " TAVRO_VERSION ", Jupyter kernel.\n";
}

void No_System() { kernel.cell.out += "!system: a notebook has no shell to start\n"; }

nl::json Png_Of(const QImage& image) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return std::string(bytes.toBase64().constData());
}

std::vector<std::string> Lines_Of(const std::string& text) {
  std::vector<std::string> lines;
  size_t from = 0;
  while (from < text.size()) {
    size_t nl = text.find('\n', from);
    if (nl == std::string::npos) nl = text.size();
    lines.push_back(text.substr(from, nl - from));
    from = nl + 1;
  }
  return lines;
}

// Without running anything: a text is complete when its brackets are closed, every block
// word (if, do, func, proc, program, where) has its end, and it ends with a ";"; directive
// and comment lines are complete. A newline ends an open string, as the scanner has it.
bool Is_Complete(const std::string& code) {
  int brackets = 0, blocks = 0;
  char last = 0;
  bool after_end = false;
  for (const std::string& line : Lines_Of(code)) {
    size_t i = line.find_first_not_of(" \t\r");
    if (i == std::string::npos) continue;
    if (line[i] == '!' || line[i] == '$') {
      last = ';';
      continue;
    }
    bool in_string = false;
    std::string word;
    for (size_t k = i; k <= line.size(); k++) {
      char c = k < line.size() ? line[k] : ' ';
      if (!in_string && (isalnum(static_cast<unsigned char>(c)) || c == '_')) {
        word += c;
        continue;
      }
      if (!word.empty()) {
        // The word after end repeats the block's (end func, end proc).
        if (word == "end") blocks--;
        else if (!after_end && (word == "if" || word == "do" || word == "func" || word == "proc" ||
                                word == "program" || word == "where"))
          blocks++;
        after_end = word == "end";
        last = 'a';
        word.clear();
      }
      if (c == '"') in_string = !in_string;
      if (in_string) continue;
      if (c == '(' || c == '[' || c == '{') brackets++;
      if (c == ')' || c == ']' || c == '}') brackets--;
      if (c != ' ' && c != '\t' && c != '\r') {
        last = c;
        if (c != ';') after_end = false;
      }
    }
  }
  return last == 0 || (brackets <= 0 && blocks <= 0 && last == ';');
}

class Tavro_Interpreter : public xeus::xinterpreter {
  void configure_impl() override {}

  nl::json execute_request_impl(int count, const std::string& code, bool silent, bool, nl::json,
                                bool allow_stdin) override {
    kernel.cell = Cell{};
    kernel.cell.text = code;
    if (!kernel.cell.text.empty() && kernel.cell.text.back() != '\n') kernel.cell.text += '\n';
    kernel.cell.allow_stdin = allow_stdin;
    QImage before = Surface_Image();
    std::string error_text, ename, result;
    Take_Interrupted();
    {
      Interrupts_Taken taken;
      while (!kernel.cell.done) {
        kernel.cell.out.clear();
        Take_Reported();
        Take_Failed();
        Execute_TAVRO_Line();
        bool interrupted = Take_Interrupted();
        bool failed = Take_Failed();
        // A warning (a report that lets the statement run) is output like any other.
        bool warned = Take_Reported() && !failed;
        if (kernel.cell.done && !interrupted) break;
        if (failed || interrupted) {
          ename = interrupted ? "Interrupt" : "Error";
          error_text = kernel.cell.out;
          break;
        }
        // A value shown by the last statement of the cell is its result; after a warning
        // the two stay together as output, in the console's order.
        if (Value_Shown() && kernel.cell.at == kernel.cell.text.size() && !silent && !warned) {
          result = kernel.cell.out;
          kernel.cell.out.clear();
        }
        Flush_Stream();
      }
    }
    kernel.cell.out.clear();
    if (kernel.cell.unfinished) {
      ename = "Error";
      error_text = "!Error: the cell ends inside an unfinished statement\n";
    } else if (kernel.cell.no_input) {
      ename = "Error";
      error_text = "!Error: read: no input, this front end does not take any\n";
    }
    if (!silent && Surface_Image() != before) {
      nl::json data;
      data["image/png"] = Png_Of(Surface_Image());
      data["text/plain"] = "<picture>";
      display_data(data, nl::json::object(), nl::json::object());
    }
    if (!ename.empty()) {
      while (!error_text.empty() && error_text[0] == '\n') error_text.erase(0, 1);
      while (error_text.size() > 1 && error_text.ends_with("\n\n")) error_text.pop_back();
      std::vector<std::string> trace = Lines_Of(error_text);
      publish_execution_error(ename, error_text, trace);
      // Built here: this xeus's create_error_reply exchanges ename and evalue.
      return nl::json{
          {"status", "error"}, {"ename", ename}, {"evalue", error_text}, {"traceback", trace}};
    }
    if (!result.empty()) {
      while (!result.empty() && result.back() == '\n') result.pop_back();
      nl::json data;
      data["text/plain"] = result;
      publish_execution_result(count, data, nl::json::object());
    }
    return xeus::create_successful_reply();
  }

  nl::json complete_request_impl(const std::string& code, int cursor_pos) override {
    size_t end = Byte_Offset(code, cursor_pos);
    size_t start = Word_Start(code, end);
    bool directive = start > 0 && code[start - 1] == '!';
    std::string prefix = code.substr(start, end - start);
    nl::json matches = nl::json::array();
    for (const std::string& w : Completions(directive))
      if (w.compare(0, prefix.size(), prefix) == 0) matches.push_back(w);
    return xeus::create_complete_reply(matches, Char_Offset(code, start), Char_Offset(code, end));
  }

  nl::json inspect_request_impl(const std::string& code, int cursor_pos, int) override {
    std::string name = Name_At(code, Byte_Offset(code, cursor_pos));
    std::string text = name.empty() ? "" : Inspect_Text(name);
    if (text.empty()) return xeus::create_inspect_reply(false);
    return xeus::create_inspect_reply(true, nl::json{{"text/plain", text}});
  }

  nl::json is_complete_request_impl(const std::string& code) override {
    return Is_Complete(code) ? xeus::create_is_complete_reply("complete")
                             : xeus::create_is_complete_reply("incomplete", "");
  }

  // The lexer is the Pygments plugin's (editors/pygments), the editor mode the one that the
  // kernelspec's kernel.js defines.
  nl::json kernel_info_request_impl() override {
    return xeus::create_info_reply("5.3", "tavro-kernel", TAVRO_VERSION, "tavro", TAVRO_VERSION,
                                   "text/x-tavro", ".tvr", "tavro", "tavro", "",
                                   "TAVRO " TAVRO_VERSION ", a set-theoretic teaching language");
  }

  void shutdown_request_impl() override {}

 public:
  Tavro_Interpreter() { kernel.interpreter = this; }
};

// xeus's own server with the control channel on a thread of its own, so that a request
// there is seen while a cell runs on the main thread. interrupt_request is answered here
// (this xeus only acknowledges it); every other message goes on unchanged.
class Interrupting_Server : public xeus::xserver {
 public:
  explicit Interrupting_Server(std::unique_ptr<xeus::xserver> server)
      : inner(std::move(server)), session(xeus::new_xguid().c_str()) {
    inner->register_shell_listener(
        [this](xeus::xmessage m) { notify_shell_listener(std::move(m)); });
    inner->register_control_listener([this](xeus::xmessage m) { On_Control(std::move(m)); });
    inner->register_stdin_listener(
        [this](xeus::xmessage m) { notify_stdin_listener(std::move(m)); });
    inner->register_internal_listener(
        [this](nl::json m) { return notify_internal_listener(std::move(m)); });
  }

 private:
  void On_Control(xeus::xmessage request) {
    if (request.header().value("msg_type", "") != "interrupt_request") {
      notify_control_listener(std::move(request));
      return;
    }
    Interrupt_Cell();
    nl::json header = xeus::make_header("interrupt_reply", xeus::get_user_name(), session);
    send_control(xeus::xmessage(request.identities(), std::move(header), request.header(),
                                nl::json::object(), nl::json{{"status", "ok"}},
                                xeus::buffer_sequence()));
  }

  xeus::xcontrol_messenger& get_control_messenger_impl() override {
    return inner->get_control_messenger();
  }
  void send_shell_impl(xeus::xmessage m) override { inner->send_shell(std::move(m)); }
  void send_control_impl(xeus::xmessage m) override { inner->send_control(std::move(m)); }
  void send_stdin_impl(xeus::xmessage m) override { inner->send_stdin(std::move(m)); }
  void publish_impl(xeus::xpub_message m, xeus::channel c) override {
    inner->publish(std::move(m), c);
  }
  void start_impl(xeus::xpub_message m) override { inner->start(std::move(m)); }
  void abort_queue_impl(const listener& l, long polling_interval) override {
    inner->abort_queue(l, polling_interval);
  }
  void stop_impl() override { inner->stop(); }
  void update_config_impl(xeus::xconfiguration& config) const override {
    inner->update_config(config);
  }

  std::unique_ptr<xeus::xserver> inner;
  std::string session;
};

std::unique_ptr<xeus::xserver> Make_Server(xeus::xcontext& context,
                                           const xeus::xconfiguration& config,
                                           nl::json::error_handler_t eh) {
  return std::make_unique<Interrupting_Server>(xeus::make_xserver_shell_main(context, config, eh));
}

// The logo of the kernelspec: a black brace pair on white, drawn without a font.
QImage Logo(int size) {
  QImage img(size, size, QImage::Format_ARGB32);
  img.fill(Qt::white);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(Qt::black, size / 10.0));
  double m = size * 0.2, w = size * 0.6;
  p.drawArc(QRectF(m, m, w * 0.5, w), 90 * 16, 180 * 16);
  p.drawArc(QRectF(m + w * 0.5, m, w * 0.5, w), -90 * 16, 180 * 16);
  p.setBrush(Qt::black);
  p.drawEllipse(QPointF(size / 2.0, size / 2.0), size / 12.0, size / 12.0);
  return img;
}

// Writes the kernelspec (kernel.json, kernel.js and the logos) in data/kernels/tavro, data being a
// Jupyter data directory. Its argv names program, else this program: a staged install
// names the path the kernel will have once installed, not the one it has now.
int Install(const std::string& data, const std::string& program) {
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::path self = fs::read_symlink("/proc/self/exe", ec);
  if (ec) self = fs::absolute("tavro-kernel");
  if (!program.empty()) self = program;
  fs::path dir = fs::path(data) / "kernels/tavro";
  fs::create_directories(dir, ec);
  nl::json kernel_json = {{"argv", {self.string(), "-f", "{connection_file}"}},
                          {"display_name", "TAVRO"},
                          {"language", "tavro"},
                          {"interrupt_mode", "signal"}};
  std::ofstream f(dir / "kernel.json");
  f << kernel_json.dump(1) << '\n';
  f.close();
  // The classic notebook's editor mode for the cells.
  std::ofstream js(dir / "kernel.js");
  js << Kernel_Js;
  js.close();
  bool ok = !f.fail() && !js.fail() &&
            Logo(32).save(QString::fromStdString((dir / "logo-32x32.png").string())) &&
            Logo(64).save(QString::fromStdString((dir / "logo-64x64.png").string()));
  if (!ok) {
    fprintf(stderr, "tavro-kernel: could not write the kernelspec in '%s'\n", dir.c_str());
    return 1;
  }
  printf("Installed the TAVRO kernelspec in %s\n", dir.c_str());
  return 0;
}

// The user's Jupyter data directory, where Jupyter looks for it.
std::string User_Data_Dir() {
  const char* jupyter = getenv("JUPYTER_DATA_DIR");
  if (jupyter && *jupyter) return jupyter;
  const char* xdg = getenv("XDG_DATA_HOME");
  if (xdg && xdg[0] == '/') return std::string(xdg) + "/jupyter";
  const char* home = getenv("HOME");
  return std::string(home ? home : ".") + "/.local/share/jupyter";
}

void Usage(FILE* f) {
  fputs(
      "Usage: tavro-kernel -f CONNECTION_FILE\n"
      "       tavro-kernel --install [--user | --prefix DIR] [--program PATH]\n"
      "The TAVRO kernel for Jupyter: started by a Jupyter front end with a connection file.\n"
      "\n"
      "  --install          write the kernelspec (kernel.json and the logos) for this\n"
      "                     program: with --user in the user's Jupyter data directory\n"
      "                     (default ~/.local/share/jupyter/kernels/tavro),\n"
      "                     with --prefix DIR in DIR/share/jupyter/kernels/tavro\n"
      "                     (default /usr/local)\n"
      "  --program PATH     with --install: the kernel program the kernelspec names\n"
      "                     (default this one)\n"
      "  -h, --help         show this help and exit\n"
      "  -v, --version      show the version and exit\n",
      f);
}

}  // namespace

int main(int argc, char** argv) {
  std::string connection;
  for (int i = 1; i < argc; i++) {
    const char* a = argv[i];
    if (!strcmp(a, "-h") || !strcmp(a, "--help")) {
      Usage(stdout);
      return 0;
    }
    if (!strcmp(a, "-v") || !strcmp(a, "--version")) {
      printf("tavro-kernel %s\n" TAVRO_VERSION_NOTICE, TAVRO_VERSION);
      return 0;
    }
    if (!strcmp(a, "--install")) {
      std::string data = "/usr/local/share/jupyter", program;
      for (int j = i + 1; j < argc; j++) {
        if (!strcmp(argv[j], "--user")) {
          data = User_Data_Dir();
        } else if (!strcmp(argv[j], "--prefix") && j + 1 < argc) {
          data = std::string(argv[++j]) + "/share/jupyter";
        } else if (!strcmp(argv[j], "--program") && j + 1 < argc) {
          program = argv[++j];
          if (program[0] != '/') {
            fprintf(stderr, "tavro-kernel: --program wants an absolute path, not '%s'\n",
                    program.c_str());
            return 2;
          }
        } else {
          fprintf(stderr, "tavro-kernel: unknown option '%s' of --install\n", argv[j]);
          Usage(stderr);
          return 2;
        }
      }
      return Install(data, program);
    }
    if (!strcmp(a, "-f") && i + 1 < argc) {
      connection = argv[++i];
      continue;
    }
    fprintf(stderr, "tavro-kernel: unknown option '%s'\n", a);
    Usage(stderr);
    return 2;
  }
  if (connection.empty()) {
    Usage(stderr);
    return 2;
  }

  host.put_string = Put_String;
  host.wait_input = Wait_Input;
  host.message_box = Message_Box;
  host.exit = Exit;
  host.about = About_Text;
  host.system = No_System;
  Surface_Install(640, 480);
  Set_Arguments(argv[0], 0, nullptr, nullptr);
  Install_Predefined();
  Init_TAVRO();
  Start_Graph();

  // Held before xeus starts its threads, which keep the mask; a cell takes it back. The
  // cells run on this thread (the shell channel's).
  Mask_Interrupts(SIG_BLOCK, nullptr);
  kernel.cell_thread = pthread_self();
  xeus::xconfiguration config = xeus::load_configuration(connection);
  auto context = xeus::make_context<zmq::context_t>();
  auto interpreter = std::make_unique<Tavro_Interpreter>();
  xeus::register_interpreter(interpreter.get());  // for blocking_input_request
  xeus::xkernel k(config, xeus::get_user_name(), std::move(context), std::move(interpreter),
                  Make_Server);
  k.start();
  return 0;
}
