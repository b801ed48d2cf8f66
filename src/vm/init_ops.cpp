// The instruction table: every opcode's handler and name, filled from the one list.
#include "../common/check.h"
#include "instr.h"

Definition Inst_Map[Num_Instructions];

void Init_Operations() {
  for (Definition& d : Inst_Map) d = Definition{nullptr, "?"};
#define TAVRO_ENTRY(n, name, handler) Inst_Map[n] = Definition{handler, #name};
  TAVRO_INSTRUCTIONS(TAVRO_ENTRY)
#undef TAVRO_ENTRY
}

const char* Inst_Name(int op) {
  if (op < 0 || op >= Num_Instructions) return "?";
  return Inst_Map[op].Name ? Inst_Map[op].Name : "?";
}
