#!/usr/bin/env bash
# The real program driven over the accessibility bus, as a screen reader drives it: on an X server
# and a D-Bus session of its own, with the AT-SPI bus launched in that session, atspi_walk.py walks
# every window in the three languages.
#   atspi_walk.sh PROGRAM LANGUAGE_FOLDER DATA_FOLDER   (the data folder holds samples/ and projects/)
# Ends with 77 (skipped) when the bus client is not installed.
set -euo pipefail
program="$1" languages="$2" data="$3"
here="$(cd "$(dirname "$0")" && pwd)"
skip() {
    echo "atspi walk skipped: $*"
    exit 77
}
launcher=""
for candidate in /usr/libexec/at-spi-bus-launcher /usr/lib/at-spi2-core/at-spi-bus-launcher; do
    [[ -x "$candidate" ]] && launcher="$candidate" && break
done
[[ -n "$launcher" ]] || skip "no at-spi-bus-launcher (at-spi2-core)"
command -v dbus-run-session >/dev/null || skip "no dbus-run-session (dbus)"
# The system's Python: the bindings come with the distribution's packages.
python=/usr/bin/python3
"$python" -c 'import gi; gi.require_version("Atspi", "2.0")' 2>/dev/null ||
    skip "no AT-SPI bindings for Python (gir1.2-atspi-2.0, python3-gi)"

work="$(mktemp -d)"
xvfb_pid=""
session_pid=""
cleanup() {
    # The session's time limit passes a stop on to the walk, which ends the program.
    [[ -n "$session_pid" ]] && kill "$session_pid" 2>/dev/null && wait "$session_pid" 2>/dev/null
    [[ -n "$xvfb_pid" ]] && kill "$xvfb_pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 143' TERM INT

source "$here/xvfb.sh"
start_xvfb "$work" 1600x1000 || {
    echo "atspi walk: Xvfb did not start: $(cat "$work/xvfb.log")" >&2
    exit 1
}
# Settings, caches and the bus's runtime files stay in the scratch folder.
export HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work/runtime"
mkdir -m 700 "$HOME" "$XDG_RUNTIME_DIR"
unset DBUS_SESSION_BUS_ADDRESS AT_SPI_BUS_ADDRESS

# A D-Bus session of its own; the accessibility bus and its registry start inside it and end with it.
timeout -k 10 240 dbus-run-session -- bash -c '
    "$1" --launch-immediately --a11y=1 >"$2/launcher.log" 2>&1 &
    launcher_pid=$!
    trap "kill $launcher_pid 2>/dev/null" EXIT
    "$3" "$4" "$5" "$6" "$7" "$2"
' atspi "$launcher" "$work" "$python" "$here/atspi_walk.py" "$program" "$languages" "$data" &
session_pid=$!
status=0
wait "$session_pid" || status=$?
session_pid=""
if [[ $status -ne 0 && -s "$work/launcher.log" ]]; then
    sed 's/^/  bus launcher: /' "$work/launcher.log" >&2
fi
exit $status
