#!/bin/sh
# Runs each fuzz target for SECONDS seconds: usage run-fuzzers.sh BUILD_DIR SECONDS.
# Each starts from its seeds in fuzz/corpus/NAME and keeps the inputs it finds
# in BUILD_DIR/corpus/NAME, so the seeds in the repository stay as they are.
# A crash or a failed check stops the run with a failure; the input that did
# it is left in BUILD_DIR/artifacts/ (replay it with BUILD_DIR/NAME_fuzzer FILE).
set -eu
build=$1
seconds=$2
fuzz_dir=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$build/artifacts"
for name in line_split rewrite replace_first stream_rewrite shape_scanner sql_reader sql_mends; do
  mkdir -p "$build/corpus/$name"
  log="$build/$name.log"
  limits="-rss_limit_mb=2048"
  # shellcheck disable=SC2086
  if ! "$build/${name}_fuzzer" -max_total_time="$seconds" -timeout=30 $limits \
      -dict="$fuzz_dir/ibconv.dict" -artifact_prefix="$build/artifacts/$name-" \
      "$build/corpus/$name" "$fuzz_dir/corpus/$name" >"$log" 2>&1; then
    tail -n 40 "$log"
    echo "${name}_fuzzer: FAILED; the log is $log, the input in $build/artifacts/"
    exit 1
  fi
  done_line=$(grep -o 'Done [0-9]* runs in [0-9]* second(s)' "$log" || echo "finished")
  corpus=$(ls "$build/corpus/$name" | wc -l)
  echo "${name}_fuzzer: $done_line, no failure ($corpus inputs kept in $build/corpus/$name)"
done
