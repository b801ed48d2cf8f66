// SPDX-License-Identifier: GPL-3.0-or-later
// The open-file table: File blocks name a slot here, so no stream pointer lives in the store.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

// The table: a stream per slot with the name it was opened by, slot 0 never used; freed
// slots are reused first.
struct File_Table {
  std::vector<FILE*> files = std::vector<FILE*>(1, nullptr);
  std::vector<std::string> names = std::vector<std::string>(1);
  std::vector<int32_t> unused;
  // Files the collector closed whose last writes failed, with the error numbers: told by
  // the driver after the statement.
  std::vector<std::pair<std::string, int>> lost;
};
extern File_Table file_table;

// A new slot for an open stream opened by name (0 for a null stream).
int32_t File_Slot(FILE* f, const char* name = "");
FILE* File_Stream(int32_t slot);     // the stream of a slot, null when closed
const std::string& File_Name(int32_t slot);  // the name of a slot's stream, "" when closed
// Closes the stream (never stdin/stdout) and frees the slot; the error number of a close
// that failed (what was still to be written was lost), else 0.
int File_Close_Slot(int32_t slot);
void File_Forget_Slot(int32_t slot); // frees the slot without closing
// The error number of a write to the stream that failed (the error is then cleared, so
// that it is told once), else 0; File_Flush flushes the stream first.
int File_Error(FILE* f);
int File_Flush(FILE* f);
// The collector closes a file no value refers to any more.
void File_Close_Dead(int32_t slot);
// Flushes every file open for writing; the names and error numbers of those that failed.
std::vector<std::pair<std::string, int>> File_Flush_All();
// Opens a file as text in mode; null also for a directory, which opens for reading on
// some systems but holds no text.
FILE* Open_Text(const char* path, const char* mode);
