#!/usr/bin/env bash
# Builds the Debian packages from a copy of the checkout (which stays clean),
# checks them with lintian (no error, no warning), installs the three with
# apt-get and uses them as the README's first session and a middleware
# program would: the tool on the PATH, consumers through pkg-config and
# find_package, run with no LD_LIBRARY_PATH. Needs root (CI runs as root);
# the packages are removed again at the end.
#   debian.sh
set -euo pipefail
cd "$(dirname "$0")/../.."
src=$PWD
work=$(mktemp -d)
packages=(libsysteminfo1 libsysteminfo-dev systeminfo-tools)
cleanup() {
    env DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq "${packages[@]}" >/dev/null 2>&1 || true
    rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "debian.sh: $*" >&2; exit 1; }

# The checkout's files as they are now, without build trees.
mkdir "$work/src"
git ls-files -z --cached --others --exclude-standard | xargs -0 cp --parents -t "$work/src"
(cd "$work/src" && dpkg-buildpackage -us -uc -b -j"$(nproc)" >"$work/build.log" 2>&1) \
    || { tail -n 40 "$work/build.log"; fail "dpkg-buildpackage failed"; }

lintian --fail-on error,warning "$work"/*.changes || fail "lintian found errors or warnings"

debs=()
for p in "${packages[@]}"; do debs+=("$(ls "$work"/"${p}"_*.deb)"); done
env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${debs[@]}" >/dev/null

# The README's first session, command by command, against its own text.
session=$work/session
mkdir "$session"
cp -r examples/board "$session/examples-board"
mkdir -p "$session/examples" && mv "$session/examples-board" "$session/examples/board"
awk '/^```console/ { n++; next } /^```/ { if (n == 1) exit } n == 1' README.md >"$work/want"
{
    echo st=0
    while IFS= read -r line; do
        # $? of each command is the one the next command line sees.
        case $line in '$ '*) printf 'cmd=%q; echo "$ $cmd"; (exit $st); eval "$cmd" 2>/dev/null; st=$?\n' "${line#\$ }" ;; esac
    done <"$work/want"
} >"$work/session.sh"
(cd "$session" && env -u LD_LIBRARY_PATH PATH=/usr/bin:/bin bash "$work/session.sh") >"$work/got" || true
diff -u "$work/want" "$work/got" || fail "the README's first session differs with the installed tool"

bash tests/install/completion-loader.sh /usr || fail "bash-completion's loader does not complete the installed tool"

# A middleware program: through pkg-config and through the CMake package.
c=$work/consumers
mkdir "$c"
# shellcheck disable=SC2046  # the flags are a word list
g++ -std=c++17 tests/install/consumer.cpp -o "$c/consumer_pc" $(pkg-config --cflags --libs systeminfo)
env -u LD_LIBRARY_PATH "$c/consumer_pc" || fail "the pkg-config consumer did not run"
cmake -S tests/install -B "$c/cmake" >/dev/null && cmake --build "$c/cmake" >/dev/null
env -u LD_LIBRARY_PATH "$c/cmake/consumer_cmake" || fail "the CMake consumer did not run"
cmake -S examples/startup -B "$c/startup" >/dev/null && cmake --build "$c/startup" >/dev/null
SYSTEMINFO_ROOT=$src/examples/board env -u LD_LIBRARY_PATH "$c/startup/example_startup" 2>/dev/null \
    | grep 'module parameter scan:DvbtLockTimeoutMs = 2000 (product value)$' >/dev/null \
    || fail "examples/startup did not read the module parameter"
echo "debian.sh: packages built, lintian clean, installed, README session and consumers passed"
