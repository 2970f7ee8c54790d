#!/usr/bin/env bash
# Installs what is missing, builds in Release and starts both programs side by side.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
cmake --build build/release --target server client
exec scripts/side-by-side.sh build/release/server/server build/release/client/client
