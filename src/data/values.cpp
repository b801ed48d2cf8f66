// SPDX-License-Identifier: GPL-3.0-or-later
// Constructors of the plain values: booleans (the two constants), reals, strings, files
// (a slot of the file table), lists and labels. Each keeps its operands in stack slots
// across the allocation.
#include <cstring>

#include "filetab.h"
#include "manager.h"

IPtr New_Boolean(int flag) { return flag ? ITRUE : IFALSE; }

IPtr New_Real(double x) {
  IPtr p = New_Block(Real, 0);
  B(p)->real.real_value = x;
  return p;
}

// A string ends at its first NUL, so none is kept inside one: its length then follows from
// the block's size (mcStr_Len).
IPtr New_String_N(const char* s, int32_t n) {
  if (const void* nul = memchr(s, 0, static_cast<size_t>(n)))
    n = static_cast<int32_t>(static_cast<const char*>(nul) - s);
  IPtr p = New_Block(String, n);
  memcpy(Str_Val(p), s, static_cast<size_t>(n));
  Str_Val(p)[n] = 0;
  return p;
}

IPtr New_String(const char* s) { return New_String_N(s, static_cast<int32_t>(strlen(s))); }

IPtr New_File(FILE* stream, char mode) {
  IPtr p = New_Block(File, 0);
  B(p)->file.file_value = File_Slot(stream);
  B(p)->file.file_mode = mode;
  return p;
}

IPtr New_List(IPtr info, IPtr next) {
  Slot_Frame frame;
  Push(info);
  Push(next);
  IPtr p = New_Block(List, 0);
  B(p)->list.info = info;
  B(p)->list.next = next;
  return p;
}

IPtr New_Label(IPtr L) {
  IPtr l = New_Block(Label, 0);
  B(l)->lab.lab_value = L;
  return l;
}

void mcPLabel(IPtr L) { Push(New_Label(L)); }
