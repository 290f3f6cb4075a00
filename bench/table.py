#!/usr/bin/env python3
"""Prints the benchmark tables from the files that run.sh writes.

  table.py RESULTS_DIR

measurements.tsv: dataset, label, status, median seconds, runs, peak KB
  (status: ok, timeout, failed, skipped; seconds is the time limit for a
  timeout, and the peak KB then is the peak seen until it was stopped).
stages.tsv: dataset, then stage=milliseconds pairs, one line per run.
writes.tsv: page-cache state, number of the hyperfine call, build
  (baseline or current, in the order they ran), median and mean seconds, runs.
"""
import collections
import statistics
import sys


def seconds_text(value):
    if value < 0.01:
        return f"{value * 1000:.2f} ms"
    if value < 1:
        return f"{value * 1000:.0f} ms"
    if value < 10:
        return f"{value:.2f} s"
    return f"{value:.1f} s"


def megabytes(kilobytes):
    return kilobytes / 1024.0


def measurement_tables(path):
    rows = collections.OrderedDict()
    with open(path) as handle:
        for line in handle:
            fields = line.rstrip("\n").split("\t")
            if len(fields) < 6:
                continue
            dataset, label, status, secs, runs, peak = fields[:6]
            rows.setdefault(dataset, []).append(
                (label, status, float(secs or 0), runs, float(peak or 0)))

    out = []
    for dataset, entries in rows.items():
        base = next((e for e in entries if e[0] == "tarvello (defaults)" and e[1] == "ok"), None)
        out.append(f"\n### {dataset}\n")
        out.append("| command | median wall | runs | x default | peak memory | x default |")
        out.append("|---|---:|---:|---:|---:|---:|")
        for label, status, secs, runs, peak in entries:
            if status == "ok":
                wall = seconds_text(secs)
                ratio = f"{secs / base[2]:.2f}" if base and base[2] > 0 else "-"
                memory = f"{megabytes(peak):.1f} MB"
                memory_ratio = f"{peak / base[4]:.2f}" if base and base[4] > 0 else "-"
            elif status == "timeout":
                wall = f">{secs:g} s"
                ratio = f">{secs / base[2]:.0f}" if base and base[2] > 0 else "-"
                memory = f">={megabytes(peak):.0f} MB" if peak > 0 else "-"
                memory_ratio = f">={peak / base[4]:.1f}" if base and base[4] > 0 and peak > 0 else "-"
                runs = "1"
            else:
                wall, ratio, memory, memory_ratio, runs = status, "-", "-", "-", "-"
            out.append(f"| {label} | {wall} | {runs} | {ratio} | {memory} | {memory_ratio} |")
    return "\n".join(out)


STAGES = ["read", "variable_sites", "distances", "haplotypes", "report", "haplotype_file", "total"]


def stage_table(path):
    runs = collections.OrderedDict()
    with open(path) as handle:
        for line in handle:
            fields = line.split()
            if len(fields) < 2:
                continue
            values = dict(field.split("=", 1) for field in fields[1:] if "=" in field)
            runs.setdefault(fields[0], []).append(values)
    if not runs:
        return ""
    out = ["\n### Stages of one run under the defaults, or the options in brackets (median of the runs, milliseconds)\n",
           "| data set | runs | " + " | ".join(STAGES) + " |",
           "|---|---:|" + "---:|" * len(STAGES)]
    for dataset, values in runs.items():
        cells = []
        for stage in STAGES:
            numbers = [float(v[stage]) for v in values if stage in v]
            cells.append(f"{statistics.median(numbers):.1f}" if numbers else "-")
        out.append(f"| {dataset} | {len(values)} | " + " | ".join(cells) + " |")
    return "\n".join(out)


def write_table(path):
    """The haplotype file in three states of the page cache: the medians of
    each hyperfine call, this tree's over the baseline's in that call, and the
    median of those ratios for each state."""
    calls = collections.OrderedDict()
    with open(path) as handle:
        for line in handle:
            fields = line.rstrip("\n").split("\t")
            if len(fields) < 6:
                continue
            state, call, build, median, mean, runs = fields[:6]
            calls.setdefault(state, collections.OrderedDict()).setdefault(call, {})[build] = (float(median), runs)
    if not calls:
        return ""
    out = ["\n### Writing the haplotype file (real_1000x50000, 40 MB) in three states of the page cache\n",
           "| page cache | call | first | runs each | baseline median | current median | current / baseline |",
           "|---|---:|---|---:|---:|---:|---:|"]
    summary = []
    for state, rounds in calls.items():
        ratios = []
        for call, builds in rounds.items():
            current, baseline = builds.get("current"), builds.get("baseline")
            first = next(iter(builds))
            ratio = "-"
            if current and baseline and baseline[0] > 0:
                ratios.append(current[0] / baseline[0])
                ratio = f"{ratios[-1]:.2f}"
            out.append(f"| {state} | {call} | {first} | {current[1] if current else '-'} | "
                       f"{seconds_text(baseline[0]) if baseline else '-'} | "
                       f"{seconds_text(current[0]) if current else '-'} | {ratio} |")
        if ratios:
            summary.append(f"- {state}: current / baseline {statistics.median(ratios):.2f} "
                           f"(median of {len(ratios)} calls; {', '.join(f'{r:.2f}' for r in ratios)})")
    return "\n".join(out + [""] + summary)


def main():
    results = sys.argv[1]
    text = measurement_tables(f"{results}/measurements.tsv")
    for name, table in (("writes.tsv", write_table), ("stages.tsv", stage_table)):
        try:
            text += "\n" + table(f"{results}/{name}")
        except FileNotFoundError:
            pass
    print(text)


if __name__ == "__main__":
    main()
