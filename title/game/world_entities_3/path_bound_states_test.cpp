/*
 * Checks the state changes, state queries and movement reactions of path-bound objects by running
 * the functions on guest memory laid out by hand. The fixture puts an object, its scene node and a
 * vtable at fixed addresses, and fakes replace guest functions and record their arguments. A test
 * seeds fields by byte offset, runs a function through call_this, then reads back memory, result
 * registers and recorded calls. The number call_this returns is the count of argument bytes the
 * callee pops, so 8 means two words. Memory carries over between calls in one test, so loops seed
 * again what an earlier pass changed.
 */
#include <cmath>

#include "title/game/world_entities_3/entity_test_fixture.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/game_scene_setters.h"
#include "title/symbols/game_world_entities_1.h"
#include "title/symbols/game_world_entities_3.h"
#include "title/symbols/game_world_entities_8.h"
#include "title/symbols/game_world_object_modes.h"
#include "title/symbols/game_world_entities_6.h"

namespace path_bound_states_test {

constexpr uint32_t kObj = 0x500000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kVtable = 0x540000;
// Code addresses that SetUp writes into the vtable. A test that reaches one of these slots has to
// register a fake at the same address first.
constexpr uint32_t kSlot69 = 0x1000, kSlot70 = 0x1010;

class PathBoundStatesTest : public entity_test_fixture::EntityTest {
 protected:
  void SetUp() override {
    EntityTest::SetUp();
    // Slots other than 69 and 70 hold 0, so a virtual call through a wrong index cannot land on
    // one of the two fakes. Slot 69 lies at kVtable + 276.
    for (uint32_t i = 0; i < 80; ++i) st32(kVtable + 4 * i, i == 69 ? kSlot69 : i == 70 ? kSlot70 : 0);
    st32(kObj, kVtable);
    st32(kObj + 4, kScene);
    // The pops count has to match the arguments pushed, 4 bytes for each, or the guest stack is
    // out of balance after the call.
    anim_ = &fake(guest_addr::GameObject_RequestAnimation, "Anim").pops(4);
    entry_ = &fake(guest_addr::GameObject_SetModelEntryValue, "Entry").pops(8);
    // The wrap hands its argument back unchanged, so the tests see the raw turn and have to choose
    // angles that need no wrapping.
    fake(guest_addr::WrapAngle, "Wrap").does([](GuestContext& g, const FakeCall& k) { g.fpush(k.arg_f32(0)); });
    // With pi at 3 and its quarter at 0.75 the facing sums are short decimals. A test that needs
    // the float nearest to pi has to write it again after SetUp, as FacingTurnBitExact does.
    put_floats(guest_data::FloatPi, {3.0f});
    put_floats(guest_data::FloatQuarterPi, {0.75f});
  }
  FakeGuestFunction *anim_, *entry_;
};

// The entries run one after another on the same object, so each block starts from the fields the
// previous one left.
TEST_F(PathBoundStatesTest, StateEntries) {
  auto& nine = fake(guest_addr::BehaviourObject_EnterState9, "Enter9").pops(8);
  // The 14 at 1204 has to arrive in the state 9 entry as 28, twice its value, with 3 as the second
  // argument.
  put_floats(kObj + 1204, {14.0f});
  call_this(PathBoundObject_EnterState9Wide, kObj);
  EXPECT_EQ(nine.calls().back().arg_f32(0), 28.0f);
  EXPECT_EQ(nine.calls().back().args[1], 3u);
  // A nonzero event is planted so that the later check for 0 proves that entering state 17 drops
  // it.
  st32(kObj + 588, 0x16000004);
  EXPECT_EQ(call_this(PathBoundObject_EnterState17, kObj, 0.5f, 9u), 8);
  EXPECT_EQ(ldf32(kObj + 1212), 0.5f);
  EXPECT_EQ(ld32(kObj + 1216), 9u);
  EXPECT_EQ(ld32(kObj + 588), 0u);
  EXPECT_EQ(anim_->calls().back().args[0], 0x090000AEu);
  // The model entry call gets the address of the field at 1212, not the 0.5 stored there.
  EXPECT_EQ(entry_->calls().back().args[0], kObj + 1212);
  EXPECT_EQ(entry_->calls().back().args[1], 0u);
  EXPECT_EQ(ld32(kObj + 956), 17u);
  put_floats(kObj + 1212, {0.5f});
  call_this(PathBoundObject_RestartIdle, kObj);
  EXPECT_EQ(anim_->calls().back().args[0], 0x09000003u);
  EXPECT_EQ(ldf32(kObj + 1212), 0.0f);
  // Restarting the idle animation clears 1212 but leaves the state number alone, so the 17 from
  // the earlier entry is still there.
  EXPECT_EQ(ld32(kObj + 956), 17u);
  call_this(PathBoundObject_EnterState22, kObj);
  EXPECT_EQ(anim_->calls().back().args[0], 0x09000025u);
  EXPECT_EQ(ld32(kObj + 956), 22u);
}

TEST_F(PathBoundStatesTest, StateQueries) {
  constexpr uint32_t kRecord = 0x560000;
  struct Case {
    uint32_t state, flags;
    int before24, before22, late, in25to27;
  };
  // The rows sit on both sides of each boundary. 0xFFFFFFFF counts as late, which holds only if
  // states are compared unsigned; as a signed -1 it would come before 24. Bit 4 of the flags at
  // 952 takes state 27 out of the 25 to 27 range but leaves 26 in it.
  for (const Case& k : {Case{5, 0, 1, 1, 0, 0}, Case{21, 0, 1, 1, 0, 0}, Case{23, 0, 1, 0, 0, 0}, Case{24, 0, 0, 0, 1, 0},
                        Case{25, 0, 0, 0, 1, 1}, Case{26, 4, 0, 0, 1, 1}, Case{27, 0, 0, 0, 1, 1},
                        Case{27, 4, 0, 0, 1, 0}, Case{28, 0, 0, 0, 1, 0}, Case{0xFFFFFFFF, 0, 0, 0, 1, 0}}) {
    st32(kObj + 956, k.state);
    st32(kObj + 952, k.flags);
    EXPECT_EQ(call_this(PathBoundObject_IsBeforeState24, kObj, 0u), 4);
    EXPECT_EQ(c.al(), k.before24) << k.state;
    EXPECT_EQ(call_this(PathBoundObject_IsBeforeState22, kObj, 0u), 4);
    EXPECT_EQ(c.al(), k.before22) << k.state;
    // The record is reset in each pass because a late state adds bit 2 to it: 0x1 becomes 0x3, and
    // an earlier state leaves 0x1.
    st32(kRecord + 60, 0x1);
    EXPECT_EQ(call_this(PathBoundObject_FlagRecordIfLate, kObj, kRecord), 4);
    EXPECT_EQ(c.al(), k.late);
    EXPECT_EQ(ld32(kRecord + 60), k.late ? 0x3u : 0x1u);
    EXPECT_EQ(call_this(PathBoundObject_IsInState25To27, kObj), 0);
    EXPECT_EQ(c.al(), k.in25to27) << k.state;
    // This call comes last in the pass because it overwrites the state the other queries read.
    // From 24 on it writes 28 and answers 1; state 23 stays 23 and the answer is 0.
    EXPECT_EQ(call_this(PathBoundObject_ForceState28, kObj), 0);
    EXPECT_EQ(c.al(), k.late);
    EXPECT_EQ(ld32(kObj + 956), k.late ? 28u : k.state);
  }
}

TEST_F(PathBoundStatesTest, CopyPathHeightAndCreateLinked) {
  put_floats(kObj + 672, {1, 2, 3, 4});
  put_floats(kObj + 740, {5, 6, 7, 8});
  // Only the second component moves from the point at 672 to the one at 740: {5, 6, 7, 8} becomes
  // {5, 2, 7, 8}.
  call_this(PathBoundObject_CopyPathHeight, kObj);
  EXPECT_EQ(floats_at(kObj + 740, 4), (std::vector<float>{5, 2, 7, 8}));
  auto& create = fake(guest_addr::GameObject_CreateLinkedObject, "Create").pops(8);
  auto& ensure = fake(guest_addr::GameObject_EnsureAttachment, "Ensure").pops(16);
  struct Case {
    uint32_t r, eax, flags;
    size_t ensures;
  };
  // A result of 0 from the create call gives all ones and no attachment. Results 1 and 2 both give
  // 2 and one attachment, but only 1 also sets bit 0x40 at 1220.
  for (const Case& k : {Case{0, 0xFFFFFFFF, 0x100, 0}, Case{1, 2, 0x140, 1}, Case{2, 2, 0x100, 1}}) {
    clear_calls();
    // Starting from 0x100 shows that the new bit is added to the flags already there: 0x100
    // becomes 0x140.
    st32(kObj + 1220, 0x100);
    create.returns(k.r);
    EXPECT_EQ(call_this(PathBoundObject_CreateLinked, kObj, 0x99u), 4);
    EXPECT_EQ(c.g_eax, k.eax);
    EXPECT_EQ(ld32(kObj + 1220), k.flags);
    EXPECT_EQ(ensure.count(), k.ensures);
    EXPECT_EQ(create.calls().back().args[0], 0x99u);
    EXPECT_EQ(create.calls().back().args[1], 1u);
  }
  // The last recorded attachment call comes from the row with result 2.
  EXPECT_EQ(ensure.calls().back().args[2], 0x0200005Fu);
  EXPECT_EQ(ensure.calls().back().args[3], 0x0100000Du);
}

TEST_F(PathBoundStatesTest, FacingEntersState24) {
  constexpr uint32_t kVec = 0x570000;
  struct Case {
    float x, z, yaw, param;
  };
  // atan2(x, z) + 3 - yaw, within 0.75 of zero: already facing.
  for (const Case& k : {Case{0.0f, 1.0f, 3.0f, 0.0f}, Case{0.0f, 1.0f, 2.0f, 1.0f}, Case{1.0f, 0.0f, 4.2f, 0.0f},
                        Case{0.0f, 1.0f, 3.75f, 1.0f}}) {
    // Only x and z give the direction. For (1, 0) at yaw 4.2 the turn is 1.571 + 3 - 4.2 = 0.371,
    // which is within 0.75. At yaw 3.75 it is exactly -0.75 and counts as not facing, so the limit
    // itself is outside.
    put_floats(kVec, {k.x, 9.0f, k.z, 0.0f});
    put_floats(kScene + 216, {0.0f, k.yaw, 0.0f, 0.0f});
    // The 7 is neither of the two expected results, so both the 0 and the 1 have to be written by
    // the call.
    put_floats(kObj + 1212, {7.0f});
    EXPECT_EQ(call_this(PathBoundObject_EnterState24Facing, kObj, kVec), 4);
    EXPECT_EQ(ldf32(kObj + 1212), k.param) << k.x << " " << k.yaw;
    EXPECT_EQ(anim_->calls().back().args[0], 0x09000054u);
    EXPECT_EQ(ld32(kObj + 956), 24u);
  }
}

// The turn to face bit for bit: the direction (5.77, -0.89) at yaw 0.8, the arc tangent
// unrounded and the sum with pi kept on the x87 stack until the difference is stored as the
// argument of the wrap. Worked out with exact fractions, each step rounded to 53 or 24 bits by the
// control word (atan2 of the C library), the store to float.
TEST_F(PathBoundStatesTest, FacingTurnBitExact) {
  constexpr uint32_t kVec = 0x570000;
  auto& wrap = fake(guest_addr::WrapAngle, "Wrap").does([](GuestContext& g, const FakeCall& k) { g.fpush(k.arg_f32(0)); });
  // Replaces the 3 from SetUp, since the expected bits depend on the float value of pi.
  put_floats(guest_data::FloatPi, {3.1415927f});
  put_floats(kVec, {5.77f, 9.0f, -0.89f, 0.0f});
  put_floats(kScene + 216, {0.0f, 0.8f, 0.0f, 0.0f});
  struct Case {
    uint16_t cw;
    uint32_t turn;
  } cases[] = {{0x037F, 0x408217FFu}, {0x007F, 0x408217FEu}};
  for (const Case& k : cases) {
    c.g_fpu_cw = k.cw;
    call_this(PathBoundObject_EnterState24Facing, kObj, kVec);
    // The two expected words differ by one unit in the last place, so a comparison with a
    // tolerance would accept either and miss a wrong rounding step.
    EXPECT_EQ(bits(wrap.calls().back().arg_f32(0)), k.turn) << k.cw;
  }
}

// The squared distance is compared as the x87 holds it: from (-2.66, -3.07) to the character at
// (3.84, 8.76) it is 182.198903... at 0x037F, above the limit 182.19889831543 (0x433632EB), and
// exactly that limit at 0x007F, where each step rounds to 24 bits. Worked out with exact
// fractions.
TEST_F(PathBoundStatesTest, DistanceComparedUnrounded) {
  constexpr uint32_t kChar = 0x580000;
  put_floats(guest_data::Float_2F61A0, {0.5f});
  put_floats(kObj + 1236, {30.0f});
  // The limit is written as raw bits so that it is exactly the float on which the two precisions
  // disagree.
  st32(kObj + 1232, 0x433632EBu);
  put_floats(kScene + 200, {-2.66f, 0.0f, -3.07f, 1.0f});
  st32(guest_data::ActiveCharacterSceneObject, kChar);
  // The height of 50 must not count: 6.5 squared plus 11.83 squared is already 182.1989, and the
  // height would add 2500.
  put_floats(kChar + 200, {3.84f, 50.0f, 8.76f, 1.0f});
  struct Case {
    uint16_t cw;
    int far;
  } cases[] = {{0x037F, 1}, {0x007F, 0}};
  for (const Case& k : cases) {
    c.g_fpu_cw = k.cw;
    // The call consumes the event, so it is planted again in each pass. Without it the second row
    // would get its expected 0 whatever the distance.
    st32(kObj + 588, 0x16000004);
    put_floats(kObj + 1212, {0.0f});
    call_this(PathBoundObject_CheckEventAndDistance, kObj);
    EXPECT_EQ(c.al(), k.far) << k.cw;
  }
}

TEST_F(PathBoundStatesTest, EventAndDistance) {
  constexpr uint32_t kChar = 0x580000;
  put_floats(guest_data::Float_2F61A0, {0.5f});
  // This value is used when there is no active character: 1000 is above the limit of 17, so the
  // row with character 0 answers 1.
  put_floats(guest_data::LargeDistanceSentinel, {1000.0f});
  put_floats(kObj + 1236, {30.0f});
  // The limit is a squared distance. A character at (3, 3) gives 18 and is far, one at (3, 2)
  // gives 13 and is not.
  put_floats(kObj + 1232, {17.0f});
  put_floats(kScene + 200, {0.0f, 0.0f, 0.0f, 1.0f});
  struct Case {
    // The known event is cleared even when the answer is 0, while 0x12345678 stays in place. The
    // value at 1212 may be at most 0.5: 0.5 passes and 0.6 does not.
    uint32_t event;
    float param;
    uint32_t chr;
    float cx, cz;
    int answer;
    uint32_t event_after;
  };
  for (const Case& k : {Case{0, 0.0f, kChar, 10, 0, 0, 0}, Case{0x16000004, 0.6f, kChar, 10, 0, 0, 0},
                        Case{0x16000004, 0.5f, kChar, 3, 3, 1, 0}, Case{0x16000004, 0.5f, kChar, 3, 2, 0, 0},
                        Case{0x16000004, 0.0f, 0, 0, 0, 1, 0}, Case{0x12345678, 0.0f, 0, 0, 0, 0, 0x12345678}}) {
    clear_calls();
    st32(kObj + 588, k.event);
    put_floats(kObj + 1212, {k.param});
    st32(guest_data::ActiveCharacterSceneObject, k.chr);
    put_floats(kChar + 200, {k.cx, 50.0f, k.cz, 1.0f});
    EXPECT_EQ(call_this(PathBoundObject_CheckEventAndDistance, kObj), 0);
    EXPECT_EQ(c.al(), k.answer);
    EXPECT_EQ(ld32(kObj + 588), k.event_after);
    // The easing call is expected in each row, with or without an event, and takes the address of
    // 1212, then 0, then the 30 seeded at 1236.
    EXPECT_EQ(ease_float_->calls().back().args[0], kObj + 1212);
    EXPECT_EQ(ease_float_->calls().back().arg_f32(1), 0.0f);
    EXPECT_EQ(ease_float_->calls().back().arg_f32(2), 30.0f);
  }
}

TEST_F(PathBoundStatesTest, SyncOrientation) {
  constexpr uint32_t kLinked = 0x590000, kOut = 0x5A0000;
  // The fake returns the address of four floats, which the function has to copy into the scene's
  // rotation at 216.
  auto& rotated = fake(guest_addr::SmoothedMotionBody_RotatedDirection, "Rotated").pops(8).returns(kOut);
  put_floats(kOut, {1, 2, 3, 4});
  put_floats(kScene + 216, {0.0f, 0.5f, 0.0f, 0.0f});
  st32(kScene + 328, kLinked);
  // Bit 0x20 has to be cleared and the rest kept, so 0x21 becomes 0x01.
  st8(kLinked + 8, 0x21);
  st8(kScene + 126, 1);
  call_this(PathBoundObject_SyncOrientation, kObj);
  EXPECT_EQ(ld8(kLinked + 8), 0x01u);
  EXPECT_EQ(rotated.calls().back().ecx, kLinked);
  EXPECT_EQ(rotated.calls().back().arg_f32(1), 0.5f);
  EXPECT_EQ(floats_at(kScene + 216, 4), (std::vector<float>{1, 2, 3, 4}));
  EXPECT_EQ(ld8(kScene + 126), 0u);
  // Without a linked body the other path runs: the value at 1248 goes to the height of the scene
  // position at 204. Byte 126 is set again first, so that its clearing shows on this path too.
  st32(kScene + 328, 0);
  put_floats(kObj + 1248, {6.5f});
  st8(kScene + 126, 1);
  call_this(PathBoundObject_SyncOrientation, kObj);
  EXPECT_EQ(ldf32(kScene + 204), 6.5f);
  EXPECT_EQ(ld8(kScene + 126), 0u);
}

TEST_F(PathBoundStatesTest, ReactKnocksBackAndFlagsProgress) {
  constexpr uint32_t kRecord = 0x5B0000;
  put_floats(guest_data::RandomPushScale, {4.0f});
  put_floats(guest_data::Float_328DBC, {1.0f});
  put_floats(guest_data::RandomRateSpanB, {2.0f});
  put_floats(guest_data::Float_315098, {0.5f});
  // The answer of slot 69 is 1 here, and slot 70 and the progress flag are then expected to be
  // called.
  auto& s69 = fake(kSlot69, "Slot69").pops(4).returns(1);
  auto& s70 = fake(kSlot70, "Slot70").pops(4);
  auto& flag = fake(guest_addr::SetProgressFlag, "Flag").pops(4);
  put_floats(kRecord + 24, {1.0f, 0.0f, 2.0f, 0.0f});
  put_floats(kObj + 740, {9, 9, 9, 9});
  st32(kObj + 1228, 0x44000163);
  struct Case {
    uint32_t flags;
    float r;
  };
  // r = 0.5: strong 0.5 x 4 + 1 = 3, else 0.5 x 2 + 0.5 = 1.5.
  for (const Case& k : {Case{1u << 19, 3.0f}, Case{0x1, 1.5f}}) {
    clear_calls();
    st32(kRecord + 64, k.flags);
    EXPECT_EQ(call_this(PathBoundObject_React, kObj, kRecord), 4);
    EXPECT_EQ(c.g_eax, 1u);
    // The direction (1, 2) from the record is scaled by r into x and z, giving 3 and 6 for the
    // strong case. The 9s show that the second and fourth components are left alone.
    EXPECT_EQ(floats_at(kObj + 740, 4), (std::vector<float>{k.r, 9.0f, 2.0f * k.r, 9.0f}));
    EXPECT_EQ(s69.calls().back().args[0], k.flags);
    EXPECT_EQ(s70.calls().back().arg_f32(0), 0.5f);
    EXPECT_EQ(ld32(kObj + 956), 24u);
    EXPECT_EQ(flag.calls().back().ecx, guest_data::ProgressFlags);
    EXPECT_EQ(flag.calls().back().args[0], 0x44000163u);
  }
  clear_calls();
  s69.returns(0);
  // With 0x44000000 at 1228 and 0 from slot 69, neither slot 70 nor the progress flag may be
  // called.
  st32(kObj + 1228, 0x44000000);
  call_this(PathBoundObject_React, kObj, kRecord);
  EXPECT_EQ(s70.count(), 0u);
  EXPECT_EQ(flag.count(), 0u);
}

// The knock-back bit for bit: a draw of 0.15497227080241027 (a double) x 1.69 + 0.11 stays on the
// x87 stack, each component of the direction (-0.78, 2.25) times it is stored. Worked out with
// exact fractions, each step rounded to 53 or 24 bits by the control word, the stores to float.
TEST_F(PathBoundStatesTest, ReactKnockBackBitExact) {
  constexpr uint32_t kRecord = 0x5B0000;
  put_floats(guest_data::RandomRateSpanB, {1.69f});
  put_floats(guest_data::Float_315098, {0.11f});
  fake(kSlot69, "Slot69").pops(4).returns(0);
  put_floats(kRecord + 24, {-0.78f, 0.0f, 2.25f, 0.0f});
  // Bit 19 is clear, so the weaker pair of constants applies: r is about 0.3719, x about -0.2901
  // and z about 0.8368.
  st32(kRecord + 64, 0x1);
  st32(kObj + 1228, 0x44000000);
  struct Case {
    uint16_t cw;
    uint32_t x, z;
  } cases[] = {{0x037F, 0xBE9485F3u, 0x3F56375Au}, {0x007F, 0xBE9485F2u, 0x3F563759u}};
  for (const Case& k : cases) {
    c.g_fpu_cw = k.cw;
    // The draw is queued again before each call so that both precisions work on the same number.
    draws({0.15497227080241027});
    call_this(PathBoundObject_React, kObj, kRecord);
    EXPECT_EQ(bits(ldf32(kObj + 740)), k.x) << k.cw;
    EXPECT_EQ(bits(ldf32(kObj + 748)), k.z) << k.cw;
  }
}

TEST_F(PathBoundStatesTest, RespawnAtMarker) {
  constexpr uint32_t kItem = 0x5C0000, kItemVtable = 0x5C1000, kItemInit = 0x1020, kLinked = 0x5D0000,
                     kCompanion = 0x5E0000;
  put_vtable(kItemVtable, {0, 0, 0, 0, 0, 0, kItemInit});
  st32(kItem, kItemVtable);
  st32(kItem + 28, 0xABC);
  // The scene field points 4 bytes into the item, so the 0xABC at item + 28 lies 24 bytes past
  // that pointer.
  st32(kScene + 316, kItem + 4);
  st32(kScene + 328, kLinked);
  st32(kLinked + 124, 5);
  put_floats(kScene + 216, {0.0f, 0.0f, 0.0f, 0.0f});
  put_floats(guest_data::FloatOneAndHalf, {1.5f});
  put_floats(guest_data::DefaultOrientation, {0.0f, 0.0f, 0.0f, 1.0f});
  st32(kObj + 8, 0x777);
  st32(kObj + 952, 0x40001);
  auto& find = fake(guest_addr::SortedKeyTable_Find, "Find").returns(0x5F0000);
  fake(guest_addr::GameObject_GetPointPosition, "Point").pops(4).does([](GuestContext&, const FakeCall& k) {
    stf32(k.args[0], 10.0f);
    stf32(k.args[0] + 4, 20.0f);
    stf32(k.args[0] + 8, 30.0f);
    stf32(k.args[0] + 12, 1.0f);
  });
  // Both spawns return the same address, so the calls are told apart by their order and arguments.
  auto& spawn = fake(guest_addr::SpawnAtPosition, "Spawn").returns(kCompanion);
  auto& init = fake(kItemInit, "Init").pops(8);
  auto& sub = fake(guest_addr::AnimatedModel_SetOverlayId, "Sub").pops(4);
  auto& mode = fake(guest_addr::GameObject_SetModeAndStep, "Mode").pops(4);
  fake(guest_addr::GameObject_RemoveAttachment, "Remove");
  auto& place = fake(guest_addr::SpawnedObject_PlaceAtObjectById, "Place").pops(20).returns(1);
  st32(kCompanion + 8, 0x999);
  call_this(PathBoundObject_RespawnAtMarker, kObj);
  // The order is part of the check: the first spawned object is set up before the attachment is
  // removed and the companion is spawned and placed.
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Find", "Point", "Spawn", "Init", "Sub", "Mode", "Remove", "Spawn",
                                                  "Place"}));
  EXPECT_EQ(find.calls().back().args[0], 0x01000013u);
  EXPECT_EQ(ld8(kLinked + 8), 1u);
  EXPECT_EQ(ld32(kLinked + 124), 0u);
  const auto& s0 = spawn.calls()[0];
  EXPECT_EQ(s0.args[0], 0xABCu);
  EXPECT_EQ(s0.args[1], 0x0400006Au);
  EXPECT_EQ(s0.arg_f32(2), 10.0f);
  EXPECT_EQ(s0.arg_f32(5), 1.0f);
  EXPECT_EQ(s0.arg_f32(6), 0.0f);  // the default orientation's x
  EXPECT_EQ(init.calls().back().args[0], 0x5F0000u);
  EXPECT_EQ(init.calls().back().args[1], 0x0300002Bu);
  EXPECT_EQ(sub.calls().back().args[0], 0x0D000003u);
  EXPECT_EQ(mode.calls().back().args[0], 0u);
  // The marker's point has to reach all three places, the scene position and two copies in the
  // object.
  for (uint32_t at : {kScene + 200, kObj + 1172, kObj + 672})
    EXPECT_EQ(floats_at(at, 4), (std::vector<float>{10, 20, 30, 1}));
  // Yaw 0: the target sits 1.5 towards -z of the anchor.
  EXPECT_EQ(floats_at(kObj + 740, 4), (std::vector<float>{10, 20, 28.5f, 1}));
  EXPECT_EQ(ldf32(kObj + 1192), 0.0f);
  const auto& s1 = spawn.calls()[1];
  EXPECT_EQ(s1.args[0], 0x5F0000u);
  EXPECT_EQ(s1.args[1], 0x040000B5u);
  EXPECT_EQ(place.calls().back().ecx, kCompanion);
  EXPECT_EQ(place.calls().back().args[0], 0x777u);
  // A successful placement records the companion's own id, the 0x999 at its offset 8.
  EXPECT_EQ(ld32(kObj + 1252), 0x999u);
  // Not placed: the companion is flagged instead of recorded.
  clear_calls();
  // Cleared so that the 0x999 from the first run cannot be taken for a new write.
  st32(kObj + 1252, 0);
  place.returns(0);
  // Bit 2 is now set as well, and the overlay call is then left out.
  st32(kObj + 952, 0x40003);
  call_this(PathBoundObject_RespawnAtMarker, kObj);
  EXPECT_EQ(sub.count(), 0u);
  EXPECT_EQ(ld32(kObj + 1252), 0u);
  EXPECT_EQ(ld32(kCompanion + 552) & 0x20, 0x20u);
  // No marker record: nothing.
  clear_calls();
  // A failed lookup has to end the run at once, before anything is spawned.
  find.returns(0);
  call_this(PathBoundObject_RespawnAtMarker, kObj);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Find"}));
}

}  // namespace path_bound_states_test
