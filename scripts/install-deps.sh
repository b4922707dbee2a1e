#!/usr/bin/env bash
# Installs the Debian packages the project builds and tests with; skips what is present.
set -euo pipefail
packages=(
  g++ cmake ninja-build pkg-config
  libsqlite3-dev libgtest-dev
  libcurl4-openssl-dev libssl-dev libzip-dev libexpat1-dev libgsf-1-dev
  qt6-base-dev qt6-translations-l10n fonts-dejavu-core
  python3 python3-openpyxl python3-xlwt openssl vsftpd libxml2-utils clang-format
  dpkg-dev desktop-file-utils man-db clang libclang-rt-14-dev
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -qq
  "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
