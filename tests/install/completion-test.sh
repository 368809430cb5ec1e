#!/usr/bin/env bash
# The bash completion against the tool it completes: commands, a command's
# options (each once), its sub-actions and words, and the arguments its help
# names, FILE arguments as board paths under --root (else $SYSTEMINFO_ROOT,
# else /).
#   completion-test.sh COMPLETION_SCRIPT TOOL
set -uo pipefail
# shellcheck disable=SC1090
source "$1"
tool=$(realpath "$2")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/board/config/panel" "$work/boards"
touch "$work/board.html" "$work/board/config/sys.ini" "$work/board/config/panel/p.ini"
cd "$work" || exit 1

fails=0
# Whether COMPREPLY holds the word; no pipe, so no SIGPIPE under pipefail.
holds() {
    local word
    for word in "${COMPREPLY[@]}"; do [[ $word == "$1" ]] && return 0; done
    return 1
}

# expect "WORDS..." -- one or more words COMPREPLY must hold, or "!word" it must not
expect() {
    local line=$1; shift
    read -r -a COMP_WORDS <<<"$line"
    [[ $line == *' ' ]] && COMP_WORDS+=("")
    COMP_WORDS[0]=$tool
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMPREPLY=()
    _systeminfo
    local want seen=" " word
    for word in "${COMPREPLY[@]}"; do
        if [[ $seen == *" $word "* ]]; then
            echo "FAIL: '$line' offers $word twice: [${COMPREPLY[*]}]"
            fails=$((fails + 1))
        fi
        seen+="$word "
    done
    for want in "$@"; do
        if [[ $want == '!'* ]]; then
            holds "${want#!}" || continue
        else
            holds "$want" && continue
        fi
        echo "FAIL: '$line' completes to [${COMPREPLY[*]}], wanted $want"
        fails=$((fails + 1))
    done
}

expect "systeminfo " run check crc param set tuners diff lint report --version
expect "systeminfo r" run report '!check'
expect "systeminfo run --" --root --json --cmdline --project-id --dtv --route --help '!--want'
expect "systeminfo tuners --w" --want
expect "systeminfo keys --file " sys model panel dlc module
expect "systeminfo --json run --r" --root --route
expect "systeminfo run --root " board boards '!board.html'
expect "systeminfo run -r " board boards '!board.html'
expect "systeminfo param -t " string int bool bytes
expect "systeminfo report --root board -o b" board.html
expect "systeminfo param --type " string int bool bytes
SYSTEMINFO_ROOT=$work/board expect "systeminfo show --json c" /config/ '!board'
expect "systeminfo show --json /b" /bin/ '!board' '!board.html'
expect "systeminfo lint --json b" "!board"
expect "systeminfo lint --" --help --json --notes --werror --root
expect "systeminfo crc " check update '!board' '!board.html'
expect "systeminfo crc u" update '!check'
expect "systeminfo crc check --root board " /config/ '!board'
expect "systeminfo crc check --root board /config/" /config/sys.ini /config/panel/
expect "systeminfo crc update -r board /config/sys.ini /config/p" /config/panel/
SYSTEMINFO_ROOT=$work/board expect "systeminfo crc check " /config/ '!board' '!boards'
expect "systeminfo set --root board " panel model panel-name model-name '!board'
expect "systeminfo set --project-id 3 model-" model-name '!panel'
expect "systeminfo set --root board panel-name /config/panel/" /config/panel/p.ini
expect "systeminfo set --root board panel " '!board' '!panel'
expect "systeminfo show -r board /config/s" /config/sys.ini
expect "systeminfo diff b" board boards

[ $fails = 0 ] && echo "completion: all cases pass"
exit $((fails > 0))
