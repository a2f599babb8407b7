// Release identification: the digest table and the release of a judged default.xbe.
#include "launcher/release_check.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "launcher/game_folder.h"
#include "runtime/core/xbe_test_writer.h"

namespace {

// A whole default.xbe of the given title and version.
std::vector<uint8_t> xbe(uint32_t title_id, uint32_t version) {
  return test_xbe_of_size(title_id, version, 0x1000);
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
  return release_from_judgement(xbe_judge_file(memory_read, &m, size));
}

TEST(ReleaseCheck, TheJudgementNamesTheRelease) {
  struct Case {
    const char* what;
    std::vector<uint8_t> file;
    int32_t want;
  };
  std::vector<uint8_t> not_xbe = xbe(0x515801A1, 1);
  not_xbe[0] = 'M';
  auto with_cert_at = [](uint32_t offset) {
    std::vector<uint8_t> f = xbe(0x515801A1, 1);
    test_xbe_put32(f, kXbeOffCertificate, 0x10000 + offset);
    return f;
  };
  const Case cases[] = {
      {"US", xbe(0x515801A1, 1), kReleaseUs},
      {"European", xbe(0x515801A1, 2), kReleaseEuropean},
      {"another version", xbe(0x515801A1, 3), kReleaseNone},
      {"version 0", xbe(0x515801A1, 0), kReleaseNone},
      {"another title", xbe(0x515801A2, 2), kReleaseNone},
      {"not an xbe", not_xbe, kReleaseNone},
      {"certificate at the base", with_cert_at(0), kReleaseNone},
      {"certificate below the base", with_cert_at(0xFFFFFF00), kReleaseNone},
      {"certificate far out", with_cert_at(0x7FFFFFFF), kReleaseNone},
      {"certificate cut by the headers' end", with_cert_at(0x400 - 175), kReleaseNone},
      {"shorter than the header", std::vector<uint8_t>(383, 0), kReleaseNone},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(identify(c.file, c.file.size()), c.want) << c.what;
  }
}

TEST(ReleaseCheck, OnlyTheEntrysOwnBytesCount) {
  // In a disc image the bytes after a file belong to the next one: a file whose entry ends
  // inside its section's data is damaged even though the image has bytes there.
  std::vector<uint8_t> f = xbe(0x515801A1, 2);
  EXPECT_EQ(identify(f, f.size()), kReleaseEuropean);
  MemoryFile m{&f, 0};
  const XbeJudgement j = xbe_judge_file(memory_read, &m, f.size() - 1);
  EXPECT_EQ(release_from_judgement(j), kReleaseNone);
  EXPECT_EQ(j.damage, XbeDamage::kSectionDataPast);
  EXPECT_EQ(m.reads, 2);  // the image header and the section headers, not the certificate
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
