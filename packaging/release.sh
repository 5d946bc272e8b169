#!/usr/bin/env bash
# packaging/release.sh FOLDER: builds every release artefact of the commit
# that is checked out into FOLDER, with SHA256SUMS over them.  The same
# commit gives the same bytes wherever and whenever it is built: every time
# stamp is the commit's, and no path of the build's gets into the artefacts.
#
#   unshift-VERSION-x86_64-linux.tar.gz, unshift-VERSION-aarch64-linux.tar.gz,
#     unshift-VERSION-armhf-linux.tar.gz
#   unshift_VERSION_amd64.deb, unshift_VERSION_arm64.deb, unshift_VERSION_armhf.deb
#   unshift-VERSION-1.x86_64.rpm, unshift-VERSION-1.aarch64.rpm
#   unshift-VERSION-windows-x86_64.zip
#   unshift-VERSION-wasm32-wasi.wasm, and unshift-VERSION-wasi.mjs to run it
#     under Node.js
#   unshift-VERSION.html, the web page with the same module
#   SHA256SUMS
set -euo pipefail

fail() {
  printf 'release.sh: %s\n' "$*" >&2
  exit 1
}

[[ $# == 1 ]] || fail "usage: packaging/release.sh FOLDER"
cd "$(dirname "$0")/.."
[[ -z $(git status --porcelain) ]] ||
  fail "the tree has uncommitted changes: commit or stash them first"

# command Debian-package: each tool the release needs.  qemu-aarch64 runs
# what configure tries of the arm64 build, which must not depend on whether
# the machine can run it.
while read -r tool package; do
  command -v "$tool" >/dev/null || fail "$tool is missing: install Debian's $package"
done <<'TOOLS'
cmake cmake
g++ g++
aarch64-linux-gnu-g++ g++-aarch64-linux-gnu
arm-linux-gnueabihf-g++ g++-arm-linux-gnueabihf
x86_64-w64-mingw32-g++-posix g++-mingw-w64-x86-64
qemu-aarch64 qemu-user
clang++-16 clang-16
wasm-ld-16 lld-16
llvm-ar-16 llvm-16
dpkg-deb dpkg
rpmbuild rpm
gzip gzip
groff groff-base
sha256sum coreutils
TOOLS
# The web page's scripts are bundled by esbuild, from the npm registry at the
# version that web/package-lock.json pins.  npm comes with Node.js, which is
# not among the packages checked here: Debian's npm would replace a Node.js
# from elsewhere.
command -v npm >/dev/null ||
  fail "npm is missing: install Node.js and its npm (Debian: nodejs and npm); the web page's scripts are bundled by esbuild from the npm registry"
# file Debian-package: the libraries for WebAssembly.
while read -r file package; do
  [[ -e $file ]] || fail "$file is missing: install Debian's $package"
done <<'FILES'
/usr/lib/wasm32-wasi/libc.a wasi-libc
/usr/lib/wasm32-wasi/libc++.a libc++-16-dev-wasm32
/usr/lib/wasm32-wasi/libc++abi.a libc++abi-16-dev-wasm32
/usr/lib/llvm-16/lib/clang/16/lib/wasi/libclang_rt.builtins-wasm32.a libclang-rt-16-dev-wasm32
FILES

mkdir -p "$1"
out=$(cd "$1" && pwd)
rm -f "$out/SHA256SUMS"
scratch=$(mktemp -d "${TMPDIR:-/tmp}/unshift-release.XXXXXX")
log=$scratch/log
trap 'rm -rf "$scratch"' EXIT

# step WHAT COMMAND...: runs COMMAND with its output in the log; if it fails,
# says so in one line and keeps the log.
step() {
  local what=$1
  shift
  printf '%s\n' "$what"
  printf '\n==> %s\n' "$what" >>"$log"
  if ! "$@" >>"$log" 2>&1; then
    trap - EXIT
    fail "$what failed; its output is in $log"
  fi
}

export SOURCE_DATE_EPOCH TZ=UTC LC_ALL=C
SOURCE_DATE_EPOCH=$(git log -1 --format=%ct)
umask 022
source=$scratch/source
mkdir "$source"
step "exporting the commit" sh -c 'git archive HEAD | tar -x -C "$1"' sh "$source"
step "installing the web page's bundler" sh -c 'cd "$1/web" && npm ci --no-audit --no-fund' \
  sh "$source"

# build NAME [CMAKE OPTION...]: a release build of the program and its
# documents in $scratch/NAME, with no path of the build's in what it makes.
build() {
  local name=$1
  shift
  step "configuring $name" cmake -S "$source" -B "$scratch/$name" \
    -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
    "-DCMAKE_CXX_FLAGS=-ffile-prefix-map=$scratch=." "$@"
  step "building $name" cmake --build "$scratch/$name" -j2
}

# package NAME GENERATOR: makes the package and moves it to the release.
package() {
  step "packaging $1 with $2" sh -c 'cd "$1" && cpack -G "$2"' sh "$scratch/$1" "$2"
}

# archive NAME ARCH: the static program, its manual page, README.md and
# LICENSE, under one folder, with fixed names, owners, modes and times.
archive() {
  local name=$1 folder=unshift-$version-$2-linux
  local stage=$scratch/stage-$2
  mkdir -p "$stage/$folder"
  step "installing $name" cmake --install "$scratch/$name" --strip \
    --prefix "$scratch/install-$name"
  step "staging $name" sh -c 'install -m 755 "$1/bin/unshift" "$4" &&
      install -m 644 "$2/unshift.1" "$3/README.md" "$3/LICENSE" "$4"' sh \
    "$scratch/install-$name" "$scratch/$name" "$source" "$stage/$folder"
  step "archiving $name" sh -c 'tar -C "$1" --sort=name --format=gnu \
      --owner=0 --group=0 --numeric-owner --mtime="@$SOURCE_DATE_EPOCH" \
      -c "$2" | gzip -9n >"$3"' sh "$stage" "$folder" "$scratch/$folder.tar.gz"
}

build linux-x86_64
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' \
  "$scratch/linux-x86_64/CMakeCache.txt")
[[ -n $version ]] || fail "the build names no project version"
build linux-aarch64 -DCMAKE_TOOLCHAIN_FILE="$source/cmake/aarch64-linux-gnu.cmake"
build linux-armhf -DCMAKE_TOOLCHAIN_FILE="$source/cmake/arm-linux-gnueabihf.cmake"
build windows-x86_64 -DCMAKE_TOOLCHAIN_FILE="$source/cmake/x86_64-w64-mingw32.cmake"
build wasm32-wasi -DCMAKE_TOOLCHAIN_FILE="$source/cmake/wasm32-wasi.cmake"

archive linux-x86_64 x86_64
archive linux-aarch64 aarch64
archive linux-armhf armhf
for name in linux-x86_64 linux-aarch64; do
  package "$name" DEB
  package "$name" RPM
done
# RPM systems call this architecture armv7hl, and few of them still carry it.
package linux-armhf DEB
package windows-x86_64 ZIP
# The module stripped of its names and of the C library's debug information,
# and the runner for Node.js beside it.
step "installing wasm32-wasi" cmake --install "$scratch/wasm32-wasi" --strip \
  --prefix "$scratch/install-wasm32-wasi"
step "staging wasm32-wasi" sh -c 'install -m 644 "$1" "$3" &&
    install -m 644 "$2" "$4"' sh "$scratch/install-wasm32-wasi/bin/unshift.wasm" \
  "$source/packaging/run_wasi.mjs" "$scratch/unshift-$version-wasm32-wasi.wasm" \
  "$scratch/unshift-$version-wasi.mjs"

artefacts=(
  "unshift-$version-x86_64-linux.tar.gz" "unshift-$version-aarch64-linux.tar.gz"
  "unshift-$version-armhf-linux.tar.gz"
  "unshift_${version}_amd64.deb" "unshift_${version}_arm64.deb"
  "unshift_${version}_armhf.deb"
  "unshift-$version-1.x86_64.rpm" "unshift-$version-1.aarch64.rpm"
  "unshift-$version-windows-x86_64.zip"
  "unshift-$version-wasm32-wasi.wasm" "unshift-$version-wasi.mjs"
  "unshift-$version.html")
for artefact in "${artefacts[@]}"; do
  found=$(find "$scratch" -maxdepth 2 -name "$artefact" -print -quit)
  [[ -n $found ]] || fail "$artefact was not made"
  mv "$found" "$out/"
done
(cd "$out" && sha256sum "${artefacts[@]}" >SHA256SUMS.partial &&
  mv SHA256SUMS.partial SHA256SUMS)
printf 'release %s of commit %s in %s\n' "$version" "$(git rev-parse --short HEAD)" "$out"
