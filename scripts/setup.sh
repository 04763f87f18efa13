# Sourced by ./test and ./run: installs what is missing and sets up the compiler cache.
# Installs only the packages that are absent, so a machine that has them all pays nothing.
set -euo pipefail
KWE_PACKAGES=(
  cmake ninja-build g++ clang libclang-rt-14-dev pkg-config ccache lld
  qt6-base-dev qt6-svg-dev qt6-translations-l10n libgtest-dev
  libsqlite3-dev libmariadb-dev mariadb-server
  libcurl4-openssl-dev libssl-dev zlib1g-dev libzip-dev libxlsxwriter-dev libqpdf-dev libpoppler-qt6-dev
  libcpp-httplib-dev libdw-dev
  xdg-utils fonts-dejavu-core poppler-utils unzip zip openssl
  libreoffice-calc-nogui libreoffice-writer-nogui
  # The private X server of the tests, its window manager, the keys and clicks sent to the
  # windows and the screenshots taken of them, and the keys read back after each case.
  xvfb openbox xdotool imagemagick libx11-dev
  # CTest's list of the X tests read by scripts/stress-x.sh --ensemble.
  jq
)
kwe_install_missing() {
  local missing=() p
  for p in "${KWE_PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'ok installed' || missing+=("$p")
  done
  if ((${#missing[@]})); then
    echo "Installing: ${missing[*]}"
    local sudo=""
    [ "$(id -u)" -eq 0 ] || sudo="sudo"
    export DEBIAN_FRONTEND=noninteractive
    $sudo apt-get update -q
    # Only what the packages need: their recommendations (desktop services, Perl modules,
    # dictionaries, icon themes) double the download and the unpacking and serve no command here.
    $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
  fi
}
kwe_install_missing
# One compiler cache for every clone of the project on this machine.
export CCACHE_BASEDIR="$KWE_ROOT"
export CCACHE_NOHASHDIR=true
export CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
KWE_JOBS=${KWE_JOBS:-$(nproc)}
# The project's compiler: clang compiles it about twice as fast as g++ with the sanitizers of the
# tests, and both commands build with the same one.
KWE_COMPILATEUR=${KWE_COMPILATEUR:-clang++}
# A build folder configured with another compiler is configured again from scratch: CMake would
# otherwise empty its cache itself and drop the options given on the same command line.
kwe_preparer_dossier() {
  local build=$1 compilateur
  compilateur=$(command -v "$KWE_COMPILATEUR")
  if [ -f "$build/CMakeCache.txt" ] && ! grep -q "^CMAKE_CXX_COMPILER:[A-Z]*=$compilateur\$" "$build/CMakeCache.txt"; then
    rm -rf "$build/CMakeCache.txt" "$build/CMakeFiles"
  fi
}
