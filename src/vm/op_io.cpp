// The print, printf, read and readf statements: the console and open files for output,
// the console for input.
#include <cstdio>
#include <cstring>
#include <string>

#include "../common/check.h"
#include "../common/errors.h"
#include "../data/filetab.h"
#include "../data/manager.h"
#include "../data/micro.h"
#include "../front/interp.h"
#include "instr.h"
#include "mc_io.h"
#include "op_aux.h"

namespace {

[[noreturn]] void Bad_Stream(const char* text, IPtr d) {
  mcPutString(text);
  mcPrint(d, stdout, verbose);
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


}  // namespace

void opPrint() {
  FILE* f = Out_Stream(Opnd(0));
  for (IPtr l = Opnd(1); l != Nil; l = B(l)->list.next) {
    mcPrint(B(l)->list.info, f, 1);
    mcFlush(f);
  }
  Top -= 2;
}

void opPrintF() {
  FILE* f = Out_Stream(Opnd(0));
  for (IPtr l = Opnd(1); l != Nil; l = B(B(l)->list.next)->list.next) {
    IPtr fmt = B(B(l)->list.next)->list.info;  // OM past the end of the list
    mcPrintF(B(l)->list.info, fmt, f);
    if (B(l)->list.next == Nil) break;
  }
  if (f == stdout) fflush(stdout);
  Top -= 2;
}

void opRead() {
  if (Opnd(0) != Nil) Bad_Stream("Can't read from: ", Opnd(0));
  IPtr targets = Opnd(1);
  IPtr tree = B(targets)->tuple.tuple_value;
  int32_t n = tree == NilT ? 0 : mcTLen(tree);
  for (int32_t i = 0; i < n; i++) {
    reading = 1;
    Executing = 0;
    int16_t last = 0;
    ReadExecute("?", 1, nullptr, &last);
    Executing = 0;
    reading = 0;
    mcAssign(mcAccess(B(Opnd(2))->tuple.tuple_value, i), *Top);
    Top--;
  }
  Top -= 2;
}

void opReadF() { Report("Error", "readf needs the input module"); }
