/*
 * Checks the family's animation starts, model reload, patrol set-ups and model attachment against
 * guest memory. Three fixtures seed an object so that the main path is open and replace the
 * callees with fakes that log their names. The tests then compare that log, the recorded arguments
 * and the changed fields. Fields are mostly addressed by plain byte offsets, so the expectations
 * do not depend on the named offsets used by the code under test. Where a test makes several calls
 * on one object, fields changed by an earlier call stay in force.
 */
#include <string>
#include <vector>

#include "title/common/random_step.h"
#include "title/game/world_entities_5/family_fixture.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_6.h"
#include "title/symbols/game_world_entities_5.h"

namespace family_starts_test {

using namespace family_fixture;

// Seeds the inputs of the random draw, so a zero-rate start has a predictable result, and makes
// slot 177 agree to a draw by default.
class StartsTest : public FamilyTest {
 protected:
  void SetUp() override {
    FamilyTest::SetUp();
    stf32(guest_data::FloatZero, 0.0f);
    stf32(guest_data::RandomFloatScale, 0.5f);
    st32(guest_data::RandomSeed, 99);
    slot(33, 4);
    s177_ = &slot(177, 8).returns(1);
    request_ = &fake(guest_addr::GameObject_RequestAnimation, "Request").pops(4);
    entry_ = &fake(guest_addr::GameObject_SetModelEntryValue, "Entry").pops(8);
    notify_ = &fake(guest_addr::ListenerRegistry_NotifyGroup, "Notify").pops(8);
    st32(kSelf + 1308, 0x09000044);
    // Both flag bytes start with every bit set, so bits that a start should clear are visible as
    // well as those it keeps.
    st8(kSelf + 1347, 0xFF);
    st8(kSelf + 1348, 0xFF);
  }
  FakeGuestFunction *s177_, *request_, *entry_, *notify_;
};

TEST_F(StartsTest, RateStartWithAGivenRate) {
  // Bit 10 of this halfword is what makes the start notify the listener group; the zero-rate test
  // leaves it unset and expects no notification.
  st16(kSelf + 1342, 0x0400);
  EXPECT_EQ(call_this(EntityFamilyE_StartRateAnimation, kSelf, 1.25f), 4);
  // Slot 177 is absent from the log because a nonzero rate skips the question. The untouched seed
  // of 99 at the end confirms that no draw was made.
  EXPECT_EQ(call_log(), (std::vector<std::string>{"slot33", "Request", "Entry", "Notify"}));
  EXPECT_EQ(request_->call(0).args[0], 0x09000044u);
  EXPECT_EQ(ldf32(kSelf + 1216), 1.25f);
  EXPECT_EQ(entry_->call(0).args[0], kSelf + 1216);
  EXPECT_EQ(entry_->call(0).args[1], 0u);
  EXPECT_EQ(notify_->call(0).ecx, guest_data::ListenerRegistry);
  EXPECT_EQ(notify_->call(0).args[0], kSelf);
  EXPECT_EQ(notify_->call(0).args[1], 0x400u);
  EXPECT_EQ(ld8(kSelf + 1347), 0x74u);
  EXPECT_EQ(ld8(kSelf + 1348), 0xEFu);
  EXPECT_EQ(ld32(guest_data::RandomSeed), 99u);
}

TEST_F(StartsTest, ZeroRateDrawsOnlyWhenSlot177Answers) {
  call_this(EntityFamilyE_StartRateAnimation, kSelf, 0.0f);
  // The expected seed comes from the same helper the code uses, so this checks that the seed
  // advances one step and is stored, not the generator's arithmetic.
  uint32_t seed = next_random_seed(99u);
  EXPECT_EQ(ld32(guest_data::RandomSeed), seed);
  EXPECT_EQ(ldf32(kSelf + 1216), static_cast<float>(static_cast<double>(seed >> 1) * 0.5));
  // Argument 0 is the address of the reference point, so the 0.8 is argument 1.
  EXPECT_EQ(s177_->call(0).arg_f32(1), 0.8f);
  EXPECT_EQ(notify_->count(), 0u);
  s177_->returns(0);
  // The 3.0 makes the refusal visible: the start must overwrite it with 0 and leave the seed where
  // the first call put it.
  stf32(kSelf + 1216, 3.0f);
  call_this(EntityFamilyE_StartRateAnimation, kSelf, 0.0f);
  EXPECT_EQ(ld32(guest_data::RandomSeed), seed);
  EXPECT_EQ(ldf32(kSelf + 1216), 0.0f);
}

TEST_F(StartsTest, Animation27RaisesItsByte) {
  EXPECT_EQ(call_this(EntityFamilyE_StartAnimation27, kSelf, 0.5f), 4);
  EXPECT_EQ(request_->call(0).args[0], 0x09000027u);
  // Reading 0.5 back as a float shows that the raw word copy kept the argument's bits.
  EXPECT_EQ(ldf32(kSelf + 1216), 0.5f);
  EXPECT_EQ(ld8(kSelf + 1516), 1u);
  EXPECT_EQ(ld8(kSelf + 1347), 0x74u);
}

// Opens both gates of the reload and supplies usable set and entry IDs, so the unchanged fixture
// takes the full path and a test closes gates by altering single fields.
class ReloadTest : public FamilyTest {
 protected:
  void SetUp() override {
    FamilyTest::SetUp();
    fake(guest_addr::GameObjectP_DropAttachmentHandle, "Drop");
    query_ = &fake(guest_addr::SceneObject_QueryAttachments, "Query").pops(16).returns(1);
    spawn_ = &fake(guest_addr::SpawnAtPosition, "Spawn");
    cast_ = &fake(guest_addr::SceneObject_BroadcastSlot19, "Broadcast").pops(8);
    load_ = &fake(guest_addr::GameObjectP_ApplyTuningRecords, "Load").pops(4);
    entry_ = &fake(guest_addr::GameObjectP_ApplyVariantRecords, "LoadEntry").pops(8);
    s165_ = &slot(165, 4);
    // The package is read from the model item at +28; this value should reappear in the three
    // calls that receive it.
    st32(kItem + 28, 0x700000);
    st16(kSelf + 1276, 0x1000);
    st8(kSelf + 1348, 0x01);
    st32(kSelf + 980, 0x1300);
    st32(kSelf + 1292, 0x13000005);
    st32(kSelf + 1284, 0x14000009);
  }
  FakeGuestFunction *query_, *spawn_, *cast_, *load_, *entry_, *s165_;
};

TEST_F(ReloadTest, FullReload) {
  EXPECT_EQ(call_this(EntityFamilyE_ReloadFromModel, kSelf), 0);
  // The order matters as much as the names: tuning records are applied before slot 165 is called,
  // and the variant entry comes last.
  EXPECT_EQ(call_log(),
            (std::vector<std::string>{"Drop", "Query", "Spawn", "Broadcast", "Load", "slot165", "LoadEntry"}));
  EXPECT_EQ(ld32(kSelf + 1304), 0x0900002Au);
  EXPECT_EQ(query_->call(0).args[0], 0x1000004Bu);
  EXPECT_EQ(query_->call(0).args[2], 0x11u);
  EXPECT_EQ(spawn_->call(0).args[1], 0x0400006Au);
  EXPECT_EQ(cast_->call(0).ecx, kScene);
  EXPECT_EQ(cast_->call(0).args[0], 0x020000C2u);
  // Bits 8 and 9 are dropped, bit 12 survives and the low byte is filled: 0x1300 gives 0x10FF.
  EXPECT_EQ(ld32(kSelf + 980), 0x10FFu);
  EXPECT_EQ(ld32(kSelf + 1188), 0x13000005u);
  EXPECT_EQ(load_->call(0).args[0], 0x700000u);
  EXPECT_EQ(s165_->call(0).args[0], 0x700000u);
  EXPECT_EQ(entry_->call(0).args[0], 0x700000u);
  EXPECT_EQ(entry_->call(0).args[1], 0x14000009u);
}

// Moves through the gates in turn, reopening one before testing the next.
TEST_F(ReloadTest, GatesAndEmptyIds) {
  st16(kSelf + 1276, 0);
  call_this(EntityFamilyE_ReloadFromModel, kSelf);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Drop"}));
  // With reloading disabled the function stops before storing the animation. The next step passes
  // that gate and stops at the spawn bit, by which time 0x0900002A has been written.
  EXPECT_EQ(ld32(kSelf + 1304), 0u);
  clear_calls();
  st16(kSelf + 1276, 0x1000);
  st8(kSelf + 1348, 0);
  call_this(EntityFamilyE_ReloadFromModel, kSelf);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Drop"}));
  EXPECT_EQ(ld32(kSelf + 1304), 0x0900002Au);
  clear_calls();
  st8(kSelf + 1348, 1);
  st32(kSelf + 1292, 0x13000000);  // zero low 24 bits: no set
  // The all-ones entry suppresses the variant call, while the empty set above it suppresses both
  // the tuning call and slot 165.
  st32(kSelf + 1284, 0xFFFFFFFF);
  query_->returns(0);
  call_this(EntityFamilyE_ReloadFromModel, kSelf);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Drop", "Query", "Broadcast"}));
  // The empty set is still copied to the key, though nothing is applied from it.
  EXPECT_EQ(ld32(kSelf + 1188), 0x13000000u);
  clear_calls();
  no_model();
  call_this(EntityFamilyE_ReloadFromModel, kSelf);
  // Without a model even the point query disappears, since there would be nothing to spawn from,
  // but the scene still gets its broadcast.
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Drop", "Broadcast"}));
}

// Gives the asset ID, the handle ID and the handle's extra argument different values, so a swap
// between the calls would show.
class PatrolSetUpTest : public FamilyTest {
 protected:
  void SetUp() override {
    FamilyTest::SetUp();
    attach_ = &fake(guest_addr::GameObject_EnsureAttachment, "Attach").pops(16);
    handle_ = &fake(guest_addr::GameObject_EnsureAreaRecord1176, "Handle").pops(8);
    asset_ = &fake(guest_addr::GameObject_CreateAssetRef1168, "Asset").pops(4);
    st32(kSelf + 1192, 0x0B000001);
    st32(kSelf + 1196, 0x0B000002);
    st32(kSelf + 1200, 0x33);
  }
  FakeGuestFunction *attach_, *handle_, *asset_;
};

TEST_F(PatrolSetUpTest, SetUpAAndB) {
  // A nonzero mode is needed for the handle and asset calls to appear, and bit 20 of the options
  // selects the vertical tolerance of 2.0.
  st32(kSelf + 1500, 2);
  st32(kSelf + 1280, 1u << 20);
  EXPECT_EQ(call_this(EntityFamilyE_SetUpA, kSelf), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(ldf32(kSelf + 1356), 30.0f);
  EXPECT_EQ(ldf32(kSelf + 1368), 35.0f);
  EXPECT_EQ(ldf32(kSelf + 1400), 50.0f);
  EXPECT_EQ(ldf32(kSelf + 1376), 32.5f);
  EXPECT_EQ(ldf32(kSelf + 1380), 3.0f);
  EXPECT_EQ(ldf32(kSelf + 1220), 2.0f);
  EXPECT_EQ(ld32(kSelf + 1324), 1u);
  EXPECT_EQ(ld32(kSelf + 952), 0x80u);
  EXPECT_EQ(ld32(kSelf + 976), 2u);
  EXPECT_EQ(ldf32(kSelf + 1412), 2.0f);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Attach", "Handle", "Asset"}));
  EXPECT_EQ(handle_->call(0).args[0], 0x0B000002u);
  EXPECT_EQ(handle_->call(0).args[1], 0x33u);
  EXPECT_EQ(asset_->call(0).args[0], 0x0B000001u);

  clear_calls();
  // Set-up A left 1 here and bit 7 at +952. Reseeding both with other values proves that B writes
  // neither.
  put_words(kSelf + 1324, {7});
  st32(kSelf + 952, 0);
  // Mode 0 should reduce the log to the attachment, and clearing the options moves the tolerance
  // from 2.0 to 10.0.
  st32(kSelf + 1500, 0);
  st32(kSelf + 1280, 0);
  EXPECT_EQ(call_this(EntityFamilyE_SetUpB, kSelf), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(ldf32(kSelf + 1220), 0.0f);
  EXPECT_EQ(ld32(kSelf + 1324), 7u);
  EXPECT_EQ(ld32(kSelf + 952), 0u);
  EXPECT_EQ(ldf32(kSelf + 1412), 10.0f);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Attach"}));
}

TEST_F(FamilyTest, AttachModelConfiguresTheItem) {
  constexpr uint32_t kModel = 0x600000;
  constexpr uint32_t kSlots = 0x610000;
  auto& attach = fake(guest_addr::GameObject_AttachModelResource, "Attach").pops(20).returns(kModel);
  auto& set_slot = fake(guest_addr::AnimatedModel_SetChannelPruning, "Slot").pops(12);
  auto& rate = fake(guest_addr::RateNode_SetRate, "Rate").pops(4);
  auto& ids = fake(guest_addr::Object_InitIdSlots, "Ids").pops(4);
  auto& params = fake(guest_addr::GameObject_SetControllerParams, "Params").pops(16);
  auto& value = fake(guest_addr::GameObject_SetControllerValue120, "Value").pops(4);
  // The slot object gets an address of its own, so the receiver check below can tell it from the
  // model.
  st32(kModel + 400, kSlots);
  st32(kSelf + 852, 0x02000001);
  st32(kSelf + 856, 0x01000002);
  EXPECT_EQ(call_this(EntityFamilyE_AttachModel, kSelf), 0);
  // The later fakes run after the attach call, so this also checks that the model is returned and
  // not a leftover result.
  EXPECT_EQ(c.g_eax, kModel);
  EXPECT_EQ(std::vector<uint32_t>(attach.call(0).args, attach.call(0).args + 5),
            (std::vector<uint32_t>{0x02000001, 0x01000002, 1, 0, 1}));
  // The loop below indexes three recorded calls, so a wrong count has to end the test here.
  ASSERT_EQ(set_slot.count(), 3u);
  for (uint32_t i = 0; i < 3; ++i) {
    EXPECT_EQ(set_slot.call(i).ecx, kModel);
    EXPECT_EQ(std::vector<uint32_t>(set_slot.call(i).args, set_slot.call(i).args + 3),
              (std::vector<uint32_t>{i, 6, 1}));
  }
  EXPECT_EQ(rate.call(0).arg_f32(0), 60.0f);
  EXPECT_EQ(ids.call(0).ecx, kSlots);
  EXPECT_EQ(ids.call(0).args[0], 1u);
  EXPECT_EQ(params.call(0).arg_f32(2), 0.5f);
  EXPECT_EQ(value.call(0).arg_f32(0), 0.15f);
  // A failed attach must return 0 and stop there; the one-entry log shows that no configuration
  // call follows.
  attach.returns(0);
  clear_calls();
  call_this(EntityFamilyE_AttachModel, kSelf);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Attach"}));
}

}  // namespace family_starts_test
