#!/usr/bin/env bash
# Runs a command in a private D-Bus session whose Secret Service is a gnome-keyring daemon
# with an unlocked "login" keyring (the default collection), in private HOME and XDG folders.
#
#   tools/with-keyring.sh [--locked | --no-daemon] COMMAND [ARGS...]
#       Runs COMMAND and exits with its status. With --locked the login keyring exists but
#       is locked when COMMAND starts; with --no-daemon the bus has no Secret Service.
#   tools/with-keyring.sh --lock
#   tools/with-keyring.sh --unlock
#       From inside such a run: lock the login keyring, or unlock it again (the daemon is
#       restarted with the keyring's password; stored items stay).
#
# COMMAND gets DBUS_SESSION_BUS_ADDRESS (the private bus, which is all a program needs to
# reach the keyring), HOME, XDG_RUNTIME_DIR (mode 700), XDG_CACHE_HOME, XDG_DATA_HOME,
# XDG_CONFIG_HOME, NO_AT_BRIDGE=1, and TAMZO_TEST_KEYRING (this run's folder, for --lock and
# --unlock). DISPLAY and everything else pass through unchanged.
#
# The bus activates nothing: no second keyring daemon can start behind the test's back, and
# a request for a password prompt fails at once instead of opening a dialog.
set -euo pipefail

self=$(readlink -f "${BASH_SOURCE[0]}")
readonly self
readonly secrets=org.freedesktop.secrets

usage() {
  echo "usage: $0 [--locked | --no-daemon] COMMAND [ARGS...] | --lock | --unlock" >&2
  exit 64
}

has_secret_service() {
  gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
    --method org.freedesktop.DBus.NameHasOwner "$secrets" 2>/dev/null | grep -q true
}

# The object path of the default collection, empty when there is none.
default_collection() {
  gdbus call --session --dest "$secrets" --object-path /org/freedesktop/secrets \
    --method org.freedesktop.Secret.Service.ReadAlias default 2>/dev/null |
    sed -n "s|^(objectpath '\(/org/freedesktop/secrets/collection/[^']*\)',)\$|\1|p"
}

# Prints true or false.
collection_locked() {
  gdbus call --session --dest "$secrets" --object-path "$1" \
    --method org.freedesktop.DBus.Properties.Get org.freedesktop.Secret.Collection Locked \
    2>/dev/null | sed -n 's/^(<\(true\|false\)>,)$/\1/p'
}

# Waits until the login keyring answers with the wanted lock state (true or false).
wait_for_keyring() {
  local want=$1 collection
  for _ in $(seq 200); do
    # Asking the name's owner first: a call to a name without one could activate something.
    if has_secret_service; then
      collection=$(default_collection)
      if [ -n "$collection" ] && [ "$(collection_locked "$collection")" = "$want" ]; then
        return 0
      fi
    fi
    sleep 0.05
  done
  echo "with-keyring: the keyring did not become locked=$want" >&2
  cat "$TAMZO_TEST_KEYRING/daemon.log" >&2 || true
  return 1
}

start_daemon() {
  # --unlock reads the password on stdin and unlocks "login", creating it on the first run.
  gnome-keyring-daemon --foreground --unlock --components=secrets \
    <"$TAMZO_TEST_KEYRING/password" >>"$TAMZO_TEST_KEYRING/daemon.log" 2>&1 &
  echo "$!" >"$TAMZO_TEST_KEYRING/daemon.pid"
  wait_for_keyring false
}

stop_daemon() {
  local pid
  pid=$(cat "$TAMZO_TEST_KEYRING/daemon.pid" 2>/dev/null) || return 0
  kill "$pid" 2>/dev/null || return 0
  for _ in $(seq 200); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.05
  done
  for _ in $(seq 200); do
    has_secret_service || return 0
    sleep 0.05
  done
  echo "with-keyring: the keyring daemon did not stop" >&2
  return 1
}

lock_keyring() {
  local collection
  collection=$(default_collection)
  [ -n "$collection" ] || { echo "with-keyring: no default collection" >&2; return 1; }
  gdbus call --session --dest "$secrets" --object-path /org/freedesktop/secrets \
    --method org.freedesktop.Secret.Service.Lock "[objectpath '$collection']" >/dev/null
  wait_for_keyring true
}

need_run() {
  if [ -z "${TAMZO_TEST_KEYRING:-}" ] || [ ! -f "$TAMZO_TEST_KEYRING/password" ]; then
    echo "with-keyring: $1 works only inside a run of $self" >&2
    exit 64
  fi
}

case "${1:-}" in
  "") usage ;;
  --lock)
    need_run --lock
    lock_keyring
    exit
    ;;
  --unlock)
    need_run --unlock
    stop_daemon
    start_daemon
    exit
    ;;
  --in-session)
    # Inside dbus-run-session: the daemon lives as long as the command.
    shift
    mode=unlocked
    case "${1:-}" in
      --locked | --no-daemon)
        mode=${1#--}
        shift
        ;;
    esac
    if [ "$mode" != no-daemon ]; then
      trap 'stop_daemon || true' EXIT
      start_daemon
    fi
    if [ "$mode" = locked ]; then lock_keyring; fi
    status=0
    "$@" || status=$?
    exit "$status"
    ;;
esac

mode_option=()
case "$1" in
  --locked | --no-daemon)
    mode_option=("$1")
    shift
    ;;
  --) ;;
  -*) usage ;;
esac
if [ "${1:-}" = "--" ]; then shift; fi
[ $# -gt 0 ] || usage

work=$(mktemp -d "${TMPDIR:-/tmp}/tamzo-keyring-XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -m 700 "$work/runtime" "$work/bus"
mkdir -p "$work/home" "$work/cache" "$work/data" "$work/config"
(umask 077 && printf '%s' "tamzo-test-keyring" >"$work/password")
cat >"$work/bus.conf" <<EOF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <keep_umask/>
  <listen>unix:dir=$work/bus</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
EOF

export HOME="$work/home" XDG_RUNTIME_DIR="$work/runtime" XDG_CACHE_HOME="$work/cache"
export XDG_DATA_HOME="$work/data" XDG_CONFIG_HOME="$work/config" NO_AT_BRIDGE=1
export TAMZO_TEST_KEYRING="$work"
unset GNOME_KEYRING_CONTROL SSH_AUTH_SOCK

status=0
dbus-run-session --config-file="$work/bus.conf" -- "$self" --in-session "${mode_option[@]}" "$@" ||
  status=$?
exit "$status"
