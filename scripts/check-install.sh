#!/bin/sh
# check-install.sh CMAKE BUILD_DIR VERSION PROGRAM...: installs the build into
# a scratch DESTDIR, as `make install DESTDIR=...` does, and checks that every
# program and its manual page landed under PREFIX and that the installed
# programs run and report the build's version.
set -eu
cmake=$1 build=$2 version=$3
shift 3
dest=$(mktemp -d)
trap 'rm -rf "$dest"' EXIT
prefix=/opt/suite-install-check
DESTDIR=$dest "$cmake" --install "$build" --prefix "$prefix" >/dev/null
root=$dest$prefix
fail=0
for prog in "$@"; do
  if [ ! -x "$root/bin/$prog" ]; then
    echo "missing program $root/bin/$prog"; fail=1; continue
  fi
  [ -f "$root/share/man/man1/$prog.1" ] || { echo "missing manual page $root/share/man/man1/$prog.1"; fail=1; }
  got=$("$root/bin/$prog" --version) || { echo "$prog --version failed"; fail=1; }
  [ "$got" = "$prog $version" ] || { echo "$prog --version printed '$got', expected '$prog $version'"; fail=1; }
done
# nothing outside the two folders, and nothing written under the real prefix
extra=$(cd "$root" && find . -type f ! -path './bin/*' ! -path './share/man/man1/*')
[ -z "$extra" ] || { echo "unexpected files installed: $extra"; fail=1; }
[ ! -e "$prefix" ] || { echo "$prefix exists outside DESTDIR"; fail=1; }
[ $fail -eq 0 ] && echo "installed $# programs and their manual pages under DESTDIR$prefix"
exit $fail
