#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/objects_2/path_mover.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_class_registry_b.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_2.h"
#include "title/symbols/game_progress_flags.h"

namespace path_mover_test {

constexpr uint32_t kSelf = 0x500000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kFollower = 0x520000;
constexpr uint32_t kVtable = 0x530000;
constexpr uint32_t kChar = 0x540000;
constexpr uint32_t kCharScene = 0x541000;
constexpr uint32_t kCharVtable = 0x542000;
constexpr uint32_t kMotion = 0x543000;
constexpr uint32_t kMotionVtable = 0x544000;
constexpr uint32_t kRecord = 0x550000;
constexpr uint32_t kFn = 0x600000;

class PathMoverTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    put_object(kSelf, kVtable);
    st32(kSelf + 4, kScene);
    st32(kSelf + 1176, kFollower);
    st32(kVtable + 4 * 32, kFn + 32);
    put_object(kChar, kCharVtable);
    st32(kChar + 4, kCharScene);
    st32(kCharVtable + 4 * 122, kFn + 122);
    put_object(kMotion, kMotionVtable);
    st32(kMotionVtable + 4 * 19, kFn + 19);
    st32(kChar + 4908, kMotion);
    stf32(guest_data::FloatZero, 0.0f);
    stf32(guest_data::FloatOne, 1.0f);
    stf32(guest_data::GameClock, 6.5f);
  }
};

TEST_F(PathMoverTest, CreateAtBothEntries) {
  for (uint32_t entry : {guest_addr::PathMoverObject_Create, guest_addr::PathMoverObject_Create_Entry431C0}) {
    auto& alloc = fake(guest_addr::MemAlloc, "MemAlloc").returns(0x580000);
    fake(guest_addr::HandleTimedObject_Construct, "Ctor");
    EXPECT_EQ(icall_std(entry), 0);
    EXPECT_EQ(c.g_eax, 0x580000u);
    EXPECT_EQ(alloc.call(0).args[0], 1220u);
    EXPECT_EQ(ld32(0x580000), guest_data::PathMoverObject_vtable);
    fake(guest_addr::MemAlloc, "MemAlloc").returns(0);
    EXPECT_EQ(icall_std(entry), 0);
    EXPECT_EQ(c.g_eax, 0u);
  }
}

// Acceleration 2, ramp 4, length 20, top speed 3, minimum 0.5; the spin is 2 x (speed / (2 x 0.5)).
TEST_F(PathMoverTest, SpeedProfileAlongThePath) {
  struct Case { float d; bool backwards; float speed; };
  const Case cases[] = {
      {10.0f, false, 3.0f},               // middle: top speed
      {4.0f, false, 3.0f},                // the ramp's end is not inside it
      {1.0f, false, 2.0f},                // sqrt(2 x 1 / 2) x 2
      {0.0f, false, 0.5f},                // leaving the start forwards: minimum added
      {0.0f, true, 0.0f},                 // arriving at the start backwards: none
      {20.0f, true, 0.5f},                // leaving the far end backwards
      {20.0f, false, 0.0f},
      {18.0f, false, static_cast<float>(2.0 * std::sqrt(2.0))},
      {-1.0f, false, 0.5f},               // a negative root becomes zero
  };
  stf32(guest_data::FloatTenThousandth, 0.5f);
  stf32(guest_data::FloatTwoPi, 2.0f);
  put_floats(kSelf + 1192, {3.0f, 0.5f});
  stf32(kSelf + 1204, 2.0f);
  stf32(kSelf + 1208, 20.0f);
  stf32(kSelf + 1216, 4.0f);
  for (const Case& k : cases) {
    stf32(kFollower + 40, k.d);
    st32(kSelf + 956, k.backwards ? 0x18u : 0x10u);
    EXPECT_EQ(call_this(PathMoverObject_UpdateSpeed, kSelf), 0);
    EXPECT_FLOAT_EQ(ldf32(kSelf + 1188), k.speed) << k.d << " " << k.backwards;
    EXPECT_FLOAT_EQ(ldf32(kSelf + 1200), 2.0f * k.speed);
  }
}

TEST_F(PathMoverTest, FollowPathTurnsOrReverses) {
  struct Case { uint8_t at_end; uint32_t state; float wrap_in; };
  const Case cases[] = {{0, 0, 1.5f}, {0, 8, 0.5f}, {1, 0, 0.0f}, {1, 8, 0.0f}};
  stf32(kSelf + 1188, 0.75f);
  stf32(kSelf + 1200, 0.5f);
  put_floats(kFollower + 8, {1.0f, 2.0f, 3.0f, 4.0f});
  for (const Case& k : cases) {
    clear_calls();
    put_floats(kSelf + 1024, {9.0f, 9.0f, 9.0f, 9.0f});
    put_floats(kScene + 216, {1.0f, 2.0f, 3.0f, 4.0f});
    st8(kScene + 126, 1);
    st32(kSelf + 956, k.state | 0x100);
    st16(kFollower + 56, 0x0101);
    st8(kFollower + 59, 1);
    fake(guest_addr::GameObject_SnapshotTransform, "Snapshot");
    fake(guest_addr::Object_ClearModelSlotA, "SlotA");
    fake(guest_addr::Object_ClearModelSlotB, "SlotB");
    auto& advance = fake(guest_addr::PathFollower_Advance, "Advance").pops(8);
    fake(guest_addr::PathFollower_AtEnd, "AtEnd").returns(k.at_end);
    auto& wrap = fake(guest_addr::WrapAngle, "Wrap").returns_st0(-0.25);
    auto& move = fake(guest_addr::TimedObject_MoveAndCarry, "Move").returns(5);
    EXPECT_EQ(call_this(PathMoverObject_FollowPath, kSelf), 0);
    EXPECT_EQ(c.g_eax, 5u);
    EXPECT_EQ(move.call(0).ecx, kSelf);
    EXPECT_EQ(advance.call(0).ecx, kFollower);
    EXPECT_EQ(advance.call(0).arg_f32(0), 0.75f);
    EXPECT_EQ(advance.call(0).args[1], 1u);
    if (!k.at_end) {
      EXPECT_EQ(call_log(), (std::vector<std::string>{"Snapshot", "SlotA", "SlotB", "Advance", "AtEnd", "Wrap", "Move"}));
      EXPECT_EQ(wrap.call(0).arg_f32(0), k.wrap_in);
      EXPECT_EQ(floats_at(kSelf + 1024, 4), (std::vector<float>{1.0f, 2.0f, 3.0f, 4.0f}));
      EXPECT_EQ(floats_at(kScene + 216, 4), (std::vector<float>{-0.25f, 2.0f, 3.0f, 4.0f}));
      EXPECT_EQ(ld8(kScene + 126), 0u);
      EXPECT_EQ(ld32(kSelf + 956), k.state | 0x100);
    } else {
      EXPECT_EQ(wrap.count(), 0u);
      EXPECT_EQ(floats_at(kSelf + 1024, 4), (std::vector<float>{9.0f, 9.0f, 9.0f, 9.0f}));
      EXPECT_EQ(ldf32(kScene + 216), 1.0f);
      EXPECT_EQ(ld8(kScene + 126), 1u);
      EXPECT_EQ(ld32(kSelf + 956), (k.state ^ 8u) | 0x100);
      EXPECT_EQ(ld16(kFollower + 56), 0x0105u);
      EXPECT_EQ(ld8(kFollower + 59), 0xFFu);
    }
  }
}

// The fourteen words of the character's push request, read from the stack at the call.
std::vector<uint32_t> push_words(const FakeCall& k) {
  std::vector<uint32_t> w;
  for (uint32_t i = 0; i < 14; ++i) w.push_back(ld32(k.esp + 4 + 4 * i));
  return w;
}

uint32_t fb(float f) { return std::bit_cast<uint32_t>(f); }

TEST_F(PathMoverTest, PlainPushUsesTheDefaultOrientation) {
  st8(kSelf + 1184, 0x08);
  put_floats(kScene + 200, {1.0f, 2.0f, 3.0f, 4.0f});
  put_floats(guest_data::DefaultOrientation, {5.0f, 6.0f, 7.0f, 8.0f});
  auto& value = fake(kFn + 32, "Value").returns(0x99);
  std::vector<uint32_t> words;
  auto& push = fake(kFn + 122, "Push").pops(56).does([&](GuestContext&, const FakeCall& k) { words = push_words(k); });
  EXPECT_EQ(call_this(PathMoverObject_PushCharacter, kSelf, kRecord), 4);
  EXPECT_EQ(c.g_eax, 1u);
  EXPECT_EQ(push.count(), 0u);  // no character
  EXPECT_EQ(value.count(), 0u);
  st32(guest_data::ActiveCharacter, kChar);
  st32(kRecord + 60, 0);
  EXPECT_EQ(call_this(PathMoverObject_PushCharacter, kSelf, kRecord), 4);
  EXPECT_EQ(c.g_eax, 1u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Value", "Push"}));
  EXPECT_EQ(push.call(0).ecx, kChar);
  EXPECT_EQ(words, (std::vector<uint32_t>{0x20, 1, 1, fb(1), fb(2), fb(3), fb(4), fb(5), fb(6), fb(7), fb(8), 0, 0x99, 0}));
  EXPECT_EQ(ld32(kRecord + 60), 0u);
}

TEST_F(PathMoverTest, AngledPushAwayFromTheMover) {
  struct Case { float dx, dz, a, b; };
  const Case cases[] = {
      {0.0f, 1.0f, 1.0f, 4.0f},   // theta = pi: sin 0, cos -1
      {2.0f, 0.0f, 4.0f, 1.0f},   // theta = 3 pi / 2: sin -1, cos 0
  };
  stf32(guest_data::FloatPi, std::numbers::pi_v<float>);
  stf32(guest_data::FloatThree, 3.0f);
  st32(guest_data::ActiveCharacter, kChar);
  st32(guest_data::ActiveCharacterSceneObject, kCharScene);
  put_floats(kScene + 200, {1.0f, 2.0f, 3.0f, 1.0f});
  fake(kFn + 32, "Value").returns(0x42);
  for (const Case& k : cases) {
    put_floats(kCharScene + 200, {1.0f + k.dx, 7.0f, 3.0f + k.dz, 1.0f});
    st32(kRecord + 60, 0x100);
    std::vector<uint32_t> words;
    fake(kFn + 122, "Push").pops(56).does([&](GuestContext&, const FakeCall& q) { words = push_words(q); });
    EXPECT_EQ(call_this(PathMoverObject_PushCharacter, kSelf, kRecord), 4);
    EXPECT_EQ(c.g_eax, 2u);
    ASSERT_EQ(words.size(), 14u);
    EXPECT_EQ(std::vector<uint32_t>(words.begin(), words.begin() + 7),
              (std::vector<uint32_t>{0x20, 0, 1, fb(1), fb(2), fb(3), fb(1)}));
    EXPECT_NEAR(std::bit_cast<float>(words[7]), k.a, 1e-6);
    EXPECT_EQ(words[8], 0u);
    EXPECT_NEAR(std::bit_cast<float>(words[9]), k.b, 1e-6);
    EXPECT_EQ(std::vector<uint32_t>(words.begin() + 10, words.end()), (std::vector<uint32_t>{0, fb(10), 0x42, 0}));
    EXPECT_EQ(ld32(kRecord + 60), 0x102u);
  }
}

TEST_F(PathMoverTest, CharacterNotInState67) {
  EXPECT_EQ(call_this(PathMoverObject_CharacterNotInState67, 0u, 0u), 4);
  EXPECT_EQ(c.al(), 1);
  st32(guest_data::ActiveCharacter, kChar);
  for (uint32_t state : {66u, 67u, 68u}) {
    st32(kChar + 2028, state);
    EXPECT_EQ(call_this(PathMoverObject_CharacterNotInState67, 0u, 0u), 4);
    EXPECT_EQ(c.al(), state == 67 ? 0 : 1);
  }
}

// K_c 0, minimum length 0.1, up 0.5, scale 2.
TEST_F(PathMoverTest, Kind6PushSetsTheCharactersVelocityAndTimer) {
  struct Case { uint32_t active, kind; float dx, dz; bool pushed; std::vector<float> v; };
  const Case cases[] = {
      {kChar, 6, 3.0f, 4.0f, true, {1.2f, 0.2f, 1.6f, 0.0f}},
      {kChar, 6, 0.03f, 0.04f, true, {0.06f, 0.4f, 0.08f, 0.0f}},  // too close: unnormalised, y 0.2
      {kChar, 5, 3.0f, 4.0f, false, {}},
      {0, 6, 3.0f, 4.0f, false, {}},
  };
  stf32(guest_data::Float_2FABC4, 0.0f);
  stf32(guest_data::NormaliseMinLength, 0.1f);
  stf32(guest_data::Float_2F61A0, 0.5f);
  stf32(guest_data::Float_2FABC0, 2.0f);
  put_floats(kScene + 200, {1.0f, 2.0f, 3.0f, 1.0f});
  for (const Case& k : cases) {
    clear_calls();
    st32(guest_data::ActiveCharacter, k.active);
    st32(kChar + 1352, k.kind);
    put_floats(kCharScene + 200, {1.0f + k.dx, 50.0f, 3.0f + k.dz, 1.0f});
    put_floats(kMotion + 120, {0, 0, 0, 0});
    put_floats(kChar + 5000, {0, 0});
    auto& rider = fake(guest_addr::Object_AddRider, "Rider").pops(8);
    std::vector<float> at_call;
    auto& apply = fake(kFn + 19, "Apply").pops(8).does([&](GuestContext&, const FakeCall& q) {
      at_call = floats_at(q.args[0], 4);
    });
    EXPECT_EQ(call_this(PathMoverObject_PushKind6Character, kSelf, kChar, 0x77u), 8);
    EXPECT_EQ(rider.call(0).ecx, kSelf);
    EXPECT_EQ(rider.call(0).args[0], kChar);
    EXPECT_EQ(rider.call(0).args[1], 0u);
    ASSERT_EQ(apply.count(), k.pushed ? 1u : 0u);
    if (!k.pushed) {
      EXPECT_EQ(floats_at(kChar + 5000, 2), (std::vector<float>{0, 0}));
      continue;
    }
    EXPECT_EQ(apply.call(0).ecx, kMotion);
    EXPECT_EQ(apply.call(0).arg_f32(1), 1.0f);
    std::vector<float> v = floats_at(kMotion + 120, 4);
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(v[i], k.v[i], 1e-6) << i;
    EXPECT_EQ(at_call, v);
    EXPECT_EQ(floats_at(kChar + 5000, 2), (std::vector<float>{0.75f, 6.5f}));
  }
}

}  // namespace path_mover_test
