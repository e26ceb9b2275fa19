#!/bin/sh
# Installs the Debian packages that building and testing ibconv needs, skipping
# those already present. Runs apt-get through sudo when not root.
set -eu

packages="cmake g++ make pkg-config libgtest-dev"
# make fuzz: clang and its runtimes (libFuzzer, the sanitizers).
packages="$packages clang libclang-rt-14-dev"

missing=""
for package in $packages; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    missing="$missing $package"
  fi
done
[ -z "$missing" ] && exit 0

if [ "$(id -u)" -eq 0 ]; then sudo=""; else sudo="sudo"; fi
echo "Installing:$missing"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends $missing
