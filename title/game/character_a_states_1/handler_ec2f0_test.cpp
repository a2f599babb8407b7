/*
 * Runs the handler against a small hand-built guest memory: a character, its scene object, motion
 * record and virtual table, and a camera reached through its owner. The fixture gives them known
 * values and replaces the called functions with fakes, so a test can check both the call log and
 * the fields written. The entry tests cover the two param branches, the speed arithmetic and the
 * zero-pointer cases. The step tests set the current animation and the event bits by hand, since
 * the fakes change neither. Fields persist between runs within a test, which the timer test uses
 * to follow the countdown.
 */
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/common/layouts.h"
#include "title/game/character_a_states_1/character_a_states.h"
#include "title/game/global_setup/camera_holder.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_a_states_1.h"
#include "title/symbols/game_character_b.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_progress_flags.h"

namespace handler_ec2f0_test {

constexpr uint32_t kChar = 0x500000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kRecord = 0x520000;
constexpr uint32_t kVtable = 0x530000;
constexpr uint32_t kSlot120 = 0x540000;
constexpr uint32_t kSlot134 = 0x541000;
constexpr uint32_t kOwner = 0x550000;
constexpr uint32_t kCamera = 0x560000;
constexpr uint32_t kSpawned = 0x570000;

namespace CA = CharacterAState;
namespace CS = CharacterAScene;
namespace MR = CharacterMotionRecord;
using Floats = std::vector<float>;
using Log = std::vector<std::string>;


class HandlerEC2F0Test : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    // Binary fractions, so the halved speeds and the timer steps compare exactly with no
    // tolerance.
    stf32(guest_data::Float_2F0AF0, 0.5f);
    stf32(guest_data::FloatZero, 0.0f);
    stf32(guest_data::BaseOverFrameRate, 0.25f);
    // The handler calls slots 120 and 134 through the table that the character's first word points
    // at, so both entries must hold the address of a fake.
    st32(kChar, kVtable);
    st32(kVtable + 4 * 120, kSlot120);
    st32(kVtable + 4 * 134, kSlot134);
    st32(kChar + CA::kSceneObject, kScene);
    st32(kChar + CA::kSerialId, 0x1234);
    st32(kScene + kCharacterASceneMotionRecord, kRecord);
    put_floats(kScene + CS::kPosition, {1.0f, 2.0f, 3.0f, 4.0f});
    put_floats(kScene + CS::kOrientation, {5.0f, 6.0f, 7.0f, 8.0f});
    st32(guest_data::CameraOwnerPtr, kOwner);
    st32(kOwner + CameraOwner::kCurrent, kCamera);
    st32(kCamera + CameraModeState::kFlags, 0x3);
    fake(guest_addr::GameProgress_SetClampedInt4, "Clamp").pops(4);
    restart_ = &fake(guest_addr::Character_RestartAnimation, "Restart").pops(4).returns(1);
    request_ = &fake(guest_addr::Character_RequestAnimation, "Request").pops(4).returns(1);
    // The creation takes twelve words; the fake records eight, so the rest is kept here.
    create_ = &fake(guest_addr::CreateTypedObject, "Create").returns(kSpawned).does(
        [this](GuestContext&, const FakeCall& k) {
          // Filled during the call, while the arguments are still on the stack, and keeps the
          // latest creation only. The word at ESP is the return address, so the arguments start 4
          // bytes above it.
          created_.clear();
          for (uint32_t i = 0; i < 12; ++i) created_.push_back(ld32(k.esp + 4 + 4 * i));
        });
    place_ = &fake(guest_addr::SpawnedObject_PlaceAtObjectById, "Place").pops(20).returns(1);
    consume_ = &fake(guest_addr::Character_ConsumeAction, "Consume").pops(4);
    fake(kSlot134, "Slot134");
    slot120_ = &fake(kSlot120, "Slot120").pops(4);
    mask_ = &fake(guest_addr::SceneObject_SetGroupMask, "Mask").pops(8);
    accum_ = &fake(guest_addr::Character_AddFrameScaledXyzToAccumA, "Accum").pops(12);
    reset_ = &fake(guest_addr::Character_ResetBoundedCounter, "Reset");
    pressed_ = &fake(guest_addr::Character_WasActionPressed, "Pressed").pops(4).returns(1);
  }
  void run(uint32_t phase, uint32_t param = 0) {
    EXPECT_EQ(call_this(CharacterA_HandlerEC2F0, kChar, phase, param), 8);
  }
  FakeGuestFunction *restart_, *request_, *create_, *place_, *consume_, *slot120_, *mask_, *accum_,
      *reset_, *pressed_;
  std::vector<uint32_t> created_;
  // Copies the bits of the stored word, since a cast would convert the integer's value instead.
  float created_f32(int i) const {
    float f;
    std::memcpy(&f, &created_.at(i), 4);
    return f;
  }
};

TEST_F(HandlerEC2F0Test, EnterWithParamOne) {
  st32(kChar + CA::kBehaviourFlags, 0x1);
  // The middle value 9 must not reach the speed; were it counted, the result would not be 10.
  put_floats(kChar + CA::kMotion, {3.0f, 9.0f, 4.0f});
  stf32(kChar + CA::kSpeedScale, 4.0f);
  run(1, 1);
  EXPECT_EQ(call_log(), (Log{"Clamp", "Restart", "Consume", "Slot134", "Mask"}));
  EXPECT_EQ(restart_->call(0).args[0], 0x090001EDu);
  EXPECT_EQ(ld32(kChar + CA::kWord1780), 3u);
  EXPECT_EQ(ld32(kChar + CA::kEntryParam), 1u);
  EXPECT_EQ(ld32(kChar + CA::kWord1904), 100u);
  EXPECT_EQ(ld32(kChar + CA::kBehaviourFlags), 0x401u);
  // sqrt(4 * (9 + 16)) = 10.
  EXPECT_EQ(ldf32(kChar + CA::kEntrySpeed), 10.0f);
  EXPECT_EQ(ldf32(kChar + CA::kTimer1744), 920.0f);
  EXPECT_EQ(ld32(kCamera + CameraModeState::kFlags), 0x8003u);
  EXPECT_EQ(consume_->call(0).args[0], 0u);
  EXPECT_EQ(mask_->call(0).ecx, kScene);
  EXPECT_EQ(mask_->call(0).args[0], guest_data::AssetManager);
  EXPECT_EQ(mask_->call(0).args[1], 0x21u);
}

// The squares, their sum and the scaled sum stay on the x87 stack; only the root is stored.
// Expected bits from a model of the steps with exact fractions (the root rounded once), each
// rounded to 53 or 24 bits as the control word says and the root to f32.
TEST_F(HandlerEC2F0Test, EntrySpeedKeepsTheScaledSquares) {
  // The two expected values are neighbouring floats. Control word 0x007F limits x87 results to 24
  // bits, so storing the intermediates as f32 in the first case would lead to the second value and
  // fail the check.
  const std::pair<uint16_t, float> cases[] = {{0x037F, 0x1.55903p+1f}, {0x007F, 0x1.55902ep+1f}};
  for (const auto& [cw, want] : cases) {
    SCOPED_TRACE(cw);
    c.g_fpu_cw = cw;
    put_floats(kChar + CA::kMotion, {0x1.0ff0bap+1f, 9.0f, -0x1.2ac3a4p-3f});
    stf32(kChar + CA::kSpeedScale, 0x1.91f7f2p+0f);
    run(1, 1);
    EXPECT_EQ(bits(ldf32(kChar + CA::kEntrySpeed)), bits(want));
  }
}

TEST_F(HandlerEC2F0Test, EnterOtherParamSpawnsTheFollower) {
  st32(guest_data::CameraOwnerPtr, 0);  // no camera: everything else still runs
  run(1, 2);
  EXPECT_EQ(call_log(), (Log{"Clamp", "Restart", "Create", "Place", "Consume", "Slot134", "Mask"}));
  EXPECT_EQ(restart_->call(0).args[0], 0x090000D1u);
  const FakeCall& k = create_->call(0);
  EXPECT_EQ(k.args[0], 0x01000040u);
  EXPECT_EQ(k.args[1], 0x040000A4u);
  // The position comes from the scene object, and the rotation is zero because the entry passes no
  // orientation. Index 9 lies past the eight recorded words, so it is taken from created_.
  EXPECT_EQ((Floats{k.arg_f32(2), k.arg_f32(3), k.arg_f32(4), k.arg_f32(5), k.arg_f32(6),
                    created_f32(9)}),
            (Floats{1.0f, 2.0f, 3.0f, 4.0f, 0.0f, 0.0f}));
  EXPECT_EQ(created_.at(10), 0u);
  EXPECT_EQ(created_f32(11), 1.0f);
  EXPECT_EQ(place_->call(0).ecx, kSpawned);
  EXPECT_EQ(place_->call(0).args[0], 0x1234u);
  EXPECT_EQ(ld32(kChar + CA::kEntryParam), 2u);
  // This word is set only in the param 1 branch, so here it keeps its initial 0.
  EXPECT_EQ(ld32(kChar + CA::kWord1780), 0u);
  // The camera is still there with its old flags, but the zero owner pointer kept the handler from
  // reaching it.
  EXPECT_EQ(ld32(kCamera + CameraModeState::kFlags), 0x3u);
  // A failed creation skips only the placement.
  clear_calls();
  create_->returns(0);
  // Param 0 takes the same branch as 2 above, since only 1 is singled out.
  run(1, 0);
  EXPECT_EQ(call_log(), (Log{"Clamp", "Restart", "Create", "Consume", "Slot134", "Mask"}));
}

TEST_F(HandlerEC2F0Test, LeaveDoesNothing) {
  run(2, 1);
  run(5, 1);
  EXPECT_TRUE(call_log().empty());
}

TEST_F(HandlerEC2F0Test, StepHoldsVerticalMotionAndDecaysSpeed) {
  // The bits already set show that the handler adds bit 0 without disturbing the others.
  st16(kRecord + MR::kMotionFlagsWord, 0x8100);
  stf32(kRecord + MR::kVerticalSpeed, 3.0f);
  stf32(kChar + CA::kEntrySpeed, 6.0f);
  // An id that no branch tests, so the motion part runs alone and the log holds a single call.
  st32(kScene + kCharacterASceneAnimation, 0x09000001);
  run(0);
  EXPECT_EQ(ld16(kRecord + MR::kMotionFlagsWord), 0x8101u);
  EXPECT_EQ(ldf32(kRecord + MR::kVerticalSpeed), 0.0f);
  EXPECT_EQ(ldf32(kChar + CA::kEntrySpeed), 3.0f);
  EXPECT_EQ(call_log(), (Log{"Accum"}));
  EXPECT_EQ((Floats{accum_->call(0).arg_f32(0), accum_->call(0).arg_f32(1),
                    accum_->call(0).arg_f32(2)}),
            (Floats{0.0f, 0.0f, -3.0f}));
}

TEST_F(HandlerEC2F0Test, EndEventByAnimation) {
  struct Case {
    uint32_t anim;
    uint8_t events;
    Log log;
  };
  // Pressed answers 1 throughout, so the last case shows that a press without the end event does
  // not finish the animation. The two short ids share one branch, and each event state is tried on
  // one of them.
  const Case cases[] = {
      {0x090001EE, 1, {"Accum", "Slot120", "Reset"}},
      {0x090001EE, 0, {"Accum"}},
      {0x0900015D, 1, {"Accum", "Pressed", "Slot120", "Reset"}},
      {0x090000D1, 0, {"Accum", "Pressed"}},
  };
  for (const Case& k : cases) {
    clear_calls();
    st32(kScene + kCharacterASceneAnimation, k.anim);
    st8(kChar + CA::kEventBits, k.events);
    run(0);
    EXPECT_EQ(call_log(), k.log) << std::hex << k.anim;
    if (slot120_->count() != 0) {
      EXPECT_EQ(slot120_->call(0).args[0], 0u);
    }
    if (pressed_->count() != 0) {
      EXPECT_EQ(pressed_->call(0).args[0], 0u);
    }
  }
}

TEST_F(HandlerEC2F0Test, LongChainEndEventAndTimer) {
  st32(kScene + kCharacterASceneAnimation, 0x090001ED);
  st8(kScene + CS::kDisplayFlags, 0x81);
  st8(kChar + CA::kEventBits, 1);
  // The entry value, which the end event has to replace with 60 before the countdown runs.
  stf32(kChar + CA::kTimer1744, 920.0f);
  run(0);
  EXPECT_EQ(call_log(), (Log{"Accum", "Create", "Request"}));
  EXPECT_EQ(ld8(kScene + CS::kDisplayFlags), 0x80u);
  const FakeCall& k = create_->call(0);
  EXPECT_EQ(k.args[1], 0x0400022Fu);
  EXPECT_EQ((Floats{k.arg_f32(2), k.arg_f32(5), k.arg_f32(6), created_f32(9), created_f32(11)}),
            (Floats{1.0f, 4.0f, 5.0f, 8.0f, 1.0f}));
  EXPECT_EQ(request_->call(0).args[0], 0x09000002u);
  EXPECT_EQ(ldf32(kChar + CA::kTimer1744), 59.75f);  // 60 less one frame time
  // Timer runs down in the tail animation; exactly 0 counts as run out, and the refill repeats.
  clear_calls();
  st32(kScene + kCharacterASceneAnimation, 0x09000002);
  st8(kChar + CA::kEventBits, 0);
  stf32(kChar + CA::kTimer1744, 0.25f);
  run(0);
  EXPECT_EQ(ldf32(kChar + CA::kTimer1744), 0.0f);
  EXPECT_EQ(reset_->count(), 0u);
  // The run before only brought the timer to 0; these two find it there, and each refills without
  // changing it.
  run(0);
  run(0);
  EXPECT_EQ(reset_->count(), 2u);
  EXPECT_EQ(ldf32(kChar + CA::kTimer1744), 0.0f);
}

}  // namespace handler_ec2f0_test
