#!/usr/bin/env bash
# grid-compare.sh BEFORE AFTER: compares what two builds of the grid draw and
# what painting costs in its render benchmarks, for a change that must alter
# neither.
#
# BEFORE and AFTER are each a build folder or a checkout. A checkout is built
# first into <checkout>/build/compare (the programs below only):
#   scripts/build.sh build/compare -DCMAKE_BUILD_TYPE=Release -DMARQUELL_TESTS=ON -DMARQUELL_BENCH=ON
# A build folder is used as it stands: it needs test_grid_view and, for the
# instruction counts, bench_grid_render and bench_grid_paint_scale built
# without the sanitizers (valgrind cannot run those).
#
# 1. The comparison set: test_grid_view's test
#    ViewGallery.TheComparisonSetComesOutTheSameEachTimeItIsDrawn draws it
#    (the gallery of every kind of cell with folders, check boxes, pop-ups,
#    dates, a selection and a heading sorted on one column; the session list;
#    a flat table with column and row spans and a selection; each in the light
#    and the dark palette at 1x and 2x, as PNG; and two PDF exports) into
#    OUT/before and OUT/after. Each file is reported identical or with its
#    first difference: for a PNG the first differing pixel (x, y), its colours
#    and how many pixels differ; for a PDF the first differing byte, the
#    object it is in and that line of both.
# 2. Instruction counts: each benchmark of our view (BM_View_*) in
#    bench_grid_render and bench_grid_paint_scale runs once under callgrind
#    per build, one iteration each (Iterations(N) where the benchmark fixes
#    it), counting the instructions inside the canvas's paint entry
#    (ZarvoScrollingCanvas::Event_Paint); before, after and the change, more
#    than GRID_COMPARE_TOLERANCE percent (default 1) being a difference.
#
# The exit status is 0 when every file is byte-identical and every count
# within the tolerance, 1 when not, 2 when a build or a program is missing.
# OUT is GRID_COMPARE_OUT (default a new folder under /tmp, printed); its
# files stay for a look. GRID_COMPARE_BENCH=0 leaves the counts out;
# MARQUELL_JOBS is passed on to the builds (default 4).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
if [ $# -ne 2 ]; then
  sed -n '2,/^set -euo/p' "$0" | sed '$d' | sed 's/^# \{0,1\}//' >&2
  exit 2
fi
export MARQUELL_JOBS=${MARQUELL_JOBS:-4}
tolerance=${GRID_COMPARE_TOLERANCE:-1}
out=${GRID_COMPARE_OUT:-$(mktemp -d /tmp/grid-compare-XXXXXX)}
mkdir -p "$out"
benchmarks=(grid_render grid_paint_scale)

# The build folder of a side: the folder itself, or the checkout built.
build_of() {
  local given
  given=$(cd "$1" && pwd)
  if [ -f "$given/CMakeCache.txt" ]; then
    printf '%s\n' "$given"
  elif [ -x "$given/scripts/build.sh" ]; then
    echo "grid-compare: building $given/build/compare" >&2
    BUILD_TARGETS="test_grid_view bench_grid_render bench_grid_paint_scale" \
      "$given/scripts/build.sh" "$given/build/compare" -DCMAKE_BUILD_TYPE=Release \
      -DMARQUELL_TESTS=ON -DMARQUELL_BENCH=ON >"$out/build-$(basename "$given").log" 2>&1 ||
      { echo "grid-compare: the build of $given failed (see $out/build-$(basename "$given").log)" >&2; return 2; }
    printf '%s\n' "$given/build/compare"
  else
    echo "grid-compare: $1 is neither a build folder nor a checkout" >&2
    return 2
  fi
}
before=$(build_of "$1") || exit 2
after=$(build_of "$2") || exit 2

sanitized() { grep -qE '^MARQUELL_SANITIZE:BOOL=(ON|1|TRUE)' "$1/CMakeCache.txt"; }

# The tests' environment (headless Qt, folders of the run's own) for the
# programs of both sides.
source "$root/scripts/test-env.sh"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0}

draw_set() {  # build side
  local program=$1/tests/test_grid_view
  if [ ! -x "$program" ]; then
    echo "grid-compare: $program is missing (BUILD_TARGETS=test_grid_view)" >&2
    return 2
  fi
  rm -rf "${out:?}/$2"
  MARQUELL_GRID_PICTURES="$out/$2" "$program" \
    --gtest_filter=ViewGallery.TheComparisonSetComesOutTheSameEachTimeItIsDrawn >"$out/$2.log" 2>&1 ||
    { echo "grid-compare: the $2 build did not draw the set the same twice (see $out/$2.log)" >&2; return 1; }
}

count_side() {  # build side
  local bench name
  for bench in "${benchmarks[@]}"; do
    name=$1/bench/bench_$bench
    if [ ! -x "$name" ]; then
      echo "grid-compare: $name is missing (BUILD_TARGETS=bench_$bench)" >&2
      return 2
    fi
    mkdir -p "$out/$2-callgrind/$bench"
    rm -f "$out/$2-callgrind/$bench"/*
    "$name" --benchmark_list_tests --benchmark_filter='^BM_View_' >"$out/$2-callgrind/$bench/names"
    valgrind --tool=callgrind --callgrind-out-file="$out/$2-callgrind/$bench/callgrind.out" \
      --collect-atstart=no --toggle-collect='ZarvoScrollingCanvas::Event_Paint*' --dump-after='*BM_View_*' \
      "$name" --benchmark_filter='^BM_View_' --benchmark_min_time=0.000001 \
      >"$out/$2-callgrind/$bench/log" 2>&1 ||
      { echo "grid-compare: $bench failed under callgrind (see $out/$2-callgrind/$bench/log)" >&2; return 2; }
  done
}

status=0
echo "grid-compare: before $before"
echo "grid-compare: after  $after"
draw_set "$before" before || status=$?
draw_set "$after" after || status=$?
[ "$status" -ne 2 ] || exit 2

counts=0
if [ "${GRID_COMPARE_BENCH:-1}" != 0 ]; then
  if sanitized "$before" || sanitized "$after"; then
    echo "grid-compare: a build has the sanitizers; the instruction counts are left out"
  elif ! command -v valgrind >/dev/null; then
    echo "grid-compare: no valgrind; the instruction counts are left out"
  else
    count_side "$before" before || exit 2
    count_side "$after" after || exit 2
    counts=1
  fi
fi

python3 - "$out" "$counts" "$tolerance" "${benchmarks[@]}" <<'EOF' || status=1
import os, re, struct, sys, zlib

out, counts, tolerance, benchmarks = sys.argv[1], sys.argv[2] == "1", float(sys.argv[3]), sys.argv[4:]
different = False

def png_pixels(data):
    """Width, height, bytes per pixel and the rows of an 8-bit, non-interlaced PNG."""
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        return None
    pos, idat, header = 8, b"", None
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        chunk = data[pos + 8:pos + 8 + length]
        pos += 12 + length
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", chunk)
        elif kind == b"IDAT":
            idat += chunk
    width, height, depth, colour, _, _, interlace = header
    channels = {0: 1, 2: 3, 4: 2, 6: 4}.get(colour)
    if depth != 8 or interlace or channels is None:
        return None
    raw, stride, rows, previous = zlib.decompress(idat), width * channels, [], bytearray(width * channels)
    for y in range(height):
        start = y * (stride + 1)
        kind, line = raw[start], bytearray(raw[start + 1:start + 1 + stride])
        for i in range(stride):
            a = line[i - channels] if i >= channels else 0
            b = previous[i]
            c = previous[i - channels] if i >= channels else 0
            if kind == 1: line[i] = (line[i] + a) & 255
            elif kind == 2: line[i] = (line[i] + b) & 255
            elif kind == 3: line[i] = (line[i] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(bytes(line))
        previous = line
    return width, height, channels, rows

def first_byte(a, b):
    n = min(len(a), len(b))
    return next((i for i in range(n) if a[i] != b[i]), n)

def describe_png(a, b):
    pa, pb = png_pixels(a), png_pixels(b)
    if not pa or not pb:
        return "byte %d differs" % first_byte(a, b)
    if pa[:2] != pb[:2]:
        return "size %dx%d before, %dx%d after" % (pa[0], pa[1], pb[0], pb[1])
    width, _, channels, rows = pa
    first, count = None, 0
    for y, (ra, rb) in enumerate(zip(rows, pb[3])):
        if ra == rb:
            continue
        for x in range(width):
            ca, cb = ra[x * channels:(x + 1) * channels], rb[x * channels:(x + 1) * channels]
            if ca != cb:
                count += 1
                if first is None:
                    first = (x, y, ca.hex(), cb.hex())
    if first is None:
        return "the same pixels, other bytes (byte %d)" % first_byte(a, b)
    return "pixel (%d, %d) is %s before, %s after; %d pixels differ" % (first + (count,))

def describe_pdf(a, b):
    at = first_byte(a, b)
    objects = list(re.finditer(rb"(\d+) 0 obj", a[:at]))
    where = ("in object %s" % objects[-1].group(1).decode()) if objects else "before the first object"
    def line(data):
        start = data.rfind(b"\n", 0, at) + 1
        end = data.find(b"\n", at)
        return data[start:end if end >= 0 else len(data)][:120]
    return "byte %d differs, %s: %r before, %r after" % (at, where, line(a), line(b))

print("\n== The comparison set (%s/before and %s/after)" % (out, out))
names = sorted(set(os.listdir(os.path.join(out, "before"))) | set(os.listdir(os.path.join(out, "after"))))
for name in names:
    paths = [os.path.join(out, side, name) for side in ("before", "after")]
    if not all(os.path.exists(p) for p in paths):
        print("%-24s only %s" % (name, "before" if os.path.exists(paths[0]) else "after"))
        different = True
        continue
    a, b = (open(p, "rb").read() for p in paths)
    if a == b:
        print("%-24s byte-identical (%d bytes)" % (name, len(a)))
        continue
    different = True
    print("%-24s DIFFERENT: %s" % (name, describe_png(a, b) if name.endswith(".png") else describe_pdf(a, b)))

def counts_of(side, bench):
    folder = os.path.join(out, side + "-callgrind", bench)
    names = [l.strip() for l in open(os.path.join(folder, "names")) if l.strip()]
    dumps = []
    for f in os.listdir(folder):
        m = re.match(r"callgrind\.out\.(\d+)$", f)
        if m:
            text = open(os.path.join(folder, f)).read()
            if "Trigger: --dump-after" in text:
                dumps.append((int(m.group(1)), int(re.search(r"^summary: (\d+)", text, re.M).group(1))))
    dumps.sort()
    if len(dumps) != len(names):
        print("%s: %d benchmarks but %d dumps on the %s side" % (bench, len(names), len(dumps), side))
        return None
    return dict(zip(names, (d[1] for d in dumps)))

if counts:
    print("\n== Instructions in the paint entry (callgrind, one iteration; tolerance %g %%)" % tolerance)
    for bench in benchmarks:
        before, after = counts_of("before", bench), counts_of("after", bench)
        if before is None or after is None:
            different = True
            continue
        for name in sorted(set(before) | set(after), key=lambda n: list(before).index(n) if n in before else 1e9):
            if name not in before or name not in after:
                print("%-52s only %s" % (bench + " " + name, "before" if name in before else "after"))
                different = True
                continue
            change = 100.0 * (after[name] - before[name]) / before[name] if before[name] else 0.0
            verdict = "within %g %%" % tolerance if abs(change) <= tolerance else "DIFFERENT"
            if abs(change) > tolerance:
                different = True
            print("%-52s %14d %14d %+8.3f %%  %s" % (bench + " " + name, before[name], after[name], change, verdict))

print("\ngrid-compare: %s" % ("DIFFERENCES found" if different else "no difference"))
sys.exit(1 if different else 0)
EOF
exit "$status"
