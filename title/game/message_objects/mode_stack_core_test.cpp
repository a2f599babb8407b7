/*
 * Drives the constructor, destructor, creators and mode machine through the guest call interface,
 * with fakes standing in for the engine calls and mode handlers. A test writes the object's fields
 * by raw offset (mode at 1300, three stack slots from 1304, their count at 1316, the pop flag at
 * 1320), makes the call and reads the fields back. The value a call helper hands back is the
 * number of argument bytes the callee popped; the guest result is read separately from EAX. The
 * call log shows which fakes ran and in what order.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_message_objects.h"
#include "title/symbols/game_object_interface.h"

namespace mode_stack_core_test {

using Log = std::vector<std::string>;

constexpr uint32_t kSelf = 0x500000;
// With this spacing mode 6 enters at 0x600600 and leaves at 0x600680, so handlers of different
// modes can't share an address.
constexpr uint32_t kHandlers = 0x600000;  // enter handler of mode m at kHandlers + 0x100 m, leave at + 0x80

class ModeStackCoreTest : public GuestTest {
 protected:
  // Mode m gets an enter handler answering 0x40 + m and a leave handler answering leave[m]
  // (no handler where leave[m] is absent).
  void table(std::initializer_list<std::pair<int, int>> leaves, std::initializer_list<int> enters) {
    // A table row is 12 bytes, with the enter handler at +0 and the leave handler at +8. Rows not
    // filled here must read as zero, which SetMode takes as no handler.
    for (auto [m, answer] : leaves) {
      uint32_t at = kHandlers + 0x100 * m + 0x80;
      st32(guest_data::ModeStackObject_ModeTable + 12 * m + 8, at);
      fake(at, "Leave" + std::to_string(m)).returns(static_cast<uint32_t>(answer));
    }
    for (int m : enters) {
      uint32_t at = kHandlers + 0x100 * m;
      st32(guest_data::ModeStackObject_ModeTable + 12 * m, at);
      // The enter handler takes the resumed flag as its one stack argument and pops it, hence the
      // 4. Its answer tells the mode apart: 0x46 in EAX means mode 6 was entered.
      fake(at, "Enter" + std::to_string(m)).pops(4).returns(0x40 + m);
    }
  }
};

TEST_F(ModeStackCoreTest, ConstructCreateAndDestroy) {
  put_floats(guest_data::GameClock, {12.5f});
  auto& base = fake(guest_addr::EventObjectBase_Construct, "Base");
  auto& block = fake(guest_addr::ObjectParamBlock_ctor, "Block");
  // The block is filled with a pattern first, so a zero found afterwards was written by the
  // constructor, and a surviving 0xAAAAAAAA marks a field it leaves alone.
  for (uint32_t i = 0; i < 1632; i += 4) st32(kSelf + i, 0xAAAAAAAA);
  EXPECT_EQ(call_this(ModeStackObject_Construct, kSelf), 0);
  EXPECT_EQ(c.g_eax, kSelf);
  EXPECT_EQ(call_log(), (Log{"Base", "Block"}));
  EXPECT_EQ(base.call(0).ecx, kSelf);
  EXPECT_EQ(block.call(0).ecx, kSelf + 1476);
  EXPECT_EQ(ld32(kSelf), guest_data::ModeStackObject_vtable);
  EXPECT_EQ(ld32(kSelf + 1340), 0u);
  EXPECT_EQ(ld32(kSelf + 1344), 0u);
  // Each timer is a pair of words: the remaining time, cleared, and 4 bytes later the clock value,
  // taken from the game clock set above.
  for (uint32_t t : {1388u, 1396u, 1404u}) {
    EXPECT_EQ(ld32(kSelf + t), 0u);
    EXPECT_EQ(ldf32(kSelf + t + 4), 12.5f);
  }
  // These four words hold both sound lists, the action sounds at 1444 and the turning sounds at
  // 1452, and the constructor clears them with one fill.
  for (uint32_t w : {1444u, 1448u, 1452u, 1456u}) EXPECT_EQ(ld32(kSelf + w), 0u);
  EXPECT_EQ(ld32(kSelf + 1300), 0xAAAAAAAAu);  // left to the set-up

  clear_calls();
  auto& alloc = fake(guest_addr::MemAlloc, "MemAlloc").returns(0x580000);
  for (uint32_t entry : {guest_addr::ModeStackObject_Create, guest_addr::ModeStackObject_New}) {
    EXPECT_EQ(icall_std(entry), 0);
    EXPECT_EQ(c.g_eax, 0x580000u);
    EXPECT_EQ(alloc.calls().back().args[0], 1632u);
    EXPECT_EQ(ld32(0x580000), guest_data::ModeStackObject_vtable);
  }
  clear_calls();
  // When the allocation fails, the creator returns 0 and must not construct at address 0, so
  // nothing follows MemAlloc in the log.
  fake(guest_addr::MemAlloc, "MemAlloc").returns(0);
  EXPECT_EQ(icall_std(guest_addr::ModeStackObject_Create), 0);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(call_log(), (Log{"MemAlloc"}));

  EXPECT_EQ(call_this(ModeStackObject_GetClassDescriptor, kSelf), 0);
  EXPECT_EQ(c.g_eax, guest_data::ModeStackObject_ClassDescriptor);

  auto& stop = fake(guest_addr::SoundList_Stop, "Stop").pops(4);
  fake(guest_addr::GameObject_Destruct, "Dtor");
  expect_deleting_dtor(ModeStackObject_DeletingDestructor, guest_addr::MemFree, kSelf, [&](uint32_t self, uint32_t) {
    // Looking at the last two stops fixes their order, turning sounds and then action sounds,
    // however many stops were logged before.
    ASSERT_GE(stop.count(), 2u);
    const FakeCall& turn = stop.calls()[stop.count() - 2];
    const FakeCall& action = stop.calls().back();
    EXPECT_EQ(turn.ecx, self + 1452);
    EXPECT_EQ(turn.args[0], 0u);
    EXPECT_EQ(action.ecx, self + 1444);
  });
}

TEST_F(ModeStackCoreTest, OutsideModes2To4) {
  // Covers both edges of the range, 1 and 2 as well as 4 and 5, and a negative mode. The argument
  // 7 has no effect on the answer but still has to be popped.
  for (int32_t mode : {0, 1, 2, 3, 4, 5, 22, -1}) {
    st32(kSelf + 1300, static_cast<uint32_t>(mode));
    EXPECT_EQ(call_this(ModeStackObject_IsOutsideModes2To4, kSelf, 7u), 4);
    EXPECT_EQ(c.al(), mode >= 2 && mode <= 4 ? 0 : 1);  // AL alone is the answer
  }
}

TEST_F(ModeStackCoreTest, SetModeFollowsTheLeaveHandlersAnswer) {
  // Modes 1 to 4 stand for the four kinds of leave answer: refuse, pushable, resume and an answer
  // of its own. Mode 0 has no leave handler.
  table({{1, -1}, {2, 0}, {3, 1}, {4, 5}}, {6, 7});
  // A resumed value of 99 marks a case that ends before the enter handler; any other value asks
  // for Enter6 as the last call.
  struct Case { uint32_t mode; uint32_t push; uint8_t pop_flag; uint32_t eax; uint32_t mode_after; uint32_t count_after;
                uint32_t resumed; };
  const Case cases[] = {
      {1, 1, 0, 0xFFFFFFFF, 1, 0, 99},   // refused
      {2, 1, 0, 0x46, 6, 1, 0},          // pushed
      {2, 2, 0, 0x46, 6, 0, 0},          // only the byte 1 pushes
      {2, 0x101, 0, 0x46, 6, 1, 0},      // only the low byte is read
      {3, 1, 0, 2, 3, 0, 99},            // a resume outside a pop is refused
      {3, 1, 1, 0x46, 6, 0, 1},          // resumed
      {4, 1, 0, 0x46, 6, 0, 0},          // its own answer, then the enter handler's
      {0, 1, 0, 0x46, 6, 0, 0},          // no leave handler: no push
  };
  for (const Case& k : cases) {
    clear_calls();
    // SetMode changes the mode, the count and the pop flag, so they are set anew before each case.
    st32(kSelf + 1300, k.mode);
    st32(kSelf + 1316, 0);
    st8(kSelf + 1320, k.pop_flag);
    EXPECT_EQ(call_this(ModeStackObject_SetMode, kSelf, 6u, k.push), 8);
    EXPECT_EQ(c.g_eax, k.eax) << k.mode;
    EXPECT_EQ(ld32(kSelf + 1300), k.mode_after) << k.mode;
    EXPECT_EQ(ld32(kSelf + 1316), k.count_after) << k.mode;
    if (k.count_after == 1) {
      // The slot receives the mode being left, not the one being entered.
      EXPECT_EQ(ld32(kSelf + 1304), k.mode);
    }
    if (k.resumed != 99) {
      ASSERT_FALSE(call_log().empty());
      EXPECT_EQ(call_log().back(), "Enter6");
    }
  }
  // A leave answer of 5 into a mode without an enter handler is the result.
  st32(kSelf + 1300, 4);
  EXPECT_EQ(call_this(ModeStackObject_SetMode, kSelf, 9u, 0u), 8);
  EXPECT_EQ(c.g_eax, 5u);
  EXPECT_EQ(ld32(kSelf + 1300), 9u);
}

TEST_F(ModeStackCoreTest, ResumedFlagReachesTheEnterHandler) {
  table({{3, 1}}, {6});
  std::vector<uint32_t> flags;
  // Replaces the handler that table() put at mode 6's enter address, in order to record the flag
  // it is passed.
  fake(kHandlers + 0x600, "Enter6").pops(4).does([&](GuestContext& g, const FakeCall& k) {
    flags.push_back(k.args[0]);
    g.g_eax = 0;
  });
  st32(kSelf + 1300, 3);
  st8(kSelf + 1320, 1);
  EXPECT_EQ(call_this(ModeStackObject_SetMode, kSelf, 6u, 0u), 8);
  EXPECT_EQ(ld8(kSelf + 1320), 0u);
  // Mode 0 has no leave handler to answer with a resume, so the second switch passes 0.
  st32(kSelf + 1300, 0);
  EXPECT_EQ(call_this(ModeStackObject_SetMode, kSelf, 6u, 0u), 8);
  EXPECT_EQ(flags, (std::vector<uint32_t>{1, 0}));
}

TEST_F(ModeStackCoreTest, TheStackHoldsThreeModes) {
  for (int m = 0; m < 8; ++m) table({{m, 0}}, {});
  st32(kSelf + 1316, 0);
  for (uint32_t m = 1; m <= 4; ++m) {
    // The mode is put back by hand because the previous switch left it at 7. Modes 1, 2 and 3 fill
    // 1304, 1308 and 1312; a fourth slot would be 1316, the count itself.
    st32(kSelf + 1300, m);
    EXPECT_EQ(call_this(ModeStackObject_SetMode, kSelf, 7u, 1u), 8);
  }
  EXPECT_EQ(ld32(kSelf + 1316), 3u);
  EXPECT_EQ(ld32(kSelf + 1304), 1u);
  EXPECT_EQ(ld32(kSelf + 1312), 3u);
}

TEST_F(ModeStackCoreTest, PopReturnsToTheStackedModeThenToZero) {
  table({{5, 1}}, {2, 0});
  st32(kSelf + 1300, 5);
  // Writes the three stack slots and then the count: one interrupted mode, 2.
  put_words(kSelf + 1304, {2, 0, 0, 1});
  EXPECT_EQ(call_this(ModeStackObject_PopMode, kSelf), 0);
  EXPECT_EQ(c.g_eax, 0x42u);
  EXPECT_EQ(ld32(kSelf + 1300), 2u);
  EXPECT_EQ(ld32(kSelf + 1316), 0u);
  EXPECT_EQ(ld8(kSelf + 1320), 0u);  // consumed by the resume
  // The stack is empty now, so the pop falls back to mode 0.
  EXPECT_EQ(call_this(ModeStackObject_PopMode, kSelf), 0);
  EXPECT_EQ(ld32(kSelf + 1300), 0u);
  EXPECT_EQ(ld8(kSelf + 1320), 1u);  // no leave handler in mode 2: the flag stays
}

TEST_F(ModeStackCoreTest, AdvanceTakesTheFollowOnModeOfThePhase) {
  // Every entry of every table: entry e names the body of mode {9, 12, 13, 5, 2, 7}[e] (phase 0),
  // {9, 8, 12, 3, 13, 7}[e] (phase 1), {6, 4, 9, 12, 13, 7}[e] (others); byte i selects (i % 6).
  const uint32_t b = guest_addr::ModeStackObject_AdvanceMode;
  const uint32_t t0[6] = {b + 0x4A, b + 0x7C, b + 0x98, b + 0xC2, b + 0xD0, b + 0xDE};
  const uint32_t t1[6] = {b + 0x4A, b + 0x6E, b + 0x7C, b + 0x8A, b + 0x98, b + 0xDE};
  const uint32_t t2[6] = {b + 0x2E, b + 0x3C, b + 0x4A, b + 0x7C, b + 0x98, b + 0xDE};
  for (uint32_t e = 0; e < 6; ++e) {
    st32(guest_data::ModeStackObject_AdvanceMode_JumpTable0 + 4 * e, t0[e]);
    st32(guest_data::ModeStackObject_AdvanceMode_JumpTable1 + 4 * e, t1[e]);
    st32(guest_data::ModeStackObject_AdvanceMode_JumpTable2 + 4 * e, t2[e]);
  }
  // Byte i holds (i + 1) % 6 and i is the mode less 2, so mode m takes entry (m - 1) % 6. Mode 5
  // in phase 1 reads byte 3, which is 4, and entry 4 leads to mode 13.
  for (uint32_t i = 0; i < 12; ++i) {
    st8(guest_data::ModeStackObject_AdvanceMode_CaseIndex0 + i, (i + 1) % 6);
    if (i < 11) {
      st8(guest_data::ModeStackObject_AdvanceMode_CaseIndex1 + i, (i + 1) % 6);
      st8(guest_data::ModeStackObject_AdvanceMode_CaseIndex2 + i, (i + 1) % 6);
    }
  }
  const int32_t modes0[6] = {9, 12, 13, 5, 2, 7};
  const int32_t modes1[6] = {9, 8, 12, 3, 13, 7};
  const int32_t modes2[6] = {6, 4, 9, 12, 13, 7};
  struct Case { uint32_t phase; uint32_t mode; int32_t want; };
  std::vector<Case> cases;
  for (uint32_t m = 2; m <= 13; ++m) cases.push_back({0, m, modes0[(m - 1) % 6]});
  for (uint32_t m = 2; m <= 12; ++m) cases.push_back({1, m, modes1[(m - 1) % 6]});
  for (uint32_t m = 2; m <= 12; ++m) cases.push_back({2, m, modes2[(m - 1) % 6]});
  // Outside the tables the phase's fixed mode applies: 7 in phase 0, 9 otherwise. Mode 1 gives
  // index -1, which wraps to a huge unsigned number and so fails the same range check as mode 14.
  cases.push_back({0, 14, 7});
  cases.push_back({0, 1, 7});
  cases.push_back({1, 13, 9});
  cases.push_back({2, 13, 9});
  cases.push_back({3, 0, 9});
  for (const Case& k : cases) {
    st32(kSelf + 1028, k.phase);
    st32(kSelf + 1300, k.mode);
    EXPECT_EQ(call_this(ModeStackObject_AdvanceMode, kSelf), 0);
    EXPECT_EQ(lds32(kSelf + 1300), k.want) << k.phase << " " << k.mode;
    // No handlers are installed here, so the switch's own default answer comes back.
    EXPECT_EQ(c.g_eax, 2u);
  }
}

}  // namespace mode_stack_core_test
