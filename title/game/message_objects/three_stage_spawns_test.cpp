/*
 * Tests the three-stage object's spawning, target movement, message handling and camera focus
 * against emulated guest memory. A shared fixture lays out the object, its scene object, one link
 * and the float constants, and the tests replace guest functions the code calls with fakes that
 * record their arguments. A test runs a guest function through call_this, whose result is the
 * number of argument bytes popped, and then checks the call order, the arguments and the memory
 * written. Several tests go on with changed state in the same guest memory, so the order of their
 * steps matters.
 */
#include <string>
#include <tuple>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_b.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_message_objects.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_2.h"
#include "title/symbols/game_world_object_modes.h"

namespace three_stage_spawns_test {

using Log = std::vector<std::string>;

// A free function, so that the captureless fake actions below can fill a four-float vector through
// a pointer taken from their arguments, the way a guest callee fills an output parameter.
void put_floats_at(uint32_t at, float x, float y, float z, float w) {
  stf32(at, x);
  stf32(at + 4, y);
  stf32(at + 8, z);
  stf32(at + 12, w);
}

// These guest addresses lie at least 0x1000 bytes apart, more than the largest field offset used
// on the object (1512), so the fields of one block can't run into the next. Where a test needs a
// scene object for a link, an escort or a shot, it puts it 0x1000 after that object.
constexpr uint32_t kSelf = 0x500000;
constexpr uint32_t kVtable = 0x510000;
constexpr uint32_t kScene = 0x520000;
constexpr uint32_t kCharacterScene = 0x532000;
constexpr uint32_t kLink4 = 0x540000;
constexpr uint32_t kOwner = 0x533000;
constexpr uint32_t kCamera = 0x534000;

// Seeds just the fields and constants that the tests share; what a single test depends on, such as
// the mode, the animation or the camera, it writes itself.
class ThreeStageSpawnsTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    put_object(kSelf, kVtable);
    st32(kSelf + 4, kScene);
    st32(kSelf + 8, 0x1234);
    st32(guest_data::ActiveCharacterSceneObject, kCharacterScene);
    // Link 4 needs a scene object of its own, because the expected spawn height of 9 below comes
    // from its y of 10 and not from the object's point.
    st32(kSelf + 1332, kLink4);
    st32(kLink4 + 4, kLink4 + 0x1000);
    stf32(kLink4 + 0x1000 + 204, 10.0f);
    // The tested code loads its constants from guest memory, so they have to be seeded. Their
    // values all differ, which lets an expected result show which constant went into it.
    put_floats(guest_data::FloatZero, {0.0f});
    put_floats(guest_data::FloatOne, {1.0f});
    put_floats(guest_data::FloatHalf, {0.5f});
    put_floats(guest_data::NormaliseMinLength_2F03A0, {0.001f});
    put_floats(guest_data::Float_307ECC, {2.0f});
    put_floats(guest_data::Float_3176C0, {3.0f});
    put_floats(guest_data::Float_315098, {4.0f});
    put_floats(guest_data::Float_3090D0, {10.0f});
    // The current point. Four different components reveal a swapped or dropped one.
    put_floats(kSelf + 1452, {1.0f, 2.0f, 3.0f, 4.0f});
    // Slot 34 of the vtable takes one stack argument and leaves a value in ST0, which the caller
    // has to pop; the g_fpu_top checks below would catch a leftover.
    st32(kVtable + 4 * 34, 0x600000);
    fake(0x600000, "Slot34").pops(4).returns_st0(0.0);
  }
};

TEST_F(ThreeStageSpawnsTest, EscortIsCreatedOnceAndPlacedUnderThePoint) {
  constexpr uint32_t kEscort = 0x550000;
  st32(kEscort + 4, kEscort + 0x1000);
  // Starts at 1 so that the later check for 0 proves the byte was cleared along with the position
  // write.
  st8(kEscort + 0x1000 + 126, 1);
  auto& create = fake(guest_addr::CreateTypedObject, "Create").returns(kEscort);
  EXPECT_EQ(call_this(ThreeStageObject_PlaceEscortObject, kSelf), 0);
  const FakeCall& k = create.call(0);
  EXPECT_EQ(k.args[0], 0x01000145u);
  EXPECT_EQ(k.args[1], 0x040001F9u);
  EXPECT_EQ(k.arg_f32(2), 1.0f);
  // The height is 10 - 1 = 9, from link 4's scene object and FloatOne; x, z and w come from the
  // point, whose own y of 2 is not used.
  EXPECT_EQ(k.arg_f32(3), 9.0f);
  EXPECT_EQ(k.arg_f32(4), 3.0f);
  EXPECT_EQ(k.arg_f32(5), 4.0f);
  EXPECT_EQ(k.args[6], 0u);
  EXPECT_EQ(ld32(kSelf + 1512), kEscort);
  EXPECT_EQ(ldf32(kEscort + 0x1000 + 204), 9.0f);
  EXPECT_EQ(ldf32(kEscort + 0x1000 + 212), 4.0f);
  EXPECT_EQ(ld8(kEscort + 0x1000 + 126), 0u);
  // The escort pointer at 1512 is set now, so a second call has to move the existing escort to the
  // new x instead of creating another one.
  stf32(kSelf + 1452, 6.0f);
  EXPECT_EQ(call_this(ThreeStageObject_PlaceEscortObject, kSelf), 0);
  EXPECT_EQ(create.count(), 1u);
  EXPECT_EQ(ldf32(kEscort + 0x1000 + 200), 6.0f);
  // With the pointer cleared and the creation failing, the call must get by without an escort and
  // leave the field at 0.
  st32(kSelf + 1512, 0);
  fake(guest_addr::CreateTypedObject, "Create").returns(0);
  EXPECT_EQ(call_this(ThreeStageObject_PlaceEscortObject, kSelf), 0);
  EXPECT_EQ(ld32(kSelf + 1512), 0u);
}

TEST_F(ThreeStageSpawnsTest, MoveToTargetStaysInsideTheBound) {
  fake(guest_addr::ThreeStageObject_PlaceEscortObject, "Escort");
  // The fake moves x to 50, far from the starting 1, so it is plain afterwards whether the move
  // was kept or undone.
  auto& towards = fake(guest_addr::StepVectorTowards, "Towards").returns_st0(0.0).does([](GuestContext&, const FakeCall& k) {
    stf32(k.args[0], 50.0f);
  });
  // 0x100 has a nonzero EAX but AL = 0. Code that tested the whole register would take it for a
  // hit and undo the move.
  auto& bound = fake(guest_addr::PointListAsset_TestPosition, "Bound").pops(4).returns(0x100);
  stf32(kSelf + 1352, 0.2f);
  st32(kSelf + 1368, 0x560000);
  EXPECT_EQ(call_this(ThreeStageObject_StepMoveToTarget, kSelf), 0);
  EXPECT_EQ(call_log(), (Log{"Towards", "Bound", "Escort", "Slot34"}));
  EXPECT_EQ(towards.call(0).args[0], kSelf + 1452);
  EXPECT_EQ(towards.call(0).args[1], kSelf + 1436);
  // The step is the float at 1352 times the 3.0 seeded in Float_3176C0, about 0.6, rounded to a
  // float once when it is passed.
  EXPECT_EQ(towards.call(0).arg_f32(2), static_cast<float>(static_cast<double>(0.2f) * 3.0));
  EXPECT_EQ(bound.call(0).ecx, 0x560000u);
  EXPECT_EQ(ldf32(kSelf + 1452), 50.0f);  // AL = 0: the move stays
  EXPECT_EQ(ldf32(kScene + 200), 50.0f);
  // Now AL = 1, so the position from before the step has to come back. The point is reset to 1
  // first, since the earlier run left it at 50.
  fake(guest_addr::PointListAsset_TestPosition, "Bound").pops(4).returns(1);
  stf32(kSelf + 1452, 1.0f);
  EXPECT_EQ(call_this(ThreeStageObject_StepMoveToTarget, kSelf), 0);
  EXPECT_EQ(ldf32(kSelf + 1452), 1.0f);  // undone, the scene still written
  EXPECT_EQ(ldf32(kScene + 200), 1.0f);
  // Both runs received values in ST0 from the step and from slot 34; a top of 0 shows that they
  // were all popped.
  EXPECT_EQ(c.g_fpu_top, 0u);
}

TEST_F(ThreeStageSpawnsTest, AreaMarkerMarksTheRecordAndNotesTheArea) {
  constexpr uint32_t kHere = 0x550000, kFound = 0x551000, kFoundVtable = 0x552000, kDesc = 0x553000;
  // The value at 200 picks the record: index 3 gives the offset 300 checked below, so a record
  // takes 100 bytes.
  st32(kHere + 200, 3);
  st32(kFound + 200, 7);
  put_object(kFound, kFoundVtable);
  // The first virtual slot of the found object returns its type descriptor. The area index is
  // taken from the object only if the descriptor's first word matches TypeDescriptor2FBFB4.
  st32(kFoundVtable, 0x601000);
  fake(0x601000, "Descriptor").returns(kDesc);
  st32(kDesc, guest_data::TypeDescriptor2FBFB4);
  put_floats(guest_data::DefaultOrientation, {0.5f, 1.5f, 2.5f, 3.5f});
  fake(guest_addr::FindSmallObjectAtCharacter, "Here").returns(kHere);
  auto& mark = fake(guest_addr::SmallObjectRecord_SetWithGlobal, "Mark").pops(4);
  auto& find = fake(guest_addr::FindSmallObjectByKeys, "Find").pops(8).returns(kFound);
  auto& create = fake(guest_addr::CreateTypedObject, "Create").returns(0x554000);
  EXPECT_EQ(call_this(ThreeStageObject_SpawnAreaMarker, kSelf), 0);
  EXPECT_EQ(call_log(), (Log{"Here", "Mark", "Find", "Descriptor", "Create"}));
  EXPECT_EQ(mark.call(0).ecx, guest_data::SmallObjectRecords + 300);
  EXPECT_EQ(mark.call(0).args[0], 0x4A000001u);
  EXPECT_EQ(find.call(0).ecx, guest_data::SmallObjectRegistry);
  EXPECT_EQ(find.call(0).args[0], 0x010000ECu);
  EXPECT_EQ(find.call(0).args[1], 0u);
  EXPECT_EQ(ld32(guest_data::GameProgressAreaIndex), 7u);
  EXPECT_EQ(create.call(0).args[1], 0x0400010Fu);
  EXPECT_EQ(create.call(0).arg_f32(2), 0.5f);
  // The default orientation vector is passed twice, from argument 2 and again from argument 6,
  // hence 0.5 in both places.
  EXPECT_EQ(create.call(0).arg_f32(6), 0.5f);
  EXPECT_EQ(create.call(0).arg_f32(7), 1.5f);
  // Another class: the index stays; no small object at the character: no record marked.
  clear_calls();
  st32(kDesc, 0);
  // 99 differs from the 7 stored by the first run, so an unwanted write of the found object's
  // index would show.
  st32(guest_data::GameProgressAreaIndex, 99);
  fake(guest_addr::FindSmallObjectAtCharacter, "Here").returns(0);
  EXPECT_EQ(call_this(ThreeStageObject_SpawnAreaMarker, kSelf), 0);
  EXPECT_EQ(call_log(), (Log{"Here", "Find", "Descriptor", "Create"}));
  EXPECT_EQ(ld32(guest_data::GameProgressAreaIndex), 99u);
}

TEST_F(ThreeStageSpawnsTest, FactoryShotGetsItsEffectAndJoinsTheChain) {
  constexpr uint32_t kShot = 0x550000;
  st32(kShot + 4, kShot + 0x1000);
  st32(kShot + 8, 0x4321);
  put_floats(kScene + 200, {9.0f, 9.0f, 9.0f, 9.0f});
  // The attachment query answers through its second argument, a pointer to four floats, so the
  // fake has to write there.
  auto& query = fake(guest_addr::SceneObject_QueryAttachments, "Query").pops(16).does([](GuestContext&, const FakeCall& k) {
    put_floats_at(k.args[1], 1.0f, 2.0f, 3.0f, 4.0f);
  });
  // The factory gets the position by pointer. Its floats are copied while the call runs, as the
  // recorded argument holds just the address.
  std::vector<float> copy;
  auto& factory = fake(guest_addr::ObjectFactory_Create, "Factory").pops(20).does([&](GuestContext& g, const FakeCall& k) {
    for (uint32_t i = 0; i < 4; ++i) copy.push_back(ldf32(k.args[2] + 4 * i));
    g.g_eax = kShot;
  });
  fake(guest_addr::Random_Float, "Random").returns_st0(0.25);
  auto& create = fake(guest_addr::CreateTypedObject, "Create").returns(0x551000);
  auto& bind = fake(guest_addr::SpawnedObject_BindToObjectById, "Bind").pops(16).returns(1);
  auto& link = fake(guest_addr::ListNode_InsertAfterIfUnlinked, "Link").pops(4);
  // This animation selects the effect 0x04000273 and the tenfold speed; the second half of the
  // test uses another value to get the other branch.
  st32(kScene + 376, 0x090001D1);
  EXPECT_EQ(call_this(ThreeStageObject_SpawnFromFactory, kSelf, 1u), 4);
  EXPECT_EQ(call_log(), (Log{"Query", "Factory", "Random", "Create", "Bind", "Link"}));
  EXPECT_EQ(query.call(0).ecx, kScene);
  EXPECT_EQ(query.call(0).args[0], 0x10000035u);
  EXPECT_EQ(query.call(0).args[2], 0x20u);
  EXPECT_EQ(factory.call(0).ecx, guest_data::ObjectFactory);
  EXPECT_EQ(factory.call(0).args[0], 0x41000169u);
  EXPECT_EQ(factory.call(0).args[1], 0x41000001u);
  EXPECT_EQ(copy, (std::vector<float>{1.0f, 2.0f, 3.0f, 4.0f}));
  EXPECT_EQ(ldf32(kShot + 0x1000 + 232), 2.0f);
  EXPECT_EQ(ldf32(kShot + 0x1000 + 240), 2.0f);
  EXPECT_EQ(ld32(kShot + 0x1000 + 244), 0u);
  EXPECT_EQ(create.call(0).args[1], 0x04000273u);
  EXPECT_EQ(bind.call(0).ecx, 0x551000u);
  // The effect is bound by the id stored at offset 8 of the shot, not by the shot's address.
  EXPECT_EQ(bind.call(0).args[0], 0x4321u);
  EXPECT_EQ(bind.call(0).args[1], 0x1000002Eu);
  // With the seeded constants and a random value of 0.25 this is (0.5 + 4 × 0.25) × 10 = 15;
  // without the animation it stays at 1.5.
  EXPECT_EQ(ldf32(kShot + 1064), (0.5f + 4.0f * 0.25f) * 10.0f);
  EXPECT_EQ(ld32(kShot + 1072), kSelf);
  // Both list nodes sit at offset 884. The object's node is the receiver and the shot's node the
  // argument, so the shot is inserted after the object.
  EXPECT_EQ(link.call(0).ecx, kSelf + 884);
  EXPECT_EQ(link.call(0).args[0], kShot + 884);

  // Another animation: no scale, the small effect; without an answer the own position is used;
  // without a shot nothing more.
  clear_calls();
  // The factory fake appends to this vector, so the first run's floats must go before the next
  // comparison.
  copy.clear();
  fake(guest_addr::SceneObject_QueryAttachments, "Query").pops(16).returns(0);
  st32(kScene + 376, 0);
  EXPECT_EQ(call_this(ThreeStageObject_SpawnFromFactory, kSelf, 0u), 4);
  EXPECT_EQ(copy, (std::vector<float>{9.0f, 9.0f, 9.0f, 9.0f}));
  EXPECT_EQ(create.call(0).args[1], 0x04000272u);
  EXPECT_EQ(ldf32(kShot + 1064), 0.5f + 4.0f * 0.25f);
  clear_calls();
  // Random is still called when the factory fails, but the effect, the binding and the linking are
  // left out.
  fake(guest_addr::ObjectFactory_Create, "Factory").pops(20).returns(0);
  EXPECT_EQ(call_this(ThreeStageObject_SpawnFromFactory, kSelf, 0u), 4);
  EXPECT_EQ(call_log(), (Log{"Query", "Factory", "Random"}));
  EXPECT_EQ(c.g_fpu_top, 0u);
}

TEST_F(ThreeStageSpawnsTest, MessagesPickTheirActionThroughTheTables) {
  // Builds the two-level switch by hand: a byte table maps the message to one of five cases, and
  // the jump table maps the case to a distinct target inside the function.
  for (uint32_t i = 0; i < 5; ++i) {
    st32(guest_data::ThreeStageObject_OnMessage_JumpTable + 4 * i, guest_addr::ThreeStageObject_OnMessage + 0x10 * (i + 1));
  }
  // The byte table covers 0x4B messages, 0x16000004 to 0x1600004E. All entries get the default
  // case 4 first, then the little-endian word below sets the first four bytes to 0, 1, 2 and 3.
  for (uint32_t i = 0; i <= 0x4A; ++i) st8(guest_data::ThreeStageObject_OnMessage_CaseIndex + i, 4);
  put_words(guest_data::ThreeStageObject_OnMessage_CaseIndex, {0x03020100});
  auto& base = fake(guest_addr::EventObjectBase_OnMessage, "Base").pops(8).returns(0x66);
  fake(guest_addr::SceneObject_QueryAttachments, "Query").pops(16).does([](GuestContext&, const FakeCall& k) {
    put_floats_at(k.args[1], 1.0f, 2.0f, 3.0f, 4.0f);
  });
  auto& create = fake(guest_addr::CreateTypedObject, "Create").returns(0);
  // A failing factory ends the spawn right after the random call, which keeps the expected logs
  // short.
  fake(guest_addr::ObjectFactory_Create, "Factory").pops(20).returns(0);
  fake(guest_addr::Random_Float, "Random").returns_st0(0.0);
  constexpr uint32_t kMessage = 0x560000;
  struct Case { uint32_t id; Log log; uint8_t pending; };
  // The last three rows test the range limits: 0x1600004E is the table's last entry, while
  // 0x16000003 and 0x1600004F lie just outside it. In all rows the base handler runs last and its
  // result 0x66 is returned.
  const Case cases[] = {
      {0x16000004, {"Base"}, 1},
      {0x16000005, {"Query", "Factory", "Random", "Base"}, 0},
      {0x16000006, {"Query", "Factory", "Random", "Base"}, 0},
      {0x16000007, {"Query", "Create", "Base"}, 0},
      {0x16000008, {"Base"}, 0},
      {0x1600004E, {"Base"}, 0},
      {0x16000003, {"Base"}, 0},
      {0x1600004F, {"Base"}, 0},
  };
  for (const Case& k : cases) {
    clear_calls();
    st8(kSelf + 1304, 0);
    st32(kMessage + 12, k.id);
    EXPECT_EQ(call_this(ThreeStageObject_OnMessage, kSelf, kMessage, 0x77u), 8);
    EXPECT_EQ(call_log(), k.log) << std::hex << k.id;
    EXPECT_EQ(c.g_eax, 0x66u);
    EXPECT_EQ(ld8(kSelf + 1304), k.pending);
    EXPECT_EQ(base.call(0).args[0], kMessage);
    EXPECT_EQ(base.call(0).args[1], 0x77u);
  }
  // The fourth message again, now for the created object's position: the query's x, z and w, but
  // the height 9 from link 4 in place of the query's 2.
  st32(kMessage + 12, 0x16000007);
  EXPECT_EQ(call_this(ThreeStageObject_OnMessage, kSelf, kMessage, 0u), 8);
  const FakeCall& d = create.calls().back();
  EXPECT_EQ(d.args[1], 0x0400007Du);
  EXPECT_EQ(d.arg_f32(2), 1.0f);
  EXPECT_EQ(d.arg_f32(3), 9.0f);
  EXPECT_EQ(d.arg_f32(4), 3.0f);
  EXPECT_EQ(d.arg_f32(5), 4.0f);
}

TEST_F(ThreeStageSpawnsTest, FactoryShotSpeedAtSinglePrecision) {
  // (0.5 + K × r) × 10 with every step rounded to a float, as at the title's control word 0x007F
  // (with 53-bit steps the stored speed would be 0x41E9A8F5). Expected bits from exact fractions,
  // each step rounded to 24 bits.
  constexpr uint32_t kShot = 0x550000;
  st32(kShot + 4, kShot + 0x1000);
  fake(guest_addr::SceneObject_QueryAttachments, "Query").pops(16).returns(0);
  fake(guest_addr::ObjectFactory_Create, "Factory").pops(20).returns(kShot);
  fake(guest_addr::Random_Float, "Random").returns_st0(0x1.1ce794bb05232p-1);
  fake(guest_addr::CreateTypedObject, "Create").returns(0);
  fake(guest_addr::ListNode_InsertAfterIfUnlinked, "Link").pops(4);
  put_floats(guest_data::Float_315098, {0x1.166b82p+2f});
  st32(kScene + 376, 0x090001D1);
  // The precision bits of this x87 control word are 0, which selects 24-bit results. The expected
  // speed of about 29.2 lies one unit in the last place below the 53-bit one.
  c.g_fpu_cw = 0x007F;
  EXPECT_EQ(call_this(ThreeStageObject_SpawnFromFactory, kSelf, 1u), 4);
  EXPECT_EQ(ld32(kShot + 1064), 0x41E9A8F4u);
}

TEST_F(ThreeStageSpawnsTest, CameraFocusKeepsTheDirectionOnTheX87Stack) {
  // out = aim + K × (aim - character) / |aim - character| in x and z, every step kept; out is
  // stored. Expected bits from exact fractions, each step rounded to 53 or 24 bits, the stores to
  // floats.
  st32(guest_data::CameraOwnerPtr, kOwner);
  st32(kOwner + 1208, kCamera);
  // The focus is written only for camera type 13, reached from the owner's pointer at 1208. Mode 9
  // with the top bit set at 1308 then selects the aim branch.
  st32(kCamera + 988, 13);
  st32(kSelf + 1292, 9);
  st32(kSelf + 1308, 0x80000000);
  put_floats(guest_data::Float_307ECC, {0x1.5cc9c8p+0f});
  // In x the result is about 0.4653 - 0.4791 = -0.0138. This near cancellation magnifies rounding:
  // the two precisions differ by 5 units in the last place in x but by 1 in z.
  put_floats(kSelf + 1484, {0x1.dc7aa2p-2f, 40.0f, -0x1.ed4966p+1f, 1.0f});
  put_floats(kCharacterScene + 200, {0x1.be274p+0f, -100.0f, -0x1.cf9516p-2f, 0.0f});
  for (auto [cw, x, z] : {std::tuple<uint16_t, uint32_t, uint32_t>{0x037F, 0xBC61683B, 0xC0A422D7},
                          {0x007F, 0xBC616840, 0xC0A422D6}}) {
    c.g_fpu_cw = cw;
    EXPECT_EQ(call_this(ThreeStageObject_UpdateCameraFocus, kSelf), 0);
    EXPECT_EQ(ld32(kCamera + 996), x) << std::hex << cw;
    EXPECT_EQ(ld32(kCamera + 1004), z) << std::hex << cw;
  }
}

TEST_F(ThreeStageSpawnsTest, CameraFocusFollowsTheObjectOrLooksPastTheAim) {
  st32(guest_data::CameraOwnerPtr, kOwner);
  st32(kOwner + 1208, kCamera);
  st32(kCamera + 988, 13);
  put_floats(kScene + 200, {1.0f, 2.0f, 3.0f, 4.0f});
  put_words(kSelf + 1292, {0});
  EXPECT_EQ(call_this(ThreeStageObject_UpdateCameraFocus, kSelf), 0);
  EXPECT_EQ(floats_at(kCamera + 996, 4), (std::vector<float>{1.0f, 2.0f, 3.0f, 4.0f}));
  // Mode 9 without targets: the model position.
  fake(guest_addr::Object_GetModelPosition, "Model").pops(4).does([](GuestContext& g, const FakeCall& k) {
    put_floats_at(k.args[0], 5.0f, 6.0f, 7.0f, 8.0f);
    g.g_eax = k.args[0];
  });
  st32(kSelf + 1292, 9);
  st32(kSelf + 1308, 0);
  EXPECT_EQ(call_this(ThreeStageObject_UpdateCameraFocus, kSelf), 0);
  EXPECT_EQ(floats_at(kCamera + 996, 4), (std::vector<float>{5.0f, 6.0f, 7.0f, 8.0f}));
  // Mode 9 with targets: 2 beyond the aim, away from the character, at the aim's height.
  st32(kSelf + 1308, 0x80000000);
  // The difference on the ground is (3, 4) with length 5, so the direction is (0.6, 0.8) and the
  // focus (4.2, 40, 5.6). The character's y of -100 must not change that length.
  put_floats(kSelf + 1484, {3.0f, 40.0f, 4.0f, 1.0f});
  put_floats(kCharacterScene + 200, {0.0f, -100.0f, 0.0f, 0.0f});
  EXPECT_EQ(call_this(ThreeStageObject_UpdateCameraFocus, kSelf), 0);
  EXPECT_EQ(floats_at(kCamera + 996, 4), (std::vector<float>{3.0f + 2.0f * 0.6f, 40.0f, 4.0f + 2.0f * 0.8f, 1.0f}));
  // The aim straight above the character: unscaled.
  put_floats(kCharacterScene + 200, {3.0f, 0.0f, 4.0f, 0.0f});
  EXPECT_EQ(call_this(ThreeStageObject_UpdateCameraFocus, kSelf), 0);
  EXPECT_EQ(floats_at(kCamera + 996, 4), (std::vector<float>{3.0f, 40.0f, 4.0f, 1.0f}));
  // Another camera type, no camera, no owner: nothing written.
  put_floats(kCamera + 996, {0.0f, 0.0f, 0.0f, 0.0f});
  // The three conditions are broken one after another, and the single comparison at the end covers
  // all three calls.
  st32(kCamera + 988, 1);
  EXPECT_EQ(call_this(ThreeStageObject_UpdateCameraFocus, kSelf), 0);
  st32(kOwner + 1208, 0);
  EXPECT_EQ(call_this(ThreeStageObject_UpdateCameraFocus, kSelf), 0);
  st32(guest_data::CameraOwnerPtr, 0);
  EXPECT_EQ(call_this(ThreeStageObject_UpdateCameraFocus, kSelf), 0);
  EXPECT_EQ(floats_at(kCamera + 996, 4), (std::vector<float>{0.0f, 0.0f, 0.0f, 0.0f}));
}

}  // namespace three_stage_spawns_test
