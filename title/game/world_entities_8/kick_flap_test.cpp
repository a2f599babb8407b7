/*
 * Runs the kick flap's guest functions on objects laid out by hand in guest memory and checks
 * registers, popped bytes and stored fields. Calls into the rest of the title go to fakes, which
 * return chosen values and record their arguments and order. The tests use raw byte offsets: angle
 * at 1020, rate at 1024, strength at 1040 and target rate at 1044. A shifted field therefore shows
 * up as a failure. The update tests replace the gain and pull factors with simple fractions, so
 * each step can be worked out by hand.
 */
#include <gtest/gtest.h>

#include "title/game/world_entities_8/entity_test_support.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_world_entities_8.h"
#include "title/symbols/engine_data_packages.h"

namespace kick_flap_test {

using namespace entity8_support;
constexpr uint32_t kBlock = 0x700000;
constexpr uint32_t kRecord = 0x750000;
// Stands for the record passed in to the handlers, while kRecord is the one Update creates and
// sends out.
constexpr uint32_t kContact = 0x751000;

class KickFlapTest : public EntityTest {
 protected:
  void SetUp() override {
    EntityTest::SetUp();
    put_object(kObject, kVtable);
    st32(kObject + 4, kScene);
    st32(kObject + 16, kNode);
    // One half and one quarter are exact in binary, unlike a tenth and a hundredth, which lets the
    // update table compare floats for plain equality.
    stf32(guest_data::FloatTenth, 0.5f);      // A
    stf32(guest_data::FloatHundredth, 0.25f); // P
    stf32(guest_data::FloatZero, 0.0f);
  }
  // The pop counts are the argument bytes the callee removes, four per argument. The destructor
  // takes no stack arguments and MemFree leaves the clean-up to its caller, so neither pops
  // anything.
  void record_fakes() {
    fake(guest_addr::SmallRecord28_Create, "RecordCreate").pops(4).returns(kRecord);
    fake(guest_addr::PairArray_Append, "Append").pops(8);
    fake(guest_addr::ListenerRegistry_NotifyAllAttachments, "NotifyAllAttachments").pops(12);
    fake(guest_addr::SmallRecord28_dtor, "RecordDtor");
    fake(guest_addr::MemFree, "MemFree");
  }
  // Angle, rate and target, in the same order as the output columns of the update table.
  std::vector<float> state() { return {ldf32(kObject + 1020), ldf32(kObject + 1024), ldf32(kObject + 1044)}; }
};

TEST_F(KickFlapTest, CreatorClearsItsWords) {
  for (GuestFn fn : {KickFlapObject_Create, KickFlapObject_CreateAlias}) {
    // The pattern makes a word the creator skips stand out from one it sets to zero.
    guest_fill(kBlock, 0x5A, 1100);
    auto& alloc = fake(guest_addr::MemAlloc, "MemAlloc").returns(kBlock);
    fake(guest_addr::GameObject_Construct, "GameObject_Construct");
    EXPECT_EQ(call_std(fn), 0);
    EXPECT_EQ(c.g_eax, kBlock);
    // The target rate at 1044 is four bytes long, so the block has to reach 1048.
    EXPECT_EQ(alloc.call(0).args[0], 1048u);
    EXPECT_EQ(ld32(kBlock), guest_data::KickFlapObject_vtable);
    EXPECT_EQ(ld32(kBlock + 1028), 0u);
    EXPECT_EQ(ld32(kBlock + 1032), 0u);
    EXPECT_EQ(ld32(kBlock + 1044), 0u);
    // The creator does not set the strength, so the fill pattern must still be there; Setup may
    // supply it later.
    EXPECT_EQ(ld32(kBlock + 1040), 0x5A5A5A5Au);
    // With no memory the creator must hand back 0 and skip construction.
    fake(guest_addr::MemAlloc, "MemAlloc").returns(0);
    call_std(fn);
    EXPECT_EQ(c.g_eax, 0u);
  }
  call_this(KickFlapObject_GetTypeDescriptor, 0u);
  EXPECT_EQ(c.g_eax, guest_data::KickFlapObject_TypeDescriptor);
}

TEST_F(KickFlapTest, SetupBuildsTheModelAndTakesThePlacement) {
  // The first case has a model and two non-zero node words, which replace the object's values. The
  // second has no model and zero words, so the fallback is attached and the preloaded 0x11 and
  // 0x22 survive.
  struct Case {
    uint32_t model;
    uint32_t placed, strength;
    size_t fallbacks;
    uint32_t placed_out, strength_out;
  } cases[] = {{1, 0x40000000u, 0x40400000u, 0, 0x40000000u, 0x40400000u}, {0, 0, 0, 1, 0x11, 0x22}};
  for (const auto& k : cases) {
    clear_calls();
    put_words(kObject + 1036, {0x11, 0x22});
    put_words(kNode + 52, {k.placed, k.strength});
    auto& model = fake(guest_addr::CreateModelForObject, "CreateModel").pops(4).returns(k.model);
    auto& attach = fake(guest_addr::GameObject_AttachModelResource, "Attach").pops(20);
    auto& group = fake(guest_addr::SceneObject_SetGroupMask, "SetGroupMask").pops(8);
    auto& flags = fake(guest_addr::GameObject_SetFlags, "SetFlags").pops(4);
    EXPECT_EQ(call_this(KickFlapObject_Setup, kObject), 0);
    EXPECT_EQ(c.g_eax, 2u);
    EXPECT_EQ(model.call(0).ecx, kScene);
    EXPECT_EQ(model.call(0).args[0], kNode);
    ASSERT_EQ(attach.count(), k.fallbacks);
    if (k.fallbacks != 0) {
      const uint32_t args[] = {0x0200009F, 0, 0, 0, 1};
      for (int i = 0; i < 5; ++i) EXPECT_EQ(attach.call(0).args[i], args[i]);
    }
    EXPECT_EQ(group.call(0).ecx, kScene);
    EXPECT_EQ(group.call(0).args[0], guest_data::AssetManager);
    EXPECT_EQ(group.call(0).args[1], 1u);
    EXPECT_EQ(flags.call(0).args[0], 1u);
    EXPECT_EQ(ld32(kObject + 1036), k.placed_out);
    EXPECT_EQ(ld32(kObject + 1040), k.strength_out);
    EXPECT_EQ(ldf32(kObject + 1020), 0.0f);
    // The rate is a bit copy of the strength, whether that came from the node or was already in
    // the object.
    EXPECT_EQ(ld32(kObject + 1024), k.strength_out);
  }
}

TEST_F(KickFlapTest, SetupWithoutSceneObjectTouchesNothing) {
  st32(kObject + 4, 0);
  // A marker value in the angle field; Setup would overwrite it with 0.0 if it ran past the scene
  // check.
  st32(kObject + 1020, 0x99);
  auto& group = fake(guest_addr::SceneObject_SetGroupMask, "SetGroupMask").pops(8);
  EXPECT_EQ(call_this(KickFlapObject_Setup, kObject), 0);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  EXPECT_EQ(ld32(kObject + 1020), 0x99u);
  EXPECT_EQ(group.count(), 0u);
}

TEST_F(KickFlapTest, OnlyTheKickBitSetsTheTarget) {
  stf32(kObject + 1040, 2.0f);
  // 0x80000 is bit 19 alone and 0x7FFFF is every bit below it, so the second pass shows that the
  // lower bits do not count as a kick.
  for (uint32_t kinds : {0x80000u, 0x7FFFFu}) {
    stf32(kObject + 1044, 0.0f);
    st32(kContact + 64, kinds);
    EXPECT_EQ(call_this(KickFlapObject_HandleRecord, kObject, kContact), 4);
    // The answer is 1 with or without the kick bit.
    EXPECT_EQ(c.g_eax, 1u);
    EXPECT_EQ(ldf32(kObject + 1044), kinds == 0x80000u ? 2.0f : 0.0f);
  }
  // 0xFF contains bit 1 and gives 2; 0xFD lacks only that bit and gives 0.
  EXPECT_EQ(call_this(KickFlapObject_TestArgBit1, 0u, 0xFFu), 4);
  EXPECT_EQ(c.g_eax, 2u);
  call_this(KickFlapObject_TestArgBit1, 0u, 0xFDu);
  EXPECT_EQ(c.g_eax, 0u);
}

TEST_F(KickFlapTest, UpdateStepsRateAngleAndTarget) {
  // c = 2.0, A = 0.5, P = 0.25: gain c x A = 1.0, pull c x P = 0.5.
  struct Case {
    float angle, rate, target;
    float angle_out, rate_out, target_out;
  } cases[] = {
      {0.0f, 2.0f, 0.0f, 0.0f, 0.0f, 0.0f},      // first update after set-up: all back to rest
      {0.0f, 0.0f, 2.0f, 1.0f, 1.0f, 1.5f},      // kicked: the rate climbs
      {1.0f, 1.0f, 1.5f, 3.0f, 2.0f, 1.0f},
      {3.0f, 2.0f, 1.0f, 4.0f, 1.0f, 0.5f},      // the rate takes the target once not below it
      {4.0f, 1.0f, 1.0f, 5.0f, 1.0f, 0.5f},      // equal: replaced by the target, no gain
      {4.0f, -1.0f, -1.8f, 2.2f, -1.8f, -2.0f},  // the target floors at -c
      {0.5f, -1.0f, -1.0f, 0.0f, -1.0f, 0.0f},   // angle floors at 0, the negative target reset
  };
  for (const auto& k : cases) {
    record_fakes();
    stf32(kObject + 1040, 2.0f);
    put_floats(kObject + 1020, {k.angle, k.rate});
    stf32(kObject + 1044, k.target);
    // In the third row the rate 1.0 is below the target 1.5, so it gains 1.0 and becomes 2.0. The
    // angle goes from 1.0 to 3.0 and the target drops by 0.5 to 1.0.
    EXPECT_EQ(call_this(KickFlapObject_Update, kObject), 0);
    EXPECT_EQ(c.g_eax, 2u);
    EXPECT_EQ(state(), (std::vector<float>{k.angle_out, k.rate_out, k.target_out})) << k.angle << " " << k.rate;
    EXPECT_EQ(ldf32(kScene + 224), k.angle_out);
  }
}

TEST_F(KickFlapTest, UpdateSendsTheAngleToTheAttachedObjects) {
  stf32(kObject + 1040, 2.0f);
  put_floats(kObject + 1020, {1.0f, 1.0f});
  stf32(kObject + 1044, 1.5f);
  // Set beforehand so that the clearing done by Update can be seen.
  st8(kScene + 126, 1);
  record_fakes();
  // Faked again after record_fakes to obtain references whose recorded arguments can be checked.
  auto& append = fake(guest_addr::PairArray_Append, "Append").pops(8);
  auto& all = fake(guest_addr::ListenerRegistry_NotifyAllAttachments, "NotifyAllAttachments").pops(12);
  call_this(KickFlapObject_Update, kObject);
  EXPECT_EQ(append.call(0).ecx, kRecord);
  EXPECT_EQ(append.call(0).arg_f32(0), 3.0f);
  EXPECT_EQ(append.call(0).args[1], 0x48000003u);
  EXPECT_EQ(all.call(0).ecx, guest_data::ListenerRegistry);
  EXPECT_EQ(all.call(0).args[0], kObject);
  EXPECT_EQ(all.call(0).args[1], kRecord);
  EXPECT_EQ(all.call(0).args[2], 0xFFFFFFFFu);
  // The order matters: the listeners need the record intact, so it is destroyed and freed only
  // after they were told.
  EXPECT_EQ((call_log()), (std::vector<std::string>{"RecordCreate", "Append", "NotifyAllAttachments", "RecordDtor", "MemFree"}));
  EXPECT_EQ(ld8(kScene + 126), 0u);
  // A failed record and no scene object: the fields still move.
  clear_calls();
  st32(kObject + 4, 0);
  fake(guest_addr::SmallRecord28_Create, "RecordCreate").pops(4).returns(0);
  call_this(KickFlapObject_Update, kObject);
  // This run goes on from the fields the first one left. The rate 2.0 is not below the target 1.0
  // and takes it, moving the angle from 3.0 to 4.0.
  EXPECT_EQ(ldf32(kObject + 1020), 4.0f);
  // A record that was not created must be neither destroyed nor freed.
  EXPECT_EQ((call_log()), (std::vector<std::string>{"RecordCreate"}));
}

TEST_F(KickFlapTest, EffectHandlersSpawnWhateverTheRecordHolds) {
  for (uint32_t kinds : {0x80000u, 0x0u}) {
    clear_calls();
    st32(kContact + 64, kinds);
    auto& spawn = fake(guest_addr::SpawnTypedObjectAtObject, "Spawn");
    EXPECT_EQ(call_this(SpawnEffect400009COnRecord, kObject, kContact), 4);
    EXPECT_EQ(c.g_eax, kinds != 0 ? 1u : 2u);
    EXPECT_EQ(call_this(SpawnEffect400009C, kObject, kContact), 4);
    EXPECT_EQ(c.g_eax, 2u);
    // One spawn from each handler, even in the pass where the kind word is 0.
    ASSERT_EQ(spawn.count(), 2u);
    for (int i = 0; i < 2; ++i) {
      EXPECT_EQ(spawn.call(i).args[0], 0x0400009Cu);
      EXPECT_EQ(spawn.call(i).args[1], kScene);
      EXPECT_EQ(spawn.call(i).args[2], 0u);
    }
  }
}

}  // namespace kick_flap_test
