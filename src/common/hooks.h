// SPDX-License-Identifier: GPL-3.0-or-later
// Hooks: the few services a lower layer asks of a higher one. The layer that owns a
// service sets its hook at start-up (Init_TAVRO, Install_Predefined); every hook has a
// harmless default, so that the store and the values also work alone (unit tests).
#pragma once

#include <cstdint>
#include <cstdio>

#include "block.h"

// A collection has swept, or the store is exhausted and its report follows.
enum class Store_Event { Collected, Exhausted };

struct Hooks {
  // front (the driver): alloc(true) comes at every 302nd allocation (the host's poll),
  // alloc(false) at any other one while an interrupt is pending; either may end the run
  // with the recovery jump. collect tells of a collection (with the bytes in use) or of
  // exhaustion, for the still-running box.
  void (*alloc)(bool poll);
  void (*collect)(Store_Event event, int32_t in_use);
  // front: discards the rest of the input line (an interrupt, exhausted memory).
  void (*reset_line)();
  // front: the input line being read (for a report made while no statement runs), or "".
  const char* (*input_line)();
  // vm: the source line of the running statement (a String), or Nil.
  IPtr (*source_line)();
  // driver: where the failing statement stands, "FILE:LINE:" when it was read from a
  // file, else "".
  const char* (*source_place)();
  // vm: abandons the input unit for a pending interrupt (on_int); never returns.
  void (*interrupt)(int code);
  // vm: holds the interrupt signal during a collection, and ends the hold after (a flag,
  // not a system call: collections are frequent).
  void (*hold_signals)();
  void (*release_signals)();
  // vm: the value printer's line buffer (show, mcPrint, mcFlush), for reports and watches.
  void (*show)(const char* text, FILE* f);
  void (*print)(IPtr v, FILE* f, int verbose);
  void (*flush)(FILE* f);
  // predef: binds the predefined names in a fresh Environment (Init_Pd).
  void (*bind_predefined)();
  // predef: calls a predefined function value with its argument list (mcPdCall).
  IPtr (*call_predefined)(IPtr pd, IPtr args);
  // predef: the name of a row of the predefined table (Pd_Name), for printing and sorting.
  const char* (*predefined_name)(int32_t row);
  // driver: runs one directive line read by the scanner (Bang); returns the token that
  // ends it.
  int (*directive)(char* line);
  // driver: the single-step debugger at a source-line marker while single_step is on.
  void (*single_step)();
  // driver: the read statement's nested parse: one expression from f (null: the console)
  // with the file's lookahead *last, its value left on the stack.
  void (*read_value)(FILE* f, int16_t* last);
  // driver: one readf item from f (null: the console) with the lookahead last, assigned
  // to target with the given format (OM: free); returns the file's lookahead.
  int (*readf_item)(IPtr target, IPtr format, FILE* f, int last);
  // driver: whether the input of the items read since the last call ended, which it then
  // forgets; with formatted, the readf statement ends (it counts as a statement of the
  // console line).
  bool (*end_read)(bool formatted);
  // driver: the resets of an abandoned input unit (on_int's code); the jump follows.
  void (*abandon_input)(int code);
};

extern Hooks hooks;

// Holds the interrupt signal for its lifetime and ends the hold on every way out, a
// report included (a collection ending in exhaustion).
struct Signals_Held {
  Signals_Held() { hooks.hold_signals(); }
  ~Signals_Held() { hooks.release_signals(); }
  Signals_Held(const Signals_Held&) = delete;
  Signals_Held& operator=(const Signals_Held&) = delete;
};
