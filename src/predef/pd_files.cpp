// SPDX-License-Identifier: GPL-3.0-or-later
// Files: opening, closing and the end-of-file test. A file value names a slot of the
// open-file table; "CONSOLE" names the console's own streams, which are never closed.
// A file that cannot be opened is OM, without a message.
#include <cstdio>
#include <cstring>

#include "../data/filetab.h"
#include "../data/manager.h"
#include "pd.h"

namespace {

IPtr opener(IPtr name, const char* mode) {
  if (Kind(name) != String) return OM;
  // The block first: running out of memory after the open would lose the stream.
  Slot_Frame frame;
  IPtr* file = Push_Slot();
  *file = New_File(nullptr, mode[0]);
  const char* path = Str_Val(name);
  FILE* f = nullptr;
  if (!strcmp(path, "CONSOLE")) f = mode[0] == 'r' ? stdin : stdout;
  else if (*path) f = Open_Text(path, mode);
  IPtr result = OM;
  if (f) {
    B(*file)->file.file_value = File_Slot(f, path);
    result = *file;
  }
  return result;
}

bool Is_Open(IPtr f) { return Kind(f) == File && File_Stream(B(f)->file.file_value); }

}  // namespace

IPtr pdOpenr(IPtr name) { return opener(name, "r"); }
IPtr pdOpenw(IPtr name) { return opener(name, "w"); }
IPtr pdOpena(IPtr name) { return opener(name, "a"); }

// A close that could not write what was left is reported, once the file is closed.
IPtr pdClose(IPtr f) {
  if (Kind(f) == File) {
    int32_t slot = B(f)->file.file_value;
    std::string name = File_Name(slot);
    int error = File_Close_Slot(slot);  // the console's streams stay open
    B(f)->file.file_value = 0;
    if (error && B(f)->file.file_mode != 'r') Write_Failed(name.c_str(), error);
  }
  return NonPrint;
}

IPtr pdEof(IPtr f) {
  if (!Is_Open(f)) return OM;
  return B(f)->file.file_eof ? ITRUE : IFALSE;
}
