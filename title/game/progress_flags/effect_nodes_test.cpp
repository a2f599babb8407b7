/*
 * Runs the effect node functions and the particle item helpers against simulated guest memory,
 * with their engine callees replaced by fakes. The fixture fills in the float constants, the frame
 * counter and two vtables, and each test then writes the node, item and character fields it needs
 * at fixed addresses. Calls go through call_this, whose answer is compared with the argument bytes
 * the callee must remove, while AL, EAX and memory carry the results. Several tests go on from the
 * state an earlier step left, so the order of the steps within a test matters.
 */
#include "title/game/progress_flags/effect_items.h"

#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_float_classes_a.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_class_factories.h"
#include "title/symbols/game_float_objects.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_objects_3.h"
#include "title/symbols/game_progress_flags.h"

namespace effect_nodes_test {

// These are guest addresses, spaced far enough apart that the field offsets used below, up to
// +1816 on the character, never run from one object into the next.
constexpr uint32_t kNode = 0x500000;
constexpr uint32_t kOther = 0x510000;
constexpr uint32_t kItem = 0x520000;
constexpr uint32_t kChar = 0x530000;
constexpr uint32_t kCharScene = 0x531000;
constexpr uint32_t kVtable = 0x540000;
constexpr uint32_t kCharVtable = 0x541000;
constexpr uint32_t kSlot9 = 0x700000;
constexpr uint32_t kSlot122 = 0x700100;
constexpr uint32_t kOrigin = 0x550000;
constexpr uint32_t kMatrix = 0x551000;

// Holds the memory set-up common to the tests and the fake particle spawn that the emit functions
// end in.
class EffectNodesTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    // The code under test reads its constants from guest memory, so the worked numbers in the
    // tests hold only with these values. A test that needs another value overwrites it after
    // SetUp.
    stf32(guest_data::FloatZero, 0.0f);
    stf32(guest_data::FloatOne, 1.0f);
    stf32(guest_data::FloatHalf, 0.5f);
    stf32(guest_data::FloatHundred, 100.0f);
    stf32(guest_data::FloatHundredth, 0.01f);
    stf32(guest_data::FloatTenth, 0.1f);
    stf32(guest_data::FloatTen, 10.0f);
    stf32(guest_data::FloatTenThousandth, 0.0001f);
    stf32(guest_data::Float_318A4C, 1000.0f);
    stf32(guest_data::Float_30E270, 3.0f);
    stf32(guest_data::BaseOverFrameRate, 0.25f);
    stf32(guest_data::FloatFour, 4.0f);
    stf32(guest_data::PanRearSectorWidth, 1.0f);
    // The low two bits, 01, are what the tests compare with the low two bits of an item's word at
    // +148.
    st32(guest_data::SteppedFrameCount, 0x101);
    st32(kNode, kVtable);
    // Vtable entries are 4 bytes wide, so slot 9 lies at 9 x 4 = 36, and slot 122 of the character
    // below at 122 x 4 = 488.
    st32(kVtable + 36, kSlot9);
    st32(kChar, kCharVtable);
    st32(kChar + 4, kCharScene);
    st32(kCharVtable + 488, kSlot122);
    // The emit tests see this as the factor on the node's motion. EmitAtCharacterSetsALifetime
    // sets it to 1.
    stf32(kChar + 1816, 2.0f);
    // The fake reads spawn_item_ when it is called, not here, so a test can make the spawn fail
    // later by setting the member to 0.
    spawn_ = &fake(guest_addr::EffectInstance_SpawnParticleAtEntry, "SpawnParticleAtEntry").pops(8).does([this](GuestContext& g, const FakeCall&) {
      g.g_eax = spawn_item_;
    });
  }
  FakeGuestFunction* spawn_;
  uint32_t spawn_item_ = kItem;
  // Sphere centres are copied during the call, because the fake receives only a pointer and the
  // memory behind it need not keep its contents afterwards.
  std::vector<std::vector<float>> points_;
};

TEST_F(EffectNodesTest, SetupAndUpdateRememberThePosition) {
  // Init answers by its second argument, 7 for success and anything else for failure, so one fake
  // serves both Setup calls.
  auto& init = fake(guest_addr::EffectInstance_Init, "EffectInstance_Init").pops(8).does([](GuestContext& g, const FakeCall& k) {
    g.set_al(k.args[1] == 7 ? 1 : 0);
  });
  put_floats(kNode + 124, {1, 2, 3, 4});
  // The nines are a marker: they must survive the failed Setup and be replaced by the successful
  // one.
  put_floats(kNode + 620, {9, 9, 9, 9});
  EXPECT_EQ(call_this(EffectNode644_Setup, kNode, 0x1234u, 6u), 8);
  EXPECT_EQ(c.al(), 0u);
  EXPECT_EQ(floats_at(kNode + 620, 4), (std::vector<float>{9, 9, 9, 9}));
  EXPECT_EQ(call_this(EffectNode644_Setup, kNode, 0x1234u, 7u), 8);
  EXPECT_EQ(c.al(), 1u);
  // The fourth component comes out as 0 instead of 4, so only x, y and z are carried over.
  EXPECT_EQ(floats_at(kNode + 620, 4), (std::vector<float>{1, 2, 3, 0}));
  EXPECT_EQ(init.call(0).ecx, kNode);

  auto& slot9 = fake(kSlot9, "slot 9").pops(4);
  auto& tick = fake(guest_addr::EffectInstance_Tick, "EffectInstance_Tick").pops(4).returns(0x77);
  put_floats(kOther + 184, {5, 6, 7, 8});
  put_floats(kNode + 124, {1, 2, 3, 4});
  // Both words start out nonzero so that the zeros expected after the update prove that it resets
  // the tracked item and its age.
  st32(kNode + 636, kItem);
  st32(kNode + 640, 5);
  EXPECT_EQ(call_this(EffectNode644_Update, kNode, kOther), 4);
  EXPECT_EQ(c.al(), 0x77u);
  EXPECT_EQ(floats_at(kNode + 124, 4), (std::vector<float>{5, 6, 7, 0}));
  // The old position has to be saved before the new one is written. In the reverse order this
  // would read 5, 6, 7.
  EXPECT_EQ(floats_at(kNode + 620, 4), (std::vector<float>{1, 2, 3, 0}));
  EXPECT_EQ(ld32(kNode + 636), 0u);
  EXPECT_EQ(ld32(kNode + 640), 0u);
  EXPECT_EQ(slot9.call(0).args[0], kOther);
  EXPECT_EQ(tick.call(0).args[0], kOther);
  // A null node keeps the position.
  EXPECT_EQ(call_this(EffectNode644_Update, kNode, 0u), 4);
  // With a null argument the position stays, yet slot 9 and the tick are still called and receive
  // the 0.
  EXPECT_EQ(floats_at(kNode + 124, 4), (std::vector<float>{5, 6, 7, 0}));
  EXPECT_EQ(slot9.call(1).args[0], 0u);
  EXPECT_EQ(tick.call(1).args[0], 0u);
}

TEST_F(EffectNodesTest, EmissionsPassTheMotionOn) {
  put_floats(kNode + 124, {3, 4, 5, 1});
  put_floats(kNode + 620, {1, 1, 1, 0});  // d = (2, 3, 4, 1)
  // Without a character nothing is emitted.
  for (auto fn : {EffectNode644_EmitWhenTimed, EffectNode644_EmitWithMotion, EffectNode644_EmitAtCharacter}) {
    EXPECT_EQ(call_this(fn, kNode, kOrigin, kMatrix), 8);
    EXPECT_EQ(c.g_eax, 0u);
  }
  EXPECT_EQ(spawn_->count(), 0u);
  st32(guest_data::ActiveCharacter, kChar);
  // Timed: only after the node time passed 1.
  stf32(kNode + 364, 1.0f);
  // The node time must be strictly above 1, so exactly 1.0 emits nothing and 1.5 does.
  EXPECT_EQ(call_this(EffectNode644_EmitWhenTimed, kNode, kOrigin, kMatrix), 8);
  EXPECT_EQ(c.g_eax, 0u);
  stf32(kNode + 364, 1.5f);
  put_floats(kItem + 32, {1, 1, 1, 1});
  EXPECT_EQ(call_this(EffectNode644_EmitWhenTimed, kNode, kOrigin, kMatrix), 8);
  EXPECT_EQ(c.g_eax, kItem);
  // Each changed component is 1 + 2 x d: x = 1 + 2 x 2 = 5, z = 1 + 2 x 4 = 9, w = 1 + 2 x 1 = 3.
  // The y component keeps its 1 in the timed variant.
  EXPECT_EQ(floats_at(kItem + 32, 4), (std::vector<float>{5, 1, 9, 3}));
  EXPECT_EQ(ld32(kItem + 148), 0x101u);
  EXPECT_EQ(spawn_->call(0).args[0], kOrigin);
  EXPECT_EQ(spawn_->call(0).args[1], kMatrix);
  // With motion: x and z halved.
  put_floats(kItem + 32, {1, 1, 1, 1});
  EXPECT_EQ(call_this(EffectNode644_EmitWithMotion, kNode, kOrigin, kMatrix), 8);
  // Here y takes the full motion, 1 + 2 x 3 = 7, while x = 1 + 2 x 2 x 0.5 = 3 and z = 1 + 2 x 4 x
  // 0.5 = 5.
  EXPECT_EQ(floats_at(kItem + 32, 4), (std::vector<float>{3, 7, 5, 3}));
  // No item: nothing to change.
  spawn_item_ = 0;
  EXPECT_EQ(call_this(EffectNode644_EmitWithMotion, kNode, kOrigin, kMatrix), 8);
  EXPECT_EQ(c.g_eax, 0u);
}

TEST_F(EffectNodesTest, EmitAtCharacterSetsALifetime) {
  st32(guest_data::ActiveCharacter, kChar);
  stf32(kChar + 1816, 1.0f);
  // The fake fills the caller's buffer and answers its address in EAX. The offset (3, 0, 4) is
  // chosen for its whole-number length of 5.
  fake(guest_addr::Character_GetOffsetPosition, "GetOffsetPosition").pops(4).does([this](GuestContext& g, const FakeCall& k) {
    put_floats(k.args[0], {3, 0, 4, 0});
    g.g_eax = k.args[0];
  });
  // The 2.0 is answered on the x87 stack and is multiplied by the 3.0 that SetUp stored, which
  // gives the distance 6 used below.
  auto& tuning = fake(guest_addr::Character_GetTableFloat1848, "GetTuningFloat").pops(4).returns_st0(2.0);
  put_floats(kItem + 32, {0, 0, 0, 0});
  EXPECT_EQ(call_this(EffectNode644_EmitAtCharacter, kNode, kOrigin, kMatrix), 8);
  EXPECT_EQ(c.g_eax, kItem);
  EXPECT_EQ(tuning.call(0).args[0], 3u);
  // Speed 5, distance 3 x 2 = 6: 100 x 6 / 5 = 120, phase bits of the frame counter (1).
  EXPECT_EQ(ld32(kItem + 148), (120u << 2) | 1u);
}

TEST_F(EffectNodesTest, LifetimeFromSpeed) {
  struct Case {
    float vx, vz, distance;
    uint32_t n;
  };
  // The expected counts stay within 100 to 1000, and the rows reach both limits as well as values
  // between them.
  const Case cases[] = {{0, 0, 6, 1000},      // no speed: U x U limited to H
                        {3, 4, 6, 120},       // 100 x 6 / 5
                        {0, 2, 500, 500},     // distance above U: 100, then 10; 100 x 10 / 2
                        {200, 0, 0.01f, 100}, // 0.1 / 100 x 100 = 0.1: raised to U
                        {0, 0.5f, 9, 1000}};  // 100 x 9 / 0.5 = 1800: limited to H
  for (const Case& k : cases) {
    SCOPED_TRACE(k.distance);
    put_floats(kItem + 32, {k.vx, 0, k.vz, 0});
    // The upper 30 bits are all ones and the low two are 10, so the check shows that the old count
    // is replaced completely while the low bits survive.
    st32(kItem + 148, 0xFFFFFFFEu);
    EXPECT_EQ(call_this(EffectItem_SetLifetimeFromSpeed, 0u, kItem, k.distance), 8);
    EXPECT_EQ(c.g_eax, (k.n << 2) | 2u);
    EXPECT_EQ(ld32(kItem + 148), (k.n << 2) | 2u);
  }
}

// The lifetime 100 x distance / speed is truncated from the x87 stack, the speed's square root
// and the quotient kept: velocity (1.475, 0, 2.575) over 4.57 gives 153.99999... at 53 bits but
// 154 once the steps round to 24 bits. The countdown's 2 x 0.01 - 0.01 likewise stays on the stack:
// x 100 it is 0.99999997... (0) at 53 bits and 1 at 24. Worked out with exact fractions.
TEST_F(EffectNodesTest, LifetimeAndCountDownTruncateTheUnroundedValues) {
  stf32(guest_data::BaseOverFrameRate, 0.01f);
  struct Case {
    // In an x87 control word bits 8 and 9 select the precision: 0x037F has both set, 0x007F has
    // both clear, which means 24-bit results.
    uint16_t cw;
    uint32_t lifetime, left;
  } cases[] = {{0x037F, 153, 0}, {0x007F, 154, 1}};
  for (const Case& k : cases) {
    c.g_fpu_cw = k.cw;
    put_floats(kItem + 32, {1.475f, 0, 2.575f, 0});
    st32(kItem + 148, 2u);
    EXPECT_EQ(call_this(EffectItem_SetLifetimeFromSpeed, 0u, kItem, 4.57f), 8);
    EXPECT_EQ(ld32(kItem + 148), (k.lifetime << 2) | 2u) << k.cw;
    // The lifetime call has just overwritten the word, so a count of 2 is packed again before the
    // countdown.
    st32(kItem + 148, (2u << 2) | 2u);
    EXPECT_EQ(call_this(EffectItem_CountDown, 0u, kItem), 4);
    // AL is 1 in both rows, even where the stored count drops to 0: the answer follows the
    // remaining time, which is still slightly above zero, not the truncated count.
    EXPECT_EQ(c.al(), 1u);
    EXPECT_EQ(ld32(kItem + 148), (k.left << 2) | 2u) << k.cw;
  }
}

TEST_F(EffectNodesTest, CountDownAndTheStoppingCallbacks) {
  // 50 x 0.01 - 0.25: 0.01 is not exact in binary (0.0099999998), so 24.999999 truncates to 24.
  st32(kItem + 148, (50u << 2) | 2u);
  EXPECT_EQ(call_this(EffectItem_CountDown, 0u, kItem), 4);
  EXPECT_EQ(c.al(), 1u);
  EXPECT_EQ(ld32(kItem + 148), (24u << 2) | 2u);
  // 10 x 0.01 - 0.25 is negative, so the item has expired: AL is 0 and the word stays as it was.
  st32(kItem + 148, (10u << 2) | 1u);
  EXPECT_EQ(call_this(EffectItem_CountDown, 0u, kItem), 4);
  EXPECT_EQ(c.al(), 0u);
  EXPECT_EQ(ld32(kItem + 148), (10u << 2) | 1u);
  // The expired item stops, keeping its packed word; not without a character.
  put_floats(kItem + 32, {1, 2, 3, 4});
  EXPECT_EQ(call_this(EffectNode644_StopItemWhenExpired, kNode, kItem), 4);
  EXPECT_EQ(floats_at(kItem + 32, 4), (std::vector<float>{1, 2, 3, 4}));
  st32(guest_data::ActiveCharacter, kChar);
  EXPECT_EQ(call_this(EffectNode644_StopItemWhenExpired, kNode, kItem), 4);
  EXPECT_EQ(floats_at(kItem + 32, 4), (std::vector<float>{0, 0, 0, 0}));
  EXPECT_EQ(ld32(kItem + 148), (10u << 2) | 1u);
}

TEST_F(EffectNodesTest, NearObjectsStopsOnTheirFrames) {
  st32(guest_data::ActiveCharacter, kChar);
  auto& hit = fake(guest_addr::FlaggedObjects_HitWithSphere, "FlaggedObjects_HitWithSphere").does([this](GuestContext& g, const FakeCall& k) {
    // The second argument is the address of the sphere's centre; the first is the object mask and
    // the third the radius.
    points_.push_back(floats_at(k.args[1], 4));
    g.set_al(1);
  });
  // The position is read from +16 of whatever object ECX names, which for these calls is the item
  // itself.
  fake(guest_addr::ContactBody_GetPosition, "GetPosition").pops(4).does([](GuestContext& g, const FakeCall& k) {
    guest_copy(k.args[0], g.g_ecx + 16, 16);
    g.g_eax = k.args[0];
  });
  // Eight floats cover two vectors: the position at +16 and the velocity at +32, which a hit must
  // clear.
  put_floats(kItem + 16, {1, 2, 3, 4, 5, 5, 5, 5});
  st32(kItem + 148, (100u << 2) | 1u);  // XOR 0x101: low bits 0
  EXPECT_EQ(call_this(EffectNode644_StopItemNearObjectsA, kNode, kItem), 4);
  ASSERT_EQ(hit.count(), 1u);
  EXPECT_EQ(hit.call(0).args[0], 1u);
  EXPECT_EQ(hit.call(0).arg_f32(2), 0.5f);
  EXPECT_EQ(points_[0], (std::vector<float>{1, 2, 3, 4}));
  EXPECT_EQ(floats_at(kItem + 32, 4), (std::vector<float>{0, 0, 0, 0}));
  // Off-frame for A (bit 1 differs), on-frame for B (bit 0 equal).
  st32(kItem + 148, (100u << 2) | 3u);
  EXPECT_EQ(call_this(EffectNode644_StopItemNearObjectsA, kNode, kItem), 4);
  EXPECT_EQ(hit.count(), 1u);
  EXPECT_EQ(call_this(EffectNode644_StopItemNearObjectsB, kNode, kItem), 4);
  EXPECT_EQ(hit.count(), 2u);
  EXPECT_EQ(hit.call(1).args[0], 4u);
  // Tracking: the oldest item of age 1 or more.
  stf32(kItem + 4, 2.0f);
  // The item's age of 2.0 beats the recorded 1.5, so the item and its age replace what the node
  // held.
  stf32(kNode + 640, 1.5f);
  EXPECT_EQ(call_this(EffectNode644_TrackOldestItem, kNode, kItem), 4);
  EXPECT_EQ(hit.call(2).args[0], 2u);
  EXPECT_EQ(ld32(kNode + 636), kItem);
  EXPECT_EQ(ldf32(kNode + 640), 2.0f);
  stf32(kNode + 640, 0.0f);
  st32(kNode + 636, 0);
  // An age of 0.5 exceeds the recorded 0 but is below the minimum of 1, so nothing is tracked.
  stf32(kItem + 4, 0.5f);
  EXPECT_EQ(call_this(EffectNode644_TrackOldestItem, kNode, kItem), 4);
  EXPECT_EQ(ld32(kNode + 636), 0u);
}

TEST_F(EffectNodesTest, ItemCloseToTheCharacterHitsIt) {
  st32(guest_data::ActiveCharacter, kChar);
  // The call removes 56 bytes, that is 14 argument words.
  auto& slot = fake(kSlot122, "slot 122").pops(56);
  put_floats(kCharScene + 200, {1, 1, 1, 1});
  // Only y differs, by 1.5, so the squared distance is 2.25 and lies below the limit of 4.
  put_floats(kItem + 16, {1, 2.5f, 1, 0});
  EXPECT_EQ(call_this(EffectNode644_HitCharacterWithItem, kNode, kItem), 4);
  ASSERT_EQ(slot.count(), 1u);
  const FakeCall& k = slot.call(0);
  EXPECT_EQ(k.ecx, kChar);
  EXPECT_EQ(std::vector<uint32_t>(k.args, k.args + 3), (std::vector<uint32_t>{32, 0, 2}));
  EXPECT_EQ(k.arg_f32(3), 1.0f);
  EXPECT_EQ(k.arg_f32(7), 0.0f);  // d.x
  put_floats(kItem + 16, {1, 3, 1, 0});  // squared distance 4: not below
  EXPECT_EQ(call_this(EffectNode644_HitCharacterWithItem, kNode, kItem), 4);
  EXPECT_EQ(slot.count(), 1u);
}

// The squared distance is compared unrounded with 4: the offsets 0.56 and 1.92 (floats) give
// 4 - 1.6e-7 at 53 bits (a hit) and exactly 4 at 24 bits (none). Worked out with exact fractions.
TEST_F(EffectNodesTest, ItemHitSeesTheUnroundedDistance) {
  st32(guest_data::ActiveCharacter, kChar);
  auto& slot = fake(kSlot122, "slot 122").pops(56);
  put_floats(kCharScene + 200, {0, 0, 0, 0});
  // With the character at the origin the offsets are exactly these floats, so rounding can come
  // only from the squares and their sum.
  put_floats(kItem + 16, {-0.56f, 0, -1.92f, 0});
  struct Case {
    uint16_t cw;
    size_t hits;
  } cases[] = {{0x037F, 1}, {0x007F, 0}};
  for (const Case& k : cases) {
    c.g_fpu_cw = k.cw;
    // The fake's count runs on across the rows, so each row is judged by its increase.
    size_t before = slot.count();
    EXPECT_EQ(call_this(EffectNode644_HitCharacterWithItem, kNode, kItem), 4);
    EXPECT_EQ(slot.count() - before, k.hits) << k.cw;
  }
}

TEST_F(EffectNodesTest, SpawnAtTheTrackedItem) {
  uint32_t r = 0;
  // Capturing r by reference lets the test change the random answer between calls, and the loop
  // below uses r itself as its counter.
  fake(guest_addr::Random_Int, "Random_Int").does([&](GuestContext& g, const FakeCall&) { g.g_eax = r; });
  constexpr uint32_t kSpawned = 0x560000;
  auto& create = fake(guest_addr::CreateTypedObject, "CreateTypedObject").returns(kSpawned);
  // No item is tracked yet, so nothing may be created whatever the random number says.
  EXPECT_EQ(call_this(EffectNode644_SpawnAtTrackedItem, kNode, 5u), 4);
  EXPECT_EQ(create.count(), 0u);
  st32(kNode + 636, kItem);
  put_floats(kItem + 16, {1, 2, 3, 4});
  st32(kItem + 148, 7);  // phase 3: never
  for (r = 0; r < 3; ++r) EXPECT_EQ(call_this(EffectNode644_SpawnAtTrackedItem, kNode, 5u), 4);
  EXPECT_EQ(create.count(), 0u);
  st32(kItem + 148, 6);  // phase 2
  r = 5;
  EXPECT_EQ(call_this(EffectNode644_SpawnAtTrackedItem, kNode, 5u), 4);
  ASSERT_EQ(create.count(), 1u);
  // After the two leading words come the item's position 1, 2, 3, 4 as raw float bits, then two
  // zeros.
  EXPECT_EQ(std::vector<uint32_t>(create.call(0).args, create.call(0).args + 8),
            (std::vector<uint32_t>{0x01000040u, 0x04000167u, 0x3F800000u, 0x40000000u, 0x40400000u, 0x40800000u, 0, 0}));
  EXPECT_EQ(ld32(kSpawned + 552), 0x100u);
}

// The emit entry goes on in the instance's particle spawn with the caller's stack and answer;
// with nothing there it still removes the two argument words.
TEST_F(EffectNodesTest, TheEmitEntryGoesOnInTheParticleSpawn) {
  // This takes the place of the fixture's spawn fake at the same address, so the answer 0x44 can
  // come only from here.
  auto& spawn = fake(guest_addr::EffectInstance_SpawnParticleAtEntry, "Spawn").pops(8).returns(0x44);
  EXPECT_EQ(call_this(EffectNode644_EmitJump, kNode, 5u, 6u), 8);
  ASSERT_EQ(spawn.count(), 1u);
  EXPECT_EQ(spawn.call(0).ecx, kNode);
  // The spawn sees the test's own return address, which shows that it was entered by a jump and
  // that no further return address was pushed.
  EXPECT_EQ(spawn.call(0).ret, kTestReturn);
  EXPECT_EQ(spawn.call(0).args[1], 6u);
  EXPECT_EQ(c.g_eax, 0x44u);
  map(guest_addr::EffectInstance_SpawnParticleAtEntry, nullptr);
  EXPECT_EQ(call_this(EffectNode644_EmitJump, kNode, 5u, 6u), 8);
}

}  // namespace effect_nodes_test
