// The value printer. Output lines are buffered and written to the console or a file.
#include "mc_io.h"

#include <cstring>

#include "../common/globals.h"
#include "../front/errors.h"

int16_t out_col = 0, depth = 0, Max_Out_Line = 75, r_prec = 3, setrandom = 1;
static char buffer[IO_Temp_Size + 1];

static void Write_Out(const char* s, int n, FILE* f) {
  for (int i = 0; i < n; i++) {
    if (f == stdout) mcputc(s[i]);
    else putc(s[i], f);
  }
}

void show(const char* text, FILE* f) {
  for (const char* t = text; *t; t++) {
    if (out_col >= 200) {
      New_Line();
      Write_Out(buffer, out_col, f);
      Write_Out("\n", 1, f);
      out_col = 0;
    }
    buffer[out_col++] = *t;
  }
}

void mcFlush(FILE* f) {
  New_Line();
  Write_Out(buffer, out_col, f);
  Write_Out(";\n", 2, f);
  depth = 0;
  out_col = 0;
  if (f != stdout) fflush(f);
  else fflush(stdout);
}

void mcPrint(IPtr v, FILE* f, int) {
  char tmp[64];
  switch (Kind(v)) {
    case Integer: snprintf(tmp, sizeof tmp, "%d", Int_Val(v)); show(tmp, f); break;
    case Boolean: show(v == ITRUE ? "true" : "false", f); break;
    case Undef: show("OM", f); break;
    case String:
      show("\"", f);
      show(Str_Val(v), f);
      show("\"", f);
      break;
    default: snprintf(tmp, sizeof tmp, "type = %d", Kind(v)); show(tmp, f); break;
  }
}
