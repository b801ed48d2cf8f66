// SPDX-License-Identifier: GPL-3.0-or-later
// The whole interpreter's state, reachable from one place: the record of every module,
// from the lowest layer up. Each record is its module's own, declared in its owner's
// header and changed through its owner; this one only names them, for a debugger, a test
// or a host that needs to see the whole. The store's files keep records of their own
// behind the store (data/store_internal.h), and the execution loop its decoded runs
// (vm/decoded.h).
#pragma once

struct Stack_State;
struct Interrupt_State;
struct Report_State;
struct Switches_State;
struct Hooks;
struct Host;
struct Store_State;
struct Symbols_State;
struct Base_Lookups;
struct Bindings_State;
struct File_Table;
struct Random_State;
struct Bin_Indexes;
struct Walk_State;
struct MP_Thresholds;
struct Machine_State;
struct Printer_State;
struct Signal_State;
struct Scanner_State;
struct Source_State;
struct Parser_State;
struct Keywords_State;
struct Graph_Model;
struct Driver_State;
struct Directives_State;

struct Interpreter {
  // common
  Stack_State& stack;
  Interrupt_State& interrupt;
  Report_State& report;
  Switches_State& switches;
  Hooks& hooks;
  Host& host;
  // data
  Store_State& store;
  Symbols_State& symbols;
  Base_Lookups& base_lookups;
  Bindings_State& bindings;
  File_Table& files;
  Random_State& random;
  Bin_Indexes& long_bins;
  Walk_State& walks;
  MP_Thresholds& mp_thresholds;
  // vm
  Machine_State& machine;
  Printer_State& printer;
  Signal_State& signals;
  // front, graph
  Scanner_State& scanner;
  Source_State& source;
  Parser_State& parser;
  Keywords_State& keywords;
  Graph_Model& graph;
  // driver
  Driver_State& driver;
  Directives_State& directives;
};
extern const Interpreter tavro;
