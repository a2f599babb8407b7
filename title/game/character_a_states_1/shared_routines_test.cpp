/*
 * Tests the small routines that character A's state handlers share, one test per routine and
 * mostly from tables of cases. The fixture builds the character, scene object and motion record in
 * guest memory and fakes the state switch, since several routines may request one. Each test fakes
 * the other services its routine calls, then checks the answer in AL or EAX, the arguments passed
 * on, and that services behind a failed condition are not asked.
 */
#include <limits>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/common/layouts.h"
#include "title/game/character_a_states_1/character_a_states.h"
#include "title/game/global_setup/camera_holder.h"
#include "title/game/object_core/registered_object.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_a_states_1.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/game_small_classes.h"

namespace shared_routines_test {

constexpr uint32_t kChar = 0x500000;
constexpr uint32_t kScene = 0x520000;
constexpr uint32_t kRecord = 0x530000;
constexpr uint32_t kOwner = 0x540000;
constexpr uint32_t kCamera = 0x548000;
// Visited in this order by the faked search in the selection test.
constexpr uint32_t kObjects[] = {0x560000, 0x561000, 0x562000};

namespace CA = CharacterAState;
namespace MR = CharacterMotionRecord;

using Log = std::vector<std::string>;

class SharedRoutinesTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    st32(kChar + CA::kSceneObject, kScene);
    st32(kScene + kCharacterASceneMotionRecord, kRecord);
    set_state_ = &fake(guest_addr::Character_SetBehaviourState, "SetState").pops(12);
  }
  // Calls a routine that takes one argument or none and returns AL. EAX starts as all ones, so a
  // routine that forgot to write its answer would not pass for a no. A pops of 0 means the routine
  // takes no argument, and arg is then ignored.
  uint8_t run(GuestFn fn, int pops, uint32_t arg = 0) {
    c.g_eax = 0xFFFFFFFFu;
    if (pops) {
      EXPECT_EQ(call_this(fn, kChar, arg), pops);
    } else {
      EXPECT_EQ(call_this(fn, kChar), 0);
    }
    return c.al();
  }
  FakeGuestFunction* set_state_;
};

TEST_F(SharedRoutinesTest, HeldAction2SwitchesToState19) {
  // 0x100 is non-zero as a word but zero in AL. The routine must read AL alone and so treat this
  // as not held.
  auto& held = fake(guest_addr::Character_IsActionHeld, "Held").pops(4).returns(0x100);
  EXPECT_EQ(run(CharacterA_TryAction2HeldToState19, 0), 0u);
  EXPECT_EQ(set_state_->count(), 0u);
  held.returns(1);
  EXPECT_EQ(run(CharacterA_TryAction2HeldToState19, 0), 1u);
  EXPECT_EQ(held.call(1).args[0], 2u);
  ASSERT_EQ(set_state_->count(), 1u);
  EXPECT_EQ(set_state_->call(0).args[0], 19u);
  EXPECT_EQ(set_state_->call(0).args[1], 0u);
  EXPECT_EQ(set_state_->call(0).args[2], 0u);
}

TEST_F(SharedRoutinesTest, HeadingAgainstModelVector) {
  auto& axis = fake(guest_addr::Character_GetHeadingNegZAxis, "Axis").pops(4).does(
      [this](GuestContext&, const FakeCall& k) {
        // The routine passes the address of a local vector and this fills it. With the axis fixed
        // at (0, 0, -1) the dot product is simply -z of the record's vector.
        put_floats(k.args[0], {0.0f, 0.0f, -1.0f, 0.0f});
      });
  // The flags byte and vector go into the motion record, and limit is the argument. The answer is
  // 1 when -limit > d: z = 1 gives d = -1, and -0.5 > -1 holds, while a limit of 2 fails because
  // -2 > -1 does not.
  struct Case {
    uint8_t flags;
    float x, y, z, limit;
    uint8_t answer;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const Case cases[] = {
      {0x02, 0.0f, 0.0f, 1.0f, 0.5f, 1},   // d = -1 < -0.5
      {0xFD, 0.0f, 0.0f, 1.0f, 0.5f, 0},   // flag bit clear
      {0x02, 1.0f, 5.0f, 0.0f, 0.5f, 0},   // perpendicular: d = 0
      {0x02, 0.0f, 0.0f, 0.5f, 0.5f, 0},   // d = -0.5 is not below -0.5
      {0x02, 0.0f, 0.0f, 1.0f, 2.0f, 0},
      {0x02, 0.0f, 0.0f, nan, 0.5f, 0},    // unordered
  };
  for (const Case& k : cases) {
    axis.clear();
    st8(kRecord + MR::kFlags, k.flags);
    put_floats(kRecord + MR::kVector, {k.x, k.y, k.z});
    c.g_eax = 0;
    EXPECT_EQ(call_this(CharacterA_IsHeadingAgainstModelVector, kChar, k.limit), 4);
    EXPECT_EQ(c.al(), k.answer) << int(k.flags) << " " << k.z << " " << k.limit;
    // With flag 0x02 clear the routine answers before it asks for the heading.
    EXPECT_EQ(axis.count(), (k.flags & 2) ? 1u : 0u);
  }
}

TEST_F(SharedRoutinesTest, SelectObjectTakesTheFirstThatAccepts) {
  // Serial IDs 100, 101 and 102, so the stored value names the object that was chosen.
  for (int i = 0; i < 3; ++i) st32(kObjects[i] + RegisteredObject::kSerialId, 100 + i);
  // Acts as the search's iterator: the third argument is the object to continue after, with 0 to
  // start. After the last object it returns 0, which ends the routine's loop.
  auto& find = fake(guest_addr::AssetManager_FindObjectByKeys, "Find").pops(16).does(
      [](GuestContext& g, const FakeCall& k) {
        uint32_t after = k.args[2];
        g.g_eax = after == 0 ? kObjects[0] : after == kObjects[0] ? kObjects[1]
                 : after == kObjects[1] ? kObjects[2] : 0;
      });
  // Just the second object accepts, so the loop has to pass one refusal and then stop without
  // looking at the third.
  auto& test = fake(guest_addr::HelixColumn_TestCharacter, "Test").pops(4).does(
      [](GuestContext& g, const FakeCall& k) { g.g_eax = k.ecx == kObjects[1] ? 1 : 0; });
  st32(kChar + CA::kSelectedObject, 7);
  // The routine does not read its two arguments but still pops 8 bytes for them.
  EXPECT_EQ(call_this(CharacterA_SelectObject41000053, kChar, 0u, 1.5f), 8);
  EXPECT_EQ(c.al(), 1u);
  // The serial ID is stored, not the address of the object.
  EXPECT_EQ(ld32(kChar + CA::kSelectedObject), 101u);
  EXPECT_EQ(call_log(), (Log{"Find", "Test", "Find", "Test"}));
  EXPECT_EQ(find.call(0).ecx, guest_data::AssetManager);
  EXPECT_EQ(find.call(0).args[0], 0x41000053u);
  EXPECT_EQ(find.call(0).args[1], 0x42000001u);
  EXPECT_EQ(find.call(0).args[2], 0u);
  EXPECT_EQ(find.call(0).args[3], 0u);
  EXPECT_EQ(find.call(1).args[2], kObjects[0]);
  EXPECT_EQ(test.call(0).args[0], kChar);

  // None accepts: +5008 keeps its value.
  test.does([](GuestContext& g, const FakeCall&) { g.g_eax = 0; });
  st32(kChar + CA::kSelectedObject, 7);
  EXPECT_EQ(call_this(CharacterA_SelectObject41000053, kChar, 0u, 1.5f), 8);
  EXPECT_EQ(c.al(), 0u);
  EXPECT_EQ(ld32(kChar + CA::kSelectedObject), 7u);
  // The count runs on from the first call: two tests there and three here, one for each object.
  EXPECT_EQ(test.count(), 5u);
}

TEST_F(SharedRoutinesTest, GetSelectedObjectLooksUpBySerialId) {
  auto& find = fake(guest_addr::AssetManager_FindObjectById, "FindId").pops(8).returns(0x561000);
  st32(kChar + CA::kSelectedObject, 0);
  // A stale non-zero EAX shows that the routine clears it itself when nothing is selected, without
  // a lookup.
  c.g_eax = 5;
  EXPECT_EQ(call_this(CharacterA_GetSelectedObject, kChar), 0);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(find.count(), 0u);
  st32(kChar + CA::kSelectedObject, 42);
  EXPECT_EQ(call_this(CharacterA_GetSelectedObject, kChar), 0);
  EXPECT_EQ(c.g_eax, 0x561000u);
  ASSERT_EQ(find.count(), 1u);
  EXPECT_EQ(find.call(0).ecx, guest_data::AssetManager);
  EXPECT_EQ(find.call(0).args[0], 42u);
  EXPECT_EQ(find.call(0).args[1], 0u);
}

TEST_F(SharedRoutinesTest, PreDispatchHookDoesNothing) {
  // A marker in the character's first word, which must be unchanged after the hook. The argument
  // is popped but has no effect.
  st32(kChar, 0x12345678u);
  EXPECT_EQ(call_this(CharacterA_PreDispatchNoOp, kChar, 0xFFFFFFFFu), 4);
  EXPECT_EQ(c.al(), 0u);
  EXPECT_EQ(ld32(kChar), 0x12345678u);
}

TEST_F(SharedRoutinesTest, PointTest) {
  stf32(guest_data::FloatTenThousandth, 0.0001f);
  // Fields follow the order of the routine's checks, except that with_limit is the argument. The
  // first five after it in that order of testing are blocks, point and camera; pair and f1824 are
  // looked at last, and f1824 matters only with the limit.
  struct Case {
    uint32_t flags1356;
    uint8_t byte9;
    uint32_t point;
    uint32_t owner, camera, type;
    uint32_t with_limit;
    uint32_t pair;
    float f1824;
    uint8_t answer;
  };
  const Case cases[] = {
      {0, 0, 1, 0, 0, 0, 0, 1, 5.0f, 1},               // no owner: camera passes; +1824 ignored
      {0, 0, 1, 0, 0, 0, 0, 0, 0.0f, 0},               // pair not held
      {0x20, 0, 1, 0, 0, 0, 0, 1, 0.0f, 0},            // blocked by +1356
      {0, 0x80, 1, 0, 0, 0, 0, 1, 0.0f, 0},            // blocked by the motion record
      {0, 0x7F, 1, 0, 0, 0, 0, 1, 0.0f, 1},
      {0, 0, 0, 0, 0, 0, 0, 1, 0.0f, 0},               // no point
      {0, 0, 1, kOwner, kCamera, 2, 0, 1, 0.0f, 0},    // camera type 2
      {0, 0, 1, kOwner, kCamera, 1, 0, 1, 0.0f, 1},
      {0, 0, 1, kOwner, kCamera, 3, 0, 1, 0.0f, 1},
      {0, 0, 1, kOwner, 0, 2, 0, 1, 0.0f, 1},          // no current camera
      {0, 0, 1, 0, 0, 0, 1, 1, 0.00005f, 1},           // with the limit: below the minimum
      {0, 0, 1, 0, 0, 0, 1, 1, 0.0001f, 0},            // equal is not below
      {0, 0, 1, 0, 0, 0, 1, 0, 0.0f, 0},
  };
  for (const Case& k : cases) {
    auto& query = fake(guest_addr::SceneObject_QueryAttachments, "Query").pops(16).returns(k.point);
    auto& pair = fake(guest_addr::Character_IsButtonPairHeld, "Pair").pops(4).returns(k.pair);
    // All inputs are rewritten for every case, so nothing carries over from the one before. The
    // camera type is stored even when no owner or camera leads to it, as in the case with type 2
    // and a null current camera, which passes.
    st32(kChar + CA::kInputFlags, k.flags1356);
    st8(kRecord + MR::kBlockFlags, k.byte9);
    st32(guest_data::CameraOwnerPtr, k.owner);
    st32(kOwner + CameraOwner::kCurrent, k.camera);
    st32(kCamera + CameraModeState::kType, k.type);
    stf32(kChar + CA::kCountdownTimer, k.f1824);
    EXPECT_EQ(run(CharacterA_TestPoint10000010, 4, k.with_limit), k.answer)
        << k.flags1356 << " " << int(k.byte9) << " " << k.point << " " << k.type << " " << k.f1824;
    // The model is queried only once both block flags are clear. Comparing flags1356 with 0 is
    // enough here, because 0x20 is the one other value in the table.
    bool asked = k.flags1356 == 0 && (k.byte9 & 0x80) == 0;
    ASSERT_EQ(query.count(), asked ? 1u : 0u);
    if (asked) {
      EXPECT_EQ(query.call(0).ecx, kScene);
      EXPECT_EQ(query.call(0).args[0], 0x10000010u);
      EXPECT_EQ(query.call(0).args[2], 0x14u);
      EXPECT_EQ(query.call(0).args[3], 0u);
    }
    // The button pair is asked last, after the point and camera checks, so some cases do not reach
    // it. When it is asked, its argument is 1 with the limit and 0 without.
    if (pair.count()) {
      EXPECT_EQ(pair.call(0).args[0], k.with_limit ? 1u : 0u);
    }
  }
}

TEST_F(SharedRoutinesTest, EnterState37TestsAndSwitch) {
  stf32(guest_data::Float_2FD954, 0.5f);
  // The two heights must both be above the 0.5 limit, and word336 is the motion record's step
  // counter, which must be 0. A NaN height fails because the routine requires the comparison to be
  // true.
  struct Case {
    uint32_t flags1356;
    uint32_t link;
    float f1852, f1856;
    uint32_t word336;
    uint8_t answer;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const Case cases[] = {
      {0, 0, 1.0f, 1.0f, 0, 1},
      {0x7FFF, 0, 1.0f, 1.0f, 0, 1},
      {0x8000, 0, 1.0f, 1.0f, 0, 0},
      {0, 0x100, 1.0f, 1.0f, 0, 1},   // only AL of the link test counts
      {0, 1, 1.0f, 1.0f, 0, 0},
      {0, 0, 0.5f, 1.0f, 0, 0},       // equal is not above
      {0, 0, 1.0f, nan, 0, 0},
      {0, 0, 1.0f, 1.0f, 1, 0},
  };
  for (const Case& k : cases) {
    // Every case is run as a plain test and as a test with the switch. The answer must be the
    // same, and state 37 is requested only when the argument is 1 and the tests pass.
    for (uint32_t set : {0u, 1u}) {
      fake(guest_addr::Character_HasLink908Or912, "Link").returns(k.link);
      set_state_->clear();
      st32(kChar + CA::kInputFlags, k.flags1356);
      stf32(kChar + CA::kProbe2Height, k.f1852);
      stf32(kChar + CA::kProbe3Height, k.f1856);
      st32(kRecord + MR::kStepCounter, k.word336);
      EXPECT_EQ(run(CharacterA_TryEnterState37, 4, set), k.answer) << k.flags1356 << " " << k.f1852;
      ASSERT_EQ(set_state_->count(), set && k.answer ? 1u : 0u);
      if (set_state_->count()) {
        EXPECT_EQ(set_state_->call(0).args[0], 37u);
        EXPECT_EQ(set_state_->call(0).args[1], 0u);
        EXPECT_EQ(set_state_->call(0).args[2], 0u);
      }
    }
  }
}

TEST_F(SharedRoutinesTest, Action3PressedWithAbility) {
  // asks is how often the press service should be called: 0 when the progress bit is missing or
  // the input flag blocks, as both are tested first.
  struct Case {
    uint32_t progress, flags1356, pressed;
    uint8_t answer;
    size_t asks;
  };
  const Case cases[] = {
      {0x8000, 0, 1, 1, 1},
      {0x8000, 0, 0, 0, 1},
      {0x7FFF, 0, 1, 0, 0},
      {0x8000, 0x200, 1, 0, 0},
      {0xFFFFFFFF, 0xFFFFFDFF, 2, 1, 1},
  };
  // The last case sets every progress bit and every input flag except 0x200, so unrelated bits are
  // shown not to matter. Its service answer of 2 must come back as 1, since the routine turns any
  // non-zero AL into 1.
  for (const Case& k : cases) {
    auto& pressed = fake(guest_addr::Character_WasActionPressed, "Pressed").pops(4).returns(k.pressed);
    auto& consume = fake(guest_addr::Character_ConsumeAction, "Consume").pops(4);
    st32(guest_data::ProgressDerivedBits, k.progress);
    st32(kChar + CA::kInputFlags, k.flags1356);
    EXPECT_EQ(run(CharacterA_WasAction3PressedWithAbility8000, 0), k.answer) << k.progress;
    ASSERT_EQ(pressed.count(), k.asks);
    if (k.asks) {
      EXPECT_EQ(pressed.call(0).args[0], 3u);
    }
    // The press is left in place for whichever handler acts on it, so the consume service must not
    // be called.
    EXPECT_EQ(consume.count(), 0u);
  }
}

}  // namespace shared_routines_test
