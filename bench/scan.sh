#!/usr/bin/env bash
# A custom scan through the real-time protection service under Wine against ClamAV's clamscan, on
# the same generated tree (about 20,000 files of mixed sizes, some zip archives, a few test
# threats) and with the same signatures (Plugins\zyn.ndb and .hdb are ClamAV text databases);
# prints both files-per-second figures and "ratio: X" (ours / clamscan's) last.
#   bench/scan.sh [BUILD_DIR]      (default: build)
# Ours is the scan as the client sees it: from the task's request (the custom scan's start delay
# and the system areas included) to the idle state that ends it; clamscan's is its whole run
# (database load included).
# Both run on one CPU, the Wine session included (it is restarted on that CPU and stopped at the
# end): on a virtual machine a wake-up on another CPU costs some 70 us against some 12 us on the
# same one, and every Wine system call that goes to the wineserver pays it twice. clamscan is
# single-threaded, so one CPU does not slow it.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$top/build}" 2>/dev/null && pwd || echo "${1:-$top/build}")
command -v clamscan >/dev/null || { echo "scan.sh: clamscan missing (scripts/setup-system.sh)" >&2; exit 1; }
[ -f "$build/build.ninja" ] || "$top/scripts/build.sh" "$build" >/dev/null
cmake --build "$build" --target e2e_scan_bench >/dev/null

cpu=$(taskset -pc $$ | sed 's/.*: //; s/.*[,-]//')  # the last CPU this script may use
"$top/scripts/wine-session.sh" "$build" stop
taskset -c "$cpu" "$top/scripts/wine-session.sh" "$build" start
tree="$build/wine/prefix/drive_c/zynbench_tree"
db=$(mktemp -d)
trap 'rm -rf "$tree" "$db"; "$top/scripts/wine-session.sh" "$build" stop' EXIT
rm -rf "$tree"

python3 - "$tree" <<'PY'
import os, random, sys, zipfile
root = sys.argv[1]
rng = random.Random(9)
# The test patterns are kept reversed, so that no file of the tree holds one.
eicar = b"*H+H$!ELIF-TSET-SURIVITNA-DRADNATS-RACIE$}7)CC7)^P(45XZP\\4[PA@%P!O5X"[::-1]
pattern = b"NRETTAP-TSET-TCEFNxxxxISID-NYZ"[::-1]
def size():
    r = rng.random()
    if r < 0.75: return rng.randint(256, 4096)
    if r < 0.97: return rng.randint(4096, 32768)
    return rng.randint(32768, 262144)
def put(path, data):
    with open(path, "wb") as f: f.write(data)
files = 20000
for n in range(files):
    folder = os.path.join(root, "d%02d" % (n % 40), "s%02d" % (n % 13))
    os.makedirs(folder, exist_ok=True)
    if n % 100 == 0:
        with zipfile.ZipFile(os.path.join(folder, "a%05d.zip" % n), "w", zipfile.ZIP_DEFLATED) as z:
            for m in range(rng.randint(5, 30)):
                z.writestr("m%02d.txt" % m, os.urandom(size() // 4) + b"text " * 200)
            if n in (1000, 15000): z.writestr("eicar.com", eicar)
    elif n % 4000 == 7:
        put(os.path.join(folder, "eicar%05d.com" % n), eicar)
    elif n % 9000 == 11:
        put(os.path.join(folder, "patched%05d.exe" % n), os.urandom(2048) + pattern + os.urandom(2048))
    else:
        put(os.path.join(folder, "f%05d.bin" % n), os.urandom(size()))
PY
files=$(find "$tree" -type f | wc -l)
echo "tree: $files files, $(du -sm "$tree" | cut -f1) MB"

# Ours.
ours=$(taskset -c "$cpu" "$top/scripts/wine-run.sh" "$build" "$build/bin/e2e_scan_bench.exe" 'C:\zynbench_tree')
ours_s=$(sed -n 's/^seconds: //p' <<<"$ours" | tr -d '\r')
echo "ours: $(sed -n 's/^threats: //p' <<<"$ours" | tr -d '\r') threats in ${ours_s} s"

# clamscan, with the same signature files.
cp "$build/bin/Plugins/"zyn.* "$db/"
start=$(date +%s.%N)
found=$(taskset -c "$cpu" clamscan -d "$db" --no-summary -r "$tree" | grep -c ' FOUND$' || true)
end=$(date +%s.%N)
awk -v f="$files" -v o="$ours_s" -v s="$start" -v e="$end" -v found="$found" 'BEGIN {
  c = e - s
  printf "clamscan: %d threats in %.3f s\n", found, c
  printf "ours: %.0f files/s\nclamscan: %.0f files/s\nratio: %.2f\n", f / o, f / c, c / o
}'
