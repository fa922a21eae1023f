#!/usr/bin/env bash
# Packages, then the sanitizer build and every test through CTest.
# CMAKE_BUILD_PARALLEL_LEVEL and CTEST_PARALLEL_LEVEL, when set, bound the jobs
# of the build and of the tests (on a shared machine).
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/packages.sh

werror=OFF
[ "${CI:-}" = "true" ] && werror=ON
cmake --preset asan -DQUILLON_WERROR=$werror
cmake --build --preset asan
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
ctest --preset asan ${CTEST_PARALLEL_LEVEL:+-j "$CTEST_PARALLEL_LEVEL"}
