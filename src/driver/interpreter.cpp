// SPDX-License-Identifier: GPL-3.0-or-later
// The record that names every module's record (interpreter.h).
#include "interpreter.h"

#include "../common/errors.h"
#include "../common/hooks.h"
#include "../common/host.h"
#include "../common/interrupt.h"
#include "../common/stack.h"
#include "../common/switches.h"
#include "../data/filetab.h"
#include "../data/manager.h"
#include "../data/micro.h"
#include "../data/mp.h"
#include "../data/random.h"
#include "../data/symbol.h"
#include "../front/keywords.h"
#include "../front/parse.h"
#include "../front/scanner.h"
#include "../graph/graph.h"
#include "../vm/exec.h"
#include "../vm/mc_io.h"
#include "../vm/signals.h"
#include "directives.h"
#include "interp.h"

// Binds the reference members of one constant record to the state objects of the modules, so the
// whole interpreter is reachable through a single name. Nothing is copied: a change made through a
// module's own variable shows here at once, and const fixes only the bindings, leaving the records
// writable. The initializers must keep the member order of interpreter.h, and a reference left out
// does not compile.
const Interpreter tavro = {
    .stack = stack,
    .interrupt = interrupt_state,
    .report = report,
    .switches = switches,
    .hooks = hooks,
    .host = host,
    .store = store,
    .symbols = symbols,
    .base_lookups = base_lookups,
    .bindings = bindings,
    .files = file_table,
    .random = random_state,
    .long_bins = long_bins,
    .walks = walks,
    .mp_thresholds = mp_thresholds,
    .machine = machine,
    .printer = printer,
    .signals = signal_state,
    .scanner = scanner,
    .source = source,
    .parser = parser,
    .keywords = keywords,
    .graph = graph_model,
    .driver = driver,
    .directives = directives,
};
