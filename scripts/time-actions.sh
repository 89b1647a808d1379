#!/usr/bin/env bash
# time-actions.sh: times the sessions window's actions by hand, in the built
# Marquell (build/bench, the optimised build of scripts/bench.sh) on a desktop
# of its own: Xvfb, openbox, xfce4-panel's system tray as the tray host (its
# settings are the desktop test's, tests/common/PanelSettings.h), a private
# D-Bus session with an unlocked gnome-keyring. For each size it writes the
# benchmarks' prepared preferences file (bench/PreparedSessions.h: SSH
# sessions of eight fields in 20 groups), starts the application and drives
# it with xdotool as a user does: New (Ctrl+N), the editor's Save (a name
# typed, Return), Clone (Ctrl+D) of a prepared session, a group toggled from
# the copy's contextual menu, Delete (Ctrl+Backspace) of the copy with its
# question shown and answered, "All Sessions" collapsed and expanded with
# clicks on its triangle, File > Import Sessions of a file of 10 sessions (or
# of IMPORTED with --import IMPORTED; each round adds them to the table),
# a tabbed group of 50 sessions launched (and, once, the start until idle
# after the sessions window shows). Each
# action is timed from just before its key or click until the main thread's
# CPU time (/proc/PID/task/PID/schedstat) has stood still for QUIET_MS
# (bench/support/action_timer.cpp): "main ms" is the main thread's CPU time
# until then (the save 250 ms after a change and an animation's frames
# included), "to first ms" its CPU time until the screen's first drawing
# after its work began (the first answer the user sees), "to shown ms" its
# CPU time until the result was shown (a folder's animation to its last
# frame), "shown ms" the wall time until then (the last drawing in the first
# burst of the main thread's work), "idle ms" the wall time until the main
# thread's last work. After each step the
# script checks the windows shown and the preferences file, and a screenshot
# goes to build/time-actions/<sessions>/ (look at them). Each key waits until
# the window it is meant for is active and holds the keyboard's focus, and
# each key and click is noted in input.log there, with the active and the
# focused window's names as it was sent.
#
# The tabbed group: the prepared file also holds a group whose sessions open
# as tabs of one window, "Echo tabs (50)" (50 Custom Command sessions, tab k
# echoing TAB<k>_42). Each round, with no Terminal running (one still running
# is asked to quit), "All Sessions" is collapsed, the group's folder row
# selected and Launch clicked under bench/support/tab_timer.cpp, which
# watches the Terminal through its socket (its windows, then the new window's
# count of tabs, about every millisecond), notes when each tab appears, waits
# until every tab shows its output and both main threads have stood still;
# then the screenshots (the last tab's, then the first's), the Terminal asked
# to quit, and "All Sessions" expanded again. Its figures: a second table,
# each tab's interval (from the tab before's appearance) below it,
# tab_timer's own output in build/time-actions/<sessions>/r<round>-tabs.txt.
#
#   scripts/time-actions.sh [--rounds N] [--import IMPORTED] [--no-build] [SESSIONS ...]
#
# Defaults: 3 rounds of 50000 sessions (scripts/time-actions.sh 50000 5000:
# both sizes). Prints one table; exits non-zero with a line naming the step
# when a step fails. QUIET_MS (default 400) sets the stillness taken for idle,
# LIMIT_S (default 120) how long an action may take.
# PROFILE=1 records the main thread with perf (call stacks, 2000 a second) during
# each timed action, to build/time-actions/<sessions>/r<round>-<action>.perf.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd -P)
rounds=3
imported_sessions=10
build=1
sizes=()
while (($#)); do
  case $1 in
    --rounds) rounds=$2; shift 2 ;;
    --import) imported_sessions=$2; shift 2 ;;
    --no-build) build=0; shift ;;
    -h | --help) sed -n '2,/^set -euo/p' "$0" | sed '$d; s/^# \{0,1\}//'; exit 0 ;;
    *) sizes+=("$1"); shift ;;
  esac
done
((${#sizes[@]})) || sizes=(50000)
[[ $imported_sessions =~ ^[1-9][0-9]*$ ]] || { echo "time-actions: --import takes a count of sessions from 1" >&2; exit 2; }
import_file=import-$imported_sessions.mq3
quiet_ms=${QUIET_MS:-400}
bin=$root/build/bench
out=$root/build/time-actions

reported=0
fail() { echo "time-actions: $*" >&2; reported=1; exit 1; }
for p in Xvfb openbox xfce4-panel xdotool dbus-daemon dbus-send gnome-keyring-daemon import; do
  command -v "$p" >/dev/null || fail "$p is not installed (scripts/deps.sh installs the desktop's programs)"
done
if ((build)); then
  echo "time-actions: building Marquell, Terminal, prepare_sessions, action_timer and tab_timer in build/bench (Release)" >&2
  MARQUELL_JOBS=${MARQUELL_JOBS:-4} BUILD_TARGETS="Marquell Terminal prepare_sessions action_timer tab_timer" \
    "$root/scripts/build.sh" "$bin" -DCMAKE_BUILD_TYPE=Release -DMARQUELL_TESTS=OFF -DMARQUELL_BENCH=ON >&2 ||
    fail "the build failed"
fi
for p in Marquell Terminal bench/prepare_sessions bench/action_timer bench/tab_timer; do [ -x "$bin/$p" ] || fail "$bin/$p is not built"; done

# ---- the desktop ----
work=$(mktemp -d /tmp/marquell-time-actions-XXXXXX)
started=()  # the processes started here, ended in the reverse order
# Every program started from here on carries the mark in its environment:
# what they start in turn (xfconfd, the Terminal) is found and ended by it.
export MARQUELL_TIME_ACTIONS_RUN=$work
end_marked() {  # end_marked [program]: ends the marked processes (of that program alone) that are not this shell's own
  local dir pid parent _
  for dir in /proc/[0-9]*; do
    pid=${dir#/proc/}
    [ "$pid" != $$ ] || continue
    grep -qzxF "MARQUELL_TIME_ACTIONS_RUN=$work" "$dir/environ" 2>/dev/null || continue
    parent=$(awk '/^PPid:/ { print $2 }' "$dir/status" 2>/dev/null) || continue
    [ "$parent" != $$ ] || continue
    [ -z "${1:-}" ] || [ "$(readlink "$dir/exe" 2>/dev/null)" = "$1" ] || continue
    kill "$pid" 2>/dev/null || true
  done
}
cleanup() {
  local status=$? command=$BASH_COMMAND i
  if ((status != 0 && !reported)); then
    echo "time-actions: the run ended during \"${step:-the start of the desktop}\" (exit $status, at: $command)" >&2
  fi
  if [ -n "${app:-}" ] && ((status != 0)) && ! kill -0 "$app" 2>/dev/null; then
    echo "time-actions: the application had ended; its output: $out/marquell-$sessions.log" >&2
  fi
  end_marked
  for ((i = ${#started[@]} - 1; i >= 0; i--)); do kill "${started[i]}" 2>/dev/null || true; done
  for ((i = ${#started[@]} - 1; i >= 0; i--)); do wait "${started[i]}" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

export HOME=$work/home XDG_CONFIG_HOME=$work/home/config XDG_DATA_HOME=$work/home/data \
  XDG_CACHE_HOME=$work/home/cache XDG_RUNTIME_DIR=$work/home/run SHELL=/bin/sh NO_AT_BRIDGE=1 QT_QPA_PLATFORM=xcb
unset SESSION_MANAGER DBUS_SESSION_BUS_ADDRESS
mkdir -p "$XDG_CONFIG_HOME/xfce4/xfconf/xfce-perchannel-xml" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
# The panel's settings are the desktop test's (one panel along the top holding the tray alone).
sed -n '/R"(/,/^)";/p' "$root/tests/common/PanelSettings.h" | sed '1s/.*R"(//; $d' \
  >"$XDG_CONFIG_HOME/xfce4/xfconf/xfce-perchannel-xml/xfce4-panel.xml"

# within <seconds> <what> <command...>: waits until the command succeeds.
within() {
  local seconds=$1 what=$2; shift 2
  local limit=$((SECONDS + seconds))
  until "$@" >/dev/null 2>&1; do
    ((SECONDS < limit)) || fail "$what did not happen within $seconds s"
    sleep 0.1
  done
}
owned() {
  dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
    org.freedesktop.DBus.NameHasOwner "string:$1" 2>/dev/null | grep -q "boolean true"
}
# A line a program writes to descriptor 3 when it is ready (Xvfb's display, the bus's address).
first_line() { local file=$1 what=$2; within 60 "$what" test -s "$file"; head -n1 "$file"; }

Xvfb -displayfd 3 -nolisten tcp -screen 0 1280x800x24 -dpi 96 3>"$work/display" 2>"$work/xvfb.log" &
started+=($!)
DISPLAY=:$(first_line "$work/display" "the start of the X server (Xvfb)")
export DISPLAY
dbus-daemon --session --nofork --print-address=3 3>"$work/bus" 2>"$work/dbus.log" &
started+=($!)
DBUS_SESSION_BUS_ADDRESS=$(first_line "$work/bus" "the start of the D-Bus daemon")
export DBUS_SESSION_BUS_ADDRESS
printf 'marquell-time-actions' | gnome-keyring-daemon --foreground --unlock --components=secrets >/dev/null 2>&1 &
started+=($!)
within 60 "the keyring's name on the bus (gnome-keyring-daemon)" owned org.freedesktop.secrets
openbox --sm-disable >/dev/null 2>&1 &
started+=($!)
within 60 "the start of openbox" xdotool search --class openbox
xfce4-panel >/dev/null 2>&1 &
started+=($!)
within 120 "xfce4-panel's system tray (org.kde.StatusNotifierWatcher on the bus)" owned org.kde.StatusNotifierWatcher
within 60 "xfce4-panel's window" xdotool search --onlyvisible --class xfce4-panel


# ---- the application, driven ----
app=""     # its process
window=""  # its sessions window
shots=""   # where this size's screenshots go
shot=0
declare -A figures  # "<sessions> <action> <round>" -> "<main ms> <shown ms> <idle ms> <to first ms> <to shown ms>"
actions=(Start New Save Clone GroupToggle DeleteAsked Delete Collapse Expand Import TabbedGroup)  # Start: round 1 alone
group_tabs=50       # the tabbed group's sessions (its folder row sorts right after "All Sessions")
declare -A tab_figures tab_intervals  # "<sessions> <round>" -> tab_timer's figures, its tabs' intervals
prefs() { echo "$XDG_CONFIG_HOME/marquell/org.marquell.Marquell.plist"; }

window_named() {  # window_named <title>: the visible window of that title, exactly
  local pattern
  pattern=$(sed 's/[][\.*^$?+(){}|]/\\&/g' <<<"$1")
  { xdotool search --onlyvisible --name "^$pattern\$" 2>/dev/null || true; } | tail -n1
}
# (A question shown as a sheet of a window is found as the active window:
# xdotool's search does not list it.)
shows() { [ -n "$(window_named "$1")" ] || [ "$(xdotool getactivewindow getwindowname 2>/dev/null)" = "$1" ]; }
gone() { ! shows "$1"; }
snap() {  # snap <name>: the whole screen, numbered in the order taken
  import -window root "$shots/$(printf '%02d' "$shot")-$1.png" 2>/dev/null || fail "the screenshot $1 could not be taken"
  shot=$((shot + 1))
}
# noted <command...>: writes the command, the step, and the active and the
# focused window's names as it is sent to $shots/input.log (what a step's
# keys reached, when it fails).
noted() {
  local active focus
  active=$(xdotool getactivewindow getwindowname 2>/dev/null) || active="(none)"
  focus=$(xdotool getwindowfocus getwindowname 2>/dev/null) || focus="(none)"
  printf '%s %s | active "%s" | focus "%s" | %s\n' "${EPOCHREALTIME}" "$step" "$active" "$focus" "$*" >>"$shots/input.log"
}
# timed <action> <round> <command...>: runs the command (the user's key or
# click) under action_timer and keeps its figures; a screenshot after it.
timed() {
  local action=$1 round=$2 perf_pid=""; shift 2
  step="$action (round $round)"
  if [ -n "${PROFILE:-}" ]; then  # the main thread's samples during the action, with their call stacks
    perf record -q -t "$app" -F 2000 --call-graph dwarf,32768 -o "$shots/r$round-$action.perf" >/dev/null 2>&1 &
    perf_pid=$!
    sleep 0.5
  fi
  noted "$@"
  figures["$sessions $action $round"]=$("$bin/bench/action_timer" "$app" "$quiet_ms" "${LIMIT_S:-120}" "$@") ||
    fail "$step: no figures (see above)"
  if [ -n "$perf_pid" ]; then kill -INT "$perf_pid"; wait "$perf_pid" || true; fi
  snap "r$round-$action"
}
# untimed <command...>: a step of the preparation, then a wait until the main thread stands still.
untimed() {
  noted "$@"
  "$@" >/dev/null 2>&1 || fail "$step: \"$*\" failed"
  "$bin/bench/action_timer" "$app" "$quiet_ms" "${LIMIT_S:-120}" true >/dev/null || fail "$step: the application did not settle"
}
expect() {  # expect <what> <command...>: the command succeeds within 30 s, or the run fails naming the step
  local what=$1; shift
  within 30 "$step: $what" "$@"
}
stored() { grep -c -F -- "<string>$1</string>" "$(prefs)" || true; }
stored_is() { [ "$(stored "$1")" = "$2" ]; }
# A point of the sessions window's content (below its menu bar) on the screen.
at() { echo $((origin_x + $1)) $((origin_y + menu_bar + $2)); }
click_at() { xdotool mousemove $(at "$1" "$2") click "${3:-1}"; }
# The list's rows (18 points high, from 43 points down): the middle of row N.
row_y() { echo $((43 + 18 * $1 + 9)); }
# focused <title...>: whether the active window has one of these titles and
# holds the keyboard's focus: where the next key goes. (The window manager
# maps a new window before it activates and focuses it; on a busy desktop
# keys sent in between reach the window under it.)
focused() {
  local active name title
  active=$(xdotool getactivewindow 2>/dev/null) || return 1
  [ "$(xdotool getwindowfocus 2>/dev/null)" = "$active" ] || return 1
  name=$(xdotool getwindowname "$active" 2>/dev/null) || return 1
  for title; do [ "$name" != "$title" ] || return 0; done
  return 1
}
# on <title...>: waits until that window takes the keys (the run fails naming
# the step when it does not); a wait is noted in input.log.
on() {
  focused "$@" && return
  noted "(waiting for \"$1\" to take the keys)"
  expect "\"$1\" active with the keyboard's focus" focused "$@"
}
copy_editor_shown() { [[ "$(xdotool getactivewindow getwindowname 2>/dev/null)" == "Editing "*" Copy" ]]; }

run_size() {
  sessions=$1
  shots=$out/$sessions
  rm -rf "$shots" "$XDG_CONFIG_HOME/marquell"
  mkdir -p "$shots"
  step="preparing $sessions sessions"
  "$bin/bench/prepare_sessions" --tabbed-group "$group_tabs" --import-sessions "$imported_sessions" "$sessions" \
    "$XDG_CONFIG_HOME" "$HOME/$import_file" ||
    fail "$step failed"

  step="the start with $sessions sessions"
  local launched settle_from cpu_from start_figures main idle
  launched=${EPOCHREALTIME/./}
  "$bin/Marquell" >"$out/marquell-$sessions.log" 2>&1 &
  app=$!
  started+=("$app")
  within 300 "$step: the sessions window (\"Marquell 3\")" shows "Marquell 3"
  window=$(window_named "Marquell 3")
  # The start: the main thread's CPU time from the process's start, and the
  # wall time from the launch, until it is idle after the window shows.
  read -r cpu_from _ <"/proc/$app/task/$app/schedstat" 2>/dev/null || fail "$step: the application has ended"
  settle_from=${EPOCHREALTIME/./}
  start_figures=$("$bin/bench/action_timer" "$app" "$quiet_ms" "${LIMIT_S:-120}" true) || fail "$step: not idle"
  read -r main _ idle _ <<<"$start_figures"
  figures["$sessions Start 1"]="$(((cpu_from + 500000) / 1000000 + main)) - $(((settle_from - launched + 500) / 1000 + idle)) - -"
  snap started
  # Where telnet is missing the application offers to install it: the user
  # closes the offer (again when a busy desktop lost the key).
  if ! command -v telnet >/dev/null && within_quietly 20 shows "Install Telnet?"; then
    local attempt
    for attempt in 1 2 3; do
      xdotool windowactivate --sync "$(window_named "Install Telnet?")" >/dev/null 2>&1 && xdotool key alt+F4
      within_quietly 5 gone "Install Telnet?" && break
    done
    expect "the offer to install telnet closed" gone "Install Telnet?"
  fi
  untimed xdotool windowactivate --sync "$window"
  expect "the tray item registered with xfce4-panel's tray" tray_item_registered
  eval "$(xdotool getwindowgeometry --shell "$window")"
  menu_bar=$((HEIGHT - 400))  # the window's content is 400 points high
  xdotool mousemove --window "$window" 0 0
  sleep 0.2
  eval "$(xdotool getmouselocation --shell | sed 's/^/mouse_/')"
  origin_x=$mouse_X origin_y=$mouse_Y

  # Each round leaves the list's first rows as it found them: "All Sessions",
  # then the prepared sessions (the imported ones sort further down).
  local r imported copy attempt editor
  for ((r = 1; r <= rounds; r++)); do
    step="round $r: the sessions window activated"
    untimed xdotool windowactivate --sync "$window"
    on "Marquell 3"
    untimed click_at 60 "$(row_y 0)"  # "All Sessions" selected: the list has the focus
    timed New "$r" xdotool key ctrl+n
    expect "the editor shown" shows "Editing Untitled"
    step="round $r: a name typed"
    on "Editing Untitled"
    untimed xdotool key ctrl+a type --delay 20 "aaa-timed"
    on "Editing aaa-timed*" "Editing aaa-timed"  # (the name typed, whole, in its title)
    timed Save "$r" xdotool key Return
    expect "the editor gone" gone "Editing Untitled"
    expect "the new session stored" stored_is "aaa-timed" 1

    # A prepared session (the second row, under the new one) cloned: the copy comes right below it.
    step="round $r: the first prepared session selected"
    on "Marquell 3"
    untimed click_at 60 "$(row_y 2)"
    timed Clone "$r" xdotool key ctrl+d
    expect "the editor shown on the copy" copy_editor_shown
    copy=$(xdotool getactivewindow getwindowname)
    copy=${copy#Editing }
    step="round $r: the copy's editor closed"
    on "Editing $copy"
    untimed xdotool key Escape
    # (Again, on the editor, when a busy desktop lost the key; not when it
    # closed meanwhile.)
    for attempt in 1 2; do
      within_quietly 5 gone "Editing $copy" && break
      editor=$(window_named "Editing $copy")
      [ -n "$editor" ] || continue
      xdotool windowactivate "$editor" >/dev/null 2>&1 || continue
      within_quietly 5 focused "Editing $copy" || continue
      untimed xdotool key Escape
    done
    expect "the copy's editor gone" gone "Editing $copy"
    expect "the copy stored" stored_is "$copy" 1

    # The copy in a group: its menu's "Groups", the first group.
    step="round $r: the copy's contextual menu, Groups, the first group"
    on "Marquell 3"
    untimed click_at 60 "$(row_y 3)" 3
    untimed xdotool key --delay 60 Down Down Down Down Down Down Right Down
    snap "r$r-group-chosen"
    timed GroupToggle "$r" xdotool key Return

    step="round $r: the copy selected"
    on "Marquell 3"
    untimed click_at 60 "$(row_y 3)"
    timed DeleteAsked "$r" xdotool key ctrl+BackSpace
    expect "the question shown" shows Marquell
    on Marquell
    timed Delete "$r" xdotool key Return
    expect "the question gone" gone Marquell
    expect "the copy no longer stored" stored_is "$copy" 0

    step="round $r: the new session deleted (untimed)"
    on "Marquell 3"
    untimed click_at 60 "$(row_y 1)"
    untimed xdotool key ctrl+BackSpace
    expect "the question shown" shows Marquell
    on Marquell
    untimed xdotool key Return
    expect "the new session no longer stored" stored_is "aaa-timed" 0

    step="round $r: the pointer on \"All Sessions\"' triangle"
    untimed xdotool mousemove $(at 10 "$(row_y 0)")
    timed Collapse "$r" xdotool click 1
    timed Expand "$r" xdotool click 1

    step="round $r: File > Import Sessions"
    imported=$(stored host-800000.example.net)
    on "Marquell 3"
    untimed click_at 20 $((-menu_bar / 2))
    untimed xdotool key --delay 80 Up Up Return  # from the bottom: Quit, Import Sessions
    expect "the file dialog shown" shows Open
    on Open
    untimed xdotool type --delay 20 "$HOME/$import_file"
    timed Import "$r" xdotool key Return
    expect "the file dialog gone" gone Open
    expect "the imported sessions stored" stored_is host-800000.example.net $((imported + 1))

    tabbed_group "$r"
  done

  step="the quit"
  xdotool windowactivate --sync "$window" key ctrl+q >/dev/null 2>&1 || true
  local limit=$((SECONDS + 60))
  while kill -0 "$app" 2>/dev/null && ((SECONDS < limit)); do sleep 0.2; done
  kill "$app" 2>/dev/null || true
  wait "$app" 2>/dev/null || true
  end_marked "$bin/Terminal"
}
# tabbed_group <round>: the tabbed group launched from its folder row, timed tab by tab.
tabbed_group() {
  local r=$1 line
  step="round $r: no Terminal running"
  untimed "$bin/bench/tab_timer" quit 30
  expect "the Terminal ended" no_terminal
  step="round $r: \"All Sessions\" collapsed, the tabbed group's folder row selected (untimed)"
  untimed xdotool windowactivate --sync "$window"
  untimed xdotool mousemove $(at 10 "$(row_y 0)") click 1
  untimed click_at 60 "$(row_y 1)"
  snap "r$r-group-selected"
  step="TabbedGroup (round $r)"
  untimed xdotool mousemove $(at 20 29)  # the Launch button
  "$bin/bench/tab_timer" watch "$app" "$group_tabs" TAB _42 "$quiet_ms" "${LIMIT_S:-120}" xdotool click 1 \
    >"$shots/r$r-tabs.txt" || fail "$step: no figures (see above)"
  line=$(sed -n 's/^figures //p' "$shots/r$r-tabs.txt")
  tab_figures["$sessions $r"]=$line
  tab_intervals["$sessions $r"]=$(sed -n 's/^intervals //p' "$shots/r$r-tabs.txt")
  local f
  read -r -a f <<<"$line"
  figures["$sessions TabbedGroup $r"]="${f[11]} ${f[1]} ${f[2]} - -"
  expect "the Terminal's window shown" shows "Echo tab $group_tabs"
  snap "r$r-tabs"
  # The first tab selected, its row scrolled back: the group's first tabs on the screen.
  untimed "$bin/bench/tab_timer" select 1
  expect "the Terminal's first tab selected" shows "$(printf "Echo tab %0${#group_tabs}d" 1)"
  snap "r$r-tabs-first"
  step="round $r: the Terminal quit, \"All Sessions\" expanded (untimed)"
  untimed "$bin/bench/tab_timer" quit 30
  expect "the Terminal's window gone" gone "Echo tab $group_tabs"
  untimed xdotool windowactivate --sync "$window"
  untimed xdotool mousemove $(at 10 "$(row_y 0)") click 1
}
no_terminal() {  # whether no Terminal of this run is running
  local dir
  for dir in /proc/[0-9]*; do
    [ "$(readlink "$dir/exe" 2>/dev/null)" = "$bin/Terminal" ] || continue
    grep -qzxF "MARQUELL_TIME_ACTIONS_RUN=$work" "$dir/environ" 2>/dev/null || continue
    grep -q '^State:[[:space:]]*Z' "$dir/status" 2>/dev/null || return 1
  done
  return 0
}
within_quietly() {  # within_quietly <seconds> <command...>: whether it succeeds within the time
  local limit=$((SECONDS + $1)); shift
  until "$@" >/dev/null 2>&1; do ((SECONDS < limit)) || return 1; sleep 0.2; done
}
tray_item_registered() {
  dbus-send --session --print-reply --dest=org.kde.StatusNotifierWatcher /StatusNotifierWatcher \
    org.freedesktop.DBus.Properties.Get string:org.kde.StatusNotifierWatcher string:RegisteredStatusNotifierItems \
    2>/dev/null | grep -q 'string "'
}

load_before=$(cut -d' ' -f1-3 /proc/loadavg)
for sessions in "${sizes[@]}"; do run_size "$sessions"; done
load_after=$(cut -d' ' -f1-3 /proc/loadavg)

# ---- the table ----
column_of() {  # column_of <sessions> <action> <field 1-3>: the rounds' figures, "a / b / c"
  local r values=() f
  for ((r = 1; r <= rounds; r++)); do
    [ -n "${figures["$1 $2 $r"]:-}" ] || continue
    read -r -a f <<<"${figures["$1 $2 $r"]}"
    values+=("${f[$(($3 - 1))]}")
  done
  local IFS=/
  echo "${values[*]}"
}
echo
echo "The sessions window's actions by hand: Marquell (build/bench, Release) on Xvfb 1280x800 with openbox and"
echo "xfce4-panel's tray, xdotool as the user; $rounds rounds; each from just before the key or click until the"
echo "main thread's CPU time stood still for $quiet_ms ms. main: its CPU time (ms) in all, the save 250 ms after"
echo "a change and an animation's frames included; to first: its CPU time until the screen's first drawing after"
echo "its work began (the first answer the user sees: a window's first picture, a folder's first frame); to"
echo "shown: its CPU time until the result was shown (an animation's last frame; the save after it not); shown:"
echo "wall ms until the screen showed the result (its last drawing in the action's first burst of work); idle:"
echo "wall ms until its last work. Load average before: $load_before, after: $load_after ($(nproc) processors)."
echo "Start: from the launch until idle after the sessions window shows, once. Import: File > Import Sessions of"
echo "a file of $imported_sessions sessions (the file dialog's Return). TabbedGroup: the click on Launch"
echo "with the tabbed group's folder row selected, until both main threads (Marquell's, the Terminal's) stood still;"
echo "main: Marquell's; shown: until every tab showed its output. Screenshots: $out/<sessions>/."
printf '%-9s %-12s %-16s %-16s %-16s %-16s %-16s\n' sessions action "main ms" "to first ms" "to shown ms" \
  "shown ms" "idle ms"
for sessions in "${sizes[@]}"; do
  for action in "${actions[@]}"; do
    printf '%-9s %-12s %-16s %-16s %-16s %-16s %-16s\n' "$sessions" "$action" "$(column_of "$sessions" "$action" 1)" \
      "$(column_of "$sessions" "$action" 4)" "$(column_of "$sessions" "$action" 5)" \
      "$(column_of "$sessions" "$action" 2)" "$(column_of "$sessions" "$action" 3)"
  done
done

echo
echo "The tabbed group of $group_tabs sessions, launched from its folder row (a click on Launch) with no Terminal running,"
echo "watched by tab_timer through the Terminal's socket: wall ms from just before the click until tab 1 (the window)"
echo "and the last tab appeared, until every tab showed its output and until both main threads' last work; a tab's"
echo "interval: from the tab before's appearance to its own (medians of tabs 2-$((group_tabs / 2)) and $((group_tabs / 2 + 1))-$group_tabs); main-thread CPU ms"
echo "until idle (the Terminal's from its start, and from tab 1 on); the watch's requests and their cost on the"
echo "Terminal's main thread (measured after the group, 200 of each kind)."
tab_names=("tab 1 (window) ms" "last tab ms" "all shown ms" "idle ms" "tab 5 interval ms" "last interval ms"
  "last / tab 5" "1st half ms" "2nd half ms" "2nd / 1st half" "Terminal main ms" "Terminal, tabs ms" "Marquell main ms"
  "requests" "requests' cost ms")
tab_fields=(12 0 1 2 3 4 5 6 7 8 9 10 11 13 14)  # their places in tab_timer's figures line
printf '%-9s %-20s %s\n' sessions figure "rounds"
for sessions in "${sizes[@]}"; do
  for i in "${!tab_names[@]}"; do
    values=()
    for ((r = 1; r <= rounds; r++)); do
      [ -n "${tab_figures["$sessions $r"]:-}" ] || continue
      read -r -a f <<<"${tab_figures["$sessions $r"]}"
      values+=("${f[${tab_fields[i]}]}")
    done
    printf '%-9s %-20s %s\n' "$sessions" "${tab_names[i]}" "$(IFS=/; echo "${values[*]}")"
  done
done
for sessions in "${sizes[@]}"; do
  for ((r = 1; r <= rounds; r++)); do
    [ -n "${tab_intervals["$sessions $r"]:-}" ] || continue
    echo "intervals (ms), $sessions sessions, round $r: ${tab_intervals["$sessions $r"]}"
  done
done
