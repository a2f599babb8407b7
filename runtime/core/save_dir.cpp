// RECOMP_SAVE_DIR's reading (see save_dir.h).
#include "runtime/core/save_dir.h"

#include "runtime/core/host_file.h"
#include "runtime/core/host_path.h"

SaveDirReading save_dir_read(const char* value) {
  SaveDirReading r;
  if (value == nullptr || value[0] == '\0') return r;
  r.named = true;
  const size_t units = host_path_units(value);
  if (units > 259) {
    r.refusal = kSaveDirNotConverted;
    return r;
  }
  if (units > kSaveDirMaxUnits) {
    r.refusal = kSaveDirTooLong;
    return r;
  }
  r.folder = value;
  for (char& ch : r.folder) {
    if (ch == '/') ch = '\\';
  }
  if (units > 3 && r.folder.back() == '\\') r.folder.pop_back();
  return r;
}

SaveDirReading save_dir_take(const char* value) {
  SaveDirReading r = save_dir_read(value);
  if (r.folder.empty()) return r;
  const char* refusal = nullptr;
  if (r.folder.size() >= 2 && r.folder.find_first_not_of('\\') == std::string::npos) {
    refusal = kSaveDirNoFolder;
  } else {
    switch (host_folder_spot(r.folder.c_str())) {
      case HostFolderSpot::kMakeable: break;
      case HostFolderSpot::kFileThere: refusal = kSaveDirFileThere; break;
      case HostFolderSpot::kBelowFile: refusal = kSaveDirBelowFile; break;
      case HostFolderSpot::kNoRoot: refusal = kSaveDirNoRoot; break;
    }
  }
  if (refusal != nullptr) {
    r.folder.clear();
    r.refusal = refusal;
  }
  return r;
}
