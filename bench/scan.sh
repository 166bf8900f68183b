#!/usr/bin/env bash
# A custom scan through the real-time protection service under Wine against ClamAV's clamscan, on
# the same generated tree (about 20,000 files of mixed sizes, some zip archives, the test threats
# and the files a generated signature set must find), with two signature sets given to both in
# ClamAV's text formats: the shipped one (Plugins\zyn.ndb), and a generated set of 100,000 body,
# 1,000,000 MD5 and 100,000 SHA-256 signatures (standins/scan/tools/signature_set.py).
#   bench/scan.sh [BUILD_DIR]      (default: build)
# Both run as a user runs them: every CPU, the Wine session as ./run.sh has it, clamscan with its
# defaults (and its temporary folder where Debian puts it). Per set it prints files per second
# (ours: the scan as the client sees it, from the task's request to the idle state that ends it,
# with the engine loaded as in a running service; clamscan's: its whole run, database load
# included, and beside it without the load), the signature load time (ours: starting the engine
# on a current Plugins\cache.000, and the compilation of the cache beside it; clamscan's: a run on
# one small file), the peak memory (ours: the service's private bytes as Windows counts them, and
# its Linux resident size beside clamscan's) and the threats found, and last
# "ratio: X" = our files per second / clamscan's on the generated set.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$top/build}" 2>/dev/null && pwd || echo "${1:-$top/build}")
command -v clamscan >/dev/null || { echo "scan.sh: clamscan missing (scripts/setup-system.sh)" >&2; exit 1; }
[ -f "$build/build.ninja" ] || "$top/scripts/build.sh" "$build" >/dev/null
cmake --build "$build" --target e2e_scan_bench >/dev/null
"$top/scripts/wine-session.sh" "$build" ensure
eval "$("$top/scripts/wine-session.sh" "$build" env)"

tree="$WINEPREFIX/drive_c/zynbench_tree"
work=$(mktemp -d)
trap 'rm -rf "$tree" "$work"' EXIT
rm -rf "$tree"

# The generated set, once per build folder (the same seed gives the same set).
sigs="$build/bench/signatures"
if [ ! -f "$sigs/found.txt" ]; then
  rm -rf "$sigs"
  /usr/bin/python3 "$top/standins/scan/tools/signature_set.py" "$sigs" --seed 16 --bodies 100000 \
    --md5 1000000 --sha256 100000 --found 200 --hash-found 20
fi
planted=$(wc -l <"$sigs/found.txt")

/usr/bin/python3 - "$tree" "$sigs/found" <<'PY'
import os, random, shutil, sys, zipfile
root, found = sys.argv[1:3]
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
for n, name in enumerate(sorted(os.listdir(found))):
    folder = os.path.join(root, "d%02d" % (n % 40), "g")
    os.makedirs(folder, exist_ok=True)
    shutil.copy(os.path.join(found, name), os.path.join(folder, name))
PY
files=$(find "$tree" -type f | wc -l)
echo "tree: $files files, $(du -sm "$tree" | cut -f1) MB"
echo hello >"$work/small.txt"

# The peak resident size (KB) of this prefix's service process while the marker file exists.
watch_service() {
  local marker=$1 peak=0 pid hwm
  while [ -e "$marker" ]; do
    for pid in $(pgrep -f 'Zynrp\.exe /safemode' || true); do
      { tr '\0' '\n' <"/proc/$pid/environ"; } 2>/dev/null | grep -qxF "WINEPREFIX=$WINEPREFIX" || continue
      hwm=$(awk '/^VmHWM:/ {print $2}' "/proc/$pid/status" 2>/dev/null || echo 0)
      [ "${hwm:-0}" -gt "$peak" ] && peak=$hwm
    done
    sleep 0.2
  done
  echo "$peak"
}

value() { sed -n "s/^$1: //p" <<<"$2" | tr -d '\r'; }

# run_set NAME DATABASE_FOLDER EXPECTED [SIGNATURE_FOLDER]
run_set() {
  local name=$1 db=$2 expected=$3 out marker rss start end load_out
  marker="$work/$name.running"
  touch "$marker"
  watch_service "$marker" >"$work/$name.rss" &
  out=$("$top/scripts/wine-run.sh" "$build" "$build/bin/e2e_scan_bench.exe" 'C:\zynbench_tree' ${4:+"$4"})
  rm -f "$marker"
  wait
  rss=$(cat "$work/$name.rss")

  /usr/bin/time -o "$work/$name.load" -f "ZYNTIME %e %M" clamscan -d "$db" --no-summary "$work/small.txt" >/dev/null
  load_out=$(sed -n 's/^ZYNTIME //p' "$work/$name.load")
  start=$(date +%s.%N)
  /usr/bin/time -o "$work/$name.time" -f "ZYNTIME %e %M" clamscan -d "$db" --no-summary -r "$tree" \
    >"$work/$name.clam" 2>/dev/null || true
  end=$(date +%s.%N)
  awk -v name="$name" -v f="$files" -v expected="$expected" -v s="$start" -v e="$end" \
      -v ours_s="$(value seconds "$out")" -v ours_t="$(value threats "$out")" \
      -v rebuild="$(value 'rebuild seconds' "$out")" -v load="$(value 'load seconds' "$out")" \
      -v count="$(value signatures "$out")" -v priv="$(value 'service peak private MB' "$out")" \
      -v rss="$rss" -v clam_t="$(grep -c ' FOUND$' "$work/$name.clam" || true)" \
      -v clam_load="${load_out%% *}" -v clam_load_rss="${load_out##* }" \
      -v clam_rss="$(sed -n 's/^ZYNTIME [^ ]* //p' "$work/$name.time")" 'BEGIN {
    c = e - s
    printf "\n%s set: %d signatures, %d threats to find\n", name, count, expected
    printf "  threats found: ours %d, clamscan %d\n", ours_t, clam_t
    printf "  files per second: ours %.0f (%.3f s), clamscan %.0f (%.3f s; %.0f without its load)\n",
           f / ours_s, ours_s, f / c, c, f / (c - clam_load)
    printf "  signature load: ours %.3f s (compiling the cache: %.3f s), clamscan %.3f s\n", load, rebuild, clam_load
    printf "  peak memory: ours %.1f MB private (%.1f MB resident), clamscan %.1f MB resident (%.1f MB loaded)\n",
           priv, rss / 1024, clam_rss / 1024, clam_load_rss / 1024
    if (name == "generated") printf "ratio: %.2f\n", (f / ours_s) / (f / c)
  }'
}

shipped="$work/shipped"
mkdir -p "$shipped"
cp "$build/bin/Plugins/"zyn.* "$shipped/"
run_set shipped "$shipped" 10
mkdir -p "$work/generated"
cp "$sigs"/gen.* "$work/generated/"
run_set generated "$work/generated" "$planted" "$(winepath -w "$sigs")"
