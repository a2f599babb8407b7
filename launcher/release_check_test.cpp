// Release identification: the digest table and the header and certificate rules.
#include "launcher/release_check.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "launcher/game_folder.h"

namespace {

// A default.xbe head: header with base 0x10000, certificate at base + cert_offset.
std::vector<uint8_t> xbe(uint32_t title_id, uint32_t version, uint32_t cert_offset = 0x180,
                         uint32_t base = 0x10000, size_t size = 0x1000) {
  std::vector<uint8_t> f(size, 0);
  std::memcpy(f.data(), "XBEH", 4);
  auto put = [&](size_t off, uint32_t v) {
    if (off + 4 <= f.size()) std::memcpy(f.data() + off, &v, 4);
  };
  put(260, base);
  put(280, base + cert_offset);
  put(cert_offset + 8, title_id);
  put(cert_offset + 172, version);
  return f;
}

struct MemoryFile {
  const std::vector<uint8_t>* data;
  int reads;
};

bool memory_read(void* context, uint64_t offset, void* buffer, uint32_t bytes) {
  MemoryFile* f = static_cast<MemoryFile*>(context);
  f->reads++;
  if (offset + bytes > f->data->size()) return false;
  std::memcpy(buffer, f->data->data() + offset, bytes);
  return true;
}

int32_t identify(const std::vector<uint8_t>& f, uint64_t size) {
  MemoryFile m{&f, 0};
  return xbe_release_identify(memory_read, &m, size);
}

TEST(ReleaseCheck, HeaderAndCertificateNameTheRelease) {
  struct Case {
    const char* what;
    std::vector<uint8_t> file;
    int32_t want;
  };
  std::vector<uint8_t> not_xbe = xbe(0x515801A1, 1);
  not_xbe[0] = 'M';
  const Case cases[] = {
      {"US", xbe(0x515801A1, 1), kReleaseUs},
      {"European", xbe(0x515801A1, 2), kReleaseEuropean},
      {"another version", xbe(0x515801A1, 3), kReleaseNone},
      {"version 0", xbe(0x515801A1, 0), kReleaseNone},
      {"another title", xbe(0x515801A2, 2), kReleaseNone},
      {"not an xbe", not_xbe, kReleaseNone},
      {"certificate at the base", xbe(0x515801A1, 1, 0), kReleaseNone},
      {"certificate below the base", xbe(0x515801A1, 1, 0xFFFFFF00), kReleaseNone},
      {"certificate far out", xbe(0x515801A1, 1, 0x7FFFFFFF), kReleaseNone},
      {"certificate cut by the end", xbe(0x515801A1, 1, 0xF80, 0x10000, 0x1000), kReleaseNone},
      {"shorter than the header", std::vector<uint8_t>(383, 0), kReleaseNone},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(identify(c.file, c.file.size()), c.want) << c.what;
  }
}

TEST(ReleaseCheck, OnlyTheEntrysOwnBytesCount) {
  // In a disc image the bytes after a file belong to the next one: a certificate past the
  // entry's size is not read even though the image has bytes there.
  std::vector<uint8_t> f = xbe(0x515801A1, 2, 0x800, 0x10000, 0x1000);
  EXPECT_EQ(identify(f, 0x1000), kReleaseEuropean);
  MemoryFile m{&f, 0};
  EXPECT_EQ(xbe_release_identify(memory_read, &m, 0x800 + 175), kReleaseNone);
  EXPECT_EQ(m.reads, 1);  // the header only
}

TEST(ReleaseCheck, DigestsMatchExactlyInTableOrder) {
  const ReleaseDigest entries[] = {
      {kReleaseUs, "0123456789abcdef0123456789abcdef01234567"},
      {kReleaseEuropean, "fedcba9876543210fedcba9876543210fedcba98"},
  };
  const ReleaseDigestTable table{entries, 2};
  EXPECT_EQ(release_from_digest("0123456789abcdef0123456789abcdef01234567", table), kReleaseUs);
  EXPECT_EQ(release_from_digest("fedcba9876543210fedcba9876543210fedcba98", table),
            kReleaseEuropean);
  EXPECT_EQ(release_from_digest("0123456789ABCDEF0123456789abcdef01234567", table), kReleaseNone);
  EXPECT_EQ(release_from_digest("0123456789abcdef0123456789abcdef0123456", table), kReleaseNone);
  EXPECT_EQ(release_from_digest("", table), kReleaseNone);
  // The built-in table holds no digest that any file could have.
  EXPECT_EQ(release_from_digest("da39a3ee5e6b4b0d3255bfef95601890afd80709", kBuiltinReleaseDigests),
            kReleaseNone);
  EXPECT_EQ(kBuiltinReleaseDigests.entries[0].release, kReleaseUs);
}

TEST(ReleaseCheck, DigestTextIsLowerCaseHexFirstByteFirst) {
  uint8_t d[20];
  for (int i = 0; i < 20; ++i) d[i] = static_cast<uint8_t>(i * 13 + 0x0A);
  char hex[41];
  digest_to_hex(d, hex);
  EXPECT_STREQ(hex, "0a1724313e4b5865727f8c99a6b3c0cddae7f401");
}

}  // namespace
