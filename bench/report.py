#!/usr/bin/env python3
"""Turns one benchmark run and its instruction counts into the pairs, the targets, the committed
table and the plot data.

Reads the timing program's JSON (medians of repeated runs) and the instruction counter's figures
(instructions per operation, measuring loop subtracted), prints every pair with both sides and
the ratio, and writes docs/performance.md (the headline figures first), the plot data and the
README's one-line summary.
Rule: every figure written comes from the two inputs of this run; nothing is typed in by hand.
"""
import argparse
import json
import os
import re
import subprocess
import sys
from pathlib import Path

INSTANCE_LIFE_TARGET = 1.3
# (pair, module side, other side, instruction target, time target); None: no target, shown only.
PAIRS = [
    ("event relay: OnQuery", "event_relay.OnQuery/module", "event_relay.OnQuery/direct", 1.25,
     2.0),
    ("event relay: OnCall1", "event_relay.OnCall1/module", "event_relay.OnCall1/direct", 1.25,
     2.0),
    ("client relay: Exchange", "client_relay.Exchange/module", "client_relay.Exchange/direct",
     2.5, 3.0),
    ("client relay: Signal", "client_relay.Signal/module", "client_relay.Signal/direct", 2.5, 3.0),
    ("request relay: OnRequest", "request_relay.OnRequest/module",
     "request_relay.OnRequest/direct", 3.0, 3.5),
    ("instance life vs floor", "instance_life/module", "instance_life/floor",
     INSTANCE_LIFE_TARGET, 2.0),
    ("instance life vs the ordered-map floor", "instance_life/module",
     "instance_life/ordered_map_floor", 1.3, 2.0),
    ("destruction message: logged vs silenced", "destroy_message/logged",
     "destroy_message/silenced", None, None),
    ("RefPtr vs std::shared_ptr: copy and drop", "peer.copy_and_drop/module",
     "peer.copy_and_drop/shared_ptr", None, 0.5),
    ("bound sink vs weak_ptr::lock + std::function", "peer.sink_call/module",
     "peer.sink_call/weak_ptr_function", None, 0.5),
]
# The relays over a crowd of live instances, each with a stub and a client object of its own, in
# a seeded random order, against the same calls made directly: (title, name, time target at the
# largest crowd, where the caches are cold).
CROWD_RELAYS = [
    ("OnCall1, host to module to client", "crowd_relay.OnCall1", 2.2),
    ("Signal, client to module to stub", "crowd_relay.Signal", 2.5),
]
# The instance life beside the largest crowd against the life beside none: time, instructions.
SCALE_TIME_TARGET = 3.0
SCALE_INSTR_TARGET = 1.5
RESIDENT_TARGET = 200
ALLOCATIONS_PER_INSTANCE = 1
# A module speed-up this close to the floor's is within the run-to-run noise of a shared machine.
THREAD_NOISE = 0.9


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


def instruction_counts(path):
    counts = {}
    for line in Path(path).read_text().splitlines():
        name, value = line.split()
        counts[name] = float(value)
    harness = counts.pop("harness/empty")
    return {name: value - harness for name, value in counts.items()}, harness


def verdict(ratio, target, at_most=True):
    if target is None or ratio is None:
        return ""
    met = ratio <= target if at_most else ratio >= target
    return ("met" if met else "MISSED") + f" (<= {target:g})"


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


def build_tables(runs, instructions, harness):
    lines = []
    printed = []

    def row(cells):
        lines.append("| " + " | ".join(cells) + " |")

    row(["pair", "module ns", "other ns", "time ratio", "time target", "module instr",
         "other instr", "instr ratio", "instr target"])
    row(["---"] * 9)
    for title, module, other, instr_target, time_target in PAIRS:
        module_ns = runs[module]["real_time"]
        other_ns = runs[other]["real_time"]
        time_ratio = module_ns / other_ns
        module_ir = instructions.get(module)
        other_ir = instructions.get(other)
        ir_ratio = module_ir / other_ir if module_ir and other_ir else None
        row([title, fmt(module_ns, 2), fmt(other_ns, 2), fmt(time_ratio, 2),
             verdict(time_ratio, time_target), fmt(module_ir), fmt(other_ir), fmt(ir_ratio, 2),
             verdict(ir_ratio, instr_target)])
        printed.append(f"{title:48s} module {module_ns:9.2f} ns  other {other_ns:9.2f} ns  "
                       f"ratio {time_ratio:5.2f} {verdict(time_ratio, time_target):14s}"
                       + (f"  instr {module_ir:7.1f} / {other_ir:7.1f} = {ir_ratio:5.2f} "
                          f"{verdict(ir_ratio, instr_target)}" if ir_ratio else ""))
    lines.append("")
    lines.append(f"Instructions are per operation, from callgrind, with the measuring loop's own "
                 f"{harness:.1f} instructions per iteration subtracted; times are medians.")
    lines.append("")
    crowd_lines, crowd_printed = crowd_relay_table(runs)
    lines += crowd_lines
    printed += crowd_printed

    life = runs["instance_life/module"]
    lines.append(f"- heap allocations per instance: {life['heap_allocations']:g} "
                 f"(frees {life['heap_frees']:g}; sizes {life.get('label', '').replace('allocates ', '')} bytes), "
                 f"target exactly {ALLOCATIONS_PER_INSTANCE}: "
                 + ("met" if life["heap_allocations"] == ALLOCATIONS_PER_INSTANCE else "MISSED"))
    lines.append(f"- heap calls made while the lock is held, per instance: "
                 f"{life.get('heap_calls_under_lock', 0):g} (floor: "
                 f"{runs['instance_life/floor'].get('heap_calls_under_lock', 0):g})")
    printed.append(lines[-2][2:])
    printed.append(lines[-1][2:])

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
    lines.append("")
    row(["others alive", "module ns", "floor ns", "module/floor time", "module instr",
         "floor instr", "module/floor instr", "module time vs none", "module instr vs none",
         "resident bytes per module instance", "resident bytes per floor entry"])
    row(["---"] * 11)
    none_ns = scale_rows[0][1]
    none_ir = instructions.get("instance_life/module")
    largest = scale_rows[-1]
    for others, module_ns, floor_ns, module_bytes, floor_bytes in scale_rows:
        ratio = module_ns / floor_ns
        if others == 0:
            module_ir = instructions.get("instance_life/module")
            floor_ir = instructions.get("instance_life/floor")
        else:
            module_ir = instructions.get(f"scale/module/{others}")
            floor_ir = instructions.get(f"scale/floor/{others}")
        ir_ratio = module_ir / floor_ir if module_ir and floor_ir else None
        time_vs_none = module_ns / none_ns
        ir_vs_none = module_ir / none_ir if module_ir and none_ir else None
        is_largest = others == largest[0] and others > 0
        time_cell = fmt(time_vs_none, 2) + (
            " " + verdict(time_vs_none, SCALE_TIME_TARGET) if is_largest else "")
        ir_cell = fmt(ir_vs_none, 2) + (
            " " + verdict(ir_vs_none, SCALE_INSTR_TARGET) if is_largest and ir_vs_none else "")
        row([str(others), fmt(module_ns, 1), fmt(floor_ns, 1), fmt(ratio, 2), fmt(module_ir),
             fmt(floor_ir), fmt(ir_ratio, 2), time_cell, ir_cell,
             fmt(module_bytes, 1) if others else "", fmt(floor_bytes, 1) if others else ""])
        printed.append(f"scale, {others:8d} others alive: module {module_ns:8.1f} ns  floor "
                       f"{floor_ns:8.1f} ns  ratio {ratio:5.2f}  vs none: time {time_cell}"
                       + (f"  instr {module_ir:7.1f} / {floor_ir:7.1f} = {ir_ratio:5.2f}, "
                          f"vs none {ir_cell}" if ir_ratio else "")
                       + (f"  resident bytes per instance {module_bytes:.1f} (floor {floor_bytes:.1f})"
                          if others else ""))
    lines.append("")
    lines.append(f"The ids measured beside a crowd are drawn across the whole range of the crowd's "
                 f"ids, a different one on every iteration, for the module and the floor alike. "
                 f"Targets at the largest crowd against none: time at most {SCALE_TIME_TARGET:g}x, "
                 f"instructions at most {SCALE_INSTR_TARGET:g}x.")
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
             met])
        printed.append(f"threads {threads:2d}: module {module / 1e6:6.2f} M/s  floor "
                       f"{floor / 1e6:6.2f} M/s  speed-up {module_up:5.2f} vs floor "
                       f"{floor_up:5.2f} {met}")
    return lines, printed, scale_rows, thread_data


def crowd_relay_rows(runs):
    """(title, live instances, module ns, direct ns, ratio, target or None) for every crowd relay
    that ran, the largest crowd of each carrying its target."""
    rows = []
    for title, name, target in CROWD_RELAYS:
        sizes = sorted(int(match.group(1)) for run in runs
                       if (match := re.fullmatch(re.escape(name) + r"/module/(\d+)", run)))
        for size in sizes:
            module_ns = runs[f"{name}/module/{size}"]["real_time"]
            direct_ns = runs[f"{name}/direct/{size}"]["real_time"]
            rows.append((title, size, module_ns, direct_ns, module_ns / direct_ns,
                         target if size == sizes[-1] and size > 1000 else None))
    return rows


def crowd_relay_table(runs):
    lines, printed = [], []
    rows = crowd_relay_rows(runs)
    if not rows:
        return lines, printed
    lines.append("The relays of a host with many connections: each call goes to the next of many "
                 "live instances, each with a stub and a client object of its own (allocated "
                 "before the instances), in a random order fixed by a seed, against the same calls "
                 "made directly on the same objects in the same order. With a thousand alive "
                 "every block and object stays in the caches; with a million they do not, and "
                 "each call misses on the client's or the stub's object, and through the module "
                 "on the instance's block as well. The cold figure is taken with a million and "
                 "not a hundred thousand: at 100000 the direct calls' objects sit at the edge of "
                 "a shared machine's last-level cache, so their time, and every ratio to it, "
                 "swings widely from one run to the next.")
    lines.append("")
    lines.append("| relay | live instances | module ns | direct ns | time ratio | time target |")
    lines.append("| --- | --- | --- | --- | --- | --- |")
    for title, size, module_ns, direct_ns, ratio, target in rows:
        lines.append(f"| {title} | {size} | {fmt(module_ns, 2)} | {fmt(direct_ns, 2)} | "
                     f"{fmt(ratio, 2)} | {verdict(ratio, target)} |")
        printed.append(f"{title:36s} {size:8d} alive: module {module_ns:7.2f} ns  direct "
                       f"{direct_ns:7.2f} ns  ratio {ratio:5.2f} {verdict(ratio, target)}")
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


def headline(runs, instructions, scale_rows, thread_data):
    """The figures a host or client asks about first, with their targets: the top of
    docs/performance.md, above the tables behind them."""
    def ratio(module, other):
        module_ir, other_ir = instructions.get(module), instructions.get(other)
        return module_ir / other_ir if module_ir and other_ir else None

    def pair(names):
        cells = []
        for name, target in names:
            value = ratio(f"{name}/module", f"{name}/direct")
            cells.append(f"{fmt(value, 2)}x {verdict(value, target)}")
        return " / ".join(cells)

    life = instructions.get("instance_life/module")
    floor = instructions.get("instance_life/floor")
    life_ratio = ratio("instance_life/module", "instance_life/floor")
    largest = scale_rows[-1]
    none_ns = scale_rows[0][1]
    largest_ir = instructions.get(f"scale/module/{largest[0]}")
    time_vs_none = largest[1] / none_ns
    ir_vs_none = largest_ir / life if largest_ir and life else None
    threads_cells = [f"{threads}: {module_up:.2f} vs {floor_up:.2f}"
                     + ("" if met == "met" else " MISSED")
                     for threads, module_up, floor_up, met in speed_ups(thread_data)[1:]]
    allocations = runs["instance_life/module"]["heap_allocations"]
    rows = [
        ("an instance's life (created, then ended by its stub's last release)",
         f"{fmt(life)} instructions, {fmt(life_ratio, 2)}x its floor ({fmt(floor)}) "
         f"{verdict(life_ratio, INSTANCE_LIFE_TARGET)}; {allocations:g} heap block"),
        (f"the same beside {largest[0]} live instances, against none",
         f"{fmt(time_vs_none, 2)}x in time {verdict(time_vs_none, SCALE_TIME_TARGET)}, "
         f"{fmt(ir_vs_none, 2)}x in instructions {verdict(ir_vs_none, SCALE_INSTR_TARGET)}"),
        (f"resident bytes per live instance, {largest[0]} alive",
         f"{largest[3]:.0f} " + ("met" if largest[3] <= RESIDENT_TARGET else "MISSED")
         + f" (<= {RESIDENT_TARGET})"),
        ("a client's `Exchange` / `Signal`, against calling the stub directly",
         pair([("client_relay.Exchange", 2.5), ("client_relay.Signal", 2.5)])),
        ("a host's `OnQuery` / `OnCall1`, against calling the client directly",
         pair([("event_relay.OnQuery", 1.25), ("event_relay.OnCall1", 1.25)])),
        ("speed-up over one thread, module vs floor, by threads",
         "; ".join(threads_cells)),
    ]
    cold = [row for row in crowd_relay_rows(runs) if row[5] is not None]
    if cold:
        rows.append((f"a host's `OnCall1` / a client's `Signal` among {cold[0][1]} live instances "
                     f"in random order, against the same calls made directly",
                     " / ".join(f"{fmt(ratio, 2)}x {verdict(ratio, target)}"
                                for _, _, _, _, ratio, target in cold) + " (time)"))
    growth = next((run for name, run in runs.items() if name.startswith("registry_growth/")), None)
    if growth is not None:
        rows.append((f"the longest lock hold while {growth['run_name'].split('/')[1]} instances "
                     f"are filed (the last growth of the registry)",
                     f"{growth['longest_lock_hold_us'] / 1000:.1f} ms (time)"))
    lines = ["| what | measured (instructions unless said) |", "| --- | --- |"]
    lines += [f"| {what} | {figure} |" for what, figure in rows]
    return lines


def summary(runs, instructions, scale_rows):
    """The README's one line: what an instance costs, the figure asked about first; every other
    figure is in docs/performance.md."""
    life = instructions.get("instance_life/module")
    allocations = runs["instance_life/module"]["heap_allocations"]
    largest = scale_rows[-1]
    return (f"An instance's life costs {fmt(life)} instructions and {allocations:g} heap block, and "
            f"a live instance {largest[3]:.0f} resident bytes with {largest[0]} alive; every "
            "figure with its target: [docs/performance.md](docs/performance.md).")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--timings", required=True)
    parser.add_argument("--instructions", required=True)
    parser.add_argument("--docs", required=True)
    parser.add_argument("--readme", required=True)
    args = parser.parse_args()

    context, runs = medians(args.timings)
    instructions, harness = instruction_counts(args.instructions)
    lines, printed, scale_rows, thread_data = build_tables(runs, instructions, harness)
    model, cores = machine()
    load = ", ".join(f"{value:.2f}" for value in context.get("load_avg", []))
    allowed = len(os.sched_getaffinity(0))
    pinned = (f", run on {allowed} of them (so the runs on more threads share {allowed} cores)"
              if allowed < context.get("num_cpus", allowed) else "")
    header = [f"Measured on {model}, {cores} cores, {context.get('date', '')[:10]}; Release "
              f"build, {context.get('num_cpus', '?')} CPUs seen by the benchmark{pinned}, load "
              f"average {load or 'unknown'} when it started (a shared machine), median of "
              f"repeated runs.",
              ""]

    print("\n".join(printed))
    docs = Path(args.docs)
    docs.mkdir(parents=True, exist_ok=True)
    short = headline(runs, instructions, scale_rows, thread_data)
    (docs / "performance.md").write_text(
        "# Performance\n\nWritten by `bash scripts/bench.sh`; do not edit by hand.\n\n"
        + "\n".join(header + ["## The figures asked about first", ""] + short
                     + ["", "## Every pair", ""] + lines) + "\n")
    (docs / "scale.dat").write_text(
        "# others_alive module_ns floor_ns\n"
        + "".join(f"{max(o, 1)} {m:.2f} {f:.2f}\n" for o, m, f, _, _ in scale_rows))
    (docs / "threads.dat").write_text(
        "# threads module_per_s floor_per_s\n"
        + "".join(f"{t} {m:.0f} {f:.0f}\n" for t, m, f in thread_data))

    readme = Path(args.readme)
    text = readme.read_text()
    begin, end = "<!-- performance figures: begin -->", "<!-- performance figures: end -->"
    if begin in text and end in text:
        before, rest = text.split(begin, 1)
        _, after = rest.split(end, 1)
        readme.write_text(before + begin + "\n" + summary(runs, instructions, scale_rows) + "\n"
                          + end + after)
    else:
        print(f"{readme}: no performance markers, left unchanged", file=sys.stderr)


if __name__ == "__main__":
    main()
