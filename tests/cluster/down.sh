#!/bin/sh
# down.sh STATE_DIR: stops the daemons up.sh STATE_DIR started, through
# their pid files, each only if the pid still runs the program it was
# started as; waits for them to end.
set -u
[ $# = 1 ] || { echo "usage: $0 STATE_DIR" >&2; exit 2; }
state=$1
status=0
stop() {  # pid-file program
  [ -f "$1" ] || return 0
  pid=$(cat "$1")
  case $pid in ''|*[!0-9]*) echo "$0: $1 holds no pid" >&2; status=1; return ;; esac
  name=$(cat "/proc/$pid/comm" 2>/dev/null) || return 0   # already gone
  if [ "$name" != "$2" ]; then
    echo "$0: pid $pid of $1 is now '$name', not $2: left alone" >&2
    return
  fi
  kill "$pid"
  i=0
  while [ -d "/proc/$pid" ] && [ "$(cat "/proc/$pid/comm" 2>/dev/null)" = "$2" ]; do
    i=$((i + 1))
    if [ $i -ge 100 ]; then
      echo "$0: $2 (pid $pid) still runs 10 s after SIGTERM; killing it" >&2
      kill -9 "$pid" 2>/dev/null
      break
    fi
    sleep 0.1
  done
}
# slurmd first, so that it does not wait for a controller that is gone.
stop "$state/slurmd.pid" slurmd
stop "$state/slurmctld.pid" slurmctld
stop "$state/munge/munged.pid" munged
exit $status
