# Sourced by the stages that run Windows programs: start_wine_session starts one wineserver for the
# rest of the calling script, with the environment of the Wine test presets (the hidden `wine` test
# preset of CMakePresets.json: one prefix for every Windows preset, build/wine-prefix, created and
# booted when new; quiet; without the Mono and Gecko installers that a fresh prefix would
# otherwise ask for), and stops it when the script ends.
#
# Rule: the Wine settings are the presets'; this file reads them and repeats none, so that ctest's
# Wine processes and the stage's own talk to the same server, and a prefix is booted once for all
# the stages that use it.
start_wine_session() {
  local setting sources
  sources="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
  # Whole lines: a value may end in "=" (WINEDLLOVERRIDES), which read would drop as a separator.
  while IFS= read -r setting; do
    export "$setting"
  done < <(python3 -c 'import json, sys
wine = [p for p in json.load(open(sys.argv[1] + "/CMakePresets.json"))["testPresets"]
        if p["name"] == "wine"][0]
for name, value in wine["environment"].items():
    print(name + "=" + value.replace("${sourceDir}", sys.argv[1]))' "$sources")
  mkdir -p "$WINEPREFIX"
  wineserver -p
  trap 'wineserver -k 2>/dev/null || true' EXIT
  if ! timeout 300 wine wineboot --init >"$WINEPREFIX/../wineboot.log" 2>&1; then
    cat "$WINEPREFIX/../wineboot.log"
    echo "wine-session.sh: the prefix $WINEPREFIX did not boot (wineboot's output above)" >&2
    return 1
  fi
}
