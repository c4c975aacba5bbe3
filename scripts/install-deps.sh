#!/usr/bin/env bash
# Installs every Debian package the build and the tests need. Idempotent: a package that is
# already there is not fetched again, and nothing runs when all are present.
set -euo pipefail

packages=(
  build-essential cmake ninja-build g++ clang libclang-rt-14-dev clang-format clang-tidy cppcheck
  googletest libgtest-dev libbenchmark-dev zlib1g-dev python3
  g++-mingw-w64-i686 binutils-mingw-w64-i686
  wine wine32:i386 fonts-liberation xvfb xdotool imagemagick xauth
  fonts-vlgothic locales
  cabextract gcab mscompress bc osslsigncode icoutils openssl gzip xz-utils
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"

# Wine takes the system's code page from the Unix locale: the Japanese language file is checked in
# a Japanese locale (code page 932), with the Japanese faces of fonts-vlgothic.
ensure_japanese_locale() {
  locale -a 2>/dev/null | grep -qix 'ja_JP.utf8' && return 0
  echo "generating the locale ja_JP.UTF-8"
  $sudo localedef -i ja_JP -f UTF-8 ja_JP.UTF-8
}

if [ ${#missing[@]} -eq 0 ]; then
  ensure_japanese_locale
  exit 0
fi
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  $sudo dpkg --add-architecture i386
fi
echo "installing: ${missing[*]}"
$sudo apt-get update -q
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
ensure_japanese_locale
