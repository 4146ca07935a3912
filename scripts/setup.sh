#!/usr/bin/env bash
# Installs everything the builds and tests need on a Debian bookworm machine.
# Idempotent: a second run only checks what is already there.
#   - Debian packages (cross compiler, Wine, Xvfb, test archivers, ...)
#   - a static liblzma for x86_64-w64-mingw32, built from Debian's xz-utils
#     source package with a private apt configuration (the system's /etc/apt
#     is never touched)
#   - a private Wine prefix
# Everything built here lives under $QF_CACHE (default: .cache in the
# checkout, git-ignored), so a second run is quick.
set -euo pipefail

ROOT=$(cd "$(dirname "$0")/.." && pwd)
CACHE=${QF_CACHE:-$ROOT/.cache}
mkdir -p "$CACHE"

log() { printf '[setup] %s\n' "$*" >&2; }

PACKAGES=(
  build-essential cmake ninja-build pkg-config git
  clang libclang-rt-14-dev
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  liblzma-dev libssl-dev xz-utils
  g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
  mingw-w64-x86-64-dev
  wine wine64 xvfb x11-utils
  libarchive-tools python3-py7zr
  dpkg-dev
  osslsigncode nsis openssl
)

install_packages() {
  local missing=()
  for p in "${PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'ok installed' || missing+=("$p")
  done
  if [ ${#missing[@]} -gt 0 ]; then
    log "installing: ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
  fi
}

# Static liblzma for the Windows build. The stub needs only the decoders, the
# packer's Windows build needs the encoders too, so one full static library
# serves both (the linker drops what the stub never calls).
build_mingw_liblzma() {
  local prefix=$CACHE/mingw-liblzma
  if [ -f "$prefix/lib/liblzma.a" ] && [ -f "$prefix/include/lzma.h" ]; then
    return
  fi
  log "cross-building static liblzma for mingw (about 2 minutes)"
  local X=$CACHE/apt
  rm -rf "$X"
  mkdir -p "$X/sources.list.d" "$X/lists/partial" "$X/cache/archives/partial" "$X/src"
  : > "$X/empty.list"
  if [ -f /etc/apt/sources.list.d/debian.sources ]; then
    sed -E 's/^Types:.*/Types: deb-src/' /etc/apt/sources.list.d/debian.sources > "$X/sources.list.d/src.sources"
  else
    sed -nE 's/^deb (.*)/deb-src \1/p' /etc/apt/sources.list > "$X/sources.list.d/src.list"
  fi
  local APT=(-o Dir::Etc::SourceList="$X/empty.list" -o Dir::Etc::SourceParts="$X/sources.list.d"
             -o Dir::State::Lists="$X/lists" -o Dir::Cache="$X/cache" -o APT::Sandbox::User=root)
  apt-get "${APT[@]}" update -qq
  (cd "$X/src" && apt-get "${APT[@]}" source -qq xz-utils >/dev/null 2>&1)
  local src
  src=$(find "$X/src" -maxdepth 1 -mindepth 1 -type d -name 'xz-utils-*' | head -n1)
  [ -n "$src" ] || { log "xz-utils source not found"; exit 1; }
  (cd "$src" &&
   ./configure -q --host=x86_64-w64-mingw32 --prefix="$prefix" \
     --disable-shared --enable-static --disable-xz --disable-xzdec \
     --disable-lzmadec --disable-lzmainfo --disable-scripts --disable-doc \
     --disable-nls --enable-threads=vista CC=x86_64-w64-mingw32-gcc-posix \
     CFLAGS="-O2 -ffunction-sections -fdata-sections" >/dev/null &&
   make -s -j"$(nproc)" -C src/liblzma >/dev/null &&
   make -s -C src/liblzma install >/dev/null)
  rm -rf "$X"
}

# Private Wine prefix, created once.
make_wine_prefix() {
  local wp=$CACHE/wineprefix
  if [ -f "$wp/system.reg" ]; then return; fi
  log "creating the private Wine prefix"
  mkdir -p "$wp"
  WINEPREFIX=$wp WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" wineboot -i >/dev/null 2>&1 || true
  WINEPREFIX=$wp wineserver -w || true
  [ -f "$wp/system.reg" ] || { log "wineboot failed"; exit 1; }
}

install_packages
build_mingw_liblzma
make_wine_prefix
log "ready (cache: $CACHE)"
