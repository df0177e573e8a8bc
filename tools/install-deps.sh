#!/usr/bin/env bash
# Installs the Debian packages brantlow needs to build, run and test; does nothing when
# they are all present.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config ccache clang-format lld
  libwxgtk3.2-dev
  liblpsolve55-dev lp-solve
  libhpdf-dev libpng-dev libjpeg62-turbo-dev zlib1g-dev
  libgsf-1-dev libgsf-bin
  libcairo2-dev libpango1.0-dev
  libcurl4-openssl-dev nlohmann-json3-dev
  libxtst-dev libgtk-3-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  libcgal-dev
  libproj-dev libgdal-dev coinor-libclp-dev
  libpugixml-dev
  libshp-dev
  xvfb xauth openbox
  fonts-dejavu-core fonts-liberation
  proj-bin gdal-bin poppler-utils imagemagick
  libreoffice-writer-nogui libreoffice-calc-nogui
  python3 python3-olefile
)

# `install-deps.sh fuzz`: what the libFuzzer build needs (clang and its
# sanitizer runtimes), kept apart so that the ordinary build stays lean.
if [ "${1:-}" = "fuzz" ]; then
  packages=(clang libclang-rt-14-dev llvm)
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "Installing missing packages: ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  SUDO="sudo"
fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
