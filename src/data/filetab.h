// SPDX-License-Identifier: GPL-3.0-or-later
// The open-file table: File blocks name a slot here, so no stream pointer lives in the store.
#pragma once

#include <cstdint>
#include <cstdio>
#include <vector>

// The table: a stream per slot, slot 0 never used; freed slots are reused first.
struct File_Table {
  std::vector<FILE*> files = std::vector<FILE*>(1, nullptr);
  std::vector<int32_t> unused;
};
extern File_Table file_table;

int32_t File_Slot(FILE* f);          // a new slot for an open stream (0 for a null stream)
FILE* File_Stream(int32_t slot);     // the stream of a slot, null when closed
void File_Close_Slot(int32_t slot);  // closes the stream (never stdin/stdout) and frees the slot
void File_Forget_Slot(int32_t slot); // frees the slot without closing
// Opens a file as text in mode; null also for a directory, which opens for reading on
// some systems but holds no text.
FILE* Open_Text(const char* path, const char* mode);
