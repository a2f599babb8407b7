/*
 * Checks the library's save services by calling them as guest functions and comparing the result
 * register, the last error and guest memory with the state of a fake drive. Each test writes its
 * arguments to fixed guest addresses, makes the call through call_std, then reads c.g_eax and the
 * output words. The kernel exports are fakes that record their calls, so a test can also see which
 * export was reached and with what arguments. Many tests end by requiring that no handle or memory
 * page is left open on the drive.
 */
#include "title/platform/xapi_save.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/platform/fake_save_drive.h"
#include "title/symbols/platform.h"

namespace xapi_save_test {

constexpr uint32_t kText = 0x500000;  // guest texts of the tests
// Starts 1024 bytes after kText, so a narrow text and a wide one can be arguments of the same call
// as long as the first stays shorter than that.
constexpr uint32_t kText2 = 0x500400;
constexpr uint32_t kBuffer = 0x510000;  // data buffers
constexpr uint32_t kOverlapped = 0x520000;
constexpr uint32_t kOut = 0x520100;     // result words
constexpr uint32_t kRecord = 0x530000;  // a save-game find record

// Shared helpers that place arguments in guest memory and return the address or result. They reuse
// the same addresses, so a later call replaces the text or record of an earlier one.
class XapiSaveTest : public FakeSaveDriveTest<GuestTest> {
 protected:
  uint32_t text(const std::string& s, uint32_t at = kText) {
    guest_write_string(at, s);
    return at;
  }
  uint32_t wide(const std::u16string& s, uint32_t at = kText2) {
    // Runs one step past the last character to store the 16-bit terminator: "Game A" has 6
    // characters and takes 7 units, 14 bytes.
    for (size_t i = 0; i <= s.size(); ++i)
      st16(at + 2 * static_cast<uint32_t>(i), i < s.size() ? s[i] : 0);
    return at;
  }
  // Writes the path over whatever text() last left at kText. Share mode, security and template are
  // passed as zero; the returned value is the handle, or kInvalidHandle on failure.
  uint32_t create(const std::string& path, uint32_t access, uint32_t disposition, uint32_t flags) {
    call_std(Xapi_CreateFileA, text(path), access, 0u, 0u, disposition, flags, 0u);
    return c.g_eax;
  }
  // This is a guest call too, so it overwrites c.g_eax. Check the result of the call under test
  // before asking for its error.
  uint32_t last_error() {
    call_std(Xapi_GetLastError);
    return c.g_eax;
  }
  // Clears all five words first, so neither the status of an earlier transfer nor a high offset or
  // event is carried into the next one.
  void overlapped_at(uint32_t offset) {
    for (uint32_t i = 0; i < Overlapped::kSize; i += 4) st32(kOverlapped + i, 0);
    st32(kOverlapped + Overlapped::kOffsetLow, offset);
  }
  // Values wrap at 256: with first = 1, element 255 is 0 and element 512 is 1 again.
  std::vector<uint8_t> bytes(uint32_t n, uint8_t first) {
    std::vector<uint8_t> v;
    for (uint32_t i = 0; i < n; ++i) v.push_back(static_cast<uint8_t>(first + i));
    return v;
  }
};

// Each row pairs a library disposition and flag set with the kernel values expected for it.
// Without the overlapped flag the open must ask for synchronous I/O; with it, that option must be
// absent.
TEST_F(XapiSaveTest, CreateFileTurnsTheLibraryArgumentsIntoTheKernelOpen) {
  drive_.make_dir("U:\\SAVE");
  const struct {
    uint32_t disposition, nt_disposition, flags, options;
  } cases[] = {
      {XapiFile::kCreateAlways, NtFile::kOverwriteIf,
       XapiFile::kFlagOverlapped | XapiFile::kFlagNoBuffering,
       NtFile::kNonDirectoryFile | NtFile::kNoIntermediateBuffering},
      {XapiFile::kOpenExisting, NtFile::kOpen, 0,
       NtFile::kNonDirectoryFile | NtFile::kSynchronousIo},
      {XapiFile::kOpenAlways, NtFile::kOpenIf, XapiFile::kFlagOverlapped,
       NtFile::kNonDirectoryFile},
      {XapiFile::kTruncateExisting, NtFile::kOverwrite, 0,
       NtFile::kNonDirectoryFile | NtFile::kSynchronousIo},
  };
  FakeGuestFunction& nt_create = kernel_fake(XapiKernel::kNtCreateFile);
  // The order of the rows matters: the first one creates the file that the open-existing and
  // truncate rows need.
  for (const auto& k : cases) {
    // Drops the previous row's call, so the count of one and call(0) both refer to this row.
    nt_create.clear();
    const uint32_t h = create("U:\\SAVE\\FILE", XapiFile::kGenericWrite, k.disposition, k.flags);
    EXPECT_NE(h, XapiFile::kInvalidHandle) << k.disposition;
    ASSERT_EQ(nt_create.count(), 1u);
    const FakeCall& call = nt_create.call(0);
    // The caller's access is widened by two rights: 0x40000000 becomes 0x40100080.
    EXPECT_EQ(call.args[1],
              XapiFile::kGenericWrite | NtFile::kSynchronize | NtFile::kReadAttributes);
    EXPECT_EQ(object_path(call.args[2]), "U:\\SAVE\\FILE");
    EXPECT_EQ(call.args[5], XapiFile::kAttributeNormal);
    EXPECT_EQ(call.args[7], k.nt_disposition) << k.disposition;
    EXPECT_EQ(arg(call, 8), k.options) << k.disposition;
    EXPECT_EQ(last_error(), 0u);
    call_std(Xapi_CloseHandle, h);
    EXPECT_EQ(c.g_eax, 1u);
  }
  EXPECT_TRUE(drive_.handles.empty());
}

// A missing file and a missing parent directory must give different errors, 2 and 3, which callers
// can tell apart.
TEST_F(XapiSaveTest, CreateFileFailuresSetTheLastError) {
  EXPECT_EQ(create("U:\\MISSING", XapiFile::kGenericRead, XapiFile::kOpenExisting, 0),
            XapiFile::kInvalidHandle);
  EXPECT_EQ(last_error(), XapiError::kFileNotFound);
  EXPECT_EQ(create("U:\\NODIR\\FILE", XapiFile::kGenericWrite, XapiFile::kCreateAlways, 0),
            XapiFile::kInvalidHandle);
  EXPECT_EQ(last_error(), XapiError::kPathNotFound);
  drive_.put_file("U:\\F", {});
  EXPECT_EQ(create("U:\\F", XapiFile::kGenericWrite, XapiFile::kCreateNew, 0),
            XapiFile::kInvalidHandle);
  EXPECT_EQ(last_error(), XapiError::kAlreadyExists);
  // Clearing the record lets the zero count below prove that the unknown disposition 9 is rejected
  // before the kernel is called.
  kernel_fake(XapiKernel::kNtCreateFile).clear();
  EXPECT_EQ(create("U:\\F", XapiFile::kGenericWrite, 9, 0), XapiFile::kInvalidHandle);
  EXPECT_EQ(last_error(), XapiError::kInvalidParameter);
  EXPECT_EQ(kernel_fake(XapiKernel::kNtCreateFile).count(), 0u);
  // A null path fails as well. call_std answers the argument bytes the callee removes, 4 for each
  // argument: 7 arguments give 28.
  EXPECT_EQ(call_std(Xapi_CreateFileA, 0u, 0u, 0u, 0u, 3u, 0u, 0u), 28);
  EXPECT_EQ(c.g_eax, XapiFile::kInvalidHandle);
}

// With the import slots reset, the open cannot find its export; it must report that as an error
// and never reach the fake.
TEST_F(XapiSaveTest, AnExportTheTitleDoesNotImportFailsTheCall) {
  kernel_import_slots_reset();
  EXPECT_EQ(create("U:\\F", XapiFile::kGenericWrite, XapiFile::kCreateAlways, 0),
            XapiFile::kInvalidHandle);
  EXPECT_EQ(last_error(), XapiError::kCallNotImplemented);
  EXPECT_EQ(kernel_fake(XapiKernel::kNtCreateFile).count(), 0u);
}

TEST_F(XapiSaveTest, OverlappedWriteAndReadCompleteAtOnce) {
  const uint32_t h =
      create("U:\\F", XapiFile::kGenericWrite, XapiFile::kCreateAlways, XapiFile::kFlagOverlapped);
  const std::vector<uint8_t> data = bytes(1024, 1);
  for (uint32_t i = 0; i < data.size(); ++i) st8(kBuffer + i, data[i]);
  // Writing 1024 bytes at offset 512 makes the file 512 + 1024 = 1536 bytes long, with data[0] at
  // file offset 512.
  overlapped_at(512);
  EXPECT_EQ(call_std(Xapi_WriteFile, h, kBuffer, 1024u, kOut, kOverlapped), 20);
  EXPECT_EQ(c.g_eax, 1u);
  EXPECT_EQ(ld32(kOut), 1024u);
  const FakeCall& w = kernel_fake(XapiKernel::kNtWriteFile).call(0);
  EXPECT_EQ(w.args[4], kOverlapped) << "the overlapped record is the status block";
  EXPECT_EQ(w.args[7], kOverlapped + Overlapped::kOffsetLow);
  ASSERT_EQ(drive_.file("U:\\F")->size(), 1536u);
  EXPECT_EQ((*drive_.file("U:\\F"))[512], 1u);

  // File offset 1024 is 1024 - 512 = 512 bytes into data, and the 512 bytes read end exactly at
  // the end of the file.
  overlapped_at(1024);
  EXPECT_EQ(call_std(Xapi_ReadFile, h, kBuffer + 0x1000, 512u, kOut, kOverlapped), 20);
  EXPECT_EQ(c.g_eax, 1u);
  EXPECT_EQ(ld32(kOut), 512u);
  EXPECT_EQ(ld8(kBuffer + 0x1000), data[512]);
  call_std(Xapi_GetOverlappedResult, h, kOverlapped, kOut + 4, 0u);
  EXPECT_EQ(c.g_eax, 1u);
  EXPECT_EQ(ld32(kOut + 4), 512u);

  // Offset 4096 lies beyond the 1536-byte file, so the read returns 0 with the end-of-file error
  // instead of a success with no bytes.
  overlapped_at(4096);
  call_std(Xapi_ReadFile, h, kBuffer, 512u, kOut, kOverlapped);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(last_error(), XapiError::kHandleEof);
}

// A pending transfer is not a success yet: the write returns 0 with kIoPending, and the outcome is
// collected later from the overlapped record.
TEST_F(XapiSaveTest, PendingTransfersAreFinishedThroughTheOverlappedResult) {
  const uint32_t h =
      create("U:\\F", XapiFile::kGenericWrite, XapiFile::kCreateAlways, XapiFile::kFlagOverlapped);
  drive_.transfers_pend = true;
  overlapped_at(0);
  // A nonzero start value shows that the pending write itself sets the byte count to 0.
  st32(kOut, 0x77);
  EXPECT_EQ(call_std(Xapi_WriteFile, h, kBuffer, 512u, kOut, kOverlapped), 20);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(last_error(), XapiError::kIoPending);
  EXPECT_EQ(ld32(kOut), 0u);
  // The last argument, 0, asks not to wait, so a transfer still in progress gives kIoIncomplete at
  // once.
  EXPECT_EQ(call_std(Xapi_GetOverlappedResult, h, kOverlapped, kOut, 0u), 16);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(last_error(), XapiError::kIoIncomplete);
  drive_.complete_pending();
  call_std(Xapi_GetOverlappedResult, h, kOverlapped, kOut, 0u);
  EXPECT_EQ(c.g_eax, 1u);
  EXPECT_EQ(ld32(kOut), 512u);

  // The failure now arrives only on completion, so it has to come out of the overlapped result
  // rather than the write call.
  drive_.pending_final_status = NtStatus::kDiskFull;
  overlapped_at(0);
  call_std(Xapi_WriteFile, h, kBuffer, 512u, kOut, kOverlapped);
  drive_.complete_pending();
  call_std(Xapi_GetOverlappedResult, h, kOverlapped, kOut, 0u);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(last_error(), XapiError::kDiskFull);
}

// Here the kernel refuses the write immediately, so the error is there without asking for the
// overlapped result.
TEST_F(XapiSaveTest, AFailedWriteSetsTheLastError) {
  const uint32_t h =
      create("U:\\F", XapiFile::kGenericWrite, XapiFile::kCreateAlways, XapiFile::kFlagOverlapped);
  drive_.write_status = NtStatus::kDiskFull;
  overlapped_at(0);
  call_std(Xapi_WriteFile, h, kBuffer, 512u, kOut, kOverlapped);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(last_error(), XapiError::kDiskFull);
}

TEST_F(XapiSaveTest, FileSizeIsTheEndOfFile) {
  drive_.put_file("U:\\F", bytes(1536, 0));
  const uint32_t h = create("U:\\F", XapiFile::kGenericRead, XapiFile::kOpenExisting, 0);
  // The high word is preset so that the zero below must have been written by the call; 1536 fits
  // in the low word.
  st32(kOut, 0x99);
  EXPECT_EQ(call_std(Xapi_GetFileSize, h, kOut), 8);
  EXPECT_EQ(c.g_eax, 1536u);
  EXPECT_EQ(ld32(kOut), 0u);
  // The high-word pointer may be null. An unknown handle answers 0xFFFFFFFF, so the last error is
  // what explains that value.
  call_std(Xapi_GetFileSize, 0x4321u, 0u);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  EXPECT_EQ(last_error(), XapiError::kInvalidHandle);
}

TEST_F(XapiSaveTest, DriveSpaceComesFromTheVolumeSizeRecord) {
  drive_.free_units = 0x50000;  // 0x50000 units of 16 KB: 5 GB
  drive_.total_units = 0x100000;
  EXPECT_EQ(call_std(Xapi_GetDiskFreeSpaceExA, text("U:\\"), kOut, kOut + 8, kOut + 16), 16);
  EXPECT_EQ(c.g_eax, 1u);
  // 0x50000 * 16384 is 0x140000000, more than 32 bits hold; a 32-bit product would leave only
  // 0x40000000.
  EXPECT_EQ(load64(kOut), 0x50000ull * 16384);
  EXPECT_EQ(load64(kOut + 8), 0x100000ull * 16384);
  EXPECT_EQ(load64(kOut + 16), 0x50000ull * 16384);
  EXPECT_EQ(kernel_fake(XapiKernel::kNtOpenFile).call(0).args[5],
            NtFile::kDirectoryFile | NtFile::kSynchronousIo);
  EXPECT_EQ(call_std(Xapi_XGetDiskClusterSize, text("U:\\")), 4);
  EXPECT_EQ(c.g_eax, 16384u);
  EXPECT_TRUE(drive_.handles.empty()) << "the root is closed again";

  // The outputs still hold the sizes from the first call, so the zeros below prove that a failed
  // query clears them. The total pointer is null this time, and the root must be closed on this
  // path too.
  drive_.volume_fails = true;
  call_std(Xapi_GetDiskFreeSpaceExA, text("U:\\"), kOut, 0u, kOut + 16);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(load64(kOut), 0u);
  EXPECT_EQ(load64(kOut + 16), 0u);
  call_std(Xapi_XGetDiskClusterSize, text("U:\\"));
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_TRUE(drive_.handles.empty());
}

TEST_F(XapiSaveTest, CreateSaveGameMakesADirectoryWithItsName) {
  EXPECT_EQ(call_std(Xapi_XCreateSaveGame, text("U:\\"), wide(u"Game A"), XapiFile::kOpenAlways, 0u,
                     kBuffer, 260u),
            24);
  EXPECT_EQ(c.g_eax, 0u);
  const std::string path = guest_string(kBuffer);
  // Three characters of root, a 12-character directory name and the closing separator make 16.
  ASSERT_EQ(path.size(), 3u + 12u + 1u) << path;
  EXPECT_EQ(path.substr(0, 3), "U:\\");
  EXPECT_EQ(path.back(), '\\');
  EXPECT_TRUE(drive_.is_dir(FakeSaveDrive::key(path)));
  // The path already ends in a separator, so the metadata name is appended directly.
  std::vector<uint8_t>* meta = drive_.file(path + SaveGameMeta::kFileName);
  ASSERT_NE(meta, nullptr);
  std::u16string text16;
  // Joins byte pairs with the low byte first: 0x4E, 0x00 becomes 'N'.
  for (size_t i = 0; i + 1 < meta->size(); i += 2)
    text16.push_back(static_cast<char16_t>((*meta)[i] | (*meta)[i + 1] << 8));
  EXPECT_EQ(text16, u"Name=Game A\r\n");

  // The same name again: found, not made twice.
  guest_fill(kBuffer, 0, 260);
  // The buffer was cleared, so the equal path below is written by this call and not left over from
  // the first.
  call_std(Xapi_XCreateSaveGame, text("U:\\"), wide(u"Game A"), XapiFile::kOpenExisting, 0u,
           kBuffer, 260u);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(guest_string(kBuffer), path);
  EXPECT_EQ(drive_.children("U:").size(), 1u);
  // Save-game creation returns its error code as the result itself, so no last error is read here.
  call_std(Xapi_XCreateSaveGame, text("U:\\"), wide(u"Game A"), XapiFile::kCreateNew, 0u, kBuffer,
           260u);
  EXPECT_EQ(c.g_eax, XapiError::kAlreadyExists);
  // A name that differs in case is another save game.
  call_std(Xapi_XCreateSaveGame, text("U:\\"), wide(u"game a"), XapiFile::kOpenAlways, 0u, kBuffer,
           260u);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_NE(guest_string(kBuffer), path);
  EXPECT_EQ(drive_.children("U:").size(), 2u);
  EXPECT_TRUE(drive_.handles.empty());
  EXPECT_TRUE(drive_.live_pages.empty());
}

// Covers a name that does not exist, a short buffer, an empty name and a refused root. The first
// must also leave no directory behind.
TEST_F(XapiSaveTest, CreateSaveGameErrors) {
  call_std(Xapi_XCreateSaveGame, text("U:\\"), wide(u"Missing"), XapiFile::kOpenExisting, 0u,
           kBuffer, 260u);
  EXPECT_EQ(c.g_eax, XapiError::kPathNotFound);
  EXPECT_TRUE(drive_.children("U:").empty());
  // 8 bytes cannot hold the 16-character path and its terminator.
  call_std(Xapi_XCreateSaveGame, text("U:\\"), wide(u"Name"), XapiFile::kOpenAlways, 0u, kBuffer,
           8u);
  EXPECT_EQ(c.g_eax, XapiError::kInsufficientBuffer);
  call_std(Xapi_XCreateSaveGame, text("U:\\"), wide(u""), XapiFile::kOpenAlways, 0u, kBuffer, 260u);
  EXPECT_EQ(c.g_eax, XapiError::kInvalidParameter);
  drive_.refuse_paths = {"U:\\"};
  call_std(Xapi_XCreateSaveGame, text("U:\\"), wide(u"Name"), XapiFile::kOpenAlways, 0u, kBuffer,
           260u);
  EXPECT_EQ(c.g_eax, XapiError::kAccessDenied);
  EXPECT_TRUE(drive_.live_pages.empty());
}

// Four entries stand in the root, but only the two directories with metadata may be listed; the
// bare directory and the plain file are passed over.
TEST_F(XapiSaveTest, FindListsTheSaveGamesOfTheDrive) {
  drive_.put_save_game("U:\\AAA", u"First");
  drive_.make_dir("U:\\BBB");  // no metadata: not a save game
  drive_.put_file("U:\\CCC", bytes(4, 0));
  drive_.put_save_game("U:\\DDD", std::u16string(u"Second\u0141"));
  EXPECT_EQ(call_std(Xapi_XFindFirstSaveGame, text("U:\\"), kRecord), 8);
  const uint32_t find = c.g_eax;
  ASSERT_NE(find, XapiFile::kInvalidHandle);
  EXPECT_EQ(guest_string(kRecord + SaveGameFind::kPath), "U:\\AAA\\");
  EXPECT_EQ(guest_string(kRecord + SaveGameFind::kFileName), "AAA");
  EXPECT_EQ(ld32(kRecord + SaveGameFind::kAttributes), XapiFile::kAttributeDirectory);
  EXPECT_EQ(ld16(kRecord + SaveGameFind::kName), u'F');
  // "First" has 5 characters of 2 bytes: the 't' is at byte 8 and the terminator at byte 10.
  EXPECT_EQ(ld16(kRecord + SaveGameFind::kName + 8), u't');
  EXPECT_EQ(ld16(kRecord + SaveGameFind::kName + 10), 0u);

  EXPECT_EQ(call_std(Xapi_XFindNextSaveGame, find, kRecord), 8);
  EXPECT_EQ(c.g_eax, 1u);
  EXPECT_EQ(guest_string(kRecord + SaveGameFind::kPath), "U:\\DDD\\");
  // The character after "Second" is at byte 12; 0x141 does not fit in one byte, so this shows that
  // names keep their full 16 bits.
  EXPECT_EQ(ld16(kRecord + SaveGameFind::kName + 12), 0x141u);

  call_std(Xapi_XFindNextSaveGame, find, kRecord);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(last_error(), XapiError::kNoMoreFiles);
  // The find handle stays open after the last entry; closing it is what releases the directory
  // handle and the page.
  EXPECT_EQ(call_std(Xapi_XFindClose, find), 4);
  EXPECT_EQ(c.g_eax, 1u);
  EXPECT_TRUE(drive_.handles.empty());
  EXPECT_TRUE(drive_.live_pages.empty());
  EXPECT_TRUE(drive_.bad_frees.empty());
}

// No find handle is returned, so the caller has nothing to close and the first call must release
// its own handle and page.
TEST_F(XapiSaveTest, FindOnADriveWithoutSaveGamesAnswersNoHandle) {
  drive_.make_dir("U:\\BBB");
  call_std(Xapi_XFindFirstSaveGame, text("U:\\"), kRecord);
  EXPECT_EQ(c.g_eax, XapiFile::kInvalidHandle);
  EXPECT_TRUE(drive_.handles.empty());
  EXPECT_TRUE(drive_.live_pages.empty());
}

TEST_F(XapiSaveTest, ALongDisplayNameIsCutAt128Characters) {
  drive_.put_save_game("U:\\AAA", std::u16string(200, u'x'));
  call_std(Xapi_XFindFirstSaveGame, text("U:\\"), kRecord);
  const uint32_t find = c.g_eax;
  // Character 127 is the field's last and is still 'x': a name that fills the field has no
  // terminator. The field ends at 0x244 + 256 = 836, the record's size, so the next word must stay
  // zero.
  EXPECT_EQ(ld16(kRecord + SaveGameFind::kName + 2 * 127), u'x');
  EXPECT_EQ(ld32(kRecord + SaveGameFind::kSize), 0u) << "nothing written past the record";
  call_std(Xapi_XFindClose, find);
}

TEST_F(XapiSaveTest, SignatureIsTheKeyedDigestOfTheData) {
  constexpr uint32_t kSig = kOut + 0x40;
  // Signs consecutive pieces starting at kBuffer, one update per piece. A handle serves one
  // begin-to-end run, since the end call frees its page.
  auto sign = [&](std::initializer_list<uint32_t> pieces, uint32_t out) {
    EXPECT_EQ(call_std(Xapi_XCalculateSignatureBegin, 0u), 4);
    const uint32_t h = c.g_eax;
    EXPECT_NE(h, XapiFile::kInvalidHandle);
    uint32_t at = 0;
    for (uint32_t n : pieces) {
      EXPECT_EQ(call_std(Xapi_XCalculateSignatureUpdate, h, kBuffer + at, n), 12);
      EXPECT_EQ(c.g_eax, 0u);
      at += n;
    }
    EXPECT_EQ(call_std(Xapi_XCalculateSignatureEnd, h, out), 8);
    EXPECT_EQ(c.g_eax, 0u);
  };
  for (uint32_t i = 0; i < 1024; ++i) st8(kBuffer + i, static_cast<uint8_t>(i * 7));
  clear_calls();
  sign({1024}, kSig);
  // The data is hashed first, then the keyed digest is taken over that 20-byte hash, and only then
  // is the page freed.
  EXPECT_THAT(call_log(),
              ::testing::ElementsAre("NtAllocateVirtualMemory", "XcSHAInit", "XcSHAUpdate",
                                     "XcSHAFinal", "XcHMAC", "NtFreeVirtualMemory"));
  const FakeCall& hmac = kernel_fake(XapiKernel::kXcHMAC).call(0);
  EXPECT_EQ(hmac.args[1], 16u);
  EXPECT_EQ(ld8(hmac.args[0]), 0xA0u) << "the kernel's signature key";
  EXPECT_EQ(ld8(hmac.args[0] + 15), 0xAFu);
  EXPECT_EQ(hmac.args[3], 20u);
  EXPECT_EQ(hmac.args[6], kSig);
  EXPECT_TRUE(drive_.live_pages.empty());

  // 512 + 500 + 12 is the same 1024 bytes, so the way the data is split must not change the
  // signature. Signatures are 20 bytes, hence the outputs at +0, +20 and +40.
  sign({512, 500, 12}, kSig + 20);
  for (uint32_t i = 0; i < 20; ++i) EXPECT_EQ(ld8(kSig + i), ld8(kSig + 20 + i)) << i;
  // Flips the lowest bit of a single byte inside the signed range.
  st8(kBuffer + 700, ld8(kBuffer + 700) ^ 1);
  sign({1024}, kSig + 40);
  bool same = true;
  for (uint32_t i = 0; i < 20; ++i) same = same && ld8(kSig + i) == ld8(kSig + 40 + i);
  EXPECT_FALSE(same) << "one changed byte changes the signature";
}

// A failed begin answers the invalid handle, and passing that on to update or end must give an
// error code.
TEST_F(XapiSaveTest, SignatureWithoutMemoryOrHandle) {
  drive_.allocation_fails = true;
  call_std(Xapi_XCalculateSignatureBegin, 0u);
  EXPECT_EQ(c.g_eax, XapiFile::kInvalidHandle);
  call_std(Xapi_XCalculateSignatureUpdate, XapiFile::kInvalidHandle, kBuffer, 4u);
  EXPECT_EQ(c.g_eax, XapiError::kInvalidParameter);
  call_std(Xapi_XCalculateSignatureEnd, XapiFile::kInvalidHandle, kOut);
  EXPECT_EQ(c.g_eax, XapiError::kInvalidParameter);
}

TEST_F(XapiSaveTest, LaunchingTheDefaultImageReturnsAnError) {
  st32(kBuffer, 2);
  clear_calls();
  EXPECT_EQ(call_std(Xapi_XLaunchNewImage, 0u, kBuffer), 8);
  EXPECT_EQ(c.g_eax, XapiError::kNotSupported);
  // The launch is refused without a single kernel call, and control returns to the caller.
  EXPECT_TRUE(call_log().empty());
}

}  // namespace xapi_save_test
