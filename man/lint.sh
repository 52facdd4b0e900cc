#!/bin/sh
# lint.sh PAGE...: formats each manual page with every groff warning turned on
# and fails on the first page that draws any.  Status 77 (skipped) without groff.
command -v groff >/dev/null 2>&1 || { echo "groff not installed: manual pages not checked"; exit 77; }
status=0
for page in "$@"; do
  warnings=$(groff -man -ww -z "$page" 2>&1) || status=1
  if [ -n "$warnings" ]; then
    printf '%s\n' "$warnings"
    status=1
  fi
done
exit $status
