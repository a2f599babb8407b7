/*
 * Checks CharacterC_FrameUpdate by replacing the routines it calls with named fakes, so that the
 * call log shows the order and guest memory shows the routine's own writes. The fixture lays out a
 * character with a vtable, a scene object with an attached node and motion record, and a camera
 * owner with a camera. Each test seeds a few fields, runs one or more frames and compares fields
 * or the log. State carries over between calls within a test, so loops either seed again or count
 * on the accumulation.
 */
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_float_classes_a.h"
#include "title/symbols/engine_global_initialisers.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_camera_types.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_character_c.h"
#include "title/symbols/game_global_setup.h"

namespace frame_update_test {

constexpr uint32_t kChar = 0x500000;
constexpr uint32_t kVtable = 0x501000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kNode = 0x520000;
constexpr uint32_t kMotion = 0x530000;
constexpr uint32_t kOwner = 0x540000;
constexpr uint32_t kCam = 0x550000;
constexpr uint32_t kFn = 0x600000;

class FrameUpdateTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    // Half a unit per frame is exact in binary, so timers can be compared for equality.
    stf32(guest_data::BaseOverFrameRate, 0.5f);
    stf32(guest_data::FloatOne, 1.0f);
    stf32(guest_data::FloatZero, 0.0f);
    // Holds 0.25 rather than a tenth, which keeps the camera owner's ease exact: 1 + (0 - 1) x
    // 0.25 = 0.75.
    stf32(guest_data::FloatTenth, 0.25f);
    stf32(guest_data::Float_2F7768, 0.1f);
    put_object(kChar, kVtable);
    st32(kChar + 4, kScene);
    // The scene stores a pointer 4 bytes into the node, and the routine subtracts that offset
    // again to reach the node's base.
    st32(kScene + 316, kNode + 4);
    st32(kScene + 328, kMotion);
    put_floats(kScene + 216, {1, 2, 3, 4});
    // Vtable entries are 4 bytes each, so the slot number times 4 gives the place. The three slots
    // lead to separate fake addresses, which lets the log tell them apart.
    st32(kVtable + 4 * 136, kFn + 0x10);
    st32(kVtable + 4 * 135, kFn + 0x20);
    st32(kVtable + 4 * 123, kFn + 0x30);
    st32(guest_data::CameraOwnerPtr, kOwner);
    st32(kOwner + 1208, kCam);
    st32(kOwner + 116, 0xFF);
    fake(guest_addr::Character_CommonFrameStep, "Tracked");
    analog_ = &fake(guest_addr::ActivePadIsIdle, "Analog").returns(0);
    // Writes the code into the caller's local and returns that address in g_eax, because the
    // routine reads the result through the returned pointer.
    fake(guest_addr::AssetManager_LocatePoint, "Locate").pops(8).does([](GuestContext& g, const FakeCall& k) {
      st16(k.args[0], 0x1234);
      g.g_eax = k.args[0];
    });
    fake(kFn + 0x10, "Slot136");
    fake(guest_addr::CharacterC_UpdateModelStage, "Stage");
    fake(guest_addr::Character_UpdateActionMasks, "Masks");
    fake(guest_addr::Character_RecordInputSample, "Record");
    fake(guest_addr::AnimatedModel_QueryMotion, "Track").pops(12).does([](GuestContext&, const FakeCall& k) {
      put_floats(k.args[0], {9, 8, 7, 6});
    });
    // Four different angles, so a component added to the wrong place would show in the sums.
    fake(guest_addr::Transform_GetAngles, "Angles").pops(8).does([](GuestContext&, const FakeCall& k) {
      put_floats(k.args[0], {0.5f, 0.25f, 0.125f, 1});
    });
    fake(guest_addr::Character_SetQueryMasks, "QueryMasks").pops(8);
    fake(guest_addr::Character_SetWord1720, "Set1720").pops(8);
    fake(kFn + 0x20, "Slot135");
    fake(guest_addr::CharacterC_CollectNearbyObjects, "Collect");
    fake(guest_addr::Character_GetDelayedStick, "Stick").pops(8);
    fake(kFn + 0x30, "Behaviour").pops(8);
    fake(guest_addr::Character_FrameStepC6F10, "FrameStep").pops(4);
    fake(guest_addr::Character_QueryObjects, "Query");
    fake(guest_addr::Character_SetFlag1356Bit5, "Bit5").pops(4);
  }
  // Static because the fakes' lambdas capture nothing and so have no fixture object to call it on.
  static void put_floats(uint32_t at, std::initializer_list<float> v) {
    uint32_t i = 0;
    for (float f : v) stf32(at + 4 * i++, f);
  }
  FakeGuestFunction* analog_;
};

TEST_F(FrameUpdateTest, RunsItsStepsInOrder) {
  // The 0 is the number of argument bytes popped; the routine's own result is the 2 in g_eax.
  EXPECT_EQ(call_this(CharacterC_FrameUpdate, kChar), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Tracked", "Analog", "Locate", "Slot136", "Stage", "Masks", "Record",
                                                  "Track", "Angles", "QueryMasks", "Set1720", "Slot135", "Collect",
                                                  "Stick", "Behaviour", "FrameStep", "Query", "Bit5"}));
}

// Starting bytes of 0xFF expose bits that should be cleared, and 0x100 in the control flags shows
// that unrelated bits survive. The scene rotation ends as the old value plus the angles, for
// example 3 + 0.125 = 3.125.
TEST_F(FrameUpdateTest, ReseatsAndReaimsTheModel) {
  put_floats(kNode + 200, {5, 5, 5, 5});
  st8(kNode + 124, 0xFF);
  st8(kMotion + 8, 0xFF);
  st8(kMotion + 9, 0x02);
  st32(kChar + 1356, 0x100);
  call_this(CharacterC_FrameUpdate, kChar);
  EXPECT_EQ(floats_at(kNode + 200, 4), (std::vector<float>{0, 0, 0, 0}));
  EXPECT_EQ(ld8(kNode + 124), 0xF3u);
  EXPECT_EQ(floats_at(kChar + 2084, 4), (std::vector<float>{9, 8, 7, 6}));
  EXPECT_EQ(floats_at(kScene + 216, 4), (std::vector<float>{1.5f, 2.25f, 3.125f, 5}));
  EXPECT_EQ(floats_at(kChar + 2196, 4), (std::vector<float>{1, 2, 3, 4}));  // taken before the re-aim
  EXPECT_EQ(floats_at(kChar + 2180, 4), (std::vector<float>{1, 2, 3, 4}));
  EXPECT_EQ(ld8(kMotion + 8), 0xFCu);
  EXPECT_EQ(ld8(kMotion + 9), 0x08u);
  EXPECT_EQ(ld32(kChar + 1356), 0x10Du);
  EXPECT_EQ(ld16(kScene + 340), 0x1234u);
  EXPECT_EQ(ldf32(kChar + 1816), 2.0f);  // 1 / 0.5
}

// The cooldown still drops from 1.0 to 0.5 because it comes before the node check, while the
// camera's float stays 0 because it comes after.
TEST_F(FrameUpdateTest, WithoutAModelNodeItStopsAfterTheInputSteps) {
  st32(kScene + 316, 0);
  stf32(kChar + 5012, 1.0f);
  EXPECT_EQ(call_this(CharacterC_FrameUpdate, kChar), 0);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  EXPECT_EQ(call_log().back(), "Record");
  EXPECT_EQ(ldf32(kChar + 5012), 0.5f);
  EXPECT_EQ(ldf32(kCam + 756), 0.0f);
}

TEST_F(FrameUpdateTest, CooldownsFallWithoutALimitAndAnalogFramesCount) {
  stf32(kChar + 5012, 0.25f);
  stf32(kChar + 5016, -3.0f);
  stf32(kChar + 5020, 1.0f);
  analog_->returns(1);
  for (uint32_t frame = 1; frame <= 3; ++frame) {
    call_this(CharacterC_FrameUpdate, kChar);
    EXPECT_EQ(ld32(kChar + 1900), frame);
  }
  // Three frames take 1.5 off each cooldown: 0.25 - 1.5 = -1.25. The one that starts at -3 keeps
  // falling too, so there is no stop at zero.
  EXPECT_EQ(ldf32(kChar + 5012), -1.25f);
  EXPECT_EQ(ldf32(kChar + 5016), -4.5f);
  EXPECT_EQ(ldf32(kChar + 5020), -0.5f);
  analog_->returns(0);
  call_this(CharacterC_FrameUpdate, kChar);
  EXPECT_EQ(ld32(kChar + 1900), 0u);
}

TEST_F(FrameUpdateTest, BonusTimerRunsDownAndEndsTheBonus) {
  struct Case {
    float left;
    float after;
    uint32_t flags;
  };
  // Bit 0 goes once the time after the step is zero or less, and bit 1 must survive, so 3 becomes
  // 2. The last row starts at zero and is not lowered, yet the bit is still cleared.
  const Case cases[] = {{2.0f, 1.5f, 3}, {0.5f, 0.0f, 2}, {0.25f, -0.25f, 2}, {0.0f, 0.0f, 2}};
  for (const Case& k : cases) {
    stf32(kChar + 4880, k.left);
    st32(kChar + 4860, 3);
    call_this(CharacterC_FrameUpdate, kChar);
    EXPECT_EQ(ldf32(kChar + 4880), k.after) << k.left;
    EXPECT_EQ(ld32(kChar + 4860), k.flags) << k.left;
  }
  // Comparisons with NaN are false, so the time is neither lowered nor taken as ended, and both
  // flag bits stay.
  stf32(kChar + 4880, std::numeric_limits<float>::quiet_NaN());
  st32(kChar + 4860, 3);
  call_this(CharacterC_FrameUpdate, kChar);
  EXPECT_EQ(ld32(kChar + 4860), 3u);
}

TEST_F(FrameUpdateTest, ControlFlagsAfterTheStep) {
  // The routine first sets 0x0D, giving 0x9D. Bit 0x80 then triggers the clearing of 0x90, which
  // leaves 0x0D. In the second run 0x10 is set without 0x80, so it stays and the result is 0x1D.
  st32(kChar + 1356, 0x90);
  call_this(CharacterC_FrameUpdate, kChar);
  EXPECT_EQ(ld32(kChar + 1356), 0x0Du);
  st32(kChar + 1356, 0x10);
  call_this(CharacterC_FrameUpdate, kChar);
  EXPECT_EQ(ld32(kChar + 1356), 0x1Du);
}

TEST_F(FrameUpdateTest, CameraOwnerEasesAndTheCameraGetsItsFloats) {
  stf32(kOwner + 248, 1.0f);
  stf32(kChar + 1844, 0.0f);
  call_this(CharacterC_FrameUpdate, kChar);
  EXPECT_EQ(ldf32(kOwner + 248), 0.75f);  // 1 + (0 - 1) x 0.25
  EXPECT_EQ(ld32(kOwner + 116), 0xFFu);
  // The ease gives about 0.1 x 0.75 = 0.075, below the 0.1 limit, so bit 3 is cleared and 0xFF
  // becomes 0xF7. The first run ended at 0.75 and left the flags alone.
  stf32(kOwner + 248, 0.1f);
  call_this(CharacterC_FrameUpdate, kChar);
  EXPECT_EQ(ld32(kOwner + 116), 0xF7u);
  EXPECT_EQ(floats_at(kCam + 756, 4), (std::vector<float>{8, 8, 0, 0}));
}

TEST_F(FrameUpdateTest, CameraOwnerEaseKeepsItsChainAtBothControlWords) {
  // c + (target - c) x KE: the difference and the product stay on the x87 stack, only the sum is
  // stored. Worked out in python, each x87 step rounded to 53 or to 24 bits.
  stf32(guest_data::FloatTenth, 0x1.3433f4p-4f);
  struct Case {
    uint16_t cw;
    uint32_t eased;
  };
  for (const Case& k : {Case{0x037F, 0x3E5E51A7}, Case{0x007F, 0x3E5E51A8}}) {
    c.g_fpu_cw = k.cw;
    // Seeded again per control word because the ease overwrites it. Hex literals fix the exact
    // input bits, as the two expected results differ by one unit in the last place.
    stf32(kOwner + 248, 0x1.df782cp-3f);
    stf32(kChar + 1844, 0x1.08f8d2p-7f);
    call_this(CharacterC_FrameUpdate, kChar);
    EXPECT_EQ(ld32(kOwner + 248), k.eased) << std::hex << k.cw;
  }
}

TEST_F(FrameUpdateTest, WithoutCameraOwnerOrCameraTheirStepsAreSkipped) {
  st32(kOwner + 1208, 0);
  EXPECT_EQ(call_this(CharacterC_FrameUpdate, kChar), 0);
  EXPECT_EQ(c.g_eax, 2u);
  st32(guest_data::CameraOwnerPtr, 0);
  EXPECT_EQ(call_this(CharacterC_FrameUpdate, kChar), 0);
  EXPECT_EQ(c.g_eax, 2u);
  // Address 756 is where a write through a null camera pointer would land, so a zero there shows
  // that the store was skipped.
  EXPECT_EQ(ld32(756), 0u);
}

}  // namespace frame_update_test
