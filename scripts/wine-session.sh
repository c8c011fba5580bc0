# Sourced by the stages that run Windows programs: start_wine_session PREFIX starts one wineserver
# in PREFIX (created and booted if new) for the rest of the calling script or until the next
# start_wine_session, with the environment of the Wine test presets (the hidden `wine` test preset
# of CMakePresets.json: quiet, and without the Mono and Gecko installers that a fresh prefix would
# otherwise ask for), and stops it when the script ends.
#
# Rule: the Wine settings are the presets'; this file reads them and repeats none, so that ctest's
# Wine processes and the stage's own talk to the same server.
wine_session_prefix=""
start_wine_session() {
  stop_wine_session
  local name value presets
  presets="$(dirname "${BASH_SOURCE[0]}")/../CMakePresets.json"
  while IFS='=' read -r name value; do
    export "$name=$value"
  done < <(python3 -c 'import json, sys
wine = [p for p in json.load(open(sys.argv[1]))["testPresets"] if p["name"] == "wine"][0]
for name, value in wine["environment"].items():
    if name != "WINEPREFIX":
        print(name + "=" + value)' "$presets")
  export WINEPREFIX="$1"
  mkdir -p "$WINEPREFIX"
  wineserver -p
  wine_session_prefix="$1"
  trap stop_wine_session EXIT
  timeout 300 wine wineboot --init >"$WINEPREFIX/../wineboot.log" 2>&1
}
stop_wine_session() {
  if [ -n "$wine_session_prefix" ]; then
    wineserver -k 2>/dev/null || true
    wine_session_prefix=""
  fi
}
