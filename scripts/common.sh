# Shared by run.sh and test.sh: install what is missing, configure and build out of tree.
# shellcheck shell=bash

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD_DIR="${BUILD_DIR:-$ROOT/build}"

# What the console needs to build and run; the Qt SQL drivers keep the job records (SQLite here,
# PostgreSQL for a shared server); python3-markdown builds the manual's HTML for the package;
# cpp-httplib is the records site's HTTP server.
RUN_PACKAGES=(cmake ninja-build g++ pkg-config qt6-base-dev qt6-serialport-dev qt6-qpa-plugins
              libqt6printsupport6 fonts-noto-cjk libcsv-dev qt6-svg-dev libqt6sql6-sqlite
              libqt6sql6-psql python3-markdown libcpp-httplib-dev)
# What the test suite needs beside that: a print queue that writes PDFs, PDF tools, clang for
# fuzzing, the desktop-file and AppStream validators, shared-mime-info to check the line job's
# file type, dpkg-shlibdeps for the package's Depends,
# a PostgreSQL server for a throwaway cluster of the record tests, groff and man-db to render the
# manual pages, lintian to check the Debian package as Debian does, python3 for the records
# verification script shipped for auditors; Orca, the screen reader, with Xvfb, xdotool for its
# keys, the accessibility bus (at-spi2-core) and dbus-run-session (dbus-daemon) for a private
# D-Bus, to test what a blind operator hears; for the records site, headless Chromium with its
# driver and Selenium (the browser test), nginx with openssl's certificate in front of it.
# lld links the test programs quickly and ccache compiles only what changed (the build takes
# each when it is there).
TEST_PACKAGES=(cups cups-client cups-bsd printer-driver-cups-pdf poppler-utils clang libclang-rt-14-dev
               desktop-file-utils appstream libxml2-utils shared-mime-info dpkg-dev postgresql groff-base man-db lld ccache
               lintian python3 orca xvfb xdotool at-spi2-core dbus-daemon
               chromium chromium-driver python3-selenium nginx openssl)
# How test.sh configures its trees: line tables only (-g1), which keeps file and line in
# backtraces and sanitizer reports at a fifth less compile time than full -g.
TEST_CMAKE_ARGS=(-DKURVIX_DEBUG_INFO=lines)

as_root() {
    if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

ensure_packages() {
    local missing=()
    local p
    for p in "$@"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
    done
    if [ ${#missing[@]} -gt 0 ]; then
        echo "Installing: ${missing[*]}"
        as_root apt-get update -qq
        as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
            "${missing[@]}"
    fi
}

# build_console <dir> [cmake options...]: configures the tree and builds it whole, or with
# BUILD_TARGETS set (names, space-separated) only those and what they need.
build_console() {
    local dir="$1"; shift
    # Paths relative to the checkout in ccache's keys, so another clone (CI's) or work tree of
    # the same sources hits the cache a first build filled.
    export CCACHE_BASEDIR="$ROOT" CCACHE_NOHASHDIR=1
    cmake -S "$ROOT" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
    local targets=()
    # shellcheck disable=SC2206
    [ -z "${BUILD_TARGETS:-}" ] || targets=(--target ${BUILD_TARGETS})
    cmake --build "$dir" --parallel "$(nproc)" "${targets[@]+"${targets[@]}"}"
}
