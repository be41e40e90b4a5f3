#!/usr/bin/env bash
# Runs a test program as a normal user when the tests run as root (CI does), so that what root
# is let through (a port marked exclusive, a file's mode, a folder it may not write) is tested as
# a technician's account meets it: as nobody, with a home folder of its own, in that folder.
# Run by a normal user, the ordinary run of the program already was one: skipped (status 77).
#   run_as_normal_user.sh PROGRAM [ARGUMENT...]
set -euo pipefail
if [ "$(id -u)" -ne 0 ]; then
  echo "already running as a normal user: the ordinary run of $1 covers this"
  exit 77
fi
user=nobody
group="$(id -gn "$user")"
home="$(mktemp -d /tmp/velmor-user-XXXXXX)"
trap 'rm -rf "$home"' EXIT
chown "$user:$group" "$home"
cd "$home"
exec setpriv --reuid="$user" --regid="$group" --clear-groups --inh-caps=-all \
  env -u XDG_RUNTIME_DIR -u XDG_CONFIG_HOME -u XDG_DATA_HOME -u XDG_DOCUMENTS_DIR \
  HOME="$home" USER="$user" LOGNAME="$user" "$@"
