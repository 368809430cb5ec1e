#!/usr/bin/env bash
# Installs a build and uses it as a program outside the tree would.
#   check.sh package BUILD [TOOLCHAIN_FILE]
#       BUILD against the substitutes: a plain install holds the substitutes'
#       libraries in the private folder lib/systeminfo only, and moved
#       elsewhere its tool runs; installed with the sdk-substitute component
#       and moved, a CMake consumer, a pkg-config consumer (its own run path,
#       the .pc gives none) and examples/startup build and run, all with no
#       LD_LIBRARY_PATH.
#   check.sh vendor-sdk BUILD VENDOR_BUILD [TOOLCHAIN_FILE]
#       a stand-in vendor SDK made from BUILD's substitutes: their libraries
#       and only the declarations a vendor SDK provides (README), none of the
#       substitutes' own; VENDOR_BUILD configured against it: the library and
#       the example build without the project's SDK headers, no tool (the SDK
#       records nothing), the install holds no substitute, a CMake and a
#       pkg-config consumer build against it and run on the stand-in's
#       libraries.
set -euo pipefail
cd "$(dirname "$0")/../.."
src=$PWD

mode=$1 build=$2
shift 2
vendor_build=
if [ "$mode" = vendor-sdk ]; then vendor_build=$1; shift; fi
toolchain=${1:-}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cross=() emulator=() cxx=g++
if [ -n "$toolchain" ]; then
    cross=(-DCMAKE_TOOLCHAIN_FILE="$toolchain")
    emulator=(qemu-arm -L /usr/arm-linux-gnueabihf)
    cxx=arm-linux-gnueabihf-g++
fi
jobs=$(nproc)
fail() { echo "check.sh $mode: $*" >&2; exit 1; }
run() { env -u LD_LIBRARY_PATH "${emulator[@]}" "$@"; }
substitutes() { find "$1" \( -name 'libVelmoraSDK*' -o -name 'libplatformutil*' -o -name 'libboardhook*' \
                            -o -name sdk -o -name sdkstub -o -name PlatformUtil.h -o -name KeypadHook.h \) -print; }

# consumers PREFIX [LD_LIBRARY_PATH for the SDK]: builds and runs the CMake
# and pkg-config consumers and examples/startup against the package in PREFIX.
consumers() {
    local prefix=$1 sdk_libs=${2:-} c=$work/consumers.$RANDOM
    cmake -S tests/install -B "$c/cmake" "${cross[@]}" -DCMAKE_PREFIX_PATH="$prefix" >/dev/null
    cmake --build "$c/cmake" >/dev/null
    local flags
    flags=$(PKG_CONFIG_PATH="$prefix/lib/pkgconfig" pkg-config --cflags --libs systeminfo)
    case $flags in *-rpath,*|*-rpath=*|*-R/*) fail "the .pc file sets a run path: $flags" ;; esac
    # shellcheck disable=SC2086  # the flags are a word list
    $cxx -std=c++17 tests/install/consumer.cpp -o "$c/consumer_pc" $flags -Wl,-rpath,"$prefix/lib"
    cmake -S examples/startup -B "$c/startup" "${cross[@]}" -DCMAKE_PREFIX_PATH="$prefix" >/dev/null
    cmake --build "$c/startup" >/dev/null
    cp -r examples/board "$c/board"
    if [ -n "$sdk_libs" ]; then
        # The stand-in SDK is outside the prefix: on a set its libraries are
        # where the system finds libraries.
        emulator_env=(env LD_LIBRARY_PATH="$sdk_libs")
    else
        emulator_env=(env -u LD_LIBRARY_PATH)
    fi
    "${emulator_env[@]}" "${emulator[@]}" "$c/cmake/consumer_cmake"
    "${emulator_env[@]}" "${emulator[@]}" "$c/consumer_pc"
    SYSTEMINFO_ROOT=$c/board "${emulator_env[@]}" "${emulator[@]}" "$c/startup/example_startup" 2>/dev/null \
        | grep 'module parameter scan:DvbtLockTimeoutMs = 2000 (product value)$' >/dev/null \
        || fail "examples/startup did not read the module parameter"
}

case $mode in
package)
    cmake --install "$build" --prefix "$work/plain" >/dev/null
    private=$(substitutes "$work/plain" | sed "s|^$work/plain/||" | sort | tr '\n' ' ')
    [ "$private" = "lib/systeminfo/libVelmoraSDK.so lib/systeminfo/libboardhook.so lib/systeminfo/libplatformutil.so " ] \
        || fail "a plain install holds substitutes outside the private folder lib/systeminfo: $private"
    [ -x "$work/plain/bin/systeminfo" ] || fail "no tool in a plain install"
    # A cross build has no serve; a host build's server lies in libexec.
    if [ -z "$toolchain" ]; then
        [ -x "$work/plain/libexec/systeminfo/systeminfo-serve" ] || fail "no systeminfo-serve in libexec"
    fi
    grep -q '^\.SH NAME' "$work/plain/share/man/man1/systeminfo.1" || fail "no manual page"
    grep -q '^\.SH FILE panel' "$work/plain/share/man/man5/systeminfo-board.5" || fail "no systeminfo-board(5)"
    grep -q '"\$schema": "https://json-schema.org/draft/2020-12/schema"' \
        "$work/plain/share/systeminfo/schema/panel.schema.json" || fail "no schema of the panel file"
    grep -q 'complete -F _systeminfo systeminfo' "$work/plain/share/bash-completion/completions/systeminfo" \
        || fail "no bash completion"

    # The plain install's tool starts from any prefix.
    mv "$work/plain" "$work/plain-moved"
    run "$work/plain-moved/bin/systeminfo" --version >/dev/null || fail "the plain install's tool does not start"
    if [ -z "$toolchain" ]; then
        run "$work/plain-moved/libexec/systeminfo/systeminfo-serve" --help >/dev/null \
            || fail "the plain install's systeminfo-serve does not start"
        bash tests/install/completion-loader.sh "$work/plain-moved" >/dev/null \
            || fail "bash-completion's loader does not complete the plain install's tool"
    fi
    run "$work/plain-moved/bin/systeminfo" run --root examples/board 2>/dev/null \
        | grep '^vapi_syscfg_fetch::SetPanelInfoCfg$' >/dev/null || fail "the plain install's tool did not run"

    cmake --install "$build" --prefix "$work/p" >/dev/null
    cmake --install "$build" --prefix "$work/p" --component sdk-substitute >/dev/null
    [ -f "$work/p/lib/libVelmoraSDK.so" ] || fail "the sdk-substitute component installed no SDK"
    # Any prefix: the package is moved after installing.
    mv "$work/p" "$work/moved"
    prefix=$work/moved
    version=$(run "$prefix/bin/systeminfo" --version)
    want="systeminfo $(sed -n 's/^project(systeminfo VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)"
    [ "$version" = "$want" ] || fail "--version says '$version', not '$want'"
    cp -r examples/board "$work/board"
    run "$prefix/bin/systeminfo" run --root "$work/board" 2>/dev/null \
        | grep '^vapi_syscfg_fetch::SetPanelInfoCfg$' >/dev/null || fail "the installed tool did not run"
    if [ -z "$toolchain" ]; then
        # The tool finds its server from its own place; the server its libraries.
        run "$prefix/bin/systeminfo" serve --help | grep '^usage: systeminfo serve ' >/dev/null \
            || fail "the installed tool did not start systeminfo-serve"
    fi
    consumers "$prefix"
    ;;
vendor-sdk)
    sdk=$work/sdk
    cmake --install "$build" --prefix "$sdk" --component sdk-substitute >/dev/null
    # The substitutes' own headers are no vendor's.
    rm -r "$sdk/include/systeminfo/sdkstub" "$sdk/include/systeminfo/KeypadHookLog.h"
    others=$(find "$sdk" -type f ! -path "$sdk/include/*" ! -path "$sdk/lib/*.so")
    [ -z "$others" ] || fail "the stand-in SDK holds more than headers and libraries: $others"
    cmake -S . -B "$vendor_build" "${cross[@]}" -DSYSTEMINFO_SDK_DIR="$sdk" \
        -DCMAKE_EXPORT_COMPILE_COMMANDS=ON >/dev/null
    cmake --build "$vendor_build" -j "$jobs"
    [ ! -e "$vendor_build/tools/systeminfo/systeminfo" ] || fail "a tool against an SDK that records nothing"
    [ -f "$vendor_build/libsysteminfo.so" ] || fail "no library against the stand-in SDK"
    [ -x "$vendor_build/examples/startup/example_startup" ] || fail "no example against the stand-in SDK"
    if grep -qE -- "-I$src/include( |\")|-I$src/platform" "$vendor_build/compile_commands.json"; then
        fail "compiled with the project's SDK headers"
    fi
    [ -z "$(substitutes "$vendor_build" | grep -v '/include/')" ] || fail "substitutes built: $(substitutes "$vendor_build")"
    cmake --install "$vendor_build" --prefix "$work/p" >/dev/null
    cmake --install "$vendor_build" --prefix "$work/p" --component sdk-substitute >/dev/null
    [ -z "$(substitutes "$work/p")" ] || fail "the install holds substitutes: $(substitutes "$work/p")"
    runpath=$(readelf -d "$work/p/lib/libsysteminfo.so" | grep -E 'R(UN)?PATH' || true)
    case $runpath in *systeminfo*) fail "a target library's run path names the substitutes' folder: $runpath" ;; esac
    consumers "$work/p" "$sdk/lib"
    ;;
*) echo "usage: check.sh package BUILD [TOOLCHAIN] | vendor-sdk BUILD VENDOR_BUILD [TOOLCHAIN]" >&2; exit 2 ;;
esac
echo "check.sh $mode $build: passed"
