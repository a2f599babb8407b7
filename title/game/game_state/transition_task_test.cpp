/*
 * Drives the guest routines that take the game from one place to another and checks them against
 * faked engine calls. A request routine on the game object fills a parameter block in the
 * TransitionTask at kT and sets its state to 0; TransitionTask_Update then steps the task until
 * the state is back at 1, idle. The fixture lays out guest objects at fixed addresses and gives
 * them a shared vtable of fakes, so a test can compare memory words, arguments and the order of
 * logged calls. call_this returns the bytes of stack arguments popped, while the guest result is
 * read from g_eax. Steps inside a test build on the memory left by earlier steps, so their order
 * matters.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/game_state/game_state.h"
#include "title/game/game_state/small_object.h"
#include "title/game/game_state/task_node.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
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
#include "title/symbols/game_world_entities_4.h"

namespace transition_task_test {

constexpr uint32_t kGame = guest_data::GameState;
// Scratch addresses for the guest objects, spaced so that their fields cannot overlap. The vtable
// takes 160 * 4 = 0x280 bytes, which fits in the 0x1000 before kSlotFns.
constexpr uint32_t kT = 0x500000;
constexpr uint32_t kDest = 0x510000;
constexpr uint32_t kReturn = 0x520000;
constexpr uint32_t kOther = 0x530000;
constexpr uint32_t kRamp = 0x540000;
constexpr uint32_t kVtable = 0x550000;
constexpr uint32_t kSlotFns = 0x551000;
constexpr uint32_t kLinks = 0x560000;
constexpr uint32_t kScreen = 0x570000;
constexpr uint32_t kRecord = 0x580000;
constexpr uint32_t kOverlay = 0x590000;

// Gives each test an idle transition task attached to the game, with nodes whose virtual calls
// land in fakes. Tests that run TransitionTask_Update must call fake_update first, because that is
// what sets the named fake pointers.
class TransitionTest : public GuestTest {
 protected:
  // Order matters here: the vtable and its fakes come before the objects that use them, and the
  // task is initialised before the log is cleared, so a test starts with an empty call log.
  void SetUp() override {
    GuestTest::SetUp();
    // Each slot gets its own address 0x10 apart, so a call through slot 143 goes to 0x551000 +
    // 0x8F0 = 0x5518F0 and can be told from the others.
    for (uint32_t s = 0; s < 160; ++s) st32(kVtable + 4 * s, kSlotFns + 0x10 * s);
    for (uint32_t s : {0u, 4u, 26u, 27u, 32u, 143u}) {
      // The pop count must match the stack arguments of the slot, or the guest stack would be off
      // after the call: one word for slot 4, eight floats (32 bytes) for slot 143, none for the
      // rest.
      uint32_t pops = s == 4 ? 4 : s == 143 ? 32 : 0;
      slot_[s] = &fake(kSlotFns + 0x10 * s, "slot" + std::to_string(s)).pops(pops).returns(0);
    }
    for (uint32_t o : {kDest, kReturn, kOther, kT}) st32(o, kVtable);
    st32(kGame + GameState::kTransition, kT);
    // The base initialiser is faked, so the call below leaves just the transition task's own
    // fields set.
    fake(guest_addr::TaskNode_InitFields);
    EXPECT_EQ(call_this(TransitionTask_InitFields, kT), 0);
    // Half a second per update is exact in binary, which lets the tests compare elapsed times with
    // plain equality.
    put_floats(guest_data::FramePeriod, {0.5f});
    clear_calls();
  }
  // The calls of an update, faked and named.
  void fake_update() {
    // Pop counts follow the stack arguments of each routine; those without pops() leave the stack
    // to their caller even when they take arguments, as the Sound fakes do.
    sound13_ = &fake(guest_addr::Sound_PostCmd13, "Sound13");
    sound11_ = &fake(guest_addr::Sound_PostCmd11, "Sound11");
    sound12_ = &fake(guest_addr::Sound_PostCmd12, "Sound12");
    sound10_ = &fake(guest_addr::Sound_PostCmd10, "Sound10");
    pause_ = &fake(guest_addr::GameState_Pause, "Pause").pops(4);
    resume_ = &fake(guest_addr::GameState_Resume, "Resume").pops(4);
    // Answering 0 keeps a fade unfinished. A test switches this to 1 to let the update move past
    // the ramp.
    above_ = &fake(guest_addr::Ramp_IsAbove, "IsAbove").returns(0);
    ramp_set_ = &fake(guest_addr::Ramp_Set, "RampSet").pops(4);
    directed_ = &fake(guest_addr::Ramp_SetDirected, "RampSetDirected").pops(4);
    add_hold_ = &fake(guest_addr::TaskNode_AddHoldRecursive, "AddHold").pops(4);
    release_hold_ = &fake(guest_addr::TaskNode_ReleaseHoldRecursive, "ReleaseHold").pops(4);
    add_child_ = &fake(guest_addr::TaskNode_AddChildNotifying, "AddChild").pops(8);
    poke_ = &fake(guest_addr::GameState_PokeOtherChildren, "PokeOthers").pops(4).returns(0);
    state4_ = &fake(guest_addr::TaskNode_IsState4WithField92, "IsState4").returns(0);
    fake(guest_addr::DestroyActiveCharacter, "DestroyActive");
    fake(guest_addr::CameraOwner_ReleaseCurrentCameraGlobal, "ReleaseCamera");
    fake(guest_addr::RecordPool_Reset, "PoolReset");
    fake(guest_addr::AssetRefCache_Clear, "CacheClear");
    fake(guest_addr::AssetManager_DestroyAllObjects, "DestroyList");
    fake(guest_addr::AssetManager_SweepRemovedSceneObjects, "SweepRemoved");
    assign_ = &fake(guest_addr::GameProgress_Assign, "Assign").pops(4);
    // This answer becomes the destination when a request carries a record but no destination of
    // its own.
    registered_ = &fake(guest_addr::SmallObject_GetRegistered, "GetRegistered").returns(kDest);
    op1_ = &fake(guest_addr::ScreenGroup_ApplyOp1, "ApplyOp1").pops(4);
    shown_ = &fake(guest_addr::ScreenGroup_SetHeldBack, "SetShown").pops(8);
    fake(guest_addr::RegisteredObject_DefaultFalse, "DefaultFalse").returns(0);
  }
  // Writes the block directly instead of going through a request routine, so a test can choose any
  // mix of fields. Pause and reset are both set to 1; a test that wants no world reset clears that
  // word afterwards.
  void request(uint32_t ramp, uint32_t ret, float minimum, uint32_t dest, uint32_t record = 0) {
    put_words(kT + TransitionTask::kRamp, {ramp});
    // Eight words from offset 128 reach up to 128 + 7 * 4 = 156, the state word, so the last 0 is
    // what marks the request as pending.
    put_words(kT + TransitionTask::kPauseWithScreen, {1, 1, dest, record, 0, 0, 0, 0});
    st32(kT + TransitionTask::kReturnTarget, ret);
    put_floats(kT + TransitionTask::kMinimumTime, {minimum});
  }
  // Runs one update and returns the state it ends in. A single update can pass through several
  // states, so the result may be far from the starting one.
  uint32_t update() {
    EXPECT_EQ(call_this(TransitionTask_Update, kT), 0);
    EXPECT_EQ(c.g_eax, 0u);
    return ld32(kT + TransitionTask::kState);
  }
  // The call log without the sound-bank pass's closing default.
  std::vector<std::string> log() {
    std::vector<std::string> out;
    for (const std::string& n : call_log()) {
      if (n != "DefaultFalse") out.push_back(n);
    }
    return out;
  }
  // Replaces the task's child list with one link per owner, in the given order. The header holds
  // first link, last link and count; an empty list writes three zeros.
  void children(std::initializer_list<uint32_t> owners) {
    uint32_t i = 0, n = static_cast<uint32_t>(owners.size());
    for (uint32_t o : owners) {
      uint32_t l = kLinks + 0x10 * i;
      // A link holds next, previous, its list header and its owner. With three owners the middle
      // link at 0x560010 points to 0x560020 and 0x560000, and the outer ends hold 0.
      put_words(l, {i + 1 < n ? l + 0x10 : 0, i > 0 ? l - 0x10 : 0, kT + TaskNodeRec::kChildren, o});
      ++i;
    }
    put_words(kT + TaskNodeRec::kChildren, {n ? kLinks : 0, n ? kLinks + 0x10 * (n - 1) : 0, n});
  }

  // Indexed by vtable slot. Entries stay null except for the slots faked in SetUp, so a test may
  // use just those.
  FakeGuestFunction* slot_[160] = {};
  // Set by fake_update and not valid before it.
  FakeGuestFunction *sound13_, *sound11_, *sound12_, *sound10_, *pause_, *resume_, *above_, *ramp_set_, *directed_,
      *add_hold_, *release_hold_, *add_child_, *poke_, *state4_, *assign_, *registered_, *op1_, *shown_;
};

TEST_F(TransitionTest, ConstructionSetsIdle) {
  // Filling the object with a pattern first proves that the constructor itself wrote each word
  // checked below, zeros included.
  for (uint32_t off = 0; off < 176; off += 4) st32(0x5A0000 + off, 0xDDDDDDDDu);
  EXPECT_EQ(call_this(TransitionTask_ctor, 0x5A0000u), 0);
  EXPECT_EQ(c.g_eax, 0x5A0000u);
  EXPECT_EQ(ld32(0x5A0000), guest_data::TransitionTask_vtable);
  EXPECT_EQ(ld32(0x5A0000 + 8), 0x5A0000u);
  EXPECT_EQ(ld32(0x5A0000 + 56), 0x5A0008u);
  // Words 120 to 172 are the task's own part: the sound bank at 124 starts as 0xFFFFFFFF for none,
  // the state at 156 starts as 1 for idle, and the others start at 0.
  for (uint32_t off = 120; off < 176; off += 4) {
    uint32_t want = off == 156 ? 1u : off == 124 ? 0xFFFFFFFFu : 0u;
    EXPECT_EQ(ld32(0x5A0000 + off), want) << off;
  }
  // Create must ask for the full 176 bytes and run the same construction, which the idle state at
  // offset 156 shows.
  auto& alloc = fake(guest_addr::MemAlloc, "MemAlloc").returns(0x5B0000);
  EXPECT_EQ(call_std(TransitionTask_Create), 0);
  EXPECT_EQ(c.g_eax, 0x5B0000u);
  EXPECT_EQ(alloc.call(0).args[0], 176u);
  EXPECT_EQ(ld32(0x5B0000 + 156), 1u);
  // The fake stores the base vtable into the object, as the real call is expected to. The check
  // below then sees from the object's first word that the base teardown was reached.
  fake(guest_addr::TaskNode_RestoreVtable, "Restore").does(
      [](GuestContext& g, const FakeCall&) { st32(g.g_ecx, guest_data::TaskNode_vtable); });
  expect_deleting_dtor(TransitionTask_DeletingDtor, guest_addr::MemFree, 0x5B0000u, [](uint32_t self, uint32_t) {
    EXPECT_EQ(ld32(self), guest_data::TaskNode_vtable);
  });
}

TEST_F(TransitionTest, RequestsWriteTheParameterBlockOnlyWhenIdle) {
  st32(guest_data::OverlayObjectPtr, kOverlay);
  // The fields p128 and p132 go by their byte offsets in the task and are compared with the pause
  // and reset words.
  struct Expect {
    uint32_t ramp, p128, p132, dest, record, hold, ret;
    float minimum;
  };
  // Compares the whole block after an accepted request. State 0, a cleared repeat word and a
  // cleared word at 152 are common to the accepted requests, and the sound bank must be left
  // alone.
  auto check = [&](const Expect& e) {
    EXPECT_EQ(ld32(kT + TransitionTask::kRamp), e.ramp);
    EXPECT_EQ(ld32(kT + TransitionTask::kPauseWithScreen), e.p128);
    EXPECT_EQ(ld32(kT + TransitionTask::kResetWorld), e.p132);
    EXPECT_EQ(ld32(kT + TransitionTask::kDestination), e.dest);
    EXPECT_EQ(ld32(kT + TransitionTask::kRecord), e.record);
    EXPECT_EQ(ld32(kT + TransitionTask::kHold), e.hold);
    EXPECT_EQ(ld32(kT + TransitionTask::kRepeat), 0u);
    EXPECT_EQ(ld32(kT + TransitionTask::kWord152), 0u);
    EXPECT_EQ(ld32(kT + TransitionTask::kState), 0u);
    EXPECT_EQ(ld32(kT + TransitionTask::kReturnTarget), e.ret);
    EXPECT_EQ(ldf32(kT + TransitionTask::kMinimumTime), e.minimum);
    EXPECT_EQ(ld32(kT + TransitionTask::kSoundBank), 0xFFFFFFFFu);  // kept
  };
  // Returns the task to idle and plants odd values, so that a field a request clears can be told
  // from one it leaves. A return target of 0x123 or a minimum of 9.0 afterwards means the request
  // did not touch it.
  auto reset = [&]() {
    call_this(TransitionTask_InitFields, kT);
    put_words(kT + TransitionTask::kRepeat, {7, 7});
    st32(kT + TransitionTask::kReturnTarget, 0x123);
    put_floats(kT + TransitionTask::kMinimumTime, {9.0f});
  };
  reset();
  EXPECT_EQ(call_this(GameState_BeginTransition, kGame, kDest, kRamp), 8);
  EXPECT_EQ(c.g_eax, 1u);
  check({kRamp, 1, 1, kDest, 0, 0, guest_data::InterimScreen, 0.0f});
  reset();
  // The held variant is the one that sets the hold word, and it passes no ramp. The return target
  // and minimum time keep their planted values.
  EXPECT_EQ(call_this(GameState_BeginLoadHeld, kGame, kRecord), 4);
  EXPECT_EQ(c.g_eax, 1u);
  check({0, 1, 1, 0, kRecord, 1, 0x123, 9.0f});
  reset();
  // The ramp is taken from inside the overlay object, 624 bytes in.
  EXPECT_EQ(call_this(GameState_BeginLoad, kGame, kRecord), 4);
  check({kOverlay + 624, 1, 1, 0, kRecord, 0, 0x123, 9.0f});
  reset();
  // With no overlay object the expected ramp is 0, not 0 + 624, so a null pointer must not turn
  // into a small bogus address.
  st32(guest_data::OverlayObjectPtr, 0);
  EXPECT_EQ(call_this(GameState_BeginLoadVia43aa88, kGame, kRecord), 4);
  check({0, 1, 1, 0, kRecord, 0, guest_data::LoadReturnArea, 4.0f});
  reset();
  // Takes no argument: the record is the game progress object itself.
  EXPECT_EQ(call_this(GameState_TransitionTo43ace8, kGame), 0);
  EXPECT_EQ(c.g_eax, 1u);
  check({0, 1, 1, 0, guest_data::GameProgress, 0, guest_data::InterimScreen, 0.0f});
  reset();
  // The unload request is accepted from state 4, which is not idle, and returns the task in eax in
  // place of 1.
  st32(kT + TransitionTask::kState, 4);
  EXPECT_EQ(call_this(GameState_BeginUnload, kGame), 0);
  EXPECT_EQ(c.g_eax, kT);
  check({0, 1, 1, 0, 0, 0, 0x123, 9.0f});

  // Busy: nothing written but the target and time of the two that store them first.
  struct Busy {
    // pops doubles as the call shape: 4 means the routine takes a record argument, 0 means it
    // takes none. ret and minimum are what the task should hold after the refusal.
    GuestFn fn;
    int pops;
    uint32_t ret;
    float minimum;
  } busy[] = {{GameState_BeginLoadHeld, 4, 0x123, 9.0f},
              {GameState_BeginLoad, 4, 0x123, 9.0f},
              {GameState_BeginLoadVia43aa88, 4, guest_data::LoadReturnArea, 4.0f},
              {GameState_TransitionTo43ace8, 0, guest_data::InterimScreen, 0.0f}};
  for (const Busy& b : busy) {
    reset();
    st32(kT + TransitionTask::kState, 3);
    if (b.pops == 4) {
      EXPECT_EQ(call_this(b.fn, kGame, kRecord), 4);
    } else {
      EXPECT_EQ(call_this(b.fn, kGame), 0);
    }
    EXPECT_EQ(c.g_eax, 0u);
    // State 3 and the planted 7 survive, and the record is still the 0 from initialisation, so the
    // refusal came before the block was written.
    EXPECT_EQ(ld32(kT + TransitionTask::kState), 3u);
    EXPECT_EQ(ld32(kT + TransitionTask::kRecord), 0u);
    EXPECT_EQ(ld32(kT + TransitionTask::kRepeat), 7u);
    EXPECT_EQ(ld32(kT + TransitionTask::kReturnTarget), b.ret);
    EXPECT_EQ(ldf32(kT + TransitionTask::kMinimumTime), b.minimum);
  }
  // A refused BeginTransition leaves even the return target alone, unlike the two routines above
  // that store it before the busy check.
  reset();
  st32(kT + TransitionTask::kState, 3);
  call_this(GameState_BeginTransition, kGame, kDest, kRamp);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(ld32(kT + TransitionTask::kReturnTarget), 0x123u);
}

TEST_F(TransitionTest, EnterSmallObjectFindsTheAreaAndSetsItsRecord) {
  auto& find = fake(guest_addr::FindSmallObjectByKeys, "Find").pops(8).returns(0);
  auto& set = fake(guest_addr::SmallObjectRecord_Set, "RecordSet").pops(8);
  // A failed lookup returns 0 before the record is touched, yet still pops its three arguments.
  EXPECT_EQ(call_this(GameState_EnterSmallObject, kGame, 0x01000044u, 5u, kRamp), 12);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(find.call(0).ecx, guest_data::SmallObjectRegistry);
  EXPECT_EQ(find.call(0).args[0], 0x01000044u);
  EXPECT_EQ(find.call(0).args[1], 0u);
  EXPECT_EQ(set.count(), 0u);
  // Once the area is found, the record it points to receives the value 5 and a 0, and the area
  // becomes the destination of a normal request with the given ramp.
  find.returns(kDest);
  st32(kDest + SmallObject::kRecord, kRecord);
  call_this(GameState_EnterSmallObject, kGame, 0x01000044u, 5u, kRamp);
  EXPECT_EQ(c.g_eax, 1u);
  EXPECT_EQ(set.call(0).ecx, kRecord);
  EXPECT_EQ(set.call(0).args[0], 5u);
  EXPECT_EQ(set.call(0).args[1], 0u);
  EXPECT_EQ(ld32(kT + TransitionTask::kDestination), kDest);
  EXPECT_EQ(ld32(kT + TransitionTask::kRamp), kRamp);
  // The accepted request left state 0, which already counts as busy, so a second request is
  // refused even though no update has run. The record count stays at 1.
  call_this(GameState_EnterSmallObject, kGame, 0x01000044u, 0xFFFFFFFFu, kRamp);  // busy now
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(set.count(), 1u);
}

TEST_F(TransitionTest, OpenNodeAndTheChildPokes) {
  // Membership in this list decides the path: a node that is already a child is opened in place,
  // while another node needs a transition request.
  children({kOther, kDest});
  EXPECT_EQ(call_this(GameState_OpenNode, kGame, kDest), 4);
  EXPECT_EQ(c.g_eax, 1u);
  EXPECT_EQ(slot_[32]->call(0).ecx, kDest);
  EXPECT_EQ(ld32(kT + TransitionTask::kState), 1u);  // a child: no request
  // The two words are the node's state and its requested state. With 4 and 2 in them, opening the
  // child reports 0.
  put_words(kDest + TaskNodeRec::kState, {4, 2});
  call_this(GameState_OpenNode, kGame, kDest);
  EXPECT_EQ(c.g_eax, 0u);
  // Not a child: a request without pause or reset.
  call_this(GameState_OpenNode, kGame, kReturn);
  EXPECT_EQ(c.g_eax, 1u);
  EXPECT_EQ(ld32(kT + TransitionTask::kDestination), kReturn);
  EXPECT_EQ(ld32(kT + TransitionTask::kPauseWithScreen), 0u);
  EXPECT_EQ(ld32(kT + TransitionTask::kResetWorld), 0u);
  EXPECT_EQ(ld32(kT + TransitionTask::kState), 0u);
  call_this(GameState_OpenNode, kGame, 0x5C0000u);  // busy now
  EXPECT_EQ(c.g_eax, 0u);

  // Pokes.
  put_words(kDest + TaskNodeRec::kState, {3, 3});
  clear_calls();
  // Poking a child in state 3 calls its slot 4 with argument 0 and reports 1.
  EXPECT_EQ(call_this(GameState_PokeChildNode, kGame, kDest), 4);
  EXPECT_EQ(c.g_eax, 1u);
  EXPECT_EQ(slot_[4]->call(0).ecx, kDest);
  EXPECT_EQ(slot_[4]->call(0).args[0], 0u);
  // One case per row: a node outside the list and a null node give 0; a child with flag 1 set, or
  // in state 4 with requested state 1, gives 1 without a call; state 4 with requested state 0 is
  // still asked.
  struct Poke {
    uint32_t node, flags, state, requested, result;
    bool asked;
  } pokes[] = {{kReturn, 0, 3, 3, 0, false}, {0, 0, 3, 3, 0, false}, {kDest, 1, 3, 3, 1, false},
               {kDest, 0, 4, 1, 1, false}, {kDest, 0, 4, 0, 1, true}};
  for (const Poke& k : pokes) {
    // The null row has no memory behind it, so its fields are not written.
    if (k.node != 0) put_words(k.node + TaskNodeRec::kFlags, {k.flags});
    if (k.node != 0) put_words(k.node + TaskNodeRec::kState, {k.state, k.requested});
    slot_[4]->clear();
    call_this(GameState_PokeChildNode, kGame, k.node);
    EXPECT_EQ(c.g_eax, k.result) << k.node << " " << k.flags << " " << k.state;
    EXPECT_EQ(slot_[4]->count(), k.asked ? 1u : 0u);
  }
  slot_[4]->clear();
  // The argument names the child to spare. With two children, sparing kDest pokes kOther and
  // returns 1, while passing 0 spares none and returns 2.
  EXPECT_EQ(call_this(GameState_PokeOtherChildren, kGame, kDest), 4);
  EXPECT_EQ(c.g_eax, 1u);
  EXPECT_EQ(slot_[4]->call(0).ecx, kOther);
  call_this(GameState_PokeOtherChildren, kGame, 0u);
  EXPECT_EQ(c.g_eax, 2u);

  auto& add = fake(guest_addr::TaskNode_AddChildNotifying, "AddChild").pops(8);
  clear_calls();
  // Slot 32 of the node runs before it is added to the task's children, and the log fixes that
  // order.
  EXPECT_EQ(call_this(GameState_AddToTransition, kGame, kReturn), 4);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"slot32", "AddChild"}));
  EXPECT_EQ(add.call(0).ecx, kT);
  EXPECT_EQ(add.call(0).args[0], kReturn);
  EXPECT_EQ(add.call(0).args[1], 0u);
}

TEST_F(TransitionTest, Queries) {
  st32(kT + TransitionTask::kHold, 1);
  // The routine returns the task in eax, not a success flag.
  EXPECT_EQ(call_this(GameState_ReleaseTransitionHold, kGame), 0);
  EXPECT_EQ(c.g_eax, kT);
  EXPECT_EQ(ld32(kT + TransitionTask::kHold), 0u);
  auto& prepare = fake(guest_addr::TaskNode_CanPrepareChildren, "CanPrepare").pops(4).returns(1);
  // In state 1 the answer is 0 without asking the children; in state 4 the children's own answer
  // is passed on.
  call_this(GameState_CanPrepareTransition, kGame);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(prepare.count(), 0u);
  st32(kT + TransitionTask::kState, 4);
  call_this(GameState_CanPrepareTransition, kGame);
  EXPECT_EQ(c.g_eax, 1u);
  EXPECT_EQ(prepare.call(0).ecx, kT);
  call_this(GameState_IsTransitionBusy, kGame);
  EXPECT_EQ(c.g_eax, 1u);
  st32(kT + TransitionTask::kState, 1);
  call_this(GameState_IsTransitionBusy, kGame);
  EXPECT_EQ(c.g_eax, 0u);

  // Two different state words are in play: TaskNodeRec::kState for the game and the task as nodes,
  // and TransitionTask::kState for the transition step. The answer is 1 when both nodes are in
  // state 3 and the step is 1; each other row breaks one of these conditions.
  struct InState3 {
    uint32_t game_state, t_state, t_step, result;
  } cases[] = {{3, 3, 1, 1}, {4, 3, 1, 0}, {3, 2, 1, 0}, {3, 3, 0, 0}};
  for (const InState3& k : cases) {
    st32(kGame + TaskNodeRec::kState, k.game_state);
    st32(kT + TaskNodeRec::kState, k.t_state);
    st32(kT + TransitionTask::kState, k.t_step);
    call_this(GameState_IsChildInState3, kGame);
    EXPECT_EQ(c.g_eax, k.result);
  }
  call_this(GameState_CheckReturnTarget, kGame);
  EXPECT_EQ(c.g_eax, 0u);
  // Either a return target or the paused flag is enough for a 1. The target is cleared before the
  // flag is set so that each is tested alone.
  st32(kT + TransitionTask::kReturnTarget, kReturn);
  call_this(GameState_CheckReturnTarget, kGame);
  EXPECT_EQ(c.g_eax, 1u);
  st32(kT + TransitionTask::kReturnTarget, 0);
  st32(kGame + GameState::kFlags, GameState::kFlagPaused);
  call_this(GameState_CheckReturnTarget, kGame);
  EXPECT_EQ(c.g_eax, 1u);

  children({kOther, kDest, kReturn});
  // Two of the three children are in state 3, so the count is 2; the one in state 2 is not
  // counted.
  st32(kOther + TaskNodeRec::kState, 3);
  st32(kDest + TaskNodeRec::kState, 2);
  st32(kReturn + TaskNodeRec::kState, 3);
  EXPECT_EQ(call_this(TransitionTask_CountChildrenInState3, kT), 0);
  EXPECT_EQ(c.g_eax, 2u);
  call_this(GameState_AnyTransitionChildRunning, kGame);
  EXPECT_EQ(c.g_eax, 1u);
  st32(kOther + TaskNodeRec::kState, 4);
  st32(kReturn + TaskNodeRec::kState, 4);
  call_this(GameState_AnyTransitionChildRunning, kGame);
  EXPECT_EQ(c.g_eax, 0u);
  // Without a transition task both queries must answer 0 instead of reading through the null
  // pointer.
  st32(kGame + GameState::kTransition, 0);
  call_this(GameState_AnyTransitionChildRunning, kGame);
  EXPECT_EQ(c.g_eax, 0u);
  call_this(GameState_IsTransitionBusy, kGame);
  EXPECT_EQ(c.g_eax, 0u);
}

TEST_F(TransitionTest, TravelPicksTheAreaAndThePath) {
  // The lookup fails for the second key 0x05000002 alone, which forces the fallback; other keys
  // find kDest.
  auto& find = fake(guest_addr::FindSmallObjectByKeys, "Find").pops(8).does([](GuestContext& g, const FakeCall& k) {
    g.g_eax = k.args[1] == 0x05000002u ? 0u : kDest;
  });
  // This combination is turned down before any lookup is made.
  EXPECT_EQ(call_this(GameState_TravelToSmallObject, kGame, 0x02000001u, 1u, 0u), 12);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(find.count(), 0u);
  // A keyed lookup that fails falls back to the package alone; the open-node path.
  st32(kDest + TaskNodeRec::kState, 3);
  call_this(GameState_TravelToSmallObject, kGame, 0x81000001u, 0xFFFFFFFFu, 0x05000002u);
  EXPECT_EQ(c.g_eax, 1u);
  // The first lookup uses the key 0x05000002 and finds nothing; the second repeats with key 0 and
  // finds the area.
  ASSERT_EQ(find.count(), 2u);
  EXPECT_EQ(find.call(1).args[1], 0u);
  EXPECT_EQ(ld32(kT + TransitionTask::kDestination), kDest);  // opened as the destination
  EXPECT_EQ(slot_[32]->count(), 2u);  // by the open and after it
  // key2 -1 goes straight to the package lookup.
  find.clear();
  // The earlier travel left a request pending, so the task has to be made idle again or this one
  // would be refused.
  call_this(TransitionTask_InitFields, kT);
  call_this(GameState_TravelToSmallObject, kGame, 0x01000001u, 0x4A000011u, 0xFFFFFFFFu);
  EXPECT_EQ(find.count(), 1u);
  EXPECT_EQ(c.g_eax, 1u);
  // A record value: the record words, the progress index and a transition with the camera ramp.
  auto& words = fake(guest_addr::SmallObject_SetRecordWords, "SetWords").pops(8);
  // This answer chooses the path: 1 sends the player there through a transition, 0 means the area
  // is already running and the character is moved directly.
  auto& state4 = fake(guest_addr::TaskNode_IsState4WithField92, "IsState4").returns(1);
  st32(guest_data::LastSpawnedCharacterKind, 6);
  st32(guest_data::CameraOwnerPtr, kOverlay);
  // With these numbers set, the area's index 17 is copied into the game progress.
  put_words(kDest + SmallObject::kNumberA, {2, 3});
  st32(kDest + SmallObject::kIndex, 17);
  call_this(TransitionTask_InitFields, kT);
  call_this(GameState_TravelToSmallObject, kGame, 0x01000001u, 0x41000005u, 0u);
  EXPECT_EQ(c.g_eax, 1u);
  EXPECT_EQ(words.call(0).ecx, kDest);
  EXPECT_EQ(words.call(0).args[0], 0x41000005u);
  EXPECT_EQ(words.call(0).args[1], 6u);
  EXPECT_EQ(ld32(guest_data::GameProgressAreaIndex), 17u);
  EXPECT_EQ(state4.call(0).ecx, kDest);
  // The ramp lies 624 bytes into the camera owner, the same offset used for the overlay object.
  EXPECT_EQ(ld32(kT + TransitionTask::kRamp), kOverlay + 624);
  EXPECT_EQ(ld32(kT + TransitionTask::kDestination), kDest);
  call_this(GameState_TravelToSmallObject, kGame, 0x01000001u, 0x41000005u, 0u);  // busy
  EXPECT_EQ(c.g_eax, 0u);
  // Already running: the character moves to the start node.
  state4.returns(0);
  st32(guest_data::GameProgressAreaIndex, 0);
  // With the second number at 0 and no start node, travel fails and the cleared progress index
  // stays 0.
  put_words(kDest + SmallObject::kNumberA, {2, 0});
  auto& start = fake(guest_addr::SmallObject_FindStartNode, "StartNode").returns(0);
  // The task still has a pending request here. The direct move does not depend on an idle task, as
  // the successful call below shows.
  call_this(GameState_TravelToSmallObject, kGame, 0x01000001u, 0x41000005u, 0u);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(ld32(guest_data::GameProgressAreaIndex), 0u);
  constexpr uint32_t kStart = 0x5D0000, kCharacter = 0x5E0000;
  // The start node supplies two vectors of three floats, at offsets 4 and 132.
  put_floats(kStart + 4, {1.0f, 2.0f, 3.0f});
  put_floats(kStart + 132, {4.0f, 5.0f, 6.0f});
  st32(kCharacter, kVtable);
  st32(guest_data::ActiveCharacter, kCharacter);
  start.returns(kStart);
  call_this(GameState_TravelToSmallObject, kGame, 0x01000001u, 0x41000005u, 0u);
  EXPECT_EQ(c.g_eax, 1u);
  ASSERT_EQ(slot_[143]->count(), 1u);
  const FakeCall& move = slot_[143]->call(0);
  EXPECT_EQ(move.ecx, kCharacter);
  std::vector<float> got;
  for (int i = 0; i < 8; ++i) got.push_back(move.arg_f32(i));
  // Each vector is passed as four floats with a 0 in the last place, giving the eight arguments
  // that slot 143 pops.
  EXPECT_EQ(got, (std::vector<float>{1.0f, 2.0f, 3.0f, 0.0f, 4.0f, 5.0f, 6.0f, 0.0f}));
}

TEST_F(TransitionTest, UpdateWithoutFadeOrReturnTarget) {
  fake_update();
  // With no ramp there is nothing to wait for, so one update goes from state 0 to 6: it pauses,
  // clears the old world, adds the destination and first asks whether it is ready.
  request(0, guest_data::InterimScreen, 0.0f, kDest);
  put_floats(kT + TransitionTask::kElapsed, {1.0f});
  // A value other than 0 is planted so that the reset of the counter can be seen.
  st32(guest_data::ResourceLoadCount, 9);
  EXPECT_EQ(update(), 6u);
  EXPECT_EQ(log(), (std::vector<std::string>{"Pause", "DestroyActive", "ReleaseCamera", "PoolReset", "CacheClear",
                                             "DestroyList", "SweepRemoved", "AddChild", "PokeOthers", "slot26"}));
  EXPECT_EQ(pause_->call(0).args[0], 1u);
  EXPECT_EQ(pause_->call(0).ecx, kGame);
  // The destination is the one node added; the interim screen given as return target is not added
  // as a child.
  EXPECT_EQ(add_child_->call(0).ecx, kT);
  EXPECT_EQ(add_child_->call(0).args[0], kDest);
  EXPECT_EQ(poke_->call(0).args[0], 0u);
  EXPECT_EQ(slot_[26]->call(0).ecx, kDest);
  // The update that starts the transition already counts its own frame: 1.0 + 0.5 = 1.5.
  EXPECT_EQ(ldf32(kT + TransitionTask::kElapsed), 1.5f);
  EXPECT_EQ(ld32(guest_data::ResourceLoadCount), 0u);
  EXPECT_EQ(ld32(guest_data::TransitionUpdateMark), 1u);
  // The destination answers ready: the completion.
  slot_[26]->returns(1);
  state4_->returns(1);
  // Distinct addresses let the test tell which screen is asked. The game resumes here because both
  // the pause screen and the area menu answer 1.
  st32(guest_data::PauseScreenObject, 0x5F0000);
  st32(guest_data::AreaMenuScreenObject, 0x5F1000);
  st32(guest_data::GameStateInGameScreen, kScreen);
  clear_calls();
  EXPECT_EQ(update(), 1u);
  EXPECT_EQ(log(), (std::vector<std::string>{"slot26", "slot27", "IsState4", "IsState4", "Resume", "ReleaseHold",
                                             "Sound10", "SetShown"}));
  EXPECT_EQ(state4_->call(0).ecx, 0x5F0000u);
  EXPECT_EQ(state4_->call(1).ecx, 0x5F1000u);
  EXPECT_EQ(resume_->call(0).args[0], 1u);
  EXPECT_EQ(release_hold_->call(0).ecx, kGame);
  EXPECT_EQ(release_hold_->call(0).args[0], 0u);
  EXPECT_EQ(sound10_->call(0).args[0], 2u);
  EXPECT_EQ(shown_->call(0).ecx, kScreen);
  // The second argument is 0 when the in-game screen comes back at the end, and 1 when it is put
  // away after a fade-out.
  EXPECT_EQ(shown_->call(0).args[0], 0xFFFFFFFFu);
  EXPECT_EQ(shown_->call(0).args[1], 0u);
  EXPECT_EQ(ld32(kT + TransitionTask::kReturnTarget), 0u);
  // An idle update does nothing but its end.
  clear_calls();
  EXPECT_EQ(update(), 1u);
  EXPECT_TRUE(log().empty());
}

TEST_F(TransitionTest, UpdateHeldAndScreensNotReady) {
  fake_update();
  request(0, 0, 0.0f, kDest);
  // The hold keeps the task in state 6 even though the destination answers ready, and slot 27, the
  // first step of completion, is not reached.
  st32(kT + TransitionTask::kHold, 1);
  st32(kT + TransitionTask::kResetWorld, 0);
  slot_[26]->returns(1);
  EXPECT_EQ(update(), 6u);  // held before the completion
  EXPECT_EQ(slot_[27]->count(), 0u);
  st32(kT + TransitionTask::kHold, 0);
  clear_calls();
  EXPECT_EQ(update(), 1u);
  // The first screen answers 0, so the second is not asked and Resume is left out, though the
  // transition itself ends.
  EXPECT_EQ(log(), (std::vector<std::string>{"slot26", "slot27", "IsState4", "ReleaseHold", "Sound10"}));
  EXPECT_EQ(resume_->count(), 0u);  // the screens resume the game later
}

TEST_F(TransitionTest, UpdateWithoutDestinationEndsIdleAndPaused) {
  fake_update();
  request(0, 0, 0.0f, 0, kRecord);
  // The record is assigned to the game progress, but no registered area comes back, so there is no
  // destination to add.
  registered_->returns(0);
  // The task returns to idle in a single update without resuming, which leaves the game paused.
  EXPECT_EQ(update(), 1u);
  EXPECT_EQ(assign_->call(0).ecx, guest_data::GameProgress);
  EXPECT_EQ(assign_->call(0).args[0], kRecord);
  EXPECT_EQ(registered_->call(0).ecx, guest_data::GameProgress);
  EXPECT_EQ(resume_->count(), 0u);
  EXPECT_EQ(pause_->count(), 1u);
  EXPECT_EQ(add_child_->count(), 0u);
}

TEST_F(TransitionTest, UpdateWithFadeAndReturnTarget) {
  fake_update();
  st32(guest_data::GameStateInGameScreen, kScreen);
  request(kRamp, kReturn, 4.0f, 0, kRecord);  // the record names the destination
  st32(kT + TransitionTask::kResetWorld, 0);
  // The ramp starts with a rate of 0.0 in its second word and a count of 7 in its third, so both
  // changes made by the fade-out are visible.
  put_floats(kRamp, {0.0f, 0.0f});
  st32(kRamp + 8, 7);
  // The fade is not finished, so the update stops in state 2 and has not yet looked at the record.
  EXPECT_EQ(update(), 2u);
  EXPECT_EQ(log(), (std::vector<std::string>{"Sound13", "Pause", "IsAbove"}));
  EXPECT_EQ(sound13_->call(0).args[0], 5u);
  EXPECT_EQ(sound13_->call(0).args[1], 1u);
  EXPECT_EQ(pause_->call(0).args[0], 0u);
  EXPECT_EQ(floats_at(kRamp + 4, 1)[0], 0.05f);
  EXPECT_EQ(ld32(kRamp + 8), 0u);  // the rate was not above 0
  // Faded out: switch, show the return target and wait for it.
  above_->returns(1);
  clear_calls();
  EXPECT_EQ(update(), 5u);
  // The record is assigned and resolved once the screen is dark, and the return target is added
  // first; the destination waits until that screen is up.
  EXPECT_EQ(log(), (std::vector<std::string>{"IsAbove", "AddHold", "Pause", "Assign", "GetRegistered", "AddChild",
                                             "ApplyOp1", "SetShown", "slot26"}));
  EXPECT_EQ(add_hold_->call(0).ecx, kGame);
  EXPECT_EQ(add_hold_->call(0).args[0], 0u);
  EXPECT_EQ(add_child_->call(0).args[0], kReturn);
  EXPECT_EQ(op1_->call(0).args[0], 0xFFFFFFFFu);
  EXPECT_EQ(shown_->call(0).args[1], 1u);
  EXPECT_EQ(slot_[26]->call(0).ecx, kReturn);
  // The return target is up: fade in, add the destination, close the old place, start it.
  slot_[26]->returns(1);
  st32(kRamp + 8, 3);
  clear_calls();
  EXPECT_EQ(update(), 6u);
  EXPECT_EQ(log(), (std::vector<std::string>{"slot26", "slot27", "AddChild", "PokeOthers", "slot26", "IsState4"}));
  // The minimum time is measured from the moment the return target is up, so the elapsed time
  // restarts here.
  EXPECT_EQ(ldf32(kT + TransitionTask::kElapsed), 0.0f);
  EXPECT_EQ(floats_at(kRamp + 4, 1)[0], -0.05f);
  EXPECT_EQ(ld32(kRamp + 8), 0u);  // the rate was positive: the count restarts
  EXPECT_EQ(add_child_->call(0).args[0], kDest);
  // The minimum time: 0.5 s per update, closed only once elapsed exceeds 4.0.
  int updates = 0;
  // Slot 4 on the return target marks its closing. After eight updates the elapsed time is exactly
  // 4.0, which is not above the minimum; the ninth makes it 4.5 and closes it. The limit of 20
  // stops the loop if the closing never comes.
  do {
    clear_calls();
    update();
    ++updates;
  } while (slot_[4]->count() == 0 && updates < 20);
  EXPECT_EQ(updates, 9);  // elapsed 0.5 .. 4.5
  EXPECT_EQ(slot_[4]->call(0).ecx, kReturn);
  // Once the return target is gone (state 4, requested) and the ramp is up: complete.
  put_words(kReturn + TaskNodeRec::kState, {4, 1});
  // Together with state 4 and requested state 1 this makes the return target count as closed, so
  // completion no longer waits for it.
  st32(kReturn + TaskNodeRec::kFlags, 1);
  state4_->returns(0);
  clear_calls();
  EXPECT_EQ(update(), 1u);
  EXPECT_EQ(log(), (std::vector<std::string>{"slot26", "IsAbove", "slot27", "IsState4", "Sound12", "RampSetDirected",
                                             "ReleaseHold", "Sound10", "SetShown"}));
  EXPECT_EQ(directed_->call(0).ecx, kRamp);
  // 0x3D4CCCCD is the bit pattern of 0.05f, the same rate as in the fades above.
  EXPECT_EQ(directed_->call(0).args[0], 0x3D4CCCCDu);
  EXPECT_EQ(sound12_->call(0).args[0], 5u);
}

TEST_F(TransitionTest, CompletionWithRampWaitsForTheRampBeforeClosingTheTarget) {
  fake_update();
  request(kRamp, kReturn, 0.0f, kDest);
  // Overwrites the pending state from request with 6, so the test starts at the wait for the
  // destination and skips the fade-out.
  put_words(kT + TransitionTask::kState, {6});
  slot_[26]->returns(1);
  // Already above the minimum time of 0.0, so time is not what holds the closing back.
  put_floats(kT + TransitionTask::kElapsed, {1.0f});
  EXPECT_EQ(update(), 6u);
  // The destination is ready but the ramp is not there yet, so the update starts the sound and the
  // ramp and stays in state 6. The return target must not get its slot 4 call, or it would close
  // while still visible.
  EXPECT_EQ(log(), (std::vector<std::string>{"slot26", "IsState4", "IsAbove", "Sound11", "RampSet"}));
  EXPECT_EQ(sound11_->call(0).args[0], 5u);
  EXPECT_EQ(sound11_->call(0).args[1], 0u);
  EXPECT_EQ(ramp_set_->call(0).args[0], 0x3D4CCCCDu);
  EXPECT_EQ(slot_[4]->count(), 0u);
}

TEST_F(TransitionTest, SelectSoundBankKeepsThePlacesBankPushed) {
  constexpr uint32_t kA = 0x5A0000, kB = 0x5B0000, kDescA = 0x5C0000, kDescB = 0x5C0100;
  // The first word of a class descriptor leads to its parent. From kDescA the walk reaches the
  // small object descriptor, whose own 0 ends the chain; kDescB ends at once and does not match.
  st32(kDescA, guest_data::SmallObject_ClassDescriptor);  // derived from the small object
  st32(guest_data::SmallObject_ClassDescriptor, 0);
  st32(kDescB, 0);                                        // another class
  st32(kA, kVtable);
  st32(kB, kVtable);
  // Slot 0 returns an object's class descriptor, so the plain 0 answer from SetUp is replaced.
  // kOther is the one child that is not a small object.
  slot_[0] = &fake(kSlotFns, "slot0").does([&](GuestContext& g, const FakeCall& k) {
    g.g_eax = k.ecx == kOther ? kDescB : kDescA;
  });
  st32(kA + SmallObject::kSoundBank, 11);
  st32(kB + SmallObject::kSoundBank, 22);
  // kOther comes first in the list and has a bank too, so picking 33 would show that the class
  // check was skipped.
  st32(kOther + SmallObject::kSoundBank, 33);
  auto& at = fake(guest_addr::FindSmallObjectAtCharacter, "AtCharacter").returns(0);
  auto& push = fake(guest_addr::SoundBankStack_Push, "Push").pops(4);
  auto& pop = fake(guest_addr::SoundBankStack_Pop, "Pop").pops(4);
  fake(guest_addr::RegisteredObject_DefaultFalse, "DefaultFalse").returns(0);
  children({kOther, kA, kB});
  EXPECT_EQ(call_this(TransitionTask_SelectSoundBank, kT), 0);
  EXPECT_EQ(c.g_eax, 0u);
  // Each child's class is asked once. No area holds the character, so the first small object's
  // bank 11 is taken, and there is no Pop because no bank was pushed before.
  EXPECT_EQ(call_log(), (std::vector<std::string>{"slot0", "slot0", "slot0", "AtCharacter", "Push", "DefaultFalse"}));
  EXPECT_EQ(push.call(0).ecx, guest_data::SoundStack);
  EXPECT_EQ(push.call(0).args[0], 11u);
  EXPECT_EQ(ld32(kT + TransitionTask::kSoundBank), 11u);
  // The second area holds the character: its bank replaces the first.
  at.returns(kB);
  clear_calls();
  call_this(TransitionTask_SelectSoundBank, kT);
  // The task remembers the bank it pushed, so it can pop exactly that one, 11, when 22 takes over.
  EXPECT_EQ(pop.call(0).args[0], 11u);
  EXPECT_EQ(push.call(0).args[0], 22u);
  EXPECT_EQ(ld32(kT + TransitionTask::kSoundBank), 22u);
  clear_calls();
  call_this(TransitionTask_SelectSoundBank, kT);  // unchanged: nothing
  EXPECT_EQ(push.count() + pop.count(), 0u);
  // An area without a bank does not count; none left: the bank is popped.
  st32(kA + SmallObject::kSoundBank, 0xFFFFFFFFu);
  // With both areas at 0xFFFFFFFF no candidate is left, so the last bank is popped, nothing is
  // pushed and the task records none.
  st32(kB + SmallObject::kSoundBank, 0xFFFFFFFFu);
  clear_calls();
  call_this(TransitionTask_SelectSoundBank, kT);
  EXPECT_EQ(pop.call(0).args[0], 22u);
  EXPECT_EQ(push.count(), 0u);
  EXPECT_EQ(ld32(kT + TransitionTask::kSoundBank), 0xFFFFFFFFu);
  // Release pops a pushed bank and releases the assets.
  st32(kT + TransitionTask::kSoundBank, 44);
  auto& release = fake(guest_addr::TaskNode_ReleaseAsset, "ReleaseAsset");
  clear_calls();
  // The bank is popped before the assets are released, and the field returns to none so the same
  // bank is not popped twice.
  EXPECT_EQ(call_this(TransitionTask_Release, kT), 0);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Pop", "ReleaseAsset"}));
  EXPECT_EQ(pop.call(0).args[0], 44u);
  EXPECT_EQ(release.call(0).ecx, kT);
  EXPECT_EQ(ld32(kT + TransitionTask::kSoundBank), 0xFFFFFFFFu);
  // Close only when idle.
  auto& broadcast = fake(guest_addr::TaskNode_BroadcastSlot4, "Broadcast").returns(1);
  st32(kT + TransitionTask::kState, 3);
  // In state 3 the close is refused without reaching the children; in state 1 the broadcast's own
  // answer is returned.
  EXPECT_EQ(call_this(TransitionTask_CloseIfIdle, kT), 0);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(broadcast.count(), 0u);
  st32(kT + TransitionTask::kState, 1);
  call_this(TransitionTask_CloseIfIdle, kT);
  EXPECT_EQ(c.g_eax, 1u);
  EXPECT_EQ(broadcast.call(0).ecx, kT);
}

}  // namespace transition_task_test
