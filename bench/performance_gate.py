#!/usr/bin/env python3
"""The performance gate: counts what the module costs, figure by figure, and compares each with
its record (abi/linux-x64/performance.txt), or writes the records anew.

The figures are counted, not timed, so a shared machine's load cannot move them: instructions per
operation under callgrind, with the measuring loop's own cost subtracted; heap calls per instance
life from the timing program's counting allocator; and, for the cold relays among a million live
instances, the last-level cache lines that the module itself adds to each relay (callgrind's
cache simulation, the relay through the module minus the same call made directly).

Rule: a figure that moves either way fails. A loss is a fault to mend; a gain is recorded on
purpose, or the next loss hides in it. The tolerances below are the whole policy.
"""
import argparse
import json
import re
import subprocess
import sys
import tempfile
from pathlib import Path

RERECORD = ("bash scripts/update-performance-records.sh re-records the figures: run it when the "
            "change is intended (commit abi/linux-x64/performance.txt with the change and say why "
            "in CHANGELOG.md) or when the records conflict in a merge (never merge them by hand)")

# Iterations per count. The counts are exact, so few are needed: a relay costs the same every
# time, and an instance life beside 1000 others comes round to the same ids every 1000. What is
# left of the loop's fixed part (a few instructions that differ from the empty operation's) is
# spread over them, below a hundredth of an instruction per relay.
WARM_ITERATIONS = 10000
LIFE_ITERATIONS = 2000
COLD_ITERATIONS = 10000
COLD_CROWD = 1000000
# The simulated caches are fixed, so the cold figure is the same on every machine.
CACHES = ["--I1=32768,8,64", "--D1=32768,8,64", "--LL=8388608,16,64"]

# Operations counted exactly: one instruction more or less fails.
EXACT = [f"{pair}/{side}" for pair in
         ("event_relay.OnStateChanged", "event_relay.OnQuery", "event_relay.OnCall1",
          "event_relay.OnCall2", "client_relay.Exchange", "client_relay.QueryFlag",
          "client_relay.Stop", "client_relay.Signal", "request_relay.OnRequest")
         for side in ("module", "direct")]
EXACT += ["peer.copy_and_drop/module", "peer.copy_and_drop/shared_ptr", "peer.sink_call/module",
          "peer.sink_call/weak_ptr_function"]
# Instance lives, beside no other instance or beside 1000 (NAME+OTHERS): 2% either way fails.
LIVES = ["instance_life/module", "instance_life/module+1000", "instance_life/floor",
         "instance_life/floor+1000", "instance_life/ordered_map_floor"]
LIFE_TOLERANCE = 0.02
COLD_RELAYS = ["crowd_relay.OnCall1", "crowd_relay.Signal"]
# Module's own last-level lines per cold relay: one is the floor, above this fails.
COLD_LIMIT = 1.05
COLD_FALL = 0.05

KINDS = ("exact", "life", "heap", "cold")


def callgrind(program, operation, iterations, others, extra, out_dir):
    """Runs one operation's measured loop under callgrind; answers the summary's events."""
    out = Path(out_dir) / (re.sub(r"[^A-Za-z0-9]+", "_", f"{operation}_{others}") + ".out")
    command = ["valgrind", "--tool=callgrind", "--collect-atstart=no", "--instr-atstart=no",
               f"--callgrind-out-file={out}"] + extra + [program, operation, str(iterations)]
    if others:
        command.append(str(others))
    subprocess.run(command, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    events = summary = None
    for line in out.read_text().splitlines():
        if line.startswith("events: "):
            events = line.split()[1:]
        elif line.startswith("summary: "):
            summary = [int(value) for value in line.split()[1:]]
    counted = dict(zip(events, summary))
    return {event: counted.get(event, 0) for event in events}


# The empty operation's loop, counted once per number of iterations.
EMPTY_LOOPS = {}


def instructions_per_iteration(program, operation, iterations, others, out_dir):
    """The operation's instructions per iteration, without the measuring loop's: the empty
    operation's loop of as many iterations, whose fixed part (the collection's switching on and
    off) is the same, is subtracted whole."""
    loop = EMPTY_LOOPS.get(iterations)
    if loop is None:
        loop = EMPTY_LOOPS[iterations] = callgrind(program, "harness/empty", iterations, 0, [],
                                                   out_dir)["Ir"]
    return (callgrind(program, operation, iterations, others, [], out_dir)["Ir"] - loop) / iterations


def measure(kind, programs, out_dir, only=None):
    """The figures of one kind (of the named one alone, when given), as {name: value}."""
    instructions, bench = programs
    figures = {}
    if kind in ("exact", "life"):
        for name in EXACT if kind == "exact" else LIVES:
            if only and name != only:
                continue
            operation, _, others = name.partition("+")
            iterations = WARM_ITERATIONS if kind == "exact" else LIFE_ITERATIONS
            figures[name] = instructions_per_iteration(instructions, operation, iterations,
                                                       int(others or 0), out_dir)
    elif kind == "heap":
        run = subprocess.run([bench, "--benchmark_filter=^instance_life/module$",
                              "--benchmark_min_time=0.01", "--quorlongcnn_most_alive=0",
                              "--benchmark_format=json"],
                             check=True, capture_output=True, text=True)
        life = json.loads(run.stdout)["benchmarks"][0]
        figures["allocations_per_instance"] = life["heap_allocations"]
        figures["frees_per_instance"] = life["heap_frees"]
        figures["calls_under_lock_per_instance"] = life["heap_calls_under_lock"]
    else:
        for relay in COLD_RELAYS:
            if only and relay != only:
                continue
            lines = {}
            for side in ("module", "direct"):
                events = callgrind(instructions, f"{relay}/{side}", COLD_ITERATIONS, COLD_CROWD,
                                   ["--cache-sim=yes"] + CACHES, out_dir)
                lines[side] = events["ILmr"] + events["DLmr"] + events["DLmw"]
            figures[relay] = (lines["module"] - lines["direct"]) / COLD_ITERATIONS
    return figures


def judge(kind, name, measured, recorded):
    """None when the figure holds, else what is wrong with it."""
    if recorded is None:
        return f"{kind} {name}: measured {measured:.2f}, but there is no record of it"
    fell = f"{kind} {name}: fell to {measured:.2f} from the recorded {recorded:.2f}: a gain is " \
           "recorded, or the next loss hides in it"
    if kind == "exact":
        if measured >= recorded + 0.5:
            return (f"{kind} {name}: {measured:.2f} instructions, recorded {recorded:.2f}: a "
                    "relay, request or peer that gains one instruction fails")
        return fell if measured <= recorded - 0.5 else None
    if kind == "life":
        if measured > recorded * (1 + LIFE_TOLERANCE):
            return (f"{kind} {name}: {measured:.2f} instructions, recorded {recorded:.2f}: more "
                    f"than {LIFE_TOLERANCE:.0%} above")
        return fell if measured < recorded * (1 - LIFE_TOLERANCE) else None
    if kind == "heap":
        if name.startswith("calls_under_lock") and measured != 0:
            return f"{kind} {name}: {measured:g}: no heap call may be made while the lock is held"
        if measured != recorded:
            return f"{kind} {name}: {measured:g}, recorded {recorded:g}: any change fails"
        return None
    if measured > COLD_LIMIT:
        return (f"{kind} {name}: {measured:.3f} last-level lines of the module's own per cold "
                f"relay, above {COLD_LIMIT}")
    return fell if measured < recorded - COLD_FALL else None


def read_records(path):
    """The records as {(kind, name): value}; the page's report reads them the same way."""
    records = {}
    for line in Path(path).read_text().splitlines():
        if line.strip() and not line.startswith("#"):
            kind, name, value = line.split()
            records[(kind, name)] = float(value)
    return records


def write_records(path, figures):
    lines = ["# The counted performance figures of the bench preset's build (Linux x64, Release),",
             "# written by scripts/update-performance-records.sh; checked by the performance gate",
             "# (ctest --preset bench -L performance). KIND NAME VALUE: exact and life are",
             "# instructions per operation (the measuring loop's own subtracted; NAME+N: beside N",
             "# other live instances), heap is heap calls per instance life, cold is last-level",
             f"# cache lines of the module's own per relay among {COLD_CROWD} live instances."]
    for kind in KINDS:
        for name, value in figures[kind].items():
            lines.append(f"{kind} {name} {value:.2f}" if kind != "heap"
                         else f"{kind} {name} {value:g}")
    Path(path).write_text("\n".join(lines) + "\n")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--instructions", required=True, help="the instruction counter program")
    parser.add_argument("--bench", required=True, help="the timing program")
    parser.add_argument("--records", required=True)
    action = parser.add_mutually_exclusive_group(required=True)
    action.add_argument("--check", choices=KINDS, help="compare one kind of figure")
    action.add_argument("--write", action="store_true", help="measure every kind, record them")
    parser.add_argument("--only", help="with --check: that one figure (a name of the records)")
    args = parser.parse_args()
    programs = (args.instructions, args.bench)

    with tempfile.TemporaryDirectory() as out_dir:
        if args.write:
            write_records(args.records, {kind: measure(kind, programs, out_dir) for kind in KINDS})
            print(f"recorded every figure in {args.records}")
            return 0
        records = read_records(args.records)
        figures = measure(args.check, programs, out_dir, args.only)
    if args.only and args.only not in figures:
        print(f"{args.check} {args.only}: no such figure is measured", file=sys.stderr)
        return 2
    faults = []
    for name, measured in figures.items():
        recorded = records.get((args.check, name))
        fault = judge(args.check, name, measured, recorded)
        print(f"{args.check} {name}: measured {measured:.3f}, recorded "
              + ("none" if recorded is None else f"{recorded:g}") + (" FAILS" if fault else ""))
        if fault:
            faults.append(fault)
    stale = [name for kind, name in records
             if kind == args.check and name not in figures and not args.only]
    faults += [f"{args.check} {name}: recorded but no longer measured" for name in stale]
    if faults:
        print("\n".join(faults), file=sys.stderr)
        print(RERECORD, file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
