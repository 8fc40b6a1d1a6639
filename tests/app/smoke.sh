#!/usr/bin/env bash
# Starts the real program on an X server of its own with a fresh program folder, as a user's first
# start: the language chooser must come up, Russian is picked and confirmed, Ctrl+Q quits, and the
# settings file beside the program must hold all six keys with the choice and firstStart=0.
#   smoke.sh PROGRAM LANGUAGE_FOLDER
set -euo pipefail
program="$1"
languages="$2"
work="$(mktemp -d)"
xvfb_pid=""
app_pid=""
cleanup() {
    [[ -n "$app_pid" ]] && kill "$app_pid" 2>/dev/null || true
    [[ -n "$xvfb_pid" ]] && kill "$xvfb_pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
fail() {
    echo "smoke: $*" >&2
    [[ -f "$work/program.log" ]] && sed 's/^/  program: /' "$work/program.log" >&2
    exit 1
}

mkdir "$work/program"
cp "$program" "$work/program/velmora"
cp -r "$languages" "$work/program/language"

# The server picks a free display and tells its number on descriptor 3.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 100); do
    [[ -s "$work/display" ]] && break
    sleep 0.1
done
[[ -s "$work/display" ]] || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
export DISPLAY=":$(head -n1 "$work/display")"

# Started from another folder: the settings file still lies beside the program.
(cd / && exec "$work/program/velmora") >"$work/program.log" 2>&1 &
app_pid=$!

chooser="$(timeout 60 xdotool search --sync --name '^Select Language$' | head -n1)" ||
    fail "no language chooser appeared"
xdotool windowfocus --sync "$chooser"
xdotool key --delay 100 Down Return

main="$(timeout 30 xdotool search --sync --onlyvisible --name '^Velmora 1\.52$' | head -n1)" ||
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

settings="$work/program/velmora.ini"
[[ -f "$settings" ]] || fail "no settings file beside the program"
expected=$'[Options]\r\nLanguage=Russian\r\nImage Percent=100\r\nImage Width=1024\r\nImage Height=768\r\nQuality=95\r\nfirstStart=0\r\n'
[[ "$(cat "$settings"; echo x)" == "${expected}x" ]] || fail "unexpected settings file: $(cat -A "$settings")"
echo "smoke: chooser confirmed, Ctrl+Q quit, settings written"
