#!/usr/bin/env python3
"""Fails when scripts/tsan.supp hides a race of ours.

Runs each case of the fixture (unordered_free.cpp, built with ThreadSanitizer) under the given
suppression file and wants exactly one report from it: the data race between the fixture's
writer and the case's free. A suppression broad enough to cover the free that Qt makes, or
the one we make, leaves the case without its report.

    check_suppressions.py FIXTURE SUPPRESSIONS
"""
import os
import re
import subprocess
import sys

# case: what the race's two sides show, the writer's frame and the free (the stack above Qt's
# free is cut short: Qt keeps no frame pointers)
CASES = {
    "qimage": (r"\bWritePixels\b", r"#0 free\b"),
    "array": (r"\bWritePixels\b", r"#0 operator delete\[\]"),
}
REPORT = re.compile(r"^WARNING: ThreadSanitizer: (.*?)(?: \(pid=\d+\))?$(.*?)^SUMMARY: ThreadSanitizer", re.M | re.S)


def run(fixture, suppressions, case):
    env = dict(os.environ)
    # Only the file under test: the caller's own options (a log path, other suppressions) would
    # move or hide the reports this reads.
    env["TSAN_OPTIONS"] = f"suppressions={suppressions} exitcode=66 halt_on_error=0"
    done = subprocess.run([fixture, case], env=env, capture_output=True, text=True, timeout=300)
    return done.returncode, done.stderr


def main():
    fixture, suppressions = sys.argv[1:3]
    faults = []
    for case, frames in CASES.items():
        status, output = run(fixture, suppressions, case)
        reports = REPORT.findall(output)
        races = [body for kind, body in reports if kind == "data race" and all(re.search(f, body) for f in frames)]
        if len(reports) != 1 or len(races) != 1 or status != 66:
            faults.append(f"{case}: wanted one data race, between {' and '.join(frames)}, and exit 66; "
                          f"got {len(reports)} report(s), {len(races)} of them that race, exit {status}\n{output}")
    for fault in faults:
        print(fault)
    print(f"{len(CASES) - len(faults)} of {len(CASES)} races reported under {suppressions}")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
