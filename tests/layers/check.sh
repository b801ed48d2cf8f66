#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The layer check (scripts/check-layers): it passes on the tree; on a copy of the tree with
# one include added it fails exactly when the include goes up a layer or brings Qt into the
# core, and names the file.
# With a compiler it also runs the symbol check on small objects placed in the layers.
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
vm/op_io.cpp ../front/scanner.h fail
vm/exec.cpp ../driver/debug.h fail
vm/signals.cpp ../driver/interp.h fail
front/scanner.cpp ../driver/directives.h fail
front/parser.y driver/interp.h fail
predef/predef.cpp ../driver/interp.h fail
graph/graph.cpp ../driver/interp.h fail
driver/interp.cpp ../term/console.h fail
vm/mc_io.cpp ../term/main.cpp fail
extra/new.cpp ../common/block.h fail
data/mc_set.cpp manager.h pass
data/mp.cpp ../common/hooks.h pass
vm/exec.cpp ../data/manager.h pass
front/scanner.cpp ../vm/signals.h pass
front/parser.y predef/predef.h pass
predef/predef.cpp ../front/scanner.h pass
driver/interp.cpp ../front/scanner.h pass
driver/interp.cpp ../predef/predef.h pass
driver/debug.cpp ../vm/exec.h pass
term/main.cpp driver/interp.h pass
term/main.cpp vm/mc_io.h pass
graph/graph.cpp ../surface/surface.h fail
predef/pd_graph.cpp ../surface/font.h fail
graph/graph.cpp <QImage> fail
driver/interp.cpp <QCoreApplication> fail
common/host.h <QtGui/QPainter> fail
surface/surface.cpp ../graph/graph.h pass
surface/surface.cpp <QPen> pass
term/main.cpp surface/surface.h pass
EOF

# The symbols: an object calling a function defined only in a higher layer fails (data
# calling vm, vm calling front, front calling driver); calls downward or within a rank pass.
if [ -n "$cxx" ]; then
  o=$work/obj
  mkdir -p "$o/data" "$o/vm" "$o/front" "$o/predef" "$o/driver"
  while read -r file code; do
    echo "$code" >"$o/$file.cpp"
    "$cxx" -c "$o/$file.cpp" -o "$o/$file.cpp.o" || { echo "FAIL: $cxx"; exit 1; }
  done <<'EOF'
data/leaf void Leaf() {}
data/low void High(); void Low() { High(); }
vm/high void Leaf(); void High() { Leaf(); }
vm/exec void Directive(); void Run() { Directive(); }
front/scan void Cycle(); void Directive() { Cycle(); }
predef/pd void Directive(); void Pd() { Directive(); }
driver/cycle void Run(); void Pd(); void Cycle() { Run(); Pd(); }
EOF
  # The objects (comma-separated), the verdict, and for a failure the report's line.
  while read -r objs want report; do
    list=
    for f in ${objs//,/ }; do list+="$o/$f.cpp.o;"; done
    if "$check" --objects "$list" >"$out" 2>&1; then got=pass; else got=fail; fi
    [ "$got" = "$want" ] || fail "the symbol check of $objs says $got, not $want"
    if [ "$want" = fail ]; then
      grep -qxF "${report//_/ }" "$out" || fail "the symbol report of $objs: want '${report//_/ }'"
    fi
  done <<'EOF'
vm/high,data/leaf pass
data/low,vm/high,data/leaf fail data/low.cpp.o:_uses_High()_of_vm
vm/exec,front/scan,driver/cycle fail vm/exec.cpp.o:_uses_Directive()_of_front
front/scan,driver/cycle,vm/exec,predef/pd fail front/scan.cpp.o:_uses_Cycle()_of_driver
predef/pd,front/scan,driver/cycle fail front/scan.cpp.o:_uses_Cycle()_of_driver
driver/cycle,predef/pd,vm/high,data/leaf pass
EOF
fi
echo "layer check: ok"
