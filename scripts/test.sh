#!/usr/bin/env bash
# Builds everything and runs all tests: a release build, then the same tests built with
# AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
bash scripts/install-deps.sh

run_suite() {
  local dir=$1; shift
  (cd "$dir" && ctest --output-on-failure -j"$(nproc)")
  ZORVIK_BUILD_DIR="$dir" "$@" /usr/bin/python3 -m pytest -q -p no:cacheprovider tests/python
}

bash scripts/build.sh build -DCMAKE_BUILD_TYPE=RelWithDebInfo
run_suite "$root/build" env

# The interpreter is not instrumented: preload the sanitizer runtimes into it.
bash scripts/build.sh build-asan -DCMAKE_BUILD_TYPE=Debug -DZORVIK_SANITIZE=ON
asan=$(g++ -print-file-name=libasan.so)
ubsan=$(g++ -print-file-name=libubsan.so)
run_suite "$root/build-asan" env LD_PRELOAD="$asan:$ubsan" \
  ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
