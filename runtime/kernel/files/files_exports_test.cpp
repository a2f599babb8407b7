// The file exports on the host's own file system (the Windows file API, or POSIX): a test-built
// game folder and save folder in a temporary directory, opened, read, written, scanned and closed
// through the bridges. Both builds run the same cases and expect the same answers.
#include "runtime/kernel/files/files_exports_fixture.h"

namespace {

TEST_F(FileExportsTest, ReadAtOffsetsAndEndOfFile) {
  ASSERT_EQ(create("D:\\media\\data.bin", 0x80000000, 1), STATUS_SUCCESS);
  const uint32_t h = ld32(kHandle);
  EXPECT_EQ(ld32(kIosb + 4), 1u);
  EXPECT_EQ(transfer(bridge_NtReadFile, h, 16, 10), STATUS_SUCCESS);
  EXPECT_EQ(ld32(kIosb + 4), 10u);
  EXPECT_EQ(buffer(10), "ABCDEFGHIJ");
  EXPECT_EQ(transfer(bridge_NtReadFile, h, 16, 20), STATUS_END_OF_FILE);
  EXPECT_EQ(ld32(kIosb), STATUS_END_OF_FILE);
  EXPECT_EQ(transfer(bridge_NtReadFile, h, 0, 5), STATUS_SUCCESS);
  close(h);
}

TEST_F(FileExportsTest, OverlayPatchesReadsByteForByte) {
  const fs::path ovl = root / "ovl";
  fs::create_directories(ovl);
  // One span: offset 4, length 3, bytes "xyz".
  std::string o = "ROVL";
  auto u32 = [&](uint32_t v) { o.append(reinterpret_cast<const char*>(&v), 4); };
  u32(1); u32(1); u32(4); u32(0); u32(3); u32(0);
  o += "xyz";
  put(ovl / "data.bin.ovl", o);
  kernel_test_setenv("RECOMP_READ_OVERLAY", ovl.string().c_str());
  read_overlay_reset_for_test();
  ASSERT_EQ(create("D:\\media\\data.bin", 0x80000000, 1), STATUS_SUCCESS);
  const uint32_t h = ld32(kHandle);
  const std::string expect = "0123xyz789ABCDEFGHIJ";
  for (int at = 0; at < 20; ++at)
    for (uint32_t n : {1u, 3u, 8u}) {
      transfer(bridge_NtReadFile, h, n, at);
      const uint32_t got = ld32(kIosb + 4);
      EXPECT_EQ(buffer(got), expect.substr(at, got)) << at << " " << n;
    }
  close(h);
  // Sequential reads (offset -2: the current position) of a fresh handle are patched too.
  ASSERT_EQ(create("D:\\media\\data.bin", 0x80000000, 1), STATUS_SUCCESS);
  const uint32_t h2 = ld32(kHandle);
  transfer(bridge_NtReadFile, h2, 5, -2);
  EXPECT_EQ(buffer(5), "0123x");
  transfer(bridge_NtReadFile, h2, 5, -2);
  EXPECT_EQ(buffer(5), "yz789");
  close(h2);
  EXPECT_EQ(read_overlay_count(), 0);
  EXPECT_EQ(text(game / "media" / "data.bin"), "0123456789ABCDEFGHIJ");
}

TEST_F(FileExportsTest, SaveWrittenAndSettledIsWhole) {
  put(save / "UserData" / "slot.sav", "0123456789");
  ASSERT_EQ(create("U:\\slot.sav", 0x40000000, 5), STATUS_SUCCESS);  // FILE_OVERWRITE_IF
  const uint32_t h = ld32(kHandle);
  EXPECT_EQ(fs::file_size(save / "UserData" / "slot.sav"), 10u);  // until the first write
  std::string data(100000, '\0');
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>('a' + i % 26);
  std::memcpy(guest_base + kBuffer, data.data(), data.size());
  EXPECT_EQ(transfer(bridge_NtWriteFile, h, 60000, -2), STATUS_SUCCESS);
  std::memcpy(guest_base + kBuffer, data.data() + 60000, 40000);
  EXPECT_EQ(transfer(bridge_NtWriteFile, h, 40000, -2), STATUS_SUCCESS);
  close(h);
  file_wait_writes_settled(50, 2000);
  EXPECT_EQ(text(save / "UserData" / "slot.sav"), data);

  // Overwrite and close without a write leaves the file empty.
  ASSERT_EQ(create("U:\\slot.sav", 0x40000000, 5), STATUS_SUCCESS);
  close(ld32(kHandle));
  EXPECT_EQ(fs::file_size(save / "UserData" / "slot.sav"), 0u);
  EXPECT_EQ(create("U:\\slot.sav", 0x40000000, 2), STATUS_OBJECT_NAME_COLLISION);
}

// With RECOMP_FMV_HOST a ".wmv" file that opens goes to the host movie player, unless one plays.
std::string g_fmv_path;
int g_fmv_playing = 0;

TEST_F(FileExportsTest, MovieFilesGoToTheHostPlayerWhenAsked) {
  put(game / "media" / "intro.wmv", "w");
  g_fmv_path.clear();
  g_fmv_playing = 0;
  open_hooks().fmv_host_playing = [] { return g_fmv_playing; };
  open_hooks().fmv_host_start = [](const char* path) {
    g_fmv_path = path;
    return 0;
  };
  ASSERT_EQ(create("D:\\media\\intro.wmv", 0x80000000, 1), STATUS_SUCCESS);
  close(ld32(kHandle));
  EXPECT_EQ(g_fmv_path, "") << "only with RECOMP_FMV_HOST";

  kernel_test_setenv("RECOMP_FMV_HOST", "1");
  ASSERT_EQ(create("D:\\media\\data.bin", 0x80000000, 1), STATUS_SUCCESS);
  close(ld32(kHandle));
  EXPECT_EQ(g_fmv_path, "") << "not a movie";
  ASSERT_EQ(create("D:\\media\\intro.wmv", 0x80000000, 1), STATUS_SUCCESS);
  close(ld32(kHandle));
  EXPECT_TRUE(g_fmv_path.ends_with("\\media\\intro.wmv")) << g_fmv_path;

  g_fmv_path.clear();
  g_fmv_playing = 1;
  ASSERT_EQ(create("D:\\media\\intro.wmv", 0x80000000, 1), STATUS_SUCCESS);
  close(ld32(kHandle));
  EXPECT_EQ(g_fmv_path, "") << "a video already plays";

  kernel_test_setenv("RECOMP_FMV_HOST", nullptr);
  open_hooks() = OpenHooks{};
}

TEST_F(FileExportsTest, HostilePathsNeverReachOutside) {
  const char* cases[] = {"D:\\..\\outside.txt", "D:\\media\\..\\..\\outside.txt",
                         "U:\\..\\..\\outside.txt", "E:\\outside.txt", "D:\\CON", "D:\\nul",
                         "\\\\?\\C:\\outside.txt"};
  for (const char* xbox : cases) {
    EXPECT_EQ(create(xbox, 0x40000000, 5), STATUS_OBJECT_PATH_NOT_FOUND) << xbox;
    EXPECT_EQ(ld32(kHandle), 0u);
    name(xbox);
    c.push(kAttr);
    bridge_NtDeleteFile();
    c.g_esp += 4;
    EXPECT_NE(c.g_eax, STATUS_SUCCESS) << xbox;
  }
  EXPECT_EQ(text(outside), "outside");
  EXPECT_FALSE(fs::exists(root / "CON"));
}

// Links inside the game folder that lead out of it are refused by every operation: nothing
// outside is read, written, created, deleted, described or moved into.
TEST_F(FileExportsTest, LinksLeadingOutsideAreRefused) {
  const fs::path out = root / "outdir";
  fs::create_directories(out);
  put(out / "secret.txt", "secret");
  HostLinks links;
  if (!links.make(out, game / "dirlink", true) || !links.make(outside, game / "filelink.txt", false))
    GTEST_SKIP() << "the host cannot make symbolic links here";

  struct Open {
    const char* xbox;
    uint32_t access, disposition, options;
  } opens[] = {
      {"D:\\dirlink\\secret.txt", 0x80000000, 1, 0x20},
      {"D:\\filelink.txt", 0x80000000, 1, 0x20},
      {"D:\\filelink.txt", 0x40000000, 5, 0x20},   // overwrite
      {"D:\\dirlink\\new.txt", 0x40000000, 2, 0x20},
      {"D:\\dirlink\\newdir", 0x80000000, 2, 0x21},
      {"D:\\dirlink", 0x80000000, 1, 0x21},
  };
  for (const Open& o : opens) {
    EXPECT_NE(create(o.xbox, o.access, o.disposition, o.options), STATUS_SUCCESS) << o.xbox;
    EXPECT_EQ(ld32(kHandle), 0u) << o.xbox;
  }
  EXPECT_NE(remove("D:\\dirlink\\secret.txt"), STATUS_SUCCESS);
  std::memset(guest_base + kBuffer, 0xEE, 56);
  EXPECT_NE(full_attributes("D:\\filelink.txt"), STATUS_SUCCESS);
  EXPECT_EQ(ld32(kBuffer + 32), 0xEEEEEEEEu) << "no size of the file outside";

  ASSERT_EQ(create("D:\\media\\data.bin", 0x80010000, 1), STATUS_SUCCESS);
  const uint32_t h = ld32(kHandle);
  EXPECT_NE(rename(h, "D:\\dirlink\\moved.bin"), STATUS_SUCCESS);
  close(h);

  EXPECT_EQ(text(outside), "outside");
  EXPECT_EQ(text(out / "secret.txt"), "secret");
  for (const char* made : {"new.txt", "newdir", "moved.bin"}) EXPECT_FALSE(fs::exists(out / made)) << made;
  EXPECT_TRUE(fs::exists(game / "media" / "data.bin"));
  // A link that stays inside the folder still works.
  ASSERT_TRUE(links.make(game / "media", game / "medialink", true));
  EXPECT_EQ(create("D:\\medialink\\data.bin", 0x80000000, 1), STATUS_SUCCESS);
  close(ld32(kHandle));
}

// A rename stays inside its folder's tree and never moves a confinement folder itself: not the
// game folder through a handle on "D:\", not the save folder through the directory open of a
// partition path (which falls back to the folder holding the image), not a drive root's folder.
TEST_F(FileExportsTest, RenamesNeverMoveAConfinementFolder) {
  put(save / "Partition3.img", "");
  const char* folders[] = {"D:\\", "\\Device\\Harddisk0\\Partition3", "U:\\"};
  for (const char* xbox : folders) {
    ASSERT_EQ(create(xbox, 0x80010000, 1, 0x21), STATUS_SUCCESS) << xbox;
    const uint32_t h = ld32(kHandle);
    EXPECT_EQ(rename(h, "moved"), STATUS_ACCESS_DENIED) << xbox;
    close(h);
  }
  EXPECT_TRUE(fs::is_directory(game));
  EXPECT_TRUE(fs::is_directory(save / "UserData"));
  EXPECT_FALSE(fs::exists(root / "moved"));
  EXPECT_FALSE(fs::exists(save / "moved"));

  // Nor does a file move into another of the folders.
  ASSERT_EQ(create("D:\\media\\data.bin", 0x80010000, 1), STATUS_SUCCESS);
  uint32_t h = ld32(kHandle);
  EXPECT_EQ(rename(h, "U:\\data.bin"), STATUS_ACCESS_DENIED);
  close(h);
  EXPECT_FALSE(fs::exists(save / "UserData" / "data.bin"));

  // A file renamed by a bare name stays in its own folder.
  ASSERT_EQ(create("D:\\media\\data.bin", 0x80010000, 1), STATUS_SUCCESS);
  h = ld32(kHandle);
  EXPECT_EQ(rename(h, "renamed.bin"), STATUS_SUCCESS);
  close(h);
  EXPECT_TRUE(fs::exists(game / "media" / "renamed.bin"));
}

// A disposition record shorter than its class (length 0) is refused and deletes nothing; a whole
// one deletes the file when the handle closes.
TEST_F(FileExportsTest, DispositionRecordShorterThanItsClassDeletesNothing) {
  ASSERT_EQ(create("D:\\media\\data.bin", 0x80010000, 1), STATUS_SUCCESS);
  uint32_t h = ld32(kHandle);
  st8(kBuffer, 1);
  EXPECT_EQ(set_info(h, kBuffer, 0, 13), STATUS_INFO_LENGTH_MISMATCH);
  close(h);
  EXPECT_TRUE(fs::exists(game / "media" / "data.bin"));
  ASSERT_EQ(create("D:\\media\\data.bin", 0x80010000, 1), STATUS_SUCCESS);
  h = ld32(kHandle);
  EXPECT_EQ(set_info(h, kBuffer, 1, 13), STATUS_SUCCESS);
  close(h);
  EXPECT_FALSE(fs::exists(game / "media" / "data.bin"));
}

// Guest pointers just past guest RAM or in unmapped guest space are refused with an access
// violation before anything happens: no handle is opened, no file made, nothing read or listed.
TEST_F(FileExportsTest, BadGuestPointersAreRefusedBeforeAnything) {
  const uint32_t past_ram = kRamSize - 2;  // straddles the end of guest RAM
  const uint32_t unmapped = 0xF0000000;
  for (const uint32_t bad : {past_ram, unmapped}) {
    // NtCreateFile(handle, access, attributes, iosb, 0, 0, share, disposition, options).
    auto raw_create = [&](uint32_t handle_ptr, uint32_t iosb) {
      name("D:\\made.bin");
      const uint32_t args[] = {handle_ptr, 0x40000000, kAttr, iosb, 0, 0, 7, 2, 0x20};
      for (int i = 8; i >= 0; --i) c.push(args[i]);
      bridge_NtCreateFile();
      c.g_esp += 36;
      return c.g_eax;
    };
    EXPECT_EQ(raw_create(bad, kIosb), STATUS_ACCESS_VIOLATION) << std::hex << bad;
    EXPECT_EQ(raw_create(kHandle, bad), STATUS_ACCESS_VIOLATION) << std::hex << bad;
    EXPECT_FALSE(fs::exists(game / "made.bin"));

    ASSERT_EQ(create("D:\\media\\data.bin", 0x80000000, 1), STATUS_SUCCESS);
    const uint32_t h = ld32(kHandle);
    std::memset(guest_base + kBuffer, 0xEE, 16);
    // NtReadFile(handle, event, apc, context, iosb, buffer, length, offset).
    auto raw_read = [&](uint32_t iosb, uint32_t offset_ptr) {
      const uint32_t args[] = {h, 0, 0, 0, iosb, kBuffer, 8, offset_ptr};
      for (int i = 7; i >= 0; --i) c.push(args[i]);
      bridge_NtReadFile();
      c.g_esp += 32;
      return c.g_eax;
    };
    EXPECT_EQ(raw_read(bad, 0), STATUS_ACCESS_VIOLATION) << std::hex << bad;
    EXPECT_EQ(raw_read(kIosb, bad), STATUS_ACCESS_VIOLATION) << std::hex << bad;
    EXPECT_EQ(ld8(kBuffer), 0xEE) << "nothing read";
    close(h);

    name("D:\\media\\data.bin");
    c.push(bad);
    c.push(kAttr);
    bridge_NtQueryFullAttributesFile();
    c.g_esp += 8;
    EXPECT_EQ(c.g_eax, STATUS_ACCESS_VIOLATION) << std::hex << bad;

    // A mask whose text cannot be read lists nothing.
    ASSERT_EQ(create("D:\\media", 0x80000000, 1, 0x21), STATUS_SUCCESS);
    const uint32_t dir = ld32(kHandle);
    st16(0x21000, 5);
    st16(0x21002, 6);
    st32(0x21004, bad);
    for (const uint32_t mask_va : {0x21000u, bad}) {
      const uint32_t args[] = {dir, 0, 0, 0, kIosb, kBuffer, 512, 1, mask_va, 1};
      for (int k = 9; k >= 0; --k) c.push(args[k]);
      bridge_NtQueryDirectoryFile();
      c.g_esp += 40;
      EXPECT_EQ(c.g_eax, STATUS_ACCESS_VIOLATION) << std::hex << mask_va;
    }
    close(dir);
  }
}

TEST_F(FileExportsTest, DvdDeviceAndHiddenFiles) {
  st32(kIosb, 0xEEEEEEEE);
  st32(kIosb + 4, 0xEEEEEEEE);
  EXPECT_EQ(create("\\??\\DEVICE\\CDROM0", 0x80000000, 1), STATUS_SUCCESS);
  EXPECT_EQ(ld32(kHandle), kDvdDeviceHandle);
  EXPECT_EQ(ld32(kIosb), STATUS_SUCCESS);
  EXPECT_EQ(ld32(kIosb + 4), 1u) << "FILE_OPENED";
  kernel_test_setenv("RECOMP_HIDE_FILES", "data.bin");
  open_reset_for_test();
  EXPECT_EQ(create("D:\\media\\data.bin", 0x80000000, 1), STATUS_OBJECT_NAME_NOT_FOUND);
  kernel_test_setenv("RECOMP_HIDE_FILES", nullptr);
  open_reset_for_test();
}

TEST_F(FileExportsTest, DirectoryScanWithPatterns) {
  for (const char* f : {"a.sav", "b.sav", "c.txt"}) put(save / "UserData" / f, "x");
  ASSERT_EQ(create("U:\\", 0x80000000, 1, 0x21), STATUS_SUCCESS);
  const uint32_t h = ld32(kHandle);
  uint32_t last = 0;
  auto scan = [&](const char* mask, uint32_t restart) {
    std::vector<std::string> names;
    for (int i = 0; i < 10; ++i) {
      uint32_t mask_va = 0;
      if (mask != nullptr) {
        mask_va = 0x21000;
        st16(mask_va, static_cast<uint16_t>(std::strlen(mask)));
        st16(mask_va + 2, static_cast<uint16_t>(std::strlen(mask) + 1));
        st32(mask_va + 4, 0x21010);
        std::memcpy(guest_base + 0x21010, mask, std::strlen(mask) + 1);
      }
      const uint32_t args[] = {h, 0, 0, 0, kIosb, kBuffer, 512, 1, mask_va, i == 0 ? restart : 0};
      for (int k = 9; k >= 0; --k) c.push(args[k]);
      bridge_NtQueryDirectoryFile();
      c.g_esp += 40;
      last = c.g_eax;
      if (c.g_eax != STATUS_SUCCESS) break;
      names.emplace_back(reinterpret_cast<char*>(guest_base + kBuffer + 64), ld32(kBuffer + 60));
    }
    std::sort(names.begin(), names.end());
    return names;
  };
  EXPECT_EQ(scan("*.sav", 1), (std::vector<std::string>{"a.sav", "b.sav"}));
  EXPECT_EQ(last, STATUS_NO_MORE_FILES);
  EXPECT_EQ(scan(nullptr, 1), (std::vector<std::string>{"a.sav", "b.sav", "c.txt"}));
  EXPECT_EQ(scan("*.none", 1), std::vector<std::string>{});
  EXPECT_EQ(last, STATUS_NO_MORE_FILES);
  // A mask that would leave the directory is refused.
  EXPECT_EQ(scan("..\\*", 1), std::vector<std::string>{});
  EXPECT_EQ(last, STATUS_OBJECT_NAME_INVALID);
  close(h);
  // A handle opened for its attributes alone may not list the folder, as on Windows.
  ASSERT_EQ(create("U:\\", 0x80, 1, 0x21), STATUS_SUCCESS);
  const uint32_t args[] = {ld32(kHandle), 0, 0, 0, kIosb, kBuffer, 512, 1, 0, 1};
  for (int k = 9; k >= 0; --k) c.push(args[k]);
  bridge_NtQueryDirectoryFile();
  c.g_esp += 40;
  EXPECT_EQ(c.g_eax, STATUS_NO_MORE_FILES);
  close(ld32(kHandle));
}

// A folder handle closed in the middle of its listing leaves no listing behind: a new handle of the
// folder lists it from its first entry, however many listings were cut short before (more than the
// 64 the table holds), and whatever value the host gives the new handle.
TEST_F(FileExportsTest, AFolderHandleClosedMidListingLeavesNoListingBehind) {
  for (const char* f : {"a.sav", "b.sav"}) put(save / "UserData" / f, "x");
  for (int k = 0; k < 80; ++k) {
    ASSERT_EQ(create("U:\\", 0x80000000, 1, 0x21), STATUS_SUCCESS) << k;
    const uint32_t h = ld32(kHandle);
    const uint32_t args[] = {h, 0, 0, 0, kIosb, kBuffer, 512, 1, 0, 0};
    for (int i = 9; i >= 0; --i) c.push(args[i]);
    bridge_NtQueryDirectoryFile();
    c.g_esp += 40;
    const uint32_t status = c.g_eax;
    close(h);
    ASSERT_EQ(status, STATUS_SUCCESS) << "listing " << k;
    ASSERT_EQ(std::string(reinterpret_cast<char*>(guest_base + kBuffer + 64), ld32(kBuffer + 60)),
              "a.sav")
        << "listing " << k;
  }
}

// NtFlushBuffersFile writes the file's data through and answers 0 with the status block {0, 0},
// for a file written through the handle and for one only read.
TEST_F(FileExportsTest, FlushAnswersItsStatusBlock) {
  put(save / "UserData" / "slot.sav", "old");
  for (const uint32_t access : {0xC0000000u, 0x80000000u}) {
    SCOPED_TRACE(testing::Message() << std::hex << access);
    ASSERT_EQ(create("U:\\slot.sav", access, 1), STATUS_SUCCESS);
    const uint32_t h = ld32(kHandle);
    if (access & 0x40000000u) {
      std::memcpy(guest_base + kBuffer, "new", 3);
      ASSERT_EQ(transfer(bridge_NtWriteFile, h, 3, 0), STATUS_SUCCESS);
    }
    st32(kIosb, 0xEEEEEEEE);
    st32(kIosb + 4, 0xEEEEEEEE);
    c.push(kIosb);
    c.push(h);
    bridge_NtFlushBuffersFile();
    c.g_esp += 8;
    EXPECT_EQ(c.g_eax, STATUS_SUCCESS);
    EXPECT_EQ(ld32(kIosb), 0u);
    EXPECT_EQ(ld32(kIosb + 4), 0u);
    EXPECT_EQ(text(save / "UserData" / "slot.sav"), "new");
    close(h);
  }
}

// Names are matched without regard to ASCII case, as the console's file systems match them, and a
// last name's trailing dots and blanks are dropped: an open, a probe and a create through another
// case reach the file that exists, and a new name keeps the case it was given.
TEST_F(FileExportsTest, NamesMatchWithoutRegardToCase) {
  for (const char* xbox : {"D:\\MEDIA\\Data.BIN", "d:\\Media\\DATA.bin", "D:\\media\\data.bin.",
                           "D:\\media\\data.bin . "}) {
    ASSERT_EQ(create(xbox, 0x80000000, 1), STATUS_SUCCESS) << xbox;
    const uint32_t h = ld32(kHandle);
    EXPECT_EQ(transfer(bridge_NtReadFile, h, 4, 0), STATUS_SUCCESS) << xbox;
    EXPECT_EQ(buffer(4), "0123") << xbox;
    close(h);
    EXPECT_EQ(full_attributes(xbox), STATUS_SUCCESS) << xbox;
    EXPECT_EQ(ld32(kBuffer + 40), 20u) << xbox;
  }
  EXPECT_EQ(create("D:\\MEDIA\\DATA.BIN", 0x40000000, 2), STATUS_OBJECT_NAME_COLLISION);
  ASSERT_EQ(create("D:\\MEDIA\\New.Bin", 0x40000000, 2), STATUS_SUCCESS);
  close(ld32(kHandle));
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(game / "media")) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"New.Bin", "data.bin"}));
  EXPECT_EQ(text(game / "media" / "data.bin"), "0123456789ABCDEFGHIJ");
}

// Every name of a guest path is read as the Windows path rules read it, whether the path is whole
// or relative to an open folder: a folder's name loses one trailing dot, the last name every
// trailing dot and blank. Opens and probes find the file so; what the rules keep is looked for as
// it is and not found.
TEST_F(FileExportsTest, EveryNameLosesItsTrailingDotAsWindowsReadsIt) {
  fs::create_directories(game / "media" / "sub");
  put(game / "media" / "sub" / "deep.bin", "deep");
  struct Case {
    const char* name;
    uint32_t status;
  } cases[] = {
      {"media.\\data.bin", STATUS_SUCCESS},
      {"MEDIA.\\data.bin. ", STATUS_SUCCESS},
      {"media.\\sub.\\deep.bin", STATUS_SUCCESS},
      {"media.\\sub.\\", STATUS_SUCCESS},
      {"media..\\data.bin", STATUS_OBJECT_PATH_NOT_FOUND},
      {"media. \\data.bin", STATUS_OBJECT_PATH_NOT_FOUND},
      {"media \\data.bin", STATUS_OBJECT_PATH_NOT_FOUND},
  };
  ASSERT_EQ(create("D:\\", 0x80000000, 1, 0x21), STATUS_SUCCESS);
  const uint32_t folder = ld32(kHandle);
  for (const Case& k : cases) {
    const std::string whole = std::string("D:\\") + k.name;
    for (const bool relative : {false, true}) {
      SCOPED_TRACE(testing::Message() << (relative ? "relative " : "whole ") << k.name);
      root_dir = relative ? folder : 0;
      const char* xbox = relative ? k.name : whole.c_str();
      const bool is_folder = std::string(k.name).ends_with("\\");
      EXPECT_EQ(create(xbox, 0x80000000, 1, is_folder ? 0x21 : 0x20), k.status);
      if (ld32(kHandle) != 0) close(ld32(kHandle));
      EXPECT_EQ(full_attributes(xbox),
                k.status == STATUS_SUCCESS ? STATUS_SUCCESS : STATUS_OBJECT_NAME_NOT_FOUND);
      root_dir = 0;
    }
  }
  close(folder);
  // A file made through such a name lands in the folder the name reads as.
  ASSERT_EQ(create("D:\\media.\\made.bin.", 0x40000000, 2), STATUS_SUCCESS);
  close(ld32(kHandle));
  EXPECT_TRUE(fs::exists(game / "media" / "made.bin"));
}

// A rename to the name the file has but for its case gives the file that case, as Windows does: a
// save file and a folder, by a bare name and by a whole path.
TEST_F(FileExportsTest, ARenameThatChangesOnlyTheCaseRenamesTheCase) {
  fs::create_directories(save / "UserData" / "dir");
  put(save / "UserData" / "lower.sav", "slot");
  struct Case {
    const char* open;
    uint32_t options;
    const char* to;
    const char* now;
  } cases[] = {
      {"U:\\lower.sav", 0x20, "LOWER.SAV", "LOWER.SAV"},
      {"U:\\LOWER.SAV", 0x20, "U:\\Lower.Sav", "Lower.Sav"},
      {"U:\\dir", 0x21, "DIR", "DIR"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.to);
    ASSERT_EQ(create(k.open, 0x80010000, 1, k.options), STATUS_SUCCESS);
    const uint32_t h = ld32(kHandle);
    EXPECT_EQ(rename(h, k.to), STATUS_SUCCESS);
    close(h);
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(save / "UserData")) names.push_back(e.path().filename().string());
    EXPECT_NE(std::find(names.begin(), names.end(), k.now), names.end()) << testing::PrintToString(names);
    EXPECT_EQ(names.size(), 2u) << testing::PrintToString(names);
  }
  EXPECT_EQ(text(save / "UserData" / "Lower.Sav"), "slot");
}

// The sharing of an open is kept against the other open handles of the file, both ways: an open
// that the first handle's sharing does not allow, or whose own sharing does not allow what the
// first handle does, fails with the sharing violation, and succeeds once that handle is closed.
TEST_F(FileExportsTest, SharingIsKeptAmongOpenHandles) {
  struct Case {
    const char* why;
    uint32_t first_access, first_share, then_access, then_share;
    uint32_t fits_access;  // an open sharing everything that stands beside the first
  } cases[] = {
      {"a writer beside a handle that shares reading only", 0x80000000, 1, 0x40000000, 7, 0x80000000},
      {"a reader that shares reading only beside a writer", 0x40000000, 7, 0x80000000, 1, 0x80000000},
      {"a deleter beside a handle that does not share deletion", 0x80000000, 3, 0x80010000, 7,
       0x80000000},
      {"a reader that does not share deletion beside a deleter", 0x80010000, 7, 0x80000000, 3,
       0x80000000},
      {"a reader beside a handle that shares writing only", 0x40000000, 2, 0x80000000, 7, 0x40000000},
      {"a writer that shares writing only beside a reader", 0x80000000, 7, 0x40000000, 2, 0x80000000},
  };
  for (const Case& k : cases) {
    ASSERT_EQ(create("D:\\media\\data.bin", k.first_access, 1, 0x20, k.first_share), STATUS_SUCCESS)
        << k.why;
    const uint32_t first = ld32(kHandle);
    EXPECT_EQ(create("D:\\media\\data.bin", k.fits_access, 1, 0x20, 7), STATUS_SUCCESS) << k.why;
    close(ld32(kHandle));
    EXPECT_EQ(create("D:\\media\\data.bin", k.then_access, 1, 0x20, k.then_share), STATUS_UNSUCCESSFUL)
        << k.why;
    EXPECT_EQ(file_last_open_error(), 32u) << k.why;
    EXPECT_EQ(ld32(kHandle), 0u) << k.why;
    close(first);
    EXPECT_EQ(create("D:\\media\\data.bin", k.then_access, 1, 0x20, k.then_share), STATUS_SUCCESS)
        << k.why;
    close(ld32(kHandle));
  }
}

// A probe of a name that does not exist answers "object name not found", in a folder that exists
// and in one that does not, and writes nothing into the record.
TEST_F(FileExportsTest, FailedProbesAnswerNameNotFound) {
  for (const char* xbox : {"D:\\media\\none.bin", "D:\\nodir\\none.bin", "D:\\nodir\\deeper\\none.bin"}) {
    std::memset(guest_base + kBuffer, 0xEE, 56);
    EXPECT_EQ(full_attributes(xbox), STATUS_OBJECT_NAME_NOT_FOUND) << xbox;
    EXPECT_EQ(ld32(kBuffer + 40), 0xEEEEEEEEu) << xbox;
  }
}

// NtDeleteFile removes a file and an empty folder, and leaves a folder that holds files.
TEST_F(FileExportsTest, DeleteRemovesFilesAndEmptyFoldersOnly) {
  EXPECT_EQ(remove("D:\\media"), STATUS_OBJECT_NAME_NOT_FOUND);
  EXPECT_TRUE(fs::exists(game / "media" / "data.bin"));
  EXPECT_EQ(remove("D:\\media\\data.bin"), STATUS_SUCCESS);
  EXPECT_FALSE(fs::exists(game / "media" / "data.bin"));
  EXPECT_EQ(remove("D:\\media"), STATUS_SUCCESS);
  EXPECT_FALSE(fs::exists(game / "media"));
  EXPECT_EQ(remove("D:\\media"), STATUS_OBJECT_NAME_NOT_FOUND);
}

// A link in the game folder whose target does not exist: an open that would create the file is
// refused and makes nothing where the link leads, not even for a moment (the folder there keeps
// its time of change); nor does an open or a probe of the link tell whether its target exists.
// (Under Wine such a link shows only to a search for its name.)
TEST_F(FileExportsTest, ACreateThroughALinkToNothingMakesNothingOutside) {
  HostLinks links;
  fs::create_directories(root / "elsewhere");
  ASSERT_TRUE(links.make(root / "elsewhere" / "nowhere.txt", game / "dangling.txt", false));
  const auto changed = fs::last_write_time(root / "elsewhere");
  for (const uint32_t disposition : {0u, 2u, 3u, 5u}) {
    EXPECT_EQ(create("D:\\dangling.txt", 0x40000000, disposition), STATUS_ACCESS_DENIED)
        << disposition;
    EXPECT_EQ(ld32(kHandle), 0u);
    EXPECT_FALSE(fs::exists(root / "elsewhere" / "nowhere.txt")) << disposition;
  }
  EXPECT_EQ(create("D:\\dangling.txt", 0x80000000, 1), STATUS_ACCESS_DENIED);
  EXPECT_EQ(full_attributes("D:\\dangling.txt"), STATUS_ACCESS_DENIED);
  EXPECT_TRUE(fs::is_empty(root / "elsewhere"));
  EXPECT_TRUE(fs::last_write_time(root / "elsewhere") == changed) << "something was made there";
}

TEST_F(FileExportsTest, VolumeFreeSpaceIsTheSaveFolders) {
  const uint32_t args[] = {0, kIosb, kBuffer, 24, 3};
  for (int k = 4; k >= 0; --k) c.push(args[k]);
  bridge_NtQueryVolumeInformationFile();
  c.g_esp += 20;
  ASSERT_EQ(c.g_eax, STATUS_SUCCESS);
  const fs::space_info space = fs::space(save);
  EXPECT_EQ(ld32(kBuffer), static_cast<uint32_t>(space.capacity / 16384));
}


// A save written and the program closed at once, then the file checked whole. The title writes its
// save and ends the program straight away (HalReturnToFirmware) without closing the file while a
// second thread still writes the save's later chunks; the exit waits for the writes to settle, so
// the file on disk afterwards is the whole new save, with nothing of the longer old one left. The
// program runs in a child process (its own save folder under the temporary folder) and the test
// reads the file back after the child has ended. The child's write clock is a fake one that only
// the settle wait's sleeps move, and each sleep lets the writer write one more chunk: the chunks
// come 20 ms of that clock apart, well inside the quiet time, however the host schedules the
// threads.
class SaveAtExitTest : public FileExportsTest {
 protected:
  // As FileExportsTest but without setting the folders: the child sets them up as start-up does,
  // which also installs the exit's settle wait.
  void SetUp() override {
    GuestTest::SetUp();
    fs::remove_all(root);
    fs::create_directories(game);
    fs::create_directories(slot.parent_path());
    guest_range_ram_size_set(kRamSize);
    open_reset_for_test();
    io_reset_for_test();
    read_overlay_reset_for_test();
    handles_reset_for_test();
    GTEST_FLAG_SET(death_test_style, "threadsafe");
  }
  // The user's local application-data folder as the child's host reports it: LOCALAPPDATA on
  // Windows, $HOME/.local/share on POSIX.
#ifdef _WIN32
  fs::path appdata = root / "appdata";
#else
  fs::path appdata = root / "home" / ".local" / "share";
#endif
  fs::path slot = appdata / "marrowkeep" / "UserData" / "slot.sav";
  // In the child: the user folders of the host lead to `appdata`, and no save folder is asked for.
  void use_test_appdata() {
#ifdef _WIN32
    kernel_test_setenv("LOCALAPPDATA", appdata.string().c_str());
#else
    kernel_test_setenv("HOME", (root / "home").string().c_str());
#endif
    kernel_test_setenv("RECOMP_SAVE_DIR", nullptr);
  }
};

// With no game folder given, start-up takes the current folder as the game folder: its files are
// what "D:\\" names. (paths_init runs once per process, so the case runs in a child of its own.)
TEST_F(SaveAtExitTest, WithoutAGameFolderTheCurrentFolderIsTheGameFolder) {
  const fs::path here = root / "here";
  fs::create_directories(here);
  put(here / "here.txt", "here");
  EXPECT_EXIT(
      {
        use_test_appdata();
        fs::current_path(here);
        paths_init(nullptr);
        if (!paths_initialised() || fs::path(paths_game_dir()) != fs::current_path()) std::exit(3);
        if (create("D:\\here.txt", 0x80000000, 1) != STATUS_SUCCESS) std::exit(4);
        if (transfer(bridge_NtReadFile, ld32(kHandle), 4, 0) != STATUS_SUCCESS || buffer(4) != "here")
          std::exit(5);
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

#ifdef _WIN32
// The local application-data folder at a path whose name holds Latin-1, Japanese and Cyrillic
// letters and an emoji, five times over, as a Windows account's name may (its UTF-8 path is longer
// than 260 bytes, the path itself under 260 characters): the save folder is made there, and a save
// is written into it and read back. (The test program runs with the UTF-8 code page, as the game
// program does.)
TEST_F(SaveAtExitTest, ASaveIsWrittenAndReadInASaveFolderOfAnyName) {
  std::u8string name;
  for (int i = 0; i < 5; ++i) name += u8"ünï-ゲーム-Кириллица-😀";
  appdata = root / fs::path(name) / "appdata";
  slot = appdata / "marrowkeep" / "UserData" / "slot.sav";
  EXPECT_EXIT(
      {
        use_test_appdata();
        paths_init(game.string().c_str());
        if (!paths_initialised() || fs::path(std::u8string(paths_save_dir().begin(),
                                                           paths_save_dir().end())) !=
                                        appdata / "marrowkeep")
          std::exit(3);
        if (create("U:\\slot.sav", 0xC0000000, 5) != STATUS_SUCCESS) std::exit(4);  // OVERWRITE_IF
        uint32_t h = ld32(kHandle);
        std::memcpy(guest_base + kBuffer, "a save", 6);
        if (transfer(bridge_NtWriteFile, h, 6, 0) != STATUS_SUCCESS) std::exit(5);
        close(h);
        std::memset(guest_base + kBuffer, 0, 6);
        if (create("U:\\slot.sav", 0x80000000, 1) != STATUS_SUCCESS) std::exit(6);  // OPEN
        h = ld32(kHandle);
        if (transfer(bridge_NtReadFile, h, 6, 0) != STATUS_SUCCESS || buffer(6) != "a save")
          std::exit(7);
        close(h);
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
  EXPECT_EQ(text(slot), "a save");
  EXPECT_TRUE(fs::is_regular_file(appdata / "marrowkeep" / "Partition0.img"));
}
#endif

constexpr int kSaveChunks = 10;
constexpr uint32_t kSaveChunk = 40000;

char save_byte(size_t i) { return static_cast<char>('a' + (i * 7 + i / 977) % 26); }

// The child's write clock, and the chunks the writer may write and has written (chunk 0 is the
// main thread's).
std::atomic<uint32_t> g_exit_clock{100000};
std::atomic<int> g_chunks_allowed{1};
std::atomic<int> g_chunks_written{1};

// A wait of the death test's child on the other thread, in real time; a child that waits in vain
// ends with code 7 and says what it waited for.
template <class Pred>
void wait_real(const char* what, Pred done) {
  const ::testing::AssertionResult r = wait_until(done);
  if (!r) {
    std::fprintf(stderr, "waited in vain for %s: %s\n", what, r.message());
    std::exit(7);
  }
}

// A sleep of the settle wait: the clock moves on, and the writer writes its next chunk meanwhile.
void exit_clock_sleep(uint32_t ms) {
  g_exit_clock += ms;
  if (g_chunks_allowed.load() < kSaveChunks) {
    const int allowed = ++g_chunks_allowed;
    wait_real("the writer's next chunk", [allowed] { return g_chunks_written.load() >= allowed; });
  }
}

// The later chunks of the save, on a thread of its own (its own guest stack, buffer and status
// block), each when the settle wait lets it.
void write_rest_of_save(uint32_t handle) {
  constexpr uint32_t kStack = 0x00800000, kOwnIosb = 0x00700000, kOwnOffset = 0x00700010,
                     kOwnBuffer = 0x00900000;
  GuestContext& w = guest_ctx();
  w.g_esp = kStack;
  st32(kOwnOffset, 0xFFFFFFFE);  // the current file position
  st32(kOwnOffset + 4, 0xFFFFFFFF);
  for (int k = 1; k < kSaveChunks; ++k) {
    wait_real("the settle wait's next sleep", [k] { return g_chunks_allowed.load() > k; });
    for (uint32_t i = 0; i < kSaveChunk; ++i) guest_base[kOwnBuffer + i] = save_byte(k * kSaveChunk + i);
    const uint32_t args[] = {handle, 0, 0, 0, kOwnIosb, kOwnBuffer, kSaveChunk, kOwnOffset};
    w.g_esp = kStack - 32;
    for (int i = 0; i < 8; ++i) st32(w.g_esp + 4 * i, args[i]);
    bridge_NtWriteFile();
    w.g_esp = kStack;
    if (w.g_eax != STATUS_SUCCESS || ld32(kOwnIosb + 4) != kSaveChunk) std::abort();
    g_chunks_written = k + 1;
  }
}

TEST_F(SaveAtExitTest, ASaveWrittenAndTheProgramClosedAtOnceIsWhole) {
  put(slot, std::string(600000, 'o'));  // the older, longer save
  EXPECT_EXIT(
      {
        write_clocks().tick_ms = [] { return g_exit_clock.load(); };
        write_clocks().sleep_ms = exit_clock_sleep;
        use_test_appdata();
        paths_init(game.string().c_str());
        if (!paths_initialised() || fs::path(paths_user_dir()) != slot.parent_path().parent_path())
          std::exit(3);
        if (create("U:\\slot.sav", 0x40000000, 5) != STATUS_SUCCESS) std::exit(4);  // OVERWRITE_IF
        const uint32_t h = ld32(kHandle);
        for (uint32_t i = 0; i < kSaveChunk; ++i) guest_base[kBuffer + i] = save_byte(i);
        if (transfer(bridge_NtWriteFile, h, kSaveChunk, -2) != STATUS_SUCCESS) std::exit(5);
        std::thread(write_rest_of_save, h).detach();
        c.push(2);  // HalReturnToFirmware(2): ends the process, the file still open
        bridge_HalReturnToFirmware();
      },
      ::testing::ExitedWithCode(0), "");
  std::string expect(size_t{kSaveChunks} * kSaveChunk, '\0');
  for (size_t i = 0; i < expect.size(); ++i) expect[i] = save_byte(i);
  const std::string got = text(slot);
  EXPECT_EQ(got.size(), expect.size());
  EXPECT_TRUE(got == expect) << "the save on disk differs from what was written";
}

// A rename that changes only the case of a save file's name, cut short by the end of the process
// between its two host steps (under Wine it goes through a free name of the folder, noted in the
// save folder once start-up has said where), is finished at the next start, as start-up does it:
// the file has its new name, and nothing of the rename is left. (The run that is cut short is a
// child of its own.)
std::atomic<bool> g_free_name_taken{false};
void end_between_the_steps(FilesOsStep step, uint64_t, const std::string& path) {
  if (step != FilesOsStep::kRename) return;
  if (path.find("\\~0.") != std::string::npos) {
    g_free_name_taken = true;
  } else if (g_free_name_taken) {
    std::_Exit(0);
  }
}

TEST_F(SaveAtExitTest, AChangeOfCaseCutShortIsFinishedAtTheNextStart) {
  const fs::path folder = slot.parent_path();
  put(folder / "case.sav", "CASE");
  const auto names = [&] {
    std::vector<std::string> all;
    for (const auto& e : fs::directory_iterator(folder))
      all.push_back(e.path().filename().string());
    return all;
  };
  EXPECT_EXIT(
      {
        use_test_appdata();
        paths_init(game.string().c_str());
        if (create("U:\\case.sav", 0x80010000, 1) != STATUS_SUCCESS) std::exit(4);
        files_os_test_hooks().before = end_between_the_steps;
        if (rename(ld32(kHandle), "Case.Sav") != STATUS_SUCCESS) std::exit(5);
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
  const fs::path note = appdata / "marrowkeep" / kFilesOsRenameNote;
#ifdef _WIN32
  if (GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr) {
    EXPECT_EQ(names(), std::vector<std::string>{"~0.Case.Sav"}) << "the rename was cut short";
    EXPECT_TRUE(fs::exists(note));
  }
#endif
  // The next start.
  const std::string save_folder = (appdata / "marrowkeep").string();
  paths_set_for_test(game.string(), save_folder, save_folder);
  files_os_renames_finish(save_folder, files_reach_saves);
  EXPECT_EQ(names(), std::vector<std::string>{"Case.Sav"});
  EXPECT_EQ(text(folder / "Case.Sav"), "CASE");
  EXPECT_FALSE(fs::exists(note));
  files_os_renames_finish("", nullptr);
}

// The rename note is the program's own file in the save folder: a change of case and a start touch
// no file of another program, whether beside the save folder or under the note's own name, follow
// no link there, and remove nothing they did not write; the change of case is made all the same.
// (Files and links as another program on the machine would leave them.)
TEST_F(FileExportsTest, TheRenameNoteTouchesNoFileButItsOwn) {
  fs::create_directories(root / "elsewhere");
  put(root / "elsewhere" / "victim.txt", "victim");
  const fs::path beside = root / "save.renames";  // beside the save folder
  const fs::path own = save / kFilesOsRenameNote;
  const fs::path folder = save / "UserData";
  const auto case_change = [&](const char* from, const char* to) {
    put(folder / from, "CASE");
    ASSERT_EQ(create((std::string("U:\\") + from).c_str(), 0x80010000, 1), STATUS_SUCCESS);
    EXPECT_EQ(rename(ld32(kHandle), to), STATUS_SUCCESS);
    close(ld32(kHandle));
    EXPECT_TRUE(fs::exists(folder / to));
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{to});
    fs::remove(folder / to);
  };
  for (const bool linked : {false, true}) {
    SCOPED_TRACE(linked ? "links to a file outside" : "files of another program");
    HostLinks links;
    if (linked) {
      ASSERT_TRUE(links.make(root / "elsewhere" / "victim.txt", beside, false));
      ASSERT_TRUE(links.make(root / "elsewhere" / "victim.txt", own, false));
    } else {
      put(beside, "theirs");
      put(own, "theirs too");
    }
    files_os_renames_finish(save.string(), files_reach_saves);  // a start
    case_change("case.sav", "Case.Sav");
    files_os_renames_finish(save.string(), files_reach_saves);  // the next start
    EXPECT_EQ(text(root / "elsewhere" / "victim.txt"), "victim");
    EXPECT_EQ(text(beside), linked ? "victim" : "theirs");
    EXPECT_EQ(text(own), linked ? "victim" : "theirs too");
    files_os_renames_finish("", nullptr);
    if (!linked) {
      fs::remove(beside);
      fs::remove(own);
    }
  }
  // With no file of that name, the note comes and goes with the change of case.
  files_os_renames_finish(save.string(), files_reach_saves);
  case_change("other.sav", "OTHER.SAV");
  EXPECT_FALSE(fs::exists(own));
  files_os_renames_finish("", nullptr);
}

// The name a host gives a file for short ("" where it gives none): what a program can name it by
// besides its own name.
std::string short_name_of(const fs::path& p) {
#ifdef _WIN32
  wchar_t shorter[MAX_PATH];
  const DWORD n = GetShortPathNameW(p.wstring().c_str(), shorter, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return std::string();
  const std::string name = fs::path(shorter).filename().string();
  return name == p.filename().string() ? std::string() : name;
#else
  (void)p;
  return std::string();
#endif
}

// Steps at which the host seam was about to make or rename something.
std::atomic<int> g_make_steps{0};
void count_make_steps(FilesOsStep step, uint64_t, const std::string&) {
  if (step == FilesOsStep::kCreate || step == FilesOsStep::kRename) ++g_make_steps;
}

// The program's own files in the save folder (the rename note, and the lock file the program adds)
// are none of the guest's, not even relative to the save folder's root, which a folder open of a
// partition device gives: whether each is there or not, every guest call on its name, as it is, in
// other case, with a trailing dot or blank, by its short name, or through it as a folder, answers
// as for a name that is not there (a name one or two folders beneath it as one whose folder is not
// there), a create or a rename onto it is refused alike either way, no listing shows it, and it
// stays as it was (the host is never asked to make or rename anything there, which another thread
// of the program could meet). The partition image and the folders
// beside them are the guest's as before, a name of the short form that is a guest's file too.
TEST_F(FileExportsTest, TheProgramsOwnFilesAreNoneOfTheGuests) {
  put(save / "Partition1.img", "image");
  files_own_file_add((save / "torvale.lock").string());
  ASSERT_EQ(create("\\Device\\Harddisk0\\Partition1", 0x80000000, 1, 0x21), STATUS_SUCCESS);
  const uint32_t folder = ld32(kHandle);
  put(save / "UserData" / "mine.sav", "mine");
  // A rename of U:\mine.sav to `to` in the save folder's root.
  const auto rename_into_root = [&](const std::string& to, bool replace) {
    const uint32_t dir = root_dir;
    root_dir = 0;
    EXPECT_EQ(create("U:\\mine.sav", 0x80010000, 1), STATUS_SUCCESS);
    root_dir = dir;
    const uint32_t mine = ld32(kHandle);
    const uint32_t record = kBuffer + 0x100;
    st32(record, replace ? 1 : 0);
    st32(record + 4, folder);
    st16(record + 8, static_cast<uint16_t>(to.size()));
    st16(record + 10, static_cast<uint16_t>(to.size()));
    st32(record + 12, record + 16);
    std::memcpy(guest_base + record + 16, to.data(), to.size());
    const uint32_t status = set_info(mine, record, 16, 10);
    close(mine);
    return status;
  };
  const auto listed = [&] {
    std::string names;
    for (uint32_t restart = 1;; restart = 0) {
      const uint32_t args[] = {folder, 0, 0, 0, kIosb, kBuffer, 512, 1, 0, restart};
      for (int k = 9; k >= 0; --k) c.push(args[k]);
      bridge_NtQueryDirectoryFile();
      c.g_esp += 40;
      if (c.g_eax != STATUS_SUCCESS) return names;
      names += (names.empty() ? "" : " ") +
               std::string(reinterpret_cast<char*>(guest_base + kBuffer + 64), ld32(kBuffer + 60));
    }
  };
  struct Own {
    const char* name;
    const char* text;
    std::string short_name;  // the host's, or one of that form where the host gives none
  } owns[] = {{kFilesOsRenameNote, "renames of the game program, left half done\n", ""},
              {"torvale.lock", "", ""}};
  for (Own& own : owns) {
    put(save / own.name, own.text);
    own.short_name = short_name_of(save / own.name);
    if (own.short_name.empty()) own.short_name = std::string(own.name).substr(0, 4) + "~1.XYZ";
  }
  EXPECT_EQ(listed(), "Partition1.img UserData");
  files_os_test_hooks().before = count_make_steps;
  for (const bool there : {true, false}) {
    for (const Own& own : owns) {
      SCOPED_TRACE(std::string(own.name) + (there ? " there" : " not there"));
      if (!there) fs::remove(save / own.name);
      std::string upper = own.name;
      for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
      const std::string spellings[] = {own.name, upper, std::string(own.name) + ".",
                                       std::string(own.name) + " ", own.short_name};
      for (const std::string& spelling : spellings) {
        SCOPED_TRACE("as \"" + spelling + "\"");
        root_dir = folder;
        for (const uint32_t disposition : {1u, 4u})
          EXPECT_EQ(create(spelling.c_str(), 0xC0010000, disposition), STATUS_OBJECT_NAME_NOT_FOUND)
              << disposition;
        for (const uint32_t disposition : {0u, 2u, 3u, 5u})
          EXPECT_EQ(create(spelling.c_str(), 0xC0010000, disposition), STATUS_ACCESS_DENIED)
              << disposition;
        EXPECT_EQ(create(spelling.c_str(), 0x80000000, 1, 0x21), STATUS_OBJECT_NAME_NOT_FOUND);
        EXPECT_EQ(create(spelling.c_str(), 0x80000000, 3, 0x21), STATUS_ACCESS_DENIED);
        EXPECT_EQ(create((spelling + "\\x").c_str(), 0x80000000, 1), STATUS_OBJECT_PATH_NOT_FOUND);
        EXPECT_EQ(create((spelling + "\\x\\y").c_str(), 0x80000000, 1),
                  STATUS_OBJECT_PATH_NOT_FOUND);
        EXPECT_EQ(full_attributes(spelling.c_str()), STATUS_OBJECT_NAME_NOT_FOUND);
        EXPECT_EQ(remove(spelling.c_str()), STATUS_OBJECT_NAME_NOT_FOUND);
        for (const bool replace : {false, true})
          EXPECT_EQ(rename_into_root(spelling, replace), STATUS_ACCESS_DENIED) << replace;
        root_dir = 0;
        EXPECT_EQ(text(save / "UserData" / "mine.sav"), "mine");
      }
      if (there) {
        EXPECT_EQ(text(save / own.name), own.text);
      } else {
        EXPECT_FALSE(fs::exists(save / own.name));
      }
    }
    EXPECT_EQ(listed(), "Partition1.img UserData");
  }
  files_os_test_hooks().before = nullptr;
  EXPECT_EQ(g_make_steps.load(), 0);
  // What is the guest's beside them stays so, a file of its own under a name of the short form
  // as well.
  root_dir = folder;
  ASSERT_EQ(create("Partition1.img", 0x80000000, 1), STATUS_SUCCESS);
  close(ld32(kHandle));
  const std::string image_short = short_name_of(save / "Partition1.img");
  if (!image_short.empty()) {
    ASSERT_EQ(create(image_short.c_str(), 0x80000000, 3), STATUS_SUCCESS);
    close(ld32(kHandle));
  }
  root_dir = 0;
  EXPECT_EQ(rename_into_root("mine.sav", false), STATUS_SUCCESS);
  EXPECT_EQ(text(save / "mine.sav"), "mine");
  close(folder);
}

// A file of the program's own reached by another name than its own (a link beside it that another
// program made) is as a name that is not there too: an open, an overwrite and a folder open of the
// link answer "not found", as a probe does; the file stays as it was.
TEST_F(FileExportsTest, TheProgramsOwnFileByAnotherNameIsNotThere) {
  put(save / "Partition1.img", "image");
  files_own_file_add((save / "torvale.lock").string());
  put(save / "torvale.lock", "lock");
  HostLinks links;
  ASSERT_TRUE(links.make(save / "torvale.lock", save / "alias.lock", false));
  ASSERT_EQ(create("\\Device\\Harddisk0\\Partition1", 0x80000000, 1, 0x21), STATUS_SUCCESS);
  const uint32_t folder = ld32(kHandle);
  root_dir = folder;
  for (const uint32_t disposition : {1u, 4u}) {
    EXPECT_EQ(create("alias.lock", 0xC0010000, disposition), STATUS_OBJECT_NAME_NOT_FOUND)
        << disposition;
  }
  EXPECT_EQ(create("alias.lock", 0x80000000, 1, 0x21), STATUS_OBJECT_NAME_NOT_FOUND);
  EXPECT_EQ(full_attributes("alias.lock"), STATUS_OBJECT_NAME_NOT_FOUND);
  root_dir = 0;
  close(folder);
  EXPECT_EQ(text(save / "torvale.lock"), "lock");
}

#ifdef _WIN32
// A note left in the save folder is finished at start-up only within the save folders: a noted
// rename of a game file (from a free name to the name it would take) renames nothing, while one of
// a save file is finished. (The POSIX side renames in one step and reads no note.)
TEST_F(SaveAtExitTest, ARenameNoteRenamesNothingInTheGameFolder) {
  const fs::path folder = slot.parent_path();
  put(game / "~0.top.bin", "game");
  put(folder / "~0.Case.Sav", "CASE");
  const fs::path note = appdata / "marrowkeep" / kFilesOsRenameNote;
  put(note, "renames of the game program, left half done\n" + game.string() + "\\~0.top.bin\n" +
                game.string() + "\\top.bin\n" + folder.string() + "\\~0.Case.Sav\n" +
                folder.string() + "\\Case.Sav\n");
  EXPECT_EXIT(
      {
        use_test_appdata();
        paths_init(game.string().c_str());
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
  EXPECT_EQ(text(game / "~0.top.bin"), "game");
  EXPECT_FALSE(fs::exists(game / "top.bin"));
  EXPECT_EQ(text(folder / "Case.Sav"), "CASE");
  EXPECT_FALSE(fs::exists(folder / "~0.Case.Sav"));
  EXPECT_FALSE(fs::exists(note));
}
#endif

}  // namespace
