#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The Emacs mode byte-compiles without a warning, a .tvr file opens in it, and each class
# of token gets its face ("$" and "!" in strings are no comment and no directive, and the
# "'" of an identifier opens no string).
# Usage: emacs_mode.sh EDITORS_DIR
set -euo pipefail
command -v emacs >/dev/null || { echo "emacs not found: the Emacs test is skipped"; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$1/emacs/tavro-mode.el" "$work/"
cd "$work"
emacs -Q --batch --eval '(setq byte-compile-error-on-warn t)' -f batch-byte-compile tavro-mode.el

cat >prog.tvr <<'TVR'
x' := abs(-2.5e1) + 12 with 3;
if s = om then print "a$b" ; end;
t := 'it!' $ a comment
!echo on
TVR
# Line, column, the face expected there.
cat >want <<'WANT'
1 1 nil
1 4 nil
1 7 font-lock-builtin-face
1 24 font-lock-keyword-face
2 1 font-lock-keyword-face
2 8 font-lock-constant-face
2 24 font-lock-string-face
3 6 font-lock-string-face
3 9 font-lock-string-face
3 13 font-lock-comment-delimiter-face
4 1 font-lock-preprocessor-face
WANT
emacs -Q --batch -L . -l tavro-mode.elc --eval '
(let ((failed nil))
  (find-file "prog.tvr")
  (unless (eq major-mode (quote tavro-mode)) (error "prog.tvr is in %s" major-mode))
  (font-lock-ensure)
  (with-temp-buffer
    (insert-file-contents "want")
    (dolist (line (split-string (buffer-string) "\n" t))
      (let* ((f (split-string line)) (n (string-to-number (nth 0 f)))
             (c (string-to-number (nth 1 f))) (want (intern (nth 2 f))) have)
        (with-current-buffer "prog.tvr"
          (goto-char (point-min)) (forward-line (1- n)) (forward-char (1- c))
          (setq have (get-text-property (point) (quote face))))
        (unless (eq have want)
          (message "line %d column %d: %s, expected %s" n c have want)
          (setq failed t)))))
  (kill-emacs (if failed 1 0)))'
echo "the Emacs mode compiles and classifies $(wc -l <want) tokens"
