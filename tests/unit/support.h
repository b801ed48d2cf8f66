// Shared helpers of the unit tests: a fresh interpreter and captured console output.
#pragma once

#include <string>

#include "common/globals.h"
#include "common/host.h"
#include "data/manager.h"
#include "front/interp.h"

inline std::string& Captured() {
  static std::string text;
  return text;
}

inline void Capture_Output() {
  Captured().clear();
  host.put_string = [](const char* s) { Captured() += s; };
}

// A fresh store and an empty stack, with console output captured.
inline void Fresh_Interpreter() {
  Capture_Output();
  max_mem = 1000000;
  gc_debug = 0;
  gc_stress = 0;
  direct_input = 1;
  Init_TAVRO();
}

// Block fields are packed: copy them before a test macro binds a reference.
template <class T>
T Val(T v) {
  return v;
}
