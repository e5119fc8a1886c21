#!/usr/bin/env bash
# The test library ends what it starts: a program that does not end when a test expects it to
# fails that test with its name, and its whole session (children included) is ended with it.
set -uo pipefail
source "$(dirname "$0")/vx.sh"

fail() { echo "FAIL: $*" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1

# A test whose program (a shell with a child of its own) never ends: vx_expect_exit fails,
# naming it, and the library's cleanup ends both.
(
  vx_init
  vx_start sh -c 'sleep 1000 & echo $! > child; wait'
  vx_wait 10 "the child started" test -s child
  echo "$vx_pid" > leader
  vx_expect_exit 0 1
) 2> failure.txt && fail "the test of a program that never ends passed"
grep -q "no end of the program (sh -c sleep 1000 .*, pid $(cat leader)) within 1 s" failure.txt ||
  fail "the failure does not name the program: $(cat failure.txt)"
# A killed child waits as a zombie until the system reaps it: only a live one is left over.
for pid in $(cat leader child); do
  if ps -o stat= -p "$pid" | grep -q '^[^Z]'; then
    kill -9 "$pid"
    fail "process $pid ($(tr '\0' ' ' < "/proc/$pid/cmdline" 2> /dev/null)) outlived its test"
  fi
done

# A program that ends with the expected code passes, and leaves nothing.
(
  vx_init
  vx_start sh -c 'exit 3'
  vx_expect_exit 3 10
) || fail "a program ending with the expected code failed its test"
echo "PASS"
