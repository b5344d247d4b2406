#!/usr/bin/env bash
# build.sh DIR [cmake args...]: configures and builds into DIR for the interpreter $ZORVIK_PYTHON
# (default /usr/bin/python3); a -DPython3_EXECUTABLE among the arguments wins over it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dir=$1; shift
cmake -S "$root" -B "$dir" -DPython3_EXECUTABLE="${ZORVIK_PYTHON:-/usr/bin/python3}" "$@" >/dev/null
cmake --build "$dir" -j"$(nproc)"
