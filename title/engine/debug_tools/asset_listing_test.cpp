/*
 * Builds an asset manager with slots, packages, groups and members in guest memory, runs the
 * listing on it and compares the recorded console prints in order. Console output and the package
 * lookup are fakes, so the checks see raw arguments and not formatted text.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_debug_tools.h"
#include "title/symbols/engine_renderer_front.h"

namespace asset_listing_test {

constexpr uint32_t kPage = 0x400000;
constexpr uint32_t kAm = 0x410000;

class AssetListingTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    // Four words are recorded for each print whatever its format uses. Words beyond a format's own
    // values are leftovers, which is why some checks below compare them with themselves.
    fake(guest_addr::Console_Printf, "printf").does([this](GuestContext&, const FakeCall& k) {
      EXPECT_EQ(k.args[0], kPage);
      prints_.push_back({k.args[1], k.args[2], k.args[3], k.args[4]});
    });
  }
  // A package with a file whose path is given.
  uint32_t package(uint32_t at, const std::string& path, uint32_t id) {
    // Links the package to a file record at +0x40 and that record to the path text at +0x80, the
    // two steps the listing follows.
    st32(at + 28, at + 0x40);
    st32(at + 0x40 + 16, at + 0x80);
    guest_write_string(at + 0x80, path);
    st32(at + 32, id);
    return at;
  }
  std::vector<std::vector<uint32_t>> prints_;
};

TEST_F(AssetListingTest, NothingWithoutAnAssetManager) {
  EXPECT_EQ(call_this(InspectorPage_PrintAssetPackages, kPage), 0);
  EXPECT_TRUE(prints_.empty());
}

TEST_F(AssetListingTest, SlotsThenGroupsWithTheirMembersPackages) {
  st32(guest_data::ActiveAssetManager, kAm);
  const uint32_t p1 = package(0x420000, "d:\\data/levels\\one.pak", 0x11);
  const uint32_t p2 = package(0x421000, "plain.pak", 0x22);
  // The path ends in a slash, so its base name is empty.
  const uint32_t p3 = package(0x422000, "dir/", 0x33);
  put_words(kAm + 12, {4, 0x430000});
  // Four slots of four words each, with the printed word third and the package fourth; the second
  // slot has no package and is skipped.
  put_words(0x430000, {0, 0, 7, p1, 0, 0, 8, 0, 0, 0, 9, p2, 0, 0, 10, p3});
  st32(kAm + 28, 3);
  put_words(kAm + 44, {2, 0x440000});
  put_words(0x440000, {0x450000, 0x460000});
  put_words(0x450000 + 40, {2, 0x451000});
  put_words(0x451000, {0x452000, 0x453000});
  st16(0x452000 + 104, 0x0205);                // package 2, leaf 5
  st16(0x453000 + 104, 0xFFFF);                // package -1: the first loaded package
  // The member count is compared as signed, so -1 runs no pass, yet the group's own line is still
  // printed.
  put_words(0x460000 + 40, {0xFFFFFFFFu, 0});  // no members
  std::vector<uint32_t> asked;
  fake(guest_addr::AssetManager_GetPackage, "GetPackage")
      .pops(4)
      .does([&](GuestContext& g, const FakeCall& k) {
        asked.push_back(k.args[0] & 0xFF);
        g.g_eax = (k.args[0] & 0xFF) == 2 ? p2 : p1;
      });
  EXPECT_EQ(call_this(InspectorPage_PrintAssetPackages, kPage), 0);
  // One header, three slots, one group total, two group lines and two members.
  ASSERT_EQ(prints_.size(), 9u);
  EXPECT_EQ(prints_[0], (std::vector<uint32_t>{guest_data::AssetListHeaderFormat, 3, prints_[0][2],
                                               prints_[0][3]}));
  EXPECT_EQ(prints_[1][0], guest_data::AssetListSlotFormat);
  EXPECT_EQ(prints_[1][1], 7u);
  EXPECT_EQ(guest_string(prints_[1][2]), "one.pak");
  EXPECT_EQ(prints_[1][3], 0x11u);
  EXPECT_EQ(guest_string(prints_[2][2]), "plain.pak");
  EXPECT_EQ(guest_string(prints_[3][2]), "");
  EXPECT_EQ(prints_[4][0], guest_data::AssetListGroupsFormat);
  EXPECT_EQ(prints_[4][1], 2u);
  EXPECT_EQ(prints_[5][0], guest_data::AssetListGroupFormat);
  EXPECT_EQ(prints_[6],
            (std::vector<uint32_t>{guest_data::AssetListMemberFormat, 2, 5, p2 + 0x80}));
  // The package number is printed sign-extended from 0xFF, while the lookup gets the plain byte.
  EXPECT_EQ(prints_[7][1], 0xFFFFFFFFu);
  EXPECT_EQ(prints_[7][2], 0xFFu);
  EXPECT_EQ(asked, (std::vector<uint32_t>{2, 0xFF}));
  EXPECT_EQ(prints_[8], (std::vector<uint32_t>{guest_data::AssetListGroupFormat, 1, prints_[8][2],
                                               prints_[8][3]}));
}

}  // namespace asset_listing_test
