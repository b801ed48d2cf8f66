// The instruction table: every opcode's handler and name, filled from the one list.
#include "../common/check.h"
#include "../common/globals.h"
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

int16_t Code_Word() {
  // Operands stand at even offsets of the running code block, low byte first.
  if (machine.PC.ep_offset & 1) machine.PC.ep_offset++;
  const uint8_t* code = B(machine.PC.ep_ptr)->code.code;
  uint16_t u =
      static_cast<uint16_t>(code[machine.PC.ep_offset] | (code[machine.PC.ep_offset + 1] << 8));
  machine.PC.ep_offset = static_cast<int16_t>(machine.PC.ep_offset + 2);
  return static_cast<int16_t>(u);
}
