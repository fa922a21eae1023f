#!/usr/bin/env bash
# Sets up a fresh Debian machine: packages, then the release build.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/packages.sh
cmake --preset release
cmake --build --preset release
