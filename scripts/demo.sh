#!/usr/bin/env bash
# Sets everything up (packages, build) and runs the demo against the stand-in platform.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
bash scripts/install-deps.sh
bash scripts/build.sh build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZORVIK_BUILD_TESTS=OFF
exec /usr/bin/python3 demo/demo.py build
