// SPDX-License-Identifier: GPL-3.0-or-later
// What the kernel shows for the name under the cursor (Jupyter's inspection): for a
// built-in its argument count from the predefined table and its rows of the manual, for
// another bound name the kind of its value. Also the cursor arithmetic of the requests.
#pragma once

#include <cstddef>
#include <string>

// Where the word that ends at end begins.
size_t Word_Start(const std::string& code, size_t end);
// Jupyter counts the cursor in characters, the code is UTF-8: the byte offset of a
// character position (the end for one past it), and back.
size_t Byte_Offset(const std::string& code, int chars);
int Char_Offset(const std::string& code, size_t bytes);
// The name the cursor is in or just after, else the name of the call whose parentheses
// hold the cursor; "" when there is none.
std::string Name_At(const std::string& code, size_t cursor);
// Whether code[at] lies in a string or a comment ("$" to the end of the line).
bool In_String_Or_Comment(const std::string& code, size_t at);
// The text shown for name, ending with a newline; "" when the name has no value.
std::string Inspect_Text(const std::string& name);
