#include <string>
#include <vector>

#include "title/game/character_f_states/handler_test_support.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_b.h"
#include "title/symbols/game_character_b_states.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_character_f.h"
#include "title/symbols/game_character_f_states.h"
#include "title/symbols/game_character_g.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_1.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_sound.h"

namespace transition_checks_test {

using namespace character_f_test_support;
using Log = std::vector<std::string>;
using States = std::vector<StateCall>;
using Vec = std::vector<float>;

constexpr uint32_t kObject = 0x610000;
constexpr uint32_t kObjectScene = 0x611000;
constexpr uint32_t kRecord = 0x612000;
constexpr uint32_t kAsset = 0x613000;
constexpr uint32_t kEntries = 0x614000;
constexpr uint32_t kListId = 0x05001234;

class CommonChecksTest : public HandlerTest {
 protected:
  void SetUp() override {
    HandlerTest::SetUp();
    state_fake();
    test_fake(guest_addr::Character_CheckState5Trigger, "State5", 4);
    test_fake(guest_addr::Character_TryAction0ToState8, "Action0", 4);
    test_fake(guest_addr::CharacterF_ScanAheadAndTestAction4, "Scan", 4);
    test_fake(guest_addr::CharacterF_TestLaunchCharge, "Charge", 4);
    test_fake(guest_addr::Character_IsActionHeld, "Held3", 4);
    test_fake(guest_addr::CharacterF_Step12AB20, "PathObj", 4);
    test_fake(guest_addr::CharacterF_Step12A900, "KeyedObj", 4);
    test_fake(guest_addr::CharacterF_WasAction1Pressed, "Action1", 4);
    test_fake(guest_addr::Character_TestPoint10000010, "Point", 4);
  }
};

TEST_F(CommonChecksTest, PriorityOrder) {
  struct Case { uint32_t options; std::set<std::string> yes; Log log; States states; uint8_t result; };
  const Log all = {"State5", "Action0", "Scan", "Charge", "Held3", "PathObj", "KeyedObj", "Action1", "Point"};
  const std::vector<Case> cases = {
      {0, {"State5", "Action0"}, {"State5"}, {}, 1},
      {0, {"Action0", "Scan"}, {"State5", "Action0"}, {}, 1},
      {0, {"Scan", "Charge"}, {"State5", "Action0", "Scan", "State"}, {{69, 1, 0}}, 1},
      {0, {"Charge"}, {"State5", "Action0", "Scan", "Charge", "State"}, {{68, 1, 0}}, 1},
      {0, {"Held3", "Action1"}, {"State5", "Action0", "Scan", "Charge", "Held3", "State"}, {{72, 1, 0}}, 1},
      {0, {"PathObj"}, {"State5", "Action0", "Scan", "Charge", "Held3", "PathObj", "State"}, {{70, 1, 0}}, 1},
      {0, {"KeyedObj"}, {"State5", "Action0", "Scan", "Charge", "Held3", "PathObj", "KeyedObj", "State"},
       {{71, 1, 0}}, 1},
      {0, {"Action1"}, {"State5", "Action0", "Scan", "Charge", "Held3", "PathObj", "KeyedObj", "Action1", "State"},
       {{17, 1, 0}}, 1},
      {1, {"Action1", "KeyedObj"}, {"State5", "Action0", "Scan", "Charge", "Held3", "PathObj", "Point"}, {}, 0},
      {3, {"Point"}, {"State5", "Action0", "Scan", "Charge", "Held3", "PathObj", "Point", "State"}, {{32, 0, 0}}, 1},
      {0, {}, all, {}, 0},
  };
  for (const Case& k : cases) {
    clear_calls();
    yes_ = k.yes;
    EXPECT_EQ(call_this(CharacterF_CheckCommonTransitions, kChar, k.options), 4);
    EXPECT_EQ(c.al(), k.result);
    EXPECT_EQ(call_log(), k.log);
    EXPECT_EQ(states(), k.states);
  }
  clear_calls();
  yes_.clear();
  call_this(CharacterF_CheckCommonTransitions, kChar, 0u);
  for (const auto& [name, arg] : std::vector<std::pair<std::string, uint32_t>>{
           {"State5", 15}, {"Action0", 1}, {"Scan", 0}, {"Charge", 1}, {"Held3", 3}, {"PathObj", 0},
           {"KeyedObj", 0}, {"Action1", 0}, {"Point", 1}}) {
    EXPECT_EQ(arg0(name), arg) << name;
  }
}

TEST_F(CommonChecksTest, SmallPredicates) {
  test_fake(guest_addr::CharacterF_ProbeOverheadSurface, "Overhead", 4);
  struct Case { uint8_t flags; bool probe; uint8_t result; size_t calls; };
  for (const Case& k : std::vector<Case>{{0x7F, true, 0, 0}, {0x80, true, 1, 1}, {0x80, false, 0, 1}}) {
    clear_calls();
    yes_.clear();
    if (k.probe) yes_.insert("Overhead");
    st8(kModel + 10, k.flags);
    EXPECT_EQ(call_this(CharacterF_TestModelFlagBit7AndStep129BD0, kChar), 0);
    EXPECT_EQ(c.al(), k.result);
    EXPECT_EQ(call_log().size(), k.calls);
    if (k.calls != 0) {
      EXPECT_EQ(arg0("Overhead"), 0u);
    }
  }
  for (uint32_t answer : {0u, 1u, 0x201u}) {
    clear_calls();
    fake(guest_addr::Character_IsActionHeld, "Held").pops(4).returns(answer);
    EXPECT_EQ(call_this(CharacterF_IsAction3Held, kChar, 9u), 4);
    EXPECT_EQ(c.al(), (answer & 0xFF) != 0 ? 1 : 0);
  }
}

class ApproachTest : public HandlerTest {
 protected:
  void SetUp() override {
    HandlerTest::SetUp();
    stf32(guest_data::FloatZero, 0.0f);
    stf32(guest_data::FloatOne, 1.0f);
    stf32(guest_data::Float_2FC2AC, 4.0f);
    stf32(guest_data::FloatThree, 1.0f);
    stf32(guest_data::FloatFive, 5.0f);
    stf32(guest_data::FloatOneAndHalf, 1.5f);
    stf32(guest_data::NormaliseMinLength_2F03A0, 0.001f);
    stf32(guest_data::Float_3090C0, 2.0f);
    test_fake(guest_addr::Character_WasActionPressed, "Action1", 4);
    test_fake(guest_addr::Character_TakeDelayedStickSample, "Stick");
    find_ = &fake(guest_addr::Character_FindNearestObjectWithKey, "Find").pops(8).does(
        [this](GuestContext& g, const FakeCall&) { g.g_eax = object_; });
    fake(guest_addr::Character_GetHeadingNegZAxis, "Heading").pops(4).does([this](GuestContext&, const FakeCall& k) {
      for (uint32_t i = 0; i < 4; ++i) stf32(k.args[0] + 4 * i, heading_[i]);
    });
    asset_find_ = &fake(guest_addr::AssetManager_Find, "Asset").pops(4).does(
        [this](GuestContext& g, const FakeCall&) { g.g_eax = asset_; });
    entry_ = &fake(guest_addr::ListAsset_GetEntry, "Entry").pops(4).does([](GuestContext& g, const FakeCall& k) {
      g.g_eax = kEntries + 40 * k.args[0];
    });
    st32(kObject + 4, kObjectScene);
    st32(kObject + 8, 0x777);
    st32(kObject + 16, kRecord);
    st32(kRecord + 60, kListId);
    st32(kAsset + 72, 6);
    // Entries i at (i, 0, -i): entry 1 at (1, 0, -1), entry 2 at (2, 0, -2).
    for (uint32_t i = 0; i < 6; ++i) put_floats(kEntries + 40 * i, {float(i), 0.0f, -float(i), 99.0f});
  }
  void reset() {
    clear_calls();
    yes_ = {"Action1"};
    object_ = kObject;
    asset_ = kAsset;
    heading_ = {0.70710678f, 0, -0.70710678f, 0};
    put_floats(kScene + 200, {1, 0, -1, 0});
    put_floats(kObjectScene + 200, {1, 0, -2, 0});
    st32(kRecord + 36, 0);
    st32(kChar + 1776, 0);
    for (uint32_t i = 0; i < 24; ++i) stf32(kChar + 2308 + 4 * i, 5.0f);
  }
  uint8_t keyed() {
    EXPECT_EQ(call_this(CharacterF_Step12A900, kChar, 0u), 4);
    return c.al();
  }
  uint8_t path() {
    EXPECT_EQ(call_this(CharacterF_Step12AB20, kChar, 0u), 4);
    return c.al();
  }
  uint32_t object_ = kObject, asset_ = kAsset;
  Vec heading_;
  FakeGuestFunction *find_, *asset_find_, *entry_;
};

TEST_F(ApproachTest, KeyedObject) {
  struct Case { const char* name; std::set<std::string> yes; uint32_t object; Vec pos; uint8_t result; };
  // Object at (1, 0, -2); squared distance below 4 and |dy| below 1.
  const std::vector<Case> cases = {
      {"near", {"Action1"}, kObject, {1, 0.5f, -1, 0}, 1},
      {"no press", {}, kObject, {1, 0, -1, 0}, 0},
      {"stick pushed", {"Action1", "Stick"}, kObject, {1, 0, -1, 0}, 0},
      {"no object", {"Action1"}, 0, {1, 0, -1, 0}, 0},
      {"too far", {"Action1"}, kObject, {1, 0, 0, 0}, 0},          // 4 is not below 4
      {"height exactly 1", {"Action1"}, kObject, {1, 1, -2, 0}, 0},
  };
  for (const Case& k : cases) {
    reset();
    yes_ = k.yes;
    object_ = k.object;
    put_floats(kScene + 200, {k.pos[0], k.pos[1], k.pos[2], k.pos[3]});
    EXPECT_EQ(keyed(), k.result) << k.name;
    EXPECT_EQ(ld32(kChar + 1776), k.result ? 0x777u : 0u) << k.name;
    if (!find_->calls().empty()) {
      EXPECT_EQ(find_->call(0).args[0], 0x410000FDu);
      EXPECT_EQ(find_->call(0).args[1], 0u);
    }
  }
}

// The offset, its squares and their sum stay on the x87 stack for the compare with the bound. The
// bound is the sum as it rounds to 24 bits, above the sum at 53 bits, so only the kept sum passes.
// Both sums from a model of the steps with exact fractions, each rounded to 53 or 24 bits as the
// control word says.
TEST_F(ApproachTest, KeyedObjectComparesTheKeptSquaredDistance) {
  stf32(guest_data::Float_2FC2AC, 0x1.18ad12p+0f);
  const std::pair<uint16_t, uint8_t> cases[] = {{0x037F, 1}, {0x007F, 0}};
  for (const auto& [cw, want] : cases) {
    SCOPED_TRACE(cw);
    reset();
    c.g_fpu_cw = cw;
    put_floats(kScene + 200, {0x1.32d466p-6f, 0x1.942166p-5f, 0x1.583b0ep+1f, 0});
    put_floats(kObjectScene + 200, {-0x1.0666e8p+0f, 0x1.0ace2p-3f, 0x1.5af6bcp+1f, 0});
    EXPECT_EQ(keyed(), want);
  }
}

TEST_F(ApproachTest, PathObjectStoresTheSixPoints) {
  reset();
  EXPECT_EQ(path(), 1);
  EXPECT_EQ(find_->call(0).args[0], 0x410000FCu);
  EXPECT_EQ(asset_find_->call(0).ecx, guest_data::AssetManager);
  EXPECT_EQ(asset_find_->call(0).args[0], kListId);
  EXPECT_EQ(first_args(*entry_), (std::vector<uint32_t>{0, 1, 2, 3, 4, 5}));
  for (uint32_t k = 0; k < 6; ++k) {
    EXPECT_EQ(floats_at(kChar + 2308 + 16 * k, 4), (Vec{float(k), 0, -float(k), 0})) << k;
  }
  EXPECT_EQ(ld32(kChar + 1776), 0x777u);
}

// The distance to the object is the root of a kept sum of kept squares; the bound is that root as
// it rounds to 24 bits, above the root at 53 bits, so only the kept distance gets on to the list
// asset. Both roots from a model of the steps with exact fractions, each step (the root once)
// rounded to 53 or 24 bits as the control word says.
TEST_F(ApproachTest, PathObjectComparesTheKeptDistance) {
  stf32(guest_data::FloatFive, 0x1.418a22p+1f);
  const std::pair<uint16_t, size_t> cases[] = {{0x037F, 1}, {0x007F, 0}};
  for (const auto& [cw, finds] : cases) {
    SCOPED_TRACE(cw);
    reset();
    c.g_fpu_cw = cw;
    put_floats(kScene + 200, {0x1.c7a63ep+0f, 0x1.c21fecp-2f, -0x1.84cc52p+0f, 0});
    put_floats(kObjectScene + 200, {0x1.94b034p+1f, 0x1.c3be12p-1f, -0x1.c8e0e8p+1f, 0});
    path();
    EXPECT_EQ(asset_find_->count(), finds);
  }
}

// The distance to point 1 is the root of a kept sum of kept squares; the bound is that root as
// it rounds to 24 bits, above the root at 53 bits, so only the kept distance passes. Both roots
// from a model of the steps with exact fractions, each step (the root once) rounded to 53 or 24
// bits as the control word says.
TEST_F(ApproachTest, PathObjectComparesTheKeptDistanceToPoint1) {
  stf32(guest_data::FloatOneAndHalf, 0x1.4a195cp-1f);
  const std::pair<uint16_t, uint8_t> cases[] = {{0x037F, 1}, {0x007F, 0}};
  for (const auto& [cw, want] : cases) {
    SCOPED_TRACE(cw);
    reset();
    c.g_fpu_cw = cw;
    put_floats(kScene + 200, {0x1.103578p+0f, 0x1.edbecap-3f, -0x1.98371cp+0f, 0});
    EXPECT_EQ(path(), want);
  }
}

// The direction from point 1 to point 2 is normalised and stored; the facing dot product stays
// on the x87 stack for the compare, and the bound is the dot as it rounds to 24 bits, above the
// dot at 53 bits, so only the kept dot passes. Both from a model of the steps with exact
// fractions (the root rounded once), each rounded to 53 or 24 bits as the control word says and
// the direction to f32.
TEST_F(ApproachTest, PathObjectComparesTheKeptFacingDot) {
  stf32(guest_data::Float_3090C0, -0x1.4cb24p-1f);
  const std::pair<uint16_t, uint8_t> cases[] = {{0x037F, 1}, {0x007F, 0}};
  for (const auto& [cw, want] : cases) {
    SCOPED_TRACE(cw);
    reset();
    c.g_fpu_cw = cw;
    heading_ = {0x1.7667ecp-5f, 0, -0x1.bf1a6ep-1f, 0};
    EXPECT_EQ(path(), want);
  }
}

TEST_F(ApproachTest, PathObjectBackwards) {
  reset();
  st32(kRecord + 36, 1);
  // Reversed: P1 = entry 4 at (4, 0, -4); the character must stand there.
  put_floats(kScene + 200, {4, 0, -4, 0});
  put_floats(kObjectScene + 200, {4, 0, -5, 0});
  heading_ = {-0.70710678f, 0, 0.70710678f, 0};
  EXPECT_EQ(path(), 1);
  EXPECT_EQ(first_args(*entry_), (std::vector<uint32_t>{5, 4, 3, 2, 1, 0}));
  EXPECT_EQ(floats_at(kChar + 2308, 4), (Vec{5, 0, -5, 0}));
}

TEST_F(ApproachTest, PathObjectRejections) {
  struct Case { const char* name; int what; };
  const std::vector<Case> cases = {{"no press", 0}, {"no object", 1}, {"far from the object", 2}, {"no record", 3},
                                   {"no asset", 4}, {"five entries", 5}, {"far from point 1", 6},
                                   {"facing along", 7}};
  for (const Case& k : cases) {
    reset();
    switch (k.what) {
      case 0: yes_.clear(); break;
      case 1: object_ = 0; break;
      case 2: put_floats(kObjectScene + 200, {1, 0, 4, 0}); break;
      case 3: st32(kObject + 16, 0); break;
      case 4: asset_ = 0; break;
      case 5: st32(kAsset + 72, 5); break;
      case 6: put_floats(kScene + 200, {1, 0, 0.6f, 0}); put_floats(kObjectScene + 200, {1, 0, 0, 0}); break;
      case 7: stf32(guest_data::Float_3090C0, -1.0f); break;   // a dot of about -1 is not below -1
    }
    EXPECT_EQ(path(), 0) << k.name;
    EXPECT_EQ(ld32(kChar + 1776), 0u) << k.name;
    EXPECT_EQ(ldf32(kChar + 2308), 5.0f) << k.name;
    st32(kObject + 16, kRecord);
    st32(kAsset + 72, 6);
    stf32(guest_data::Float_3090C0, 2.0f);
  }
}

}  // namespace transition_checks_test
