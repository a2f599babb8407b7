// RECOMP_SAVE_DIR's reading (see save_dir.h).
#include "runtime/core/save_dir.h"

#include <cstdint>
#include <cstring>

#include "runtime/core/host_file.h"
#include "runtime/core/host_path.h"

namespace {

// The caller tests relative_name first, so "." and ".." do not count here, while "..." or a single
// blank does.
bool only_blanks_and_dots(const std::string& name) {
  return !name.empty() && name.find_first_not_of(". ") == std::string::npos;
}

bool relative_name(const std::string& name) { return name == "." || name == ".."; }

// The folder as the system makes it: each name without its trailing blanks and dots (see
// save_dir.h).
std::string without_trailing_blanks(const std::string& folder) {
  // Names are rebuilt one by one: "C:\saves. \x" becomes "C:\saves\x". A name of only blanks and
  // dots is dropped only in last place; further up it is kept as it stands, so that text_refusal
  // can refuse it.
  std::string kept;
  bool last_dropped = false;
  for (size_t start = 0;;) {
    size_t end = folder.find('\\', start);
    const bool last = end == std::string::npos;
    if (last) end = folder.size();
    std::string name = folder.substr(start, end - start);
    if (!relative_name(name)) {
      const size_t keep = name.find_last_not_of(". ");
      if (keep != std::string::npos) {
        name.resize(keep + 1);
      } else if (last && !name.empty()) {
        name.clear();
        last_dropped = true;
      }
    }
    kept += name;
    if (last) break;
    kept += '\\';
    start = end + 1;
  }
  // Dropping the last name leaves its separator behind: "C:\a\..." gives "C:\a\", then "C:\a". At
  // three units or fewer the separator stays, so "C:\..." ends as the root "C:\".
  if (last_dropped && !kept.empty() && kept.back() == '\\' && host_path_units(kept.c_str()) > 3) {
    kept.pop_back();
  }
  return kept;
}

// Why no folder can be made at `folder` (a reading's), as its text shows; null when none is seen.
const char* text_refusal(const std::string& folder) {
  for (const char* form : {"\\\\?", "\\\\.", "\\??"}) {
    // The fourth character must be a separator or the end, so a name that merely starts with the
    // same characters does not match.
    if (folder.compare(0, 3, form) == 0 && (folder.size() == 3 || folder[3] == '\\')) {
      return kSaveDirSystemForm;
    }
  }
  if (folder.find_first_not_of('\\') == std::string::npos) return kSaveDirNoFolder;
  const bool drive = folder.size() >= 2 && folder[1] == ':' &&
                     ((folder[0] >= 'A' && folder[0] <= 'Z') || (folder[0] >= 'a' && folder[0] <= 'z'));
  for (size_t start = 0; start <= folder.size();) {
    size_t end = folder.find('\\', start);
    if (end == std::string::npos) end = folder.size();
    const std::string name = folder.substr(start, end - start);
    // Kept because start moves on before the character checks, which need the position in the
    // whole folder.
    const size_t name_start = start;
    start = end + 1;
    if (name.empty() || relative_name(name)) continue;
    if (only_blanks_and_dots(name)) return kSaveDirBlankName;
    if (host_name_is_device(name)) return kSaveDirDevice;
    for (size_t i = 0; i < name.size(); ++i) {
      // Unsigned, so that the bytes of UTF-8 text from 0x80 up do not compare as below 0x20.
      const unsigned char ch = static_cast<unsigned char>(name[i]);
      if (ch < 0x20 || std::strchr("<>\"|?*", ch) != nullptr) {
        return kSaveDirBadCharacter;
      }
      // Only the drive's colon at index 1 passes: in "C:\a:b" the second colon is at 3 + 1 = 4 and
      // is refused.
      if (ch == ':' && !(drive && name_start + i == 1)) return kSaveDirBadCharacter;
    }
  }
  return nullptr;
}

// Where the three bytes of a lone surrogate begin in `text` (0xED, then 0xA0 to 0xBF, then a
// continuation byte), or npos.
size_t lone_surrogate_at(const std::string& text) {
  for (size_t i = 0; i + 2 < text.size(); ++i) {
    const unsigned char b1 = static_cast<unsigned char>(text[i + 1]);
    if (static_cast<unsigned char>(text[i]) == 0xED && b1 >= 0xA0 && b1 <= 0xBF) return i;
  }
  return std::string::npos;
}

}  // namespace

std::string save_dir_shown(const char* value) {
  std::string shown = value != nullptr ? value : "";
  // The replacement is also three bytes and does not start with 0xED, so each pass removes one
  // surrogate and the loop ends.
  for (size_t at; (at = lone_surrogate_at(shown)) != std::string::npos;)
    shown.replace(at, 3, "\xEF\xBF\xBD");
  return shown;
}

SaveDirReading save_dir_read(const char* value) {
  SaveDirReading r;
  if (value == nullptr || value[0] == '\0') return r;
  r.named = true;
  if (lone_surrogate_at(value) != std::string::npos) {
    r.refusal = kSaveDirLoneSurrogate;
    return r;
  }
  const size_t units = host_path_units(value);
  // Tested before the kSaveDirMaxUnits limit, so a value this long gets this refusal and not
  // kSaveDirTooLong.
  if (units > 259) {
    r.refusal = kSaveDirNotConverted;
    return r;
  }
  if (units > kSaveDirMaxUnits) {
    r.refusal = kSaveDirTooLong;
    return r;
  }
  r.folder = value;
  // Comes before the steps below, which know only the backslash as separator.
  for (char& ch : r.folder) {
    if (ch == '/') ch = '\\';
  }
  // "C:/saves/" becomes "C:\saves", but "C:\" has three units and keeps its separator, without
  // which it would no longer name the root.
  if (units > 3 && r.folder.back() == '\\') r.folder.pop_back();
  r.folder = without_trailing_blanks(r.folder);
  if (r.folder.empty()) r.refusal = kSaveDirBlankName;
  return r;
}

SaveDirReading save_dir_take(const char* value) {
  SaveDirReading r = save_dir_read(value);
  // Covers both an unset value and one save_dir_read refused, whose refusal is passed on.
  if (r.folder.empty()) return r;
  const char* refusal = text_refusal(r.folder);
  if (refusal == nullptr) {
    switch (host_folder_spot(r.folder.c_str())) {
      case HostFolderSpot::kMakeable: break;
      case HostFolderSpot::kFileThere: refusal = kSaveDirFileThere; break;
      case HostFolderSpot::kBelowFile: refusal = kSaveDirBelowFile; break;
      case HostFolderSpot::kNoRoot: refusal = kSaveDirNoRoot; break;
      case HostFolderSpot::kLinkNowhere: refusal = kSaveDirLinkNowhere; break;
    }
  }
  if (refusal != nullptr) {
    // A refused reading has no folder, so a folder that is not empty has passed every check.
    r.folder.clear();
    r.refusal = refusal;
  }
  return r;
}
