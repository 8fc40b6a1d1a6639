#!/usr/bin/env bash
# Makes the README's pictures from the sample project, on an X server of its own:
#   doc/images/main-window.png  the main window with the sample photos and the sample project
#   doc/images/editor.png       the watermark editor over the first photo
#   doc/images/before.png, after.png  one sample photo, and the same photo as velmora-cli stamps it
# Usage: tools/screenshots.sh [BUILD_FOLDER [OUT_FOLDER]]   (defaults: build, doc/images)
# Environment: SCALE (the interface scale factor, default 1), DISPLAY_NUMBER (default 95),
# SCREEN (the X screen, default 1600x1000x24), ALL=1 (also result-preview.png and brightness.png,
# for checking the windows at a scale factor: SCALE=2 SCREEN=3840x2160x24 ALL=1).
# Needs Xvfb, xdotool and ImageMagick (import, convert).
set -euo pipefail
top="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$(cd "$top" && realpath -m "${1:-build}")"
out="$(cd "$top" && realpath -m "${2:-doc/images}")"
scale="${SCALE:-1}"
display=":${DISPLAY_NUMBER:-95}"
screen="${SCREEN:-1600x1000x24}"
bin="$build/bin"
[[ -x "$bin/velmora" && -x "$bin/velmora-cli" ]] || { echo "screenshots: build first (./run build)" >&2; exit 2; }

work="$(mktemp -d)"
xvfb_pid=""
app_pid=""
cleanup() {
    [[ -n "$app_pid" ]] && kill "$app_pid" 2>/dev/null || true
    [[ -n "$xvfb_pid" ]] && kill "$xvfb_pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
say() { echo "screenshots: $*" >&2; }

# A program folder of its own: the settings beside the program say English and no first start.
program="$work/program"
mkdir -p "$program" "$out"
cp "$bin/velmora" "$bin/velmora-cli" "$program/"
for folder in language library projects samples; do cp -r "$bin/$folder" "$program/$folder"; done
printf '[Options]\r\nLanguage=English\r\nImage Percent=100\r\nImage Width=1024\r\nImage Height=768\r\nQuality=95\r\nfirstStart=0\r\n' \
    >"$program/velmora.ini"

# The pair: a sample photo and what velmora-cli makes of it with the sample project.
photo="landscape.jpg"
"$program/velmora-cli" batch --project "$program/projects/Sample.vlp" --out "$work/stamped" \
    "$program/samples/$photo" >/dev/null
convert "$program/samples/$photo" -resize 480x -strip -colors 256 "$out/before.png"
convert "$work/stamped/$photo" -resize 480x -strip -colors 256 "$out/after.png"
say "wrote $out/before.png and $out/after.png"

Xvfb "$display" -screen 0 "$screen" -nolisten tcp 2>"$work/xvfb.log" &
xvfb_pid=$!
export DISPLAY="$display"
for _ in $(seq 100); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
export QT_SCALE_FACTOR="$scale"
(cd "$program" && exec ./velmora) >"$work/program.log" 2>&1 &
app_pid=$!

main="$(timeout 60 xdotool search --sync --onlyvisible --name '^Velmora ' | head -n1)" || {
    say "no main window"; cat "$work/program.log" >&2; exit 1; }
sleep 1
# The window's client area has a fixed layout under the menu bar: controls are clicked where the
# layout puts them, in unscaled pixels from the client area's corner.
eval "$(xdotool getwindowgeometry --shell "$main")"
menu=$(awk -v h="$HEIGHT" -v s="$scale" 'BEGIN { printf "%d", h - 452 * s }')
click() {  # click X Y [clicks]
    local x y
    x=$(awk -v v="$1" -v s="$scale" 'BEGIN { printf "%d", v * s }')
    y=$(awk -v v="$2" -v s="$scale" -v m="$menu" 'BEGIN { printf "%d", v * s + m }')
    xdotool mousemove --window "$main" "$x" "$y" click --repeat "${3:-1}" --delay 80 1
    sleep 0.5
}
# Types a path into the file dialog that the last click opened, and confirms it.
answer_dialog() {
    local dialog
    dialog="$(timeout 15 xdotool search --sync --onlyvisible --name "$1" | head -n1)" || {
        say "no dialog \"$1\" appeared"; return 1; }
    xdotool windowfocus --sync "$dialog"
    sleep 0.5
    xdotool key ctrl+a
    xdotool type --delay 20 "$2"
    xdotool key Return
    sleep 1
    # A folder dialog may open the folder on the first Enter and take it on the second.
    if xdotool search --onlyvisible --name "$1" >/dev/null 2>&1; then xdotool key Return; sleep 1; fi
}

# Add Folder: the sample photos; Load Project: the sample project; then a photo.
click 193 268
answer_dialog '^Select a folder$' "$program/samples" || true
click 628 268
answer_dialog '^Load Project$' "$program/projects/Sample.vlp" || true
# A result folder as a user would have it, not the scratch folder's.
click 238 366
xdotool key ctrl+a
xdotool type --delay 20 "/home/user/Pictures/stamped"
click 90 70  # the second photo, landscape.jpg, the one of the pair
sleep 3  # the main preview renders in the background
import -window "$main" "$work/main.png"
convert "$work/main.png" -strip +dither -colors 256 "$out/main-window.png"
say "wrote $out/main-window.png"

# The editor over the photo: the first watermark, then Edit.
click 640 40
click 668 196
if editor="$(timeout 15 xdotool search --sync --onlyvisible --name 'Watermark$' | head -n1)"; then
    sleep 3
    import -window "$editor" "$work/editor.png"
    convert "$work/editor.png" -strip +dither -colors 256 "$out/editor.png"
    say "wrote $out/editor.png"
    xdotool windowfocus --sync "$editor" key Escape || true
else
    say "the editor did not open (no photo or no watermark in the lists?)"
fi

if [[ "${ALL:-}" == 1 ]]; then
    # The result preview over the whole screen, then its brightness dialog (the tool left of the
    # mirror tools: Ctrl+B is not a key of it, so it is clicked where the tool bar puts it).
    click 380 300
    if preview="$(timeout 15 xdotool search --sync --onlyvisible --name '^Preview Image$' | head -n1)"; then
        sleep 3
        import -window root "$work/preview.png"
        convert "$work/preview.png" -strip "$out/result-preview.png"
        say "wrote $out/result-preview.png"
        bx=$(awk -v s="$scale" 'BEGIN { printf "%d", 300 * s }')
        by=$(awk -v s="$scale" 'BEGIN { printf "%d", 14 * s }')
        xdotool mousemove --window "$preview" "$bx" "$by" click 1
        if brightness="$(timeout 10 xdotool search --sync --onlyvisible --name '^Adjust Brightness' | head -n1)"; then
            sleep 1
            import -window "$brightness" "$work/brightness.png"
            convert "$work/brightness.png" -strip "$out/brightness.png"
            say "wrote $out/brightness.png"
            xdotool windowfocus --sync "$brightness" key Escape || true
        else
            say "no brightness dialog"
        fi
        sleep 1
        xdotool windowfocus --sync "$preview" key Escape || true
    else
        say "the result preview did not open"
    fi
fi

sleep 1
xdotool windowfocus --sync "$main" key ctrl+q 2>/dev/null || true
timeout 20 tail --pid="$app_pid" -f /dev/null || true
