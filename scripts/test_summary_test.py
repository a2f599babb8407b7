#!/usr/bin/env python3
"""Checks scripts/test_summary.py on a build folder of its own making (CTest's JUnit file, the
programs' results and their launchers' notes): the summary names each program that was run again
and why, also when the run again passed; each program its launcher stopped at its limit, and
where it was; a loss of Wine's server that was not run again as the program's failure.

test_summary_test.py <test_summary.py> <scratch directory>
"""
import os
import shutil
import subprocess
import sys

LOST = ("the prefix's Wine server ended while the program ran in its case S.D, after a case of the "
        "program had failed")
# Each row: the programs of a run (name, CTest's status, its cases (passed, failed) or None for no
# result file, its launcher's notes or None for none), and lines the summary must hold.
ROWS = [
    ([("alpha", "run", (2, 0), "again the Wine client lost its server\n"),
      ("beta_1of2", "run", (1, 0),
       "again the prefix's Wine server ended while the program ran in its case S.C\n"
       "again the program ended with status 5 without writing anything\n"),
      ("beta_2of2", "run", (3, 0), ""),
      ("gamma", "fail", None, "stopped 270 in its case Suite.Hangs\n"),
      ("epsilon", "run", (1, 0), None)],
     ["host: 4 test programs (3 passed, 1 failed), 8 cases (7 passed, 1 failed, 0 skipped); "
      "build 1 s, test 2 s",
      "host: run again: 2 test programs: alpha (the Wine client lost its server), beta_1of2 (the "
      "prefix's Wine server ended while the program ran in its case S.C; the program ended with "
      "status 5 without writing anything)",
      "host: stopped at their time limit: gamma (in its case Suite.Hangs)",
      "host: first failing test: gamma (stopped at its time limit of 270 s, in its case "
      "Suite.Hangs)"]),
    ([("delta", "fail", None, f"lost {LOST}\n")],
     [f"host: first failing test: delta ({LOST}; see its output above)"]),
    # A run again that passed in a run where nothing failed is still named.
    ([("zeta", "run", (4, 0), "again the Wine client lost its server\n")],
     ["host: run again: 1 test program: zeta (the Wine client lost its server)"]),
]


def gtest_xml(passed, failed):
    cases = [f'<testcase name="P{i}" classname="S" status="run" result="completed"/>'
             for i in range(passed)]
    cases += [f'<testcase name="F{i}" classname="S" status="run" result="completed">'
              f'<failure message="x"/></testcase>' for i in range(failed)]
    return f'<testsuites><testsuite name="S">{"".join(cases)}</testsuite></testsuites>\n'


def summary_of(summary, scratch, programs):
    """The summary's run over a build folder that holds `programs`: (its lines, its status)."""
    shutil.rmtree(scratch, ignore_errors=True)
    results = os.path.join(scratch, "test-results")
    os.makedirs(results)
    junit = []
    for name, status, cases, notes in programs:
        failure = '<failure message="Failed"/>' if status == "fail" else ""
        junit.append(f'<testcase name="{name}" classname="{name}" time="3" status="{status}">'
                     f'{failure}<system-out>output</system-out></testcase>')
        if cases is not None:
            with open(os.path.join(results, name + ".xml"), "w") as f:
                f.write(gtest_xml(*cases))
        if notes is not None:
            with open(os.path.join(results, name + ".notes"), "w") as f:
                f.write(notes)
    with open(os.path.join(scratch, "ctest-results.xml"), "w") as f:
        f.write(f'<testsuite name="host" tests="{len(junit)}">{"".join(junit)}</testsuite>\n')
    run = subprocess.run([sys.executable, summary, "host", scratch, "1", "2"],
                         capture_output=True, text=True)
    shutil.rmtree(scratch, ignore_errors=True)
    return run.stdout.splitlines() + run.stderr.splitlines(), run.returncode


def main():
    summary, scratch = sys.argv[1], sys.argv[2]
    failures = 0
    for programs, expected in ROWS:
        lines, status = summary_of(summary, scratch, programs)
        failed = any(p[1] == "fail" for p in programs)
        missing = [want for want in expected if want not in lines]
        for want in missing:
            print(f"FAIL a line is missing: {want}")
        if status != int(failed):
            print(f"FAIL the summary ended with {status}, expected {int(failed)}")
        if missing or status != int(failed):
            failures += 1
            print("the summary was:\n" + "\n".join(lines))
        else:
            print(f"ok {expected[-1]}")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
