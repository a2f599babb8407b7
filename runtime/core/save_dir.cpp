// RECOMP_SAVE_DIR's reading (see save_dir.h).
#include "runtime/core/save_dir.h"

#include "runtime/core/host_path.h"

SaveDirReading save_dir_read(const char* value) {
  SaveDirReading r;
  if (value == nullptr || value[0] == '\0') return r;
  r.named = true;
  const size_t units = host_path_units(value);
  if (units > 259) {
    r.refusal = "conversion failed (longer than MAX_PATH?)";
    return r;
  }
  if (units > kSaveDirMaxUnits) {
    r.refusal = "too long for the paths under it";
    return r;
  }
  r.folder = value;
  for (char& ch : r.folder) {
    if (ch == '/') ch = '\\';
  }
  if (r.folder.size() > 3 && r.folder.back() == '\\') r.folder.pop_back();
  return r;
}
