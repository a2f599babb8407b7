/*
 * Loads saves back through SaveStorage_LoadStep, one call for each step, over a fake drive and a
 * counted heap. Most tests first let the writer produce a save, then call the reader until its
 * result leaves 0. Step and state stay in the storage record between calls, so a test can stop
 * halfway, complete a pending transfer or change the prompt's answer, and go on. Failures lead
 * through the prompt states, which need further calls before the result arrives.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "title/engine/resources/save_test_support.h"

namespace save_reader_test {

using namespace SaveStorage;

constexpr uint32_t kData = 0x4E0000;  // the data saved
constexpr uint32_t kDest = 0x4E8000;  // the caller's destination

class SaveReaderTest : public SaveStorageFixture {
 protected:
  void SetUp() override {
    SaveStorageFixture::SetUp();
    // The bytes repeat after 256 and neighbours differ by 7 (3, 10, 17), so no source word equals
    // the destination's fill of 0xEEEEEEEE.
    for (uint32_t i = 0; i < 0x4000; ++i) st8(kData + i, static_cast<uint8_t>(i * 7 + 3));
    guest_fill(kDest, 0xEE, 0x4000);
    // Taken before a test saves or loads, so expect_clean also counts blocks the writer left
    // behind.
    baseline_blocks_ = heap_.live_count();
  }
  // A save of `size` bytes in slot 0 through the writer; the save file's path.
  std::string saved(uint32_t size) {
    // A result of 0 means call again; the limit of 400 turns a writer that gets stuck into a
    // failed expectation instead of a hang.
    set_sizes({size});
    int32_t r = 0;
    for (int i = 0; i < 400 && r == 0; ++i) {
      call_this(SaveStorage_SaveStep, kStorage, 0u, kData, kFlagNoMessages);
      r = static_cast<int32_t>(c.g_eax);
    }
    EXPECT_EQ(r, kResultDone);
    auto dirs = drive_.children("U:");
    // An empty path comes back unless the drive holds exactly one save directory. The file name is
    // the application's name with a blank and the letter of slot 0.
    return dirs.size() == 1 ? dirs[0] + "\\Game A" : std::string();
  }
  int32_t load(uint32_t flags = 0) {
    // The 16 is the size of the four stack arguments the routine has to pop itself.
    EXPECT_EQ(call_this(SaveStorage_LoadStep, kStorage, 0u, kDest, flags, 0u), 16);
    return static_cast<int32_t>(c.g_eax);
  }
  // Repeats the load while it answers 0. The call that gives the final result is counted too, and
  // a prompt left unanswered comes back as 0 once the limit is reached.
  int32_t load_all(uint32_t flags = 0, int limit = 50) {
    calls_ = 0;
    int32_t r = 0;
    while (r == 0 && calls_ < limit) r = load(flags), ++calls_;
    return r;
  }
  void expect_destination_untouched() {
    for (uint32_t i = 0; i < 0x4000; i += 4) ASSERT_EQ(ld32(kDest + i), 0xEEEEEEEEu) << i;
  }
  // Both the writer and the reader must have given back their buffers and handles by now.
  void expect_clean() {
    EXPECT_EQ(heap_.live_count(), baseline_blocks_) << "buffers freed";
    EXPECT_TRUE(drive_.handles.empty()) << "files closed";
  }
  int calls_ = 0;
  int baseline_blocks_ = 0;
};

TEST_F(SaveReaderTest, ASavedSlotLoadsBack) {
  saved(1000);
  EXPECT_EQ(load_all(), kResultDone);
  EXPECT_EQ(calls_, 6);  // 0, 6, 7, 8, 12, 4
  EXPECT_EQ(step(), kStepStart);
  EXPECT_EQ(state(), kSignatureChecked);
  for (uint32_t i = 0; i < 1000; ++i) ASSERT_EQ(ld8(kDest + i), ld8(kData + i)) << i;
  EXPECT_EQ(ld8(kDest + 1000), 0xEEu) << "exactly size bytes";
  expect_clean();
}

// Two calls leave the data read outstanding, and a poll before completion changes nothing. Each
// completed transfer costs one extra call, in which the poll picks the next step from the kind
// kept in the state.
TEST_F(SaveReaderTest, PendingReadsArePolled) {
  saved(4096);
  drive_.transfers_pend = true;
  load();
  load();
  EXPECT_EQ(step(), kStepPoll);
  EXPECT_EQ(state(), kTransferRead);
  load();
  EXPECT_EQ(step(), kStepPoll);
  drive_.complete_pending();
  load();
  EXPECT_EQ(step(), kStepReadSignature);
  load();
  EXPECT_EQ(state(), kTransferSignatureRead);
  drive_.complete_pending();
  load();
  EXPECT_EQ(step(), kStepCheckSignature);
  EXPECT_EQ(load_all(), kResultDone);
  for (uint32_t i = 0; i < 4096; ++i) ASSERT_EQ(ld8(kDest + i), ld8(kData + i)) << i;
  expect_clean();
}

// Each damage of the file ends in the load-failed prompt, the destination untouched.
TEST_F(SaveReaderTest, ADamagedFileFailsTheLoad) {
  // The offsets follow from the size of 1000: data at 0 to 999, padding up to 1023, then a
  // 512-byte signature block from 1024 to 1535. The file is therefore 1536 bytes long, and 1535 is
  // its last byte.
  const struct {
    const char* what;
    void (*damage)(std::vector<uint8_t>&);
  } cases[] = {
      {"a data byte", [](std::vector<uint8_t>& f) { f[700] ^= 1; }},
      {"a pad byte", [](std::vector<uint8_t>& f) { f[1020] = 1; }},
      {"a signature byte", [](std::vector<uint8_t>& f) { f[1024 + 19] ^= 0x80; }},
      {"the zero tail", [](std::vector<uint8_t>& f) { f[1535] = 1; }},
      {"a sector more", [](std::vector<uint8_t>& f) { f.resize(f.size() + 512); }},
      {"the signature block missing", [](std::vector<uint8_t>& f) { f.resize(1024); }},
      {"cut short", [](std::vector<uint8_t>& f) { f.resize(100); }},
      {"empty", [](std::vector<uint8_t>& f) { f.clear(); }},
  };
  const std::string path = saved(1000);
  const std::vector<uint8_t> good = *drive_.file(path);
  // Each case begins with the good file, no open prompt and step 0, since the damage and the
  // finished load before it would otherwise carry over.
  for (const auto& k : cases) {
    *drive_.file(path) = good;
    k.damage(*drive_.file(path));
    st32(kStorage + PromptController::kPrompt, 0);
    st32(kStorage + kStep, 0);
    shown_.clear();
    // Answer 0 keeps the prompt waiting, so all 8 calls are used up with result 0. One entry in
    // shown_ then proves that the waiting calls did not open it again.
    prompt_answer_->returns(0);
    EXPECT_EQ(load_all(0, 8), 0) << k.what;
    EXPECT_EQ(state(), kPromptWaitAcknowledge) << k.what;
    ASSERT_EQ(shown_.size(), 1u) << k.what;
    EXPECT_EQ(shown_[0].code, kMessageLoadFailed) << k.what;
    // Answer 1 acknowledges the message; the wait state closes the prompt and ends the load on the
    // next call.
    prompt_answer_->returns(1);
    EXPECT_EQ(load(), kResultFailed) << k.what;
    expect_destination_untouched();
    EXPECT_TRUE(drive_.handles.empty()) << k.what;
  }
}

// The file made for 1000 bytes has 1024 + 512 = 1536 bytes, while a slot of 2000 would take 2048 +
// 512 = 2560. With the old size back, the same file loads, so the failed attempt harmed neither
// file nor storage.
TEST_F(SaveReaderTest, AChangedSlotSizeFailsTheLoad) {
  saved(1000);
  set_sizes({2000});
  prompt_answer_->returns(1);
  EXPECT_EQ(load_all(), kResultFailed);
  expect_destination_untouched();
  set_sizes({1000});
  EXPECT_EQ(load_all(), kResultDone);
  expect_clean();
}

// The quiet flag is looked at in the save-failed state alone; the load-failed state opens its
// prompt whatever the flags. The three calls fail, open the prompt and take the acknowledgement.
TEST_F(SaveReaderTest, NoSaveGameShowsTheFailureEvenWhenQuiet) {
  set_sizes({1000});
  EXPECT_EQ(load(kFlagQuietFailure), 0);
  EXPECT_EQ(state(), kPromptLoadFailed);
  EXPECT_EQ(step(), kStepPrompt);
  EXPECT_EQ(load(kFlagQuietFailure), 0);
  ASSERT_EQ(shown_.size(), 1u);
  EXPECT_EQ(shown_[0].text, guest_data::TextPromptLoadFailed);
  prompt_answer_->returns(1);
  EXPECT_EQ(load(kFlagQuietFailure), kResultFailed);
  expect_clean();
}

// The second call meets the failure: the state is still the one that opens the prompt, and the
// file is already closed.
TEST_F(SaveReaderTest, AnEmptySlotFailsTheLoad) {
  saved(512);
  set_sizes({0});
  load();
  EXPECT_EQ(load(), 0);
  EXPECT_EQ(state(), kPromptLoadFailed);
  EXPECT_TRUE(drive_.handles.empty());
}

// The file services at their own addresses: a read that fails outright (not pending) and a
// signature calculation that cannot start each end in the load-failed prompt with the file
// closed. The read error frees the data buffer; the signature failure leaves it allocated, as
// the title does.
TEST_F(SaveReaderTest, AFailedReadOrSignatureFailsTheLoad) {
  saved(1000);
  // The signature first: the data read before it goes through the drive.
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run);
    // Counted anew for each run, because the block that stays allocated after the first run
    // belongs to the second run's starting count.
    const int blocks = heap_.live_count();
    st32(kStorage + PromptController::kPrompt, 0);
    st32(kStorage + kStep, 0);
    FakeGuestFunction& failing =
        run == 0 ? fake_unplaced(guest_unplaced::Xapi_XCalculateSignatureBegin).pops(4).returns(XapiFile::kInvalidHandle)
                 : fake(guest_addr::Xapi_ReadFile, "ReadFile").pops(20).returns(0);
    // A ReadFile result of 0 is taken as pending if the last error says so; this other error makes
    // it a failure.
    if (run == 1) fake(guest_addr::Xapi_GetLastError, "GetLastError").returns(XapiError::kGenFailure);
    prompt_answer_->returns(1);
    EXPECT_EQ(load_all(), kResultFailed);
    EXPECT_EQ(failing.count(), 1u);
    expect_destination_untouched();
    EXPECT_TRUE(drive_.handles.empty()) << "file closed";
    EXPECT_EQ(heap_.live_count(), blocks + (run == 0 ? 1 : 0));
  }
}

// These steps fall through to the shared steps, which know the poll and the prompt and end the
// load otherwise. The step is left as it was.
TEST_F(SaveReaderTest, UnlistedStepsEndTheLoad) {
  for (int32_t s : {1, 3, 5, 10, 11, 13, 16, 21, -2}) {
    st32(kStorage + kStep, static_cast<uint32_t>(s));
    EXPECT_EQ(load(), kResultFailed) << s;
    EXPECT_EQ(step(), s);
  }
}

}  // namespace save_reader_test
