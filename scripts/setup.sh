#!/usr/bin/env bash
# Installs the Debian packages that the build, the tests, the benchmarks and the demo need.
# Does nothing when all of them are present already.
set -euo pipefail

PACKAGES=(
  # build
  g++ cmake ninja-build pkg-config
  # tests and benchmarks
  libgtest-dev libgmock-dev libbenchmark-dev lua5.4 libpixman-1-dev
  luajit
  # fuzzing (libFuzzer)
  clang libclang-rt-14-dev
  # platform library
  libsdl2-dev libpng-dev libjpeg-dev zlib1g-dev libfreetype-dev libfontconfig-dev
  libvorbis-dev libavcodec-dev libavformat-dev libavutil-dev libswscale-dev libswresample-dev
  fonts-ipafont-gothic fonts-ipafont-mincho
  # the file chooser of the platform library
  libgtk-3-dev
  # demo assets: voices, music and effects
  espeak-ng sox vorbis-tools
  # bench_idle: a window on a virtual X server with software OpenGL
  xvfb xauth libgl1-mesa-dri
  # demo assets: the movie
  ffmpeg
  # window tests (on the virtual X server above): a window manager and its core fonts, X input injection
  evilwm xfonts-base libx11-dev libxtst-dev
)

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "setup: installing ${missing[*]}"
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
