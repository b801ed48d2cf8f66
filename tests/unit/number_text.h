// SPDX-License-Identifier: GPL-3.0-or-later
// Numbers of the tests written as text: a signed decimal integer, or p/q made exact by
// rational division.
#pragma once

#include <string>

#include "common/stack.h"
#include "common/switches.h"
#include "data/mp.h"
#include "support.h"
#include "vm/arith.h"

inline IPtr Number_From_Text(const std::string& s) {
  size_t slash = s.find('/');
  if (slash != std::string::npos) {
    IPtr* old_top = stack.Top;
    IPtr* p = Push_Slot();
    IPtr* q = Push_Slot();
    *p = Number_From_Text(s.substr(0, slash));
    *q = Number_From_Text(s.substr(slash + 1));
    int16_t mode = switches.do_rational;
    switches.do_rational = 1;
    IPtr r = Arith_Slash(*p, *q);
    switches.do_rational = mode;
    stack.Top = old_top;
    return r;
  }
  if (s[0] == '-') {
    IPtr* old_top = stack.Top;
    IPtr* v = Push_Slot();
    *v = mpStrToInt(s.c_str() + 1);
    IPtr r = Arith_Negate(*v);
    stack.Top = old_top;
    return r;
  }
  return mpStrToInt(s.c_str());
}
