#!/usr/bin/env bash
# Sets up a fresh Debian machine: packages, then the release build, then the
# two example hosts on the sample file the repository ships.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/packages.sh
cmake --preset release
cmake --build --preset release

sample=examples/data/sample.pdf
copy=build/release/sample-copy.pdf
echo "== quillon-info $sample"
build/release/examples/quillon-info "$sample"
echo "== quillon-copy $sample $copy"
build/release/examples/quillon-copy "$sample" "$copy"
build/release/examples/quillon-info "$copy"
