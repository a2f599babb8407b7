/*
 * Runs the EntityE13 routines on guest memory laid out by hand and checks the registers, memory
 * words and calls they leave behind. The base fixture plants shared constants, the active
 * character and a motion record; one derived fixture prepares the engine calls that set-up makes,
 * and another picks round flight constants that can be followed by hand. The tests go through the
 * object's life: creation, aiming and launch, flight, burst, and the burst sphere that reports
 * touches. Engine routines are replaced by fakes that log their calls, so order and arguments can
 * be checked as well as results. Two tests repeat a calculation at two x87 control words and
 * compare exact float bits.
 */
#include <cmath>
#include <string>
#include <vector>

#include "title/game/world_entities_5/family_fixture.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_family.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_1.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/game_scene_setters.h"
#include "title/symbols/game_world_entities_5.h"
#include "title/symbols/platform.h"

namespace projectile_test {

using namespace family_fixture;
using V = std::vector<std::string>;

// Guest addresses for the objects the tests build field by field. They lie 0x1000 bytes apart, so
// an offset such as 328 or 484 stays inside its own object; a field offset of 0x1000 or more would
// land in the neighbour.
constexpr uint32_t kCreator = 0x600000;
constexpr uint32_t kCreatorScene = 0x601000;
constexpr uint32_t kCreatorItem = 0x602000;
constexpr uint32_t kTarget = 0x603000;
constexpr uint32_t kModel = 0x604000;
constexpr uint32_t kRecord = 0x605000;
constexpr uint32_t kRecordVtable = 0x606000;
constexpr uint32_t kMotionCreator = 0x607000;
constexpr uint32_t kCharacter = 0x608000;
constexpr uint32_t kCharVtable = 0x609000;
constexpr uint32_t kReport = 0x60A000;
constexpr uint32_t kSettings = 0x60B000;

// Common ground for all the projectile tests. It must run before a derived SetUp, which changes
// some of the words written here.
class ProjectileTest : public FamilyTest {
 protected:
  void SetUp() override {
    FamilyTest::SetUp();
    stf32(guest_data::FloatZero, 0.0f);
    stf32(guest_data::FloatOne, 1.0f);
    stf32(guest_data::FloatMinusOne, -1.0f);
    stf32(guest_data::FloatHalfPi, 1.5707964f);
    stf32(guest_data::FloatMinusHalfPi, -1.5707964f);
    stf32(guest_data::FloatPi, 3.1415927f);
    stf32(guest_data::Float_2F1A44, 0.5f);
    stf32(guest_data::NormaliseMinLength_2F03A0, 0.001f);
    // The clock value reappears wherever a timer is stamped, which is why the tests below look for
    // 7.0 beside a remaining time.
    stf32(guest_data::GameClock, 7.0f);
    st32(guest_data::ActiveCharacter, kCharacter);
    st32(kCharacter, kCharVtable);
    // Virtual slots are four bytes wide, so slot 121 of the character lies at byte 484 of its
    // table.
    st32(kCharVtable + 4 * 121, kReport);
    // The callee removes its own arguments: 24 bytes are the six words that the hit report test
    // reads back.
    report_ = &fake(kReport, "Report").pops(24);
    // The scene object links its motion record at offset 328. Tests write zero here to get the
    // case without a record.
    st32(kScene + 328, kRecord);
    st32(kRecord, kRecordVtable);
  }
  FakeGuestFunction* report_;
};

TEST_F(ProjectileTest, ConstructAndCreate) {
  fake(guest_addr::GameObject_Construct, "Base");
  auto& alloc = fake(guest_addr::MemAlloc, "Alloc").returns(kSelf);
  // The fields are filled with a pattern first, so the zeros checked below can only come from the
  // constructor and not from fresh memory.
  for (uint32_t off : {1020u, 1032u, 1068u, 956u, 1092u}) st32(kSelf + off, 0xAAAA);
  // The value call_this answers matches the argument bytes the routine pops: 0 here, 4 with one
  // stack argument, 8 with two.
  EXPECT_EQ(call_this(EntityE13_CreateStub, 0u), 0);
  EXPECT_EQ(c.g_eax, kSelf);
  EXPECT_EQ(alloc.call(0).args[0], 1096u);
  EXPECT_EQ(ld32(kSelf), guest_data::EntityE13_vtable);
  for (uint32_t off : {1020u, 1032u, 1068u, 956u, 1092u}) EXPECT_EQ(ld32(kSelf + off), 0u) << off;
  EXPECT_EQ(ldf32(kSelf + 1024), 7.0f);
  EXPECT_EQ(ldf32(kSelf + 1072), 7.0f);
  // With no block the creator must hand back null.
  alloc.returns(0);
  call_this(EntityE13_Create, 0u);
  EXPECT_EQ(c.g_eax, 0u);
}

class ProjectileSetUpTest : public ProjectileTest {
 protected:
  void SetUp() override {
    ProjectileTest::SetUp();
    // The base fixture links a record already; set-up has to start without one and obtain it from
    // the motion creator.
    st32(kScene + 328, 0);
    st32(kCreator + 4, kCreatorScene);
    // The stored pointer aims 4 bytes into the item, so the routine must allow for that offset to
    // reach the word at item + 28. AimsStraightUp checks that 0xABC arrives.
    st32(kCreatorScene + 316, kCreatorItem + 4);
    st32(kCreatorItem + 28, 0xABC);
    put_floats(kScene + 200, {0.0f, 0.0f, 0.0f, 1.0f});
    // The target is right above the projectile at the origin, so the horizontal differences are
    // zero and the expected direction is a clean unit vector.
    put_floats(kTarget, {0.0f, 2.5f, 0.0f, 1.0f});
    item_ = &fake(guest_addr::CreateItemForTypedRecord, "Item").returns(kModel);
    fake(guest_addr::ModelItem_SetMode, "Mode").pops(4);
    // Answering 0 means no throw point was found; ThrowPointPlacesTheProjectile replaces this fake
    // with one that succeeds.
    query_ = &fake(guest_addr::SceneObject_QueryAttachments, "Query").pops(16).returns(0);
    fake(guest_addr::SceneObject_SetPosition, "SetPos").pops(4);
    fake(guest_addr::SceneObject_Attach, "Attach").pops(4);
    // The creator is reached through a function pointer in guest data, so the test stores the
    // address of its own fake there.
    st32(guest_data::ReturningProjectile_MotionCreator, kMotionCreator);
    creator_ = &fake(kMotionCreator, "Motion").returns(kRecord);
    fake(guest_addr::SceneObject_SetLink328, "Link").pops(4);
    st32(kRecordVtable + 4, 0x60C000);
    fake(0x60C000, "RecordStart");
    fake(guest_addr::MotionRecord_SetVolumeFromAttachment, "Volume").pops(4);
    // The vector is copied during the call, because the address passed may belong to a temporary
    // that is gone once the routine returns.
    from_ = &fake(guest_addr::MotionRecord_SetFromVector, "FromVector").pops(4).does([this](GuestContext&, const FakeCall& k) {
      n_ = floats_at(k.args[0], 4);
    });
    fake(guest_addr::Record_SetVector76, "Anchor").pops(16);
    fake(guest_addr::SceneObject_SetGroupMask, "Group").pops(8);
  }
  std::vector<float> n_;
  FakeGuestFunction *item_, *query_, *creator_, *from_;
};

TEST_F(ProjectileSetUpTest, AimsStraightUp) {
  EXPECT_EQ(call_this(EntityE13_SetUp, kSelf, kCreator, kTarget), 8);
  EXPECT_EQ(c.g_eax, 2u);
  // The routine changes the caller's own vector: 2.5 becomes 3.0 in place.
  EXPECT_EQ(ldf32(kTarget + 4), 3.0f);  // raised
  EXPECT_EQ(item_->call(0).args[0], 0xABCu);
  EXPECT_EQ(item_->call(0).args[1], 0x04000067u);
  EXPECT_EQ(ld8(kModel + 124), 19u);
  // From (0, 0, 0, 1) to (0, 3, 0, 1) the difference is (0, 3, 0, 0), which normalises to (0, 1,
  // 0, 0).
  EXPECT_EQ(n_, (std::vector<float>{0.0f, 1.0f, 0.0f, 0.0f}));
  EXPECT_EQ(ldf32(kScene + 216), 1.5707964f);  // asin(1) from the runtime's routine
  EXPECT_EQ(ld8(kScene + 128), 4u);
  EXPECT_EQ(ldf32(kRecord + 128), 3.0f);
  // Both horizontal components are zero, so atan2 gives 0 and the yaw is pi alone.
  EXPECT_EQ(ldf32(kScene + 220), static_cast<float>(3.1415927f + std::atan2(0.0, 0.0)));
}

TEST_F(ProjectileSetUpTest, ThrowPointPlacesTheProjectile) {
  // Registering the same address again replaces the fixture's fake. This one fills the caller's
  // buffer and answers 1, so the position comes from the creator's attachment point.
  auto& q2 = fake(guest_addr::SceneObject_QueryAttachments, "Query").pops(16).does([this](GuestContext& g, const FakeCall& k) {
    put_floats(k.args[1], {4.0f, 0.0f, 3.0f, 1.0f});
    g.g_eax = 1;
  });
  std::vector<float> placed;
  fake(guest_addr::SceneObject_SetPosition, "SetPos").pops(4).does([&](GuestContext&, const FakeCall& k) {
    placed = floats_at(k.args[0], 4);
  });
  call_this(EntityE13_SetUp, kSelf, kCreator, kTarget);
  EXPECT_EQ(q2.call(0).ecx, kCreatorScene);
  EXPECT_EQ(q2.call(0).args[0], 0x1000002Eu);
  EXPECT_EQ(placed, (std::vector<float>{4.0f, 0.0f, 3.0f, 1.0f}));
}

TEST_F(ProjectileSetUpTest, FailuresAnswerMinusOne) {
  // The failures pile up, each one hitting an earlier step than the last: no motion record, then
  // no model item, then no item on the creator's scene object.
  creator_->returns(0);
  call_this(EntityE13_SetUp, kSelf, kCreator, kTarget);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  item_->returns(0);
  call_this(EntityE13_SetUp, kSelf, kCreator, kTarget);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  st32(kCreatorScene + 316, 0);
  call_this(EntityE13_SetUp, kSelf, kCreator, kTarget);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  clear_calls();
  // The target is put back to 2.5 so that the last case can show a null creator returning before
  // the target is raised or any call is made.
  put_floats(kTarget, {0.0f, 2.5f, 0.0f, 1.0f});
  EXPECT_EQ(call_this(EntityE13_SetUp, kSelf, 0u, kTarget), 8);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  EXPECT_EQ(ldf32(kTarget + 4), 2.5f);
  EXPECT_TRUE(call_log().empty());
}

TEST_F(ProjectileTest, BurstSpawnsAndRemembersTheCentre) {
  auto& typed = fake(guest_addr::CreateTypedObject, "Typed");
  auto& spawn = fake(guest_addr::SpawnAtPosition, "Spawn");
  slot(121);
  put_floats(kScene + 200, {5.0f, 6.0f, 7.0f, 1.0f});
  put_floats(kRecord + 208, {1.0f, 1.0f, 1.0f, 1.0f});
  st32(kItem + 28, 0xDEF);
  EXPECT_EQ(call_this(EntityE13_Burst, kSelf), 0);
  EXPECT_EQ(c.g_eax, 2u);
  // The log fixes the order too: both effects come before the virtual call.
  EXPECT_EQ(call_log(), (V{"Typed", "Spawn", "slot121"}));
  EXPECT_EQ(typed.call(0).args[0], 0x01000040u);
  EXPECT_EQ(typed.call(0).args[1], 0x04000068u);
  // Arguments are read straight from the stack, with ESP + 4 being the first word after the return
  // address.
  EXPECT_EQ(ld32(spawn.call(0).esp + 4), 0xDEFu);
  EXPECT_EQ(ld32(spawn.call(0).esp + 8), 0x040000D9u);
  // Remaining time and clock stamp sit side by side as a timer: 0.4 left, counted from clock 7.0.
  EXPECT_EQ(floats_at(kSelf + 1068, 2), (std::vector<float>{0.4f, 7.0f}));
  // The centre is the scene position less the record's vector at 208: (5, 6, 7, 1) - (1, 1, 1, 1)
  // = (4, 5, 6, 0).
  EXPECT_EQ(floats_at(kSelf + 1076, 4), (std::vector<float>{4.0f, 5.0f, 6.0f, 0.0f}));
  clear_calls();
  // Without a model item the positioned spawn is skipped, while the typed object and slot 121
  // still run.
  no_model();
  call_this(EntityE13_Burst, kSelf);
  EXPECT_EQ(call_log(), (V{"Typed", "slot121"}));
}

TEST_F(ProjectileTest, BurstAndReportHitReportsWithFlagOne) {
  fake(guest_addr::CreateTypedObject, "Typed");
  fake(guest_addr::SpawnAtPosition, "Spawn");
  slot(121);
  uint32_t pushed = 0;
  slot(32).returns(0x55).does([&](GuestContext&, const FakeCall& k) { pushed = k.args[0]; });
  EXPECT_EQ(call_this(EntityE13_BurstAndReportHit, kSelf, 0x60D000u), 4);
  EXPECT_EQ(pushed, 1u);  // the flag is on the stack before the value is asked for
  EXPECT_EQ(c.g_eax, 0u);
  const FakeCall& k = report_->call(0);
  EXPECT_EQ(k.ecx, kCharacter);
  EXPECT_EQ(std::vector<uint32_t>(k.args, k.args + 6), (std::vector<uint32_t>{32, 0, 1, 0x60D000, 0x55, 1}));
}

class ProjectileFlightTest : public ProjectileTest {
 protected:
  void SetUp() override {
    ProjectileTest::SetUp();
    // These are round test values, not what the names suggest: a travel limit of 50, an age step
    // of 0.5, an age cap of 10, a spin step of 0.25, and an easing of 0.5 towards 4.
    stf32(guest_data::FloatTenThousandth, 50.0f);
    stf32(guest_data::Float_2F7758, 0.5f);
    stf32(guest_data::FloatHundred, 10.0f);
    stf32(guest_data::Float_315CBC, 0.25f);
    stf32(guest_data::Float_2F3888, 0.5f);
    stf32(guest_data::Float_30C754, 4.0f);
    burst_typed_ = &fake(guest_addr::CreateTypedObject, "Typed");
    fake(guest_addr::SpawnAtPosition, "Spawn");
    slot(121);
    put_floats(kScene + 200, {3.0f, 4.0f, 0.0f, 1.0f});
    put_floats(kRecord + 76, {0.0f, 0.0f, 0.0f, 1.0f});
    // A high limit at 1028 keeps the flight in its early phase; tests set it to 0 to reach the
    // late one.
    stf32(kSelf + 1028, 100.0f);
  }
  FakeGuestFunction* burst_typed_;
};

TEST_F(ProjectileFlightTest, FlightAgesSpinsAndAims) {
  EXPECT_EQ(call_this(EntityE13_Update, kSelf), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(ldf32(kSelf + 1032), 0.5f);
  EXPECT_EQ(ldf32(kScene + 224), 0.25f);
  // From the anchor at the origin to (3, 4, 0) the length is 5, so the pitch is the arcsine of
  // 4/5.
  EXPECT_EQ(ldf32(kScene + 216), static_cast<float>(std::asin(4.0 * (1.0 / 5.0))));  // 53-bit control: 0.8 unrounded
  EXPECT_EQ(burst_typed_->count(), 0u);
  // Past the age limit: the vertical component eases and the angle comes from atan2.
  stf32(kSelf + 1028, 0.0f);
  stf32(kRecord + 124, 2.0f);
  call_this(EntityE13_Update, kSelf);
  // Halfway from 2 towards 4: 2 + 0.5 x (4 - 2) = 3.
  EXPECT_EQ(ldf32(kRecord + 124), 3.0f);
  EXPECT_EQ(ldf32(kScene + 216), static_cast<float>(std::atan2(4.0, 3.0)));
}

// The flight's pitch at both control words. Early, from the anchor (4.34, 8.99, -1.93) to
// (5.37, -6.54, 6.14): the differences, the squared length, its root and 1 / length stay on the
// x87 stack and the arcsine takes dy / length unrounded. Late, from (0.01, -1.61, -4.73) to
// (7.54, 8.45, 4.73): the vertical speed -3.15 eases by 0.37 towards 4.3 (the product kept), and
// the pitch is atan2 of dy and the unrounded ground length. Worked out with exact fractions, each
// step rounded to 53 or 24 bits by the control word (asin and atan2 of the C library), the stores
// to float.
TEST_F(ProjectileFlightTest, PitchBitExact) {
  stf32(guest_data::Float_2F3888, 0.37f);
  stf32(guest_data::Float_30C754, 4.3f);
  struct Case {
    uint16_t cw;
    // Expected float bits. The two precisions differ by one to three units in the last place, so a
    // missing or extra rounding step shows up.
    uint32_t early, vertical, late;
  } cases[] = {{0x037F, 0xBF8B4BB2u, 0xBEC978D3u, 0x3F31A7AAu}, {0x007F, 0xBF8B4BB0u, 0xBEC978D0u, 0x3F31A7A9u}};
  for (const Case& k : cases) {
    c.g_fpu_cw = k.cw;
    stf32(kSelf + 1028, 100.0f);
    stf32(kSelf + 1032, 0.0f);
    put_floats(kScene + 200, {5.37f, -6.54f, 6.14f, 1.0f});
    put_floats(kRecord + 76, {4.34f, 8.99f, -1.93f, 1.0f});
    call_this(EntityE13_Update, kSelf);
    EXPECT_EQ(ld32(kScene + 216), k.early) << k.cw;
    // Update overwrites the age and the vertical speed, so both are set again on each pass. With a
    // limit of 0 the first age step already enters the late phase.
    stf32(kSelf + 1028, 0.0f);
    stf32(kSelf + 1032, 0.0f);
    stf32(kRecord + 124, -3.15f);
    put_floats(kScene + 200, {7.54f, 8.45f, 4.73f, 1.0f});
    put_floats(kRecord + 76, {0.01f, -1.61f, -4.73f, 1.0f});
    call_this(EntityE13_Update, kSelf);
    EXPECT_EQ(ld32(kRecord + 124), k.vertical) << k.cw;
    EXPECT_EQ(ld32(kScene + 216), k.late) << k.cw;
  }
}

TEST_F(ProjectileFlightTest, BurstsOnTravelOrAge) {
  // Travel of 51 exceeds the limit of 50. The age stays 0 below, so this burst happens before the
  // object is aged.
  stf32(kRecord + 228, 51.0f);
  call_this(EntityE13_Update, kSelf);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(burst_typed_->count(), 1u);
  EXPECT_EQ(ldf32(kSelf + 1032), 0.0f);
  stf32(kRecord + 228, 0.0f);
  // One step of 0.5 takes the age to 10.25, past the cap of 10.
  stf32(kSelf + 1032, 9.75f);
  call_this(EntityE13_Update, kSelf);
  EXPECT_EQ(burst_typed_->count(), 2u);
  st32(kScene + 328, 0);
  call_this(EntityE13_Update, kSelf);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
}

TEST_F(ProjectileFlightTest, BurstSphereReportsTouches) {
  stf32(guest_data::Float_2FD954, 2.0f);
  // A nonzero word at 956 makes Update run the burst sphere instead of the flight.
  st32(kSelf + 956, 1);
  st32(guest_data::SettingsBlockPointer, kSettings);
  put_floats(kSelf + 1076, {1.0f, 2.0f, 3.0f, 1.0f});
  auto& tick = fake(guest_addr::CountdownTimer_TickRunning, "Tick").returns(1);
  fake(guest_addr::CountdownTimer_UpdateB, "Remaining").returns_st0(0.25);
  std::vector<float> sphere;
  auto& touch = fake(guest_addr::ActiveCharacter_TouchesCylinder, "Touch").returns(1).does([&](GuestContext&, const FakeCall& k) {
    sphere = floats_at(k.args[0], 6);
    EXPECT_EQ(ld32(k.args[1] + 56), 0xFFFFFFFFu);
  });
  slot(32).returns(0x66);
  call_this(EntityE13_Update, kSelf);
  EXPECT_EQ(c.g_eax, 2u);
  // radius = 1 + 2 x (2 x (0.5 - 0.25)) = 2
  EXPECT_EQ(sphere, (std::vector<float>{1.0f, 2.0f, 3.0f, 1.0f, 2.0f, 0.2f}));
  ASSERT_EQ(report_->count(), 1u);
  EXPECT_EQ(report_->call(0).args[5], 1u);
  // This setting silences the report but not the test: the touch count still rises to 2 while the
  // report count stays at 1.
  st8(kSettings + 308, 1);
  call_this(EntityE13_Update, kSelf);
  EXPECT_EQ(report_->count(), 1u);
  EXPECT_EQ(touch.count(), 2u);
  tick.returns(0);
  call_this(EntityE13_Update, kSelf);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
}

// The burst sphere's radius at both control words: 1 + 1.37 x (1.37 x (0.5 - r)) with the time
// left r = 0.0796060652817272 answered as a double, each step kept on the x87 stack until the
// radius is stored. Worked out with exact fractions, each step rounded to 53 or 24 bits by the
// control word.
TEST_F(ProjectileFlightTest, BurstRadiusBitExact) {
  stf32(guest_data::Float_2FD954, 1.37f);
  st32(kSelf + 956, 1);
  st32(guest_data::SettingsBlockPointer, kSettings);
  // Reports are switched off, since only the radius handed to the touch test matters here.
  st8(kSettings + 308, 1);
  fake(guest_addr::CountdownTimer_TickRunning, "Tick").returns(1);
  fake(guest_addr::CountdownTimer_UpdateB, "Remaining").returns_st0(0.0796060652817272);
  uint32_t radius = 0;
  fake(guest_addr::ActiveCharacter_TouchesCylinder, "Touch").returns(0).does([&](GuestContext&, const FakeCall& k) {
    radius = ld32(k.args[0] + 16);
  });
  struct Case {
    uint16_t cw;
    uint32_t radius;
  } cases[] = {{0x037F, 0x3FE4FF2Du}, {0x007F, 0x3FE4FF2Eu}};
  for (const Case& k : cases) {
    c.g_fpu_cw = k.cw;
    call_this(EntityE13_Update, kSelf);
    EXPECT_EQ(radius, k.radius) << k.cw;
  }
}

}  // namespace projectile_test
