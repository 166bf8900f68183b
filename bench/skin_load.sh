#!/usr/bin/env bash
# Skin loading against Debian's unzip, on the same generated package (about 400 BMP images of
# mixed sizes and depths, 60 window files, a 5,000-entry language table) in one run.
#   bench/skin_load.sh [BUILD_DIR]      (default: build)
# Ours: SelectSkin of the package (folder scan, language table, fonts, item templates), then
# every image decoded and every window file parsed through the skin loaders, timed inside the
# program (best of 7). The reference: `unzip -p` of the whole package to /dev/null (best of 7),
# which only inflates. Prints both and "ratio: X" = unzip's time / ours last; the goal is 0.5
# or more. The whole run of our program under Wine (process start included) is printed beside.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$top/build}" 2>/dev/null && pwd || echo "${1:-$top/build}")
command -v unzip >/dev/null || { echo "skin_load.sh: unzip missing (scripts/setup-system.sh)" >&2; exit 1; }
[ -f "$build/build.ninja" ] || "$top/scripts/build.sh" "$build" >/dev/null
cmake --build "$build" --target uikit_skin_load_bench >/dev/null || { echo "skin_load.sh: the build failed" >&2; exit 1; }
data="$build/bench/skin_load"
/usr/bin/python3 "$top/uikit/tests/skingen.py" bench "$data"
package="$data/skin/Bench.uiz"

now_ns() { date +%s%N; }
best_unzip=""
for _ in 1 2 3 4 5 6 7; do
  start=$(now_ns); unzip -p "$package" >/dev/null; end=$(now_ns)
  took=$(( end - start ))
  if [ -z "$best_unzip" ] || [ "$took" -lt "$best_unzip" ]; then best_unzip=$took; fi
done

windows_root="Z:$(echo "$data" | tr / '\\')"
start=$(now_ns)
output=$("$top/scripts/wine-run.sh" "$build" "$build/bin/uikit_skin_load_bench.exe" "$windows_root" | tr -d '\r')
end=$(now_ns)
echo "$output"
ours=$(echo "$output" | sed -n 's/^ours_ms: //p')
[ -n "$ours" ] || { echo "skin_load.sh: the benchmark failed" >&2; exit 1; }
python3 - "$best_unzip" "$ours" "$(( end - start ))" <<'PY'
import sys
unzip_ms = int(sys.argv[1]) / 1e6
ours_ms = float(sys.argv[2])
process_ms = int(sys.argv[3]) / 1e6
print(f"unzip_ms: {unzip_ms:.1f}")
print(f"ours_process_ms: {process_ms:.1f} (7 rounds and the Wine process start)")
print(f"ratio: {unzip_ms / ours_ms:.2f}")
PY
