/*
 * Covers the world entity's respawn, its random target point, the switch to state 4 and the marker
 * attachment. Respawn cases check the call order and that a refusal leaves the flags untouched.
 * The point-picking cases replace the random source with fixed draws, so yaw, height and distance
 * can be worked out by hand. The marker cases drive the choice between the slot's answer and the
 * owned object through a table of expected call logs.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/world_entities_1/world_entity_fixture.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_object_properties.h"
#include "title/symbols/game_world_entities_1.h"

namespace respawn_test {

using world_entity_fixture::kEnt;
using world_entity_fixture::kScene;

constexpr uint32_t kWander = 0x580000;
constexpr uint32_t kOwned = 0x590000;
constexpr uint32_t kOwnedVt = 0x591000;
constexpr uint32_t kOwnedQuery = 0x592000;
constexpr uint32_t kRecord = 0x593000;

// Adds nothing to the shared fixture; it gives these cases a suite name of their own.
class RespawnTest : public world_entity_fixture::WorldEntityTest {};

TEST_F(RespawnTest, RespawnInOrder) {
  slot(41).returns(2);
  auto& mask = fake(guest_addr::SceneObject_SetGroupMask, "Mask").pops(8);
  auto& flag = fake(guest_addr::RegisteredObject_SetFlag4, "Flag4");
  auto& enter = fake(guest_addr::WorldEntity_EnterState0, "Enter0");
  // The fake leaves 3.5 on the x87 stack, like a slot that returns a float, and checks the stride
  // during the call because its order against the clearing matters.
  auto& s35 = slot(35).returns_st0(3.5).does([](GuestContext&, const FakeCall&) {
    EXPECT_EQ(ld32(kEnt + 1188), 0u);  // cleared before the slot
  });
  // Sets four flag bytes with one word, so a single zero check at the end covers all of them.
  put_words(kEnt + 1236, {0x01010101u});
  stf32(kEnt + 1188, 2.0f);
  // Respawn discards the slot's float; if it did not, each respawn would leave one more entry on
  // the x87 stack.
  uint32_t depth = c.g_fpu_top;
  EXPECT_EQ(call_this(WorldEntity_Respawn, kEnt), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(c.g_fpu_top, depth);  // the slot's result is popped
  EXPECT_EQ(call_log(), (std::vector<std::string>{"slot41", "Mask", "Flag4", "Enter0", "slot35"}));
  EXPECT_EQ(mask.call(0).ecx, kScene);
  EXPECT_EQ(mask.call(0).args[0], guest_data::AssetManager);
  EXPECT_EQ(mask.call(0).args[1], 1u);
  EXPECT_EQ(flag.call(0).ecx, kEnt);
  EXPECT_EQ(enter.call(0).ecx, kEnt);
  EXPECT_EQ(s35.call(0).ecx, kEnt);
  EXPECT_EQ(ld32(kEnt + 1236), 0u);
}

// The two refusals differ in how far they get: without a scene object nothing is called, otherwise
// slot 41 is asked first.
TEST_F(RespawnTest, RefusedWithoutSceneObjectOrWhenSlot41Refuses) {
  put_words(kEnt + 1236, {0x01010101u});
  st32(kEnt + 4, 0);
  EXPECT_EQ(call_this(WorldEntity_Respawn, kEnt), 0);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  EXPECT_TRUE(call_log().empty());
  st32(kEnt + 4, kScene);
  slot(41).returns(0xFFFFFFFFu);
  EXPECT_EQ(call_this(WorldEntity_Respawn, kEnt), 0);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  EXPECT_EQ(call_log(), std::vector<std::string>{"slot41"});
  // The flags keep their ones, since they are cleared only after slot 41 has agreed.
  EXPECT_EQ(ld32(kEnt + 1236), 0x01010101u);
}

// Fixes the wander record at centre (10, 5, 20), distance 2 to 6 and height range 4, with a yaw
// step of 0.5 and 24-bit x87 rounding.
class PickPointTest : public world_entity_fixture::WorldEntityTest {
 protected:
  void SetUp() override {
    WorldEntityTest::SetUp();
    c.g_fpu_cw = 0x007F;
    put_floats(guest_data::Float_306C70, {0.5f});
    st32(kEnt + 1228, kWander);
    put_floats(kWander + 16, {10.0f, 5.0f, 20.0f});
    put_floats(kWander + 40, {2.0f, 6.0f, 4.0f});
    stf32(kEnt + 692, 1.0f);
    // The fourth component of the target point, which the function must leave alone.
    stf32(kEnt + 752, 7.0f);
  }
  // The first float draw, 0.25, belongs to the height and the next, 0.5, to the distance. Swapped
  // draws would show up as height 7 and distance 3 instead of 6 and 4.
  void draws(uint32_t n) {
    int_ = &fake(guest_addr::Random_Int, "Int").returns(n);
    float_ = &fake(guest_addr::Random_Float, "Float").does([this](GuestContext& g, const FakeCall&) {
      g.fpush(float_->count() == 1 ? 0.25 : 0.5);
    });
  }
  FakeGuestFunction* int_ = nullptr;
  FakeGuestFunction* float_ = nullptr;
};

// The last input checks the unsigned remainder: 4294967285 leaves 5, so the yaw drops to 0.5. Read
// as signed it would be -11 with remainder -1, which is below two and would wrongly raise the yaw.
TEST_F(PickPointTest, RemainderBelowTwoRaisesTheYaw) {
  // yaw 1.5; height 5 + 0.25 x 4 = 6; distance 2 + 0.5 x 4 = 4; x = 10 - 4 sin 1.5, z = 20 - 4 cos 1.5.
  for (uint32_t n : {0u, 11u, 0xFFFFFFF5u}) {  // 0xFFFFFFF5 = 4294967285: remainder 5 when unsigned
    SCOPED_TRACE(n);
    // The function updates the yaw in place, so each round has to start again from 1.0.
    stf32(kEnt + 692, 1.0f);
    clear_calls();
    draws(n);
    EXPECT_EQ(call_this(WorldEntity_PickRandomTargetPoint, kEnt), 0);
    EXPECT_EQ(int_->call(0).ecx, guest_data::GameRandomSeed);
    EXPECT_EQ(float_->call(1).ecx, guest_data::GameRandomSeed);
    if (n == 0xFFFFFFF5u) {
      EXPECT_EQ(ldf32(kEnt + 692), 0.5f);
      // From yaw 0.5 and distance 4: x = 10 - 4 sin 0.5 and z = 20 - 4 cos 0.5.
      EXPECT_FLOAT_EQ(ldf32(kEnt + 740), 8.082298f);
      EXPECT_FLOAT_EQ(ldf32(kEnt + 748), 16.48967f);
    } else {
      EXPECT_EQ(ldf32(kEnt + 692), 1.5f);
      EXPECT_FLOAT_EQ(ldf32(kEnt + 740), 6.0100203f);
      EXPECT_FLOAT_EQ(ldf32(kEnt + 748), 19.71705f);
    }
    EXPECT_EQ(ldf32(kEnt + 744), 6.0f);
    EXPECT_EQ(ldf32(kEnt + 752), 7.0f);
  }
}

TEST_F(PickPointTest, EqualDistancesGiveThatDistance) {
  // A span of zero makes the random draw irrelevant, as 3 + 0.5 x 0 = 3.
  put_floats(kWander + 40, {3.0f, 3.0f});
  stf32(kEnt + 692, 0.0f);
  draws(5);  // lowers the yaw to -0.5
  call_this(WorldEntity_PickRandomTargetPoint, kEnt);
  float dx = ldf32(kEnt + 740) - 10.0f, dz = ldf32(kEnt + 748) - 20.0f;
  // The squared distance from the centre must be 3 x 3 = 9 whatever the yaw; the tolerance absorbs
  // the f32 rounding of x and z.
  EXPECT_NEAR(dx * dx + dz * dz, 9.0f, 1e-4f);
  EXPECT_EQ(ldf32(kEnt + 692), -0.5f);
}

TEST_F(PickPointTest, EnterState4SendsOff) {
  draws(3);
  // Little-endian, so this word puts a 1 in the byte at + 1237 and zeros in its three neighbours.
  put_words(kEnt + 1236, {0x00000100u});  // selected
  st32(kEnt + 956, 6);
  EXPECT_EQ(call_this(WorldEntity_EnterState4, kEnt), 0);
  EXPECT_EQ(ld8(kEnt + 1237), 0u);
  EXPECT_EQ(ld8(kEnt + 1238), 1u);
  EXPECT_EQ(ld32(kEnt + 956), 4u);
  // One integer draw shows that a target point was picked on the way into the state.
  EXPECT_EQ(int_->count(), 1u);
}

TEST_F(RespawnTest, MarkerAttachment) {
  st32(kEnt + 1020, kOwned);
  // The owned object's slot 1 is the word at + 4 of its table, and the record it answers also
  // carries the parameter at + 4.
  st32(kOwned, kOwnedVt);
  st32(kOwnedVt + 4, kOwnedQuery);
  st32(kRecord + 4, 0x4242);
  struct Case {
    uint8_t slot_answer;
    uint32_t use_owned;
    std::vector<std::string> log;
    uint32_t options, param;
  };
  // A non-zero slot answer wins even when the owned object is allowed. The value 0x100 has a zero
  // low byte, so it counts as false and nothing is attached.
  for (const Case& k : {Case{1, 1, {"Slot", "Ensure"}, 4, 0}, Case{0, 1, {"Slot", "Query", "Ensure"}, 0x14, 0x4242},
                        Case{0, 0x100, {"Slot"}, 0, 0}}) {
    clear_calls();
    // The upper bytes are filled with junk because just the low byte of eax decides; testing the
    // whole register would take every case for a yes.
    auto& sel = fake(guest_addr::GameObject_SetSlotFromFlag, "Slot").pops(4).returns(0xABCDEF00u | k.slot_answer);
    auto& query = fake(kOwnedQuery, "Query").pops(8).returns(kRecord);
    auto& ensure = fake(guest_addr::GameObject_EnsureAttachment, "Ensure").pops(16);
    EXPECT_EQ(call_this(WorldEntity_EnsureMarkerAttachment, kEnt, 0x800u, k.use_owned), 8);
    EXPECT_EQ(call_log(), k.log);
    EXPECT_EQ(sel.call(0).args[0], 0x800u);
    // The guards skip the argument checks where no call is expected; the log comparison above has
    // already fixed which calls took place.
    if (query.count() == 1) {
      EXPECT_EQ(query.call(0).ecx, kOwned);
      EXPECT_EQ(query.call(0).args[1], 0u);
    }
    if (ensure.count() == 1) {
      EXPECT_EQ(ensure.call(0).ecx, kEnt);
      EXPECT_EQ(ensure.call(0).args[0], k.options);
      EXPECT_EQ(ensure.call(0).args[1], k.param);
      EXPECT_EQ(ensure.call(0).args[2], 0x0200005Fu);
      EXPECT_EQ(ensure.call(0).args[3], 0x0100000Du);
    }
  }
}

// The flag asks for the owned object but there is none, so the function must return without a
// virtual call on null and without an attachment, still popping its 8 bytes.
TEST_F(RespawnTest, MarkerWithoutOwnedObjectDoesNothing) {
  st32(kEnt + 1020, 0);
  fake(guest_addr::GameObject_SetSlotFromFlag, "Slot").pops(4).returns(0);
  fake(guest_addr::GameObject_EnsureAttachment, "Ensure").pops(16);
  EXPECT_EQ(call_this(WorldEntity_EnsureMarkerAttachment, kEnt, 0x300u, 1u), 8);
  EXPECT_EQ(call_log(), std::vector<std::string>{"Slot"});
}

}  // namespace respawn_test
