#!/usr/bin/env bash
# The manual pages of kurvix7 and lnzp-sim render without a groff warning; each names every
# option of its program's --help and no long option the program lacks; kurvix7's names its exit
# codes as --help words them, lnzp-sim's every command the simulator reads on standard input.
# kurvix7-web's page names every option of its --help and each of its exit codes.
#   man-pages.sh <kurvix7> <lnzp-sim> <man folder> <SimServer.cpp> <kurvix7-web>
set -euo pipefail
gui="$1" sim="$2" folder="$3" sim_server="$4" web="$5"
fail() { echo "$*" >&2; exit 1; }
command -v groff >/dev/null || { echo "groff not installed: man pages not checked"; exit 0; }

# One long line per paragraph, no hyphenation: the words as written.
render() { groff -man -Tutf8 -rLL=1000n -rHY=0 -P -cbou "$1" 2>/dev/null; }
long_options() { grep -o -- '--[a-z][a-z-]*' | sort -u; }

check_page() {
    local page="$1" help="$2" program
    program=$(basename "$page" .1)
    local warnings text
    warnings=$(groff -man -Tutf8 -ww -z "$page" 2>&1)
    [ -z "$warnings" ] || fail "groff warnings in $page: $warnings"
    text=$(render "$page")
    grep -q "^NAME" <<<"$text" || fail "$page has no NAME"
    local wanted named
    wanted=$(long_options <<<"$help")
    [ -n "$wanted" ] || fail "no options in the --help of $page's program"
    for option in $wanted; do
        grep -q -- "$option" <<<"$text" || fail "$page lacks $option"
    done
    # Nothing the program does not take: a page must not promise an option before it exists.
    # Example lines that run one of the other programs name that program's options.
    named=$(awk -v self="$program" '
        $1 ~ /^(kurvix7|kurvix7-cli|lnzp-sim)$/ && $1 != self { next } { print }' <<<"$text" |
            long_options)
    for option in $named; do
        grep -qx -- "$option" <<<"$wanted" || fail "$page names $option, which --help lacks"
    done
    printf '%s' "$text"
}

gui_help=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$gui" --help)
gui_text=$(check_page "$folder/kurvix7.1" "$gui_help")
while read -r code meaning; do
    grep -qi -- "${meaning:0:30}" <<<"$gui_text" || fail "kurvix7.1 lacks exit code $code: $meaning"
done < <(grep -E '^  [0-9]  ' <<<"$gui_help")

sim_help=$("$sim" --help)
sim_text=$(check_page "$folder/lnzp-sim.1" "$sim_help")
commands=$(grep -o 'line == QLatin1String("[a-z ]*")' "$sim_server" | sed 's/.*("\(.*\)")/\1/')
[ -n "$commands" ] || fail "no standard-input commands found in $sim_server"
while read -r command; do
    grep -qw -- "$command" <<<"$sim_text" || fail "lnzp-sim.1 lacks the command '$command'"
done <<<"$commands"

web_help=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$web" --help)
web_text=$(check_page "$folder/kurvix7-web.1" "$web_help")
codes=$(grep -o -E '(: |, )[0-9] [a-z]' <<<"$(tr '\n' ' ' <<<"$web_help" | grep -o 'Exit codes:[^.]*')" |
            grep -o '[0-9]')
[ -n "$codes" ] || fail "kurvix7-web --help names no exit codes"
for code in $codes; do
    grep -qE "^ *$code\b" <<<"$web_text" || fail "kurvix7-web.1 lacks exit code $code"
done
echo "kurvix7.1, lnzp-sim.1 and kurvix7-web.1: clean, every option, exit code and command named"
