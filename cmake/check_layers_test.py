#!/usr/bin/env python3
"""Checks of check_layers.py on small fixture trees: each case writes a few sources into a scratch
project root, runs the check and compares its outcome with what it must be.

check_layers_test.py <check_layers.py> <scratch folder>
"""
import os
import shutil
import subprocess
import sys

tool, scratch = sys.argv[1:3]
failures = []


def check(case, files, want_failure, want_text=()):
    root = os.path.join(scratch, case)
    shutil.rmtree(root, ignore_errors=True)
    for name, text in files.items():
        p = os.path.join(root, name)
        os.makedirs(os.path.dirname(p), exist_ok=True)
        with open(p, "w") as f:
            f.write(text)
    os.makedirs(os.path.join(root, "runtime"), exist_ok=True)
    r = subprocess.run([sys.executable, tool, root], capture_output=True, text=True)
    if (r.returncode != 0) != want_failure or any(t not in r.stderr for t in want_text):
        failures.append(f"{case}: exit {r.returncode}, wanted {'failure' if want_failure else 'success'}"
                        f" naming {list(want_text)}; stderr:\n{r.stderr}")


KIT = '#include "runtime/core/usb_pad_feed.h"\n'

check("allowed", {
    "runtime/input/pad_feed.cpp": KIT + '#include <cstdint>\n',
    "program/main_win32.cpp": '#include "title/symbols/platform.h"\n'
                              '#include "title/table/guest_function_table.h"\n',
    # Tests and test fixtures may include title headers.
    "runtime/input/ohci_test.cpp": '#include "title/platform/usb_pad.h"\n',
    "runtime/gpu/gpu_test_fixture.h": '#include "title/engine/core/heap.h"\n',
    "runtime/core/testing/guest_test.cpp": '#include "title/common/case_rank.h"\n',
    # Title code itself is not scanned, nor files that are not sources.
    "title/platform/usb_pad.cpp": '#include "title/platform/usb_pad.h"\n',
    "launcher/notes.txt": '#include "title/platform/usb_pad.h"\n',
}, False)

check("a stand-in's header in runtime code stops the build", {
    "runtime/input/pad_feed.cpp": KIT + '#include "title/platform/usb_pad_feed.h"\n',
}, True, ["runtime/input/pad_feed.cpp:2:", "title/platform/usb_pad_feed.h"])

check("every layer and spelling is caught", {
    "runtime/video/fmv_player.h": '  #  include <title/platform/movie_feed.h>\n',
    "program/startup.cpp": '#include "../title/engine/core/heap.h"\n',
    "launcher/install.cpp": '\n\n#include "title/symbols/../platform/usb_pad.h"\n',
    "launcher/launcher.rc": '#include "title/common/icons.h"\n',
}, True, ["runtime/video/fmv_player.h:1:", "program/startup.cpp:1: includes the title header "
          "title/engine/core/heap.h", "launcher/install.cpp:3:", "title/platform/usb_pad.h",
          "launcher/launcher.rc:1:"])

check("only the generated symbol headers and the program's table are allowed", {
    "program/main_win32.cpp": '#include "title/symbols/index.tsv"\n'
                              '#include "title/table/guest_symbols.py"\n',
}, True, ["title/symbols/index.tsv", "title/table/guest_symbols.py"])

check("the standard reader/writer lock is named only where SharedMutex rests on it", {
    "runtime/core/shared_mutex.h": '#include <shared_mutex>\nstd::shared_mutex lock_;\n',
    "runtime/core/shared_mutex_test.cpp": '#include "runtime/core/shared_mutex.h"\nSharedMutex m;\n',
}, False)

check("the standard reader/writer lock elsewhere stops the build, in tests too", {
    "runtime/kernel/files/overlay.cpp": '#include <shared_mutex>\n\nstd::shared_mutex s_lock;\n',
    "program/startup_test.cpp": 'static std::shared_timed_mutex lock;\n',
}, True, ["runtime/kernel/files/overlay.cpp:3: names the standard reader/writer lock",
          "program/startup_test.cpp:1:"])

for f in failures:
    print(f, file=sys.stderr)
sys.exit(1 if failures else 0)
