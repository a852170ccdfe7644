# Bash completion for varnex-cli: verbs, options and .pak archives. Verbs, options and which
# options take a value are read from the program's own --help, so they follow every change.

# Prints the entries ("name[ value]") of one list of a help text ("Options:", "Subcommands:").
_varnex_cli_entries() {
    awk -v want="$1" '/^[A-Za-z]+:$/ { section = $0; next } /^$/ { section = "" }
        section == want && /^  [^ ]/ { print substr($0, 3, 28) }'
}

# Prints the option names of a help text, one a line; with "values" only those taking a value.
_varnex_cli_options() {
    _varnex_cli_entries Options: <<<"$1" |
        awk -v only="$2" 'only != "values" || NF > 1 { gsub(",", "\n", $1); print $1 }'
}

# Offers the words (one a line) that begin with the word being completed.
_varnex_cli_offer() {
    mapfile -t COMPREPLY < <(compgen -W "$1" -- "$2")
}

# Prints the paths inside archive $2 that begin with $3 and go one level further ('/' between
# levels, a folder ending in '/'), as program $1 lists them: the files, and the folders of the
# JSON listing, which also knows folders without files.
_varnex_cli_archive_paths() {
    {
        "$1" list -- "$2"
        "$1" list --json -- "$2" | grep -oE '"index":[0-9]+,"name":"([^"\\]|\\.)*"' |
            sed -E 's/^"index":[0-9]+,"name":"(.*)"$/\1\//; s/\\\\/\\/g'
    } 2>/dev/null | awk -F '\t' -v cur="$3" '
        function offer(path) { if (index(path, cur) == 1 && substr(path, length(cur) + 1) !~ /\/./) print path }
        { path = $1; gsub(/\\/, "/", path); offer(path)
          while (sub(/\/[^\/]*$/, "", path)) offer(path "/") }' | sort -u
}

_varnex_cli() {
    local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD - 1]}
    local program=${COMP_WORDS[0]} verb="" i word help entry positional=0 names=() values=()
    local archive=""
    [[ -x $program ]] || program=varnex-cli
    COMPREPLY=()
    for ((i = 1; i < COMP_CWORD; i++)); do
        [[ ${COMP_WORDS[i]} == -* ]] || { verb=${COMP_WORDS[i]}; break; }
    done
    if [[ -z $verb ]]; then
        help=$("$program" --help 2>/dev/null) || return 0
        if [[ $cur == -* ]]; then
            _varnex_cli_offer "$(_varnex_cli_options "$help")" "$cur"
        else
            _varnex_cli_offer "$(_varnex_cli_entries Subcommands: <<<"$help" | awk '{ print $1 }')" "$cur"
        fi
        return 0
    fi
    help=$("$program" "$verb" --help 2>/dev/null) || return 0
    # Options written with a value ("--level INT") take the next word as that value.
    mapfile -t values < <(_varnex_cli_options "$help" values)
    for entry in "${values[@]}"; do
        [[ $prev == "$entry" ]] || continue
        case $prev in
            --level) _varnex_cli_offer "$(printf '%s\n' -1 {0..9})" "$cur" ;;
            -C | --directory)
                compopt -o filenames 2>/dev/null
                mapfile -t COMPREPLY < <(compgen -d -- "$cur")
                ;;
        esac
        return 0
    done
    if [[ $cur == -* ]]; then
        _varnex_cli_offer "$(_varnex_cli_options "$help")" "$cur"
        return 0
    fi
    # Which positional argument this word is: the verb's help names them in order.
    for ((i = i + 1; i < COMP_CWORD; i++)); do
        word=${COMP_WORDS[i]}
        if [[ $word == -* ]]; then
            for entry in "${values[@]}"; do [[ $word == "$entry" ]] && { ((++i)); break; }; done
        else
            [[ -n $archive ]] || archive=$word
            ((positional++))
        fi
    done
    mapfile -t names < <(_varnex_cli_entries Positionals: <<<"$help" | awk '{ print $1 }')
    ((positional < ${#names[@]})) || positional=$((${#names[@]} - 1))
    case ${names[positional]} in
        ARCHIVE)
            compopt -o filenames 2>/dev/null
            mapfile -t COMPREPLY < <(compgen -d -- "$cur"; compgen -f -X '!*.[pP][aA][kK]' -- "$cur")
            ;;
        SOURCE | OTHER)
            compopt -o filenames 2>/dev/null
            mapfile -t COMPREPLY < <(compgen -f -- "$cur")
            ;;
        # Paths inside the archive named before: its files, and its folders to go on typing in.
        SRC | DEST | PATH | OLD)
            [[ -n $archive ]] || return 0
            compopt -o filenames -o nospace 2>/dev/null
            mapfile -t COMPREPLY < <(_varnex_cli_archive_paths "$program" "$archive" "$cur")
            ;;
        DIR)
            compopt -o filenames 2>/dev/null
            mapfile -t COMPREPLY < <(compgen -d -- "$cur")
            ;;
    esac
    return 0
}
complete -F _varnex_cli varnex-cli
