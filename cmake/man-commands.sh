#!/usr/bin/env bash
# Writes the COMMANDS section of varnex-cli's manual page as a help2man include file: one
# subsection per verb, read from the verb's own --help (usage, arguments, options, exit codes),
# followed by the verb's examples from EXAMPLES. Usage: man-commands.sh CLI EXAMPLES OUT
set -euo pipefail
cli=$1 examples=$2 out=$3

# Escapes text for roff: backslashes and hyphens; a leading "." or "'" is kept as text by "\&".
escape='function esc(s) { gsub(/\\/, "\\e", s); gsub(/-/, "\\-", s); return s }'

verbs=$("$cli" --help | awk '/^[A-Za-z]+:$/ { section = $0; next }
                              section == "Subcommands:" && /^  [a-z]/ { print $1 }')
[ -n "$verbs" ] || { echo "man-commands.sh: $cli --help lists no verbs" >&2; exit 1; }

render_help() {
    # CLI11's layout: description, "Usage: ...", then headed lists whose entries are two spaces,
    # the name padded to column 30 (or alone on its line when longer), the description; the last
    # paragraph is the footer.
    "$cli" "$1" --help | awk "$escape"'
        NR == 1 { print "\\&" esc($0); next }
        /^Usage: / { sub(/^Usage: /, ""); print ".PP\n.B Usage:\n\\&" esc($0); next }
        /^[A-Za-z]+:$/ { inlist = 1; print ".PP\n.B " $0; next }
        /^$/ { inlist = 0; footer = 0; next }
        inlist && /^                              / { sub(/^ +/, ""); print "\\&" esc($0); next }
        inlist && /^  / {
            name = substr($0, 3, 28); text = substr($0, 31)
            sub(/ +$/, "", name); sub(/^ +/, "", text)
            if (length($0) > 30 && substr($0, 30, 1) != " ") { name = substr($0, 3); text = "" }
            split(name, parts, " "); rest = substr(name, length(parts[1]) + 1)
            print ".TP\n\\fB" esc(parts[1]) "\\fR" esc(rest)
            if (text != "") print "\\&" esc(text)
            next
        }
        { print (footer ? "" : ".PP\n") "\\&" esc($0); footer = 1 }'
}

render_examples() {
    # EXAMPLES: "[verb]" starts a verb's block; indented lines are commands, others explain them.
    awk -v verb="$1" "$escape"'
        /^#/ { next }
        /^\[.*\]$/ { mine = ($0 == "[" verb "]"); next }
        !mine || /^[ \t]*$/ { next }
        !started { print ".PP\n.B Examples:"; started = 1 }
        /^[ \t]/ { sub(/^[ \t]+/, ""); print ".RS 4\n.nf\n\\&" esc($0) "\n.fi\n.RE"; next }
        { print ".PP\n\\&" esc($0) }' "$examples"
}

{
    echo "[COMMANDS]"
    for verb in $verbs; do
        echo ".SS \"varnex\\-cli $verb\""
        render_help "$verb"
        render_examples "$verb"
    done
} >"$out.tmp"
mv "$out.tmp" "$out"
