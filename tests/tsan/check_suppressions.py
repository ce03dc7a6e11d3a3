#!/usr/bin/env python3
"""Fails when scripts/tsan.supp hides a race of ours, or lets Qt's own threads through.

Runs each case of the fixture (suppression_cases.cpp, built by the ThreadSanitizer build) under
the given suppression file. A race case wants exactly one report, the data race between the
fixture's writer and the case's free: a suppression broad enough to cover the free that Qt makes,
or the one we make, leaves it without. A quiet case wants none.

    check_suppressions.py FIXTURE SUPPRESSIONS
"""
import os
import re
import subprocess
import sys

# case: what the race's two sides show, the writer's frame and the free (the stack above Qt's
# free is cut short: Qt keeps no frame pointers), or None for no report at all
CASES = {
    "qimage": (r"\bWritePixels\b", r"#0 free\b"),
    "array": (r"\bWritePixels\b", r"#0 operator delete\[\]"),
    "qt-pool": None,
}
REPORT = re.compile(r"^WARNING: ThreadSanitizer: (.*?)(?: \(pid=\d+\))?$(.*?)^SUMMARY: ThreadSanitizer", re.M | re.S)


def run(fixture, suppressions, case):
    env = dict(os.environ)
    # Only the file under test: the caller's own options (a log path, other suppressions) would
    # move or hide the reports this reads.
    env["TSAN_OPTIONS"] = f"suppressions={suppressions} exitcode=66 halt_on_error=0"
    done = subprocess.run([fixture, case], env=env, capture_output=True, text=True, timeout=600)
    return done.returncode, done.stderr


def fault(case, frames, status, output):
    reports = REPORT.findall(output)
    if frames is None:
        if reports or status != 0:
            return f"{case}: wanted no report and exit 0; got {len(reports)} report(s), exit {status}"
        return None
    races = [body for kind, body in reports if kind == "data race" and all(re.search(f, body) for f in frames)]
    if len(reports) != 1 or len(races) != 1 or status != 66:
        return (f"{case}: wanted one data race, between {' and '.join(frames)}, and exit 66; "
                f"got {len(reports)} report(s), {len(races)} of them that race, exit {status}")
    return None


def main():
    fixture, suppressions = sys.argv[1:3]
    faults = 0
    for case, frames in CASES.items():
        status, output = run(fixture, suppressions, case)
        message = fault(case, frames, status, output)
        if message:
            faults += 1
            print(f"{message}\n{output}")
    print(f"{len(CASES) - faults} of {len(CASES)} cases as wanted under {suppressions}")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
