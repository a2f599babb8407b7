/*
 * Runs the trial classes' creators, constructors, getters, entry, screen and destructor routines
 * against guest memory and checks the words they leave behind. SetUp replaces the base constructor
 * with a fake that marks four fields, so a test can tell a field the routine keeps from one it
 * writes. Each test then adds fakes for the further guest calls it expects, runs the routine
 * through call_std or call_this, and compares memory, EAX and the order of calls. Where the
 * classes share a pattern, one loop body serves a table of rows that hold just the differences.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_4.h"
#include "title/symbols/game_progress_flags.h"

namespace trial_classes_test {

constexpr uint32_t kBlock = 0x500000;
constexpr uint32_t kScreen = 0x520000;

class TrialClassesTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    // A clock value other than zero lets the tests tell the copied clock at +340 from the cleared
    // word at +336.
    stf32(guest_data::GameClock, 21.75f);
    ctor_ = &fake(guest_addr::SmallObject_ctor, "Ctor").does([this](GuestContext& g, const FakeCall& k) {
      // Captures the head of the exception-frame list while the base constructor runs. The frame
      // is unlinked again before the routine returns, so this is the moment at which its address
      // can be had.
      fs_during_ = ld32(g.g_fs_base);
      // The base constructor's own words, which a creator keeps.
      for (uint32_t off : {140u, 144u, 220u, 224u}) st32(k.ecx + off, 0xC0C0 + off);
      g.g_eax = k.ecx;
    });
  }
  FakeGuestFunction* ctor_;
  uint32_t fs_during_ = 0;
};

TEST_F(TrialClassesTest, CreatorsBuildTheTrialBaseThenTheirVtable) {
  auto& alloc = fake(guest_addr::MemAlloc, "Alloc").returns(kBlock);
  struct Case {
    GuestFn fn;
    uint32_t vtable, handler;
  };
  for (const Case& k :
       {Case{TrialObject_Create, guest_data::TrialObject_vtable, guest_addr::TrialObject_Create_ExceptionHandler},
        Case{TrialObjectA_Create, guest_data::TrialObjectA_vtable, guest_addr::TrialObjectA_Create_ExceptionHandler},
        Case{TrialObjectB_Create, guest_data::TrialObjectB_vtable, guest_addr::TrialObjectB_Create_ExceptionHandler},
        Case{TrialObjectC_Create, guest_data::TrialObjectC_vtable, guest_addr::TrialObjectC_Create_ExceptionHandler}}) {
    clear_calls();
    // Junk goes into both words before each call, since the zero and the clock value left by the
    // previous row would otherwise satisfy the checks below.
    put_words(kBlock + 336, {0xAAAA, 0xBBBB});
    uint32_t fs_before = ld32(c.g_fs_base);
    EXPECT_EQ(call_std(k.fn), 0);
    EXPECT_EQ(c.g_eax, kBlock);
    EXPECT_EQ(call_log(), (std::vector<std::string>{"Alloc", "Ctor"}));
    // An object takes 428 bytes, so its last word is at +424.
    EXPECT_EQ(alloc.call(0).args[0], 428u);
    EXPECT_EQ(ld32(kBlock), k.vtable);
    EXPECT_EQ(ldf32(kBlock + 336), 0.0f);
    EXPECT_EQ(ldf32(kBlock + 340), 21.75f);
    // A creator takes no keys, so what the base constructor put here has to survive: +140 must
    // still hold 0xC0C0 + 140 = 0xC14C.
    for (uint32_t off : {140u, 144u, 220u, 224u}) EXPECT_EQ(ld32(kBlock + off), 0xC0C0 + off);
    // The word at +4 of an exception frame is its handler, after the link to the next frame at +0.
    // Each routine installs a handler of its own.
    EXPECT_EQ(ld32(fs_during_ + 4), k.handler);
    EXPECT_EQ(ld32(c.g_fs_base), fs_before);
  }
  // With a failed allocation a creator answers 0 and must not enter the base constructor, which
  // would write its fields relative to address zero.
  alloc.returns(0);
  clear_calls();
  for (GuestFn fn : {TrialObject_Create, TrialObjectA_Create, TrialObjectB_Create, TrialObjectC_Create}) {
    EXPECT_EQ(call_std(fn), 0);
    EXPECT_EQ(c.g_eax, 0u);
  }
  EXPECT_EQ(ctor_->count(), 0u);
}

TEST_F(TrialClassesTest, ConstructorsStoreKeysAndResetTheLink) {
  auto& reset = fake(guest_addr::SmallObject_ResetLink, "ResetLink");
  struct Case {
    GuestFn fn;
    uint32_t vtable, handler;
  };
  for (const Case& k : {Case{TrialObjectA_Construct, guest_data::TrialObjectA_vtable,
                             guest_addr::TrialObjectA_Construct_ExceptionHandler},
                        Case{TrialObjectB_Construct, guest_data::TrialObjectB_vtable,
                             guest_addr::TrialObjectB_Construct_ExceptionHandler},
                        Case{TrialObjectC_Construct, guest_data::TrialObjectC_vtable,
                             guest_addr::TrialObjectC_Construct_ExceptionHandler}}) {
    clear_calls();
    uint32_t fs_before = ld32(c.g_fs_base);
    // The four stack words are popped by the callee, 4 * 4 = 16 bytes. They differ from each
    // other, so the checks below would catch two arguments stored in each other's place.
    EXPECT_EQ(call_this(k.fn, kBlock, 0x010000D3u, 1u, 11u, 0x22u), 16);
    EXPECT_EQ(c.g_eax, kBlock);
    EXPECT_EQ(call_log(), (std::vector<std::string>{"Ctor", "ResetLink"}));
    EXPECT_EQ(reset.call(0).ecx, kBlock);
    EXPECT_EQ(ld32(kBlock), k.vtable);
    // The four key words land on the same offsets that the base constructor's fake marks, so they
    // pass only if the constructor stores them after the base call.
    EXPECT_EQ(ld32(kBlock + 220), 0x010000D3u);
    EXPECT_EQ(ld32(kBlock + 140), 1u);
    EXPECT_EQ(ld32(kBlock + 144), 11u);
    EXPECT_EQ(ld32(kBlock + 224), 0x22u);
    EXPECT_EQ(ldf32(kBlock + 336), 0.0f);
    EXPECT_EQ(ldf32(kBlock + 340), 21.75f);
    EXPECT_EQ(ld32(fs_during_ + 4), k.handler);
    EXPECT_EQ(ld32(c.g_fs_base), fs_before);
  }
}

TEST_F(TrialClassesTest, GettersAnswerTheirData) {
  // Each class has two adjacent value words, the first for GetValueA and the second for GetValueB.
  // The value getters answer the loaded word, while the descriptor and record getters answer an
  // address.
  put_words(guest_data::TrialObjectA_ValueA, {0x11, 0x12});
  put_words(guest_data::TrialObjectB_ValueA, {0x21, 0x22});
  put_words(guest_data::TrialObjectC_ValueA, {0x31, 0x32});
  struct Case {
    GuestFn fn;
    uint32_t eax;
  };
  for (const Case& k : {Case{TrialObject_GetTypeDescriptor, guest_data::TrialObject_TypeDescriptor},
                        Case{TrialObjectA_GetTypeDescriptor, guest_data::TrialObjectA_TypeDescriptor},
                        Case{TrialObjectB_GetTypeDescriptor, guest_data::TrialObjectB_TypeDescriptor},
                        Case{TrialObjectC_GetTypeDescriptor, guest_data::TrialObjectC_TypeDescriptor},
                        Case{TrialObjectA_GetValueA, 0x11}, Case{TrialObjectA_GetValueB, 0x12},
                        Case{TrialObjectA_GetRecord, guest_data::TrialObjectA_Record},
                        Case{TrialObjectB_GetValueA, 0x21}, Case{TrialObjectB_GetValueB, 0x22},
                        Case{TrialObjectB_GetRecord, guest_data::TrialObjectB_Record},
                        Case{TrialObjectC_GetValueA, 0x31}, Case{TrialObjectC_GetValueB, 0x32},
                        Case{TrialObjectC_GetRecord, guest_data::TrialObjectC_Record}}) {
    // Clearing EAX keeps a getter that writes nothing from passing on the previous row's answer.
    c.g_eax = 0;
    EXPECT_EQ(call_this(k.fn, kBlock), 0);
    EXPECT_EQ(c.g_eax, k.eax);
  }
}

TEST_F(TrialClassesTest, EntryRoutinesInstallTheirValuesAfterTheBase) {
  fake(guest_addr::SmallObject_ResetTextIds, "Base").does([](GuestContext& g, const FakeCall& k) {
    // Marks the twelve words from +352 to +396. A word that still reads 0xEEEE afterwards was left
    // to the base, and any other value shows that the class wrote it after the base call.
    for (uint32_t off = 352; off < 400; off += 4) st32(k.ecx + off, 0xEEEE);
    st16(guest_data::GameProgressRecord + 76, 5);
    st16(guest_data::GameProgressRecord + 78, 6);
    g.g_eax = 1;
  });
  struct Case {
    GuestFn fn;
    std::vector<uint32_t> texts;  // +352..+364
    uint32_t flag, limit, value;
    // True where both halfwords, +76 and +78 of the progress record, are expected to become 9999;
    // otherwise they keep the 5 and 6 from the fake.
    bool best;
  };
  for (const Case& k : {Case{TrialObjectA_Enter, {0x280001B8, 0x280001B9, 0x28000753, 0xEEEE}, 0xEEEE, 0xEEEE, 4, false},
                        Case{TrialObjectB_Enter, {0x28000101, 0x28000102, 0x28000103, 0x28000115}, 0x44000018, 180, 5,
                             true},
                        Case{TrialObjectC_Enter, {0x28000105, 0x28000106, 0x28000107, 0x28000115}, 0xEEEE, 0xEEEE, 3,
                             false}}) {
    // Cleared for each row because the fake base does not touch +196, and the 300 from the first
    // row would otherwise still be there for the next two.
    st32(kBlock + 196, 0);
    EXPECT_EQ(call_this(k.fn, kBlock), 0);
    EXPECT_EQ(c.g_eax, 1u);
    EXPECT_EQ(std::vector<uint32_t>({ld32(kBlock + 352), ld32(kBlock + 356), ld32(kBlock + 360), ld32(kBlock + 364)}),
              k.texts);
    EXPECT_EQ(ld32(kBlock + 384), k.flag);
    EXPECT_EQ(ld32(kBlock + 388), k.limit);
    EXPECT_EQ(ld32(kBlock + 396), k.value);
    EXPECT_EQ(ld16(guest_data::GameProgressRecord + 76), k.best ? 9999u : 5u);
    EXPECT_EQ(ld16(guest_data::GameProgressRecord + 78), k.best ? 9999u : 6u);
    EXPECT_EQ(ld32(kBlock + 196), k.fn == TrialObjectA_Enter ? 300u : 0u);
  }
}

TEST_F(TrialClassesTest, ScreenRoutines) {
  auto& sync = fake(guest_addr::SmallObject_SyncKeyPair, "Sync").returns(0x5);
  auto& leave = fake(guest_addr::TrialObject_Leave, "Leave");
  auto& begin = fake(guest_addr::TrialObject_Begin, "Begin");
  st32(guest_data::GameStateInGameScreen, kScreen);
  EXPECT_EQ(call_this(TrialObjectA_Sync, kBlock), 0);
  // The answer of the faked sync has to come through in EAX even though the routine also stores
  // two screen words.
  EXPECT_EQ(c.g_eax, 5u);
  EXPECT_EQ(sync.call(0).ecx, kBlock);
  EXPECT_EQ(ld32(kScreen + 692), guest_data::TrialObjectA_ScreenRecords);
  EXPECT_EQ(ld32(kScreen + 696), 1u);
  EXPECT_EQ(call_this(TrialObjectB_Sync, kBlock), 0);
  EXPECT_EQ(ld32(kScreen + 692), guest_data::TrialObjectB_ScreenRecords);
  EXPECT_EQ(ld32(kScreen + 696), 5u);
  EXPECT_EQ(call_this(TrialObjectB_Leave, kBlock), 0);
  EXPECT_EQ(leave.call(0).ecx, kBlock);
  // A return address equal to the test's own means a jump into the shared leave; a nested call
  // would have pushed a different one.
  EXPECT_EQ(leave.call(0).ret, kTestReturn);  // continues in the trial's leave
  EXPECT_EQ(ld32(kScreen + 692), 0u);
  EXPECT_EQ(ld32(kScreen + 696), 0u);
  EXPECT_EQ(ld32(guest_data::GameProgressRecord + 280), 1u);

  st8(kScreen + 586, 0);
  EXPECT_EQ(call_this(TrialObjectB_Begin, kBlock), 0);
  EXPECT_EQ(c.g_eax, kScreen);
  EXPECT_EQ(begin.call(0).ecx, kBlock);
  EXPECT_EQ(ld8(kScreen + 586), 1u);
  // With no in-game screen the routine still completes and answers the zero pointer in EAX.
  st32(guest_data::GameStateInGameScreen, 0);
  EXPECT_EQ(call_this(TrialObjectB_Begin, kBlock), 0);
  EXPECT_EQ(c.g_eax, 0u);
}

TEST_F(TrialClassesTest, DeletingDestructor) {
  fake(guest_addr::MemFree, "MemFree");
  auto& dtor = fake(guest_addr::TaskNode_DestructJump, "Destruct");
  expect_deleting_dtor(TrialObject_DeletingDestruct, guest_addr::MemFree, kBlock, [&](uint32_t self, uint32_t) {
    // The destructor has to be first in the log, as freeing the block before it would leave it
    // working on released memory.
    EXPECT_EQ(call_log().front(), "Destruct");
    EXPECT_EQ(dtor.call(0).ecx, self);
  });
}

}  // namespace trial_classes_test
