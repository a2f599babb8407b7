/*
 * Runs the save step function the way the title does, one call per step, and checks what reaches
 * the fake drive. Progress lives in the storage's step and state fields between calls, so a test
 * can stop after any call, look at them, change the drive or the prompt's answer, and go on.
 * Finished saves are read back and compared byte by byte with the caller's data, the zero pad and
 * a freshly computed signature. Most tests end by checking that buffers and file handles have been
 * given back.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "title/engine/resources/save_test_support.h"

namespace save_writer_test {

using namespace SaveStorage;

constexpr uint32_t kData = 0x4E0000;  // the caller's save data
constexpr uint32_t kSig = 0x4E8000;

class SaveWriterTest : public SaveStorageFixture {
 protected:
  void SetUp() override {
    SaveStorageFixture::SetUp();
    // Neighbouring bytes differ and few are zero, so shifted data or a pad in the wrong place
    // shows up.
    for (uint32_t i = 0; i < 0x4000; ++i) st8(kData + i, static_cast<uint8_t>(i * 13 + 5));
    // The fixture's own set-up may already hold heap blocks, so leaks are counted from here rather
    // than from zero.
    baseline_blocks_ = heap_.live_count();
  }
  int32_t save(uint32_t slot, uint32_t flags) {
    EXPECT_EQ(call_this(SaveStorage_SaveStep, kStorage, slot, kData, flags), 12);
    return static_cast<int32_t>(c.g_eax);
  }
  // Calls until the answer is not 0; the number of calls in calls_.
  int32_t save_all(uint32_t slot, uint32_t flags, int limit = 1000) {
    calls_ = 0;
    int32_t r = 0;
    // Running into the limit returns 0, the answer of an unfinished save; tests use a small limit
    // to stop at a chosen step.
    while (r == 0 && calls_ < limit) {
      r = save(slot, flags);
      ++calls_;
    }
    return r;
  }
  // The one save game's directory.
  std::string save_dir() {
    auto dirs = drive_.children("U:");
    // Anything but exactly one directory gives an empty string, so a second save game made by
    // mistake fails the callers' path checks.
    return dirs.size() == 1 ? dirs[0] : std::string();
  }
  // The signature the stand-ins give for n bytes at addr.
  std::vector<uint8_t> signature(uint32_t addr, uint32_t n) {
    call_std(Xapi_XCalculateSignatureBegin, 0u);
    const uint32_t h = c.g_eax;
    call_std(Xapi_XCalculateSignatureUpdate, h, addr, n);
    call_std(Xapi_XCalculateSignatureEnd, h, kSig);
    std::vector<uint8_t> v;
    for (uint32_t i = 0; i < 20; ++i) v.push_back(ld8(kSig + i));
    return v;
  }
  void expect_save_file(const std::string& path, uint32_t size) {
    std::vector<uint8_t>* file = drive_.file(path);
    ASSERT_NE(file, nullptr) << path;
    // For 1000 bytes n is 1024 and the file is 1536 bytes long. The signature covers all n bytes,
    // pad included.
    const uint32_t n = (size + 511) & ~511u;
    ASSERT_EQ(file->size(), n + 512u);
    for (uint32_t i = 0; i < size; ++i) ASSERT_EQ((*file)[i], ld8(kData + i)) << i;
    for (uint32_t i = size; i < n; ++i) ASSERT_EQ((*file)[i], 0u) << i;
    constexpr uint32_t kCopy = 0x4F8000;
    // The signature calls work on guest memory, so the file's bytes are copied there first.
    for (uint32_t i = 0; i < n; ++i) st8(kCopy + i, (*file)[i]);
    const std::vector<uint8_t> sig = signature(kCopy, n);
    for (uint32_t i = 0; i < 20; ++i) EXPECT_EQ((*file)[n + i], sig[i]) << i;
    for (uint32_t i = n + 20; i < n + 512; ++i) ASSERT_EQ((*file)[i], 0u) << i;
  }
  void expect_clean() {
    EXPECT_EQ(heap_.live_count(), baseline_blocks_) << "buffers freed";
    EXPECT_TRUE(drive_.handles.empty()) << "files closed";
    EXPECT_TRUE(drive_.live_pages.empty());
  }
  int calls_ = 0;
  int baseline_blocks_ = 0;
};

TEST_F(SaveWriterTest, ASaveWithoutMessagesWritesTheSignedFile) {
  set_sizes({1000});
  EXPECT_EQ(save_all(0, kFlagNoMessages), kResultDone);
  // 0, 16, 21 x 182, 1, 5, 19, 20 x 122, 4
  EXPECT_EQ(calls_, 1 + 1 + 182 + 1 + 1 + 1 + 122 + 1);
  EXPECT_EQ(step(), kStepStart);
  const std::string dir = save_dir();
  ASSERT_FALSE(dir.empty());
  expect_save_file(dir + "\\Game A", 1000);
  EXPECT_TRUE(shown_.empty());
  expect_clean();
}

TEST_F(SaveWriterTest, MessagesShowWhileSavingAndAfterwards) {
  set_sizes({0, 512});
  EXPECT_EQ(save(1, 0), 0);  // step 0: no save game, space enough
  EXPECT_EQ(step(), kStepCreate);
  EXPECT_EQ(save(1, 0), 0);  // create
  ASSERT_EQ(shown_.size(), 1u);
  EXPECT_EQ(shown_[0].kind, kPromptMessage);
  EXPECT_EQ(shown_[0].code, kMessageSaving);
  EXPECT_EQ(shown_[0].text, guest_data::TextPromptSaving);
  // These calls use up the values 180 down to 0 and leave -1, so the next call closes the message.
  for (int i = 0; i < 181; ++i) save(1, 0);
  EXPECT_EQ(prompt_close_->count(), 0u) << "up for 182 calls";
  save(1, 0);
  EXPECT_EQ(prompt_close_->count(), 1u);
  EXPECT_EQ(step(), kStepWriteData);
  save(1, 0);  // data
  save(1, 0);  // signature
  save(1, 0);  // the saved message
  ASSERT_EQ(shown_.size(), 2u);
  EXPECT_EQ(shown_[1].code, kMessageSaved);
  EXPECT_EQ(shown_[1].text, guest_data::TextPromptSaveDone);
  int r = 0, n = 0;
  while (r == 0 && n < 200) r = save(1, 0), ++n;
  EXPECT_EQ(r, kResultDone);
  // 122 calls of the saved countdown, then the closing step that returns 1.
  EXPECT_EQ(n, 123);
  EXPECT_EQ(prompt_close_->count(), 2u);
  expect_save_file(save_dir() + "\\Game B", 512);
  expect_clean();
}

TEST_F(SaveWriterTest, AnExistingSaveIsOverwrittenOnlyWhenAllowed) {
  set_sizes({600});
  ASSERT_EQ(save_all(0, kFlagNoMessages), kResultDone);
  const std::string dir = save_dir();
  // The new pattern differs from the first at every offset, so a file left over from the first
  // save cannot pass the check.
  for (uint32_t i = 0; i < 600; ++i) st8(kData + i, static_cast<uint8_t>(i));
  EXPECT_EQ(save_all(0, kFlagNoMessages | kFlagOverwrite), kResultDone);
  EXPECT_TRUE(shown_.empty());
  EXPECT_EQ(save_dir(), dir) << "the same save game";
  expect_save_file(dir + "\\Game A", 600);
  expect_clean();
}

TEST_F(SaveWriterTest, AnExistingSaveAsksFirst) {
  set_sizes({600});
  ASSERT_EQ(save_all(0, kFlagNoMessages), kResultDone);
  // The no-messages flag silences only the saving and saved texts; the overwrite question is still
  // asked.
  EXPECT_EQ(save(0, kFlagNoMessages), 0);
  EXPECT_EQ(state(), kPromptOverwrite);
  EXPECT_EQ(step(), kStepPrompt);
  EXPECT_EQ(save(0, kFlagNoMessages), 0);
  ASSERT_EQ(shown_.size(), 1u);
  EXPECT_EQ(shown_[0].code, kMessageOverwrite);
  EXPECT_EQ(save(0, kFlagNoMessages), 0) << "no answer yet";
  prompt_answer_->returns(2);
  EXPECT_EQ(save(0, kFlagNoMessages), kResultFailed) << "refused";
  EXPECT_EQ(step(), kStepStart);

  prompt_answer_->returns(0);
  save(0, kFlagNoMessages);
  save(0, kFlagNoMessages);
  prompt_answer_->returns(1);
  EXPECT_EQ(save(0, kFlagNoMessages), 0);
  EXPECT_EQ(step(), kStepCreate) << "confirmed: the writer goes on";
  EXPECT_EQ(save_all(0, kFlagNoMessages), kResultDone);
  expect_clean();
}

TEST_F(SaveWriterTest, MissingSpaceIsPutToThePlayer) {
  // The size is larger than the test data, which does no harm because the save stops at the space
  // check, before anything is copied. With 4 blocks free the spare count is -7, stored for the
  // prompt as a positive 7.
  set_sizes({0x2182C});  // needs 11 blocks
  drive_.free_units = 4;
  EXPECT_EQ(save(0, 0), 0);
  EXPECT_EQ(state(), kPromptNoSpace);
  EXPECT_EQ(lds32(kStorage + PromptController::kNumber), 7) << "blocks missing";
  EXPECT_EQ(save(0, 0), 0);
  ASSERT_EQ(shown_.size(), 1u);
  EXPECT_EQ(shown_[0].kind, kPromptChoice);
  EXPECT_EQ(shown_[0].code, kMessageNoSpace);
  prompt_answer_->returns(1);
  EXPECT_EQ(save(0, 0), kResultWithoutSaving);
  EXPECT_TRUE(drive_.children("U:").empty());

  save(0, 0);
  save(0, 0);
  prompt_answer_->returns(2);
  EXPECT_EQ(save(0, 0), kResultFailed) << "the dashboard launch returned";
  expect_clean();
}

TEST_F(SaveWriterTest, AnEmptySlotFailsAfterCreatingTheFile) {
  set_sizes({0});
  // The empty size is not caught when the file is created but in the data step, after the full
  // saving countdown.
  EXPECT_EQ(save_all(0, kFlagNoMessages | kFlagQuietFailure), kResultFailed);
  EXPECT_EQ(calls_, 1 + 1 + 182 + 1 + 1);  // the failure exit, then the quiet prompt state
  EXPECT_EQ(state(), kPromptSaveFailed);
  EXPECT_TRUE(shown_.empty());
  EXPECT_TRUE(drive_.handles.empty());
  // The zero-sized data block stays, as the writer leaves it on this path.
  EXPECT_EQ(heap_.live_count(), baseline_blocks_ + 1);
  heap_.free(ld32(kStorage + kDataBuffer));
}

TEST_F(SaveWriterTest, AFailedSaveShowsItsMessage) {
  set_sizes({100});
  save(0, kFlagNoMessages);
  save(0, kFlagNoMessages);  // the save game is made, the file created
  drive_.write_status = NtStatus::kDiskFull;
  // 182 countdown calls and then the data write, which meets the full disk. The status is set only
  // after the file exists, so creation itself succeeds.
  int32_t r = save_all(0, kFlagNoMessages, 183);  // up to the failed data write
  EXPECT_EQ(r, 0);
  EXPECT_EQ(state(), kPromptSaveFailed);
  EXPECT_TRUE(drive_.handles.empty());
  EXPECT_EQ(heap_.live_count(), baseline_blocks_) << "the data buffer is freed";
  EXPECT_EQ(save(0, kFlagNoMessages), 0);
  ASSERT_EQ(shown_.size(), 1u);
  EXPECT_EQ(shown_[0].code, kMessageSaveFailed);
  prompt_answer_->returns(1);
  EXPECT_EQ(save(0, kFlagNoMessages), kResultFailed);
}

TEST_F(SaveWriterTest, PendingWritesArePolled) {
  set_sizes({3000});
  drive_.transfers_pend = true;
  // One start, one create and 182 countdown calls bring the save to the point just before its
  // first write.
  for (int i = 0; i < 184; ++i) save(0, kFlagNoMessages);
  EXPECT_EQ(step(), kStepWriteData);
  save(0, kFlagNoMessages);
  EXPECT_EQ(step(), kStepPoll);
  EXPECT_EQ(state(), kTransferWrite);
  save(0, kFlagNoMessages);
  EXPECT_EQ(step(), kStepPoll);
  // Polling waits until the drive finishes. The state field tells which transfer is pending, and
  // so whether the signature or the saved message comes next.
  drive_.complete_pending();
  save(0, kFlagNoMessages);
  EXPECT_EQ(step(), kStepSignature);
  save(0, kFlagNoMessages);
  EXPECT_EQ(state(), kTransferSignatureWrite);
  drive_.complete_pending();
  save(0, kFlagNoMessages);
  EXPECT_EQ(step(), kStepSavedMessage);
  EXPECT_EQ(save_all(0, kFlagNoMessages), kResultDone);
  expect_save_file(save_dir() + "\\Game A", 3000);
  expect_clean();
}

TEST_F(SaveWriterTest, AHeaderNameNamesTheFile) {
  // Slot 3 uses the fourth size. A name in the header replaces the default completely, so no slot
  // letter is added.
  set_sizes({0, 0, 0, 512});
  set_header_name("Torvale 1");
  EXPECT_EQ(save_all(3, kFlagNoMessages), kResultDone);
  expect_save_file(save_dir() + "\\Torvale 1", 512);
  EXPECT_EQ(ld16(guest_data::SaveWideName), u'T') << "the save game is named widened";
}

TEST_F(SaveWriterTest, APathTooLongForTheBufferFailsTheSave) {
  set_sizes({512});
  // The slot name becomes 250 characters plus a blank and the letter, 252 in all. That fits the
  // local name copy, but with the save directory in front it no longer fits the 260-byte path.
  set_app_name(std::string(250, 'n'));
  int32_t r = save_all(0, kFlagNoMessages | kFlagQuietFailure, 10);
  EXPECT_EQ(r, kResultFailed);
  EXPECT_EQ(calls_, 3);
  EXPECT_TRUE(drive_.handles.empty());
}

TEST_F(SaveWriterTest, UnlistedStepsEndTheSave) {
  // Some of these are load steps (6, 7, 8) and some are prompt states that belong in the other
  // field (10, 15, 17, 18). The writer refuses them and leaves the step as it was.
  for (int32_t s : {3, 6, 7, 8, 10, 15, 17, 18, 22, -1}) {
    st32(kStorage + kStep, static_cast<uint32_t>(s));
    EXPECT_EQ(save(0, 0), kResultFailed) << s;
    EXPECT_EQ(step(), s);
  }
}

}  // namespace save_writer_test
