#!/usr/bin/env bash
# Archive benchmarks, each side by side in one run, with ratios:
#  (a) `varnex-cli list` of 100,000 files in 10,000 folders against `unzip -l` of a zip holding
#      the same entries (target: at most 0.80 of the wall time);
#  (b) saving an unchanged 1 GiB archive (`varnex-cli mkdir` on it) against `cp` of the same file
#      followed by `sync` of the copy (target: at most 1.15), and the save's peak memory against
#      the largest stored block + the tables + 64 MiB. The save replaces the old archive, whose
#      blocks the file system then frees; so `cp` replaces the copy of the previous run likewise.
# Inputs are built from files already on this machine and kept for the next run.
# Environment: VARNEX_BENCH_BUILD (build directory, default build-bench), VARNEX_BENCH_DIR (work
# directory, about 3 GiB free; default $TMPDIR/varnex-bench), VARNEX_BENCH_RUNS (runs per side,
# default 5), VARNEX_BENCH_MIB (size of the archive of (b), default 1024), VARNEX_BENCH_REBUILD=1
# (make the inputs anew).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${VARNEX_BENCH_BUILD:-$root/build-bench}
work=${VARNEX_BENCH_DIR:-${TMPDIR:-/tmp}/varnex-bench}
runs=${VARNEX_BENCH_RUNS:-5}
mib=${VARNEX_BENCH_MIB:-1024}

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DVARNEX_GUI=OFF -DVARNEX_TESTS=OFF \
    -DVARNEX_BENCH=ON >/dev/null
cmake --build "$build" -j"$(nproc)" --target varnex-cli archive_inputs_bench >/dev/null
cli=$build/cli/varnex-cli
inputs=$build/bench/archive_inputs_bench
mkdir -p "$work"
[ "${VARNEX_BENCH_REBUILD:-0}" = 1 ] && rm -rf "${work:?}"/*

now_us() { echo "${EPOCHREALTIME/./}"; }
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
ms() { awk -v u="$1" 'BEGIN { printf "%.1f ms", u / 1000 }'; }
runs_of() { awk '{ printf "%s%.0f", (NR > 1 ? " " : ""), $1 / 1000 } END { print " ms" }' "$1"; }

# --- (a) listing -------------------------------------------------------------------------------
if [ ! -f "$work/list.zip" ]; then
    echo "making the listing inputs (100,000 files) ..."
    rm -rf "$work/tree" "$work/list.pak"
    "$inputs" list "$work/list.pak" "$work/tree" >/dev/null
    (cd "$work/tree" && zip -q -r "$work/list.zip" .)
    rm -rf "$work/tree"
fi
lines=$("$cli" list "$work/list.pak" | wc -l)
entries=$(unzip -Z1 "$work/list.zip" | grep -vc '/$')
echo "listing: $lines files in the archive, $entries files in the zip"
"$cli" list "$work/list.pak" >/dev/null
unzip -l "$work/list.zip" >/dev/null
: >"$work/a.ours"
: >"$work/a.theirs"
for _ in $(seq "$runs"); do
    t0=$(now_us); "$cli" list "$work/list.pak" >/dev/null; t1=$(now_us)
    echo $((t1 - t0)) >>"$work/a.ours"
    t0=$(now_us); unzip -l "$work/list.zip" >/dev/null; t1=$(now_us)
    echo $((t1 - t0)) >>"$work/a.theirs"
done
ours=$(median <"$work/a.ours")
theirs=$(median <"$work/a.theirs")
echo "    runs: varnex-cli $(runs_of "$work/a.ours"); unzip -l $(runs_of "$work/a.theirs")"
echo "(a) varnex-cli list $(ms "$ours"), unzip -l $(ms "$theirs"): ratio $(ratio "$ours" "$theirs") (target <= 0.80)"

# --- (b) saving --------------------------------------------------------------------------------
if [ ! -f "$work/big.sizes" ]; then
    echo "making the ${mib} MiB archive ..."
    TMPDIR="$work" "$inputs" big "$work/big.pak" "$mib" >"$work/big.sizes"
fi
read -r largest tables < <(sed 's/largest=\([0-9]*\) tables=\([0-9]*\)/\1 \2/' "$work/big.sizes")
echo "saving: $(stat -c %s "$work/big.pak") bytes, largest block $largest, tables $tables"
: >"$work/b.ours"
: >"$work/b.theirs"
: >"$work/b.rss"
save_once() {
    sync
    local t0 t1
    t0=$(now_us)
    TMPDIR="$work" /usr/bin/time -v -o "$work/time.txt" "$cli" mkdir "$work/big.pak" "run$1-$RANDOM"
    t1=$(now_us)
    echo $((t1 - t0)) >>"$work/b.ours"
    awk -F': ' '/Maximum resident set size/ { print $2 }' "$work/time.txt" >>"$work/b.rss"
}
copy_once() {
    sync
    local t0 t1
    t0=$(now_us); cp "$work/big.pak" "$work/copy.pak"; sync "$work/copy.pak"; t1=$(now_us)
    echo $((t1 - t0)) >>"$work/b.theirs"
}
cp "$work/big.pak" "$work/copy.pak"
# Alternating which side goes first evens out drifts of the machine's load.
for i in $(seq "$runs"); do
    if [ $((i % 2)) = 1 ]; then save_once "$i"; copy_once; else copy_once; save_once "$i"; fi
done
rm -f "$work/copy.pak"
ours=$(median <"$work/b.ours")
theirs=$(median <"$work/b.theirs")
echo "    runs: varnex-cli $(runs_of "$work/b.ours"); cp + sync $(runs_of "$work/b.theirs")"
echo "(b) varnex-cli mkdir (save) $(ms "$ours"), cp + sync $(ms "$theirs"): ratio $(ratio "$ours" "$theirs") (target <= 1.15)"
peak=$(sort -n "$work/b.rss" | tail -1)
limit=$(((largest + tables) / 1024 + 65536))
echo "(b) peak memory of the save $((peak / 1024)) MiB; limit $((limit / 1024)) MiB (largest block + tables + 64 MiB): $(ratio "$peak" "$limit") of the limit"
