# bash completion for systeminfo. The commands and their options are read
# from the tool's own --help, so they follow the tool as it grows.

_systeminfo_help() {
    # $1: the tool, $2: a command or empty
    if [ -n "$2" ]; then "$1" "$2" --help 2>/dev/null; else "$1" --help 2>/dev/null; fi
}

_systeminfo_commands() {
    _systeminfo_help "$1" "" | awk '/^commands:/ {on = 1; next} on && /^  [a-z]/ {print $1} on && /^$/ {exit}'
}

_systeminfo() {
    local cur prev tool cmd i
    cur=${COMP_WORDS[COMP_CWORD]}
    prev=${COMP_WORDS[COMP_CWORD-1]}
    tool=${COMP_WORDS[0]}

    cmd=
    for ((i = 1; i < COMP_CWORD; i++)); do
        case ${COMP_WORDS[i]} in -*) ;; *) cmd=${COMP_WORDS[i]}; break ;; esac
    done

    if [ -z "$cmd" ]; then
        COMPREPLY=($(compgen -W "$(_systeminfo_commands "$tool") --help --version" -- "$cur"))
        return
    fi

    local help
    help=$(_systeminfo_help "$tool" "$cmd")
    # The argument an option takes, as its help names it: "--root DIR",
    # "-o FILE.html", "--type string|int".
    if [[ $prev == -* ]]; then
        local arg opt=$prev
        # A short option stands for the long one its help line names: "-r, --root DIR".
        if [[ $prev != --* ]]; then
            local long
            long=$(printf '%s\n' "$help" | grep -oE -- "^ +$prev, --[a-z][a-z0-9-]*" | head -n 1)
            [ -n "$long" ] && opt=${long##* }
        fi
        arg=$(printf '%s\n' "$help" | grep -oE -- "(^|[[ ])$opt [A-Za-z_|.]+" | head -n 1)
        arg=${arg##* }
        case $arg in
            DIR | DIR_*) COMPREPLY=($(compgen -d -- "$cur")); compopt -o filenames 2>/dev/null; return ;;
            FILE | FILE* | PATH) COMPREPLY=($(compgen -f -- "$cur")); compopt -o filenames 2>/dev/null; return ;;
            *'|'*) COMPREPLY=($(compgen -W "${arg//|/ }" -- "$cur")); return ;;
            '') ;;
            *) COMPREPLY=(); return ;;
        esac
    fi
    if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W "$(printf '%s\n' "$help" | grep -o -- '--[a-z][a-z0-9-]*' | sort -u) --help" -- "$cur"))
        return
    fi
    COMPREPLY=($(compgen -f -- "$cur"))
    compopt -o filenames 2>/dev/null
}

complete -F _systeminfo systeminfo
