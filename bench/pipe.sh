#!/bin/bash
# Runs one command into another for the timing tools, which start commands
# without a shell:
#
#   bash bench/pipe.sh CMD1 ARGS... :: CMD2 ARGS...
#
# The status is that of the last command that failed (pipefail), so that a
# decompressor that stops early does not pass for a fast one.
set -o pipefail
first=()
while [ $# -gt 0 ] && [ "$1" != "::" ]; do
  first+=("$1")
  shift
done
if [ $# = 0 ] || [ ${#first[@]} = 0 ]; then
  echo "usage: bash bench/pipe.sh CMD1 ARGS... :: CMD2 ARGS..." >&2
  exit 2
fi
shift
"${first[@]}" | "$@"
