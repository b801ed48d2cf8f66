// Hash trees behind sets: a balanced search tree by element hash with bins of equal hashes.
#include "../common/check.h"
#include "manager.h"
#include "micro.h"

void mcNSHWith(IPtr x, IPtr* slot) {
  (void)x;
  (void)slot;
  tv_assert(!"set construction");
}
