/*
 * Runs CharacterD_UpdateActionEffects on a character laid out by hand in guest memory, with fakes
 * standing in for the engine functions it calls. The fixture builds a default scene in which both
 * emitters exist, no companion is found and the part shows the off variant. A test changes the
 * words it cares about, calls the routine once or more and checks guest memory, the recorded calls
 * and the captured points. State carries over between calls within a test, so the order of the
 * calls matters.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/character_d/character_d.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_a_states_1.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_character_d.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/platform.h"

namespace action_effects_test {

// The blocks lie at least 0x1000 bytes apart, and the character has 0x10000 to itself because its
// fields reach beyond +5000. The two emitter addresses serve only as identities to compare.
constexpr uint32_t kChar = 0x500000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kPart1 = 0x520000;
constexpr uint32_t kPartVtable = 0x521000;
constexpr uint32_t kModel = 0x530000;
constexpr uint32_t kPad = 0x540000;
constexpr uint32_t kOwner = 0x550000;
constexpr uint32_t kEntry = 0x560000;
constexpr uint32_t kCompanion = 0x570000;
constexpr uint32_t kE1 = 0x580000;
constexpr uint32_t kE2 = 0x581000;
constexpr uint32_t kAttachment = 0x590000;
constexpr uint32_t kFn = 0x600000;

// Holds the point's values rather than its address, because the routine passes addresses in its
// temporary stack block.
struct PointCall {
  uint32_t grid, index;
  std::vector<float> point;
};

// The fakes read the fixture's members at the moment of the call, so a test can change what they
// return between two runs of the routine.
class ActionEffectsTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    // Offsets are written as plain numbers rather than taken from the CharacterD constants, so a
    // constant changed by mistake makes a test fail.
    st32(kChar + 4, kScene);
    st32(kChar + 4884, kPart1);
    st32(kChar + 4908, kModel);
    st32(kChar + 4904, 0xFFFFFFFFu);
    put_object(kPart1, kPartVtable);
    // Slot 6 of the part's table, at byte offset 24, leads to the SetVariant fake registered below
    // under the same address.
    st32(kPartVtable + 4 * 6, kFn + 0x6);
    st32(guest_data::PadManagerObject, kPad);
    st32(guest_data::CameraOwnerPtr, kOwner);
    // A factor of 0.5 instead of a tenth makes the blend move half of the way in each call, which
    // keeps the expected values easy to work out.
    put_floats(guest_data::FloatTenth, {0.5f});
    put_floats(guest_data::Float_31C098, {0.2f});
    put_floats(guest_data::FloatHalf, {0.5f});
    // A direction along +z gives atan2(0, 1) = 0, so the default offsets are not turned.
    put_floats(kModel + 120, {0.0f, 0.0f, 1.0f, 0.0f});
    put_floats(kModel + 104, {10.0f, 20.0f, 30.0f, 0.0f});
    // The callee removes its two 4-byte stack arguments here, hence 8 bytes; the cdecl fakes leave
    // the stack to the caller.
    find_obj_ = &fake(guest_addr::AssetManager_FindObjectById, "FindObject").pops(8).returns(0);
    test_flag_ = &fake(guest_addr::Character_TestFlag1356Bit4Or1360Bit6, "TestFlag").returns(0);
    fake(guest_addr::SortedKeyTable_Find, "FindKey").returns(kEntry);
    get108_ = &fake(guest_addr::PackageRef_Get108, "Get108").does(
        [this](GuestContext& g, const FakeCall&) { g.g_eax = current_entry_; });
    set_variant_ = &fake(kFn + 0x6, "SetVariant").pops(8);
    // The second argument tells the emitters apart; in the spawn call below the same number is the
    // fourth argument.
    find_emitter_ = &fake(guest_addr::FindEmitterByOwnerAndKey, "FindEmitter").does(
        [this](GuestContext& g, const FakeCall& k) { g.g_eax = k.args[1] == 1 ? e1_ : e2_; });
    spawn_emitter_ = &fake(guest_addr::SpawnEmitterByKey, "SpawnEmitter").does(
        [this](GuestContext& g, const FakeCall& k) { g.g_eax = k.args[3] == 1 ? spawn_e1_ : spawn_e2_; });
    // The four floats are copied during the call, while the routine's stack block still holds
    // them.
    set_point_ = &fake(guest_addr::PointGrid_SetPoint, "SetPoint").pops(8).does(
        [this](GuestContext&, const FakeCall& k) { points_.push_back({k.ecx, k.args[1], floats_at(k.args[0], 4)}); });
    attach_ = &fake(guest_addr::SceneObject_GetFirstAttachment, "FirstAttachment").returns(kAttachment);
    spawn_ = &fake(guest_addr::SpawnAtPosition, "Spawn").returns(kCompanion);
    st32(kAttachment + 28, 0xABCD);
    st32(kCompanion + 8, 0x4242);
    // These two words are what Get108's result can point to: the first holds the on variant, the
    // second the off variant.
    st32(0x5A0000, 0x020002C0u);
    st32(0x5A1000, 0x02000093u);
  }
  void hold(uint32_t buttons) { st32(kPad + 4, buttons); }
  uint8_t flag() const { return ld8(guest_data::CharacterDActionFlag); }
  uint32_t current_entry_ = 0x5A1000;  // the part shows the off variant
  // With the spawn results at 0, a test that removes an emitter gets none back unless it sets
  // them.
  uint32_t e1_ = kE1, e2_ = kE2, spawn_e1_ = 0, spawn_e2_ = 0;
  std::vector<PointCall> points_;
  FakeGuestFunction* find_obj_ = nullptr;
  FakeGuestFunction* test_flag_ = nullptr;
  FakeGuestFunction* get108_ = nullptr;
  FakeGuestFunction* set_variant_ = nullptr;
  FakeGuestFunction* find_emitter_ = nullptr;
  FakeGuestFunction* spawn_emitter_ = nullptr;
  FakeGuestFunction* set_point_ = nullptr;
  FakeGuestFunction* attach_ = nullptr;
  FakeGuestFunction* spawn_ = nullptr;
};

// The cases run one after another on the same character, so each one writes all five inputs and
// inherits nothing from the case before.
TEST_F(ActionEffectsTest, FlagFromButtonsStickAndMode) {
  struct Case {
    uint32_t mode, held;
    float magnitude;
    uint8_t model_flags;
    uint32_t test_flag;
    uint8_t expected;
  };
  for (const Case& k : {
           // Held words mix two masks: 0x8000 and 0x400000 are action buttons, 0x4000 and 0x100000
           // cancel buttons. Mode 9 is the path bit 1 plus the gauge bit 8.
           Case{0, 0x8000, 0.5f, 0, 0, 1},
           Case{0, 0x8000, 0.2f, 0, 0, 0},        // magnitude at the threshold
           Case{0, 0x8000, 0.5f, 1, 0, 0},        // the record's bit 0
           Case{0, 0x8000, 0.5f, 0, 1, 0},        // the active character's flags
           Case{0, 0x108000, 0.5f, 0, 0, 0},      // a cancel button outside mode 1
           Case{1, 0x8000, 0.2f, 0, 0, 1},        // mode 1: no cancel button
           Case{1, 0x408000 | 0x4000, 0.2f, 0, 0, 0},
           Case{9, 0x8000 | 0x4000, 0.2f, 0, 0, 1},  // gauge latch
           Case{1, 0x8000 | 0x4000, 0.5f, 0, 0, 1},  // the stick alone sets it
           Case{1, 0, 0.5f, 0, 0, 0},
       }) {
    st32(kChar + 4968, k.mode);
    hold(k.held);
    put_floats(kChar + 1708, {k.magnitude});
    st8(kModel + 8, k.model_flags);
    test_flag_->returns(k.test_flag);
    EXPECT_EQ(call_this(CharacterD_UpdateActionEffects, kChar), 0);
    EXPECT_EQ(flag(), k.expected) << k.mode << " " << k.held << " " << k.magnitude;
  }
}

// Four calls in a row follow the variant through on, still on, off and no current entry; the count
// of SetVariant calls shows which of them switched.
TEST_F(ActionEffectsTest, VariantBlendAndCameraOwner) {
  hold(0x8000);
  put_floats(kChar + 1708, {0.5f});
  put_floats(kChar + 4996, {0.1f});
  call_this(CharacterD_UpdateActionEffects, kChar);
  ASSERT_EQ(set_variant_->calls().size(), 1u);
  EXPECT_EQ(set_variant_->call(0).args[0], kEntry);
  EXPECT_EQ(set_variant_->call(0).args[1], 0x020002C0u);
  EXPECT_EQ(get108_->call(0).ecx, kPart1 + 28);
  // One run asks twice, first for the null test and then for the word to compare.
  EXPECT_EQ(get108_->calls().size(), 2u);
  EXPECT_EQ(ld32(kOwner + 116), 8u);
  // The owner holds the level from before the step, 0.1, while the character has already moved on
  // to about 0.2.
  EXPECT_EQ(ldf32(kOwner + 248), 0.1f);
  EXPECT_EQ(ldf32(kChar + 4996), static_cast<float>(0.1f + 0.5 * (static_cast<double>(0.3f) - 0.1f)));
  // Already showing the on variant: left alone.
  current_entry_ = 0x5A0000;
  call_this(CharacterD_UpdateActionEffects, kChar);
  EXPECT_EQ(set_variant_->calls().size(), 1u);
  // Off: back to the off variant, the blend falls towards 0, the owner flag stays.
  hold(0);
  call_this(CharacterD_UpdateActionEffects, kChar);
  ASSERT_EQ(set_variant_->calls().size(), 2u);
  EXPECT_EQ(set_variant_->call(1).args[1], 0x02000093u);
  EXPECT_EQ(ld32(kOwner + 116), 8u);
  // No entry: no switch.
  current_entry_ = 0;
  // What is missing here is Get108's result; the package lookup still returns its entry, so the
  // flag alone does not cause a switch.
  hold(0x8000);
  call_this(CharacterD_UpdateActionEffects, kChar);
  EXPECT_EQ(set_variant_->calls().size(), 2u);
}

// The flag starts at 1 with no button held: the full path would clear it, so finding it still 1
// proves that the early return came first.
TEST_F(ActionEffectsTest, ShortPathOnlyDecaysAndMarks) {
  st32(kChar + 1360, 2);
  st8(guest_data::CharacterDActionFlag, 1);
  put_floats(kChar + 4996, {0.3f});
  find_obj_->returns(kCompanion);
  hold(0);
  call_this(CharacterD_UpdateActionEffects, kChar);
  // The log must hold the lookup alone, which rules out any emitter, variant or spawn call on this
  // path.
  EXPECT_EQ(call_log(), (std::vector<std::string>{"FindObject"}));
  EXPECT_EQ(flag(), 1u);
  EXPECT_EQ(ldf32(kOwner + 248), 0.3f);
  // Halving a float only changes its exponent, so the exact comparison with 0.15f holds.
  EXPECT_EQ(ldf32(kChar + 4996), 0.15f);
  EXPECT_EQ(ld32(kCompanion + 552), 0x20u);
}

// No button is held, which shows that the points are placed whatever the flag says. The expected
// order is upper and lower for the second emitter, the same for the first, then the two middle
// points.
TEST_F(ActionEffectsTest, EmitterPointsBesideTheRecord) {
  call_this(CharacterD_UpdateActionEffects, kChar);
  ASSERT_EQ(points_.size(), 6u);
  // Heading 0: the offsets are not turned; the transform's w is 1.
  auto at = [](float x, float y) { return std::vector<float>{10.0f + x, 20.0f + y, 30.0f, 1.0f}; };
  EXPECT_EQ(points_[0].grid, kE2);
  EXPECT_EQ(points_[0].index, 0u);
  EXPECT_EQ(points_[0].point, at(-1.4f, 0.0f));
  EXPECT_EQ(points_[1].grid, kE2);
  EXPECT_EQ(points_[1].index, 2u);
  EXPECT_EQ(points_[1].point, at(-1.4f, -0.5f));
  EXPECT_EQ(points_[2].grid, kE1);
  EXPECT_EQ(points_[2].index, 0u);
  EXPECT_EQ(points_[2].point, at(1.4f, 0.0f));
  EXPECT_EQ(points_[3].grid, kE1);
  EXPECT_EQ(points_[3].index, 2u);
  EXPECT_EQ(points_[3].point, at(1.4f, -0.5f));
  EXPECT_EQ(points_[4].grid, kE2);
  EXPECT_EQ(points_[4].index, 1u);
  EXPECT_EQ(points_[4].point, at(-1.4f, -0.25f));
  EXPECT_EQ(points_[5].grid, kE1);
  EXPECT_EQ(points_[5].index, 1u);
  EXPECT_EQ(points_[5].point, at(1.4f, -0.25f));
  EXPECT_EQ(spawn_emitter_->calls().size(), 0u);
}

TEST_F(ActionEffectsTest, KeptBlendStepAndMiddlePointsAtBothControlWords) {
  // The blend eases as v + K x (0.3 - v), and the middle points are D' + H x (C' - D') and
  // B' - H x (B' - A'): each difference and product stays on the x87 stack, only the result is
  // stored. A small height puts the lower points' y at a float whose difference from the upper one
  // needs more than 24 bits. Worked out in python, each x87 step rounded to 53 or to 24 bits.
  put_floats(guest_data::FloatTenth, {0.1f});
  put_floats(kModel + 104, {10.0f, 0x1.8b3812p-3f, 30.0f, 0.0f});
  hold(0x8000);
  put_floats(kChar + 1708, {0.5f});
  struct Case {
    uint16_t cw;
    uint32_t blend, middle_y;
  };
  // The control words differ in the precision field, and 0x007F selects 24 bits. The blend then
  // ends one unit apart in the last place and the middle height two, so the results are compared
  // as bit patterns.
  for (const Case& k : {Case{0x037F, 0xBF724AF1, 0xBD698FDE}, Case{0x007F, 0xBF724AF2, 0xBD698FE0}}) {
    c.g_fpu_cw = k.cw;
    points_.clear();
    // The call overwrites the level with the eased value, so each case has to start from the same
    // one again.
    put_floats(kChar + 4996, {-0x1.15bf5cp+0f});
    call_this(CharacterD_UpdateActionEffects, kChar);
    EXPECT_EQ(ld32(kChar + 4996), k.blend) << std::hex << k.cw;
    ASSERT_EQ(points_.size(), 6u);
    EXPECT_EQ(std::bit_cast<uint32_t>(points_[4].point[1]), k.middle_y) << std::hex << k.cw;
    // The middle points come from two different formulas, yet for this height both must give the
    // same bits.
    EXPECT_EQ(std::bit_cast<uint32_t>(points_[5].point[1]), k.middle_y) << std::hex << k.cw;
  }
}

// Point 2 is the first emitter's upper one. Its x offset is 1.4 times a cosine that need not be
// exactly 0 after rounding, hence the tolerance.
TEST_F(ActionEffectsTest, TurnedWithTheDirection) {
  put_floats(kModel + 120, {1.0f, 0.0f, 0.0f, 0.0f});  // a = atan2(1, 0): a quarter turn
  call_this(CharacterD_UpdateActionEffects, kChar);
  ASSERT_EQ(points_.size(), 6u);
  // (1.4, 0, 0) x R with R[0][2] = -sin a: (0, 0, -1.4).
  EXPECT_NEAR(points_[2].point[0], 10.0f, 1e-5);
  EXPECT_NEAR(points_[2].point[2], 30.0f - 1.4f, 1e-5);
}

// One spawn succeeds and the other returns 0. Both must be tried, yet no point may be set, not
// even on the emitter that was made.
TEST_F(ActionEffectsTest, MissingEmittersAreMadeOrSkipped) {
  e1_ = 0;
  e2_ = 0;
  spawn_e1_ = kE1;
  spawn_e2_ = 0;
  call_this(CharacterD_UpdateActionEffects, kChar);
  ASSERT_EQ(spawn_emitter_->calls().size(), 2u);
  const auto& k = spawn_emitter_->call(0);
  EXPECT_EQ(k.args[0], 0x010000A8u);
  EXPECT_EQ(k.args[1], 0x19000007u);
  EXPECT_EQ(k.args[2], kScene);
  EXPECT_EQ(k.args[3], 1u);
  EXPECT_EQ(k.args[4], 0xFFFFFFFFu);
  EXPECT_EQ(k.args[5], 0xFFFFFFFFu);
  EXPECT_EQ(k.args[6], 5u);
  EXPECT_EQ(spawn_emitter_->call(1).args[3], 2u);
  EXPECT_TRUE(points_.empty());
}

// Three calls take the companion through its life: airborne, spawned on the ground, then found by
// its serial and marked.
TEST_F(ActionEffectsTest, CompanionSpawnedOnTheGroundWithTheFlag) {
  hold(0x8000);
  put_floats(kChar + 1708, {0.5f});
  put_floats(kScene + 200, {1.0f, 2.0f, 3.0f, 4.0f});
  call_this(CharacterD_UpdateActionEffects, kChar);  // in the air: none yet
  EXPECT_EQ(spawn_->calls().size(), 0u);
  st8(kModel + 346, 1);
  call_this(CharacterD_UpdateActionEffects, kChar);
  ASSERT_EQ(spawn_->calls().size(), 1u);
  // Both lookups belong to the second call; the airborne one returns before asking for an
  // attachment.
  EXPECT_EQ(attach_->calls().size(), 2u);
  EXPECT_EQ(spawn_->call(0).args[0], 0xABCDu);
  EXPECT_EQ(spawn_->call(0).args[1], 0x04000291u);
  // Float arguments arrive as raw words: 0x3F800000 is the position's x of 1.0 and 0x40800000 its
  // w of 4.0.
  EXPECT_EQ(spawn_->call(0).args[2], 0x3F800000u);
  EXPECT_EQ(spawn_->call(0).args[5], 0x40800000u);
  EXPECT_EQ(spawn_->call(0).args[6], 0u);
  EXPECT_EQ(ld32(kChar + 4904), 0x4242u);
  // Found again: marked, not spawned again.
  find_obj_->returns(kCompanion);
  call_this(CharacterD_UpdateActionEffects, kChar);
  EXPECT_EQ(spawn_->calls().size(), 1u);
  EXPECT_EQ(ld32(kCompanion + 552), 0x20u);
  // Call 2 is the third lookup, and it must use the serial that the spawn stored.
  EXPECT_EQ(find_obj_->call(2).args[0], 0x4242u);
  EXPECT_EQ(find_obj_->call(2).args[1], 0u);
}

// Everything else needed for a spawn is present, so the single attachment lookup shows that the
// null result ended the call.
TEST_F(ActionEffectsTest, NoAttachmentNoCompanion) {
  hold(0x8000);
  put_floats(kChar + 1708, {0.5f});
  st8(kModel + 346, 1);
  attach_->returns(0);
  call_this(CharacterD_UpdateActionEffects, kChar);
  EXPECT_EQ(spawn_->calls().size(), 0u);
  EXPECT_EQ(attach_->calls().size(), 1u);
}

}  // namespace action_effects_test
