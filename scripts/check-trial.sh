# check-trial.sh: sourced by the trials of our checks, which feed a check the cases it must reject.
#
# expect_rejected TRIAL CASE MESSAGE COMMAND...: runs COMMAND (the check, on CASE); it must fail and
# say MESSAGE. Prints what happened, and sets trial_status to 1 unless both hold. Rule: a trial
# ends with `exit "$trial_status"`.
trial_status=0
expect_rejected() {
  local trial="$1" case="$2" message="$3" out
  shift 3
  out="$(mktemp)"
  if "$@" >"$out" 2>&1; then
    echo "$trial: the check passed $case:" >&2
    cat "$out" >&2
    trial_status=1
  elif ! grep -qF -- "$message" "$out"; then
    echo "$trial: the check failed $case without saying '$message':" >&2
    cat "$out" >&2
    trial_status=1
  else
    echo "$trial: $case fails the check: $(grep -F -m 1 -- "$message" "$out")"
  fi
  rm -f "$out"
}
