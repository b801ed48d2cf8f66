// SPDX-License-Identifier: GPL-3.0-or-later
// The value printer: the line buffer with its line breaking (show, mcFlush), the printed
// form of every kind (mcPrint) and formatted printing (mcPrintF). Nothing allocates while
// printing except the sorted copy of a set, which lives in a stack slot.
#include "mc_io.h"

#include <cmath>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>

#include "../common/check.h"
#include "../common/errors.h"
#include "../common/hooks.h"
#include "../common/stack.h"
#include "../common/switches.h"
#include "../data/filetab.h"
#include "../data/manager.h"
#include "../data/micro.h"
#include "../data/mp.h"
#include "../data/sort.h"
#include "../data/symbol.h"

// Turns values into text along two paths. Print_Kind picks the form of a value and recurses
// through mcPrint. Its pieces go to show, which collects them in the one shared line buffer until
// Break_Line writes out the front part or mcFlush ends the line. Formatted printing starts at
// mcPrintF, which pads each scalar to its field and hands the text to mcEfwrite, or a big number
// to mpPrint, without building a line through show. Both paths count their depth in print_nesting,
// and out_col and depth must be changed together with the buffer's contents.
Printer_State printer;

// Takes a length because the line buffer carries no terminating zero.
static void Write_Out(const char* s, int n, FILE* f) {
  if (f == stdout) {
    for (int i = 0; i < n; i++) mcputc(s[i]);
  } else {
    fwrite(s, 1, static_cast<size_t>(n), f);
  }
}

// ---------------------------------------------------------------------------------------
// Line breaking

// The last of the shallowest spaces after the indentation, or -1; *in_quotes tells where
// the scan ended.
static int Find_Break(bool* in_quotes) {
  // The scan starts after the indentation, so its spaces cannot be chosen. With depth 0 and the
  // buffer [1, [2, 3], 4] the spaces lie at 3, 7 and 11, at levels 1, 2 and 1. The one at 7 is
  // deeper than the best so far and is passed over, and 11 is returned.
  int d = printer.depth, best = -1, best_d = 0;
  bool inq = false;
  for (int i = printer.depth; i < printer.out_col; i++) {
    char c = printer.buffer[i];
    // Spaces and brackets inside a string do not count. A quote character within a string is
    // printed as \q, so a plain quote here begins or ends one.
    if (inq) {
      if (c == '"') inq = false;
      continue;
    }
    if (c == '[' || c == '{') d++;
    else if (c == ']' || c == '}') d--;
    else if (c == '"') inq = true;
    else if (c == ' ') {
      if (best < 0 || d <= best_d) {
        best = i;
        best_d = d;
      }
      // The first space outside the level on which the line began has just become the best, being
      // shallower than those before it. Stopping here leaves the text after it for the next line.
      if (d < printer.depth) break;
    }
  }
  *in_quotes = inq;
  return best;
}

static void Append(const char* s) {
  while (*s) printer.buffer[printer.out_col++] = *s++;
}

// Writes the buffer up to the chosen space and keeps the rest as the start of the next line,
// indented by the nesting level at the break.
static void Break_Line(FILE* f) {
  // With a line length of 75 the limit is 56.25, so a depth of 57 is reported. The flush comes
  // first: it puts out what was built and sets depth and out_col back to 0.
  if (printer.depth > 0.75 * printer.Max_Out_Line) {
    mcFlush(f);
    Report("Error", "Nesting too deep for pretty printer.");
  }
  bool inq;
  int bp = Find_Break(&inq);
  // Without a usable space one is made. An open string is closed and continued with + on the next
  // line, and other text gets a backslash before the break. Both insertions hold a space outside
  // quotes, so the second search finds one. They may exceed the line length, which the spare room
  // at the buffer's end allows for.
  if (bp < 0) {
    Append(inq ? "\" +\"" : "\\ ");
    bp = Find_Break(&inq);
    tv_assert(bp >= 0);
  }
  New_Line();
  Write_Out(printer.buffer, bp, f);
  // Recounts the level at the break, skipping strings as Find_Break does. For [1, [2, 3], 4]
  // broken at 11 it goes 1, 2, 1, so the next line starts with one space and then 4].
  int d = printer.depth;
  inq = false;
  for (int i = printer.depth; i < bp; i++) {
    char c = printer.buffer[i];
    if (inq) inq = c != '"';
    else if (c == '"') inq = true;
    else if (c == '[' || c == '{') d++;
    else if (c == ']' || c == '}') d--;
  }
  Write_Out("\n", 1, f);
  printer.depth = static_cast<int16_t>(d < 0 ? 0 : d);
  // The space at bp is dropped, hence the 1.
  int rest = printer.out_col - bp - 1;
  // Source and target can overlap, so this must be memmove. The new depth is at most bp, since
  // each character before bp adds at most one level, and the text therefore moves to the left.
  memmove(printer.buffer + printer.depth, printer.buffer + bp + 1, static_cast<size_t>(rest));
  memset(printer.buffer, ' ', static_cast<size_t>(printer.depth));
  printer.out_col = static_cast<int16_t>(printer.depth + rest);
}

void show(const char* text, FILE* f) {
  // The line is broken only when another character is waiting, so a line of exactly Max_Out_Line
  // characters stays whole until then. The loop repeats because the part kept after a break can
  // still be too long.
  for (const char* t = text; *t;) {
    while (printer.out_col >= printer.Max_Out_Line) Break_Line(f);
    // From a backslash on, the rest of the text goes in without a length check, so a caller must
    // pass each escape as a short text of its own, as Print_String does.
    if (*t == '\\') {
      // An escape is never split across lines.
      while (*t) printer.buffer[printer.out_col++] = *t++;
    } else {
      printer.buffer[printer.out_col++] = *t++;
    }
    tv_assert(printer.out_col <= Line_Buffer);
  }
}

// An empty buffer still gives a line with just the semicolon.
void mcFlush(FILE* f) {
  New_Line();
  Write_Out(printer.buffer, printer.out_col, f);
  Write_Out(";\n", 2, f);
  printer.depth = 0;
  printer.out_col = 0;
  fflush(f);
}

int16_t mcSetPrecision(int16_t n) {
  int16_t old = printer.r_prec;
  printer.r_prec = n;
  return old;
}

void mcDropLine() { printer.out_col = 0; }

int16_t mcSetMaxLine(int32_t n) {
  // Tested on the 32-bit argument before it is narrowed: 65546 would become 10 as a 16-bit value.
  // The upper limit keeps a full line within Line_Buffer. Report does not return, so a rejected
  // length leaves the old one in force.
  if (n > 200) Report("Error", "Max line too long");
  if (n < 10) Report("Error", "Max line too short");
  int16_t old = printer.Max_Out_Line;
  printer.Max_Out_Line = static_cast<int16_t>(n);
  return old;
}

// ---------------------------------------------------------------------------------------
// Printed forms

static void Show_Fmt(FILE* f, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
// For short pieces only: anything past 63 characters is cut off.
static void Show_Fmt(FILE* f, const char* fmt, ...) {
  char tmp[64];
  va_list ap;
  va_start(ap, fmt);
  vsnprintf(tmp, sizeof tmp, fmt, ap);
  va_end(ap);
  show(tmp, f);
}

// Each character or escape is shown as a separate piece, which lets a long string break between
// any two of them. The text ends at the first zero byte.
static void Print_String(IPtr v, FILE* f) {
  show("\"", f);
  for (const char* s = Str_Val(v); *s; s++) {
    unsigned char c = static_cast<unsigned char>(*s);
    char piece[8];
    switch (c) {
      // Find_Break and Break_Line rely on this form: a bare quote would look to them like the end
      // of the string.
      case '"': show("\\q", f); continue;
      case '\\': show("\\\\", f); continue;
      case '\b': show("\\b", f); continue;
      case '\t': show("\\t", f); continue;
      case '\n': show("\\n", f); continue;
      case '\f': show("\\f", f); continue;
      case '\r': show("\\r", f); continue;
      default: break;
    }
    if (c >= 32 && c <= 126) {
      piece[0] = static_cast<char>(c);
      piece[1] = 0;
    } else {
      // Three octal digits from the unsigned byte, so 233 prints as \351 and not as a negative
      // number.
      snprintf(piece, sizeof piece, "\\%03o", c);
    }
    show(piece, f);
  }
  show("\"", f);
}

// A real in "%.*f" or "%.*e" form, of any length.
static std::string Real_Text(bool expo, int prec, double x) {
  const char* fmt = expo ? "%.*e" : "%.*f";
  // The first call only measures, as a large real in fixed form can take hundreds of digits. The
  // extra byte holds the terminating zero and is removed again by the resize.
  int n = snprintf(nullptr, 0, fmt, prec, x);
  std::string s(static_cast<size_t>(n) + 1, 0);
  snprintf(s.data(), s.size(), fmt, prec, x);
  s.resize(static_cast<size_t>(n));
  return s;
}

// The text of a real under r_prec, for mcPrint.
static void Print_Real(double x, FILE* f) {
  double a = std::fabs(x);
  int p = printer.r_prec, m = std::abs(p);
  // With r_prec 3, 0.5 prints as 0.500, while 1234567 is outside the fixed range and prints as
  // 1.235e+06. A negative r_prec forces the exponent form, with its absolute value as the digit
  // count.
  bool fixed = p >= 0 && ((0.001 <= a && a < 1000000) || a == 0);
  show(Real_Text(!fixed, m, x).c_str(), f);
}

static bool Closed(IPtr v) { return File_Stream(B(v)->file.file_value) == nullptr; }

static std::string File_Text(IPtr v) {
  if (Closed(v)) return "!Closed File!";
  char tmp[64];
  snprintf(tmp, sizeof tmp, "!File(%c:%lx)!", B(v)->file.file_mode,
           static_cast<unsigned long>(B(v)->file.file_value));
  return tmp;
}

static void Print_Func(IPtr v, FILE* f, int verbose) {
  IPtr over = B(v)->close.cl_override;
  int cnt = B(v)->close.cl_cnt;
  // Nil and the empty hash tree both mean that nothing is overridden.
  bool modified = over != Nil && over != NilHT;
  if (!modified) {
    Show_Fmt(f, "!func(%d)!", cnt);
  } else if (verbose) {
    show("{", f);
    Seq_Print(over, f, 0, verbose);
    Show_Fmt(f, " then !func(%d)!}", cnt);
  } else {
    Show_Fmt(f, "{Modified:!func(%d)!}", cnt);
  }
}

static void Print_Ref(IPtr v, FILE* f, int verbose) {
  IPtr assoc = B(v)->ref.var_assoc;
  show(assoc != Nil ? Id_String(B(assoc)->assoc.var_index) : "", f);
  // Selectors print in chain order: sel_is 2 gives braces, 3 a range and other values a plain
  // index. A range from 2 to 5 prints as (2..5), and one whose upper index is Nil as (2..).
  for (IPtr s = B(v)->ref.sel_list; s != Nil && Kind(s) == Sel; s = B(s)->sel.sel_next) {
    int is = B(s)->sel.sel_is;
    show(is == 2 ? "{" : "(", f);
    if (B(s)->sel.at_index != Nil) mcPrint(B(s)->sel.at_index, f, verbose);
    if (is == 3) {
      show("..", f);
      if (B(s)->sel.to_index != Nil) mcPrint(B(s)->sel.to_index, f, verbose);
    }
    show(is == 2 ? "}" : ")", f);
  }
}

static void Print_Array(IPtr v, FILE* f, int verbose) {
  bool set = Kind(v) == Set_Array;
  show(set ? "{" : "[", f);
  int32_t n = Array_Len(v);
  for (int32_t i = 0; i < n; i++) {
    if (i) show(", ", f);
    mcPrint(B(v)->array.data[i], f, verbose);
  }
  show(set ? "}" : "]", f);
}

static void Print_Pair(IPtr left, IPtr right, FILE* f, int verbose) {
  show("[", f);
  mcPrint(left, f, verbose);
  show(" ", f);
  mcPrint(right, f, verbose);
  show("]", f);
}

static void Print_Kind(IPtr v, FILE* f, int verbose) {
  switch (Kind(v)) {
    case Atom: Show_Fmt(f, "!%d!", Atom_Serial(v)); break;
    case Boolean: show(B(v)->boolean.boolean_value ? "true" : "false", f); break;
    case Integer: Show_Fmt(f, "%d", Int_Val(v)); break;
    case Bignum: mpPrint(v, f, 1, 0, 0); break;
    case Rational:
      mpPrint(B(v)->rat.numV, f, 1, 0, 0);
      show("/", f);
      mpPrint(B(v)->rat.denV, f, 1, 0, 0);
      break;
    case Real: Print_Real(B(v)->real.real_value, f); break;
    case String: Print_String(v, f); break;
    case Undef: show("OM", f); break;
    case Set:
      // This branch is taken before verbose is looked at, so the brief !Set! appears only when
      // setrandom is on.
      if (!switches.setrandom) {
        mcPrintOrdered(v, f, verbose);
        break;
      }
      show("{", f);
      if (verbose) Seq_Print(B(v)->set.set_value, f, 0, verbose);
      else show("!Set!", f);
      show("}", f);
      break;
    case Tuple:
      // The origin is shown only where it differs from the current default: origin 5 under a
      // default of 1 gives 5@[...].
      if (B(v)->tuple.tuple_origin != store.def_orig)
        Show_Fmt(f, "%ld@", (long)B(v)->tuple.tuple_origin);
      show("[", f);
      if (verbose) Seq_Print(B(v)->tuple.tuple_value, f, 1, verbose);
      else show("!Tuple!", f);
      show("]", f);
      break;
    case List:
      if (verbose) Seq_Print(v, f, 1, verbose);
      else show("!List!", f);
      break;
    case Set_Array:
    case Tuple_Array: Print_Array(v, f, verbose); break;
    case Func: Print_Func(v, f, verbose); break;
    case Predef: Show_Fmt(f, "!predef(%s)!", hooks.predefined_name(B(v)->pd.pd_name)); break;
    case Ref: Print_Ref(v, f, verbose); break;
    case File: show(File_Text(v).c_str(), f); break;
    case Tree:
      // The empty tree is tested first, in both modes. This also ends the recursion of Print_Pair
      // through the subtrees.
      if (v == NilT) show("@", f);
      else if (!verbose) show("!Tree!", f);
      else Print_Pair(B(v)->tree.tleft, B(v)->tree.tright, f, verbose);
      break;
    case HTree:
      if (v == NilHT) show("@", f);
      else if (!verbose) show("!HTree!", f);
      else {
        Show_Fmt(f, "*%d,%ld*", B(v)->htree.hmax, (long)B(v)->htree.hlen);
        Print_Pair(B(v)->htree.htleft, B(v)->htree.htright, f, verbose);
      }
      break;
    default:
      Show_Fmt(f, "type = %d", Kind(v));
      // Flushed before the report, because the Print_Level of mcPrint discards the buffered line
      // when the exception passes through it.
      mcFlush(f);
      Report("Error", "Bad arg to mcPrint");
  }
}

namespace {
// One level of nested printing. When a report abandons the statement, the half-built line
// goes with it (drop_line): it must not lead the next output.
struct Print_Level {
  // The number of exceptions in flight at entry. A higher number in the destructor means that this
  // level is being left by a new one, even if printing began during another's unwinding.
  const int unwinding = std::uncaught_exceptions();
  // True from mcPrint, which builds the buffered line. False from mcPrintF, which leaves a line
  // begun by show in place.
  const bool drop_line;
  explicit Print_Level(bool drop) : drop_line(drop) { printer.print_nesting++; }
  ~Print_Level() {
    printer.print_nesting--;
    if (drop_line && std::uncaught_exceptions() > unwinding) printer.out_col = printer.depth = 0;
  }
  Print_Level(const Print_Level&) = delete;
  Print_Level& operator=(const Print_Level&) = delete;
};
}  // namespace

void mcPrint(IPtr v, FILE* f, int verbose) {
  // Two separate limits: the nesting of values, and the slots left on the value stack, of which
  // some stay free for the frames that printing pushes below. Both are tested before anything is
  // counted or pushed.
  if (printer.print_nesting >= nesting_limits.print || stack.Top >= stack.AStack + AStack_Size - 8)
    Report("Error", "Stack Overflow");
  Walk_Step();
  Print_Level level(true);
  Slot_Frame frame;
  *Push_Slot() = v;
  Print_Kind(v, f, verbose);
}

void Seq_Print(IPtr c, FILE* f, int ordered, int verbose) {
  Slot_Frame frame;
  // One slot keeps the container referenced during the walk, the other holds the walk's state,
  // which mcNext advances. An empty container prints nothing. The space after each comma is where
  // Break_Line can later divide the line.
  IPtr* hold = Push_Slot();
  IPtr* work = Push_Slot();
  *hold = c;
  *work = mcStart(c);
  IPtr x;
  for (bool first = true; mcNext(&x, work, ordered); first = false) {
    if (!first) show(", ", f);
    mcPrint(x, f, verbose);
  }
}

// The slot protects v while PrintCopy allocates and then takes the copy. With setrandom off the
// copy must not be a Set itself, or Print_Kind would come straight back here.
void mcPrintOrdered(IPtr v, FILE* f, int verbose) {
  Slot_Frame frame;
  IPtr* copy = Push_Slot();
  *copy = v;
  *copy = PrintCopy(*copy);
  Print_Kind(*copy, f, verbose);
}

// ---------------------------------------------------------------------------------------
// Formatted printing

static void Emit(const std::string& text, FILE* f) { mcEfwrite(text.data(), text.size(), f); }

// Aligns to the right: 42 in width 5 gets three leading spaces. A text longer than the width is
// kept whole.
static std::string Padded(const std::string& s, int w) {
  if (static_cast<int>(s.size()) >= w) return s;
  return std::string(static_cast<size_t>(w) - s.size(), ' ') + s;
}

struct Field {
  // The minimum width, and a precision that means digits after the point for a real but the length
  // of a piece for a string.
  int w, p;
  bool expo;
};

// Widths beyond this would only flood the console.
constexpr int Max_Field = 32767;

// Starts from defaults by the kind of x, which the format then overrides. OM or an undefined
// format leaves them as they are.
static Field Field_Of(IPtr x, IPtr format) {
  Field fd{10, 5, false};
  switch (Kind(x)) {
    case Bignum: case Rational: fd = {10, 50, false}; break;
    case Real: fd = {20, 5, false}; break;
    case String: fd = {0, printer.Max_Out_Line, false}; break;
    default: break;
  }
  if (Kind(format) == Integer) {
    int n = Int_Val(format);
    fd.w = std::abs(n);
    fd.expo = n < 0;
  } else if (Kind(format) == Real) {
    double r = B(format)->real.real_value;
    fd.expo = r < 0;
    r = std::fabs(r);
    // Limited before the conversion, since a double outside the range of int has no defined result
    // there.
    if (r > Max_Field) r = Max_Field;
    fd.w = static_cast<int>(r);
    // The fraction gives the precision in hundredths: 12.03 means width 12 and precision 3, 12.2
    // precision 20. The added 0.005 makes up for fractions stored slightly too low, which
    // truncation would turn into one less.
    fd.p = static_cast<int>((r - fd.w + 0.005) * 100);
  } else if (format != OM && Kind(format) != Undef) {
    BAD_FORMAT(format, x);
  }
  return fd;
}

static void PrintF_String(IPtr x, Field fd, FILE* f) {
  std::string s = Str_Val(x);
  size_t at = 0;
  if (fd.p > 0) {
    size_t p = static_cast<size_t>(fd.p);
    for (; s.size() - at > p; at += p) Emit(Padded(s.substr(at, p) + "\\", fd.w) + "\n", f);
  }
  Emit(Padded(s.substr(at), fd.w), f);
}

static void PrintF_Scalar(IPtr x, IPtr format, FILE* f) {
  Field fd = Field_Of(x, format);
  char tmp[400];
  switch (Kind(x)) {
    case Integer: Emit(Padded(std::to_string(Int_Val(x)), fd.w), f); return;
    case Real: Emit(Padded(Real_Text(fd.expo, fd.p, B(x)->real.real_value), fd.w), f); return;
    case Bignum: mpPrint(x, f, 0, fd.w, fd.p); return;
    case Rational:
      mpPrint(B(x)->rat.numV, f, 0, fd.w, fd.p);
      Emit("/", f);
      mpPrint(B(x)->rat.denV, f, 0, fd.w, fd.p);
      return;
    case String: PrintF_String(x, fd, f); return;
    case Atom: snprintf(tmp, sizeof tmp, "!%d!", Atom_Serial(x)); break;
    case Boolean:
      snprintf(tmp, sizeof tmp, "%s", B(x)->boolean.boolean_value ? "true" : "false");
      break;
    case Undef: snprintf(tmp, sizeof tmp, "OM"); break;
    case Func: {
      IPtr over = B(x)->close.cl_override;
      bool modified = over != Nil && over != NilHT;
      snprintf(tmp, sizeof tmp, "!%sfunc(%d)!", modified ? "modified:" : "", B(x)->close.cl_cnt);
      break;
    }
    case Predef:
      snprintf(tmp, sizeof tmp, "!predef(%s)!", hooks.predefined_name(B(x)->pd.pd_name));
      break;
    case File: snprintf(tmp, sizeof tmp, "%s", File_Text(x).c_str()); break;
    default: tv_assert(!"a printable kind for printf"); return;
  }
  Emit(Padded(tmp, fd.w), f);
}

// Elements of a set or tuple against a tuple of formats used cyclically.
static void PrintF_Cyclic(IPtr x, IPtr format, IPtr* elems, int ordered, FILE* f) {
  // Belongs to the caller's Slot_Frame, which releases it.
  IPtr* fwork = Push_Slot();
  IPtr e, c;
  bool have = mcNext(&e, elems, ordered);
  // Each round restarts the formats. Strings are written as they are and use up no element, other
  // formats take one each. Elements 1 and 2 with the formats 3 and "," give "  1,  2": once the
  // elements run out, the strings left over are not written. An empty collection writes nothing.
  while (have) {
    *fwork = mcStart(B(format)->tuple.tuple_value);
    bool printed = false;
    while (have && mcNext(&c, fwork, 1)) {
      if (Kind(c) == String) {
        Emit(Str_Val(c), f);
        continue;
      }
      mcPrintF(e, c, f);
      printed = true;
      have = mcNext(&e, elems, ordered);
    }
    // A round that used no element would repeat forever, as with an empty format tuple or one of
    // strings only.
    if (!printed && have) BAD_FORMAT(format, x);
  }
}

static void PrintF_Collection(IPtr x, IPtr format, FILE* f) {
  int kf = Kind(format);
  // A single format applies to each element in turn, nested collections included. No brackets or
  // commas are added, so [1, 2] with format 3 gives "  1  2".
  bool each = kf == Integer || kf == Real || format == OM || kf == Undef;
  if (!each && kf != Tuple) BAD_FORMAT(format, x);
  Slot_Frame frame;
  IPtr* hold = Push_Slot();
  IPtr* elems = Push_Slot();
  *hold = format;
  bool is_set = Kind(x) == Set;
  *elems = mcStart(is_set ? B(x)->set.set_value : B(x)->tuple.tuple_value);
  int ordered = is_set ? !switches.setrandom : 1;
  IPtr e;
  if (each) {
    while (mcNext(&e, elems, ordered)) mcPrintF(e, format, f);
  } else {
    PrintF_Cyclic(x, format, elems, ordered, f);
  }
}

void mcPrintF(IPtr x, IPtr format, FILE* f) {
  if (printer.print_nesting >= nesting_limits.print || stack.Top >= stack.AStack + AStack_Size - 8)
    Report("Error", "Stack Overflow");
  Slot_Frame frame;
  *Push_Slot() = x;
  *Push_Slot() = format;
  Print_Level level(false);
  switch (Kind(x)) {
    case Set:
    case Tuple: PrintF_Collection(x, format, f); break;
    default: PrintF_Scalar(x, format, f); break;
  }
}
