/*
 * Checks how the path mover is created, set up, timed at its points and stepped along its path,
 * and how a height platform travels between two limits. The fixture builds an object whose
 * follower leads through an item to an asset with a table of points. The wait looked up in that
 * table, or overridden by the node, is what path following loads into the wait timer. A derived
 * fixture scripts the follower, so each test decides which point the next advance reaches.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_float_classes_a.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_class_registry_b.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_objects_1.h"

namespace mover_height_test {

constexpr uint32_t kObj = 0x530000, kVtable = 0x531000, kScene = 0x532000, kNode = 0x533000;
constexpr uint32_t kF = 0x534000, kItem = 0x535000, kAsset = 0x536000;
constexpr uint32_t kSlot37 = 0x560000;
// The word at offset 76 of the asset is an offset from its own address, not from the asset's
// start, so the table begins 0x100 bytes after that word.
constexpr uint32_t kTable = kAsset + 76 + 0x100;

class MoverHeightTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    st32(kVtable + 4 * 37, kSlot37);
    st32(kObj, kVtable);
    st32(kObj + 4, kScene);
    st32(kObj + 16, kNode);
    st32(kObj + 1052, kF);
    st32(kF + 4, kItem);
    st32(kItem + 8, kAsset);
    // Four points, which makes index 3 the last one.
    st32(kAsset + 72, 4);
    st32(kAsset + 76, 0x100);
    stf32(guest_data::FloatZero, 0.0f);
    stf32(guest_data::GameClock, 50.0f);
  }
  // Fills one 40-byte entry. Unit 0 counts whole seconds and unit 1 counts sixtieths, so 90 in
  // unit 1 is a wait of 1.5 seconds.
  void entry_wait(uint32_t i, uint16_t count, uint16_t unit) {
    st16(kTable + 40 * i + 20, count);
    st16(kTable + 40 * i + 22, unit);
  }
  // The function returns its value on the x87 stack, so it must be popped on each call or the
  // stack would fill up. The 4 is the single stack argument removed by the callee.
  float wait(uint32_t i) {
    EXPECT_EQ(call_this(PathMover_GetPointWaitTime, kObj, i), 4);
    return static_cast<float>(c.fpop());
  }
};

TEST_F(MoverHeightTest, CreateAndItsJump) {
  auto& alloc = fake(guest_addr::MemAlloc, "Alloc").returns(kObj);
  auto& base = fake(guest_addr::SegmentObject_Construct, "Base");
  // Both entry points must behave alike, so they run through the same checks.
  for (GuestFn fn : {PathMover_Create, PathMover_CreateJump}) {
    // Junk over the eight words from 1040 makes sure that the zeros and clock values read below
    // were really written by the call.
    guest_fill32(kObj + 1040, 0xA5A5A5A5u, 8);
    EXPECT_EQ(call_std(fn), 0);
    EXPECT_EQ(c.g_eax, kObj);
    EXPECT_EQ(ld32(kObj), guest_data::PathMover_vtable);
    EXPECT_EQ(floats_at(kObj + 1044, 2), (std::vector<float>{0.0f, 50.0f}));
    EXPECT_EQ(floats_at(kObj + 1060, 2), (std::vector<float>{0.0f, 50.0f}));
  }
  // The size ends exactly after the second timer, which takes eight bytes from offset 1060.
  EXPECT_EQ(alloc.calls()[0].args[0], 1068u);
  EXPECT_EQ(base.calls().size(), 2u);
  alloc.returns(0);
  call_std(PathMover_Create);
  // No block means a zero result, and the base constructor's count stays at two.
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(base.calls().size(), 2u);
}

TEST_F(MoverHeightTest, SetupReadsThePlacementAndEndsInTheBase) {
  auto& attach = fake(guest_addr::PathMover_AttachPathFollower, "Attach").pops(8);
  auto& s37 = fake(kSlot37, "S37").pops(8);
  auto& base = fake(guest_addr::SegmentObject_ResetFromPlacement, "Base").returns(2);
  // The step is the record's value scaled by this constant: 3.0 x 0.5 = 1.5.
  stf32(guest_data::Float_2F0A98, 0.5f);
  st32(kNode + 36, 0x40);
  st32(kNode + 52, 0x0B000009u);
  stf32(kNode + 56, 3.0f);
  st32(kObj + 1036, 0);
  EXPECT_EQ(call_this(PathMover_Setup, kObj), 0);
  EXPECT_EQ(c.g_eax, 2u);
  // Stays zero because the fake attach call stores no follower.
  EXPECT_EQ(ld32(kObj + 1052), 0u);
  EXPECT_EQ(ld32(kObj + 1032), 0x40u);
  EXPECT_EQ(ld32(kObj + 1056), 1u);
  EXPECT_EQ(ldf32(kObj + 1040), 1.5f);
  EXPECT_EQ(attach.calls()[0].args[0], 0x0B000009u);
  EXPECT_EQ(attach.calls()[0].args[1], 0u);
  EXPECT_EQ(s37.calls()[0].args[0], 1u);
  EXPECT_EQ(base.calls()[0].ecx, kObj);
  // With this bit already set, the same placement flags leave the mover running in state 0 instead
  // of resting in state 1.
  st32(kObj + 1036, 0x100);
  call_this(PathMover_Setup, kObj);
  EXPECT_EQ(ld32(kObj + 1056), 0u);
}

TEST_F(MoverHeightTest, PointWaitTimes) {
  entry_wait(0, 3, 0);
  entry_wait(1, 90, 1);
  entry_wait(2, 0, 0);
  entry_wait(3, 120, 1);
  // Zero in the node's two wait fields means no override, so the table's values come through
  // first.
  stf32(kNode + 60, 0.0f);
  stf32(kNode + 64, 0.0f);
  EXPECT_EQ(wait(0), 3.0f);
  EXPECT_EQ(wait(1), 1.5f);
  EXPECT_EQ(wait(2), 0.0f);
  EXPECT_EQ(wait(3), 2.0f);
  // The first field replaces the wait at point 0 and the second the wait at the last point; the
  // middle points keep their table value.
  stf32(kNode + 60, 7.0f);
  stf32(kNode + 64, 8.0f);
  EXPECT_EQ(wait(0), 7.0f);
  EXPECT_EQ(wait(1), 1.5f);
  EXPECT_EQ(wait(3), 8.0f);
  // A zero offset means there is no table, and the wait is then 0 rather than an error. A missing
  // follower gives the same answer.
  st32(kAsset + 76, 0);
  EXPECT_EQ(wait(1), 0.0f);
  st32(kObj + 1052, 0);
  EXPECT_EQ(wait(1), 0.0f);
}

// Scripts the follower: advancing sets the current point to next_, and the end is reported only
// when a test asks for it. Waits come from the table, as both node overrides are zero.
class FollowPathTest : public MoverHeightTest {
 protected:
  void SetUp() override {
    MoverHeightTest::SetUp();
    adv_ = &fake(guest_addr::PathFollower_Advance, "Adv").pops(8).does(
        [this](GuestContext&, const FakeCall&) { st32(kF + 52, next_); });
    end_ = &fake(guest_addr::PathFollower_AtEnd, "End").returns(0);
    // Spoils the current index on purpose, so a test can tell whether path following restores it
    // after setting the point.
    set_ = &fake(guest_addr::PathFollower_SetPoint, "Set").pops(4).does(
        [](GuestContext&, const FakeCall&) { st32(kF + 52, 0x77); });
    put_floats(kF + 8, {1, 2, 3, 4});
    st8(kF + 59, 1);
    st32(kNode + 36, 0);
    stf32(kNode + 60, 0.0f);
    stf32(kNode + 64, 0.0f);
    stf32(kObj + 1040, 0.25f);
  }
  uint32_t next_ = 0;
  FakeGuestFunction *adv_, *end_, *set_;
};

// Going forward from point 1 to 2, the new index supplies the wait: 60 sixtieths give 1.0 second,
// stamped with the clock value 50.
TEST_F(FollowPathTest, PassingAPointWithAWaitStartsIt) {
  entry_wait(2, 60, 1);
  st32(kF + 52, 1);
  next_ = 2;
  EXPECT_EQ(call_this(PathMover_FollowPath, kObj), 0);
  EXPECT_EQ(adv_->calls()[0].args[0], bits(0.25f));
  EXPECT_EQ(set_->calls()[0].args[0], 2u);
  EXPECT_EQ(ld32(kF + 52), 2u);  // put back after the set
  EXPECT_EQ(floats_at(kObj + 1044, 2), (std::vector<float>{1.0f, 50.0f}));
  EXPECT_EQ(floats_at(kScene + 200, 4), (std::vector<float>{1, 2, 3, 4}));
  // A zero wait passes without stopping; running backwards uses the old index.
  entry_wait(2, 0, 0);
  // Only point 1 has a wait now, so a timer of 0.5 proves that the old index was used; looking up
  // point 2 would have found nothing.
  entry_wait(1, 30, 1);
  st8(kF + 59, 0xFF);
  st32(kF + 52, 1);
  next_ = 2;
  stf32(kObj + 1044, 0.0f);
  call_this(PathMover_FollowPath, kObj);
  EXPECT_EQ(set_->calls().back().args[0], 1u);
  EXPECT_EQ(ldf32(kObj + 1044), 0.5f);
  // No wait from the last point.
  st32(kF + 52, 3);
  next_ = 2;
  // The count is taken beforehand because the earlier calls already set points.
  size_t sets = set_->calls().size();
  call_this(PathMover_FollowPath, kObj);
  EXPECT_EQ(set_->calls().size(), sets);
}

TEST_F(FollowPathTest, AtTheEndWaitsAndReversesWithTheFlag) {
  end_->returns(1);
  entry_wait(3, 2, 0);
  st32(kNode + 36, 0x4);
  st32(kF + 52, 3);
  // The index does not change here, so the wait of 2 seconds must come from the end check, not
  // from passing a point.
  next_ = 3;
  st16(kF + 56, 0);
  call_this(PathMover_FollowPath, kObj);
  EXPECT_EQ(ldf32(kObj + 1044), 2.0f);
  // Flag 0x4 turns the follower round at the end, changing the mode bit and the direction byte
  // together.
  EXPECT_EQ(ld16(kF + 56), 4u);
  EXPECT_EQ(ld8(kF + 59), 0xFFu);
}

TEST_F(FollowPathTest, EnabledBitLatchesWithoutTheSwitchOffFlag) {
  // With flag 0x8 the mover waits for bit 0 at offset 1020. Once seen, that bit is remembered at
  // offset 1036, so clearing it later does not stop the movement.
  st32(kNode + 36, 0x8);
  st32(kObj + 1020, 0);
  st32(kObj + 1036, 0);
  call_this(PathMover_FollowPath, kObj);
  EXPECT_TRUE(adv_->calls().empty());
  st32(kObj + 1020, 1);
  call_this(PathMover_FollowPath, kObj);
  EXPECT_EQ(adv_->calls().size(), 1u);
  st32(kObj + 1020, 0);
  call_this(PathMover_FollowPath, kObj);
  EXPECT_EQ(adv_->calls().size(), 2u);
  // Adding 0x10 makes the switch work both ways: with the bit off, the remembered state is dropped
  // and no advance is made.
  st32(kNode + 36, 0x18);
  call_this(PathMover_FollowPath, kObj);
  EXPECT_EQ(adv_->calls().size(), 2u);
  EXPECT_EQ(ld32(kObj + 1036), 0u);
}

TEST_F(MoverHeightTest, HeightPlatformMovesShuttlesAndClamps) {
  auto& children = fake(guest_addr::Object_UpdateChildrenByHeight, "Children");
  stf32(guest_data::BaseOverFrameRate, 1.0f);
  // Traced with speed 3: 6 goes to 9, then 12 passes the target and is cut to 10 while the target
  // becomes 0, and the next call goes down to 7.
  put_floats(kObj + 1020, {10.0f, 0.0f, 3.0f, 10.0f});  // upper, lower, speed, target
  st32(kNode + 64, 1);
  stf32(kScene + 204, 6.0f);
  st8(kScene + 126, 1);
  EXPECT_EQ(call_this(HeightPlatform_Update, kObj), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(ldf32(kScene + 204), 9.0f);
  EXPECT_EQ(ld8(kScene + 126), 0u);
  EXPECT_EQ(children.calls()[0].ecx, kObj);
  call_this(HeightPlatform_Update, kObj);  // overshoot: at 10, target swapped to lower
  EXPECT_EQ(ldf32(kScene + 204), 10.0f);
  EXPECT_EQ(ldf32(kObj + 1032), 0.0f);
  call_this(HeightPlatform_Update, kObj);
  EXPECT_EQ(ldf32(kScene + 204), 7.0f);
  // Without the shuttle flag it rests; a target below the lower height is clamped.
  st32(kNode + 64, 0);
  // The target -5 is raised to the lower limit 0; the step from 1 to -2 passes it, so the platform
  // stops at 0.
  stf32(kObj + 1032, -5.0f);
  stf32(kScene + 204, 1.0f);
  call_this(HeightPlatform_Update, kObj);
  EXPECT_EQ(ldf32(kScene + 204), 0.0f);
  EXPECT_EQ(ldf32(kObj + 1032), 0.0f);
  // At the target exactly: counts as rising and snaps back.
  call_this(HeightPlatform_Update, kObj);
  // Here 0 + 3 lies beyond the target 0, so the height is set back to 0.
  EXPECT_EQ(ldf32(kScene + 204), 0.0f);
}

// y + d is compared with the target as the x87 stack holds it: 6.21 + 0.31 x 0.0166667 is
// 6.215166714938978 at 0x037F, above the target 6.2151665687561035 (the float it rounds to),
// so the platform arrives and the shuttle swaps the target; at 0x007F the sum is the target
// itself and the platform keeps rising. Worked out with exact fractions, one rounding per step.
TEST_F(MoverHeightTest, HeightPlatformComparesTheUnroundedHeight) {
  fake(guest_addr::Object_UpdateChildrenByHeight, "Children");
  stf32(guest_data::BaseOverFrameRate, 0.0166667f);
  st32(kNode + 64, 1);
  struct Case {
    uint32_t cw;
    float target_after;
  };
  for (Case k : {Case{0x037F, 10.0f}, Case{0x007F, 6.2151665687561035f}}) {
    c.g_fpu_cw = k.cw;
    // All four values are written again for each case, because an arrival changes the target.
    put_floats(kObj + 1020, {10.0f, 0.0f, 0.31f, 6.2151665687561035f});  // upper, lower, speed, target
    stf32(kScene + 204, 6.21f);
    call_this(HeightPlatform_Update, kObj);
    // Both precisions store the same height bits, so the height alone cannot tell the cases apart;
    // only the target shows whether the platform arrived.
    EXPECT_EQ(ld32(kScene + 204), 0x40C6E2A5u) << std::hex << k.cw;
    EXPECT_EQ(ldf32(kObj + 1032), k.target_after) << std::hex << k.cw;
  }
}

}  // namespace mover_height_test
