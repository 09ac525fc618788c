#!/usr/bin/env python3
"""The mutating driver's own test, over the fault target: each fault an
input makes ends the run with a failing status, the input kept in a file and
printed in base64; a clean run takes every seed and then mutated inputs; the
same random seed makes the same inputs."""

import base64
import os
import re
import subprocess
import sys
import tempfile

TARGET = sys.argv[1]

# (seed text, kind of the kept file, what the report must say)
FAULTS = [
    ("!fault:overflow", "crash", "AddressSanitizer: heap-buffer-overflow"),
    ("!fault:abort", "crash", "AddressSanitizer: ABRT"),
    ("!fault:throw", "crash", "AddressSanitizer: ABRT"),
    ("!fault:undefined", "crash", "signed integer overflow"),
    ("!fault:leak", "leak", "LeakSanitizer: detected memory leaks"),
    ("!fault:hang", "timeout", "an input ran longer than its timeout"),
]

failures = []


def run(folder, seeds, *options, environment=None):
    seed_folder = os.path.join(folder, "seeds")
    os.makedirs(seed_folder, exist_ok=True)
    for index, text in enumerate(seeds):
        with open(os.path.join(seed_folder, "seed-%d" % index), "wb") as out:
            out.write(text)
    result = subprocess.run(
        [TARGET, "-timeout=2", "-artifact_prefix=" + folder + "/", *options, seed_folder],
        stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, timeout=120,
        env=dict(os.environ, **(environment or {})))
    return result.returncode, result.stderr.decode("utf-8", "replace")


def check(condition, what):
    if not condition:
        failures.append(what)


for seed, kind, report in FAULTS:
    with tempfile.TemporaryDirectory() as folder:
        # A harmless seed first: the faulty one is found in the seeds' pass.
        # It takes several lines of base64.
        faulty = seed.encode() + b"\x00\xff" + bytes(range(256)) * 2
        status, errors = run(folder, [b"harmless", faulty], "-max_total_time=30")
        check(status != 0, "%s: status %d" % (seed, status))
        check(report in errors, "%s: no %r in the report:\n%s" % (seed, report, errors))
        kept = [name for name in os.listdir(folder) if name.startswith(kind + "-")]
        check(len(kept) == 1, "%s: kept files %s" % (seed, os.listdir(folder)))
        if kept:
            with open(os.path.join(folder, kept[0]), "rb") as kept_file:
                check(kept_file.read() == faulty, "%s: the kept file is not the input" % seed)
        printed = re.search(r"== base64 of the input:\n(.*?)== end of the input", errors, re.S)
        check(printed is not None and base64.b64decode("".join(printed.group(1).split())) == faulty,
              "%s: the printed input is not the input" % seed)

with tempfile.TemporaryDirectory() as folder:
    status, errors = run(folder, [b"<a b='1'>text</a>", b"hello"], "-runs=300")
    check(status == 0, "clean run: status %d\n%s" % (status, errors))
    check("2 seeds" in errors and "300 mutated inputs" in errors and "none failed" in errors,
          "clean run: %s" % errors)
    check(os.listdir(folder) == ["seeds"], "clean run kept %s" % os.listdir(folder))


def inputs_made(random_seed):
    with tempfile.TemporaryDirectory() as folder:
        record = os.path.join(folder, "record")
        run(folder, [b"<a b='1'>text</a>"], "-runs=200", "-seed=%d" % random_seed,
            environment={"TRUNEL_FAULT_TARGET_RECORD": record})
        with open(record) as lines:
            return lines.read().split()


first = inputs_made(7)
check(len(first) == 201 and len(set(first)) > 100, "seed 7 made %d inputs, %d distinct" %
      (len(first), len(set(first))))
check(inputs_made(7) == first, "seed 7 twice made different inputs")
check(inputs_made(8) != first, "seeds 7 and 8 made the same inputs")

for failure in failures:
    print("FAILED: " + failure)
sys.exit(1 if failures else 0)
