#!/usr/bin/env bash
# The layer check (scripts/check-layers): it passes on the tree; on a copy of the tree with
# one include added it fails exactly when the include goes up a layer or brings Qt into the
# core, and names the file.
# With a compiler it also checks the symbol check on two small objects.
# Usage: check.sh CHECK-LAYERS SRC [CXX]
set -u
check=$1
src=$2
cxx=${3:-}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
out=$work/out

fail() {
  echo "FAIL: $*"
  cat "$out"
  exit 1
}

"$check" "$src" >"$out" 2>&1 || fail "the tree itself does not pass"

# The file that gets the include, the include, the verdict; the copy is put back after each.
cp -r "$src" "$work/src"
while read -r file inc want; do
  copy=$work/src/$file
  mkdir -p "$(dirname "$copy")"
  [ -e "$copy" ] && cp "$copy" "$work/saved" || rm -f "$work/saved"
  case $inc in
    \<*) printf '#include %s\n' "$inc" >>"$copy" ;;
    *) printf '#include "%s"\n' "$inc" >>"$copy" ;;
  esac
  if "$check" "$work/src" >"$out" 2>&1; then got=pass; else got=fail; fi
  if [ -e "$work/saved" ]; then mv "$work/saved" "$copy"; else rm "$copy"; fi
  [ "$got" = "$want" ] || fail "$file including $inc: the check says $got, not $want"
  if [ "$want" = fail ]; then
    grep -q "^$file: " "$out" || fail "the report of $file including $inc does not name it"
  fi
done <<'EOF'
data/mp.cpp ../front/scanner.h fail
data/manager.cpp ../vm/signals.h fail
data/sort.cpp ../predef/predef.h fail
common/errors.cpp ../data/manager.h fail
common/hooks.h ../vm/mc_io.h fail
front/interp.cpp ../predef/predef.h fail
vm/mc_io.cpp ../term/main.cpp fail
front/parser.y predef/predef.h fail
extra/new.cpp ../common/block.h fail
data/mc_set.cpp manager.h pass
data/mp.cpp ../common/hooks.h pass
vm/mc_io.cpp ../front/scanner.h pass
front/interp.cpp ../vm/signals.h pass
predef/predef.cpp ../front/interp.h pass
term/main.cpp vm/mc_io.h pass
graph/graph.cpp ../surface/surface.h fail
predef/pd_graph.cpp ../surface/font.h fail
graph/graph.cpp <QImage> fail
common/host.h <QtGui/QPainter> fail
surface/surface.cpp ../graph/graph.h pass
surface/surface.cpp <QPen> pass
term/main.cpp surface/surface.h pass
EOF

# The symbols: a data object calling a function of vm fails, vm calling data passes.
if [ -n "$cxx" ]; then
  mkdir -p "$work/obj/data" "$work/obj/vm"
  echo 'void High(); void Low() { High(); }' >"$work/obj/data/low.cpp"
  echo 'void Leaf() {}' >"$work/obj/data/leaf.cpp"
  echo 'void Leaf(); void High() { Leaf(); }' >"$work/obj/vm/high.cpp"
  for f in data/low data/leaf vm/high; do
    "$cxx" -c "$work/obj/$f.cpp" -o "$work/obj/$f.cpp.o" || { echo "FAIL: $cxx"; exit 1; }
  done
  o=$work/obj
  "$check" --objects "$o/vm/high.cpp.o;$o/data/leaf.cpp.o" "$o/data/low.cpp.o" >"$out" 2>&1 &&
    fail "a data object using a symbol of vm passes the symbol check"
  grep -q '^data/low.cpp.o: uses High() of vm$' "$out" || fail "the symbol report"
  "$check" --objects "$o/vm/high.cpp.o;$o/data/leaf.cpp.o" >"$out" 2>&1 ||
    fail "a vm object using a symbol of data fails the symbol check"
fi
echo "layer check: ok"
