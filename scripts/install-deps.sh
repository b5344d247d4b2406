#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need (run as root on a fresh machine).
set -euo pipefail
packages=(cmake g++ make python3 python3-dev python3.11-dbg python3-pytest python3-pytest-xdist libgtest-dev pybind11-dev)
missing=()
for p in "${packages[@]}"; do
  dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  if [ "$(id -u)" != 0 ]; then
    echo "missing packages: ${missing[*]} (run as root or install them)" >&2
    exit 1
  fi
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq "${missing[@]}" >/dev/null
fi
