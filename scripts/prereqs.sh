# Sourced by demo.sh and test.sh: make sure the Debian packages a command
# needs are here, installing them when we are root, else naming the one
# apt-get line that would.
#
# usage: need_packages "<what>" pkg:check pkg:check ...
#   check is  cmd=NAME  (a program on PATH),  pc=NAME  (a pkg-config module)
#   or  file=PATH  (a header or library that must exist), or  fuzzer=clang++
#   (that compiler links libFuzzer: it is asked where its runtime lives).

have_check() {
    case "$1" in
        cmd=*) command -v "${1#cmd=}" >/dev/null 2>&1 ;;
        pc=*) command -v pkg-config >/dev/null 2>&1 && pkg-config --exists "${1#pc=}" ;;
        file=*) [ -e "${1#file=}" ] ;;
        # Older clang names the runtime by architecture, newer clang keeps
        # one folder per target; either way clang says where it is.
        fuzzer=*) local cc="${1#fuzzer=}" dir
                  command -v "$cc" >/dev/null 2>&1 && dir=$("$cc" -print-runtime-dir 2>/dev/null) &&
                  { [ -e "$dir/libclang_rt.fuzzer.a" ] || [ -e "$dir/libclang_rt.fuzzer-$(uname -m).a" ]; } ;;
        *) return 1 ;;
    esac
}

need_packages() {
    local what="$1"; shift
    local missing=() entry
    for entry in "$@"; do
        have_check "${entry#*:}" || missing+=("${entry%%:*}")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    if [ "$(id -u)" -eq 0 ] && command -v apt-get >/dev/null 2>&1; then
        echo "$what: installing ${missing[*]}" >&2
        export DEBIAN_FRONTEND=noninteractive
        if ! apt-get install -y -qq "${missing[@]}" >/dev/null 2>&1; then
            apt-get update -qq >/dev/null 2>&1 || true
            apt-get install -y -qq "${missing[@]}" >/dev/null || {
                echo "$what: could not install ${missing[*]}" >&2; return 1; }
        fi
        return 0
    fi
    echo "$what: missing packages; install them with:" >&2
    echo "  sudo apt-get install ${missing[*]}" >&2
    return 1
}

BUILD_PACKAGES=(cmake:cmd=cmake g++:cmd=g++ make:cmd=make pkg-config:cmd=pkg-config
                libncurses-dev:pc=tinfo
                # pakcat's pictures: the VGA fonts, rendered through FreeType
                # at build time, and PNG writing (pakshow alone needs none).
                fonts-pc:file=/usr/share/fonts/pc/Px_IBM_VGA9.ttf
                libfreetype-dev:pc=freetype2 libpng-dev:pc=libpng
                # packs still in their archives (ZIP, 7z, RAR, LHA, tar)
                libarchive-dev:pc=libarchive)
TEST_PACKAGES=(libgtest-dev:file=/usr/include/gtest/gtest.h
               libbenchmark-dev:file=/usr/include/benchmark/benchmark.h
               libvterm-dev:pc=vterm tmux:cmd=tmux python3:cmd=python3
               # the end-to-end run inside GNU screen
               screen:cmd=screen
               # the terminfo entries the colour tests read (the common ones
               # come with the base system, the rest with ncurses-term)
               ncurses-base:file=/lib/terminfo/r/rxvt-unicode
               ncurses-term:file=/usr/share/terminfo/x/xterm-direct
               # the man pages are rendered to check them
               groff-base:cmd=groff
               # Always there on Debian, named so that this list holds every
               # program a test starts: sh (the shells in tmux, popen and
               # system), timeout, stty, sleep, true and cat, tic, infocmp and
               # clear.
               dash:cmd=sh coreutils:cmd=timeout ncurses-bin:cmd=tic
               # 7-Zip archives for the tests of packs in archives
               libarchive-tools:cmd=bsdtar)
# The page's browser build and its tests in a real browser (puppeteer-core
# comes from npm, into web/test: see web_test_modules).
WEB_PACKAGES=(emscripten:cmd=emcmake node-acorn:file=/usr/share/nodejs/acorn/package.json
              chromium:cmd=chromium nodejs:cmd=node
              # Debian's nodejs comes without npm; one from elsewhere will do
              npm:cmd=npm)
# The fuzzer (test.sh --full): clang with its libFuzzer runtime.
FUZZ_PACKAGES=(clang:cmd=clang++
               libclang-rt-14-dev:fuzzer=clang++)

# npm's puppeteer-core for the browser tests, as web/test/package-lock.json
# pins it, with the npm of WEB_PACKAGES.
web_test_modules() {
    [ -e web/test/node_modules/puppeteer-core/package.json ] && return 0
    command -v npm >/dev/null 2>&1 || { echo "test.sh: the browser tests need npm (Node.js's package manager; Debian's package npm)" >&2; return 1; }
    echo "test.sh: installing puppeteer-core into web/test/node_modules" >&2
    (cd web/test && npm ci --no-audit --no-fund --loglevel=error >/dev/null)
}
