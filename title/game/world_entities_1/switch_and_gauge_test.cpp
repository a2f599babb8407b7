/*
 * Exercises the triggered switch and the level gauge through construction, setup, interaction and
 * update, with the engine calls replaced by fakes. State is planted at raw byte offsets rather
 * than through the layout constants, so a moved field makes these tests fail. The shared setup
 * fakes the parameter list and package calls, and the named call log then shows both the order of
 * the calls and their absence. Most tests plant the fields that a constructor would have filled,
 * since they start from the fixture's entity without constructing it.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/world_entities_1/world_entity_fixture.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_large_routine_driver.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_world_entities_1.h"

namespace switch_and_gauge_test {

using world_entity_fixture::kEnt;
using world_entity_fixture::kScene;

constexpr uint32_t kBlock = 0x600000;
constexpr uint32_t kNode = 0x580000;
constexpr uint32_t kRec = 0x581000;
constexpr uint32_t kList = 0x582000;
constexpr uint32_t kSpawned = 0x583000;

class SwitchAndGaugeTest : public world_entity_fixture::WorldEntityTest {
 protected:
  void SetUp() override {
    WorldEntityTest::SetUp();
    put_floats(guest_data::FloatOne, {1.0f});
    // These three values fix the pulse range: the ceiling is 0.5, and a restart lands at 0.125
    // plus up to 0.25 times the random draw.
    put_floats(guest_data::Float_2F3018, {0.5f});
    put_floats(guest_data::RandomRateSpanB, {0.25f});
    put_floats(guest_data::Float_30E270, {0.125f});
    list_ = &fake(guest_addr::SmallRecord28_Create, "List").pops(4).returns(kList);
    append_ = &fake(guest_addr::PairArray_Append, "Append").pops(8);
    fake(guest_addr::SmallRecord28_dtor, "ListDtor");
    fake(guest_addr::MemFree, "Free");
    pkg_ = &fake(guest_addr::PackageObject_SetState128ById, "Package");
  }
  FakeGuestFunction *list_ = nullptr, *append_ = nullptr, *pkg_ = nullptr;
};

TEST_F(SwitchAndGaugeTest, SwitchConstructionAndFactory) {
  fake(guest_addr::GameObject_Construct, "Base");
  // The faked base constructor writes nothing, so this bit stands for state left by the base and
  // must still be there after arming: 0x10 | 0x2 = 0x12.
  st32(kBlock + 956, 0x10);
  EXPECT_EQ(call_this(Entity322A70_Construct, kBlock), 0);
  EXPECT_EQ(c.g_eax, kBlock);
  EXPECT_EQ(ld32(kBlock), guest_data::Entity322A70_vtable);
  EXPECT_EQ(ld32(kBlock + 956), 0x12u);
  EXPECT_EQ(ld32(kBlock + 1020), 0xFFFFFFFFu);
  EXPECT_EQ(ld32(kBlock + 1024), 0x0200022Fu);
  EXPECT_EQ(ld32(kBlock + 1028), 0x0200022Eu);
  EXPECT_EQ(ldf32(kBlock + 1044), 0.005f);
  EXPECT_EQ(ldf32(kBlock + 1048), 0.005f);
  // Create is run through its whole chain here, allocating and then constructing again on the same
  // block.
  auto& alloc = fake(guest_addr::MemAlloc, "MemAlloc").returns(kBlock);
  EXPECT_EQ(call_std(Entity322A70_Create), 0);
  EXPECT_EQ(alloc.call(0).args[0], 1056u);
  EXPECT_EQ(c.g_eax, kBlock);
  EXPECT_EQ(call_this(Entity322A70_GetTypeDescriptor, 0u), 0);
  EXPECT_EQ(c.g_eax, guest_data::Entity322A70_TypeDescriptor);
}

TEST_F(SwitchAndGaugeTest, SwitchDestructorDestroysTheSpawnedObject) {
  auto& destroy = fake(guest_addr::RegisteredObject_Destroy, "Destroy");
  fake(guest_addr::GameObject_Destruct, "Base");
  // The first lambda plants a spawned object and hands over the entity to destroy; the second
  // checks that the pointer has been cleared.
  expect_deleting_dtor(Entity322A70_DeletingDestruct, guest_addr::MemFree, [&]() {
    st32(kEnt + 1032, kSpawned);
    return kEnt;
  }, [&](uint32_t self, uint32_t) { EXPECT_EQ(ld32(self + 1032), 0u); });
  EXPECT_EQ(destroy.call(0).ecx, kSpawned);
}

TEST_F(SwitchAndGaugeTest, SwitchSetupReadsTheNode) {
  st32(kEnt + 16, kNode);
  // One zero and one nonzero rate cover both outcomes: the rise keeps 0.005 and the fall becomes
  // 0.02.
  put_floats(kNode + 52, {0.0f, 0.02f});
  // The words at 68, 72 and 76 are package A, package B and the spawn parameter. Zero for A must
  // leave the planted default alone.
  put_words(kNode + 68, {0, 0x02000300, 7});
  st32(kEnt + 1024, 0x0200022F);
  st32(kEnt + 1028, 0x0200022E);
  stf32(kEnt + 1044, 0.005f);
  fake(guest_addr::ResourceNode_FindTypeRecord, "Type").returns(0x1234);
  auto& mask = fake(guest_addr::SceneObject_SetGroupMask, "Mask").pops(8);
  auto& flags = fake(guest_addr::GameObject_SetFlags, "Flags").pops(4);
  EXPECT_EQ(call_this(Entity322A70_Setup, kEnt), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(ld32(kEnt + 1036), 0x1234u);
  EXPECT_EQ(ldf32(kEnt + 1044), 0.005f);
  EXPECT_EQ(ldf32(kEnt + 1048), 0.02f);
  EXPECT_EQ(ld32(kEnt + 1024), 0x0200022Fu);
  EXPECT_EQ(ld32(kEnt + 1028), 0x02000300u);
  EXPECT_EQ(ld32(kEnt + 1020), 7u);
  EXPECT_EQ(mask.call(0).args[1], 1u);
  EXPECT_EQ(flags.call(0).args[0], 1u);
  // The order matters as well as the states: A is set to 1 first, then B, already carrying the id
  // from the node, to 0.
  EXPECT_EQ(pkg_->call(0).args[0], 0x0200022Fu);
  EXPECT_EQ(pkg_->call(0).args[1], 1u);
  EXPECT_EQ(pkg_->call(1).args[0], 0x02000300u);
  EXPECT_EQ(pkg_->call(1).args[1], 0u);
}

TEST_F(SwitchAndGaugeTest, SwitchFiresOnceOnAQualifyingInteraction) {
  auto& spawn = fake(guest_addr::SpawnTypedObjectAtObjectInPackage, "Spawn").returns(kSpawned);
  auto& notify = fake(guest_addr::ListenerRegistry_NotifySlot, "Notify").pops(12);
  // Armed and not triggered, the state the constructor leaves apart from base bits.
  st32(kEnt + 956, 2);
  put_words(kEnt + 1020, {7, 0xA, 0xB});
  st32(kEnt + 1036, 0x1234);
  st32(kRec + 64, 0x100);  // bit 0 clear: nothing
  EXPECT_EQ(call_this(Entity322A70_OnInteraction, kEnt, kRec), 4);
  EXPECT_EQ(c.g_eax, 1u);
  EXPECT_TRUE(call_log().empty());
  st32(kRec + 64, 0x101);
  call_this(Entity322A70_OnInteraction, kEnt, kRec);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Spawn", "Notify", "Package", "Package"}));
  EXPECT_EQ(spawn.call(0).args[0], 0x1234u);
  EXPECT_EQ(spawn.call(0).args[1], 7u);
  EXPECT_EQ(spawn.call(0).args[2], kScene);
  EXPECT_EQ(ld32(kEnt + 1032), kSpawned);
  // The armed bit 2 is gone and the triggered bit 1 has taken its place.
  EXPECT_EQ(ld32(kEnt + 956), 1u);
  EXPECT_EQ(notify.call(0).args[0], kEnt);
  EXPECT_EQ(notify.call(0).args[1], 1u);
  EXPECT_EQ(notify.call(0).args[2], 1u);
  EXPECT_EQ(pkg_->call(0).args[1], 0u);
  EXPECT_EQ(pkg_->call(1).args[1], 1u);
  clear_calls();
  // The record still qualifies, so only the cleared armed bit can stop a second firing.
  call_this(Entity322A70_OnInteraction, kEnt, kRec);
  EXPECT_TRUE(call_log().empty());
}

TEST_F(SwitchAndGaugeTest, SwitchPulse) {
  auto& attach = fake(guest_addr::ListenerRegistry_NotifyAttachment, "Attach").pops(16);
  fake(guest_addr::Random_Float, "Random").returns_st0(0.5);
  // Without the triggered bit the pulse falls: 0.003 - 0.005 is below zero and is stored as
  // exactly 0.
  st32(kEnt + 956, 2);
  stf32(kEnt + 1040, 0.003f);
  stf32(kEnt + 1048, 0.005f);
  EXPECT_EQ(call_this(Entity322A70_Update, kEnt), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(ldf32(kEnt + 1040), 0.0f);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"List", "Append", "Attach", "ListDtor", "Free"}));
  // The appended value is the bit pattern of the pulse, and 0.0f is the word 0.
  EXPECT_EQ(append_->call(0).args[0], 0u);
  EXPECT_EQ(append_->call(0).args[1], 0x48000003u);
  EXPECT_EQ(attach.call(0).args[0], kEnt);
  EXPECT_EQ(attach.call(0).args[1], kList);
  EXPECT_EQ(attach.call(0).args[2], 0u);
  EXPECT_EQ(attach.call(0).args[3], 0xFFFFFFFFu);
  // Now triggered, with a rise of 0.25: the first update reaches 0.5, and the second reaches 0.75,
  // passes the ceiling and restarts.
  st32(kEnt + 956, 1);
  stf32(kEnt + 1044, 0.25f);
  stf32(kEnt + 1040, 0.25f);
  call_this(Entity322A70_Update, kEnt);
  EXPECT_EQ(ldf32(kEnt + 1040), 0.5f);  // equal to the ceiling: kept
  call_this(Entity322A70_Update, kEnt);
  EXPECT_EQ(ldf32(kEnt + 1040), 0.25f);  // 0.125 + 0.25 x 0.5
  // A null list must end the send at once, with no append, notification or release in the log.
  list_->returns(0);
  clear_calls();
  call_this(Entity322A70_Update, kEnt);
  EXPECT_EQ(call_log(), std::vector<std::string>{"List"});
}

TEST_F(SwitchAndGaugeTest, GaugeConstructionSetupAndRates) {
  fake(guest_addr::GameObject_Construct, "Base");
  auto& member = fake(guest_addr::ObjectParamBlock_ctor, "Member");
  EXPECT_EQ(call_this(Entity322C58_Construct, kBlock), 0);
  EXPECT_EQ(ld32(kBlock), guest_data::Entity322C58_vtable);
  EXPECT_EQ(member.call(0).ecx, kBlock + 1036);
  EXPECT_EQ(ldf32(kBlock + 1188), 0.15f);
  EXPECT_EQ(ldf32(kBlock + 1192), 0.005f);
  EXPECT_EQ(call_this(Entity322C58_GetTypeDescriptor, 0u), 0);
  EXPECT_EQ(c.g_eax, guest_data::Entity322C58_TypeDescriptor);
  auto& attach = fake(guest_addr::GameObject_AttachModelResource, "Model").pops(20).returns(1);
  fake(guest_addr::SceneObject_SetGroupMask, "Mask").pops(8);
  fake(guest_addr::GameObject_SetFlags, "Flags").pops(4);
  st32(kEnt + 16, kNode);
  // The reverse of the switch case: the step is replaced by 0.3, while the zero leaves the planted
  // decay of 0.005.
  put_floats(kNode + 52, {0.3f, 0.0f});
  stf32(kEnt + 1192, 0.005f);
  clear_calls();
  EXPECT_EQ(call_this(Entity322C58_Setup, kEnt), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Model", "Mask", "Flags"}));
  EXPECT_EQ(attach.call(0).args[0], 0x0200002Cu);
  EXPECT_EQ(attach.call(0).args[4], 1u);
  EXPECT_EQ(ldf32(kEnt + 1188), 0.3f);
  EXPECT_EQ(ldf32(kEnt + 1192), 0.005f);
  // Offset 4 holds the scene object. Without it, setup has to return -1 before making a single
  // call.
  st32(kEnt + 4, 0);
  clear_calls();
  EXPECT_EQ(call_this(Entity322C58_Setup, kEnt), 0);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  EXPECT_TRUE(call_log().empty());
}

TEST_F(SwitchAndGaugeTest, GaugeInteractions) {
  stf32(kEnt + 1184, 0.1f);
  stf32(kEnt + 1188, 0.15f);
  // This is bit 19 alone, the one that raises the level by a step.
  st32(kRec + 64, 0x80000);
  EXPECT_EQ(call_this(Entity322C58_AddStepOnInteraction, kEnt, kRec), 4);
  EXPECT_EQ(c.g_eax, 1u);
  EXPECT_FLOAT_EQ(ldf32(kEnt + 1184), 0.25f);
  // Bits 0 and 11 are present but bit 16 is missing, so a partial match must leave the step
  // positive.
  st32(kRec + 64, 0x801);
  call_this(Entity322C58_ReverseOnInteraction, kEnt, kRec);
  EXPECT_EQ(ldf32(kEnt + 1188), 0.15f);
  st32(kRec + 64, 0x10801);
  call_this(Entity322C58_ReverseOnInteraction, kEnt, kRec);
  EXPECT_EQ(ldf32(kEnt + 1188), -0.15f);
  // Repeating the interaction shows that the sign is set and not flipped back.
  call_this(Entity322C58_ReverseOnInteraction, kEnt, kRec);
  EXPECT_EQ(ldf32(kEnt + 1188), -0.15f);
}

TEST_F(SwitchAndGaugeTest, GaugeUpdateClampsAndSends) {
  auto& all = fake(guest_addr::ListenerRegistry_NotifyAllAttachments, "All").pops(12);
  struct Case {
    float level, after;
  };
  stf32(kEnt + 1192, 0.005f);
  // The last case pins the order of decay and clamp: 1.004 - 0.005 gives 0.999, whereas clamping
  // first would give 0.995. The first case checks the lower limit, as 0 - 0.005 must come back to
  // 0.
  for (const Case& k : {Case{0.0f, 0.0f}, Case{0.5f, 0.495f}, Case{1.005f, 1.0f}, Case{1.004f, 0.999f}}) {
    clear_calls();
    stf32(kEnt + 1184, k.level);
    EXPECT_EQ(call_this(Entity322C58_Update, kEnt), 0);
    EXPECT_EQ(c.g_eax, 2u);
    EXPECT_FLOAT_EQ(ldf32(kEnt + 1184), k.after);
    // Comparing words rather than floats demands that the copy and the level match bit for bit.
    EXPECT_EQ(ld32(kEnt + 1180), ld32(kEnt + 1184));
    EXPECT_EQ(append_->call(0).args[0], ld32(kEnt + 1180));
    EXPECT_EQ(all.call(0).args[0], kEnt);
    EXPECT_EQ(all.call(0).args[2], 0xFFFFFFFFu);
  }
  slot(80);
  slot(82);
  // The handles at 1000 and 1004 enable slots 80 and 82. The log expects both after the list has
  // been released.
  st32(kEnt + 1000, 1);
  st32(kEnt + 1004, 1);
  clear_calls();
  call_this(Entity322C58_Update, kEnt);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"List", "Append", "All", "ListDtor", "Free", "slot80", "slot82"}));
}

}  // namespace switch_and_gauge_test
