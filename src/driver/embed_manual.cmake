# SPDX-License-Identifier: GPL-3.0-or-later
# Writes OUT, a header holding pages of the manual (PAGES, Markdown files separated by
# "|") as string constants: !help and the kernel's inspection show the manual's own text,
# so that it is written once.
set(text "// Made from the manual by embed_manual.cmake; not edited by hand.\n#pragma once\n\n")
string(APPEND text "constexpr const char* Manual_Pages[] = {\n")
string(REPLACE "|" ";" pages "${PAGES}")
foreach(page IN LISTS pages)
  file(READ "${page}" content)
  string(FIND "${content}" ")manual\"" clash)
  if(NOT clash EQUAL -1)
    message(FATAL_ERROR "${page} holds the text that ends the raw string")
  endif()
  string(APPEND text "    R\"manual(${content})manual\",\n")
endforeach()
string(APPEND text "};\n")
file(WRITE "${OUT}.new" "${text}")
file(COPY_FILE "${OUT}.new" "${OUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUT}.new")
