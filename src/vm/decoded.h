// SPDX-License-Identifier: GPL-3.0-or-later
// Decoded code: the runs the execution loop decodes a stretch of the chain into, once,
// and the decoder's record. Only the execution loop (exec.cpp) includes this.
#pragma once

#include <array>
#include <cstdint>

#include "../common/block.h"

using Action = void (*)();

// Op: an instruction; Const, Label, Line: the elements; Next: the run goes on in the run
// of the element `data`; Stop: the plain walk goes on at (data, offset).
enum class Step_Kind : uint8_t { Op, Const, Label, Line, Next, Stop };

struct Step {
  Action act;      // Op: the handler
  IPtr elem;       // the element the plain walk would be at
  IPtr data;       // Const, Label, Line: the element's Fcdata; Next, Stop: where to go on
  IPtr next;       // Line: the element after it
  int16_t offset;  // Op: its opcode byte's offset; Stop: where the plain walk starts
  Step_Kind kind;
  // Label: the Label block every push of it serves (blocks are never changed) until the
  // next collection, which may free it; made at the first push after each collection.
  mutable IPtr label = 0;
  mutable uint64_t label_epoch = UINT64_MAX;
};

constexpr int Run_Steps = 48;
constexpr int Run_Slots = 512;  // a power of two

struct Run {
  IPtr start = 0;        // no element lies at 0
  uint64_t decoded = 0;  // the collection count when it was decoded, plus one
  Step steps[Run_Steps];
};

struct Decoder_State {
  std::array<Run, Run_Slots> runs;
  // Only the outermost run decodes: a nested one must not overwrite the steps the run it
  // interrupted goes on with.
  int16_t run_depth = 0;
};
extern Decoder_State decoder;
