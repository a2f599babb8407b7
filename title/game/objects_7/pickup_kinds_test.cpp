/*
 * Each pick-up function is run against guest memory laid out by hand, with the engine calls and
 * virtual slots replaced by recording fakes. A test writes fields at their numeric offsets, calls
 * the function through the fixture's object, then checks the registers, the memory and the calls
 * the fakes received. State carries over from step to step within a test, so flags, nodes and call
 * logs are reset by hand where a step needs a fresh start, and the order of the steps matters.
 * Several checks also prove that a refused pick-up stops before its later side effects.
 */
#include <bit>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/game_character_b_states.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_character_d.h"
#include "title/symbols/game_float_objects.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_7.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/game_screen_objects_1.h"
#include "title/symbols/game_world_entities_4.h"

namespace pickup_kinds_test {

// The addresses are spaced far enough apart that the fields written at large offsets, such as 5004
// on the character, do not run into the next block.
constexpr uint32_t kObj = 0x500000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kVt = 0x520000;
constexpr uint32_t kNode = 0x530000;
constexpr uint32_t kChar = 0x540000;
constexpr uint32_t kCharVt = 0x541000;

class PickupKindsTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    // The first word is the vtable and the next the scene object. No node is linked, so every test
    // starts on the paths for a missing node until it writes offset 16.
    st32(kObj, kVt);
    st32(kObj + 4, kScene);
    rec_ = guest_data::GameProgressRecord;
  }
  uint32_t rec_ = 0;
};

TEST_F(PickupKindsTest, InitReadsThePlacement) {
  auto& s41 = fake(0x600000, "Slot41").returns(0);
  // Slots are 4 bytes wide, so slot 41 lies 164 bytes into the table.
  st32(kVt + 4 * 41, 0x600000);
  auto& group = fake(guest_addr::SceneObject_SetGroupMask, "Group").pops(8);
  auto& ensure = fake(guest_addr::GameObject_EnsureAttachment, "Ensure").pops(16);
  // Both bytes start at 1 so that the zeros checked below can only come from the function.
  st8(kObj + 1060, 1);
  st8(kObj + 1061, 1);
  // The call answers the argument bytes the function popped: 0 here, and 4 for those that take one
  // argument.
  EXPECT_EQ(call_this(Pickup_Init, kObj), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(ld32(kObj + 956), 0u);  // no node: state untouched
  EXPECT_FLOAT_EQ(ldf32(kObj + 1044), 20.0f);
  EXPECT_EQ(ld8(kObj + 1060), 0u);
  EXPECT_EQ(ld8(kObj + 1061), 0u);
  EXPECT_EQ(group.call(0).args[1], 0x81u);
  EXPECT_EQ(std::vector<uint32_t>(ensure.call(0).args, ensure.call(0).args + 4),
            (std::vector<uint32_t>{4, 0, 0x0200005Fu, 0x0100000Du}));
  st32(kObj + 16, kNode);
  st32(kNode + 36, 0x40);
  call_this(Pickup_Init, kObj);
  EXPECT_EQ(c.g_eax, 2u);
  // With a node present the state is forced to 3, the rest state.
  EXPECT_EQ(ld32(kObj + 956), 3u);
  // The 0x40 from the previous call is still in the object's flags, so adding 0x4000 completes the
  // refusing pair although the node now holds just one of the bits.
  st32(kNode + 36, 0x4000);
  clear_calls();
  call_this(Pickup_Init, kObj);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  // The empty log shows that the refusal comes before slot 41, the group mask and the attachment.
  EXPECT_TRUE(call_log().empty());
  // Without clearing the gathered flags the next call would refuse early and slot 41 would not be
  // reached.
  st32(kObj + 952, 0);
  st32(kNode + 36, 0);
  s41.returns(0xFFFFFFFFu);
  call_this(Pickup_Init, kObj);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  EXPECT_EQ(group.calls().size(), 0u);
  st32(kObj + 4, 0);
  // The slot accepts again, which leaves the missing scene object as the only reason for the
  // refusal.
  s41.returns(0);
  call_this(Pickup_Init, kObj);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
}

TEST_F(PickupKindsTest, ContactCollection) {
  auto& test = fake(0x600000, "Test").returns(1);
  st32(kVt + 4 * 121, 0x600000);
  constexpr uint32_t kRec = 0x550000;
  struct Case {
    uint32_t state, flags;
    uint8_t want;
    bool asked;
  };
  // States 1 to 4 ask the slot and the others do not. The case with 0x80 is asked and still
  // refused, which fixes the order of the slot call and the flag check.
  for (const Case& k : {Case{0, 0, 0, false}, Case{1, 0, 1, true}, Case{4, 0, 1, true}, Case{3, 0x80, 0, true},
                        Case{5, 0, 0, false}, Case{6, 0, 0, false}}) {
    clear_calls();
    st32(kRec + 60, 0);
    st32(kObj + 956, k.state);
    st32(kObj + 952, k.flags);
    EXPECT_EQ(call_this(Pickup_MarkContactIfCollectable, kObj, kRec), 4);
    EXPECT_EQ(c.al(), k.want);
    EXPECT_EQ(ld32(kRec + 60), k.want ? 2u : 0u);
    EXPECT_EQ(test.calls().size(), k.asked ? 1u : 0u);
  }
  // The extra zero stands for the argument that the function pops without reading.
  EXPECT_EQ(call_this(Pickup_StartCollect, kObj, 0u), 4);
  EXPECT_EQ(ld32(kObj + 956), 5u);
  EXPECT_EQ(c.g_eax, 0u);
  put_floats(guest_data::RecordPool + 9628, {1.0f, 2.0f, 3.0f, 4.0f});
  EXPECT_EQ(call_this(RecordPool_GetCollectPoint, guest_data::RecordPool, kRec), 4);
  EXPECT_EQ(floats_at(kRec, 4), (std::vector<float>{1.0f, 2.0f, 3.0f, 4.0f}));
}

TEST_F(PickupKindsTest, ModelSetups) {
  // Each attach consumes one bit, lowest first: 1 means the first attach succeeds, and 2 means the
  // first fails and the second succeeds.
  uint32_t answers = 0;
  std::vector<std::pair<uint32_t, uint32_t>> asked;
  fake(guest_addr::GameObject_AttachModelById, "Attach").pops(8).does([&](GuestContext& g, const FakeCall& k) {
    asked.emplace_back(k.args[0], k.args[1]);
    g.g_eax = (answers & 1) != 0 ? 0x560000u : 0u;
    answers >>= 1;
  });
  auto& s83 = fake(0x601000, "Slot83").pops(4);
  st32(kVt + 4 * 83, 0x601000);
  // The first attach of 0x040000E5 succeeds: no attraction flag.
  answers = 1;
  call_this(Pickup_AttachModel040000E5, kObj);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(ld32(kObj + 952), 0u);
  // The first fails, the second succeeds: the flag.
  answers = 2;
  asked.clear();
  call_this(Pickup_AttachModel040000E5, kObj);
  EXPECT_EQ(asked, (std::vector<std::pair<uint32_t, uint32_t>>{{0x040000E5u, 0x0100008Au}, {0x040000E5u, 0x01000012u}}));
  EXPECT_EQ(ld32(kObj + 952), 0x80u);
  struct Case {
    GuestFn fn;
    uint32_t variant, type, flags;
    bool slot83;
  };
  for (const Case& k : {Case{Pickup_AttachModel040000E6, 0x040000E6, 0x01000012, 0x80, false},
                        Case{Pickup_AttachModel0400017F, 0x0400017F, 0x0100000D, 0x80, true},
                        Case{Pickup_AttachModel040001BA, 0x040001BA, 0x01000088, 0, false},
                        Case{Pickup_AttachModel040000E4, 0x040000E4, 0x01000012, 0x80, false},
                        Case{Pickup_AttachModel040001EC, 0x040001EC, 0x01000012, 0x80, false}}) {
    st32(kObj + 952, 0);
    asked.clear();
    // The log grows over the whole loop, so each case is measured against the count at its start.
    size_t n83 = s83.calls().size();
    // The failing attach is run first, so the zero flags checked after it are not covered by an
    // earlier success.
    answers = 0;
    call_this(k.fn, kObj);
    EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
    EXPECT_EQ(ld32(kObj + 952), 0u);
    answers = 1;
    call_this(k.fn, kObj);
    EXPECT_EQ(c.g_eax, 2u);
    EXPECT_EQ(asked.back(), std::make_pair(k.variant, k.type));
    EXPECT_EQ(ld32(kObj + 952), k.flags);
    EXPECT_EQ(s83.calls().size(), n83 + (k.slot83 ? 1 : 0));
  }
  // The slot was given the address of the record inside the object, at offset 1064.
  EXPECT_EQ(s83.calls().back().args[0], kObj + 1064);
  // 0x040000E7 or E8 by the node's amount.
  answers = 1;
  // No node is linked yet, which gives the default variant. An amount of 2 then selects the other.
  call_this(Pickup_AttachModel040000E7, kObj);
  EXPECT_EQ(asked.back().first, 0x040000E7u);
  st32(kObj + 16, kNode);
  st32(kNode + 52, 2);
  answers = 1;
  call_this(Pickup_AttachModel040000E7, kObj);
  EXPECT_EQ(asked.back().first, 0x040000E8u);
  // Lifted model.
  stf32(guest_data::FloatOneAndHalf, 1.5f);
  stf32(kScene + 204, 1.0f);
  answers = 1;
  call_this(Pickup_AttachModel020001B1, kObj);
  // The lift is relative: 1.0 plus 1.5.
  EXPECT_FLOAT_EQ(ldf32(kScene + 204), 2.5f);
}

TEST_F(PickupKindsTest, SpinningSetups) {
  fake(guest_addr::GameObject_AttachModelById, "Attach").pops(8).returns(0x560000);
  // The fake pushes its result on the x87 stack, because the set-up pops one value after the call.
  auto& random = fake(guest_addr::Random_Float, "Random").does([](GuestContext& g, const FakeCall&) { g.fpush(0.5); });
  auto& s83 = fake(0x601000, "Slot83").pops(4);
  st32(kVt + 4 * 83, 0x601000);
  stf32(guest_data::Float_2F1A40, 10.0f);
  stf32(guest_data::FloatOneAndHalf, 1.5f);
  for (GuestFn fn : {Pickup_AttachSpinModel02000077, Pickup_AttachSpinModel020002C6, Pickup_AttachSpinModel020000A1,
                     Pickup_AttachSpinModel02000114, Pickup_AttachSpinModel020000A7, Pickup_AttachSpinModel0200014C}) {
    // The height is set back each time, since the lift adds to whatever is there and the later
    // models would otherwise end higher.
    stf32(kScene + 204, 0.0f);
    st32(kObj + 952, 0);
    call_this(fn, kObj);
    EXPECT_EQ(c.g_eax, 2u);
    EXPECT_EQ(ld32(kObj + 952), 0x1000u);
    // The draw of 0.5 times the constant 10.
    EXPECT_FLOAT_EQ(ldf32(kScene + 220), 5.0f);
    EXPECT_FLOAT_EQ(ldf32(kScene + 204), 1.5f);
  }
  EXPECT_EQ(random.calls().size(), 6u);
  EXPECT_EQ(random.call(0).ecx, guest_data::GameRandomSeed);
  EXPECT_EQ(s83.calls().size(), 6u);
  // Attaching now fails for the last part. The random count must stay at 6, showing that a failed
  // set-up makes no draw.
  fake(guest_addr::GameObject_AttachModelById, "Attach").pops(8).returns(0);
  st32(kObj + 952, 0);
  call_this(Pickup_AttachSpinModel02000077, kObj);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  EXPECT_EQ(ld32(kObj + 952), 0u);
  EXPECT_EQ(random.calls().size(), 6u);
}

TEST_F(PickupKindsTest, CounterEffectsAndTimer) {
  struct Case {
    GuestFn fn;
    uint32_t adder;
  };
  for (const Case& k : {Case{Pickup_IncrementCounter16, guest_addr::GameProgress_AddCapped8_16},
                        Case{Pickup_IncrementCounter20, guest_addr::GameProgress_AddCapped8_20},
                        Case{Pickup_IncrementCounter24, guest_addr::GameProgress_AddCapped8_24},
                        Case{Pickup_IncrementCounter28, guest_addr::GameProgress_AddCapped8_28},
                        Case{Pickup_IncrementCounter32, guest_addr::GameProgress_AddCapped8_32},
                        Case{Pickup_IncrementCounter36, guest_addr::GameProgress_AddCapped16}}) {
    // The fake is made inside the loop because every case expects a different adder; both the
    // record and the step of 1 are checked.
    auto& add = fake(k.adder, "Add").pops(4);
    EXPECT_EQ(call_this(k.fn, kObj), 0);
    EXPECT_EQ(add.call(0).ecx, rec_);
    EXPECT_EQ(add.call(0).args[0], 1u);
  }
  auto& timer = fake(guest_addr::CharacterB_SetFlag4860Countdown600, "Timer");
  // With no active character the timer must not be reached.
  call_this(Pickup_StartCharacterTimer, kObj);
  EXPECT_TRUE(timer.calls().empty());
  st32(guest_data::ActiveCharacter, kChar);
  call_this(Pickup_StartCharacterTimer, kObj);
  EXPECT_EQ(timer.call(0).ecx, kChar);
}

TEST_F(PickupKindsTest, CounterTests) {
  struct Case {
    GuestFn fn;
    uint32_t counter;
    bool wide;
    uint32_t kind;  // a kind that passes; 0 = no character needed
  };
  for (const Case& k : {Case{Pickup_TestCounter20, 20, false, 7}, Case{Pickup_TestCounter24, 24, false, 1},
                        Case{Pickup_TestCounter28, 28, false, 8}, Case{Pickup_TestCounter32, 32, false, 1},
                        Case{Pickup_TestCounter36, 36, true, 2}, Case{Pickup_TestCounter16, 16, false, 0}}) {
    SCOPED_TRACE(k.counter);
    // The maximum follows its counter directly, so it is 2 bytes on for the 16-bit counter and 1
    // byte on for the others.
    uint32_t max = k.counter + (k.wide ? 2 : 1);
    auto put = [&](uint32_t v, uint32_t m) {
      if (k.wide) {
        st16(rec_ + k.counter, static_cast<uint16_t>(v));
        st16(rec_ + max, static_cast<uint16_t>(m));
      } else {
        st8(rec_ + k.counter, static_cast<uint8_t>(v));
        st8(rec_ + max, static_cast<uint8_t>(m));
      }
    };
    st32(guest_data::ActiveCharacter, 0);
    put(3, 9);
    call_this(k.fn, kObj);
    // Only the test with no kind requirement passes without a character.
    EXPECT_EQ(c.al(), k.kind == 0 ? 1u : 0u);
    st32(guest_data::ActiveCharacter, kChar);
    // Kind 5 is in neither mask, so passing with it shows that the sixth test ignores the kind.
    st32(kChar + 1352, k.kind == 0 ? 5 : k.kind);
    call_this(k.fn, kObj);
    EXPECT_EQ(c.al(), 1u);
    put(9, 9);
    call_this(k.fn, kObj);
    EXPECT_EQ(c.al(), 0u);
    put(10, 9);  // above the maximum: not full
    call_this(k.fn, kObj);
    EXPECT_EQ(c.al(), 1u);
    if (k.kind != 0) {
      // The counter still holds 10 against 9, which passes by itself, so this refusal comes from
      // kind 3 alone.
      st32(kChar + 1352, 3);
      call_this(k.fn, kObj);
      EXPECT_EQ(c.al(), 0u);
    }
  }
}

TEST_F(PickupKindsTest, ProgressTestsAndEffects) {
  stf32(guest_data::Float_311A54, 10.0f);
  stf32(rec_ + 72, 9.5f);
  call_this(Pickup_TestProgressFloat72, kObj);
  EXPECT_EQ(c.al(), 1u);
  stf32(rec_ + 72, 10.0f);
  call_this(Pickup_TestProgressFloat72, kObj);
  EXPECT_EQ(c.al(), 0u);
  // +82: 12 + 1 > 12 without a node; 11 passes.
  st16(rec_ + 82, 12);
  call_this(Pickup_TestProgressWord82, kObj);
  EXPECT_EQ(c.al(), 0u);
  st16(rec_ + 82, 11);
  call_this(Pickup_TestProgressWord82, kObj);
  EXPECT_EQ(c.al(), 1u);
  st32(kObj + 16, kNode);
  // With the same stock of 11, an amount of 2 would make 13, so the test turns from passing to
  // refusing.
  st32(kNode + 56, 2);
  call_this(Pickup_TestProgressWord82, kObj);
  EXPECT_EQ(c.al(), 0u);
  call_this(Pickup_AddProgressWord82, kObj);
  // The add does not clamp: 11 plus 2 is stored as 13.
  EXPECT_EQ(ld16(rec_ + 82), 13u);
  // +80 with the node's +52.
  st32(kNode + 52, 3);
  // 2 plus 3 reaches the limit of 5 exactly and is allowed. After the add, 5 plus 3 is refused.
  st16(rec_ + 80, 2);
  call_this(Pickup_TestProgressWord80, kObj);
  EXPECT_EQ(c.al(), 1u);
  call_this(Pickup_AddProgressWord80, kObj);
  EXPECT_EQ(ld16(rec_ + 80), 5u);
  call_this(Pickup_TestProgressWord80, kObj);
  EXPECT_EQ(c.al(), 0u);
  // +84.
  st32(kObj + 952, 0x100);
  // With the flag set only the exact value 10 is refused; 11 passes.
  for (uint32_t v : {10u, 9u, 11u}) {
    st16(rec_ + 84, static_cast<uint16_t>(v));
    call_this(Pickup_TestProgressWord84, kObj);
    EXPECT_EQ(c.al(), v == 10 ? 0u : 1u);
  }
  st32(kObj + 952, 0);
  st16(rec_ + 84, 9);
  call_this(Pickup_TestProgressWord84, kObj);
  EXPECT_EQ(c.al(), 1u);
  st16(rec_ + 84, 10);
  call_this(Pickup_TestProgressWord84, kObj);
  EXPECT_EQ(c.al(), 0u);
  // The node is unlinked so that the flag, not the node's amount, decides what is added.
  st32(kObj + 16, 0);
  st32(kObj + 952, 0x100);
  st16(rec_ + 84, 7);
  call_this(Pickup_AddProgressWord84, kObj);
  // 7 plus 10 is 17, held at 10.
  EXPECT_EQ(ld16(rec_ + 84), 10u);
  st32(kObj + 952, 0);
  st16(rec_ + 84, 7);
  call_this(Pickup_AddProgressWord84, kObj);
  EXPECT_EQ(ld16(rec_ + 84), 8u);
  // Derived bit.
  call_this(Pickup_TestDerivedBit40000, kObj);
  // The refusal here comes from the missing character, as the bit has not been set yet.
  EXPECT_EQ(c.al(), 0u);
  st32(guest_data::ActiveCharacter, kChar);
  call_this(Pickup_TestDerivedBit40000, kObj);
  EXPECT_EQ(c.al(), 1u);
  call_this(Pickup_SetDerivedBit40000, kObj);
  EXPECT_EQ(ld32(guest_data::ProgressDerivedBits) & 0x40000u, 0x40000u);
  call_this(Pickup_TestDerivedBit40000, kObj);
  EXPECT_EQ(c.al(), 0u);
  // The float: the unclamped sum to the setter.
  stf32(guest_data::FloatTen, 10.0f);
  stf32(guest_data::FloatTenThousandth, 0.0001f);
  auto& setf = fake(guest_addr::GameProgress_SetClampedFloat72, "SetFloat").pops(4).does(
      [](GuestContext& g, const FakeCall&) { g.fpush(0.0); });
  stf32(rec_ + 72, 5.0f);
  // The setter's fake pushes one value, so an equal stack top afterwards proves that the function
  // popped it.
  uint32_t top = c.g_fpu_top;
  call_this(Pickup_AddProgressFloat72, kObj);
  EXPECT_EQ(setf.call(0).ecx, rec_);
  EXPECT_EQ(setf.call(0).args[0], bits(15.0f));
  EXPECT_EQ(c.g_fpu_top, top);
  st32(kObj + 16, kNode);
  // The node's 2.5 replaces the default ten, giving 5 plus 2.5.
  stf32(kNode + 56, 2.5f);
  call_this(Pickup_AddProgressFloat72, kObj);
  EXPECT_EQ(setf.call(1).args[0], bits(7.5f));
}

TEST_F(PickupKindsTest, GaugeAndScreen) {
  // A zero answer stands for no registered object, and the function must then leave the gauge
  // alone.
  auto& reg = fake(guest_addr::SmallObject_GetRegistered, "Registered").returns(0);
  auto& sound = fake(guest_addr::Sound_StartAtObject, "Sound").returns(1);
  auto& fill = fake(guest_addr::GameProgress_SetClampedInt4, "Fill").pops(4);
  call_this(Pickup_FillGauge, kObj);
  EXPECT_EQ(reg.call(0).ecx, guest_data::GameProgress);
  EXPECT_TRUE(fill.calls().empty());
  reg.returns(1);
  st32(guest_data::ActiveCharacter, kChar);
  st32(kChar, kCharVt);
  constexpr uint32_t kDesc = 0x570000;
  fake(0x602000, "Class").returns(kDesc);
  st32(kCharVt, 0x602000);
  // A first word of zero ends the class chain without CharacterC, so the record's gauge is filled.
  // Pointing the word at that descriptor below switches to the character's own gauge.
  st32(kDesc, 0);
  call_this(Pickup_FillGauge, kObj);
  EXPECT_EQ(fill.call(0).args[0], 160u);
  st32(kDesc, guest_data::CharacterC_TypeDescriptor);
  // The node is absent, so 32 is added: 150 becomes 182 and is held at 160, while the later 100
  // becomes 132.
  st32(kChar + 5004, 150);
  call_this(Pickup_FillGauge, kObj);
  EXPECT_EQ(ld32(kChar + 5004), 160u);
  EXPECT_EQ(sound.call(0).args[0], 0x1AF00099u);
  EXPECT_EQ(sound.call(0).args[1], kScene);
  st32(kChar + 5004, 100);
  call_this(Pickup_FillGauge, kObj);
  EXPECT_EQ(ld32(kChar + 5004), 132u);
  // Still the single call from the first character, so the own-gauge path does not fill the record
  // as well.
  EXPECT_EQ(fill.calls().size(), 1u);
  auto& bonus = fake(guest_addr::ScreenGroup_AddTimeBonus, "Bonus").pops(8);
  // No in-game screen is set yet, so nothing may be called.
  call_this(Pickup_NotifyScreenAmount, kObj);
  EXPECT_TRUE(bonus.calls().empty());
  st32(guest_data::GameStateInGameScreen, 0x580000);
  st32(kObj + 16, kNode);
  st32(kNode + 52, 25);
  call_this(Pickup_NotifyScreenAmount, kObj);
  EXPECT_EQ(bonus.call(0).ecx, 0x580000u);
  EXPECT_EQ(bonus.call(0).args[0], 25u);
  EXPECT_EQ(bonus.call(0).args[1], 0u);
}

}  // namespace pickup_kinds_test

