// Release identification: the digest table and the release of a judged default.xbe.
#include "launcher/release_check.h"

#include <cstring>

#include "launcher/game_folder.h"

namespace {

// The digests of the two releases' default.xbe files are not known to this build; entries with
// an empty text never match, so every default.xbe is identified by its header and certificate.
constexpr ReleaseDigest kBuiltin[] = {
    {kReleaseUs, ""},
    {kReleaseEuropean, ""},
};

}  // namespace

const ReleaseDigestTable kBuiltinReleaseDigests = {kBuiltin, sizeof kBuiltin / sizeof kBuiltin[0]};
ReleaseDigestTable g_release_digests = kBuiltinReleaseDigests;

int32_t release_from_digest(const char* hex, const ReleaseDigestTable& table) {
  for (size_t i = 0; i < table.count; ++i) {
    if (std::strcmp(hex, table.entries[i].sha1_hex) == 0) return table.entries[i].release;
  }
  return kReleaseNone;
}

void digest_to_hex(const uint8_t digest[20], char out[41]) {
  static const char kHex[] = "0123456789abcdef";
  for (int i = 0; i < 20; ++i) {
    out[2 * i] = kHex[digest[i] >> 4];
    out[2 * i + 1] = kHex[digest[i] & 15];
  }
  out[40] = 0;
}

int32_t release_from_judgement(const XbeJudgement& j) {
  switch (j.verdict) {
    case XbeVerdict::kUs:
      return kReleaseUs;
    case XbeVerdict::kEuropean:
      return kReleaseEuropean;
    default:
      return kReleaseNone;
  }
}
