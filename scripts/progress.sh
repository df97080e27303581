# Sourced: keeps a long step from being silent. No step of `make test` or `make demo` goes more than
# a minute without a line: what runs long says every KIV_PROGRESS_EVERY seconds (default 30) that it
# still runs, and how long it has.

# kiv_progress [--log FILE] WHAT COMMAND [ARG...]: runs COMMAND, and while it runs prints
# "  ... WHAT: N s" every KIV_PROGRESS_EVERY seconds, followed by what the function named in
# KIV_PROGRESS_NOTE prints, if one is named. COMMAND's output comes as it is written, or is appended
# to FILE (its input is then empty). Returns COMMAND's status. (Redirect COMMAND's output with --log,
# not around the call: that would take the progress lines too.)
kiv_progress() {
  local log=""
  if [ "$1" = --log ]; then
    log=$2
    shift 2
  fi
  local what=$1
  shift
  local every=${KIV_PROGRESS_EVERY:-30} note=${KIV_PROGRESS_NOTE:-}
  local caller=$BASHPID
  (
    # The caller's -e and pipefail must not end the loop when a note has nothing to say.
    set +e +o pipefail
    # The time said is the loop's own: the periods it has waited. The shell's SECONDS ticks with the
    # clock's whole seconds, so a difference of two readings is a second off now and then (a period
    # just past a second's turn), more often on a loaded machine; the periods are not.
    waited=0
    # The sleep holds none of the caller's descriptors: killed with the loop, it leaves no pipe open.
    # The loop also ends when its caller is gone (killed before it could stop the loop).
    while sleep "$every" </dev/null >/dev/null 2>&1 && kill -0 "$caller" 2>/dev/null; do
      waited=$((waited + every))
      line="  ... $what: $waited s"
      if [ -n "$note" ]; then
        said=$("$note" 2>/dev/null)
        [ -z "$said" ] || line="$line; $said"
      fi
      echo "$line"
    done
  ) &
  local ticker=$! status=0
  if [ -n "$log" ]; then
    "$@" </dev/null >>"$log" 2>&1 || status=$?
  else
    "$@" || status=$?
  fi
  kill "$ticker" 2>/dev/null || true
  wait "$ticker" 2>/dev/null || true
  return $status
}

# COMMAND | kiv_watch WHAT: passes the lines through, and says "  ... WHAT: nothing new for N s (M s
# in all)" whenever no line came for KIV_PROGRESS_EVERY seconds.
kiv_watch() {
  # The silence is counted in periods waited, as kiv_progress counts; the time in all is the clock's.
  local what=$1 every=${KIV_PROGRESS_EVERY:-30} start=$SECONDS quiet=0 line="" part status
  while :; do
    if IFS= read -r -t "$every" part; then
      printf '%s\n' "$line$part"
      line=""
      quiet=0
    else
      status=$?
      if [ "$status" -le 128 ]; then        # end of input
        [ -z "$line$part" ] || printf '%s\n' "$line$part"
        return 0
      fi
      line="$line$part"                     # a line still being written
      quiet=$((quiet + every))
      echo "  ... $what: nothing new for $quiet s ($((SECONDS - start)) s in all)"
    fi
  done
}
