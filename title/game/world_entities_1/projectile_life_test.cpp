/*
 * Exercises the arc projectile from construction to the end of its flight: constructor and
 * allocation, the spawn call that makes one and links it, then growth, shrinking, fading and path
 * movement per update. The fixture loads the guest's float constants with chosen values and wires
 * a motion record and a model item to the scene object. The cases write object fields by raw
 * offset, run guest functions, and compare fields, eax and the log of faked calls. The integer
 * that call_this returns is the number of argument bytes the callee pops.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/world_entities_1/world_entity_fixture.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_float_classes_b.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/game_scene_setters.h"
#include "title/symbols/game_world_entities_1.h"

namespace projectile_life_test {

using world_entity_fixture::kEnt;
using world_entity_fixture::kScene;

// Raw guest memory the constructor is run on, so its contents before the call are whatever a case
// writes there.
constexpr uint32_t kBlock = 0x600000;
constexpr uint32_t kMotion = 0x580000;
constexpr uint32_t kModel = 0x581000;
constexpr uint32_t kPath = 0x582000;
constexpr uint32_t kMade = 0x590000;

// Update refuses to run while the word at scene + 328 is zero, so the fixture links a motion
// record before every case; RefusalsAtTheStart clears that link again to reach the refusal.
class ProjectileLifeTest : public world_entity_fixture::WorldEntityTest {
 protected:
  void SetUp() override {
    WorldEntityTest::SetUp();
    // Powers of two such as 0.5, 0.25 and 0.125 add up exactly in f32, which lets many checks
    // below use EXPECT_EQ instead of a tolerance.
    put_floats(guest_data::BaseOverFrameRate, {0.5f});
    put_floats(guest_data::Float_2FCE58, {1.0f});
    put_floats(guest_data::FloatTenThousandth, {0.0001f});
    // Set to 0.25 here, so with the frame factor of 0.5 one growing update adds 0.125 to the fade.
    put_floats(guest_data::FloatHundredth, {0.25f});
    put_floats(guest_data::Float_2F0AA4, {2.0f});
    put_floats(guest_data::FloatTwo, {2.0f});
    put_floats(guest_data::FloatOne, {1.0f});
    put_floats(guest_data::FloatHalf, {0.5f});
    put_floats(guest_data::Float_315CBC, {0.125f});
    st32(kScene + 328, kMotion);
    // The list head points at the node 4 bytes inside the model item, not at its start, while the
    // colour is checked from the item's start.
    st32(kScene + 316, kModel + 4);
    // The answer 2 is what Update hands back in eax when it finishes through this call.
    spawn_ = &fake(guest_addr::PathAnimatedObject_SpawnAtSelf, "End").returns(2);
  }
  FakeGuestFunction* spawn_ = nullptr;
};

TEST_F(ProjectileLifeTest, ConstructAndFactory) {
  // The bits of 100.0f, which must turn up at + 1024 as the countdown's last clock.
  st32(guest_data::GameClock, 0x42C80000u);
  // Nines mark the memory as dirty, so a zero afterwards proves that the constructor wrote it.
  put_words(kBlock + 1020, {9, 9, 9, 9, 9});
  put_words(kBlock + 1068, {9, 9, 9, 9, 9, 9});
  st32(kBlock + 956, 9);
  fake(guest_addr::GameObject_Construct, "Base");
  EXPECT_EQ(call_this(Entity322558_Construct, kBlock), 0);
  EXPECT_EQ(c.g_eax, kBlock);
  EXPECT_EQ(ld32(kBlock), guest_data::Entity322558_vtable);
  EXPECT_EQ(ld32(kBlock + 1020), 0u);
  EXPECT_EQ(ldf32(kBlock + 1024), 100.0f);
  // Still 9: the constructor leaves this word alone, and the set-up later stores 10.0 in it.
  EXPECT_EQ(ld32(kBlock + 1028), 9u);
  EXPECT_EQ(ld32(kBlock + 1032), 0u);
  EXPECT_EQ(ld32(kBlock + 956), 0u);
  for (uint32_t off : {1068u, 1072u, 1076u, 1080u, 1084u, 1088u}) EXPECT_EQ(ld32(kBlock + off), 0u);
  EXPECT_EQ(ld8(kBlock + 1092), 0u);
  auto& alloc = fake(guest_addr::MemAlloc, "MemAlloc").returns(kBlock);
  EXPECT_EQ(call_std(Entity322558_Create), 0);
  EXPECT_EQ(c.g_eax, kBlock);
  EXPECT_EQ(alloc.call(0).args[0], 1108u);
  // With no memory the factory must answer null and must not run the constructor on address 0.
  alloc.returns(0);
  EXPECT_EQ(call_std(Entity322558_New), 0);
  EXPECT_EQ(c.g_eax, 0u);
  // Called with a null object, which shows that the descriptor does not depend on the instance.
  EXPECT_EQ(call_this(Entity322558_GetTypeDescriptor, 0u), 0);
  EXPECT_EQ(c.g_eax, guest_data::Entity322558_TypeDescriptor);
}

TEST_F(ProjectileLifeTest, SpawnRaisesThePointForTheSetUpAndJoinsTheChain) {
  put_floats(kScene + 200, {1.0f, 2.0f, 3.0f, 1.0f});
  put_floats(kScene + 216, {0.0f, 0.5f, 0.0f, 0.0f});
  // Position and rotation arrive as addresses, so they are read inside the fake, while the call is
  // still running.
  auto& factory = fake(guest_addr::ObjectFactory_Create, "Factory").pops(20).does([this](GuestContext& g, const FakeCall& k) {
    EXPECT_EQ(floats_at(k.args[2], 4), (std::vector<float>{1.0f, 2.0f, 3.0f, 1.0f}));
    EXPECT_EQ(floats_at(k.args[3], 4), (std::vector<float>{0.0f, 0.5f, 0.0f, 0.0f}));
    g.g_eax = kMade;
  });
  auto& setup = fake(guest_addr::Entity322558_Setup, "Setup").pops(20);
  auto& link = fake(guest_addr::ListNode_InsertAfterIfUnlinked, "Link").pops(4);
  EXPECT_EQ(call_this(Entity322740_SpawnObject4100012D, kEnt, 4.0f, 5.0f, 6.0f, 7.0f), 16);
  EXPECT_EQ(c.g_eax, kMade);
  EXPECT_EQ(factory.call(0).ecx, guest_data::ObjectFactory);
  EXPECT_EQ(factory.call(0).args[0], 0x4100012Du);
  EXPECT_EQ(factory.call(0).args[1], 0x41000001u);
  EXPECT_EQ(factory.call(0).args[4], 0u);
  EXPECT_EQ(setup.call(0).ecx, kMade);
  EXPECT_EQ(setup.call(0).args[0], kEnt);
  EXPECT_EQ(setup.call(0).arg_f32(1), 4.0f);
  // The height goes in as 5.0 and reaches the set-up as 6.0; x and w pass through unchanged.
  EXPECT_EQ(setup.call(0).arg_f32(2), 6.0f);
  EXPECT_EQ(setup.call(0).arg_f32(4), 7.0f);
  EXPECT_EQ(link.call(0).ecx, kEnt + 884);
  EXPECT_EQ(link.call(0).args[0], kMade + 884);
  clear_calls();
  // A null answer from the factory must stop the spawn before the set-up and the link, both of
  // which would otherwise work on address 0.
  factory.does([](GuestContext& g, const FakeCall&) { g.g_eax = 0; });
  EXPECT_EQ(call_this(Entity322740_SpawnObject4100012D, kEnt, 4.0f, 5.0f, 6.0f, 7.0f), 16);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(call_log(), std::vector<std::string>{"Factory"});
}

TEST_F(ProjectileLifeTest, RefusalsAtTheStart) {
  st32(kScene + 328, 0);
  EXPECT_EQ(call_this(Entity322558_Update, kEnt), 0);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  st32(kScene + 328, kMotion);
  // The two state values leave early with different answers, 1 with all ones and 5 with 2. The
  // scale stays at 0.5 in both, so neither reaches the growth step.
  for (uint32_t life : {1u, 5u}) {
    st32(kEnt + 956, life);
    stf32(kEnt + 1100, 0.5f);
    EXPECT_EQ(call_this(Entity322558_Update, kEnt), 0);
    EXPECT_EQ(c.g_eax, life == 1 ? 0xFFFFFFFFu : 2u);
    EXPECT_EQ(ldf32(kEnt + 1100), 0.5f);
  }
  EXPECT_TRUE(call_log().empty());
}

// Each rate times the frame time stays on the x87 stack; the new scale and fade are stored. Expected
// bits from a model with exact fractions, each x87 step rounded to 53 or 24 bits as the control
// word says and each store rounded to f32.
TEST_F(ProjectileLifeTest, GrowthAddsTheKeptProducts) {
  put_floats(guest_data::BaseOverFrameRate, {0x1.73cf7ap-5f});
  put_floats(guest_data::Float_2F0AA4, {0x1.ca8fd6p+0f});
  put_floats(guest_data::FloatHundredth, {0x1.ab5862p-1f});
  struct Case {
    uint16_t cw;
    float scale, fade;
  };
  // The two control words give results one f32 step apart, such as 0x1.b98526p-2 and
  // 0x1.b98528p-2. EXPECT_FLOAT_EQ would accept either, hence the comparison of bits.
  for (const Case& k : {Case{0x037F, 0x1.b98526p-2f, 0x1.6da1bep-2f}, Case{0x007F, 0x1.b98528p-2f, 0x1.6da1c0p-2f}}) {
    SCOPED_TRACE(k.cw);
    c.g_fpu_cw = k.cw;
    stf32(kEnt + 1100, 0x1.6644e4p-2f);
    stf32(kEnt + 1096, 0x1.46d708p-2f);
    call_this(Entity322558_Update, kEnt);
    EXPECT_EQ(bits(ldf32(kEnt + 1100)), bits(k.scale));
    EXPECT_EQ(bits(ldf32(kEnt + 1096)), bits(k.fade));
  }
}

TEST_F(ProjectileLifeTest, GrowsUntilTwoThenShrinks) {
  // Growth 2.0 x 0.5 per update, fade 0.25 x 0.5.
  stf32(kEnt + 1100, 0.01f);
  // The first update gives scale 0.01 + 1.0 = 1.01 and fade 0.1 + 0.125 = 0.225.
  stf32(kEnt + 1096, 0.1f);
  EXPECT_EQ(call_this(Entity322558_Update, kEnt), 0);
  EXPECT_EQ(c.g_eax, 2u);  // no path: the end spawn answers
  EXPECT_FLOAT_EQ(ldf32(kEnt + 1100), 1.01f);
  EXPECT_FLOAT_EQ(ldf32(kEnt + 1096), 0.225f);
  EXPECT_EQ(ld8(kEnt + 1104), 0u);
  EXPECT_EQ(floats_at(kScene + 232, 4), (std::vector<float>{ldf32(kEnt + 1100), ldf32(kEnt + 1100), ldf32(kEnt + 1100), 0.0f}));
  EXPECT_EQ(floats_at(kModel + 76, 4), (std::vector<float>{1.0f, 1.0f, 1.0f, ldf32(kEnt + 1096)}));
  EXPECT_EQ(spawn_->call(0).ecx, kEnt);
  // 1.01 + 1.0 would be 2.01, so the scale is held at 2.0 and the byte at + 1104 switches later
  // updates to shrinking.
  call_this(Entity322558_Update, kEnt);
  EXPECT_EQ(ldf32(kEnt + 1100), 2.0f);
  EXPECT_EQ(ld8(kEnt + 1104), 1u);
  // Shrinking takes 0.5 per update, half the growth step: 2.0 becomes 1.5.
  call_this(Entity322558_Update, kEnt);
  EXPECT_EQ(ldf32(kEnt + 1100), 1.5f);
  // Both values are now smaller than one step down, so this update has to hit the lower limits.
  stf32(kEnt + 1100, 0.3f);
  stf32(kEnt + 1096, 0.1f);
  call_this(Entity322558_Update, kEnt);
  // The bits of 0.0001f: the scale stops just above zero, whereas the fade goes to exactly 0.
  EXPECT_EQ(ld32(kEnt + 1100), 0x38D1B717u);
  EXPECT_EQ(ldf32(kEnt + 1096), 0.0f);
}

TEST_F(ProjectileLifeTest, MovesAlongThePathAndSpins) {
  st32(kEnt + 1084, kPath);
  stf32(kEnt + 1100, 0.5f);
  stf32(kScene + 224, 1.0f);
  // The fake puts the new point at + 12 of the path record, as the advance would, before the scene
  // object is moved.
  auto& adv = fake(guest_addr::PathRecordD_Advance, "Advance").pops(8).does([this](GuestContext&, const FakeCall& k) {
    put_floats(k.ecx + 12, {7.0f, 8.0f, 9.0f, 1.0f});
  });
  auto& setpos = fake(guest_addr::SceneObject_SetPosition, "SetPos").pops(4);
  EXPECT_EQ(call_this(Entity322558_Update, kEnt), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Advance", "SetPos"}));
  EXPECT_EQ(adv.call(0).arg_f32(0), 0.25f);
  EXPECT_EQ(adv.call(0).args[1], 1u);
  EXPECT_EQ(setpos.call(0).ecx, kScene);
  // One update turns the angle at scene + 224 down by 0.125, from 1.0 to 0.875.
  EXPECT_EQ(ldf32(kScene + 224), 0.875f);
  // With this byte of the path record set, the same update still runs but finishes with the end
  // spawn.
  st8(kPath + 62, 1);
  call_this(Entity322558_Update, kEnt);
  EXPECT_EQ(call_log().back(), "End");
  clear_calls();
  // A non-zero value at motion + 228 ends the flight at once: the path is not advanced and the
  // position is not set again.
  stf32(kMotion + 228, 0.5f);
  call_this(Entity322558_Update, kEnt);
  EXPECT_EQ(call_log(), std::vector<std::string>{"End"});
}

}  // namespace projectile_life_test
