/*
 * The tests drive the path walker's per-frame code with small jump tables and constants written
 * into guest memory. TurnTowardTarget, SurfaceStep and PathStep are called directly first, then
 * through Update, while the engine calls beneath them are fakes. Because SetTargetPoint is also a
 * fake, the target coordinates and the nearest distance keep the values a test gave them, even
 * after the index moves on. Two tests compare exact bit patterns under two x87 control words,
 * which guards the order and rounding of the arithmetic.
 */
#include <cmath>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/world_entities_1/world_entity_fixture.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_class_factories.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_world_entities_1.h"

namespace path_walker_update_test {

using world_entity_fixture::kEnt;
using world_entity_fixture::kScene;

constexpr uint32_t kElsewhere = 0x5C0000;
// Table: animation 0x09000002 -> idle case, 3 -> rest, 4 -> turn, 5 -> path, others -> none.
constexpr uint32_t kBodies[5] = {0x2D, 0x76, 0x92, 0xD4, 0x116};

// Fills in the motion that the ApplyModelOffset fakes hand back: a pure z movement, since z is the
// one component SurfaceStep uses.
void put_floats_in(uint32_t a, float z) {
  stf32(a, 0.0f);
  stf32(a + 4, 0.0f);
  stf32(a + 8, z);
  stf32(a + 12, 0.0f);
}

class WalkerUpdateTest : public world_entity_fixture::WorldEntityTest {
 protected:
  void SetUp() override {
    WorldEntityTest::SetUp();
    put_floats(guest_data::FloatOne, {1.0f});
    put_floats(guest_data::FloatHalf, {0.5f});
    put_floats(guest_data::FloatThreeTenths, {0.3f});
    put_floats(guest_data::Float_2EE920, {0.25f});
    put_floats(guest_data::Float_322E5C, {0.01f});
    for (uint32_t k = 0; k < 5; ++k)
      st32(guest_data::PathWalker322E60_Update_JumpTable + 4 * k, guest_addr::PathWalker322E60_Update + kBodies[k]);
    // Animations 0x09000002 to 0x09000005 get cases 0 to 3 and the rest of the 115 entries get
    // case 4. These ids therefore reach other bodies than the animation constants in the update
    // code suggest.
    for (uint32_t i = 0; i <= 114; ++i) st8(guest_data::PathWalker322E60_Update_CaseIndex + i, i < 4 ? i : 4);
    fake(guest_addr::PhasedObject_BaseUpdate, "Base");
    request_ = &fake(guest_addr::Object_RequestAnimationWithPhase, "Request").pops(12);
    set_target_ = &fake(guest_addr::PathWalker322E60_SetTargetPoint, "SetTarget").pops(4);
    delta_ = &fake(guest_addr::GameObject_ApplyModelDeltaFull, "Delta").pops(4);
    // The fake returns its argument unchanged on the x87 stack, so the expected yaws can be worked
    // out without any wrapping.
    wrap_ = &fake(guest_addr::WrapAngle, "Wrap").does([](GuestContext& g, const FakeCall& k) {
      g.fpush(static_cast<double>(k.arg_f32(0)));
    });
    // The object stands at the origin with its target 10 units along z, which makes the starting
    // distance exactly 10.
    put_floats(kScene + 200, {0.0f, 0.0f, 0.0f, 1.0f});
    put_floats(kEnt + 1216, {0.0f, 0.0f, 10.0f, 0.0f});
    stf32(kEnt + 1280, 1000.0f);
    st32(kEnt + 1208, 3);
  }
  // Takes the returned distance off the x87 stack after each call, so repeated steps leave the
  // stack balanced, and keeps it in last_d_ for the checks.
  int path_step() {
    int popped = call_this(PathWalker322E60_PathStep, kEnt);
    last_d_ = c.fpop();
    return popped;
  }
  FakeGuestFunction *request_ = nullptr, *set_target_ = nullptr, *delta_ = nullptr, *wrap_ = nullptr;
  double last_d_ = 0;
};

TEST_F(WalkerUpdateTest, TurnTowardTheTarget) {
  stf32(kScene + 220, 1.0f);
  EXPECT_EQ(call_this(PathWalker322E60_TurnTowardTarget, kEnt), 0);
  // heading = pi + atan2(0, 10) = pi; yaw 1 + 0.25 x (pi - 1)
  EXPECT_FLOAT_EQ(ldf32(kScene + 220), 1.0f + 0.25f * (3.1415927f - 1.0f));
  EXPECT_EQ(delta_->call(0).args[0], 4u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Delta", "Wrap"}));
  clear_calls();
  // Only with this animation is the relative heading asked for and a second model delta applied,
  // between the first delta and the wrap.
  st32(kEnt + 1024, 0x0900000D);
  auto& rel = fake(guest_addr::Object_RelativeHeadingToPoint, "Relative").pops(16).returns_st0(0.75);
  call_this(PathWalker322E60_TurnTowardTarget, kEnt);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Delta", "Relative", "Delta", "Wrap"}));
  // The target is passed by value as x, y, z, w, so argument 2 is its z of 10.
  EXPECT_EQ(rel.call(0).arg_f32(2), 10.0f);
  EXPECT_EQ(ldf32(kEnt + 1028), 0.75f);
  EXPECT_EQ(delta_->call(1).args[0], 1u);
}

// The turn bit for bit: from (-1.71, -0.52) towards (3.29, 2.93) at yaw 0.61 with the rate 0.37.
// The differences and pi + atan2 stay on the x87 stack, the heading less the yaw is stored as the
// wrap's argument, and yaw + 0.37 x w keeps its product. Worked out with exact fractions, each
// step rounded to 53 or 24 bits by the control word (atan2 of the C library), the stores to
// float.
TEST_F(WalkerUpdateTest, TurnTowardTheTargetBitExact) {
  put_floats(guest_data::Float_2EE920, {0.37f});
  put_floats(kEnt + 1216, {3.29f, 0.0f, 2.93f, 0.0f});
  put_floats(kScene + 200, {-1.71f, 0.0f, -0.52f, 1.0f});
  struct Case {
    uint16_t cw;
    uint32_t turn, yaw;
  } cases[] = {{0x037F, 0x405FE5E3u, 0x3FF3C3B8u}, {0x007F, 0x405FE5E2u, 0x3FF3C3B7u}};
  for (const Case& k : cases) {
    c.g_fpu_cw = k.cw;
    // The call overwrites the yaw, so it is put back for the second control word.
    stf32(kScene + 220, 0.61f);
    call_this(PathWalker322E60_TurnTowardTarget, kEnt);
    EXPECT_EQ(wrap_->calls().back().args[0], k.turn) << k.cw;
    EXPECT_EQ(ld32(kScene + 220), k.yaw) << k.cw;
  }
}

TEST_F(WalkerUpdateTest, PathStepKeepsTheNearestDistanceThenAdvances) {
  EXPECT_EQ(path_step(), 0);
  EXPECT_EQ(last_d_, 10.0);
  EXPECT_EQ(ldf32(kEnt + 1280), 10.0f);
  EXPECT_EQ(set_target_->count(), 0u);
  stf32(kEnt + 1280, 10.0f);  // equal: still approaching
  path_step();
  EXPECT_EQ(set_target_->count(), 0u);
  // 10 is now more than the recorded minimum of 9, so the step advances although the object is far
  // outside the arrival radius of 0.3.
  stf32(kEnt + 1280, 9.0f);  // farther than seen: passed the point
  st32(kEnt + 1204, 1);
  path_step();
  // The old target index moves to the previous slot before the new one is stored.
  EXPECT_EQ(ld32(kEnt + 1200), 1u);
  EXPECT_EQ(ld32(kEnt + 1204), 2u);
  EXPECT_EQ(set_target_->call(0).args[0], 2u);
  EXPECT_EQ(last_d_, 10.0);
}

TEST_F(WalkerUpdateTest, PathOrderForwardBackwardAndLoop) {
  // 0.1 lies inside the arrival radius, and the faked SetTargetPoint leaves the coordinates alone,
  // so each step advances by one point.
  put_floats(kEnt + 1216, {0.0f, 0.0f, 0.1f, 0.0f});  // always arrived
  struct Case {
    uint32_t flags;
    std::vector<uint32_t> order;
  };
  // From index 0 of 3 points without the loop flag: 1, 2, then 3 is past the end and becomes 1,
  // then 0, then -1 becomes 1 and the walk goes forward again. With the flag, 3 becomes 0 instead.
  for (const Case& k : {Case{0, {1, 2, 1, 0, 1, 2}}, Case{1, {1, 2, 0, 1, 2, 0}}}) {
    st32(kEnt + 1188, k.flags);
    st32(kEnt + 1204, 0);
    st8(kEnt + 1212, 0);
    std::vector<uint32_t> seen;
    for (size_t n = 0; n < k.order.size(); ++n) {
      path_step();
      seen.push_back(ld32(kEnt + 1204));
    }
    EXPECT_EQ(seen, k.order);
  }
}

TEST_F(WalkerUpdateTest, SurfaceStepSlidesAlongTheLineToTheTarget) {
  st32(kEnt + 1180, 1);
  auto& align = fake(guest_addr::PathWalker322E60_AlignToSurface, "Align").pops(4);
  auto& offset = fake(guest_addr::GameObject_ApplyModelOffset, "Offset").pops(8).does([](GuestContext&, const FakeCall& k) {
    put_floats_in(k.args[0], -2.0f);
  });
  (void)offset;
  EXPECT_EQ(call_this(PathWalker322E60_SurfaceStep, kEnt), 0);
  EXPECT_EQ(align.call(0).args[0], 0u);
  // s = 1 / (10 / -2) = -0.2: the position moves 2 units toward the target.
  EXPECT_FLOAT_EQ(ldf32(kScene + 208), 2.0f);
  EXPECT_EQ(ld8(kScene + 126), 0u);
}

// The slide bit for bit: from (1.7, 0.25, -1.44) towards (-2.78, -1.58, 1.13) with the motion
// -2.64: the distance, the scale 1 / (distance / motion) and each e x s stay on the x87 stack
// until the coordinates are stored. Worked out with exact fractions, each step rounded to 53 or
// 24 bits by the control word, the stores to float.
TEST_F(WalkerUpdateTest, SurfaceStepBitExact) {
  st32(kEnt + 1180, 1);
  fake(guest_addr::PathWalker322E60_AlignToSurface, "Align").pops(4);
  fake(guest_addr::GameObject_ApplyModelOffset, "Offset").pops(8).does([](GuestContext&, const FakeCall& k) {
    put_floats_in(k.args[0], -2.64f);
  });
  put_floats(kEnt + 1216, {-2.78f, -1.58f, 1.13f, 0.0f});
  struct Case {
    uint16_t cw;
    std::vector<uint32_t> pos;
  };
  const Case cases[] = {{0x037F, {0xBEEABCB7u, 0xBF21B6E3u, 0xBE4E9CCAu}},
                        {0x007F, {0xBEEABCB0u, 0xBF21B6E2u, 0xBE4E9CD0u}}};
  // The position is restored for each control word because the step moves it. At 24 bits the
  // roundings add up: x ends seven units in the last place away from the wider result, y one and z
  // six.
  for (const Case& k : cases) {
    c.g_fpu_cw = k.cw;
    put_floats(kScene + 200, {1.7f, 0.25f, -1.44f, 1.0f});
    call_this(PathWalker322E60_SurfaceStep, kEnt);
    EXPECT_EQ((std::vector<uint32_t>{ld32(kScene + 200), ld32(kScene + 204), ld32(kScene + 208)}), k.pos) << k.cw;
  }
}

TEST_F(WalkerUpdateTest, UpdateCasesAndEndSequence) {
  fake(guest_addr::Random_Int, "RandomInt").returns(27);
  // The event flag stays set for the whole test, so the cases differ only by animation, idle count
  // and animation value.
  st8(kEnt + 1032, 1);
  st32(kEnt + 1024, 0x09000002);
  EXPECT_EQ(call_this(PathWalker322E60_Update, kEnt), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(request_->call(0).args[0], 0x09000062u);
  EXPECT_EQ(request_->call(0).args[1], 0u);
  EXPECT_EQ(request_->call(0).args[2], 0u);
  // 27 % 10 + 4 = 11.
  EXPECT_EQ(ld32(kEnt + 1300), 11u);
  clear_calls();
  st32(kEnt + 1024, 0x09000003);
  call_this(PathWalker322E60_Update, kEnt);
  EXPECT_EQ(request_->call(0).args[1], 0xC47A0000u);
  clear_calls();
  st32(kEnt + 1024, 0x09000005);
  // The count falls from 2 to 1 without a request; with the count at 0 the next update asks for
  // the idle animation at phase 1.0.
  st32(kEnt + 1300, 2);
  call_this(PathWalker322E60_Update, kEnt);
  EXPECT_EQ(ld32(kEnt + 1300), 1u);
  EXPECT_EQ(request_->count(), 0u);
  st32(kEnt + 1300, 0);
  call_this(PathWalker322E60_Update, kEnt);
  EXPECT_EQ(request_->call(0).args[0], 0x09000062u);
  EXPECT_EQ(request_->call(0).args[1], 0x3F800000u);
  clear_calls();
  st32(kEnt + 1024, 0x09000004);
  // Animation 0x09000004 is not the turn animation itself, so TurnTowardTarget leaves this 0.25
  // alone. Being below 0.5, it selects another turn instead of the walk.
  stf32(kEnt + 1028, 0.25f);
  call_this(PathWalker322E60_Update, kEnt);
  EXPECT_EQ(request_->call(0).args[0], 0x0900000Du);
  // The end flag: a sound, a spawned object and -1, every update.
  auto& sound = fake(guest_addr::Sound_StartAtPoint, "Sound");
  auto& spawn = fake(guest_addr::CreateTypedObject, "Spawn");
  put_floats(guest_data::DefaultOrientation, {0.0f, 0.0f, 0.0f, 1.0f});
  st32(kEnt + 1188, 0x80000000u);
  // 0x99 - 0x02 = 151 lies beyond the span of 114, so no case runs and the end sequence is shown
  // to be independent of the animation.
  st32(kEnt + 1024, 0x09000099);
  for (int n = 0; n < 2; ++n) {
    EXPECT_EQ(call_this(PathWalker322E60_Update, kEnt), 0);
    EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  }
  EXPECT_EQ(sound.count(), 2u);
  EXPECT_EQ(sound.call(0).args[0], 0x1AF004B9u);
  EXPECT_EQ(spawn.call(0).args[0], 0x01000040u);
  EXPECT_EQ(spawn.call(0).args[1], 0x04000068u);
  // Arguments 2 to 5 are the position, so this is its w of 1.0; argument 6 begins the orientation.
  EXPECT_EQ(spawn.call(0).arg_f32(5), 1.0f);
  EXPECT_EQ(spawn.call(0).args[6], 0u);
}

TEST_F(WalkerUpdateTest, UnknownTableEntryContinuesThere) {
  st32(guest_data::PathWalker322E60_Update_JumpTable + 4 * 4, kElsewhere);
  fake(kElsewhere, "Elsewhere").returns(9);
  // 0x50 - 0x02 = 78 maps to case 4, whose table entry was just replaced. The result 9 shows that
  // Update does not go on to write its own 2.
  st32(kEnt + 1024, 0x09000050);
  call_this(PathWalker322E60_Update, kEnt);
  EXPECT_EQ(c.g_eax, 9u);
}

}  // namespace path_walker_update_test
