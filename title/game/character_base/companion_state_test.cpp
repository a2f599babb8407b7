/*
 * Runs a character's state handler against hand-filled guest memory, with fakes standing in for
 * the functions it calls. The first stack argument picks the phase: 1 enters, 0 steps, 2 leaves,
 * and 3 is tried as a reason that does nothing. The fixture lays out the character, its vtable,
 * scene object and model, so a test sets just the fields it varies. Phases are linked by the id at
 * +1792: entering stores it from the created object and leaving looks it up. call_this yields the
 * bytes the handler pops, hence 8 for its two argument words.
 */
#include "title/game/character_base/character_object.h"

#include <cmath>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_3.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/platform.h"
#include "title/symbols/engine_renderer_front.h"

namespace companion_state_test {

constexpr uint32_t kChar = 0x500000;
constexpr uint32_t kVtable = 0x510000;
constexpr uint32_t kSlot123 = 0x520000;
constexpr uint32_t kSlot134 = 0x530000;
constexpr uint32_t kScene = 0x540000;
constexpr uint32_t kModel = 0x550000;
constexpr uint32_t kCompanion = 0x560000;
constexpr uint32_t kItem = 0x570000;

class CompanionStateTest : public GuestTest {
 protected:
  // Float inputs are powers of two or small integers where possible, so the plain tests can
  // compare products exactly; the rounding test overwrites them with less convenient values.
  void SetUp() override {
    GuestTest::SetUp();
    put_object(kChar, kVtable);
    // A vtable entry is 4 bytes wide, so slot 123 sits at byte 492 and slot 134 at byte 536.
    st32(kVtable + 4 * 123, kSlot123);
    st32(kVtable + 4 * 134, kSlot134);
    st32(kChar + 4, kScene);
    st32(kChar + 8, 0xC0DE);
    st32(kScene + 328, kModel);
    stf32(kChar + 1816, 2.0f);
    put_floats(kScene + 200, {1, 2, 3, 4});
    // Distinct words show which element reached which argument. The second one, at +220, is also
    // the angle the step turns, so tests that check the spin overwrite it with a real float first.
    put_words(kScene + 216, {0x11, 0x22, 0x33, 0x44});
    stf32(guest_data::BaseOverFrameRate, 0.5f);
    stf32(guest_data::Float_2F0790, 0.25f);
    stf32(guest_data::FloatHundredth, 0.01f);
    stf32(guest_data::Float_30E270, 3.0f);
    stf64(guest_data::DriftDecayBase, 0.25);
    put_floats(guest_data::DefaultOrientation, {5, 6, 7, 8});
    // Writes the four floats through the pointer argument and returns that pointer in EAX.
    // offset_d_ is read at call time, so a test can change the array without registering the fake
    // again.
    offset_ = &fake(guest_addr::Character_GetOffsetPosition, "Offset").pops(4).does(
        [this](GuestContext& g, const FakeCall& k) {
          for (uint32_t i = 0; i < 4; ++i) stf32(k.args[0] + 4 * i, offset_d_[i]);
          g.g_eax = k.args[0];
        });
    create_ = &fake(guest_addr::CreateTypedObject, "Create").returns(kCompanion);
    // By default the lookup succeeds, which keeps a step in its normal path; a test that wants the
    // object missing makes this return 0.
    find_ = &fake(guest_addr::AssetManager_FindObjectById, "Find").pops(8).returns(kCompanion);
    notify_ = &fake(kSlot123, "Notify").pops(8);
  }
  // WrapAngle answers its angle (a small angle wraps to itself); the power function answers
  // `power` when given, else base ^ exponent.
  void fake_step_maths(double power = 0.0) {
    fake(guest_addr::WrapAngle, "WrapAngle").does([](GuestContext& g, const FakeCall& k) { g.fpush(k.arg_f32(0)); });
    fake(guest_addr::Crt_pow, "Pow").does([power](GuestContext& g, const FakeCall&) {
      // The exponent is on top of the x87 stack with the base below it. Popping the exponent and
      // overwriting the base leaves one result, so the stack depth stays right for the handler's
      // next operations.
      double e = g.fpop();
      g.st(0) = power != 0.0 ? power : std::pow(g.st(0), e);
    });
  }
  float offset_d_[4] = {1.0f, 4.0f, -2.0f, 0.5f};  // what Character_GetOffsetPosition writes
  FakeGuestFunction* offset_ = nullptr;
  FakeGuestFunction* create_ = nullptr;
  FakeGuestFunction* find_ = nullptr;
  FakeGuestFunction* notify_ = nullptr;
};

TEST_F(CompanionStateTest, Enter) {
  auto& anim = fake(guest_addr::Character_RequestAnimation, "Anim").pops(4);
  auto& place = fake(guest_addr::SpawnedObject_PlaceAtObjectById, "Place").pops(20);
  auto& slot = fake(kSlot134, "Slot134");
  // The created object's id, which must end up in the character's +1792 for the later lookup.
  st32(kCompanion + 8, 0x777);
  st32(kChar + 1504, 3);
  EXPECT_EQ(call_this(Character_CompanionObjectStateHandler, kChar, 1u, 9u), 8);
  EXPECT_EQ(ldf32(kChar + 1772), 120.0f);
  EXPECT_EQ(anim.call(0).args[0], 0x090001EEu);
  const auto& k = create_->call(0);
  EXPECT_EQ(k.args[0], 0x01000004u);
  // Arguments 2 to 5 carry the scene's four floats from +200 and the words from +216 follow at 6,
  // so checking both ends of the float row catches a shifted argument.
  EXPECT_EQ(k.args[1], 0x04000182u);
  EXPECT_EQ(k.arg_f32(2), 1.0f);
  EXPECT_EQ(k.arg_f32(5), 4.0f);
  EXPECT_EQ(k.args[6], 0x11u);
  EXPECT_EQ(k.args[7], 0x22u);
  EXPECT_EQ(place.call(0).ecx, kCompanion);
  // The placement names the character by its own id from +8 and passes the default orientation as
  // four floats, which with the id makes the 20 bytes popped.
  EXPECT_EQ(place.call(0).args[0], 0xC0DEu);
  EXPECT_EQ(place.call(0).arg_f32(1), 5.0f);
  EXPECT_EQ(place.call(0).arg_f32(4), 8.0f);
  EXPECT_EQ(ld32(kChar + 1792), 0x777u);
  EXPECT_EQ(ldf32(kModel + 124), 2.0f);  // 4 x 2 x 0.25
  EXPECT_EQ(slot.count(), 1u);
  EXPECT_EQ(ld32(kChar + 1504), 2u);
  // The order is part of the contract: the object is created and placed before the offset is
  // computed, and slot 134 runs last.
  EXPECT_EQ((std::vector<std::string>{"Anim", "Create", "Place", "Offset", "Slot134"}), call_log());
  // Creation fails: +1792 kept.
  create_->returns(0);
  st32(kChar + 1792, 0x55);
  call_this(Character_CompanionObjectStateHandler, kChar, 1u, 0u);
  EXPECT_EQ(ld32(kChar + 1792), 0x55u);
  // Still 1 from the first entry, so a failed creation must skip the placement rather than call it
  // on a null object.
  EXPECT_EQ(place.count(), 1u);
}

TEST_F(CompanionStateTest, StepDriftsAndSpins) {
  auto& accum = fake(guest_addr::Character_AddFrameScaledVecToAccumB, "Accum").pops(4).does(
      [this](GuestContext&, const FakeCall& k) {
        // d x 2 x 0.25^0.5, the vertical zeroed.
        EXPECT_EQ(floats_at(k.args[0], 4), (std::vector<float>{1.0f, 0.0f, -2.0f, 0.5f}));
      });
  fake_step_maths();  // 0.25 ^ 0.5 = 0.5
  stf32(kScene + 220, 1.0f);
  // The turn is the scene's angle minus this earlier one: 1.0 - 0.75 = 0.25. Scaled by the 2.0 at
  // +1816 it gives 0.5, well above the 0.01 threshold.
  stf32(kChar + 2184, 0.75f);  // turned 0.25; x 2 = 0.5 > 0.01
  st8(kScene + 126, 1);
  EXPECT_EQ(call_this(Character_CompanionObjectStateHandler, kChar, 0u, 0u), 8);
  EXPECT_EQ(ldf32(kScene + 220), 1.75f);  // + 0.5 x 0.5 x 3
  EXPECT_EQ(accum.count(), 1u);
  EXPECT_EQ(accum.call(0).ecx, kChar);
  EXPECT_EQ(ld8(kScene + 126), 0u);
  EXPECT_EQ(notify_->count(), 0u);
  // A small turn: no spin, byte kept.
  stf32(kChar + 2184, 1.75f - 0.004f);
  st8(kScene + 126, 1);
  call_this(Character_CompanionObjectStateHandler, kChar, 0u, 0u);
  EXPECT_EQ(ldf32(kScene + 220), 1.75f);
  EXPECT_EQ(ld8(kScene + 126), 1u);
}

TEST_F(CompanionStateTest, TheDriftAndTheSpinKeepTheirX87Steps) {
  // Enter: model +124 = d.y x s x k with the first product kept. Step: v = d x s x f with d x s
  // kept and f the power function's double (0.9288224363327027 here), t = wrap(turn) x s kept for
  // the threshold test, yaw += t x dt x k2 with both products kept. Expected bits from a python
  // model of those steps (exact fractions, one rounding per x87 step to 53 or 24 bits, the
  // double f taken once into each product, 24 bits at each store); rounding any one kept value,
  // f among them, changes a result at 53 bits for one of the two inputs.
  struct Input { float s, d[4], k, dt, yaw, previous, k2; };
  // The first input turns by 0.58 - 1.83 = -1.25 and its angle still moves, so the threshold has
  // to compare the magnitude; a signed test would drop that spin.
  const Input inputs[] = {
      {1.71f, {0.16f, 0.23f, -1.66f, -1.06f}, 0.16f, 0.097f, 0.58f, 1.83f, 2.60f},
      {1.69f, {0.61f, -1.77f, -0.62f, 0.61f}, 0.13f, 0.086f, 1.58f, 0.37f, 1.40f},
  };
  struct Case { int input; uint32_t cw; uint32_t model124; std::vector<uint32_t> v; uint32_t yaw; };
  // The control words differ in the precision field, bits 8 and 9. Clearing it in 0x007F selects
  // 24-bit rounding, while the 0x037F rows hold the 53-bit results. The zero in v is the vertical
  // component, which the step discards.
  const Case cases[] = {
      {0, 0x037F, 0x3D80E065, {0x3E821CC7, 0, 0xC028BD53, 0xBFD77FAA}, 0x3D279E53},
      {0, 0x007F, 0x3D80E066, {0x3E821CC8, 0, 0xC028BD52, 0xBFD77FAA}, 0x3D279E50},
      {1, 0x037F, 0xBEC719D6, {0x3F75203C, 0, 0xBF7924F5, 0x3F75203C}, 0x3FE9C11E},
      {1, 0x007F, 0xBEC719D6, {0x3F75203B, 0, 0xBF7924F6, 0x3F75203B}, 0x3FE9C11E},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.input << " " << k.cw);
    const Input& in = inputs[k.input];
    c.g_fpu_cw = k.cw;
    for (int i = 0; i < 4; ++i) offset_d_[i] = in.d[i];
    stf32(kChar + 1816, in.s);
    stf32(guest_data::Float_2F0790, in.k);
    stf32(guest_data::BaseOverFrameRate, in.dt);
    stf32(guest_data::Float_30E270, in.k2);
    fake(guest_addr::Character_RequestAnimation, "Anim").pops(4);
    fake(guest_addr::SpawnedObject_PlaceAtObjectById, "Place").pops(20);
    fake(kSlot134, "Slot134");
    call_this(Character_CompanionObjectStateHandler, kChar, 1u, 0u);
    EXPECT_EQ(ld32(kModel + 124), k.model124);

    std::vector<uint32_t> v;
    // v belongs to this pass of the loop, so the fake is registered again each time; a lambda kept
    // from an earlier pass would write through a dead reference.
    fake(guest_addr::Character_AddFrameScaledVecToAccumB, "Accum").pops(4).does(
        [this, &v](GuestContext&, const FakeCall& f) { v = words_at(f.args[0], 4); });
    fake_step_maths(0.9288224363327027);
    // Set after the entry call and before the step, because the previous pass left its own result
    // in this field.
    stf32(kScene + 220, in.yaw);
    stf32(kChar + 2184, in.previous);
    call_this(Character_CompanionObjectStateHandler, kChar, 0u, 0u);
    EXPECT_EQ(v, k.v);
    EXPECT_EQ(ld32(kScene + 220), k.yaw);
  }
}

TEST_F(CompanionStateTest, CompanionGone) {
  fake(guest_addr::Character_AddFrameScaledVecToAccumB, "Accum").pops(4);
  fake(guest_addr::WrapAngle, "WrapAngle").returns_st0(0.0);
  // Popping the exponent leaves the base as the answer; the drift value does not matter here, but
  // the stack depth does.
  fake(guest_addr::Crt_pow, "Pow").does([](GuestContext& g, const FakeCall&) { g.fpop(); });
  auto& set = fake(guest_addr::GameProgress_SetClampedInt4, "SetCounter").pops(4);
  find_->returns(0);
  // The expected value is the counter less 32, held at zero: 100 gives 68, 32 gives exactly 0, and
  // 20 would give -12 and is clamped.
  const struct { uint32_t counter, want; } cases[] = {{20, 0}, {100, 68}, {32, 0}};
  for (const auto& k : cases) {
    set.clear();
    notify_->clear();
    // Restarting from state 7 makes each case a real change to 34, with one notification for
    // leaving and one for entering.
    st32(kChar + 2028, 7);
    st32(guest_data::GameProgressRecord + 4, k.counter);
    call_this(Character_CompanionObjectStateHandler, kChar, 0u, 0u);
    EXPECT_EQ(set.call(0).ecx, guest_data::GameProgressRecord);
    EXPECT_EQ(set.call(0).args[0], k.want);
    EXPECT_EQ(ld32(kChar + 2028), 34u);
    EXPECT_EQ(notify_->count(), 2u);
  }
  // Already in state 34: only +2036.
  notify_->clear();
  // The loop left the character in state 34. The 3.0 is a marker that a repeated transition must
  // not overwrite.
  stf32(kChar + 1820, 3.0f);
  st32(kChar + 2036, 0);
  call_this(Character_CompanionObjectStateHandler, kChar, 0u, 0u);
  EXPECT_EQ(notify_->count(), 0u);
  EXPECT_EQ(ld32(kChar + 2036), 34u);
  EXPECT_EQ(ldf32(kChar + 1820), 3.0f);
}

TEST_F(CompanionStateTest, LeaveAndOtherReasons) {
  // The stored pointer lies 4 bytes inside the item, so the write expected at item + 248 is 244
  // bytes past the pointer.
  st32(kScene + 316, kItem + 4);
  // Bit 17 must be cleared on leaving, while bit 0 is there to show that the other flags survive.
  st32(kChar + 1356, 0x20001);
  st32(kChar + 1792, 0x777);
  EXPECT_EQ(call_this(Character_CompanionObjectStateHandler, kChar, 2u, 0u), 8);
  EXPECT_EQ(ldf32(kItem + 248), 1.0f);
  EXPECT_EQ(find_->call(0).args[0], 0x777u);
  EXPECT_EQ(find_->call(0).args[1], 0u);
  EXPECT_EQ(ld32(kCompanion + 552), 0x20u);
  EXPECT_EQ(create_->call(0).args[1], 0x0400015Bu);
  EXPECT_EQ(ld32(kChar + 1504), 1u);
  EXPECT_EQ(ld32(kChar + 1356), 1u);
  // Without attachment or companion it still spawns the second object.
  st32(kScene + 316, 0);
  find_->returns(0);
  call_this(Character_CompanionObjectStateHandler, kChar, 2u, 0u);
  EXPECT_EQ(create_->count(), 2u);
  // Any other reason changes nothing.
  size_t calls = call_log().size();
  EXPECT_EQ(call_this(Character_CompanionObjectStateHandler, kChar, 3u, 0u), 8);
  EXPECT_EQ(call_log().size(), calls);
}

}  // namespace companion_state_test
