// Token numbers shared by the scanner, the parser and the syntax-tree kinds.
// Numbers below 256 are the character itself; the tree kinds reuse these numbers.
#pragma once

// Tokens without a fixed text.
constexpr int TK_ID = 257;
constexpr int TK_INTEGER = 258;
constexpr int TK_STRING = 259;
constexpr int TK_FLOAT = 260;
constexpr int TK_CLEAR = 262;

// Operators and keywords. TK_PLUS is also "union", TK_TIMES also "inter";
// TK_COLON is both ":" and "|".
constexpr int TK_ASSIGN = 264;   // :=
constexpr int TK_WHERE = 265;
constexpr int TK_COLON = 266;    // : |
constexpr int TK_IFF = 267;
constexpr int TK_IMPL = 268;
constexpr int TK_OR = 269;
constexpr int TK_AND = 270;
constexpr int TK_NOT = 271;
constexpr int TK_IN = 272;
constexpr int TK_NOTIN = 273;
constexpr int TK_SUBSET = 274;
constexpr int TK_LT = 275;       // <
constexpr int TK_LE = 276;       // <=
constexpr int TK_EQ = 277;       // =
constexpr int TK_NE = 278;       // /=
constexpr int TK_GT = 279;       // >
constexpr int TK_GE = 280;       // >=
constexpr int TK_PLUS = 282;     // + union
constexpr int TK_MINUS = 283;    // -
constexpr int TK_WITH = 284;
constexpr int TK_LESS = 285;
constexpr int TK_TIMES = 286;    // * inter
constexpr int TK_SLASH = 287;    // /
constexpr int TK_MOD = 288;
constexpr int TK_DIV = 289;
constexpr int TK_POWER = 290;    // **
constexpr int TK_PERCENT = 291;  // %
constexpr int TK_DOTDOT = 294;   // ..
constexpr int TK_TILDE = 295;    // ~
constexpr int TK_ARROW = 296;    // ->
constexpr int TK_TAKE = 297;
constexpr int TK_TO = 298;
constexpr int TK_CHOOSE = 299;
constexpr int TK_DO = 300;
constexpr int TK_ELSE = 301;
constexpr int TK_ELSEIF = 302;
constexpr int TK_END = 303;
constexpr int TK_EXISTS = 304;
constexpr int TK_FALSE = 305;
constexpr int TK_FOR = 306;
constexpr int TK_FORALL = 307;
constexpr int TK_FROM = 308;
constexpr int TK_FROMB = 309;
constexpr int TK_FROME = 310;
constexpr int TK_FUNC = 311;
constexpr int TK_IF = 312;
constexpr int TK_LOCAL = 313;
constexpr int TK_NEWAT = 314;
constexpr int TK_OF = 315;
constexpr int TK_OM = 316;       // om OM
constexpr int TK_OPT = 317;
constexpr int TK_PRINT = 318;
constexpr int TK_PRINTF = 319;
constexpr int TK_PROC = 320;
constexpr int TK_PROGRAM = 321;
constexpr int TK_READ = 322;
constexpr int TK_READF = 323;
constexpr int TK_RETURN = 324;
constexpr int TK_THEN = 325;
constexpr int TK_TRUE = 326;
constexpr int TK_VALUE = 327;
constexpr int TK_WHILE = 328;
constexpr int TK_WRITE = 329;
constexpr int TK_WRITELN = 330;

// Syntax-tree kinds the scanner never returns.
constexpr int TK_STMT = 263;        // statement mark, function source
constexpr int TK_EXPR_STMT = 293;   // expression statement, empty argument list
constexpr int TK_SIMPLE_ITER = 331; // target = e
constexpr int TK_APPLY = 332;       // application or selection
constexpr int TK_ITER = 333;        // iterator with its condition
constexpr int TK_PREFIX_AT = 334;   // prefix @
