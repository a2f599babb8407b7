/*
 * Tests the two rumble animation handlers, the single one and the chain, with every guest function
 * they call replaced by a fake. The yes/no checks answer from a map that a test fills by name, and
 * the other fakes record requested animations, states and creation arguments. A test picks the
 * phase, the playing animation, the end flag and the countdown word, runs a handler, and then
 * compares the call log and the recorded requests.
 */
#include <map>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/common/layouts.h"
#include "title/game/character_a_states_1/character_a_states.h"
#include "title/game/character_a_states_2/character_a_states_2.h"
#include "title/game/character_base/character_object.h"
#include "title/game/object_core/registered_object.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_a_states_1.h"
#include "title/symbols/game_character_a_states_2.h"
#include "title/symbols/game_character_b.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_character_g.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_listeners.h"

namespace rumble_handlers_test {

using Log = std::vector<std::string>;
namespace CO = CharacterObject;
namespace S2 = CharacterAStates2;

constexpr uint32_t kChar = 0x500000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kVtable = 0x520000;
constexpr uint32_t kSlot134 = 0x521000;
constexpr uint32_t kPads = 0x530000;
constexpr uint32_t kObj = 0x540000;

// pops is the number of argument bytes the callee removes from the stack: 4 for each argument, 0
// where only the character is passed.
struct Callee {
  uint32_t addr;
  const char* name;
  uint32_t pops;
};
const Callee kCallees[] = {
    {guest_addr::Character_ReturnToDefaultState, "Default", 0},
    {guest_addr::Character_ApplyQueuedBehaviourState, "Queued", 0},
    {guest_addr::Character_CheckState5Trigger, "State5", 4},
    {guest_addr::Character_SetModelFlag, "ModelFlag", 8},
    {guest_addr::Character_IsAction1Active, "Action1", 4},
    {guest_addr::Character_TakeDelayedStickSample, "Stick", 0},
    {guest_addr::CharacterA_TryAction0ToState8Guarded, "Action0", 4},
};

// Memory set by one run stays for the next, so a test with several parts builds each one on the
// flags and animation left by the part before.
class RumbleTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    st32(kChar, kVtable);
    st32(kVtable + 4 * 134, kSlot134);
    st32(kChar + CO::kSceneObject, kScene);
    st32(kChar + RegisteredObject::kSerialId, 0x777);
    st32(guest_data::PadManagerObject, kPads);
    st8(guest_data::ActivePadIndex, 2);
    for (const Callee& e : kCallees) {
      std::string name = e.name;
      fakes_[name] = &fake(e.addr, name).pops(e.pops).does([this, name](GuestContext& g, const FakeCall&) {
        // The map is consulted at call time, so a test can change its answers between runs without
        // installing new fakes. A name that is not listed answers 0, which lets the step go on.
        auto it = answers_.find(name);
        g.g_eax = it == answers_.end() ? 0 : it->second;
      });
    }
    fake(kSlot134, "Slot134");
    fake(guest_addr::Character_RequestAnimation, "Anim").pops(4).does(
        [this](GuestContext&, const FakeCall& k) { anims_.push_back(k.args[0]); });
    rumble_ = &fake(guest_addr::PadManager_RequestRumble, "Rumble").pops(12);
    create_ = &fake(guest_addr::CreateTypedObject, "Create").does([this](GuestContext& g, const FakeCall& k) {
      words_.clear();
      // Reads the twelve argument words straight from the stack, skipping the 4-byte return
      // address. Floats are kept as bits, so 1.0 shows up as 0x3F800000.
      for (uint32_t i = 0; i < 12; ++i) words_.push_back(ld32(k.esp + 4 + 4 * i));
      g.g_eax = created_;
    });
    place_ = &fake(guest_addr::SpawnedObject_PlaceAtObjectById, "Place").pops(20);
    fake(guest_addr::Character_SetBehaviourState, "SetState").pops(12).does(
        [this](GuestContext&, const FakeCall& k) { states_.push_back(k.args[0]); });
  }
  void run(GuestFn fn, uint32_t phase, uint32_t param = 0) {
    // A non-zero speed beforehand gives the zero check after the call its meaning, whatever phase
    // was run.
    stf32(kChar + CharacterAState::kForwardSpeed, 3.0f);
    EXPECT_EQ(call_this(fn, kChar, phase, param), 8);
    EXPECT_EQ(ld32(kChar + CharacterAState::kForwardSpeed), 0u);
  }
  // Clears only what was recorded. answers_, created_ and guest memory are kept, so a test has to
  // change those itself.
  void reset() {
    clear_calls();
    states_.clear();
    anims_.clear();
  }
  std::map<std::string, uint32_t> answers_;
  std::map<std::string, FakeGuestFunction*> fakes_;
  std::vector<uint32_t> states_, anims_, words_;
  uint32_t created_ = kObj;
  FakeGuestFunction *rumble_, *create_, *place_;
};

TEST_F(RumbleTest, EntryRumblesAndStartsTheAnimation) {
  for (GuestFn fn : {CharacterA_RumbleAnimHandler, CharacterA_RumbleAnimChainHandler}) {
    reset();
    // A leftover count must not reach the middle animation of the new run, so entry has to bring
    // it to 0.
    st32(kChar + S2::kStateScratch, 4);
    run(fn, 1);
    EXPECT_EQ(call_log(), (Log{"Slot134", "Anim", "Rumble"}));
    EXPECT_EQ(anims_, (std::vector<uint32_t>{0x09000023}));
    const FakeCall& r = rumble_->call(0);
    EXPECT_EQ(r.ecx, kPads);
    EXPECT_EQ((std::vector<uint32_t>(r.args, r.args + 3)), (std::vector<uint32_t>{2, 128, 50}));
    EXPECT_EQ(ld32(kChar + S2::kStateScratch), 0u);
  }
  // The single handler's param passes on to state 24 without the rumble; the chain ignores it.
  reset();
  run(CharacterA_RumbleAnimHandler, 1, 1);
  EXPECT_EQ(call_log(), (Log{"SetState"}));
  EXPECT_EQ(states_, (std::vector<uint32_t>{24}));
  reset();
  run(CharacterA_RumbleAnimChainHandler, 1, 1);
  EXPECT_EQ(rumble_->count(), 1u);
  reset();
  // A phase other than 0 or 1 calls nothing, though run() still checks that the speed was cleared.
  run(CharacterA_RumbleAnimHandler, 2);
  EXPECT_TRUE(call_log().empty());
}

TEST_F(RumbleTest, SingleStep) {
  st32(kScene + CharacterScene::kAnimationId, 0x09000023);
  stf32(kChar + CO::kAccumA + Vec4::kZ, 5.0f);
  // The end flag is not set yet, so all three leave checks answer no, the character is held still
  // and no state is requested.
  run(CharacterA_RumbleAnimHandler, 0);
  EXPECT_EQ(call_log(), (Log{"Default", "Queued", "State5", "ModelFlag"}));
  EXPECT_EQ(ld32(kChar + CO::kAccumA + Vec4::kZ), 0u);
  reset();
  st32(kChar + CO::kEventFlags, 1);
  run(CharacterA_RumbleAnimHandler, 0);
  EXPECT_EQ(states_, (std::vector<uint32_t>{1}));
  // The end flag is still set from above, so a step that went on would request state 1. An empty
  // list and the check as the last logged call show that it stopped right there.
  for (const char* name : {"Default", "Queued", "State5"}) {
    reset();
    answers_ = {{name, 1}};
    run(CharacterA_RumbleAnimHandler, 0);
    EXPECT_EQ(call_log().back(), name);
    EXPECT_TRUE(states_.empty());
  }
}

TEST_F(RumbleTest, ChainFirstAnimationLeavesAnObject) {
  st32(kScene + CharacterScene::kAnimationId, 0x09000023);
  run(CharacterA_RumbleAnimChainHandler, 0);
  EXPECT_EQ(fakes_["Stick"]->count(), 0u);  // the stick counts only once the animation ended
  reset();
  // Bit 0 of the event flags marks the end, and from here on it stays set for the remaining parts
  // of this test.
  st32(kChar + CO::kEventFlags, 1);
  run(CharacterA_RumbleAnimChainHandler, 0);
  EXPECT_EQ(anims_, (std::vector<uint32_t>{0x09000065}));
  EXPECT_EQ(words_, (std::vector<uint32_t>{0x01000040, 0x0400003E, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x3F800000}));
  EXPECT_EQ(place_->call(0).ecx, kObj);
  EXPECT_EQ(place_->call(0).args[0], 0x777u);
  reset();
  // When nothing is created, Place must not be called, as it would get 0 for its object.
  created_ = 0;
  run(CharacterA_RumbleAnimChainHandler, 0);
  EXPECT_EQ(place_->count(), 0u);
  reset();
  // Both answers apply in one step: state 29 is requested first and the step continues, then the
  // stick requests state 1 and returns before the next animation is asked for.
  answers_ = {{"Stick", 1}, {"Action1", 1}};
  run(CharacterA_RumbleAnimChainHandler, 0);
  EXPECT_EQ(states_, (std::vector<uint32_t>{29, 1}));  // action 1 does not end the step
  EXPECT_TRUE(anims_.empty());
}

TEST_F(RumbleTest, ChainMiddleCountsDownThenLastEnds) {
  st32(kScene + CharacterScene::kAnimationId, 0x09000065);
  st32(kChar + CO::kEventFlags, 1);
  // An ended step with 2 left only lowers the count to 1. The test then writes 0 itself instead of
  // running another step down.
  st32(kChar + S2::kStateScratch, 2);
  run(CharacterA_RumbleAnimChainHandler, 0);
  EXPECT_EQ(ld32(kChar + S2::kStateScratch), 1u);
  EXPECT_TRUE(anims_.empty());
  st32(kChar + S2::kStateScratch, 0);
  run(CharacterA_RumbleAnimChainHandler, 0);
  EXPECT_EQ(anims_, (std::vector<uint32_t>{0x09000066}));
  reset();
  // The count is 0 and the end flag is set, so without this answer the last animation would be
  // requested again.
  answers_ = {{"Action0", 1}};
  run(CharacterA_RumbleAnimChainHandler, 0);
  EXPECT_TRUE(anims_.empty());
  reset();
  answers_ = {{"Stick", 1}};
  // With the end flag cleared, the stick alone still takes the character out of the middle
  // animation.
  st32(kChar + CO::kEventFlags, 0);
  run(CharacterA_RumbleAnimChainHandler, 0);
  EXPECT_EQ(states_, (std::vector<uint32_t>{1}));
  // Last animation.
  st32(kScene + CharacterScene::kAnimationId, 0x09000066);
  struct Case {
    uint32_t stick, action0, events;
    std::vector<uint32_t> states;
  };
  // In order: the stick leaves before the end; the action stops the step although the animation
  // has ended, with no state requested here; nothing happens while it plays on; and the plain end
  // requests state 1.
  for (Case t : {Case{1, 0, 0, {1}}, Case{0, 1, 1, {}}, Case{0, 0, 0, {}}, Case{0, 0, 1, {1}}}) {
    reset();
    answers_ = {{"Stick", t.stick}, {"Action0", t.action0}};
    st32(kChar + CO::kEventFlags, t.events);
    run(CharacterA_RumbleAnimChainHandler, 0);
    EXPECT_EQ(states_, t.states);
  }
}

}  // namespace rumble_handlers_test
