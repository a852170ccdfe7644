#!/usr/bin/env bash
# Compression and inflation speed of the CLI against the usual tools, on two corpora of about
# 250 MiB of files already on this machine: "corpus" (headers, icons, shared libraries) and
# "small" (about 15,000 files, none above 3 MiB: documentation, man pages, translations, icons,
# small libraries), where creating files and the work per entry weigh more than inflation.
# On each:
#  add      `varnex-cli add --recursive` + sync   against `tar -cf - | pigz -6` + sync (<= 0.4)
#  size     the archive                           against `zip -r -6`'s zip          (<= 1.0)
#  extract  `varnex-cli extract` of everything    against `7zz x` of that zip        (<= 0.25)
#  test     `varnex-cli test`                     against `7zz t` of that zip        (<= 0.2)
#  diff     `varnex-cli diff` of the unchanged corpus against this run's own add       (<= 0.5)
#  sync     `varnex-cli sync` of the unchanged corpus (a copy of the archive) likewise (<= 0.5)
# Each pair runs interleaved, the side going first alternating; the best wall time of each side
# counts, printed with the processor time (user + system) of that run and the side's peak memory
# (limits: add and extract 4 x largest file + 64 MiB, test 64 MiB). Extractions go into a new
# directory each run.
# Then one entry of 4 GiB - 1 byte (zeros, the most an entry holds) is extracted and tested once
# per side: streamed, each must stay under 64 MiB. Its archive is made once from a sparse file and
# kept (4 MiB); the extracted copy (4 GiB on disk) is removed at once.
# Needs: pigz, zip, 7zz (package 7zip), GNU time (package time); scripts/install-deps pigz 7zip.
# Environment: VARNEX_BENCH_BUILD (build directory, default build-bench), VARNEX_BENCH_DIR (work
# directory, about 2.5 GiB free, 4 GiB more for a moment; default
# $TMPDIR/varnex-compression-bench), VARNEX_BENCH_RUNS (runs per side, default 3),
# VARNEX_BENCH_CORPORA (which corpora, default "corpus small"), VARNEX_BENCH_OPS (which
# comparisons, default "add extract test diff sync"; the others need the archive add made),
# VARNEX_BENCH_BIG (0 leaves out the 4 GiB entry), VARNEX_BENCH_BASELINE (another varnex-cli,
# e.g. an older build, timed in the same rounds for a before/after comparison).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${VARNEX_BENCH_BUILD:-$root/build-bench}
work=${VARNEX_BENCH_DIR:-${TMPDIR:-/tmp}/varnex-compression-bench}
runs=${VARNEX_BENCH_RUNS:-3}
baseline=${VARNEX_BENCH_BASELINE:-}
big=${VARNEX_BENCH_BIG:-1}
TIME=/usr/bin/time

for tool in pigz zip 7zz tar "$TIME"; do
    command -v "$tool" >/dev/null && continue
    echo "needs $tool: scripts/install-deps pigz 7zip" >&2
    exit 2
done

# shellcheck source=bench/common.sh
. "$root/bench/common.sh"
build_cli "$root" "$build"
cli=$build/cli/varnex-cli

corpora=${VARNEX_BENCH_CORPORA:-corpus small}
ops=${VARNEX_BENCH_OPS:-add extract test diff sync}

# --- corpora -----------------------------------------------------------------------------------
mkdir -p "$work"
# corpus: every header and icon, then shared libraries (each below 24 MiB) up to 100 MiB.
make_corpus() {
    copy_tree /usr/include "$1/include"
    copy_tree /usr/share/icons "$1/icons"
    copy_libraries "$1/lib" 100
}
# small: each source in name order up to its share, every file at most 3 MiB.
make_small() {
    copy_some /usr/share/doc "$1/doc" 110 6000
    copy_some /usr/share/man "$1/man" 6 2500 -path './man[0-9]/*'
    copy_some /usr/share/locale "$1/locale" 75 2000
    copy_some /usr/share/icons "$1/icons" 20 6000
    copy_some /usr/lib/x86_64-linux-gnu "$1/lib" 50 400 ! -path './*/*' -name '*.so*'
}
declare -A LARGEST
for c in $corpora; do
    if [ ! -f "$work/$c.done" ]; then
        echo "copying the corpus $c ..."
        rm -rf "${work:?}/$c" "$work/$c.zip" "$work/$c.pak"
        "make_$c" "$work/$c"
        drop_case_twins "$work/$c"
        touch "$work/$c.done"
    fi
    printf '%s: ' "$c"
    corpus_summary "$work/$c"
    LARGEST[$c]=$largest
done

# --- measuring ---------------------------------------------------------------------------------
declare -A WALL CPU PEAK  # filled by once (common.sh), keyed "CORPUS:NAME"

cd "$work"
sides=(new)
[ -n "$baseline" ] && sides+=(old)
bin() { if [ "$1" = new ]; then echo "$cli"; else echo "$baseline"; fi; }
pak_of() { if [ "$1" = new ]; then echo "$work/$c.pak"; else echo "$work/$c-old.pak"; fi; }
ours() {  # ours OP SIDE, on corpus $c
    local b p
    b=$(bin "$2")
    p=$(pak_of "$2")
    case $1 in
    add) once "$c:add-$2" "rm -f '$p'" sh -c "'$b' add --recursive '$p' $c && sync '$p'" ;;
    extract) once "$c:extract-$2" "rm -rf out" "$b" extract -C out "$p" ;;
    test) once "$c:test-$2" ":" "$b" test "$p" ;;
    diff) once "$c:diff-$2" ":" "$b" diff --folder $c "$p" $c ;;
    sync) once "$c:sync-$2" "cp '$p' '$p.sync'" sh -c "'$b' sync --folder $c '$p.sync' $c && sync '$p.sync'" ;;
    esac
}
theirs() {  # theirs OP, on corpus $c
    case $1 in
    add) once "$c:pigz" "rm -f '$c.tgz'" sh -c "tar -cf - $c | pigz -6 >'$c.tgz' && sync '$c.tgz'" ;;
    extract) once "$c:7zz-x" "rm -rf out" 7zz x -bd -y -oout "$c.zip" ;;
    test) once "$c:7zz-t" ":" 7zz t -bd "$c.zip" ;;
    esac
}
for c in $corpora; do
    [ -f "$c.zip" ] || zip -q -r -6 "$c.zip" "$c"
    find "$c" -type f -print0 | xargs -0 cat >/dev/null  # both sides start from a warm cache
    for op in $ops; do
        for ((i = 0; i < runs; i++)); do
            for side in "${sides[@]}"; do
                if [ "$op" = diff ] || [ "$op" = sync ]; then
                    # against the same build's add; an older build may not know the verb
                    if [ "$side" = new ]; then ours "$op" "$side"; fi
                elif [ $((i % 2)) = 0 ]; then
                    ours "$op" "$side" && theirs "$op"
                else
                    theirs "$op" && ours "$op" "$side"
                fi
            done
        done
    done
    for side in "${sides[@]}"; do
        rm -rf out
        "$(bin "$side")" extract -C out "$(pak_of "$side")" >/dev/null
        diff -r -q "$c" "out/$c" >/dev/null && continue
        echo "$side: the extracted tree differs from the corpus $c" >&2
        exit 1
    done
    rm -rf out "$c.tgz" "$c.pak.sync" "$c-old.pak.sync"
done

# --- one entry of 4 GiB - 1 byte: memory stays that of the windows -----------------------------
if [ "$big" != 0 ]; then
    if [ ! -f "$work/big.done" ]; then
        echo "making the archive of a 4 GiB entry (once) ..."
        rm -rf big big.pak
        mkdir big
        truncate -s 4294967295 big/zeros.bin  # sparse: no disk space until written out
        "$cli" add --level 1 big.pak big/zeros.bin >/dev/null
        rm -rf big
        touch "$work/big.done"
    fi
    for side in "${sides[@]}"; do
        once "big:extract-$side" "rm -rf bigout" "$(bin "$side")" extract -C bigout big.pak
        [ "$(stat -c %s bigout/zeros.bin)" = 4294967295 ] || { echo "$side: 4 GiB entry cut" >&2; exit 1; }
        rm -rf bigout
        once "big:test-$side" ":" "$(bin "$side")" test big.pak
    done
fi

# --- report ------------------------------------------------------------------------------------
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
verdict() { awk -v r="$1" -v l="$2" 'BEGIN { print (r <= l ? "ok" : "MISS") }'; }
printf '\n%-22s %18s %18s %6s %6s\n' "" "varnex wall (cpu)" "reference" ratio target
row() {  # row LABEL OURS THEIRS TARGET, of corpus $c; nothing when either was not measured
    local r
    [ -n "${WALL[$c:$2]:-}" ] && [ -n "${WALL[$c:$3]:-}" ] || return 0
    r=$(ratio "${WALL[$c:$2]}" "${WALL[$c:$3]}")
    printf '%-22s %8.2fs (%6.2fs) %8.2fs (%6.2fs) %6s %6s %s\n' "$1" "${WALL[$c:$2]}" \
        "${CPU[$c:$2]}" "${WALL[$c:$3]}" "${CPU[$c:$3]}" "$r" "$4" "$(verdict "$r" "$4")"
}
for c in $corpora; do
    limit_kb=$(((4 * LARGEST[$c] + (64 << 20)) >> 10))
    for side in "${sides[@]}"; do
        echo "$c, $side: $(bin "$side")"
        row "  add vs pigz -6" "add-$side" pigz 0.4
        row "  extract vs 7zz x" "extract-$side" 7zz-x 0.25
        row "  test vs 7zz t" "test-$side" 7zz-t 0.2
        if [ "$side" = new ]; then
            row "  diff vs its add" "diff-$side" "add-$side" 0.5
            row "  sync vs its add" "sync-$side" "add-$side" 0.5
        fi
        r=$(ratio "$(stat -c %s "$(pak_of "$side")")" "$(stat -c %s "$c.zip")")
        printf '  %-20s %8d MiB against %d MiB: %s (target 1.0) %s\n' "size vs zip -r -6" \
            $(($(stat -c %s "$(pak_of "$side")") >> 20)) $(($(stat -c %s "$c.zip") >> 20)) "$r" \
            "$(verdict "$r" 1.0)"
        for op in add extract test; do
            [ -n "${PEAK[$c:$op-$side]:-}" ] || continue
            limit=$limit_kb
            [ "$op" = test ] && limit=$((64 << 10))
            printf '  peak memory %-8s %5d MiB (limit %d MiB) %s\n' "$op" \
                $((PEAK[$c:$op-$side] >> 10)) $((limit >> 10)) \
                "$(verdict "${PEAK[$c:$op-$side]}" "$limit")"
        done
    done
    printf '  peak memory: pigz %d MiB, 7zz x %d MiB, 7zz t %d MiB\n' \
        $((${PEAK[$c:pigz]:-0} >> 10)) $((${PEAK[$c:7zz-x]:-0} >> 10)) $((${PEAK[$c:7zz-t]:-0} >> 10))
done
for side in "${sides[@]}"; do
    [ "$big" != 0 ] || continue
    echo "4 GiB entry, $side:"
    for op in extract test; do
        printf '  %-8s %5d MiB (limit 64 MiB) %s, %8.2fs (%6.2fs)\n' "$op" \
            $((PEAK[big:$op-$side] >> 10)) "$(verdict "${PEAK[big:$op-$side]}" $((64 << 10)))" \
            "${WALL[big:$op-$side]}" "${CPU[big:$op-$side]}"
    done
done
printf 'load average now: %s (%s cores)\n' "$(cut -d' ' -f1-3 /proc/loadavg)" "$(nproc)"
