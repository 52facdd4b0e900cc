#!/bin/sh
# up.sh STATE_DIR: a one-node SLURM on this machine, for the cluster test.
# munged (as user munge), slurmctld and slurmd are started directly, without
# systemd; configuration, state, spool, logs, sockets and pid files all live
# in STATE_DIR, which must be empty or missing.  Waits until sinfo shows the
# node idle.  Client commands then need SLURM_CONF=STATE_DIR/slurm.conf
# (also written to STATE_DIR/env).  Must run as root; down.sh STATE_DIR stops
# exactly the daemons started here.
# Ports: SLURM_TEST_PORT (slurmctld) and SLURM_TEST_PORT+1 (slurmd); by
# default the first pair from 6817, 6827, ... 6907 where neither is in use,
# so that a second test SLURM on the machine does not meet this one.
set -eu
[ $# = 1 ] || { echo "usage: $0 STATE_DIR" >&2; exit 2; }
[ "$(id -u)" = 0 ] || { echo "$0: must run as root (munged runs as user munge, slurmd as root)" >&2; exit 1; }
for tool in munged slurmctld slurmd sinfo setpriv; do
  command -v "$tool" >/dev/null 2>&1 ||
    { echo "$0: $tool is not installed (Debian packages munge, slurmctld, slurmd, slurm-client)" >&2; exit 1; }
done
id munge >/dev/null 2>&1 || { echo "$0: no user munge (Debian package munge)" >&2; exit 1; }

mkdir -p "$1"
state=$(cd "$1" && pwd)
[ -z "$(ls -A "$state")" ] || { echo "$0: $state is not empty" >&2; exit 1; }
# munged, running as munge, must reach its own folder below this one.
chmod 755 "$state"
in_use() {  # port: something listens on it (ss missing: taken as free)
  command -v ss >/dev/null 2>&1 && [ -n "$(ss -Hltn "sport = :$1" 2>/dev/null)" ]
}
port=${SLURM_TEST_PORT:-}
if [ -z "$port" ]; then
  port=6817
  while in_use "$port" || in_use $((port + 1)); do
    port=$((port + 10))
    [ "$port" -le 6907 ] || { echo "$0: ports 6817 to 6908 all in use" >&2; exit 1; }
  done
fi

# ---- munge: its own key, socket, pid, log and seed ----
mkdir -p "$state/munge"
chown munge:munge "$state/munge"
# clients reach the socket in it
chmod 755 "$state/munge"
key=$state/munge/munge.key
if [ ! -f "$key" ]; then
  dd if=/dev/urandom of="$key" bs=1024 count=1 2>/dev/null
  chown munge:munge "$key"
  chmod 400 "$key"
fi
socket=$state/munge/munge.socket
setpriv --reuid=munge --regid=munge --init-groups \
  munged --socket="$socket" --key-file="$key" --pid-file="$state/munge/munged.pid" \
  --log-file="$state/munge/munged.log" --seed-file="$state/munge/munged.seed"

# ---- slurm.conf: this host, its CPUs, most of its memory ----
node=$(hostname -s)
cpus=$(nproc)
# RealMemory a little below what slurmd finds, or it marks the node invalid.
found=$(slurmd -C | sed -n 's/.*RealMemory=\([0-9]*\).*/\1/p')
mem=$((found * 9 / 10))
mkdir -p "$state/ctld" "$state/spool" "$state/log"
cat > "$state/slurm.conf" <<CONF
ClusterName=suitetest
SlurmctldHost=$node(127.0.0.1)
SlurmctldPort=$port
SlurmdPort=$((port + 1))
SlurmUser=root
SlurmdUser=root
AuthType=auth/munge
CredType=cred/munge
AuthInfo=socket=$socket
StateSaveLocation=$state/ctld
SlurmdSpoolDir=$state/spool/slurmd-%n
SlurmctldPidFile=$state/slurmctld.pid
SlurmdPidFile=$state/slurmd.pid
SlurmctldLogFile=$state/log/slurmctld.log
SlurmdLogFile=$state/log/slurmd.log
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
SelectType=select/cons_tres
SelectTypeParameters=CR_Core_Memory
DefMemPerCPU=$((mem / cpus))
JobAcctGatherType=jobacct_gather/linux
JobAcctGatherFrequency=5
AccountingStorageType=accounting_storage/none
JobCompType=jobcomp/filetxt
JobCompLoc=$state/log/jobcomp.txt
MailProg=/bin/true
ReturnToService=2
# A job past its time limit is ended at once: short limits stay short.
OverTimeLimit=0
KillWait=2
MinJobAge=600
SchedulerType=sched/backfill
SchedulerParameters=sched_interval=2
MessageTimeout=10
SlurmctldTimeout=30
SlurmdTimeout=60
InactiveLimit=0
NodeName=$node NodeAddr=127.0.0.1 CPUs=$cpus RealMemory=$mem State=UNKNOWN
PartitionName=main Nodes=$node Default=YES MaxTime=INFINITE State=UP
CONF
SLURM_CONF=$state/slurm.conf
export SLURM_CONF
echo "SLURM_CONF=$SLURM_CONF" > "$state/env"

slurmctld -f "$SLURM_CONF"
slurmd -f "$SLURM_CONF"

# Until the node is idle: a few seconds normally.
i=0
while :; do
  st=$(sinfo -h -n "$node" -o %T 2>/dev/null || true)
  [ "$st" = idle ] && break
  i=$((i + 1))
  if [ $i -ge 60 ]; then
    echo "$0: node $node not idle after 30 s (sinfo: '${st:-no answer}'); logs in $state/log" >&2
    exit 1
  fi
  sleep 0.5
done
echo "SLURM up: node $node, $cpus CPUs, $mem MB; SLURM_CONF=$SLURM_CONF"
