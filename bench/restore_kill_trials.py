#!/usr/bin/python3
"""Kills restores of pantrela-cli at random moments and checks that the
collection is always whole: after each kill the next start shows either the
old collection (its recipes, grocery and meal files) or the restored one,
never a mixture of the two, and neither the staging folder nor the replaced
files are left behind.

usage: bench/restore_kill_trials.py [--cli build/src/app/pantrela-cli]
       [--trials 30] [--old 4000] [--new 6000] [--seed N] [--cleaned]

Not part of the test run; it prints its figures and exits 1 when a trial
found a mixture or a failed command.
"""
import argparse
import os
import random
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from kill_trials import Cli, meal_master, timed  # noqa: E402


def grocery(names):
    out = b""
    for name in names:
        r = bytearray(200)
        r[0:2] = b"GS"
        r[90:90 + len(name)] = name.encode()
        r[198:200] = b"GE"
        out += bytes(r)
    return out


def meals(titles, day):
    out = b""
    for i, title in enumerate(titles):
        r = bytearray(100)
        r[0:8] = struct.pack("<q", 0x3F50000000000000 + day * 100 + i)
        r[8:10] = struct.pack("<H", 2031)
        r[10], r[11], r[12], r[13] = 5, day, 3, 0
        r[24:24 + len(title)] = title.encode()
        out += bytes(r)
    return out


def state(d):
    """What a start sees: the recipe titles, the grocery and meal bytes."""
    def read(name):
        p = os.path.join(d, name)
        return open(p, "rb").read() if os.path.exists(p) else None
    return read("Grocery747.dat"), read("Event860.dat")


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    ap = argparse.ArgumentParser()
    ap.add_argument("--cli", default=os.path.join(here, "..", "build", "src", "app", "pantrela-cli"))
    ap.add_argument("--trials", type=int, default=30)
    ap.add_argument("--old", type=int, default=4000, help="recipes in the collection before")
    ap.add_argument("--new", type=int, default=6000, help="recipes in the backup")
    ap.add_argument("--seed", type=int, default=None)
    ap.add_argument("--cleaned", action="store_true",
                    help="restore a backup of the new collection cleaned up first (its records in index order)")
    a = ap.parse_args()
    seed = a.seed if a.seed is not None else int(time.time())
    rng = random.Random(seed)
    cli = Cli(os.path.abspath(a.cli))
    work = tempfile.mkdtemp(prefix="pantrela-restore-kill-")
    failures = []
    try:
        def collection(name, count, tag, items, day):
            d = os.path.join(work, name) + "/"
            os.makedirs(d)
            src = os.path.join(work, name + ".mmf")
            with open(src, "w", newline="") as f:
                f.write(meal_master(0, count, tag))
            rc, _, err = cli.run(d, "import", "--chapters", src)
            assert rc == 0, err
            with open(os.path.join(d, "Grocery747.dat"), "wb") as f:
                f.write(grocery(items))
            with open(os.path.join(d, "Event860.dat"), "wb") as f:
                f.write(meals([f"{tag} Dish 00001", f"{tag} Dish 00002"], day))
            return d

        old = collection("old", a.old, "Old", ["Salt", "Pepper"], 1)
        new = collection("new", a.new, "New", ["Sugar", "Flour", "Milk"], 2)
        stick = os.path.join(work, "stick") + "/"
        rc, _, err = cli.run(new, "backup", stick)
        assert rc == 0, err
        if a.cleaned:
            # A restore cleans the collection up; its backup is then read in
            # the order it is written in.
            rc, _, err = cli.run(new, "restore", stick + "Pantrela/", "--yes")
            assert rc == 0, err
            shutil.rmtree(stick)
            rc, _, err = cli.run(new, "backup", stick)
            assert rc == 0, err
        backup = stick + "Pantrela/"
        outcomes = {"old": (cli.listing(old), state(old)), "new": (cli.listing(new), state(new))}

        def fresh():
            d = os.path.join(work, "trial") + "/"
            shutil.rmtree(d, ignore_errors=True)
            shutil.copytree(old, d)
            return d

        d = fresh()
        span = timed(lambda: cli.run(d, "restore", backup, "--yes"))
        assert (cli.listing(d), state(d)) == outcomes["new"], "an uninterrupted restore differs"
        print(f"seed {seed}; {a.old} recipes replaced by a backup of {a.new}; uninterrupted restore {span:.2f} s")

        def killed_after_commit(d, extra):
            """Starts the restore and kills it `extra` seconds after its commit
            mark appeared (the files are being moved into place then)."""
            p = subprocess.Popen(cli.args(d, "restore", backup, "--yes"), stdout=subprocess.DEVNULL,
                                 stderr=subprocess.DEVNULL)
            mark = os.path.join(d, "Restore.tmp", "restore.commit")
            while p.poll() is None and not os.path.exists(mark):
                pass
            if extra > 0:
                time.sleep(extra)
            if p.poll() is not None:
                return False
            p.send_signal(signal.SIGKILL)
            p.wait()
            return True

        counts = {"old": 0, "new": 0, "finished before the kill": 0, "finished at the next start": 0,
                  "taken back at the next start": 0, "mixture": 0}
        for trial in range(a.trials):
            d = fresh()
            # Every third kill lands in the short stretch after the commit
            # mark, the others anywhere in the run.
            if trial % 3 == 2:
                delay = rng.uniform(0, 0.003)
                done = not killed_after_commit(d, delay)
                delay = -delay
            else:
                delay = rng.uniform(0.01, span * 1.05)
                done = not cli.killed(d, delay, "restore", backup, "--yes")
            if done:
                counts["finished before the kill"] += 1
            got = (cli.listing(d), state(d))  # the next start finishes or takes back
            with open(os.path.join(d, "status.log"), "rb") as f:
                log = f.read()
            counts["finished at the next start"] += b"an interrupted restore was finished" in log
            counts["taken back at the next start"] += b"an interrupted restore was taken back" in log
            name = next((n for n, want in outcomes.items() if got == want), None)
            if name is None:
                counts["mixture"] += 1
                failures.append(f"trial {trial} (kill at {delay:.3f} s): {len(got[0])} recipes listed, "
                                f"grocery {'old' if got[1][0] == outcomes['old'][1][0] else 'new' if got[1][0] == outcomes['new'][1][0] else 'other'}, "
                                f"meals {'old' if got[1][1] == outcomes['old'][1][1] else 'new' if got[1][1] == outcomes['new'][1][1] else 'other'}")
            else:
                counts[name] += 1
            for left, what in (("Restore.tmp", "the staging folder"), ("Replaced.tmp", "the replaced files")):
                if os.path.exists(os.path.join(d, left)):
                    failures.append(f"trial {trial}: {what} still there after the next start")
        print(f"{a.trials} kills at random moments within {span * 1.05:.2f} s: " +
              ", ".join(f"{n} {c}" for n, c in counts.items()))
    finally:
        shutil.rmtree(work, ignore_errors=True)
    for f in failures:
        print("FAILED:", f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
