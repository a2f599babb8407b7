// The copy of the game files that an install stopped half-way left aside; see install_aside.h.
#include "program/install_aside.h"

#include "runtime/core/host_file.h"
#include "runtime/core/xbe_whole.h"

std::wstring install_copy_aside(const std::wstring& game_dir) {
  if (game_dir.empty()) return std::wstring();
  const std::wstring root = game_dir + kInstallStageSuffix;
  const std::wstring own_root = host_own_path(root);
  if (own_root.empty() || HostEntry(root, own_root).kind() != HostEntry::kFolder) {
    return std::wstring();
  }
  const auto in_root = [](const std::wstring& folder, const wchar_t* name) {
    return folder + L'\\' + name;
  };
  {
    // A lock file that an install holds is opened by nobody else: that install is under way.
    HostEntry lock(in_root(root, kInstallStageLock), in_root(own_root, kInstallStageLock));
    if (lock.kind() != HostEntry::kFile || lock.reparse_point()) return std::wstring();
  }
  for (const wchar_t* name : {kInstallStageNew, kInstallStageOld}) {
    const std::wstring copy = in_root(root, name);
    // Its default.xbe is looked for once the copy's handle is closed: under Wine nothing in a
    // folder that a handle with delete access holds is found by name (FindFirstFileW does not
    // share deletion).
    if (HostEntry(copy, in_root(own_root, name)).kind() != HostEntry::kFolder) continue;
    if (xbe_place_at(in_root(copy, L"default.xbe").c_str()) == XbePlace::kFile) return copy;
  }
  return std::wstring();
}
