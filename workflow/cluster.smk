# What the workflow tells SLURM beyond a rule's threads, memory and time,
# and what it learns from it.  Used through the SLURM profile
# (profiles/slurm: Snakemake's own SLURM executor); a local run ignores it.
import os
import pwd
import shlex
import subprocess
import threading
import time

from snakemake.logging import logger

# The executor looks up the submitting user in the environment and fails
# with KeyError: 'USER' where it is unset (cron, some containers).
os.environ.setdefault("USER", pwd.getpwuid(os.getuid()).pw_name)

ON_CLUSTER = not workflow.run_local
SLURM_PARTITION = config["slurm_partition"] or os.environ.get("SBATCH_PARTITION", "")
SLURM_ACCOUNT = config["slurm_account"] or os.environ.get("SBATCH_ACCOUNT", "")
SLURM_LOGS = os.path.abspath(config["slurm_logs"] or os.path.join(LOGS, "slurm"))
# Marks this run's jobs in the queue (sbatch --comment), so that the watch
# below touches no other job.
RUN_MARK = f"snakemake-{os.uname().nodename}-{os.getpid()}-{int(time.time())}"


def node_limits():
    """The most CPUs and memory (MB) one node of the partition has, from
    sinfo; (0, 0) where sinfo does not answer."""
    cmd = ["sinfo", "-h", "-o", "%c %m"] + (["-p", SLURM_PARTITION] if SLURM_PARTITION else [])
    try:
        out = subprocess.run(cmd, capture_output=True, text=True, timeout=60).stdout
    except (OSError, subprocess.TimeoutExpired):
        return 0, 0
    cpus = mem = 0
    for line in out.splitlines():
        fields = line.replace("+", "").split()
        if len(fields) == 2 and all(f.isdigit() for f in fields):
            cpus, mem = max(cpus, int(fields[0])), max(mem, int(fields[1]))
    return cpus, mem


# A job asking for more than any node has would wait in the queue for ever.
MAX_THREADS, MAX_MEM_MB = int(config["max_threads"]), int(config["max_mem_mb"])
if ON_CLUSTER and not (MAX_THREADS and MAX_MEM_MB):
    found_cpus, found_mem = node_limits()
    MAX_THREADS = MAX_THREADS or found_cpus
    MAX_MEM_MB = MAX_MEM_MB or found_mem


def slurm_resources():
    """Resources the SLURM executor reads, for every rule: the site's
    partition and account where given, and slurm_extra: where SLURM writes a
    job's own output (%x the job's name, %j its id) and the run's mark."""
    out = shlex.quote(f"{SLURM_LOGS}/%x-%j.out")
    r = {"slurm_extra": f"--output={out} --comment={RUN_MARK}"}
    if SLURM_PARTITION:
        r["slurm_partition"] = SLURM_PARTITION
    if SLURM_ACCOUNT:
        r["slurm_account"] = SLURM_ACCOUNT
    return r


# Pending reasons SLURM gives a job that no wait will start: it asks for more
# than the partition, the node or the account allows.
NEVER_STARTS = {
    "PartitionConfig": "it asks for more CPUs or memory than the partition allows",
    "PartitionNodeLimit": "it asks for more nodes than the partition allows",
    "PartitionTimeLimit": "it asks for more time than the partition allows",
    "BadConstraints": "no node has what it asks for",
    "InvalidAccount": "the account is not valid",
    "InvalidQOS": "the QOS is not valid",
}


def cancel_never_starting(every):
    """Every `every` seconds, cancels this run's jobs that SLURM holds for a
    reason in NEVER_STARTS, saying why; Snakemake then takes them for failed."""
    while True:
        time.sleep(every)
        try:
            out = subprocess.run(["squeue", "-h", "-t", "PD", "-o", "%i|%k|%r|%j"],
                                 capture_output=True, text=True, timeout=60).stdout
        except (OSError, subprocess.TimeoutExpired):
            continue
        for line in out.splitlines():
            fields = line.split("|", 3)
            if len(fields) == 4 and fields[1] == RUN_MARK and fields[2] in NEVER_STARTS:
                jobid, _, reason, name = fields
                logger.error(f"SLURM job {jobid} ({name}) can never start: {reason}, "
                             f"{NEVER_STARTS[reason]} (threads and memory are capped by max_threads "
                             f"and max_mem_mb in the config); cancelling it")
                subprocess.run(["scancel", jobid], capture_output=True)


onstart:
    if ON_CLUSTER:
        os.makedirs(SLURM_LOGS, exist_ok=True)
        threading.Thread(target=cancel_never_starting, args=(10,), daemon=True).start()
