// The open-file table behind File blocks. Slot 0 means closed.
#include "filetab.h"

#include <sys/stat.h>

#include <vector>

// Streams are handed out as indexes into files; a freed index waits in unused and is reused, last
// freed first, before the table grows.
static std::vector<FILE*> files(1, nullptr);
static std::vector<int32_t> unused;

int32_t File_Slot(FILE* f) {
  if (!f) return 0;
  if (!unused.empty()) {
    int32_t s = unused.back();
    unused.pop_back();
    files[s] = f;
    return s;
  }
  files.push_back(f);
  return static_cast<int32_t>(files.size() - 1);
}

FILE* File_Stream(int32_t slot) {
  if (slot <= 0 || slot >= static_cast<int32_t>(files.size())) return nullptr;
  return files[slot];
}

void File_Forget_Slot(int32_t slot) {
  // The null test stops a second release from queueing a slot twice, which would later give two
  // streams one number.
  if (slot <= 0 || slot >= static_cast<int32_t>(files.size()) || !files[slot]) return;
  files[slot] = nullptr;
  unused.push_back(slot);
}

void File_Close_Slot(int32_t slot) {
  FILE* f = File_Stream(slot);
  if (f && f != stdin && f != stdout && f != stderr) fclose(f);
  File_Forget_Slot(slot);
}

FILE* Open_Text(const char* path, const char* mode) {
  FILE* f = fopen(path, mode);
  struct stat st;
  // Asking the open descriptor, not the path, tests the very file that was opened.
  if (f && fstat(fileno(f), &st) == 0 && S_ISDIR(st.st_mode)) {
    fclose(f);
    return nullptr;
  }
  return f;
}
