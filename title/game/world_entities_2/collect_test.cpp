/*
 * Checks how collecting an item sets its flag, finds its area and raises a counter, and how the
 * proximity report turns a distance into a level. CollectTest gives the object a flag ID and
 * records flag calls; ProximityTest adds the settings, console and character that the report reads
 * through pointers. The collection tests compare whole call logs, since the order of flag, message
 * and counter is part of the behaviour. The last two tests run the report under two x87 control
 * words and compare the printed doubles bit for bit.
 */
#include <bit>
#include <string>
#include <vector>

#include "title/game/world_entities_2/placed_fixture.h"

namespace collect_test {

using placed_fixture::kNode;
using placed_fixture::kObj;
using placed_fixture::kScene;

constexpr uint32_t kArea = 0x600000;
constexpr uint32_t kArea2 = 0x610000;
constexpr uint32_t kScreen = 0x620000;
constexpr uint32_t kPair = 0x630000;
constexpr uint32_t kCharScene = 0x640000;
constexpr uint32_t kSettings = 0x650000;
constexpr uint32_t kConsole = 0x660000;

class CollectTest : public placed_fixture::PlacedTest {
 protected:
  void SetUp() override {
    PlacedTest::SetUp();
    // The item's own progress flag, expected as the first flag set by each collect routine.
    st32(kObj + 1020, 0x44000011);
    flag_ = &fake(guest_addr::SetProgressFlag, "Flag").pops(4);
  }
  FakeGuestFunction* flag_ = nullptr;
};

TEST_F(CollectTest, FindAreaByNodeOrCharacter) {
  st32(kObj + 16, kNode);
  st32(kNode + 168, kArea);
  // The area's key words have not been written yet, so the node's area must come back without a
  // lookup.
  EXPECT_EQ(call_this(CollectibleItem_FindArea, kObj), 0);
  EXPECT_EQ(c.g_eax, kArea);
  // An area of key 0x0100005B whose second key differs is replaced by the registered one.
  put_words(kArea + 220, {0x0100005B, 0x05000001});
  auto& find = fake(guest_addr::FindSmallObjectByKeys, "Find").pops(8).returns(kArea2);
  EXPECT_EQ(call_this(CollectibleItem_FindArea, kObj), 0);
  EXPECT_EQ(c.g_eax, kArea2);
  EXPECT_EQ(find.call(0).ecx, guest_data::SmallObjectRegistry);
  EXPECT_EQ(find.call(0).args[0], 0x0100005Bu);
  EXPECT_EQ(find.call(0).args[1], 0x0500000Cu);
  // The replacement carries the second special key with a wrong partner, so one call has to make
  // both exchanges in turn.
  put_words(kArea2 + 220, {0x0100005F, 0x05000001});
  // Answers by the first key: the first exchange yields kArea2 and the second finds nothing, so
  // the result must be 0 and not the area it started from.
  find.returns(0).does([](GuestContext& g, const FakeCall& k) { g.g_eax = k.args[0] == 0x0100005Bu ? kArea2 : 0; });
  EXPECT_EQ(call_this(CollectibleItem_FindArea, kObj), 0);
  EXPECT_EQ(c.g_eax, 0u);
  // Without a node: the area at the character, else the registered one.
  st32(kObj + 16, 0);
  // Both fallbacks return 0, which shows that they are tried in turn and that a missing area is
  // returned as 0.
  auto& at = fake(guest_addr::FindSmallObjectAtCharacter, "At").returns(0);
  auto& reg = fake(guest_addr::SmallObject_GetRegistered, "Registered").returns(0);
  EXPECT_EQ(call_this(CollectibleItem_FindArea, kObj), 0);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(at.call(0).args[0], 0u);
  EXPECT_EQ(reg.call(0).ecx, guest_data::GameProgress);
}

TEST_F(CollectTest, CounterWithoutCollectOnlySetsTheFlag) {
  auto& add = fake(guest_addr::GameProgress_AddObjectCount48, "Add").pops(8);
  // The low byte of 0x100 is zero, so this is no collection: the log holds the flag alone, without
  // an area search.
  EXPECT_EQ(call_this(CollectibleItem_CollectCounter87, kObj, 0x100u), 4);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Flag"}));
  EXPECT_EQ(flag_->call(0).ecx, guest_data::ProgressFlags);
  EXPECT_EQ(flag_->call(0).args[0], 0x44000011u);
  st32(kObj + 16, kNode);
  st32(kNode + 168, kArea);
  EXPECT_EQ(call_this(CollectibleItem_CollectCounter87, kObj, 1u), 4);
  // Index 0 is the second collect call, because the first one added nothing.
  EXPECT_EQ(add.call(0).ecx, guest_data::GameProgressRecord);
  EXPECT_EQ(add.call(0).args[0], 1u);
  EXPECT_EQ(add.call(0).args[1], kArea);
}

TEST_F(CollectTest, FirstTimeMessageOnce) {
  st32(guest_data::GameStateInGameScreen, kScreen);
  st32(kObj + 16, kNode);
  st32(kNode + 168, kArea);
  bool set = false;
  // Returns 1 in eax whatever the flag is and puts the real answer in the memory behind the second
  // argument, so code that read eax would fail here.
  fake(guest_addr::TestProgressFlag, "Test").pops(8).returns(1).does(
      [&](GuestContext&, const FakeCall& k) { st32(k.args[1], set ? 1 : 0); });
  auto& message = fake(guest_addr::ScreenObject_Member396Request, "Message").pops(8);
  auto& add = fake(guest_addr::GameProgress_AddObjectCount52, "Add").pops(8);
  EXPECT_EQ(call_this(CollectibleItem_CollectCounter86, kObj, 1u), 4);
  // The message comes before its flag is set, and the counter is raised last.
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Flag", "Test", "Message", "Flag", "Add"}));
  EXPECT_EQ(message.call(0).ecx, kScreen);
  EXPECT_EQ(message.call(0).args[0], 0x280001C3u);
  EXPECT_EQ(message.call(0).args[1], 0x43700000u);  // 240.0
  EXPECT_EQ(flag_->call(1).args[0], 0x44000036u);
  EXPECT_EQ(add.call(0).args[1], kArea);
  // The fake holds a reference to this variable, so changing it changes the next answer.
  set = true;
  clear_calls();
  EXPECT_EQ(call_this(CollectibleItem_CollectCounter86, kObj, 1u), 4);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Flag", "Test", "Add"}));
  // Without the screen object the flag is still set.
  set = false;
  st32(guest_data::GameStateInGameScreen, 0);
  clear_calls();
  EXPECT_EQ(call_this(CollectibleItem_CollectCounter86, kObj, 1u), 4);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Flag", "Test", "Flag", "Add"}));
}

TEST_F(CollectTest, KindCounterAndTheEightiethItem) {
  st32(kObj + 12, kPair);
  // The second word less the base 0x4200004B gives kind 3, the middle argument expected below.
  put_words(kPair, {0x41000036, 0x4200004E});
  fake(guest_addr::FindSmallObjectAtCharacter, "At").returns(kArea);
  // Reports the message flag as already set, which keeps the message and its flag out of the logs.
  // The second flag call in the later run is then the one for eighty items.
  fake(guest_addr::TestProgressFlag, "Test").pops(8).returns(1).does(
      [](GuestContext&, const FakeCall& k) { st32(k.args[1], 1); });
  // One short of the limit, so the first run must not set the extra flag.
  auto& count = fake(guest_addr::GameProgress_CountItem, "Count").pops(4).returns(79);
  auto& add = fake(guest_addr::GameProgress_AddObjectKindCount, "Add").pops(12);
  EXPECT_EQ(call_this(CollectibleItem_CollectCounter88, kObj, 1u), 4);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Flag", "At", "Test", "Count", "Add"}));
  EXPECT_EQ(count.call(0).args[0], 0xFFFFFFFFu);
  EXPECT_EQ(std::vector<uint32_t>(add.call(0).args, add.call(0).args + 3), (std::vector<uint32_t>{1u, 3u, kArea}));
  count.returns(80);
  // Restarts the call indexes; otherwise flag call 1 would be the item's own flag from the second
  // run.
  clear_calls();
  EXPECT_EQ(call_this(CollectibleItem_CollectCounter88, kObj, 1u), 4);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Flag", "At", "Test", "Count", "Flag", "Add"}));
  EXPECT_EQ(flag_->call(1).args[0], 0x440000C0u);
}

class ProximityTest : public CollectTest {
 protected:
  void SetUp() override {
    CollectTest::SetUp();
    put_floats(guest_data::FloatHundred, {100.0f});
    st32(guest_data::ActiveCharacterSceneObject, kCharScene);
    st32(guest_data::SettingsBlockPointer, kSettings);
    st32(kSettings + 28, kConsole);
    // Radius 10 and fraction 0.5: the level is 0 up to a distance of 5 and rises from there to the
    // radius.
    put_floats(kObj + 1060, {10.0f, 0.5f});
    print_ = &fake(guest_addr::Console_Printf, "Print");
    report_ = &fake(guest_addr::SoundLevelRequest_Lower, "Report").pops(4);
  }
  // Puts the item dz away from the character along the third axis and returns the requested level.
  // 0xDEAD stands for no request and lies far above the levels expected here.
  uint32_t level_at(float dz) {
    put_floats(kScene + 200, {0.0f, 0.0f, dz, 0.0f});
    clear_calls();
    EXPECT_EQ(call_this(CollectibleItem_ReportProximity, kObj), 0);
    return report_->calls().empty() ? 0xDEAD : report_->call(0).args[0];
  }
  FakeGuestFunction* print_ = nullptr;
  FakeGuestFunction* report_ = nullptr;
};

TEST_F(ProximityTest, LevelsByDistance) {
  EXPECT_EQ(level_at(10.0f), 0xDEADu);  // exactly at the radius: nothing
  EXPECT_EQ(level_at(4.0f), 0u);        // inside R x F
  EXPECT_EQ(level_at(7.5f), 50u);       // (7.5 - 5) x 100 / 5
  // 4.99 x 100 / 5 is about 99.8, which is truncated and not rounded to 100.
  EXPECT_EQ(level_at(9.99f), 99u);
  EXPECT_EQ(report_->call(0).ecx, guest_data::ProximityLevelMin);
  // Counts the last run alone, since level_at clears the calls each time: one line each for range,
  // distance and level.
  EXPECT_EQ(print_->calls().size(), 3u);
  EXPECT_EQ(print_->call(0).args[0], kConsole);
  EXPECT_EQ(print_->call(0).args[1], guest_data::CollectibleItem_ProximityFormatRange);
  EXPECT_EQ(print_->call(2).args[2], 99u);
  // Replaces the radius and keeps the fraction. At distance 1 the item would otherwise be well
  // inside, so the silence below comes from the zero radius.
  put_floats(kObj + 1060, {0.0f});
  EXPECT_EQ(level_at(1.0f), 0xDEADu);
  EXPECT_TRUE(call_log().empty());
}

// The differences, the sum of squares and its root stay on the x87 stack and the root goes to the
// formatter as a double, as does R x F. Expected values from a model with exact fractions, each x87
// step rounded to 53 or 24 bits as the control word says and each store rounded to f32 (the
// differences here are exact in floats).
TEST_F(ProximityTest, FormatterGetsTheKeptDistance) {
  // Joins two 32-bit argument words into a double, low word first.
  auto f64 = [](const FakeCall& k, int i) { return std::bit_cast<double>(uint64_t{k.args[i]} | uint64_t{k.args[i + 1]} << 32); };
  put_floats(kObj + 1060, {0x1.249c18p+4f, 0x1.ccb988p-1f});
  put_floats(kCharScene + 200, {0x1.3741dcp+2f, -0x1.353246p+2f, 0x1.e5bfb2p+1f, 0x1.d041f8p+0f});
  struct Case {
    uint16_t cw;
    double dist, rf;
  };
  for (const Case& k : {Case{0x037F, 0x1.5b93ed13b8d20p+2, 0x1.074e45b022600p+4},
                        Case{0x007F, 0x1.5b93eep+2, 0x1.074e46p+4}}) {
    SCOPED_TRACE(k.cw);
    c.g_fpu_cw = k.cw;
    put_floats(kScene + 200, {0x1.29c146p+2f, -0x1.388a7ep+2f, 0x1.2e11bcp+1f, -0x1.b5be64p+1f});
    // Cleared on each pass, so that the count of three and the indexes below apply to one control
    // word.
    clear_calls();
    call_this(CollectibleItem_ReportProximity, kObj);
    ASSERT_EQ(print_->calls().size(), 3u);
    // The console and the format take words 0 and 1, then each double takes two: the radius at 2,
    // the fraction at 4 and their product at 6.
    EXPECT_EQ(f64(print_->call(0), 6), k.rf);
    EXPECT_EQ(f64(print_->call(1), 2), k.dist);
    // The distance is about 5.4 and the product about 16.5.
    EXPECT_EQ(print_->call(2).args[2], 0u);  // dist is below R x F
  }
}

// With the item at (0x1.0f21dep+0, 0x1.d3ac96p+0) and the character at (-679, -226) the
// differences are no floats: the same model gives the distance 0x1.669a758dbe655p+9 at 53 bits
// (the differences stored: 0x1.669a74bbf5670p+9).
TEST_F(ProximityTest, FormatterGetsTheDistanceOfTheKeptDifferences) {
  auto f64 = [](const FakeCall& k, int i) { return std::bit_cast<double>(uint64_t{k.args[i]} | uint64_t{k.args[i + 1]} << 32); };
  // The radius has to exceed the distance of about 717, or the report would return before
  // printing.
  put_floats(kObj + 1060, {1000.0f, 0.5f});
  put_floats(kCharScene + 200, {-679.0f, -226.0f, 0.0f, 0.0f});
  for (const auto& [cw, dist] : {std::pair<uint16_t, double>{0x037F, 0x1.669a758dbe655p+9}, {0x007F, 0x1.669a74p+9}}) {
    SCOPED_TRACE(cw);
    c.g_fpu_cw = cw;
    put_floats(kScene + 200, {0x1.0f21dep+0f, 0x1.d3ac96p+0f, 0.0f, 0.0f});
    clear_calls();
    call_this(CollectibleItem_ReportProximity, kObj);
    ASSERT_EQ(print_->calls().size(), 3u);
    EXPECT_EQ(f64(print_->call(1), 2), dist);
  }
}

}  // namespace collect_test
