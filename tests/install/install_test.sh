#!/usr/bin/env bash
# Installs the build into a temporary prefix whose path holds a space, then checks: both
# programs run from it; the desktop entry and the metainfo validate and name installed files;
# the manual pages render and describe every verb and option that --help lists; the bash
# completion offers verbs, options, option values and archives.
# Usage: install_test.sh BUILD_DIR VERSION WITH_EDITOR(0|1)
set -euo pipefail
build=$1 version=$2 with_editor=$3
work=$(mktemp -d "${TMPDIR:-/tmp}/varnex install.XXXXXX")
trap 'rm -rf "$work"' EXIT
prefix="$work/the prefix"
bin="$prefix/bin" share="$prefix/share"
failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

DESTDIR="" cmake --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1 ||
    { cat "$work/install.log" >&2; exit 1; }

# --- the programs -------------------------------------------------------------------------
[ "$("$bin/varnex-cli" --version)" = "$version" ] || fail "varnex-cli --version is not $version"
if [ "$with_editor" = 1 ]; then
    [ "$("$bin/varnex" --version)" = "Varnex Version $version" ] ||
        fail "varnex --version does not say Varnex Version $version"
fi

# --- desktop entry and metainfo -----------------------------------------------------------
if [ "$with_editor" = 1 ]; then
    entry="$share/applications/varnex.desktop"
    if command -v desktop-file-validate >/dev/null; then
        desktop-file-validate "$entry" || fail "desktop-file-validate rejects the desktop entry"
    else
        echo "desktop-file-validate not found: desktop entry not validated" >&2
    fi
    # The prefix is not on PATH, so the entry must name the program by its quoted full path.
    exec_line=$(grep '^Exec=' "$entry")
    [ "$exec_line" = "Exec=\"$bin/varnex\" %f" ] || fail "desktop entry runs $exec_line"
    icon=$(sed -n 's/^Icon=//p' "$entry")
    [ -f "$share/icons/hicolor/scalable/apps/$icon.svg" ] || fail "icon $icon is not installed"

    metainfo=("$share"/metainfo/*.metainfo.xml)
    [ -f "${metainfo[0]}" ] || fail "no metainfo installed"
    launchable=$(sed -n 's:.*<launchable type="desktop-id">\(.*\)</launchable>.*:\1:p' "${metainfo[0]}")
    [ -f "$share/applications/$launchable" ] || fail "metainfo launches $launchable, not installed"
    grep -q "<release version=\"$version\"" "${metainfo[0]}" || fail "metainfo lacks release $version"
    if command -v appstreamcli >/dev/null; then
        appstreamcli validate --no-net "${metainfo[0]}" || fail "appstreamcli rejects the metainfo"
    else
        echo "appstreamcli not found: metainfo not validated" >&2
    fi
fi

# --- manual pages -------------------------------------------------------------------------
# Renders a page as plain text, wide and unhyphenated so that option names stay whole; roff
# warnings fail the check.
render() {
    zcat "$share/man/man1/$1.1.gz" | groff -man -Tutf8 -P-cbou -rLL=200n -rHY=0 -ww \
        2>"$work/groff.err" >"$work/$1.txt"
    [ ! -s "$work/groff.err" ] || { fail "$1.1 has roff warnings:"; cat "$work/groff.err" >&2; }
}
# The option names (-x, --name) at the start of the entries of a --help text.
options_of() {
    awk '/^  -/ { n = split($1, names, ","); for (i = 1; i <= n; i++) print names[i] }'
}
# The lines of a rendered page from the subsection heading $2 up to the next heading.
section_of() {
    awk -v heading="$2" '$0 == heading { on = 1; next } on && /^(   )?[^ ]/ { exit } on' "$work/$1.txt"
}

render varnex-cli
top_help=$("$bin/varnex-cli" --help)
for option in $(options_of <<<"$top_help"); do
    grep -qF -- "$option" "$work/varnex-cli.txt" || fail "varnex-cli.1 lacks $option"
done
verbs=$(awk '/^Subcommands:$/ { on = 1; next } /^$/ { on = 0 } on { print $1 }' <<<"$top_help")
[ -n "$verbs" ] || fail "varnex-cli --help lists no verbs"
for verb in $verbs; do
    section=$(section_of varnex-cli "   varnex-cli $verb")
    [ -n "$section" ] || { fail "varnex-cli.1 has no section for $verb"; continue; }
    for option in $(options_of < <("$bin/varnex-cli" "$verb" --help)); do
        grep -qF -- "$option" <<<"$section" || fail "varnex-cli.1 lacks $option under $verb"
    done
done
if [ "$with_editor" = 1 ]; then
    render varnex
    for option in $(options_of < <("$bin/varnex" --help)); do
        grep -qF -- "$option" "$work/varnex.txt" || fail "varnex.1 lacks $option"
    done
fi

# --- bash completion ----------------------------------------------------------------------
mkdir -p "$work/here/sub dir"
touch "$work/here/a.pak" "$work/here/B.PAK" "$work/here/notes.txt"
# An archive elsewhere, for the paths inside it that rm, rename and mv complete.
mkdir "$work/arch"
"$bin/varnex-cli" add "$work/arch/g.pak" "$work/here/notes.txt" >/dev/null
"$bin/varnex-cli" mkdir "$work/arch/g.pak" "maps/sub dir"
completion="$share/bash-completion/completions/varnex-cli"
prefix_of_first=$(head -1 <<<"$verbs" | cut -c1-3)
# Each case: the words typed (the last one is completed) | the completions offered, sorted.
words=()
while IFS='|' read -r typed expected; do
    eval "words=($typed)"
    got=$(cd "$work/here" && PATH="$bin:$PATH" bash -c '
        source "$1"; shift
        COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); COMPREPLY=()
        _varnex_cli
        printf "%s\n" "${COMPREPLY[@]}" | sort | paste -sd " "' _ "$completion" "${words[@]}")
    [ "$got" = "$expected" ] || fail "completing '$typed' offers '$got', not '$expected'"
done <<EOF_CASES
varnex-cli ''|$(sort <<<"$verbs" | paste -sd " ")
varnex-cli $prefix_of_first|$(grep "^$prefix_of_first" <<<"$verbs" | sort | paste -sd " ")
varnex-cli --|--help --version
varnex-cli add --re|--recursive --replace
varnex-cli add --level 1|1
varnex-cli add --into maps --level 9 ''|B.PAK a.pak sub dir
varnex-cli add game.pak ''|B.PAK a.pak notes.txt sub dir
varnex-cli extract -C ''|sub dir
varnex-cli list -- ''|B.PAK a.pak sub dir
varnex-cli rm -r ''|B.PAK a.pak sub dir
varnex-cli mv ../arch/g.pak ''|maps/ notes.txt
varnex-cli mv -v ../arch/g.pak notes.txt maps/|maps/ maps/sub dir/
varnex-cli rename ../arch/g.pak maps/s|maps/sub dir/
EOF_CASES

[ "$failures" -eq 0 ] || { echo "$failures check(s) failed" >&2; exit 1; }
echo "install into '$prefix': every check passed"
