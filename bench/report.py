#!/usr/bin/env python3
"""Writes docs/performance.md: the counted figures from the performance gate's records, judged
against their floors, and one benchmark run's times, judged only when the machine was quiet.

The counted part (between the page's `counted figures` markers) and the README's one-line summary
come from the records alone (abi/linux-x64/performance.txt), so the page says what CI checks:
--counted-only rewrites them after a re-record, --check-counted fails when they differ from what
the records give. A full write also takes the timing program's JSON (medians of repeated runs)
and writes the times, the plot data, and the load of the machine at the run's start and end.
Rule: every figure written comes from the records or from this run; nothing is typed in by hand.
"""
import argparse
import json
import os
import re
import subprocess
import sys
from pathlib import Path

from performance_gate import read_records

# The relays' floors: the fewest instructions that the relay must add to the direct call, each
# with what they are (counted from the relay's machine code in the bench preset's build).
# (title, record name without the side, floor, what the floor is)
RELAY_FLOORS = [
    ("event relay: OnStateChanged (a type of the host's own)", "event_relay.OnStateChanged", 54,
     "the type's tests, for a query before the call and for a new handle or a close after it (6); "
     "the proxy kept alive across the client's call, which may let go of it, since for those "
     "types the proxy writes its own fields after the call: the count's address, its increment, "
     "the test whether it was the only reference and the decrement, three calls into the "
     "module's exported counting members through the symbol table (22); six registers kept "
     "across the call, with the frame (14); the arguments kept in them and passed on (7); the "
     "load of the callback, of its table, and the call (3); the answer and the return (2)"),
    ("event relay: OnQuery", "event_relay.OnQuery", 3,
     "the proxy's load of its client's callback, the load of that callback's table, and the "
     "indirect jump to its operation: a tail call, since the answer is the client's"),
    ("event relay: OnCall1", "event_relay.OnCall1", 3, "as `OnQuery`"),
    ("event relay: OnCall2", "event_relay.OnCall2", 3, "as `OnQuery`"),
    ("client relay: Exchange", "client_relay.Exchange", 23,
     "the sink's test of its link bit and branch (2); the load of the proxy's stub, its test and "
     "branch, since the stub may be gone (3); the test and branch on the client's value pointer, "
     "which may be null (2); a frame kept across the call for that pointer (push, move, "
     "subtract, add, pop: 5); the stub's result slot set, addressed and the value read in (3); "
     "the stub's table and the call (2); the result written back (2); the answer and the return "
     "(2): 21, less the 4 that a direct caller spends on its own slot and copy and a client of "
     "the module does not; and the stack protector's canary, since the frame holds the stub's "
     "result slot: the guard read from the thread's block, stored in the frame and the register "
     "cleared, then read back, compared with the guard and the branch (6)"),
    ("client relay: QueryFlag", "client_relay.QueryFlag", 19,
     "the answer set before the sink's test of its link bit and branch (3); the load of the "
     "proxy's stub, its test and branch (3); a frame for the stub's flag (2); the flag set and "
     "addressed (2); the stub's table and the call (2); the flag read back as the answer and the "
     "return (2): 14, less the 2 that a direct caller spends setting and addressing its own flag; "
     "and the stack protector's canary, since the frame holds the stub's flag (6, as "
     "`Exchange`), with the false answer of a gone stub set before the stub's test, since both "
     "paths now leave through the canary's check (1)"),
    ("client relay: Stop", "client_relay.Stop", 13,
     "as `Signal` (11), and the client's two further arguments, which the stub's `Stop` does not "
     "take (2)"),
    ("client relay: Signal", "client_relay.Signal", 11,
     "the sink's test of its link bit and branch (2); the load of the proxy's stub, its test and "
     "branch (3); the stack kept aligned around the call (2), which cannot be a tail call since "
     "the relay answers `true` whatever the stub answers; the stub's table and the call (2); the "
     "answer and the return (2)"),
    ("request relay: OnRequest", "request_relay.OnRequest", 13,
     "the sink's load of its owner, its test and branch, since the service may be gone (3); the "
     "owner's table read and its dispatch compared with the service's own, which the compiler "
     "then makes in place (5); the service's load of its one request callback, its test and "
     "branch (3); the callback's table and the jump (2); every step a tail call"),
]
PEERS = [
    ("RefPtr vs std::shared_ptr: copy and drop", "peer.copy_and_drop/module",
     "peer.copy_and_drop/shared_ptr"),
    ("bound sink vs weak_ptr::lock + std::function", "peer.sink_call/module",
     "peer.sink_call/weak_ptr_function"),
]
COLD_LIMIT = 1.05
# (pair, module side, other side, time target); None: no target, shown only (OnStateChanged's
# cost is its guard's calls into the counting members, which its counted floor judges).
PAIRS = [
    ("event relay: OnStateChanged", "event_relay.OnStateChanged/module",
     "event_relay.OnStateChanged/direct", None),
    ("event relay: OnQuery", "event_relay.OnQuery/module", "event_relay.OnQuery/direct", 2.0),
    ("event relay: OnCall1", "event_relay.OnCall1/module", "event_relay.OnCall1/direct", 2.0),
    ("event relay: OnCall2", "event_relay.OnCall2/module", "event_relay.OnCall2/direct", 2.0),
    ("client relay: Exchange", "client_relay.Exchange/module", "client_relay.Exchange/direct",
     3.0),
    ("client relay: QueryFlag", "client_relay.QueryFlag/module", "client_relay.QueryFlag/direct",
     3.0),
    ("client relay: Stop", "client_relay.Stop/module", "client_relay.Stop/direct", 3.0),
    ("client relay: Signal", "client_relay.Signal/module", "client_relay.Signal/direct", 3.0),
    ("request relay: OnRequest", "request_relay.OnRequest/module",
     "request_relay.OnRequest/direct", 3.5),
    ("instance life vs floor", "instance_life/module", "instance_life/floor", 2.0),
    ("instance life vs the ordered-map floor", "instance_life/module",
     "instance_life/ordered_map_floor", 2.0),
    ("destruction message: logged vs silenced", "destroy_message/logged",
     "destroy_message/silenced", None),
    ("RefPtr vs std::shared_ptr: copy and drop", "peer.copy_and_drop/module",
     "peer.copy_and_drop/shared_ptr", 0.5),
    ("bound sink vs weak_ptr::lock + std::function", "peer.sink_call/module",
     "peer.sink_call/weak_ptr_function", 0.5),
]
# The relays over a crowd of live instances, each with a stub and a client object of its own, in
# a seeded random order, against the same calls made directly: (title, name). Their times carry
# no target: with the caches cold they follow the shared last-level cache and memory of whatever
# else the machine runs, and moved 2 to 3 times between runs of one binary; the counted cache
# lines judge them instead.
CROWD_RELAYS = [
    ("OnCall1, host to module to client", "crowd_relay.OnCall1"),
    ("Signal, client to module to stub", "crowd_relay.Signal"),
]
# The instance life beside the largest crowd against the life beside none, in time.
SCALE_TIME_TARGET = 3.0
RESIDENT_TARGET = 200
# A module speed-up this close to the floor's is within the run-to-run noise of a shared machine.
THREAD_NOISE = 0.9
# Times are judged only when the load average (one minute) was below this at the run's start and
# at its end: below one other busy core.
QUIET_LOAD = 1.0
COUNTED_BEGIN = "<!-- counted figures: begin -->"
COUNTED_END = "<!-- counted figures: end -->"
README_BEGIN = "<!-- performance figures: begin -->"
README_END = "<!-- performance figures: end -->"


def medians(timings_path):
    runs = json.loads(Path(timings_path).read_text())
    found = {}
    for run in runs["benchmarks"]:
        if run.get("run_type") == "aggregate":
            if run.get("aggregate_name") == "median":
                found[run["run_name"]] = run
        else:
            found.setdefault(run["run_name"], run)
    return runs["context"], found




def verdict(value, target, judged=True):
    if target is None or value is None or not judged:
        return ""
    return ("met" if value <= target else "MISSED") + f" (<= {target:g})"


def fmt(value, digits=1):
    return "" if value is None else f"{value:.{digits}f}"


def machine():
    model, cores = "unknown", "unknown"
    try:
        lscpu = subprocess.run(["lscpu"], capture_output=True, text=True, check=True).stdout
        for line in lscpu.splitlines():
            key, _, value = line.partition(":")
            if key.strip() == "Model name":
                model = value.strip()
            elif key.strip() == "CPU(s)":
                cores = value.strip()
    except (OSError, subprocess.CalledProcessError):
        pass
    return model, cores


def counted_section(records):
    """The counted figures and their targets, from the records alone."""
    def exact(name):
        return records[("exact", name)]

    def life(name):
        return records[("life", name)]

    lines = [COUNTED_BEGIN,
             "## Counted figures",
             "",
             "From the performance gate's records (`abi/linux-x64/performance.txt`), which CI "
             "checks on every change (`ctest --preset bench -L performance`): instructions and "
             "cache lines counted under callgrind, heap calls by the timing program's counting "
             "allocator, so no load of the machine moves them. Each target is the figure's "
             "floor: what the operation must do at the least, and why.",
             "",
             "| relay | module instr | direct instr | added | floor of what it adds | target |",
             "| --- | --- | --- | --- | --- | --- |"]
    for title, name, floor, why in RELAY_FLOORS:
        module, direct = exact(f"{name}/module"), exact(f"{name}/direct")
        added = module - direct
        lines.append(f"| {title} | {module:g} | {direct:g} | {added:g} | {floor}: {why} | "
                     f"{verdict(added, floor)} |")
    lines += ["",
              "Each relay's instructions are counted from the host's or the client's call to the "
              "answer; the direct call is the same call made on the client's or the host's "
              "object.",
              ""]
    module, floor = life("instance_life/module"), life("instance_life/floor")
    ordered = life("instance_life/ordered_map_floor")
    module_crowd, floor_crowd = life("instance_life/module+1000"), life("instance_life/floor+1000")
    allocations = records[("heap", "allocations_per_instance")]
    frees = records[("heap", "frees_per_instance")]
    under_lock = records[("heap", "calls_under_lock_per_instance")]
    gain, floor_gain = module_crowd - module, floor_crowd - floor
    lines += ["| an instance's life | counted | floor | target |",
              "| --- | --- | --- | --- |",
              f"| heap allocations and frees | {allocations:g} and {frees:g} | 1 and 1: the "
              "instance outlives the call that makes it, so it needs a block; the proxy and its "
              f"sink share it | "
              + ("met" if (allocations, frees) == (1, 1) else "MISSED") + " (exactly 1 and 1) |",
              f"| heap calls while the lock is held | {under_lock:g} | 0: the block is "
              "allocated before the lock is taken and freed after it, and so is a growing "
              f"table | {verdict(under_lock, 0)} |",
              f"| instructions beside 1000 others, more than beside none | {gain:.1f} "
              f"({module_crowd:.1f} against {module:.1f}) | {floor_gain:.1f}, the floor's: the "
              "module files its instances in the floor's own id table, whose searches cost the "
              f"same | {verdict(gain, floor_gain)} |",
              f"| instructions | {module:.1f} | {floor:.1f}: one block and one entry filed and "
              "removed under the lock (`bench/floor.h`) | none: the floor makes none of the "
              "calls to the host's stub and the client's callback, the counts and the virtual "
              "destruction that every life makes |",
              f"| instructions, against the design before the id table | {module:.1f} | "
              f"{ordered:.1f}: two blocks and an ordered-map node | none, shown for "
              f"comparison ({module / ordered:.2f}x) |",
              ""]
    lines += ["| cold relay, among a million live instances | last-level cache lines of the "
              "module's own per relay | floor | target |",
              "| --- | --- | --- | --- |"]
    for name, title in (("crowd_relay.OnCall1", "a host's `OnCall1`"),
                        ("crowd_relay.Signal", "a client's `Signal`")):
        value = records[("cold", name)]
        lines.append(f"| {title} | {value:.2f} | 1: the one line of the instance's block that "
                     "holds all that a relay reads of the module (the proxy's and the sink's "
                     "table pointers, the sink's links, the client's callback and the stub), "
                     "laid out and placed so that they share it | "
                     f"{verdict(value, COLD_LIMIT)} |")
    lines += ["",
              "The cold lines are the relay's misses in callgrind's simulation of a "
              "last-level cache of 8 MiB, less those of the same calls made directly, per call, "
              "each call to the next instance in a seeded random order.",
              "",
              "| peer | module instr | other instr |",
              "| --- | --- | --- |"]
    for title, module_name, other_name in PEERS:
        lines.append(f"| {title} | {exact(module_name):g} | {exact(other_name):g} |")
    lines += ["", COUNTED_END]
    return lines


def missed_floors(records):
    """What the counted section misses: a floor that the records exceed is either a fault in the
    module or a deliberate cost, whose floor in RELAY_FLOORS then moves with a changelog entry."""
    missed = [line.split(" | ")[0].lstrip("| ") for line in counted_section(records)
              if "MISSED" in line]
    if not missed:
        return None
    return (f"the records exceed the floor of: {', '.join(missed)}; mend the module, or, for a "
            "cost added on purpose, move that floor in bench/report.py with what the relay now "
            "must do, and say why in CHANGELOG.md")


def summary(records):
    """The README's one line: what an instance costs, from the records."""
    return (f"An instance's life costs {records[('life', 'instance_life/module')]:.1f} "
            f"instructions and {records[('heap', 'allocations_per_instance')]:g} heap block, "
            "counted and checked by CI; every figure with its floor: "
            "[docs/performance.md](docs/performance.md).")


def between(text, begin, end):
    """(before, inside, after) of the part of text between two markers, or None."""
    if begin not in text or end not in text:
        return None
    before, rest = text.split(begin, 1)
    inside, after = rest.split(end, 1)
    return before, inside, after


def with_counted(text, records):
    parts = between(text, COUNTED_BEGIN, COUNTED_END)
    if parts is None:
        raise SystemExit(f"no '{COUNTED_BEGIN}' and '{COUNTED_END}' markers")
    counted = "\n".join(counted_section(records))
    return parts[0] + counted + parts[2]


def with_summary(text, records):
    parts = between(text, README_BEGIN, README_END)
    if parts is None:
        raise SystemExit(f"no '{README_BEGIN}' and '{README_END}' markers")
    return parts[0] + README_BEGIN + "\n" + summary(records) + "\n" + README_END + parts[2]


def build_tables(runs, judged):
    lines = []
    printed = []

    def row(cells):
        lines.append("| " + " | ".join(cells) + " |")

    row(["pair", "module ns", "other ns", "time ratio", "time target"])
    row(["---"] * 5)
    for title, module, other, time_target in PAIRS:
        module_ns = runs[module]["real_time"]
        other_ns = runs[other]["real_time"]
        time_ratio = module_ns / other_ns
        row([title, fmt(module_ns, 2), fmt(other_ns, 2), fmt(time_ratio, 2),
             verdict(time_ratio, time_target, judged)])
        printed.append(f"{title:48s} module {module_ns:9.2f} ns  other {other_ns:9.2f} ns  "
                       f"ratio {time_ratio:5.2f} {verdict(time_ratio, time_target, judged)}")
    lines.append("")
    crowd_lines, crowd_printed = crowd_relay_table(runs)
    lines += crowd_lines
    printed += crowd_printed

    scale_rows = []
    for name, run in runs.items():
        match = re.fullmatch(r"scale/module/(\d+)", name)
        if match:
            others = int(match.group(1))
            floor = runs[f"scale/floor/{others}"]
            scale_rows.append((others, run["real_time"], floor["real_time"],
                               run.get("resident_bytes_per_other", 0),
                               floor.get("resident_bytes_per_other", 0)))
    scale_rows.sort()
    row(["others alive", "module ns", "floor ns", "module/floor time", "module time vs none",
         "resident bytes per module instance", "resident bytes per floor entry"])
    row(["---"] * 7)
    none_ns = scale_rows[0][1]
    largest = scale_rows[-1]
    for others, module_ns, floor_ns, module_bytes, floor_bytes in scale_rows:
        ratio = module_ns / floor_ns
        time_vs_none = module_ns / none_ns
        is_largest = others == largest[0] and others > 0
        time_cell = " ".join(
            cell for cell in (fmt(time_vs_none, 2),
                              verdict(time_vs_none, SCALE_TIME_TARGET, judged) if is_largest
                              else "") if cell)
        row([str(others), fmt(module_ns, 1), fmt(floor_ns, 1), fmt(ratio, 2), time_cell,
             fmt(module_bytes, 1) if others else "", fmt(floor_bytes, 1) if others else ""])
        printed.append(f"scale, {others:8d} others alive: module {module_ns:8.1f} ns  floor "
                       f"{floor_ns:8.1f} ns  ratio {ratio:5.2f}  vs none: time {time_cell}"
                       + (f"  resident bytes per instance {module_bytes:.1f} (floor "
                          f"{floor_bytes:.1f})" if others else ""))
    lines.append("")
    lines.append(f"The ids measured beside a crowd are drawn across the whole range of the crowd's "
                 f"ids, a different one on every iteration, for the module and the floor alike. "
                 f"Target at the largest crowd against none: time at most {SCALE_TIME_TARGET:g}x. "
                 "Resident bytes are the process's resident memory that each member of the "
                 "crowd added when the crowd was made, which a machine's load does not move.")
    growth = next((run for name, run in runs.items() if name.startswith("registry_growth/")), None)
    lines.append("")
    if growth is not None:
        entries = growth["run_name"].split("/")[1]
        lines.append(f"- the registry's longest lock hold while {entries} entries are filed one by "
                     f"one: {growth['longest_lock_hold_us']:.0f} us, at its last growth, which "
                     f"moves every entry into the larger table under the lock (the larger table is "
                     f"allocated before the lock is taken, the old one freed after it)")
        printed.append(lines[-1][2:])
    lines.append(f"- resident bytes per live instance at {largest[0]} alive: {largest[3]:.1f}, "
                 f"target at most {RESIDENT_TARGET}: "
                 + ("met" if largest[3] <= RESIDENT_TARGET else "MISSED"))
    printed.append(lines[-1][2:])

    thread_rows = {}
    for name, run in runs.items():
        match = re.fullmatch(r"threads/(module|floor)/real_time/threads:(\d+)", name)
        if match:
            thread_rows.setdefault(int(match.group(2)), {})[match.group(1)] = run["items_per_second"]
    counts = sorted(thread_rows)
    lines.append("")
    row(["threads", "module instances/s", "floor instances/s", "module speed-up",
         "floor speed-up", f"module >= {THREAD_NOISE:g} x floor"])
    row(["---"] * 6)
    thread_data = [(threads, thread_rows[threads]["module"], thread_rows[threads]["floor"])
                   for threads in counts]
    for (threads, module, floor), (_, module_up, floor_up, met) in zip(
            thread_data, speed_ups(thread_data)):
        row([str(threads), f"{module:.0f}", f"{floor:.0f}", fmt(module_up, 2), fmt(floor_up, 2),
             met if judged else ""])
        printed.append(f"threads {threads:2d}: module {module / 1e6:6.2f} M/s  floor "
                       f"{floor / 1e6:6.2f} M/s  speed-up {module_up:5.2f} vs floor "
                       f"{floor_up:5.2f} {met if judged else ''}")
    return lines, printed, scale_rows, thread_data


def crowd_relay_table(runs):
    lines, printed = [], []
    rows = []
    for title, name in CROWD_RELAYS:
        sizes = sorted(int(match.group(1)) for run in runs
                       if (match := re.fullmatch(re.escape(name) + r"/module/(\d+)", run)))
        for size in sizes:
            module_ns = runs[f"{name}/module/{size}"]["real_time"]
            direct_ns = runs[f"{name}/direct/{size}"]["real_time"]
            rows.append((title, size, module_ns, direct_ns, module_ns / direct_ns))
    if not rows:
        return lines, printed
    lines.append("The relays of a host with many connections: each call goes to the next of many "
                 "live instances, each with a stub and a client object of its own (allocated "
                 "before the instances), in a random order fixed by a seed, against the same calls "
                 "made directly on the same objects in the same order. With a thousand alive "
                 "every block and object stays in the caches; with a million they do not, and "
                 "each call misses on the client's or the stub's object, and through the module "
                 "on the instance's block as well. These times carry no target, however quiet "
                 "the machine: with the caches cold they follow the last-level cache and the "
                 "memory that the machine's other work shares, and they moved 2 to 3 times "
                 "between runs of the same binary. The cache lines that the module adds to each "
                 "cold relay are counted instead (above), and checked by CI.")
    lines.append("")
    lines.append("| relay | live instances | module ns | direct ns | time ratio |")
    lines.append("| --- | --- | --- | --- | --- |")
    for title, size, module_ns, direct_ns, ratio in rows:
        lines.append(f"| {title} | {size} | {fmt(module_ns, 2)} | {fmt(direct_ns, 2)} | "
                     f"{fmt(ratio, 2)} |")
        printed.append(f"{title:36s} {size:8d} alive: module {module_ns:7.2f} ns  direct "
                       f"{direct_ns:7.2f} ns  ratio {ratio:5.2f}")
    lines.append("")
    return lines, printed


def speed_ups(thread_data):
    """(threads, module speed-up, floor speed-up, "met" or "MISSED") for every thread count, each
    side against its own run on the fewest threads."""
    _, module_one, floor_one = thread_data[0]
    result = []
    for threads, module, floor in thread_data:
        module_up, floor_up = module / module_one, floor / floor_one
        result.append((threads, module_up, floor_up,
                       "met" if module_up >= floor_up * THREAD_NOISE else "MISSED"))
    return result


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--records", required=True, help="the performance gate's records")
    action = parser.add_mutually_exclusive_group(required=True)
    action.add_argument("--docs", help="a full write: the docs folder (with --timings, --readme)")
    action.add_argument("--counted-only", metavar="PAGE",
                        help="rewrite only the counted figures of PAGE (and of --readme)")
    action.add_argument("--check-counted", metavar="PAGE",
                        help="fail unless PAGE's counted figures (and --readme's) are the records'")
    parser.add_argument("--timings")
    parser.add_argument("--readme")
    parser.add_argument("--end-load", type=float,
                        help="the one-minute load average when the run ended")
    args = parser.parse_args()
    records = read_records(args.records)

    if args.check_counted:
        stale = []
        for path, rewrite in ((args.check_counted, with_counted), (args.readme, with_summary)):
            if path and Path(path).read_text() != rewrite(Path(path).read_text(), records):
                stale.append(path)
        if stale:
            print(f"{', '.join(stale)}: the counted figures are not those of {args.records}; "
                  "bash scripts/update-performance-records.sh rewrites them from the records "
                  "(after an intended change, or to bring the page back to the records)",
                  file=sys.stderr)
            return 1
        if missed_floors(records):
            print(f"{args.check_counted}: {missed_floors(records)}", file=sys.stderr)
            return 1
        print(f"{args.check_counted}: the counted figures are those of {args.records}")
        return 0
    if args.counted_only:
        page = Path(args.counted_only)
        page.write_text(with_counted(page.read_text(), records))
        if args.readme:
            Path(args.readme).write_text(with_summary(Path(args.readme).read_text(), records))
        if missed_floors(records):
            print(f"{page}: {missed_floors(records)}", file=sys.stderr)
            return 1
        return 0

    context, runs = medians(args.timings)
    start_load = (context.get("load_avg") or [None])[0]
    judged = (start_load is not None and args.end_load is not None
              and max(start_load, args.end_load) < QUIET_LOAD)
    lines, printed, scale_rows, thread_data = build_tables(runs, judged)
    model, cores = machine()
    load = ", ".join(f"{value:.2f}" for value in context.get("load_avg", []))
    allowed = len(os.sched_getaffinity(0))
    pinned = (f", run on {allowed} of them (so the runs on more threads share {allowed} cores)"
              if allowed < context.get("num_cpus", allowed) else "")
    quiet = (f"The machine was quiet (a one-minute load average below {QUIET_LOAD:g} at the "
             "start and at the end), so the times are judged against their targets."
             if judged else
             f"The machine was not quiet (a one-minute load average of {QUIET_LOAD:g} or more at "
             "the start or at the end, or not known), so the times are shown and not judged: "
             "their targets hold for a quiet machine only.")
    header = [f"Measured on {model}, {cores} cores, {context.get('date', '')[:10]}; Release "
              f"build, {context.get('num_cpus', '?')} CPUs seen by the benchmark{pinned}; load "
              f"average {load or 'unknown'} (1, 5 and 15 minutes) when it started and "
              f"{fmt(args.end_load, 2) or 'unknown'} (1 minute) when it ended, median of "
              f"repeated runs. {quiet}",
              ""]

    print("\n".join(printed))
    docs = Path(args.docs)
    docs.mkdir(parents=True, exist_ok=True)
    (docs / "performance.md").write_text(
        "# Performance\n\nWritten by `bash scripts/bench.sh`, the counted figures by "
        "`bash scripts/update-performance-records.sh` as well; do not edit by hand.\n\n"
        + "\n".join(counted_section(records) + ["", "## Times", ""] + header + lines) + "\n")
    (docs / "scale.dat").write_text(
        "# others_alive module_ns floor_ns\n"
        + "".join(f"{max(o, 1)} {m:.2f} {f:.2f}\n" for o, m, f, _, _ in scale_rows))
    (docs / "threads.dat").write_text(
        "# threads module_per_s floor_per_s\n"
        + "".join(f"{t} {m:.0f} {f:.0f}\n" for t, m, f in thread_data))
    if args.readme:
        readme = Path(args.readme)
        readme.write_text(with_summary(readme.read_text(), records))
    return 0


if __name__ == "__main__":
    sys.exit(main())
