#!/usr/bin/env bash
# The manual page renders without a groff warning and names every option and exit code of
# kurvix7-cli --help; the completion scripts parse and offer what the programs take.
#   man-and-completion.sh <kurvix7-cli> <kurvix7> <man page> <completion folder>
set -euo pipefail
cli="$1" gui="$2" page="$3" completions="$4"
fail() { echo "$*" >&2; exit 1; }

help=$("$cli" --help)
long_options=$(grep -o -- '--[a-z][a-z-]*' <<<"$help" | sort -u)
[ -n "$long_options" ] || fail "no options in kurvix7-cli --help"

# groff with every warning on; the page must be clean.
if command -v groff >/dev/null; then
    warnings=$(groff -man -Tutf8 -ww -z "$page" 2>&1)
    [ -z "$warnings" ] || fail "groff warnings: $warnings"
    # One long line per paragraph, no hyphenation: the words as written.
    text=$(groff -man -Tutf8 -rLL=1000n -rHY=0 -P -cbou "$page" 2>/dev/null)
    for option in $long_options; do
        grep -q -- "$option" <<<"$text" || fail "man page lacks $option"
    done
    # Each exit code's meaning as --help words it (first words of the line).
    while read -r code meaning; do
        grep -qi -- "${meaning:0:30}" <<<"$text" || fail "man page lacks exit code $code: $meaning"
    done < <(grep -E '^  [0-9]  ' <<<"$help")
    for command in read write verify compare info fit history; do
        grep -q "kurvix7-cli $command" <<<"$text" || fail "man page lacks the command $command"
    done
else
    echo "groff not installed: man page text not checked"
fi

for script in "$completions/kurvix7-cli" "$completions/kurvix7"; do
    bash -n "$script" || fail "syntax error in $script"
done

# What completing the words gives, as bash would call the function.
complete_words() {
    bash -c '
        source "$1"; shift
        COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1))
        fn=$(complete -p "$1" | sed "s/.*-F \([^ ]*\).*/\1/")
        "$fn" "$1" "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD-1]}"
        [ ${#COMPREPLY[@]} -eq 0 ] || printf "%s\n" "${COMPREPLY[@]}"' _ "$@"
}
expect() {
    local want="$1"; shift
    local got
    got=$(complete_words "$@" | sort | tr '\n' ' ')
    [ "$got" = "$want" ] || fail "completing '${*:2}': expected '$want', got '$got'"
}
cli_script="$completions/kurvix7-cli"
expect "compare " "$cli_script" kurvix7-cli co
expect "check " "$cli_script" kurvix7-cli history ch
expect "show " "$cli_script" kurvix7-cli history --tag sh sh
expect "keys-during-write keys-in-use " "$cli_script" kurvix7-cli history --outcome keys
expect "COM1 " "$cli_script" kurvix7-cli write --port COM1
expect "--no-verify --note " "$cli_script" kurvix7-cli write --port COM1 --no
expect "--csv " "$cli_script" kurvix7-cli history --c
expect "" "$cli_script" kurvix7-cli history show --c

# Every option of --help is offered somewhere, and every outcome word of --help.
for option in $long_options; do
    grep -q -- "$option" "$cli_script" || fail "completion lacks $option"
done
outcomes=$(tr '\n' ' ' <<<"$help" | sed -n 's/.*outcome word: \([^.]*\)\..*/\1/p' | tr -d ',' |
           sed 's/ or / /')
[ -n "$outcomes" ] || fail "no outcome words in kurvix7-cli --help"
offered=$(sed -n 's/.*local outcomes="\(.*\)"/\1/p' "$cli_script")
[ "$(tr ' ' '\n' <<<"$offered" | sort)" = "$(tr ' ' '\n' <<<"$outcomes" | sort)" ] ||
    fail "completion offers the outcomes '$offered', --help names '$outcomes'"

# Files after write and -o.
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
touch "$dir/table-a.dat" "$dir/table-b.dat"
expect "$dir/table-a.dat $dir/table-b.dat " "$cli_script" kurvix7-cli write --port COM1 "$dir/ta"
expect "$dir/table-a.dat " "$cli_script" kurvix7-cli read --port COM1 -o "$dir/table-a"

gui_options=$("$gui" --help | grep -o -- ' --\?[a-z?]\+' | sort -u | tr -d ' ')
for option in $gui_options; do
    [ "$option" = "-?" ] && continue
    grep -q -- "options=.*[\" ]$option[\" ]" "$completions/kurvix7" ||
        fail "kurvix7 completion lacks $option"
done
expect "--help " "$completions/kurvix7" kurvix7 --he
echo "man page and completion agree with --help"
