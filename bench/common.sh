# What the benchmark scripts share, sourced by them: the Release build of varnex-cli, the corpus
# copied from files already on the machine, and timing one run with GNU time.
# The caller sets TIME (GNU time) and declares the arrays WALL CPU PEAK before calling once.

# build_cli ROOT BUILD: configures and builds a Release varnex-cli in BUILD.
build_cli() {
    cmake -S "$1" -B "$2" -DCMAKE_BUILD_TYPE=Release -DVARNEX_GUI=OFF -DVARNEX_TESTS=OFF \
        -DVARNEX_BENCH=OFF >/dev/null
    cmake --build "$2" --target varnex-cli -j"$(nproc)" >/dev/null
}

# copy_tree SRC DEST [find filters...]: regular files with printable ASCII names, none hidden.
copy_tree() {
    local src=$1 dest=$2
    shift 2
    mkdir -p "$dest"
    (cd "$src" && find . -type f ! -path '*/.*' -regex '[ -~]*' "$@" -print0 |
        xargs -0 cp --parents -t "$dest" 2>/dev/null || true)
}

# copy_libraries DEST MIB: shared libraries below 24 MiB each, in name order, up to MIB in all.
copy_libraries() {
    mkdir -p "$1"
    find /usr/lib/x86_64-linux-gnu -maxdepth 1 -type f -name '*.so*' -size -24M -printf '%s %p\n' |
        sort -k2 | awk -v limit=$(($2 << 20)) '(t += $1) <= limit { print $2 }' |
        xargs cp -t "$1"
}

# copy_some SRC DEST MIB FILES [find filters...]: files of copy_tree's kind, each at most 3 MiB, in
# name order while they stay within MIB in all and FILES in number.
copy_some() {
    local src=$1 dest=$2 mib=$3 count=$4
    shift 4
    mkdir -p "$dest"
    (cd "$src" && find . -type f ! -path '*/.*' -regex '[ -~]*' -size -3145729c "$@" \
        -printf '%s %p\n' | sort -k2 |
        awk -v limit=$((mib << 20)) -v count="$count" \
            '(t += $1) <= limit && ++n <= count { printf "%s%c", substr($0, index($0, " ") + 1), 0 }' |
        xargs -0 -r cp --parents -t "$dest" 2>/dev/null || true)
}

# drop_case_twins DIR: the archive's names ignore ASCII case, so of any paths below DIR that
# differ only so, the first in sorted order stays.
drop_case_twins() {
    (cd "$1" && find . -mindepth 1 | sort | awk '{ l = tolower($0); if (seen[l]++) print }' |
        tr '\n' '\0' | xargs -0 rm -rf)
}

# corpus_summary DIR: prints the corpus's size; sets files, bytes and largest.
corpus_summary() {
    files=$(find "$1" -type f | wc -l)
    bytes=$(du -sb "$1" | cut -f1)
    largest=$(find "$1" -type f -printf '%s\n' | sort -n | tail -1)
    echo "corpus: $files files, $((bytes >> 20)) MiB, largest file $((largest >> 10)) KiB"
}

# once NAME PREPARE COMMAND...: PREPARE untimed, then COMMAND under GNU time; NAME keeps its best
# wall time with that run's processor time (user + system), and its highest peak memory (KiB).
# Every run starts with nothing left to write back: otherwise the kernel writes out the last run's
# files (hundreds of MiB) on one of the two cores while this one is timed.
once() {
    local name=$1 prepare=$2 log=${work:-${WORK:-/tmp}}/time.log wall user sys cpu kb
    shift 2
    eval "$prepare"
    sync
    "$TIME" -f '%e %U %S %M' -o "$log" "$@" >/dev/null || { echo "$name failed" >&2; exit 1; }
    read -r wall user sys kb <"$log"
    cpu=$(awk -v u="$user" -v s="$sys" 'BEGIN { print u + s }')
    if [ -z "${WALL[$name]:-}" ] ||
        awk -v a="$wall" -v b="${WALL[$name]}" 'BEGIN { exit !(a < b) }'; then
        WALL[$name]=$wall
        CPU[$name]=$cpu
    fi
    [ "$kb" -le "${PEAK[$name]:-0}" ] || PEAK[$name]=$kb
}
