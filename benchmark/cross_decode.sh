#!/usr/bin/env bash
# benchmark/cross_decode.sh [TARGET...]: times decode_line under qemu-user on
# targets without 16-byte vectors in their default flags, each built three
# ways: as the build chooses (machine words), with the vector extension left
# to the compiler to take apart ("lowered"), and with the flags that give the
# target vectors, where there are any.  The ratios are to the vector build.
# Emulated times: they say how the builds of one target compare, not how
# fast the target is.
set -euo pipefail
cd "$(dirname "$0")/.."
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# target triplet qemu vector-flags
targets=(
  "i386 i686-linux-gnu qemu-i386 -msse2"
  "armhf arm-linux-gnueabihf qemu-arm -mfpu=neon"
  "s390x s390x-linux-gnu qemu-s390x -march=z13"
  "riscv64 riscv64-linux-gnu qemu-riscv64 -"
)
sources=(benchmark/decode_driver.cc benchmark/sample_lines.cc src/decode.cc
         src/clue_word.cc)

for entry in "${targets[@]}"; do
  read -r name triplet qemu vector_flags <<<"$entry"
  if (($# > 0)) && [[ " $* " != *" $name "* ]]; then continue; fi
  build() {  # OUTPUT OPTION...
    local output=$1
    shift
    "$triplet-g++" -std=c++20 -O3 -DNDEBUG -static -Isrc -Ibenchmark "$@" \
      "${sources[@]}" -o "$scratch/$output"
  }
  build plain
  build lowered -DUNSHIFT_VECTOR_EXTENSION
  builds=(plain lowered)
  if [[ $vector_flags != - ]]; then
    build vectors -DUNSHIFT_VECTOR_EXTENSION "$vector_flags"
    builds+=(vectors)
  fi
  for b in "${builds[@]}"; do "$qemu" "$scratch/$b" >"$scratch/$name-$b.txt"; done
  printf '\n%s (emulated by %s), microseconds\n' "$name" "$qemu"
  printf '%-18s %10s %10s %10s %16s %18s\n' line plain lowered vectors \
    "plain / vectors" "lowered / vectors"
  paste "$scratch/$name"-{plain,lowered}.txt \
    $([[ -e $scratch/$name-vectors.txt ]] && echo "$scratch/$name-vectors.txt") |
    awk '{ p = $4; l = $9; v = NF > 10 ? $14 : 0;
           printf "%-18s %10d %10d %10s %16s %18s\n", $1, p, l,
             v ? v : "-", v ? sprintf("%.2f", p / v) : "-",
             v ? sprintf("%.2f", l / v) : "-" }'
done
