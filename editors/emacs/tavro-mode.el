;;; tavro-mode.el --- Major mode for TAVRO programs  -*- lexical-binding: t -*-
;; SPDX-License-Identifier: GPL-3.0-or-later

;;; Commentary:
;; Highlighting and comments for TAVRO, the set-theoretic teaching language.  "$" starts a
;; comment and "!" a directive, each to the end of the line; strings are written in either
;; quote, and "'" also goes on identifiers (x').

;;; Code:

;; BEGIN WORDS
(defconst tavro-keywords
  '("choose" "do" "else" "elseif" "end" "exists" "for" "forall" "from" "fromb" "frome"
    "func" "if" "local" "newat" "of" "opt" "print" "printf" "proc" "program" "read"
    "readf" "return" "take" "then" "to" "value" "where" "while" "write" "writeln")
  "TAVRO's keywords.")
(defconst tavro-operator-words
  '("and" "div" "iff" "impl" "in" "inter" "less" "mod" "not" "notin" "or" "subset"
    "union" "with")
  "TAVRO's operator words.")
(defconst tavro-constants
  '("OM" "false" "om" "true")
  "TAVRO's constants.")
(defconst tavro-builtins
  '("abs" "acos" "acosh" "acot" "acsc" "add_object" "arb" "as_string" "asec" "asin"
    "asinh" "atan" "atanh" "ceil" "char" "char_mult" "clear_screen" "close" "cos" "cosh"
    "cot" "csc" "del_object" "delay" "den" "domain" "draw" "eof" "erasable" "even" "exp"
    "fix" "float" "floor" "get_coord" "graphics" "hi" "image" "is_atom" "is_boolean"
    "is_defined" "is_file" "is_floating" "is_func" "is_integer" "is_map" "is_number"
    "is_om" "is_rational" "is_set" "is_string" "is_tuple" "ln" "lo" "load_graph" "log"
    "max" "max_line" "min" "move" "new_object" "npow" "num" "odd" "opena" "openr"
    "openw" "ord" "origin" "point" "pow" "precision" "random" "randomize" "rectangle"
    "resolution" "save_graph" "scale" "sec" "sgn" "sin" "sinh" "sqrt" "tan" "tanh"
    "textout" "thickline" "title_window" "where_am_I" "XtoYratio")
  "TAVRO's builtins.")
;; END WORDS

(defun tavro--words (words)
  "A regexp matching one of WORDS as a whole TAVRO word."
  (concat "\\_<" (regexp-opt words t) "\\_>"))

(defconst tavro-font-lock-keywords
  `(("!.*$" . font-lock-preprocessor-face)
    (,(tavro--words tavro-constants) . font-lock-constant-face)
    (,(tavro--words tavro-operator-words) . font-lock-keyword-face)
    (,(tavro--words tavro-keywords) . font-lock-keyword-face)
    (,(tavro--words tavro-builtins) . font-lock-builtin-face)
    ("\\_<[0-9][0-9.]*\\(?:[eEfF][-+]?[0-9]*\\)?" . font-lock-constant-face))
  "What `tavro-mode' highlights beyond comments and strings.")

(defvar tavro-mode-syntax-table
  (let ((table (make-syntax-table)))
    (modify-syntax-entry ?$ "<" table)
    (modify-syntax-entry ?\n ">" table)
    (modify-syntax-entry ?\" "\"" table)
    (modify-syntax-entry ?\\ "\\" table)
    (modify-syntax-entry ?_ "_" table)
    (modify-syntax-entry ?^ "_" table)
    (modify-syntax-entry ?' "_" table)
    (modify-syntax-entry ?! "." table)
    (dolist (c '(?+ ?- ?* ?/ ?% ?< ?> ?= ?~ ?: ?| ?# ?? ?@ ?.))
      (modify-syntax-entry c "." table))
    table)
  "Syntax table of `tavro-mode'.")

(defconst tavro--syntax-propertize
  (syntax-propertize-rules
   ;; A "'" that does not end an identifier opens a string, which its next "'" closes.
   ("\\(?:^\\|[^[:alnum:]_'^]\\)\\('\\)\\(?:[^'\\\n]\\|\\\\.\\)*\\('\\)?"
    (1 (unless (nth 8 (syntax-ppss (match-beginning 1))) (string-to-syntax "|")))
    (2 (unless (nth 8 (syntax-ppss (match-beginning 1))) (string-to-syntax "|")))))
  "Marks the quotes of single-quoted strings.")

;;;###autoload
(define-derived-mode tavro-mode prog-mode "TAVRO"
  "Major mode for TAVRO programs."
  :syntax-table tavro-mode-syntax-table
  (setq-local comment-start "$ ")
  (setq-local comment-start-skip "\\$+\\s-*")
  (setq-local comment-end "")
  (setq-local syntax-propertize-function tavro--syntax-propertize)
  (setq-local font-lock-defaults '(tavro-font-lock-keywords)))

;;;###autoload
(add-to-list 'auto-mode-alist '("\\.tvr\\'" . tavro-mode))

(provide 'tavro-mode)
;;; tavro-mode.el ends here
