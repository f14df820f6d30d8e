#!/usr/bin/env bash
# Builds the Windows executable on Linux: build/windows/hallway.exe, one statically linked
# file that runs on 64-bit Windows (and under wine). Installs mingw-w64 when it is missing,
# builds freeglut and FreeType (and, with --tests, GoogleTest) for Windows from Debian's own
# source packages with the same tool chain into build/windows-deps, then the game, and
# leaves the runtime tarn --windows builds programs with in build/windows-runtime.
#   bash scripts/windows/build.sh           the game only
#   bash scripts/windows/build.sh --tests   the game and the in-process test suites
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$PWD
with_tests=OFF
[ "${1:-}" = "--tests" ] && with_tests=ON

# ---- tools: mingw-w64 (POSIX threads) and Debian's source packages ------------------------
sudo_cmd=()
[ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
need=()
for p in g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix dpkg-dev cmake ninja-build; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || need+=("$p")
done
src_list=/etc/apt/sources.list.d/hallway-deb-src.sources
fresh_list=0
if [ ! -e "$src_list" ]; then
  # apt-get source needs Debian's source index; this entry is ours alone.
  "${sudo_cmd[@]}" tee "$src_list" >/dev/null <<'SRC'
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SRC
  fresh_list=1
fi
if ((${#need[@]})) || ((fresh_list)); then
  "${sudo_cmd[@]}" apt-get -o DPkg::Lock::Timeout=600 update -qq
fi
if ((${#need[@]})); then
  echo "Installing: ${need[*]}"
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get -o DPkg::Lock::Timeout=600 \
    install -y -qq --no-install-recommends "${need[@]}"
fi

deps=$root/build/windows-deps
prefix=$deps/prefix
export RT_WIN_PREFIX=$prefix
toolchain=$root/scripts/windows/mingw64.cmake
mkdir -p "$deps/src"

# Unpacks Debian's source package $1 into $deps/src/$1 (once).
fetch_source() {
  local name=$1
  [ -d "$deps/src/$name" ] && return 0
  rm -rf "$deps/src/get-$name" && mkdir -p "$deps/src/get-$name"
  # Quiet unless it fails; then again with its messages.
  if ! (cd "$deps/src/get-$name" && apt-get source -qq "$name" >/dev/null 2>&1); then
    (cd "$deps/src/get-$name" && apt-get source "$name")
  fi
  local dir
  dir=$(find "$deps/src/get-$name" -mindepth 1 -maxdepth 1 -type d | head -1)
  mv "$dir" "$deps/src/$name"
  rm -rf "$deps/src/get-$name"
}

# ---- freeglut, static, for Windows --------------------------------------------------------
if [ ! -e "$prefix/lib/libfreeglut_static.a" ]; then
  fetch_source freeglut
  cmake -S "$deps/src/freeglut" -B "$deps/freeglut" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" \
    -DFREEGLUT_BUILD_SHARED_LIBS=OFF -DFREEGLUT_BUILD_STATIC_LIBS=ON \
    -DFREEGLUT_BUILD_DEMOS=OFF -DFREEGLUT_GLES=OFF -DINSTALL_PDB=OFF >/dev/null
  cmake --build "$deps/freeglut" --target install >/dev/null
fi

# ---- FreeType, static, for Windows (loadable fonts) ----------------------------------------
# The font engine only: no compressed or PNG-carrying fonts, no shaping library.
if [ ! -e "$prefix/lib/libfreetype.a" ]; then
  fetch_source freetype
  cmake -S "$deps/src/freetype" -B "$deps/freetype" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_SHARED_LIBS=OFF \
    -DFT_DISABLE_ZLIB=ON -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_PNG=ON -DFT_DISABLE_HARFBUZZ=ON \
    -DFT_DISABLE_BROTLI=ON >/dev/null
  cmake --build "$deps/freetype" --target install >/dev/null
fi

# ---- GoogleTest, static, for Windows (the test suites only) -------------------------------
if [ "$with_tests" = ON ] && [ ! -e "$prefix/lib/libgtest.a" ]; then
  fetch_source googletest
  cmake -S "$deps/src/googletest" -B "$deps/googletest" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_SHARED_LIBS=OFF -Dgtest_disable_pthreads=OFF >/dev/null
  cmake --build "$deps/googletest" --target install >/dev/null
fi

# ---- the game (and the suites) ------------------------------------------------------------
# -O2 as in the Linux build: the compilers then agree on what they warn about.
cmake -S . -B build/windows -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
  -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" -DCMAKE_EXE_LINKER_FLAGS=-s \
  -DCMAKE_PREFIX_PATH="$prefix" -DRT_TESTS="$with_tests" \
  -DRT_WERROR="${RT_WERROR:-OFF}" >/dev/null
cmake --build build/windows

# The Windows runtime for `tarn --windows`: the cross-built runtime and the libraries it
# links, and the compiler that built them (tarn compiles programs with the same one).
runtime_dir=build/windows-runtime
mkdir -p "$runtime_dir/lib"
cp build/windows/libbasicrt.a "$prefix/lib/libfreeglut_static.a" "$prefix/lib/libfreetype.a" \
  "$runtime_dir/lib/"
cp build/windows/compiler.txt "$runtime_dir/compiler"
echo "Built $root/build/windows/hallway.exe ($(stat -c %s build/windows/hallway.exe) bytes)"
