#!/usr/bin/env bash
# The test mail servers as the other tests use them: users added while they run, mail submitted
# with AUTH over STARTTLS and TLS and fetched over IMAP, refusals of what must not pass, and
# LMTP delivery into a Maildir folder made here that Dovecot then serves.
set -euo pipefail

if [ -z "${RINGWELL_TEST_MAILSERVERS:-}" ]; then
  echo "FAIL: RINGWELL_TEST_MAILSERVERS is not set. scripts/test starts the test mail servers" \
    "(scripts/mailservers start DIR) and runs ctest with DIR/servers.env in its environment." >&2
  exit 1
fi

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Dovecot works in the Maildir made below as another user: it must reach it.
chmod 0755 "$work"

servers="$RINGWELL_TEST_MAILSERVERS_SCRIPT"
dom="$RINGWELL_TEST_MAIL_DOMAIN"
host="$RINGWELL_TEST_MAIL_HOST"
unique="$$-$RANDOM"
sender="smoke-s-$unique" recipient="smoke-r-$unique" box="smoke-m-$unique"
password() { echo "pw: $1"; }  # a blank and a colon, which the users' files must not split on

tls=(--cacert "$RINGWELL_TEST_CA_FILE")
# localhost for IMAPS, 127.0.0.1 elsewhere: both names of the certificate are checked.
imaps="imaps://localhost:$RINGWELL_TEST_IMAPS_PORT"
imaps_curl=(curl -sS "${tls[@]}" --resolve "localhost:$RINGWELL_TEST_IMAPS_PORT:127.0.0.1")

# --- users added by callers at once can each log in at once; a name is given only once
users=("$sender" "$recipient")
for i in 1 2 3 4 5 6; do users+=("smoke-p$i-$unique"); done
pids=()
for user in "${users[@]}"; do
  "$servers" adduser "$RINGWELL_TEST_MAILSERVERS" "$user" "$(password "$user")" &
  pids+=($!)
done
for pid in "${pids[@]}"; do wait "$pid" || fail "adduser called in parallel failed"; done
for user in "${users[@]}"; do
  "${imaps_curl[@]}" --user "$user:$(password "$user")" "$imaps/INBOX?ALL" >/dev/null ||
    fail "$user, just added, cannot log in"
done
if "$servers" adduser "$RINGWELL_TEST_MAILSERVERS" "$sender" other 2>"$work/err"; then
  fail "a second user named $sender was added"
fi
grep -q "user exists" "$work/err" || fail "adding a user twice said: $(cat "$work/err")"

message() { # FROM TO SUBJECT
  printf 'From: %s\r\nTo: %s\r\nSubject: %s\r\nMessage-ID: <%s@%s>\r\n\r\nbody of %s\r\n' \
    "$1" "$2" "$3" "$3" "$dom" "$3" >"$work/$3.eml"
  echo "$work/$3.eml"
}

submit() { # URL FROM TO SUBJECT [curl options...]
  local url="$1" from="$2" to="$3" subject="$4"
  shift 4
  curl -sS "${tls[@]}" --url "$url" --mail-from "$from" --mail-rcpt "$to" \
    --upload-file "$(message "$from" "$to" "$subject")" "$@"
}

# Waits (bounded) until USER's INBOX holds a message with SUBJECT; prints its number.
wait_for_subject() { # USER PASSWORD SUBJECT
  local deadline=$(( SECONDS + 30 )) found
  while :; do
    found=$("${imaps_curl[@]}" --user "$1:$2" "$imaps/INBOX?SUBJECT%20$3" | tr -d '\r')
    found=${found#\* SEARCH}
    found=${found# }
    [ -n "$found" ] && { echo "$found"; return 0; }
    [ $SECONDS -lt $deadline ] || fail "no message \"$3\" reached $1 within 30 s"
    sleep 0.2
  done
}

starttls="smtp://$host:$RINGWELL_TEST_SMTP_PORT"
implicit="smtps://$host:$RINGWELL_TEST_SMTPS_PORT"
auth=(--user "$sender:$(password "$sender")")

# --- submission refused: what | sender | recipient | curl options | server's answer
refusals=(
  "no AUTH|$sender@$dom|$recipient@$dom|--ssl-reqd|RCPT failed: 554"
  "wrong password|$sender@$dom|$recipient@$dom|--ssl-reqd --user $sender:wrong|Login denied"
  "sender not the user's own|$recipient@$dom|$recipient@$dom|--ssl-reqd AUTH|RCPT failed: 553"
  "recipient outside the test domain|$sender@$dom|someone@example.com|--ssl-reqd AUTH|RCPT failed: 554"
  "no STARTTLS|$sender@$dom|$recipient@$dom|AUTH|MAIL failed: 530"
)
n=0
for row in "${refusals[@]}"; do
  IFS='|' read -r what from to options answer <<<"$row"
  n=$((n + 1))
  args=()
  for o in $options; do
    if [ "$o" = AUTH ]; then args+=("${auth[@]}"); else args+=("$o"); fi
  done
  if submit "$starttls" "$from" "$to" "refused-$n-$unique" "${args[@]}" 2>"$work/err"; then
    fail "submission accepted ($what)"
  fi
  grep -qF "$answer" "$work/err" || fail "submission ($what): expected \"$answer\", got: $(cat "$work/err")"
done

# --- submission accepted over STARTTLS and over implicit TLS, fetched over IMAPS and IMAP+STARTTLS
submit "$starttls" "$sender@$dom" "$recipient@$dom" "starttls-$unique" --ssl-reqd "${auth[@]}" ||
  fail "submission over STARTTLS"
submit "$implicit" "$sender@$dom" "$recipient@$dom" "implicit-$unique" "${auth[@]}" ||
  fail "submission over implicit TLS"
for subject in "starttls-$unique" "implicit-$unique"; do
  num=$(wait_for_subject "$recipient" "$(password "$recipient")" "$subject")
  [[ "$num" =~ ^[0-9]+$ ]] || fail "\"$subject\" found more than once: $num"
  "${imaps_curl[@]}" --user "$recipient:$(password "$recipient")" "$imaps/INBOX;MAILINDEX=$num" >"$work/fetched"
  grep -q "^From: $sender@$dom" "$work/fetched" && grep -q "^body of $subject" "$work/fetched" ||
    fail "\"$subject\" fetched over IMAPS is not the message sent: $(cat "$work/fetched")"
done
curl -sS "${tls[@]}" --ssl-reqd --user "$recipient@$dom:$(password "$recipient")" \
  "imap://$host:$RINGWELL_TEST_IMAP_PORT/INBOX;MAILINDEX=$num" >"$work/fetched" || fail "fetch over IMAP with STARTTLS"
grep -q "^body of implicit-$unique" "$work/fetched" || fail "fetch over IMAP with STARTTLS gave: $(cat "$work/fetched")"
# None of the refused submissions arrived after all.
for ((i = 1; i <= n; i++)); do
  found=$("${imaps_curl[@]}" --user "$recipient:$(password "$recipient")" "$imaps/INBOX?SUBJECT%20refused-$i-$unique" | tr -d '\r')
  [ "$found" = "* SEARCH" ] || fail "refused submission $i was delivered: $found"
done

# --- LMTP into a Maildir made here, which Dovecot then serves as that user's INBOX
maildir="$work/postoffice/$box"
mkdir -p "$maildir"/{tmp,new,cur}
chmod 0755 "$work/postoffice"
"$servers" adduser "$RINGWELL_TEST_MAILSERVERS" "$box" "$(password "$box")" "$maildir"

lmtp_host=${RINGWELL_TEST_LMTP%:*} lmtp_port=${RINGWELL_TEST_LMTP##*:}
exec 3<>"/dev/tcp/$lmtp_host/$lmtp_port" || fail "no LMTP server at $RINGWELL_TEST_LMTP"
expect() { # CODE: reads one reply, continuation lines included
  local line
  while IFS= read -r -t 10 line <&3; do
    line=${line%$'\r'}
    [[ "$line" == "$1-"* ]] && continue
    [[ "$line" == "$1 "* ]] && return 0
    fail "LMTP: expected $1, got: $line"
  done
  fail "LMTP: no reply (expected $1)"
}
say() { printf '%s\r\n' "$1" >&3; }
expect 220
say "LHLO localhost"; expect 250
say "MAIL FROM:<$sender@$dom>"; expect 250
say "RCPT TO:<$box@$dom>"; expect 250
say "DATA"; expect 354
tr -d '\r' <"$(message "$sender@$dom" "$box@$dom" "lmtp-$unique")" | while IFS= read -r line; do say "$line"; done
say "."; expect 250
say "QUIT"; expect 221
exec 3<&-

delivered=("$maildir"/new/*)
[ ${#delivered[@]} -eq 1 ] && [ -f "${delivered[0]}" ] || fail "LMTP delivery: new/ holds ${delivered[*]}"
grep -q "^body of lmtp-$unique" "${delivered[0]}" || fail "LMTP delivery wrote: $(cat "${delivered[0]}")"

# A message written straight into new/, as the post office delivers, is served as well.
printf 'From: %s\r\nSubject: dropped-%s\r\n\r\nwritten into new/\r\n' "$sender@$dom" "$unique" \
  >"$maildir/tmp/dropped"
mv "$maildir/tmp/dropped" "$maildir/new/1.M1P$$.smoke"
num=$(wait_for_subject "$box" "$(password "$box")" "dropped-$unique")
"${imaps_curl[@]}" --user "$box:$(password "$box")" "$imaps/INBOX;MAILINDEX=$num" | grep -q "^written into new/" ||
  fail "the message written into new/ was not fetched over IMAP"
left=$(cd "$maildir" && echo *)
[ "$left" = "cur new tmp" ] || fail "Dovecot left files of its own in the served folder: $left"

