/*
 * Runs the countdown and attached-item functions against guest memory laid out by hand, with the
 * functions they call replaced by fakes that record their arguments. The base fixture supplies the
 * object, record, display and clock; the update fixture adds slot objects, nodes, a camera and the
 * jump table. Each update test writes a stage and state, runs one frame, and then checks memory
 * and the recorded calls. Offsets are mostly plain numbers, so a changed layout constant shows up
 * as a failure.
 */
#include <map>
#include <set>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/objects_2/countdown_event.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_class_registry_b.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_2.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/game_screen_objects_1.h"
#include "title/symbols/platform.h"
#include "title/symbols/engine_vector_maths.h"

namespace countdown_event_test {

constexpr uint32_t kSelf = 0x500000;
constexpr uint32_t kVtable = 0x501000;
constexpr uint32_t kRecord = 0x510000;
constexpr uint32_t kDisplay = 0x520000;
// Slots 0 to 6 end below 0x537000, well short of the nodes at 0x540000, so neighbouring slots and
// blocks do not overlap.
constexpr uint32_t kObjects = 0x530000;  // resource object of slot n at kObjects + 0x1000 n
constexpr uint32_t kNodes = 0x540000;    // child node of slot n at kNodes + 0x1000 n
constexpr uint32_t kNodeVtable = 0x54F000;
constexpr uint32_t kCamera = 0x550000;
constexpr uint32_t kCameraVtable = 0x551000;
constexpr uint32_t kChar = 0x560000;
// Addresses for fake virtual methods. Object and node slots use kFn plus the slot number; camera
// slots add a further 100, so camera slot 32 is at kFn + 132.
constexpr uint32_t kFn = 0x600000;

uint32_t object(uint32_t slot) { return kObjects + 0x1000 * slot; }
uint32_t node(uint32_t slot) { return kNodes + 0x1000 * slot; }
// The scene object shares its owner's 0x1000 block, above the placement that the update fixture
// puts at + 0x400.
uint32_t scene_of(uint32_t o) { return o + 0x800; }

class CountdownTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    put_object(kSelf, kVtable);
    // Vtable entries are four bytes wide, so slot 37 is at byte 148.
    st32(kVtable + 4 * 37, kFn + 37);
    // The method takes two words and removes them itself, hence eight bytes.
    fake(kFn + 37, "Slot37").pops(8);
    st32(kSelf + 16, kRecord);
    st32(guest_data::GameStateInGameScreen, kDisplay);
    // A clock other than zero lets the tests see that a timer was stamped with it.
    stf32(guest_data::GameClock, 12.0f);
    stf32(guest_data::FloatZero, 0.0f);
  }
  // TestProgressFlag answers bit `bits[id]` for the IDs it knows.
  FakeGuestFunction& flags(std::map<uint32_t, uint32_t> bits) {
    return fake(guest_addr::TestProgressFlag, "Test").pops(8).does([bits](GuestContext& g, const FakeCall& q) {
      // An unknown ID leaves the output word untouched, which is the case the code guards against
      // by starting that word at 0.
      auto it = bits.find(q.args[0]);
      if (it != bits.end()) st32(q.args[1], it->second);
      g.g_eax = it != bits.end();
    });
  }
};

TEST_F(CountdownTest, InitChoosesTheStageFromTheFlags) {
  // Six words from 52 to 72: first flag and seconds, second flag and seconds, then the two
  // messages.
  put_words(kRecord + 52, {0x44000001, 25, 0x44000002, 40, 0x28000001, 0x28000002});
  struct Case { uint32_t f0, f1; uint32_t stage, state; float limit; uint32_t message; size_t tests; };
  const Case cases[] = {
      {0, 1, 0, 2, 25.0f, 0x28000001, 1},  // the second flag alone changes nothing
      {1, 0, 1, 2, 40.0f, 0x28000002, 2},
      {1, 1, 7, 7, 40.0f, 0x28000002, 2},
  };
  for (const Case& k : cases) {
    clear_calls();
    // Fills the 64 bytes from the stage at 1020 to the end of the object at 1084, so a field that
    // Init forgets to write shows up as 0xAB bytes.
    guest_fill(kSelf + 1020, 0xAB, 64);
    st8(kDisplay + 582, 1);
    st8(kDisplay + 586, 1);
    auto& test = flags({{0x44000001, k.f0}, {0x44000002, k.f1}});
    auto& scaled = fake(guest_addr::ScreenObject_SetScaledFloat568, "Scaled").pops(4);
    EXPECT_EQ(call_this(CountdownEventObject_InitFromRecord, kSelf), 0);
    EXPECT_EQ(c.g_eax, 2u);
    // The virtual call has to come before the display is touched.
    EXPECT_EQ(call_log()[0], "Slot37");
    EXPECT_EQ(scaled.call(0).ecx, kDisplay);
    EXPECT_EQ(scaled.call(0).args[0], 0u);
    EXPECT_EQ(ld8(kDisplay + 582), 0u);
    EXPECT_EQ(ld8(kDisplay + 586), 0u);
    // One test when the first flag is clear and two when it is set, which shows that the second
    // flag is not read early.
    EXPECT_EQ(test.count(), k.tests);
    EXPECT_EQ(test.call(0).ecx, guest_data::ProgressFlags);
    EXPECT_EQ(ld32(kSelf + 1020), k.stage);
    EXPECT_EQ(ld32(kSelf + 1024), k.state);
    EXPECT_EQ(ld8(kSelf + 1032), 1u);
    EXPECT_EQ(ldf32(kSelf + 1068), k.limit);
    EXPECT_EQ(ld32(kSelf + 1072), 0x44000001u);
    EXPECT_EQ(ld32(kSelf + 1076), 0x44000002u);
    EXPECT_EQ(ld32(kSelf + 1080), k.message);
    for (uint32_t at = 1036; at <= 1052; at += 4) EXPECT_EQ(ld32(kSelf + at), 0u) << at;
    EXPECT_EQ(ld8(kSelf + 1064), 0u);
  }
}

TEST_F(CountdownTest, ClearScreenBytesAndAttachedItemRef) {
  st8(kDisplay + 582, 1);
  st8(kDisplay + 586, 1);
  // A null object is enough here because the function works on the display alone.
  EXPECT_EQ(call_this(CountdownEventObject_ClearScreenBytes, 0u), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(ld8(kDisplay + 582), 0u);
  EXPECT_EQ(ld8(kDisplay + 586), 0u);
  // One usable ID and two that stand for no asset: zero and 0x0B000000.
  for (uint32_t id : {0x0B000005u, 0u, 0x0B000000u}) {
    // The 0x77 shows whether the reference word was written, and the nines show that the fade
    // value and the created mark are reset in all three cases.
    put_words(kSelf + 1020, {0x77, 0, 9, 9});
    st32(kRecord + 56, id);
    auto& ref = fake(guest_addr::AssetRefB_Create, "Ref").pops(8).returns(0x5A0000);
    EXPECT_EQ(call_this(AttachedItemObject_InitRef, kSelf), 0);
    EXPECT_EQ(c.g_eax, 2u);
    bool made = id == 0x0B000005u;
    EXPECT_EQ(ld32(kSelf + 1020), made ? 0x5A0000u : 0x77u);
    EXPECT_EQ(ref.count(), made ? 1u : 0u);
    if (made) {
      EXPECT_EQ(ref.call(0).args[1], 0u);
    }
    EXPECT_EQ(ld32(kSelf + 1028), 0u);
    EXPECT_EQ(ld32(kSelf + 1032), 0u);
  }
}

TEST_F(CountdownTest, CreateAtBothEntries) {
  for (uint32_t entry : {guest_addr::CountdownEventObject_Create, guest_addr::CountdownEventObject_Create_Entry45420}) {
    // The fill pattern shows which fields the creator leaves for the later set-up.
    guest_fill(0x580000, 0xCD, 1084);
    auto& alloc = fake(guest_addr::MemAlloc, "MemAlloc").returns(0x580000);
    fake(guest_addr::GameObject_Construct, "Ctor");
    EXPECT_EQ(icall_std(entry), 0);
    EXPECT_EQ(c.g_eax, 0x580000u);
    EXPECT_EQ(alloc.call(0).args[0], 1084u);
    EXPECT_EQ(ld32(0x580000), guest_data::CountdownEventObject_vtable);
    EXPECT_EQ(floats_at(0x580000 + 1056, 2), (std::vector<float>{0.0f, 12.0f}));
    // The stage still holds the fill pattern, so creating an object does not choose a stage.
    EXPECT_EQ(ld32(0x580000 + 1020), 0xCDCDCDCDu);
    // The second half of each pass makes the allocation fail and expects a null result.
    fake(guest_addr::MemAlloc, "MemAlloc").returns(0);
    EXPECT_EQ(icall_std(entry), 0);
    EXPECT_EQ(c.g_eax, 0u);
  }
}

class CountdownUpdateTest : public CountdownTest {
 protected:
  void SetUp() override {
    CountdownTest::SetUp();
    for (uint32_t i = 0; i < 6; ++i) {
      static const uint32_t kBodies[6] = {0x181, 0x1D7, 0x263, 0x3A9, 0x47C, 0x497};
      // The table stores full addresses, as the update subtracts its own entry address from them.
      st32(guest_data::CountdownEventObject_Update_JumpTable + 4 * i, guest_addr::CountdownEventObject_Update + kBodies[i]);
    }
    for (uint32_t s = 0; s < 7; ++s) {
      st32(object(s) + 4, scene_of(object(s)));
      // Word 16 points to the placement, whose X, Y and Z follow at + 4, + 8 and + 12, that is at
      // object + 0x404 to + 0x40C.
      st32(object(s) + 16, object(s) + 0x400);
      put_object(node(s), kNodeVtable);
    }
    put_floats(object(1) + 0x404, {11.0f, 2.0f});
    // An arbitrary bit pattern in Z checks that the word is copied unchanged.
    st32(object(1) + 0x40C, 0x12345678);
    put_floats(object(4) + 0x404, {41.0f, 4.0f});
    st32(kNodeVtable + 4 * 22, kFn + 22);
    st32(kNodeVtable + 4 * 23, kFn + 23);
    put_object(kCamera, kCameraVtable);
    st32(kCameraVtable + 4 * 32, kFn + 132);
    st32(kCameraVtable + 4 * 16, kFn + 116);
    st32(guest_data::ActiveCharacter, kChar);
    st32(kChar + 4, scene_of(kChar));
    // The fakes below look in this set at the time of the call, so a test can remove a slot
    // between frames.
    present = {0, 1, 2, 3, 4, 5, 6};
    fake(guest_addr::RegisteredObject_GetResourceData, "Data").pops(8).does([this](GuestContext& g, const FakeCall& q) {
      g.g_eax = present.count(q.args[0]) ? object(q.args[0]) : 0;
    });
    fake(guest_addr::RegisteredObject_GetResourceChild, "Child").pops(4).does([this](GuestContext& g, const FakeCall& q) {
      g.g_eax = present.count(q.args[0]) ? node(q.args[0]) : 0;
    });
    deactivate = &fake(guest_addr::RegisteredObject_Deactivate, "Deactivate");
    // By default the timer is still running; a test makes it run out by returning 0.
    tick = &fake(guest_addr::CountdownTimer_TickRunning, "Tick").returns(1);
    test = &flags({{0x44000001, 0}, {0x44000002, 0}});
    // The flag IDs are put in directly because these tests do not run the set-up from the record.
    put_words(kSelf + 1072, {0x44000001, 0x44000002});
    fake(guest_addr::CameraOwner_GetCurrentCamera, "Camera").returns(kCamera);
    follow = &fake(kFn + 132, "Follow").pops(8);
    apply = &fake(kFn + 116, "Apply");
  }
  // Clears the recorded calls before the frame, so counts taken after it belong to that one frame.
  // Memory other than the stage and state carries over from earlier runs.
  void run(uint32_t stage, uint32_t state) {
    st32(kSelf + 1020, stage);
    st32(kSelf + 1024, state);
    clear_calls();
    EXPECT_EQ(call_this(CountdownEventObject_Update, kSelf), 0);
    EXPECT_EQ(c.g_eax, 2u);
  }
  std::vector<uint32_t> deactivated() {
    std::vector<uint32_t> v;
    // Turns each object address back into its slot number: 0x536000 becomes 6.
    for (const FakeCall& q : deactivate->calls()) v.push_back((q.ecx - kObjects) / 0x1000);
    return v;
  }
  std::set<uint32_t> present;
  FakeGuestFunction *deactivate, *tick, *test, *follow, *apply;
};

TEST_F(CountdownUpdateTest, StagesPickTargetsAndDeactivateTheOthers) {
  struct Case { uint32_t stage; std::vector<uint32_t> off; uint32_t flag; uint32_t target; };
  // The slots are listed in the order of the calls: first the extras, then the target that is not
  // in use.
  const Case cases[] = {
      {0, {6, 1}, 0x44000001, 4},
      {1, {5, 4}, 0x44000002, 1},
      {7, {6, 5, 4}, 0x44000002, 1},
  };
  for (const Case& k : cases) {
    stf32(kSelf + 1052, 0.5f);
    // State 9 is outside the range 2 to 7, so just the work shared by all states is checked.
    run(k.stage, 9);  // no body
    EXPECT_EQ(deactivated(), k.off) << k.stage;
    EXPECT_EQ(test->call(0).args[0], k.flag);
    EXPECT_EQ(ld32(kSelf + 1036), ld32(object(k.target) + 0x404));
    EXPECT_EQ(ld32(kSelf + 1040), ld32(object(k.target) + 0x408));
    EXPECT_EQ(ld32(kSelf + 1044), ld32(object(k.target) + 0x40C));
    // With a rise of 0.5 this is 4.5 for the target in slot 4 and 2.5 for the one in slot 1.
    EXPECT_EQ(ldf32(scene_of(object(k.target)) + 204), 0.5f + ldf32(object(k.target) + 0x408));
  }
  // A finished challenge stops once its finish timer has run out.
  tick->returns(0);
  // State 2 would normally run the waiting body. Here the update returns first, so no flag is
  // tested and slot 4 is not switched off.
  run(7, 2);
  EXPECT_EQ(deactivated(), (std::vector<uint32_t>{6, 5}));
  EXPECT_EQ(test->count(), 0u);
  EXPECT_EQ(tick->call(0).ecx, kSelf + 1056);
}

TEST_F(CountdownUpdateTest, WaitingStartsWithTheMessage) {
  auto& show = fake(guest_addr::ScreenGroup_ShowTextKind12, "Show").pops(16);
  st32(kSelf + 1080, 0x28000009);
  run(0, 2);
  EXPECT_EQ(ld32(kSelf + 1024), 2u);
  // The hold timer is set even though no rider is active yet and the state has not moved.
  EXPECT_EQ(floats_at(object(0) + 1052, 2), (std::vector<float>{999999.0f, 12.0f}));
  EXPECT_EQ(show.count(), 0u);
  st8(guest_data::RiderActive, 1);
  run(0, 2);
  EXPECT_EQ(ld32(kSelf + 1024), 3u);
  ASSERT_EQ(show.count(), 1u);
  EXPECT_EQ(show.call(0).ecx, kDisplay);
  EXPECT_EQ(show.call(0).args[0], 0u);
  EXPECT_EQ(show.call(0).args[1], 0x28000009u);
  EXPECT_EQ(show.call(0).arg_f32(2), 300.0f);
  EXPECT_EQ(show.call(0).arg_f32(3), 180.0f);
}

TEST_F(CountdownUpdateTest, DispatchFollowsTheJumpTable) {
  // Sends state 2 to the finished body, which proves that the table and not the state number
  // selects the case.
  st32(guest_data::CountdownEventObject_Update_JumpTable, guest_addr::CountdownEventObject_Update + 0x497);
  st8(kDisplay + 586, 1);
  run(0, 2);
  EXPECT_EQ(ld8(kDisplay + 586), 0u);  // the finished body
  // The waiting body would have written 999999.0 here.
  EXPECT_EQ(ld32(object(0) + 1052), 0u);
}

TEST_F(CountdownUpdateTest, CountInPointsTheCameraAtTheTarget) {
  struct Case { uint8_t mode_active; bool node; uint32_t camera_mode; uint32_t state; size_t follows; };
  // In turn: the display mode still active, the node missing, a normal start, and a camera in
  // another mode, which advances without being redirected.
  const Case cases[] = {
      {1, true, 7, 3, 0},
      {0, false, 7, 3, 0},
      {0, true, 7, 4, 1},
      {0, true, 2, 4, 0},
  };
  for (const Case& k : cases) {
    fake(guest_addr::ScreenObject_IsModeActive, "Active").returns(k.mode_active);
    auto& notify = fake(kFn + 22, "Node22");
    if (k.node) {
      present.insert(2);
    } else {
      present.erase(2);
    }
    st32(kCamera + 988, k.camera_mode);
    st32(kCamera + 904, 0x10);
    st32(object(0) + 1052, 0);
    follow->clear();
    apply->clear();
    run(0, 3);
    EXPECT_EQ(ld32(kSelf + 1024), k.state);
    EXPECT_EQ(notify.count(), k.node && !k.mode_active ? 1u : 0u);
    EXPECT_EQ(follow->count(), k.follows);
    EXPECT_EQ(apply->count(), k.follows);
    if (k.follows) {
      EXPECT_EQ(follow->call(0).args[0], scene_of(object(4)));
      EXPECT_EQ(follow->call(0).args[1], 0u);
      // The bit 0x4 is added to the existing 0x10, so other camera flags survive.
      EXPECT_EQ(ld32(kCamera + 904), 0x14u);
    }
    // Zero remains only where the active display mode leaves the body before the timer is renewed.
    EXPECT_EQ(ldf32(object(0) + 1052), k.mode_active ? 0.0f : 999999.0f);
  }
}

// Time step 0.5 x rise factor 2.0 = 1.0 a frame; limit 5.0; display scale 0.1, time limit 30.
TEST_F(CountdownUpdateTest, RiseCountsUpThenHandsTheCameraBack) {
  stf32(guest_data::BaseOverFrameRate, 0.5f);
  stf32(guest_data::Float_2EE920, 2.0f);
  stf32(guest_data::FloatFive, 5.0f);
  // As a float, 0.1 is slightly above a tenth, so the products do not fall just below 6 or 15
  // before they are truncated.
  stf32(guest_data::Float_2F61A0, 0.1f);
  stf32(kSelf + 1068, 30.0f);
  auto& scaled = fake(guest_addr::ScreenObject_SetScaledFloat568, "Scaled").pops(4);
  auto& start = fake(kFn + 23, "Node23");
  stf32(kSelf + 1052, 1.0f);
  run(0, 4);
  EXPECT_EQ(ldf32(kSelf + 1052), 2.0f);
  EXPECT_EQ(scaled.call(0).args[0], 6u);  // 30 x 0.1 x 2 = 6
  EXPECT_EQ(ld8(kDisplay + 586), 1u);
  EXPECT_EQ(tick->count(), 0u);
  // 4.5 plus 1.0 passes the limit and is cut back to 5.0, which also arms the 3.0 timer in the
  // same frame.
  stf32(kSelf + 1052, 4.5f);
  run(0, 4);
  EXPECT_EQ(ldf32(kSelf + 1052), 5.0f);
  EXPECT_EQ(ld8(kSelf + 1064), 1u);
  EXPECT_EQ(floats_at(kSelf + 1056, 2), (std::vector<float>{3.0f, 12.0f}));
  EXPECT_EQ(scaled.calls().back().args[0], 15u);
  EXPECT_EQ(ld32(kSelf + 1024), 4u);  // the hold runs
  // Armed once only: a later frame does not restart the hold.
  stf32(kSelf + 1056, 1.0f);
  run(0, 4);
  EXPECT_EQ(ldf32(kSelf + 1056), 1.0f);
  EXPECT_EQ(ldf32(kSelf + 1052), 5.0f);
  // The timer now reports that it has run out, so this frame leaves the rising state.
  tick->returns(0);
  run(0, 4);
  EXPECT_EQ(ld32(kSelf + 1024), 5u);
  EXPECT_EQ(ld8(kSelf + 1064), 0u);
  EXPECT_EQ(floats_at(object(0) + 1052, 1), (std::vector<float>{1.0f}));
  EXPECT_EQ(start.count(), 1u);
  ASSERT_FALSE(follow->calls().empty());
  EXPECT_EQ(follow->calls().back().args[0], scene_of(kChar));
  EXPECT_EQ(ldf32(scene_of(object(4)) + 204), 5.0f + 4.0f);
  // Without node 3 the state still moves on, without the camera.
  present.erase(3);
  follow->clear();
  // The armed mark was cleared by the last frame, so this one arms the timer again, and the fake
  // tick ends it at once.
  run(0, 4);
  EXPECT_EQ(ld32(kSelf + 1024), 5u);
  EXPECT_EQ(follow->count(), 0u);
  EXPECT_EQ(start.count(), 0u);
}

TEST_F(CountdownUpdateTest, RunningSucceedsOrTimesOut) {
  auto& set = fake(guest_addr::SetProgressFlag, "Set").pops(4);
  fake(guest_addr::Character_TestFlag1356Bit4Or1360Bit6, "CharFlag").returns(0);
  struct Case { uint32_t stage; uint32_t flag; uint32_t target_state; float shown; uint32_t paused; uint32_t state; uint32_t set_flag; bool off; uint8_t shown_a; };
  // In turn: success by flag, success by target state 6, still running at target state 5,
  // time-out, and a paused frame that would otherwise succeed.
  const Case cases[] = {
      {0, 1, 0, 10.0f, 0, 7, 0x44000001, false, 0},
      {1, 0, 6, 10.0f, 0, 7, 0x44000002, false, 0},
      {0, 0, 5, 10.0f, 0, 5, 0, false, 1},
      {0, 0, 5, 0.0f, 0, 6, 0, true, 1},
      {0, 1, 9, 0.0f, 1, 5, 0, false, 0},  // paused: nothing
  };
  for (const Case& k : cases) {
    test = &flags({{0x44000001, k.flag}, {0x44000002, k.flag}});
    st32(object(k.stage ? 1 : 4) + 956, k.target_state);
    stf32(kDisplay + 568, k.shown);
    st32(guest_data::GameStateFlags, k.paused);
    // 0x55 is neither of the expected values, so both 0 and 1 prove that the byte was written.
    st8(kDisplay + 582, 0x55);
    put_floats(kSelf + 1056, {0.0f, 0.0f});
    set.clear();
    run(k.stage, 5);
    EXPECT_EQ(ld32(kSelf + 1024), k.state) << k.stage << " " << k.target_state;
    EXPECT_EQ(set.count(), k.set_flag ? 1u : 0u);
    if (k.set_flag) {
      EXPECT_EQ(set.call(0).ecx, guest_data::ProgressFlags);
      EXPECT_EQ(set.call(0).args[0], k.set_flag);
      EXPECT_EQ(floats_at(kSelf + 1056, 2), (std::vector<float>{2.0f, 12.0f}));
    }
    std::vector<uint32_t> off = deactivated();
    // The unused slots are switched off earlier in the frame, so the target is last in the list
    // only after a time-out: 6, 1, 4 for the first stage.
    EXPECT_EQ(!off.empty() && off.back() == (k.stage ? 1u : 4u), k.off);
    EXPECT_EQ(ld8(kDisplay + 582), k.shown_a);
  }
}

TEST_F(CountdownUpdateTest, FailedWaitsForItsTimer) {
  // The running timer keeps the failed state; the second run, with the timer ended, moves on to
  // finished.
  run(0, 6);
  EXPECT_EQ(ld32(kSelf + 1024), 6u);
  tick->returns(0);
  run(0, 6);
  EXPECT_EQ(ld32(kSelf + 1024), 7u);
}

}  // namespace countdown_event_test
