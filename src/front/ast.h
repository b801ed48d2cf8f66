// SPDX-License-Identifier: GPL-3.0-or-later
// Syntax trees: the node builders the grammar actions call, the tree utilities the code
// generator shares, and the generator state reset before each parse.
// Every node is linked into Live_AST when made, so a tree stays alive until the reset.
#pragma once

#include <cstdint>
#include <string>

#include "../common/block.h"
#include "../common/tree_kinds.h"

// A node's kind is a token number, or 0 for a pair (element, rest). Lists are chains of
// pairs linked through AST_2 and ended by Nil. The leaf kinds (identifier, integer,
// string, float) keep in AST_1 the index of their text (Text_Save), not a reference.
constexpr int16_t AST_Pair = 0;

inline int16_t AST_Kind(IPtr t) { return B(t)->ast.AST_Kind; }
inline IPtr AST_1(IPtr t) { return B(t)->ast.AST_1; }
inline IPtr AST_2(IPtr t) { return B(t)->ast.AST_2; }
inline bool Is_Leaf_Kind(int k) { return Role_Of_Kind(k) == Tree_Role::Leaf; }
// The text of a leaf.
const char* Leaf_Text(IPtr leaf);

// The generator's state (bound_list, bounded, nesting) is part of the parser record.
// bounded := 0, Live_AST := Nil, nesting := prog; the pending statement marks die with
// the trees, so Source_List is emptied too.
void AST_Reset();
// The unit's code is made: its trees are let go (Live_AST := Nil) for the collector.
void Release_Trees();

// node(k, a, b). Running out of store is fatal ("Parser out of memory").
IPtr New_AST(int k, IPtr a, IPtr b);
// A copy of the text s, owned by the leaf that holds it ("Out of parsing space." when the
// text table cannot grow).
int32_t str(const char* s);

// Builders of the grammar actions. Token values arrive as intptr_t (a text address for
// ID, INTEGER, STRING and FLOAT, the token number otherwise).
IPtr Pair(IPtr a, IPtr b);                    // node(0, a, b)
IPtr Leaf(intptr_t k);                        // node(k, Nil, Nil)
IPtr Literal(int k, intptr_t text);           // node(k, str(text), Nil), k a leaf kind
IPtr Wrap(intptr_t k, IPtr e);                // node(k, e, Nil)
IPtr Prefix(intptr_t k, IPtr e);              // node(k, Nil, e): prefix not, +, -
IPtr Binary(intptr_t k, IPtr a, IPtr b);      // node(k, a, b)
IPtr Infix_Call(IPtr f, IPtr a, IPtr b);      // a .f b: the call f(a, b)
IPtr Insertion(IPtr op, IPtr start, IPtr s);  // start %op s, start Nil when absent
IPtr Format_Item(IPtr fmt, IPtr e, IPtr rest);  // fmt Nil means no format (om)
IPtr Writeln_Items(IPtr items);               // items, then a last item "\n" without format
IPtr If_Node(IPtr cond, IPtr then_part, IPtr elseifs, IPtr else_part);
IPtr Where_Sel_Def(IPtr f, IPtr sel, IPtr value);  // f(args) := value in a where-clause

// In-place reversal of a list; returns the new head.
IPtr Rev_Seq(IPtr list);
// Deep copy; leaves get copies of their texts.
IPtr Copy_AST(IPtr t);
// Prepends the simple iterators of iter to rest, one per target, in source order.
IPtr Spread(IPtr iter, IPtr rest);

// A one-line readable form of a tree, for tests and debugging.
std::string AST_Dump(IPtr t);
