/*
 * Checks the hurler, the object that launches rollers or throws at the character, through its
 * guest functions and raw object offsets. The first tests cover creation, the values taken from
 * the placement node, and the reset that sets the yaw and makes the held item. Range and sight
 * follow, and then the behaviour step, where a second fixture turns the faked calls into a text
 * log. Each state is thus checked by what it calls, in which order, and what it returns.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <numbers>

#include "title/game/world_entities_8/entity_test_support.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_class_factories.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_world_entities_8.h"

namespace hurler_test {

using namespace entity8_support;
constexpr uint32_t kBlock = 0x700000;
constexpr uint32_t kPath = 0x7E0000;
constexpr uint32_t kItem = 0x7E1000;
constexpr uint32_t kCharScene = 0x7E2000;

// Gives the object a scene object, a placement node and an id of 0x808, and sets the constants
// that the arithmetic reads.
class HurlerTest : public EntityTest {
 protected:
  void SetUp() override {
    EntityTest::SetUp();
    put_object(kObject, kVtable);
    st32(kObject + 4, kScene);
    st32(kObject + 8, 0x808);
    st32(kObject + 16, kNode);
    st32(guest_data::ActiveCharacterSceneObject, kCharScene);
    stf32(guest_data::FloatPi, std::numbers::pi_v<float>);
    stf32(guest_data::FloatThree, 3.0f);
    stf32(guest_data::FloatOneAndHalf, 1.5f);
    stf32(guest_data::FloatZero, 0.0f);
    stf32(guest_data::FloatHalf, 0.5f);
    // Holds 0.5 here in spite of its name, so results scaled by it are not tenths.
    stf32(guest_data::FloatTenth, 0.5f);
    // One step takes exactly 1 from a timer, which keeps the expected idle times whole.
    stf32(guest_data::TickOverFrameRate, 1.0f);
  }
};

TEST_F(HurlerTest, CreatorConstructsInOrder) {
  for (GuestFn fn : {HurlerObject_Create, HurlerObject_CreateEntry}) {
    // The loop reads call(0) for both creators, so the calls of the first round have to be
    // dropped.
    clear_calls();
    guest_fill(kBlock, 0x5A, 1300);
    auto& alloc = fake(guest_addr::MemAlloc, "MemAlloc").returns(kBlock);
    fake(guest_addr::GameObject_Construct, "GameObject_Construct");
    auto& block = fake(guest_addr::ObjectParamBlock_ctor, "ObjectParamBlock_ctor");
    call_std(fn);
    EXPECT_EQ(c.g_eax, kBlock);
    EXPECT_EQ(alloc.call(0).args[0], 1252u);
    EXPECT_EQ(block.call(0).ecx, kBlock + 1036);
    EXPECT_EQ(ld32(kBlock), guest_data::HurlerObject_vtable);
    // The block was filled with 0x5A, so each zero here was written by the creator. The word at
    // 1248 must still hold the filler: the creator leaves it alone, and Reset sets it later.
    for (uint32_t at : {1180u, 1184u, 1188u, 1216u, 1220u, 1224u, 1228u}) EXPECT_EQ(ld32(kBlock + at), 0u) << at;
    EXPECT_EQ(ld8(kBlock + 1245), 0u);
    EXPECT_EQ(ld32(kBlock + 1248), 0x5A5A5A5Au);
    fake(guest_addr::MemAlloc, "MemAlloc").returns(0);
    call_std(fn);
    EXPECT_EQ(c.g_eax, 0u);
  }
  const std::pair<GuestFn, uint32_t> getters[] = {{GetTypeDescriptor3350A0, guest_data::TypeDescriptor3350A0},
                                                  {GetTypeDescriptor3350B0, guest_data::TypeDescriptor3350B0},
                                                  {GetTypeDescriptor3350C0, guest_data::TypeDescriptor3350C0}};
  // Each getter returns the address of its own descriptor and works with a null object.
  for (const auto& [fn, desc] : getters) {
    call_this(fn, 0u);
    EXPECT_EQ(c.g_eax, desc);
  }
}

TEST_F(HurlerTest, SetupTakesThePlacement) {
  // The words are an id, the path id, the range as float bits (0x41200000 is 10.0) and the idle
  // time as a whole number.
  put_words(kNode + 56, {0x50000000, 0x0B000009, 0x41200000, 120});
  // Set beforehand to show that Setup clears the in-range flag.
  st8(kObject + 1245, 1);
  auto& ids = fake(guest_addr::HitDropObject_ReadRecordFields, "ReadPlacementIds");
  call_this(HurlerObject_Setup, kObject);
  EXPECT_EQ(ids.count(), 1u);
  EXPECT_EQ(ld32(kObject + 1220), 0x0B000009u);
  EXPECT_EQ(ldf32(kObject + 1224), 10.0f);
  EXPECT_EQ(ld32(kObject + 1228), 120u);
  // 0x50000000 is stored as 0, while 0x50000003 further down is kept whole.
  EXPECT_EQ(ld32(kObject + 1184), 0u);
  EXPECT_EQ(ld8(kObject + 1245), 0u);
  st32(kNode + 56, 0x50000003);
  call_this(HurlerObject_Setup, kObject);
  EXPECT_EQ(ld32(kObject + 1184), 0x50000003u);
  // Without a placement node the path and range must become 0 and not keep the values of the
  // previous call.
  st32(kObject + 16, 0);
  call_this(HurlerObject_Setup, kObject);
  EXPECT_EQ(ld32(kObject + 1220), 0u);
  EXPECT_EQ(ld32(kObject + 1224), 0u);
}

// Covers the full reset: the yaw is taken from the path's first point, the item is created and
// linked, one part is hidden and the timers are cleared.
TEST_F(HurlerTest, ResetFacesThePathMakesTheItemAndHidesThePart) {
  st32(kObject + 1220, 0x0B000009);
  stf32(kScene + 220, 0.25f);
  put_floats(kScene + 200, {1.0f, 0.0f, 1.0f, 1.0f});
  // The offset is relative to its own field, so 4 at 76 puts the first point at 80, right behind
  // it.
  st32(kPath + 76, 4);
  put_floats(kPath + 80, {1.0f, 0.0f, 3.0f});  // straight ahead in z: yaw = 0 + pi
  st32(kItem + 8, 0x909);
  auto& remodel = fake(guest_addr::Object_RecreateModelAndReset, "Recreate").returns(2);
  auto& find = fake(guest_addr::AssetManager_Find, "Find").pops(4).returns(kPath);
  auto& make = fake(guest_addr::ObjectFactory_Create, "Create").pops(20).returns(kItem);
  auto& part = fake(guest_addr::SceneObject_BroadcastSlot19, "Slot19").pops(8);
  EXPECT_EQ(call_this(HurlerObject_Reset, kObject), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(remodel.count(), 1u);
  EXPECT_EQ(find.call(0).args[0], 0x0B000009u);
  EXPECT_EQ(ldf32(kObject + 1232), std::numbers::pi_v<float>);
  EXPECT_EQ(ldf32(kScene + 220), std::numbers::pi_v<float>);
  EXPECT_EQ(make.call(0).args[0], 0x4100019Fu);
  EXPECT_EQ(make.call(0).args[1], 0x42000001u);
  EXPECT_EQ(make.call(0).args[2], 0u);
  // The link runs both ways: the item receives the hurler's id 0x808, and the hurler keeps the
  // item's id 0x909.
  EXPECT_EQ(ld32(kItem + 1024), 0x808u);
  EXPECT_EQ(ld32(kObject + 1248), 0x909u);
  EXPECT_EQ(part.call(0).ecx, kScene);
  EXPECT_EQ(part.call(0).args[0], 0x020000BAu);
  // The second argument 0 is what hides the part.
  EXPECT_EQ(part.call(0).args[1], 0u);
  EXPECT_EQ(ld32(kObject + 1208), 0x40000000u);
  // The idle time at 1236 and the sight timer at 1240 both start from 0.
  EXPECT_EQ(ld32(kObject + 1236), 0u);
  EXPECT_EQ(ld32(kObject + 1240), 0u);
}

// The heading towards the path's first point bit for bit: from (-4.24, -7.24) towards
// (7.64, 1.05), the differences kept for the arc tangent and its sum with pi stored. Worked out
// with exact fractions, each step rounded to 53 or 24 bits by the control word (atan2 of the C
// library), the store to float.
TEST_F(HurlerTest, ResetHeadingBitExact) {
  st32(kObject + 1220, 0x0B000009);
  st32(kPath + 76, 4);
  put_floats(kPath + 80, {7.64f, 0.0f, 1.05f});
  fake(guest_addr::Object_RecreateModelAndReset, "Recreate").returns(2);
  fake(guest_addr::AssetManager_Find, "Find").pops(4).returns(kPath);
  fake(guest_addr::ObjectFactory_Create, "Create").pops(20).returns(kItem);
  fake(guest_addr::SceneObject_BroadcastSlot19, "Slot19").pops(8);
  struct Case {
    uint16_t cw;
    // The two headings are one unit apart in the last bit, so the test notices a step that ignores
    // the control word.
    uint32_t yaw;
  } cases[] = {{0x037F, 0x40834CDFu}, {0x007F, 0x40834CDEu}};
  for (const Case& k : cases) {
    c.g_fpu_cw = k.cw;
    // The position is written again for each mode, so both start from the same place.
    put_floats(kScene + 200, {-4.24f, 0.0f, -7.24f, 1.0f});
    call_this(HurlerObject_Reset, kObject);
    EXPECT_EQ(ld32(kObject + 1232), k.yaw) << k.cw;
    EXPECT_EQ(ld32(kScene + 220), k.yaw) << k.cw;
  }
}

TEST_F(HurlerTest, ResetWithoutPathKeepsTheYawAndAFailedModelFails) {
  st32(kObject + 1220, 0x0B000009);
  stf32(kScene + 220, 0.25f);
  fake(guest_addr::Object_RecreateModelAndReset, "Recreate").returns(2);
  fake(guest_addr::AssetManager_Find, "Find").pops(4).returns(0);
  auto& make = fake(guest_addr::ObjectFactory_Create, "Create").pops(20).returns(0);
  fake(guest_addr::SceneObject_BroadcastSlot19, "Slot19").pops(8);
  call_this(HurlerObject_Reset, kObject);
  // A path that cannot be found is cleared, and the home yaw at 1232 falls back to the yaw the
  // scene object already has.
  EXPECT_EQ(ld32(kObject + 1220), 0u);
  EXPECT_EQ(ldf32(kObject + 1232), 0.25f);
  EXPECT_EQ(make.count(), 1u);
  // The item is still asked for once without a path; when its creation fails, the stored id is 0.
  EXPECT_EQ(ld32(kObject + 1248), 0u);
  clear_calls();
  // A leftover item id shows that the reset drops it even when the model cannot be recreated.
  st32(kObject + 1248, 5);
  fake(guest_addr::Object_RecreateModelAndReset, "Recreate").returns(0xFFFFFFFFu);
  call_this(HurlerObject_Reset, kObject);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  EXPECT_EQ(ld32(kObject + 1248), 0u);
  // The failed model must be the only call: no path lookup, no item and no part message follow it.
  EXPECT_EQ(call_log().size(), 1u);
}

TEST_F(HurlerTest, RangeAndSight) {
  const float nan = std::nanf("");
  struct Case {
    float d, range;
    // The range includes its end, so 5.0 against 5.0 counts as inside. A distance that is not a
    // number counts as outside.
    uint8_t al;
  } cases[] = {{5.0f, 5.0f, 1}, {5.5f, 5.0f, 0}, {nan, 5.0f, 0}};
  for (const auto& k : cases) {
    stf32(kObject + 1204, k.d);
    stf32(kObject + 1224, k.range);
    call_this(HurlerObject_IsCharacterInRange, kObject);
    EXPECT_EQ(c.al(), k.al);
  }
  put_floats(kScene + 200, {1.0f, 2.0f, 3.0f, 1.0f});
  put_floats(kCharScene + 200, {4.0f, 5.0f, 6.0f, 1.0f});
  auto& seg = fake(guest_addr::World_SegmentIsClear, "Segment").returns(1);
  st32(kObject + 1240, 0);
  call_this(HurlerObject_CanSeeCharacter, kObject);
  EXPECT_EQ(c.al(), 1);
  std::vector<float> args;
  for (int i = 0; i < 8; ++i) args.push_back(seg.call(0).arg_f32(i));
  // Both ends of the segment are raised: the hurler's y from 2 to 5, by 3, and the character's
  // from 5 to 6.5, by 1.5.
  EXPECT_EQ(args, (std::vector<float>{1.0f, 5.0f, 3.0f, 1.0f, 4.0f, 6.5f, 6.0f, 1.0f}));
  // The test starts a wait of 30. While it lasts, the next call still answers 1 and makes no new
  // segment test, although that would now give 0.
  EXPECT_EQ(ld32(kObject + 1240), 30u);
  seg.returns(0);
  call_this(HurlerObject_CanSeeCharacter, kObject);
  EXPECT_EQ(c.al(), 1);
  EXPECT_EQ(seg.count(), 1u);
}

// Runs the behaviour step with its helpers faked. The fakes add a line to the log, so a test can
// compare the order of the calls.
class HurlerStepTest : public HurlerTest {
 protected:
  // The inputs of one step. By default the character is out of range (100 against 10), there is no
  // path, no animation has ended and idle time is left, so a case names only what it changes.
  struct World {
    uint32_t id;
    bool ended = false;
    bool hit = false;
    float idle = 5.0f;
    float distance = 100.0f;
    float range = 10.0f;
    uint32_t path = 0;
    float phase = 0.0f;
    uint32_t event = 0;
    bool sees = false;
    uint8_t in_range = 0;
  };
  void SetUp() override {
    HurlerTest::SetUp();
    auto note = [this](const std::string& s) { log_.push_back(s); };
    // Faked but not logged, so this call does not show up in the expected lists.
    fake(guest_addr::HurlerObject_CarryHeldItem, "carry");
    fake(guest_addr::Object_RequestAnimationWithPhase, "request").pops(12).does([note](GuestContext&, const FakeCall& f) {
      char b[64];
      // Only the low 12 bits of the animation id are printed: 0x09000029 appears as 29.
      std::snprintf(b, sizeof b, "request %X %g", f.args[0] & 0xFFF, f.arg_f32(1));
      note(b);
    });
    fake(guest_addr::Object_SetPhase1028, "loop").pops(4).does([note](GuestContext&, const FakeCall&) { note("loop"); });
    fake(guest_addr::HitDropObject_UpdateHitAnimation, "hit").does([note, this](GuestContext& g, const FakeCall&) {
      note("hit");
      g.g_eax = w_.hit ? 1u : 0u;
    });
    // Faked at the segment test, so a line "sees" means that the sight check really got as far as
    // tracing a line.
    fake(guest_addr::World_SegmentIsClear, "sees").does([note, this](GuestContext& g, const FakeCall&) {
      note("sees");
      g.g_eax = w_.sees ? 1u : 0u;
    });
    fake(guest_addr::HurlerObject_ShowHeldItem, "show").pops(4).does([note](GuestContext&, const FakeCall& f) {
      note("show " + std::to_string(f.args[0]));
    });
    fake(guest_addr::HurlerObject_LaunchAtCharacter, "launchA").does([note](GuestContext&, const FakeCall&) { note("launchA"); });
    fake(guest_addr::HurlerObject_LaunchRoller, "launchR").does([note](GuestContext&, const FakeCall&) { note("launchR"); });
    fake(guest_addr::WrapAngle, "wrap").does([](GuestContext& g, const FakeCall& f) { g.fpush(f.arg_f32(0)); });
  }
  // Writes all inputs into the object, runs one step and returns its EAX. The fields are rewritten
  // for each run, so nothing carries over from the case before.
  uint32_t run(const World& w) {
    w_ = w;
    log_.clear();
    st32(kObject + 1024, w.id);
    st8(kObject + 1032, w.ended ? 1 : 0);
    stf32(kObject + 1236, w.idle);
    stf32(kObject + 1204, w.distance);
    stf32(kObject + 1224, w.range);
    st32(kObject + 1220, w.path);
    stf32(kObject + 1028, w.phase);
    st32(kObject + 588, w.event);
    // A running wait would skip the segment test, so it is cleared before each step.
    st32(kObject + 1240, 0);
    st8(kObject + 1245, w.in_range);
    st32(kObject + 1228, 7);
    call_this(HurlerObject_BehaviourStep, kObject);
    return c.g_eax;
  }
  World w_;
  std::vector<std::string> log_;
};

TEST_F(HurlerStepTest, States) {
  // The log is compared in order. EAX is 2 unless a case says otherwise.
  struct Case {
    World w;
    std::vector<std::string> log;
    uint32_t eax = 2;
  };
  auto W = [](uint32_t id) { World w; w.id = id; return w; };
  // State 2 waits for the idle time to run out. When state 29 ends, a character in range must also
  // be seen to go on to D3; out of range a path is enough, and otherwise 2A follows. A reported
  // hit stops the step right after the check.
  std::vector<Case> cases;
  { World w = W(0x09000002); w.idle = 1.0f; cases.push_back({w, {"hit", "request 29 0"}}); }  // 1 - 1 = 0: ends
  { World w = W(0x09000002); w.idle = 2.0f; w.ended = true; cases.push_back({w, {"hit", "loop"}}); }
  { World w = W(0x09000002); w.idle = 1.0f; w.hit = true; cases.push_back({w, {"hit"}}); }
  { World w = W(0x09000029); w.ended = true; w.distance = 5.0f; w.sees = true; cases.push_back({w, {"hit", "sees", "request D3 -1000"}}); }
  { World w = W(0x09000029); w.ended = true; w.distance = 5.0f; cases.push_back({w, {"hit", "sees", "request 2A -1000"}}); }
  { World w = W(0x09000029); w.ended = true; w.path = 1; cases.push_back({w, {"hit", "request D3 -1000"}}); }
  { World w = W(0x09000029); w.ended = true; cases.push_back({w, {"hit", "request 2A -1000"}}); }
  { World w = W(0x09000029); w.ended = true; w.phase = 0.5f; cases.push_back({w, {"hit", "request 2 -1000"}}); }
  { World w = W(0x09000029); cases.push_back({w, {"hit"}}); }
  { World w = W(0x0900002A); w.path = 1; cases.push_back({w, {"hit", "request D3 -1000"}}); }
  { World w = W(0x0900002A); w.ended = true; cases.push_back({w, {"hit", "loop"}}); }
  { World w = W(0x090000D3); w.event = 0x1600002E; w.in_range = 1; w.ended = true;
    // The in-range flag stored in the object picks the launch: set, the throw goes at the
    // character; clear, a roller is launched along the path.
    cases.push_back({w, {"hit", "show 0", "launchA", "request 125 -1000"}}); }
  { World w = W(0x090000D3); w.event = 0x1600002E; cases.push_back({w, {"hit", "show 0", "launchR"}}); }
  { World w = W(0x09000125); w.event = 0x1600002F; w.ended = true; cases.push_back({w, {"hit", "show 1", "request 2 -1000"}}); }
  { World w = W(0x09000028); w.ended = true; w.hit = true; cases.push_back({w, {"request 125 -1000"}}); }
  { World w = W(0x09000073); cases.push_back({w, {}}); }
  { World w = W(0x09000073); w.ended = true; cases.push_back({w, {}, 0xFFFFFFFFu}); }
  { World w = W(0x09000400); w.ended = true; cases.push_back({w, {}}); }
  // The last four cases have no "hit" line: states 28, 73 and 400 do not ask for hits at all.
  // State 73 returns -1 once its animation has ended, and an id the step does not know changes
  // nothing.
  for (const auto& k : cases) {
    EXPECT_EQ(run(k.w), k.eax) << std::hex << k.w.id;
    EXPECT_EQ(log_, k.log) << std::hex << k.w.id;
  }
}

// Checks what the log cannot show: the idle time, the in-range flag and the yaw after a step.
TEST_F(HurlerStepTest, IdleTimeRefillAndFacing) {
  World w;
  w.id = 0x09000125;
  w.ended = true;
  w.distance = 5.0f;
  stf32(kScene + 220, 1.0f);
  // Two yaws to choose from: 2 at offset 1200 points to the character, and -1 at 1232 is the home
  // yaw stored by Reset.
  stf32(kObject + 1200, 2.0f);
  stf32(kObject + 1232, -1.0f);
  run(w);
  EXPECT_EQ(ldf32(kObject + 1236), 7.0f);  // the idle time, converted
  EXPECT_EQ(ld8(kObject + 1245), 1u);
  EXPECT_EQ(ldf32(kScene + 220), 1.5f);  // 1 + (2 - 1) x 0.5: towards the character
  // Beyond the range of 10, so the turn has to go towards the home yaw. The scene yaw is put back
  // to 1 because the first run moved it.
  w.distance = 50.0f;
  stf32(kScene + 220, 1.0f);
  run(w);
  EXPECT_EQ(ldf32(kScene + 220), 0.0f);  // 1 + (-1 - 1) x 0.5: back home
  // The flinch faces the character whatever the distance.
  w.id = 0x09000028;
  w.ended = false;
  stf32(kScene + 220, 1.0f);
  // The distance is still 50, and run() has just cleared the flag, so the 1 checked below comes
  // from the state itself.
  run(w);
  EXPECT_EQ(ld8(kObject + 1245), 1u);
  EXPECT_EQ(ldf32(kScene + 220), 1.5f);
}

}  // namespace hurler_test
