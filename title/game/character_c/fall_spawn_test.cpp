/*
 * Checks the fall-and-spawn state by calling it on hand-built guest objects and comparing fields,
 * call order and spawn arguments. The tests choose a branch through the mode argument and the
 * animation id at scene + 376, which the fake restart does not change, so a test must write the
 * next id itself. The camera tail follows in every mode, and its calls are filtered out where the
 * end step is the subject. Fakes return a fixed item, table entry and marker, which single tests
 * replace with 0 to check the missing cases.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/float_bits.h"
#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_character_c.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_progress_flags.h"

namespace fall_spawn_test {

// Guest addresses for the separate objects. The vtable and the marker's scene object sit 0x1000
// above their owners, beyond the small offsets used in those owners.
constexpr uint32_t kChar = 0x500000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kMotion = 0x520000;
constexpr uint32_t kItem = 0x530000;
constexpr uint32_t kOwner = 0x540000;
constexpr uint32_t kCam = 0x550000;
constexpr uint32_t kEntry = 0x560000;
constexpr uint32_t kEntryVtable = 0x561000;
constexpr uint32_t kMarker = 0x570000;
constexpr uint32_t kMarkerScene = 0x571000;
constexpr uint32_t kFn = 0x600000;

// Builds the object links the state follows and seeds a scene in which the whole end step can run:
// an item, an entry with a callable slot and a marker are all present.
class FallSpawnTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    stf32(guest_data::FloatZero, 0.0f);
    // This is the limit for the rise, so the 1.5 used further down exceeds it and an unset rise of
    // 0 does not.
    stf32(guest_data::FloatHundredth, 1.0f);
    // Rates of 0.5 and a distance factor of 2 let the camera results be worked out by hand and
    // compared exactly.
    stf32(guest_data::Float_315084, 0.5f);
    stf32(guest_data::FloatFour, 2.0f);
    stf32(guest_data::FloatTenth, 0.5f);
    stf32(guest_data::BaseOverFrameRate, 1.0f);
    st32(kChar + 4, kScene);
    st32(kScene + 328, kMotion);
    put_floats(kScene + 200, {4, 2, 6, 1});
    put_floats(kScene + 216, {0.1f, 0.2f, 0.3f, 0.4f});
    put_floats(guest_data::DefaultOrientation, {0, 0, 0, 1});
    st32(guest_data::CameraOwnerPtr, kOwner);
    // Owner + 1208 holds the current camera; writing 0 here is how a test takes the camera away.
    st32(kOwner + 1208, kCam);
    put_floats(kCam + 644, {10, 5, 10, 1});
    put_floats(kCam + 660, {0, 0, 0, 0});
    put_floats(kChar + 4864, {1, 0, 0, 0});
    put_floats(kChar + 4916, {0, 0, 0, 0});
    st32(kChar + 1792, 0x4242);
    put_object(kEntry, kEntryVtable);
    // The notify call goes through vtable slot 60, four bytes per slot, so the fake's address
    // belongs at byte 240.
    st32(kEntryVtable + 4 * 60, kFn);
    st32(kMarker + 4, kMarkerScene);
    // Both flag words have bit 0 set along with other bits, so the tests can tell clearing that
    // bit from clearing the word.
    st16(kMarkerScene + 16, 0x103);
    st16(kItem + 16, 0x205);
    // Wrap returns its argument unchanged here, so any change in the stored angle comes from the
    // turn, which answers 0.125 on the x87 stack.
    fake(guest_addr::WrapAngle, "Wrap").does([](GuestContext& g, const FakeCall& k) { g.fpush(k.arg_f32(0)); });
    turn_ = &fake(guest_addr::TurnAngleTowardsByMode, "Turn").pops(20).returns_st0(0.125);
    restart_ = &fake(guest_addr::Character_RestartAnimation, "Restart").pops(4);
    flags_ = &fake(guest_addr::Character_TestFlags, "TestFlags").pops(4).returns(0);
    fake(guest_addr::SceneObject_GetFirstAttachment, "First").returns(kItem);
    create_ = &fake(guest_addr::CreateTypedObject, "Create").does([this](GuestContext&, const FakeCall& k) {
      std::vector<uint32_t> w;
      // The return address lies at k.esp, so the twelve argument words begin four bytes above it.
      // They are copied during the call because the stack is reused afterwards.
      for (uint32_t i = 0; i < 12; ++i) w.push_back(ld32(k.esp + 4 + 4 * i));
      created_.push_back(w);
    });
    fake(guest_addr::ObjectTableCursor_GetEntry, "Entry").returns(kEntry);
    fake(kFn, "Notify");
    find_ = &fake(guest_addr::AssetManager_FindObjectById, "FindMarker").pops(8).returns(kMarker);
    eye_ = &fake(guest_addr::View_SetVectorsFromArgs, "Eye").pops(16);
    look_ = &fake(guest_addr::View_SetVector660FromArgs, "Look").pops(16);
  }
  static std::vector<float> vec_arg(const FakeCall& k) { return {k.arg_f32(0), k.arg_f32(1), k.arg_f32(2), k.arg_f32(3)}; }
  // Leaves out the camera and levelling calls, which accompany an ordinary step, so that the order
  // of the end step can be compared by itself.
  std::vector<std::string> without_tail() {
    std::vector<std::string> r;
    for (const std::string& s : call_log()) {
      if (s != "Eye" && s != "Look" && s != "Wrap" && s != "Turn") r.push_back(s);
    }
    return r;
  }
  FakeGuestFunction* turn_;
  FakeGuestFunction* restart_;
  FakeGuestFunction* flags_;
  FakeGuestFunction* create_;
  FakeGuestFunction* find_;
  FakeGuestFunction* eye_;
  FakeGuestFunction* look_;
  std::vector<std::vector<uint32_t>> created_;
};

TEST_F(FallSpawnTest, EnterStartsTheFirstAnimationAndTheCountdown) {
  // A flag already present must survive entering: 0x40 becomes 0x41.
  st32(kChar + 1360, 0x40);
  EXPECT_EQ(call_this(CharacterC_FallAndSpawnState, kChar, 1u, 0u), 8);
  // Entering does no levelling, so Wrap and Turn are missing, but the camera already moves.
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Restart", "Eye", "Look"}));
  EXPECT_EQ(restart_->calls()[0].args[0], 0x0900005Fu);
  EXPECT_EQ(ld32(kChar + 1360), 0x41u);
  EXPECT_EQ(ldf32(kChar + 1744), 240.0f);
}

TEST_F(FallSpawnTest, TheCameraTailEasesTheDirectionAndBothViewVectors) {
  // Mode 2 matches neither branch of the state and so runs the camera tail alone.
  call_this(CharacterC_FallAndSpawnState, kChar, 2u, 0u);
  EXPECT_EQ(floats_at(kChar + 4916, 4), (std::vector<float>{0.5f, 0, 0, 0}));
  // Eye goal (4 - 2 x 0.5, A.y, 6, 1) = (3, 5, 6, 1), half-way from (10, 5, 10, 1).
  EXPECT_EQ(vec_arg(eye_->calls()[0]), (std::vector<float>{6.5f, 5, 8, 1}));
  // The look target goes half-way from the zero vector to the scene position (4, 2, 6, 1).
  EXPECT_EQ(vec_arg(look_->calls()[0]), (std::vector<float>{2, 1, 3, 0.5f}));
  EXPECT_EQ(eye_->calls()[0].ecx, kCam);

  clear_calls();
  st32(kOwner + 1208, 0);
  call_this(CharacterC_FallAndSpawnState, kChar, 2u, 0u);
  EXPECT_TRUE(call_log().empty());
  // A second ease would have given 0.75; the unchanged 0.5 shows that the smoothing also stops
  // without a camera.
  EXPECT_EQ(floats_at(kChar + 4916, 4), (std::vector<float>{0.5f, 0, 0, 0}));
}

TEST_F(FallSpawnTest, TheLookTargetEasesFromTheUnroundedDifference) {
  // B0 + rate x (pos - B0): the difference of a far position and a near target needs more than 24
  // bits and stays on the x87 stack at 53; rounding it gives 0x41AA1FF8. Expected bits from a
  // python model of the steps (fractions).
  stf32(guest_data::FloatTenth, 0x1.72f634p-4f);
  put_floats(kCam + 660, {0x1.9b49dp-2f, 0, 0, 0});
  put_floats(kScene + 200, {0x1.cd8b88p+7f, 2, 6, 1});
  struct Case {
    uint32_t cw, x;
  };
  // The two control words give results one unit apart in the last place. The fake setter does not
  // write to the camera, so both rows start from the same target.
  for (Case k : {Case{0x037F, 0x41AA1FF7u}, Case{0x007F, 0x41AA1FF8u}}) {
    SCOPED_TRACE(k.cw);
    c.g_fpu_cw = k.cw;
    look_->clear();
    call_this(CharacterC_FallAndSpawnState, kChar, 2u, 0u);
    EXPECT_EQ(look_->call(0).args[0], k.x);
  }
}

// The first call has no event and must only level the roll; the second sets event bit 0 and must
// switch animation and write the fall speed.
TEST_F(FallSpawnTest, FirstAnimationLevelsAndSwitchesOnItsEndEvent) {
  st32(kScene + 376, 0x0900005F);
  EXPECT_EQ(call_this(CharacterC_FallAndSpawnState, kChar, 0u, 0u), 8);
  const FakeCall& t = turn_->calls()[0];
  // The turn starts from the seeded orientation z of 0.3 and aims at 0; its answer of 0.125
  // becomes the stored angle.
  EXPECT_EQ(t.arg_f32(0), 0.3f);
  EXPECT_EQ(t.arg_f32(1), 0.0f);
  EXPECT_EQ(t.args[2], 0x3E19999Au);
  EXPECT_EQ(t.args[3], 0x3D2B92A6u);
  EXPECT_EQ(t.args[4], 0u);
  EXPECT_EQ(ldf32(kScene + 224), 0.125f);
  EXPECT_EQ(ld8(kMotion + 8) & 1u, 1u);
  EXPECT_TRUE(restart_->calls().empty());

  st32(kChar + 1960, 1);
  call_this(CharacterC_FallAndSpawnState, kChar, 0u, 0u);
  EXPECT_EQ(restart_->calls()[0].args[0], 0x09000133u);
  // The speed is compared as raw bits; they are the float nearest to -7.2.
  EXPECT_EQ(ld32(kMotion + 124), 0xC0E66666u);
}

// Follows the countdown through 1.5, 0.5 and -0.5. The call that goes below zero does not end the
// fall; the next one does, without counting further.
TEST_F(FallSpawnTest, SecondAnimationCountsDownAndEndsOnce) {
  st32(kScene + 376, 0x09000133);
  stf32(kChar + 1744, 1.5f);
  // The step sets bit 0 and the second animation clears it again, while the high byte 0x03 must
  // come through untouched.
  st16(kMotion + 8, 0x0301);
  call_this(CharacterC_FallAndSpawnState, kChar, 0u, 0u);
  EXPECT_EQ(ldf32(kChar + 1744), 0.5f);
  EXPECT_EQ(ld16(kMotion + 8), 0x0300u);
  EXPECT_TRUE(created_.empty());
  call_this(CharacterC_FallAndSpawnState, kChar, 0u, 0u);
  EXPECT_EQ(ldf32(kChar + 1744), -0.5f);
  EXPECT_TRUE(created_.empty());
  // Drops the two earlier steps from the log, so the order below belongs to the ending call alone.
  clear_calls();
  call_this(CharacterC_FallAndSpawnState, kChar, 0u, 0u);  // no longer above zero: the end step
  EXPECT_EQ(ldf32(kChar + 1744), -0.5f);
  EXPECT_EQ(without_tail(), (std::vector<std::string>{"TestFlags", "First", "Create", "Create", "Entry", "Notify",
                                                       "FindMarker"}));
  EXPECT_EQ(ld16(kItem + 16), 0x204u);
  EXPECT_EQ(ld16(kMarkerScene + 16), 0x102u);
  EXPECT_EQ(ld32(kChar + 1360), 2u);
  EXPECT_EQ(find_->calls()[0].args[0], 0x4242u);
  EXPECT_EQ(find_->calls()[0].args[1], 0u);
  ASSERT_EQ(created_.size(), 2u);
  // The words are key, type, position, orientation, 0 and 1.0. The first object gets the default
  // orientation (0, 0, 0, 1), the second the scene's own.
  EXPECT_EQ(created_[0], (std::vector<uint32_t>{0x01000012u, 0x0400006Au, bits(4.0f), bits(2.0f), bits(6.0f),
                                                bits(1.0f), 0, 0, 0, bits(1.0f), 0, bits(1.0f)}));
  EXPECT_EQ(created_[1], (std::vector<uint32_t>{0x01000012u, 0x0400020Du, bits(4.0f), bits(2.0f), bits(6.0f),
                                                bits(1.0f), bits(0.1f), bits(0.2f), bits(0.125f) /* levelled */, bits(0.4f), 0,
                                                bits(1.0f)}));
}

// A rise of 1.5 is above the limit of 1, so the end is due although 100 remains. The fake flag
// answer of 2 blocks it first, then 0 lets it through.
TEST_F(FallSpawnTest, RisingMotionEndsAtOnceAndTheEndedFlagBlocksIt) {
  st32(kScene + 376, 0x09000133);
  stf32(kChar + 1744, 100.0f);
  stf32(kMotion + 420, 1.5f);
  flags_->returns(2);
  call_this(CharacterC_FallAndSpawnState, kChar, 0u, 0u);
  EXPECT_EQ(flags_->calls().size(), 1u);
  EXPECT_TRUE(created_.empty());
  flags_->returns(0);
  call_this(CharacterC_FallAndSpawnState, kChar, 0u, 0u);
  EXPECT_EQ(created_.size(), 2u);
  // The countdown runs on both calls, blocked or not, so 100 becomes 98.
  EXPECT_EQ(ldf32(kChar + 1744), 98.0f);
}

TEST_F(FallSpawnTest, WithoutEntryMarkerOrItemTheEndStepSkipsThem) {
  st32(kScene + 376, 0x09000133);
  // Zero is not above zero, so the first call already counts as expired.
  stf32(kChar + 1744, 0.0f);
  fake(guest_addr::SceneObject_GetFirstAttachment, "First").returns(0);
  fake(guest_addr::ObjectTableCursor_GetEntry, "Entry").returns(0);
  find_->returns(0);
  call_this(CharacterC_FallAndSpawnState, kChar, 0u, 0u);
  // Both spawns still happen; Notify alone drops out, since there is no entry to call it on. The
  // ended flag must be set all the same, or the spawns would repeat.
  EXPECT_EQ(without_tail(), (std::vector<std::string>{"TestFlags", "First", "Create", "Create", "Entry", "FindMarker"}));
  EXPECT_EQ(ld32(kChar + 1360), 2u);
}

}  // namespace fall_spawn_test
