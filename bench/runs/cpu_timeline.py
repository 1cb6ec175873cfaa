#!/usr/bin/env python3
"""Runs a command and follows how many cores its processes keep busy while it runs.

    cpu_timeline.py CORES COMMAND...

Every 50 ms it adds up the processor time of the command's process and all its descendants,
those still running and those already reaped (their parents' child times), and prints one line:

    wall SECONDS busy MEAN tail TAIL idle IDLE timeline B1 ... B10

MEAN is the cores busy on average over the run, TAIL the same over its last tenth, IDLE the
core-seconds the CORES cores stood idle in that last tenth, and B1..B10 the busy cores in each
tenth of the run. The command's own output goes to /dev/null; its exit status is this script's.
"""
import os
import subprocess
import sys
import time

TICK = os.sysconf("SC_CLK_TCK")


def processes():
    """Each process's parent and its processor ticks, its own and its reaped children's."""
    table = {}
    for name in os.listdir("/proc"):
        if not name.isdigit():
            continue
        try:
            with open("/proc/%s/stat" % name) as f:
                fields = f.read().rsplit(")", 1)[1].split()
        except OSError:
            continue
        # After the name: state, ppid, ..., utime (14th field of the line), stime, cutime, cstime.
        table[int(name)] = (int(fields[1]), sum(int(x) for x in fields[11:15]))
    return table


def tree_ticks(root):
    table = processes()
    children = {}
    for pid, (parent, _) in table.items():
        children.setdefault(parent, []).append(pid)
    total, todo = 0, [root]
    while todo:
        pid = todo.pop()
        if pid in table:
            total += table[pid][1]
        todo.extend(children.get(pid, ()))
    return total


def main():
    cores = float(sys.argv[1])
    start = time.monotonic()
    child = subprocess.Popen(sys.argv[2:], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    samples = [(0.0, 0)]
    last = 0
    while child.poll() is None:
        time.sleep(0.05)
        # A process reaped between two reads of /proc is briefly counted nowhere: the tree's
        # time never goes back.
        last = max(last, tree_ticks(child.pid))
        samples.append((time.monotonic() - start, last))
    wall = time.monotonic() - start
    usage = os.times()
    total = (usage.children_user + usage.children_system) * TICK
    samples.append((wall, max(last, total)))

    def busy(a, b):
        """Cores busy on average between the times a and b, from the samples around them."""
        def ticks_at(t):
            for (t0, c0), (t1, c1) in zip(samples, samples[1:]):
                if t0 <= t <= t1:
                    return c0 + (c1 - c0) * ((t - t0) / (t1 - t0) if t1 > t0 else 1)
            return samples[-1][1]
        return (ticks_at(b) - ticks_at(a)) / TICK / (b - a) if b > a else 0.0

    tenths = [busy(wall * i / 10, wall * (i + 1) / 10) for i in range(10)]
    tail = tenths[-1]
    print("wall %.2f busy %.2f tail %.2f idle %.2f timeline %s" % (
        wall, busy(0, wall), tail, max(0.0, cores - tail) * wall / 10,
        " ".join("%.1f" % b for b in tenths)))
    sys.exit(child.returncode)


main()
