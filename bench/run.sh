#!/usr/bin/env bash
# Benchmarks: the program and a peer doing the same job (an ncurses form of
# the programmer form's fields, made with dialog) measured side by side in
# the same kind of pseudo-terminal, the presenter alone, and the reader of
# application files against cat and a Python reader, and the page in
# headless Chromium (bench/web_bench.mjs), and the page beside shellinabox
# on a throttled link (bench/page_link_bench.mjs). Builds what it needs
# into build/, installs what it needs (the compiler, CMake, dialog, Python)
# if it is missing, prints one table.
#
#   bench/run.sh            RUNS=5 bench/run.sh for fewer runs
set -eu

root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build"
runs=${RUNS:-10}

. "$root/tools/packages.sh"
install_missing_packages cmake g++ make dialog python3 emscripten nodejs chromium terser zopfli nginx-light shellinabox
echo "Building the benchmarks in $build ..." >&2
cmake -S "$root" -B "$build" >/dev/null
cmake --build "$build" -j8 --target appgen appread peer_bench presenter_bench terminal_bench paste_bench >/dev/null

# The page (web/build.sh builds it into build-web/page), in headless Chromium.
"$root/web/build.sh" >/dev/null

# Both programs get the same locale, the terminal's sixteen colours (the
# presenter's rows show 24-bit colour on its own), and a directory of their own.
export LC_ALL=C.UTF-8
unset COLORTERM
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

# Ours: title, P for programmer, the requirements, then the form with the
# cursor in HANDLE. A resize signal makes it draw everything again.
"$build/bench/peer_bench" --runs "$runs" --step x --step p --step x --redraw-signal WINCH \
    -- "$build/appgen" >ours.txt
# Ours again with every colour as its 24-bit VGA value.
"$build/bench/peer_bench" --runs "$runs" --step x --step p --step x --redraw-signal WINCH \
    -- "$build/appgen" --colors=24 >ours24.txt

# Ours as a board's door (code page 437, the sixteen colours as bold and
# blink): on a pseudo-terminal the board would have set raw, with no telnet.
"$build/bench/peer_bench" --runs "$runs" --step x --step p --step x --redraw-signal WINCH \
    -- sh -c 'stty raw -echo && exec "$0" --door' "$build/appgen" >door.txt

# The peer: the same nine fields at about the same places, the cursor in
# HANDLE at once. Ctrl-L makes it draw everything again.
"$build/bench/peer_bench" --runs "$runs" --redraw-keys '\x0c' \
    -- dialog --title "PROGRAMMER APPLICATION" --form "Fill in every field." 20 78 11 \
    "HANDLE:" 1 1 "" 1 16 30 30 \
    "PREVIOUS AFFILIATIONS" 1 48 "" 2 48 24 24 \
    "REAL NAME:" 2 1 "" 2 16 30 30 \
    "AGE:" 3 1 "" 3 16 2 2 \
    "PHONE NUMBER:" 4 1 "" 4 16 12 12 \
    "CITY,STATE:" 5 1 "" 5 16 30 30 \
    "YEARS CODING:" 7 1 "" 7 16 2 2 \
    "PROGAMS MADE:" 8 1 "" 8 16 4 4 \
    "LANGUGES USED:" 10 1 "" 11 1 24 24 >peer.txt

"$build/bench/presenter_bench" >presenter.txt

# Ours on a terminal that answers nothing, to its first screen; beside it
# cat of the very bytes of that screen (the floor: a program that waits for
# nothing).
"$build/bench/peer_bench" --runs "$runs" --silent --first-screen-only --dump silent -- "$build/appgen" >silent.txt
"$build/bench/peer_bench" --runs "$runs" --silent --first-screen-only -- cat silent.first >silentcat.txt

# Ours after a flood: a paste into HANDLE, then F10 (one run each).
"$build/bench/paste_bench" --chars 5000 --limit 60 "$build/appgen" >paste.txt
"$build/bench/paste_bench" --chars 5000 --raw --limit 60 "$build/appgen" >>paste.txt

# The page: its figures beside the terminal program's above.
node "$root/bench/web_bench.mjs" "$root/build-web/page" "$runs" >page.txt
# The page served compressed by nginx, and the program behind shellinabox,
# on a 10 Mbit/s link with 40 ms of latency.
node "$root/bench/page_link_bench.mjs" "$root/build-web/page" "$build/appgen" "$runs" >>page.txt

# The reader: 10,000 files to JSON, beside cat and Python in the same runs.
sh "$root/bench/reader_bench.sh" "$build/appread" "$runs" >reader.txt

echo "80 x 25, TERM=xterm-256color; timings: median of $runs runs; idle: one run"
echo
paste ours.txt peer.txt | awk -F '\t' '
    $1 != $4 { print "peer_bench: the figures do not match: " $1 " / " $4 > "/dev/stderr"; exit 1 }
    { printf "%-44s %12s %12s  %s\n", $1, $2, $5, $3 }
    BEGIN { printf "%-44s %12s %12s  %s\n", "figure", "ours", "dialog", "unit" }'
# Ours in 24-bit colour: the byte figures, beside the 16-colour ones above.
awk -F '\t' '$3 == "bytes" { printf "%-44s %12s %12s  %s\n", $1 ", 24-bit", $2, "-", $3 }' ours24.txt
# Ours as a door: the byte figures and the memory, beside the terminal's above.
awk -F '\t' '$3 == "bytes" || /memory/ { printf "%-44s %12s %12s  %s\n", $1 ", door", $2, "-", $3 }' door.txt
# The presenter alone: "name ... value unit", the name in several words.
awk 'NR > 1 && /redraw|typed/ {
        unit = $NF; value = $(NF - 1); $NF = ""; $(NF - 1) = ""; sub(/ +$/, "")
        sub(/^one typed character/, "one-cell change")
        sub(/mostly blank screen/, "mostly blank")
        printf "%-44s %12s %12s  %s\n", "presenter: " $0, value, "-", unit
    }' presenter.txt
paste silent.txt silentcat.txt | awk -F '\t' '$1 == "start to first full screen" {
    printf "%-44s %12s %12s  %s\n", $1 ", no answer", $2, $5 " (cat)", $3 }'
awk -F '\t' '{ printf "%-44s %12s %12s  %s\n", $1, $2, "-", $3 }' paste.txt
awk -F '\t' '{ printf "%-44s %12s %12s  %s\n", $1, $2, "-", $3 }' page.txt
awk '{ unit = $NF; value = $(NF - 1); $NF = ""; $(NF - 1) = ""; sub(/ +$/, "")
       printf "%-44s %12s %12s  %s\n", $0, value, "-", unit }' reader.txt

cat <<'NOTES'

first full screen: ours the title screen, dialog its form (with its setup).
full screen of the form: ours the programmer form after the requirements
  screen; dialog its first screen. Redraw on request: ours on SIGWINCH,
  dialog on Ctrl-L. Typed keys: "a" in HANDLE, then "a" and Backspace in
  turn. Idle: at the form, from /proc/PID/stat (processor time) and
  /proc/PID/status (context switches). Peak memory: VmHWM from /proc just
  before the end. 24-bit: the same with every colour sent as its VGA value
  (--colors=24). presenter: one frame of presenter_bench's own; next typed
  character: one typed after another, its colours already set. door: the
  same as --door on a raw pseudo-terminal (no telnet), its size answered.
page: load to first full screen and key to drawn cell timed on the
  browser's animation frames; on the throttled link from the navigation's
  start to the title's line in the page's text, each visit with nothing
  cached, the page's files as the build compressed them (FILE.gz).
reader: appread --json on a folder of 10,000 programmer's applications,
  the output to /dev/null, the cache warm; cat -- ORZA* of the same folder
  (a baseline, which also writes all it reads, not the floor; the
  floor is the system calls the files need, a listing and an open, a read
  and a close of each) and
  bench/reader_baseline.py (struct and json) timed in turn in each run.
page: the page in headless Chromium, from a server on 127.0.0.1; load:
  from the navigation to the first animation frame that shows the title;
  key: from the keydown of "a" in HANDLE to the frame painted on the
  canvas that shows it (median of 20 in each run); sizes raw and gzipped
  (-9); memory: the proportional set size of the page's renderer.
no answer: a terminal that answers none of the start-up questions, to the
  first screen; beside it (cat) cat of the same bytes on the same terminal.
paste: 5,000 characters into HANDLE (bracketed, or raw as a terminal without
  bracketed paste sends them), then F10; from the paste's last byte written
  to the acronym question on the screen.
NOTES
