// RECOMP_SAVE_DIR's value read from the environment (see save_dir.h): beside the environment
// switches' accessors, in both programs.
#include <cstdint>
#include <string>

#include "runtime/core/env_switches.h"
#include "runtime/core/save_dir.h"

// Fills *value with the variable's text and returns whether there is any, so an unset and an empty
// variable read alike. On Windows the text is fetched as UTF-16 and encoded here, code by code,
// into UTF-8; elsewhere its bytes are copied as they stand.
bool save_dir_variable(std::string* value) {
  value->clear();
#ifdef _WIN32
  std::wstring wide(512, L'\0');
  uint32_t n = env_wide(EnvSwitch::kSaveDir, wide.data(), static_cast<uint32_t>(wide.size()));
  if (n >= wide.size()) {  // the size it needs
    wide.resize(n);
    n = env_wide(EnvSwitch::kSaveDir, wide.data(), static_cast<uint32_t>(wide.size()));
    // A value that still does not fit the resized buffer counts as unset.
    if (n >= wide.size()) return false;
  }
  wide.resize(n);
  for (size_t i = 0; i < wide.size(); ++i) {
    uint32_t c = static_cast<uint16_t>(wide[i]);
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < wide.size() &&
        static_cast<uint16_t>(wide[i + 1]) >= 0xDC00 && static_cast<uint16_t>(wide[i + 1]) <= 0xDFFF) {
      // The pair D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600; ++i steps over the low half,
      // which would otherwise be written again as a lone one.
      c = 0x10000 + ((c - 0xD800) << 10) + (static_cast<uint16_t>(wide[++i]) - 0xDC00);
    }
    // A lone surrogate is written as any other code below 0x10000 is.
    if (c < 0x80) {
      value->push_back(static_cast<char>(c));
    } else if (c < 0x800) {
      value->push_back(static_cast<char>(0xC0 | (c >> 6)));
      value->push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
      // The lone surrogate D83D comes out as ED A0 BD.
      value->push_back(static_cast<char>(0xE0 | (c >> 12)));
      value->push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      value->push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
      value->push_back(static_cast<char>(0xF0 | (c >> 18)));
      value->push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
      value->push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      value->push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
#else
  const char* text = env_text(EnvSwitch::kSaveDir);
  if (text != nullptr) *value = text;
#endif
  return !value->empty();
}

