// The hooks through which the store asks the machine for services, set at start-up: here
// the interrupt signal, held while a collection runs and asked for once it is over.
#include <gtest/gtest.h>

#include <csignal>

#include "support.h"
#include "vm/signals.h"

namespace {

bool held_during = false;
int break_during = -1;

TEST(Hooks, ACollectionHoldsTheInterruptSignalUntilItEnds) {
  Fresh_Interpreter();
  driver.direct_input = 0;  // the still-running box is updated in the middle of the collection
  host.still_running_update = [](long) {
    struct sigaction now {};
    sigaction(SIGINT, nullptr, &now);
    held_during = now.sa_handler == sig_ign;
    raise(SIGINT);
    break_during = driver.BreakOutOfProcessing;
  };
  GC(0);
  EXPECT_TRUE(held_during);
  EXPECT_EQ(break_during, 0);
  EXPECT_EQ(driver.BreakOutOfProcessing, 1);
  driver.BreakOutOfProcessing = 0;
}

}  // namespace
