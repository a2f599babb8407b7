/*
 * Runs the game state's guest functions against fake guest memory and checks what they leave
 * there, what they return and which calls they make in which order. The fixture lays out a few
 * objects at fixed addresses that share one vtable, and fills in the globals and float constants
 * that the code reads. A test then puts named fakes in place of the functions it expects to be
 * reached, sets the fields that steer the case, makes the call and compares the call log. Fakes
 * must be installed before the call that reaches them, and the log is cleared between phases so
 * that each comparison sees one call only.
 */
#include "title/game/game_state/game_state.h"

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/game_state/task_node.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_float_classes_a.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_screen_classes.h"
#include "title/symbols/game_screen_objects_1.h"
#include "title/symbols/game_screen_objects_2.h"
#include "title/symbols/game_world_entities_4.h"
#include "title/symbols/platform.h"

namespace game_state_test {

// The object sits at the game's own global address because some code names that address outright:
// the CloseAll entry tested last passes it on even though ecx holds something else.
constexpr uint32_t kSelf = guest_data::GameState;
constexpr uint32_t kTransition = 0x500000;
constexpr uint32_t kScreen = 0x510000;
constexpr uint32_t kShared = 0x520000;
constexpr uint32_t kPad = 0x530000;
constexpr uint32_t kCameraOwner = 0x540000;
constexpr uint32_t kFadeObject = 0x541000;
constexpr uint32_t kOverlay = 0x542000;
// One table serves the faked objects, so a logged "slot28" does not say whose slot ran; the tests
// look at the call's ecx to tell the transition from the screen.
constexpr uint32_t kVtable = 0x550000;
constexpr uint32_t kSlotFns = 0x551000;

// The expected order of a world update. Pausing drops the four calls between UpdateSceneObjects
// and SweepRemoved, while the sweep still runs last in both lists.
const std::vector<std::string> kWorldPaused = {"ResolveAll", "UpdateSceneObjects", "SweepRemoved"};
const std::vector<std::string> kWorldRunning = {"ResolveAll", "UpdateSceneObjects", "SceneObjectsSlot8",
                                                "UpdateGroup0Links", "MapPanel", "RecordPoolUpdate",
                                                "SweepRemoved"};

class GameStateTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    // Gives each of 40 slots its own address, 16 bytes apart, so a fake can be bound to one slot:
    // slot 4 lands at 0x551040 and slot 31 at 0x5511F0.
    for (uint32_t s = 0; s < 40; ++s) st32(kVtable + 4 * s, kSlotFns + 0x10 * s);
    // pops(4) makes the fake remove its one stack argument, as a callee-cleaned method does. A
    // wrong count would shift the stack for the caller.
    slot4_ = &fake(kSlotFns + 0x10 * 4, "slot4").pops(4);
    slot28_ = &fake(kSlotFns + 0x10 * 28, "slot28").pops(4);
    // A result of 0 lets the pause broadcast go on to the next object; the pause test swaps in a
    // fake that returns 1 to see it stop early.
    slot31_ = &fake(kSlotFns + 0x10 * 31, "slot31").pops(4).returns(0);
    st32(kTransition, kVtable);
    st32(kScreen, kVtable);
    st32(guest_data::CameraOwnerPtr, kCameraOwner);
    // The expiry of the idle countdown reaches the fade object through this pointer, so it has to
    // be valid before such a frame runs.
    st32(kCameraOwner + 1360, kFadeObject);
    st32(guest_data::PadManagerObject, kPad);
    // The code reads its constants from guest memory, so they are written here. 2^32 is the amount
    // that turns a signed load of a top-bit divisor into its unsigned value: 0x80000000 loads as
    // -2147483648 and becomes 2147483648.
    put_floats(guest_data::FramePeriod, {1.0f / 60.0f});
    put_floats(guest_data::BaseOverFrameRate, {1.0f});
    st32(guest_data::BaseRate, 60);
    put_floats(guest_data::FloatTwoPow32, {4294967296.0f});
    put_floats(guest_data::FloatThousandth, {0.001f});
    put_floats(guest_data::Float_2F0A98, {60.0f});
  }
  // The calls a frame reaches, faked and named.
  void fake_world() {
    fake(guest_addr::AssetRefCache_ResolveAll, "ResolveAll");
    world_update_ = &fake(guest_addr::AssetManager_UpdateSceneObjects, "UpdateSceneObjects");
    fake(guest_addr::AssetManager_SceneObjectsSlot8, "SceneObjectsSlot8");
    fake(guest_addr::AssetManager_UpdateGroup0Links, "UpdateGroup0Links");
    fake(guest_addr::MapPanel_RevealAtCharacter, "MapPanel");
    fake(guest_addr::RecordPool_Update, "RecordPoolUpdate");
    fake(guest_addr::AssetManager_SweepRemovedSceneObjects, "SweepRemoved");
    reward_ = &fake(guest_addr::RewardTable_Evaluate, "RewardTable").pops(4);
    // The default answer says the transition's children are settled. It is asked only when the
    // transition's child count is not 0, which the countdown and key tests set themselves.
    all3_ = &fake(guest_addr::TaskNode_AllChildrenInState3, "AllChildrenInState3").pops(4).returns(1);
    // No area at the character by default, which keeps the key handling from asking for the pad,
    // so tests about stepping and the clock need no input fakes.
    at_character_ = &fake(guest_addr::FindSmallObjectAtCharacter, "AtCharacter").returns(0);
  }
  // Runs the real constructor with only the base initialiser faked, then plugs in the transition
  // and the screen. The log is cleared last, so a test's first comparison starts with its own
  // calls.
  void make_game_state() {
    fake(guest_addr::TaskNode_InitFields);
    EXPECT_EQ(call_this(GameState_ctor, kSelf), 0);
    st32(kSelf + GameState::kTransition, kTransition);
    st32(kSelf + GameState::kInGameScreen, kScreen);
    clear_calls();
  }
  uint32_t frame() {
    // The call helper gives back the stack bytes the function removed. FrameStep takes no stack
    // argument, so this must be 0 on each frame run through here.
    EXPECT_EQ(call_this(GameState_FrameStep, kSelf), 0);
    return c.g_eax;
  }
  void set_step(uint32_t flags, uint32_t rate, uint32_t counter) {
    // Writes three words in one go, which relies on flags, rate and counter lying next to each
    // other in that order.
    put_words(kSelf + GameState::kStepFlags, {flags, rate, counter});
  }
  uint32_t step_flags() { return ld32(kSelf + GameState::kStepFlags); }
  float clock() { return ldf32(guest_data::GameClock); }

  FakeGuestFunction* slot4_ = nullptr;
  FakeGuestFunction* slot28_ = nullptr;
  FakeGuestFunction* slot31_ = nullptr;
  FakeGuestFunction* world_update_ = nullptr;
  FakeGuestFunction* reward_ = nullptr;
  FakeGuestFunction* all3_ = nullptr;
  FakeGuestFunction* at_character_ = nullptr;
};

TEST_F(GameStateTest, ConstructorBuildsTheTaskNodeAndItsOwnFields) {
  auto& init = fake(guest_addr::TaskNode_InitFields, "InitFields");
  // Fills the object with ones first, so a field the constructor forgets shows up. Without this,
  // an expected 0 could pass on memory that was zero already.
  for (uint32_t off = 0; off < GameState::kSize; off += 4) st32(kSelf + off, 0xFFFFFFFFu);
  EXPECT_EQ(call_this(GameState_ctor, kSelf), 0);
  EXPECT_EQ(c.g_eax, kSelf);
  ASSERT_EQ(init.count(), 1u);
  EXPECT_EQ(init.call(0).ecx, kSelf);
  EXPECT_EQ(ld32(kSelf), guest_data::GameState_vtable);
  struct Field {
    // Offset and value pairs. The words at 8, 24 and 40 point back to the object itself and the
    // one at 56 points to offset 8 inside it; 0xFFFFFFF6 is -10 and 0xFFFFFFFC is -4. No expected
    // value equals the fill pattern.
    uint32_t off, value;
  } fields[] = {{8, kSelf}, {24, kSelf}, {40, kSelf}, {56, kSelf + 8}, {12, 0}, {20, 0}, {28, 0}, {36, 0},
                {44, 0}, {52, 0}, {120, 0}, {124, 1}, {128, 0}, {132, 0}, {136, 0xFFFFFFF6u}, {140, 0},
                {144, 0}, {148, 0xFFFFFFFCu}, {152, 0}, {156, 0}};
  for (const Field& f : fields) EXPECT_EQ(ld32(kSelf + f.off), f.value) << f.off;
}

TEST_F(GameStateTest, DestructorDeletesTheScreenOnly) {
  // The first lambda builds the object and the second checks it after destruction. The setup
  // writes the screen pointer anew because the destructor sets it to 0, and a second run would
  // then find nothing to delete.
  expect_deleting_dtor(GameState_DeletingDtor, guest_addr::MemFree, [&] {
    st32(kSelf, guest_data::GameState_vtable);
    st32(kSelf + GameState::kInGameScreen, kScreen);
    st32(kSelf + GameState::kTransition, kTransition);
    return kSelf;
  }, [&](uint32_t self, uint32_t) {
    EXPECT_EQ(call_log().front(), "slot28");
    // Reads the latest call rather than the first, so the check holds however often the helper
    // runs the destructor.
    EXPECT_EQ(slot28_->calls().back().ecx, kScreen);
    // The argument 1 asks the deleting destructor to free the memory as well.
    EXPECT_EQ(slot28_->calls().back().args[0], 1u);
    EXPECT_EQ(ld32(self + GameState::kInGameScreen), 0u);
    // The transition pointer must survive untouched: Stop is where the transition gets deleted,
    // not the destructor.
    EXPECT_EQ(ld32(self + GameState::kTransition), kTransition);
    // Destruction ends in the base class, so the base's vtable is the one left in the object.
    EXPECT_EQ(ld32(self), guest_data::TaskNode_vtable);
  });
  // With no screen the slot must not be called at all, since there is no object to take a vtable
  // from.
  st32(kSelf + GameState::kInGameScreen, 0);
  slot28_->clear();
  EXPECT_EQ(call_this(GameState_dtor, kSelf), 0);
  EXPECT_EQ(slot28_->count(), 0u);
}

TEST_F(GameStateTest, CreateAllocatesAndConstructs) {
  fake(guest_addr::TaskNode_InitFields);
  auto& alloc = fake(guest_addr::MemAlloc, "MemAlloc").returns(0x560000);
  EXPECT_EQ(call_std(GameState_Create), 0);
  EXPECT_EQ(c.g_eax, 0x560000u);
  // 160 bytes is the whole object; the constructor test fills and checks the same span through
  // kSize.
  EXPECT_EQ(alloc.call(0).args[0], 160u);
  EXPECT_EQ(ld32(0x560000), guest_data::GameState_vtable);
  // When the allocation fails, the result is 0 and nothing may be constructed at that address.
  alloc.returns(0);
  call_std(GameState_Create);
  EXPECT_EQ(c.g_eax, 0u);
}

TEST_F(GameStateTest, StartMakesTheTransitionAndScreenAndAddsThem) {
  make_game_state();
  // Clears the screen that the helper put in, because Start builds one only when the field is 0.
  // The frame count of 9 is there to show that Start resets it.
  st32(kSelf + GameState::kInGameScreen, 0);
  st32(kSelf + TaskNodeRec::kFrames, 9);
  fake(guest_addr::GameProgress_Reset, "Reset");
  std::vector<uint32_t> blocks = {kTransition, kScreen};
  // Hands out the prepared blocks in order: the first request, of 176 bytes, gets the transition's
  // address and the second, of 700 bytes, the screen's.
  auto& alloc = fake(guest_addr::MemAlloc, "MemAlloc").does([&](GuestContext& g, const FakeCall&) {
    g.g_eax = blocks.front();
    blocks.erase(blocks.begin());
  });
  // A constructor returns its object in eax and the caller stores that value, so the fakes must
  // copy ecx to eax or the fields would hold leftovers.
  fake(guest_addr::TransitionTask_ctor, "TransitionCtor").does([](GuestContext& g, const FakeCall&) { g.g_eax = g.g_ecx; });
  fake(guest_addr::ScreenGroup_Construct, "ScreenCtor").does([](GuestContext& g, const FakeCall&) { g.g_eax = g.g_ecx; });
  auto& add = fake(guest_addr::TaskNode_AddChildResetting, "AddChild").pops(8);
  fake(guest_addr::GetSharedScreenObject, "Shared").returns(kShared);
  EXPECT_EQ(call_this(GameState_Start, kSelf), 0);
  EXPECT_EQ(c.g_eax, 1u);
  // The progress reset comes before anything is built, and both objects exist before either is
  // added as a child. The shared screen is fetched last.
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Reset", "MemAlloc", "TransitionCtor", "MemAlloc", "ScreenCtor",
                                                  "AddChild", "AddChild", "Shared"}));
  EXPECT_EQ(alloc.call(0).args[0], 176u);
  EXPECT_EQ(alloc.call(1).args[0], 700u);
  EXPECT_EQ(add.call(0).args[0], kTransition);
  EXPECT_EQ(add.call(1).args[0], kScreen);
  EXPECT_EQ(add.call(1).args[1], 0u);
  EXPECT_EQ(ld32(kSelf + GameState::kTransition), kTransition);
  EXPECT_EQ(ld32(kSelf + GameState::kInGameScreen), kScreen);
  EXPECT_EQ(ld32(kSelf + GameState::kSharedScreen), kShared);
  EXPECT_EQ(ld32(kSelf + TaskNodeRec::kFrames), 0u);
  // A second start keeps the screen.
  blocks = {0};
  clear_calls();
  call_this(GameState_Start, kSelf);
  // One allocation means the transition was built again while the screen, whose field was not 0,
  // was left alone. The only block on offer is 0, so the transition field ends up 0.
  EXPECT_EQ(alloc.count(), 1u);
  EXPECT_EQ(ld32(kSelf + GameState::kTransition), 0u);
  EXPECT_EQ(ld32(kSelf + GameState::kInGameScreen), kScreen);
}

TEST_F(GameStateTest, StopDeletesTheTransitionAndReleases) {
  make_game_state();
  st32(kSelf + GameState::kSharedScreen, kShared);
  // All four low bits are set so that the check below can tell a single cleared bit from a full
  // reset: 0xF becomes 0x7, so only bit 3 goes.
  st32(kSelf + GameState::kFlags, 0xF);
  auto& s13 = fake(guest_addr::Sound_PostCmd13, "Sound13");
  auto& s11 = fake(guest_addr::Sound_PostCmd11, "Sound11");
  auto& show = fake(guest_addr::FrontEndRoot_ShowScreen, "ShowScreen").pops(4);
  auto& release = fake(guest_addr::TaskNode_ReleaseAsset, "ReleaseAsset");
  EXPECT_EQ(call_this(GameState_Stop, kSelf), 0);
  // Both sound commands go out before the transition is deleted, and the asset release closes the
  // sequence.
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Sound13", "Sound11", "slot28", "ShowScreen", "ReleaseAsset"}));
  EXPECT_EQ(s13.call(0).args[0], 0u);
  EXPECT_EQ(s13.call(0).args[1], 0u);
  EXPECT_EQ(s11.call(0).args[0], 0u);
  EXPECT_EQ(slot28_->call(0).ecx, kTransition);
  EXPECT_EQ(show.call(0).ecx, guest_data::FrontEndRoot);
  EXPECT_EQ(show.call(0).args[0], kShared);
  EXPECT_EQ(release.call(0).ecx, kSelf);
  // The return address seen by the release is the test's own, which shows that Stop jumps to it as
  // its last step instead of calling it and coming back.
  EXPECT_EQ(release.call(0).ret, kTestReturn);
  EXPECT_EQ(ld32(kSelf + GameState::kTransition), 0u);
  EXPECT_EQ(ld32(kSelf + GameState::kFlags), 0x7u);
  clear_calls();
  // The transition is already 0 from the first Stop and the shared screen is now 0 too, so the
  // deletion and the screen change are both skipped. The sounds and the release still happen.
  st32(kSelf + GameState::kSharedScreen, 0);
  call_this(GameState_Stop, kSelf);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Sound13", "Sound11", "ReleaseAsset"}));
}

TEST_F(GameStateTest, CloseAllAsksTheChildrenFirstThenResetsTheWorld) {
  make_game_state();
  constexpr uint32_t kLinks = 0x570000, kA = 0x571000, kB = 0x572000;
  st32(kA, kVtable);
  st32(kB, kVtable);
  // A link is four words here: next, previous, one that stays 0, and the object. The first link
  // leads to kA, the second to nothing and the third to kB.
  put_words(kLinks, {kLinks + 16, 0, 0, kA});
  put_words(kLinks + 16, {kLinks + 32, kLinks, 0, 0});  // a link without object is skipped
  put_words(kLinks + 32, {0, kLinks + 16, 0, kB});
  st32(kTransition + TaskNodeRec::kChildren, kLinks);
  fake(guest_addr::DestroyActiveCharacter, "DestroyActive");
  auto& broadcast = fake(guest_addr::TaskNode_BroadcastSlot4, "Broadcast").returns(1);
  EXPECT_EQ(call_this(GameState_CloseAll, kSelf), 0);
  // While the transition still has children the result is 0 and none of the world reset runs, even
  // though its first step is faked already and would show in the log.
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"slot4", "slot4"}));
  // The second call goes to kB, so the walk went on past the link that has no object.
  EXPECT_EQ(slot4_->call(1).ecx, kB);
  EXPECT_EQ(slot4_->call(1).args[0], 0u);
  // With the child list empty the same call now goes through to the reset.
  st32(kTransition + TaskNodeRec::kChildren, 0);
  fake(guest_addr::CameraOwner_ReleaseCurrentCameraGlobal, "ReleaseCamera");
  auto& pool = fake(guest_addr::RecordPool_Reset, "PoolReset");
  auto& cache = fake(guest_addr::AssetRefCache_Clear, "CacheClear");
  auto& destroy = fake(guest_addr::AssetManager_DestroyAllObjects, "DestroyList");
  fake(guest_addr::AssetManager_SweepRemovedSceneObjects, "SweepRemoved");
  clear_calls();
  call_this(GameState_CloseAll, kSelf);
  EXPECT_EQ(c.g_eax, 1u);
  // The character and camera go before the pools, caches and objects behind them. The sweep
  // follows the destruction of the objects, and the broadcast to the game state's own children
  // comes at the end.
  EXPECT_EQ(call_log(), (std::vector<std::string>{"DestroyActive", "ReleaseCamera", "PoolReset", "CacheClear",
                                                  "DestroyList", "SweepRemoved", "Broadcast"}));
  EXPECT_EQ(pool.call(0).ecx, guest_data::RecordPool);
  EXPECT_EQ(cache.call(0).ecx, guest_data::AssetRefCache);
  EXPECT_EQ(destroy.call(0).ecx, guest_data::AssetManager);
  EXPECT_EQ(broadcast.call(0).ecx, kSelf);
}

TEST_F(GameStateTest, UpdateWorldSkipsTheMovingPassesWhilePaused) {
  fake_world();
  // Differs from the fixture's address on purpose, so the copy in CurrentConsole is seen to come
  // from this pointer. The paused run checks it, so the copy does not depend on the game moving.
  st32(guest_data::CameraOwnerPtr, 0x5D0000);
  // The one argument is the paused flag: 1 gives the short list and 0 the full one. The 4 is that
  // argument being removed from the stack.
  EXPECT_EQ(call_this(GameState_UpdateWorld, kSelf, 1u), 4);
  EXPECT_EQ(call_log(), kWorldPaused);
  EXPECT_EQ(ld32(guest_data::CurrentConsole), 0x5D0000u);
  EXPECT_EQ(world_update_->call(0).ecx, guest_data::AssetManager);
  clear_calls();
  EXPECT_EQ(call_this(GameState_UpdateWorld, kSelf, 0u), 4);
  EXPECT_EQ(call_log(), kWorldRunning);
}

TEST_F(GameStateTest, FrameStepModeAdvancesEveryNthFrame) {
  make_game_state();
  fake_world();
  // At rate 3 the counter goes 1, 2 and then wraps to 0 on the frame that is due, so six frames
  // give two advances.
  set_step(GameState::kStepMode, 3, 0);
  std::vector<uint32_t> counters, advanced;
  for (int i = 0; i < 6; ++i) {
    uint32_t before = ld32(guest_data::SteppedFrameCount);
    frame();
    counters.push_back(ld32(kSelf + GameState::kStepCounter));
    advanced.push_back(ld32(guest_data::SteppedFrameCount) - before);
  }
  EXPECT_EQ(counters, (std::vector<uint32_t>{1, 2, 0, 1, 2, 0}));
  EXPECT_EQ(advanced, (std::vector<uint32_t>{0, 0, 1, 0, 0, 1}));
  EXPECT_EQ(step_flags(), GameState::kStepMode);  // the due bit is spent
  // FrameCounter moves only on the frames that advance, so it too shows 2 after six calls.
  EXPECT_EQ(ld32(guest_data::FrameCounter), 2u);
}

TEST_F(GameStateTest, FrozenFrameStepAdvancesOncePerPress) {
  make_game_state();
  fake_world();
  // Rate 0 in step mode means frozen: no frame is due by itself, and only a press on the second
  // port lets one through.
  set_step(GameState::kStepMode, 0, 0);
  frame();
  EXPECT_EQ(ld32(guest_data::SteppedFrameCount), 0u);
  EXPECT_TRUE(call_log().empty());  // not even the world update
  st32(kPad + PadWords::kPressedPort2, 0x4);
  frame();
  EXPECT_EQ(ld32(guest_data::SteppedFrameCount), 1u);
  // With the press gone the next frame must stay put; the earlier press may not carry over.
  st32(kPad + PadWords::kPressedPort2, 0);
  frame();
  EXPECT_EQ(ld32(guest_data::SteppedFrameCount), 1u);
  struct Case {
    // From a frozen state either rate key starts stepping at rate 1, even the one that lowers the
    // rate otherwise, and 0x200000 leaves the rate at 0.
    uint32_t pressed, rate;
  } cases[] = {{0x100000, 1}, {0x400000, 1}, {0x200000, 0}};
  for (const Case& k : cases) {
    // Goes back to frozen for each case, because the case before may have left the rate at 1.
    set_step(GameState::kStepMode, 0, 0);
    st32(kPad + PadWords::kPressedPort2, k.pressed);
    frame();
    EXPECT_EQ(ld32(kSelf + GameState::kStepRate), k.rate) << k.pressed;
  }
}

TEST_F(GameStateTest, RateKeysAndTheStepKeyWhileRunningAtARate) {
  make_game_state();
  fake_world();
  struct Case {
    // The due test uses the rate from before the keys act. Rate 2 with the lower key held ends at
    // 1 but does not advance, because 1 of 2 was counted; rate 1 with the raise key held ends at 2
    // and still advances.
    uint32_t rate, counter, held, pressed;
    uint32_t rate_after, flags_after;
    bool advanced;
  } cases[] = {
      {5, 0, 0x400000, 0, 4, 1, false},           // down by one
      {2, 0, 0x400000, 0, 1, 1, false},
      {1, 0, 0x400000, 0, 1, 1, true},            // never below 1; rate 1 is due every frame
      {1, 0, 0x100000, 0, 2, 1, true},            // up by one, after the due test
      {3, 0, 0x500000, 0, 3, 1, false},           // down then up
      {3, 2, 0, 0x4, 0, 1, false},                // the step key freezes even a due frame
  };
  for (const Case& k : cases) {
    // Sets the counter as well as the rate, so no case inherits a half-counted step. In the last
    // case counter 2 of rate 3 would be due, yet the key sets the rate to 0 and holds the frame.
    set_step(GameState::kStepMode, k.rate, k.counter);
    st32(kPad + PadWords::kHeldPort2, k.held);
    st32(kPad + PadWords::kPressedPort2, k.pressed);
    uint32_t before = ld32(guest_data::SteppedFrameCount);
    frame();
    EXPECT_EQ(ld32(kSelf + GameState::kStepRate), k.rate_after) << k.rate << " " << k.held;
    EXPECT_EQ(step_flags(), k.flags_after);
    EXPECT_EQ(ld32(guest_data::SteppedFrameCount) - before, k.advanced ? 1u : 0u) << k.rate << " " << k.held;
  }
}

TEST_F(GameStateTest, ClockAdvancesByNumeratorOverUnsignedDivisor) {
  make_game_state();
  fake_world();
  struct Case {
    // The large divisors tell unsigned from signed. 0x80000000 with 4096 adds 2^-19, where a
    // signed load would subtract it. 0xFFFFFFFF would act as -1 if signed; unsigned, the quotient
    // is just above 1 and stores as 1.0f.
    uint32_t divisor;
    float numerator, start, expected;
  } cases[] = {{60, 1.0f, 0.0f, static_cast<float>(1.0 / 60.0)},
               {60, 1.0f, 10.0f, static_cast<float>(10.0 + 1.0 / 60.0)},
               {0x80000000u, 4096.0f, 1.0f, static_cast<float>(1.0 + 4096.0 / 2147483648.0)},
               {0xFFFFFFFFu, 4294967295.0f, 0.0f, static_cast<float>(4294967296.0 / 4294967295.0)}};
  for (const Case& k : cases) {
    st32(guest_data::BaseRate, k.divisor);
    put_floats(guest_data::BaseOverFrameRate, {k.numerator});
    put_floats(guest_data::GameClock, {k.start});
    frame();
    // Compares bit patterns, so a result that is off in its last bit fails. The expected values
    // are worked out in double and rounded to float once.
    EXPECT_EQ(bits(clock()), bits(k.expected)) << k.divisor;
  }
  // A paused game still updates the world (paused) but moves no clock or counter.
  st32(kSelf + GameState::kFlags, GameState::kFlagPaused);
  uint32_t a = ld32(guest_data::SteppedFrameCount), b = ld32(guest_data::FrameCounter);
  float t = clock();
  // Drops the calls of the running frames, so the log below belongs to the paused one. Pausing
  // still reaches the world update, unlike a frozen frame step, which leaves the log empty.
  clear_calls();
  frame();
  EXPECT_EQ(call_log(), kWorldPaused);
  EXPECT_EQ(bits(clock()), bits(t));
  EXPECT_EQ(ld32(guest_data::SteppedFrameCount), a);
  EXPECT_EQ(ld32(guest_data::FrameCounter), b);
}

TEST_F(GameStateTest, ClockAtSinglePrecisionControl) {
  make_game_state();
  fake_world();
  // Bits 8 and 9 of the x87 control word choose the precision. 0x007F has both clear, so each
  // result is rounded to 24 bits.
  c.g_fpu_cw = 0x007F;
  st32(guest_data::BaseRate, 0x80000001u);  // 2^31 + 1 rounds to 2^31 at 24 bits
  put_floats(guest_data::BaseOverFrameRate, {1.0f});
  put_floats(guest_data::GameClock, {0.0f});
  frame();
  // With the divisor rounded to 2^31 the quotient is exactly 2^-31, and adding it to a clock of 0
  // loses nothing.
  EXPECT_EQ(bits(clock()), bits(1.0f / 2147483648.0f));
}

// The divisor 0x80000081 is the unsigned 2^31 + 129, loaded as 2^31 + 256 at 24 bits: the clock
// -2^-31 plus 1 / divisor leaves -2^-54 there and about half of it at 53 bits. Worked out with
// exact fractions, each step rounded to 53 or 24 bits and the store to float.
TEST_F(GameStateTest, ClockOverATopBitDivisorAtEachPrecision) {
  make_game_state();
  fake_world();
  // Neighbouring 24-bit values are 256 apart at this size, and 129 lies just past the midpoint of
  // 128, so the load rounds up.
  st32(guest_data::BaseRate, 0x80000081u);
  put_floats(guest_data::BaseOverFrameRate, {1.0f});
  // Both wanted values are negative: 0xA4800000 is -256 / 2^62, which is -2^-54, and 0xA400FFFF is
  // about -129 / 2^62, just past -2^-55.
  for (const auto& [cw, want] :
       {std::pair<uint16_t, uint32_t>{0x037F, 0xA400FFFFu}, {0x007F, 0xA4800000u}}) {
    c.g_fpu_cw = cw;
    // Every frame writes the clock, so each precision starts again from the same value.
    put_floats(guest_data::GameClock, {-0x1p-31f});
    frame();
    EXPECT_EQ(bits(clock()), want) << cw;
  }
}

TEST_F(GameStateTest, IdleCountdownRunsOnlyWhileTheTransitionRunsAndExpires) {
  make_game_state();
  fake_world();
  auto& sound = fake(guest_addr::Sound_PostCmd13, "Sound13");
  auto& fade = fake(guest_addr::SetField80AndFlag100, "SetRamp").pops(4);
  // Reaching zero pauses the game, and a pause calls these two, so they must be faked even though
  // their calls are not checked here.
  fake(guest_addr::ArrayHost_SetEffectsPaused).pops(4);
  fake(guest_addr::ArrayHost_SetParticlesPaused).pops(4);
  st32(guest_data::OverlayObjectPtr, kOverlay);
  st32(kTransition + TaskNodeRec::kChildren + TaskList::kCount, 1);
  // Bit 0 keeps the countdown running and is cleared at expiry; bit 1 is set only to show that it
  // survives, leaving 0x2.
  st32(guest_data::IdleCountdownFlags, 0x3);
  put_floats(guest_data::IdleCountdownTime, {1.5f});
  float period = 1.0f / 60.0f;
  frame();  // 1.5 - (1/60) x 60
  // The product stays on the x87 stack at double precision; only the difference is stored.
  float expect1 = static_cast<float>(1.5 - static_cast<double>(period) * 60.0);
  // Proves that the case can tell the two roundings apart. 1/60 as a float is slightly too large,
  // so times 60 it gives about 1.00000005; rounded to float first, that would be exactly 1 and
  // leave 0.5.
  EXPECT_NE(bits(expect1), bits(0.5f));
  EXPECT_EQ(bits(ldf32(guest_data::IdleCountdownTime)), bits(expect1));
  // The play time grows by one frame period under the same condition as the countdown, so the
  // checks below expect both to stand still together.
  EXPECT_EQ(bits(ldf32(guest_data::UnpausedPlayTime)), bits(period));
  EXPECT_EQ(sound.count(), 0u);
  // A child not in state 3: nothing moves.
  all3_->returns(0);
  frame();
  EXPECT_EQ(bits(ldf32(guest_data::IdleCountdownTime)), bits(expect1));
  EXPECT_EQ(bits(ldf32(guest_data::UnpausedPlayTime)), bits(period));
  // No children: nothing moves and nobody is asked.
  all3_->returns(1);
  all3_->clear();
  st32(kTransition + TaskNodeRec::kChildren + TaskList::kCount, 0);
  frame();
  // The child count is looked at first, so an empty transition counts as not running even though
  // the fake would answer yes.
  EXPECT_EQ(all3_->count(), 0u);
  EXPECT_EQ(bits(ldf32(guest_data::IdleCountdownTime)), bits(expect1));
  // Expiry.
  st32(kTransition + TaskNodeRec::kChildren + TaskList::kCount, 1);
  // Odd starting values in the three fade fields make their reset to 0, 0.05 and 0 visible.
  put_floats(kFadeObject + 624, {0.7f, -0.3f});
  st32(kFadeObject + 632, 9);
  clear_calls();
  // About 0.5 is left and a frame takes about 1, so this one passes zero. The stored time is then
  // 0 and not the negative rest.
  frame();
  ASSERT_EQ(sound.count(), 1u);
  EXPECT_EQ(sound.call(0).args[0], 5u);
  EXPECT_EQ(sound.call(0).args[1], 0u);
  EXPECT_EQ(floats_at(kFadeObject + 624, 2), (std::vector<float>{0.0f, 0.05f}));
  EXPECT_EQ(ld32(kFadeObject + 632), 0u);
  EXPECT_EQ(ld32(kSelf + GameState::kFlags) & GameState::kFlagPaused, 1u);
  ASSERT_EQ(fade.count(), 1u);
  EXPECT_EQ(fade.call(0).ecx, kSelf);
  // The argument is an address inside the overlay object, which is why the overlay pointer had to
  // be set up at the top.
  EXPECT_EQ(fade.call(0).args[0], kOverlay + 624);
  EXPECT_EQ(ld32(guest_data::IdleCountdownFlags), 0x2u);
  EXPECT_EQ(bits(ldf32(guest_data::IdleCountdownTime)), bits(0.0f));
  // The pause came before the world update, which therefore ran paused.
  std::vector<std::string> tail = call_log().last(3);
  // A running update would end in MapPanel, RecordPoolUpdate and SweepRemoved, so the last three
  // names tell the two kinds apart.
  EXPECT_EQ(tail, kWorldPaused);
}

TEST_F(GameStateTest, InGameKeysFirstMatchWins) {
  make_game_state();
  fake_world();
  auto& present = fake(guest_addr::Input_IsActivePadPresent, "Present").returns(1);
  auto& take = fake(guest_addr::Input_TakeNewlyPressed, "Take").returns(0);
  fake(guest_addr::PauseScreen_Show, "PauseScreen");
  auto& sw = fake(guest_addr::SwitchActiveScreens, "Switch");
  auto& timed = fake(guest_addr::ScreenGroup_ApplyTimed, "ApplyTimed").pops(8);
  fake(guest_addr::GameState_IsChildInState3, "IsChildInState3").returns(1);
  at_character_->returns(0x580000);
  st32(kTransition + TaskNodeRec::kChildren + TaskList::kCount, 1);
  st32(guest_data::GameStateInGameScreen, kScreen);
  // Picks the port whose held word the key code reads: index 3 means the word at kPad + 4 + 12.
  st8(guest_data::ActivePadIndex, 3);
  // Keeps only the names that belong to the key handling, so the world update's calls do not get
  // in the way of comparing its order.
  auto keys_log = [&]() {
    std::vector<std::string> out;
    for (const std::string& n : call_log()) {
      if (n == "Present" || n == "Take" || n == "PauseScreen" || n == "Switch" || n == "ApplyTimed" ||
          n == "AtCharacter" || n == "IsChildInState3" || n == "AllChildrenInState3") {
        out.push_back(n);
      }
    }
    return out;
  };
  frame();  // nothing pressed
  // The first state check belongs to the countdown. Then come the area, the pad and the two
  // presses, 0x40000 before 0x80000; each later question is reached only because the earlier ones
  // did not settle the frame.
  EXPECT_EQ(keys_log(), (std::vector<std::string>{"AllChildrenInState3", "AtCharacter", "Present", "Take", "Take"}));
  EXPECT_EQ(take.call(0).args[0], 0x40000u);
  EXPECT_EQ(take.call(0).args[1], 1u);
  EXPECT_EQ(take.call(1).args[0], 0x80000u);
  EXPECT_EQ(at_character_->call(0).args[0], 0u);
  // Held show button on the active port.
  st32(kPad + 4 + 4 * 3, 0x800000);
  clear_calls();
  frame();
  ASSERT_EQ(timed.count(), 1u);
  EXPECT_EQ(timed.call(0).ecx, kScreen);
  // 0xFFFFFFFF is -1, passed together with a time of zero.
  EXPECT_EQ(timed.call(0).args[0], 0xFFFFFFFFu);
  EXPECT_EQ(timed.call(0).args[1], 0u);  // 0.0f
  // Newly pressed switch button.
  fake(guest_addr::Input_TakeNewlyPressed, "Take").does(
      [](GuestContext& g, const FakeCall& k) { g.g_eax = k.args[0] == 0x80000u ? 1u : 0u; });
  clear_calls();
  frame();
  EXPECT_EQ(keys_log().back(), "Switch");
  EXPECT_EQ(sw.call(0).args[0], 0u);
  EXPECT_EQ(sw.call(0).args[1], 0u);
  // The show button is still held from the step before, so a count of 0 proves that the newly
  // pressed switch button wins and ends the search.
  EXPECT_EQ(timed.count(), 0u);
  // Absent pad opens the pause screen without asking for presses.
  present.returns(0);
  clear_calls();
  frame();
  EXPECT_EQ(keys_log(), (std::vector<std::string>{"AllChildrenInState3", "AtCharacter", "Present", "PauseScreen"}));
  // Disabled keys, suspended keys, no area: nothing asked.
  struct Off {
    // Each row breaks one condition and leaves the other two met. The pad is still absent, so if a
    // row got through, the pad question would be counted.
    uint32_t flags, enabled, area;
  } offs[] = {{GameState::kFlagKeysSuspended, 1, 0x580000}, {0, 0, 0x580000}, {0, 1, 0}};
  for (const Off& k : offs) {
    st32(kSelf + GameState::kFlags, k.flags);
    st32(kSelf + GameState::kKeysEnabled, k.enabled);
    at_character_->returns(k.area);
    clear_calls();
    frame();
    EXPECT_EQ(present.count(), 0u) << k.flags << k.enabled << k.area;
  }
  // With a return target the transition must be settled too.
  st32(kSelf + GameState::kFlags, 0);
  // Restores the conditions that the loop changed, so the return target is the only new factor
  // below.
  st32(kSelf + GameState::kKeysEnabled, 1);
  at_character_->returns(0x580000);
  st32(kTransition + TransitionTask::kReturnTarget, 0x590000);
  clear_calls();
  frame();
  // The return target adds a second check of all children and one for a single child, both between
  // the area and the pad.
  EXPECT_EQ(keys_log(), (std::vector<std::string>{"AllChildrenInState3", "AtCharacter", "AllChildrenInState3",
                                                  "IsChildInState3", "Present", "PauseScreen"}));
  fake(guest_addr::GameState_IsChildInState3, "IsChildInState3").returns(0);
  clear_calls();
  frame();
  EXPECT_EQ(present.count(), 0u);
  // The reward table is evaluated once per frame even when the keys are not looked at.
  EXPECT_EQ(reward_->count(), 1u);
  EXPECT_EQ(reward_->call(0).ecx, guest_data::RewardTable);
  EXPECT_EQ(reward_->call(0).args[0], 1u);
}

TEST_F(GameStateTest, PauseAndResumeBroadcastOnlyOnAChange) {
  make_game_state();
  auto& effects = fake(guest_addr::ArrayHost_SetEffectsPaused, "EffectsPaused").pops(4);
  auto& particles = fake(guest_addr::ArrayHost_SetParticlesPaused, "ParticlesPaused").pops(4);
  auto& child_flags = fake(guest_addr::TaskNode_SetChildFlags, "SetChildFlags").pops(8);
  constexpr uint32_t kNodes = 0x5A0000, kObjects = 0x5B0000;
  // Links three nodes 0x20 apart, with the next pointer at 0 and the object at 12; the last node's
  // next is 0 and ends the list.
  for (uint32_t i = 0; i < 3; ++i) {
    st32(kNodes + 0x20 * i, i < 2 ? kNodes + 0x20 * (i + 1) : 0);
    st32(kNodes + 0x20 * i + 12, kObjects + 0x10 * i);
    st32(kObjects + 0x10 * i, kVtable);
  }
  st32(guest_data::AssetManagerCategory0List, kNodes);
  slot31_ = &fake(kSlotFns + 0x10 * 31, "slot31").pops(4).does(
      [](GuestContext& g, const FakeCall& k) { g.g_eax = k.ecx == kObjects + 0x10 ? 1u : 0u; });
  st32(kScreen + TaskNodeRec::kFlags, 0x6);
  EXPECT_EQ(call_this(GameState_Pause, kSelf, 1u), 4);
  // The second object answers 1, which stops the walk, so the third is never asked and slot31
  // appears twice.
  EXPECT_EQ(call_log(), (std::vector<std::string>{"slot31", "slot31", "EffectsPaused", "ParticlesPaused", "SetChildFlags"}));
  EXPECT_EQ(slot31_->call(0).args[0], 1u);
  EXPECT_EQ(effects.call(0).ecx, kCameraOwner);
  EXPECT_EQ(effects.call(0).args[0], 1u);
  EXPECT_EQ(particles.call(0).args[0], 1u);
  EXPECT_EQ(bits(ldf32(guest_data::PackageTimeScale)), bits(0.0f));
  // Only bit 0x20 is added and the two bits already set stay: 0x6 becomes 0x26, and Resume brings
  // it back to 0x6.
  EXPECT_EQ(ld32(kScreen + TaskNodeRec::kFlags), 0x26u);
  EXPECT_EQ(child_flags.call(0).ecx, kScreen);
  // The first argument holds the bits to set in the children and the second those to clear; Resume
  // passes the same bit the other way round.
  EXPECT_EQ(child_flags.call(0).args[0], 0x20u);
  EXPECT_EQ(child_flags.call(0).args[1], 0u);
  EXPECT_EQ(ld32(kSelf + GameState::kFlags) & 1u, 1u);
  // Again: no broadcast, the rest again.
  clear_calls();
  // The paused flag is already set, so the objects are not told again. The argument 0 also leaves
  // the screen and its children alone, which is why SetChildFlags is missing.
  call_this(GameState_Pause, kSelf, 0u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"EffectsPaused", "ParticlesPaused"}));
  // Resume.
  slot31_ = &fake(kSlotFns + 0x10 * 31, "slot31").pops(4).returns(0);
  clear_calls();
  EXPECT_EQ(call_this(GameState_Resume, kSelf, 1u), 4);
  // This time the fake answers 0 throughout, so the walk covers all three objects.
  EXPECT_EQ(call_log(), (std::vector<std::string>{"slot31", "slot31", "slot31", "EffectsPaused", "ParticlesPaused",
                                                  "SetChildFlags"}));
  EXPECT_EQ(slot31_->call(2).args[0], 0u);
  EXPECT_EQ(effects.call(0).args[0], 0u);
  EXPECT_EQ(bits(ldf32(guest_data::PackageTimeScale)), bits(1.0f));
  EXPECT_EQ(ld32(kScreen + TaskNodeRec::kFlags), 0x6u);
  EXPECT_EQ(child_flags.call(0).args[0], 0u);
  EXPECT_EQ(child_flags.call(0).args[1], 0x20u);
  EXPECT_EQ(ld32(kSelf + GameState::kFlags) & 1u, 0u);
  clear_calls();
  call_this(GameState_Resume, kSelf, 1u);
  // Not paused any more, so the objects are skipped, but the effects, particles and screen flags
  // are written again; those steps may safely repeat.
  EXPECT_EQ(call_log(), (std::vector<std::string>{"EffectsPaused", "ParticlesPaused", "SetChildFlags"}));
}

TEST_F(GameStateTest, ScreenSwitchHoldsOrReleasesTheScreen) {
  make_game_state();
  auto& hidden = fake(guest_addr::ArrayHost_SetEffectsHidden, "EffectsHidden").pops(4);
  auto& phidden = fake(guest_addr::ArrayHost_SetParticlesHidden, "ParticlesHidden").pops(4);
  auto& add = fake(guest_addr::TaskNode_AddHoldRecursive, "AddHold").pops(4);
  auto& release = fake(guest_addr::TaskNode_ReleaseHoldRecursive, "ReleaseHold").pops(4);
  EXPECT_EQ(call_this(GameState_ClearFlag2, kSelf, 1u), 4);
  // Clearing the flag hides effects and particles and puts a hold on the screen. Setting it does
  // the reverse, so the two calls must pair up for the hold to be given back.
  EXPECT_EQ(call_log(), (std::vector<std::string>{"EffectsHidden", "ParticlesHidden", "AddHold"}));
  EXPECT_EQ(hidden.call(0).args[0], 1u);
  EXPECT_EQ(phidden.call(0).args[0], 1u);
  EXPECT_EQ(add.call(0).ecx, kScreen);
  EXPECT_EQ(add.call(0).args[0], 1u);
  EXPECT_EQ(ld32(kSelf + GameState::kFlags) & 2u, 0u);
  clear_calls();
  EXPECT_EQ(call_this(GameState_SetFlag2, kSelf, 1u), 4);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"EffectsHidden", "ParticlesHidden", "ReleaseHold"}));
  EXPECT_EQ(hidden.call(0).args[0], 0u);
  EXPECT_EQ(release.call(0).ecx, kScreen);
  EXPECT_EQ(ld32(kSelf + GameState::kFlags) & 2u, 2u);
  clear_calls();
  call_this(GameState_ClearFlag2, kSelf, 0u);
  // The argument decides only about the screen's hold; effects and particles are switched either
  // way.
  EXPECT_EQ(call_log(), (std::vector<std::string>{"EffectsHidden", "ParticlesHidden"}));
}

TEST_F(GameStateTest, SerializeRunningAreasAndAreaAtCharacter) {
  make_game_state();
  constexpr uint32_t kLinks = 0x570000, kA = 0x571000, kB = 0x572000;
  put_words(kLinks, {kLinks + 16, 0, 0, kA});
  put_words(kLinks + 16, {0, kLinks, 0, kB});
  st32(kTransition + TaskNodeRec::kChildren, kLinks);
  // Only a child in state 3 is serialized. The second child, in state 4, is there to be passed
  // over.
  st32(kA + TaskNodeRec::kState, 3);
  st32(kB + TaskNodeRec::kState, 4);
  auto& serialize = fake(guest_addr::SmallObject_SerializeNodes, "Serialize");
  EXPECT_EQ(call_this(GameState_SerializeRunningAreas, kSelf), 0);
  ASSERT_EQ(serialize.count(), 1u);
  EXPECT_EQ(serialize.call(0).ecx, kA);
  auto& at = fake(guest_addr::FindSmallObjectAtCharacter, "AtCharacter").returns(0x5C0000);
  // Uses no object, so 0 stands in for ecx; the found area comes straight back in eax.
  EXPECT_EQ(call_this(GameState_AreaAtCharacter, 0u), 0);
  EXPECT_EQ(c.g_eax, 0x5C0000u);
  EXPECT_EQ(at.call(0).args[0], 0u);
}

TEST_F(GameStateTest, CloseAllContinuationEntries) {
  auto& broadcast = fake(guest_addr::TaskNode_BroadcastSlot4, "Broadcast").returns(1);
  // A junk ecx shows that this entry loads the game state's address itself. The broadcast then
  // returns directly to the test, so the 1 in eax is the fake's own result.
  c.g_ecx = 0x12345;
  EXPECT_EQ(call_std(GameState_CloseAll_Entry200B1), 0);
  EXPECT_EQ(c.g_eax, 1u);
  EXPECT_EQ(broadcast.call(0).ecx, kSelf);
  EXPECT_EQ(broadcast.call(0).ret, kTestReturn);
  // The 7 makes sure that the 0 is written by this entry and is not left over. It is the same
  // result CloseAll gives while children remain.
  c.g_eax = 7;
  EXPECT_EQ(call_std(GameState_CloseAll_Entry200BB), 0);
  EXPECT_EQ(c.g_eax, 0u);
}

}  // namespace game_state_test
