#!/usr/bin/env bash
# The commit-msg hook, on messages it must let through and messages it must refuse.
set -u
hook="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
long="$(printf 'x%.0s' {1..73})"
seventytwo="$(printf 'x%.0s' {1..72})"
failures=0
check() {  # check <want: pass|refuse> <what it shows> <message>
  printf '%s' "$3" > "$work/message"
  if "$hook" "$work/message" 2>/dev/null; then got=pass; else got=refuse; fi
  if [ "$got" != "$1" ]; then
    echo "FAIL: $2: the hook said $got, expected $1"
    failures=$((failures + 1))
  fi
}
check pass "a subject alone" $'Drop a function nothing calls\n'
check pass "a subject and a wrapped body" $'Drop a function nothing calls\n\nIt had no caller in the\nprogram or the tests.\n'
check pass "a subject of exactly 72 characters" "$seventytwo"$'\n'
check pass "a long address alone on a body line" $'Subject\n\nhttps://example.org/'"$long"$'\n'
check pass "git's comments and what follows the scissors line" \
  $'Subject\n\n# '"$long"$' with words\n# ------------------------ >8 ------------------------\ndiff '"$long"$' a b\n'
check pass "a merge message with its conflict list" $'Merge branch \'main\' into i25-house\n\n# Conflicts:\n#\tscripts/test\n'
check refuse "a subject of 73 characters" "$long"$'\n'
check refuse "an empty message" $'\n\n'
check refuse "only comments" $'# Please enter the commit message\n'
check refuse "a body right under the subject" $'Subject\nbody on the second line\n'
check refuse "a body line of words over 72 characters" $'Subject\n\nwords '"$long"$'\n'
[ "$failures" = 0 ] && echo "commit-msg: all cases as expected"
exit $((failures > 0))
