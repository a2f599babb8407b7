#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/common/layouts.h"
#include "title/game/character_a_states_1/character_a_states.h"
#include "title/game/object_core/registered_object.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_a_states_1.h"
#include "title/symbols/game_character_base.h"

namespace swing_checks_test {

constexpr uint32_t kChar = 0x500000;
constexpr uint32_t kStick = 0x510000;

namespace CA = CharacterAState;
using Log = std::vector<std::string>;

class SwingChecksTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    stf32(guest_data::FloatZero, 0.0f);
    stf32(guest_data::FloatHalfPi, 0.5f);    // offset of the reversal window
    stf32(guest_data::FloatPi, 2.0f);        // the half turn
    stf32(guest_data::Float_2F7760, -0.5f);  // pull-back threshold
    pressed_ = &fake(guest_addr::Character_WasActionPressed, "Pressed").pops(4).returns(0);
    // WrapAngle answers its argument: the angles used here are already in range.
    wrap_ = &fake(guest_addr::WrapAngle, "Wrap");
    wrap_->does([this](GuestContext&, const FakeCall& k) { wrap_->returns_st0(k.arg_f32(0)); });
  }
  uint8_t jump_off() {
    EXPECT_EQ(call_this(CharacterA_SwingCheckJumpOff, kChar), 0);
    return c.al();
  }
  uint8_t reverse(float along) {
    stf32(kStick + Vec4::kZ, along);
    EXPECT_EQ(call_this(CharacterA_SwingCheckReverse, kChar, kStick), 4);
    return c.al();
  }
  void swing(float angle, float rate) {
    stf32(kChar + CA::kSwingAngle, angle);
    stf32(kChar + CA::kSwingRate, rate);
  }
  FakeGuestFunction *pressed_, *wrap_;
};

TEST_F(SwingChecksTest, JumpOffIsLatchedUntilTheWindow) {
  swing(0.5f, 0.25f);  // outside [0, 0.25]
  pressed_->returns(1);
  EXPECT_EQ(jump_off(), 0);
  EXPECT_EQ(ld32(kChar + CA::kSwingRequest), 3u);
  EXPECT_EQ(pressed_->call(0).args[0], 0u);
  EXPECT_EQ(wrap_->call(0).arg_f32(0), 0.5f);
  pressed_->returns(0);
  for (float a : {0.0f, 0.125f, 0.25f}) {
    swing(a, 0.25f);
    EXPECT_EQ(jump_off(), 1) << a;
  }
  swing(-0.125f, 0.25f);
  EXPECT_EQ(jump_off(), 0);
  // A negative rate leaves no window.
  swing(0.0f, -0.25f);
  EXPECT_EQ(jump_off(), 0);
  // In the window without a request.
  st32(kChar + CA::kSwingRequest, 0);
  swing(0.125f, 0.25f);
  EXPECT_EQ(jump_off(), 0);
}

TEST_F(SwingChecksTest, ReverseByThePulledStick) {
  swing(0.75f, -0.5f);  // wrapped 0.25 lies in [0, |rate|]
  stf32(kChar + CA::kLinkFacing, 0.5f);
  EXPECT_EQ(reverse(-1.0f), 1);
  EXPECT_EQ(wrap_->call(0).arg_f32(0), 0.25f);
  EXPECT_EQ(ldf32(kChar + CA::kLinkFacing), 2.5f);
  EXPECT_EQ(ld32(kChar + CA::kSwingReversal), 2u);
  EXPECT_EQ(ld32(kChar + CA::kSubPhase), 2u);
  EXPECT_EQ(ldf32(kChar + CA::kSwingRate), 0.5f);
  EXPECT_EQ(ld32(kChar + CA::kSwingRequest), 0u);
}

TEST_F(SwingChecksTest, ReverseCases) {
  struct Case {
    uint32_t request, reversal;
    float along, angle;
    uint8_t answer;
    uint32_t request_after, marker;
  };
  const Case cases[] = {
      {3, 0, -1.0f, 0.75f, 0, 3, 0},                     // a jump-off is pending
      {0, 1, -1.0f, 0.75f, 0, 0, 1},                     // reversed already
      {0, 0, -0.5f, 0.75f, 0, 0, 0},                     // not pulled back far enough
      {0, 0, -1.0f, 1.5f, 0, 0x80000002u, 0},            // recorded outside the window
      {0, 0, -1.0f, 0.25f, 0, 0x80000002u, 0},           // below the window
      {0x00010002, 0, 0.0f, 0.75f, 1, 0, 1},             // earlier request, not negative
      {0x80000002u, 0, 0.0f, 1.0f, 1, 0, 2},             // at the window's upper end
  };
  for (const Case& k : cases) {
    st32(kChar + CA::kSwingRequest, k.request);
    st32(kChar + CA::kSwingReversal, k.reversal);
    swing(k.angle, 0.5f);
    EXPECT_EQ(reverse(k.along), k.answer) << k.request << " " << k.angle;
    EXPECT_EQ(ld32(kChar + CA::kSwingRequest), k.request_after) << k.request << " " << k.angle;
    EXPECT_EQ(ld32(kChar + CA::kSwingReversal), k.marker) << k.request << " " << k.angle;
  }
}

// The object search, with the link direction straight along -z (facing and hold yaw 0).
class SwingObjectAheadTest : public GuestTest {
 protected:
  static constexpr uint32_t kScene = 0x520000;
  static constexpr uint32_t kVtable = 0x530000;
  static constexpr uint32_t kSlot122 = 0x540000;
  static constexpr uint32_t kObjects = 0x600000;  // object i at kObjects + 0x1000 * i
  static constexpr uint32_t kRecord = 0x580000;
  void SetUp() override {
    GuestTest::SetUp();
    stf32(guest_data::FloatZero, 0.0f);
    stf32(guest_data::FloatOne, 1.0f);
    stf32(guest_data::FloatMinusOne, -1.0f);
    stf32(guest_data::PanLeftSectorStart, 100.0f);  // squared reach
    stf32(guest_data::Float_2FD964, 1.0f);          // squared near distance
    stf32(guest_data::NormaliseMinLength_2F03A0, 0.5f);
    st32(kChar + CA::kSceneObject, kScene);
    put_floats(kScene + CharacterAScene::kPosition, {1.0f, 2.0f, 3.0f, 1.0f});
    st32(kVtable + 4 * 122, kSlot122);
    find_ = &fake(guest_addr::AssetManager_FindObjectByKeys, "Find").pops(16);
    find_->does([this](GuestContext&, const FakeCall& k) {
      uint32_t next = 0;
      if (k.args[2] == 0) {
        next = count_ > 0 ? obj(0) : 0;
      } else {
        uint32_t i = (k.args[2] - kObjects) / 0x1000 + 1;
        next = i < count_ ? obj(i) : 0;
      }
      find_->returns(next);
    });
    accept_ = &fake(kSlot122, "Accept").returns(1);
  }
  static uint32_t obj(uint32_t i) { return kObjects + 0x1000 * i; }
  // An object at the character's position plus (x, y, z).
  void add(float x, float y, float z, uint32_t serial = 0) {
    uint32_t o = obj(count_);
    uint32_t scene = o + 0x800;
    st32(o, kVtable);
    st32(o + CA::kSceneObject, scene);
    st32(o + RegisteredObject::kSerialId, serial != 0 ? serial : 0x100 + count_);
    put_floats(scene + CharacterAScene::kPosition, {1.0f + x, 2.0f + y, 3.0f + z, 1.0f});
    ++count_;
  }
  uint8_t run(uint32_t skip = 0xFFFFFFFFu) {
    EXPECT_EQ(call_this(CharacterA_SwingCheckObjectAhead, kChar, skip), 4);
    return c.al();
  }
  FakeGuestFunction *find_, *accept_;
  uint32_t count_ = 0;
};

TEST_F(SwingObjectAheadTest, AheadWithinReach) {
  add(0.0f, 0.0f, 5.0f);   // behind
  add(0.0f, 0.0f, -10.0f); // exactly at the reach: not considered
  add(0.0f, 3.0f, -4.0f);  // ahead
  EXPECT_EQ(run(), 1);
  EXPECT_EQ(accept_->count(), 2u);  // the one at the reach is never asked
  EXPECT_EQ(find_->call(0).ecx, guest_data::AssetManager);
  EXPECT_EQ(find_->call(0).args[0], 0x4100001Au);
  EXPECT_EQ(find_->call(0).args[1], 0x42000001u);
  EXPECT_EQ(find_->call(1).args[2], obj(0));
}

TEST_F(SwingObjectAheadTest, NoneAheadOrRefused) {
  EXPECT_EQ(run(), 0);  // nothing registered
  add(0.0f, 0.0f, 5.0f);
  add(0.0f, 0.0f, -5.0f);
  accept_->returns(0);
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(find_->count(), 4u);
}

TEST_F(SwingObjectAheadTest, NearObjectAnswersWhateverItsDirection) {
  add(0.0f, 0.0f, 0.5f);  // behind but within the near distance
  EXPECT_EQ(run(), 1);
  accept_->returns(0);
  EXPECT_EQ(run(), 0);  // only after its acceptance
}

TEST_F(SwingObjectAheadTest, SkippedAndUnavailableObjectsAreNotAsked) {
  add(0.0f, 0.0f, -5.0f, 0x77);
  add(0.0f, 0.0f, -4.0f);
  st32(obj(1) + CharacterAPathObject::kRecord, kRecord);
  st8(kRecord + CharacterAPathObject::kRecordFlags, 0x2);
  EXPECT_EQ(run(0x77), 0);
  EXPECT_EQ(accept_->count(), 0u);
  st8(kRecord + CharacterAPathObject::kRecordFlags, 0xFD);  // the other bits do not matter
  EXPECT_EQ(run(0x77), 1);
}

// The near test reads s as the float it was stored as: for the object at (1.82, 2.81, 3.1),
// s = 1.33849997 at 0x037F rounds to 0x3FAB53F8, which is not below a near distance of that
// float, so the object behind is passed over at both control words (worked out apart; s itself
// would count as near at 0x037F).
TEST_F(SwingObjectAheadTest, NearTestReadsTheStoredDistance) {
  st32(guest_data::Float_2FD964, 0x3FAB53F8u);
  add(0.0f, 0.0f, 0.0f);
  put_floats(obj(0) + 0x800 + CharacterAScene::kPosition, {1.82f, 2.81f, 3.1f, 1.0f});
  for (uint32_t cw : {0x037Fu, 0x007Fu}) {
    SCOPED_TRACE(cw);
    c.g_fpu_cw = cw;
    EXPECT_EQ(run(), 0);
  }
  EXPECT_EQ(accept_->count(), 2u);
}

}  // namespace swing_checks_test
