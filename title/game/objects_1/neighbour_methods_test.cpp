/*
 * Runs each routine against hand-built guest memory and checks what it stores, calls and returns.
 * A test writes an object's fields at their raw byte offsets, replaces the callees with named
 * fakes, makes the call, then reads memory, EAX and the fakes' recorded arguments. The number
 * handed back by the call helpers is compared with the stack bytes the routine drops: 0, 4 or 8.
 * Fakes need a matching pops value when the real callee takes stack arguments. Offsets are written
 * as literals, so a changed layout constant makes a test fail instead of moving along with it.
 */
#include <cmath>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_objects_1.h"
#include "title/symbols/game_progress_flags.h"

namespace neighbour_methods_test {

// The blocks lie at least 0x1000 bytes apart. The highest object field used is +1208 (0x4B8), so
// filling the object cannot reach its table at 0x531000.
constexpr uint32_t kObj = 0x530000;
constexpr uint32_t kVtable = 0x531000;
constexpr uint32_t kScene = 0x532000;
constexpr uint32_t kRecord = 0x533000;
constexpr uint32_t kOwned = 0x534000;
constexpr uint32_t kOwnedVtable = 0x535000;
constexpr uint32_t kSlot0 = 0x560000, kSlot37 = 0x560100, kSlot41 = 0x560200,
                   kSlot123 = 0x560300;

// Shared helpers for tests that check call order or need an object with a full virtual table.
class NeighbourMethodsTest : public GuestTest {
 protected:
  // Returns the names logged from mark onwards. Take mark just before the call under test, or
  // earlier calls will show up in the comparison.
  std::vector<std::string> since(size_t mark) {
    return std::vector<std::string>(call_log().begin() + mark, call_log().end());
  }
  // Builds 124 entries because the highest slot used is 123. Slots other than 37, 41 and 123 hold
  // 0, so only those three lead to a fake.
  void place_vtable() {
    std::vector<uint32_t> slots(124, 0);
    slots[37] = kSlot37;
    slots[41] = kSlot41;
    slots[123] = kSlot123;
    for (size_t i = 0; i < slots.size(); ++i) st32(kVtable + 4 * i, slots[i]);
    st32(kObj, kVtable);
  }
};

TEST_F(NeighbourMethodsTest, AreaValuesFollowTheSectionKey) {
  st32(guest_data::SmallObject133_GlobalValue, 11);
  st32(guest_data::SmallObject133_DefaultKeyedValue, 22);
  st32(guest_data::SmallObject133_KeyedValue, 33);
  EXPECT_EQ(call_this(SmallObject133_GetGlobalValue, kObj), 0);
  EXPECT_EQ(c.g_eax, 11u);
  // Both direct neighbours of the special key are tried, so a range check or a masked comparison
  // would fail here.
  const std::pair<uint32_t, uint32_t> cases[] = {
      {0x0500000C, 33}, {0x0500000B, 22}, {0, 22}, {0x0500000D, 22}};
  for (const auto& [key, want] : cases) {
    st32(kObj + 224, key);
    EXPECT_EQ(call_this(SmallObject133_GetKeyedValue, kObj), 0);
    EXPECT_EQ(c.g_eax, want) << std::hex << key;
  }
}

TEST_F(NeighbourMethodsTest, AreaActivationSetsItsFlagThenRunsTheBase) {
  // The flag call takes one stack argument, hence 4 bytes popped.
  auto& set = fake(guest_addr::SetProgressFlag, "Set").pops(4);
  auto& act = fake(guest_addr::SmallObject_Activate23d90, "Act");
  size_t mark = call_log().size();
  EXPECT_EQ(call_this(SmallObject133_Activate, kObj), 0);
  EXPECT_EQ(since(mark), (std::vector<std::string>{"Set", "Act"}));
  EXPECT_EQ(set.calls()[0].ecx, guest_data::ProgressFlags);
  EXPECT_EQ(set.calls()[0].args[0], 0x44000133u);
  EXPECT_EQ(act.calls()[0].ecx, kObj);
  EXPECT_EQ(act.calls()[0].ret, kTestReturn);  // continues in the base activation
  // The value 9 shows that the base update's EAX comes through unchanged.
  auto& upd = fake(guest_addr::SmallObject_Update23120, "Upd").returns(9);
  EXPECT_EQ(call_this(SmallObject133_Update, kObj), 0);
  EXPECT_EQ(upd.calls()[0].ecx, kObj);
  EXPECT_EQ(c.g_eax, 9u);
}

TEST_F(NeighbourMethodsTest, DeleteOwnedDeletesThenClears) {
  auto& del = fake(kSlot0, "Del").pops(4);
  put_vtable(kOwnedVtable, {kSlot0});
  st32(kOwned, kOwnedVtable);
  // Both entry points share one helper, so the same steps run with only the field offset
  // differing.
  for (auto [fn, field] : {std::pair<GuestFn, uint32_t>{GameObject_DeleteOwned1204, 1204},
                           {GameObject_DeleteOwned1176, 1176}}) {
    st32(kObj + field, kOwned);
    // The fake is shared by both rounds, so calls are counted relative to this point.
    size_t before = del.calls().size();
    EXPECT_EQ(call_this(fn, kObj), 0);
    EXPECT_EQ(c.g_eax, 2u);
    ASSERT_EQ(del.calls().size(), before + 1);
    EXPECT_EQ(del.calls().back().ecx, kOwned);
    EXPECT_EQ(del.calls().back().args[0], 1u);
    // The cleared field also sets up the next call, which must take the nothing-owned path.
    EXPECT_EQ(ld32(kObj + field), 0u);
    // Nothing owned: no call, status 2 all the same.
    EXPECT_EQ(call_this(fn, kObj), 0);
    EXPECT_EQ(del.calls().size(), before + 1);
    EXPECT_EQ(c.g_eax, 2u);
  }
}

TEST_F(NeighbourMethodsTest, SetModeKeepsTwoOnlyAgainstZero) {
  // Covers 0 against the kept mode 2, 0 against other modes, and non-zero requests, including 3
  // over a stored 2 and a request for 2 itself.
  struct Case {
    uint32_t before, mode, after;
  } cases[] = {{2, 0, 2}, {5, 0, 0}, {0, 0, 0}, {2, 3, 3}, {7, 2, 2}, {1, 9, 9}};
  for (const Case& k : cases) {
    st32(kObj + 1180, k.before);
    // The second argument is filler that the method must ignore yet still pop, which gives the 8.
    EXPECT_EQ(call_this(GameObject_SetMode1180, kObj, k.mode, 0xDEADu), 8);
    EXPECT_EQ(ld32(kObj + 1180), k.after) << k.before << " " << k.mode;
  }
}

TEST_F(NeighbourMethodsTest, ContactFlagNeedsBothBits) {
  constexpr uint32_t kOther = 0x538000;
  // 0xFD is every bit except 0x02 and 0xF7 every bit except 0x08, so that row fails if any wrong
  // bit is tested. The 0xFF row shows that extra bits do no harm.
  struct Case {
    uint8_t own, other, flag;
  } cases[] = {{0x02, 0x08, 1}, {0x00, 0x08, 0}, {0x02, 0x00, 0}, {0xFD, 0xF7, 0}, {0xFF, 0xFF, 1}};
  for (const Case& k : cases) {
    st8(kObj + 1208, 0);
    st8(kObj + 1176, k.own);
    st8(kOther + 64, k.other);
    // A non-zero start value proves that the method itself sets EAX to 0.
    c.g_eax = 5;
    EXPECT_EQ(call_this(GameObject_FlagContact1208, kObj, kOther), 4);
    EXPECT_EQ(c.g_eax, 0u);
    EXPECT_EQ(ld8(kObj + 1208), k.flag);
  }
}

TEST_F(NeighbourMethodsTest, ReactivateChildrenByStatePicksTheSlots) {
  place_vtable();
  fake(kSlot41, "S41");
  auto& data = fake(guest_addr::RegisteredObject_GetResourceData, "Data").pops(8);
  auto& react = fake(guest_addr::RegisteredObject_Reactivate, "React");
  // Slot 5 has no data in state 0; slot 1 and 6 both have it in state 1.
  data.does([](GuestContext& g, const FakeCall& k) {
    g.g_eax = k.args[0] == 5 ? 0u : 0x570000u + k.args[0];
  });
  st32(kObj + 1020, 0);
  size_t mark = call_log().size();
  EXPECT_EQ(call_this(GameObject_ReactivateChildrenByState, kObj), 0);
  // Slot 4 is looked up twice and reactivated; slot 5 is looked up once, gets 0 and is skipped.
  EXPECT_EQ(since(mark), (std::vector<std::string>{"S41", "Data", "Data", "React", "Data"}));
  EXPECT_EQ(data.calls()[0].args[0], 4u);
  EXPECT_EQ(data.calls()[0].args[1], 1u);
  EXPECT_EQ(react.calls().back().ecx, 0x570004u);
  // Index 2 is the first lookup for slot 5, because slot 4 used indexes 0 and 1.
  EXPECT_EQ(data.calls()[2].args[0], 5u);
  st32(kObj + 1020, 1);
  mark = call_log().size();
  call_this(GameObject_ReactivateChildrenByState, kObj);
  EXPECT_EQ(since(mark),
            (std::vector<std::string>{"S41", "Data", "Data", "React", "Data", "Data", "React"}));
  // Index 0 is still the reactivation from the state 0 run, so this run's calls are 1 and 2.
  EXPECT_EQ(react.calls()[1].ecx, 0x570001u);
  EXPECT_EQ(react.calls()[2].ecx, 0x570006u);
  // A state outside 0 and 1 must still make the slot 41 call and nothing more.
  st32(kObj + 1020, 2);
  mark = call_log().size();
  call_this(GameObject_ReactivateChildrenByState, kObj);
  EXPECT_EQ(since(mark), (std::vector<std::string>{"S41"}));
}

TEST_F(NeighbourMethodsTest, ReleaseMemberOnlyWithAMember) {
  auto& rel = fake(guest_addr::EffectHostNode_ReleaseEffectObjects, "Rel");
  st32(kObj + 1024, 0);
  EXPECT_EQ(call_this(GameObject_ReleaseMember1024, kObj), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_TRUE(rel.calls().empty());
  // Any non-zero address will do, since the fake only records it.
  st32(kObj + 1024, kOwned);
  EXPECT_EQ(call_this(GameObject_ReleaseMember1024, kObj), 0);
  ASSERT_EQ(rel.calls().size(), 1u);
  EXPECT_EQ(rel.calls()[0].ecx, kOwned);
  EXPECT_EQ(c.g_eax, 2u);
}

TEST_F(NeighbourMethodsTest, RestartIdleWithoutSceneAnswersMinusOne) {
  place_vtable();
  auto& s37 = fake(kSlot37, "S37").pops(8);
  // Starts non-zero so that the later check for 0 proves the reset happened before the early
  // return.
  st32(kObj + 1188, 77);
  st32(kObj + 4, 0);
  EXPECT_EQ(call_this(GameObject_RestartIdle, kObj), 0);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  EXPECT_EQ(ld32(kObj + 1188), 0u);
  EXPECT_TRUE(s37.calls().empty());
}

TEST_F(NeighbourMethodsTest, RestartIdleCallsSlot37ThenContinuesInSlot123) {
  place_vtable();
  auto& s37 = fake(kSlot37, "S37").pops(8);
  // The distinctive result shows that EAX comes from slot 123.
  auto& s123 = fake(kSlot123, "S123").returns(0x55);
  st32(kObj + 1188, 77);
  st32(kObj + 4, kScene);
  size_t mark = call_log().size();
  EXPECT_EQ(call_this(GameObject_RestartIdle, kObj), 0);
  EXPECT_EQ(since(mark), (std::vector<std::string>{"S37", "S123"}));
  EXPECT_EQ(s37.calls()[0].args[0], 0u);
  EXPECT_EQ(s37.calls()[0].args[1], 0u);
  EXPECT_EQ(s123.calls()[0].ecx, kObj);
  EXPECT_EQ(c.g_eax, 0x55u);
  EXPECT_EQ(ld32(kObj + 1188), 0u);
}

TEST_F(NeighbourMethodsTest, HeadingOffsetMovesBackAlongTheHeading) {
  constexpr uint32_t kV = 0x539000;
  // Angle 0: only z moves, by the whole distance.
  put_floats(kV, {1.0f, 5.0f, 3.0f, 9.0f});
  EXPECT_EQ(call_std(Vector_SubtractHeadingOffset, kV, 0.0f, 2.0f), 0);
  EXPECT_EQ(c.g_eax, kV);
  EXPECT_EQ(floats_at(kV, 4), (std::vector<float>{1.0f, 5.0f, 1.0f, 9.0f}));
  // Angle pi/6 at 24-bit precision: sin = 0.5 (near enough to round to it), cos = sqrt(3)/2.
  c.g_fpu_cw = 0x007F;
  // With sin near 0.5 and cos near 0.8660254, a distance of 4 takes 2 from x, giving 8, and
  // 3.4641016 from z, giving about 6.5358984.
  const float angle = 0.52359879f, dist = 4.0f;
  put_floats(kV, {10.0f, 5.0f, 10.0f, 0.0f});
  call_std(Vector_SubtractHeadingOffset, kV, angle, dist);
  // The sine is narrowed to float before the multiplication, to follow the single-precision
  // rounding of each guest step.
  float sx = static_cast<float>(std::sin(static_cast<double>(angle))) * dist;
  float cz = static_cast<float>(std::cos(static_cast<double>(angle))) * dist;
  EXPECT_FLOAT_EQ(ldf32(kV), 10.0f - sx);
  EXPECT_NEAR(ldf32(kV), 8.0f, 1e-5);
  EXPECT_NEAR(ldf32(kV + 8), 10.0f - 3.4641016f, 1e-5);
  // z is compared bit for bit, so a rounding difference in the cosine path fails even where the
  // tolerance above would pass.
  EXPECT_EQ(bits(ldf32(kV + 8)), bits(10.0f - cz));
  EXPECT_EQ(ldf32(kV + 4), 5.0f);
}

TEST_F(NeighbourMethodsTest, SetupTimerCopiesThePlacementAndStartsTheTimer) {
  auto& model = fake(guest_addr::CreateModelForObject, "Model").pops(4);
  auto& mask = fake(guest_addr::SceneObject_SetGroupMask, "Mask").pops(8);
  stf32(guest_data::GameClock, 12.5f);
  // Fills the eight words from +1176 to +1204 with a pattern, so a field the set-up forgets to
  // write cannot pass by happening to be 0.
  guest_fill32(kObj + 1176, 0xA5A5A5A5u, 8);
  st32(kObj + 4, kScene);
  st32(kObj + 16, kRecord);
  st32(kRecord + 36, 0x1234);
  // Three different values for +52, +56 and +60 reveal any mix-up between duration, +1184 and
  // +1192.
  put_floats(kRecord + 52, {3.0f, 4.0f, 5.0f});
  size_t mark = call_log().size();
  EXPECT_EQ(call_this(TimedObject_SetupTimer1176, kObj), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(since(mark), (std::vector<std::string>{"Model", "Mask"}));
  EXPECT_EQ(model.calls()[0].ecx, kScene);
  EXPECT_EQ(model.calls()[0].args[0], kRecord);
  EXPECT_EQ(mask.calls()[0].ecx, kScene);
  EXPECT_EQ(mask.calls()[0].args[0], guest_data::AssetManager);
  EXPECT_EQ(mask.calls()[0].args[1], 3u);
  // The timer pair is the remaining time, copied from the duration, followed by the current clock.
  EXPECT_EQ(floats_at(kObj + 1176, 2), (std::vector<float>{3.0f, 12.5f}));
  EXPECT_EQ(ldf32(kObj + 1184), 4.0f);
  EXPECT_EQ(ldf32(kObj + 1188), 3.0f);
  EXPECT_EQ(ldf32(kObj + 1192), 5.0f);
  EXPECT_EQ(ldf32(kObj + 1196), 1.0f);
  EXPECT_EQ(ld32(kObj + 1200), 0u);
  EXPECT_EQ(ld32(kObj + 1204), 0x1234u);
}

TEST_F(NeighbourMethodsTest, SetupTimerWithoutARecordKeepsTheDefaults) {
  auto& model = fake(guest_addr::CreateModelForObject, "Model").pops(4);
  // Still needed without a record, because the group mask call is made outside the placement
  // branch.
  fake(guest_addr::SceneObject_SetGroupMask, "Mask").pops(8);
  stf32(guest_data::GameClock, 2.0f);
  st32(kObj + 4, kScene);
  // The scene object is present and only the record is missing, which is enough to skip model
  // creation and the placement copy.
  st32(kObj + 16, 0);
  call_this(TimedObject_SetupTimer1176, kObj);
  EXPECT_TRUE(model.calls().empty());
  // Duration stays 0, so the timer starts with nothing remaining but still takes the clock value
  // 2.0.
  EXPECT_EQ(floats_at(kObj + 1176, 2), (std::vector<float>{0.0f, 2.0f}));
  EXPECT_EQ(ldf32(kObj + 1196), 1.0f);
  EXPECT_EQ(ld32(kObj + 1204), 0u);
}

}  // namespace neighbour_methods_test
