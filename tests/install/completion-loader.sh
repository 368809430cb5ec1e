#!/usr/bin/env bash
# The installed completion as bash-completion's loader finds it: for the
# tool of PREFIX on the PATH, from PREFIX/share/bash-completion/completions
# (a data folder the loader searches, as XDG_DATA_DIRS names them),
# completing "systeminfo crc " to its two sub-actions.
#   completion-loader.sh PREFIX
set -uo pipefail
loader=/usr/share/bash-completion/bash_completion
[ -f "$loader" ] || { echo "completion-loader: no $loader (package bash-completion)" >&2; exit 1; }
PATH=$1/bin:$PATH
export XDG_DATA_DIRS=$1/share:${XDG_DATA_DIRS:-/usr/local/share:/usr/share}
# shellcheck disable=SC1090
source "$loader"
__load_completion systeminfo || { echo "completion-loader: the loader found no completion for systeminfo" >&2; exit 1; }
grep -q -- '-F _systeminfo' <<<"$(complete -p systeminfo)" || { echo "completion-loader: loaded, but not _systeminfo" >&2; exit 1; }
COMP_WORDS=(systeminfo crc "") COMP_CWORD=2 COMPREPLY=()
_systeminfo
[ "${COMPREPLY[*]}" = "check update" ] || { echo "completion-loader: 'systeminfo crc ' gives [${COMPREPLY[*]}]" >&2; exit 1; }
echo "completion-loader: loaded for $(command -v systeminfo)"
