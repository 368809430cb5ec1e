#!/usr/bin/env bash
# Builds the libFuzzer targets (fuzz/) with clang and runs each for a bounded
# time, all in parallel (at most one per processor).
#   scripts/fuzz.sh [seconds-per-target] [target...]
# Default 600 seconds each, every target. Seeds come from examples/board and
# are generated afresh; the growing corpora, findings and logs stay under
# the build folder (FUZZ_BUILD_DIR, default build/fuzz), never in the tree.
# Exit status 1 when any target found something; the table at the end gives
# per target the time, the executions and the findings.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-600}
shift || true
all_targets=(string_to_array u8array gamma dlc matrix hexset cmdline checksum edid gammabin
             overdrive sequence inireader edits)
dir=${FUZZ_BUILD_DIR:-build/fuzz}
jobs=${FUZZ_JOBS:-$(nproc)}
board=examples/board

CC=clang CXX=clang++ cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSYSTEMINFO_FUZZ=ON \
    -DSYSTEMINFO_BUILD_TESTS=OFF -DSYSTEMINFO_BUILD_TOOLS=OFF >/dev/null
cmake --build "$dir" -j "$(nproc)" >/dev/null

if [ $# -gt 0 ]; then
    targets=("$@")
else
    targets=()
    for t in "${all_targets[@]}"; do
        [ -x "$dir/fuzz/fuzz_$t" ] && targets+=("$t")
    done
fi

seeds=$dir/seeds
rm -rf "$seeds"
mkdir -p "$seeds" "$dir/corpus" "$dir/findings" "$dir/logs"

# One seed file per line of stdin, each led by the bytes of $2 (printf form).
seed_lines() {
    local out=$seeds/$1 prefix=$2 n=0 line
    mkdir -p "$out"
    while IFS= read -r line; do
        n=$((n + 1))
        { printf "$prefix"; printf '%s' "$line"; } >"$out/$n"
    done
}

# Values of the example board that hold a brace list.
brace_values() {
    grep -rhE '^[^;#]*=[^;#]*\{' "$board" --include='*.ini' | sed -E 's/^[^=]*=[[:space:]]*//' | sort -u
    printf '%s\n' '{0x10, 5, 255}' '{1,}' '{1 2}' '{}' 'x{a}b}' '{1, 2,,3}'
}

brace_values | seed_lines string_to_array ''
brace_values | seed_lines u8array '\x40'
brace_values | seed_lines gamma 'r'
brace_values | seed_lines dlc '\x00'
brace_values | seed_lines matrix '\x09'
brace_values | seed_lines hexset '\x08'
printf '%s\n' 'console=ttyS0,115200 FAC_BOOT=P:1; quiet' 'FAC_BOOT=X:1;P:2;' \
    'root=/dev/mmcblk0p2 rootwait FAC_BOOT=P:12;' 'FAC_BOOT=P:3' 'console=ttyS0 quiet' |
    seed_lines cmdline 'P'

# Whole files: every INI file for the checksum target, the binary side
# files for the binary readers (an empty file where the board has none).
for t in checksum edid gammabin overdrive; do mkdir -p "$seeds/$t"; : >"$seeds/$t/empty"; done
n=0
while IFS= read -r -d '' f; do
    n=$((n + 1))
    case $f in
        *.ini) cp "$f" "$seeds/checksum/$n" ;;
        *) cp "$f" "$seeds/edid/$n"; cp "$f" "$seeds/gammabin/$n"; cp "$f" "$seeds/overdrive/$n" ;;
    esac
done < <(find "$board" -type f -print0)

# The INI reader against iniparser_load: the board's INI files cut to lines
# that library reads, and awkward text of its rules.
mkdir -p "$seeds/inireader"
n=0
while IFS= read -r -d '' f; do
    n=$((n + 1))
    cut -c1-900 "$f" >"$seeds/inireader/$n"
done < <(find "$board" -type f -name '*.ini' -print0)
printf 'a = "x "y" ; c\n[s]\nk = \x27q"\x27\n' >"$seeds/inireader/quotes"
printf '[s]\nk = v ; c # d\nj = #x\nh = ;\ng =\nf == 3\n' >"$seeds/inireader/comments"
printf '[s]\nk = a \\\n b \\\n' >"$seeds/inireader/continued"
printf '[s]\r\nk = v\r\nm = w\rn = x\r' >"$seeds/inireader/cr"
printf '[S\xc3\xa9]\nK\xc3\xa9y = v\xc3\xa0l\n[]\n[ ]\nx=1\n' >"$seeds/inireader/utf8"
printf 'top = 1\n[A]\nB = 2\n[a]\nb = 3\n[]]\nc=4\n' >"$seeds/inireader/sections"
printf '[s]\nk = v\0w\nz=1' >"$seeds/inireader/nul"
printf '"%s"\n' '=' '[' ']' '\"' "'" ';' '#' '\\' '\x0a' '\x0d' '\x00' ' = ' '\\\x0a' >"$dir/inireader.dict"

# The sequence target: a selector byte (0 model, 1 panel, 2 DLC, 3 colour
# matrix, 4 PC modes, 5 tuner modes, 6 board, 7 sys.ini), then the file.
value_of() { sed -nE "s/^[[:space:]]*$2[[:space:]]*=[[:space:]]*([^[:space:];#]+).*/\1/p" "$1" | head -1; }
model=$(value_of "$board/config/sys.ini" gModelName)
mkdir -p "$seeds/sequence"
{ printf '0'; cat "$board$model"; } >"$seeds/sequence/model"
n=1
for key in m_pPanelName m_pDLCName MatrixName m_pPcModeTable TunerTableName m_pBoardName; do
    { printf '%d' $n; cat "$board$(value_of "$board$model" $key)"; } >"$seeds/sequence/$key"
    n=$((n + 1))
done
{ printf '7'; cat "$board/config/sys.ini"; } >"$seeds/sequence/sys"

# The edits target: an edit (an even first byte, 2 for a signed file) with a
# key selector, a file of the board, NUL and a value; a start-up check (1)
# with seven file and seven backup bytes, five path bytes and the keys left
# out, then texts. 0 everywhere is a whole tree; the others damage, remove,
# link and rewrite paths.
mkdir -p "$seeds/edits"
n=0
for f in "$board/config/sys.ini" "$board$model" "$board$(value_of "$board$model" m_pPanelName)"; do
    n=$((n + 1))
    { printf '\x02%s' $n; sed '/^#@CRC/d' "$f"; printf '\x00%s' 500; } >"$seeds/edits/$n"
    { printf '\x00\x00'; sed '/^#@CRC/d' "$f"; printf '\x00%s\x00%s' 'x = "y"' 'panel:name'; } \
        >"$seeds/edits/plain$n"
done
# Edits signed as the edit operations sign them, of files whose last line
# lacks its line break.
printf '\x04\x00[panel]\nBrightness = 50\n[t]\x0060' >"$seeds/edits/sign-section"
printf "\\x04\\x00[panel]\\nBrightness = 50\\nj = 'x\\x0060" >"$seeds/edits/sign-quote"
for h in '\x00\x00\x00\x00\x00\x00\x00' '\x00\x00\x01\x00\x01\x02\x03' \
         '\x00\x00\x02\x01\x03\x01\x00'; do
    n=$((n + 1))
    { printf '\x01'; printf "$h"; printf "$h" | tr '\000\001\002\003' '\001\000\000\002';
      printf '\x00\x01\x02\x00\x00\x00'; printf '[a]\nb = 1\n\x00[c]\nd = 2\n'; } \
        >"$seeds/edits/check$n"
done

# A dictionary of the board's section and key names for the sequence target.
{
    grep -rhoE '^\[[^]]+\]' "$board" --include='*.ini'
    grep -rhoE '^[[:space:]]*[A-Za-z_][A-Za-z0-9_.]*[[:space:]]*=' "$board" --include='*.ini' |
        sed -E 's/[[:space:]]*=$//; s/^[[:space:]]*//'
} | sort -u | sed 's/.*/"&"/' >"$dir/sequence.dict"
printf '"%s"\n' '{' '}' '0x' ', ' ' = ' '\x0a' >>"$dir/sequence.dict"

# Temporary board roots on a memory file system where there is one: the
# targets that write files are far faster without real fsync.
if [ -d /dev/shm ] && [ -w /dev/shm ]; then export TMPDIR=/dev/shm; fi

run_one() {
    local t=$1 extra=()
    mkdir -p "$dir/corpus/$t"
    rm -f "$dir/findings/$t-"*
    [ "$t" = sequence ] && extra+=(-dict="$dir/sequence.dict")
    [ "$t" = inireader ] && extra+=(-dict="$dir/inireader.dict")
    "$dir/fuzz/fuzz_$t" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=3072 \
        -print_final_stats=1 -artifact_prefix="$dir/findings/$t-" "${extra[@]}" \
        "$dir/corpus/$t" "$seeds/$t" >"$dir/logs/$t.log" 2>&1
}

printf 'fuzzing %d target(s) for %s s each, %d at a time\n' "${#targets[@]}" "$seconds" "$jobs"
pids=()
status=0
for t in "${targets[@]}"; do
    while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n || true; done
    run_one "$t" &
    pids+=($!)
done
for i in "${!targets[@]}"; do
    wait "${pids[$i]}" || status=1
done

printf '\n%-16s %8s %12s %9s  %s\n' target seconds executions findings log
for t in "${targets[@]}"; do
    log=$dir/logs/$t.log
    execs=$(sed -nE 's/^stat::number_of_executed_units: *([0-9]+).*/\1/p' "$log" | tail -1)
    found=$(find "$dir/findings" -name "$t-*" | wc -l)
    printf '%-16s %8s %12s %9s  %s\n' "$t" "$seconds" "${execs:-?}" "$found" "$log"
    if [ "$found" -gt 0 ]; then
        find "$dir/findings" -name "$t-*" | sed 's/^/    /'
        grep -m1 -E 'ERROR|violated|runtime error' "$log" | sed 's/^/    /' || true
    fi
done
exit $status
