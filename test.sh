#!/bin/sh
# Installs what is missing, builds, and runs every test. Then builds the chess
# library and its tests again with AddressSanitizer and UndefinedBehaviorSanitizer
# (into ./build-sanitize, without the GUI) and runs them: any report fails.
set -e
cd "$(dirname "$0")"
./setup.sh
./build.sh
(cd build && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j"$(nproc)")

# -O1 with line tables only: the sanitizers' reports keep their file and line, and this build
# compiles in about half the time -O2 -g takes.
cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" \
  -DMAROVANT_SANITIZE=ON -DMAROVANT_GUI=OFF -DMAROVANT_BENCH=OFF
# The chess library's test programs (and what they need, such as the engine one of them runs).
targets=$(ctest --test-dir build-sanitize -N -R '^chesslib_' 2>/dev/null | sed -n 's/^ *Test *#[0-9]*: //p')
cmake --build build-sanitize -j"$(nproc)" --target $targets
ASAN_OPTIONS=halt_on_error=1:detect_leaks=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
  ctest --test-dir build-sanitize --output-on-failure -j"$(nproc)" -R '^chesslib_'
