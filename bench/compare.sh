#!/usr/bin/env bash
# Times ibconv against a plain copy (cat) and against the same rewrite done by
# GNU sed and by perl, on generated scripts of 20 MB and 200 MB and on a 5 KB
# one, and prints the results as Markdown tables with the targets they meet:
# last, each speed target as a ratio to its anchor, the two commands timed
# in turn pair by pair (build/run_pairs), with the median and the spread.
#
# usage: bench/compare.sh [BUILD_DIR]      (BUILD_DIR defaults to build)
# environment:
#   RUNS=5          timed runs of each command on the large scripts (after one
#                   warm-up), and pairs of each target measured on them
#   SMALL_RUNS=100  timed runs on the 5 KB script, and pairs of its target
#   FINDINGS_PAIRS=20  pairs of conversions with and without the lines that
#                   need a look, in one process (build/findings_cost)
#   SIZES="20M 200M"
#   SETTLE=3        seconds of pause before each run on the large scripts
#   DATA_DIR=DIR    where the scripts and outputs go, emptied at the end;
#                   without it, a tmpfs of about 5.5 times the largest
#                   script that the script mounts under BUILD_DIR and
#                   unmounts at the end (as root), else BUILD_DIR/bench-data
#   WINDOWS_BUILD_DIR=build-windows   where ibconv.exe is looked for; its Wine
#                   prefix is the Makefile's (WINDOWS_BUILD_DIR/wine)
#
# Commands take turns run by run, in an order that changes from round to
# round, so a drift in the machine's speed touches them all alike. Before each run on a large script the disk cache is flushed
# (sync), so no run pays for writing back another's output, and the machine
# is left alone for a moment, so every run starts from the same state: a
# virtual machine may hand memory freed by the last run back to its host,
# and whoever takes it next pays for getting it back. The output exists from
# the warm-up on, so each run replaces a file of about its size, as a
# conversion in place does. None of this is timed.
set -euo pipefail

build_dir=${1:-build}
runs=${RUNS:-5}
small_runs=${SMALL_RUNS:-100}
findings_pairs=${FINDINGS_PAIRS:-20}
settle=${SETTLE:-3}
sizes=${SIZES:-20M 200M}
source_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
windows_dir=${WINDOWS_BUILD_DIR:-$source_dir/build-windows}
build_dir=$(cd "$build_dir" && pwd)
ibconv=$build_dir/ibconv
generator=$build_dir/generate_script
window_timing=$build_dir/window_timing
phase_timing=$build_dir/phase_timing
run_pairs=$build_dir/run_pairs
findings_cost=$build_dir/findings_cost
copy_blocks=$build_dir/copy_blocks

for tool in "$ibconv" "$generator" "$phase_timing" "$run_pairs" "$findings_cost" "$copy_blocks"; do
  [[ -x $tool ]] || { echo "compare.sh: $tool is missing; build first (make)" >&2; exit 2; }
done
for tool in sed perl cmp /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "compare.sh: $tool is needed" >&2; exit 2; }
done

# The same rewrite as one-liners, for LF input: on a line holding "foreign key"
# (any case) that text becomes "Add Constraint " and the first "(" becomes
# " Foreign Key ("; on the line after it the first two "restrict" (any case)
# become "No Action", and that line is then tested itself. Every line ends
# in CR LF. LC_ALL=C makes case folding byte-wise, as ibconv's is for ASCII.
# ibconv also keeps a line already in the IB 5.11 form, which these do not;
# the generated scripts hold none.
sed_script=':a
/foreign key/I{
s/foreign key/Add Constraint /I
s/(/ Foreign Key (/
s/$/\r/
n
s/restrict/No Action/I
s/restrict/No Action/I
ba
}
s/$/\r/'
perl_script='chomp;
if ($follows_key) { s/restrict/No Action/i; s/restrict/No Action/i }
$follows_key = s/foreign key/Add Constraint /i and s/\(/ Foreign Key (/;
$_ .= "\r\n"'
export LC_ALL=C
# For the commands that run_pairs starts through a shell.
export SED_SCRIPT=$sed_script

# --- where the files go --------------------------------------------------------

size_bytes() {
  local number=${1%[KkMmGg]} shift=0
  case $1 in *[Kk]) shift=10 ;; *[Mm]) shift=20 ;; *[Gg]) shift=30 ;; esac
  echo $((number << shift))
}
# Ordered by size, smallest first.
sizes_sorted=($(for size in $sizes; do echo "$(size_bytes "$size") $size"; done | sort -n | cut -d ' ' -f 2))
# The largest script exists at once as LF and CR LF input, the copy converted
# in place with its temporary file, and an output with its temporary file.
needed_kb=$(($(size_bytes "${sizes_sorted[-1]}") * 11 / 2 / 1024 + 65536))

wine_started=""
mounted=""
cleanup() {
  [[ -n $wine_started ]] && env "${wine_env[@]}" "$(dirname "$wine")/wineserver" -k 2>/dev/null
  if [[ -n $mounted ]]; then
    umount "$data_dir" && rmdir "$data_dir"
  else
    rm -rf "$data_dir"
  fi
}
if [[ -n ${DATA_DIR:-} ]]; then
  data_dir=$DATA_DIR
  mkdir -p "$data_dir"
elif [[ $(id -u) == 0 ]] && data_dir=$(mktemp -d "$build_dir/bench-tmpfs.XXXXXX") &&
  mount -t tmpfs -o "size=${needed_kb}k,mode=0755" ibconv-bench "$data_dir" 2>/dev/null; then
  mounted=yes
else
  [[ -n ${data_dir:-} && -d $data_dir ]] && rmdir "$data_dir"
  data_dir=$build_dir/bench-data
  mkdir -p "$data_dir"
fi
data_dir=$(cd "$data_dir" && pwd)
trap cleanup EXIT

# --- helpers -----------------------------------------------------------------

# Prints the size of file $1 in bytes.
file_size() { stat -c %s "$1"; }

# Prints the median of the numbers on standard input.
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# Prints the smallest of the numbers on standard input.
minimum() { sort -n | head -n 1; }

# Runs the shell command $1 once and prints its wall time in microseconds.
# What it says on standard error (ibconv's lines that need a look) is kept
# out of the tables.
time_once() {
  local start=${EPOCHREALTIME/./}
  eval "$1" 2>>"$data_dir/commands.err"
  local end=${EPOCHREALTIME/./}
  echo $((end - start))
}

# Times the commands named in the array `names` (commands in `commands`, setup
# run untimed before each in `setups`), `rounds` times in turn after one
# warm-up round. Leaves the times, one per line, in $data_dir/times.<index>.
time_in_turns() {
  local rounds=$1 flush=$2 round turn
  for i in "${!names[@]}"; do : >"$data_dir/times.$i"; done
  local count=${#names[@]}
  for ((round = 0; round <= rounds; round++)); do
    # Each round starts with the next command, and every other round goes
    # backwards, so that no command always follows the same one.
    for ((turn = 0; turn < count; turn++)); do
      local i=$(((turn + round) % count))
      ((round % 2)) && i=$((count - 1 - i))
      eval "${setups[$i]}"
      if [[ $flush == flush ]]; then
        sync
        sleep "$settle"
      fi
      local micros
      micros=$(time_once "${commands[$i]}")
      ((round > 0)) && echo "$micros" >>"$data_dir/times.$i"
    done
  done
}

# Prints microseconds $1 in the unit $2 (s or ms) with three decimals.
in_unit() { awk -v us="$1" -v unit="$2" 'BEGIN { printf "%.3f", (unit == "s") ? us / 1e6 : us / 1e3 }'; }

# Prints $1 / $2 with two decimals.
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

# Prints "met" when the number $1 is at most $2, else "missed".
verdict() { awk -v a="$1" -v b="$2" 'BEGIN { print (a <= b) ? "met" : "missed" }'; }

# Prints the table of the commands in `names` with their times in unit $1 (s or
# ms) and each median's ratio to the median $2.
print_times() {
  local unit=$1 base=$2 i m
  echo "| command | median $unit | min $unit | ratio to ibconv |"
  echo "|---|---:|---:|---:|"
  for i in "${!names[@]}"; do
    m=$(median <"$data_dir/times.$i")
    echo "| ${names[$i]} | $(in_unit "$m" "$unit") | $(in_unit "$(minimum <"$data_dir/times.$i")" "$unit") | $(ratio "$m" "$base") |"
  done
}

# Prints the peak resident memory, in kilobytes, of one run of the command given as arguments.
peak_kb() { /usr/bin/time -f %M -o "$data_dir/peak" "$@" 2>>"$data_dir/commands.err" && cat "$data_dir/peak"; }


# --- the speed targets, each a ratio to its anchor ---------------------------------

# The rows of the last table, in order, each a finished Markdown row.
target_rows=()

# Prints run_pairs' line $1 (MEDIAN MIN MAX Q1 Q3 ...) as the table says it,
# each ratio through the awk expression $2 of r (r itself, or a percentage).
pair_figure() {
  awk -v line="$1" -v pairs="$3" '
    function show(r) { return '"$2"' }
    BEGIN { split(line, f, " ");
      printf "%s (spread %s to %s, middle half %s to %s; %d pairs)", show(f[1]), show(f[2]), show(f[3]), show(f[4]), show(f[5]), pairs }'
}

# Adds the row $1 against anchor $2, target text $3: the ratio in run_pairs'
# line $5 must be at most $4 (or, with $4 like ">=N", at least N); $6 is the
# number of pairs and $7 the awk expression showing a ratio (default: r
# with two decimals and "x").
add_ratio_row() {
  local name=$1 anchor=$2 target=$3 bound=$4 line=$5 pairs=$6 shown=${7:-'sprintf("%.2fx", r)'} median verdict
  median=${line%% *}
  if [[ $bound == '>='* ]]; then
    verdict=$(awk -v a="$median" -v b="${bound#>=}" 'BEGIN { print (a >= b) ? "met" : "missed" }')
  else
    verdict=$(verdict "$median" "$bound")
  fi
  target_rows+=("| $name | $anchor | $target | $(pair_figure "$line" "$shown" "$pairs") | $verdict |")
}

# Adds the row $1 against anchor $2, target $3, that could not be measured, and why ($4).
add_unmeasured_row() { target_rows+=("| $1 | $2 | $3 | not measured: $4 | skipped |"); }

wine=/usr/lib/wine/wine64
wine_env=(WINEPREFIX="$windows_dir/wine" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=")

# Measures the rows on the large script $1 ($2 names it in the table).
measure_large_targets() {
  local script=$1 label=$2 out=$data_dir/out.sql temp=$data_dir/copy.tmp line
  local run=("$run_pairs" -n "$runs" --settle "$settle" --log "$data_dir/commands.err")
  local ibconv_run
  ibconv_run=$(printf '%q %q %q' "$ibconv" "$script" "$out")
  line=$("${run[@]}" "$ibconv_run" "$(printf 'cat %q > %q && mv %q %q' "$script" "$temp" "$temp" "$out")")
  add_ratio_row "\`ibconv S OUT\`, $label (LF, findings on, as a user gets them)" \
    "a safe copy: \`cat S > T && mv T OUT\`" "<= 1.9x" 1.9 "$line" "$runs"
  line=$("${run[@]}" "$ibconv_run" "$(printf 'sed -e "$SED_SCRIPT" %q > %q' "$script" "$out")")
  add_ratio_row "the same" "GNU sed doing the same rewrite (the one-liner compare.sh checks against ibconv)" "<= 0.18x" 0.18 "$line" "$runs"
  line=$("${run[@]}" "$(printf '%q --sql %q %q' "$ibconv" "$script" "$out")" "$ibconv_run")
  add_ratio_row "\`ibconv --sql S OUT\`, $label" "the default mode, \`ibconv S OUT\`" "<= 1.3x" 1.3 "$line" "$runs"
  line=$("$findings_cost" "$script" "$findings_pairs" "$out")
  add_ratio_row "what the findings add to the conversion, $label" \
    "the conversion without them (in one process, \`ConvertScript\` with and without the scanner beside it, saving OUT as \`ibconv S OUT\` does)" \
    "<= +10%" 1.10 "$line" "$findings_pairs" 'sprintf("%+.1f%%", (r - 1) * 100)'
  line=$("$findings_cost" "$script" "$findings_pairs")
  add_ratio_row "the same, the conversion's own" \
    "the same, the output discarded (no writing by the system in either)" \
    "<= +10%" 1.10 "$line" "$findings_pairs" 'sprintf("%+.1f%%", (r - 1) * 100)'

  local wine_row="\`wine64 ibconv.exe S OUT\`, $label" wine_anchor="\`wine64 cmd /c copy /b S OUT\`"
  if [[ ! -f $windows_dir/ibconv.exe ]]; then
    add_unmeasured_row "$wine_row" "$wine_anchor" "<= 1.8x" "no $windows_dir/ibconv.exe (make windows builds it)"
  elif [[ ! -x $wine ]]; then
    add_unmeasured_row "$wine_row" "$wine_anchor" "<= 1.8x" "no Wine ($wine; make windows installs it)"
  else
    # The prefix is made, and the Wine server kept running, before any run
    # is timed: every run then starts a Wine process, not a Wine session.
    mkdir -p "$windows_dir/wine"
    env "${wine_env[@]}" "$(dirname "$wine")/wineserver" -p
    wine_started=yes
    env "${wine_env[@]}" "$wine" cmd /c exit >/dev/null 2>&1 || true
    local name exe
    name=$(basename "$script")
    exe=$(printf '%q' "$windows_dir/ibconv.exe")
    cp "$out" "$data_dir/out.linux"
    if ! (cd "$data_dir" && env "${wine_env[@]}" "$wine" "$windows_dir/ibconv.exe" "$name" out.sql 2>>commands.err) ||
      ! cmp -s "$out" "$data_dir/out.linux"; then
      add_unmeasured_row "$wine_row" "$wine_anchor" "<= 1.8x" "ibconv.exe failed, or its output differs from the Linux build's"
    else
      line=$(env "${wine_env[@]}" "${run[@]}" \
        "cd $(printf '%q' "$data_dir") && exec $wine $exe $(printf '%q' "$name") out.sql" \
        "cd $(printf '%q' "$data_dir") && exec $wine cmd /c copy /b $(printf '%q' "$name") out.sql")
      add_ratio_row "$wine_row" "$wine_anchor" "<= 1.8x" 1.8 "$line" "$runs"
    fi
    rm -f "$data_dir/out.linux"
  fi
}

# The SQL reader alone, from its Google Benchmark where this build has one
# (sql_reader_benchmark, or a benchmark of conversion_benchmark named for the
# reader), against memcpy's in the same run.
measure_reader() {
  local name="the SQL reader alone, bytes a second" anchor="memcpy, in the same benchmark run" target=">= 4 GB/s with AVX2"
  local tool="" tests
  if [[ -x $build_dir/sql_reader_benchmark ]]; then
    tool=$build_dir/sql_reader_benchmark
  elif [[ -x $build_dir/conversion_benchmark ]] &&
    "$build_dir/conversion_benchmark" --benchmark_list_tests 2>/dev/null | grep -qiE 'sql_?reader'; then
    tool=$build_dir/conversion_benchmark
  fi
  if [[ -z $tool ]]; then
    add_unmeasured_row "$name" "$anchor" "$target" "no SQL reader benchmark in this build (sql_reader_benchmark, or one in conversion_benchmark)"
    return
  fi
  tests=$("$tool" --benchmark_list_tests 2>/dev/null | grep -iE 'sql_?reader|memcpy' | paste -sd '|')
  "$tool" --benchmark_filter="^($tests)\$" --benchmark_format=csv 2>/dev/null >"$data_dir/reader.csv" || true
  # name,iterations,real_time,cpu_time,time_unit,bytes_per_second,...
  local figures
  figures=$(awk -F, '
    NR > 1 && $6 != "" { gsub(/"/, "", $1); n = tolower($1)
      if (n ~ /memcpy/) { if ($6 > copy) copy = $6 } else if (n ~ /sql_?reader/ && $6 > best) { best = $6; which = $1 } }
    END { if (best > 0) printf "%.2f %s %s", best / 1e9, (copy > 0) ? sprintf("%.2f", best / copy) : "?", which }' "$data_dir/reader.csv")
  if [[ -z $figures ]]; then
    add_unmeasured_row "$name" "$anchor" "$target" "$(basename "$tool") printed no bytes a second for the reader"
    return
  fi
  local gbps fraction which verdict
  read -r gbps fraction which <<<"$figures"
  if grep -qw avx2 /proc/cpuinfo; then
    verdict=$(awk -v a="$gbps" 'BEGIN { print (a >= 4) ? "met" : "missed" }')
  else
    verdict="not judged: this processor has no AVX2"
  fi
  target_rows+=("| $name | $anchor | $target | $gbps GB/s, $fraction of memcpy (\`$which\`, the fastest of $(basename "$tool")'s reader rows) | $verdict |")
}

# Fails unless the outputs of the one-liners on LF script $1 equal ibconv's, byte for byte.
check_one_liners() {
  local script=$1
  "$ibconv" "$script" "$data_dir/check.ibconv" 2>>"$data_dir/commands.err"
  sed -e "$sed_script" "$script" >"$data_dir/check.sed"
  perl -pe "$perl_script" "$script" >"$data_dir/check.perl"
  for tool in sed perl; do
    if ! cmp -s "$data_dir/check.ibconv" "$data_dir/check.$tool"; then
      echo "compare.sh: the $tool one-liner and ibconv differ on $script:" >&2
      cmp "$data_dir/check.ibconv" "$data_dir/check.$tool" >&2 || true
      exit 1
    fi
  done
  rm -f "$data_dir"/check.*
}

# --- the machine ---------------------------------------------------------------

cpu=$(awk -F': ' '/^model name/ { print $2; exit }' /proc/cpuinfo)
filesystem=$(df -T "$data_dir" | awk 'NR == 2 { print $2 }')
echo "## ibconv against cat, sed and perl"
echo
echo "Machine: ${cpu:-unknown CPU}, $(nproc) cores, $(awk '/MemTotal/ { printf "%.0f GB", $2 / 1048576 }' /proc/meminfo) memory," \
  "Linux $(uname -r), $filesystem file system; $(date -u +%Y-%m-%d)."
echo "Tools: $(sed --version | head -n 1), perl $(perl -e 'print $^V')."
echo "Times are wall-clock seconds over $runs runs after a warm-up (median, with the minimum);" \
  "the ratio is the median against ibconv's two-argument median. Commands take turns;" \
  "each run on a large script starts after sync and a pause of $settle s."
echo

available_kb=$(df -k --output=avail "$data_dir" | tail -n 1)
if ((available_kb < needed_kb)); then
  echo "compare.sh: $data_dir needs about $((needed_kb / 1024)) MB free" >&2
  exit 2
fi

# --- large scripts ---------------------------------------------------------------

declare -A two_arg_median cat_median sed_median in_place_median diff_median peak_of diff_peak_of input_bytes
for size in "${sizes_sorted[@]}"; do
  script=$data_dir/script-$size.sql
  "$generator" "$size" "$script"
  "$generator" "$size" "$data_dir/script-$size-crlf.sql" --crlf
  check_one_liners "$script"
  input_bytes[$size]=$(file_size "$script")

  names=("ibconv script.sql out.sql"
         "ibconv script.sql (in place)"
         "ibconv script-crlf.sql out.sql (CR LF input)"
         "cat script.sql > out.sql"
         "sed one-liner > out.sql"
         "perl one-liner > out.sql"
         "ibconv --diff script.sql > out.diff")
  # One output for all, so that the largest script fits a small tmpfs: each
  # run replaces the last one's, of about the same size. The copy converted
  # in place is made before its run and removed before the next.
  out=$data_dir/out.sql
  commands=("\"$ibconv\" \"$script\" \"$out\""
            "\"$ibconv\" \"$data_dir/in-place.sql\""
            "\"$ibconv\" \"$data_dir/script-$size-crlf.sql\" \"$out\""
            "cat \"$script\" >\"$out\""
            "sed -e \"\$sed_script\" \"$script\" >\"$out\""
            "perl -pe \"\$perl_script\" \"$script\" >\"$out\""
            "\"$ibconv\" --diff \"$script\" >\"$data_dir/out.diff\" || ((\$? == 1))")
  no_copy="rm -f \"$data_dir/in-place.sql\""
  setups=("$no_copy" "cp \"$script\" \"$data_dir/in-place.sql\"" "$no_copy" "$no_copy" "$no_copy" "$no_copy" "$no_copy")
  time_in_turns "$runs" flush
  rm -f "$data_dir/in-place.sql" "$data_dir/script-$size-crlf.sql"

  base=$(median <"$data_dir/times.0")
  echo "### $size script ($(file_size "$script") bytes, $(wc -l <"$script") lines, LF line ends)"
  echo
  print_times s "$base"
  two_arg_median[$size]=$base
  in_place_median[$size]=$(median <"$data_dir/times.1")
  cat_median[$size]=$(median <"$data_dir/times.3")
  sed_median[$size]=$(median <"$data_dir/times.4")
  diff_median[$size]=$(median <"$data_dir/times.6")
  peak_of[$size]=$(peak_kb "$ibconv" "$script" "$out")
  # --diff exits 1 when the script would change, as it does here.
  /usr/bin/time -f %M -o "$data_dir/peak" "$ibconv" --diff "$script" >/dev/null 2>>"$data_dir/commands.err" || (($? == 1))
  diff_peak_of[$size]=$(tail -n 1 "$data_dir/peak")  # after a line on the exit status
  echo
  echo "Peak memory of ibconv (two arguments): $((peak_of[$size] / 1024)) MB for a $((input_bytes[$size] / 1048576)) MB script," \
    "$(ratio "$((peak_of[$size] * 1024))" "${input_bytes[$size]}") times its size;" \
    "of ibconv --diff: $((diff_peak_of[$size] / 1024)) MB."
  echo
  if [[ $size == "${sizes_sorted[-1]}" ]]; then
    echo "Where ibconv's time goes on this script, step by step, in three conversions:"
    echo
    for round in 1 2 3; do
      sync
      sleep "$settle"
      echo "    $("$phase_timing" "$script" "$data_dir/out.phases")"
    done
    rm -f "$data_dir/out.phases"
    echo
    # The window on the same script: each step's time as a user takes it.
    echo "The window on this script (Qt's offscreen platform; the dialogs answered at once):"
    echo
    # A window that waits for an answer nobody gives is ended, not waited for.
    if window=$(timeout 300 /usr/bin/time -f %M -o "$data_dir/window.kb" "$window_timing" "$script" "$data_dir/out.window" 2>/dev/null); then
      window_mb=$(( $(tail -n 1 "$data_dir/window.kb") / 1024 ))
      echo "    $window; peak memory ${window_mb} MB"
      cmp -s "$data_dir/out.window" "$out" || echo "    (its output differs from the batch run's)"
    else
      echo "    not measured: ${window:-window_timing failed}"
    fi
    rm -f "$data_dir/out.window"
    echo
    measure_large_targets "$script" "$size script"
  fi
  rm -f "$data_dir"/out.* "$script"
done

# --- a small script: start-up ------------------------------------------------------

small=$data_dir/script-5K.sql
"$generator" 5K "$small"
check_one_liners "$small"
names=("ibconv script.sql out.sql" "sed one-liner > out.sql" "perl one-liner > out.sql" "cat script.sql > out.sql")
commands=("\"$ibconv\" \"$small\" \"$data_dir/out.sql\""
          "sed -e \"\$sed_script\" \"$small\" >\"$data_dir/out.sed\""
          "perl -pe \"\$perl_script\" \"$small\" >\"$data_dir/out.perl\""
          "cat \"$small\" >\"$data_dir/out.cat\"")
setups=(":" ":" ":" ":")
time_in_turns "$small_runs" noflush
small_ibconv=$(median <"$data_dir/times.0")
small_sed=$(median <"$data_dir/times.1")
echo "### 5K script ($(file_size "$small") bytes): the whole process, start to exit"
echo
echo "Milliseconds over $small_runs runs; the disk cache is not flushed between them."
echo
print_times ms "$small_ibconv"
echo

# The start-up target: the 5 KB script against the bare static C copy, pair by pair.
line=$("$run_pairs" -n "$small_runs" --log "$data_dir/commands.err" \
  "$(printf '%q %q %q' "$ibconv" "$small" "$data_dir/out.sql")" "$(printf '%q %q %q' "$copy_blocks" "$small" "$data_dir/copy.sql")")
add_ratio_row "a 5 KB script, start to exit (\`ibconv S OUT\`, findings on)" \
  "a bare static C program copying the file in 1 MB blocks (build/copy_blocks)" "<= 1.4x" 1.4 "$line" "$small_runs"
measure_reader

# --- targets ---------------------------------------------------------------------

big=${sizes_sorted[-1]}
echo "### Speed targets, each a ratio to its anchor"
echo
echo "Each pair runs the two commands one after the other (every other pair the"
echo "anchor first), each a whole process from its start to its end; the figure"
echo "is the median of the pairs' ratios, with their spread. On the $big script"
echo "each run starts after sync and a pause of $settle s; the file system is $filesystem."
echo
echo "| row | anchor | target | measured | verdict |"
echo "|---|---|---|---|---|"
printf '%s\n' "${target_rows[@]}"
echo
echo "### Other targets ($big script unless said otherwise)"
echo
echo "| target | measured | verdict |"
echo "|---|---:|---|"
r=$(ratio "${in_place_median[$big]}" "${two_arg_median[$big]}")
echo "| in place at most 1.10 times two arguments | $r times | $(verdict "$r" 1.10) |"
r=$(ratio "$((peak_of[$big] * 1024))" "${input_bytes[$big]}")
echo "| peak memory at most 1.5 times the input | $r times | $(verdict "$r" 1.5) |"
r=$(ratio "${diff_median[$big]}" "${two_arg_median[$big]}")
echo "| --diff at most 1.5 times two arguments | $r times | $(verdict "$r" 1.5) |"
r=$((diff_peak_of[$big] / 1024))
echo "| --diff peak memory a few MB (at most 8) | $r MB | $(verdict "$r" 8) |"
if ((${#sizes_sorted[@]} > 1)); then
  small_size=${sizes_sorted[0]}
  r=$(ratio "${two_arg_median[$big]}" "${two_arg_median[$small_size]}")
  echo "| $big at most 11 times $small_size | $r times | $(verdict "$r" 11) |"
fi
r=$(ratio "$small_ibconv" "$small_sed")
echo "| 5K script no slower than sed | $r times | $(verdict "$r" 1) |"
if [[ ${window:-} =~ pick\ ([0-9.]+)\ s,\ Start\ ([0-9.]+)\ s,\ Save\ ([0-9.]+)\ s.*drawn\ ([0-9]+)\ times ]]; then
  slowest=$(printf '%s\n' "${BASH_REMATCH[@]:1:3}" | sort -n | tail -n 1)
  echo "| window: pick, Start and Save each under 1 s | slowest $slowest s | $(verdict "$slowest" 1) |"
  echo "| window: peak memory under 50 MB | ${window_mb:-?} MB | $(verdict "${window_mb:-999}" 50) |"
  echo "| window: the bar moves during Start (drawn 10 times or more) | ${BASH_REMATCH[4]} times | $(awk -v n="${BASH_REMATCH[4]}" 'BEGIN { print (n >= 10) ? "met" : "missed" }') |"
fi
