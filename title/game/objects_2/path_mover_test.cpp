#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/objects_2/path_mover.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_float_classes_a.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_class_registry_b.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_1.h"
#include "title/symbols/game_objects_2.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/game_scene_setters.h"
#include "title/symbols/game_character_g.h"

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
    auto& move = fake(guest_addr::TimedObject_MoveAndCarry, "Move");
    EXPECT_EQ(call_this(PathMoverObject_FollowPath, kSelf), 0);
    EXPECT_EQ(move.call(0).ret, kTestReturn);  // ends in the move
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

// The offset d to the character is not stored before its arc tangent: d.x = 1.54100999... is no
// float, and beyond the float range d = (3 x 2^127, 2^127) turns the push by atan 3 where a
// stored d.x would be infinite (angle pi/2). Bits from a separate model (exact fractions, each
// x87 step rounded to 53 or 24 bits, the C library's arctangent, sine and cosine); d stored as
// floats would give b = 0x3DF63A74 in the first case at 0x037F.
TEST_F(PathMoverTest, AngledPushKeepsTheOffset) {
  st32(guest_data::ActiveCharacter, kChar);
  st32(guest_data::ActiveCharacterSceneObject, kCharScene);
  fake(kFn + 32, "Value").returns(0x42);
  struct Case {
    uint16_t cw;
    float ka, kb, sx, sz, cx, cz;
    uint32_t a, b;
  };
  const Case cases[] = {
      {0x037F, 0x1.276c8cp-2f, 0x1.1d0d06p+0f, 0x1.ab4634p-3f, 0x1.755936p+2f, 0x1.bfe868p+0f, 0x1.39522ap+3f,
       0x3EA28C1D, 0x3DF63A73},
      {0x007F, 0x1.276c8cp-2f, 0x1.1d0d06p+0f, 0x1.ab4634p-3f, 0x1.755936p+2f, 0x1.bfe868p+0f, 0x1.39522ap+3f,
       0x3EA28C1C, 0x3DF63A78},
      {0x037F, 0.0f, 2.0f, -0x3p126f, 0.0f, 0x3p126f, 0x1p127f, 0xBF65B9D1, 0x3EBC2ECA},
      {0x007F, 0.0f, 2.0f, -0x3p126f, 0.0f, 0x3p126f, 0x1p127f, 0xBF65B9D0, 0x3EBC2EC8},
  };
  for (const Case& k : cases) {
    c.g_fpu_cw = k.cw;
    stf32(guest_data::FloatPi, k.ka);
    stf32(guest_data::FloatThree, k.kb);
    put_floats(kScene + 200, {k.sx, 2.0f, k.sz, 1.0f});
    put_floats(kCharScene + 200, {k.cx, 7.0f, k.cz, 1.0f});
    std::vector<uint32_t> words;
    fake(kFn + 122, "Push").pops(56).does([&](GuestContext&, const FakeCall& q) { words = push_words(q); });
    EXPECT_EQ(call_this(PathMoverObject_PushCharacter, kSelf, kRecord), 4);
    ASSERT_EQ(words.size(), 14u);
    EXPECT_EQ(words[7], k.a) << std::hex << k.cw << " " << k.sx;
    EXPECT_EQ(words[9], k.b) << std::hex << k.cw << " " << k.sx;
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

namespace path_mover_setup_test {

// The segment vector the follower answers: (-1, 5, 1, 0).
void put_floats_static(uint32_t at) {
  stf32(at, -1.0f);
  stf32(at + 4, 5.0f);
  stf32(at + 8, 1.0f);
  stf32(at + 12, 0.0f);
}

using path_mover_test::kSelf;
using path_mover_test::kScene;
using path_mover_test::kFollower;
constexpr uint32_t kRecord = 0x560000;
constexpr uint32_t kFollowerVtable = 0x570000;
constexpr uint32_t kRef = 0x571000;
constexpr uint32_t kAsset = 0x572000;
constexpr uint32_t kEntry = 0x573000;
constexpr uint32_t kFn = 0x610000;

class PathMoverSetUpTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    st32(kSelf + 4, kScene);
    stf32(guest_data::Float_2FABC8, 0.01f);  // K0
    stf32(guest_data::Float_2F0A98, 2.0f);   // K1
    stf32(guest_data::FloatTwoPi, 2.0f);     // K2
    stf32(guest_data::FloatHalf, 0.5f);      // K3
    mask = &fake(guest_addr::SceneObject_SetGroupMask, "Mask").pops(8);
    model = &fake(guest_addr::CreateModelForObject, "Model").pops(4);
  }
  void run() {
    clear_calls();
    guest_fill(kSelf + 956, 0xAB, 4);
    guest_fill(kSelf + 1176, 0xAB, 44);
    EXPECT_EQ(call_this(PathMoverObject_SetUp, kSelf), 0);
    EXPECT_EQ(c.g_eax, 2u);
  }
  FakeGuestFunction *mask, *model;
};

TEST_F(PathMoverSetUpTest, DefaultsWithoutRecordUseTheSpeedProfile) {
  run();
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Mask"}));
  EXPECT_EQ(mask->call(0).ecx, kScene);
  EXPECT_EQ(mask->call(0).args[0], guest_data::AssetManager);
  EXPECT_EQ(mask->call(0).args[1], 3u);
  EXPECT_EQ(ld32(kSelf + 956), 0u);
  EXPECT_EQ(ld32(kSelf + 1176), 0u);
  EXPECT_EQ(ld32(kSelf + 1180), 0u);
  EXPECT_EQ(ld32(kSelf + 1184), 0u);
  EXPECT_EQ(ldf32(kSelf + 1188), 0.0f);
  EXPECT_EQ(ldf32(kSelf + 1192), 12.0f);
  EXPECT_EQ(ldf32(kSelf + 1196), 4.0f);
  EXPECT_EQ(ldf32(kSelf + 1200), 3.0f);
  EXPECT_EQ(ldf32(kSelf + 1204), 0.3f);
  EXPECT_FLOAT_EQ(ldf32(kSelf + 1212), 40.0f);     // 12 / 0.3
  EXPECT_FLOAT_EQ(ldf32(kSelf + 1216), 240.0f);    // 0.5 x 40^2 x 0.3
  // No scene object: the group mask is left alone.
  st32(kSelf + 4, 0);
  run();
  EXPECT_TRUE(call_log().empty());
}

TEST_F(PathMoverSetUpTest, RecordValuesAreScaledAndLimited) {
  st32(kSelf + 16, kRecord);
  struct Case { float accel, speed, radius; uint32_t flags; float want_accel, want_speed, want_spin; };
  const Case cases[] = {
      // Fixed speed: -(0.5 x 2), 3 x 2, 2 x (6 / (0.01 x 2)); the radius equal to K0 is used.
      {0.5f, 3.0f, 0.01f, 0x10, -1.0f, 6.0f, 600.0f},
      // Below K0: the defaults 0.3, 12 and 4.
      {0.001f, 0.005f, 0.0f, 0x10, -0.6f, 24.0f, 6.0f},
  };
  for (const Case& k : cases) {
    put_words(kRecord + 36, {k.flags});
    put_words(kRecord + 52, {0x0C000001});
    put_floats(kRecord + 56, {k.accel, k.speed, k.radius});
    st32(kSelf + 1212, 0x11111111);
    st32(kSelf + 1216, 0x22222222);
    clear_calls();
    EXPECT_EQ(call_this(PathMoverObject_SetUp, kSelf), 0);
    EXPECT_EQ(call_log(), (std::vector<std::string>{"Model", "Mask"}));
    EXPECT_EQ(model->call(0).ecx, kScene);
    EXPECT_EQ(model->call(0).args[0], kRecord);
    EXPECT_EQ(ld32(kSelf + 1180), 0x0C000001u);
    EXPECT_EQ(ld32(kSelf + 1184), k.flags);
    EXPECT_FLOAT_EQ(ldf32(kSelf + 1204), k.want_accel);
    EXPECT_FLOAT_EQ(ldf32(kSelf + 1188), k.want_speed);
    EXPECT_FLOAT_EQ(ldf32(kSelf + 1192), k.want_speed);
    EXPECT_FLOAT_EQ(ldf32(kSelf + 1200), k.want_spin);
    EXPECT_EQ(ld32(kSelf + 1212), 0x11111111u);
    EXPECT_EQ(ld32(kSelf + 1216), 0x22222222u);
    EXPECT_EQ(ld32(kSelf + 1176), 0u);
  }
}

// v = speed x K1 is stored as a float at +1188 but stays on the x87 stack for the spin rate
// K2 x (v / (radius x K2)). With speed 8.19, K1 0.0166667, radius 0.7 and K2 6.2831855 the rate
// is 0x3E47AE2E at both control words, where the stored v would give 0x3E47AE2D at 0x037F.
// Worked out apart from the code with exact fractions, one rounding per x87 step.
TEST_F(PathMoverSetUpTest, SpinRateTakesTheSpeedFromTheX87Stack) {
  st32(kSelf + 16, kRecord);
  stf32(guest_data::Float_2F0A98, 0.0166667f);
  stf32(guest_data::FloatTwoPi, 6.2831855f);
  put_words(kRecord + 36, {0x10});
  put_words(kRecord + 52, {0x0C000001});
  put_floats(kRecord + 56, {0.5f, 8.19f, 0.7f});
  for (uint32_t cw : {0x037Fu, 0x007Fu}) {
    c.g_fpu_cw = cw;
    call_this(PathMoverObject_SetUp, kSelf);
    EXPECT_EQ(ld32(kSelf + 1188), 0x3E0BC6B9u) << std::hex << cw;
    EXPECT_EQ(ld32(kSelf + 1200), 0x3E47AE2Eu) << std::hex << cw;
  }
}

TEST_F(PathMoverSetUpTest, PathFollowerIsMadeForPathIdsOnly) {
  st32(kSelf + 16, kRecord);
  put_floats(kRecord + 56, {0.5f, 3.0f, 1.0f});
  st32(kRecord + 36, 0x10);
  put_object(kFollower, kFollowerVtable);
  st32(kFollowerVtable, kFn);
  st32(kFollowerVtable + 8, kFn + 8);
  st32(kFollower + 4, kRef);
  st32(kRef + 8, kAsset);
  st32(kAsset + 72, 5);
  put_floats(kEntry, {1.0f, 2.0f, 3.0f, 9.0f});
  put_floats(kScene + 216, {0.25f, 7.0f, 0.75f});
  st32(kScene + 228, 0x7FC00001);
  struct Case { uint32_t id; uint32_t init; bool made; };
  const Case cases[] = {
      {0x0B000005, 1, true}, {0x8B000005, 1, true}, {0x0B000005, 0, true},
      {0x0B000000, 1, false}, {0x0C000005, 1, false},
  };
  for (const Case& k : cases) {
    st32(kRecord + 52, k.id);
    st32(kFollower + 52, 3);
    auto& alloc = fake(guest_addr::MemAlloc, "MemAlloc").returns(kFollower);
    fake(guest_addr::PathFollower_Construct, "Construct");
    auto& init = fake(guest_addr::PathFollower_Init, "Init").pops(12).returns(k.init);
    auto& del = fake(kFn, "Delete").pops(4);
    fake(guest_addr::PathFollower_GetEntry, "Entry").pops(4).returns(kEntry);
    std::vector<float> pos, rot;
    fake(guest_addr::SceneObject_SetPosition, "Position").pops(4).does([&](GuestContext&, const FakeCall& q) {
      pos = floats_at(q.args[0], 4);
    });
    auto& measure = fake(kFn + 8, "Measure").pops(4).returns_st0(77.0);
    fake(guest_addr::PathFollower_GetSegmentVector, "Segment").pops(4).does([](GuestContext&, const FakeCall& q) {
      put_floats_static(q.args[0]);
    });
    auto& face = fake(guest_addr::SceneObject_SetVector216, "Face").pops(4).does([&](GuestContext&, const FakeCall& q) {
      rot = floats_at(q.args[0], 3);
      EXPECT_EQ(ld32(q.args[0] + 12), 0x7FC00001u);
    });
    run();
    EXPECT_EQ(alloc.count(), k.made ? 1u : 0u) << std::hex << k.id;
    if (!k.made) {
      EXPECT_EQ(ld32(kSelf + 1176), 0u);
      continue;
    }
    EXPECT_EQ(alloc.call(0).args[0], 60u);
    EXPECT_EQ(init.call(0).ecx, kFollower);
    EXPECT_EQ(init.call(0).args[0], k.id);
    EXPECT_EQ(init.call(0).args[1], 0u);
    EXPECT_EQ(init.call(0).args[2], 1u);
    if (k.init == 0) {
      EXPECT_EQ(ld32(kSelf + 1176), 0u);
      EXPECT_EQ(ld32(kSelf + 1184), 0x80000010u);
      ASSERT_EQ(del.count(), 1u);
      EXPECT_EQ(del.call(0).args[0], 1u);
      EXPECT_EQ(face.count(), 0u);
      continue;
    }
    EXPECT_EQ(ld32(kSelf + 1176), kFollower);
    EXPECT_EQ(pos, (std::vector<float>{1.0f, 2.0f, 3.0f, 0.0f}));
    EXPECT_EQ(measure.call(0).args[0], 4u);  // the last of five points
    EXPECT_EQ(ldf32(kSelf + 1208), 77.0f);
    EXPECT_EQ(ld32(kFollower + 52), 0u);
    ASSERT_EQ(rot.size(), 3u);
    EXPECT_EQ(rot[0], 0.25f);
    EXPECT_FLOAT_EQ(rot[1], static_cast<float>(std::atan2(-1.0, 1.0)));  // atan2(d.x, d.z)
    EXPECT_EQ(rot[2], 0.75f);
    EXPECT_EQ(call_log().back(), "Mask");
  }
}

TEST_F(PathMoverSetUpTest, UpdateSpinsWithoutFollowerElseFollows) {
  stf32(kSelf + 1200, 0.5f);
  put_floats(kScene + 216, {1.0f, 2.0f});
  st8(kScene + 126, 1);
  st32(kSelf + 1176, 0);
  auto& wrap = fake(guest_addr::WrapAngle, "Wrap").returns_st0(-1.5);
  EXPECT_EQ(call_this(PathMoverObject_Update, kSelf), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(wrap.call(0).arg_f32(0), 1.5f);
  EXPECT_EQ(ldf32(kScene + 216), -1.5f);
  EXPECT_EQ(ld8(kScene + 126), 0u);
  // With a follower: the speed profile unless fixed, then the path step.
  st32(kSelf + 1176, kFollower);
  fake(guest_addr::GameObject_SnapshotTransform, "Snapshot");
  fake(guest_addr::Object_ClearModelSlotA, "SlotA");
  fake(guest_addr::Object_ClearModelSlotB, "SlotB");
  fake(guest_addr::PathFollower_Advance, "Advance").pops(8);
  fake(guest_addr::PathFollower_AtEnd, "AtEnd").returns(1);
  fake(guest_addr::TimedObject_MoveAndCarry, "Move").returns(9);
  stf32(guest_data::FloatTwoPi, 2.0f);
  put_floats(kSelf + 1188, {0.0f, 7.0f, 1.0f});
  put_floats(kSelf + 1204, {1.0f, 100.0f, 0.0f, 1.0f});
  stf32(kFollower + 40, 50.0f);
  for (uint32_t flags : {0u, 0x10u}) {
    stf32(kSelf + 1188, 0.0f);
    st32(kSelf + 1184, flags);
    clear_calls();
    EXPECT_EQ(call_this(PathMoverObject_Update, kSelf), 0);
    EXPECT_EQ(c.g_eax, 2u);
    EXPECT_EQ(ldf32(kSelf + 1188), flags ? 0.0f : 7.0f);
    EXPECT_EQ(call_log().back(), "Move");
  }
}

}  // namespace path_mover_setup_test
