#!/usr/bin/env python3
"""Medians of one benchmark program's old and new runs (compare.sh's JSON files), and new / old."""
import glob
import json
import os
import statistics
import sys

SKIP = {"name", "run_name", "run_type", "repetitions", "repetition_index", "threads", "iterations",
        "real_time", "cpu_time", "time_unit", "family_index", "per_family_instance_index", "label",
        "aggregate_name", "aggregate_unit", "error_occurred", "error_message"}


def collect(results, name, side):
    cases = {}
    for path in sorted(glob.glob(os.path.join(results, f"{name}.{side}.*.json"))):
        try:
            with open(path) as f:
                runs = json.load(f).get("benchmarks", [])
        except (OSError, ValueError):
            continue
        for run in runs:
            if run.get("run_type") == "aggregate" or run.get("error_occurred"):
                continue
            case = cases.setdefault(run["name"], {"unit": run.get("time_unit", "ns"), "time": [], "counters": {}})
            case["time"].append(run["real_time"])
            for key, value in run.items():
                if key not in SKIP and isinstance(value, (int, float)):
                    case["counters"].setdefault(key, []).append(value)
    return cases


def main():
    results, name = sys.argv[1], sys.argv[2]
    old, new = collect(results, name, "old"), collect(results, name, "new")
    if not new:
        print("   no result from the new side")
        return
    width = max(len(n) for n in new)
    print(f"   {'case':<{width}}  {'old':>12}  {'new':>12}  {'new/old':>8}  runs")
    for case, n in new.items():
        unit = n["unit"]
        new_median = statistics.median(n["time"])
        o = old.get(case)
        if o and o["unit"] == unit:
            old_median = statistics.median(o["time"])
            ratio = f"{new_median / old_median:8.3f}" if old_median > 0 else f"{'-':>8}"
            old_text = f"{old_median:9.3f} {unit}"
            runs = f"{len(o['time'])}+{len(n['time'])}"
        else:
            old_text, ratio, runs = f"{'-':>12}", f"{'-':>8}", f"0+{len(n['time'])}"
        print(f"   {case:<{width}}  {old_text:>12}  {new_median:9.3f} {unit}  {ratio}  {runs}")
        for key, values in n["counters"].items():
            line = f"      {key}: new {statistics.median(values):.6g}"
            if o and key in o["counters"]:
                line += f", old {statistics.median(o['counters'][key]):.6g}"
            print(line)


if __name__ == "__main__":
    main()
