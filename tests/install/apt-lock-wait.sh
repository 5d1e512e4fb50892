#!/usr/bin/env bash
# install-deps waits while another package manager holds apt's locks (a background update), for
# the package lists and for dpkg, instead of failing at once with "Could not get lock".
# usage: apt-lock-wait.sh <scripts/install-deps>
# apt works on a private copy of its state (APT_CONFIG), with no package sources: nothing is
# fetched, nothing of the machine's package state is touched.
set -u
deps=$1
if [ "$(id -u)" -ne 0 ]; then
  echo "skipped: the apt-get calls of install-deps need root"
  exit 77
fi
T=$(mktemp -d)
trap 'kill $(jobs -p) 2>/dev/null; rm -rf "$T"' EXIT
mkdir -p "$T/lists/partial" "$T/dpkg" "$T/cache/archives/partial" "$T/parts"
cp /var/lib/dpkg/status "$T/dpkg/status"
: > "$T/sources.list"
cat > "$T/apt.conf" <<CONF
Dir::Etc::sourcelist "$T/sources.list";
Dir::Etc::sourceparts "$T/parts";
Dir::State::Lists "$T/lists";
Dir::State::status "$T/dpkg/status";
Dir::Cache "$T/cache";
CONF
export APT_CONFIG=$T/apt.conf

# Holds the locks named after the seconds for that long; says "held" once it has them.
hold() {
  python3 - "$@" <<'PY' &
import fcntl, os, sys, time
fds = []
for path in sys.argv[2:]:
    fd = os.open(path, os.O_RDWR | os.O_CREAT, 0o640)
    fcntl.lockf(fd, fcntl.LOCK_EX)
    fds.append(fd)
print("held", flush=True)
time.sleep(float(sys.argv[1]))
PY
}
hold 2 "$T/lists/lock" > "$T/held-lists"
hold 4 "$T/dpkg/lock-frontend" "$T/dpkg/lock" > "$T/held-dpkg"
for f in "$T/held-lists" "$T/held-dpkg"; do
  for _ in $(seq 100); do grep -q held "$f" && break; sleep 0.1; done
done

start=$(date +%s)
out=$("$deps" moraine-test-absent-package 2>&1)
took=$(( $(date +%s) - start ))
echo "$out"
if grep -q "Could not get lock" <<<"$out"; then
  echo "FAILED: install-deps gave up on apt's lock"; exit 1
fi
if ! grep -q "Unable to locate package moraine-test-absent-package" <<<"$out"; then
  echo "FAILED: install-deps did not get as far as the install"; exit 1
fi
if [ "$took" -lt 3 ]; then
  echo "FAILED: install-deps ended after ${took}s, while dpkg's lock was held for 4s"; exit 1
fi
echo "install-deps waited ${took}s for apt's locks"
