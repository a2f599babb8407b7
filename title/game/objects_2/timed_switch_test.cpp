#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_global_initialisers.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_2.h"
#include "title/symbols/game_scene_setters.h"
#include "title/symbols/platform.h"

namespace timed_switch_test {

constexpr uint32_t kSelf = 0x500000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kItem = 0x520000;
constexpr uint32_t kItemVtable = 0x521000;
constexpr uint32_t kSet = 0x530000;
constexpr uint32_t kRecord = 0x540000;
constexpr uint32_t kFn = 0x600000;

class TimedSwitchTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    st32(kSelf + 4, kScene);
    st32(kSelf + 8, 0x123);
    st32(kScene + 316, kItem + 4);
    put_object(kItem, kItemVtable);
    st32(kItemVtable + 4 * 6, kFn + 6);
    init = &fake(kFn + 6, "ItemInit").pops(8);
    find = &fake(guest_addr::SortedKeyTable_Find, "Find").returns(0x5A0000);
    put_words(kSelf + 1024, {0x0200019A, 0x0200019B, 0x040001EA, 0x040001EB});
  }
  FakeGuestFunction *init, *find;
};

TEST_F(TimedSwitchTest, CreateAndQueries) {
  for (uint32_t entry : {guest_addr::TimedSwitch_Create, guest_addr::TimedSwitch_Create_Entry4B200}) {
    auto& alloc = fake(guest_addr::MemAlloc, "MemAlloc").returns(0x580000);
    fake(guest_addr::GameObject_Construct, "Ctor");
    EXPECT_EQ(icall_std(entry), 0);
    EXPECT_EQ(alloc.call(0).args[0], 1044u);
    EXPECT_EQ(ld32(0x580000), guest_data::TimedSwitch_vtable);
    std::vector<uint32_t> ids = {ld32(0x580000 + 1024), ld32(0x580000 + 1028), ld32(0x580000 + 1032), ld32(0x580000 + 1036)};
    EXPECT_EQ(ids, (std::vector<uint32_t>{0x0200019A, 0x0200019B, 0x040001EA, 0x040001EB}));
  }
  struct Case { uint32_t state, mask; uint8_t matches; };
  for (const Case& k : {Case{2, 0x80, 1}, Case{1, 0x08, 1}, Case{2, 0x100, 0}, Case{0, 0x88, 0}, Case{2, 0x77, 0}}) {
    st32(kSelf + 1040, k.state);
    EXPECT_EQ(call_this(TimedSwitch_MatchesMask, kSelf, k.mask), 4);
    EXPECT_EQ(c.al(), k.matches);
    EXPECT_EQ(call_this(TimedSwitch_InRunningSet, kSelf, 0u), 4);
    EXPECT_EQ(c.al(), k.state ? 1 : 0);
  }
}

TEST_F(TimedSwitchTest, ApplyStateAndSetStateWithEffect) {
  auto& create = fake(guest_addr::CreateTypedObject, "Effect");
  put_floats(kScene + 200, {1.0f, 2.0f, 3.0f, 4.0f});
  st8(kItem + 16, 0x10);
  EXPECT_EQ(call_this(TimedSwitch_SetState, kSelf, 2u, 1u), 8);
  EXPECT_EQ(ld8(kItem + 16), 0x11u);
  EXPECT_EQ(find->call(0).args[0], 0x01000055u);
  EXPECT_EQ(init->call(0).ecx, kItem);
  EXPECT_EQ(init->call(0).args[0], 0x5A0000u);
  EXPECT_EQ(init->call(0).args[1], 0x0200019Bu);
  EXPECT_EQ(create.call(0).args[0], 0x01000038u);
  EXPECT_EQ(create.call(0).args[1], 0x040001EAu);
  EXPECT_EQ(create.call(0).arg_f32(2), 1.0f);
  EXPECT_EQ(create.call(0).arg_f32(5), 4.0f);
  init->clear();
  EXPECT_EQ(call_this(TimedSwitch_SetState, kSelf, 0u, 0x100u), 8);  // only the low byte counts
  EXPECT_EQ(ld8(kItem + 16), 0x10u);
  EXPECT_EQ(init->count(), 0u);  // hidden, variant unchanged
  EXPECT_EQ(create.count(), 1u);
  EXPECT_EQ(call_this(TimedSwitch_SetState, kSelf, 0u, 1u), 8);
  EXPECT_EQ(create.calls().back().args[1], 0x040001EBu);
  call_this(TimedSwitch_SetState, kSelf, 1u, 0u);
  EXPECT_EQ(init->calls().back().args[1], 0x0200019Au);
  st32(kScene + 316, 0);  // no model item: nothing
  init->clear();
  call_this(TimedSwitch_SetState, kSelf, 2u, 0u);
  EXPECT_EQ(init->count(), 0u);
}

TEST_F(TimedSwitchTest, TriggerReportsToTheSetOnlyWhileOff) {
  st32(kSelf + 1020, 0x456);
  auto& by_id = fake(guest_addr::AssetManager_FindObjectById, "ById").pops(8).returns(kSet);
  auto& set_switch = fake(guest_addr::TimedSwitchSet_SetSwitch, "SetSwitch").pops(4);
  fake(guest_addr::TimedSwitchSet_GetSwitchState, "State").pops(4).returns(2);
  for (uint32_t state : {0u, 2u}) {
    st32(kSelf + 1040, state);
    EXPECT_EQ(call_this(TimedSwitch_Trigger, kSelf, 0u), 4);
    EXPECT_EQ(c.g_eax, 0u);
    EXPECT_EQ(by_id.count(), 0u);
  }
  st32(kSelf + 1040, 1);
  EXPECT_EQ(call_this(TimedSwitch_Trigger, kSelf, 0u), 4);
  EXPECT_EQ(by_id.call(0).args[0], 0x456u);
  EXPECT_EQ(set_switch.call(0).ecx, kSet);
  EXPECT_EQ(set_switch.call(0).args[0], 0x123u);
  EXPECT_EQ(ld32(kSelf + 1040), 2u);
  EXPECT_EQ(init->calls().back().args[1], 0x0200019Bu);
}

TEST_F(TimedSwitchTest, SetUpTakesTheSetsState) {
  st32(kSelf + 16, kRecord);
  put_words(kRecord + 60, {0x04000000, 0x04000077, 0x02000000, 0x02000088});
  st32(kSet + 8, 0x456);
  auto& mask = fake(guest_addr::SceneObject_SetGroupMask, "Mask").pops(8);
  auto& attach = fake(guest_addr::GameObject_AttachModelResource, "Attach").pops(20).returns(1);
  auto& flags = fake(guest_addr::GameObject_SetFlags, "Flags").pops(4);
  fake(guest_addr::TimedSwitchSet_FindSlot, "Slot").pops(4).returns(1);
  struct Case { uint32_t set, word; uint32_t state, owner; };
  for (const Case& k : {Case{0, 0, 0, 0}, Case{kSet, 0x08, 0, 0x456}, Case{kSet, 0x0A, 2, 0x456}, Case{kSet, 0x06, 1, 0x456}}) {
    fake(guest_addr::RegisteredObject_GetResourceData, "Data").pops(8).returns(k.set);
    st32(kSet + 1020, k.word);
    EXPECT_EQ(call_this(TimedSwitch_Setup, kSelf), 0);
    EXPECT_EQ(c.g_eax, 2u);
    EXPECT_EQ(ld32(kSelf + 1040), k.state) << std::hex << k.word;
    EXPECT_EQ(ld32(kSelf + 1020), k.owner);
  }
  EXPECT_EQ(mask.call(0).args[1], 1u);
  EXPECT_EQ(attach.call(0).args[0], 0x0200019Au);  // the null variant in the record keeps the default
  EXPECT_EQ(attach.call(0).args[1], 0x01000055u);
  EXPECT_EQ(ld32(kSelf + 1032), 0x040001EAu);
  EXPECT_EQ(ld32(kSelf + 1036), 0x04000077u);
  EXPECT_EQ(ld32(kSelf + 1028), 0x02000088u);
  EXPECT_EQ(flags.call(0).args[0], 1u);
}

// Position (0, 5, 0, 1): phase 0, so t = K x frame counter.
TEST_F(TimedSwitchTest, UpdateSwaysUnlessOff) {
  stf32(guest_data::FloatHundred, 100.0f);
  stf32(guest_data::Float_2F0AA4, 0.5f);
  stf32(guest_data::FloatTwoPow32, 4294967296.0f);
  stf32(guest_data::Float_2FCE60, 2.0f);
  stf32(guest_data::Float_2F3880, 3.0f);
  stf32(guest_data::FloatHalf, 0.5f);
  stf32(guest_data::Float_2F7768, 4.0f);
  stf32(guest_data::FloatHundredth, 0.25f);
  std::vector<float> added;
  auto& add = fake(guest_addr::SceneObject_AddVector216, "Add").pops(4).does([&](GuestContext&, const FakeCall& q) {
    added = floats_at(q.args[0], 4);
  });
  st32(kSelf + 1040, 1);
  EXPECT_EQ(call_this(TimedSwitch_Update, kSelf), 0);
  EXPECT_EQ(add.count(), 0u);
  st32(kSelf + 1040, 2);
  st32(guest_data::FrameCounter, 3);
  put_floats(kScene + 200, {0.0f, 5.0f, 0.0f, 1.0f});
  st8(kScene + 126, 1);
  EXPECT_EQ(call_this(TimedSwitch_Update, kSelf), 0);
  EXPECT_EQ(c.g_eax, 2u);
  double t = 1.5;
  ASSERT_EQ(added.size(), 4u);
  EXPECT_NEAR(added[0], 2.0 * std::sin(t), 1e-6);
  EXPECT_EQ(added[1], 0.0f);
  EXPECT_NEAR(added[2], 3.0 * std::cos(0.5 * t), 1e-6);
  EXPECT_NEAR(ldf32(kScene + 204), 5.0 + (4.0 * std::sin(t) + 0.25 * t), 1e-5);
  EXPECT_EQ(ldf32(kScene + 200), 0.0f);
  EXPECT_EQ(ld8(kScene + 126), 0u);
  // A negative counter is taken as unsigned.
  st32(guest_data::FrameCounter, 0xFFFFFFFF);
  put_floats(kScene + 200, {0.0f, 5.0f, 0.0f, 1.0f});
  call_this(TimedSwitch_Update, kSelf);
  double big = 0.5 * 4294967295.0;
  EXPECT_NEAR(added[0], 2.0 * std::sin(big), 1e-3);
}

// The sway bit for bit, every angle below pi/4: the sines of the position's x 0.4216 and z 0.1721
// sum in one rounding, x 4.2345 plus the counter 7 and x 0.0124 give t, kept for its sine, its half
// and the bob 1.4188 sin t + 0.2358 t added to the height -0.4104; the turn's amplitudes 2.2572 and
// 1.5513. Worked out with exact fractions, each step rounded to 53 or 24 bits, the sine and cosine
// the C library's and the stores rounded to float: the turn's x and z, the height.
TEST_F(TimedSwitchTest, SwayBitExact) {
  stf32(guest_data::FloatHundred, 4.2345f);
  stf32(guest_data::Float_2F0AA4, 0.0124f);
  stf32(guest_data::FloatTwoPow32, 4294967296.0f);
  stf32(guest_data::Float_2FCE60, 2.2572f);
  stf32(guest_data::Float_2F3880, 1.5513f);
  stf32(guest_data::FloatHalf, 0.5f);
  stf32(guest_data::Float_2F7768, 1.4188f);
  stf32(guest_data::FloatHundredth, 0.2358f);
  std::vector<float> added;
  fake(guest_addr::SceneObject_AddVector216, "Add").pops(4).does([&](GuestContext&, const FakeCall& q) {
    added = floats_at(q.args[0], 4);
  });
  st32(kSelf + 1040, 2);
  st32(guest_data::FrameCounter, 7);
  struct Case {
    uint16_t cw;
    std::vector<uint32_t> out;
  };
  const Case cases[] = {{0x037F, {0x3E873A47u, 0x3FC639A1u, 0xBE5DEEADu}},
                        {0x007F, {0x3E873A48u, 0x3FC639A1u, 0xBE5DEEACu}}};
  for (const Case& k : cases) {
    c.g_fpu_cw = k.cw;
    put_floats(kScene + 200, {0.4216f, -0.4104f, 0.1721f, 1.0f});
    EXPECT_EQ(call_this(TimedSwitch_Update, kSelf), 0);
    EXPECT_EQ((std::vector<uint32_t>{bits(added[0]), bits(added[2]), bits(ldf32(kScene + 204))}), k.out) << k.cw;
  }
}

// The frame count 0x80000081 is the unsigned 2^31 + 129, loaded as 2^31 + 256 at 24 bits. The
// sines leave x = -2^63 as it is (past 2^63) and give 0 for z, so the sway term is 2^-57 x -2^63
// = -64, and the count plus it is 2^31 + 65 at 53 bits, 2^31 + 192 rounded to 2^31 + 256 at 24.
// Times the rate 3 x 2^40, t passes 2^63 as well, so the turn's x (amplitude 1) is t as stored:
// 3 x 2^40 x (2^31 + 65) rounded to float at 0x037F, the 24-bit product of 3 x 2^40 and
// 2^31 + 256 at 0x007F, worked out exactly.
TEST_F(TimedSwitchTest, SwayOfATopBitFrameCount) {
  stf32(guest_data::FloatHundred, 0x1p-57f);
  stf32(guest_data::Float_2F0AA4, 3298534883328.0f);
  stf32(guest_data::FloatTwoPow32, 4294967296.0f);
  stf32(guest_data::Float_2FCE60, 1.0f);
  stf32(guest_data::Float_2F3880, 1.0f);
  stf32(guest_data::FloatHalf, 0.5f);
  stf32(guest_data::Float_2F7768, 1.0f);
  stf32(guest_data::FloatHundredth, 0.01f);
  std::vector<float> added;
  fake(guest_addr::SceneObject_AddVector216, "Add").pops(4).does(
      [&](GuestContext&, const FakeCall& q) { added = floats_at(q.args[0], 4); });
  st32(kSelf + 1040, 2);
  st32(guest_data::FrameCounter, 0x80000081u);
  for (const auto& [cw, turn] :
       {std::pair<uint16_t, uint32_t>{0x037F, 0x63C00000u}, {0x007F, 0x63C00002u}}) {
    c.g_fpu_cw = cw;
    put_floats(kScene + 200, {-0x1p63f, 0.0f, 0.0f, 1.0f});
    EXPECT_EQ(call_this(TimedSwitch_Update, kSelf), 0);
    ASSERT_EQ(added.size(), 4u);
    EXPECT_EQ(bits(added[0]), turn) << cw;
  }
}

}  // namespace timed_switch_test
