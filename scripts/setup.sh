#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the demo need, only when something is
# missing, so a fresh Debian 12 machine needs nothing else.
# usage: setup.sh [fuzz]   (fuzz: also clang and its libFuzzer runtime, for scripts/fuzz.sh)
set -euo pipefail

packages=(
  # toolchain and test frameworks
  build-essential cmake ninja-build pkg-config ccache clang-format
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  # the plug-in: JUCE and the system libraries its modules compile against
  juce-modules-source lv2-dev libasound2-dev libjack-jackd2-dev libfreetype-dev libfontconfig1-dev
  libx11-dev libxcomposite-dev libxcursor-dev libxext-dev libxinerama-dev libxrandr-dev libxrender-dev
  libgl-dev libflac-dev libvorbis-dev libogg-dev fonts-dejavu-core
  # loops stretched to the host tempo
  librubberband-dev
  # real plug-in hosts for the smoke tests, and an X server with a pointer and screenshots for the
  # Standalone window
  lilv-utils jalv jackd2 xvfb xdotool imagemagick
  # an X server that reports a display's refresh rate, for the idle window benchmark: Xorg with the
  # dummy video driver, and xprop to announce the work area a window manager would
  xserver-xorg-core xserver-xorg-video-dummy x11-utils
  # LV2 metadata validation (lv2_validate from lv2-dev runs sord_validate)
  sordi
  # the Debian package: ferrow's manual page from its --help, and lintian's checks of the package
  help2man lintian
  # ferrow
  libsndfile1-dev libsoxr-dev libfftw3-dev nlohmann-json3-dev libpugixml-dev zlib1g-dev libssl-dev
  libcli11-dev libfmt-dev ffmpeg
  # ferrow's terminal interface (FINAL CUT; its headers need gpm's) and the terminal its end-to-end test drives
  libfinal-dev libgpm-dev tmux
)
if [ "${1:-}" = "fuzz" ]; then
  # clang with libFuzzer and its sanitizer runtimes; llvm-14 for symbolized stack traces
  packages+=(clang-14 libclang-rt-14-dev llvm-14)
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null || { echo "setup: need root or sudo to install: ${missing[*]}" >&2; exit 1; }
  sudo="sudo"
fi
echo "setup: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get -o DPkg::Lock::Timeout=900 update -qq
$sudo apt-get -o DPkg::Lock::Timeout=900 install -y -qq --no-install-recommends "${missing[@]}"
