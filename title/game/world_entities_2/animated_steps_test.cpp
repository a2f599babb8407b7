/*
 * Runs the two animated steps against fake guest functions and numbered vtable slots, and compares
 * the order of the calls they make. The fixture fills the three jump tables so that small
 * animation IDs reach chosen case bodies; each test then sets the animation, the event and a few
 * object fields by raw offset and checks the log. A step that runs to its end clears the event, so
 * a test that needs one in a later run has to store it again. Early exits are checked by the
 * opposite: event and step flag must survive.
 */
#include <string>
#include <vector>

#include "title/game/world_entities_2/placed_fixture.h"

namespace animated_steps_test {

using placed_fixture::kObj;
using placed_fixture::kScene;

constexpr uint32_t kEntry = guest_addr::AnimatedEntity_UpdateStep;
constexpr uint32_t kChar = 0x610000;

// The three jump tables, with the case bodies (by their offset in the step) each one names;
// index k of a table's byte map picks entry k.
const std::vector<uint32_t> kTable1 = {0x10F, 0x1D9, 0x205, 0x293, 0x2F3, 0x307, 0x3D8, 0x4BA, 0x55D, 0x674, 0x78E};
// With base 0x09000073, ID 0x09000077 has index 4 and so lands on 0x6B3.
const std::vector<uint32_t> kTable2 = {0x3AC, 0x3D8, 0x4BA, 0x674, 0x6B3, 0x77E};
const std::vector<uint32_t> kTable3 = {0x4BA, 0x55D, 0x674, 0x6B3, 0x76F, 0x77E};

// Fixture shared by the tests: a placed object with one attached item, filled jump tables, and
// fakes for the calls that the common path makes.
class AnimatedStepsTest : public placed_fixture::PlacedTest {
 protected:
  void SetUp() override {
    PlacedTest::SetUp();
    attach_item();
    // The step reads its two thresholds from guest memory, so they have to be stored before any
    // comparison with the field at 1440 can work.
    put_floats(guest_data::FloatSixTenths, {0.6f});
    put_floats(guest_data::FloatOneAndHalf, {1.5f});
    const std::pair<uint32_t, uint32_t> where[] = {
        {guest_data::AnimatedEntity_UpdateStep_JumpTable, guest_data::AnimatedEntity_UpdateStep_CaseIndex},
        {guest_data::AnimatedEntity_UpdateStep_JumpTableMid, guest_data::AnimatedEntity_UpdateStep_CaseIndexMid},
        {guest_data::AnimatedEntity_UpdateStep_JumpTableHigh, guest_data::AnimatedEntity_UpdateStep_CaseIndexHigh}};
    const std::vector<uint32_t>* tables[] = {&kTable1, &kTable2, &kTable3};
    for (int t = 0; t < 3; ++t) {
      const auto& labels = *tables[t];
      // Stores full addresses, entry plus offset, because the step subtracts its own entry again
      // before it names the case.
      for (uint32_t k = 0; k < labels.size(); ++k) st32(where[t].first + 4 * k, kEntry + labels[k]);
      // Indices beyond the named entries pick the default entry.
      uint32_t fallback = 0;
      for (uint32_t k = 0; k < labels.size(); ++k)
        if (labels[k] == 0x674) fallback = k;
      // 0xB7 entries cover indices 0 to 0xB6, the full range of the middle table, which is the
      // longest of the three.
      for (uint32_t k = 0; k < 0xB7; ++k)
        st8(where[t].second + k, static_cast<uint8_t>(k < labels.size() ? k : fallback));
    }
    slot(33, 4);
    fake(guest_addr::GameObjectP_EnterState2, "State").returns(2);
    fake(guest_addr::GameObject_ApplyCameraAxes, "Axes").pops(4);
    fake(guest_addr::GameObject_MoveLocalAndSnap, "MoveSnap");
    fake(guest_addr::GameObject_ApplyModelDeltaFull, "Delta").pops(4);
    for (uint32_t s : {40u, 59u, 123u, 131u, 138u, 152u, 155u, 157u, 167u, 173u}) slot(s);
    // The second number is the size in bytes of the arguments the slot takes, 4 for one word; slot
    // 184 takes a vector by value and so needs 16.
    for (uint32_t s : {77u, 128u, 133u, 135u, 136u, 139u, 150u, 156u, 161u, 162u, 170u}) slot(s, 4);
    // The step pops a float after this slot, so the fake has to leave one on the x87 stack.
    slot(34, 4).returns_st0(0.0);
    slot(176, 8);
    // The reach tests answer no unless a test overrides them, which keeps the fallback paths
    // reachable.
    slot(177, 8).returns(0);
    slot(181, 8).returns(0);
    slot(184, 16).returns(0);
    // An event none of the cases reacts to, but nonzero, so that clearing it can be seen; the step
    // flag below is set for the same reason.
    st32(kObj + 588, 0x16000099);
    st8(kObj + 1488, 1);
  }
  // Runs one step with the given animation and returns the calls in order. The three calls that
  // open a full step are dropped, so the lists show only hooks, reactions and the tail.
  std::vector<std::string> run(uint32_t anim) {
    st32(kObj + 964, anim);
    clear_calls();
    EXPECT_EQ(call_this(AnimatedEntity_UpdateStep, kObj), 0);
    std::vector<std::string> out;
    for (const auto& n : call_log())
      if (n != "State" && n != "Axes" && n != "slot33") out.push_back(n);
    return out;
  }
};

TEST_F(AnimatedStepsTest, EarlyExits) {
  // 0x11 sets the bits of slots 60 and 58 but not that of 61. The first answers 0 and lets the
  // second run, which ends the step.
  st8(kObj + 608, 0x11);
  slot(60).returns(0);
  slot(58).returns(1);
  EXPECT_EQ(run(0x0900000C), (std::vector<std::string>{"slot60", "slot58"}));
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(ld32(kObj + 588), 0x16000099u);
  st8(kObj + 608, 0);
  // Zeroing this word takes the first item away, so the step returns 0xFFFFFFFF with no reaction
  // and no tail.
  st32(kScene + 316, 0);
  EXPECT_EQ(run(0x0900000C), (std::vector<std::string>{}));
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  EXPECT_EQ(ld8(kObj + 1488), 1);
}

TEST_F(AnimatedStepsTest, TargetHookBeforeTheModelCheck) {
  st32(kObj + 736, 0x5);
  slot(175).returns(1);
  EXPECT_EQ(run(0x09000007), (std::vector<std::string>{"slot175", "slot173", "slot157", "slot77", "slot40"}));
  // 0x200 is bit 9 of the word, which switches the target hook off although the target pointer is
  // still set.
  st16(kObj + 1346, 0x200);
  EXPECT_EQ(run(0x09000007), (std::vector<std::string>{"slot157", "slot77", "slot40"}));
}

TEST_F(AnimatedStepsTest, TablesPickTheCases) {
  // Table 1 (from 0x09000002).
  EXPECT_EQ(run(0x09000003), (std::vector<std::string>{"slot34", "slot161", "MoveSnap", "slot77", "slot40"}));
  EXPECT_EQ(run(0x09000006), (std::vector<std::string>{"slot156", "slot77", "slot40"}));
  EXPECT_EQ(run(0x09000007), (std::vector<std::string>{"slot157", "slot77", "slot40"}));
  EXPECT_EQ(run(0x09000008), (std::vector<std::string>{"slot155", "slot77", "slot40"}));
  // Index 9 is the default entry and index 10 is case 0x78E; the calls are the same although the
  // paths differ.
  EXPECT_EQ(run(0x0900000B), (std::vector<std::string>{"slot128", "slot77", "slot40"}));
  EXPECT_EQ(run(0x0900000C), (std::vector<std::string>{"slot128", "slot77", "slot40"}));
  // Table 2 (from 0x09000073) and table 3 (from 0x09000138).
  EXPECT_EQ(run(0x09000073), (std::vector<std::string>{"slot34", "slot162", "MoveSnap", "slot77", "slot40"}));
  EXPECT_EQ(run(0x09000074), (std::vector<std::string>{"slot155", "slot77", "slot40"}));
  EXPECT_EQ(run(0x0900013C), (std::vector<std::string>{"slot59", "slot77", "slot40"}));
  EXPECT_EQ(run(0x0900013D), (std::vector<std::string>{"slot77", "slot40"}));  // 0x77E without its event
  // Outside every table: the default.
  EXPECT_EQ(run(0x09000001), (std::vector<std::string>{"slot128", "slot77", "slot40"}));
  // One past the last index, 0xB6, so the map must not be read; the next line does the same for
  // the third table, whose last index is 0x8E.
  EXPECT_EQ(run(0x09000073 + 0xB7), (std::vector<std::string>{"slot128", "slot77", "slot40"}));
  EXPECT_EQ(run(0x09000138 + 0x8F), (std::vector<std::string>{"slot128", "slot77", "slot40"}));
  EXPECT_EQ(ld32(kObj + 588), 0u);
  EXPECT_EQ(ld8(kObj + 1488), 0);
}

TEST_F(AnimatedStepsTest, Animation62) {
  EXPECT_EQ(run(0x09000062), (std::vector<std::string>{"MoveSnap", "slot77", "slot40"}));
  st32(kObj + 588, 0x16000018);
  put_floats(kObj + 1440, {0.5f});
  EXPECT_EQ(run(0x09000062), (std::vector<std::string>{"slot138", "MoveSnap", "slot77", "slot40"}));
  // Equal to the threshold, which is not below it, so the upper branch is expected; with the
  // parameter at -1 slot 174 must not be asked.
  put_floats(kObj + 1440, {0.6f});
  st32(kObj + 588, 0x16000018);
  st32(kObj + 1212, 0xFFFFFFFF);
  EXPECT_EQ(run(0x09000062), (std::vector<std::string>{"slot128", "MoveSnap", "slot77", "slot40"}));
  st32(kObj + 588, 0x16000018);
  st32(kObj + 1212, 3);
  slot(174).returns(1);
  EXPECT_EQ(run(0x09000062), (std::vector<std::string>{"slot174", "slot77", "slot40"}));
}

TEST_F(AnimatedStepsTest, Animation137) {
  // Slot 184 answers 0 in the fixture, so the timed flag is asked and its yes alone must lead to
  // slot 131.
  auto& timed = fake(guest_addr::GameObjectP_CheckTimedFlag, "Timed").returns(1);
  EXPECT_EQ(run(0x09000137), (std::vector<std::string>{"slot167", "slot184", "Timed", "slot131", "slot77", "slot40"}));
  timed.returns(0);
  fake(guest_addr::GameObjectP_PickWaypoint, "Pick");
  fake(guest_addr::GameObjectP_ClassifyTargetBearing, "Bearing").returns_st0(0.25);
  st32(kObj + 588, 0x16000018);
  EXPECT_EQ(run(0x09000137), (std::vector<std::string>{"slot167", "slot184", "Timed", "Pick", "Bearing", "slot136",
                                                       "Delta", "slot77", "slot40"}));
  st32(kObj + 588, 0x16000001);
  st32(kObj + 968, 5);
  EXPECT_EQ(run(0x09000137), (std::vector<std::string>{"slot167", "slot184", "Timed", "slot128", "Delta", "slot77",
                                                       "slot40"}));
  EXPECT_EQ(ld32(kObj + 968), 0u);
}

TEST_F(AnimatedStepsTest, ReactionCase293ConsumesOneEvent) {
  st32(kObj + 588, 0x16000018);
  // Table 1 index 3 (0x09000005) is case 0x293.
  EXPECT_EQ(run(0x09000005), (std::vector<std::string>{"Delta", "slot136", "MoveSnap", "slot77", "slot40"}));
  EXPECT_EQ(ld16(kObj + 560) & 1, 1);
  // The first run consumed its event, so the second one is stored anew and must reach slot 138
  // without slot 136.
  st32(kObj + 588, 0x1600003A);
  EXPECT_EQ(run(0x09000005), (std::vector<std::string>{"Delta", "slot138", "MoveSnap", "slot77", "slot40"}));
}

TEST_F(AnimatedStepsTest, CameraCase6B3) {
  auto& notify = fake(guest_addr::GameObject_NotifyCameraOwner, "Notify").pops(4);
  fake(guest_addr::GameObject_UpdatePoint41, "Point41").pops(4);
  fake(guest_addr::GameObjectP_MoveInAreaByRootMotion, "Snap");
  st32(kObj + 588, 0x16000018);
  put_floats(kObj + 1440, {0.5f});
  // Table 2 index 4 (0x09000077) is case 0x6B3.
  EXPECT_EQ(run(0x09000077), (std::vector<std::string>{"Notify", "slot150", "Snap", "slot77", "slot40"}));
  EXPECT_EQ(notify.call(0).args[0], 0x1900000Au);
  st16(kObj + 1346, 0x800);
  st32(kObj + 588, 0x16000018);
  EXPECT_EQ(run(0x09000077), (std::vector<std::string>{"Notify", "slot152", "Snap", "slot77", "slot40"}));
  // Above 1.5 the second block runs, and event 0x1600001A adds the turn slot in front of it.
  put_floats(kObj + 1440, {2.0f});
  st32(kObj + 588, 0x1600001A);
  EXPECT_EQ(run(0x09000077), (std::vector<std::string>{"slot34", "slot176", "Point41", "Snap", "slot77", "slot40"}));
  st32(kObj + 588, 0x16000018);
  EXPECT_EQ(run(0x09000077), (std::vector<std::string>{"slot128", "slot176", "Point41", "Snap", "slot77", "slot40"}));
  EXPECT_EQ(ld8(kObj + 1347), 0x18);  // bit 11 of the word +1346 lies in this byte too
}

TEST_F(AnimatedStepsTest, ApproachCase55D) {
  fake(guest_addr::SceneObject_BroadcastSlot19, "Broadcast").pops(8);
  auto& chain = fake(guest_addr::GameObject_CheckLinkChain884, "Chain").returns(1);
  // Table 1 index 8 (0x0900000A) is case 0x55D.
  slot(177, 8).returns(1);
  EXPECT_EQ(run(0x0900000A), (std::vector<std::string>{"Broadcast", "slot34", "slot177", "slot133", "slot77", "slot40"}));
  slot(177, 8).returns(0);
  st32(kObj + 588, 0x16000001);
  EXPECT_EQ(run(0x0900000A), (std::vector<std::string>{"Broadcast", "slot34", "slot177", "slot181", "Chain", "slot128",
                                                       "slot77", "slot40"}));
  // The character near skips the reach tests.
  st32(guest_data::ActiveCharacter, kChar);
  fake(guest_addr::Character_TestFlags, "Flags").pops(4).returns(1);
  chain.returns(0);
  st32(kObj + 588, 0x16000001);
  EXPECT_EQ(run(0x0900000A), (std::vector<std::string>{"Broadcast", "slot34", "Flags", "Chain", "slot77", "slot40"}));
}

TEST_F(AnimatedStepsTest, StepAnimEvents) {
  auto& notify = fake(guest_addr::ListenerRegistry_NotifyMaskBits, "Notify").pops(12);
  st32(kObj + 964, 0x090000EC);
  st32(kObj + 588, 0x1600001A);
  EXPECT_EQ(call_this(AnimatedEntity_StepAnimEvents, kObj), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(notify.call(0).args[0], kObj);
  EXPECT_EQ(notify.call(0).args[1], 1u);
  EXPECT_EQ(ld32(kObj + 588), 0u);
  st32(kObj + 588, 0x16000001);
  clear_calls();
  EXPECT_EQ(call_this(AnimatedEntity_StepAnimEvents, kObj), 0);
  // This log is not filtered, so the three opening calls appear in it too.
  EXPECT_EQ(call_log(), (std::vector<std::string>{"slot33", "State", "Axes", "slot128", "slot40"}));
  st32(kObj + 964, 0x09000029);
  clear_calls();
  EXPECT_EQ(call_this(AnimatedEntity_StepAnimEvents, kObj), 0);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"slot33", "State", "Axes", "slot123", "slot40"}));
  st32(kScene + 316, 0);
  st32(kObj + 588, 7);
  EXPECT_EQ(call_this(AnimatedEntity_StepAnimEvents, kObj), 0);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  // The early return must leave the event as it was.
  EXPECT_EQ(ld32(kObj + 588), 7u);
}

}  // namespace animated_steps_test
