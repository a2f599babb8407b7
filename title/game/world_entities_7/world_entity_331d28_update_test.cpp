/*
 * Runs the whole per-frame update on a block of guest memory and checks which calls it makes for a
 * given animation and event. The fixture writes small dispatch tables, threshold floats and fakes
 * that mostly answer no, and a test then turns single answers to yes to open one path after
 * another. The helper run sets the animation and event, drops the three calls common to the normal
 * path and answers the rest, while expect_tail checks what the common tail leaves behind. Fakes
 * set within a test stay in force until replaced, so later expectations build on earlier ones.
 */
#include <cmath>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/world_entities_7/creature_fixture.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_object_properties.h"
#include "title/symbols/game_objects_6.h"
#include "title/symbols/game_world_entities_7.h"

namespace world_entity_331d28_update_test {

using creature_fixture::floats_into;
using creature_fixture::kObj;
using creature_fixture::kScene;
using Log = std::vector<std::string>;

constexpr uint32_t kItem = 0x540000;
constexpr uint32_t kChar = 0x570000;
// Lies far from the update's address plus any of the case offsets, so the switch cannot match it.
constexpr uint32_t kStray = 0x5B0000;  // a table word that is none of the cases
// Case bodies of the low table (animation 0x09000002 + k runs entry k) and of the high table
// (0x090000E0 + k), as offsets into the update.
const uint32_t kLow[] = {0x179, 0x188, 0x244, 0x2D8, 0x343, 0x352,
                         0x37F, 0x412, 0x5A8, 0x67D, 0x68E};
// Entries 4 to 8 repeat the last five bodies of the low table, so the tests reach those through
// low animations and use the high range for the first four.
const uint32_t kHigh[] = {0x573, 0x584, 0x5BC, 0x671, 0x37F, 0x412, 0x5A8, 0x67D, 0x68E};
// Named after the body each animation reaches: 0x09000004 is index 2, whose entry holds 0x244.
// kH8Low shares its body with the direct animation 0x09000073.
constexpr uint32_t kSlot126Anim = 0x09000002, kH3 = 0x09000003, kH4 = 0x09000004, kH5 = 0x09000005,
                   kSlot157Anim = 0x09000006, kH8Low = 0x09000007, kH6 = 0x09000008,
                   kH7 = 0x09000009, kSlot161Anim = 0x0900000A, kSlot156Anim = 0x0900000B;
constexpr uint32_t kSlot34H1 = 0x090000E0, kH1 = 0x090000E1, kH2 = 0x090000E2,
                   kSlot59Anim = 0x090000E3;

// Sets up an object that passes through the head of the update without a hook or a target query,
// so the log after the head belongs to the dispatched case and the tail.
class UpdateTest : public creature_fixture::CreatureTest {
 protected:
  void SetUp() override {
    CreatureTest::SetUp();
    uint32_t base = guest_addr::WorldEntity331D28_Update;
    for (uint32_t k = 0; k < 11; ++k)
      st32(guest_data::WorldEntity331D28_Update_JumpTable + 4 * k, base + kLow[k]);
    // The first eleven animations select their own entry and the rest select entry 10, the default
    // body 0x68E.
    for (uint32_t i = 0; i <= 0x60; ++i)
      st8(guest_data::WorldEntity331D28_Update_CaseIndex + i, i < 11 ? i : 10);
    for (uint32_t k = 0; k < 9; ++k)
      st32(guest_data::WorldEntity331D28_Update_JumpTableB + 4 * k, base + kHigh[k]);
    // Same scheme for the high range: nine entries of their own, then entry 8, again the default
    // body.
    for (uint32_t i = 0; i <= 0xE6; ++i)
      st8(guest_data::WorldEntity331D28_Update_CaseIndexB + i, i < 9 ? i : 8);
    // The tests pick values on and around these three limits, so changing one here changes which
    // rows count as edges.
    put_floats(guest_data::FloatSixTenths, {0.6f});
    put_floats(guest_data::FloatOneAndHalf, {1.5f});
    put_floats(guest_data::Float_30039C, {0.5f});
    // Any nonzero link lets the model check pass; WithoutAModelTheEventStays sets it to 0.
    st32(kScene + 316, kItem + 4);
    slot(33, 4).does([](GuestContext&, const FakeCall& k) {
      // Four different components, so a test can tell whether the vector arrives whole and in
      // order as stack words.
      floats_into(k.args[0], {1.0f, 2.0f, 3.0f, 4.0f});
    });
    // The state the update stores and later returns; expect_tail looks for this 5.
    enter_ = &fake(guest_addr::GameObjectP_EnterState2, "Enter").returns(5);
    fake(guest_addr::GameObject_ApplyCameraAxes, "Axes").pops(4);
    for (uint32_t s :
         {58u, 59u, 60u, 61u, 126u, 131u, 132u, 138u, 148u, 152u, 155u, 157u, 173u, 174u, 175u})
      slot(s).returns(0);
    // The slots are grouped by the argument bytes they pop: none above, 4 here, 8 and 16 below.
    for (uint32_t s : {128u, 133u, 136u, 139u, 156u, 161u, 170u, 182u}) slot(s, 4).returns(0);
    for (uint32_t s : {176u, 177u, 178u, 179u}) slot(s, 8).returns(0);
    slot(184, 16).returns(0);
    slot(34, 4).returns_st0(0.0);
    fake(guest_addr::GameObject_NotifyCameraOwner, "Camera").pops(4);
    fake(guest_addr::GameObject_UpdatePoint41, "Point41").pops(4);
    fake(guest_addr::WorldEntity331D28_StartAnimation1312, "Start1312");
    fake(guest_addr::WorldEntity331D28_EaseSpeedAndMoveBounded, "Bounded");
    fake(guest_addr::WorldEntity331D28_EaseSpeedAndMove, "Free");
    fake(guest_addr::GameObjectP_UpdateTargetInReach, "Reach").pops(4).returns(0);
    fake(guest_addr::Object_ClearTargetMode, "Clear");
    fake(guest_addr::GameObject_ApplyModelDeltaFull, "Delta").pops(4);
    fake(guest_addr::GameObjectP_CheckTimedFlag, "Timed").returns(0);
    fake(guest_addr::CountdownTimer_Update, "Timer").returns(0);
    fake(guest_addr::GameObjectP_PickWaypoint, "Pick");
    // 0.75 is exact in both double and float, so the narrowing before slot 136 cannot change it.
    fake(guest_addr::GameObjectP_ClassifyTargetBearing, "Bearing").returns_st0(0.75);
    fake(guest_addr::GameObject_TestPositionInArea, "InArea").pops(16).returns(0);
    fake(guest_addr::Character_TestFlags, "Test").pops(4).returns(0);
    fake(guest_addr::GameObject_SeparateFromGroup, "Group").pops(4);
    // -1 means no pending waypoint; a 0 here would count as one and make Handler5 ask slot 174.
    st32(kObj + 1212, 0xFFFFFFFF);
  }
  // Runs the update and answers the calls after the common head (slot 33, state entry, camera
  // axes).
  Log run(uint32_t anim, uint32_t event = 0) {
    st32(kObj + 964, anim);
    st32(kObj + 588, event);
    // Set to 1 so that finding 0 afterwards proves the tail ran.
    st8(kObj + 1488, 1);
    clear_calls();
    EXPECT_EQ(call_this(WorldEntity331D28_Update, kObj), 0);
    Log log = call_log();
    Log head = {"slot33", "Enter", "Axes"};
    EXPECT_GE(log.size(), 3u);
    // EXPECT_GE does not stop the function, so the size is tested again before three entries are
    // compared.
    if (log.size() < 3 || !std::equal(head.begin(), head.end(), log.begin())) return log;
    return Log(log.begin() + 3, log.end());
  }
  // Holds for any path that ends in the common tail: the state is returned, and the event and the
  // step flag are cleared.
  void expect_tail() {
    EXPECT_EQ(c.g_eax, 5u);
    EXPECT_EQ(ld32(kObj + 588), 0u);
    EXPECT_EQ(ld8(kObj + 1488), 0);
  }
  FakeGuestFunction* enter_;
};

TEST_F(UpdateTest, WithoutAModelTheEventStays) {
  st32(kScene + 316, 0);
  st32(kObj + 588, 0x16000001);
  EXPECT_EQ(call_this(WorldEntity331D28_Update, kObj), 0);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  EXPECT_EQ(call_log(), (Log{"slot33", "Enter"}));
  // The state entry has already run and been stored, although the update then answers 0xFFFFFFFF.
  EXPECT_EQ(ld32(kObj + 944), 5u);
  EXPECT_EQ(ld32(kObj + 588), 0x16000001u);
}

// In the first three rows a hook says yes in the first round, so the update stops before Axes and
// the event stays. In the last two every hook says no, yet slot 58 or 60 is called again after
// Axes and the event is cleared. Bits 0x14 show the order: slot 60 before slot 61 in the first
// round, then slot 60 alone.
TEST_F(UpdateTest, OverrideHooks) {
  struct Row {
    uint8_t bits;
    uint32_t answers;  // bit n: the AL of hook 58 / 60 / 61 (n = 0, 1, 2)
    Log log;
    uint32_t eax;
    bool cleared;
  } rows[] = {
      {0x01, 1, {"slot33", "Enter", "slot58"}, 2, false},
      {0x10, 2, {"slot33", "Enter", "slot60"}, 2, false},
      {0x04, 4, {"slot33", "Enter", "slot61"}, 2, false},
      {0x01, 0, {"slot33", "Enter", "slot58", "Axes", "slot58"}, 5, true},
      {0x14, 0, {"slot33", "Enter", "slot60", "slot61", "Axes", "slot60"}, 5, true},
  };
  for (const Row& r : rows) {
    // The code of slot n is placed at kSlotCode plus 16 times n, so faking that address replaces
    // the answer set in the fixture.
    fake(creature_fixture::kSlotCode + 16 * 58, "slot58").returns(r.answers & 1);
    fake(creature_fixture::kSlotCode + 16 * 60, "slot60").returns((r.answers >> 1) & 1);
    fake(creature_fixture::kSlotCode + 16 * 61, "slot61").returns((r.answers >> 2) & 1);
    st8(kObj + 608, r.bits);
    st32(kObj + 588, 0x16000001);
    st32(kObj + 964, 0x09000001);
    clear_calls();
    EXPECT_EQ(call_this(WorldEntity331D28_Update, kObj), 0);
    EXPECT_EQ(call_log(), r.log);
    EXPECT_EQ(c.g_eax, r.eax);
    EXPECT_EQ(ld32(kObj + 588), r.cleared ? 0u : 0x16000001u);
  }
  // The late slot-61 hook answering keeps the event.
  int asked = 0;
  fake(creature_fixture::kSlotCode + 16 * 61, "slot61")
      .does([&asked](GuestContext& g, const FakeCall&) { g.g_eax = asked++ == 0 ? 0 : 1; });
  st8(kObj + 608, 0x04);
  st32(kObj + 588, 0x16000001);
  clear_calls();
  EXPECT_EQ(call_this(WorldEntity331D28_Update, kObj), 0);
  EXPECT_EQ(call_log(), (Log{"slot33", "Enter", "slot61", "Axes", "slot61"}));
  EXPECT_EQ(ld32(kObj + 588), 0x16000001u);
}

TEST_F(UpdateTest, TargetQueryBeforeTheModelCheck) {
  fake(creature_fixture::kSlotCode + 16 * 175, "slot175").returns(1);
  // A target pointer that is not null is needed before slot 175 is asked at all.
  st32(kObj + 736, kObj + 740);
  clear_calls();
  st32(kObj + 964, 0x09000001);
  EXPECT_EQ(call_this(WorldEntity331D28_Update, kObj), 0);
  EXPECT_EQ(call_log(), (Log{"slot33", "Enter", "slot175", "slot173", "Axes", "slot128"}));
  // Bit 9 alone must silence the query: the target and the yes from slot 175 are still in place.
  st16(kObj + 1346, 0x0200);
  clear_calls();
  EXPECT_EQ(call_this(WorldEntity331D28_Update, kObj), 0);
  EXPECT_EQ(call_log(), (Log{"slot33", "Enter", "Axes", "slot128"}));
}

TEST_F(UpdateTest, OutOfRangeAnimationsTakeTheDefault) {
  // Values at the edges: one below and one past the low table, the neighbours of the direct
  // animation, one below and one past the high table, and 0. The last, 0x0900000C, is inside the
  // low table but its index byte selects the default entry.
  for (uint32_t anim : {0x09000001u, 0x09000063u, 0x09000072u, 0x09000074u, 0x090000DFu,
                        0x090001C7u, 0u, 0x0900000Cu}) {
    EXPECT_EQ(run(anim, 0x16000005), (Log{"slot128"})) << std::hex << anim;
    expect_tail();
  }
  // Bit 7 of +1280 adds the group step after the case has run.
  st32(kObj + 1280, 0x80);
  EXPECT_EQ(run(0x09000001), (Log{"slot128", "Group"}));
}

TEST_F(UpdateTest, SingleCallCases) {
  // The event used for these rows is not the action event, which is why kH1 logs nothing and
  // kSlot34H1 logs only slot 34.
  const std::pair<uint32_t, Log> rows[] = {{kSlot126Anim, {"slot126"}}, {kSlot157Anim, {"slot157"}},
                                           {kH8Low, {"slot155"}},       {0x09000073, {"slot155"}},
                                           {kSlot161Anim, {"slot161"}}, {kSlot156Anim, {"slot156"}},
                                           {kSlot59Anim, {"slot59"}},   {kH1, {}},
                                           {kSlot34H1, {"slot34"}}};
  for (const auto& r : rows) {
    EXPECT_EQ(run(r.first, 0x16000005), r.second) << std::hex << r.first;
    expect_tail();
  }
  // The action event adds slot 128 to both, since the slot 34 body runs on into the event test of
  // the other.
  EXPECT_EQ(run(kSlot34H1, 0x16000001), (Log{"slot34", "slot128"}));
  EXPECT_EQ(run(kH1, 0x16000001), (Log{"slot128"}));
}

TEST_F(UpdateTest, Handler2) {
  struct Row {
    float value;
    uint32_t event;
    uint16_t bits;
    Log log;
    uint8_t b1347;
  } rows[] = {
      {0.5f, 0x16000018, 0, {"Camera", "Start1312", "Bounded"}, 0},
      {0.5f, 0x16000018, 0x0800, {"Camera", "slot152", "Bounded"}, 0},
      {0.6f, 0x16000018, 0, {"slot128", "Bounded"}, 0x10},
      {std::nanf(""), 0x16000018, 0, {"slot128", "Bounded"}, 0x10},
      {2.0f, 0x1600001A, 0, {"slot34", "slot176", "Point41", "Bounded"}, 0},
      {2.0f, 0, 0, {"slot176", "Point41", "Bounded"}, 0},
      {2.0f, 0x16000018, 0, {"slot128", "slot176", "Point41", "Bounded"}, 0x10},
      {1.5f, 0x1600001A, 0, {"Bounded"}, 0},
  };
  // 0.6 and 1.5 sit exactly on the limits: 0.6 is not below its limit, so it acts and sets 0x10,
  // and 1.5 is not above its limit, so only Bounded runs. NaN fails both comparisons.
  for (const Row& r : rows) {
    stf32(kObj + 1440, r.value);
    st16(kObj + 1346, r.bits);
    EXPECT_EQ(run(kH2, r.event), r.log) << r.value;
    // The byte at +1347 is the high half of the word at +1346, so bits 0x0800 read back here as
    // 0x08. Writing that word for each row also wipes the 0x10 an earlier row left.
    EXPECT_EQ(ld8(kObj + 1347), r.b1347 | (r.bits >> 8));
    expect_tail();
  }
}

TEST_F(UpdateTest, Handler3) {
  EXPECT_EQ(run(kH3, 0), (Log{"slot34"}));
  fake(creature_fixture::kSlotCode + 16 * 179, "slot179").pops(8).returns(3);
  EXPECT_EQ(run(kH3, 0x16000008), (Log{"slot34", "slot179", "slot133"}));
  // 2 is the largest answer that lets the handler go on; the 3 above ends it in slot 133.
  fake(creature_fixture::kSlotCode + 16 * 179, "slot179").pops(8).returns(2);
  EXPECT_EQ(run(kH3, 0x16000008), (Log{"slot34", "slot179", "Reach", "slot177", "slot128"}));
  fake(guest_addr::GameObjectP_UpdateTargetInReach, "Reach").pops(4).returns(1);
  fake(creature_fixture::kSlotCode + 16 * 177, "slot177").pops(8).returns(3);
  EXPECT_EQ(run(kH3, 0x16000008),
            (Log{"slot34", "slot179", "Reach", "slot182", "slot177", "slot133"}));
  // 0x100 has a zero low byte, so this passes only if the whole register is tested.
  fake(creature_fixture::kSlotCode + 16 * 182, "slot182").pops(4).returns(0x100);
  stf32(kObj + 1508, 0.0f);
  EXPECT_EQ(run(kH3, 0x16000008),
            (Log{"slot34", "slot179", "Reach", "slot182", "Clear", "slot148"}));
  EXPECT_EQ(ldf32(kObj + 1508), 0.2f);
  expect_tail();
}

TEST_F(UpdateTest, Handler4) {
  auto& s170 = fake(creature_fixture::kSlotCode + 16 * 170, "slot170").pops(4);
  // Without a target the action event drives the case: the seeded 0.7 must become 0 and slot 139
  // is called.
  st32(kObj + 736, 0);
  stf32(kObj + 1508, 0.7f);
  EXPECT_EQ(run(kH4, 0x16000001), (Log{"slot139", "Delta", "Free"}));
  EXPECT_EQ(ldf32(kObj + 1508), 0.0f);
  st32(kObj + 952, 0x100);
  auto& s184 = fake(creature_fixture::kSlotCode + 16 * 184, "slot184").pops(16).returns(1);
  st16(kObj + 1346, 0x0200);  // no target query before the dispatch
  st32(kObj + 736, kObj + 740);
  EXPECT_EQ(run(kH4, 0), (Log{"slot170", "slot184", "slot131", "Delta", "Free"}));
  // With a target, slot 170 receives the address of the point inside the object.
  EXPECT_EQ(s170.calls()[0].args[0], kObj + 740);
  EXPECT_EQ(s184.calls()[0].arg_f32(0), 1.0f);
  EXPECT_EQ(s184.calls()[0].arg_f32(3), 4.0f);
}

TEST_F(UpdateTest, Handler5) {
  EXPECT_EQ(run(kH5, 0x16000001), (Log{"Free"}));
  stf32(kObj + 1440, 0.5f);
  // 0.5 is below the limit and leads to slot 138; the 0.6 that follows is on the limit and counts
  // as not below.
  EXPECT_EQ(run(kH5, 0x16000018), (Log{"slot138", "Free"}));
  stf32(kObj + 1440, 0.6f);
  EXPECT_EQ(run(kH5, 0x16000018), (Log{"slot128", "Free"}));
  // Any value but -1 makes the handler ask slot 174. Its no lets the act and the movement go on,
  // and the yes further down drops both.
  st32(kObj + 1212, 3);
  EXPECT_EQ(run(kH5, 0x16000018), (Log{"slot174", "slot128", "Free"}));
  fake(creature_fixture::kSlotCode + 16 * 174, "slot174").returns(1);
  EXPECT_EQ(run(kH5, 0x16000018), (Log{"slot174"}));
  expect_tail();
}

TEST_F(UpdateTest, Handler6) {
  EXPECT_EQ(run(kH6, 0), (Log{"slot184", "Timed", "Delta"}));
  // The action event adds only the timer question while the timer says no.
  EXPECT_EQ(run(kH6, 0x16000001), (Log{"slot184", "Timed", "Timer", "Delta"}));
  auto& timer = fake(guest_addr::CountdownTimer_Update, "Timer").returns(1);
  auto& s136 = fake(creature_fixture::kSlotCode + 16 * 136, "slot136").pops(4);
  EXPECT_EQ(run(kH6, 0x16000001),
            (Log{"slot184", "Timed", "Timer", "Pick", "Bearing", "slot136", "Delta"}));
  // This handler counts down the timer at +1456, while Handler7 uses the one at +1224.
  EXPECT_EQ(timer.calls()[0].ecx, kObj + 1456);
  EXPECT_EQ(s136.calls()[0].arg_f32(0), 0.75f);
  // A yes from the timed flag cuts the rest off: the event is the action event and the timer would
  // say yes, yet neither is consulted.
  fake(guest_addr::GameObjectP_CheckTimedFlag, "Timed").returns(1);
  EXPECT_EQ(run(kH6, 0x16000001), (Log{"slot184", "Timed", "slot131"}));
  expect_tail();
}

TEST_F(UpdateTest, Handler7) {
  // Flagged character: straight to the event test.
  st32(guest_data::ActiveCharacter, kChar);
  fake(guest_addr::Character_TestFlags, "Test").pops(4).returns(1);
  // 1.0 is above the 0.5 limit, so it is the flag alone that skips the questions here.
  stf32(kObj + 1452, 1.0f);
  EXPECT_EQ(run(kH7, 0x16000001), (Log{"slot34", "Test", "Reach", "slot132", "Delta"}));
  fake(guest_addr::Character_TestFlags, "Test").pops(4).returns(0);
  // At or below C3 (or NaN): the event test only.
  for (float rate : {0.5f, std::nanf("")}) {
    stf32(kObj + 1452, rate);
    EXPECT_EQ(run(kH7, 0), (Log{"slot34", "Test", "Delta"}));
  }
  stf32(kObj + 1452, 1.0f);
  // From here the gates open one at a time: the timer, the area, then slots 178 and 182. Each yes
  // either lengthens the log by the next question or ends the step without Delta.
  EXPECT_EQ(run(kH7, 0), (Log{"slot34", "Test", "slot179", "slot177", "Timer", "Delta"}));
  auto& timer = fake(guest_addr::CountdownTimer_Update, "Timer").returns(1);
  EXPECT_EQ(run(kH7, 0), (Log{"slot34", "Test", "slot179", "slot177", "Timer", "InArea", "Delta"}));
  EXPECT_EQ(timer.calls()[0].ecx, kObj + 1224);
  fake(guest_addr::GameObject_TestPositionInArea, "InArea").pops(16).returns(1);
  EXPECT_EQ(run(kH7, 0), (Log{"slot34", "Test", "slot179", "slot177", "Timer", "InArea", "slot182",
                              "slot178", "Delta"}));
  auto& s178 = fake(creature_fixture::kSlotCode + 16 * 178, "slot178").pops(8).returns(1);
  EXPECT_EQ(run(kH7, 0), (Log{"slot34", "Test", "slot179", "slot177", "Timer", "InArea", "slot182",
                              "slot178", "slot133"}));
  EXPECT_EQ(s178.calls()[0].args[1], 0x3F800000u);
  fake(creature_fixture::kSlotCode + 16 * 182, "slot182").pops(4).returns(1);
  EXPECT_EQ(run(kH7, 0), (Log{"slot34", "Test", "slot179", "slot177", "Timer", "InArea", "slot182",
                              "Clear", "slot148"}));
  // The gates are now shut from the front: the later fakes still say yes, but an answer of 3 from
  // slot 177, and then from slot 179, stops the handler before reaching them.
  fake(creature_fixture::kSlotCode + 16 * 177, "slot177").pops(8).returns(3);
  EXPECT_EQ(run(kH7, 0), (Log{"slot34", "Test", "slot179", "slot177", "slot133"}));
  fake(creature_fixture::kSlotCode + 16 * 179, "slot179").pops(8).returns(3);
  EXPECT_EQ(run(kH7, 0), (Log{"slot34", "Test", "slot179", "slot133"}));
  expect_tail();
}

TEST_F(UpdateTest, AStrayTableWordJumpsThere) {
  // Only entry 0 is overwritten, which the first low animation selects.
  st32(guest_data::WorldEntity331D28_Update_JumpTable, kStray);
  auto& stray = fake(kStray, "Stray").returns(0x77);
  // The jump replaces the rest of the update, so the stray function's 0x77 is the final answer, it
  // receives the object in ecx, and the event is still set.
  EXPECT_EQ(run(kSlot126Anim, 0x16000001), (Log{"Stray"}));
  EXPECT_EQ(c.g_eax, 0x77u);
  EXPECT_EQ(stray.calls()[0].ecx, kObj);
  EXPECT_EQ(ld32(kObj + 588), 0x16000001u);
}

}  // namespace world_entity_331d28_update_test
