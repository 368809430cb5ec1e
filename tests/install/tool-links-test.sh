#!/usr/bin/env bash
# The tool loads no HTTP, TLS, crypto or compression library (serve's are
# systeminfo-serve's), and the server it starts lies where the tool looks.
#   tool-links-test.sh TOOL SERVE
set -euo pipefail
tool=$1 serve=$2
fail() { echo "tool-links-test: $*" >&2; exit 1; }

loaded=$(ldd "$tool") || fail "ldd cannot read $tool"
heavy=$(echo "$loaded" | grep -E 'httplib|libssl|libcrypto|brotli|libz\.' || true)
[ -z "$heavy" ] || fail "$tool loads $heavy"
# Nor the substitutes or iniparser: the tool carries them (a start faster).
own=$(echo "$loaded" | grep -E 'libVelmoraSDK|libplatformutil|libboardhook|libiniparser' || true)
[ -z "$own" ] || fail "$tool loads $own"
grep -q httplib <<<"$(ldd "$serve")" || fail "$serve does not load the HTTP library"

# systeminfo serve starts the server: its help is the server's.
help=$("$tool" serve --help) || fail "systeminfo serve --help failed"
grep -q '^usage: systeminfo serve --root DIR' <<<"$help" || fail "serve's help: $help"
