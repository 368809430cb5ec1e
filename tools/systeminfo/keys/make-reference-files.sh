#!/usr/bin/env bash
# Writes systeminfo-board(5) and one JSON Schema per file role from the
# tool's key reference (systeminfo keys --man, --schema ROLE): the roles are
# the ones the tool's keys --help offers.
#   make-reference-files.sh MAN_PAGE SCHEMA_DIR TOOL [ARGS...]
set -euo pipefail
page=$1 schemas=$2; shift 2
tool=("$@")

"${tool[@]}" keys --man >"$page.tmp"
mv "$page.tmp" "$page"
mkdir -p "$schemas"
roles=$("${tool[@]}" keys --help | grep -oE -- '--schema [a-z|]+' | head -n 1 | cut -d' ' -f2 | tr '|' ' ')
[ -n "$roles" ] || { echo "make-reference-files: the tool names no file roles" >&2; exit 1; }
for role in $roles; do
    "${tool[@]}" keys --schema "$role" >"$schemas/$role.schema.json.tmp"
    mv "$schemas/$role.schema.json.tmp" "$schemas/$role.schema.json"
done
