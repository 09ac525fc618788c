#!/usr/bin/python3
"""The test mixer killed (SIGKILL) while the program plays for it: the
program's shared memory blocks of the mixer's link tag leave /dev/shm, the
program ends and the run's folders go.

    mixer_killed_test.py MIXER MODULE PROGRAM_DIR
"""

import glob
import os
import signal
import subprocess
import sys
import time


def blocks():
    return set(glob.glob("/dev/shm/TrunelReWire*-%d-mixer-*" % os.geteuid()))


def descendants(root):
    """The pids of the processes below root."""
    children = {}
    for entry in glob.glob("/proc/[0-9]*/stat"):
        try:
            with open(entry) as f:
                parent = int(f.read().rsplit(")", 1)[1].split()[1])
        except (OSError, IndexError, ValueError):
            continue
        children.setdefault(parent, []).append(int(entry.split("/")[2]))
    found, waiting = set(), [root]
    while waiting:
        for child in children.get(waiting.pop(), []):
            if child not in found:
                found.add(child)
                waiting.append(child)
    return found


def blocks_of(root):
    """The blocks of the mixers below root: other mixers run beside this test,
    and their tags ("mixer-<pid>") name pids of their own."""
    below = descendants(root)
    return {name for name in blocks() if name.rsplit("-mixer-", 1)[1].isdigit()
            and int(name.rsplit("-mixer-", 1)[1]) in below}


def processes_with(variable):
    """The pids of the processes whose environment holds the assignment."""
    found = []
    for entry in glob.glob("/proc/[0-9]*/environ"):
        try:
            with open(entry, "rb") as f:
                if variable.encode() in f.read().split(b"\0"):
                    found.append(int(entry.split("/")[2]))
        except OSError:
            pass
    return found


def environment_of(pid):
    with open("/proc/%d/environ" % pid, "rb") as f:
        pairs = [item.split(b"=", 1) for item in f.read().split(b"\0") if b"=" in item]
    return {key.decode(): value.decode() for key, value in pairs}


def wait_until(done, seconds):
    deadline = time.time() + seconds
    while time.time() < deadline:
        if done():
            return True
        time.sleep(0.05)
    return done()


def main():
    mixer, module, program_dir = sys.argv[1:4]
    run = subprocess.Popen(["xvfb-run", "-a", mixer, "--module", module, "--program-dir", program_dir,
                            "--scenario", "tone"], stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    # The program made its two blocks, named with the tag of this run's mixer.
    if not wait_until(lambda: len(blocks_of(run.pid)) == 2 or run.poll() is not None, 120):
        print("the program made no shared memory blocks")
        return 1
    made = blocks_of(run.pid)
    if len(made) != 2:
        print("the mixer ended before the program made its blocks:", run.communicate()[0].decode())
        return 1
    tag = "mixer-" + next(iter(made)).rsplit("-mixer-", 1)[1]
    mixer_pid = int(tag.split("-")[1])
    programs = [pid for pid in processes_with("TRUNEL_LINK_TAG=" + tag) if pid != mixer_pid]
    folders = {os.path.dirname(environment_of(pid).get("HOME", "/")) for pid in programs}
    os.kill(mixer_pid, signal.SIGKILL)

    failures = []
    if not wait_until(lambda: not (blocks() & made), 30):
        failures.append("left in /dev/shm: " + " ".join(sorted(blocks() & made)))
    if not wait_until(lambda: not processes_with("TRUNEL_LINK_TAG=" + tag), 30):
        failures.append("still running: %s" % processes_with("TRUNEL_LINK_TAG=" + tag))
    for folder in folders:
        if folder.startswith("/tmp/trunel-mixer-") and not wait_until(lambda: not os.path.exists(folder), 10):
            failures.append("folder left: " + folder)
    run.wait(timeout=60)
    for failure in failures:
        print("FAILED", failure)
    if not failures:
        print("ok: blocks %s, the program (%d) and the folders gone" % (" ".join(sorted(made)), len(programs)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
