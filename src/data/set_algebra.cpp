// SPDX-License-Identifier: GPL-3.0-or-later
// Set algebra on hash trees: inclusion, union, intersection and difference. Each walks
// the smaller operand where the result allows, and keeps its partial result in a slot.
#include "manager.h"
#include "micro.h"

int mcSubset(IPtr a, IPtr b) {
  Depth_Guard guard;
  Eq_Scope scope;  // elements sharing parts compare each pair of parts once
  Elem_Walk w(a);
  IPtr e;
  while (w.Next(&e))
    if (!mcIn_HTree(e, b)) return 0;
  return 1;
}

IPtr mcUnion(IPtr a, IPtr b) {
  bool a_small = mcHLen(a) <= mcHLen(b);
  IPtr s = a_small ? a : b, l = a_small ? b : a;
  Slot_Frame frame;
  IPtr* ans = Push_Slot();
  *ans = l;
  Elem_Walk w(s);
  IPtr e;
  while (w.Next(&e))
    if (!mcIn_HTree(e, l)) *ans = mcHWith(e, *ans);
  IPtr r = *ans;
  return r;
}

IPtr mcInter(IPtr a, IPtr b) {
  bool a_small = mcHLen(a) <= mcHLen(b);
  IPtr s = a_small ? a : b, l = a_small ? b : a;
  Slot_Frame frame;
  IPtr* ans = Push_Slot();
  *ans = NilHT;
  Elem_Walk w(s);
  IPtr e;
  while (w.Next(&e))
    if (mcIn_HTree(e, l)) *ans = mcHWith(e, *ans);
  IPtr r = *ans;
  return r;
}

IPtr mcDiff(IPtr a, IPtr b) {
  Slot_Frame frame;
  IPtr* ans = Push_Slot();
  *ans = a;
  Elem_Walk w(b);
  IPtr e;
  while (w.Next(&e))
    if (mcIn_HTree(e, a)) *ans = mcHLess(e, *ans);
  IPtr r = *ans;
  return r;
}
