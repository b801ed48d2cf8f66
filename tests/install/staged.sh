#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# A staged install (DESTDIR) of the build for the prefix /usr, as a packager makes one:
# nothing installed names the staging directory (the kernelspec names /usr/bin), every
# package has its copyright file, the man pages format without warnings, and the desktop
# entry, the metainfo and the MIME type pass their own tools.
#   staged.sh BUILD_DIR
set -uo pipefail
build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
stage=$work/stage
fails=0
fail() { echo "FAIL: $*"; fails=$((fails + 1)); }

DESTDIR=$stage cmake --install "$build" --prefix /usr >"$work/log" 2>&1 ||
  { cat "$work/log"; echo "FAIL: the staged install"; exit 1; }
usr=$stage/usr

leaks=$(grep -rIl -- "$stage" "$stage")
[ -z "$leaks" ] || fail "files naming the staging directory: $leaks"
[ -x "$usr/bin/tavro" ] || fail "no bin/tavro"
for doc in "$usr"/share/doc/*/; do
  [ -f "$doc/copyright" ] && [ -f "$doc/changelog.gz" ] || fail "$doc lacks copyright or changelog.gz"
done

kernel_json=$usr/share/jupyter/kernels/tavro/kernel.json
if [ -x "$usr/bin/tavro-kernel" ]; then
  argv0=$(python3 -c 'import json, sys; print(json.load(open(sys.argv[1]))["argv"][0])' "$kernel_json") ||
    fail "no kernelspec"
  [ "${argv0:-}" = /usr/bin/tavro-kernel ] || fail "the kernelspec names '${argv0:-}'"
fi

for page in "$usr"/share/man/man1/*.1.gz; do
  warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)
  [ -z "$warnings" ] || fail "$(basename "$page"): $warnings"
done
pages=$(cd "$usr/share/man/man1" && ls | tr '\n' ' ')
for program in "$usr"/bin/*; do
  [ -f "$usr/share/man/man1/$(basename "$program").1.gz" ] ||
    fail "no man page for $(basename "$program") (pages: $pages)"
done

# The MIME type as the database is built from it.
update-mime-database "$usr/share/mime" 2>/dev/null || fail "update-mime-database"
grep -q '^text/x-tavro:\*\.tvr$' "$usr/share/mime/globs" || fail "*.tvr is not text/x-tavro"

if [ -f "$usr/share/applications/tavrow.desktop" ]; then
  desktop-file-validate "$usr/share/applications/tavrow.desktop" || fail "desktop-file-validate"
  grep -q '^Exec=tavrow %f$' "$usr/share/applications/tavrow.desktop" || fail "Exec without %f"
  # The metainfo, and that it finds the desktop entry it launches.
  appstreamcli validate-tree --no-net --pedantic "$stage" || fail "appstreamcli validate-tree"
fi
[ $fails -eq 0 ] && echo "the staged install is sound"
exit $((fails > 0))
