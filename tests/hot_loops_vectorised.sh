#!/bin/sh
# The loops that every pass runs must stay vectorised even at -O2 and for the
# baseline instruction set: this asks the compiler's optimisation report.
# usage: hot_loops_vectorised.sh CXX SOURCE_DIR
set -eu
cxx=$1
src=$2
status=0

# expect FILE TEXT: the loop on the line that holds TEXT, or on the line
# before it, is reported vectorised.
expect() {
  line=$(grep -nF "$2" "$src/$1" | head -n 1 | cut -d: -f1)
  if [ -z "$line" ]; then
    echo "$1: no line holds '$2'"
    status=1
    return
  fi
  report=$("$cxx" -std=c++20 -O2 -DUNSHIFT_BASELINE_ONLY -I"$src" \
    -fopt-info-vec-optimized -c "$src/$1" -o /dev/null 2>&1)
  if printf '%s\n' "$report" |
    grep -qE "$1:($line|$((line - 1))):[0-9]+: optimized: loop vectorized"; then
    echo "$1:$line vectorised: $2"
  else
    echo "$1:$line NOT vectorised: $2"
    status=1
  fi
}

expect decode.cc 'bytes[i] = shifted(bytes[i])'
expect decode.cc 'most[i] = std::max(most[i], passes_to_settle(bytes[i]))'
expect clue_word.cc 'flags[i] = may_start_clue_word(text + from + i)'
exit $status
