#!/usr/bin/env bash
# Side-by-side batch benchmark on 20 photo-like 4000 x 3000 JPEGs (made once, reproducibly):
# the floor (decode, 2 x 2 halving, encode at 95), velmora-cli batch with --jobs 1 and 2 at each
# vector level the processor has (VELMORA_SIMD=baseline, avx2, avx512), the floor two at once, and
# ImageMagick's convert when installed. Prints total seconds, ms per image, the ratio to the floor
# and the peak resident memory, then each level against the fastest; every figure is the median of
# RUNS runs.
# Usage: [RUNS=N] [NO_CONVERT=1] bench/compare.sh BINDIR   (./run bench calls it with build-bench/bin)
set -euo pipefail
bin="$(cd "${1:?usage: compare.sh BINDIR}" && pwd)"
top="$(cd "$(dirname "$0")/.." && pwd)"
work="$top/bench/work"
runs="${RUNS:-3}"
count=20
photos="$work/photos"

if [[ "$(ls "$photos"/*.jpg 2>/dev/null | wc -l)" -ne $count ]]; then
  echo "Making $count photo-like 4000 x 3000 JPEGs in $photos ..."
  rm -rf "$photos"
  "$bin/velmora-make-photos" "$photos" $count 4000 3000
fi
mapfile -t files < <(ls "$photos"/*.jpg)
half=$((count / 2))

# One text watermark about 96 pixels high, bold, white at 50 % opacity, black outline, bottom right.
project="$work/bench.vlp"
printf '%s\r\n' "[Mark]" "Type=text" "Font Name=Arial" "Font Style=fsBold" "Font Size=72" "Font Color=clWhite" \
  "Font Opacity=127" "Brush Style=1" "Brush Color=clBlack" "Text String=(c) Velmora 2026" "Position=RightDown" \
  "Offset X=40" "Offset Y=40" "outline=1" "OutlineColor=clBlack" "sizeOutline=1" > "$project"

# sample NAME COMMAND...: runs the command once into a fresh folder and keeps its seconds and peak
# memory (kB; for two processes at once, their sum). The cases take turns, round after round, so a
# change in the machine's load falls on all of them alike; summarise NAME takes the medians.
declare -A seconds memory times mems
sample() {
  local name="$1"; shift
  rm -rf "$work/out" && mkdir -p "$work/out"
  local start end
  start=$(date +%s.%N)
  "$@" > /dev/null
  end=$(date +%s.%N)
  times[$name]+="$(echo "$end - $start" | bc -l) "
  mems[$name]+="$(cat "$work/mem") "
}
summarise() {
  local name="$1"
  seconds[$name]=$(printf '%s\n' ${times[$name]} | sort -g | sed -n "$(( (runs + 1) / 2 ))p")
  memory[$name]=$(printf '%s\n' ${mems[$name]} | sort -g | sed -n "$(( (runs + 1) / 2 ))p")
}

timed() {  # timed MEMFILE COMMAND...: peak resident memory of COMMAND into MEMFILE
  local memfile="$1"; shift
  /usr/bin/time -f '%M' -o "$memfile" "$@"
}

floor1() { timed "$work/mem" "$bin/velmora-floor" "$work/out" "${files[@]}"; }
floor2() {
  timed "$work/mem.a" "$bin/velmora-floor" "$work/out" "${files[@]:0:$half}" &
  timed "$work/mem.b" "$bin/velmora-floor" "$work/out" "${files[@]:$half}"
  wait
  echo $(( $(cat "$work/mem.a") + $(cat "$work/mem.b") )) > "$work/mem"
}
velmora() {  # velmora JOBS LEVEL
  timed "$work/mem" env VELMORA_SIMD="$2" "$bin/velmora-cli" batch --project "$project" --out "$work/out" --percent 50 --format jpg \
    --quality 95 --jobs "$1" --folder "$photos"
}
magick() {
  timed "$work/mem" bash -c 'for f in "$@"; do convert "$f" -fill "rgba(255,255,255,0.5)" -stroke black \
    -strokewidth 2 -font Liberation-Sans-Bold -pointsize 72 -gravity southeast -annotate +40+40 "(c) Velmora 2026" \
    -resize 50% -quality 95 "'"$work/out"'/$(basename "$f")"; done' _ "${files[@]}"
}

# The levels this processor has: velmora-cli names the level in force.
levels=()
for level in baseline avx2 avx512; do
  if VELMORA_SIMD=$level "$bin/velmora-cli" --version | grep -qx "vector instructions: $level"; then
    levels+=("$level")
  else
    echo "Skipping $level: this processor lacks it."
  fi
done

have_convert=0
[[ "${NO_CONVERT:-0}" != 1 ]] && command -v convert > /dev/null && have_convert=1
names=(floor floor2)
for level in "${levels[@]}"; do names+=("velmora1-$level" "velmora2-$level"); done
((have_convert)) && names+=(convert)
for ((r = 0; r < runs; r++)); do
  sample floor floor1
  sample floor2 floor2
  for level in "${levels[@]}"; do
    sample "velmora1-$level" velmora 1 "$level"
    sample "velmora2-$level" velmora 2 "$level"
  done
  ((have_convert)) && sample convert magick
done
for name in "${names[@]}"; do summarise "$name"; done

row() {  # row LABEL NAME FLOOR
  local s="${seconds[$2]}" f="${seconds[$3]}"
  printf '%-34s %8.2f s %9.1f ms %8.2f x %9d MB\n' "$1" "$s" "$(echo "$s * 1000 / $count" | bc -l)" \
    "$(echo "$s / $f" | bc -l)" "$(( ${memory[$2]} / 1024 ))"
}
echo
echo "Batch of $count JPEGs 4000 x 3000 -> 50 %, one text watermark, quality 95 (median of $runs runs)"
printf '%-34s %10s %12s %10s %12s\n' "" "total" "per image" "vs floor" "peak RSS"
row "floor (decode, halve, encode)" floor floor
for level in "${levels[@]}"; do row "velmora-cli --jobs 1, $level" "velmora1-$level" floor; done
row "floor, two at once" floor2 floor2
for level in "${levels[@]}"; do row "velmora-cli --jobs 2, $level" "velmora2-$level" floor2; done
if ((have_convert)); then row "ImageMagick convert" convert floor; fi

# Each level against the fastest one, for one and two jobs.
echo
printf '%-34s %12s %12s\n' "level vs the fastest level" "--jobs 1" "--jobs 2"
best1="" best2=""
for level in "${levels[@]}"; do
  s1="${seconds[velmora1-$level]}" s2="${seconds[velmora2-$level]}"
  if [[ -z "$best1" ]] || (( $(echo "$s1 < $best1" | bc -l) )); then best1="$s1"; fi
  if [[ -z "$best2" ]] || (( $(echo "$s2 < $best2" | bc -l) )); then best2="$s2"; fi
done
for level in "${levels[@]}"; do
  printf '%-34s %+11.1f %% %+10.1f %%\n' "$level" \
    "$(echo "(${seconds[velmora1-$level]} / $best1 - 1) * 100" | bc -l)" \
    "$(echo "(${seconds[velmora2-$level]} / $best2 - 1) * 100" | bc -l)"
done
