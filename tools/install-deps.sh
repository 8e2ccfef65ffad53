#!/usr/bin/env bash
# Installs everything the shell, its build and its tests need on Debian 12.
set -euo pipefail
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update
$SUDO apt-get install -y build-essential cmake pkg-config libwebkit2gtk-4.1-dev libgl1-mesa-dri xvfb xauth nlohmann-json3-dev libsimdjson-dev libcurl4-openssl-dev libcpp-httplib-dev libsecret-1-dev gnome-keyring libsecret-tools dbus-x11 libbrotli-dev brotli libicu-dev osslsigncode openssl speech-dispatcher xdg-utils iproute2 x11-utils python3 util-linux libgtest-dev libgmock-dev libbenchmark-dev nodejs clang-format fonts-noto-color-emoji xdotool
# clang for the sanitizer build of tools/run-tests.sh, with its sanitizer runtimes.
$SUDO apt-get install -y clang-14 libclang-rt-14-dev
