# Sourced by the stages that run Windows programs: start_wine_session starts one wineserver for the
# rest of the calling script, with the environment of the Wine test presets (the hidden `wine` test
# preset of CMakePresets.json: one prefix for every Windows preset, build/wine-prefix, created and
# booted when new; quiet; without the Mono and Gecko installers that a fresh prefix would
# otherwise ask for), and stops it when the script ends. In the stages' graph the prefix is booted
# and its server started once for every stage (start_shared_wine_server, QUORLONGCNN_WINE_SERVER
# set to `shared`): there a stage only takes the environment, and leaves the server running for the
# stages beside it.
#
# Rule: the Wine settings are the presets'; this file reads them and repeats none, so that ctest's
# Wine processes and the stage's own talk to the same server, and a prefix is booted once for all
# the stages that use it.

# wine_environment: the presets' Wine settings, exported.
wine_environment() {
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
}

# start_shared_wine_server: the prefix booted when new and its server started, kept running until
# stop_shared_wine_server. The server and the programs that the boot leaves running (Wine's own
# services) are given no output of the caller's: ctest waits for every process that holds a test's
# output, and would wait for them. Wine's start-up messages go to a log beside the prefix, shown
# only when the boot fails.
start_shared_wine_server() {
  wine_environment
  mkdir -p "$WINEPREFIX"
  wineserver -p </dev/null >/dev/null 2>&1
  if ! timeout 300 wine wineboot --init </dev/null >"$WINEPREFIX/../wineboot.log" 2>&1; then
    cat "$WINEPREFIX/../wineboot.log"
    echo "wine-session.sh: the prefix $WINEPREFIX did not boot (wineboot's output above)" >&2
    return 1
  fi
  echo "wine-session.sh: prefix $WINEPREFIX booted, its server running"
}

stop_shared_wine_server() {
  wine_environment
  wineserver -k 2>/dev/null || true
}

# start_wine_session: for the calling script, the server of the graph when there is one, or else one
# of its own, stopped by stop_wine_session (also at the script's end, unless the script sets an
# EXIT trap of its own, which then calls stop_wine_session).
start_wine_session() {
  if [ "${QUORLONGCNN_WINE_SERVER:-}" = shared ]; then
    wine_environment
    return
  fi
  start_shared_wine_server >/dev/null
  trap stop_wine_session EXIT
}

stop_wine_session() {
  [ "${QUORLONGCNN_WINE_SERVER:-}" = shared ] || wineserver -k 2>/dev/null || true
}
