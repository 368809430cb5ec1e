#!/usr/bin/env bash
# Re-signs the checksum trailer of every INI file of a board tree and
# rebuilds its backup tree under CustomerBackup/ as the start-up check keeps
# it. Run it after editing any INI file of examples/board.
#   scripts/refresh-example-trailers.sh [BOARD_DIR]      (default examples/board)
# Needs the built host tool: $SYSTEMINFO_TOOL, or build/host (scripts/build.sh).
set -euo pipefail
cd "$(dirname "$0")/.."

board=$(realpath -- "${1:-examples/board}")
tool=${SYSTEMINFO_TOOL:-}
if [[ -z $tool ]]; then
    for candidate in build/host/tools/systeminfo/systeminfo build/asan/tools/systeminfo/systeminfo \
                     build/tools/systeminfo/systeminfo; do
        if [[ -x $candidate ]]; then tool=$candidate; break; fi
    done
fi
if [[ -z $tool || ! -x $tool ]]; then
    echo "refresh-example-trailers: no built systeminfo tool; run scripts/build.sh first" >&2
    exit 2
fi
[[ -f $board/config/sys.ini ]] || { echo "refresh-example-trailers: $board is no board tree" >&2; exit 2; }

# Every file gets exactly one trailer, at its end: stale ones, also any left
# inside a file by an edit after it, are dropped first.
mapfile -d '' files < <(find "$board" -path "$board/CustomerBackup" -prune -o \
                            -type f -name '*.ini' -print0 | sort -z)
for f in "${files[@]}"; do
    perl -0777 -pi -e 's/#\@CRC=0x[0-9A-Fa-f]{4}//g' "$f"
done
# FILE arguments are board paths; with / as the tree they are host paths.
env -u SYSTEMINFO_ROOT "$tool" crc update "${files[@]}" >/dev/null

# Backups are copies of the files as they are now: drop the old ones and let
# the start-up check make each copy afresh.
for kind in model panel DLC ColorMatrix pcmode; do
    rm -f "$board/CustomerBackup/$kind"/*.ini
    mkdir -p "$board/CustomerBackup/$kind"
done
"$tool" check --root "$board" >/dev/null
report=$("$tool" check --root "$board" | tail -n 1)
if [[ $report != "all files and backups valid" ]]; then
    echo "refresh-example-trailers: the check still repairs: $report" >&2
    exit 1
fi
echo "signed ${#files[@]} INI files of $board; backups under $board/CustomerBackup refreshed"
