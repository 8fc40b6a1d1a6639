#!/usr/bin/env bash
# Starts the real program on an X server of its own, as a user's first start: the language chooser
# must come up, Russian is picked and confirmed, Ctrl+Q quits, and the settings file must hold all
# six keys with the choice and firstStart=0.
#   smoke.sh fresh PROGRAM LANGUAGE_FOLDER VERSION   a fresh program folder: settings beside the program
#   smoke.sh installed BUILD_FOLDER VERSION   installed into a scratch prefix that it must not write
#                                            to: settings in the user's configuration folder
set -euo pipefail
mode="$1"
work="$(mktemp -d)"
xvfb_pid=""
app_pid=""
cleanup() {
    [[ -n "$app_pid" ]] && kill "$app_pid" 2>/dev/null || true
    [[ -n "$xvfb_pid" ]] && kill "$xvfb_pid" 2>/dev/null || true
    chmod -R u+w "$work" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
fail() {
    echo "smoke: $*" >&2
    [[ -f "$work/program.log" ]] && sed 's/^/  program: /' "$work/program.log" >&2
    exit 1
}

case "$mode" in
fresh)
    mkdir "$work/program"
    cp "$2" "$work/program/velmora"
    cp -r "$3" "$work/program/language"
    program="$work/program/velmora"
    settings="$work/program/velmora.ini"
    version="$4"
    ;;
installed)
    prefix="$work/prefix"
    cmake --install "$2" --prefix "$prefix" >"$work/install.log" || fail "cmake --install failed"
    for file in bin/velmora share/velmora/language/English.ini share/velmora/language/Russian.ini \
        share/velmora/language/French.ini share/applications/velmora.desktop \
        share/icons/hicolor/scalable/apps/velmora.svg share/icons/hicolor/256x256/apps/velmora.png \
        share/icons/hicolor/48x48/apps/velmora.png; do
        [[ -f "$prefix/$file" ]] || fail "$file is not installed"
    done
    chmod -R a-w "$prefix"
    touch "$work/before-start"
    export XDG_CONFIG_HOME="$work/config" HOME="$work/home"
    version="$3"
    printed="$("$prefix/bin/velmora" --version)"
    expected_version="velmora $version"$'\n'"data folder: $prefix/share/velmora"$'\n'"settings file: $XDG_CONFIG_HOME/velmora/velmora.ini"
    [[ "$printed" == "$expected_version" ]] || fail "--version says: $printed"
    program="$prefix/bin/velmora"
    settings="$XDG_CONFIG_HOME/velmora/velmora.ini"
    ;;
*)
    fail "unknown mode $mode"
    ;;
esac

source "$(dirname "$0")/xvfb.sh"
start_xvfb "$work" 1280x1024 || fail "Xvfb did not start: $(cat "$work/xvfb.log")"

# Started from another folder: the settings file still lies beside the program.
(cd / && exec "$program") >"$work/program.log" 2>&1 &
app_pid=$!

chooser="$(timeout 60 xdotool search --sync --name '^Select Language$' | head -n1)" ||
    fail "no language chooser appeared"
xdotool windowfocus --sync "$chooser"
xdotool key --delay 100 Down Return

main="$(timeout 30 xdotool search --sync --onlyvisible --name "^Velmora ${version//./\\.}\$" | head -n1)" ||
    fail "no main window"
# The chooser must be gone before the main window takes the keys.
for _ in $(seq 50); do
    xdotool search --onlyvisible --name '^Select Language$' >/dev/null || break
    sleep 0.1
done
xdotool windowfocus --sync "$main"
xdotool key ctrl+q

status=0
timeout 30 tail --pid="$app_pid" -f /dev/null || fail "Ctrl+Q did not end the program"
wait "$app_pid" || status=$?
app_pid=""
[[ $status -eq 0 ]] || fail "the program ended with status $status"

[[ -f "$settings" ]] || fail "no settings file at $settings"
expected=$'[Options]\r\nLanguage=Russian\r\nImage Percent=100\r\nImage Width=1024\r\nImage Height=768\r\nQuality=95\r\nfirstStart=0\r\n'
[[ "$(cat "$settings"; echo x)" == "${expected}x" ]] || fail "unexpected settings file: $(cat -A "$settings")"
if [[ "$mode" == installed ]]; then
    written="$(find "$prefix" -newer "$work/before-start")"
    [[ -z "$written" ]] || fail "the program wrote into its prefix: $written"
fi
echo "smoke ($mode): chooser confirmed, Ctrl+Q quit, settings written to $settings"
