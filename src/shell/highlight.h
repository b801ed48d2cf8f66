// SPDX-License-Identifier: GPL-3.0-or-later
// TAVRO highlighted as the editors' grammars do (editors/): the classes of a line's tokens,
// and a highlighter of the help viewer's examples, the code blocks of language "tavro".
#pragma once

#include <QString>
#include <vector>

class QTextDocument;

enum class Token_Class {
  Error,
  Directive,
  Comment,
  String,
  Number,
  Constant,
  Operator_Word,
  Keyword,
  Builtin,
  Operator,
  Prompt
};

struct Token_Span {
  int start, length;
  Token_Class cls;
};

// The tokens of one line of a program that have a class (names, punctuation and spaces have
// none). *open_string is the quote of a string that a backslash carried over from the line
// before, or 0; it is set for the next line. A "#!" line is a comment only as a file's first.
std::vector<Token_Span> Tavro_Tokens(const QString& line, int* open_string, bool file_start);

// Highlights the examples in doc from now on: in a block of language "tavro" the input after
// the prompts ">", ">>" and "?" is TAVRO, the other lines what it printed.
void Highlight_Examples(QTextDocument* doc);
