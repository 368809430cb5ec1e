#!/usr/bin/env bash
# The shared library exports exactly the names its version script lists, all
# under the script's version, and carries no test seam.
#   exports-test.sh NM LIBRARY VERSION_SCRIPT
set -euo pipefail
nm=$1 lib=$2 map=$3
fail() { echo "exports-test: $*" >&2; exit 1; }

# The script's names: a bare name on its line, or a quoted C++ name.
listed=$(sed -n '/global:/,/local:/p' "$map" | sed 's|/\*.*\*/||; /^\s*\/\?\*/d' \
    | sed -n 's/^\s*"\(.*\)";\s*$/\1/p; s/^\s*\([A-Za-z_][A-Za-z0-9_]*\);\s*$/\1/p' | sort -u)
[ -n "$listed" ] || fail "no names read from $map"
version=$(sed -n 's/^\([A-Z0-9_.]*\) {.*/\1/p' "$map" | head -n 1)

# Defined dynamic symbols, demangled; the version node itself is type A.
exported=$("$nm" -D --defined-only -C "$lib" | awk '$2 != "A"' \
    | sed 's/^[0-9a-f]* [A-Za-z] //; s/@@\?[A-Z0-9_.]*$//' | sort -u)

appeared=$(comm -13 <(echo "$listed") <(echo "$exported"))
gone=$(comm -23 <(echo "$listed") <(echo "$exported"))
[ -z "$appeared" ] || fail "exported but not in $map:
$appeared"
[ -z "$gone" ] || fail "in $map but not exported:
$gone"

unversioned=$("$nm" -D --defined-only "$lib" | awk '$2 != "A"' | grep -v "@@$version\$" || true)
[ -z "$unversioned" ] || fail "exported without version $version:
$unversioned"

seams=$("$nm" -C "$lib" | grep -i 'ForTest' || true)
[ -z "$seams" ] || fail "test seams in the shipped library:
$seams"
echo "exports-test: $(echo "$exported" | wc -l) names, all in $map under $version"
