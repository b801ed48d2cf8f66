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
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <mutex>
#include <streambuf>
#include <string>
#include <thread>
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
#include "kernel/protocol.h"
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
// Memory that runs short while output is kept drops the output kept so far (bad_alloc
// thrown here would be reported by writing once more).
void Put_String(const char* s) {
  try {
    kernel.cell.out += s;
    if (kernel.cell.out.size() > 65536) Flush_Stream();
  } catch (const std::bad_alloc&) {
    std::string().swap(kernel.cell.out);
  }
}

// A warning goes on the stderr stream, the output before it on stdout.
void Warning(bool begins) {
  Flush_Stream();
  kernel.cell.stream = begins ? "stderr" : "stdout";
}

void Message_Box(const char* text, const char* caption) {
  kernel.cell.out += caption;
  kernel.cell.out += '\n';
  kernel.cell.out += text;
  kernel.cell.out += '\n';
}

void Flush_Stream() {
  if (kernel.cell.out.empty() || !kernel.interpreter || !kernel.cell.running) return;
  if (!kernel.cell.silent) {
    Interrupts_Held held;
    kernel.interpreter->publish_stream(kernel.cell.stream, kernel.cell.out);
  }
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

// A quit inside a cell ends the cell: the kernel answers it, then ends (see the server).
struct Quit_Request {
  int status;
};

[[noreturn]] void Exit(int status) {
  if (kernel.cell.running) throw Quit_Request{status};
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

// Memory held back for the answer to a cell whose memory ran out: given up then, so that
// the report and the reply can still be made and sent, and taken again for the next cell.
struct Memory_Reserve {
  static constexpr size_t Size = 8 << 20;
  void* block = nullptr;
  void Take() {
    if (!block) block = malloc(Size);
  }
  void Give_Up() {
    free(block);
    block = nullptr;
  }
};
Memory_Reserve reserve;

class Tavro_Interpreter : public xeus::xinterpreter {
  void configure_impl() override {}

  nl::json execute_request_impl(int, const std::string& code, bool silent, bool, nl::json,
                                bool allow_stdin) override {
    kernel.cell = Cell{};
    kernel.cell.text = code;
    if (!kernel.cell.text.empty() && kernel.cell.text.back() != '\n') kernel.cell.text += '\n';
    kernel.cell.allow_stdin = allow_stdin;
    kernel.cell.silent = silent;
    kernel.cell.running = true;
    reserve.Take();
    nl::json reply;
    try {
      reply = Run_Cell();
    } catch (const Quit_Request& quit) {
      // The output so far, then the reply that asks the front end to close the notebook.
      Flush_Stream();
      kernel.exit_status = quit.status;
      reply = xeus::create_successful_reply(
          nl::json::array({{{"source", "ask_exit"}, {"keepkernel", false}}}));
    } catch (const std::bad_alloc&) {
      reserve.Give_Up();
      reply = Exhausted_Reply();
    }
    kernel.cell.out.clear();
    kernel.cell.running = false;
    return reply;
  }

  // The cell's statements, run one cycle after another as the console runs its lines.
  nl::json Run_Cell() {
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
          error_text = kernel.cell.out;
          ename = interrupted ? "Interrupt" : Error_Name(error_text);
          break;
        }
        // A value shown by the last statement of the cell is its result; after a warning
        // the two stay together as output, in the console's order.
        if (Value_Shown() && kernel.cell.at == kernel.cell.text.size() && !warned) {
          result = kernel.cell.out;
          kernel.cell.out.clear();
        }
        Flush_Stream();
      }
    }
    kernel.cell.out.clear();
    if (kernel.cell.unfinished) {
      ename = "Syntax";
      error_text = "!Error: the cell ends inside an unfinished statement\n";
    } else if (kernel.cell.no_input) {
      ename = "Error";
      error_text = "!Error: read: no input, this front end does not take any\n";
    }
    if (!kernel.cell.silent && Surface_Image() != before) {
      nl::json data;
      data["image/png"] = Png_Of(Surface_Image());
      data["text/plain"] = "<picture>";
      display_data(data, nl::json::object(), nl::json::object());
    }
    if (!ename.empty()) return Error_Reply(ename, error_text);
    if (!result.empty() && !kernel.cell.silent) {
      while (!result.empty() && result.back() == '\n') result.pop_back();
      nl::json data;
      data["text/plain"] = result;
      publish_execution_result(kernel.execution_count, data, nl::json::object());
    }
    return xeus::create_successful_reply();
  }

  // A report names its kind: a syntax error, memory exhaustion, or another error.
  static std::string Error_Name(const std::string& report) {
    if (report.find("\n!Syntax") != std::string::npos || report.starts_with("!Syntax"))
      return "Syntax";
    if (report.find("Allocated data memory exhausted") != std::string::npos) return "Memory";
    return "Error";
  }

  // The traceback is folded (protocol.h); the value is the whole report, as the console
  // prints it, without the housekeeping lines.
  nl::json Error_Reply(const std::string& ename, const std::string& report) {
    std::vector<std::string> trace = Traceback_Lines(report);
    while (!trace.empty() && trace.front().empty()) trace.erase(trace.begin());
    std::string text;
    for (const std::string& line : Lines_Of(report))
      if (line != "!clear" && line != "!clear complete") text += line + "\n";
    while (!text.empty() && text[0] == '\n') text.erase(0, 1);
    while (text.size() > 1 && text.ends_with("\n\n")) text.pop_back();
    if (!kernel.cell.silent) publish_execution_error(ename, text, trace);
    // Built here: this xeus's create_error_reply exchanges ename and evalue.
    return nl::json{{"status", "error"}, {"ename", ename}, {"evalue", text}, {"traceback", trace}};
  }

  // Memory ran out outside the interpreter's cycle (the kernel's own texts, a message): the
  // output kept is given up for the store's exhaustion report.
  nl::json Exhausted_Reply() {
    std::string().swap(kernel.cell.out);
    std::string text;
    try {
      Report_Memory_Exhausted();
      text = kernel.cell.out;
      std::string().swap(kernel.cell.out);
      return Error_Reply("Memory", text);
    } catch (const std::bad_alloc&) {
      static const char* const Last = "!Error: Allocated data memory exhausted";
      return nl::json{{"status", "error"},
                      {"ename", "Memory"},
                      {"evalue", Last},
                      {"traceback", nl::json::array({Last})}};
    }
  }

  nl::json complete_request_impl(const std::string& code, int cursor_pos) override {
    size_t end = Byte_Offset(code, cursor_pos);
    size_t start = Word_Start(code, end);
    bool directive = start > 0 && code[start - 1] == '!';
    std::string prefix = code.substr(start, end - start);
    nl::json matches = nl::json::array();
    if (!In_String_Or_Comment(code, start))
      for (const std::string& w : Completions(directive))
        if (w.compare(0, prefix.size(), prefix) == 0) matches.push_back(w);
    return xeus::create_complete_reply(matches, Char_Offset(code, start), Char_Offset(code, end));
  }

  nl::json inspect_request_impl(const std::string& code, int cursor_pos, int) override {
    std::string name = Name_At(code, Byte_Offset(code, cursor_pos));
    std::string text = name.empty() ? "" : Inspect_Text(name) + Shown_Value(name);
    if (text.empty()) return xeus::create_inspect_reply(false);
    return xeus::create_inspect_reply(true, nl::json{{"text/plain", text}});
  }

  // A variable's value as the console prints it, its first lines only.
  static std::string Shown_Value(const std::string& name) {
    Name_Binding b = Binding_Of(name);
    if (b.kind == 0 || b.kind == Predef) return "";
    std::string kept;
    kept.swap(kernel.cell.out);
    bool shown = Print_Value_Of(name);
    std::string text;
    text.swap(kernel.cell.out);
    kernel.cell.out.swap(kept);
    if (!shown) return "";
    while (!text.empty() && text.back() == '\n') text.pop_back();
    constexpr size_t Most = 400;
    if (text.size() > Most) text = text.substr(0, Most) + " ...";
    return "value: " + text + "\n";
  }

  nl::json is_complete_request_impl(const std::string& code) override {
    std::string status = Completeness(code);
    return status == "incomplete" ? xeus::create_is_complete_reply(status, "")
                                  : xeus::create_is_complete_reply(status);
  }

  // The lexer is the Pygments plugin's (editors/pygments), the editor mode the one that the
  // kernelspec's kernel.js defines.
  nl::json kernel_info_request_impl() override {
    return xeus::create_info_reply(
        "5.3", "tavro-kernel", TAVRO_VERSION, "tavro", TAVRO_VERSION, "text/x-tavro", ".tvr",
        "tavro", "tavro", "", "TAVRO " TAVRO_VERSION ", a set-theoretic teaching language", false,
        nl::json::array(
            {{{"text", "TAVRO manual"}, {"url", "file://" TAVRO_MANUAL_DIR "/README.md"}}}));
  }

  void shutdown_request_impl() override {}

 public:
  Tavro_Interpreter() { kernel.interpreter = this; }
};

// xeus's own server with the control channel on a thread of its own, so that a request
// there is seen while a cell runs on the main thread. Between xeus and the sockets it
// answers what the kernel answers itself: interrupt_request (this xeus only acknowledges
// it), history_request, comm_open (no comm targets: closed at once, as ipykernel closes one
// to an unknown target), the requests aborted after an error; it counts the executions, and
// every message sent is given a date of one clock and texts of valid UTF-8.
class Kernel_Server : public xeus::xserver {
 public:
  explicit Kernel_Server(std::unique_ptr<xeus::xserver> server)
      : inner(std::move(server)), session(xeus::new_xguid().c_str()) {
    inner->register_shell_listener([this](xeus::xmessage m) { On_Shell(std::move(m)); });
    inner->register_control_listener([this](xeus::xmessage m) { On_Control(std::move(m)); });
    inner->register_stdin_listener(
        [this](xeus::xmessage m) { notify_stdin_listener(std::move(m)); });
    inner->register_internal_listener(
        [this](nl::json m) { return notify_internal_listener(std::move(m)); });
  }

 private:
  void On_Shell(xeus::xmessage request) {
    std::string type = request.header().value("msg_type", "");
    if (type == "execute_request") {
      const nl::json& c = request.content();
      Request r;
      r.msg_id = request.header().value("msg_id", "");
      r.silent = c.value("silent", false);
      r.stop_on_error = c.value("stop_on_error", true);
      {
        // The control thread's messages are fixed up too (Fixed).
        std::lock_guard<std::mutex> lock(request_lock);
        if (!r.silent && c.value("store_history", true)) {
          kernel.execution_count++;
          history.inputs.push_back(c.value("code", ""));
        }
        kernel.request = r;
      }
      notify_shell_listener(std::move(request));
      Answer_Waiting();
      // The reply and the idle status are on their way: zmq's threads send them while the
      // kernel waits a moment before it ends.
      if (kernel.exit_status >= 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        fflush(stdout);
        _exit(kernel.exit_status);
      }
    } else if (type == "history_request") {
      Answer(request, "history_reply", history.Reply(request.content()));
    } else if (type == "comm_open") {
      Publish(request, "comm_close",
              nl::json{{"comm_id", request.content().value("comm_id", "")},
                       {"data", nl::json::object()}});
      Answer(request, "", nullptr);
    } else {
      notify_shell_listener(std::move(request));
    }
  }

  void On_Control(xeus::xmessage request) {
    if (request.header().value("msg_type", "") != "interrupt_request") {
      notify_control_listener(std::move(request));
      return;
    }
    Interrupt_Cell();
    send_control(Reply_To(request, "interrupt_reply", nl::json{{"status", "ok"}}));
  }

  // After an error reply, the execute requests that were waiting when it was sent are
  // answered "aborted" unrun, as ipykernel does with stop_on_error; those that come later
  // run. The waiting ones are taken off the socket before the reply goes out, so that no
  // request sent after the client saw the error can be among them; they are answered
  // once the failed request's idle status is out.
  void Take_Waiting() {
    inner->abort_queue([this](xeus::xmessage m) { waiting.push_back(std::move(m)); }, 0);
  }
  void Answer_Waiting() {
    while (!waiting.empty()) {
      xeus::xmessage m = std::move(waiting.front());
      waiting.pop_front();
      if (m.header().value("msg_type", "") == "execute_request")
        Answer(m, "execute_reply", nl::json{{"status", "aborted"}});
      else On_Shell(std::move(m));
    }
  }

  xeus::xmessage Reply_To(const xeus::xmessage& request, const std::string& type,
                          nl::json content) {
    nl::json header = xeus::make_header(type, xeus::get_user_name(), session);
    return xeus::xmessage(request.identities(), std::move(header), request.header(),
                          nl::json::object(), std::move(content), xeus::buffer_sequence());
  }
  void Publish(const xeus::xmessage& request, const std::string& type, nl::json content) {
    nl::json header = xeus::make_header(type, xeus::get_user_name(), session);
    publish(xeus::xpub_message(type, std::move(header), request.header(), nl::json::object(),
                               std::move(content), xeus::buffer_sequence()),
            xeus::channel::SHELL);
  }
  // A request answered here: busy, the reply (none when type is ""), idle.
  void Answer(const xeus::xmessage& request, const std::string& type, nl::json content) {
    Publish(request, "status", nl::json{{"execution_state", "busy"}});
    if (!type.empty()) send_shell(Reply_To(request, type, std::move(content)));
    Publish(request, "status", nl::json{{"execution_state", "idle"}});
  }

  // Every message on its way out.
  struct Parts {
    nl::json header, parent, metadata, content;
  };
  Parts Fixed(const xeus::xmessage_base& m) {
    Parts p{m.header(), m.parent_header(), m.metadata(), m.content()};
    p.header["date"] = Iso_Now();
    std::string type = p.header.value("msg_type", "");
    std::lock_guard<std::mutex> lock(request_lock);
    bool of_request = p.parent.value("msg_id", "") == kernel.request.msg_id;
    if (of_request && p.content.is_object() && p.content.contains("execution_count"))
      p.content["execution_count"] = kernel.execution_count;
    if (type == "shutdown_reply" && p.content.is_object()) p.content["status"] = "ok";
    Make_Utf8(p.content);
    Make_Utf8(p.metadata);
    return p;
  }
  // An error reply to the running request, which asks for the waiting ones to be aborted.
  bool Stops_The_Queue(const xeus::xmessage& m) {
    std::lock_guard<std::mutex> lock(request_lock);
    return m.header().value("msg_type", "") == "execute_reply" &&
           m.parent_header().value("msg_id", "") == kernel.request.msg_id &&
           m.content().value("status", "") == "error" && kernel.request.stop_on_error &&
           !kernel.request.silent;
  }
  xeus::xmessage Fixed_Message(xeus::xmessage m) {
    Parts p = Fixed(m);
    return xeus::xmessage(m.identities(), std::move(p.header), std::move(p.parent),
                          std::move(p.metadata), std::move(p.content), std::move(m).buffers());
  }

  xeus::xcontrol_messenger& get_control_messenger_impl() override {
    return inner->get_control_messenger();
  }
  void send_shell_impl(xeus::xmessage m) override {
    xeus::xmessage fixed = Fixed_Message(std::move(m));
    if (Stops_The_Queue(fixed)) Take_Waiting();
    inner->send_shell(std::move(fixed));
  }
  void send_control_impl(xeus::xmessage m) override {
    inner->send_control(Fixed_Message(std::move(m)));
  }
  void send_stdin_impl(xeus::xmessage m) override {
    inner->send_stdin(Fixed_Message(std::move(m)));
  }
  void publish_impl(xeus::xpub_message m, xeus::channel c) override {
    Parts p = Fixed(m);
    inner->publish(
        xeus::xpub_message(m.topic(), std::move(p.header), std::move(p.parent),
                           std::move(p.metadata), std::move(p.content), std::move(m).buffers()),
        c);
  }
  void start_impl(xeus::xpub_message m) override { inner->start(std::move(m)); }
  // xeus's own abort answers "error": the queue is aborted above instead.
  void abort_queue_impl(const listener&, long) override {}
  void stop_impl() override { inner->stop(); }
  void update_config_impl(xeus::xconfiguration& config) const override {
    inner->update_config(config);
  }

  std::unique_ptr<xeus::xserver> inner;
  std::string session;
  History history;
  std::mutex request_lock;  // kernel.request and the count, read by every thread that sends
  std::deque<xeus::xmessage> waiting;  // taken off the socket by an error reply (Take_Waiting)
};

std::unique_ptr<xeus::xserver> Make_Server(xeus::xcontext& context,
                                           const xeus::xconfiguration& config,
                                           nl::json::error_handler_t eh) {
  return std::make_unique<Kernel_Server>(xeus::make_xserver_shell_main(context, config, eh));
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

// xeus writes its banner on the standard error more than once: lines that repeat the first
// banner are dropped, every other line is passed on whole.
class Banner_Filter : public std::streambuf {
 public:
  explicit Banner_Filter(std::ostream& stream) : stream(stream), out(stream.rdbuf(this)) {}
  ~Banner_Filter() override {
    sync();
    stream.rdbuf(out);
  }

 private:
  int overflow(int c) override {
    if (c == EOF) return 0;
    line += static_cast<char>(c);
    if (c == '\n') sync();
    return c;
  }
  int sync() override {
    if (line.empty()) return 0;
    bool banner = line.starts_with("Run with XEUS");
    if (!banner || !banner_seen) out->sputn(line.data(), static_cast<std::streamsize>(line.size()));
    banner_seen = banner_seen || banner;
    line.clear();
    return out->pubsync();
  }
  std::ostream& stream;
  std::streambuf* out;
  std::string line;
  static inline bool banner_seen = false;
};

// The kernel ends with the process that started it, as ipykernel's parent poller has it:
// when its parent changes (the parent died and the kernel was handed to another), or when
// the process named by JPY_PARENT_PID is gone.
void Watch_Parent() {
  pid_t parent = getppid();
  const char* named = getenv("JPY_PARENT_PID");
  pid_t jpy_parent = named ? static_cast<pid_t>(atol(named)) : 0;
  std::thread([parent, jpy_parent] {
    for (;;) {
      std::this_thread::sleep_for(std::chrono::seconds(1));
      bool gone =
          getppid() != parent || (jpy_parent > 1 && kill(jpy_parent, 0) != 0 && errno == ESRCH);
      if (gone) _exit(0);
    }
  }).detach();
}

void Usage(FILE* f) {
  fputs(
      "Usage: tavro-kernel [--memory-limit N] -f CONNECTION_FILE\n"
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
      "  --memory-limit N   the most the memory limit (!memory) may be raised to, in bytes\n"
      "                     (also the environment variable TAVRO_MEMORY_LIMIT)\n"
      "  -h, --help         show this help and exit\n"
      "  -v, --version      show the version and exit\n",
      f);
}

}  // namespace

int main(int argc, char** argv) {
  std::string connection;
  const char* memory_limit = getenv("TAVRO_MEMORY_LIMIT");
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
    if (!strcmp(a, "--memory-limit") && i + 1 < argc) {
      memory_limit = argv[++i];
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
  host.warning = Warning;
  Surface_Install(640, 480);
  Set_Arguments(argv[0], 0, nullptr, nullptr);
  Install_Predefined();
  Init_TAVRO();
  Start_Graph();
  if (memory_limit && *memory_limit) {
    char* end = nullptr;
    long bytes = strtol(memory_limit, &end, 10);
    if (bytes <= 0 || *end) {
      fprintf(stderr, "tavro-kernel: the memory limit '%s' is not a number of bytes\n",
              memory_limit);
      return 2;
    }
    Limit_Memory(bytes);
  }

  // Held before xeus starts its threads, which keep the mask; a cell takes it back. The
  // cells run on this thread (the shell channel's).
  Mask_Interrupts(SIG_BLOCK, nullptr);
  Watch_Parent();
  kernel.cell_thread = pthread_self();
  Banner_Filter errors(std::cerr), logs(std::clog);
  xeus::xconfiguration config = xeus::load_configuration(connection);
  auto context = xeus::make_context<zmq::context_t>();
  auto interpreter = std::make_unique<Tavro_Interpreter>();
  xeus::register_interpreter(interpreter.get());  // for blocking_input_request
  xeus::xkernel k(config, xeus::get_user_name(), std::move(context), std::move(interpreter),
                  Make_Server);
  k.start();
  return 0;
}
