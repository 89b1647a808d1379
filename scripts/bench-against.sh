#!/usr/bin/env bash
# bench-against.sh REV [ROUNDS]: the goals' benchmarks of this checkout beside
# the build of revision REV, in alternating rounds (this build first in odd
# rounds, REV's first in even ones), with the machine's load before and after
# each run:
#   - bench_session_actions at 50,000 and 200,000 sessions on Xvfb with openbox
#     and xfce4-panel's tray as the tray host (desktop:2), every action, each
#     the main thread's CPU time until its event loop is idle again (goal:
#     100 ms at the most), the first New after the start among them
#     (FirstNew, each round in a new process);
#   - bench_session_import: File > Import of 100,000 sessions into a table of
#     1,000 with the save of the preferences file it asks for (wall time;
#     goal: under 1 s); and into the sessions window's list ("All Sessions"
#     open) with 5,000 and 200,000 sessions, the save handed to the writer
#     thread (the main thread's CPU time; goals: under 500 ms into 5,000, and
#     into 200,000 within 1.2 times of into 5,000, the ratio given per round);
#   - bench_tables_save: what a background save holds the main thread after an
#     edit of one session at 200,000 sessions (wall time per save; goal: 2 ms
#     at the most);
#   - bench_startup: the installed program (each side's build installed,
#     stripped, into its build folder's `installed`) exec'd with 50,000 and
#     200,000 sessions on that desktop, the wall time until the window manager
#     mapped the sessions window and until the main thread's work ended, and
#     its work after that until 3 s after the window showed (goals: idle
#     within 0.6 s at 50,000 and 2.0 s at 200,000);
#   - bench_grid_store_sort_xml's XML round trip through a file of 1,000,000
#     rows (wall time; goal: under 2 s), and with MARQUELL_BENCH_LOAD=N once
#     more in each round at a load of about N: busy processes (unpinned) are
#     started to make up what the machine's load falls short of N, the round
#     waits up to 90 s for the load average to come within 1 of N, and both
#     builds then run the round trip one after the other in that load.
# REV is a commit of this repository (e.g. main), or a folder holding a
# checkout of the build before (e.g. a git worktree of it). Both sides run the
# benchmark programs of this checkout: a commit's code is taken from git (git
# archive) into build/against/<REV>/src and built in build/against/<REV>/build;
# this checkout's bench/ is laid over a folder's and it is built in
# <folder>/build/bench (its runs go to <folder>/build/against-runs). Either is
# built as scripts/bench.sh builds (Release); this checkout's build is
# build/bench. ROUNDS defaults to 3. MARQUELL_BENCH_PIN (e.g. 0-3) pins every
# benchmark to those processors (taskset). Each run's output is kept in the
# runs folder (emptied at the start). The table at the end gives each figure
# round by round, the medians, their ratio (this build over REV's) and in how
# many rounds each side met the goal, then the load of each run.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
if [ $# -lt 1 ] || [ $# -gt 2 ]; then
  sed -n '2,/^set -euo/p' "$0" | sed '$d' | sed 's/^# \{0,1\}//' >&2
  exit 2
fi
rev=$1
rounds=${2:-3}
[[ $rounds =~ ^[1-9][0-9]*$ ]] || { echo "bench-against: ROUNDS must be a whole number from 1" >&2; exit 2; }
if [ -d "$rev" ]; then
  tree=$(cd "$rev" && pwd)
  commit=$(git -C "$tree" rev-parse --verify --quiet "HEAD^{commit}" 2>/dev/null) ||
    { echo "bench-against: $rev holds no checkout" >&2; exit 2; }
  [ "$tree" != "$root" ] || { echo "bench-against: $rev is this checkout" >&2; exit 2; }
  work=$tree/build/against-runs
  before=$tree/build/bench
  rev="${commit:0:7} ($tree)"
else
  commit=$(git -C "$root" rev-parse --verify --quiet "$rev^{commit}") || { echo "bench-against: no commit $rev" >&2; exit 2; }
  tree=""
  work=$root/build/against/${commit:0:12}
  before=$work/build
fi
busy_load=${MARQUELL_BENCH_LOAD:-}
[ -z "$busy_load" ] || [[ $busy_load =~ ^[1-9][0-9]*$ ]] ||
  { echo "bench-against: MARQUELL_BENCH_LOAD must be a whole number from 1" >&2; exit 2; }
export MARQUELL_JOBS=${MARQUELL_JOBS:-4}
targets="bench_session_actions bench_session_import bench_tables_save bench_grid_store_sort_xml bench_startup Marquell Terminal marquell_desktop_files"
options=(-DCMAKE_BUILD_TYPE=Release -DMARQUELL_TESTS=OFF -DMARQUELL_BENCH=ON)

"$root/scripts/deps.sh"
rm -rf "$work/runs"
mkdir -p "$work/runs"
echo "bench-against: this checkout in build/bench, $rev at ${commit:0:12} in $before" >&2
BUILD_TARGETS=$targets "$root/scripts/build.sh" "$root/build/bench" "${options[@]}" >"$work/build-this.log" 2>&1 ||
  { echo "bench-against: the build of this checkout failed (see $work/build-this.log)" >&2; exit 2; }
if [ -n "$tree" ]; then
  code=$tree
else
  code=$work/src
  rm -rf "$code"
  mkdir -p "$code"
  git -C "$root" archive "$commit" | tar -x -C "$code"
fi
cp -r "$root/bench/." "$code/bench/"
BUILD_TARGETS=$targets "$code/scripts/build.sh" "$before" "${options[@]}" >"$work/build-before.log" 2>&1 ||
  { echo "bench-against: the build of $rev with this checkout's benchmarks failed (see $work/build-before.log)" >&2; exit 2; }

# Each side's programs installed as a package installs them, stripped, for the start.
install_side() {
  rm -rf "$1/installed"
  DESTDIR=$1/installed cmake --install "$1" --prefix /usr --strip >"$2" 2>&1 ||
    { echo "bench-against: the install of $1 failed (see $2)" >&2; exit 2; }
}
install_side "$root/build/bench" "$work/install-this.log"
install_side "$before" "$work/install-before.log"

pin=()
if [ -n "${MARQUELL_BENCH_PIN:-}" ]; then pin=(taskset -c "$MARQUELL_BENCH_PIN"); fi
load() { cut -d' ' -f1 /proc/loadavg; }
build_of() { if [ "$1" = this ]; then echo "$root/build/bench"; else echo "$before"; fi; }
folder_of() { echo "$(build_of "$1")/bench"; }
# bench SIDE PROGRAM [FLAGS...]: one benchmark program of one side, on the offscreen platform.
bench() {
  local folder
  folder=$(folder_of "$1")
  (cd "$folder" && QT_QPA_PLATFORM=offscreen "${pin[@]}" "./$2" "${@:3}" 2>&1) || echo "exit $?"
}
trip_filter='--benchmark_filter=^BM_StoreXMLFileRoundTrip/1000000'
# run SIDE ROUND: the benchmarks of one side, their output in runs/.
run() {
  local side=$1 round=$2
  echo "bench-against: round $round of $rounds, $side" >&2
  {
    echo "load-before $(load)"
    MARQUELL_BENCH_SESSIONS=50000,200000 bench "$side" bench_session_actions --benchmark_filter='/desktop:2/'
    echo "load-between $(load)"
    bench "$side" bench_session_import --benchmark_filter='^BM_ImportFromFile_100000_With(Save/present:1000|ListAndSave)/'
    echo "load-between $(load)"
    # (bench_tables_save runs it in each of its processes; the table takes the last line, the program's own.)
    bench "$side" bench_tables_save --benchmark_filter='^BM_SaveTablesInBackground/200000/1/'
    echo "load-between $(load)"
    bench "$side" bench_grid_store_sort_xml "$trip_filter"
    echo "load-between $(load)"
    MARQUELL_START_PROGRAM=$(build_of "$side")/installed/usr/bin/Marquell \
      bench "$side" bench_startup --benchmark_filter='^BM_StartAsUsersStart/sessions:(50000|200000)/desktop:2/'
    echo "load-after $(load)"
  } >"$work/runs/r$round-$side.txt"
}
# The busy processes that make up the load, ended on the way out.
busy=()
stop_busy() {
  local pid
  for pid in "${busy[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${busy[@]}"; do wait "$pid" 2>/dev/null || true; done
  busy=()
}
trap stop_busy EXIT
# loaded ROUND SIDE SIDE: the round trip of both sides, in that order, at a load of about MARQUELL_BENCH_LOAD.
loaded() {
  local round=$1 side now count i
  now=$(load)
  count=$(python3 -c "import sys; print(max(0, round($busy_load - float(sys.argv[1]))))" "$now")
  echo "bench-against: round $round, the round trip at a load of about $busy_load ($now, $count busy processes added)" >&2
  for ((i = 0; i < count; i++)); do
    (while :; do :; done) &
    busy+=($!)
  done
  for ((i = 0; i < 90; i++)); do
    python3 -c "import sys; sys.exit(0 if float(sys.argv[1]) >= $busy_load - 1 else 1)" "$(load)" && break
    sleep 1
  done
  for side in "${@:2}"; do
    {
      echo "busy $count"
      echo "load-loaded-before $(load)"
      bench "$side" bench_grid_store_sort_xml "$trip_filter"
      echo "load-loaded-after $(load)"
    } >"$work/runs/r$round-$side-loaded.txt"
  done
  stop_busy
}
for round in $(seq "$rounds"); do
  if ((round % 2)); then order=(this before); else order=(before this); fi
  for side in "${order[@]}"; do run "$side" "$round"; done
  if [ -n "$busy_load" ]; then loaded "$round" "${order[@]}"; fi
done

python3 - "$work/runs" "$rounds" "$rev" "$busy_load" <<'EOF'
import os, re, statistics, sys

runs, rounds, rev, busy_load = sys.argv[1], int(sys.argv[2]), sys.argv[3], sys.argv[4]
action = re.compile(r"^(\w+)/(\d+)/desktop:2/terminal:running/iterations:\d+/manual_time\s+([\d.]+) ms")
imported = re.compile(r"^BM_ImportFromFile_100000_WithSave/present:1000/iterations:\d+\s+([\d.]+) ms")
listed = re.compile(r"^BM_ImportFromFile_100000_WithListAndSave/present:(\d+)/iterations:\d+/manual_time\s+([\d.]+) ms")
saved = re.compile(r"^BM_SaveTablesInBackground/200000/1/iterations:\d+/manual_time\s+([\d.]+) ms")
trip = re.compile(r"^BM_StoreXMLFileRoundTrip/1000000/iterations:\d+/real_time\s+([\d.]+) ms")
started = re.compile(r"^BM_StartAsUsersStart/sessions:(\d+)/desktop:2/iterations:\d+/manual_time\s+([\d.]+) ms")
def counter(line, name):  # a Google Benchmark counter of the line ("1.32k" is 1,320)
    m = re.search(r"\b%s=([\d.]+)([kM]?)" % name, line)
    return None if not m else float(m.group(1)) * {"": 1, "k": 1e3, "M": 1e6}[m.group(2)]
IMPORT, SAVE, TRIP = "Import of 100,000 with its save", "Save's main thread, 1 edit at 200,000", "XML round trip"
STARTS = ("50000", "200000")
SHOWN = {n: "Start at %s, window shown" % format(int(n), ",") for n in STARTS}
IDLE = {n: "Start at %s, idle" % format(int(n), ",") for n in STARTS}
LATE = {n: "Start at %s, work after idle" % format(int(n), ",") for n in STARTS}
INTO = {"5000": "Import of 100,000 into the list at 5,000, main thread", "200000": "Import of 100,000 into the list at 200,000, main thread"}
RATIO = "Import into 200,000 / into 5,000"
LOADED = "XML round trip at load %s" % busy_load
figures = {}  # (name, side) -> [per round]
loads = {}    # (side, round) -> ["label value", ...]
for side in ("before", "this"):
    for r in range(1, rounds + 1):
        seen = {}
        for suffix, trip_name in (("", TRIP), ("-loaded", LOADED)):
            path = os.path.join(runs, "r%d-%s%s.txt" % (r, side, suffix))
            if not os.path.exists(path):
                continue
            for line in open(path).read().splitlines():
                m = action.match(line)
                if m:
                    seen["%s at %s" % (m.group(1), format(int(m.group(2)), ","))] = float(m.group(3))
                m = started.match(line)
                if m and m.group(1) in STARTS:
                    seen[IDLE[m.group(1)]] = float(m.group(2))
                    seen[SHOWN[m.group(1)]] = counter(line, "shown_ms")
                    seen[LATE[m.group(1)]] = counter(line, "late_ms")
                m = listed.match(line)
                if m and m.group(1) in INTO:
                    seen[INTO[m.group(1)]] = float(m.group(2))
                for pattern, name in ((imported, IMPORT), (saved, SAVE), (trip, trip_name)):
                    m = pattern.match(line)
                    if m:
                        seen[name] = float(m.group(1))
                if line.startswith("load-") or line.startswith("busy "):
                    label, value = line.split()[:2]
                    loads.setdefault((side, r), []).append("%s %s" % (label.replace("load-", ""), value))
        if INTO["5000"] in seen and INTO["200000"] in seen and seen[INTO["5000"]] > 0:
            seen[RATIO] = seen[INTO["200000"]] / seen[INTO["5000"]]
        for name, value in seen.items():
            figures.setdefault((name, side), [None] * rounds)[r - 1] = value
later = [IMPORT, INTO["5000"], INTO["200000"], RATIO, SAVE, TRIP, LOADED] + \
    [f[n] for n in STARTS for f in (SHOWN, IDLE, LATE)]
def order(n):
    if n in later:
        return (1, later.index(n), 0, n)
    return (0, 0, int(n.split()[-1].replace(",", "")), n)
names = sorted({n for n, _ in figures}, key=order)
def goal(name):  # (limit, whether the figure must stay under it rather than reach it at the most)
    if name in (TRIP, LOADED):
        return 2000.0, True
    if name == IMPORT:
        return 1000.0, True
    if name == IDLE["50000"]:
        return 600.0, False
    if name == IDLE["200000"]:
        return 2000.0, False
    if name in SHOWN.values() or name in LATE.values():
        return float("inf"), False
    if name == INTO["5000"]:
        return 500.0, True
    if name == INTO["200000"]:
        return float("inf"), True
    if name == RATIO:
        return 1.2, False
    if name == SAVE:
        return 2.0, False
    return 100.0, False
def number(v):
    return "-" if v is None else ("%.2f" % v if v < 10 else "%.0f" % v)
def cells(values):
    return " / ".join(number(v) for v in values)
def median(values):
    present = [v for v in values if v is not None]
    return statistics.median(present) if present else None
def met(name, values):
    limit, strictly = goal(name)
    return "%d/%d" % (sum(1 for v in values if v is not None and (v < limit if strictly else v <= limit)), rounds)
print()
print("Goals' figures, this checkout beside %s, %d alternating rounds (ms; round by round, then the median)." % (rev, rounds))
print("Actions: bench_session_actions on Xvfb with openbox and xfce4-panel's tray, the main thread's CPU time until")
print("idle, each the mean of its round's iterations; goal <= 100 ms. Import: bench_session_import, File > Import of")
print("100,000 sessions into 1,000 with the save it asks for, wall time; goal < 1,000 ms; into the list at 5,000 and")
print("200,000 (the save handed to the writer), the main thread's CPU time; goals < 500 ms into 5,000, and into 200,000")
print("within 1.2 times of into 5,000 (the ratio is each round's own). Save: bench_tables_save, the")
print("main thread's part of a background save after one session's edit at 200,000 sessions, wall time; goal <= 2 ms.")
print("XML round trip: 1,000,000 rows through a file, wall time; goal < 2,000 ms%s." %
      ("" if not busy_load else "; at load %s: with busy processes making up a load of about %s" % (busy_load, busy_load)))
print("Start: bench_startup, the installed program exec'd on the desktop with the tray host, the wall time until the")
print("window manager mapped the sessions window and until the main thread's work ended (none, 1 ms of CPU time within")
print("100 ms, for 400 ms);")
print("goals: idle within 600 ms at 50,000 and 2,000 ms at 200,000; work after idle: the main thread's CPU time after")
print("that until 3 s after the window showed (a tray host's reading of the item included).")
print("met: in how many rounds the figure met its goal.")
print()
print("| figure | %s | median | met | this checkout | median | met | this / before |" % rev)
print("|---|---|---|---|---|---|---|---|")
for name in names:
    b, a = figures.get((name, "before"), [None] * rounds), figures.get((name, "this"), [None] * rounds)
    mb, ma = median(b), median(a)
    ratio = "%.2f" % (ma / mb) if mb and ma else "-"
    print("| %s | %s | %s | %s | %s | %s | %s | %s |" % (name, cells(b), number(mb), met(name, b),
                                                  cells(a), number(ma), met(name, a), ratio))
print()
print("Load average (1 minute) before the actions, the import, the save, the round trip and the start and after them, then for")
print("the loaded round trip the busy processes added and the load before and after, round by round:")
for r in range(1, rounds + 1):
    print("  round %d: %s %s; this checkout %s" % (r, rev, ", ".join(loads.get(("before", r), [])),
                                              ", ".join(loads.get(("this", r), []))))
print("Processors: %d%s" % (os.cpu_count(), ", pinned to " + os.environ["MARQUELL_BENCH_PIN"] if os.environ.get("MARQUELL_BENCH_PIN") else ""))
EOF
