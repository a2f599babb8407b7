// Environment variables and temporary paths in tests, the same way on both hosts.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#ifdef _WIN32
#include <process.h>
#else
#include <unistd.h>
#endif

// Sets name to value; a null value removes the variable (an empty one on Windows, where the C
// runtime's environment cannot hold an empty value).
inline void test_setenv(const char* name, const char* value) {
#ifdef _WIN32
  _putenv_s(name, value == nullptr ? "" : value);
#else
  if (value == nullptr) {
    unsetenv(name);
  } else {
    setenv(name, value, 1);
  }
#endif
}

// A path in the temporary folder that belongs to the running test alone: the stem, the test's
// suite and name, and the process id. The host build runs every test case as its own process, in
// parallel, so a fixed name would be shared between cases.
inline std::filesystem::path test_temp_path(const std::string& stem) {
  std::string name = stem;
  if (const auto* info = ::testing::UnitTest::GetInstance()->current_test_info()) {
    name += std::string("_") + info->test_suite_name() + "_" + info->name();
  }
#ifdef _WIN32
  name += "_" + std::to_string(_getpid());
#else
  name += "_" + std::to_string(getpid());
#endif
  for (char& c : name) {
    if (c == '/' || c == '\\') c = '_';
  }
  return std::filesystem::temp_directory_path() / name;
}

// test_temp_path's folder of the running case, shared with the case's death-test children: a
// child runs the case again in a process of its own and finds its parent's folder in the
// environment under `handover`, which the parent sets for the case.
inline std::filesystem::path test_case_folder(const std::string& stem, const char* handover) {
  const std::filesystem::path folder = test_temp_path(stem);
  // Its name without the process id.
  const std::string name = folder.filename().string();
  const std::string case_stem = name.substr(0, name.rfind('_') + 1);
  const char* parent = std::getenv(handover);
  if (parent != nullptr && std::filesystem::path(parent).filename().string().rfind(case_stem, 0) == 0)
    return parent;
  test_setenv(handover, folder.string().c_str());
  return folder;
}
