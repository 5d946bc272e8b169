#!/usr/bin/env bash
# benchmark/wasm_decode.sh [ROUNDS]: the WebAssembly module beside the native
# program, as ratios from runs side by side, ROUNDS of each (3 unless told),
# alternating, the fastest round kept.
#
# Decoding alone: decode_driver built twice by clang 16 with the same flags,
# once for x86-64 and once for wasm32-wasi with SIMD128, the module run under
# Node.js; each prints the fastest of its runs per sample line.
#
# The whole program: the native build's build/unshift and the wasm preset's
# build-wasm/unshift.wasm under Node.js, through packaging/run_wasi.mjs, on a
# short line and on each 1 MiB sample line, timed by hyperfine, the two
# commands by turns, round after round.  Both builds must exist: see
# docs/building.md.
set -euo pipefail
cd "$(dirname "$0")/.."
rounds=${1:-3}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

for needed in build/unshift build/benchmark/decode_benchmark build-wasm/unshift.wasm; do
  [[ -e $needed ]] || { echo "$needed is missing: build the default and wasm presets first" >&2; exit 1; }
done
runner=(node packaging/run_wasi.mjs)

# Decoding alone.
sources=(benchmark/decode_driver.cc benchmark/sample_lines.cc src/decode.cc
         src/clue_word.cc)
flags=(-std=c++20 -O3 -DNDEBUG -DUNSHIFT_VECTOR_EXTENSION -Isrc -Ibenchmark)
clang++-16 "${flags[@]}" -static "${sources[@]}" -o "$scratch/native"
clang++-16 --target=wasm32-wasi --sysroot=/usr -msimd128 -fno-exceptions \
  -isystem /usr/include/wasm32-wasi/c++/v1 "${flags[@]}" "${sources[@]}" \
  -o "$scratch/module.wasm"
for ((round = 0; round < rounds; ++round)); do
  "$scratch/native" >"$scratch/native-$round.txt"
  "${runner[@]}" "$scratch/module.wasm" >"$scratch/wasm-$round.txt"
done
# The fastest of the rounds, per line: column 4 of each file.
fastest() {  # build
  cat "$scratch/$1"-*.txt |
    awk '{ if (!($1 in best) || $4 < best[$1]) best[$1] = $4; if (!($1 in seen)) { seen[$1] = 1; order[++n] = $1 } }
         END { for (i = 1; i <= n; ++i) print order[i], best[order[i]] }'
}
printf '\ndecoding alone, microseconds, the fastest of %d rounds of 5 runs\n' "$rounds"
printf '%-18s %10s %10s %16s\n' line native wasm "wasm / native"
join <(fastest native | sort) <(fastest wasm | sort) |
  awk '{ printf "%-18s %10d %10d %16.2f\n", $1, $2, $3, $3 / $2 }'

# The whole program.
mkdir "$scratch/lines"
build/benchmark/decode_benchmark --samples="$scratch/lines" >/dev/null
printf 'uijt jt b uftu.\n' >"$scratch/lines/short"
printf '\nthe whole program, milliseconds, mean of the fastest of %d rounds\n' "$rounds"
printf '%-18s %10s %10s %16s\n' line native wasm "wasm / native"
for file in "$scratch"/lines/*; do
  name=${file##*/}
  for ((round = 0; round < rounds; ++round)); do
    hyperfine --style none --warmup 2 --runs 10 --output pipe --ignore-failure \
      --export-json "$scratch/$name-$round.json" \
      -n native "build/unshift <'$file'" \
      -n wasm "${runner[*]} build-wasm/unshift.wasm <'$file'" \
      >/dev/null 2>"$scratch/hyperfine.log" ||
      { cat "$scratch/hyperfine.log" >&2; exit 1; }
  done
  python3 - "$name" "$scratch/$name"-*.json <<'EOF'
import json, sys
best = {}
for path in sys.argv[2:]:
    for result in json.load(open(path))["results"]:
        name = result["command"]
        best[name] = min(best.get(name, result["mean"]), result["mean"])
print(f"{sys.argv[1]:<18} {best['native'] * 1e3:10.2f} {best['wasm'] * 1e3:10.2f} "
      f"{best['wasm'] / best['native']:16.2f}")
EOF
done
