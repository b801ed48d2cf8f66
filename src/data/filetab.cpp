// SPDX-License-Identifier: GPL-3.0-or-later
// The open-file table behind File blocks. Slot 0 means closed.
#include "filetab.h"

#include <sys/stat.h>

#include <vector>

File_Table file_table;

int32_t File_Slot(FILE* f) {
  if (!f) return 0;
  File_Table& t = file_table;
  if (!t.unused.empty()) {
    int32_t s = t.unused.back();
    t.unused.pop_back();
    t.files[s] = f;
    return s;
  }
  t.files.push_back(f);
  return static_cast<int32_t>(t.files.size() - 1);
}

FILE* File_Stream(int32_t slot) {
  const File_Table& t = file_table;
  if (slot <= 0 || slot >= static_cast<int32_t>(t.files.size())) return nullptr;
  return t.files[slot];
}

void File_Forget_Slot(int32_t slot) {
  File_Table& t = file_table;
  if (slot <= 0 || slot >= static_cast<int32_t>(t.files.size()) || !t.files[slot]) return;
  t.files[slot] = nullptr;
  t.unused.push_back(slot);
}

void File_Close_Slot(int32_t slot) {
  FILE* f = File_Stream(slot);
  if (f && f != stdin && f != stdout && f != stderr) fclose(f);
  File_Forget_Slot(slot);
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
