#!/usr/bin/env bash
# Benchmark of `varnex-cli diff` and `varnex-cli sync --dry-run` of the 100,000-file archive
# (10,000 folders) against its extracted tree with a few changes (files edited, added and
# removed), side by side with `varnex-cli add -r` of the same tree into a new archive, in one
# run. Prints the median wall time of each and the ratios to `add`. No target is set.
# Environment: VARNEX_BENCH_BUILD (build directory, default build-bench), VARNEX_BENCH_DIR (work
# directory, default $TMPDIR/varnex-bench), VARNEX_BENCH_RUNS (runs per side, default 3),
# VARNEX_BENCH_REBUILD=1 (make the inputs anew).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${VARNEX_BENCH_BUILD:-$root/build-bench}
work=${VARNEX_BENCH_DIR:-${TMPDIR:-/tmp}/varnex-bench}/sync
runs=${VARNEX_BENCH_RUNS:-3}

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DVARNEX_GUI=OFF -DVARNEX_TESTS=OFF \
    -DVARNEX_BENCH=ON >/dev/null
cmake --build "$build" -j"$(nproc)" --target varnex-cli archive_inputs_bench >/dev/null
cli=$build/cli/varnex-cli
mkdir -p "$work"
[ "${VARNEX_BENCH_REBUILD:-0}" = 1 ] && rm -rf "${work:?}"/*

now_us() { echo "${EPOCHREALTIME/./}"; }
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
ms() { awk -v u="$1" 'BEGIN { printf "%.1f ms", u / 1000 }'; }

if [ ! -f "$work/tree.ready" ]; then
    echo "making the inputs (100,000 files in 10,000 folders) ..."
    if [ ! -f "$work/list.pak" ]; then
        rm -rf "$work/tree"
        "$build/bench/archive_inputs_bench" list "$work/list.pak" "$work/tree" >/dev/null
    fi
    # The tree as `extract` writes it (names with ':' cannot be written: they stay as
    # differences), then a few changes as a modder makes them.
    rm -rf "$work/tree"
    mkdir -p "$work/tree"
    "$cli" extract -C "$work/tree" "$work/list.pak" >/dev/null 2>&1 || true
    find "$work/tree" -type f | sort | awk 'NR % 20000 == 1' | while read -r f; do
        echo "edited" >>"$f"
    done
    find "$work/tree" -type f | sort | awk 'NR % 25000 == 2' | xargs rm -f
    mkdir -p "$work/tree/added"
    for i in 1 2 3; do head -c 3000 /usr/bin/env >"$work/tree/added/new$i.bin"; done
    touch "$work/tree.ready"
fi
changes=$("$cli" diff "$work/list.pak" "$work/tree" | wc -l || true)
echo "inputs: $("$cli" info "$work/list.pak" | tr '\n' ' ')"
echo "changes between the archive and the tree: $changes"

: >"$work/diff.t"
: >"$work/dry.t"
: >"$work/add.t"
for _ in $(seq "$runs"); do
    t0=$(now_us); "$cli" diff "$work/list.pak" "$work/tree" >/dev/null || true; t1=$(now_us)
    echo $((t1 - t0)) >>"$work/diff.t"
    t0=$(now_us); "$cli" sync --dry-run "$work/list.pak" "$work/tree" >/dev/null; t1=$(now_us)
    echo $((t1 - t0)) >>"$work/dry.t"
    rm -f "$work/fresh.pak"
    t0=$(now_us); "$cli" add -r "$work/fresh.pak" "$work/tree"/* >/dev/null; t1=$(now_us)
    echo $((t1 - t0)) >>"$work/add.t"
done
rm -f "$work/fresh.pak"
diff=$(median <"$work/diff.t")
dry=$(median <"$work/dry.t")
add=$(median <"$work/add.t")
echo "varnex-cli diff $(ms "$diff"), sync --dry-run $(ms "$dry"), add -r $(ms "$add")"
echo "ratios to add -r: diff $(ratio "$diff" "$add"), sync --dry-run $(ratio "$dry" "$add")"
