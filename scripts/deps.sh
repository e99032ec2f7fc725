# Installs the Debian packages the build, the tests and the program need, if any is missing.
KORVALEN_PACKAGES=(
  cmake ninja-build g++ pkg-config
  qt6-base-dev qt6-charts-dev libgl-dev qt6-qpa-plugins qt6-translations-l10n
  firebird-dev libfbclient2 firebird3.0-server-core
  libargon2-dev zlib1g-dev libxlsxwriter-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  dpkg-dev
)

korvalen_ensure_packages() {
  local missing=()
  local p
  for p in "${KORVALEN_PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
}
