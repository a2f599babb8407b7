/*
 * Checks the prompt in three layers, each with the layer below it faked or written straight into
 * guest memory. The controller keeps a record of texts and options and drives at most one prompt
 * object through its virtual table. The handle is such an object: it holds a box, reads its answer
 * and gives it back to the renderer on closing. The box turns pad buttons into a cursor and an
 * answer. An answer therefore travels from box to handle to controller, and 5 stands for having no
 * prompt or box to ask.
 */
#include "title/engine/resources/prompt.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "runtime/core/testing/guest_test.h"
#include "title/engine/core/fake_title_heap.h"
#include "title/engine/core/pad_manager.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_resources.h"

namespace prompt_test {

constexpr uint32_t kController = 0x500000;
constexpr uint32_t kPrompt = 0x500200;       // a prompt object with the fake table below
constexpr uint32_t kPromptTable = 0x500300;  // its virtual table
constexpr uint32_t kCreate = 0x600010;       // fake create function of the runtime class
constexpr uint32_t kDelete = 0x600020;       // fake slots 1..4 of the prompt object
constexpr uint32_t kShow = 0x600030;
constexpr uint32_t kClose = 0x600040;
constexpr uint32_t kAnswerSlot = 0x600050;
constexpr uint32_t kRenderer = 0x510000;
constexpr uint32_t kPad = 0x520000;
constexpr uint32_t kBox = 0x530000;
constexpr uint32_t kHandle = 0x540000;

class PromptControllerTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    // Open makes its prompt through the create pointer of this class record, so replacing the
    // pointer puts the fake object in place of a real handle.
    st32(guest_data::PromptRuntimeClass + PromptClassRecord::kCreate, kCreate);
    // The order is the contract with the controller: slot 1 deletes, 2 shows, 3 closes and 4 gives
    // the answer.
    put_vtable(kPromptTable, {0, kDelete, kShow, kClose, kAnswerSlot});
    put_object(kPrompt, kPromptTable);
    create_ = &fake(kCreate, "create").returns(kPrompt);
    delete_ = &fake(kDelete, "delete").pops(4);
    show_ = &fake(kShow, "show").pops(4);
    close_ = &fake(kClose, "close");
    // 7 differs from the 5 that Result gives without a prompt, so a forwarded answer cannot be
    // mistaken for the default.
    answer_ = &fake(kAnswerSlot, "answer").returns(7);
    call_this(PromptController_ctor, kController);
  }
  FakeGuestFunction* create_ = nullptr;
  FakeGuestFunction* delete_ = nullptr;
  FakeGuestFunction* show_ = nullptr;
  FakeGuestFunction* close_ = nullptr;
  FakeGuestFunction* answer_ = nullptr;
};

TEST_F(PromptControllerTest, ConstructorSetsTheDefaultRecord) {
  EXPECT_EQ(c.g_eax, kController);
  EXPECT_EQ(ld32(kController + PromptController::kVtable), guest_data::PromptController_vtable);
  EXPECT_EQ(ld32(kController + PromptController::kRuntimeClass), guest_data::PromptRuntimeClass);
  // Text code and first option code start at -1, while the text pointers already hold defaults, so
  // the record has something to show before a setter has run.
  EXPECT_EQ(lds32(kController + PromptController::kTextCode), -1);
  EXPECT_EQ(lds32(kController + PromptController::kOptionCodes), -1);
  EXPECT_EQ(ld16(kController + PromptController::kOptionCount), 1u);
  EXPECT_EQ(ld16(kController + PromptController::kExtra), 0u);
  EXPECT_EQ(lds32(kController + PromptController::kNumber), 1);
  EXPECT_EQ(ld32(kController + PromptController::kNameText), guest_data::TextPromptDefaultName);
  EXPECT_EQ(ld32(kController + PromptController::kText), guest_data::TextPromptDefault);
  EXPECT_EQ(ld32(kController + PromptController::kOptionTexts),
            guest_data::TextPromptDefaultOption);
  EXPECT_EQ(ld32(kController + PromptController::kPrompt), 0u);
  EXPECT_EQ(ld8(kController + PromptController::kLock), 0u);
}

TEST_F(PromptControllerTest, OpenCreatesThePromptAndShowsTheRecord) {
  EXPECT_EQ(call_this(PromptController_Open, kController, 2u, 0x12345u), 8);
  EXPECT_EQ(ld32(kController + PromptController::kKind), 2u);
  // The second argument is kept as 16 bits: 0x12345 loses its top digit and becomes 0x2345.
  EXPECT_EQ(ld16(kController + PromptController::kExtra), 0x2345u);
  EXPECT_EQ(ld32(kController + PromptController::kPrompt), kPrompt);
  ASSERT_EQ(show_->count(), 1u);
  EXPECT_EQ(show_->call(0).ecx, kPrompt);
  // The prompt gets the address of the record inside the controller, not a copy, so the setters
  // and show work on the same memory.
  EXPECT_EQ(show_->call(0).args[0], kController + PromptController::kRecord);
  // The recorded return value is Open's own address plus 2, which ties the call to one particular
  // call site in Open.
  EXPECT_EQ(show_->call(0).ret, guest_addr::PromptController_Open + 2);
  EXPECT_THAT(call_log(), ::testing::ElementsAre("create", "show"));
}

TEST_F(PromptControllerTest, OpenIsIgnoredWhileAPromptIsOpenOrTheLockIsSet) {
  call_this(PromptController_Open, kController, 2u, 3u);
  // A refused Open still pops its two arguments. Kind and extra keep the first call's values, so
  // the check comes before the record is written.
  EXPECT_EQ(call_this(PromptController_Open, kController, 1u, 9u), 8);
  EXPECT_EQ(ld32(kController + PromptController::kKind), 2u);
  EXPECT_EQ(ld16(kController + PromptController::kExtra), 3u);
  EXPECT_EQ(create_->count(), 1u);

  // The open prompt is removed by hand, so that only the lock can stop the next Open.
  st32(kController + PromptController::kPrompt, 0);
  st8(kController + PromptController::kLock, 1);
  call_this(PromptController_Open, kController, 1u, 9u);
  EXPECT_EQ(create_->count(), 1u);
  EXPECT_EQ(ld32(kController + PromptController::kKind), 2u);
}

TEST_F(PromptControllerTest, OpenWithoutAnObjectStaysClosed) {
  // When creation answers zero, Open leaves the prompt pointer null and skips show, and Result
  // then behaves as if nothing had been opened.
  create_->returns(0);
  call_this(PromptController_Open, kController, 1u, 0u);
  EXPECT_EQ(ld32(kController + PromptController::kPrompt), 0u);
  EXPECT_EQ(show_->count(), 0u);
  call_this(PromptController_Result, kController);
  EXPECT_EQ(c.g_eax, 5u);
}

TEST_F(PromptControllerTest, CloseClosesThenDeletesThePrompt) {
  call_this(PromptController_Open, kController, 1u, 0u);
  clear_calls();
  EXPECT_EQ(call_this(PromptController_Close, kController), 0);
  // The order matters: close is called on the object, so it has to come before the delete that
  // ends its life.
  EXPECT_THAT(call_log(), ::testing::ElementsAre("close", "delete"));
  EXPECT_EQ(close_->call(0).ecx, kPrompt);
  EXPECT_EQ(delete_->call(0).ecx, kPrompt);
  // Bit 0 of this flag asks the deleting destructor to free the memory as well as destroy the
  // object.
  EXPECT_EQ(delete_->call(0).args[0], 1u);
  EXPECT_EQ(ld32(kController + PromptController::kPrompt), 0u);
  call_this(PromptController_Close, kController);
  EXPECT_EQ(close_->count(), 1u) << "nothing open: nothing to close";
}

TEST_F(PromptControllerTest, TheLockKeepsThePromptOpenButResultStillForwards) {
  call_this(PromptController_Open, kController, 1u, 0u);
  // Set after Open, because a set lock would have kept the prompt from opening at all. It holds
  // back Close but not Result, so the answer can still be read.
  st8(kController + PromptController::kLock, 1);
  call_this(PromptController_Close, kController);
  EXPECT_EQ(close_->count(), 0u);
  EXPECT_EQ(ld32(kController + PromptController::kPrompt), kPrompt);
  EXPECT_EQ(call_this(PromptController_Result, kController), 0);
  EXPECT_EQ(c.g_eax, 7u);
  EXPECT_EQ(answer_->call(0).ecx, kPrompt);
}

TEST_F(PromptControllerTest, ResultIsFiveWithoutAPrompt) {
  // Cleared first, so the 5 found afterwards must come from the call and not from an earlier one.
  c.g_eax = 0;
  call_this(PromptController_Result, kController);
  EXPECT_EQ(c.g_eax, 5u);
  EXPECT_EQ(answer_->count(), 0u);
}

TEST_F(PromptControllerTest, SettersFillTheRecordAndShareTheOptionCount) {
  // Six stack arguments make 24 bytes. All four option codes are stored even though the count is
  // 2; the count alone says how many are in use.
  EXPECT_EQ(call_this(PromptController_SetCodes, kController, 0x22020003u, 2u, 11u, 12u, 13u, 14u),
            24);
  EXPECT_EQ(c.al(), 0u) << "AL = the lock byte";
  EXPECT_EQ(ld32(kController + PromptController::kTextCode), 0x22020003u);
  EXPECT_EQ(ld16(kController + PromptController::kOptionCount), 2u);
  for (uint32_t i = 0; i < 4; ++i)
    EXPECT_EQ(ld32(kController + PromptController::kOptionCodes + 4 * i), 11u + i);

  // Codes and texts have separate slots but one count field, so this call replaces the 2 set by
  // SetCodes with 3.
  EXPECT_EQ(call_this(PromptController_SetTexts, kController, 0x900u, 3u, 21u, 22u, 23u, 24u), 24);
  EXPECT_EQ(ld32(kController + PromptController::kText), 0x900u);
  EXPECT_EQ(ld16(kController + PromptController::kOptionCount), 3u) << "the later call wins";
  for (uint32_t i = 0; i < 4; ++i)
    EXPECT_EQ(ld32(kController + PromptController::kOptionTexts + 4 * i), 21u + i);
}

TEST_F(PromptControllerTest, LockedSettersChangeNothingAndAnswerTheLock) {
  // A value other than 0 or 1 shows that any nonzero byte locks and that the setters return the
  // byte itself, not a true/false result.
  st8(kController + PromptController::kLock, 0x5A);
  call_this(PromptController_SetCodes, kController, 7u, 4u, 1u, 2u, 3u, 4u);
  EXPECT_EQ(c.al(), 0x5Au);
  call_this(PromptController_SetTexts, kController, 7u, 4u, 1u, 2u, 3u, 4u);
  EXPECT_EQ(c.al(), 0x5Au);
  EXPECT_EQ(lds32(kController + PromptController::kTextCode), -1);
  EXPECT_EQ(ld16(kController + PromptController::kOptionCount), 1u);
  EXPECT_EQ(ld32(kController + PromptController::kText), guest_data::TextPromptDefault);
}

TEST_F(PromptControllerTest, DestructorDeletesAnOpenPrompt) {
  call_this(PromptController_dtor, kController);
  EXPECT_EQ(delete_->count(), 0u);
  call_this(PromptController_Open, kController, 1u, 0u);
  // Wiped so that the later check proves the destructor writes the table pointer back itself.
  st32(kController, 0);
  call_this(PromptController_dtor, kController);
  EXPECT_EQ(ld32(kController), guest_data::PromptController_vtable);
  ASSERT_EQ(delete_->count(), 1u);
  EXPECT_EQ(delete_->call(0).args[0], 1u);
  // The destructor deletes without calling close first. A real handle loses nothing by this, since
  // its own destructor releases the box.
  EXPECT_EQ(close_->count(), 0u);
}

TEST_F(PromptControllerTest, DeletingDestructorFreesOnFlagBitZero) {
  auto& mem_free = fake(guest_addr::MemFree, "MemFree");
  EXPECT_EQ(call_this(PromptController_DeletingDtor, kController, 0u), 4);
  EXPECT_EQ(mem_free.count(), 0u);
  EXPECT_EQ(call_this(PromptController_DeletingDtor, kController, 1u), 4);
  ASSERT_EQ(mem_free.count(), 1u);
  EXPECT_EQ(mem_free.call(0).args[0], kController);
  // The address is still returned after the memory has been freed; it is only a value by then and
  // must not be dereferenced.
  EXPECT_EQ(c.g_eax, kController);
}

TEST_F(PromptControllerTest, SaveStatusTextMapsEachCode) {
  // Codes from -7 to 2 have a text each. 3 and -8 lie just outside that range and, like the large
  // code at the end, get the common fallback.
  const struct {
    int32_t code;
    uint32_t text;
  } cases[] = {
      {0, guest_data::TextSaveStatus0},
      {1, guest_data::TextSaveStatus1},
      {2, guest_data::TextSaveStatus2},
      {-1, guest_data::TextSaveStatusMinus1},
      {-2, guest_data::TextSaveStatusMinus2},
      {-3, guest_data::TextSaveStatusMinus3},
      {-4, guest_data::TextSaveStatusMinus4},
      {-5, guest_data::TextSaveStatusMinus5},
      {-6, guest_data::TextSaveStatusMinus6},
      {-7, guest_data::TextSaveStatusMinus7},
      {3, guest_data::TextSaveStatusOther},
      {-8, guest_data::TextSaveStatusOther},
      {0x22020001, guest_data::TextSaveStatusOther},
  };
  for (const auto& k : cases) {
    // The function takes its code from the stack. Junk in ECX, where a method's object would be,
    // shows that the result does not depend on it.
    c.g_ecx = 0xDEAD;
    EXPECT_EQ(call_std(SaveStatus_Text, static_cast<uint32_t>(k.code)), 4) << k.code;
    EXPECT_EQ(c.g_eax, k.text) << k.code;
  }
}

TEST_F(PromptControllerTest, DefaultOperations) {
  constexpr uint32_t kOut = 0x508000;
  // A nonzero byte beforehand proves that the call really stores the zero, apart from returning 1
  // in EAX.
  st8(kOut, 0x77);
  EXPECT_EQ(call_this(PromptController_QueryFlag, kController, kOut), 4);
  EXPECT_EQ(ld8(kOut), 0u);
  EXPECT_EQ(c.g_eax, 1u);
  st8(kOut, 0x77);
  EXPECT_EQ(call_this(PromptController_Stub2, kController, kOut, 5u), 8);
  EXPECT_EQ(ld8(kOut), 0u);
  EXPECT_EQ(c.g_eax, 1u);
  // The remaining defaults differ mainly in how many arguments they pop, 12 bytes here for three
  // and 16 below for four. That number must match the call, or the caller's stack is left out of
  // balance.
  EXPECT_EQ(call_this(PromptController_Stub3, kController, 1u, 2u, 3u), 12);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  EXPECT_EQ(call_this(PromptController_Stub4, kController, 1u, 2u, 3u, 4u), 16);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  EXPECT_EQ(call_this(PromptController_StubTrue, kController), 0);
  // Only AL is checked, and it holds 0xFF rather than 1, so a comparison with 1 would fail.
  EXPECT_EQ(c.al(), 0xFFu);
}

// --- PromptHandle
// ----------------------------------------------------------------------------------

class PromptHandleTest : public FakeTitleHeapTest {
 protected:
  void SetUp() override {
    FakeTitleHeapTest::SetUp();
    st32(guest_data::RendererObject, kRenderer);
    // With the release faked, kBox can be a bare address: the handle passes it on without a real
    // box being there.
    release_ = &fake(guest_addr::Renderer_ReleaseItem, "Renderer_ReleaseItem").pops(4);
  }
  FakeGuestFunction* release_ = nullptr;
};

TEST_F(PromptHandleTest, NewBuildsAnEmptyHandleOnTheHeap) {
  EXPECT_EQ(call_std(PromptHandle_New), 0);
  const uint32_t handle = c.g_eax;
  ASSERT_NE(handle, 0u);
  // Eight bytes are two 32-bit words, the table pointer and the box pointer.
  EXPECT_EQ(heap_.size(handle), 8u);
  EXPECT_EQ(ld32(handle + PromptHandle::kVtable), guest_data::PromptHandle_vtable);
  EXPECT_EQ(ld32(handle + PromptHandle::kBox), 0u);
  // New hands the block over to its caller, so the test has to free it.
  heap_.free(handle);
}

TEST_F(PromptHandleTest, NewAnswersZeroWhenTheHeapIsFull) {
  alloc_->returns(0).does(nullptr);
  // A leftover value in EAX that the failed New has to replace with zero.
  c.g_eax = 0x99;
  call_std(PromptHandle_New);
  EXPECT_EQ(c.g_eax, 0u);
}

TEST_F(PromptHandleTest, RuntimeClassIsTheRecord) {
  call_this(PromptHandle_GetRuntimeClass, kHandle);
  // The same record through which the controller creates its prompts.
  EXPECT_EQ(c.g_eax, guest_data::PromptRuntimeClass);
}

TEST_F(PromptHandleTest, CloseReleasesTheBoxToTheRenderer) {
  put_words(kHandle, {guest_data::PromptHandle_vtable, kBox});
  // Result reads the answer out of the box, so a caller has to fetch it before Close: afterwards
  // the box pointer is null and the answer is 5.
  st32(kBox + PromptBox::kAnswer, 2);
  call_this(PromptHandle_Result, kHandle);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(call_this(PromptHandle_Close, kHandle), 0);
  ASSERT_EQ(release_->count(), 1u);
  EXPECT_EQ(release_->call(0).ecx, kRenderer);
  EXPECT_EQ(release_->call(0).args[0], kBox);
  EXPECT_EQ(ld32(kHandle + PromptHandle::kBox), 0u);
  call_this(PromptHandle_Result, kHandle);
  EXPECT_EQ(c.g_eax, 5u) << "closed: no answer";
  call_this(PromptHandle_Close, kHandle);
  // The cleared pointer makes a second Close harmless; the renderer is not given the same box
  // twice.
  EXPECT_EQ(release_->count(), 1u);
}

TEST_F(PromptHandleTest, DestructorsReleaseTheBoxAndFreeTheHandle) {
  call_std(PromptHandle_New);
  // A handle from the fake heap is needed here, so that live() can tell whether the destructor
  // freed it.
  const uint32_t handle = c.g_eax;
  st32(handle + PromptHandle::kBox, kBox);
  st32(handle, 0);
  EXPECT_EQ(call_this(PromptHandle_DeletingDtor, handle, 1u), 4);
  EXPECT_EQ(c.g_eax, handle);
  ASSERT_EQ(release_->count(), 1u);
  EXPECT_EQ(release_->call(0).args[0], kBox);
  EXPECT_FALSE(heap_.live(handle));

  // Neither box nor table pointer is set: the plain destructor must restore the table and skip the
  // release.
  put_words(kHandle, {0, 0});
  call_this(PromptHandle_dtor, kHandle);
  EXPECT_EQ(ld32(kHandle), guest_data::PromptHandle_vtable);
  EXPECT_EQ(release_->count(), 1u) << "no box: nothing released";
}

// --- PromptBox
// -------------------------------------------------------------------------------------

class PromptBoxTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    st32(guest_data::PadManagerObject, kPad);
  }
  // Sets the four fields that decide how input is handled; a nonzero answer makes the box count as
  // already answered.
  void box(int32_t kind, uint32_t count, int32_t cursor, uint32_t answer) {
    st32(kBox + PromptBox::kKind, static_cast<uint32_t>(kind));
    st32(kBox + PromptBox::kOptionCount, count);
    st32(kBox + PromptBox::kCursor, static_cast<uint32_t>(cursor));
    st32(kBox + PromptBox::kAnswer, answer);
  }
  // Feeds one frame of newly pressed buttons. The handler returns 1 whether or not a button had
  // any effect, so the outcome has to be read from the box.
  void press(uint32_t buttons) {
    st32(kPad + PadManagerBase::kPressed, buttons);
    c.g_eax = 0;
    EXPECT_EQ(call_this(PromptBox_HandleInput, kBox), 0);
    EXPECT_EQ(c.g_eax, 1u);
  }
};

TEST_F(PromptBoxTest, TickCountsFrames) {
  st32(kBox + PromptBox::kFrames, 41);
  call_this(PromptBox_Tick, kBox);
  EXPECT_EQ(ld32(kBox + PromptBox::kFrames), 42u);
  EXPECT_EQ(c.g_eax, 1u);
}

TEST_F(PromptBoxTest, ChoiceTakesTheLastQualifyingButton) {
  using namespace PromptBox;
  // The buttons are tested in order and a later match overwrites an earlier one: with four
  // options, first and second together give 1 and then 2. A button counts only if its option
  // exists, so with three options third and fourth together give 3.
  const struct {
    uint32_t count, buttons, answer;
  } cases[] = {
      {2, kButtonFirst, 1},
      {2, kButtonSecond, 2},
      {2, kButtonThird, 0},  // count 2 ignores the third and fourth buttons
      {2, kButtonFourth, 0},
      {2, kButtonFirst | kButtonThird, 1},
      {0, kButtonFirst, 0},
      {4, kButtonFirst | kButtonSecond, 2},
      {4, kButtonSecond | kButtonThird, 3},
      {4, kButtonFirst | kButtonSecond | kButtonThird | kButtonFourth, 4},
      {3, kButtonThird | kButtonFourth, 3},
      {4, kButtonUp | kButtonDown, 0},
  };
  for (const auto& k : cases) {
    box(kKindChoice, k.count, 0, 0);
    press(k.buttons);
    EXPECT_EQ(ld32(kBox + kAnswer), k.answer) << k.count << " " << std::hex << k.buttons;
  }
}

TEST_F(PromptBoxTest, ListMovesTheCursorWithinTheOptions) {
  using namespace PromptBox;
  // The answer is the cursor plus one, since 0 means unanswered: cursor 2 gives 3. It is taken
  // before any move, so first and down from cursor 1 answer 2 and leave the cursor at 2. Up runs
  // before down, so both from 2 go to 1 and back to 2. A cursor of 7 with four options is pulled
  // back to 3.
  const struct {
    uint32_t count;
    int32_t cursor;
    uint32_t buttons;
    int32_t cursor_after;
    uint32_t answer;
  } cases[] = {
      {4, 2, kButtonUp, 1, 0},
      {4, 1, kButtonUp, 0, 0},
      {4, 0, kButtonUp, 0, 0},
      {4, 1, kButtonDown, 2, 0},
      {4, 2, kButtonDown, 3, 0},  // from count - 2
      {4, 3, kButtonDown, 3, 0},
      {4, 7, kButtonDown, 3, 0},  // beyond the last option
      {4, 2, kButtonFirst, 2, 3},
      {4, 1, kButtonFirst | kButtonDown, 2, 2},  // answered with the cursor before the move
      {4, 2, kButtonUp | kButtonDown, 2, 0},
  };
  for (const auto& k : cases) {
    box(kKindList, k.count, k.cursor, 0);
    press(k.buttons);
    EXPECT_EQ(lds32(kBox + kCursor), k.cursor_after) << k.cursor << " " << std::hex << k.buttons;
    EXPECT_EQ(ld32(kBox + kAnswer), k.answer) << k.cursor << " " << std::hex << k.buttons;
  }
}

TEST_F(PromptBoxTest, AnAnsweredBoxIgnoresThePad) {
  using namespace PromptBox;
  // Answer 3 fits cursor 2, as if the option had been chosen a frame earlier. From then on neither
  // the answer nor the cursor may change while the box is still up.
  box(kKindList, 4, 2, 3);
  press(kButtonFirst | kButtonUp | kButtonDown);
  EXPECT_EQ(ld32(kBox + kAnswer), 3u);
  EXPECT_EQ(lds32(kBox + kCursor), 2);
  box(kKindChoice, 4, 0, 1);
  press(kButtonFourth);
  EXPECT_EQ(ld32(kBox + kAnswer), 1u);
  // Kind 0 has neither choice nor list handling, so even an unanswered box with four options
  // ignores the buttons.
  box(0, 4, 1, 0);
  press(kButtonFirst | kButtonUp);
  EXPECT_EQ(ld32(kBox + kAnswer), 0u) << "a message box takes no answer";
  EXPECT_EQ(lds32(kBox + kCursor), 1);
}

TEST_F(PromptBoxTest, DeletingDestructorRunsTheConsoleItemDestructor) {
  auto& host_dtor = fake(guest_addr::ArrayHost_dtor, "ArrayHost_dtor");
  auto& mem_free = fake(guest_addr::MemFree, "MemFree");
  EXPECT_EQ(call_this(PromptBox_DeletingDtor, kBox, 1u), 4);
  // The faked base destructor leaves the object alone, so this word shows the table set by the
  // box's own destructor.
  EXPECT_EQ(ld32(kBox), guest_data::PromptBox_vtable);
  ASSERT_EQ(host_dtor.count(), 1u);
  EXPECT_EQ(host_dtor.call(0).ecx, kBox);
  ASSERT_EQ(mem_free.count(), 1u);
  EXPECT_EQ(mem_free.call(0).args[0], kBox);
  EXPECT_EQ(c.g_eax, kBox);
  // With bit 0 clear the object is destroyed but its memory is kept, so the free count stays at
  // one.
  call_this(PromptBox_DeletingDtor, kBox, 0u);
  EXPECT_EQ(mem_free.count(), 1u);
}

}  // namespace prompt_test
