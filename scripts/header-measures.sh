#!/usr/bin/env bash
# header-measures.sh [BUILD FOLDER]: reads the compiler's dependency records of a
# built folder (default build/test) and prints how far the grid view's two
# headers reach:
#   - the fewest lines of project headers (files under src/, tests/, bench/ and
#     fuzz/; not Qt's nor the standard library's) that a compiled unit
#     including grid/view/DataViewInternals.h reads, and that unit;
#   - how many compiled units include DataViewInternals.h;
#   - how many compiled units include DataViewInternalsPrivate.h;
#   - how many compiled units reach the renderer's header GridRenderer.h and
#     the heading strip's HeadingStrip.h;
#   - how many writes into the renderer's or the strip's fields the view's
#     files make (d_->renderer_->X = ..., d_->heading_->X.clear(), ...; read
#     from the sources, not the records);
#   - how many answers the view's adapter gives its collaborators (read from
#     the sources);
#   - how many signals of change the save reads to tell a record unchanged
#     (read from src/sessions/StoredTable.cpp, see its section below).
#   - how many operations the view's private class DataViewInternalsPrivate
#     declares (read from clang's syntax tree of its header: each member
#     function, static or not, inline or not, each overload once; its
#     constructor, destructor, the deleted copy operations and the functions
#     of its nested types not counted), its fields, and its sections (the
#     header's "// ---- name ----" lines) with the operations each holds;
#   - how many times the tests and benchmarks (tests/, bench/) name the probe
#     into that class, ViewState( (and on how many lines, in how many files).
# The units of marquell_headers_alone, which compile each header by itself to
# check that it stands alone, are counted apart: each includes one header only.
# The records are those of the last build, so build first (scripts/build.sh);
# a unit not built yet is not counted (the script says how many there are).
# Every unit that can reach the grid view's headers is built by
#   BUILD_TARGETS="Marquell test_grid_view test_grid_view_xdrag test_grid
#     test_grid_store test_windows test_sessions test_app marquell_headers_alone
#     fuzz_replay_grid_xml bench_grid_render bench_grid_view bench_grid_paint_scale
#     bench_grid_pdf bench_grid_input bench_grid_accessibility bench_grid_view_layout"
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dir=$(cd "${1:-$root/build/test}" && pwd)

ninja -C "$dir" -t deps | awk -v root="$root" -v dir="$dir" '
  function resolve(path,    parts, n, i, out, k) {
    if (substr(path, 1, 1) != "/") path = dir "/" path
    n = split(path, parts, "/")
    k = 0
    for (i = 1; i <= n; i++) {
      if (parts[i] == "" || parts[i] == ".") continue
      if (parts[i] == "..") { if (k > 0) k--; continue }
      out[++k] = parts[i]
    }
    path = ""
    for (i = 1; i <= k; i++) path = path "/" out[i]
    return path
  }
  function lines(path,    count, line) {
    if (!(path in line_count)) {
      count = 0
      while ((getline line < path) > 0) count++
      close(path)
      line_count[path] = count
    }
    return line_count[path]
  }
  function finish() {
    if (unit == "") return
    if (unit ~ /headers_alone/) { alone++; return }
    if (has_view) {
      views++
      if (best == "" || header_lines < best) { best = header_lines; best_unit = unit }
    }
    if (has_private) privates++
    if (has_renderer) renderers++
    if (has_heading) headings++
  }
  /^[^ ].*: #deps/ {
    finish()
    unit = substr($0, 1, index($0, ": #deps") - 1)
    if (unit !~ /\.o$/) unit = ""
    header_lines = 0; has_view = 0; has_private = 0; has_renderer = 0; has_heading = 0
    delete seen
    next
  }
  unit != "" && NF {
    path = resolve($1)
    if (path in seen) next
    seen[path] = 1
    if (path !~ "^" root "/(src|tests|bench|fuzz)/" || path !~ /\.(h|hpp|hxx|inc)$/) next
    header_lines += lines(path)
    if (path == root "/src/grid/view/DataViewInternals.h") has_view = 1
    if (path == root "/src/grid/view/DataViewInternalsPrivate.h") has_private = 1
    if (path == root "/src/grid/view/GridRenderer.h") has_renderer = 1
    if (path == root "/src/grid/view/HeadingStrip.h") has_heading = 1
  }
  END {
    finish()
    printf "fewest project header lines read by a unit including DataViewInternals.h: %d (%s)\n", best, best_unit
    printf "units including DataViewInternals.h: %d\n", views
    printf "units including DataViewInternalsPrivate.h: %d\n", privates
    printf "units including GridRenderer.h: %d\n", renderers
    printf "units including HeadingStrip.h: %d\n", headings
    printf "units of the headers compile-alone check (one header each), not counted above: %d\n", alone
  }
'
# The compiled units the build folder describes that have no record yet (not
# built since it was configured): their reach is not in the counts above.
built=$(ninja -C "$dir" -t deps | grep -cE '\.o: #deps' || true)
declared=$(ninja -C "$dir" -t targets all | grep -cE '\.o: CXX_COMPILER' || true)
printf "compiled units of this build folder not built yet (not counted above): %d\n" "$((declared - built > 0 ? declared - built : 0))"
writes=$( (git -C "$root" grep -nE 'd_->(renderer|heading)_->\w+\s*(=[^=]|\+=|-=|\.clear|\.erase|\.insert|\.push|\.reset)' -- src || true) | wc -l)
printf "writes into the renderer's and the heading strip's fields from the view's files: %d\n" "$writes"

# The answers the view's adapter (DataViewInternals::Hosts, ViewHosts.h) gives
# its collaborators: one per override it declares, read from the source.
answers=$(grep -cE '\boverride;' "$root/src/grid/view/ViewHosts.h" || true)
printf "answers of the view's adapter to its collaborators (ViewHosts.h): %d\n" "$answers"

# ---- the grid view's private class ----
# How many public members DataViewInternals declares (read from clang's syntax
# tree of the header: each method, overload, field, alias and nested type of its
# public sections, the implicit ones not counted), and how many test and
# benchmark files name the view's state pointer d_ (they reach the state
# through tests/grid/view/ViewProbe.h).
# members CLASS HEADER: the members of the class CLASS as clang's syntax tree
# of HEADER (a path under src/) gives them, one JSON record a line, in the
# header's order.
members() {
  (cd "$root" && clang++ -std=c++20 -fsyntax-only -Wno-pragma-once-outside-header -Xclang -ast-dump=json \
    -Xclang -ast-dump-filter="$1" -Isrc $(pkg-config --cflags-only-I Qt6Widgets | sed 's/-I/-isystem /g') \
    -x c++ "$2") | python3 -c '
import json, sys
text = "\n" + sys.stdin.read()
decoder = json.JSONDecoder()
record, i = None, 0
while True:
    i = text.find("\n{", i)
    if i < 0:
        break
    node, i = decoder.raw_decode(text, i + 1)
    if node.get("kind") == "CXXRecordDecl" and node.get("name") == sys.argv[1] and node.get("inner"):
        record = node
for member in record["inner"]:
    print(json.dumps(member))
' "$1"
}
# The public members of DataViewInternals as clang's syntax tree of its
# header gives them, one line each (a kind and a name), read once for the
# counts below.
public_list=$(members DataViewInternals src/grid/view/DataViewInternals.h | python3 -c '
import json, sys
access = "private"
for line in sys.stdin:
    member = json.loads(line)
    if member.get("kind") == "AccessSpecDecl":
        access = member["access"]
    elif access == "public" and not member.get("isImplicit") and member.get("kind") != "FriendDecl":
        print(member.get("kind"), member.get("name", ""))
')
public_members=$(printf '%s\n' "$public_list" | grep -c . || true)
printf "public members of DataViewInternals: %d\n" "$public_members"
printf "test and benchmark files that name d_: %d\n" "$(git -C "$root" grep -lw 'd_' -- tests bench | wc -l)"

# ---- the view's private class: its operations and sections ----
# Read from clang's syntax tree of DataViewInternalsPrivate.h (see the head).
members DataViewInternalsPrivate src/grid/view/DataViewInternalsPrivate.h | python3 -c '
import json, re, sys
header = sys.argv[1]
source = open(header).read()
sections = [(m.start(), m.group(1)) for m in re.finditer(r"^\s*// ---- (.+?) ----", source, re.M)]
before = "(before the first section)"
counts, operations, fields = {}, 0, 0
for member in map(json.loads, sys.stdin):
    kind = member.get("kind")
    if member.get("isImplicit"):
        continue
    if kind in ("FieldDecl", "VarDecl"):
        fields += 1
        continue
    if kind == "FunctionTemplateDecl":
        member = next((m for m in member.get("inner", []) if m.get("kind") == "CXXMethodDecl"), None)
        if member is None:
            continue
    elif kind != "CXXMethodDecl" or member.get("explicitlyDeleted"):
        continue
    operations += 1
    offset = member["loc"].get("offset", 0)
    name = before
    for start, title in sections:
        if start <= offset:
            name = title
    counts[name] = counts.get(name, 0) + 1
print("operations of DataViewInternalsPrivate (member functions it declares, see the head): %d" % operations)
print("fields of DataViewInternalsPrivate (data members, static ones too): %d" % fields)
print("sections of DataViewInternalsPrivate.h (its \"// ---- name ----\" lines) and the operations each declares: %d"
      % len(sections))
for start, title in sections:
    print("  %4d  %s" % (counts.get(title, 0), title))
if before in counts:
    print("  %4d  %s" % (counts[before], before))
' "$root/src/grid/view/DataViewInternalsPrivate.h"

# ---- the tests' and benchmarks' probe into the private class ----
probes=$( (git -C "$root" grep -o 'ViewState(' -- tests bench || true) | wc -l)
probe_lines=$( (git -C "$root" grep -c 'ViewState(' -- tests bench || true) | awk -F: '{ s += $NF } END { print s + 0 }')
probe_files=$( (git -C "$root" grep -l 'ViewState(' -- tests bench || true) | wc -l)
printf "ViewState( in tests/ and bench/: %d times, on %d lines, in %d files\n" "$probes" "$probe_lines" "$probe_files"

# ---- one face for the view's state ----
# How the tests and the view's files reach the view's state and its
# collaborators, read from the sources:
#   - the using-declarations of tests/grid/view/ViewOperations.h, the base that
#     made the view's protected operations public for every test view (gone:
#     the tests reach them through the probe);
#   - forwarders of the private class to the heading strip or the renderer
#     (a member of DataViewInternalsPrivate whose body is one call through
#     heading_-> or renderer_-> that passes its own parameters on);
#   - structs of references to the collaborators' fields that the grid
#     fixture hands out (tests reach the renderer's and the strip's state
#     through the probe's RendererState and HeadingState);
#   - public names of DataViewInternals (from the syntax tree above) that none
#     of the view's users names: the public control (src/grid/*), the
#     application (src/windows, src/app, src/main.cpp), the accessible face
#     (src/grid/view/GridAccessibility.cpp) and the cell containers (their
#     calls on the grid they serve, grid-> and grid., in
#     src/grid/view/ViewContainers.cpp).
operations="$root/tests/grid/view/ViewOperations.h"
usings=0
[ -f "$operations" ] && usings=$(grep -cE '^\s*using\s+\w+::\w+;' "$operations" || true)
printf "using-declarations in tests/grid/view/ViewOperations.h: %d\n" "$usings"
forwarders=$(cd "$root" && git ls-files -z -- 'src/grid/view/*.cpp' 'src/grid/view/*.h' | xargs -0 python3 -c '
import re, sys
count = 0
for path in sys.argv[1:]:
    text = open(path).read()
    for m in re.finditer(r"(?:DataViewInternalsPrivate::)?(\w+)\(([^;{}]*)\)\s*(?:const\s*)?\{", text):
        if "DataViewInternalsPrivate" not in path and "DataViewInternalsPrivate::" not in m.group(0):
            continue
        depth, i = 1, m.end()
        while depth and i < len(text):
            depth += {"{": 1, "}": -1}.get(text[i], 0)
            i += 1
        body = " ".join(text[m.end():i - 1].split())
        call = re.fullmatch(r"(?:return )?(?:heading_|renderer_)->\w+\((.*)\);", body)
        if not call:
            continue
        params = [re.sub(r"=.*", "", p).split()[-1].strip("&*") for p in m.group(2).split(",") if p.split()]
        args = [a.strip() for a in call.group(1).split(",") if a.strip()]
        if args == params[:len(args)]:
            count += 1
print(count)
')
printf "forwarders of the private class to the strip or the renderer (a body that only passes its arguments on to one): %d\n" "$forwarders"
refs=$(grep -cE '^\s*struct\s+\w+Refs\b' "$root/tests/grid/view/GridFixture.h" || true)
printf "structs of references the grid fixture hands out: %d\n" "$refs"
unused=$(cd "$root" && printf '%s\n' "$public_list" | python3 -c '
import re, subprocess, sys
names = {line.split(" ", 1)[1].strip() for line in sys.stdin if " " in line}
names -= {"DataViewInternals", "~DataViewInternals", "ClassName", ""}
def read(paths):
    out = subprocess.run(["git", "ls-files", "--"] + paths, capture_output=True, text=True).stdout.split()
    return "\n".join(open(p, errors="replace").read() for p in out)
control = "\n".join(open(p).read() for p in subprocess.run(["git", "ls-files", "--", "src/grid"], capture_output=True,
                    text=True).stdout.split() if re.fullmatch(r"src/grid/[^/]+\.(h|cpp)", p))
users = control + read(["src/windows", "src/app", "src/main.cpp", "src/grid/view/GridAccessibility.cpp"])
containers = " ".join(re.findall(r"\bgrid(?:->|\.)(\w+)\(", open("src/grid/view/ViewContainers.cpp").read()))
unused = sorted(n for n in names if not re.search(r"\b%s\b" % re.escape(n), users) and n not in containers.split())
print(len(unused), " ".join(unused))
')
printf "public names of DataViewInternals that neither the control, the application, the accessible face nor the cell containers use: %s\n" "$unused"

# ---- the save's signal of change ----
# The kinds of test by which the save (src/sessions/StoredTable.cpp) tells
# that a record holds what it held when stored, so that it keeps the record's
# stored form: each a signal it reads from the framework, counted once
# whatever the number of places that read it:
#   - a record's version (fw::Dictionary's Version, DeepVersion);
#   - a copy's still sharing the entries it was copied from (UnchangedCopyOf);
#   - the table journal's list of the records that may hold other values
#     (fw::TableChanges::Changes::changed; its keys, which only say where to
#     look, are no such test).
signals=$(sed 's://.*$::' "$root/src/sessions/StoredTable.cpp" | python3 -c '
import re, sys
code = sys.stdin.read()
kinds = {
    "version": r"\b(?:Deep)?Version\(\)",
    "shared entries": r"\bUnchangedCopyOf\(",
    "journal records": r"(?:\.|->)changed\b",
}
read = [name for name, pattern in kinds.items() if re.search(pattern, code)]
print(len(read), "(" + ", ".join(read) + ")")
')
printf "signals of change the save reads to keep a record's stored form: %s\n" "$signals"
