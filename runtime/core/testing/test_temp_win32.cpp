// Built into every Windows test program: when RECOMP_TEST_TEMP names a folder, it becomes the
// program's temporary folder (TMP and TEMP, which GetTempPath, std::filesystem and the test
// framework read), and so that of the programs it starts. scripts/test.sh gives the tests a
// temporary folder of the run's own this way and checks that it is empty at the end. Wine takes
// TMP and TEMP from its prefix's registry, not from the environment it is started with, so the
// folder comes in under a name of its own.
#include <windows.h>

#include <cstdlib>

namespace {

bool test_temp_apply() {
  const wchar_t* folder = _wgetenv(L"RECOMP_TEST_TEMP");
  if (folder == nullptr || folder[0] == L'\0') return false;
  static const wchar_t* const kNames[] = {L"TMP", L"TEMP"};
  for (const wchar_t* name : kNames) {
    _wputenv_s(name, folder);               // the C runtime's copy
    SetEnvironmentVariableW(name, folder);  // the process's, which child processes inherit
  }
  return true;
}

// Before main, so before any test asks for the folder.
[[maybe_unused]] const bool g_test_temp_applied = test_temp_apply();

}  // namespace
