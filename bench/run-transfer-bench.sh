#!/usr/bin/env bash
# Import, export and test of a few hundred MB against zip/unzip on the same tree, side by side.
# Builds a Release varnex-cli, copies a corpus from files already on the machine (headers, icons,
# translations, shared libraries), then times each pair and prints ratios and peak memory.
# Other load on the machine skews the ratios against the side that uses both cores: run it
# on an otherwise idle machine.
#   BUILD=dir  build directory (default build-bench)   WORK=dir  scratch space (default /tmp)
#   RUNS=n     runs of each command, the best one counts (default 3)
#   PARTS=...  which comparisons to run, of "add extract test" (default all three); extract and
#              test use the archive that add makes
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${BUILD:-$ROOT/build-bench}"
WORK="${WORK:-${TMPDIR:-/tmp}/varnex-transfer-bench}"
RUNS="${RUNS:-3}"
PARTS="${PARTS:-add extract test}"
CLI="$BUILD/cli/varnex-cli"
TIME=/usr/bin/time

for tool in zip unzip "$TIME"; do
    command -v "$tool" >/dev/null || { echo "needs $tool" >&2; exit 2; }
done

# shellcheck source=bench/common.sh
. "$ROOT/bench/common.sh"
build_cli "$ROOT" "$BUILD"

# --- corpus ---------------------------------------------------------------------------------
CORPUS="$WORK/corpus"
if [ ! -f "$WORK/corpus.done" ]; then
    rm -rf "$WORK"
    mkdir -p "$CORPUS"
    copy_tree /usr/include "$CORPUS/include"
    copy_tree /usr/share/icons "$CORPUS/icons"
    copy_tree /usr/share/locale "$CORPUS/locale" -size -4M
    copy_libraries "$CORPUS/lib/x86_64" 120
    drop_case_twins "$CORPUS"
    touch "$WORK/corpus.done"
fi
corpus_summary "$CORPUS"

# --- measuring ------------------------------------------------------------------------------
declare -A WALL CPU PEAK  # filled by once (common.sh)

cat_corpus() { find "$CORPUS" -type f -print0 | xargs -0 cat >/dev/null; }
cat_corpus  # warm the page cache for both sides alike

PAK="$WORK/corpus.pak"
ZIP="$WORK/corpus.zip"
cd "$WORK"
wanted() { [[ " $PARTS " == *" $1 "* ]]; }
# The two sides of each comparison take turns, so that other load on the machine hits both.
if wanted add || [ ! -f "$PAK" ] || [ ! -f "$ZIP" ]; then
    for ((i = 0; i < RUNS; i++)); do
        once add "rm -f '$PAK'" "$CLI" add --recursive "$PAK" corpus
        once zip "rm -f '$ZIP'" sh -c "zip -r -q -6 '$ZIP' corpus && sync '$ZIP'"
    done
fi
if wanted extract; then
    for ((i = 0; i < RUNS; i++)); do
        once extract "rm -rf '$WORK/out-pak'; mkdir -p '$WORK/out-pak'" \
            "$CLI" extract -C "$WORK/out-pak" "$PAK"
        once unzip "rm -rf '$WORK/out-zip'; mkdir -p '$WORK/out-zip'" \
            unzip -q -o "$ZIP" -d "$WORK/out-zip"
    done
    if ! diff -r -q "$CORPUS" "$WORK/out-pak/corpus" >/dev/null; then
        echo "extracted tree differs from the corpus" >&2
        exit 1
    fi
fi
if wanted test; then
    for ((i = 0; i < RUNS; i++)); do
        once test ":" "$CLI" test "$PAK"
        once unzip-t ":" unzip -t -q "$ZIP"
    done
fi

# --- report ---------------------------------------------------------------------------------
pak_size=$(stat -c %s "$PAK")
zip_size=$(stat -c %s "$ZIP")
limit_kb=$(((4 * largest + (64 << 20)) >> 10))
verdict() { awk "BEGIN {exit !($1)}" && echo ok || echo MISS; }
ratio() { awk "BEGIN {printf \"%.3f\", $1 / $2}"; }

printf '\n%-34s %10s %10s %8s %6s %s\n' comparison varnex reference ratio limit verdict
row() {  # row LABEL MINE THEIRS LIMIT; nothing for a comparison that did not run
    local r
    [ -n "${WALL[$2]:-}" ] || return 0
    r=$(ratio "${WALL[$2]}" "${WALL[$3]}")
    printf '%-34s %9.2fs %9.2fs %8s %6s %s\n' "$1" "${WALL[$2]}" "${WALL[$3]}" "$r" "$4" \
        "$(verdict "$r <= $4")"
}
row "add --recursive vs zip -r -6+sync" add zip 0.6
row "extract vs unzip -o" extract unzip 0.7
row "test vs unzip -t" test unzip-t 0.8
r=$(ratio "$pak_size" "$zip_size")
printf '%-34s %9sM %9sM %8s %6s %s\n' "archive size vs zip" $((pak_size >> 20)) \
    $((zip_size >> 20)) "$r" 1.02 "$(verdict "$r <= 1.02")"

printf '\nprocessor time of the best runs (user + system)\n'
for name in add zip extract unzip test unzip-t; do
    [ -n "${WALL[$name]:-}" ] || continue
    printf '  %-8s %7.2fs\n' "$name" "${CPU[$name]}"
done
printf 'load average now: %s\n' "$(cut -d' ' -f1-3 /proc/loadavg)"

printf '\npeak memory (limit 4 x largest file + 64 MiB = %d MiB)\n' $((limit_kb >> 10))
for name in add extract test zip unzip unzip-t; do
    [ -n "${WALL[$name]:-}" ] || continue
    printf '  %-8s %7d MiB %s\n' "$name" $((PEAK[$name] >> 10)) \
        "$(case $name in add | extract | test) verdict "${PEAK[$name]} <= $limit_kb" ;; esac)"
done
