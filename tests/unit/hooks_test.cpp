// SPDX-License-Identifier: GPL-3.0-or-later
// The hooks through which the store asks the machine for services, set at start-up: here
// the interrupt signal, held while a collection runs and asked for once it is over.
#include <gtest/gtest.h>

#include <csignal>

#include "common/interrupt.h"
#include "driver/interp.h"
#include "support.h"
#include "vm/signals.h"

namespace {

void (*handler_during)(int) = nullptr;
int break_during = -1;

// Holding is a flag the armed handler reads: no handler is swapped per collection.
TEST(Hooks, ACollectionHoldsTheInterruptSignalUntilItEnds) {
  Fresh_Interpreter();
  struct sigaction before {};
  sigaction(SIGINT, nullptr, &before);
  driver.direct_input = 0;  // the still-running box is updated in the middle of the collection
  host.still_running_update = [](long) {
    struct sigaction now {};
    sigaction(SIGINT, nullptr, &now);
    handler_during = now.sa_handler;
    raise(SIGINT);
    break_during = interrupt_state.BreakOutOfProcessing;
  };
  GC(0);
  EXPECT_EQ(handler_during, before.sa_handler);
  EXPECT_EQ(break_during, 0);
  EXPECT_EQ(interrupt_state.BreakOutOfProcessing, 1);
  interrupt_state.BreakOutOfProcessing = Break_None;
}

// An interrupt that no statement took is dropped at rest; a quit is still asked for.
TEST(Hooks, DroppingAnUntakenInterruptKeepsAQuit) {
  Ask_Break(Break_Interrupt);
  Drop_Interrupt_Request();
  EXPECT_EQ(interrupt_state.BreakOutOfProcessing, Break_None);
  Ask_Break(Break_Quit);
  Drop_Interrupt_Request();
  EXPECT_EQ(interrupt_state.BreakOutOfProcessing, Break_Quit);
  Forget_Break();
  EXPECT_EQ(interrupt_state.BreakOutOfProcessing, Break_None);
}

}  // namespace
