// The disc-image reader over test-built images: the partition offsets, the directory tree walk,
// and hostile trees that must neither escape the game folder nor run away.
#include "launcher/disc_image.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "launcher/disc_image_test_writer.h"
#include "launcher/install_worker.h"

namespace {

namespace fs = std::filesystem;

struct Listed {
  std::wstring path;
  uint64_t size;
  uint64_t offset;
};

std::wstring wide(const std::string& s) {
  std::wstring w;
  for (unsigned char c : s) w += static_cast<wchar_t>(c);
  return w;
}

class DiscImageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("disc_image_test_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
            "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    image_ = (dir_ / "image.iso").string();
    job_ = std::make_unique<InstallJob>();
  }
  void TearDown() override {
    test_file_close(job_->image);
    file_list_free(job_.get());
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

  // Opens the image and lists it from its volume descriptor. Returns the listing's result.
  bool list_image() {
    job_->image = test_file_open(image_);
    if (job_->image == nullptr) return false;
    uint32_t sector = 0, size = 0;
    if (!disc_image_find_volume(job_.get(), &sector, &size)) return false;
    return disc_image_list_dir(job_.get(), sector, size, L"", 0);
  }

  std::vector<Listed> listed() const {
    std::vector<Listed> v;
    for (uint64_t i = 0; i < job_->count; ++i) {
      v.push_back({job_->files[i].path, job_->files[i].size, job_->files[i].image_offset});
    }
    return v;
  }
  std::vector<std::wstring> paths() const {
    std::vector<std::wstring> v;
    for (const Listed& l : listed()) v.push_back(l.path);
    return v;
  }

  // A hand-made image: volume descriptor naming the root at sector 33 with `root_size`, and the
  // given blocks at their sectors (partition at 0).
  void raw_image(uint32_t root_size, const std::vector<std::pair<uint32_t, std::vector<uint8_t>>>& blocks,
                 uint32_t root_sector = 33) {
    std::vector<uint8_t> vd(2048, 0);
    std::memcpy(vd.data(), kDiscVolumeMagic, 20);
    test_disc_put32(vd, 20, root_sector);
    test_disc_put32(vd, 24, root_size);
    ASSERT_TRUE(test_file_write_at(image_, kDiscVolumeOffset, vd.data(), vd.size()));
    for (const auto& [sector, bytes] : blocks) {
      ASSERT_TRUE(test_file_write_at(image_, uint64_t(sector) * 2048, bytes.data(), bytes.size()));
    }
  }

  fs::path dir_;
  std::string image_;
  std::unique_ptr<InstallJob> job_;
};

// A tree with nested folders, an empty file, a file past one 4 MiB chunk and a file of exactly one
// sector.
TestDiscNode sample_tree() {
  return TestDiscNode::folder("", {
      TestDiscNode::file("default.xbe", 5000, 1),
      TestDiscNode::folder("media", {
          TestDiscNode::file("intro.xmv", (4u << 20) + 12345, 2),
          TestDiscNode::folder("sounds", {
              TestDiscNode::file("a.wav", 2048, 3),
              TestDiscNode::file("empty.bin", 0, 4),
          }),
      }),
      TestDiscNode::file("readme.txt", 17, 5),
      TestDiscNode::folder("emptydir", {}),
  });
}

TEST_F(DiscImageTest, ListsTrimmedAndFullImagesAtEveryPartitionOffsetByteForByte) {
  for (uint64_t partition : kDiscPartitionOffsets) {
    SCOPED_TRACE(partition);
    test_file_close(job_->image);
    job_->image = nullptr;
    fs::remove(image_);
    file_list_free(job_.get());
    TestDiscNode tree = sample_tree();
    ASSERT_TRUE(TestDiscWriter().write(image_, tree, partition));
    ASSERT_TRUE(list_image());
    EXPECT_EQ(job_->partition_offset, partition);

    // Every file once, with its size; the data at its offset is the file's.
    struct Want {
      std::wstring path;
      const TestDiscNode* node;
    };
    std::vector<Want> want = {
        {L"default.xbe", &tree.children[0]},
        {L"media\\intro.xmv", &tree.children[1].children[0]},
        {L"media\\sounds\\a.wav", &tree.children[1].children[1].children[0]},
        {L"media\\sounds\\empty.bin", &tree.children[1].children[1].children[1]},
        {L"readme.txt", &tree.children[2]},
    };
    std::vector<Listed> got = listed();
    ASSERT_EQ(got.size(), want.size());
    uint64_t total = 0;
    for (const Want& w : want) {
      const Listed* hit = nullptr;
      for (const Listed& l : got) {
        if (l.path == w.path) hit = &l;
      }
      ASSERT_NE(hit, nullptr) << std::string(w.path.begin(), w.path.end());
      EXPECT_EQ(hit->size, w.node->size);
      EXPECT_EQ(hit->offset % 2048, partition % 2048);
      total += w.node->size;
      std::vector<uint8_t> data(w.node->size);
      if (!data.empty()) {
        ASSERT_TRUE(read_at(job_->image, hit->offset, data.data(), static_cast<uint32_t>(data.size())));
      }
      for (uint64_t i = 0; i < data.size(); ++i) {
        if (data[i] != w.node->byte(i)) {
          FAIL() << "byte " << i << " of " << std::string(w.path.begin(), w.path.end());
        }
      }
    }
    EXPECT_EQ(job_->total, total);
  }
}

TEST_F(DiscImageTest, VisitsEachEntryThenItsRightThenItsLeftSubtree) {
  // Balanced layout of a, b, c, d, e: c at the root, b (with a to its left) on its left,
  // e (with d to its left) on its right.
  TestDiscNode tree = TestDiscNode::folder("", {
      TestDiscNode::file("a", 1, 1), TestDiscNode::file("b", 1, 1), TestDiscNode::file("c", 1, 1),
      TestDiscNode::file("d", 1, 1), TestDiscNode::file("e", 1, 1)});
  ASSERT_TRUE(TestDiscWriter().write(image_, tree));
  ASSERT_TRUE(list_image());
  EXPECT_EQ(paths(), (std::vector<std::wstring>{L"c", L"e", L"d", L"b", L"a"}));
}

TEST_F(DiscImageTest, AnImageWithoutTheXboxVolumeIsRefused) {
  // An ordinary disc image: its first volume descriptor at 0x8000 says "CD001".
  std::vector<uint8_t> iso(0x20000, 0);
  std::memcpy(iso.data() + 0x8001, "CD001", 5);
  ASSERT_TRUE(test_file_write_at(image_, 0, iso.data(), iso.size()));
  job_->image = test_file_open(image_);
  uint32_t sector = 7, size = 7;
  EXPECT_FALSE(disc_image_find_volume(job_.get(), &sector, &size));
  // A file too short for any candidate.
  test_file_close(job_->image);
  fs::resize_file(image_, 100);
  job_->image = test_file_open(image_);
  EXPECT_FALSE(disc_image_find_volume(job_.get(), &sector, &size));
}

TEST_F(DiscImageTest, UnsafeOrEmptyNamesAreLeftOutButTheirSubtreesAreNot) {
  // Root block: a chain down the right links through every bad name to "good".
  const std::vector<std::string> bad = {"..", ".", "a/b", "a\\b", "", "...", "x:y", "CON",
                                        "nul.txt", "com1", "LPT9.dat", " . "};
  std::vector<uint8_t> root(2048, 0xFF);
  size_t off = 0;
  for (size_t i = 0; i <= bad.size(); ++i) {
    const std::string name = i < bad.size() ? bad[i] : "good";
    size_t len = (14 + name.size() + 3) & ~size_t(3);
    uint16_t next = i < bad.size() ? static_cast<uint16_t>((off + len) / 4) : 0;
    test_disc_entry(root, off, 0, next, 40, 10, 0x20, name);
    off += len;
  }
  raw_image(2048, {{33, root}});
  ASSERT_TRUE(list_image());
  EXPECT_EQ(paths(), (std::vector<std::wstring>{L"good"}));
}

TEST_F(DiscImageTest, NamesThatAreOnlyLikeUnsafeOnesAreKept) {
  for (const char* name : {"..a", ".hidden", "a.", "console.txt", "com10", "lpt", "nul_", "a b"}) {
    EXPECT_TRUE(image_name_usable(wide(name).c_str())) << name;
  }
}

TEST_F(DiscImageTest, PaddingEntriesAndEverythingOnlyBelowThemAreSkipped) {
  // root "top" -> right: padding entry (left 0xFFFF) whose right link names "hidden";
  //            -> left: "seen".
  std::vector<uint8_t> root(2048, 0xFF);
  test_disc_entry(root, 0, 8, 16, 40, 1, 0x20, "top");      // left -> 32, right -> 64
  test_disc_entry(root, 32, 0, 0, 40, 1, 0x20, "seen");
  test_disc_entry(root, 64, 0xFFFF, 24, 40, 1, 0x20, "pad");  // right -> 96
  test_disc_entry(root, 96, 0, 0, 40, 1, 0x20, "hidden");
  raw_image(2048, {{33, root}});
  ASSERT_TRUE(list_image());
  EXPECT_EQ(paths(), (std::vector<std::wstring>{L"top", L"seen"}));
}

TEST_F(DiscImageTest, EntriesThatOverrunTheirBlockAreSkipped) {
  std::vector<uint8_t> root(64, 0);
  test_disc_entry(root, 0, 12, 8, 40, 1, 0x20, "ok");  // left -> 48, right -> 32
  // At 32: the fixed part fits but the name (length 40) runs past the block's 64 bytes.
  test_disc_put16(root, 32, 0);
  test_disc_put16(root, 34, 0);
  root[32 + 13] = 40;
  // At 48: fits only 16 bytes, less than an entry needs with its name.
  test_disc_put16(root, 48, 0);
  test_disc_put16(root, 50, 0);
  root[48 + 13] = 3;
  raw_image(64, {{33, root}});
  ASSERT_TRUE(list_image());
  EXPECT_EQ(paths(), (std::vector<std::wstring>{L"ok"}));
  // A link past the block's end is skipped the same way.
  file_list_free(job_.get());
  test_file_close(job_->image);
  test_disc_put16(root, 0, 0x4000);
  raw_image(64, {{33, root}});
  job_->image = test_file_open(image_);
  ASSERT_TRUE(disc_image_list_dir(job_.get(), 33, 64, L"", 0));
  EXPECT_EQ(paths(), (std::vector<std::wstring>{L"ok"}));
}

TEST_F(DiscImageTest, LinksThatLoopInsideADirectoryEndTheWalk) {
  // "a" links left to itself and right to "b", which links back to the root.
  std::vector<uint8_t> root(2048, 0xFF);
  test_disc_entry(root, 0, 0, 8, 40, 1, 0x20, "a");  // right -> 32... and left 0
  test_disc_put16(root, 0, 8);                       // left -> 32 as well
  test_disc_entry(root, 32, 8, 0, 40, 1, 0x20, "b");  // left -> itself
  raw_image(2048, {{33, root}});
  auto t0 = std::chrono::steady_clock::now();
  ASSERT_TRUE(list_image());
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(20));  // bounded, not endless
  // Bounded: at most size / 14 + 1 entries of one block.
  EXPECT_LE(job_->count, 2048u / 14 + 1);
  EXPECT_GE(job_->count, 2u);
}

TEST_F(DiscImageTest, DirectoriesThatPointBackAcrossTheTreeAreReadOnce) {
  // Root (sector 33): "f" and 60 directories "d0".."d59", every one of them naming the root's own
  // block; and "sub" (sector 34) whose 60 entries again all name sector 34. Without a guard this
  // is 60^32 directories.
  std::vector<uint8_t> root(4096, 0xFF), sub(2048, 0xFF);
  size_t off = 0;
  auto chain = [](std::vector<uint8_t>& b, size_t& o, const std::string& name, uint32_t sector,
                  uint32_t size, uint8_t attr, bool last) {
    size_t len = (14 + name.size() + 3) & ~size_t(3);
    if (o / 2048 != (o + len - 1) / 2048) o = (o / 2048 + 1) * 2048;
    size_t next = o + len;
    if (next / 2048 != (next + 20 - 1) / 2048) next = (next / 2048 + 1) * 2048;
    test_disc_entry(b, o, 0, last ? 0 : static_cast<uint16_t>(next / 4), sector, size, attr, name);
    o = next;
  };
  chain(root, off, "f", 40, 3, 0x20, false);
  chain(root, off, "sub", 35, 2048, 0x10, false);
  for (int i = 0; i < 60; ++i) chain(root, off, "d" + std::to_string(i), 33, 4096, 0x10, i == 59);
  size_t soff = 0;
  for (int i = 0; i < 60; ++i) chain(sub, soff, "s" + std::to_string(i), 35, 2048, 0x10, false);
  chain(sub, soff, "g", 40, 5, 0x20, true);
  raw_image(4096, {{33, root}, {35, sub}});
  auto t0 = std::chrono::steady_clock::now();
  ASSERT_TRUE(list_image());
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(20));  // bounded, not endless
  EXPECT_EQ(paths(), (std::vector<std::wstring>{L"f", L"sub\\g"}));
}

TEST_F(DiscImageTest, NestingPast32LevelsIsLeftOutSilently) {
  // A chain of 40 directories, each holding a file "x" and the next directory "n".
  std::vector<std::pair<uint32_t, std::vector<uint8_t>>> blocks;
  for (uint32_t level = 0; level < 40; ++level) {
    std::vector<uint8_t> b(2048, 0xFF);
    test_disc_entry(b, 0, 0, 8, 100, 1, 0x20, "x");
    test_disc_entry(b, 32, 0, 0, 34 + level, 2048, 0x10, "n");
    blocks.push_back({33 + level, b});
  }
  raw_image(2048, blocks);
  ASSERT_TRUE(list_image());
  // Levels 0..32 are listed: the deepest file has 32 "n\" in front of it.
  ASSERT_EQ(job_->count, 33u);
  std::wstring deepest;
  for (int i = 0; i < 32; ++i) deepest += L"n\\";
  deepest += L"x";
  EXPECT_EQ(paths().back(), deepest);
}

TEST_F(DiscImageTest, BadBlocksFailTheListing) {
  struct Case {
    const char* what;
    uint32_t sub_size;   // size named by the root's directory entry "d"
    uint32_t sub_sector;
  };
  const Case cases[] = {
      {"a directory block above 64 MiB", 0x4000001, 34},
      {"a directory past the end of a truncated image", 2048, 5000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test_file_close(job_->image);
    job_->image = nullptr;
    fs::remove(image_);
    file_list_free(job_.get());
    std::vector<uint8_t> root(2048, 0xFF);
    test_disc_entry(root, 0, 0, 0, c.sub_sector, c.sub_size, 0x10, "d");
    raw_image(2048, {{33, root}});
    EXPECT_FALSE(list_image());
  }
  // Exactly 64 MiB is still read (a sparse block of zeros: one entry with an empty name).
  test_file_close(job_->image);
  job_->image = nullptr;
  fs::remove(image_);
  std::vector<uint8_t> root(2048, 0xFF);
  test_disc_entry(root, 0, 0, 0, 34, 0x4000000, 0x10, "d");
  raw_image(2048, {{33, root}, {34 + 0x4000000 / 2048, std::vector<uint8_t>(1, 0)}});
  EXPECT_TRUE(list_image());
}

TEST_F(DiscImageTest, AZeroSizeDirectoryListsNothing) {
  raw_image(0, {});
  EXPECT_TRUE(list_image());
  EXPECT_EQ(job_->count, 0u);
}

TEST_F(DiscImageTest, DirectoriesTogetherArePassedNoMoreThan128MiB) {
  // Three distinct 60 MiB directories (sparse zeros) under the root: 180 MiB in all.
  const uint32_t big = 60u << 20;
  std::vector<uint8_t> root(2048, 0xFF);
  test_disc_entry(root, 0, 8, 16, 100, big, 0x10, "a");
  test_disc_entry(root, 32, 0, 0, 100 + big / 2048, big, 0x10, "b");
  test_disc_entry(root, 64, 0, 0, 100 + 2 * (big / 2048), big, 0x10, "c");
  raw_image(2048, {{33, root}, {100 + 3 * (big / 2048), std::vector<uint8_t>(2048, 0)}});
  EXPECT_FALSE(list_image());
}

TEST_F(DiscImageTest, CancelStopsTheListing) {
  ASSERT_TRUE(TestDiscWriter().write(image_, sample_tree()));
  job_->cancel.store(1);
  EXPECT_FALSE(list_image());
  EXPECT_EQ(job_->count, 0u);
}

// A path of 259 characters is listed whole; one longer is never cut to a name the image does not
// hold: the listing fails with a message that says so.
TEST_F(DiscImageTest, PathsLongerThan259CharactersFailTheListingAndSaySo) {
  // Four nested folders with names of 60 characters (244 with their backslashes), then a file.
  for (const size_t name : {size_t(15), size_t(16), size_t(121)}) {
    SCOPED_TRACE(name);
    test_file_close(job_->image);
    file_list_free(job_.get());
    job_ = std::make_unique<InstallJob>();
    std::remove(image_.c_str());
    TestDiscNode tree = TestDiscNode::file(std::string(name, 'f'), 1, 1);
    for (int i = 0; i < 4; ++i) tree = TestDiscNode::folder(std::string(60, char('d' - i)), {tree});
    ASSERT_TRUE(TestDiscWriter().write(image_, TestDiscNode::folder("", {tree})));
    std::wstring path;
    for (int i = 0; i < 4; ++i) path += std::wstring(60, wchar_t('a' + i)) + L"\\";
    path += std::wstring(name, L'f');
    if (path.size() <= 259) {
      ASSERT_TRUE(list_image());
      EXPECT_EQ(paths(), std::vector<std::wstring>{path});
      EXPECT_EQ(job_->message, L"");
    } else {
      EXPECT_FALSE(list_image());
      EXPECT_EQ(std::wstring(job_->message),
                L"A file of the source has a path of " + std::to_wstring(path.size()) +
                    L" characters inside the game folder, more than the 259 the installer can "
                    L"use, so nothing was installed: " +
                    path);
    }
  }
}

}  // namespace
