// Value operations on tuple trees, hash trees, lists and collections.
#pragma once

#include "../common/block.h"

// Tuple trees.
IPtr mcCat(IPtr a, IPtr b);
IPtr Cat(IPtr a, IPtr b);
IPtr mcAccess(IPtr tree, int32_t i);
IPtr mcList_Tree(IPtr list);
IPtr mcTTrim(IPtr tree);
IPtr mcLTrim(IPtr list);
int32_t mcTLen(IPtr tree);
int16_t mcTHgt(IPtr tree);

// Hash trees.
void mcNSHWith(IPtr x, IPtr* slot);

// Generic traversal of lists, tuple trees and hash trees: the work list lives in a slot.
IPtr mcStart(IPtr x);
int mcNext(IPtr* x, IPtr* work, int ordered);
