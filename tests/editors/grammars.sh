#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the tokenizers of package-lock.json into NODE_DIR (npm ci, again only when the
# lock file changed) and runs grammars.js on what Pygments makes of the examples (EXAMPLES,
# written by lex_examples.py).
# Usage: grammars.sh ROOT NODE_DIR EXAMPLES
set -euo pipefail
root=$1 node_dir=$2 examples=$3
here=$(cd "$(dirname "$0")" && pwd)
if ! command -v node >/dev/null || ! command -v npm >/dev/null; then
  echo "node or npm not found: the grammar test is skipped"
  exit 77
fi
[ -f "$examples" ] || { echo "no classes from lex_examples.py (it needs Pygments): skipped"; exit 77; }
mkdir -p "$node_dir"
if ! cmp -s "$here/package-lock.json" "$node_dir/package-lock.json" || [ ! -d "$node_dir/node_modules" ]; then
  cp "$here/package.json" "$here/package-lock.json" "$node_dir/"
  (cd "$node_dir" && npm ci --ignore-scripts --no-audit --no-fund --loglevel=error)
fi
NODE_PATH="$node_dir/node_modules" exec node "$here/grammars.js" "$examples" \
  "$root/editors/vscode/syntaxes/tavro.tmLanguage.json" "$root/editors/jupyter/kernel.js"
