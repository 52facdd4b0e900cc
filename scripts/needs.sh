#!/bin/sh
# needs.sh [build|test]: the one list of what the suite needs from the system.
# Finds what is missing; as root installs it with apt-get (one update first),
# otherwise stops with one line naming the packages and the command to run.
# `build` is what compiling the programs and running the example job take;
# `test` adds what the tests, the fuzzers and the manual-page check use.  Quick when nothing is missing.
set -eu
what=${1:-build}
case $what in
  build|test) ;;
  *) echo "usage: $0 [build|test]" >&2; exit 2 ;;
esac

missing=
need() { missing="$missing $1"; }
header() { [ -f "/usr/include/$1" ] || [ -f "/usr/local/include/$1" ]; }
tool() { command -v "$1" >/dev/null 2>&1; }

tool g++ || need g++
tool cmake || need cmake
tool make || need make
header gtest/gtest.h || need libgtest-dev
header isa-l.h || need libisal-dev
header libdeflate.h || need libdeflate-dev
header zstd.h || need libzstd-dev
header bzlib.h || need libbz2-dev
header lzma.h || need liblzma-dev
tool gzip || need gzip

if [ "$what" = test ]; then
  tool clang++ || need clang
  # libFuzzer's runtime, which clang -fsanitize=fuzzer links
  fuzzer_rt=
  for f in /usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-*.a \
           /usr/lib/llvm-*/lib/clang/*/lib/*/libclang_rt.fuzzer.a; do
    [ -f "$f" ] && fuzzer_rt=$f
  done
  [ -n "$fuzzer_rt" ] || need libclang-rt-dev
  tool snakemake || need snakemake
  tool minimap2 || need minimap2
  tool groff || need groff-base
  tool bgzip || need tabix
  tool zstd || need zstd
  tool bzip2 || need bzip2
  tool xz || need xz-utils
  # the workflow's report test: SVGs parsed, the report rendered, multiqc run
  tool xmllint || need libxml2-utils
  tool chromium || need chromium
  tool multiqc || need multiqc
  # a one-node SLURM for the cluster test (tests/cluster): daemons in /usr/sbin
  [ -x /usr/sbin/slurmctld ] || need slurmctld
  [ -x /usr/sbin/slurmd ] || need slurmd
  tool sbatch || need slurm-client
  [ -x /usr/sbin/munged ] || need munge
fi

[ -z "$missing" ] && exit 0
if [ "$(id -u)" != 0 ]; then
  echo "missing:$missing; install them with: sudo apt-get update && sudo apt-get install -y$missing" >&2
  exit 1
fi
echo "installing:$missing"
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
# shellcheck disable=SC2086 # one word per package
apt-get install -y -qq $missing
