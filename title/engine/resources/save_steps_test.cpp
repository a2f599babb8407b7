/*
 * Checks the two routines that saving and loading share: SaveStorage_Step for the prompts and
 * SaveStorage_PollIo for overlapped transfers. A test writes state and step straight into the
 * storage record, makes one call and compares the result with what the record then holds. Result 0
 * means the operation goes on at the stored step, and a negative one ends it. The poll tests build
 * on the prompt fixture and add an open file and heap buffers, whose closing and freeing can be
 * observed.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "title/engine/resources/save_test_support.h"

namespace save_steps_test {

using namespace SaveStorage;

class SaveStepsTest : public SaveStorageFixture {
 protected:
  // The 4 is the one stack argument, the flags, which the routine pops.
  int32_t run(uint32_t flags = 0) {
    EXPECT_EQ(call_this(SaveStorage_Step, kStorage, flags), 4);
    return static_cast<int32_t>(c.g_eax);
  }
  // SaveStorage_Step chooses by the state and does not read the step, so the step given here
  // serves to show whether the call wrote a new one.
  void enter(int32_t state, int32_t step = kStepPrompt) {
    st32(kStorage + kState, static_cast<uint32_t>(state));
    st32(kStorage + kStep, static_cast<uint32_t>(step));
  }
  uint32_t record(uint32_t field) { return ld32(kStorage + field); }
};

TEST_F(SaveStepsTest, OpeningStatesFillTheRecordAndOpenThePrompt) {
  // The count column is the one passed with the codes. The load-failed prompt gives 1 with its
  // texts and 2 with its codes, so 2 is expected; overwrite gives 0 and then 2.
  const struct {
    int32_t state, waits;
    uint32_t text, count, option1, option2, code, code1, code2, kind;
  } cases[] = {
      {kPromptLoadFailed, kPromptWaitAcknowledge, guest_data::TextPromptLoadFailed, 2, 0, 0,
       kMessageLoadFailed, 0, 0, kPromptList},
      {kPromptSaveFailed, kPromptWaitAcknowledge, guest_data::TextPromptWriteFailed, 1, 0, 0,
       kMessageSaveFailed, 0, 0, kPromptList},
      {kPromptOverwrite, kPromptWaitOverwrite, guest_data::TextPromptOverwrite, 2, 0, 0,
       kMessageOverwrite, 0, 0, kPromptList},
      {kPromptNoSpace, kPromptWaitNoSpace, guest_data::TextPromptNoSpace, 2,
       guest_data::TextPromptNoSpaceOption1, guest_data::TextPromptNoSpaceOption2, kMessageNoSpace,
       kMessageNoSpaceContinue, kMessageNoSpaceDashboard, kPromptChoice},
  };
  for (const auto& k : cases) {
    // Without this the next case would start with the previous prompt still open, and shown_[0]
    // would be an old entry.
    st32(kStorage + PromptController::kPrompt, 0);
    shown_.clear();
    enter(k.state);
    EXPECT_EQ(run(), 0) << k.state;
    EXPECT_EQ(state(), k.waits) << k.state;
    // Opening moves the state alone. The step must stay on the prompt so that the next call
    // reaches the waiting state.
    EXPECT_EQ(step(), kStepPrompt) << k.state;
    ASSERT_EQ(shown_.size(), 1u) << k.state;
    EXPECT_EQ(shown_[0].kind, k.kind) << k.state;
    EXPECT_EQ(shown_[0].code, k.code) << k.state;
    EXPECT_EQ(shown_[0].text, k.text) << k.state;
    // SetCodes comes after SetTexts: its count is the one in force.
    EXPECT_EQ(ld16(kStorage + PromptController::kOptionCount), k.count) << k.state;
    EXPECT_EQ(record(PromptController::kOptionTexts), k.option1) << k.state;
    EXPECT_EQ(record(PromptController::kOptionTexts + 4), k.option2) << k.state;
    EXPECT_EQ(record(PromptController::kOptionCodes), k.code1) << k.state;
    EXPECT_EQ(record(PromptController::kOptionCodes + 4), k.code2) << k.state;
  }
}

// With nothing shown there is no answer to wait for, so the failure is returned in the same call
// and the state is not advanced.
TEST_F(SaveStepsTest, AQuietSaveFailureShowsNothing) {
  enter(kPromptSaveFailed);
  EXPECT_EQ(run(kFlagQuietFailure), kResultFailed);
  EXPECT_EQ(step(), kStepStart);
  EXPECT_EQ(state(), kPromptSaveFailed);
  EXPECT_TRUE(shown_.empty());
}

TEST_F(SaveStepsTest, WaitingStatesActOnTheAnswer) {
  // Answers a state does not know, such as 2 for an acknowledgement or 3 for missing space, count
  // as still waiting. Agreeing to overwrite closes the prompt but returns 0, since the save
  // continues at the create step.
  const struct {
    int32_t state;
    uint32_t answer;
    int32_t result, step;
    bool closed;
  } cases[] = {
      {kPromptWaitAcknowledge, 0, 0, kStepPrompt, false},
      {kPromptWaitAcknowledge, 2, 0, kStepPrompt, false},
      {kPromptWaitAcknowledge, 1, kResultFailed, kStepStart, true},
      {kPromptWaitNoSpace, 3, 0, kStepPrompt, false},
      {kPromptWaitNoSpace, 1, kResultWithoutSaving, kStepStart, true},
      {kPromptWaitNoSpace, 2, kResultFailed, kStepStart, true},
      {kPromptWaitOverwrite, 0, 0, kStepPrompt, false},
      {kPromptWaitOverwrite, 1, 0, kStepCreate, true},
      {kPromptWaitOverwrite, 2, kResultFailed, kStepStart, true},
  };
  for (const auto& k : cases) {
    // Each case needs an open prompt for the close to act on, and the close counter is cleared so
    // that earlier cases do not add to it.
    call_this(PromptController_Open, kStorage, 1u, 0u);
    prompt_close_->clear();
    prompt_answer_->returns(k.answer);
    enter(k.state);
    EXPECT_EQ(run(), k.result) << k.state << " " << k.answer;
    EXPECT_EQ(step(), k.step) << k.state << " " << k.answer;
    EXPECT_EQ(state(), k.state) << k.state << " " << k.answer;
    EXPECT_EQ(prompt_close_->count(), k.closed ? 1u : 0u) << k.state << " " << k.answer;
    EXPECT_EQ(ld32(kStorage + PromptController::kPrompt), k.closed ? 0u : kPrompt);
  }
}

// The wait state does not check whether a prompt is open; it sees no first answer and returns 0
// each time.
TEST_F(SaveStepsTest, WaitingWithoutAnOpenPromptWaitsForEver) {
  enter(kPromptWaitAcknowledge);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(run(), 0);
  EXPECT_EQ(step(), kStepPrompt);
}

TEST_F(SaveStepsTest, NoSpaceSecondAnswerAsksForTheDashboard) {
  call_this(PromptController_Open, kStorage, 2u, 0u);
  // The block count is what the launch hands to the dashboard. The prompt is closed and the step
  // reset before the launch, so the storage is ready for a new operation if the launch returns.
  st32(kStorage + kBlocksNeeded, 9);
  prompt_answer_->returns(2);
  enter(kPromptWaitNoSpace);
  EXPECT_EQ(run(), kResultFailed);
  EXPECT_EQ(step(), kStepStart) << "the launch returned: the save is not done";
}

// States 12 and 16 lie inside the range of prompt states but have no handler; the others lie
// outside it. The default case writes neither state nor step.
TEST_F(SaveStepsTest, StatesWithoutAHandlerEndTheOperation) {
  for (int32_t s : {0, 1, 9, 12, 16, 19, -3}) {
    enter(s, 9);
    EXPECT_EQ(run(), kResultFailed) << s;
    EXPECT_EQ(state(), s);
    EXPECT_EQ(step(), 9);
  }
  EXPECT_TRUE(shown_.empty());
}

// --- PollIo over the fake drive
// -------------------------------------------------------------------

class SavePollTest : public SaveStepsTest {
 protected:
  // The file is opened for overlapped use so that its transfers can stay pending. The handle goes
  // into the storage because PollIo takes it from there, both to ask for the outcome and to close
  // it.
  void SetUp() override {
    SaveStepsTest::SetUp();
    drive_.put_file("U:\\F", std::vector<uint8_t>(1024, 1));
    call_std(Xapi_CreateFileA, text("U:\\F"), XapiFile::kGenericWrite, 0u, 0u,
             XapiFile::kOpenExisting, XapiFile::kFlagOverlapped, 0u);
    st32(kStorage + kFile, c.g_eax);
  }
  // Uses one fixed place in guest memory, so a second call overwrites the text of the first.
  uint32_t text(const std::string& s) {
    guest_write_string(kAppText + 0x100, s);
    return kAppText + 0x100;
  }
  // Starts an overlapped write of 512 bytes from the data buffer as the writer does.
  void start_write(int32_t kind) {
    // Real heap blocks, so that a test can see whether PollIo freed them. The second block exists
    // for a signature write alone, the one kind used here that owns it.
    st32(kStorage + kDataBuffer, heap_.alloc(512));
    st32(kStorage + kWriteBlock, kind == kTransferSignatureWrite ? heap_.alloc(512) : 0);
    // Clears the whole 20-byte transfer record, which makes the write start at offset 0 with no
    // event.
    for (uint32_t i = 0; i < 20; i += 4) st32(kStorage + kTransfer + i, 0);
    call_std(Xapi_WriteFile, ld32(kStorage + kFile), ld32(kStorage + kDataBuffer), 512u,
             kStorage + kBytesDone, kStorage + kTransfer);
    st32(kStorage + kState, static_cast<uint32_t>(kind));
    st32(kStorage + kStep, kStepPoll);
  }
  int32_t poll() {
    EXPECT_EQ(call_this(SaveStorage_PollIo, kStorage), 0);
    return static_cast<int32_t>(c.g_eax);
  }
};

// A write stands in for the read kinds as well, because PollIo goes by the state and not by the
// direction of the transfer. The result is 0 both while pending and when finished, so the step is
// what tells the two apart.
TEST_F(SavePollTest, AFinishedTransferGoesOnByItsKind) {
  const int32_t cases[][2] = {{kTransferWrite, kStepSignature},
                              {kTransferSignatureWrite, kStepSavedMessage},
                              {kTransferRead, kStepReadSignature},
                              {kTransferSignatureRead, kStepCheckSignature}};
  drive_.transfers_pend = true;
  for (const auto& k : cases) {
    start_write(k[0]);
    EXPECT_EQ(poll(), 0);
    EXPECT_EQ(step(), kStepPoll) << "still pending";
    EXPECT_EQ(state(), k[0]);
    drive_.complete_pending();
    EXPECT_EQ(poll(), 0);
    EXPECT_EQ(step(), k[1]) << k[0];
    EXPECT_EQ(state(), k[0]) << "the kind stays";
    EXPECT_EQ(ld32(kStorage + kTransferred), 512u);
    // A successful poll leaves the buffers to the routine that owns them, here the test.
    heap_.free(ld32(kStorage + kDataBuffer));
    if (ld32(kStorage + kWriteBlock) != 0) heap_.free(ld32(kStorage + kWriteBlock));
  }
}

// State 3 is no transfer kind. The transfer itself succeeded, so the path that closes the file and
// frees buffers is not taken, and the step stays on the poll.
TEST_F(SavePollTest, AFinishedTransferOfAnotherKindFails) {
  start_write(kTransferWrite);
  st32(kStorage + kState, 3);
  EXPECT_EQ(poll(), kResultFailed);
  EXPECT_EQ(step(), kStepPoll);
  heap_.free(ld32(kStorage + kDataBuffer));
}

TEST_F(SavePollTest, AFailedTransferClosesTheFileAndFreesItsBuffers) {
  drive_.transfers_pend = true;
  drive_.pending_final_status = NtStatus::kDiskFull;
  start_write(kTransferSignatureWrite);
  // The addresses are kept before the poll, which sets both fields to 0 after freeing them.
  const uint32_t data = ld32(kStorage + kDataBuffer), block = ld32(kStorage + kWriteBlock);
  // The transfer ends with an error other than incomplete, which PollIo treats as final instead of
  // polling again.
  drive_.complete_pending();
  EXPECT_EQ(poll(), kResultFailed);
  EXPECT_EQ(step(), kStepStart);
  EXPECT_TRUE(drive_.handles.empty()) << "the file is closed";
  EXPECT_FALSE(heap_.live(data));
  EXPECT_FALSE(heap_.live(block));
  EXPECT_EQ(ld32(kStorage + kDataBuffer), 0u);
  EXPECT_EQ(ld32(kStorage + kWriteBlock), 0u);
}

}  // namespace save_steps_test
