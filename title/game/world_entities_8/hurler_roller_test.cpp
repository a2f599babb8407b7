/*
 * Runs the roller's functions on a small guest memory image, with the engine calls replaced by
 * fakes that record their arguments. The fixture lays out one object, its scene object and a path
 * of two points, and writes the constants the arithmetic reads. The tests then follow the roller's
 * life: creation and setup, placing and aiming, flight with bounce and burst, and the ways it can
 * be ended. Results are read back from raw object offsets, so a change of layout has to be carried
 * over here.
 */
#include <gtest/gtest.h>

#include <numbers>

#include "title/game/world_entities_8/entity_test_support.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_2.h"
#include "title/symbols/game_scene_setters.h"
#include "title/symbols/game_world_entities_8.h"

namespace hurler_roller_test {

using namespace entity8_support;
constexpr uint32_t kBlock = 0x700000;
constexpr uint32_t kAsset = 0x7A0000;
// Placed apart from the asset header, so the entries are found only if the offset in the header is
// followed.
constexpr uint32_t kEntries = 0x7A0100;
constexpr uint32_t kCharacter = 0x7A1000;
constexpr uint32_t kCharScene = 0x7A2000;
constexpr uint32_t kCharVtable = 0x7A3000;
constexpr uint32_t kCharCode = 0x3F9000;
constexpr uint32_t kRecord = 0x7A4000;

// Shared ground for the tests: time step 1, so that velocities equal steps, and a path with points
// (3, 0, 4) and (6, 0, 8).
class HurlerRollerTest : public EntityTest {
 protected:
  void SetUp() override {
    EntityTest::SetUp();
    put_object(kObject, kVtable);
    st32(kObject + 4, kScene);
    stf32(guest_data::FloatOne, 1.0f);
    stf32(guest_data::FloatHalf, 0.5f);
    stf32(guest_data::FloatPi, std::numbers::pi_v<float>);
    stf32(guest_data::FloatTwoPi, 2.0f * std::numbers::pi_v<float>);
    stf32(guest_data::Float_3350F8, 0.5f);
    // Serves both as the share of the yaw difference turned per update and as the arrival radius.
    stf32(guest_data::Float_2F61A0, 0.5f);
    stf32(guest_data::FloatZero, 0.0f);
    stf32(guest_data::FloatThree, 3.0f);
    stf32(guest_data::BaseOverFrameRate, 1.0f);
    // Gravity at 1068 and speed at 1072 are written directly, so tests can place and aim without
    // running Setup.
    put_floats(kObject + 1068, {-0.005f, 0.3f});
    st32(kAsset + 72, 2);
    // The offset counts from the address of its own field, not from the start of the asset, hence
    // the subtraction.
    st32(kAsset + 76, kEntries - (kAsset + 76));
    put_floats(kEntries, {3.0f, 0.0f, 4.0f});
    // Entries are 40 bytes apart, of which the roller reads the first three floats.
    put_floats(kEntries + 40, {6.0f, 0.0f, 8.0f});
    // Knows a single path id; any other id gives 0, which stands for a path that is not there.
    fake(guest_addr::AssetManager_Find, "Find").pops(4).does([](GuestContext& g, const FakeCall& f) {
      g.g_eax = f.args[0] == 0x0B000009 ? kAsset : 0u;
    });
    // Hands the angle back unchanged, so expected headings are the plain sums, even above pi.
    fake(guest_addr::WrapAngle, "wrap").does([](GuestContext& g, const FakeCall& f) { g.fpush(f.arg_f32(0)); });
  }
};

TEST_F(HurlerRollerTest, CreatorAndSetup) {
  for (GuestFn fn : {HurlerRollerObject_Create, HurlerRollerObject_CreateEntry}) {
    // The filler makes the zero checks below mean something: a field the creator did not write
    // would read 0x5A.
    guest_fill(kBlock, 0x5A, 1300);
    auto& alloc = fake(guest_addr::MemAlloc, "MemAlloc").returns(kBlock);
    fake(guest_addr::GameObject_Construct, "GameObject_Construct");
    auto& block = fake(guest_addr::ObjectParamBlock_ctor, "ObjectParamBlock_ctor");
    call_std(fn);
    EXPECT_EQ(c.g_eax, kBlock);
    EXPECT_EQ(alloc.call(0).args[0], 1228u);
    EXPECT_EQ(block.call(0).ecx, kBlock + 1084);
    EXPECT_EQ(ld32(kBlock), guest_data::HurlerRollerObject_vtable);
    EXPECT_EQ(ld32(kBlock + 1020), 0u);
    EXPECT_EQ(ld8(kBlock + 1080), 0u);
    fake(guest_addr::MemAlloc, "MemAlloc").returns(0);
    call_std(fn);
    EXPECT_EQ(c.g_eax, 0u);
  }
  auto& attach = fake(guest_addr::GameObject_AttachModelResource, "Attach").pops(20);
  fake(guest_addr::SceneObject_SetGroupMask, "SetGroupMask").pops(8);
  fake(guest_addr::GameObject_SetFlags, "SetFlags").pops(4);
  auto& ensure = fake(guest_addr::GameObject_EnsureAttachment, "Ensure").pops(16);
  auto& params = slot_fake(83, "slot83").pops(4);
  // Clears the fixture's gravity and speed, so the values checked later can only come from Setup.
  put_floats(kObject + 1068, {0.0f, 0.0f});
  call_this(HurlerRollerObject_Setup, kObject);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(attach.call(0).args[0], 0x020000D8u);
  EXPECT_EQ(floats_at(kObject + 1068, 2), (std::vector<float>{-0.005f, 0.3f}));
  EXPECT_EQ(ensure.call(0).args[2], 0x0200005Fu);
  EXPECT_EQ(ensure.call(0).args[3], 0x0100000Du);
  EXPECT_EQ(params.call(0).args[0], kObject + 1084);
}

TEST_F(HurlerRollerTest, PlaceAimsTheFirstHop) {
  // Six argument words follow the object: the path, four for the point and one for the yaw. The
  // function has to pop all of them, 24 bytes.
  EXPECT_EQ(call_this(HurlerRollerObject_Place, kObject, 0x0B000009u, 0.0f, 0.0f, 0.0f, 1.0f, 0.25f), 24);
  EXPECT_EQ(ld32(kObject + 1020), 0x0B000009u);
  EXPECT_EQ(floats_at(kScene + 200, 4), (std::vector<float>{0.0f, 0.0f, 0.0f, 1.0f}));
  EXPECT_EQ(ldf32(kScene + 220), 0.25f);
  EXPECT_NEAR(ldf32(kObject + 1076), 0.3 * 0.5 * 2 * std::numbers::pi, 1e-6);
  EXPECT_EQ(ld32(kObject + 1024), 0u);
  EXPECT_EQ(floats_at(kObject + 1028, 4), (std::vector<float>{3.0f, 0.0f, 4.0f, 0.0f}));
  // Distance 5 at speed 0.3: t = 16.67; the arc rises 0.5 x 0.005 x t^2 = 0.694 and falls back.
  EXPECT_NEAR(ldf32(kObject + 1064), 5.0 / 0.3, 1e-4);
  EXPECT_NEAR(ldf32(kObject + 1048), 0.18, 1e-6);
  EXPECT_NEAR(ldf32(kObject + 1056), 0.24, 1e-6);
  EXPECT_NEAR(ldf32(kObject + 1052), 0.0025 * (5.0 / 0.3), 1e-6);  // 0.0025 t^2 / t
  EXPECT_EQ(ldf32(kObject + 1060), 1.0f);
  // atan2(0.18, 0.24) = 0.644, and with pi added 3.785.
  EXPECT_NEAR(ldf32(kObject + 1044), std::atan2(0.18, 0.24) + std::numbers::pi, 1e-6);
}

// Placed at (0.3, 0.2, 0.1) with the point (3.3, 1.7, 4.1), speed 0.37, the spin factor 0.7:
// spin = 0.37 x 0.7 x 2 pi, the flight time stored and its float taken for 1 / t and the drop,
// the velocity stored, the heading atan2(vx, vz) + pi. Expected bits with each step rounded once
// by the control word (atan2 of the C library), worked out apart with exact fractions.
TEST_F(HurlerRollerTest, PlaceAtBothPrecisions) {
  stf32(guest_data::Float_3350F8, 0.7f);
  put_floats(kObject + 1068, {-0.005f, 0.37f});
  put_floats(kEntries, {3.3f, 1.7f, 4.1f});
  const struct {
    // The x87 control word: 0x007F clears the precision bits, so each step rounds to 24 bits,
    // while 0x037F keeps the higher precision. Time, vx and vy then differ in the last bit.
    uint16_t cw;
    uint32_t t, vx, vy;
  } cases[] = {{0x037F, 0x41583759, 0x3E6353F9, 0x3E144234}, {0x007F, 0x4158375A, 0x3E6353F8, 0x3E144233}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.cw);
    c.g_fpu_cw = k.cw;
    call_this(HurlerRollerObject_Place, kObject, 0x0B000009u, 0.3f, 0.2f, 0.1f, 1.0f, 0.25f);
    // The spin, the z velocity and the heading come out the same in both modes, so they stand
    // outside the table.
    EXPECT_EQ(ld32(kObject + 1076), 0x3FD04CD8u);
    EXPECT_EQ(ld32(kObject + 1064), k.t);
    EXPECT_EQ(ld32(kObject + 1048), k.vx);
    EXPECT_EQ(ld32(kObject + 1052), k.vy);
    EXPECT_EQ(ld32(kObject + 1056), 0x3E978D50u);
    EXPECT_EQ(ld32(kObject + 1044), 0x40723EFAu);
  }
}

TEST_F(HurlerRollerTest, AimFailsPastTheEndOrWithoutThePath) {
  st32(kObject + 1020, 0x0B000009);
  st32(kObject + 1024, 1);
  // With two points, index 2 is the first one past the end. The current point must stay 1, while
  // an unknown path id further down must clear the path.
  EXPECT_EQ(call_this(HurlerRollerObject_AimAtPoint, kObject, 2u), 4);
  EXPECT_EQ(c.al(), 0);
  EXPECT_EQ(ld32(kObject + 1024), 1u);
  st32(kObject + 1020, 0x0B000077);
  call_this(HurlerRollerObject_AimAtPoint, kObject, 0u);
  EXPECT_EQ(c.al(), 0);
  EXPECT_EQ(ld32(kObject + 1020), 0u);
}

// One roller goes through three updates: in flight, arriving at point 0, then arriving at the last
// point. The faked distance decides the first two and the flight time the third.
TEST_F(HurlerRollerTest, UpdateMovesBouncesAndBurstsAtTheEnd) {
  st32(kObject + 1020, 0x0B000009);
  st32(kObject + 1024, 0);
  put_floats(kObject + 1028, {3.0f, 0.0f, 4.0f, 0.0f});
  put_floats(kObject + 1048, {0.5f, 0.25f, 0.5f, 1.0f});
  stf32(kObject + 1064, 5.0f);
  stf32(kObject + 1076, 0.25f);
  stf32(kScene + 216, 1.0f);
  fake(guest_addr::GameObject_ApplyCameraAxes, "Camera").pops(4);
  std::vector<float> step;
  // The step lives on the guest stack only during the call, so its floats are copied here. The
  // scene object itself is not moved.
  fake(guest_addr::SceneObject_Translate, "Translate").pops(4).does([&](GuestContext&, const FakeCall& f) {
    step = floats_at(f.args[0], 4);
  });
  // A distance of 1.0 lies outside the radius of 0.5, and 5 - 1 leaves flight time, so neither
  // arrival condition holds.
  auto& dist = fake(guest_addr::Distance3D, "Distance3D").returns_st0(1.0);
  auto& sound = fake(guest_addr::Sound_StartAtPoint, "Sound");
  auto& effect = fake(guest_addr::CreateTypedObject, "Effect");
  EXPECT_EQ(call_this(HurlerRollerObject_Update, kObject), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(step, (std::vector<float>{0.5f, 0.25f, 0.5f, 1.0f}));
  EXPECT_EQ(ldf32(kObject + 1052), 0.245f);
  EXPECT_EQ(ldf32(kObject + 1064), 4.0f);
  EXPECT_EQ(ldf32(kScene + 216), 0.75f);
  EXPECT_EQ(dist.call(0).args[1], kObject + 1028);
  EXPECT_EQ(sound.count(), 0u);
  // Arrival at point 0: aims at point 1 and bounces.
  dist.returns_st0(0.25);
  call_this(HurlerRollerObject_Update, kObject);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(ld32(kObject + 1024), 1u);
  ASSERT_EQ(sound.count(), 1u);
  EXPECT_EQ(sound.call(0).args[0], 0x1AF00290u);
  // Arrival at the last point (the flight time ran out): burst in the same update.
  stf32(kObject + 1064, 0.5f);
  dist.returns_st0(9.0);
  call_this(HurlerRollerObject_Update, kObject);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  ASSERT_EQ(sound.count(), 2u);
  // The second sound is already the burst: no bounce is played at the last point.
  EXPECT_EQ(sound.call(1).args[0], 0x1AF00634u);
  ASSERT_EQ(effect.count(), 1u);
  EXPECT_EQ(effect.call(0).args[1], 0x04000068u);
}

TEST_F(HurlerRollerTest, ContactStrikesTheCharacterAndEnds) {
  put_object(kCharacter, kCharVtable);
  st32(guest_data::ActiveCharacter, kCharacter);
  st32(guest_data::ActiveCharacterSceneObject, kCharScene);
  put_floats(kScene + 200, {0.0f, 0.0f, 0.0f, 1.0f});
  put_floats(kCharScene + 200, {0.0f, 0.0f, 2.0f, 1.0f});
  st32(kRecord + 60, 0);
  // Stands for the strike value that the roller asks of its own vtable before it hits the
  // character.
  slot_fake(32, "slot32").returns(0x11);
  std::vector<float> push;
  auto& hit = slot_fake(122, "hit", kCharVtable, kCharCode).pops(56).does([&](GuestContext& g, const FakeCall&) {
    // The four bytes skipped at the stack pointer are the return address. Words 3 to 6 of the
    // arguments are the position and words 7 to 10 the push. The 14 words together are the 56
    // bytes popped.
    for (int i = 0; i < 4; ++i) push.push_back(ldf32(g.g_esp + 4 + 4 * (7 + i)));
  });
  EXPECT_EQ(call_this(HurlerRollerObject_OnContact, kObject, kRecord), 4);
  EXPECT_EQ(c.g_eax, 1u);
  EXPECT_EQ(ld32(kRecord + 60), 2u);
  EXPECT_EQ(ld8(kObject + 1080), 1u);
  ASSERT_EQ(hit.count(), 1u);
  EXPECT_EQ(hit.call(0).args[0], 32u);
  // Compared with a tolerance because the float pi is not exact, so its sine is not quite 0; the
  // cosine still rounds to give exactly 4.
  EXPECT_NEAR(push[0], 1.0f, 1e-6);
  EXPECT_EQ(push[2], 4.0f);
  // Without a character only the end remains.
  st8(kObject + 1080, 0);
  // The character's scene object stays set, so the missing character alone must be enough to skip
  // the strike.
  st32(guest_data::ActiveCharacter, 0);
  call_this(HurlerRollerObject_OnContact, kObject, kRecord);
  EXPECT_EQ(hit.count(), 1u);
  EXPECT_EQ(ld8(kObject + 1080), 1u);
}

TEST_F(HurlerRollerTest, HitAndQuery) {
  // Kind 1 has bit 0 set and ends the roller; kind 2 has not and leaves the flag at 0. Both calls
  // return 1.
  for (uint8_t kinds : {1, 2}) {
    st8(kObject + 1080, 0);
    st8(kRecord + 64, kinds);
    EXPECT_EQ(call_this(HurlerRollerObject_OnHit, kObject, kRecord), 4);
    EXPECT_EQ(c.g_eax, 1u);
    EXPECT_EQ(ld8(kObject + 1080), kinds == 1 ? 1u : 0u);
  }
  call_this(HurlerRollerObject_MatchesQuery, 0u, 0x10001u);
  EXPECT_EQ(c.al(), 1);
  call_this(HurlerRollerObject_MatchesQuery, 0u, 0x00001u);
  EXPECT_EQ(c.al(), 0);
}

}  // namespace hurler_roller_test
