#!/bin/sh
# The sample workflow on a real one-node SLURM (up.sh), through the SLURM
# profile, that is Snakemake's own SLURM executor:
#  1. the example samples, one of them mapped in 3 shards, give results
#     identical to a local run and to a local run without shards;
#  2. every job ran as a SLURM job, granted the CPUs, memory and time its
#     rule asked for (SLURM's job-completion file against the sbatch calls);
#  3. a job given a time limit it cannot meet ends TIMEOUT and succeeds on
#     its retry with twice the time;
#  4. cancelled jobs (scancel) fail the run, leave no partial output, and a
#     rerun does only what is missing;
#  5. a job that SLURM can never start fails the run with the reason.
# Usage: run.sh SOURCE_DIR BUILD_DIR   (BUILD_DIR holds tools/<program>/<program>)
# Exit status 77 (skipped) when not run as root, which starting SLURM needs.
set -eu
src=$(cd "$1" && pwd)
build=$(cd "$2" && pwd)
here=$src/tests/cluster
ex=$src/examples

if [ "$(id -u)" != 0 ]; then
  echo "SKIPPED: the cluster test starts munged and SLURM's daemons, which needs root"
  exit 77
fi
for tool in snakemake minimap2 munged slurmctld slurmd sbatch; do
  command -v "$tool" >/dev/null 2>&1 ||
    { echo "FAIL: $tool is not installed (scripts/needs.sh test installs it)"; exit 1; }
done
for p in tagwright paf2hits hitsieve hitsieve2 linkprune patchfold; do
  [ -x "$build/tools/$p/$p" ] || { echo "FAIL: $build/tools/$p/$p has not been built"; exit 1; }
done

tmp=$(mktemp -d "${TMPDIR:-/tmp}/cluster-test.XXXXXX")
chmod 755 "$tmp"
cleanup() {
  sh "$here/down.sh" "$tmp/slurm" || true
  rm -rf "$tmp"
}
trap cleanup EXIT
trap 'exit 1' INT TERM
fails=0
fail() { echo "FAIL: $*"; fails=$((fails + 1)); }
# Seconds since boot, and since such a time (the stand-in date below says nothing).
now() { awk '{print $1}' /proc/uptime; }
elapsed() { awk -v t0="$1" '{printf "%.1f", $1 - t0}' /proc/uptime; }

# tagwright, hitsieve and hitsieve2 print a process listing and the date
# first; silent stand-ins make every run print the same bytes.
mkdir "$tmp/stub"
for s in ps date; do printf '#!/bin/sh\nexit 0\n' > "$tmp/stub/$s"; chmod +x "$tmp/stub/$s"; done
start_all=$(now)
PATH=$tmp/stub:$PATH
export PATH

t0=$(now)
sh "$here/up.sh" "$tmp/slurm"
. "$tmp/slurm/env"
export SLURM_CONF
echo "bring-up: $(elapsed "$t0") s"
jobcomp=$tmp/slurm/log/jobcomp.txt

# The example sheet with absolute paths and a shards column: bee_reads in
# 3 shards (sheet_sharded) or not (sheet_whole).
sheet() {  # shards-of-bee_reads
  sed -e "s|examples/|$ex/|g" -e '/^sample\t/s/$/\tshards/' -e "/^bee_reads\t/s/\$/\t$1/" \
      "$src/workflow/samples.tsv"
}
sheet 3 > "$tmp/sharded.tsv"
sheet "" > "$tmp/whole.tsv"
grep -q "^bee_reads	.*	3\$" "$tmp/sharded.tsv" || { cat "$tmp/sharded.tsv"; fail "no shards in the sheet"; }

# A run in its own folder, its output (with the sbatch calls) in folder/run.log.
snake() {  # folder profile sheet configfile-or-empty [config values]
  d=$tmp/$1 profile=$2 s=$3 c=$4
  shift 4
  mkdir -p "$d"
  (cd "$d" && snakemake -s "$src/workflow/Snakefile" --profile "$src/workflow/profiles/$profile" \
     --verbose ${c:+--configfile "$c"} --config "samples=$s" "bin=$build" "$@" > run.log 2>&1)
}
# The same in the background; its exit status goes to folder/status.
snake_bg() {
  (if snake "$@"; then echo 0; else echo $?; fi > "$tmp/$1/status") &
}

# ---- 1. SLURM, sharded; local, sharded; local, whole ----
t0=$(now)
snake slurm-run slurm "$tmp/sharded.tsv" "" || { tail -n 40 "$tmp/slurm-run/run.log"; fail "the SLURM run failed"; }
echo "SLURM run of the example samples: $(elapsed "$t0") s"
t0=$(now)
snake local local "$tmp/sharded.tsv" "" || { tail -n 40 "$tmp/local/run.log"; fail "the local run failed"; }
snake whole local "$tmp/whole.tsv" "" || { tail -n 40 "$tmp/whole/run.log"; fail "the unsharded run failed"; }
echo "two local runs: $(elapsed "$t0") s"
cd "$tmp"
# MultiQC's folder holds the time of its run; every other file must match.
diff -r -x multiqc slurm-run/results local/results || fail "SLURM and local results differ (above)"
diff -r -x multiqc slurm-run/results whole/results || fail "sharded and unsharded results differ (above)"
for i in 1 2 3; do
  [ -f "slurm-run/logs/bee_reads/map_reads.$i.log" ] || fail "bee_reads: no shard $i mapped"
done
[ ! -e slurm-run/logs/bee_reads/map_reads.4.log ] || fail "bee_reads: a fourth shard"
[ ! -e slurm-run/results/bee_reads/shards ] || fail "the shards were not deleted"
n=$(gzip -dc slurm-run/results/bee_reads/reads.paf.gz | wc -l)
[ "$n" -gt 2000 ] || fail "bee_reads: $n PAF lines, expected over 2000"
ls slurm-run/logs/slurm/snakejob_map_reads_*.out > /dev/null 2>&1 ||
  fail "no SLURM job output in logs/slurm"

# ---- 2. requested and granted resources ----
# Each sbatch call of the run (printed by --verbose) against its job's line
# in the job-completion file; the rule's threads (cut to the node's CPUs) and
# run time against the config.
python3 - "$tmp/slurm-run/run.log" "$jobcomp" "$src/workflow/config.yaml" "$(nproc)" <<'EOF' ||
import re, sys, yaml
log, jobcomp, config, cpus = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])
steps = yaml.safe_load(open(config))["resources"]
done = {}
for line in open(jobcomp):
    f = dict(re.findall(r"(\w+)=(\S*)", line))
    done[f["JobId"]] = f
asked, call = [], None
for line in open(log):
    if line.startswith("sbatch call:"):
        call = line
    m = re.match(r"Job \d+ has been submitted with SLURM jobid (\d+)", line)
    if m:
        asked.append((m.group(1), call))
steps_done = re.findall(r"^(\d+) of (\d+) steps \(100%\) done", open(log).read(), re.M)
bad = 0
def wrong(msg):
    global bad
    print("FAIL:", msg)
    bad += 1
local = len(re.findall(r"^localrule \w+:", open(log).read(), re.M))
if not steps_done or int(steps_done[-1][1]) - local != len(asked):
    wrong(f"{len(asked)} SLURM jobs for the steps {steps_done} (all but the {local} local ones should be)")
print(f"{'SLURM job':>9}  {'rule':<12} {'asked cpu/mem MB/min':>21}  {'granted (job-completion file)':<32} state")
for jobid, call in asked:
    rule = re.search(r"-J snakejob_(\w+?)_\d+ ", call).group(1)
    t = int(re.search(r" -t (\d+)", call).group(1))
    mem = int(re.search(r" --mem (\d+)", call).group(1))
    cpu = int(re.search(r" --cpus-per-task=(\d+)", call).group(1))
    c = done.get(jobid)
    if c is None:
        wrong(f"SLURM job {jobid} ({rule}) is not in the job-completion file")
        continue
    tres = dict(kv.split("=") for kv in c["Tres"].split(","))
    print(f"{jobid:>9}  {rule:<12} {cpu:>5} {mem:>8} {t:>6}  cpu={tres['cpu']} mem={tres['mem']} "
          f"time={c['TimeLimit']:<12} {c['JobState']}")
    if c["JobState"] != "COMPLETED":
        wrong(f"SLURM job {jobid} ({rule}) ended {c['JobState']}")
    if (tres["cpu"], tres["mem"], c["TimeLimit"]) != (str(cpu), f"{mem}M", str(t)):
        wrong(f"SLURM job {jobid} ({rule}): granted {c['Tres']} time {c['TimeLimit']}, asked {cpu} CPUs, {mem} MB, {t} min")
    want = steps[rule]
    if cpu != min(want["threads"], cpus) or t != want["runtime"] or mem < want["mem_mb"]:
        wrong(f"SLURM job {jobid} ({rule}) asked {cpu} CPUs, {mem} MB, {t} min; "
              f"the config says {want} on a node of {cpus} CPUs")
sys.exit(1 if bad else 0)
EOF
  fail "resources (above)"

# The smaller cases run one sample with one thread for minimap2, so that
# two of them fit on the node at once.
grep -e '^sample' -e '^bee_reads	' "$tmp/whole.tsv" > "$tmp/one.tsv"
printf 'resources:\n  map_reads: {threads: 1}\n' > "$tmp/one-thread.yaml"
printf 'resources:\n  map_reads: {threads: 1, runtime: 1}\n' > "$tmp/one-minute.yaml"
mm2=$(command -v minimap2)
# minimap2 after 100 s: past a one-minute limit (SLURM checks limits every
# 30 s, so it ends such a job 60 to 90 s in), within a two-minute one.
printf '#!/bin/sh\nsleep 100\nexec %s "$@"\n' "$mm2" > "$tmp/minimap2-slow"
# minimap2 that writes a line (which gzip holds back), then hangs until cancelled.
printf '#!/bin/sh\necho partial\nexec sleep 600\n' > "$tmp/minimap2-hang"
chmod +x "$tmp/minimap2-slow" "$tmp/minimap2-hang"

# ---- 3. TIMEOUT and the retry with more time, in the background ----
t_timeout=$(now)
mkdir "$tmp/timeout"
snake_bg timeout slurm "$tmp/one.tsv" "$tmp/one-minute.yaml" "minimap2=$tmp/minimap2-slow"
timeout_pid=$!

# ---- 4. cancelled jobs: every attempt of the mapping job is cancelled ----
t0=$(now)
mkdir "$tmp/cancel"
snake_bg cancel slurm "$tmp/one.tsv" "$tmp/one-thread.yaml" "minimap2=$tmp/minimap2-hang"
part=$tmp/cancel/results/bee_reads/parts/reads.1.paf.gz
cancelled=0
i=0
while [ ! -s "$tmp/cancel/status" ] && [ $i -lt 300 ]; do
  # the mapping job of this run, once it runs and has begun its output
  job=$(squeue -h -t R -o '%i %j %Z' | awk -v d="$tmp/cancel" '$2 ~ /^snakejob_map_reads_/ && $3 == d {print $1}')
  if [ -n "$job" ] && [ -f "$part" ]; then
    scancel "$job"
    cancelled=$((cancelled + 1))
    while squeue -h -j "$job" 2>/dev/null | grep -q .; do sleep 0.5; done
  fi
  sleep 0.5
  i=$((i + 1))
done
wait_status() {  # folder: the status its run left
  while [ ! -s "$tmp/$1/status" ]; do sleep 1; done
  cat "$tmp/$1/status"
}
status=$(wait_status cancel)
[ "$status" != 0 ] || fail "a run whose job was cancelled succeeded"
[ "$cancelled" = 2 ] || fail "$cancelled mapping jobs cancelled, expected 2 (the job and its retry)"
grep -q "SLURM status is: 'CANCELLED'" cancel/run.log || { tail -n 30 cancel/run.log; fail "no CANCELLED job reported"; }
[ ! -e "$part" ] || fail "the cancelled job's partial output $part is left"
[ -f cancel/results/bee_reads/tagwright.txt ] || fail "the job before the cancelled one lost its output"
# The rerun with a working minimap2 does only what is missing.
snake cancel slurm "$tmp/one.tsv" "$tmp/one-thread.yaml" ||
  { tail -n 30 cancel/run.log; fail "the rerun after the cancel failed"; }
grep -q "^rule tagwright:" cancel/run.log && fail "the rerun ran tagwright again"
grep -q "^rule map_reads:" cancel/run.log || fail "the rerun did not map the reads"
echo "cancel case with its rerun: $(elapsed "$t0") s"

# ---- 5. a job SLURM can never start: more CPUs than the node has ----
t0=$(now)
if snake never slurm "$tmp/one.tsv" "" "max_threads=$(($(nproc) + 2))"; then
  fail "a run with a job SLURM can never start succeeded"
fi
grep -q "can never start: PartitionConfig" never/run.log ||
  { tail -n 30 never/run.log; fail "no reason given for the job that could never start"; }
echo "never-start case: $(elapsed "$t0") s"

# ---- 3, continued ----
status=$(wait_status timeout)
echo "timeout case: $(elapsed "$t_timeout") s"
[ "$status" = 0 ] || { tail -n 30 timeout/run.log; fail "the run with a timed-out job did not succeed on the retry"; }
grep -q "SLURM status is: 'TIMEOUT'" timeout/run.log || fail "no TIMEOUT reported"
# Its two mapping jobs: TIMEOUT with 1 minute, COMPLETED with 2 and twice the memory.
grep "WorkDir=$tmp/timeout " "$jobcomp" | grep "Name=snakejob_map_reads_" |
  sed 's/.*JobId=\([0-9]*\).*JobState=\([A-Z]*\).*TimeLimit=\([0-9]*\) StartTime=\([^ ]*\) EndTime=\([^ ]*\).*/job \1 \2 limit \3 min, \4 to \5/'
got=$(grep "WorkDir=$tmp/timeout " "$jobcomp" | grep "Name=snakejob_map_reads_" |
      sed 's/.*JobState=\([A-Z]*\).*TimeLimit=\([0-9]*\).*Tres=cpu=\([0-9]*\),mem=\([0-9]*\)M.*/\1 \2 \3 \4/')
echo "timeout case, mapping jobs (state, minutes, CPUs, MB):"
echo "$got"
first=$(echo "$got" | sed -n 1p)
second=$(echo "$got" | sed -n 2p)
[ "$(echo "$got" | wc -l)" = 2 ] || fail "expected two mapping jobs in the timeout case"
case $first in "TIMEOUT 1 1 "*) ;; *) fail "first attempt: '$first', expected TIMEOUT after 1 minute" ;; esac
case $second in "COMPLETED 2 1 "*) ;; *) fail "retry: '$second', expected COMPLETED with 2 minutes" ;; esac
[ "${second##* }" = $((2 * ${first##* })) ] || fail "the retry did not get twice the memory"

# The cases' results are the first run's.
for d in cancel timeout; do
  for f in reads.fastq.gz reads.paf.gz tagwright.txt hitsieve.txt hitsieve2.txt; do
    cmp -s "$d/results/bee_reads/$f" "slurm-run/results/bee_reads/$f" || fail "$d: $f differs from the first run's"
  done
done

wait "$timeout_pid" || true
echo "whole test: $(elapsed "$start_all") s"
[ "$fails" = 0 ] || { echo "$fails check(s) failed"; exit 1; }
echo "the workflow on SLURM matches local runs"
