#!/usr/bin/env bash
# packaging/check_release.sh FOLDER: checks a release that release.sh made in
# FOLDER: its checksums; lintian on the Debian packages and rpmlint on the
# RPM packages, with no error and no warning; each artefact's list of files;
# the Linux programs linked statically; the Windows manual as plain text; and
# the WebAssembly module stripped to its code; and the program in each, which
# must decode the sample line byte for byte (the ARM ones under qemu-aarch64
# and qemu-arm, the Windows one under wine, the module under Node.js through
# the runner released beside it); and the web page, which must hold that
# very module.
set -euo pipefail

[[ $# == 1 ]] || { echo "usage: packaging/check_release.sh FOLDER" >&2; exit 1; }
folder=$(cd "$1" && pwd)
packaging=$(cd "$(dirname "$0")" && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# The version is in every name; the one archive of each kind tells it.
version=$(cd "$folder" && ls unshift-*-x86_64-linux.tar.gz |
  sed 's/^unshift-\(.*\)-x86_64-linux.tar.gz$/\1/')
echo "release $version"

(cd "$folder" && sha256sum -c SHA256SUMS)
[[ $(wc -l <"$folder/SHA256SUMS") == 12 ]]

lintian --fail-on error,warning "$folder"/unshift_"$version"_{amd64,arm64,armhf}.deb
rpmlint -c "$packaging/rpmlint.toml" "$folder"/unshift-"$version"-1.{x86_64,aarch64}.rpm

# same_files WHAT EXPECTED ACTUAL: the lists are equal, whatever their order.
same_files() {
  if [[ $(sort <<<"$2") != $(sort <<<"$3") ]]; then
    printf '%s holds other files than expected:\n' "$1"
    diff <(sort <<<"$2") <(sort <<<"$3") || true
    exit 1
  fi
}

# decodes RUNNER...: the program, run as given, decodes the sample line.
decodes() {
  [[ $(printf 'uijt jt b uftu.\n' | "$@" | od -An -tx1) == \
     $(printf 'this is a test.\r\n' | od -An -tx1) ]] ||
    { echo "$* does not decode the sample line"; exit 1; }
}

# The manual page on standard input names the version in its footer.
manual_names_version() {
  grep "^\.TH UNSHIFT 1 .* \"unshift $version\"" >/dev/null
}

# linked_statically PROGRAM: the ELF program asks for no program interpreter
# and no shared library, so it runs on any Linux of its architecture.
linked_statically() {
  if readelf -lW "$1" | grep -q 'INTERP' || readelf -dW "$1" | grep -q 'NEEDED'; then
    echo "$1 is not linked statically"
    exit 1
  fi
}

for arch in x86_64 aarch64 armhf; do
  case $arch in
    x86_64) runner=() deb_arch=amd64 ;;
    aarch64) runner=(qemu-aarch64) deb_arch=arm64 ;;
    armhf) runner=(qemu-arm) deb_arch=armhf ;;
  esac
  echo "$arch archive"
  archive=unshift-$version-$arch-linux
  same_files "$archive.tar.gz" "$(printf '%s\n' "$archive/" \
      "$archive/"{unshift,unshift.1,README.md,LICENSE})" \
    "$(tar -tzf "$folder/$archive.tar.gz")"
  mkdir "$scratch/$arch"
  tar -xzf "$folder/$archive.tar.gz" -C "$scratch/$arch"
  manual_names_version <"$scratch/$arch/$archive/unshift.1"
  linked_statically "$scratch/$arch/$archive/unshift"
  # Built where the linker and the C library take packed relative
  # relocations, the x86-64 static PIE relocates itself with them.
  if [[ $arch == x86_64 ]] && ! readelf -dW "$scratch/$arch/$archive/unshift" | grep -q '(RELR)'; then
    echo "the x86-64 program has no packed relative relocations"
    exit 1
  fi
  decodes "${runner[@]}" "$scratch/$arch/$archive/unshift"

  echo "$arch Debian package"
  deb=$folder/unshift_${version}_$deb_arch.deb
  [[ $(dpkg-deb --field "$deb" Version) == "$version" ]]
  [[ $(dpkg-deb --field "$deb" Architecture) == "$deb_arch" ]]
  same_files "${deb##*/}" "$(printf '%s\n' ./usr/ ./usr/bin/ ./usr/bin/unshift \
      ./usr/share/ ./usr/share/doc/ ./usr/share/doc/unshift/ \
      ./usr/share/doc/unshift/{changelog.gz,copyright} \
      ./usr/share/lintian/ ./usr/share/lintian/overrides/ \
      ./usr/share/lintian/overrides/unshift \
      ./usr/share/man/ ./usr/share/man/man1/ ./usr/share/man/man1/unshift.1.gz)" \
    "$(dpkg-deb -c "$deb" | awk '{print $NF}')"
  dpkg-deb -x "$deb" "$scratch/deb-$arch"
  zcat "$scratch/deb-$arch/usr/share/man/man1/unshift.1.gz" | manual_names_version
  zcat "$scratch/deb-$arch/usr/share/doc/unshift/changelog.gz" | sed -n 1p |
    grep "^unshift ($version) " >/dev/null
  linked_statically "$scratch/deb-$arch/usr/bin/unshift"
  decodes "${runner[@]}" "$scratch/deb-$arch/usr/bin/unshift"

  # No RPM package for armhf, which RPM systems call armv7hl.
  [[ $arch == armhf ]] && continue
  echo "$arch RPM package"
  rpm=$folder/unshift-$version-1.$arch.rpm
  [[ $(rpm -qp --qf '%{VERSION} %{ARCH} %{LICENSE}' "$rpm") == "$version $arch MIT" ]]
  same_files "${rpm##*/}" "$(printf '%s\n' /usr/bin/unshift /usr/share/doc/unshift \
      /usr/share/doc/unshift/{changelog.gz,copyright} \
      /usr/share/man/man1/unshift.1.gz)" \
    "$(rpm -qlp "$rpm")"
  # The copyright file is marked as the licence.
  rpm -qp --qf '[%{FILEFLAGS:fflags} %{FILENAMES}\n]' "$rpm" |
    grep -x '[a-z]*l[a-z]* /usr/share/doc/unshift/copyright' >/dev/null
  mkdir "$scratch/rpm-$arch"
  rpm2cpio "$rpm" | (cd "$scratch/rpm-$arch" && cpio -idm --quiet)
  decodes "${runner[@]}" "$scratch/rpm-$arch/usr/bin/unshift"
done

echo "Windows zip file"
zip=$folder/unshift-$version-windows-x86_64.zip
archive=unshift-$version-windows-x86_64
same_files "${zip##*/}" \
  "$(printf '%s\n' "$archive/"{unshift.exe,unshift.txt,README.md,LICENSE})" \
  "$(unzip -Z1 "$zip")"
unzip -q "$zip" -d "$scratch/windows"
# The manual as plain text: every line ends in CRLF, no other control byte
# (no overstriking), and its footer names the version.
manual=$scratch/windows/$archive/unshift.txt
[[ -s $manual && $(tail -c 2 "$manual" | od -An -tx1) == " 0d 0a" ]] ||
  { echo "unshift.txt does not end in CRLF"; exit 1; }
if LC_ALL=C grep -q $'[^\r]$' "$manual" || LC_ALL=C grep -q '^$' "$manual" ||
   LC_ALL=C grep -q $'[\x01-\x08\x0b\x0c\x0e-\x1f\x7f]' "$manual"; then
  echo "unshift.txt has a line without CRLF, or a control byte"
  exit 1
fi
LC_ALL=C grep -q "^unshift $version  *[0-9-]*  *UNSHIFT(1)"$'\r$' "$manual" ||
  { echo "unshift.txt does not name version $version"; exit 1; }
decodes /usr/lib/wine/wine64 "$scratch/windows/$archive/unshift.exe"

echo "WebAssembly module"
module=$folder/unshift-$version-wasm32-wasi.wasm
# No custom section but the features that the module needs: no names, and no
# debug information that could carry a path.
sections=$(wasm-objdump -h "$module" | sed -n 's/^ *Custom .*"\(.*\)"$/\1/p')
[[ $sections == target_features ]] ||
  { printf '%s holds custom sections: %s\n' "${module##*/}" "$sections"; exit 1; }
command -v node >/dev/null ||
  { echo "node is missing: the module is checked under Node.js 20 or later"; exit 1; }
decodes node "$folder/unshift-$version-wasi.mjs" "$module"

echo "web page"
page=$folder/unshift-$version.html
# The page runs the very module released beside it, and names the version.
sed -n 's|^<script type="text/plain" id="module">\(.*\)</script>$|\1|p' "$page" |
  base64 -d >"$scratch/page.wasm"
cmp "$scratch/page.wasm" "$module" ||
  { echo "${page##*/} does not hold the released module"; exit 1; }
grep -q "<title>unshift $version</title>" "$page" ||
  { echo "${page##*/} does not name version $version"; exit 1; }
echo "the release checks out"
