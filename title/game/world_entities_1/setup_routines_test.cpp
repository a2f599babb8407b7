/*
 * Runs the three set-up routines against fake guest functions and checks what they write to the
 * entity, which arguments they pass and the order of their calls. A base fixture fakes the model,
 * random and animation calls that the routines share, and a derived one adds a resource record and
 * the further calls of the full set-up. The prediction fake supplies the motion from a member that
 * a test may change, so heights and reaches can be worked out by hand. The order matters as much
 * as the values, so most tests compare the whole call log.
 */
#include <cmath>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/world_entities_1/world_entity_fixture.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_world_entities_1.h"
#include "title/symbols/game_world_entities_3.h"

namespace setup_routines_test {

using world_entity_fixture::kEnt;
using world_entity_fixture::kScene;

constexpr uint32_t kItem = 0x580000;
// The attachment at the head of the scene's list, kept apart from kItem so that a test can tell
// which of the two receives the random rate.
constexpr uint32_t kFirst = 0x581000;
constexpr uint32_t kRec = 0x590000;
constexpr uint32_t kPathRec = 0x5A0000;

// Holds the constants and fakes common to the measured and the full set-up. The pointers let a
// test inspect arguments or change a return value later.
class SetupRoutinesTest : public world_entity_fixture::WorldEntityTest {
 protected:
  void SetUp() override {
    WorldEntityTest::SetUp();
    // With the random fake returning 0.5, these two make the rate 0.5 * 0.5 + 0.75 = 1.0, which is
    // exact in a float.
    put_floats(guest_data::RandomRateSpan, {0.5f});
    put_floats(guest_data::Float_30E270, {0.75f});
    put_floats(guest_data::Float_307ECC, {6.0f});
    put_floats(guest_data::FrameRateF, {30.0f});
    put_floats(guest_data::FloatOneAndHalf, {1.5f});
    // The called function removes its own arguments, so each pops value is four bytes for every
    // argument: five here give 20.
    attach_ = &fake(guest_addr::GameObject_AttachModelResource, "Attach").pops(20).returns(kItem);
    fake(guest_addr::AnimatedModel_SetChannelPruning, "Prune").pops(12);
    fake(guest_addr::RateNode_SetRate, "Rate").pops(4);
    fake(guest_addr::Random_Float, "Random").returns_st0(0.5);
    flags_ = &fake(guest_addr::GameObject_SetFlags, "Flags").pops(4);
    anim_ = &fake(guest_addr::GameObject_RequestAnimation, "Anim").pops(4);
    fake(guest_addr::GameObject_SetModelEntryValue, "Entry").pops(8);
    // Writes the motion to the address in the first argument and pushes 4.25. The measured
    // routines must discard that number, while the full set-up stores it.
    predict_ = &fake(guest_addr::WorldEntity_PredictAnimationMotion, "Predict").pops(16).does([this](GuestContext& g, const FakeCall& k) {
      for (uint32_t i = 0; i < 4; ++i) stf32(k.args[0] + 4 * i, motion_[i]);
      g.fpush(4.25);
    });
    // The list head points 4 bytes into the attachment, at its link, so the routine has to step
    // back to kFirst before it writes the rate.
    st32(kScene + 316, kFirst + 4);
  }
  FakeGuestFunction *attach_ = nullptr, *flags_ = nullptr, *anim_ = nullptr, *predict_ = nullptr;
  std::vector<float> motion_ = {3.0f, -2.0f, 4.0f, 0.0f};
};

TEST_F(SetupRoutinesTest, ResetMeasuredDerivesHeightAndReach) {
  // The checks sit inside the fake because the half-finished state, with the new height and the
  // old reach, can be seen only during this call.
  auto& enter0 = fake(guest_addr::WorldEntity_EnterState0, "Enter0").does([](GuestContext&, const FakeCall&) {
    EXPECT_EQ(ldf32(kEnt + 1228), 3.5f);    // the height is in place before state 0
    EXPECT_EQ(ld32(kEnt + 1212), 0x11u);   // the reach is not yet
  });
  // Stale values are planted in the reach, event id and model parameter, so the later checks prove
  // that the routine overwrote them.
  st32(kEnt + 1212, 0x11);
  st32(kEnt + 588, 0x16000004);
  stf32(kEnt + 1192, 2.0f);
  EXPECT_EQ(call_this(WorldEntity_ResetMeasured, kEnt), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Anim", "Entry", "Predict", "Enter0", "Flags"}));
  EXPECT_EQ(anim_->call(0).args[0], 0x09000027u);
  EXPECT_EQ(predict_->call(0).args[1], 0x1600001Au);
  EXPECT_EQ(predict_->call(0).args[2], 0x1000002Fu);
  EXPECT_EQ(flags_->call(0).args[0], 0x99u);
  EXPECT_EQ(ldf32(kEnt + 1228), 3.5f);   // |-2| + 1.5
  EXPECT_EQ(ldf32(kEnt + 1212), 5.0f);   // sqrt(3^2 + 4^2)
  EXPECT_EQ(ld8(kEnt + 1225), 3u);
  EXPECT_EQ(ld32(kEnt + 588), 0u);
  EXPECT_EQ(ldf32(kEnt + 1192), 0.0f);
  EXPECT_EQ(enter0.count(), 1u);
}

TEST_F(SetupRoutinesTest, SetupMeasuredAttachesAndWritesHeightC) {
  // With no sideways motion the sum of squares is 0 and so is the reach, while the height becomes
  // 1 + 1.5 = 2.5.
  motion_ = {0.0f, 1.0f, 0.0f, 0.0f};
  put_floats(guest_data::FloatZero, {0.0f});
  // A sentinel in the word after the flags at +952, checked below to show that the set-up leaves
  // it alone.
  st32(kEnt + 956, 7);
  EXPECT_EQ(call_this(WorldEntity_SetupMeasured, kEnt), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(attach_->call(0).args[0], 0x03000002u);
  EXPECT_EQ(attach_->call(0).args[1], 0x01000085u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Attach", "Prune", "Prune", "Prune", "Rate", "Random", "Flags", "Anim",
                                                  "Entry", "Predict"}));
  EXPECT_EQ(ldf32(kEnt + 1240), 2.5f);
  EXPECT_EQ(ldf32(kEnt + 1212), 0.0f);  // no reach: the zero constant
  // The random rate landed on the first attachment in the list, not on the item that the attach
  // fake returned.
  EXPECT_EQ(ldf32(kFirst + 248), 1.0f);
  EXPECT_EQ(ld32(kEnt + 956), 7u);
  // Second half: when the attach call yields 0, the routine must report failure and make no
  // further call.
  attach_->returns(0);
  clear_calls();
  EXPECT_EQ(call_this(WorldEntity_SetupMeasured, kEnt), 0);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  EXPECT_EQ(call_log(), std::vector<std::string>{"Attach"});
}

// Adds a filled resource record, a scene position and fakes for the calls that only the full
// set-up makes.
class FullSetupTest : public SetupRoutinesTest {
 protected:
  void SetUp() override {
    SetupRoutinesTest::SetUp();
    st32(kEnt + 16, kRec);
    // Record fields by offset: option flags at 36, path asset at 52, the two reference words at 56
    // and 60, radius at 64, speed at 68 and marker mask at 84.
    put_words(kRec + 36, {0x1F0});
    put_words(kRec + 52, {0x0D000001, 0x0D000002, 0x77});
    put_floats(kRec + 64, {3.0f, 15.0f});
    put_words(kRec + 84, {0x400});
    put_floats(kScene + 200, {1.0f, 2.0f, 3.0f, 1.0f});
    s83_ = &slot(83, 4);
    refb_ = &fake(guest_addr::AssetRefB_Create, "RefB").returns(kPathRec);
    snap_ = &fake(guest_addr::WorldEntity_SnapToPathPoint, "Snap").pops(4);
    marker_ = &fake(guest_addr::WorldEntity_EnsureMarkerAttachment, "Marker").pops(8);
    mask_ = &fake(guest_addr::SceneObject_SetGroupMask, "Mask").pops(8);
    fake(guest_addr::RegisteredObject_SetFlag4, "Flag4");
    home_ = &fake(guest_addr::WorldEntity_SetHomePoint, "Home").pops(16);
    fake(guest_addr::WorldEntity_EnterState11, "Enter11");
    fake(guest_addr::WorldEntity_EnterState0, "Enter0");
    // The distinctive return value shows that the set-up ends in slot 41 and passes its result on.
    s41_ = &slot(41).returns(0x1234);
  }
  FakeGuestFunction *s83_ = nullptr, *refb_ = nullptr, *snap_ = nullptr, *marker_ = nullptr, *mask_ = nullptr,
                    *home_ = nullptr, *s41_ = nullptr;
};

TEST_F(FullSetupTest, SetsUpAndContinuesInSlot41) {
  EXPECT_EQ(call_this(WorldEntity_Setup, kEnt), 0);
  EXPECT_EQ(c.g_eax, 0x1234u);
  // The end of the log pins the prediction between the entries into state 11 and state 0.
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Attach", "Prune", "Prune", "Prune", "Rate", "Random", "slot83", "RefB",
                                                  "Snap", "Marker", "Mask", "Flag4", "Home", "Enter11", "Predict",
                                                  "Enter0", "slot41"}));
  EXPECT_EQ(attach_->call(0).args[1], 0u);
  EXPECT_EQ(s83_->call(0).args[0], kEnt + 1024);
  EXPECT_EQ(refb_->call(0).args[0], 0x0D000002u);
  EXPECT_EQ(refb_->call(0).args[1], 0x77u);
  EXPECT_EQ(ld32(kEnt + 1020), kPathRec);
  EXPECT_EQ(ld32(kEnt + 1168), 0x0D000001u);
  EXPECT_EQ(snap_->call(0).args[0], 0x0D000001u);
  EXPECT_EQ(ldf32(kEnt + 1196), 9.0f);
  EXPECT_EQ(ldf32(kEnt + 1200), 0.5f);  // 15 / 30
  EXPECT_EQ(marker_->call(0).args[0], 0x400u);
  EXPECT_EQ(marker_->call(0).args[1], 1u);
  EXPECT_EQ(ld32(kEnt + 952), 0x1F0u);
  EXPECT_EQ(mask_->call(0).args[1], 1u);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(home_->call(0).arg_f32(i), (std::vector<float>{1.0f, 2.0f, 3.0f, 1.0f}[i]));
  EXPECT_EQ(predict_->call(0).args[0], kEnt + 1172);
  EXPECT_EQ(predict_->call(0).args[1], 0x16000004u);
  EXPECT_EQ(predict_->call(0).args[2], 0u);
  // The number that the prediction fake pushed on the x87 stack.
  EXPECT_EQ(ldf32(kEnt + 1204), 4.25f);
  EXPECT_EQ(ld32(kEnt + 1188), 0u);
  EXPECT_EQ(ldf32(kEnt + 1212), 10.0f);
  EXPECT_EQ(s41_->call(0).ecx, kEnt);
}

// Zero in the record means unset, so both values must come from the defaults.
TEST_F(FullSetupTest, DefaultRadiusAndSpeed) {
  put_floats(kRec + 64, {0.0f, 0.0f});
  call_this(WorldEntity_Setup, kEnt);
  EXPECT_EQ(ldf32(kEnt + 1196), 900.0f);
  EXPECT_EQ(ldf32(kEnt + 1200), 0.2f);  // 6 / 30
}

// Removes one needed input at a time. The call counts show where each run stops: none without a
// scene, the attach alone without an item, seven up to slot 83 without a record, and eight when
// the path reference comes back as 0.
TEST_F(FullSetupTest, Failures) {
  struct Case {
    const char* name;
    uint32_t scene, item, rec, path;
    size_t calls;
  };
  for (const Case& k : {Case{"scene", 0, kItem, kRec, kPathRec, 0}, Case{"item", kScene, 0, kRec, kPathRec, 1},
                        Case{"record", kScene, kItem, 0, kPathRec, 7}, Case{"path", kScene, kItem, kRec, 0, 8}}) {
    SCOPED_TRACE(k.name);
    clear_calls();
    // All four inputs are set again for each case, so nothing that an earlier case removed carries
    // over.
    st32(kEnt + 4, k.scene);
    st32(kEnt + 16, k.rec);
    attach_->returns(k.item);
    refb_->returns(k.path);
    EXPECT_EQ(call_this(WorldEntity_Setup, kEnt), 0);
    EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
    EXPECT_EQ(call_log().size(), k.calls);
  }
}

}  // namespace setup_routines_test
