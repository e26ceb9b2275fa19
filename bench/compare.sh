#!/usr/bin/env bash
# Times ibconv against a plain copy (cat) and against the same rewrite done by
# GNU sed and by perl, on generated scripts of 20 MB and 200 MB and on a 5 KB
# one, and prints the results as Markdown tables with the targets they meet.
#
# usage: bench/compare.sh [BUILD_DIR]      (BUILD_DIR defaults to build)
# environment:
#   RUNS=5          timed runs of each command on the large scripts (after one warm-up)
#   SMALL_RUNS=100  timed runs on the 5 KB script
#   SIZES="20M 200M"
#   SETTLE=3        seconds of pause before each run on the large scripts
#   DATA_DIR=BUILD_DIR/bench-data   where the scripts and outputs go; removed at the end
#
# Commands take turns run by run, in an order that changes from round to
# round, so a drift in the machine's speed touches them all alike. Before each run on a large script the disk cache is flushed
# (sync), so no run pays for writing back another's output, and the machine
# is left alone for a moment, so every run starts from the same state: a
# virtual machine may hand memory freed by the last run back to its host,
# and whoever takes it next pays for getting it back. Every output file exists
# from the warm-up, so each run replaces a file of the same size, as a
# conversion in place does. None of this is timed.
set -euo pipefail

build_dir=${1:-build}
runs=${RUNS:-5}
small_runs=${SMALL_RUNS:-100}
settle=${SETTLE:-3}
sizes=${SIZES:-20M 200M}
data_dir=${DATA_DIR:-$build_dir/bench-data}
ibconv=$build_dir/ibconv
generator=$build_dir/generate_script
window_timing=$build_dir/window_timing
phase_timing=$build_dir/phase_timing

for tool in "$ibconv" "$generator" "$phase_timing"; do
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

mkdir -p "$data_dir"
data_dir=$(cd "$data_dir" && pwd)
trap 'rm -rf "$data_dir"' EXIT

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

# Prints the bytes in a size such as 5K, 20M or 1G.
size_bytes() {
  local number=${1%[KkMmGg]} shift=0
  case $1 in *[Kk]) shift=10 ;; *[Mm]) shift=20 ;; *[Gg]) shift=30 ;; esac
  echo $((number << shift))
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

# Ordered by size, smallest first.
sizes_sorted=($(for size in $sizes; do echo "$(size_bytes "$size") $size"; done | sort -n | cut -d ' ' -f 2))
# The largest script exists at once as LF and CR LF input, a pristine copy,
# the copy converted in place and six outputs.
needed_kb=$(($(size_bytes "${sizes_sorted[-1]}") * 10 / 1024))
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
  cp "$script" "$data_dir/pristine.sql"
  check_one_liners "$script"
  input_bytes[$size]=$(file_size "$script")

  names=("ibconv script.sql out.sql"
         "ibconv script.sql (in place)"
         "ibconv script-crlf.sql out.sql (CR LF input)"
         "cat script.sql > out.sql"
         "sed one-liner > out.sql"
         "perl one-liner > out.sql"
         "ibconv --diff script.sql > out.diff")
  commands=("\"$ibconv\" \"$script\" \"$data_dir/out.ibconv\""
            "\"$ibconv\" \"$data_dir/in-place.sql\""
            "\"$ibconv\" \"$data_dir/script-$size-crlf.sql\" \"$data_dir/out.crlf\""
            "cat \"$script\" >\"$data_dir/out.cat\""
            "sed -e \"\$sed_script\" \"$script\" >\"$data_dir/out.sed\""
            "perl -pe \"\$perl_script\" \"$script\" >\"$data_dir/out.perl\""
            "\"$ibconv\" --diff \"$script\" >\"$data_dir/out.diff\" || ((\$? == 1))")
  setups=(":" "cp \"$data_dir/pristine.sql\" \"$data_dir/in-place.sql\"" ":" ":" ":" ":" ":")
  time_in_turns "$runs" flush

  base=$(median <"$data_dir/times.0")
  echo "### $size script ($(file_size "$script") bytes, $(wc -l <"$script") lines, LF line ends)"
  echo
  print_times s "$base"
  two_arg_median[$size]=$base
  in_place_median[$size]=$(median <"$data_dir/times.1")
  cat_median[$size]=$(median <"$data_dir/times.3")
  sed_median[$size]=$(median <"$data_dir/times.4")
  diff_median[$size]=$(median <"$data_dir/times.6")
  peak_of[$size]=$(peak_kb "$ibconv" "$script" "$data_dir/out.ibconv")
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
    echo
    # The window on the same script: each step's time as a user takes it.
    echo "The window on this script (Qt's offscreen platform; the dialogs answered at once):"
    echo
    # A window that waits for an answer nobody gives is ended, not waited for.
    if window=$(timeout 300 /usr/bin/time -f %M -o "$data_dir/window.kb" "$window_timing" "$script" "$data_dir/out.window" 2>/dev/null); then
      window_mb=$(( $(tail -n 1 "$data_dir/window.kb") / 1024 ))
      echo "    $window; peak memory ${window_mb} MB"
      cmp -s "$data_dir/out.window" "$data_dir/out.ibconv" || echo "    (its output differs from the batch run's)"
    else
      echo "    not measured: ${window:-window_timing failed}"
    fi
    echo
  fi
  rm -f "$data_dir"/out.* "$data_dir"/in-place.sql "$data_dir"/pristine.sql "$data_dir/script-$size-crlf.sql"
done

# --- a small script: start-up ------------------------------------------------------

small=$data_dir/script-5K.sql
"$generator" 5K "$small"
check_one_liners "$small"
names=("ibconv script.sql out.sql" "sed one-liner > out.sql" "perl one-liner > out.sql" "cat script.sql > out.sql")
commands=("\"$ibconv\" \"$small\" \"$data_dir/out.ibconv\""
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

# --- targets ---------------------------------------------------------------------

big=${sizes_sorted[-1]}
echo "### Targets ($big script unless said otherwise)"
echo
echo "| target | measured | verdict |"
echo "|---|---:|---|"
r=$(ratio "${two_arg_median[$big]}" "${cat_median[$big]}")
echo "| two arguments at most 1.7 times cat | $r times | $(verdict "$r" 1.7) |"
r=$(ratio "${two_arg_median[$big]}" "${sed_median[$big]}")
echo "| two arguments under 0.2 times sed | $r times | $(verdict "$r" 0.2) |"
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
