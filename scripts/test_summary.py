#!/usr/bin/env python3
"""One summary line for a configuration's test run, and the first failing test.

test_summary.py PRESET BUILD_DIR BUILD_SECONDS TEST_SECONDS

Reads BUILD_DIR/ctest-results.xml (CTest's JUnit file: one entry per test program, or per shard
of a program run in shards, <program>_<k>of<n>), the Google Test result of each entry in
BUILD_DIR/test-results/<entry>.xml and the notes its launcher wrote of its run beside it,
<entry>.notes (cmake/test-run-notes.sh). Prints

  <preset>: P test programs (p passed, f failed), C cases (c passed, f failed, s skipped); build B, test T

then the programs that were run again, with why ("<preset>: run again: ..."; a run again that
passed still shows that the first run lost its Wine server), those stopped at their time limit
and where they were, and, when something failed, the first failing test. Exits with 1 when a test
failed or no test ran.
"""
import json
import os
import re
import subprocess
import sys
import xml.etree.ElementTree as ET


def duration(seconds):
    seconds = int(round(seconds))
    if seconds < 60:
        return f"{seconds} s"
    return f"{seconds // 60} min {seconds % 60:02d} s"


def gtest_counts(path):
    """(cases, failed, skipped, first failing case) of one program's result file, or None."""
    try:
        root = ET.parse(path).getroot()
    except (OSError, ET.ParseError):
        return None
    cases = failed = skipped = 0
    first = None
    for case in root.iter("testcase"):
        if case.get("status") == "notrun":
            skipped += 1
            continue
        cases += 1
        if case.find("failure") is not None:
            failed += 1
            if first is None:
                first = f"{case.get('classname')}.{case.get('name')}"
        elif case.find("skipped") is not None or case.get("result") == "skipped":
            skipped += 1
    return cases, failed, skipped, first


def time_limits(build_dir):
    """{test name: its TIMEOUT in seconds} as CTest knows them ({} when CTest cannot say)."""
    try:
        listing = subprocess.run(["ctest", "--test-dir", build_dir, "--show-only=json-v1"],
                                 capture_output=True, text=True, check=True).stdout
        tests = json.loads(listing).get("tests", [])
    except (OSError, subprocess.CalledProcessError, ValueError):
        return {}
    limits = {}
    for test in tests:
        for prop in test.get("properties", []):
            if prop.get("name") == "TIMEOUT":
                limits[test.get("name")] = float(prop.get("value"))
    return limits


def run_notes(path):
    """The launcher's notes of a program's run: {kind: [text, ...]} ("again", "lost", "stopped")."""
    notes = {}
    try:
        with open(path, encoding="utf-8", errors="replace") as lines:
            for line in lines:
                kind, _, text = line.rstrip("\n").partition(" ")
                notes.setdefault(kind, []).append(text)
    except OSError:
        pass
    return notes


# Steps CTest runs around the test programs (starting and ending the Wine server), not tests.
FIXTURES = {"wine_server_start", "wine_server_stop"}


def main():
    preset, build_dir, build_s, test_s = sys.argv[1], sys.argv[2], float(sys.argv[3]), float(sys.argv[4])
    junit = os.path.join(build_dir, "ctest-results.xml")
    try:
        programs = list(ET.parse(junit).getroot().iter("testcase"))
    except (OSError, ET.ParseError):
        programs = []
    limits = time_limits(build_dir)
    # The shards of one program count as that program.
    prog_names, failed_names = set(), set()
    n_cases = n_failed = n_skipped = 0
    first_failure = None
    timed_out, run_again = [], []
    for prog in programs:
        name = prog.get("name")
        status = prog.get("status")
        if status in ("notrun", "disabled") or name in FIXTURES:
            continue
        prog_names.add(re.sub(r"_[0-9]+of[0-9]+$", "", name))
        failed_prog = status == "fail" or prog.find("failure") is not None
        counts = gtest_counts(os.path.join(build_dir, "test-results", name + ".xml"))
        notes = run_notes(os.path.join(build_dir, "test-results", name + ".notes"))
        if notes.get("again"):
            run_again.append(f"{name} ({'; '.join(notes['again'])})")
        limit = limits.get(name)
        stopped = notes.get("stopped")
        if failed_prog and stopped:
            # Its launcher stopped it at its limit, and says where it was.
            seconds, _, where = stopped[-1].partition(" ")
            timed_out.append(f"{name} ({where})")
            n_cases += 1
            n_failed += 1
            reason = f"{name} (stopped at its time limit of {seconds} s, {where})"
        elif failed_prog and limit and float(prog.get("time") or 0) >= limit - 0.5:
            # CTest stopped it at its limit: it hung, or ran far longer than it should.
            timed_out.append(name)
            n_cases += 1
            n_failed += 1
            reason = f"{name} (stopped at its time limit of {int(limit)} s)"
        elif counts is None:
            # Not a Google Test program (a script check), or one that ended without its result:
            # a Google Test program that started and wrote no result did not finish, whatever its
            # exit code said (under Wine a crash can end with 0).
            out = prog.find("system-out")
            if out is not None and "Running main() from" in (out.text or ""):
                failed_prog = True
            n_cases += 1
            n_failed += failed_prog
            if notes.get("lost"):
                reason = f"{name} ({notes['lost'][-1]}; see its output above)"
            else:
                reason = f"{name} (ended without a result file; see its output above)"
        else:
            cases, failed, skipped, first = counts
            n_cases += cases
            n_failed += failed
            n_skipped += skipped
            out = prog.find("system-out")
            if first:
                reason = f"{name}: {first}"
            elif out is not None and "WARNING: ThreadSanitizer" in (out.text or ""):
                # Every case passed, and the thread checker ended the program with its own code.
                reason = f"{name} (the thread checker reported a race; see its output above)"
            else:
                reason = f"{name} (failed outside its cases; see its output above)"
        if failed_prog:
            failed_names.add(re.sub(r"_[0-9]+of[0-9]+$", "", name))
            if first_failure is None:
                first_failure = reason
    n_prog, n_prog_failed = len(prog_names), len(failed_names)
    print(f"{preset}: {n_prog} test programs ({n_prog - n_prog_failed} passed, {n_prog_failed} failed), "
          f"{n_cases:,} cases ({n_cases - n_failed:,} passed, {n_failed:,} failed, {n_skipped:,} skipped); "
          f"build {duration(build_s)}, test {duration(test_s)}")
    if run_again:
        count = f"{len(run_again)} test program" + ("s" if len(run_again) > 1 else "")
        print(f"{preset}: run again: {count}: {', '.join(run_again)}")
    if timed_out:
        print(f"{preset}: stopped at their time limit: {', '.join(timed_out)}")
    if first_failure:
        print(f"{preset}: first failing test: {first_failure}")
        return 1
    if n_prog == 0:
        print(f"{preset}: no test ran")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
