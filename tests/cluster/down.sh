#!/bin/sh
# down.sh STATE_DIR: cancels the jobs still in that SLURM, then stops the
# daemons up.sh STATE_DIR started, through their pid files, each only if the
# pid still runs the program it was started as; waits for them to end.
set -u
[ $# = 1 ] || { echo "usage: $0 STATE_DIR" >&2; exit 2; }
state=$(cd "$1" 2>/dev/null && pwd) || state=$1
status=0
alive() {  # pid program: the pid runs the program (a zombie has ended)
  [ "$(cat "/proc/$1/comm" 2>/dev/null)" = "$2" ] &&
    ! sed 's/.*) //' "/proc/$1/stat" 2>/dev/null | grep -q '^Z'
}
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
  while alive "$pid" "$2"; do
    i=$((i + 1))
    if [ $i -ge 100 ]; then
      echo "$0: $2 (pid $pid) still runs 10 s after SIGTERM; killing it" >&2
      kill -9 "$pid" 2>/dev/null
      break
    fi
    sleep 0.1
  done
}
# A job left running would outlive slurmd (slurmstepd runs on its own).
if [ -f "$state/slurm.conf" ] && [ -f "$state/slurmctld.pid" ] &&
   alive "$(cat "$state/slurmctld.pid")" slurmctld; then
  export SLURM_CONF="$state/slurm.conf"
  jobs=$(squeue -h -o %i 2>/dev/null || true)
  if [ -n "$jobs" ]; then
    # shellcheck disable=SC2086 # one word per job id
    scancel $jobs 2>/dev/null || true
    i=0
    while [ -n "$(squeue -h -o %i 2>/dev/null)" ] && [ $i -lt 100 ]; do sleep 0.1; i=$((i + 1)); done
  fi
fi
# A job's process whose parent died before it may escape the cancel
# (proctrack/linuxproc follows parents): what still runs with this SLURM's
# configuration and a job id in its environment is such a process.
job_processes() {
  for env in /proc/[0-9]*/environ; do
    pid=${env#/proc/}
    pid=${pid%/environ}
    [ "$pid" != $$ ] || continue
    vars=$( { tr '\0' '\n' < "$env"; } 2>/dev/null) || continue
    case $vars in *"SLURM_CONF=$state/slurm.conf"*) ;; *) continue ;; esac
    case $vars in *SLURM_JOB_ID=*) echo "$pid" ;; esac
  done
}
left=$(job_processes)
if [ -n "$left" ]; then
  echo "$0: ending job processes left by the cancel: $(echo $left)" >&2
  # shellcheck disable=SC2086 # one word per pid
  kill $left 2>/dev/null
  sleep 2
  left=$(job_processes)
  # shellcheck disable=SC2086
  [ -z "$left" ] || kill -9 $left 2>/dev/null
fi
# slurmd first, so that it does not wait for a controller that is gone.
stop "$state/slurmd.pid" slurmd
stop "$state/slurmctld.pid" slurmctld
stop "$state/munge/munged.pid" munged
exit $status
