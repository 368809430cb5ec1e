# bash completion for systeminfo. The commands, their options, the words an
# option takes and the positional arguments are read from the tool's own
# --help, so they follow the tool as it grows.

_systeminfo_help() {
    # $1: the tool, $2: a command or empty
    if [ -n "$2" ]; then "$1" "$2" --help 2>/dev/null; else "$1" --help 2>/dev/null; fi
}

_systeminfo_commands() {
    _systeminfo_help "$1" "" | awk '/^commands:/ {on = 1; next} on && /^  [a-z]/ {print $1} on && /^$/ {exit}'
}

# The argument an option takes, as the help names it ("--root DIR", "-o
# FILE.html", "--type string|int"), or nothing. $1: the help, $2: the option.
_systeminfo_option_arg() {
    local opt=$2 arg long
    # A short option stands for the long one its help line names: "-r, --root DIR".
    if [[ $opt != --* ]]; then
        long=$(printf '%s\n' "$1" | grep -oE -- "^ +$opt, --[a-z][a-z0-9-]*" | head -n 1)
        [ -n "$long" ] && opt=${long##* }
    fi
    # From the usage line and the option lines only, not the prose.
    arg=$(printf '%s\n' "$1" | grep -E -- '^usage: |^ +-' | grep -oE -- "(^|[[ ])$opt [A-Za-z_|.,]+" | head -n 1)
    [ -n "$arg" ] && printf '%s\n' "${arg##* }"
}

# The positional arguments of each form of the usage line, one form a line:
# options and [...] left out ("check|update FILE...", "panel KEY VALUE").
_systeminfo_forms() {
    printf '%s\n' "$1" | sed -n '1s/^usage: [^ ]* [^ ]*//p' | sed 's/\[[^]]*\]//g' \
        | sed -E 's/ --?[a-z][a-z0-9-]* [A-Za-z_|.,]+//g' | sed 's/ | /\n/g'
}

# Board paths under the tree $1, as the tool reads them.
_systeminfo_board_files() {
    local root=${1%/} cur=$2 path
    [[ $cur == /* ]] || cur=/$cur
    COMPREPLY=()
    while IFS= read -r path; do
        [ -n "$path" ] || continue
        if [ -d "$path" ]; then path+=/; fi
        COMPREPLY+=("${path#"$root"}")
    done < <(compgen -f -- "$root$cur")
    compopt -o nospace -o filenames 2>/dev/null
}

_systeminfo_complete_arg() {
    # $1: what the help names, $2: the board root or empty, $3: the word
    case $1 in
        DIR | DIR_*) COMPREPLY=($(compgen -d -- "$3")); compopt -o filenames 2>/dev/null ;;
        # Board paths of the tree, as the tool takes them: --root, else
        # $SYSTEMINFO_ROOT, else /.
        FILE | FILE... | PATH) _systeminfo_board_files "${2:-${SYSTEMINFO_ROOT:-/}}" "$3" ;;
        FILE*) COMPREPLY=($(compgen -f -- "$3")); compopt -o filenames 2>/dev/null ;;
        [a-z]*'|'*) COMPREPLY=($(compgen -W "${1//|/ }" -- "$3")) ;;
        [a-z]*) COMPREPLY=($(compgen -W "$1" -- "$3")) ;;
        *) COMPREPLY=() ;;
    esac
}

_systeminfo() {
    local cur prev tool cmd cmd_at i
    cur=${COMP_WORDS[COMP_CWORD]}
    prev=${COMP_WORDS[COMP_CWORD-1]}
    tool=${COMP_WORDS[0]}

    cmd= cmd_at=0
    for ((i = 1; i < COMP_CWORD; i++)); do
        case ${COMP_WORDS[i]} in -*) ;; *) cmd=${COMP_WORDS[i]} cmd_at=$i; break ;; esac
    done

    if [ -z "$cmd" ]; then
        COMPREPLY=($(compgen -W "$(_systeminfo_commands "$tool") --help --version" -- "$cur"))
        return
    fi

    local help root= words=() ended=0 arg
    help=$(_systeminfo_help "$tool" "$cmd")
    # The words given so far after the command, without options and their
    # arguments; the board root if one is given.
    for ((i = cmd_at + 1; i < COMP_CWORD; i++)); do
        if [ $ended = 0 ] && [ "${COMP_WORDS[i]}" = -- ]; then ended=1; continue; fi
        if [ $ended = 0 ] && [[ ${COMP_WORDS[i]} == -* ]]; then
            arg=$(_systeminfo_option_arg "$help" "${COMP_WORDS[i]}")
            if [ -n "$arg" ]; then
                case ${COMP_WORDS[i]} in -r | --root) root=${COMP_WORDS[i + 1]} ;; esac
                i=$((i + 1))
            fi
            continue
        fi
        words+=("${COMP_WORDS[i]}")
    done

    if [ $ended = 0 ] && [[ $prev == -* ]] && [ "$COMP_CWORD" -gt "$cmd_at" ]; then
        arg=$(_systeminfo_option_arg "$help" "$prev")
        if [ -n "$arg" ]; then
            _systeminfo_complete_arg "$arg" "" "$cur"
            return
        fi
    fi
    if [ $ended = 0 ] && [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W "$(printf '%s\n' "$help" | grep -o -- '--[a-z][a-z0-9-]*' | sort -u)" -- "$cur"))
        return
    fi

    # The next positional argument of every form the words so far fit.
    local form n=${#words[@]} shape=() want=() j fits
    while IFS= read -r form; do
        read -r -a shape <<<"$form"
        fits=1
        for ((j = 0; j < n && j < ${#shape[@]}; j++)); do
            case ${shape[j]} in
                [a-z]*) [[ "|${shape[j]}|" == *"|${words[j]}|"* ]] || fits=0 ;;
            esac
        done
        [ $fits = 1 ] || continue
        if [ $n -lt ${#shape[@]} ]; then
            want+=("${shape[n]}")
        elif [ ${#shape[@]} -gt 0 ] && [[ ${shape[-1]} == *... ]]; then
            want+=("${shape[-1]}")
        fi
    done < <(_systeminfo_forms "$help")

    local literal=() w
    for w in "${want[@]}"; do
        case $w in [a-z]*) literal+=("${w//|/ }") ;; esac
    done
    if [ ${#literal[@]} -gt 0 ]; then
        COMPREPLY=($(compgen -W "${literal[*]}" -- "$cur"))
    elif [ ${#want[@]} -gt 0 ]; then
        _systeminfo_complete_arg "${want[0]}" "$root" "$cur"
    else
        COMPREPLY=()
    fi
}

complete -F _systeminfo systeminfo
