#!/usr/bin/python3
"""tools/run-side-by-side over a stand-in program that notes when each run
starts and ends: how many run at once, the runs that must run alone, and
the exit status and output of failing runs."""

import os
import subprocess
import tempfile
import unittest

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools", "run-side-by-side")

# Takes --gtest_filter=NAME; a NAME starting with "bad" fails.
PROGRAM = """#!/usr/bin/env bash
name=${1#--gtest_filter=}
echo "start $name" >> "$EVENTS"
sleep 0.3
echo "end $name" >> "$EVENTS"
echo "output of $name"
case $name in bad*) exit 3 ;; esac
"""


def run(count, filters):
    with tempfile.TemporaryDirectory() as root:
        program = os.path.join(root, "program")
        with open(program, "w") as f:
            f.write(PROGRAM)
        os.chmod(program, 0o755)
        events = os.path.join(root, "events")
        done = subprocess.run([SCRIPT, str(count), program] + filters, capture_output=True, text=True,
                              env=dict(os.environ, EVENTS=events), timeout=60)
        with open(events) as f:
            return done.returncode, done.stdout, [line.split() for line in f]


def overlaps(events):
    """The most runs at once, and for each run the others it overlapped."""
    running, most, met = set(), 0, {}
    for kind, name in events:
        if kind == "start":
            running.add(name)
            met.setdefault(name, set())
            for other in running - {name}:
                met[name].add(other)
                met[other].add(name)
            most = max(most, len(running))
        else:
            running.discard(name)
    return most, met


class RunSideBySideTest(unittest.TestCase):
    def test_runs_at_once_and_alone(self):
        cases = [
            # count, arguments, most at once, the runs that overlap no other
            (2, ["a", "b", "c", "d", "e"], 2, set()),
            (3, ["a", "b", "c", "d", "--alone", "e", "f", "g"], 3, {"e"}),
            (4, ["a", "b", "--alone", "c", "--alone", "d"], 2, {"c", "d"}),
            (4, ["--alone", "a", "b", "c"], 2, {"a"}),
            (1, ["a", "b"], 1, {"a", "b"}),
        ]
        for count, arguments, most, alone in cases:
            with self.subTest(count=count, arguments=arguments):
                code, output, events = run(count, arguments)
                self.assertEqual(code, 0, output)
                names = [a for a in arguments if a != "--alone"]
                self.assertCountEqual([name for kind, name in events if kind == "start"], names)
                seen, met = overlaps(events)
                self.assertEqual(seen, most)
                for name in alone:
                    self.assertEqual(met[name], set(), name)
                for name in names:
                    self.assertIn("== program --gtest_filter=%s (exit 0)\noutput of %s\n" % (name, name), output)

    def test_a_failing_run_fails_the_whole_after_every_run(self):
        for arguments in (["a", "bad", "c"], ["a", "--alone", "bad", "c"]):
            with self.subTest(arguments=arguments):
                code, output, events = run(2, arguments)
                self.assertEqual(code, 1)
                self.assertIn("== program --gtest_filter=bad (exit 3)\noutput of bad\n", output)
                self.assertEqual(sorted(name for kind, name in events if kind == "end"), ["a", "bad", "c"])


if __name__ == "__main__":
    unittest.main()
