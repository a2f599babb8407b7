/*
 * Checks the staged spawner's set-up, stages, release, saving and falling on a small hand-built
 * object graph in guest memory. The fixture links an object, its scene object and one model item,
 * writes the step function's jump table and fakes the callees, so spawns, rebuilds and
 * notifications can be counted and their arguments read. Tests force a state, run one step and
 * look at the state, the flags and the recorded calls. The rest height starts equal to the scene
 * height, so nothing falls until a test changes one of them.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/angle_maths/fall_test_support.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_scene_setters.h"

namespace staged_spawner_test {

constexpr uint32_t kObject = 0x500000;
constexpr uint32_t kVtable = 0x501000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kItem = 0x520000, kItemVtable = 0x521000;

class StagedSpawnerTest : public GuestTest {
 protected:
  FakeGuestFunction *spawn_ = nullptr, *rebuild_ = nullptr, *notify_ = nullptr, *append_ = nullptr;
  void SetUp() override {
    GuestTest::SetUp();
    guest_fill32(kVtable, 0, 80);
    put_object(kObject, kVtable);
    st32(kObject + 4, kScene);
    put_object(kItem, kItemVtable);
    guest_fill32(kItemVtable, 0, 8);
    // Slot 6 of the item's vtable, at byte offset 24, is the rebuild call; it takes two words,
    // hence the 8 bytes popped.
    st32(kItemVtable + 4 * 6, 0x5F0000);
    rebuild_ = &fake(0x5F0000, "rebuild").pops(8);
    st32(kItem + 28, 0x530000);
    // The list head points 4 bytes into the item, at its list node, and the code under test must
    // subtract that again.
    st32(kScene + 316, kItem + 4);
    // In order: first spawn, middle model, second spawn, final model and end value.
    put_words(kObject + 1020, {0x04000001u, 0x02000002u, 0x04000003u, 0x02000004u, 77u});
    put_floats(kScene + 200, {1.0f, 5.0f, 2.0f, 1.0f});
    stf32(kObject + 744, 5.0f);
    // Stands at 0.5 so that the sums in these tests are exact in binary and can be compared with
    // equality.
    stf32(guest_data::FloatHundredth, 0.5f);
    // States 0..5: resume, first spawn, nothing, middle model, second spawn, nothing.
    const uint32_t table[6] = {guest_addr::StagedSpawner_Step_Entry35991, guest_addr::StagedSpawner_Step_Entry359C3,
                               guest_addr::StagedSpawner_Step_Entry35AEB, guest_addr::StagedSpawner_Step_Entry35A4A,
                               guest_addr::StagedSpawner_Step_Entry35A6F, guest_addr::StagedSpawner_Step_Entry35AEB};
    for (uint32_t i = 0; i < 6; ++i) st32(guest_data::StagedSpawner_Step_JumpTable + 4 * i, table[i]);
    spawn_ = &fake(guest_addr::SpawnAtPosition, "Spawn");
    fake(guest_addr::SmallRecord28_Create, "Create").pops(4).returns(0x540000);
    append_ = &fake(guest_addr::PairArray_Append, "Append").pops(8);
    notify_ = &fake(guest_addr::ListenerRegistry_NotifyAllAttachments, "Notify").pops(12);
    fake(guest_addr::SmallRecord28_dtor, "dtor");
    fake(guest_addr::MemFree, "MemFree");
  }
  // Forces the state, so each stage can be tested without running those before it. The step pops
  // no arguments and answers 2 in every state used here.
  void step_in(uint32_t state) {
    st32(kObject + 956, state);
    EXPECT_EQ(call_this(StagedSpawner_Step, kObject), 0);
    EXPECT_EQ(c.g_eax, 2u);
  }
};

TEST_F(StagedSpawnerTest, StagesAdvance) {
  st32(kObject + 952, 0);
  step_in(0);
  EXPECT_EQ(ld32(kObject + 956), 1u);
  // Bit 0 leads the resume stage to state 3. The extra bit 7 is there to show below that the first
  // spawn overwrites the word.
  st32(kObject + 952, 0x81);
  step_in(0);
  EXPECT_EQ(ld32(kObject + 956), 3u);
  step_in(1);
  ASSERT_EQ(spawn_->count(), 1u);
  EXPECT_EQ(spawn_->call(0).args[0], 0x530000u);
  EXPECT_EQ(spawn_->call(0).args[1], 0x04000001u);
  // Arguments 2 to 5 are the position, so index 3 is the height.
  EXPECT_EQ(spawn_->call(0).arg_f32(3), 5.0f);
  EXPECT_EQ(ld32(kObject + 952), 1u);  // the whole word
  EXPECT_EQ(ld32(kObject + 956), 3u);
  step_in(3);
  EXPECT_EQ(rebuild_->call(0).args[0], 0x530000u);
  EXPECT_EQ(rebuild_->call(0).args[1], 0x02000002u);
  EXPECT_EQ(ld32(kObject + 956), 4u);
  step_in(4);
  EXPECT_EQ(spawn_->call(1).args[1], 0x04000003u);
  EXPECT_EQ(ld32(kObject + 952), 3u);
  EXPECT_EQ(ld32(kObject + 956), 6u);  // released
  // The second rebuild comes from the release that the second spawn triggers, with the final
  // model's id.
  EXPECT_EQ(rebuild_->call(1).args[1], 0x02000004u);
  EXPECT_EQ(append_->call(0).args[0], 77u);
  EXPECT_EQ(append_->call(1).arg_f32(0), 0.0f);
  EXPECT_EQ(notify_->call(0).args[0], kObject);
  // State 6 lies past the table and state 2 maps to the empty case, so the spawn count must stay
  // at two.
  step_in(6);
  step_in(2);
  EXPECT_EQ(spawn_->count(), 2u);
}

TEST_F(StagedSpawnerTest, ReleasedBeforeSavingIsReleasedAgainWithFullValue) {
  // Only bit 1 is set, as for an object already released; the resume stage must then release it
  // with the flag set, giving 100.0.
  st32(kObject + 952, 2);
  st32(kObject + 1032, 0x02000000u);
  auto& destroy = fake(guest_addr::SceneObject_DestroyAttachment, "Destroy").pops(4);
  st32(kVtable + 4 * 74, 0x5F0010);
  auto& after = fake(0x5F0010, "slot74");
  st8(kObject + 848, 0x03);
  step_in(0);
  EXPECT_EQ(append_->call(1).arg_f32(0), 100.0f);
  EXPECT_EQ(destroy.call(0).ecx, kScene);
  EXPECT_EQ(destroy.call(0).args[0], kItem);
  EXPECT_EQ(ld8(kObject + 848), 0x02u);
  EXPECT_EQ(after.count(), 1u);
  EXPECT_EQ(ld32(kObject + 956), 6u);
}

TEST_F(StagedSpawnerTest, WithoutAModelTheStagesStillAdvance) {
  // An empty attachment list means no model: the spawn and the rebuild are skipped, yet the state
  // moves on.
  st32(kScene + 316, 0);
  step_in(1);
  EXPECT_EQ(spawn_->count(), 0u);
  EXPECT_EQ(ld32(kObject + 956), 3u);
  step_in(3);
  EXPECT_EQ(rebuild_->count(), 0u);
  EXPECT_EQ(ld32(kObject + 956), 4u);
}

TEST_F(StagedSpawnerTest, SetUpSaveAndDrop) {
  const uint32_t kRes = 0x550000;
  st32(kObject + 16, kRes);
  put_words(kRes + 52, {1, 2, 3, 4, 5});
  auto& attach = fake(guest_addr::GameObject_AttachModelResource, "Attach").pops(20).returns(0x560000);
  fake(guest_addr::SceneObject_SetGroupMask, "Mask").pops(8);
  st32(kVtable + 4 * 37, 0x5F0020);
  fake(0x5F0020, "slot37").pops(8);
  auto& flags = fake(guest_addr::GameObject_SetFlags, "SetFlags").pops(4);
  EXPECT_EQ(call_this(StagedSpawner_SetUp, kObject, 0u), 4);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(ld32(kObject + 1036), 5u);
  // The middle model, the second of the five words, is also the one attached at set-up.
  EXPECT_EQ(attach.call(0).args[0], 2u);
  EXPECT_EQ(flags.call(0).args[0], 1u);
  EXPECT_EQ(ldf32(kObject + 744), 5.0f);
  // From here the model cannot be attached, so set-up has to answer -1 while still popping its
  // argument.
  attach.returns(0);
  EXPECT_EQ(call_this(StagedSpawner_SetUp, kObject, 0u), 4);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  // Save: the two stage bits through the stream.
  fake(guest_addr::GetBitStream, "GetBitStream").returns(0x570000);
  auto& bits = fake(guest_addr::BitStream_SerializeBits, "Bits").pops(8);
  EXPECT_EQ(call_this(StagedSpawner_SaveFlags, kObject), 0);
  EXPECT_EQ(bits.call(0).ecx, 0x570000u);
  EXPECT_EQ(bits.call(0).args[0], 3u);
  EXPECT_EQ(bits.call(0).args[1], kObject + 952);
  // Drop: lower the rest height; the next step falls.
  const uint32_t kDrop = 0x580000, kStep = 0x581000;
  st32(kDrop + 24, kStep);
  // Step height 1.0 at +4 and start speed 0.25 at +12; the word between them is not read.
  put_floats(kStep + 4, {1.0f, 0.0f, 0.25f});
  EXPECT_EQ(call_this(StagedSpawner_OnDrop, kObject, 0u, kDrop), 8);
  EXPECT_EQ(ldf32(kObject + 744), 4.0f);
  // State 2 does nothing of its own, so only the fall shows: 0.25 + 0.5 = 0.75, and 5.0 - 0.75 =
  // 4.25.
  step_in(2);
  EXPECT_EQ(ldf32(kScene + 204), 4.25f);  // speed 0.75
}

// The new height is tested before it is rounded (fall_test_support).
TEST_F(StagedSpawnerTest, NewHeightIsTestedBeforeItIsRounded) {
  using namespace fall_test_support;
  for (const FallCase& k : kFallCases) {
    // The x87 control word sets the precision of the subtraction, and with it whether the
    // unrounded height counts as below the rest height.
    c.g_fpu_cw = k.cw;
    st32(kScene + 204, kHeightAboveRest);
    stf32(kObject + 744, kRestHeight);
    stf32(kObject + 752, 0.0f);
    st32(guest_data::FloatHundredth, kSpeedStep);
    step_in(2);
    EXPECT_EQ(ldf32(kScene + 204), kRestHeight) << std::hex << k.cw;
    // The height ends at the rest height in each case, so the speed word is what shows whether the
    // step was cut short: that branch clears it.
    EXPECT_EQ(ld32(kObject + 752), k.speed) << std::hex << k.cw;
  }
}

}  // namespace staged_spawner_test
