// SPDX-License-Identifier: GPL-3.0-or-later
// The print, printf, read and readf statements: the console or an open file for output,
// the console or a file opened for reading for input. The items themselves are read by
// the driver's input readers (through the hooks); a file keeps its lookahead and its end
// flag in its block.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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
#include "arith.h"
#include "instr.h"
#include "mc_io.h"
#include "op_aux.h"

namespace {

[[noreturn]] void Bad_Stream(const char* text, IPtr d) {
  mcPutString(text);
  mcPrint(d, stdout, switches.verbose);
  mcFlush(stdout);
  Jump_Err_Ret();
}

FILE* Out_Stream(IPtr d) {
  if (d == Nil) return stdout;
  if (Kind(d) == File && B(d)->file.file_mode != 'r') {
    if (FILE* f = File_Stream(B(d)->file.file_value)) return f;
  }
  Bad_Stream("Can't write to: ", d);
}

// The input of a read: null for the console. The console's own stream ("CONSOLE" opened
// for reading) is read as the console, through the host, so that its lines stay in order.
FILE* In_Stream(IPtr d) {
  if (d == Nil) return nullptr;
  if (Kind(d) == File && B(d)->file.file_mode == 'r') {
    if (FILE* f = File_Stream(B(d)->file.file_value)) return f == stdin ? nullptr : f;
  }
  Bad_Stream("Can't read from: ", d);
}

// file_last holds a character in 8 bits; the end of input is never kept (it reads again).
int Last_Of(IPtr d) { return static_cast<unsigned char>(B(d)->file.file_last); }
void Keep_Last(IPtr d, int c) { B(d)->file.file_last = static_cast<C_Instr>(c < 0 ? 0 : c); }

// A write of the statement that failed is reported (what stays in the stream's buffer is
// written later: a failure then is reported by close, the collector or the end).
void Check_Written(IPtr d, FILE* f) {
  if (f == stdout) return;
  if (int error = File_Error(f)) Write_Failed(File_Name(B(d)->file.file_value).c_str(), error);
}

}  // namespace

void opPrint() {
  FILE* f = Out_Stream(Opnd(0));
  for (IPtr l = Opnd(1); l != Nil; l = B(l)->list.next) {
    mcPrint(B(l)->list.info, f, 1);
    mcFlush(f);
  }
  Check_Written(Opnd(0), f);
  stack.Top -= 2;
}

void opPrintF() {
  FILE* f = Out_Stream(Opnd(0));
  for (IPtr l = Opnd(1); l != Nil; l = B(B(l)->list.next)->list.next) {
    IPtr fmt = B(B(l)->list.next)->list.info;  // OM past the end of the list
    mcPrintF(B(l)->list.info, fmt, f);
    if (B(l)->list.next == Nil) break;
  }
  if (f == stdout) fflush(stdout);
  Check_Written(Opnd(0), f);
  stack.Top -= 2;
}

void opRead() {
  IPtr d = Opnd(0);
  bool from_file = In_Stream(d) != nullptr;
  hooks.end_read(false);
  IPtr tree = B(Opnd(1))->tuple.tuple_value;
  int32_t n = tree == NilT ? 0 : mcTLen(tree);
  for (int32_t i = 0; i < n; i++) {
    // The input just read may have closed the file.
    FILE* f = In_Stream(d);
    int16_t last = static_cast<int16_t>(f ? Last_Of(d) : 0);
    hooks.read_value(f, &last);
    if (f) Keep_Last(d, last);
    mcAssign(mcAccess(B(Opnd(2))->tuple.tuple_value, i), *stack.Top);
    stack.Top--;
  }
  if (hooks.end_read(false) && from_file) B(d)->file.file_eof = 1;
  stack.Top -= 2;
}

// The targets alternate place and format. The rest of a console line after the items is
// left to the scanner, which runs it as the next statements.
void opReadF() {
  IPtr d = Opnd(0);
  bool from_file = In_Stream(d) != nullptr;
  hooks.end_read(false);
  IPtr tree = B(Opnd(1))->tuple.tuple_value;
  int32_t n = tree == NilT ? 0 : mcTLen(tree);
  for (int32_t i = 0; i < n; i += 2) {
    FILE* f = In_Stream(d);
    IPtr format = i + 1 < n ? mcAccess(tree, i + 1) : OM;
    int c = hooks.readf_item(mcAccess(tree, i), format, f, f ? Last_Of(d) : 0);
    if (f) Keep_Last(d, c);
  }
  if (hooks.end_read(true) && from_file) B(d)->file.file_eof = 1;
  stack.Top -= 2;
}
