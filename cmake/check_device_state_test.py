#!/usr/bin/env python3
"""Checks of check_device_state.py on small fixture trees: each case writes a few sources and a
list into a scratch project root, runs the check and compares its outcome with what it must be.

check_device_state_test.py <check_device_state.py> <scratch folder>
"""
import os
import shutil
import subprocess
import sys

tool, scratch = sys.argv[1:3]
failures = []


def check(case, files, listed, want_failure, want_text=(), unwanted_text=()):
    root = os.path.join(scratch, case.replace(" ", "_"))
    shutil.rmtree(root, ignore_errors=True)
    for name, text in files.items():
        p = os.path.join(root, name)
        os.makedirs(os.path.dirname(p), exist_ok=True)
        with open(p, "w") as f:
            f.write(text)
    list_path = os.path.join(root, "allowed.txt")
    with open(list_path, "w") as f:
        f.write(listed)
    r = subprocess.run([sys.executable, tool, root, list_path], capture_output=True, text=True)
    if (r.returncode != 0) != want_failure or any(t not in r.stderr for t in want_text) or \
            any(t in r.stderr for t in unwanted_text):
        failures.append(f"{case}: exit {r.returncode}, wanted {'failure' if want_failure else 'success'}"
                        f" naming {list(want_text)} and not {list(unwanted_text)}; stderr:\n{r.stderr}")


RECORD = """#include <atomic>
#include <string>
namespace {
constexpr int kPorts = 4;
const char* const kNames[] = {"a", "b"};
const int kLimit = 3;
struct Pass {
  int waited = 0;
  static constexpr int kMax = 9;
};
int helper(int x);
int helper(int x) {
  int local = x + 1;
  static const int kTable[] = {1, 2};
  for (int i = 0; i < 2; ++i) local += kTable[i];
  auto f = [&] { int inner = 1; return inner; };
  return local + f();
}
}  // namespace
struct Device {
  std::atomic<int> running{0};
  std::string path;
};
std::atomic<Device*> s_current{nullptr};
"""

check("records, constants, locals and listed instances pass", {
    "runtime/input/pad.cpp": RECORD,
    # Tests, fixtures and folders outside the devices are not scanned.
    "runtime/input/pad_test.cpp": "int s_calls = 0;\n",
    "runtime/gpu/testing/fixture.h": "int s_fixture = 0;\n",
    "runtime/kernel/clock.cpp": "int s_ticks = 0;\n",
}, "runtime/input/pad.cpp s_current  # the current device\n", False)

check("mutable state outside a record is named", {
    "runtime/gpu/walker.cpp": """namespace {
int s_count = 0, s_other;
long s_dx = 0, s_dy = 0;
std::atomic<bool> s_enabled{false};
uint32_t s_table[4][2];
const char* s_name = "x";
}
struct Cache {
  static int s_hits;
};
int Cache::s_hits = 0;
void step() {
  static bool told = false;
  static const bool trace = env_flag(EnvSwitch::kTrace);
  if (!told) told = trace;
}
const bool kCached = env_set(EnvSwitch::kOther);
""",
}, "", True, ["runtime/gpu/walker.cpp:2: s_count:", "s_other:", "s_dx:", "s_dy:", "s_enabled:",
              "s_table:", "s_name:", "s_hits: mutable class static", "told: mutable function static",
              "trace: mutable function static", "kCached:"])

check("a listed variable that is gone must leave the list", {
    "runtime/video/window.cpp": "namespace {\nconstexpr int kWidth = 640;\n}\n",
}, "runtime/video/window.cpp s_window\n", True,
    ["runtime/video/window.cpp: s_window: listed but no longer found"])

check("comments, strings and preprocessor lines are not declarations", {
    "runtime/video/shader.cpp": """// int s_commented = 0;
/* int s_block = 0; */
#define STATE int s_macro = 0;
constexpr char kSource[] = R"(
float4 s_hlsl;
)";
const char* const kText = "int s_text = 0;";
""",
}, "", False, unwanted_text=["s_commented", "s_block", "s_macro", "s_hlsl", "s_text"])

for f in failures:
    print(f, file=sys.stderr)
sys.exit(1 if failures else 0)
