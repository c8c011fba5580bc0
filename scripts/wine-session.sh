# Sourced by the stages that run Windows programs: starts one wineserver for the rest of the
# calling script in the prefix $1 (created and booted if new), quiet and without the Mono and
# Gecko installers that a fresh prefix would otherwise ask for, and stops it when the script ends.
start_wine_session() {
  export WINEPREFIX="$1" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
  mkdir -p "$WINEPREFIX"
  wineserver -p
  trap 'wineserver -k 2>/dev/null || true' EXIT
  timeout 300 wine wineboot --init >"$WINEPREFIX/../wineboot.log" 2>&1
}
