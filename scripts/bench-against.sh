#!/usr/bin/env bash
# bench-against.sh REV [ROUNDS]: the goals' benchmarks of this checkout beside
# the build of revision REV (a commit of this repository, e.g. main), in
# alternating rounds (this build first in odd rounds, REV's first in even
# ones), with the machine's load before and after each run:
#   - bench_session_actions at 50,000 and 200,000 sessions on Xvfb with openbox
#     and xfce4-panel's tray as the tray host (desktop:2), every action, each
#     the main thread's CPU time until its event loop is idle again (goal:
#     100 ms at the most);
#   - bench_grid_store_sort_xml's XML round trip through a file of 1,000,000
#     rows (wall time; goal: under 2 s).
# Both sides run the benchmark programs of this checkout: REV's code is taken
# from git (git archive) into build/against/<REV>/src, this checkout's bench/
# folder laid over it, and built there as scripts/bench.sh builds (Release,
# build/against/<REV>/build); this checkout's build is build/bench. ROUNDS
# defaults to 3. MARQUELL_BENCH_PIN (e.g. 0-3) pins every benchmark to those
# processors (taskset). Each run's output is kept in build/against/<REV>/runs/.
# The table at the end gives each figure round by round, the medians, their
# ratio (this build over REV's) and in how many rounds each side met the goal.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
if [ $# -lt 1 ] || [ $# -gt 2 ]; then
  sed -n '2,/^set -euo/p' "$0" | sed '$d' | sed 's/^# \{0,1\}//' >&2
  exit 2
fi
rev=$1
rounds=${2:-3}
[[ $rounds =~ ^[1-9][0-9]*$ ]] || { echo "bench-against: ROUNDS must be a whole number from 1" >&2; exit 2; }
commit=$(git -C "$root" rev-parse --verify --quiet "$rev^{commit}") || { echo "bench-against: no commit $rev" >&2; exit 2; }
export MARQUELL_JOBS=${MARQUELL_JOBS:-4}
targets="bench_session_actions bench_grid_store_sort_xml Terminal"
options=(-DCMAKE_BUILD_TYPE=Release -DMARQUELL_TESTS=OFF -DMARQUELL_BENCH=ON)

"$root/scripts/deps.sh"
work=$root/build/against/${commit:0:12}
mkdir -p "$work/runs"
echo "bench-against: this checkout in build/bench, $rev (${commit:0:12}) in $work" >&2
BUILD_TARGETS=$targets "$root/scripts/build.sh" "$root/build/bench" "${options[@]}" >"$work/build-this.log" 2>&1 ||
  { echo "bench-against: the build of this checkout failed (see $work/build-this.log)" >&2; exit 2; }
rm -rf "$work/src"
mkdir -p "$work/src"
git -C "$root" archive "$commit" | tar -x -C "$work/src"
cp -r "$root/bench/." "$work/src/bench/"
BUILD_TARGETS=$targets "$work/src/scripts/build.sh" "$work/build" "${options[@]}" >"$work/build-before.log" 2>&1 ||
  { echo "bench-against: the build of $rev with this checkout's benchmarks failed (see $work/build-before.log)" >&2; exit 2; }

pin=()
if [ -n "${MARQUELL_BENCH_PIN:-}" ]; then pin=(taskset -c "$MARQUELL_BENCH_PIN"); fi
load() { cut -d' ' -f1 /proc/loadavg; }
# run SIDE ROUND: both benchmarks of one side, their output in runs/.
run() {
  local side=$1 round=$2 folder
  if [ "$side" = this ]; then folder=$root/build/bench/bench; else folder=$work/build/bench; fi
  local out=$work/runs/r$round-$side
  echo "bench-against: round $round of $rounds, $side" >&2
  {
    echo "load-before $(load)"
    (cd "$folder" && QT_QPA_PLATFORM=offscreen MARQUELL_BENCH_SESSIONS=50000,200000 \
      "${pin[@]}" ./bench_session_actions --benchmark_filter='/desktop:2/' 2>&1) || echo "exit $?"
    echo "load-between $(load)"
    (cd "$folder" && QT_QPA_PLATFORM=offscreen \
      "${pin[@]}" ./bench_grid_store_sort_xml --benchmark_filter='^BM_StoreXMLFileRoundTrip/1000000' 2>&1) || echo "exit $?"
    echo "load-after $(load)"
  } >"$out.txt"
}
for round in $(seq "$rounds"); do
  if ((round % 2)); then run this "$round"; run before "$round"; else run before "$round"; run this "$round"; fi
done

python3 - "$work/runs" "$rounds" "$rev" <<'EOF'
import os, re, statistics, sys

runs, rounds, rev = sys.argv[1], int(sys.argv[2]), sys.argv[3]
action = re.compile(r"^(\w+)/(\d+)/desktop:2/terminal:running/iterations:\d+/manual_time\s+([\d.]+) ms")
trip = re.compile(r"^BM_StoreXMLFileRoundTrip/1000000/iterations:\d+/real_time\s+([\d.]+) ms")
figures = {}  # (name, side) -> [per round]
loads = {}
for side in ("before", "this"):
    for r in range(1, rounds + 1):
        text = open(os.path.join(runs, "r%d-%s.txt" % (r, side))).read().splitlines()
        seen = {}
        for line in text:
            m = action.match(line)
            if m:
                seen["%s at %s" % (m.group(1), format(int(m.group(2)), ","))] = float(m.group(3))
            m = trip.match(line)
            if m:
                seen["XML round trip"] = float(m.group(1))
            if line.startswith("load-"):
                loads.setdefault((side, r), []).append(line.split()[1])
        for name, value in seen.items():
            figures.setdefault((name, side), [None] * rounds)[r - 1] = value
names = sorted({n for n, _ in figures}, key=lambda n: (n == "XML round trip", int(n.split()[-1].replace(",", "")) if " at " in n else 0, n))
def goal(name):
    return 2000.0 if name == "XML round trip" else 100.0
def cells(values):
    return " / ".join("-" if v is None else "%.0f" % v for v in values)
def median(values):
    present = [v for v in values if v is not None]
    return statistics.median(present) if present else None
print()
print("Goals' figures, this checkout beside %s, %d alternating rounds (ms; round by round, then the median)." % (rev, rounds))
print("Actions: bench_session_actions on Xvfb with openbox and xfce4-panel's tray, the main thread's CPU time until")
print("idle, each the mean of its round's iterations; goal <= 100 ms. XML round trip: 1,000,000 rows through a")
print("file, wall time; goal < 2,000 ms. met: in how many rounds the figure met its goal.")
print()
print("| figure | %s | median | met | this checkout | median | met | this / %s |" % (rev, rev))
print("|---|---|---|---|---|---|---|---|")
for name in names:
    b, a = figures.get((name, "before"), [None] * rounds), figures.get((name, "this"), [None] * rounds)
    mb, ma = median(b), median(a)
    met = lambda vs: "%d/%d" % (sum(1 for v in vs if v is not None and (v < goal(name) if name == "XML round trip" else v <= goal(name))), rounds)
    ratio = "%.2f" % (ma / mb) if mb and ma else "-"
    print("| %s | %s | %s | %s | %s | %s | %s | %s |" % (name, cells(b), "-" if mb is None else "%.0f" % mb, met(b),
                                                  cells(a), "-" if ma is None else "%.0f" % ma, met(a), ratio))
print()
print("Load average (1 minute) before the actions, before the round trip and after, round by round:")
for r in range(1, rounds + 1):
    print("  round %d: %s %s; this checkout %s" % (r, rev, " ".join(loads.get(("before", r), [])), " ".join(loads.get(("this", r), []))))
print("Processors: %d%s" % (os.cpu_count(), ", pinned to " + os.environ["MARQUELL_BENCH_PIN"] if os.environ.get("MARQUELL_BENCH_PIN") else ""))
EOF
