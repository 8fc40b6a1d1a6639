#!/usr/bin/env bash
# Installs the build into a scratch prefix, then runs the installed velmora-cli from another folder:
# it must name the installed data folder, stamp the installed sample project onto the installed
# sample photos, and find a library picture that a project elsewhere names by another computer's path.
#   installed.sh BUILD_FOLDER VERSION
set -euo pipefail
build="$1"
version="$2"
work="$(mktemp -d)"
trap 'chmod -R u+w "$work" 2>/dev/null || true; rm -rf "$work"' EXIT
fail() {
    echo "installed: $*" >&2
    exit 1
}

prefix="$work/prefix"
cmake --install "$build" --prefix "$prefix" >"$work/install.log" || fail "cmake --install failed: $(cat "$work/install.log")"
data="$prefix/share/velmora"
for file in bin/velmora-cli share/man/man1/velmora-cli.1 share/velmora/projects/Sample.vlp \
    share/velmora/library/logo.png share/velmora/language/English.ini share/velmora/samples/portrait.jpg; do
    [[ -f "$prefix/$file" ]] || fail "$file is not installed"
done
if command -v groff >/dev/null; then
    warnings="$(groff -man -Tutf8 -ww -z "$prefix/share/man/man1/velmora-cli.1" 2>&1)"
    [[ -z "$warnings" ]] || fail "the man page has faults: $warnings"
fi
chmod -R a-w "$prefix"
cli="$prefix/bin/velmora-cli"
cd "$work"

printed="$("$cli" --version | head -n2)"
[[ "$printed" == "velmora-cli $version"$'\n'"data folder: $data" ]] || fail "--version says: $printed"

"$cli" batch --project "$data/projects/Sample.vlp" --folder "$data/samples" --percent 50 --format png \
    --out "$work/out" >"$work/batch.log" 2>&1 || fail "the batch failed: $(cat "$work/batch.log")"
count="$(find "$data/samples" -maxdepth 1 -type f | wc -l)"
[[ "$(find "$work/out" -name '*.png' | wc -l)" -eq "$count" ]] || fail "not every sample stamped: $(cat "$work/batch.log")"
grep -q "saved $count, failed 0" "$work/batch.log" || fail "unexpected summary: $(cat "$work/batch.log")"

# Only the installed library holds this picture.
mkdir "$work/elsewhere"
printf '%s\r\n' "[Logo]" "Type=image" 'Picture=C:\Program Files\Velmora\library\logo.png' "Position=Center" \
    >"$work/elsewhere/logo.vlp"
"$cli" render --project "$work/elsewhere/logo.vlp" --size 200x100 >"$work/render.json" 2>"$work/render.log" ||
    fail "the library picture was not found: $(cat "$work/render.log")"
echo "installed: velmora-cli $version ran from $prefix against its data in $data"
