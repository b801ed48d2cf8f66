// SPDX-License-Identifier: GPL-3.0-or-later
// The open-file table behind File blocks. Slot 0 means closed.
#include "filetab.h"

#include <sys/stat.h>

#include <cerrno>
#include <vector>

// Hands out small slot numbers for open streams and keeps each stream and its name at the same
// index of two parallel vectors. Closing runs through File_Close_Slot, which ends in
// File_Forget_Slot, where the number becomes reusable. Errors go back to the caller, except those
// of File_Close_Dead, which gather in lost.
File_Table file_table;

int32_t File_Slot(FILE* f, const char* name) {
  if (!f) return 0;
  File_Table& t = file_table;
  if (!t.unused.empty()) {
    // Last freed, first reused: after slots 1 and then 2 are freed, the next stream gets 2.
    int32_t s = t.unused.back();
    t.unused.pop_back();
    t.files[s] = f;
    t.names[s] = name;
    return s;
  }
  t.files.push_back(f);
  t.names.emplace_back(name);
  return static_cast<int32_t>(t.files.size() - 1);
}

const std::string& File_Name(int32_t slot) {
  const File_Table& t = file_table;
  if (slot <= 0 || slot >= static_cast<int32_t>(t.files.size())) return t.names[0];
  return t.names[slot];
}

FILE* File_Stream(int32_t slot) {
  const File_Table& t = file_table;
  if (slot <= 0 || slot >= static_cast<int32_t>(t.files.size())) return nullptr;
  return t.files[slot];
}

void File_Forget_Slot(int32_t slot) {
  File_Table& t = file_table;
  // The null check keeps a slot freed twice from entering unused twice, which would give two
  // streams one number.
  if (slot <= 0 || slot >= static_cast<int32_t>(t.files.size()) || !t.files[slot]) return;
  t.files[slot] = nullptr;
  t.names[slot].clear();
  t.unused.push_back(slot);
}

int File_Close_Slot(int32_t slot) {
  FILE* f = File_Stream(slot);
  int error = 0;
  if (f && f != stdin && f != stdout && f != stderr) {
    errno = 0;
    // Read before fclose, after which f is invalid; an earlier write error counts even if the
    // close succeeds, as EIO when errno stayed 0.
    bool failed = ferror(f) != 0;
    if (fclose(f) != 0 || failed) error = errno ? errno : EIO;
  }
  File_Forget_Slot(slot);
  return error;
}

// A write that failed (when the stream's buffer was written) left its reason in errno.
int File_Error(FILE* f) {
  if (!ferror(f)) return 0;
  int error = errno ? errno : EIO;
  clearerr(f);
  return error;
}

int File_Flush(FILE* f) {
  if (int error = File_Error(f)) return error;
  if (fflush(f) == 0) return 0;
  return File_Error(f);
}

void File_Close_Dead(int32_t slot) {
  // A copy, because closing the slot clears the name that File_Name refers to.
  std::string name = File_Name(slot);
  if (int error = File_Close_Slot(slot)) file_table.lost.emplace_back(name, error);
}

std::vector<std::pair<std::string, int>> File_Flush_All() {
  std::vector<std::pair<std::string, int>> failed;
  const File_Table& t = file_table;
  for (size_t s = 1; s < t.files.size(); s++) {
    FILE* f = t.files[s];
    if (!f || f == stdin || f == stdout || f == stderr) continue;
    if (int error = File_Flush(f)) failed.emplace_back(t.names[s], error);
  }
  return failed;
}

FILE* Open_Text(const char* path, const char* mode) {
  FILE* f = fopen(path, mode);
  struct stat st;
  if (f && fstat(fileno(f), &st) == 0 && S_ISDIR(st.st_mode)) {
    fclose(f);
    return nullptr;
  }
  return f;
}
