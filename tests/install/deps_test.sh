#!/usr/bin/env bash
# scripts/deps.sh against a stand-in package manager (dpkg-query, apt-get and
# sudo first on the PATH, recording what they are asked): a package in any
# installed state (installed, triggers pending or awaited, held) counts as
# installed and nothing is installed; one unpacked, half-configured, with
# only its configuration files left, or unknown is installed, alone; the
# package lists' lock, held for a while by another program, is waited for,
# and apt-get is asked to wait for the package manager's lock; a lock held
# for longer than the wait fails with apt's message.
# deps_test.sh <source folder>
set -euo pipefail
source_root=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
bin=$work/bin
mkdir -p "$bin"

# dpkg-query -W -f='${Package} ${db:Status-Status}\n' NAME...: each name's
# state from states.txt ("name state"; "*" for every other name), a name in
# state "unknown" not known at all (as dpkg-query: a message and status 1).
cat > "$bin/dpkg-query" <<'STANDIN'
#!/usr/bin/env bash
status=0
for name in "${@:3}"; do
  state=$(awk -v n="$name" '$1 == n { print $2; exit }' "$STANDINS/states.txt")
  [ -n "$state" ] || state=$(awk '$1 == "*" { print $2; exit }' "$STANDINS/states.txt")
  if [ "$state" = unknown ]; then
    echo "dpkg-query: no packages found matching $name" >&2; status=1
  else
    echo "$name $state"
  fi
done
exit $status
STANDIN
# apt-get: records its arguments and DEBIAN_FRONTEND; "update" fails on the
# lists' lock as many times as lists-locked.txt says.
cat > "$bin/apt-get" <<'STANDIN'
#!/usr/bin/env bash
echo "DEBIAN_FRONTEND=${DEBIAN_FRONTEND:-} $*" >> "$STANDINS/apt-get.log"
if [[ " $* " == *" update "* ]]; then
  locked=$(cat "$STANDINS/lists-locked.txt" 2>/dev/null || echo 0)
  if ((locked > 0)); then
    echo $((locked - 1)) > "$STANDINS/lists-locked.txt"
    echo "E: Could not get lock /var/lib/apt/lists/lock. It is held by process 4242 (apt-get)" >&2
    echo "E: Unable to lock directory /var/lib/apt/lists/" >&2
    exit 100
  fi
fi
exit 0
STANDIN
printf '#!/usr/bin/env bash\nexec "$@"\n' > "$bin/sudo"
chmod +x "$bin"/*
export STANDINS=$work

fail=0
deps() { PATH="$bin:$PATH" "$source_root/scripts/deps.sh" "$@" > "$work/said.txt" 2>&1; }
calls() { cat "$work/apt-get.log" 2>/dev/null || true; }
expect() { # expect <what> <condition...>
  local what=$1; shift
  if ! "$@"; then
    echo "FAILED: $what"; echo "  apt-get was asked:"; calls | sed 's/^/    /'; echo "  deps.sh said:"
    sed 's/^/    /' "$work/said.txt"; fail=1
  fi
}
fresh() { rm -f "$work/apt-get.log" "$work/lists-locked.txt"; printf '%s\n' "$@" > "$work/states.txt"; }

# Every installed state: nothing to install, apt is not asked.
for state in installed triggers-pending triggers-awaited; do
  fresh "* $state"
  expect "with every package $state, deps.sh ends well" deps
  expect "with every package $state, apt-get is not asked" test ! -s "$work/apt-get.log"
  expect "with every package $state, --missing lists none" deps --missing
  expect "with every package $state, --missing lists none" test ! -s "$work/said.txt"
done

# Some not (fully) installed: those alone, after the lists are updated, and
# apt-get waits for the package manager's lock.
fresh "* triggers-pending" "cmake unpacked" "ccache half-configured" "lintian config-files" "xvfb unknown" \
  "openbox not-installed"
expect "deps.sh --missing lists the packages not installed" deps --missing
expect "deps.sh --missing lists the packages not installed" \
  test "$(sort "$work/said.txt" | tr '\n' ' ')" = "ccache cmake lintian openbox xvfb "
expect "deps.sh --missing installs nothing" test ! -s "$work/apt-get.log"
expect "deps.sh installs what is missing" deps
expect "the lists are updated first" grep -q '^DEBIAN_FRONTEND=noninteractive -o DPkg::Lock::Timeout=900 update' \
  "$work/apt-get.log"
install=$(grep ' install ' "$work/apt-get.log" | head -1)
for name in cmake ccache lintian xvfb openbox; do
  expect "$name is installed" grep -q " $name\( \|$\)" <<<"$install"
done
expect "only what is missing is installed" test "$(wc -w <<<"${install#* install }")" -eq $((3 + 5))
expect "apt-get waits for the package manager's lock, without questions" \
  grep -q '^DEBIAN_FRONTEND=noninteractive -o DPkg::Lock::Timeout=900 install -y ' <<<"$install"
# --app: the application's packages alone.
fresh "* installed" "cmake triggers-awaited" "lintian unpacked" "g++ half-installed"
expect "deps.sh --app --missing lists the application's packages alone" deps --app --missing
expect "deps.sh --app --missing lists the application's packages alone" test "$(cat "$work/said.txt")" = "g++"

# The package lists' lock held a while by another program: waited for.
fresh "* installed" "cmake unpacked"
echo 2 > "$work/lists-locked.txt"
expect "deps.sh waits for the package lists' lock" deps
expect "the update is tried until the lock is free" test "$(grep -c ' update ' "$work/apt-get.log")" -eq 3
expect "then the package is installed" grep -q ' install .* cmake$' "$work/apt-get.log"
# Held for longer than the wait: apt's message, and a failure.
fresh "* installed" "cmake unpacked"
echo 1000 > "$work/lists-locked.txt"
expect "a lock held past the wait fails" eval '! MARQUELL_APT_LOCK_WAIT=3 deps'
expect "a lock held past the wait says so" grep -q 'Could not get lock /var/lib/apt/lists/lock' "$work/said.txt"
expect "nothing is installed past a failed update" eval '! grep -q " install " "$work/apt-get.log"'
exit $fail
