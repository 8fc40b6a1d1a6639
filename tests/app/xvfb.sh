# Sourced by the tests that start the real program on an X server of their own.
# start_xvfb FOLDER WIDTHxHEIGHT: starts the server, sets xvfb_pid and exports DISPLAY; fails when no
# server answered. The server picks a free display and tells its number on descriptor 3; it is
# tried again when it does not answer, as another test may take the same number at the same moment.
start_xvfb() {
    local folder="$1" size="$2" attempt
    for attempt in 1 2 3; do
        rm -f "$folder/display"
        Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp 3>"$folder/display" 2>"$folder/xvfb.log" &
        xvfb_pid=$!
        for _ in $(seq 100); do
            [[ -s "$folder/display" ]] && break
            sleep 0.1
        done
        if [[ -s "$folder/display" ]] &&
            DISPLAY=":$(head -n1 "$folder/display")" timeout 10 xdotool getdisplaygeometry >/dev/null 2>&1; then
            export DISPLAY=":$(head -n1 "$folder/display")"
            return 0
        fi
        kill "$xvfb_pid" 2>/dev/null || true
        xvfb_pid=""
    done
    return 1
}
