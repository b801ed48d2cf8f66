// SPDX-License-Identifier: GPL-3.0-or-later
// The hooks and their defaults: a core without a machine, a front end or built-ins.
#include "hooks.h"

#include "errors.h"
#include "interrupt.h"

namespace {
void Nothing() {}
const char* No_Line() { return ""; }
IPtr No_Source() { return Nil; }
void No_Alloc_Event(bool) {}
void No_Collect_Event(Store_Event, int32_t) {}
void Abandon(int) {
  // Must come before the jump, which never returns; passing false leaves report.failed unset.
  Forget_Break();
  Jump_Err_Ret(false);
}
void Show(const char* text, FILE* f) {
  // Console text takes mcPutString so that at_line_start stays right.
  if (f == stdout) mcPutString(text);
  else fputs(text, f);
}
void Print(IPtr, FILE*, int) {}
void Flush(FILE*) {}
IPtr Call_Nothing(IPtr, IPtr) { return OM; }
const char* No_Name(int32_t) { return "?"; }
int No_Directive(char*) { return 0; }
void No_Read(FILE*, int16_t*) { Jump_Err_Ret(); }
int No_Item(IPtr, IPtr, FILE*, int) { Jump_Err_Ret(); }
bool Not_Ended(bool) { return false; }
void No_Resets(int) {}
}  // namespace

// The initialisers must keep the order of the fields in Hooks; a field left out would be a null
// pointer.
Hooks hooks = {
    .alloc = No_Alloc_Event,
    .collect = No_Collect_Event,
    .reset_line = Nothing,
    .input_line = No_Line,
    .source_line = No_Source,
    .source_place = No_Line,
    .interrupt = Abandon,
    .hold_signals = Nothing,
    .release_signals = Nothing,
    .show = Show,
    .print = Print,
    .flush = Flush,
    .bind_predefined = Nothing,
    .call_predefined = Call_Nothing,
    .predefined_name = No_Name,
    .directive = No_Directive,
    .single_step = Nothing,
    .read_value = No_Read,
    .readf_item = No_Item,
    .end_read = Not_Ended,
    .abandon_input = No_Resets,
};
