// The limit of the dump files' paths: the system's 259 characters, counted in UTF-16 units, and
// the refusal told once.
#include "runtime/gpu/dump_path.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Paths up to 259 units fit, in bytes or in characters of any length; a longer one does not.
TEST(DumpPath, FitsUpToTheSystemsLimitInCharacters) {
  const std::string name = "\\vsh007_136ins.hlsl";  // 19 characters
  struct Case {
    const char* letter;  // its UTF-8 bytes
    size_t letter_units, units;
    bool fits;
  } cases[] = {
      {"a", 1, 259, true},
      {"a", 1, 260, false},
      {"\xE8\xAA\x9E", 1, 259, true},  // a CJK letter: 3 bytes, 777 in all
      {"\xE8\xAA\x9E", 1, 260, false},
      {"\xF0\x9F\x98\x80", 2, 259, true},  // an emoji: 4 bytes, 2 units
      {"\xF0\x9F\x98\x80", 2, 261, false},
  };
  for (const Case& k : cases) {
    std::string folder = "C:";
    for (size_t units = 2 + name.size(); units < k.units;) {
      const bool whole = units + k.letter_units <= k.units;
      folder += whole ? k.letter : "b";
      units += whole ? k.letter_units : 1;
    }
    bool told = false;
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(dump_path_fits(folder + name, told, "[gpu] RECOMP_X", folder, "refused"), k.fits)
        << k.units << " units of " << k.letter;
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              k.fits ? "" : "[gpu] RECOMP_X " + folder + ": refused\n");
    EXPECT_EQ(told, !k.fits);
  }
}

// A refusal is told once: a path refused again says nothing more, and one that fits is kept.
TEST(DumpPath, ARefusalIsToldOnce) {
  const std::string folder(300, 'f');
  bool told = false;
  ::testing::internal::CaptureStderr();
  EXPECT_FALSE(dump_path_fits(folder + "/1.bmp", told, "  [GPU] RECOMP_Y", folder, "too long"));
  EXPECT_FALSE(dump_path_fits(folder + "/2.bmp", told, "  [GPU] RECOMP_Y", folder, "too long"));
  EXPECT_TRUE(dump_path_fits("short/3.bmp", told, "  [GPU] RECOMP_Y", folder, "too long"));
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "  [GPU] RECOMP_Y " + folder + ": too long\n");
  EXPECT_TRUE(told);
}

}  // namespace
