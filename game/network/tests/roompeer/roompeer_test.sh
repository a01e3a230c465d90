#!/usr/bin/env bash
# Two and more room machines in separate processes over loopback UDP: a host, a client that plays and
# leaves, a client killed with SIGKILL, and a client that outlives its killed host.
set -u
peer="$1"
base=$((30000 + ($$ % 1000) * 16))
dir="$(mktemp -d)"
trap 'kill -9 $host $b2 $b3 2>/dev/null; rm -rf "$dir"' EXIT
host=""; b2=""; b3=""
fail() { echo "FAIL: $*"; for f in "$dir"/*.log; do echo "== $f"; cat "$f"; done; exit 1; }
wait_for() {  # file pattern tenths
  for ((i = 0; i < $3; ++i)); do grep -q -- "$2" "$1" 2>/dev/null && return 0; sleep 0.1; done
  return 1
}
frame_of() { grep -- "$2" "$1" | head -1 | sed 's/^f\([0-9]*\).*/\1/'; }

"$peer" --host --base "$base" --seconds 30 >"$dir/host.log" 2>&1 & host=$!
wait_for "$dir/host.log" "lobby " 50 || fail "the host opened no lobby"

timeout 25 "$peer" --join --match --leave --base "$base" --seconds 20 >"$dir/b1.log" 2>&1 || fail "the first client failed"
for line in "connected players 2" "user pong" "match started" "match removed" "left"; do
  grep -q -- "$line" "$dir/b1.log" || fail "the first client never saw '$line'"
done
wait_for "$dir/host.log" "player removed 2" 20 || fail "the host kept the client that left"
change=$(frame_of "$dir/host.log" "lobby change 2")
removed=$(frame_of "$dir/host.log" "player removed 2")
[ -n "$change" ] && [ $((removed - change)) -le 1 ] || fail "removal $removed came later than one update after the lobby change $change"

"$peer" --join --base "$base" --seconds 25 >"$dir/b2.log" 2>&1 & b2=$!
wait_for "$dir/b2.log" "connected players 2" 100 || fail "the second client never connected"
kill -9 "$b2"; killed=$(date +%s.%N)
wait_for "$dir/host.log" "player removed 3" 60 || fail "the host kept the killed client"
took=$(echo "$(date +%s.%N) - $killed" | bc)
(( $(echo "$took < 5.5" | bc) )) || fail "the killed client was removed after $took s"

"$peer" --join --base "$base" --seconds 25 >"$dir/b3.log" 2>&1 & b3=$!
wait_for "$dir/b3.log" "connected players 2" 100 || fail "the third client never connected"
kill -9 "$host"
wait "$b3" || fail "the third client failed"
grep -q -- "closed 9" "$dir/b3.log" || fail "the third client did not close with 9"
echo "room peers: ok (killed client removed after ${took} s)"
