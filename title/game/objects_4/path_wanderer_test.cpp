/*
 * Tests a guest object that walks a path: its set-up, its move, and the state methods that pause
 * it, turn it about and send it on. Each test plants words at fixed guest addresses, calls one
 * method and checks the log of fakes, the registers and the changed fields. The methods work
 * together through the event word at +588, the flags at +952, +1220 and +1224, the follower
 * pointer at +1252 and the yaw target at +1256. CheckProgress hands Pause a state number, and
 * TurnAndChooseState picks the next state from such a number at +1216.
 */
#include <bit>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_float_objects.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_4.h"
#include "title/symbols/game_scene_setters.h"

namespace path_wanderer_test {

constexpr uint32_t kObj = 0x500000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kVtable = 0x520000;
constexpr uint32_t kNode = 0x530000;
constexpr uint32_t kFollower = 0x540000;
constexpr uint32_t kFollowerVtable = 0x541000;
constexpr uint32_t kFollowerDelete = 0x542000;
constexpr uint32_t kCharacter = 0x550000;
constexpr uint32_t kSlot123 = 0x560000;
constexpr uint32_t kSlot131 = 0x560010;
// The tests put this value at +588 to start the event handling; with 0 there the methods skip it,
// and CheckProgress leaves a 1 untouched.
constexpr uint32_t kEvent = 0x16000004;
const float kLargest = std::bit_cast<float>(0x7F7FFFFFu);
constexpr float kPi = 3.14159265f;

// Lays out the object with its scene object, vtable and follower, and puts fakes in place of the
// callees that several tests share.
class PathWandererTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    st32(kObj, kVtable);
    st32(kObj + 4, kScene);
    st32(kObj + 16, kNode);
    stf32(guest_data::FloatTwo, 2.0f);
    stf32(guest_data::FloatTen, 10.0f);
    stf32(guest_data::FloatPi, kPi);
    // Clears slots 0 to 131, then fills the two that the methods call, at byte offsets 492 and
    // 524.
    for (uint32_t i = 0; i < 132; ++i) st32(kVtable + 4 * i, 0);
    st32(kVtable + 4 * 123, kSlot123);
    st32(kVtable + 4 * 131, kSlot131);
    st32(kFollower, kFollowerVtable);
    st32(kFollowerVtable, kFollowerDelete);
    // pops gives the argument bytes that the callee removes: 4 is one stack word, 8 is two. A
    // wrong count would leave the guest stack pointer off after the call.
    slot123_ = &fake(kSlot123, "Slot123").pops(4);
    slot131_ = &fake(kSlot131, "Slot131").returns(0x31);
    state12_ = &fake(guest_addr::BehaviourObject_EnterState12, "State12").pops(4);
    state11_ = &fake(guest_addr::BehaviourObject_EnterState11, "State11").pops(8);
    pause_ = &fake(guest_addr::WanderingBehaviourObject_EnterPause, "Pause").pops(8);
    walk_ = &fake(guest_addr::WanderingBehaviourObject_EnterState, "Walk").pops(4);
    random_ = &fake(guest_addr::Random_Int, "Random");
    flags_ = &fake(guest_addr::Character_TestFlags, "TestFlags").pops(4);
    remaining_ = &fake(guest_addr::PathFollower_GetRemaining, "Remaining").pops(4);
  }
  FakeGuestFunction* slot123_;
  FakeGuestFunction* slot131_;
  FakeGuestFunction* state12_;
  FakeGuestFunction* state11_;
  FakeGuestFunction* pause_;
  FakeGuestFunction* walk_;
  FakeGuestFunction* random_;
  FakeGuestFunction* flags_;
  FakeGuestFunction* remaining_;
};

// Fakes whose arguments or answers the set-up tests look at or change; FullScale, Shrink and
// State5 are checked through the call log alone.
struct SetupFakes {
  FakeGuestFunction* attach;
  FakeGuestFunction* alloc;
  FakeGuestFunction* construct;
  FakeGuestFunction* init;
  FakeGuestFunction* place;
  FakeGuestFunction* set_position;
  FakeGuestFunction* linked;
  FakeGuestFunction* del;
};

// Every step succeeds by default, so a test only has to break the step it is about.
class PathWandererSetupTest : public PathWandererTest {
 protected:
  void SetUp() override {
    PathWandererTest::SetUp();
    f_.attach = &fake(guest_addr::GameObject_AttachAnimatedModel, "Attach").pops(16).returns(0x600000);
    f_.alloc = &fake(guest_addr::MemAlloc, "MemAlloc").returns(kFollower);
    f_.construct = &fake(guest_addr::PathFollower_Construct, "Construct");
    f_.init = &fake(guest_addr::PathFollower_Init, "Init").pops(12).returns(1);
    f_.place = &fake(guest_addr::PathFollower_PlaceObject, "Place").pops(20);
    f_.set_position = &fake(guest_addr::SceneObject_SetPosition, "SetPosition").pops(4);
    f_.linked = &fake(guest_addr::GameObject_CreateLinkedObject, "Linked").pops(8).returns(2);
    f_.del = &fake(kFollowerDelete, "DeleteFollower").pops(4);
    fake(guest_addr::GameObject_SetFullScaleMode, "FullScale");
    fake(guest_addr::GameObject_ShrinkModelToPoint, "Shrink");
    fake(guest_addr::BehaviourObject_EnterState5, "State5").pops(4);
    put_floats(kScene + 200, {1, 2, 3, 4});
    // Set-up uses three words of the node: flags at +36, where 0x80 refuses the object, the ID for
    // Init at +64 and the ID for CreateLinkedObject at +84.
    st32(kNode + 36, 0x100);
    st32(kNode + 64, 0x05000077);
    st32(kNode + 84, 0x0A000001);
  }
  SetupFakes f_;
};

TEST_F(PathWandererSetupTest, PlacesTheObjectOnItsPath) {
  // The starting bits show that set-up adds to the flag words and keeps what they held: 0x1
  // becomes 0x40101 and 0x400 becomes 0x6404.
  st32(kObj + 952, 0x1);
  st32(kObj + 1220, 0x400);
  EXPECT_EQ(call_this(PathWanderer_Setup, kObj), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Attach", "MemAlloc", "Construct", "Init", "Place", "SetPosition",
                                                  "Linked", "FullScale", "Shrink", "State5"}));
  EXPECT_EQ(f_.attach->call(0).args[1], 0x010000CEu);
  EXPECT_EQ(f_.alloc->call(0).args[0], 60u);
  EXPECT_EQ(f_.construct->call(0).ecx, kFollower);
  EXPECT_EQ(f_.init->call(0).ecx, kFollower);
  EXPECT_EQ(f_.init->call(0).args[0], 0x05000077u);
  EXPECT_EQ(f_.init->call(0).args[1], 0u);
  EXPECT_EQ(f_.init->call(0).args[2], 1u);
  EXPECT_EQ(f_.place->call(0).ecx, kFollower);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(f_.place->call(0).arg_f32(i), static_cast<float>(i + 1));
  EXPECT_EQ(f_.place->call(0).args[4], kScene);
  EXPECT_EQ(f_.set_position->call(0).ecx, kScene);
  // SetPosition gets the address of the follower's own position at +8, the same four floats that
  // Move reads later.
  EXPECT_EQ(f_.set_position->call(0).args[0], kFollower + 8);
  EXPECT_EQ(f_.linked->call(0).args[0], 0x0A000001u);
  EXPECT_EQ(f_.linked->call(0).args[1], 1u);
  EXPECT_EQ(ld32(kObj + 1252), kFollower);
  EXPECT_EQ(ld32(kObj + 952), 0x40101u);
  EXPECT_EQ(ld32(kObj + 1220), 0x6404u);
  EXPECT_EQ(ldf32(kObj + 1208), 5.5f);
  // Compared as bits because the stored float lies one step below the nearest float to 10.89,
  // which is 0x412E3D71; a literal 10.89f would not match.
  EXPECT_EQ(ld32(kObj + 1240), 0x412E3D70u);
  EXPECT_EQ(ldf32(kObj + 1244), 0.0f);
  EXPECT_EQ(ldf32(kObj + 1248), 3.0f);
}

// When Init answers 0 the follower is deleted through slot 0 of its vtable with argument 1, Place
// and SetPosition are skipped, and set-up still answers 2. Linked answers 1 here, so that 2 is not
// simply its result passed on.
TEST_F(PathWandererSetupTest, WithoutAPathTheFollowerIsDeletedAndTheObjectStands) {
  f_.init->returns(0);
  f_.linked->returns(1);
  EXPECT_EQ(call_this(PathWanderer_Setup, kObj), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Attach", "MemAlloc", "Construct", "Init", "DeleteFollower",
                                                  "Linked", "FullScale", "Shrink", "State5"}));
  EXPECT_EQ(f_.del->call(0).ecx, kFollower);
  EXPECT_EQ(f_.del->call(0).args[0], 1u);
  // The pointer must be null after the delete, because Move uses it to decide whether to call
  // Advance.
  EXPECT_EQ(ld32(kObj + 1252), 0u);
  EXPECT_EQ(ld32(kObj + 952) & 0x40000, 0u);
  EXPECT_EQ(ld32(kObj + 1220), 0x6044u);
}

// The logs fix the order of the checks: scene, model, node, node flags, memory, linked object. A
// refusal answers -1 in EAX, and no later step runs.
TEST_F(PathWandererSetupTest, RefusesAtTheFirstFailingStep) {
  struct Case {
    const char* what;
    std::vector<std::string> log;
  };
  const std::vector<Case> cases = {
      {"no scene", {}},
      {"no model", {"Attach"}},
      {"no node", {"Attach"}},
      {"refused flags", {"Attach"}},
      {"no memory", {"Attach", "MemAlloc"}},
      {"no linked object", {"Attach", "MemAlloc", "Construct", "Init", "Place", "SetPosition", "Linked"}},
  };
  for (const Case& k : cases) {
    clear_calls();
    std::string w = k.what;
    st32(kObj + 4, w == "no scene" ? 0 : kScene);
    st32(kObj + 16, w == "no node" ? 0 : kNode);
    st32(kObj + 952, 0);
    // Bit 0x80 makes the difference: 0x20080 stops after Attach, while 0x20000 lets set-up go on
    // to the allocation.
    st32(kNode + 36, w == "refused flags" ? 0x20080u : 0x20000u);
    // The junk pointer proves that a failed allocation stores null instead of leaving the old
    // word.
    st32(kObj + 1252, 0xAAAA);
    f_.attach->returns(w == "no model" ? 0 : 0x600000);
    f_.alloc->returns(w == "no memory" ? 0 : kFollower);
    f_.linked->returns(w == "no linked object" ? 0 : 2);
    EXPECT_EQ(call_this(PathWanderer_Setup, kObj), 0);
    EXPECT_EQ(c.g_eax, 0xFFFFFFFFu) << w;
    EXPECT_EQ(call_log(), k.log) << w;
    if (w == "no memory") {
      EXPECT_EQ(ld32(kObj + 1252), 0u);
    }
  }
}

TEST_F(PathWandererTest, MoveCarriesTheObjectAlongThePath) {
  // Fills in only the third float of the output vector; Move must pass that 0.75 to Advance as its
  // first argument.
  auto& offset = fake(guest_addr::GameObject_ApplyModelOffset, "Offset").pops(8).does(
      [](GuestContext&, const FakeCall& k) { stf32(k.args[0] + 8, 0.75f); });
  auto& advance = fake(guest_addr::PathFollower_Advance, "Advance").pops(8);
  st32(kObj + 1252, kFollower);
  put_floats(kFollower + 8, {10, 20, 30, 40});
  stf32(kFollower + 28, 1.25f);
  struct Case {
    uint32_t flags1220;
    uint32_t flags1224;
    std::vector<float> pos;
    float yaw;
  };
  // Without 0x40 at +1220 only X and Z come from the follower, so {1, 2, 3, 4} becomes {10, 2, 30,
  // 4}; with it all four floats are copied. Bit 0x2 at +1224 also takes the yaw from the follower,
  // 1.25 in place of 9.
  for (const Case& k : {Case{0, 0, {10, 2, 30, 4}, 9}, Case{0x40, 0, {10, 20, 30, 40}, 9},
                        Case{0, 2, {10, 2, 30, 4}, 1.25f}}) {
    clear_calls();
    put_floats(kScene + 200, {1, 2, 3, 4});
    stf32(kScene + 220, 9);
    st8(kScene + 126, 1);
    st32(kObj + 1220, k.flags1220);
    st32(kObj + 1224, k.flags1224);
    // A 5 beforehand makes sure that the expected 0 in EAX is not left over from before the call.
    c.g_eax = 5;
    EXPECT_EQ(call_this(PathWanderer_Move, kObj), 0);
    EXPECT_EQ(c.g_eax, 0u);
    EXPECT_EQ(call_log(), (std::vector<std::string>{"Offset", "Advance"}));
    EXPECT_EQ(offset.calls().back().args[1], 0u);
    EXPECT_EQ(advance.calls().back().ecx, kFollower);
    EXPECT_EQ(advance.calls().back().arg_f32(0), 0.75f);
    EXPECT_EQ(advance.calls().back().args[1], 0u);
    EXPECT_EQ(floats_at(kScene + 200, 4), k.pos);
    EXPECT_EQ(ldf32(kScene + 220), k.yaw);
    EXPECT_EQ(ld8(kScene + 126), 0u);
  }
  clear_calls();
  // With no follower Move still asks for the model offset, but there is nothing to advance.
  st32(kObj + 1252, 0);
  EXPECT_EQ(call_this(PathWanderer_Move, kObj), 0);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Offset"}));
}

// The logs show the order of the decisions: the flags of the active character if there is one,
// then Slot123, then the path bit 0x40000. Busy flags skip Slot123. A yes from Slot123 leads to
// State12; after a no the object pauses if it is on a path and enters State11 if not.
TEST_F(PathWandererTest, OnStateEventTurnsAboutAtThePathEnd) {
  st32(kObj + 1252, kFollower);
  struct Case {
    uint32_t character;
    uint32_t busy;
    uint32_t react;
    uint32_t on_path;
    double remaining;
    std::vector<std::string> log;
    bool turns;
  };
  // The two pausing rows bracket the turn: with 1.5 remaining the object turns about, with exactly
  // 2.0 it does not.
  const std::vector<Case> cases = {
      {kCharacter, 0, 1, 0x40000, 0, {"TestFlags", "Slot123", "Random", "State12"}, false},
      {0, 0, 1, 0, 0, {"Slot123", "Random", "State12"}, false},
      {kCharacter, 0x100, 1, 0x40000, 1.5, {"TestFlags", "Pause", "Remaining"}, true},
      {kCharacter, 0, 0, 0x40000, 2.0, {"TestFlags", "Slot123", "Pause", "Remaining"}, false},
      {kCharacter, 0, 0, 0, 0, {"TestFlags", "Slot123", "State11"}, false},
  };
  for (const Case& k : cases) {
    clear_calls();
    st32(guest_data::ActiveCharacter, k.character);
    flags_->returns(k.busy);
    slot123_->returns(k.react);
    remaining_->returns_st0(k.remaining);
    // 60 is not below 50, so State12 gets 2.0; the 49 in TurnAndChooseStateLeavesThePause gives
    // 1.0.
    random_->returns(60);
    st32(kObj + 588, kEvent);
    st32(kObj + 952, k.on_path);
    st32(kObj + 1224, 2);
    // As a signed byte 0xFF is -1, and turning about makes it 1. The turn also clears 0x4 in the
    // halfword at +56, so 0x6 becomes 0x2.
    st8(kFollower + 59, 0xFF);
    st16(kFollower + 56, 0x6);
    stf32(kScene + 220, 0.5f);
    stf32(kObj + 1256, 0);
    EXPECT_EQ(call_this(PathWanderer_OnStateEvent, kObj), 0);
    EXPECT_EQ(call_log(), k.log);
    // AL depends on the path bit alone: 0 on a path, 1 off it, whichever state was entered.
    EXPECT_EQ(c.al(), k.on_path ? 0u : 1u);
    EXPECT_EQ(ld32(kObj + 588), 0u);
    if (k.character != 0) {
      EXPECT_EQ(flags_->calls().back().args[0], 0x103u);
    }
    if (k.log.back() == "State12") {
      EXPECT_EQ(state12_->calls().back().arg_f32(0), 2.0f);
    }
    if (k.log.back() == "Remaining") {
      EXPECT_EQ(pause_->calls().back().arg_f32(0), 0.0f);
      // 7 is the number for which TurnAndChooseState calls Walk, so the object walks on after the
      // pause.
      EXPECT_EQ(pause_->calls().back().args[1], 7u);
      EXPECT_EQ(remaining_->calls().back().ecx, kFollower);
      EXPECT_EQ(remaining_->calls().back().args[0], 0u);
    }
    EXPECT_EQ(ld8(kFollower + 59), k.turns ? 1u : 0xFFu);
    EXPECT_EQ(ld16(kFollower + 56), k.turns ? 0x2u : 0x6u);
    // The turn swaps 0x2 for 0x4, so Move no longer takes the yaw from the path while
    // TurnAndChooseState eases it.
    EXPECT_EQ(ld32(kObj + 1224), k.turns ? 4u : 2u);
    // The target is the current yaw plus half a turn, 0.5 + pi or about 3.64; it is not wrapped
    // back below pi.
    EXPECT_EQ(ldf32(kObj + 1256), k.turns ? 0.5f + kPi : 0.0f);
  }
  // Without the event only AL is answered.
  clear_calls();
  st32(kObj + 588, 0);
  st32(kObj + 952, 0x40000);
  EXPECT_EQ(call_this(PathWanderer_OnStateEvent, kObj), 0);
  EXPECT_TRUE(call_log().empty());
  EXPECT_EQ(c.al(), 0u);
}

TEST_F(PathWandererTest, TurnEasesTheYawUntilTheTargetIsReached) {
  bool reach = false;
  // Adds 0.25 to the yaw in place and answers in AL whether the target is reached. The lambda
  // holds reach by reference, so the loop can change the answer between calls.
  auto& ease = fake(guest_addr::EaseFloatTowards, "Ease").does([&](GuestContext& g, const FakeCall& k) {
    stf32(k.args[0], ldf32(k.args[0]) + 0.25f);
    g.set_al(reach ? 1 : 0);
  });
  st32(kObj + 588, 0);
  stf32(kObj + 1256, 3.0f);
  stf32(kScene + 220, 1.0f);
  for (bool r : {false, true}) {
    clear_calls();
    reach = r;
    st32(kObj + 1224, 4);
    st8(kScene + 126, 1);
    EXPECT_EQ(call_this(PathWanderer_TurnAndChooseState, kObj), 0);
    EXPECT_EQ(call_log(), (std::vector<std::string>{"Ease", "Slot131"}));
    EXPECT_EQ(ease.calls().back().arg_f32(1), 3.0f);
    EXPECT_EQ(ease.calls().back().arg_f32(2), 5.0f);
    // The turn bit goes only when AL is 1; until then the next call eases further.
    EXPECT_EQ(ld32(kObj + 1224), r ? 0u : 4u);
    EXPECT_EQ(ld8(kScene + 126), 0u);
  }
  // Nothing resets the yaw between the passes: 1.0 + 0.25 + 0.25 = 1.5.
  EXPECT_EQ(ldf32(kScene + 220), 1.5f);
  // No turn running: the yaw is left alone.
  clear_calls();
  st32(kObj + 1224, 2);
  call_this(PathWanderer_TurnAndChooseState, kObj);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Slot131"}));
}

TEST_F(PathWandererTest, TurnAndChooseStateLeavesThePause) {
  auto& far_range = fake(guest_addr::PointWanderer_IsCharacterInFarRange, "Far");
  struct Case {
    uint32_t back;
    uint32_t far;
    std::vector<std::string> log;
    float param;
  };
  // The number at +1216 picks the state: 7 walks, 11 enters State11 and 12 enters State12, with
  // 3.0 in far range and a value drawn through Random otherwise.
  const std::vector<Case> cases = {
      {7, 0, {"Walk"}, 0},
      {11, 0, {"State11"}, 0},
      {12, 1, {"Far", "State12"}, 3.0f},
      {12, 0, {"Far", "Random", "State12"}, 1.0f},
  };
  for (const Case& k : cases) {
    clear_calls();
    far_range.returns(k.far);
    random_->returns(249);  // 49: below 50
    st32(kObj + 588, kEvent);
    st32(kObj + 1216, k.back);
    st32(kObj + 1224, 0);
    EXPECT_EQ(call_this(PathWanderer_TurnAndChooseState, kObj), 0);
    EXPECT_EQ(call_log(), k.log);
    // Bit 0x2 is set whichever state is chosen, so Move takes its yaw from the path again.
    EXPECT_EQ(ld32(kObj + 1224), 2u);
    EXPECT_EQ(ld32(kObj + 588), 0u);
    if (k.back == 7) {
      EXPECT_EQ(walk_->calls().back().args[0], 7u);
    }
    if (k.back == 11) {
      EXPECT_EQ(state11_->calls().back().arg_f32(0), kLargest);
    }
    // A param of 0 marks the rows that have no State12 value to check.
    if (k.param != 0) {
      EXPECT_EQ(state12_->calls().back().arg_f32(0), k.param);
    }
  }
}

TEST_F(PathWandererTest, CheckProgressPausesNearTheCharacterOrThePathEnd) {
  st32(kObj + 1252, kFollower);
  stf32(kObj + 1240, 10.89f);
  auto& dist = fake(guest_addr::FlatDistanceFromActiveCharacter, "Flat");
  struct Case {
    uint32_t react;
    double value;
    std::vector<std::string> log;
    uint32_t back;
    uint32_t flags1224;
  };
  // When Slot123 answers 1 the limit is the float at +1240, itself included: 10.89f pauses, 11.0
  // does not. When it answers 0 the path end counts, with 10 left out: 9.99 pauses, 10.0 does not.
  const std::vector<Case> cases = {
      {1, static_cast<double>(10.89f), {"Slot131", "Slot123", "Flat", "Pause"}, 12, 6},
      {1, 11.0, {"Slot131", "Slot123", "Flat"}, 0, 6},
      {0, 9.99, {"Slot131", "Slot123", "Remaining", "Pause"}, 11, 4},
      {0, 10.0, {"Slot131", "Slot123", "Remaining"}, 0, 6},
  };
  for (const Case& k : cases) {
    clear_calls();
    slot123_->returns(k.react);
    // Both distance fakes answer the same number, so the log has to show which one was asked.
    dist.returns_st0(k.value);
    remaining_->returns_st0(k.value);
    st32(kObj + 588, kEvent);
    st32(kObj + 1224, 6);
    EXPECT_EQ(call_this(PathWanderer_CheckProgress, kObj, 0u), 4);
    EXPECT_EQ(call_log(), k.log);
    EXPECT_EQ(ld32(kObj + 588), 0u);
    // Only the pause at the path end clears 0x2, turning 6 into 4; the pause near the character
    // keeps it.
    EXPECT_EQ(ld32(kObj + 1224), k.flags1224);
    if (k.back != 0) {
      EXPECT_EQ(pause_->calls().back().arg_f32(0), 1.0f);
      EXPECT_EQ(pause_->calls().back().args[1], k.back);
    }
  }
  clear_calls();
  // Another event value stays in place for others to read, and only Slot131 runs.
  st32(kObj + 588, 1);
  EXPECT_EQ(call_this(PathWanderer_CheckProgress, kObj, 0u), 4);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Slot131"}));
  EXPECT_EQ(ld32(kObj + 588), 1u);
}

TEST_F(PathWandererTest, ChooseIdleOrReact) {
  struct Case {
    uint32_t character;
    uint32_t busy;
    uint32_t react;
    std::vector<std::string> log;
  };
  // A busy character goes to State11 without asking Slot123; with no character the flag test is
  // skipped, but Slot123 is still asked.
  const std::vector<Case> cases = {
      {kCharacter, 1, 1, {"TestFlags", "State11"}},
      {kCharacter, 0, 1, {"TestFlags", "Slot123", "Random", "State12"}},
      {0, 0, 0, {"Slot123", "State11"}},
  };
  for (const Case& k : cases) {
    clear_calls();
    st32(guest_data::ActiveCharacter, k.character);
    flags_->returns(k.busy);
    slot123_->returns(k.react);
    st32(kObj + 588, kEvent);
    EXPECT_EQ(call_this(WanderingBehaviourObject_ChooseIdleOrReact, kObj), 0);
    EXPECT_EQ(call_log(), k.log);
  }
  clear_calls();
  st32(kObj + 588, 0);
  EXPECT_EQ(call_this(WanderingBehaviourObject_ChooseIdleOrReact, kObj), 0);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Slot131"}));
  // Slot131 sees the test's own return address, so it is reached by a tail jump and its result
  // goes straight back to the caller.
  EXPECT_EQ(slot131_->calls().back().ret, kTestReturn);
}

}  // namespace path_wanderer_test
