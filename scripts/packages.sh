#!/usr/bin/env bash
# Installs the Debian packages the project needs. Quick when they are all there.
set -euo pipefail

PACKAGES=(
  cmake ninja-build g++ clang libclang-rt-14-dev clang-format
  libgtest-dev libgmock-dev libbenchmark-dev
  zlib1g-dev nettle-dev libicu-dev liblcms2-dev pkg-config python3
  qpdf poppler-utils mupdf-tools time
  liblcms2-utils icc-profiles-free libxml2-utils libimage-exiftool-perl
  fonts-dejavu-core libfreetype-dev libfontconfig-dev poppler-data fonts-urw-base35 python3-fonttools fonts-liberation2
  libharfbuzz-dev libharfbuzz-bin fonts-lohit-deva fonts-ipafont-gothic imagemagick
)

missing=()
for package in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$package")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  if [ "$(id -u)" -eq 0 ]; then SUDO=(); else SUDO=(sudo); fi
  "${SUDO[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${SUDO[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
