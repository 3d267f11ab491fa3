#!/usr/bin/env bash
# Installs every Debian 12 package that building, testing and running Corvane needs.
# Idempotent: packages already present are left alone.
set -euo pipefail

packages=(
  build-essential cmake ninja-build ccache mold pkg-config git
  libgtest-dev libgmock-dev libbenchmark-dev
  libmbedtls-dev libssl-dev openssl libcurl4-openssl-dev curl
  rapidjson-dev libcpp-httplib-dev
  iproute2 util-linux valgrind
  # The program: Qt, X11, audio, archives, crash stacks, AI inference
  qt6-base-dev libqt6opengl6-dev qt6-declarative-dev qt6-websockets-dev qt6-l10n-tools qt6-shader-baker
  qml6-module-qtquick qml6-module-qtquick-controls qml6-module-qtquick-layouts
  qml6-module-qtquick-window qml6-module-qtqml-workerscript qml6-module-qtquick-templates
  qml6-module-qttest qt6-qpa-plugins libgl-dev libegl-dev
  # The file dialog of the add-game panel; Qt's own (non-native) dialog and the Basic style's files
  # import these
  qml6-module-qtquick-dialogs qml6-module-qt-labs-folderlistmodel qml6-module-qtqml-models qml6-module-qtquick-shapes
  # The QML check (qmllint comes with qt6-declarative-dev) reads the QtQml module's types
  qml6-module-qtqml
  libx11-dev libxcb1-dev libxcb-shm0-dev libxcb-randr0-dev libxcb-record0-dev libxcb-xtest0-dev libxcb-render0-dev libxkbcommon-x11-dev
  libpulse-dev libpipewire-0.3-dev libzip-dev libunwind-dev libopencv-dnn-dev
  # Test fixtures and the demo: a display, a sound server, a session bus
  xvfb x11-xserver-utils xdotool pulseaudio pulseaudio-utils pipewire dbus trayer
  # The pass-through delay benchmark's second sound server: PipeWire's PulseAudio server
  pipewire-pulse
  # A window manager for the tests that click the program's window as a user does
  openbox
  # The headless Wayland desktop of the screen-cast tests: compositor with Xwayland, portal and its
  # wlroots back end, session manager, Qt's Wayland platform for the test picture, and the Wayland
  # client headers of the portal back end's shim
  sway xwayland xdg-desktop-portal xdg-desktop-portal-wlr wireplumber qt6-wayland libwayland-dev
  # The screen-grab benchmark's reference (xwd)
  x11-apps
  python3-onnx python3-numpy
  # The AI test-model generator enciphers the models it writes
  python3-cryptography
  # Platform tests read back the archives they make; the restart script waits with pgrep
  unzip procps
  # Reference onset detection for the audio benchmarks
  aubio-tools
  # The picture and font generators (tools/assets; their output is committed)
  python3-pil python3-fonttools fonts-dejavu-core fonts-dejavu-extra
  # The installed program: the validators of its menu entry and software-centre file, the Debian
  # package's dependency scan (dpkg-shlibdeps) and its checker
  desktop-file-utils appstream dpkg-dev lintian
  # The package build's check of its binaries (hardening-check)
  devscripts
  # The fuzz preset: clang with libFuzzer and its sanitizers
  clang libclang-rt-14-dev
  # The format check of the sources (ctest "source_format")
  clang-format
)

missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo_cmd=()
[ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update
"${sudo_cmd[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
