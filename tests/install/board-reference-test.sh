#!/usr/bin/env bash
# systeminfo-board(5) and the board file schemas as the build made them: man
# reads the page without a warning and finds a section per file role; the
# example board fits the schemas and planted faults do not
# (validate-board.py, with Debian's python3-jsonschema).
#   board-reference-test.sh MAN_PAGE SCHEMA_DIR BOARD_DIR
set -uo pipefail
page=$1 schemas=$2 board=$3
here=$(dirname "$0")
fails=0
fail() { echo "FAIL: $*"; fails=$((fails + 1)); }
text=$(MANWIDTH=120 man --warnings -l "$page" 2>"$page.warnings")
[ -s "$page.warnings" ] && fail "man warns: $(cat "$page.warnings")"
rm -f "$page.warnings"
for section in NAME DESCRIPTION "VALUE FORMS" "SEE ALSO"; do
    grep -q "^$section\$" <<<"$text" || fail "no section $section"
done
for schema in "$schemas"/*.schema.json; do
    role=$(basename "$schema" .schema.json)
    grep -q "^FILE $role\$" <<<"$text" || fail "no section FILE $role"
done
python3 "$here/validate-board.py" "$schemas" "$board" || fail "the schemas and the example board"
[ $fails = 0 ] && echo "board-reference-test: the page reads and the schemas hold"
exit $((fails > 0))
