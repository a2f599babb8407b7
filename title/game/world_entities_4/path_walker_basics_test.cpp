/*
 * Exercises the walker's small methods on raw guest memory: construction and destruction, float
 * getters, flag predicates, speed easing and the entry into single states. The fixture links a
 * walker block to a scene block, replaces the animation and model-entry calls with recording fakes
 * and loads float constants. Tests then write fields by byte offset, call a method and check the
 * resulting fields, registers and recorded arguments. State entries follow one pattern, which
 * expect_entry checks. The state 9 tests also replace the angle wrap, so that the angle can be
 * folded simply or captured bit for bit.
 */
#include <cmath>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_scene_setters.h"
#include "title/symbols/game_world_entities_4.h"

namespace path_walker_basics_test {

constexpr uint32_t kWalker = 0x600000;
constexpr uint32_t kScene = 0x610000;
constexpr uint32_t kCharScene = 0x620000;

class WalkerBasicsTest : public GuestTest {
 protected:
  FakeGuestFunction* anim_ = nullptr;
  FakeGuestFunction* entry_ = nullptr;
  void SetUp() override {
    GuestTest::SetUp();
    // The pop counts must match the arguments, 4 bytes for one and 8 for two, or the guest stack
    // would drift after a state entry.
    anim_ = &fake(guest_addr::GameObject_RequestAnimation, "Anim").pops(4);
    entry_ = &fake(guest_addr::GameObject_SetModelEntryValue, "Entry").pops(8);
    st32(kWalker + 4, kScene);
    stf32(guest_data::FloatThousandth, 0.01f);
    // A draw shifts the 32-bit seed right by one, leaving a value below 2^31, so this scale of 1 /
    // 2^30 yields a number from 0 to 2.
    stf32(guest_data::RandomFloatScale, 1.0f / 1073741824.0f);
    stf32(guest_data::FloatPi, static_cast<float>(std::numbers::pi));
    stf32(guest_data::FloatQuarterPi, static_cast<float>(std::numbers::pi / 4));
  }
  // Looks at the newest recorded calls, so a test can enter several states in a row. The weight
  // travels by address: the entry call must receive walker + 1232, and the value is read from that
  // field.
  void expect_entry(uint32_t state, uint32_t anim, float weight) {
    EXPECT_EQ(ld32(kWalker + 956), state);
    EXPECT_EQ(anim_->calls().back().args[0], anim);
    EXPECT_EQ(anim_->calls().back().ecx, kWalker);
    EXPECT_EQ(entry_->calls().back().args[0], kWalker + 1232);
    EXPECT_EQ(entry_->calls().back().args[1], 0u);
    EXPECT_EQ(ldf32(kWalker + 1232), weight);
    EXPECT_EQ(ld32(kWalker + 588), 0u);
  }
};

TEST_F(WalkerBasicsTest, ConstructAndCreators) {
  auto& base = fake(guest_addr::GameObject_Construct, "Base");
  auto& block = fake(guest_addr::ObjectParamBlock_ctor, "ParamBlock");
  // 0x41200000 is the bit pattern of 10.0f, expected at +1244 after construction. The two fields
  // seeded with 5 show that the constructor clears them itself instead of relying on zeroed
  // memory.
  st32(guest_data::GameClock, 0x41200000);
  st32(kWalker + 1020, 5);
  st32(kWalker + 952, 5);
  EXPECT_EQ(call_this(PathWalker_Construct, kWalker), 0);
  EXPECT_EQ(c.g_eax, kWalker);
  EXPECT_EQ(base.call(0).ecx, kWalker);
  EXPECT_EQ(block.call(0).ecx, kWalker + 1024);
  EXPECT_EQ(ld32(kWalker), guest_data::PathSetWalker_vtable);
  EXPECT_EQ(ld32(kWalker + 1020), 0u);
  EXPECT_EQ(ld32(kWalker + 952), 0u);
  EXPECT_EQ(ldf32(kWalker + 1240), 0.0f);
  EXPECT_EQ(ldf32(kWalker + 1244), 10.0f);
  // Both creators receive the same block, so the vtable word at its start tells which constructor
  // ran last.
  auto& alloc = fake(guest_addr::MemAlloc, "MemAlloc").returns(0x700000);
  icall_std(guest_addr::PathWalkerVariant_Create_Entry17D490);
  EXPECT_EQ(c.g_eax, 0x700000u);
  EXPECT_EQ(alloc.call(0).args[0], 1252u);
  EXPECT_EQ(ld32(0x700000), guest_data::PathWalkerVariant_vtable);
  call_std(PathWalker_Create);
  EXPECT_EQ(ld32(0x700000), guest_data::PathSetWalker_vtable);
  // A failed allocation must return null without constructing: the base count stays at 3, one from
  // the direct call and one from each successful creator.
  alloc.returns(0);
  call_std(PathWalker_Create);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(base.calls().size(), 3u);
  call_this(PathWalkerVariant_GetTypeDescriptor, kWalker);
  EXPECT_EQ(c.g_eax, guest_data::TypeDescriptor32B1BC);
}

TEST_F(WalkerBasicsTest, DestructorsDeleteThePathSet) {
  constexpr uint32_t kSet = 0x630000, kVt = 0x631000, kDtor = 0x632000;
  put_vtable(kVt, {kDtor});
  auto& dtor = fake(kDtor, "SetDtor").pops(4);
  fake(guest_addr::GameObject_Destruct, "GameObject_Destruct");
  for (GuestFn fn : {PathWalker_DeletingDestructor, PathWalkerVariant_DeletingDestructor}) {
    expect_deleting_dtor(fn, guest_addr::MemFree, [&] {
      // The path set is rebuilt and linked again for each destructor, because the run before has
      // cleared the pointer at +1020.
      put_object(kSet, kVt);
      st32(kWalker + 1020, kSet);
      // Starting from the variant's vtable shows that destruction resets it to the PathSetWalker
      // one, whichever of the two destructors runs.
      st32(kWalker, guest_data::PathWalkerVariant_vtable);
      return kWalker;
    }, [&](uint32_t self, uint32_t) {
      EXPECT_EQ(ld32(self), guest_data::PathSetWalker_vtable);
      EXPECT_EQ(ld32(self + 1020), 0u);
    });
  }
  // Argument 1 is the usual deleting-destructor flag, which asks the path set to free its memory
  // as well.
  EXPECT_EQ(dtor.call(0).args[0], 1u);
}

TEST_F(WalkerBasicsTest, ParameterGetters) {
  // The values 1.5 to 18.5 are distinct and exact in a float, so a getter that reads a
  // neighbouring entry fails and no tolerance is needed.
  for (int k = 0; k < 18; ++k) stf32(guest_data::PathWalkerParams + 4 * k, 1.5f + k);
  GuestFn getters[] = {FloatParamGetter_32B41C, FloatParamGetter_32B420, FloatParamGetter_32B424, FloatParamGetter_32B428,
                       FloatParamGetter_32B42C, FloatParamGetter_32B430, FloatParamGetter_32B434, FloatParamGetter_32B438,
                       FloatParamGetter_32B43C, FloatParamGetter_32B440, FloatParamGetter_32B444, FloatParamGetter_32B448,
                       FloatParamGetter_32B44C, FloatParamGetter_32B450, FloatParamGetter_32B454, FloatParamGetter_32B458,
                       FloatParamGetter_32B45C, FloatParamGetter_32B460};
  for (int k = 0; k < 18; ++k) {
    // call_this gives the number of argument bytes the callee pops: 0 for these getters, 4 for a
    // method with one argument.
    EXPECT_EQ(call_this(getters[k], kWalker), 0);
    EXPECT_EQ(c.fpop(), 1.5 + k);
  }
}

TEST_F(WalkerBasicsTest, Predicates) {
  // The rows pin three rules. AcceptsFlagsBelowState10 needs bits 0 and 16 together and ignores
  // bit 20, AcceptsFlags refuses bit 20, and MarkContact doesn't depend on the flags. States 10
  // and 11 fail all three.
  struct Case {
    uint32_t state, flags;
    bool below10, accepts, mark;
  } cases[] = {
      {9, 0x10001, true, true, true},     {9, 0x10000, false, true, true},   {0, 0x1, false, true, true},
      {0, 0x110001, true, false, true},   {10, 0x10001, false, false, false}, {11, 0x0, false, false, false},
  };
  constexpr uint32_t kRecord = 0x640000;
  for (const Case& k : cases) {
    st32(kWalker + 956, k.state);
    EXPECT_EQ(call_this(PathWalker_AcceptsFlagsBelowState10, kWalker, k.flags), 4);
    EXPECT_EQ(c.al(), k.below10 ? 1 : 0) << k.state << " " << std::hex << k.flags;
    EXPECT_EQ(call_this(PathWalker_AcceptsFlags, kWalker, k.flags), 4);
    EXPECT_EQ(c.al(), k.accepts ? 1 : 0) << k.state << " " << std::hex << k.flags;
    // Reset on each pass, since a successful mark changes the word from 0x10 to 0x12 by adding bit
    // 1.
    st32(kRecord + 60, 0x10);
    EXPECT_EQ(call_this(PathWalker_MarkContact, kWalker, kRecord), 4);
    EXPECT_EQ(c.al(), k.mark ? 1 : 0);
    EXPECT_EQ(ld32(kRecord + 60), k.mark ? 0x12u : 0x10u);
  }
}

TEST_F(WalkerBasicsTest, SmallMethods) {
  // The existing bit must survive: 0x1 with 0xC added gives 0xD.
  st32(kWalker + 952, 0x1);
  call_this(PathWalker_SetFlag0C, kWalker);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  EXPECT_EQ(ld32(kWalker + 952), 0xDu);
  call_this(PathWalker_SetRanges, kWalker);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(floats_at(kWalker + 1200, 2), (std::vector<float>{100, 135}));
  auto& ease = fake(guest_addr::EaseFloatTowards, "Ease").returns(1);
  stf32(kWalker + 1224, 4.0f);
  st32(kWalker + 588, 0x16000004);
  call_this(PathWalker_EaseSpeed, kWalker);
  EXPECT_EQ(c.al(), 1);
  EXPECT_EQ(ease.call(0).args[0], kWalker + 1220);
  EXPECT_EQ(ease.call(0).arg_f32(1), 4.0f);
  EXPECT_EQ(ease.call(0).arg_f32(2), 20.0f);
  // With this event the easing still runs, as the call count of 2 shows, but the method answers 0
  // although the fake returned 1.
  st32(kWalker + 588, 0x1600001A);
  call_this(PathWalker_EaseSpeed, kWalker);
  EXPECT_EQ(c.al(), 0);
  EXPECT_EQ(ease.calls().size(), 2u);
  constexpr uint32_t kVt = 0x650000;
  put_object(kWalker, kVt);
  // Vtable entries are 4 bytes wide, so slot 86 lies at +344.
  st32(kVt + 4 * 86, 0x651000);
  auto& slot = fake(0x651000, "Slot86");
  call_this(PathWalker_CallSlot86, kWalker);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  EXPECT_EQ(slot.calls().size(), 1u);
  fake(guest_addr::GetBitStream, "GetBitStream").returns(0x660000);
  auto& bits = fake(guest_addr::BitStream_SerializeBits, "Bits").pops(8);
  // With a null word at +16 nothing may be serialized; once it is set, the call receives the
  // address of the flags, not their value.
  st32(kWalker + 16, 0);
  call_this(PathWalker_SerializeFlags, kWalker);
  EXPECT_TRUE(bits.calls().empty());
  st32(kWalker + 16, 0x670000);
  call_this(PathWalker_SerializeFlags, kWalker);
  EXPECT_EQ(bits.call(0).args[0], 0xEu);
  EXPECT_EQ(bits.call(0).args[1], kWalker + 952);
}

TEST_F(WalkerBasicsTest, StateEntries) {
  stf32(kWalker + 1220, 0.001f);
  call_this(PathWalker_EnterGivenState, kWalker, 6u);
  expect_entry(6, 0x09000003, 0.0f);
  EXPECT_EQ(ldf32(kWalker + 1220), 0.001f);
  // State 11 raises the speed from 0.001 to 0.02 and uses weight 1, while state 6 above left the
  // speed alone and used weight 0.
  EXPECT_EQ(call_this(PathWalker_EnterGivenState, kWalker, 11u), 4);
  expect_entry(11, 0x09000003, 1.0f);
  EXPECT_EQ(ldf32(kWalker + 1220), 0.02f);
  // A leftover 9 at +1250 shows that entering state 1 clears this halfword.
  st16(kWalker + 1250, 9);
  // The resume state is kept as 16 bits, so 0x10005 must be stored as 5.
  EXPECT_EQ(call_this(PathWalker_EnterState1, kWalker, 0x10005u), 4);
  expect_entry(1, 0x09000061, 0.0f);
  EXPECT_EQ(ld16(kWalker + 1248), 5u);
  EXPECT_EQ(ld16(kWalker + 1250), 0u);
  // The resume state is the second argument here: the low half of 0x10008 gives 8, and the 5 must
  // not end up in +1248.
  EXPECT_EQ(call_this(PathWalker_EnterState2, kWalker, 5u, 0x10008u), 8);
  expect_entry(2, 0x0900006D, 1.0f);
  EXPECT_EQ(ld16(kWalker + 1248), 8u);
  call_this(PathWalker_EnterState3, kWalker, 0u, 9u);
  expect_entry(3, 0x0900006E, 0.0f);
  call_this(PathWalker_EnterState7, kWalker);
  expect_entry(7, 0x09000092, 1.0f);
  constexpr uint32_t kRecord = 0x640000;
  // Bit 19 of the record's word at +64 decides the return value, 1 when set and 2 when clear; the
  // state entered is the same.
  st32(kRecord + 64, 1u << 19);
  EXPECT_EQ(call_this(PathWalker_EnterState10, kWalker, kRecord), 4);
  expect_entry(10, 0x09000054, 0.0f);
  EXPECT_EQ(c.g_eax, 1u);
  st32(kRecord + 64, 0);
  call_this(PathWalker_EnterState10, kWalker, kRecord);
  EXPECT_EQ(c.g_eax, 2u);
}

TEST_F(WalkerBasicsTest, State5PicksByDistanceAndDrawsTheWeight) {
  auto& dist = fake(guest_addr::DistanceFromActiveCharacter, "Dist").returns_st0(27.0);
  // The distance equals the limit, which still selects animation 0x09000002. Only a greater
  // distance, 27.5 below, selects 0x09000015.
  stf32(kWalker + 1204, 27.0f);
  st32(guest_data::RandomSeed, 1);
  call_this(PathWalker_EnterState5, kWalker);
  // From seed 1 the step gives 1015568748; halved and divided by 2^30 that is a weight of about
  // 0.4729.
  uint32_t seed = 1u * 1664525u + 1013904223u;
  expect_entry(5, 0x09000002, static_cast<float>((seed >> 1) / 1073741824.0));
  EXPECT_EQ(ld32(kWalker + 968), 3u);
  EXPECT_EQ(dist.call(0).args[0], kScene + 200);
  dist.returns_st0(27.5);
  call_this(PathWalker_EnterState5, kWalker);
  EXPECT_EQ(anim_->calls().back().args[0], 0x09000015u);
  // Each entry must advance the generator exactly once, with the product wrapping at 32 bits.
  EXPECT_EQ(ld32(guest_data::RandomSeed), seed * 1664525u + 1013904223u);
}

TEST_F(WalkerBasicsTest, State9FacesTheCharacter) {
  st32(guest_data::ActiveCharacterSceneObject, kCharScene);
  // Stands in for the wrap by folding the angle into -pi to pi and returning it on the x87 stack.
  fake(guest_addr::WrapAngle, "Wrap").does([](GuestContext& g, const FakeCall& k) {
    double a = k.arg_f32(0);
    while (a > std::numbers::pi) a -= 2 * std::numbers::pi;
    while (a < -std::numbers::pi) a += 2 * std::numbers::pi;
    g.fpush(a);
  });
  // Character straight ahead along +z of a walker facing 0: atan2(0, -10) + pi = 0.
  put_floats(kScene + 200, {0, 0, 0, 1});
  put_floats(kCharScene + 200, {0, 0, 10, 1});
  stf32(kScene + 220, 0.0f);
  call_this(PathWalker_EnterState9, kWalker);
  expect_entry(9, 0x09000091, 1.0f);
  stf32(kScene + 220, 1.0f);  // turned away by more than a quarter of pi
  call_this(PathWalker_EnterState9, kWalker);
  // The sum of 2 pi less the heading of 1 wraps to -1, whose size exceeds pi / 4, about 0.785, so
  // the weight becomes 0.
  EXPECT_EQ(ldf32(kWalker + 1232), 0.0f);
}

// The FPATAN result meets the half turn unrounded and only the two sums are stored: with the
// walker at (0.1, 0.1) and the character at (1.7, 3.3), heading 0.3, the angle handed to the wrap
// is 0x3E279342 at both control words (rounding the arctangent first gives 0x3E27933C). Worked
// out with exact fractions from atan2(-1.6, -3.2) in double, rounding each sum to 53 or 24 bits
// and then to float.
TEST_F(WalkerBasicsTest, State9AddsTheHalfTurnToTheUnroundedAngle) {
  st32(guest_data::ActiveCharacterSceneObject, kCharScene);
  uint32_t handed = 0;
  fake(guest_addr::WrapAngle, "Wrap").does([&](GuestContext& g, const FakeCall& k) {
    // The raw bits are kept because the two rounding orders differ only in the last few bits,
    // which a tolerant comparison would hide.
    handed = bits(k.arg_f32(0));
    g.fpush(k.arg_f32(0));
  });
  // The two control words differ in the precision field, bits 8 and 9; clearing it, as 0x007F
  // does, selects 24-bit results.
  for (uint16_t cw : {uint16_t{0x037F}, uint16_t{0x007F}}) {
    SCOPED_TRACE(cw);
    c.g_fpu_cw = cw;
    put_floats(kScene + 200, {0.1f, 0, 0.1f, 1});
    put_floats(kCharScene + 200, {1.7f, 0, 3.3f, 1});
    stf32(kScene + 220, 0.3f);
    call_this(PathWalker_EnterState9, kWalker);
    EXPECT_EQ(handed, 0x3E279342u);
    // The captured angle is about 0.164, well inside a quarter of pi, so the weight is 1 in both
    // modes.
    expect_entry(9, 0x09000091, 1.0f);
  }
}

}  // namespace path_walker_basics_test
