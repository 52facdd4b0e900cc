#!/bin/sh
# Snakemake's question "is SLURM job $1 done?", answered running, success or
# failed.  squeue knows the jobs still queued, sacct the ones that have left.
# A job neither knows yet is taken as just submitted; without accounting
# (sacct failing) a job gone from the queue counts as done, and Snakemake
# then checks that its outputs are there.
id=${1%%;*}
state=$(squeue -h -j "$id" -o %T 2>/dev/null | head -n 1)
if [ -z "$state" ]; then
  if acct=$(sacct -j "$id" -X -n -P -o State 2>/dev/null); then
    state=$(printf '%s\n' "$acct" | head -n 1)
  else
    state=COMPLETED
  fi
fi
case ${state%% *} in
  COMPLETED) echo success ;;
  ""|PENDING|CONFIGURING|RUNNING|COMPLETING|REQUEUED|RESIZING|SUSPENDED|STAGE_OUT|SIGNALING) echo running ;;
  *) echo failed ;;
esac
