#!/usr/bin/env bash
# Installs the Debian 12 packages that building and testing the suite need,
# skipping those already present. Runs apt-get through sudo when not root.
# Packages named as arguments are installed too (tools/run-fuzzers.sh adds
# clang that way; the FTP benchmark's curl and vsftpd come the same way).
#
# Installing starts no service and leaves none enabled: while apt-get runs, a
# policy-rc.d (unless the system has one) forbids starting services; then
# every systemd unit and init script of the listed and named packages is
# disabled, and stopped. The tests run the servers they need privately on
# loopback.
# Usage: tools/install-deps.sh [extra package ...]
#        tools/install-deps.sh --check [package ...]
#                                          lists the services of the listed (and
#                                          named) packages that are enabled or
#                                          running; 1 if any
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
  xvfb
)

sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
systemd_runs() { [ -d /run/systemd/system ]; }

# The systemd units ("name.service", "name.socket") and init scripts ("name")
# the installed ones of the packages ship.
services_of() {
  local installed=() p
  for p in "$@"; do
    [ "$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)" != "install ok installed" ] || installed+=("$p")
  done
  [ ${#installed[@]} -gt 0 ] || return 0
  dpkg-query -L "${installed[@]}" 2>/dev/null |
    sed -n -E 's#^/(usr/)?lib/systemd/system/([^/@]+\.(service|socket))$#\2#p; s#^/etc/init\.d/([^/]+)$#\1#p' |
    sort -u
}

quiet_services() {
  local service
  for service in $(services_of "$@"); do
    case $service in
    *.service | *.socket)
      command -v systemctl >/dev/null || continue
      "${sudo[@]}" systemctl disable --quiet "$service" || true
      if systemd_runs; then "${sudo[@]}" systemctl stop "$service" || true; fi
      ;;
    *)
      if command -v update-rc.d >/dev/null; then "${sudo[@]}" update-rc.d "$service" disable >/dev/null 2>&1 || true; fi
      if ! systemd_runs; then "${sudo[@]}" "/etc/init.d/$service" stop >/dev/null 2>&1 || true; fi
      ;;
    esac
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

case ${1-} in
--check)
  shift
  live=$(live_services "${packages[@]}" "$@")
  [ -z "$live" ] || { echo "$live"; exit 1; }
  exit 0
  ;;
--quiet-services)
  shift
  quiet_services "$@"
  exit 0
  ;;
esac
packages+=("$@")

missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  if [ "$status" != "install ok installed" ]; then
    missing+=("$p")
  fi
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  policy=/usr/sbin/policy-rc.d
  if [ ! -e "$policy" ]; then
    printf '#!/bin/sh\n# Written by tools/install-deps.sh while it installs: no service starts.\nexit 101\n' |
      "${sudo[@]}" tee "$policy" >/dev/null
    "${sudo[@]}" chmod 755 "$policy"
    trap '"${sudo[@]}" rm -f "$policy"' EXIT
  fi
  "${sudo[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
# Also what an earlier set-up may have left enabled.
[ -z "$(live_services "${packages[@]}")" ] || quiet_services "${packages[@]}"
