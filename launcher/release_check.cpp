// Release identification: the digest table and the header and certificate rules.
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

int32_t xbe_release_identify(ReleaseReadFn read, void* context, uint64_t file_size) {
  uint8_t header[kXbeHeaderBytes];
  if (file_size < kXbeHeaderBytes || !read(context, 0, header, kXbeHeaderBytes)) return kReleaseNone;
  uint32_t cert_offset = 0;
  if (!xbe_cert_offset(header, kXbeHeaderBytes, &cert_offset)) return kReleaseNone;
  if (cert_offset > file_size || file_size - cert_offset < kXbeCertBytes) return kReleaseNone;
  uint8_t certificate[kXbeCertBytes];
  if (!read(context, cert_offset, certificate, kXbeCertBytes)) return kReleaseNone;
  return xbe_release_from_cert(certificate, kXbeCertBytes);
}
