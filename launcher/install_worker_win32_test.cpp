// The install worker end to end, without the dialogs: a job in, the game folder, status and
// message out. Sources are test-built disc images (trimmed and full, sparse) and folders.
#include <windows.h>
#include <bcrypt.h>

#include "launcher/install_worker_test_fixture_win32.h"

namespace {

TEST_F(InstallWorkerTest, InstallsTrimmedAndFullImagesAtEveryPartitionOffset) {
  for (uint64_t partition : kDiscPartitionOffsets) {
    SCOPED_TRACE(partition);
    fs::remove_all(game_);
    fs::create_directories(game_);
    fs::remove(root_ / "src.iso");
    TestDiscNode tree = game_tree(2);
    auto j = run(image(tree, partition));
    EXPECT_EQ(j->status, kInstallInstalled) << wide_to_narrow(j->message);
    EXPECT_EQ(j->source_release, kReleaseEuropean);
    EXPECT_EQ(j->partition_offset, partition);
    EXPECT_EQ(j->copied, uint64_t(6000 + (4u << 20) + 4097 + 2048 + 17));
    expect_installed(tree);
  }
}

TEST_F(InstallWorkerTest, InstallsFromAFolderWithOrWithoutTrailingBackslashSkippingHiddenFiles) {
  TestDiscNode tree = game_tree(1);
  std::wstring src = folder(tree);
  fs::create_directories(fs::path(src) / "hiddendir");
  std::ofstream(fs::path(src) / "hiddendir" / "x.bin") << "x";
  std::ofstream(fs::path(src) / "hidden.bin") << "hidden";
  std::ofstream(fs::path(src) / "system.bin") << "system";
  SetFileAttributesW((fs::path(src) / "hiddendir").c_str(), FILE_ATTRIBUTE_HIDDEN);
  SetFileAttributesW((fs::path(src) / "hidden.bin").c_str(), FILE_ATTRIBUTE_HIDDEN);
  SetFileAttributesW((fs::path(src) / "system.bin").c_str(), FILE_ATTRIBUTE_SYSTEM);
  for (const std::wstring& s : {src, src + L"\\"}) {
    fs::remove_all(game_);
    fs::create_directories(game_);
    auto j = run(s);
    EXPECT_EQ(j->status, kInstallInstalled) << wide_to_narrow(j->message);
    EXPECT_EQ(j->source_release, kReleaseUs);
    expect_installed(tree);
  }
}

TEST_F(InstallWorkerTest, ReleaseByDigestTableFirstThenByHeader) {
  // The SHA-1 of the test default.xbe (US header), as the table would hold it.
  std::vector<uint8_t> us = xbe_bytes(0x515801A1, 1);
  std::wstring img = image(game_tree(1));
  std::wstring dir = folder(game_tree(1));

  // Its digest, through CNG here as well.
  BCRYPT_ALG_HANDLE alg = nullptr;
  BCRYPT_HASH_HANDLE hash = nullptr;
  uint8_t digest[20];
  ASSERT_TRUE(BCRYPT_SUCCESS(BCryptOpenAlgorithmProvider(&alg, BCRYPT_SHA1_ALGORITHM, nullptr, 0)));
  ASSERT_TRUE(BCRYPT_SUCCESS(BCryptCreateHash(alg, &hash, nullptr, 0, nullptr, 0, 0)));
  ASSERT_TRUE(BCRYPT_SUCCESS(BCryptHashData(hash, us.data(), static_cast<ULONG>(us.size()), 0)));
  ASSERT_TRUE(BCRYPT_SUCCESS(BCryptFinishHash(hash, digest, 20, 0)));
  BCryptDestroyHash(hash);
  BCryptCloseAlgorithmProvider(alg, 0);
  char hex[41];
  digest_to_hex(digest, hex);

  // In the table as the European digest: the digest decides, whatever the certificate says.
  const ReleaseDigest table[] = {{kReleaseUs, "0000000000000000000000000000000000000000"},
                                 {kReleaseEuropean, hex}};
  g_release_digests = {table, 2};
  for (const std::wstring& src : {img, dir}) {
    fs::remove_all(game_);
    fs::create_directories(game_);
    auto j = run(src);
    EXPECT_EQ(j->status, kInstallInstalled);
    EXPECT_EQ(j->source_release, kReleaseEuropean);
  }
  // Not in the table: the header says US.
  g_release_digests = kBuiltinReleaseDigests;
  for (const std::wstring& src : {img, dir}) {
    auto j = run(src);
    EXPECT_EQ(j->status, kInstallInstalled);
    EXPECT_EQ(j->source_release, kReleaseUs);
  }
}

// The boxes of a copy that is not the game: plain words (what was found, with its values, goes to
// standard error; before, the box showed them, hexadecimal layout values and all).
constexpr const wchar_t kDamagedCopy[] =
    L"The default.xbe of this copy is damaged or incomplete, so the game cannot start from it. "
    L"Copy the game's files or make the disc image again, and install from the new copy.";
constexpr const wchar_t kAnotherGame[] =
    L"This is another game, not Torvale: The Ember Road for the original Xbox (title QX-417). "
    L"Choose your copy of Torvale: The Ember Road.";

// The launcher's line on standard error: `format` with the source's path for %s ("" for none).
std::string logged(const char* format, const std::wstring& source) {
  if (format[0] == 0) return "";
  const std::string path = wide_to_narrow(source);
  std::string text = format;
  const size_t at = text.find("%s");
  if (at != std::string::npos) text.replace(at, 2, path);
  return "torvale_launcher: " + text;
}

// Another game's box says so in plain words; its title ID goes to standard error.
TEST_F(InstallWorkerTest, AnotherGameOrVersionIsTheWrongVersionAndNothingIsCopied) {
  struct Case {
    const char* what;
    uint32_t title, version;
    const wchar_t* message;
    const char* line;  // on standard error
  };
  const Case cases[] = {
      {"wrong title ID", 0x4D530004, 1, kAnotherGame,
       "default.xbe in the disc image %s belongs to another game: its title ID is 0x4D530004, "
       "not the game's 0x515801A1\n"},
      {"certificate version 3", 0x515801A1, 3, kWrongVersion, ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::wstring img = image(game_tree(c.version, c.title));
    testing::internal::CaptureStderr();
    auto j = run(img);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(j->status, kInstallWrongVersion);
    EXPECT_EQ(j->source_release, kReleaseNone);
    EXPECT_EQ(j->message, c.message);
    EXPECT_EQ(said, logged(c.line, img));
    EXPECT_TRUE(files_on_disk(game_).empty());
  }
}

// A US default.xbe of 409,600 bytes whose header and certificate say the game's own: code, data
// and a large data section that ends the file.
std::vector<uint8_t> whole_xbe() {
  TestXbe x;
  x.sections = {
      {".text", kXbeSectionExecutable, 0x11000, 0x3000, std::vector<uint8_t>(0x3000, 0x90)},
      {".rdata", 0, 0x14000, 0x2000, std::vector<uint8_t>(0x800, 7)},
      {".data", 0, 0x20000, 0x60000, std::vector<uint8_t>(409600 - 0x1000 - 0x3000 - 0x800, 3)},
  };
  return test_xbe_write(x);
}

// A copy whose default.xbe the game program would refuse (its header and certificate intact, so
// that its release reads as US) is refused before anything is copied or removed, from a folder
// and from a disc image alike; in the image the bytes after the cut default.xbe are the next
// file's, and they do not count. The whole file installs.
TEST_F(InstallWorkerTest, ADamagedDefaultXbeIsRefusedAndNothingIsCopiedOrRemoved) {
  struct Case {
    const char* what;
    size_t cut;
    const wchar_t* reason;  // null: installed
  };
  const Case cases[] = {
      {"whole", 409600, nullptr},
      {"cut at 196,608 bytes", 196608,
       L"the data of 1 of its 3 sections runs past its end at 196608 bytes (section 2: 391168 "
       L"bytes at offset 0x4800)"},
      {"cut at 4,096 bytes", 4096,
       L"the data of 3 of its 3 sections runs past its end at 4096 bytes (section 0: 12288 bytes "
       L"at offset 0x1000)"},
      {"one byte short", 409599,
       L"the data of 1 of its 3 sections runs past its end at 409599 bytes (section 2: 391168 "
       L"bytes at offset 0x4800)"},
      {"cut inside its header", 1024, L"it ends after 1024 bytes, inside its 4096-byte header"},
      // Inside its certificate: damaged too, not of another version.
      {"cut inside its certificate", 0x200, L"it ends after 512 bytes, inside its 4096-byte header"},
      {"cut inside its image header", 100, L"it ends after 100 bytes, inside its 384-byte header"},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> xbe = whole_xbe();
    xbe.resize(c.cut);
    const TestDiscNode tree = TestDiscNode::folder("", {
        TestDiscNode::data("default.xbe", xbe),
        TestDiscNode::file("after.bin", 300000, 9),
    });
    for (bool from_image : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (from_image ? ", disc image" : ", folder"));
      fs::remove_all(game_);
      fs::create_directories(game_);
      // Another release installed, to be replaced: with a damaged copy it stays.
      std::ofstream(game_ / "default.xbe") << "the European release";
      std::ofstream(game_ / "eu_only.bin") << "eu";
      fs::remove_all(root_ / "src");
      fs::remove(root_ / "src.iso");
      const std::wstring src = from_image ? image(tree) : folder(tree);
      testing::internal::CaptureStderr();
      auto j = run(src, kInstallModeReplace | kInstallModeQuiet, kReleaseEuropean);
      const std::string said = testing::internal::GetCapturedStderr();
      if (c.reason == nullptr) {
        EXPECT_EQ(j->status, kInstallInstalled) << wide_to_narrow(j->message);
        expect_installed(tree);
        continue;
      }
      EXPECT_EQ(j->status, kInstallFailed);
      EXPECT_EQ(j->message, kDamagedCopy);
      EXPECT_EQ(said, logged(from_image ? "default.xbe in the disc image %s is damaged or "
                                          "incomplete: "
                                        : "%s\\default.xbe is damaged or incomplete: ",
                             src) +
                          std::string(c.reason, c.reason + std::wcslen(c.reason)) + "\n");
      EXPECT_EQ(files_on_disk(game_),
                (std::map<std::string, uint64_t>{{"default.xbe", 20}, {"eu_only.bin", 2}}));
    }
  }
}

// Every copy that is not the game as the game program starts it is refused with what the game
// program says of it (damaged with its reason, another game, another version), and nothing is
// copied; judged whole first, so that a damaged copy is never called another version. The
// European release installs.
TEST_F(InstallWorkerTest, ACopyThatIsNotTheGameIsToldAsTheGameProgramTellsIt) {
  for (const TestXbeCopy& c : test_xbe_copies_not_the_game(whole_xbe())) {
    const TestDiscNode tree = TestDiscNode::folder("", {
        TestDiscNode::data("default.xbe", c.bytes),
        TestDiscNode::file("after.bin", 70000, 9),
    });
    const std::string told = xbe_judgement_text(xbe_judge_image(c.bytes.data(), c.bytes.size()));
    for (bool from_image : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (from_image ? ", disc image" : ", folder"));
      fs::remove_all(game_);
      fs::create_directories(game_);
      fs::remove_all(root_ / "src");
      fs::remove(root_ / "src.iso");
      const std::wstring src = from_image ? image(tree) : folder(tree);
      testing::internal::CaptureStderr();
      auto j = run(src);
      const std::string said = testing::internal::GetCapturedStderr();
      const std::string path = from_image ? "default.xbe in the disc image %s" : "%s\\default.xbe";
      switch (c.verdict) {
        case XbeVerdict::kEuropean:
          EXPECT_EQ(j->status, kInstallInstalled) << wide_to_narrow(j->message);
          EXPECT_EQ(j->source_release, kReleaseEuropean);
          expect_installed(tree);
          continue;
        case XbeVerdict::kDamaged:
          EXPECT_EQ(j->status, kInstallFailed);
          EXPECT_EQ(j->message, kDamagedCopy);
          EXPECT_EQ(said,
                    logged((path + " is damaged or incomplete: ").c_str(), src) + told + "\n");
          break;
        case XbeVerdict::kAnotherGame:
          EXPECT_EQ(j->status, kInstallWrongVersion);
          EXPECT_EQ(j->message, kAnotherGame);
          EXPECT_EQ(said, logged((path + " belongs to another game: ").c_str(), src) + told + "\n");
          break;
        default:
          EXPECT_EQ(j->status, kInstallWrongVersion);
          EXPECT_EQ(j->message, kWrongVersion);
          break;
      }
      EXPECT_EQ(j->source_release, kReleaseNone);
      EXPECT_TRUE(files_on_disk(game_).empty());
    }
  }
}

TEST_F(InstallWorkerTest, TheOtherReleaseIsRefusedUnlessReplacingAndThenTheFolderIsEmptiedFirst) {
  TestDiscNode old_tree = game_tree(1);
  write_copy(old_tree, game_);
  std::ofstream(game_ / "old_only.bin") << "old";
  std::wstring img = image(game_tree(2));

  auto refused = run(img, 0, kReleaseUs);
  EXPECT_EQ(refused->status, kInstallWrongVersion);
  EXPECT_EQ(refused->message,
               L"This is the European release of the game, but the US release is installed. To "
               L"change to the European release, run Setup again and choose this copy.");
  expect_installed(old_tree, {"old_only.bin"});

  auto replaced = run(img, kInstallModeReplace | kInstallModeQuiet, kReleaseUs);
  EXPECT_EQ(replaced->status, kInstallInstalled) << wide_to_narrow(replaced->message);
  expect_installed(game_tree(2));  // old_only.bin is gone with the other release
}

// An image whose default.xbe is good but whose other files claim 4 GiB each (all at one sector):
// more than any test disk has free.
std::wstring huge_image(const fs::path& at, uint32_t version) {
  std::vector<uint8_t> xbe = xbe_bytes(0x515801A1, version, 2048);
  std::vector<uint8_t> root(2048 * 4, 0xFF);
  size_t off = 0;
  for (int i = 0; i < 200; ++i) {
    std::string name = i == 0 ? "default.xbe" : "big" + std::to_string(i);
    size_t len = (14 + name.size() + 3) & ~size_t(3);
    if (off / 2048 != (off + len - 1) / 2048) off = (off / 2048 + 1) * 2048;
    size_t next = off + len;
    if (next / 2048 != (next + 20 - 1) / 2048) next = (next / 2048 + 1) * 2048;
    test_disc_entry(root, off, 0, i == 199 ? 0 : static_cast<uint16_t>(next / 4), 40,
                    i == 0 ? 2048u : 0xFFFFF800u, 0x20, name);
    off = next;
  }
  std::vector<uint8_t> vd(2048, 0);
  std::memcpy(vd.data(), kDiscVolumeMagic, 20);
  test_disc_put32(vd, 20, 33);
  test_disc_put32(vd, 24, static_cast<uint32_t>(root.size()));
  std::string p = at.string();
  test_file_write_at(p, kDiscVolumeOffset, vd.data(), vd.size());
  test_file_write_at(p, 33 * 2048, root.data(), root.size());
  test_file_write_at(p, 40 * 2048, xbe.data(), xbe.size());
  return at.wstring();
}

// A reinstall says that the room is for the new copy beside the installed one, which stays until
// the new copy is whole (before: "the game needs ... GB" alone, which the player could read as
// room enough once the installed copy is counted).
TEST_F(InstallWorkerTest, NotEnoughSpaceStopsBeforeTheOtherReleaseIsRemoved) {
  // 199 files of 4 GiB - 2 KiB and one of 2 KiB.
  const double gb = (199.0 * 0xFFFFF800u + 2048) / 1073741824.0;
  std::wstring img = huge_image(root_ / "huge.iso", 2);
  wchar_t want[256];
  auto j = run(img, kInstallModeReplace, kReleaseNone);
  EXPECT_EQ(j->status, kInstallFailed);
  std::swprintf(want, 256, L"There is not enough free space: the game needs %.1f GB.", gb);
  EXPECT_EQ(j->message, want);
  EXPECT_TRUE(files_on_disk(game_).empty());

  TestDiscNode old_tree = game_tree(1);
  write_copy(old_tree, game_);
  j = run(img, kInstallModeReplace, kReleaseUs);
  EXPECT_EQ(j->status, kInstallFailed);
  std::swprintf(want, 256,
                L"There is not enough free space: the game needs %.1f GB for its new copy, beside "
                L"the installed one, which stays until the new copy is whole.",
                gb);
  EXPECT_EQ(j->message, want);
  expect_installed(old_tree);  // the installed release is all still there
}

TEST_F(InstallWorkerTest, SourceAndListingFailuresGiveTheirMessagesAndKeepWhatIsInstalled) {
  TestDiscNode old_tree = game_tree(1);
  write_copy(old_tree, game_);
  std::ofstream(root_ / "notxbox.iso") << std::string(0x30000, 'z');
  // A root directory whose subdirectory block lies past the end of the image.
  std::vector<uint8_t> root(2048, 0xFF);
  test_disc_entry(root, 0, 0, 0, 90000, 2048, 0x10, "d");
  std::vector<uint8_t> vd(2048, 0);
  std::memcpy(vd.data(), kDiscVolumeMagic, 20);
  test_disc_put32(vd, 20, 33);
  test_disc_put32(vd, 24, 2048);
  std::string damaged = (root_ / "damaged.iso").string();
  test_file_write_at(damaged, kDiscVolumeOffset, vd.data(), vd.size());
  test_file_write_at(damaged, 33 * 2048, root.data(), root.size());
  // default.xbe only inside a subfolder does not count.
  std::wstring nested = folder(TestDiscNode::folder("", {TestDiscNode::folder(
                                   "sub", {TestDiscNode::data("default.xbe", xbe_bytes(0x515801A1, 1))})}),
                               "nested");
  std::wstring missing = (root_ / "missing").wstring();

  struct Case {
    std::wstring source;
    int status;
    std::wstring message;
  };
  const Case cases[] = {
      {missing, kInstallFailed, missing + L" could not be opened."},
      {(root_ / "notxbox.iso").wstring(), kInstallFailed, L"This file is not an Xbox disc image."},
      {(root_ / "damaged.iso").wstring(), kInstallFailed, kDamaged},
      {nested, kInstallFailed, kNoXbe},
      {folder(TestDiscNode::folder("", {}), "empty"), kInstallFailed, kNoXbe},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(wide_to_narrow(c.source));
    auto j = run(c.source, kInstallModeReplace, kReleaseEuropean);
    EXPECT_EQ(j->status, c.status);
    EXPECT_EQ(std::wstring(j->message), c.message);
    expect_installed(old_tree);
  }
}

// A copy is installed only when the game opens each of its files in the game folder: a file
// whose path there would pass 259 characters refuses the install before anything is copied or
// removed (before: it was installed, and the game could not open that file); one of 259 is
// installed.
TEST_F(InstallWorkerTest, ACopyWithAFileTheGameCouldNotOpenThereIsRefused) {
  const TestDiscNode old_tree = game_tree(1);
  write_copy(old_tree, game_);
  const size_t folder = game_.wstring().size();
  ASSERT_LT(folder + 40, 259u);
  // The game tree with one more file, deep in folders, whose path in the game folder holds
  // `length` characters.
  auto with_deep_file = [&](size_t length) {
    TestDiscNode tree = game_tree(1);
    std::string inside = "deep";
    std::vector<std::string> names{inside};
    while (folder + 1 + inside.size() + 1 + 60 < length) {
      names.push_back(std::string(50, 'd'));
      inside += "\\" + names.back();
    }
    const std::string file(length - folder - 1 - inside.size() - 1, 'f');
    TestDiscNode node = TestDiscNode::file(file, 100, 9);
    for (size_t i = names.size(); i-- > 0;) node = TestDiscNode::folder(names[i], {node});
    tree.children.push_back(node);
    return std::make_pair(tree, inside + "\\" + file);
  };
  {
    const auto [tree, inside] = with_deep_file(260);
    auto j = run(image(tree), kInstallModeReplace, kReleaseUs);
    EXPECT_EQ(j->status, kInstallFailed);
    const std::wstring path(inside.begin(), inside.end());
    EXPECT_EQ(std::wstring(j->message),
              L"The game files cannot be installed beside the launcher: the game opens its files "
              L"only by paths of at most 259 characters, and in its game folder the file " +
                  path +
                  L" would have one of 260. Move the port (the launcher and the game programs) to "
                  L"a folder with a shorter path, then install again.");
    expect_installed(old_tree);
  }
  {
    const auto [tree, inside] = with_deep_file(259);
    auto j = run(image(tree), kInstallModeReplace, kReleaseUs);
    EXPECT_EQ(j->status, kInstallInstalled) << wide_to_narrow(j->message);
    expect_installed(tree);
  }
}

TEST_F(InstallWorkerTest, HostileImagesWriteNothingOutsideTheGameFolder) {
  // Entries that try to leave the folder, next to a good default.xbe and a good file.
  std::vector<uint8_t> xbe = xbe_bytes(0x515801A1, 1, 2048);
  const std::vector<std::string> names = {"default.xbe", "..", ".", "..\\escape1", "../escape2",
                                          "", "C:escape3", "x:y", "NUL", "CON.txt", "... ", "good"};
  std::vector<uint8_t> root(2048, 0xFF);
  size_t off = 0;
  for (size_t i = 0; i < names.size(); ++i) {
    size_t len = (14 + names[i].size() + 3) & ~size_t(3);
    bool dir = names[i] == ".." || names[i] == ".";
    uint16_t next = i + 1 < names.size() ? static_cast<uint16_t>((off + len) / 4) : 0;
    // ".." and "." as directories point at the root itself.
    test_disc_entry(root, off, 0, next, dir ? 33 : 40, dir ? 2048 : 2048, dir ? 0x10 : 0x20, names[i]);
    off += len;
  }
  std::vector<uint8_t> vd(2048, 0);
  std::memcpy(vd.data(), kDiscVolumeMagic, 20);
  test_disc_put32(vd, 20, 33);
  test_disc_put32(vd, 24, 2048);
  std::string p = (root_ / "hostile.iso").string();
  test_file_write_at(p, kDiscVolumeOffset, vd.data(), vd.size());
  test_file_write_at(p, 33 * 2048, root.data(), root.size());
  test_file_write_at(p, 40 * 2048, xbe.data(), xbe.size());

  auto before = fs::directory_iterator(root_);
  std::set<std::string> root_before;
  for (const auto& e : before) root_before.insert(e.path().filename().string());
  auto j = run((root_ / "hostile.iso").wstring());
  EXPECT_EQ(j->status, kInstallInstalled) << wide_to_narrow(j->message);
  std::set<std::string> root_after;
  for (const auto& e : fs::directory_iterator(root_)) root_after.insert(e.path().filename().string());
  EXPECT_EQ(root_after, root_before);
  std::map<std::string, uint64_t> got = files_on_disk(game_);
  EXPECT_EQ(got.erase(wide_to_narrow(kCopyListName)), 1u);  // the list of the copy's files
  EXPECT_EQ(got, (std::map<std::string, uint64_t>{{"default.xbe", 2048}, {"good", 2048}}));
}

TEST_F(InstallWorkerTest, AnEmptyOrUnusableGameFolderIsNeverWrittenOrCleared) {
  std::wstring img = image(game_tree(1));
  // Work from a folder of its own so that "the root of the current drive" is observable.
  wchar_t drive_root[4] = {};
  std::wstring cur = fs::current_path().wstring();
  std::wcsncpy(drive_root, cur.c_str(), 3);
  const std::wstring bad_dirs[] = {L"", L"\\", drive_root, std::wstring(drive_root, 2),
                                   game_.wstring() + L"\\..\\..\\..\\..\\..\\..\\.."};
  for (const std::wstring& d : bad_dirs) {
    SCOPED_TRACE(wide_to_narrow(d));
    auto j = job(img, kInstallModeReplace, kReleaseEuropean);
    path_copy_cut(j->game_dir, d.c_str());
    install_worker(j.get());
    EXPECT_EQ(j->status, kInstallFailed);
    EXPECT_EQ(j->message,
                 L"The game folder could not be found: the launcher's folder path is empty or too "
                 L"long. Move the launcher to a folder with a shorter path.");
    EXPECT_FALSE(fs::exists(fs::path(drive_root) / "readme.txt"));
    EXPECT_FALSE(fs::exists(fs::path(drive_root) / "default.xbe"));
  }
  // folder_clear refuses a drive root and an empty path outright.
  folder_clear(L"");
  folder_clear(drive_root);
  EXPECT_TRUE(fs::exists(img));
}

TEST_F(InstallWorkerTest, ASourceInsideTheGameFolderOrHoldingItIsRefused) {
  TestDiscNode tree = game_tree(1);
  write_copy(tree, game_);
  fs::path inner_img = game_ / "copy.iso";
  ASSERT_TRUE(TestDiscWriter().write(inner_img.string(), game_tree(2)));
  for (const std::wstring& src : {game_.wstring(), inner_img.wstring(), root_.wstring()}) {
    SCOPED_TRACE(wide_to_narrow(src));
    auto j = run(src, kInstallModeReplace, kReleaseUs);
    EXPECT_EQ(j->status, kInstallFailed);
    EXPECT_EQ(std::wstring(j->message),
              src + L" is the game folder or holds it. Choose your own copy of the game, not the "
                    L"installed game files.");
    expect_installed(tree, {"copy.iso"});
  }
}

TEST_F(InstallWorkerTest, CancelBeforeTheCheckEndsAsCancelledWithNothingCopied) {
  auto j = job(image(game_tree(1)));
  j->cancel.store(1);
  install_worker(j.get());
  EXPECT_EQ(j->status, kInstallCancelled);
  EXPECT_EQ(j->message, L"Cancelled.");
  EXPECT_TRUE(files_on_disk(game_).empty());
}

}  // namespace
