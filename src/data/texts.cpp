// SPDX-License-Identifier: GPL-3.0-or-later
// The text pool: the texts of syntax-tree leaves, which keep an index here so that no
// native pointer lives in a block. The sweep releases the texts of dead leaves; released
// indices are reused. Index 0 is never handed out.
#include "store_internal.h"

Text_Pool text_pool;

int32_t Text_Save(const char* s) {
  Text_Pool& t = text_pool;
  if (!t.unused_texts.empty()) {
    int32_t i = t.unused_texts.back();
    t.unused_texts.pop_back();
    t.texts[i] = s;
    return i;
  }
  t.texts.emplace_back(s);
  return static_cast<int32_t>(t.texts.size() - 1);
}

const char* Text_Get(int32_t i) { return text_pool.texts[i].c_str(); }

void Text_Release(int32_t i) {
  Text_Pool& t = text_pool;
  if (i <= 0 || i >= static_cast<int32_t>(t.texts.size())) return;
  std::string().swap(t.texts[i]);
  t.unused_texts.push_back(i);
}
