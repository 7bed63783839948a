#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Sets up a Debian 12 machine, builds, then runs the application or every test.
#   ./dev.sh run        build and start Tallowmere
#   ./dev.sh test       build and run every test with ctest
#   ./dev.sh package    build the Debian package (build/tallowmere_<version>_<arch>.deb) and
#                       check it: Depends, the unpacked programs, desktop entry, AppStream, lintian
#   ./dev.sh sanitize   build in build-asan with AddressSanitizer and UndefinedBehaviorSanitizer
#                       and run the tests there; any sanitizer report fails the run
#   ./dev.sh format     format every C++ file with clang-format (format-check: only report)
#   ./dev.sh fuzz [s]   build the libFuzzer targets in build-fuzz (clang) and run each for s
#                       seconds (default 20)
set -euo pipefail
cd "$(dirname "$0")"

packages=(
  cmake g++ make pkg-config
  qt6-base-dev qt6-image-formats-plugins libgl-dev
  libgtest-dev libgmock-dev
  lame ffmpeg parallel libavcodec-dev libavformat-dev libswresample-dev libavutil-dev libebur128-dev
  # tags: TagLib reads and writes them
  libtag1-dev
  fonts-liberation xdg-utils xvfb xauth x11-utils
  # clicks in the real program's window on Xvfb, for the tests that end it in the middle of a run
  xdotool
  help2man dpkg-dev lintian appstream desktop-file-utils bash-completion
  clang-format
  # the cluster test: a Slurm cluster of one machine, sshd, jq to read the JSON reports
  slurm-wlm munge openssh-server jq
  # the command line's tests: exFAT and FAT32 outputs through FUSE, a narrow terminal
  exfat-fuse exfatprogs fusefat dosfstools tmux
  # noise and long low-rate tones for the MP3 probe and time-limit tests
  sox
)
# The fuzz targets need clang's libFuzzer; llvm-symbolizer names the lines in sanitizer reports.
fuzz_packages=(clang libclang-rt-14-dev llvm)

install_missing_packages() {
  local missing=()
  for package in "$@"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  local sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  echo "Installing: ${missing[*]}"
  $sudo apt-get update
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
}

# TALLOWMERE_WERROR=ON in the environment (CI sets it) makes every warning an error. Line tables
# and function names (-g1) are enough for a backtrace; full debug information slows the build.
build() {
  cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" \
    -DTALLOWMERE_WERROR="${TALLOWMERE_WERROR:-OFF}"
  cmake --build build -j"$(nproc)"
}

# Every C++ file git knows, formatted by .clang-format; with --dry-run --Werror, only checked.
format() {
  git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format --style=file "$@"
}

# Built with clang, whose sanitizers write every report, UndefinedBehaviorSanitizer's included,
# to a file under build-asan/sanitizer-logs: a report from a child process (the staged aacenc)
# then fails the run even where its test would not notice, and the reports are shown at the end.
sanitize() {
  local logs="$PWD/build-asan/sanitizer-logs"
  export ASAN_OPTIONS="detect_leaks=1:detect_stack_use_after_return=1:check_initialization_order=1:strict_init_order=1:log_path=$logs/report"
  export LSAN_OPTIONS="suppressions=$PWD/tests/sanitizers/lsan.supp:print_suppressions=0"
  export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:log_path=$logs/report"
  rm -rf "$logs"
  mkdir -p "$logs"
  # Line tables are all a report's stack needs; full debug information only slows the build.
  cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -gline-tables-only -DNDEBUG" -DTALLOWMERE_SANITIZE=address,undefined
  local status=0
  cmake --build build-asan -j"$(nproc)" || status=$?
  if [ $status -eq 0 ]; then
    (cd build-asan && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j"$(nproc)" --timeout 900 \
      --label-exclude 'package|cluster|soak') || status=$?
  fi
  if compgen -G "$logs/*" >/dev/null; then
    echo "Sanitizer reports:"
    cat "$logs"/*
    status=1
  fi
  return $status
}

# Builds the libFuzzer targets with clang and runs each for the given number of seconds;
# an input that breaks an invariant is saved under build-fuzz/artifacts.
fuzz() {
  cmake -S fuzz -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
    -DTALLOWMERE_FUZZ_SECONDS="$1"
  cmake --build build-fuzz -j"$(nproc)"
  (cd build-fuzz && ctest --output-on-failure -j"$(nproc)")
}

case "${1:-}" in
  run)
    install_missing_packages "${packages[@]}"
    build
    exec build/bin/tallowmere
    ;;
  test)
    install_missing_packages "${packages[@]}"
    build
    cd build
    QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j"$(nproc)" --timeout 900 --label-exclude package
    ;;
  package)
    install_missing_packages "${packages[@]}"
    build
    cmake --build build --target package
    cd build
    ctest --output-on-failure --label-regex package
    ;;
  sanitize)
    install_missing_packages "${packages[@]}" "${fuzz_packages[@]}"
    sanitize
    ;;
  fuzz)
    install_missing_packages "${packages[@]}" "${fuzz_packages[@]}"
    fuzz "${2:-20}"
    ;;
  format)
    install_missing_packages clang-format
    format -i
    ;;
  format-check)
    install_missing_packages clang-format
    format --dry-run --Werror
    ;;
  *)
    echo "usage: $0 run|test|package|sanitize|fuzz [seconds]|format|format-check" >&2
    exit 2
    ;;
esac
