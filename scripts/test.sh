#!/usr/bin/env bash
# Builds everything and runs all tests: a release build, the Python tests again against Debian's
# debug interpreter, then the same tests built with AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
bash scripts/install-deps.sh
/usr/bin/python3 tools/format_model.py --check  # the model files keep their one layout

python=/usr/bin/python3
debug_python=/usr/bin/python3.11-dbg
# Every option the demo sets differently on the shared tree build; warnings are errors here.
options=(-DZORVIK_BUILD_TESTS=ON -DZORVIK_BUILD_STANDIN=ON -DZORVIK_WERROR=ON)
# The debug-interpreter and sanitizer builds leave out what only the benchmarks use.
no_bench=(-DZORVIK_BUILD_BENCH=OFF)
pytest=(-m pytest -q -p no:cacheprovider)
# pytest-xdist: one worker process per core.
parallel=(-n auto)

run_ctest() {
  (cd "$1" && ctest --output-on-failure --no-tests=error -j"$(nproc)")
}

ZORVIK_PYTHON=$python bash scripts/build.sh build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZORVIK_SANITIZE=OFF \
  "${options[@]}" -DZORVIK_BUILD_BENCH=ON
run_ctest "$root/build"
ZORVIK_BUILD_DIR="$root/build" "$python" "${pytest[@]}" "${parallel[@]}" tests/python

# The debug interpreter counts every reference (sys.gettotalrefcount), so the leak tests measure
# exact deltas, and it checks the C API's rules as it runs. The C++ tests do not involve Python:
# they ran above. The tests that measure the reference total (marked `refcounts` by conftest.py)
# run in a process of their own beside the rest of the suite, without xdist: a worker receives its
# next tests on another thread, which would move the reference total.
ZORVIK_PYTHON=$debug_python bash scripts/build.sh build-pydebug -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DZORVIK_SANITIZE=OFF "${options[@]}" "${no_bench[@]}"
if ! nm -D "$root"/build-pydebug/testing/zorvik/gis.*.so | grep ' _Py_RefTotal$' >/dev/null; then
  echo "build-pydebug: the module was not compiled with Py_DEBUG" >&2
  exit 1
fi
leaks_log=$(mktemp)
ZORVIK_BUILD_DIR="$root/build-pydebug" "$debug_python" "${pytest[@]}" -m refcounts tests/python \
  >"$leaks_log" 2>&1 &
leaks=$!
rest_rc=0
ZORVIK_BUILD_DIR="$root/build-pydebug" "$debug_python" "${pytest[@]}" "${parallel[@]}" -m "not refcounts" \
  tests/python || rest_rc=$?
leaks_rc=0
wait "$leaks" || leaks_rc=$?
cat "$leaks_log"
rm -f "$leaks_log"
if [ "$rest_rc" != 0 ] || [ "$leaks_rc" != 0 ]; then
  exit 1
fi

# The interpreter is not instrumented: preload the sanitizer runtimes into it.
ZORVIK_PYTHON=$python bash scripts/build.sh build-asan -DCMAKE_BUILD_TYPE=Debug -DZORVIK_SANITIZE=ON "${options[@]}" \
  "${no_bench[@]}"
asan=$(g++ -print-file-name=libasan.so)
ubsan=$(g++ -print-file-name=libubsan.so)
run_ctest "$root/build-asan"
ZORVIK_BUILD_DIR="$root/build-asan" env LD_PRELOAD="$asan:$ubsan" \
  ASAN_OPTIONS=detect_leaks=0:abort_on_error=1:allocator_may_return_null=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  "$python" "${pytest[@]}" "${parallel[@]}" tests/python
