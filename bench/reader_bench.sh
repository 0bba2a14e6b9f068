#!/bin/sh
# The reader's speed: 10,000 application files in one folder read to JSON
# with a warm cache, the output to /dev/null, against two baselines in the
# same runs: cat of the same files (a baseline, not the floor: the floor is
# the system calls the files need, a listing and an open, a read and a
# close of each, which appread comes nearer to than cat does) and a
# straightforward Python reader (bench/reader_baseline.py). Each run
# times the three in turn; prints "name value unit" lines for bench/run.sh.
#
#   reader_bench.sh APPREAD RUNS
set -eu

appread=$1
runs=$2
here=$(cd "$(dirname "$0")" && pwd)
files=10000

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/apps"

# The applications: sound programmer's files, each with its own answers.
python3 - "$work/apps" "$files" <<'PY'
import os, struct, sys
folder, count = sys.argv[1], int(sys.argv[2])
def string(text, room):
    data = text.encode("cp437")
    return bytes([len(data)]) + data + bytes(room - len(data))
for i in range(count):
    acronym = "A%05d" % i
    fields = ["Handle %d" % i, "Real Name %d" % i, "555%07d" % i, "City %d,ST" % i, "%02d" % (i % 100),
              "%02d" % (i % 30), "%04d" % (i % 10000), "", "", "Group %d" % i, "C, Pascal, asm", "", "",
              "", "", ""]
    record = bytes([2]) + b"".join(string(f, 50) for f in fields) + b"".join(string("", 30) for _ in range(5))
    assert len(record) == 972
    with open(os.path.join(folder, "ORZACODE." + acronym), "wb") as f:
        f.write(bytes(972) + record)
PY

cd "$work/apps"
now() { date +%s%N; }
# Seconds, with three decimals, that the command took.
timed() {
    start=$(now)
    "$@" >/dev/null
    end=$(now)
    echo $(( (end - start) / 1000000 ))
}
run_cat() { sh -c 'exec cat -- ORZA*'; }
run_appread() { "$appread" --json; }
run_python() { python3 "$here/reader_baseline.py" .; }

# Warm the cache, and make sure all three read every file.
[ "$(run_appread | wc -l)" -eq "$files" ] || { echo "reader_bench: appread did not read every file" >&2; exit 1; }
[ "$(run_python | wc -l)" -eq "$files" ] || { echo "reader_bench: the Python reader did not read every file" >&2; exit 1; }
run_cat >/dev/null

: >"$work/times"
i=0
while [ "$i" -lt "$runs" ]; do
    echo "$(timed run_cat) $(timed run_appread) $(timed run_python)" >>"$work/times"
    i=$((i + 1))
done

# Medians in seconds; the worst run's appread/cat ratio; in how many runs
# appread was ahead of Python.
awk -v runs="$runs" '
    { cat[NR] = $1; ours[NR] = $2; py[NR] = $3
      r = $1 > 0 ? $2 / $1 : 0; if (r > worst) worst = r
      if ($2 < $3) ahead++ }
    function median(a,   n, i, j, t, b) {
        n = 0; for (i in a) b[++n] = a[i]
        for (i = 1; i <= n; i++) for (j = i + 1; j <= n; j++) if (b[j] < b[i]) { t = b[i]; b[i] = b[j]; b[j] = t }
        return n % 2 ? b[(n + 1) / 2] : (b[n / 2] + b[n / 2 + 1]) / 2
    }
    END {
        printf "reader: appread --json, 10,000 files %.3f s\n", median(ours) / 1000
        printf "reader: cat of the same files (baseline) %.3f s\n", median(cat) / 1000
        printf "reader: Python struct+json reader %.3f s\n", median(py) / 1000
        printf "reader: appread / cat, median %.2f x\n", median(ours) / median(cat)
        printf "reader: appread / cat, worst run %.2f x\n", worst
        printf "reader: runs ahead of Python %d/%d runs\n", ahead + 0, runs
    }' "$work/times"
