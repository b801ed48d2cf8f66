// SPDX-License-Identifier: GPL-3.0-or-later
// Syntax-tree nodes: the builders of the grammar actions, copying, reversal and spreading
// of iterators, the generator state reset per input unit, and a readable dump.
// Nodes never move and stay reachable through Live_AST, so builders may hold them in locals.
#include "ast.h"

#include <new>
#include <vector>

#include "../common/check.h"
#include "../common/errors.h"
#include "../common/host.h"
#include "../data/manager.h"
#include "parse.h"
#include "tokens.h"

void AST_Reset() {
  parser.bounded = 0;
  parser.Live_AST = Nil;
  parser.Source_List = Nil;
  parser.nesting = Nesting::prog;
}

void Release_Trees() { parser.Live_AST = Nil; }

IPtr New_AST(int k, IPtr a, IPtr b) {
  IPtr t = New_Block(AST, 0);
  Block* n = B(t);
  n->ast.AST_Kind = static_cast<C_Int>(k);
  n->ast.AST_1 = a;
  n->ast.AST_2 = b;
  return t;
}

int32_t str(const char* s) {
  try {
    return Text_Save(s);
  } catch (const std::bad_alloc&) {
    Warn("Fatal", "Out of parsing space.");
    do_exit(1);
  }
}

const char* Leaf_Text(IPtr leaf) {
  tv_assert(Is_Leaf_Kind(AST_Kind(leaf)));
  return Text_Get(static_cast<int32_t>(AST_1(leaf)));
}

// ---------------------------------------------------------------------------------------
// Builders

IPtr Pair(IPtr a, IPtr b) { return New_AST(AST_Pair, a, b); }
IPtr Leaf(intptr_t k) { return New_AST(static_cast<int>(k), Nil, Nil); }
IPtr Wrap(intptr_t k, IPtr e) { return New_AST(static_cast<int>(k), e, Nil); }
IPtr Prefix(intptr_t k, IPtr e) { return New_AST(static_cast<int>(k), Nil, e); }
IPtr Binary(intptr_t k, IPtr a, IPtr b) { return New_AST(static_cast<int>(k), a, b); }

// The node is made before the text is saved, so a failing allocation leaks no text.
IPtr Literal(int k, intptr_t text) {
  IPtr t = New_AST(k, 0, Nil);
  B(t)->ast.AST_1 = static_cast<IPtr>(str(reinterpret_cast<const char*>(text)));
  return t;
}

IPtr Infix_Call(IPtr f, IPtr a, IPtr b) {
  IPtr args = Pair(b, Pair(a, Nil));  // argument lists are reversed
  return New_AST(TK_APPLY, f, New_AST('(', args, Nil));
}

IPtr Insertion(IPtr op, IPtr start, IPtr s) { return New_AST(TK_PERCENT, op, Pair(start, s)); }

IPtr Format_Item(IPtr fmt, IPtr e, IPtr rest) {
  if (fmt == Nil) fmt = Leaf(TK_OM);
  return Pair(fmt, Pair(e, rest));
}

IPtr Writeln_Items(IPtr items) {
  static const char newline[] = "\n";
  return Format_Item(Nil, Literal(TK_STRING, reinterpret_cast<intptr_t>(newline)), items);
}

IPtr If_Node(IPtr cond, IPtr then_part, IPtr elseifs, IPtr else_part) {
  IPtr first = Pair(cond, then_part);
  return New_AST(TK_IF, first, Pair(Rev_Seq(elseifs), else_part));
}

IPtr Where_Sel_Def(IPtr f, IPtr sel, IPtr value) {
  return New_AST(TK_APPLY, New_AST(TK_APPLY, f, sel), value);
}

// ---------------------------------------------------------------------------------------
// Tree utilities

IPtr Rev_Seq(IPtr list) {
  IPtr done = Nil;
  while (list != Nil) {
    IPtr rest = AST_2(list);
    B(list)->ast.AST_2 = done;
    done = list;
    list = rest;
  }
  return done;
}

// A mark's AST_1 is a source text, a source list or a link of the pending marks, never a
// subtree: the copy shares the text, or joins the pending marks to receive the same line.
static IPtr Copy_Mark(IPtr mark) {
  for (IPtr m = parser.Source_List; m != Nil; m = AST_1(m))
    if (m == mark) {
      parser.Source_List = New_AST(TK_STMT, parser.Source_List, Nil);
      return parser.Source_List;
    }
  return New_AST(TK_STMT, AST_1(mark), Nil);
}

// Explicit work stack: a long operator chain makes a tree as deep as the input is long.
// Each item says where its copy goes: field 1 or 2 of an earlier copy, or the result.
IPtr Copy_AST(IPtr t) {
  struct Item { IPtr src, dst; int field; };
  IPtr result = Nil;
  std::vector<Item> work{{t, Nil, 0}};
  while (!work.empty()) {
    Item it = work.back();
    work.pop_back();
    IPtr copy = Nil;
    if (it.src != Nil) {
      int k = AST_Kind(it.src);
      if (Is_Leaf_Kind(k)) {
        std::string text = Leaf_Text(it.src);  // the text table may move while saving
        copy = Literal(k, reinterpret_cast<intptr_t>(text.c_str()));
      } else if (k == TK_STMT) {
        copy = Copy_Mark(it.src);
        work.push_back({AST_2(it.src), copy, 2});
      } else {
        copy = New_AST(k, Nil, Nil);
        work.push_back({AST_1(it.src), copy, 1});
        work.push_back({AST_2(it.src), copy, 2});  // copied first
      }
    }
    if (it.field == 1) B(it.dst)->ast.AST_1 = copy;
    else if (it.field == 2) B(it.dst)->ast.AST_2 = copy;
    else result = copy;
  }
  return result;
}

IPtr Spread(IPtr iter, IPtr rest) {
  switch (AST_Kind(iter)) {
    case TK_IN:
      for (IPtr l = AST_1(iter); l != Nil; l = AST_2(l)) {
        IPtr target = Copy_AST(AST_1(l));
        IPtr domain = Copy_AST(AST_2(iter));
        rest = Pair(New_AST(TK_IN, target, domain), rest);
      }
      return rest;
    case TK_SIMPLE_ITER:
      return Pair(iter, rest);
    default:
      Report("Syntax", "Bad Iterator");
  }
}

// ---------------------------------------------------------------------------------------
// Dump: Nil is "-", leaves show their text (strings quoted), a chain of pairs ending in
// Nil is "[a b ...]", any other node is "(name a b)" without its trailing Nil children.

// The listed text of a node kind; none for the tokens that never make a node.
static const char* Kind_Name(int k) {
  switch (k) {
#define TAVRO_KIND_NAME(name, number, text, role) \
  case number: return Tree_Role::role == Tree_Role::Token ? nullptr : text;
    TAVRO_SYNTAX_KINDS(TAVRO_KIND_NAME)
#undef TAVRO_KIND_NAME
    default: return nullptr;
  }
}

static void Dump_Text(std::string& out, const char* s, bool quoted) {
  if (!quoted) {
    out += s;
    return;
  }
  out += '"';
  for (; *s; s++) {
    if (*s == '\n') out += "\\n";
    else if (*s == '"' || *s == '\\') out += '\\', out += *s;
    else out += *s;
  }
  out += '"';
}

// The source of a mark: its line, the lines of a function's source list, or nothing.
static void Dump_Source(std::string& out, IPtr src) {
  if (src == Nil || Kind(src) == AST) return;
  if (Kind(src) == String) {
    Dump_Text(out, Str_Val(src), true);
    out += ' ';
    return;
  }
  out += '<';
  for (IPtr l = src; l != Nil && Kind(l) == List; l = B(l)->list.next) {
    IPtr line = B(l)->list.info;
    Dump_Text(out, line != Nil && Kind(line) == String ? Str_Val(line) : "-", line != Nil);
    if (B(l)->list.next != Nil) out += ' ';
  }
  out += "> ";
}

static void Dump(std::string& out, IPtr t, int depth) {
  if (t == Nil) {
    out += '-';
    return;
  }
  if (depth > 200) {
    out += "...";
    return;
  }
  int k = AST_Kind(t);
  if (Is_Leaf_Kind(k)) return Dump_Text(out, Leaf_Text(t), k == TK_STRING);
  if (k == AST_Pair) {
    out += '[';
    for (IPtr l = t;; l = AST_2(l)) {
      Dump(out, AST_1(l), depth + 1);
      IPtr rest = AST_2(l);
      if (rest == Nil) break;
      out += ' ';
      if (AST_Kind(rest) != AST_Pair) {
        out += ". ";
        Dump(out, rest, depth + 1);
        break;
      }
    }
    out += ']';
    return;
  }
  const char* name = Kind_Name(k);
  out += '(';
  out += name ? name : ("k" + std::to_string(k)).c_str();
  IPtr a = AST_1(t), b = AST_2(t);
  if (k == TK_STMT) {
    out += ' ';
    Dump_Source(out, a);
    Dump(out, b, depth + 1);
  } else if (a != Nil || b != Nil) {
    out += ' ';
    Dump(out, a, depth + 1);
    if (b != Nil) {
      out += ' ';
      Dump(out, b, depth + 1);
    }
  }
  out += ')';
}

std::string AST_Dump(IPtr t) {
  std::string out;
  Dump(out, t, 0);
  return out;
}
