/*
 * Runs each mode function on objects laid out by hand in guest memory, then checks the words
 * written and the calls made. The fixture supplies a self object, an active character, a camera
 * chain, a HUD and the float constants, and each test replaces the engine calls it expects with
 * recording fakes. The call log holds the fakes' names in call order, so many tests check sequence
 * as well as arguments. Fields are addressed by plain numeric offsets, so a changed layout
 * constant shows up as a failure.
 */
#include <string>
#include <tuple>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_camera_modes.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_message_objects.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_screen_objects_1.h"
#include "title/symbols/game_state_object.h"

namespace three_stage_modes_test {

using Log = std::vector<std::string>;

// Blocks start at least 0x1000 bytes apart, while the largest field offset used here is 1532, so a
// write to one object cannot land in the next.
constexpr uint32_t kSelf = 0x500000;
constexpr uint32_t kVtable = 0x510000;
constexpr uint32_t kScene = 0x520000;
constexpr uint32_t kCharacter = 0x530000;
constexpr uint32_t kCharacterVtable = 0x531000;
constexpr uint32_t kCharacterScene = 0x532000;
constexpr uint32_t kOwner = 0x533000;
constexpr uint32_t kCamera = 0x534000;
constexpr uint32_t kHud = 0x535000;
// Addresses that stand for the code of virtual functions. SetUp puts them at slots 118 and 126 of
// the two vtables, and a test that expects such a call registers a fake there.
constexpr uint32_t kSlot118 = 0x600000;
constexpr uint32_t kCharSlot126 = 0x601000;

class ThreeStageModesTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    put_object(kSelf, kVtable);
    st32(kSelf + 4, kScene);
    // Self has serial ID 0x1234 and the character 0x777. Being different, they show which of the
    // two a spawned object was bound to.
    st32(kSelf + 8, 0x1234);
    st32(guest_data::ActiveCharacter, kCharacter);
    st32(guest_data::ActiveCharacterSceneObject, kCharacterScene);
    put_object(kCharacter, kCharacterVtable);
    st32(kCharacter + 8, 0x777);
    st32(guest_data::CameraOwnerPtr, kOwner);
    st32(kOwner + 1208, kCamera);
    // Type 1 is not the focus type 13, so by default a mode that asks for the focus camera creates
    // one.
    st32(kCamera + 988, 1);
    st32(guest_data::GameStateInGameScreen, kHud);
    st32(kVtable + 4 * 118, kSlot118);
    st32(kCharacterVtable + 4 * 126, kCharSlot126);
    // The constants are read from guest memory at run time, so they must be filled in here. Simple
    // values such as a scale of 20 and a meter step of 0.25 keep the expected results exact.
    put_floats(guest_data::FloatZero, {0.0f});
    put_floats(guest_data::FloatOne, {1.0f});
    put_floats(guest_data::NormaliseMinLength_2F03A0, {0.001f});
    put_floats(guest_data::Float_3176BC, {20.0f});
    put_floats(guest_data::Float_31748C, {0.25f});
  }
  // The pops value is the number of argument bytes the callee removes from the guest stack, here
  // one 4-byte argument. Fakes of cdecl functions such as CreateTypedObject have none, because
  // there the caller cleans up.
  FakeGuestFunction& anim() { return fake(guest_addr::GameObject_RequestAnimation, "Anim").pops(4); }
  FakeGuestFunction& random(uint32_t r) { return fake(guest_addr::Random_Int, "Random").returns(r); }
};

TEST_F(ThreeStageModesTest, Mode0IdleLengthShrinksWithTheStage) {
  auto& a = anim();
  struct Case { uint32_t stage; uint32_t r; uint32_t want; bool draws; };
  // The draws sit at the edges of the range: at stage 0, 224 gives the longest wait of 299 and 225
  // wraps round to 75. At stage 1, 1000 % 150 is 100, so the length is 150. Stage 3 has a range of
  // 0 and must not draw. Stage 5 pins the unsigned wrap: the base is -50 as a 32-bit word and the
  // range is huge, so the 7 is added whole.
  const Case cases[] = {
      {0, 224, 75 + 224, true}, {0, 225, 75, true}, {1, 1000, 50 + 1000 % 150, true},
      {2, 74, 99, true},        {3, 5, 0, false},   {5, 7, 0xFFFFFFCEu + 7, true},
  };
  for (const Case& k : cases) {
    clear_calls();
    auto& r = random(k.r);
    st32(kSelf + 1344, k.stage);
    // Nonzero values are put in first, so the zeros expected below can only come from the
    // function.
    put_words(kSelf + 1360, {9, 9});
    st32(kSelf + 1308, 0xE0000000);
    EXPECT_EQ(call_this(ThreeStageObject_EnterMode0, kSelf), 0);
    EXPECT_EQ(ld32(kSelf + 1360), k.want) << k.stage;
    EXPECT_EQ(ld32(kSelf + 1364), 0u);
    EXPECT_EQ(ld32(kSelf + 1308), 0u);
    EXPECT_EQ(r.count(), k.draws ? 1u : 0u);
    if (k.draws) {
      EXPECT_EQ(r.call(0).ecx, guest_data::GameRandomSeed);
    }
    EXPECT_EQ(a.calls().back().args[0], 0x09000083u);
  }
}

TEST_F(ThreeStageModesTest, FocusCameraIsCreatedBeforeMode0AndAfterMode10) {
  anim();
  random(0);
  auto& cam = fake(guest_addr::CameraCreateByType, "Camera");
  EXPECT_EQ(call_this(ThreeStageObject_EnterMode0, kSelf), 0);
  // The log fixes the whole order for mode 0: camera, then animation, then the draw for the idle
  // length. Mode 10 below asks for the animation first.
  EXPECT_EQ(call_log(), (Log{"Camera", "Anim", "Random"}));
  EXPECT_EQ(cam.call(0).args[0], 13u);
  EXPECT_EQ(cam.call(0).args[1], 2u);
  EXPECT_EQ(cam.call(0).args[2], kCharacterScene);
  EXPECT_EQ(cam.call(0).args[3], 0u);
  EXPECT_EQ(cam.call(0).args[4], 0u);
  clear_calls();
  EXPECT_EQ(call_this(ThreeStageObject_EnterMode10, kSelf), 0);
  EXPECT_EQ(call_log(), (Log{"Anim", "Camera"}));
  // Already type 13, no camera, or no owner: nothing created.
  for (int i = 0; i < 3; ++i) {
    clear_calls();
    // The changes add up over the three rounds: first the camera becomes type 13, then the owner
    // loses its current camera, then the owner itself is gone. Each round reaches an earlier exit
    // of the camera helper.
    st32(kCamera + 988, 13);
    if (i >= 1) st32(kOwner + 1208, 0);
    if (i == 2) st32(guest_data::CameraOwnerPtr, 0);
    EXPECT_EQ(call_this(ThreeStageObject_EnterMode10, kSelf), 0);
    EXPECT_EQ(call_log(), (Log{"Anim"}));
  }
}

TEST_F(ThreeStageModesTest, Mode1ChoosesTheAnimationByTheFirstDraw) {
  auto& a = anim();
  struct Case { uint32_t stage; uint32_t first; uint32_t second; uint32_t animation; uint32_t length; };
  // The first draw picks the animation by its remainder by 3: 9 and 3 give 0 and so 0x090001D1,
  // while 10 and 7 give 1 and so 0x090001CD. The second draw tests the edges of the length: at
  // stage 0, 234 is kept for 374 and 235 wraps to 140, and at stage 2, 55 wraps to 70 and 56 gives
  // 71.
  const Case cases[] = {
      {0, 9, 234, 0x090001D1, 140 + 234}, {0, 10, 235, 0x090001CD, 140},
      {1, 7, 144, 0x090001CD, 105 + 144}, {2, 3, 55, 0x090001D1, 70}, {2, 3, 56, 0x090001D1, 71},
  };
  for (const Case& k : cases) {
    clear_calls();
    uint32_t n = 0;
    // One fake answers both draws, counting its calls to tell them apart. The counter is declared
    // inside the loop, so each case starts again with its first value.
    fake(guest_addr::Random_Int, "Random").does([&](GuestContext& g, const FakeCall&) {
      g.g_eax = n++ == 0 ? k.first : k.second;
    });
    st32(kSelf + 1344, k.stage);
    st32(kSelf + 1364, 5);
    EXPECT_EQ(call_this(ThreeStageObject_EnterMode1, kSelf), 0);
    EXPECT_EQ(call_log(), (Log{"Random", "Anim", "Random"}));
    EXPECT_EQ(a.calls().back().args[0], k.animation);
    EXPECT_EQ(ld32(kSelf + 1360), k.length);
    EXPECT_EQ(ld32(kSelf + 1364), 0u);
  }
}

TEST_F(ThreeStageModesTest, Mode3AdvancesTheStageAndStartsTheStageChange) {
  constexpr uint32_t kStrike = 0x540000, kEscort = 0x541000;
  fake(guest_addr::ThreeStageObject_ResolveLinks, "Resolve");
  fake(guest_addr::ThreeStageObject_LoadStageRefs, "Load");
  auto& seq = fake(kSlot118, "Sequence").pops(16);
  auto& enter = fake(kCharSlot126, "Enter").pops(4);
  auto& hud = fake(guest_addr::ScreenObject_SetByte585Word616, "Hud").pops(8);
  st32(kSelf + 1508, kStrike);
  st32(kSelf + 1512, kEscort);
  st32(kEscort + 552, 1);
  // Starts at stage 0 with two hits, so one run shows both the stage going up to 1 and the hits
  // going back to 0.
  put_words(kSelf + 1344, {0, 2});
  st32(kSelf + 1300, 0);
  // The middle slot is empty on purpose: the loop has to pass over it and still reach the third
  // object.
  put_words(kSelf + 1524, {0x542000, 0, 0x543000});
  st32(0x542000 + 952, 1);
  EXPECT_EQ(call_this(ThreeStageObject_EnterMode3, kSelf), 0);
  // The escort's release and the field writes do not appear in the log, as they are plain memory
  // writes. They are checked one by one below.
  EXPECT_EQ(call_log(), (Log{"Resolve", "Load", "Sequence", "Enter", "Hud"}));
  EXPECT_EQ(ld32(kSelf + 1344), 1u);
  EXPECT_EQ(ld32(kSelf + 1348), 0u);
  EXPECT_EQ(ld32(kStrike + 1216), 1u);
  EXPECT_EQ(ld32(kSelf + 1336), 0x3DCCCCCDu);
  EXPECT_EQ(ld32(kSelf + 1356), 100u);
  EXPECT_EQ(ld32(kSelf + 1428), 0u);
  // The old flag value 1 must survive next to the release bit 0x20, which gives 0x21. The spawned
  // objects are checked the same way with 0x20000.
  EXPECT_EQ(ld32(kEscort + 552), 0x21u);
  EXPECT_EQ(ld32(kSelf + 1512), 0u);
  EXPECT_EQ(ld32(kSelf + 1300), 2u);
  EXPECT_EQ(seq.call(0).ecx, kSelf);
  EXPECT_EQ((std::vector<uint32_t>(seq.call(0).args, seq.call(0).args + 4)),
            (std::vector<uint32_t>{0x0100010E, 0x04000195, 1, 1}));
  EXPECT_EQ(enter.call(0).ecx, kCharacter);
  EXPECT_EQ(enter.call(0).args[0], 1u);
  EXPECT_EQ(hud.call(0).ecx, kHud);
  EXPECT_EQ(hud.call(0).args[0], 0u);
  EXPECT_EQ(hud.call(0).args[1], 0u);
  EXPECT_EQ(ld32(0x542000 + 952), 0x20001u);
  EXPECT_EQ(ld32(0x543000 + 952), 0x20000u);
  EXPECT_EQ(ld32(kSelf + 1524), 0x542000u);  // the pointers stay

  // The second stage change asks for the second sequence; a phase already 2 starts nothing.
  clear_calls();
  // The first run left the phase at 2, so it is put back to 0 to allow another change. The stage
  // then goes from 1 to 2, which selects the other sequence.
  st32(kSelf + 1300, 0);
  EXPECT_EQ(call_this(ThreeStageObject_EnterMode3, kSelf), 0);
  EXPECT_EQ(seq.calls().back().args[1], 0x04000196u);
  clear_calls();
  // The phase is still 2 from the run before. The links and stage data are refreshed and the stage
  // rises to 3, but no sequence, character or HUD call follows.
  EXPECT_EQ(call_this(ThreeStageObject_EnterMode3, kSelf), 0);
  EXPECT_EQ(call_log(), (Log{"Resolve", "Load"}));
  EXPECT_EQ(ld32(kSelf + 1344), 3u);
}

TEST_F(ThreeStageModesTest, Mode5HandsOverToTheStageObjectOfTheColumn) {
  auto& a = anim();
  constexpr uint32_t kTarget = 0x540000, kTargetVtable = 0x541000;
  put_object(kTarget, kTargetVtable);
  st32(kTargetVtable + 4 * 121, 0x602000);
  auto& hand = fake(0x602000, "HandOver").returns(55);
  struct Case { uint32_t hits, stage; int32_t column; bool entry; uint32_t animation; bool hands; };
  // The first three cases separate the two conditions for the last animation: 3 hits at stage 2
  // use it, while 3 hits at stage 1 or 2 hits at stage 2 do not. The others must hand over
  // nothing: no column reached, an empty table entry, and a stage past the last row.
  const Case cases[] = {
      {3, 2, 1, true, 0x090001E0, true},  {3, 1, 1, true, 0x090001C3, true}, {2, 2, 2, true, 0x090001C3, true},
      {0, 0, -1, true, 0x090001C3, false}, {0, 0, 0, false, 0x090001C3, false},
      {3, 5, 0, true, 0x090001C3, false},  // no row after the ending
  };
  for (const Case& k : cases) {
    hand.clear();
    // Clears all nine entries, three rows of three, so a target from the case before cannot be
    // picked up by mistake.
    for (uint32_t i = 0; i < 9; ++i) st32(kSelf + 1388 + 4 * i, 0);
    // The entry address follows the same row and column sum as the code: stage 2 and column 1 give
    // 1388 + 24 + 4 = 1416. The guards keep the test itself from writing outside the table.
    if (k.entry && k.column >= 0 && k.stage <= 2) st32(kSelf + 1388 + 12 * k.stage + 4 * k.column, kTarget);
    put_words(kSelf + 1344, {k.stage, k.hits});
    st32(kSelf + 1424, static_cast<uint32_t>(k.column));
    st32(kSelf + 1356, 0);
    c.g_eax = 0;
    EXPECT_EQ(call_this(ThreeStageObject_EnterMode5, kSelf), 0);
    EXPECT_EQ(ld32(kSelf + 1356), 100u);
    EXPECT_EQ(a.calls().back().args[0], k.animation);
    EXPECT_EQ(hand.count(), k.hands ? 1u : 0u);
    if (k.hands) {
      EXPECT_EQ(hand.call(0).ecx, kTarget);
      EXPECT_EQ(hand.call(0).ret, kTestReturn);  // a jump: it returns to our caller
    }
  }
}

TEST_F(ThreeStageModesTest, Mode6AndMode8AndMode9) {
  auto& a = anim();
  fake(guest_addr::ThreeStageObject_ResolveLinks, "Resolve");
  EXPECT_EQ(call_this(ThreeStageObject_EnterMode6, kSelf), 0);
  EXPECT_EQ(call_log(), (Log{"Resolve", "Anim"}));
  EXPECT_EQ(a.calls().back().args[0], 0x090001C1u);
  EXPECT_EQ(ld32(kSelf + 1356), 100u);
  st32(kSelf + 1520, 0x0900020D);
  EXPECT_EQ(call_this(ThreeStageObject_EnterMode8, kSelf), 0);
  EXPECT_EQ(a.calls().back().args[0], 0x0900020Du);
  constexpr uint32_t kEscort = 0x541000;
  // The second round has no escort. The flag word at the old address must then stay 0x100, which
  // shows that nothing is written through an empty pointer.
  for (uint32_t escort : {kEscort, 0u}) {
    st32(kSelf + 1512, escort);
    st32(kEscort + 552, 0x100);
    put_words(kSelf + 1428, {33});
    st32(kSelf + 1308, 0x80000000);
    EXPECT_EQ(call_this(ThreeStageObject_EnterMode9, kSelf), 0);
    EXPECT_EQ(a.calls().back().args[0], 0x090001C4u);
    EXPECT_EQ(ld32(kSelf + 1428), 0u);
    EXPECT_EQ(ld32(kSelf + 1308), 0u);
    EXPECT_EQ(ld32(kSelf + 1512), 0u);
    EXPECT_EQ(ld32(kEscort + 552), escort ? 0x120u : 0x100u);
  }
}

TEST_F(ThreeStageModesTest, Mode7MakesSureTheCompanionExists) {
  auto& a = anim();
  constexpr uint32_t kNew = 0x540000;
  put_floats(kScene + 200, {1.0f, 2.0f, 3.0f, 4.0f});
  st32(kNew + 8, 0x999);
  struct Case { uint32_t found; uint32_t created; uint8_t bound; uint32_t id_after; uint32_t new_flags; Log log; };
  // The four cases are companion found, creation failed, created and bound, and created but not
  // bound. Only the third stores a new ID, and only the last sets the release bit on the new
  // object.
  const Case cases[] = {
      {0x545000, 0, 0, 0x55, 0, {"Anim", "Find"}},
      {0, 0, 0, 0x55, 0, {"Anim", "Find", "Create"}},
      {0, kNew, 1, 0x999, 0, {"Anim", "Find", "Create", "Bind"}},
      {0, kNew, 0, 0x55, 0x20, {"Anim", "Find", "Create", "Bind"}},
  };
  for (const Case& k : cases) {
    clear_calls();
    auto& find = fake(guest_addr::AssetManager_FindObjectById, "Find").pops(8).returns(k.found);
    uint32_t scale_word = 0;
    auto& create = fake(guest_addr::CreateTypedObject, "Create").does([&](GuestContext& g, const FakeCall& m) {
      // The word is read while the call is running, when the arguments are still on the guest
      // stack. Skipping the 4-byte return address and eleven words of 4 bytes, 44 in all, reaches
      // the twelfth argument.
      scale_word = ld32(m.esp + 4 + 44);
      g.g_eax = k.created;
    });
    auto& bind = fake(guest_addr::SpawnedObject_BindToObjectById, "Bind").pops(16).returns(k.bound);
    st32(kSelf + 1516, 0x55);
    st32(kSelf + 1520, 0);
    st32(kNew + 552, 0);
    EXPECT_EQ(call_this(ThreeStageObject_EnterMode7, kSelf), 0);
    EXPECT_EQ(call_log(), k.log);
    EXPECT_EQ(a.call(0).args[0], 0x09000027u);
    EXPECT_EQ(find.call(0).ecx, guest_data::AssetManager);
    EXPECT_EQ(find.call(0).args[0], 0x55u);
    EXPECT_EQ(find.call(0).args[1], 0u);
    EXPECT_EQ(ld32(kSelf + 1516), k.id_after);
    // This holds in all four cases, so mode 8 has its animation whatever became of the companion.
    EXPECT_EQ(ld32(kSelf + 1520), 0x090001C2u);
    EXPECT_EQ(ld32(kNew + 552), k.new_flags);
    if (create.count() != 0) {
      const FakeCall& m = create.call(0);
      EXPECT_EQ(m.args[0], 0x01000145u);
      EXPECT_EQ(m.args[1], 0x04000183u);
      EXPECT_EQ(m.arg_f32(2), 1.0f);
      EXPECT_EQ(m.arg_f32(5), 4.0f);
      EXPECT_EQ(m.args[6], 0u);
      EXPECT_EQ(m.args[7], 0u);
      EXPECT_EQ(scale_word, 0x3F800000u);  // the twelfth word: scale 1.0
    }
    if (bind.count() != 0) {
      EXPECT_EQ(bind.call(0).ecx, kNew);
      // The host is self's own serial ID. In the test of mode 4 the same binding names the
      // character instead.
      EXPECT_EQ((std::vector<uint32_t>(bind.call(0).args, bind.call(0).args + 4)),
                (std::vector<uint32_t>{0x1234, 0x10000006, 0, 0}));
    }
    a.clear();
  }
}

TEST_F(ThreeStageModesTest, Mode11AndLeavingMode7) {
  auto& a = anim();
  struct Case { uint32_t flags; uint32_t r; uint32_t animation; };
  // With a nonzero flag result the draw plays no part. With 0, an even draw of 4 and an odd draw
  // of 5 must give different animations.
  for (const Case& k : {Case{1, 0, 0x09000202}, Case{0, 4, 0x09000107}, Case{0, 5, 0x090001D8}}) {
    auto& test = fake(guest_addr::Character_TestFlags, "Test").pops(4).returns(k.flags);
    random(k.r);
    EXPECT_EQ(call_this(ThreeStageObject_EnterMode11, kSelf), 0);
    EXPECT_EQ(test.call(0).ecx, kCharacter);
    EXPECT_EQ(test.call(0).args[0], 3u);
    EXPECT_EQ(a.calls().back().args[0], k.animation);
  }
  constexpr uint32_t kCompanion = 0x540000;
  // The stored ID is cleared whether or not the lookup finds the companion. The release bit is set
  // only on an object that was found, so in the second round the flags stay 1.
  for (uint32_t found : {kCompanion, 0u}) {
    clear_calls();
    auto& find = fake(guest_addr::AssetManager_FindObjectById, "Find").pops(8).returns(found);
    st32(kCompanion + 552, 1);
    st32(kSelf + 1516, 0x55);
    EXPECT_EQ(call_this(ThreeStageObject_LeaveMode7, kSelf), 0);
    EXPECT_EQ(find.call(0).args[0], 0x55u);
    EXPECT_EQ(ld32(kSelf + 1516), 0u);
    EXPECT_EQ(ld32(kCompanion + 552), found ? 0x21u : 1u);
  }
  clear_calls();
  // The ID is 0 after the loop, so leaving again must not even look for a companion.
  EXPECT_EQ(call_this(ThreeStageObject_LeaveMode7, kSelf), 0);
  EXPECT_TRUE(call_log().empty());
}

TEST_F(ThreeStageModesTest, Mode4TakesAHitAndHeadsForANewPoint) {
  auto& a = anim();
  auto& create = fake(guest_addr::CreateTypedObject, "Create").returns(0x540000);
  auto& bind = fake(guest_addr::SpawnedObject_BindToObjectById, "Bind").pops(16).returns(1);
  auto& enter = fake(kCharSlot126, "Enter").pops(4);
  // The centre and the point differ in height and w as well (5 and 7, 2 and 9). The target must
  // take both from the centre, which shows that only x and z are scaled.
  put_floats(kSelf + 1436, {0.0f, 5.0f, 0.0f, 2.0f});
  put_floats(kSelf + 1452, {10.0f, 7.0f, 0.0f, 9.0f});
  stf32(kSelf + 1036, 1.0f);
  put_words(kSelf + 1344, {0, 0});
  st32(kSelf + 1424, 1);
  // Clears the four bytes from 1384 on. Column 1 must then set the byte at 1385 and leave its
  // neighbour at 1384 alone.
  put_words(kSelf + 1384, {0});
  EXPECT_EQ(call_this(ThreeStageObject_EnterMode4, kSelf), 0);
  EXPECT_EQ(call_log(), (Log{"Anim", "Create", "Bind"}));
  EXPECT_EQ(a.call(0).args[0], 0x09000028u);
  EXPECT_EQ(ldf32(kSelf + 1036), 0.75f);
  EXPECT_EQ(ldf32(kHud + 588), 0.75f);
  EXPECT_EQ(ld32(kSelf + 1348), 1u);
  EXPECT_EQ(ld8(kSelf + 1385), 1u);
  EXPECT_EQ(ld8(kSelf + 1384), 0u);
  // 10 units out along x: 1/10 x 20 = 20 units from the centre, at the centre's height.
  EXPECT_EQ(ldf32(kSelf + 1468), 20.0f);
  EXPECT_EQ(ldf32(kSelf + 1472), 5.0f);
  EXPECT_EQ(ldf32(kSelf + 1476), 0.0f);
  EXPECT_EQ(ldf32(kSelf + 1480), 2.0f);
  EXPECT_EQ(create.call(0).args[1], 0x04000274u);
  EXPECT_EQ(bind.call(0).args[0], 0x777u);
  EXPECT_EQ(bind.call(0).args[1], 0x10000006u);
  EXPECT_EQ(enter.count(), 0u);

  // At the centre: no scaling, the new point is the centre; no column marks nothing; the third
  // hit tells the character; a failed spawn binds nothing.
  clear_calls();
  fake(guest_addr::CreateTypedObject, "Create").returns(0);
  put_floats(kSelf + 1452, {0.0f, 1.0f, 0.0f, 0.0f});
  // Starting from two hits makes this the third, so the call to the character is expected now,
  // although the first run had none.
  st32(kSelf + 1348, 2);
  st32(kSelf + 1424, 0xFFFFFFFF);
  // With column -1 the marked byte would be at 1383, the last byte of this word. The pattern must
  // therefore come through unchanged.
  put_words(kSelf + 1380, {0x11223344});
  EXPECT_EQ(call_this(ThreeStageObject_EnterMode4, kSelf), 0);
  EXPECT_EQ(call_log(), (Log{"Anim", "Create", "Enter"}));
  EXPECT_EQ(ld32(kSelf + 1380), 0x11223344u);
  EXPECT_EQ(ldf32(kSelf + 1468), 0.0f);
  EXPECT_EQ(ldf32(kSelf + 1472), 5.0f);
  EXPECT_EQ(ldf32(kSelf + 1480), 2.0f);
  EXPECT_EQ(ld32(kSelf + 1348), 3u);
  EXPECT_EQ(enter.call(0).ecx, kCharacter);
  EXPECT_EQ(enter.call(0).args[0], 1u);
}

TEST_F(ThreeStageModesTest, Mode4TargetKeepsTheDirectionOnTheX87Stack) {
  // target = centre + (d × 1/|d|) × scale with every step kept; the target is stored. Expected
  // bits from exact fractions, each step rounded to 53 or 24 bits, the stores to floats.
  anim();
  fake(guest_addr::CreateTypedObject, "Create").returns(0);
  put_floats(guest_data::Float_3176BC, {0x1.9ccd64p+3f});
  put_floats(kSelf + 1436, {0x1.853fe2p+0f, 5.0f, -0x1.75016cp+0f, 2.0f});
  put_floats(kSelf + 1452, {-0x1.6333dcp+2f, 7.0f, 0x1.16f978p+2f, 9.0f});
  // The two control words differ in the x87 precision bits, and 0x007F selects 24-bit results. The
  // target is about -8.44 and 6.74 in both rounds, but the last bit of x and of z differs, so
  // skipping the rounding of each step would fail one of them.
  for (auto [cw, x, z] : {std::tuple<uint16_t, uint32_t, uint32_t>{0x037F, 0xC10712F9, 0x40D79D1B},
                          {0x007F, 0xC10712F8, 0x40D79D1C}}) {
    c.g_fpu_cw = cw;
    // The call lowers the meter and counts a hit, so both are put back for each round. A hit count
    // starting from 0 also keeps the character's virtual call, which has no fake in this test,
    // from being reached.
    stf32(kSelf + 1036, 1.0f);
    put_words(kSelf + 1344, {0, 0});
    st32(kSelf + 1424, 1);
    EXPECT_EQ(call_this(ThreeStageObject_EnterMode4, kSelf), 0);
    EXPECT_EQ(ld32(kSelf + 1468), x) << std::hex << cw;
    EXPECT_EQ(ld32(kSelf + 1476), z) << std::hex << cw;
  }
}

}  // namespace three_stage_modes_test
