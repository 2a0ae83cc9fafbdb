#!/bin/sh
# Configures and builds Marovant (Release) into ./build.
set -e
cd "$(dirname "$0")"
cmake -S . -B build -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-Release}" "$@"
cmake --build build -j"$(nproc)"
