#!/usr/bin/env bash
# Installs the Debian 12 packages that building and testing the suite need,
# skipping those already present. A run with something to install runs as
# root: started by another user, it starts itself again through sudo.
# Packages named as arguments are installed too (tools/run-fuzzers.sh adds
# clang that way; the FTP benchmark's curl and vsftpd come the same way).
#
# Installing leaves the machine's services as they were: while apt-get runs,
# a policy-rc.d (unless the system has one) forbids starting services; then
# every systemd unit and init script of the listed and named packages that
# the run enabled or started is disabled or stopped. A service that was
# enabled or running before stays so. The tests run the servers they need
# privately on loopback.
#
# One run installs at a time: a run holds a lock on a file in the state
# folder from before it looks at the policy-rc.d until it ends, and a second
# run waits for it, saying which run (process id and start) it waits for. The
# lock is root's alone (mode 0600, made without following a link, in a folder
# that root alone writes), so no other user can hold it and stop the set-up.
# The policy-rc.d is ours by its marker line, and names the packages its run
# installs and the run: a run that was killed leaves it behind, and the next
# run quiets those packages' services and removes it; --check reports it
# meanwhile, whatever holds the lock. The state folder also records
# every package a run of this script installed, so that --check looks only
# at those: a service the machine had before is none of the script's.
# TARSEL_POLICY_RC_D and TARSEL_INSTALL_DEPS_STATE name other places for the
# policy-rc.d and the state folder (the script's tests); they are honoured
# only in a run started as root, and the re-run through sudo gets none of
# them. Every argument after the mode is a package name, checked in every
# run (another user's and root's alike) before anything else: an argument
# that apt-get would read as an option would run as root.
# Usage: tools/install-deps.sh [extra package ...]
#        tools/install-deps.sh --check [package ...]
#                                          lists the services, enabled or
#                                          running, of the packages this
#                                          script's runs installed (of those
#                                          named, when packages are named), and
#                                          a policy-rc.d a killed run left; 1 if any
#        tools/install-deps.sh --quiet-services package ...
#                                          disables and stops their services
set -euo pipefail

packages=(
  cmake ninja-build g++ make pkg-config git
  libgtest-dev libgmock-dev
  python3 tzdata locales
  libssl-dev
  qt6-base-dev
  libjpeg62-turbo-dev libturbojpeg0-dev
  libjpeg-turbo-progs libtiff-tools libimage-exiftool-perl python3-pil
  libusb-1.0-0-dev libudev-dev
  iproute2
  python3-pyftpdlib
  clang-format
  desktop-file-utils
  xvfb openbox x11-utils
)

# Debian's package names, with an optional architecture; the letters are
# spelt out, as a range would take other letters in some locales.
alnum=abcdefghijklmnopqrstuvwxyz0123456789
package_name="^[$alnum][$alnum+.-]*(:[$alnum][$alnum-]*)?\$"
mode=
case ${1-} in --check | --quiet-services) mode=$1 && shift ;; esac
for argument in "$@"; do
  if ! [[ $argument =~ $package_name ]]; then
    printf 'tools/install-deps.sh: %q is not a package name (lower-case letters, digits, + . -, an optional :arch)\n' \
      "$argument" >&2
    exit 2
  fi
done

sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
# Another user's run drops the script's knobs, so that its re-run through
# sudo gets none of them whatever sudo's rules keep: they name places in
# which root writes and deletes.
if [ "$(id -u)" -ne 0 ]; then
  for knob in TARSEL_POLICY_RC_D TARSEL_INSTALL_DEPS_STATE; do
    if [ -n "${!knob+set}" ]; then
      echo "tools/install-deps.sh: $knob ignored: it is honoured only in a run started as root" >&2
      unset "$knob"
    fi
  done
fi
systemd_runs() { [ -d /run/systemd/system ]; }

# Whether the package is installed.
installed() { [ "$(dpkg-query -W -f='${Status}' "$1" 2>/dev/null || true)" = "install ok installed" ]; }

# The systemd units ("name.service", "name.socket") and init scripts ("name")
# the installed ones of the packages ship.
services_of() {
  local present=() p
  for p in "$@"; do
    ! installed "$p" || present+=("$p")
  done
  [ ${#present[@]} -gt 0 ] || return 0
  dpkg-query -L "${present[@]}" 2>/dev/null |
    sed -n -E 's#^/(usr/)?lib/systemd/system/([^/@]+\.(service|socket))$#\2#p; s#^/etc/init\.d/([^/]+)$#\1#p' |
    sort -u
}

# Undoes one state of a service: "enabled" disables it, "running" stops it.
# Whether an init script runs is not told, so on a system without systemd it
# is stopped along with the disable.
quiet_service() {
  case $1 in
  *.service | *.socket)
    command -v systemctl >/dev/null || return 0
    if [ "$2" = enabled ]; then
      "${sudo[@]}" systemctl disable --quiet "$1" || true
    elif systemd_runs; then
      "${sudo[@]}" systemctl stop "$1" || true
    fi
    ;;
  *)
    if [ "$2" = enabled ] && command -v update-rc.d >/dev/null; then
      "${sudo[@]}" update-rc.d "$1" disable >/dev/null 2>&1 || true
    fi
    if ! systemd_runs; then "${sudo[@]}" "/etc/init.d/$1" stop >/dev/null 2>&1 || true; fi
    ;;
  esac
}

# Disables and stops every service of the packages.
quiet_services() {
  local service
  for service in $(services_of "$@"); do
    quiet_service "$service" enabled
    case $service in *.service | *.socket) quiet_service "$service" running ;; esac
  done
}

# The services of the packages that are enabled or running, one a line.
live_services() {
  local service
  for service in $(services_of "$@"); do
    case $service in
    *.service | *.socket)
      command -v systemctl >/dev/null || continue
      [ "$(systemctl is-enabled "$service" 2>/dev/null)" != enabled ] || echo "$service enabled"
      if systemd_runs && systemctl is-active --quiet "$service"; then echo "$service running"; fi
      ;;
    *)
      if compgen -G "/etc/rc[2-5].d/S??$service" >/dev/null; then echo "$service enabled"; fi
      ;;
    esac
  done
}

policy=${TARSEL_POLICY_RC_D:-/usr/sbin/policy-rc.d}
marker='# Written by tools/install-deps.sh while it installs: no service starts.'
# True when the file (the policy-rc.d by default) is one this script wrote.
own_policy() { [ -f "${1-$policy}" ] && grep -qxF "$marker" "${1-$policy}" 2>/dev/null; }
remove_policy() { if own_policy; then "${sudo[@]}" rm -f "$policy"; fi; }

state_dir=${TARSEL_INSTALL_DEPS_STATE:-/var/lib/tarsel-install-deps}
lock_file=$state_dir/lock
record_file=$state_dir/installed
# The packages the script's runs installed, one a line.
recorded() { cat "$record_file" 2>/dev/null || true; }

# A process's start in clock ticks after boot (the 22nd field of its stat),
# which tells it from a later process of the same id; fails when it is gone.
started() {
  local stat
  stat=$(cat "/proc/$1/stat" 2>/dev/null) || return 1
  # shellcheck disable=SC2086 # the fields after the command's name
  set -- ${stat##*) }
  echo "${20}"
}
# "process-id ticks when": this run, as the lock and its policy-rc.d name it.
this_run="$$ $(started $$) $(date '+%F %T %Z')"
# True when the run named by "process-id ticks ..." still runs.
run_lives() { [ -n "${2-}" ] && [ "$(started "$1" || true)" = "$2" ]; }

# The state folder is root's alone: a link or another user's folder is
# refused, one that others may write is made root's alone, and what others
# or a link put in it goes. The lock in it is made anew, without following a
# link, unless it is root's file of mode 0600: whoever opened an old one
# holds no lock of this run.
safe_state_dir() {
  mkdir -p "$(dirname "$state_dir")"
  mkdir -m 755 "$state_dir" 2>/dev/null || true
  if [ -L "$state_dir" ] || [ ! -d "$state_dir" ] || [ "$(stat -c %u "$state_dir")" != 0 ]; then
    echo "tools/install-deps.sh: $state_dir is not a folder of root's: remove it and run again" >&2
    exit 1
  fi
  if [ $((0$(stat -c %a "$state_dir") & 022)) -ne 0 ]; then
    echo "Making $state_dir writable by root alone"
    chmod go-w "$state_dir"
  fi
  find "$state_dir" -mindepth 1 -maxdepth 1 \( -type l -o ! -user 0 \) -exec rm -rf -- {} +
  if [ -L "$lock_file" ] || [ ! -f "$lock_file" ] || [ "$(stat -c '%u %a' "$lock_file")" != "0 600" ]; then
    rm -rf -- "$lock_file"
    (umask 077 && set -C && : >"$lock_file") 2>/dev/null || [ -f "$lock_file" ]
  fi
}
# Held until this process and its children end; a second run waits here.
hold_lock() {
  safe_state_dir
  exec 9<"$lock_file"
  if ! flock -n 9; then
    local holder
    read -r -a holder <"$lock_file" || true
    if [ ${#holder[@]} -ge 3 ] && run_lives "${holder[@]:0:2}"; then
      echo "Waiting for tools/install-deps.sh run ${holder[0]} (started ${holder[*]:2}) to end"
    else
      echo "Waiting for another tools/install-deps.sh run to end"
    fi
    flock 9
  fi
  echo "$this_run" >"$lock_file"
}

case $mode in
--check)
  ours=$(recorded)
  # shellcheck disable=SC2086 # a list of package names
  [ $# -eq 0 ] || ours=$(grep -xF -f <(printf '%s\n' "$@") <<<"$ours" || true)
  # shellcheck disable=SC2086 # a list of package names
  live=$(live_services $ours)
  # shellcheck disable=SC2046 # the run's fields
  if own_policy && ! run_lives $(sed -n 's/^# Run: //p' "$policy"); then
    live+="${live:+$'\n'}$policy left by a killed tools/install-deps.sh: no service can start"
  fi
  [ -z "$live" ] || { echo "$live"; exit 1; }
  exit 0
  ;;
--quiet-services)
  quiet_services "$@"
  exit 0
  ;;
esac
packages+=("$@")

missing_packages() {
  local p
  for p in "${packages[@]}"; do
    installed "$p" || echo "$p"
  done
}
# Nothing to do: no lock, so a run that finds all in place asks for no rights.
[ -n "$(missing_packages)" ] || own_policy || own_policy "$policy.new" || exit 0
[ "$(id -u)" -eq 0 ] || exec sudo -- bash "${BASH_SOURCE[0]}" "$@"
hold_lock

# A run that was killed left its policy-rc.d (its lock went with it): the
# services of the packages it was installing are its own, quieted now; then
# the file goes.
if own_policy; then
  echo "Removing $policy, left by a killed run"
  left=$(sed -n 's/^# Packages: //p' "$policy")
  # shellcheck disable=SC2086 # a list of package names
  [ -z "$left" ] || quiet_services $left
  remove_policy
fi
# Killed while writing it: the copy it was writing.
if own_policy "$policy.new"; then "${sudo[@]}" rm -f "$policy.new"; fi

# The run it waited for may have installed them.
mapfile -t missing < <(missing_packages)
[ ${#missing[@]} -gt 0 ] || exit 0

echo "Installing: ${missing[*]}"
before=$(live_services "${packages[@]}")
# Recorded before they are installed, so that a run killed half-way leaves
# them recorded too.
{ recorded; printf '%s\n' "${missing[@]}"; } | sort -u | "${sudo[@]}" tee "$record_file.new" >/dev/null
"${sudo[@]}" mv -f "$record_file.new" "$record_file"
if [ ! -e "$policy" ]; then
  # Whole or not at all: written beside, then renamed into place.
  printf '#!/bin/sh\n%s\n# Packages: %s\n# Run: %s\nexit 101\n' "$marker" "${missing[*]}" "$this_run" |
    "${sudo[@]}" tee "$policy.new" >/dev/null
  "${sudo[@]}" chmod 755 "$policy.new"
  "${sudo[@]}" mv -f "$policy.new" "$policy"
  trap remove_policy EXIT
  # So that an interrupted run removes it too.
  trap 'exit 129' HUP
  trap 'exit 130' INT
  trap 'exit 143' TERM
fi
result=0
"${sudo[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends -- "${missing[@]}" ||
  result=$?
# What the run enabled or started, also when apt-get failed half-way.
while read -r service state; do
  [ -z "$service" ] || grep -qxF "$service $state" <<<"$before" || quiet_service "$service" "$state"
done <<<"$(live_services "${packages[@]}")"
remove_policy
exit "$result"
