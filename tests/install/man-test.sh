#!/usr/bin/env bash
# systeminfo(1) against the tool: every command has its section with every
# option its --help lists, and the page has its EXIT STATUS, ENVIRONMENT,
# FILES and EXAMPLES; man reads it without a warning.
#   man-test.sh MAN_PAGE TOOL
set -uo pipefail
page=$1 tool=$2
fails=0
fail() { echo "FAIL: $*"; fails=$((fails + 1)); }
text=$(MANWIDTH=200 man --warnings -l "$page" 2>"$page.warnings")
[ -s "$page.warnings" ] && fail "man warns: $(cat "$page.warnings")"
rm -f "$page.warnings"
for section in NAME SYNOPSIS DESCRIPTION COMMANDS "EXIT STATUS" ENVIRONMENT FILES EXAMPLES; do
    grep -q "^$section\$" <<<"$text" || fail "no section $section"
done
grep -q 'SYSTEMINFO_ROOT' <<<"$text" || fail "ENVIRONMENT does not name SYSTEMINFO_ROOT"
commands=$("$tool" --help | awk '/^commands:/ {on = 1; next} on && /^  [a-z]/ {print $1} on && /^$/ {exit}')
[ -n "$commands" ] || fail "the tool lists no commands"
for cmd in $commands; do
    # The command's section: from its heading to the next one.
    part=$(awk -v c="   $cmd" '$0 == c {on = 1; next} on && /^   [a-z]+$/ {exit} on && /^[A-Z]/ {exit} on' <<<"$text")
    [ -n "$part" ] || { fail "no section for $cmd"; continue; }
    for opt in $("$tool" "$cmd" --help | grep -oE -- '(^|[ ,])--?[a-z][a-z0-9-]*' | tr -d ' ,' | sort -u); do
        grep -qF -- "$opt" <<<"$part" || fail "$cmd: option $opt missing"
    done
done
[ $fails = 0 ] && echo "man-test: systeminfo(1) has every command and option"
exit $((fails > 0))
