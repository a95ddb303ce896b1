#!/usr/bin/env bash
# scripts/setup and scripts/run against stand-ins for the system's tools (dpkg-query, id, sudo, apt-get,
# xvfb-run), so that no package is installed and no display is started: what they would run, what
# they say, and how they end.
set -uo pipefail

scripts="$(cd "$(dirname "$0")/../../scripts" && pwd)"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
passed=0

check() { # description, then a command that must succeed
  local what=$1
  shift
  if "$@"; then
    passed=$((passed + 1))
  else
    failures=$((failures + 1))
    echo "FAILED: $case_name: $what"
    echo "--- output:"
    cat "$work/out"
    echo "--- tool log:"
    cat "$work/log" 2>/dev/null
    echo "---"
  fi
}
contains() { grep -qF -- "$2" "$1"; }
lacks() { ! grep -qF -- "$2" "$1"; }

# A bin folder with only the tools the scripts may use: the real ones below and the stand-ins.
make_bin() { # with_sudo (yes/no)
  rm -rf "$work/bin" "$work/log" "$work/update_tries"
  mkdir -p "$work/bin"
  for tool in bash sh env grep cat find head dirname printf; do
    ln -s "$(type -P "$tool")" "$work/bin/$tool"
  done
  cat > "$work/bin/dpkg-query" <<'STUB'
#!/bin/sh
for package; do :; done # the last argument
for p in $STUB_MISSING; do
  [ "$p" = "$package" ] && { printf 'unknown ok not-installed'; exit 0; }
done
printf 'install ok installed'
STUB
  cat > "$work/bin/id" <<'STUB'
#!/bin/sh
echo "$STUB_UID"
STUB
  cat > "$work/bin/apt-get" <<'STUB'
#!/bin/sh
echo "apt-get $*" >> "$STUB_LOG"
case " $* " in
  *" update "*)
    tries=$(cat "$STUB_TRIES" 2>/dev/null || echo 0)
    echo $((tries + 1)) > "$STUB_TRIES"
    if [ "$tries" -lt "${STUB_LOCKED_UPDATES:-0}" ]; then
      echo "E: Could not get lock /var/lib/apt/lists/lock. It is held by process 1 (apt-get)" >&2
      exit 100
    fi
    if [ -n "${STUB_UPDATE_ERROR:-}" ]; then echo "E: $STUB_UPDATE_ERROR" >&2; exit 100; fi ;;
  *" check "*)
    if [ "${STUB_DPKG_HELD:-no}" = yes ]; then
      echo "E: Could not get lock /var/lib/dpkg/lock-frontend. It is held by process 1 (unattended-upgr)" >&2
      echo "E: Unable to acquire the dpkg frontend lock (/var/lib/dpkg/lock-frontend), is another process using it?" >&2
      exit 100
    fi ;;
  *" install "*)
    echo "(apt-get installs)" ;;
esac
exit 0
STUB
  cat > "$work/bin/sleep" <<'STUB'
#!/bin/sh
exit 0
STUB
  if [ "$1" = yes ]; then
    cat > "$work/bin/sudo" <<'STUB'
#!/bin/sh
echo "sudo $*" >> "$STUB_LOG"
exec "$@"
STUB
  fi
  chmod +x "$work/bin/dpkg-query" "$work/bin/id" "$work/bin/apt-get" "$work/bin/sleep"
  if [ "$1" = yes ]; then chmod +x "$work/bin/sudo"; fi
}

run_setup() { # uid, missing packages
  env -i PATH="$work/bin" STUB_UID="$1" STUB_MISSING="$2" STUB_LOG="$work/log" STUB_TRIES="$work/update_tries" \
    STUB_LOCKED_UPDATES="${locked_updates:-0}" STUB_UPDATE_ERROR="${update_error:-}" STUB_DPKG_HELD="${dpkg_held:-no}" \
    "$work/bin/bash" "$scripts/setup" > "$work/out" 2>&1
  status=$?
  touch "$work/log"
}

case_name="not root, no sudo"
make_bin no
run_setup 1000 "xvfb fonts-dejavu-extra"
check "exits with an error" test "$status" -ne 0
check "names the missing packages" contains "$work/out" "missing: xvfb fonts-dejavu-extra"
check "says that sudo is missing" contains "$work/out" "no sudo"
check "gives the command to run as root" contains "$work/out" "apt-get install -y --no-install-recommends xvfb fonts-dejavu-extra"
check "runs no apt-get" lacks "$work/log" "apt-get"

case_name="root"
make_bin no
run_setup 0 "xvfb"
check "succeeds" test "$status" -eq 0
check "updates, waiting for the lock" contains "$work/log" "apt-get -o DPkg::Lock::Timeout=600 update"
check "installs the missing package, waiting for the lock" \
  contains "$work/log" "apt-get -o DPkg::Lock::Timeout=600 install -y -qq --no-install-recommends xvfb"
check "installs only the missing package" lacks "$work/log" "cmake"
check "says nothing of waiting when nothing holds the package manager" lacks "$work/out" "Waiting"

case_name="not root, with sudo"
make_bin yes
run_setup 1000 "cmake"
check "succeeds" test "$status" -eq 0
check "updates through sudo" contains "$work/log" "sudo env LC_ALL=C apt-get -o DPkg::Lock::Timeout=600 update"
check "installs through sudo" contains "$work/log" "sudo env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 install"

case_name="root, everything present"
make_bin no
run_setup 0 ""
check "succeeds" test "$status" -eq 0
check "runs no apt-get" lacks "$work/log" "apt-get"

case_name="package lists locked by another update"
make_bin no
locked_updates=2 run_setup 0 "xvfb"
check "succeeds" test "$status" -eq 0
check "tries the update until the lock is free" test "$(grep -c ' update' "$work/log")" -eq 3
check "says why it waits" contains "$work/out" "Waiting for the package lists"
check "says for how long at most" contains "$work/out" "at most 10 minutes"
check "says it once" test "$(grep -c 'Waiting for the package lists' "$work/out")" -eq 1
check "then installs" contains "$work/log" "install -y -qq --no-install-recommends xvfb"

case_name="package manager held by another program"
make_bin no
dpkg_held=yes run_setup 0 "xvfb"
check "succeeds" test "$status" -eq 0
check "says that it waits for another program" \
  contains "$work/out" "Waiting for another program to finish with the package manager"
check "says for how long at most" contains "$work/out" "at most 10 minutes"
said_at=$(grep -n "Waiting for another program" "$work/out" | cut -d: -f1)
installed_at=$(grep -n "(apt-get installs)" "$work/out" | cut -d: -f1)
check "says it before the install waits" test "${said_at:-99}" -lt "${installed_at:-0}"
check "then installs, waiting for the lock" \
  contains "$work/log" "apt-get -o DPkg::Lock::Timeout=600 install -y -qq --no-install-recommends xvfb"

case_name="update fails for another reason"
make_bin no
update_error="Failed to fetch" run_setup 0 "xvfb"
check "exits with an error" test "$status" -ne 0
check "tries once" test "$(grep -c ' update' "$work/log")" -eq 1
check "shows apt-get's error" contains "$work/out" "E: Failed to fetch"
check "installs nothing" lacks "$work/log" "install"
# scripts/run without a display: a copy of the script beside a stand-in build step and program.
case_name="run without a display"
make_bin no

repo="$work/repo"
mkdir -p "$repo/scripts" "$repo/build/plugin/Vexolin_artefacts/Release/Standalone"
cp "$scripts/run" "$repo/scripts/run"
printf '#!/bin/sh\nexit 0\n' > "$repo/scripts/build"
printf '#!/bin/sh\necho "program started on $DISPLAY"\n' > "$repo/build/plugin/Vexolin_artefacts/Release/Standalone/Vexolin"
cat > "$work/bin/xvfb-run" <<'STUB'
#!/bin/sh
# Skips the options, then runs the command on display 57 as the real one would.
while [ $# -gt 0 ]; do
  case "$1" in
    -a) shift ;;
    -s|-n) shift 2 ;;
    *) break ;;
  esac
done
DISPLAY=:57 XAUTHORITY=/tmp/xvfb-run.test/Xauthority exec "$@"
STUB
printf '#!/bin/sh\nexit 0\n' > "$work/bin/xprop"
chmod +x "$work/bin/xvfb-run" "$work/bin/xprop" "$repo/scripts"/* "$repo/build/plugin/Vexolin_artefacts/Release/Standalone/Vexolin"
env -i PATH="$work/bin" "$work/bin/bash" "$repo/scripts/run" > "$work/out" 2>&1
status=$?
: > "$work/log"
check "succeeds" test "$status" -eq 0
check "says which virtual display" contains "$work/out" "Virtual display: :57"
check "says which authority file" contains "$work/out" "/tmp/xvfb-run.test/Xauthority"
check "starts the program on it" contains "$work/out" "program started on :57"

echo "$passed passed, $failures failed"
[ "$failures" -eq 0 ]
