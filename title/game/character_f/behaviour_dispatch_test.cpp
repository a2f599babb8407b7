/*
 * Checks how the behaviour dispatcher gets from a state number to a handler, and that the event
 * and parameter arrive there untouched. The fixture fills the jump table with the case entry
 * addresses; a test then maps a state to an index byte, writes the state into the character and
 * sends events. The handlers are fakes, so their recorded calls show who was reached. The
 * remaining tests cover the paths around the table: the pending return, states past the last one,
 * an unknown table word and handlers that nothing answers for.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/character_f/character_f.h"
#include "title/symbols/game_character_b.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_character_c.h"
#include "title/symbols/game_character_f.h"
#include "title/symbols/game_character_f_states.h"

namespace behaviour_dispatch_test {

constexpr uint32_t kChar = 0x500000;

// The state word at +2028 and the pending-return byte at +1368 are left to the tests, which must
// also map a state before dispatching it through the table.
class CharacterFDispatchTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    // The title's case table: case entry i at 0x122619 + 9 i, the return entry last.
    for (uint32_t i = 0; i < 39; ++i) st32(guest_data::CharacterF_BehaviourDispatch_JumpTable + 4 * i, entry(i));
  }
  // Written as plain numbers rather than with the header's constants, so a wrong constant there
  // makes the tests fail. The first entry is 0x1225E0 + 0x39 = 0x122619, and entry 38 is 0x12276F.
  static uint32_t entry(uint32_t i) { return 0x122619u + 9 * i; }
  // The index table holds one byte per state, so this changes a single state's mapping.
  void map_state(uint32_t state, uint8_t index) { st8(guest_data::CharacterF_BehaviourDispatch_CaseIndex + state, index); }
  // Returns the number of argument bytes released, which should be 8 on every path.
  uint32_t dispatch(uint32_t event, uint32_t param) {
    return call_this(CharacterF_BehaviourDispatch, kChar, event, param);
  }
};

// The handler of each case entry, as the case list gives them.
const uint32_t kHandlers[38] = {
    guest_addr::CharacterF_StateHandler12B160,       guest_addr::CharacterF_StateHandler12B5C0,
    guest_addr::CharacterF_StateHandler12BAB0,       guest_addr::CharacterF_JumpStateHandler,
    guest_addr::CharacterF_StopStateHandler,         guest_addr::CharacterF_AirborneStateHandler,
    guest_addr::CharacterF_LandingStateHandler,      guest_addr::CharacterF_PassiveAnimationStateHandler,
    guest_addr::CharacterF_AimModeStateHandler,      guest_addr::CharacterF_SecondJumpStateHandler,
    guest_addr::CharacterF_DriftStateHandlerA,       guest_addr::CharacterF_AttachedEffectStateHandler,
    guest_addr::Character_EmptyStateHandler,         guest_addr::CharacterF_HandoverStateHandler,
    guest_addr::CharacterF_DepletionStateHandler,    guest_addr::CharacterF_HighJumpStateHandler,
    guest_addr::CharacterF_CursorEntryOnEventStateHandler, guest_addr::Character_ApproachAndFaceStateHandler,
    guest_addr::CharacterF_EnterDefaultAnimationHandler, guest_addr::Character_PointListStateHandlerA,
    guest_addr::CharacterF_TimedCursorEntryStateHandler, guest_addr::CharacterF_RiseAndLandStateHandler,
    guest_addr::CharacterF_StateHandler129E60,       guest_addr::CharacterF_WallContactStateHandler,
    guest_addr::CharacterF_DriftStateHandlerB,       guest_addr::CharacterF_SlideStateHandler,
    guest_addr::CharacterF_ChargedLaunchStateHandler, guest_addr::CharacterF_FacingLaunchStateHandler,
    guest_addr::CharacterF_StateHandler12BF20,       guest_addr::CharacterF_StateHandler12C650,
    guest_addr::CharacterF_StateHandler12AA00,       guest_addr::CharacterF_LevelMarkerStateHandler,
    guest_addr::CharacterF_AnimationSequenceStateHandler, guest_addr::CharacterF_MomentumJumpStateHandler,
    guest_addr::CharacterF_ScaleRelaxStateHandler,   guest_addr::Character_CompanionObjectStateHandler,
    guest_addr::Character_LinkedObjectStateHandler,  guest_addr::CharacterF_DefaultStateHandler,
};

TEST_F(CharacterFDispatchTest, EveryCaseEntryHandsTheEventToItsHandlerUnchanged) {
  for (uint32_t i = 0; i < 38; ++i) {
    clear_calls();
    auto& h = fake(kHandlers[i], "Handler").pops(8).returns(0x77);
    // The same state is used in each round and only its index byte changes, so the table alone
    // decides which handler runs.
    st32(kChar + 2028, 60);
    map_state(60, static_cast<uint8_t>(i));
    // The parameter differs with each event, so a mixed-up or stale argument would be noticed.
    for (uint32_t event : {0u, 1u, 2u}) EXPECT_EQ(dispatch(event, 0x1234u + event), 8) << i;
    // This has to be an ASSERT, because the loop below indexes the three calls.
    ASSERT_EQ(h.calls().size(), 3u) << i;
    for (uint32_t event = 0; event < 3; ++event) {
      const FakeCall& k = h.calls()[event];
      EXPECT_EQ(k.ecx, kChar);
      EXPECT_EQ(k.args[0], event);
      EXPECT_EQ(k.args[1], 0x1234u + event);
      EXPECT_EQ(k.ret, GuestTest::kTestReturn) << "a tail transfer returns to the dispatcher's caller";
    }
    // The handlers are declared without a result: what comes back is not checked.
  }
}

// Index 38 selects the entry that returns at once. The default handler is faked too, so a wrong
// fall-through to it would be recorded.
TEST_F(CharacterFDispatchTest, TheReturnEntryRunsNothing) {
  auto& def = fake(guest_addr::CharacterF_DefaultStateHandler, "Default").pops(8);
  st32(kChar + 2028, 3);
  map_state(3, 38);
  for (uint32_t event : {0u, 1u, 2u}) EXPECT_EQ(dispatch(event, 9u), 8);
  EXPECT_TRUE(def.calls().empty());
  EXPECT_TRUE(call_log().empty());
}

TEST_F(CharacterFDispatchTest, StatesAbove105RunTheDefaultHandler) {
  auto& def = fake(guest_addr::CharacterF_DefaultStateHandler, "Default").pops(8);
  auto& hub = fake(guest_addr::CharacterF_StateHandler12B160, "Hub").pops(8);
  // State 105 is mapped to case 0, which keeps a dispatch through the table apart from the default
  // handler.
  map_state(105, 0);
  st32(kChar + 2028, 105);
  dispatch(0, 0);
  EXPECT_EQ(hub.calls().size(), 1u);
  // The last two values are negative as signed numbers; they reach the default handler only
  // because the comparison is unsigned.
  for (uint32_t state : {106u, 1000u, 0xFFFFFFFFu, 0x80000000u}) {
    st32(kChar + 2028, state);
    EXPECT_EQ(dispatch(1, 5u), 8);
  }
  ASSERT_EQ(def.calls().size(), 4u);
  EXPECT_EQ(def.calls()[0].args[0], 1u);
  EXPECT_EQ(def.calls()[0].args[1], 5u);
  // Still the one call from state 105: no state above it went through the table.
  EXPECT_EQ(hub.calls().size(), 1u);
}

TEST_F(CharacterFDispatchTest, APendingReturnTakesEveryEventButTheLeaveEvent) {
  auto& pending = fake(guest_addr::Character_HandlePendingReturn, "Pending").pops(8);
  auto& hub = fake(guest_addr::CharacterF_StateHandler12B160, "Hub").pops(8);
  // State 2 has a valid handler, so its silence below is due to the pending byte alone.
  map_state(2, 0);
  st32(kChar + 2028, 2);
  st8(kChar + 1368, 1);
  EXPECT_EQ(dispatch(0, 0u), 8);
  EXPECT_EQ(dispatch(1, 7u), 8);
  ASSERT_EQ(pending.calls().size(), 2u);
  EXPECT_EQ(pending.calls()[1].ecx, kChar);
  EXPECT_EQ(pending.calls()[1].args[0], 1u);
  EXPECT_EQ(pending.calls()[1].args[1], 7u);
  EXPECT_TRUE(hub.calls().empty());
  // The byte is still set, yet the leave event reaches the handler of the current state.
  EXPECT_EQ(dispatch(2, 3u), 8);
  ASSERT_EQ(hub.calls().size(), 1u);
  EXPECT_EQ(hub.calls()[0].args[0], 2u);
  EXPECT_EQ(hub.calls()[0].args[1], 3u);
  EXPECT_EQ(pending.calls().size(), 2u);
}

TEST_F(CharacterFDispatchTest, ATableWordOfNoCaseGoesThroughTheIndirectPath) {
  auto& other = fake(0x00ABCDE0u, "Other").pops(8);
  // Index 7 now holds an address that matches no case entry, so the search through the entries
  // fails and the word itself is the jump target.
  st32(guest_data::CharacterF_BehaviourDispatch_JumpTable + 4 * 7, 0x00ABCDE0u);
  map_state(9, 7);
  st32(kChar + 2028, 9);
  EXPECT_EQ(dispatch(0, 0), 8);
  EXPECT_EQ(other.calls().size(), 1u);
  // Nothing is faked at this second address, and the 8 argument bytes must be released all the
  // same.
  st32(guest_data::CharacterF_BehaviourDispatch_JumpTable + 4 * 7, 0x00ABCDF0u);
  EXPECT_EQ(dispatch(0, 0), 8);
}

// Each tail jump to a handler that nothing answers for still releases the two argument words:
// the pending return, the default handler past the last state and a case entry's handler.
TEST_F(CharacterFDispatchTest, UnresolvedHandlersStillReleaseTheArguments) {
  // Mapping to nullptr leaves these addresses without a routine; each of the three dispatches
  // below aims at a different one.
  map(guest_addr::Character_HandlePendingReturn, nullptr);
  map(guest_addr::CharacterF_DefaultStateHandler, nullptr);
  map(guest_addr::CharacterF_StateHandler12B160, nullptr);
  map_state(2, 0);
  st8(kChar + 1368, 1);
  st32(kChar + 2028, 2);
  EXPECT_EQ(dispatch(0, 0u), 8);
  // The byte must be cleared first, or the pending return would take the next two dispatches as
  // well.
  st8(kChar + 1368, 0);
  st32(kChar + 2028, 106);
  EXPECT_EQ(dispatch(0, 0u), 8);
  // Back to a state inside the table, whose index 0 leads to the last of the three unmapped
  // handlers.
  st32(kChar + 2028, 2);
  EXPECT_EQ(dispatch(0, 0u), 8);
}

}  // namespace behaviour_dispatch_test
