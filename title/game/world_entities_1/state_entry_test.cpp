/*
 * Runs the state-entry, toggle and close routines on one entity with their callees faked, and
 * checks the call log, the event at +588, the parameter at +1192, the phase at +1225 and the state
 * at +956. The animation fake also photographs fields at the moment it is called, which proves
 * that they were stored before the request and not just by the end. The toggle and close tests
 * replace the two start-animation routines as well, so they see the decision without its effects.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/world_entities_1/world_entity_fixture.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_world_entities_1.h"

namespace state_entry_test {

using world_entity_fixture::kEnt;

class StateEntryTest : public world_entity_fixture::WorldEntityTest {
 protected:
  void SetUp() override {
    WorldEntityTest::SetUp();
    anim_ = &fake(guest_addr::GameObject_RequestAnimation, "Anim").pops(4).does([this](GuestContext&, const FakeCall&) {
      event_at_anim_ = ld32(kEnt + 588);
      param_at_anim_ = ld32(kEnt + 1192);
      code_at_anim_ = ld16(kEnt + 1226);
    });
    entry_ = &fake(guest_addr::GameObject_SetModelEntryValue, "Entry").pops(8);
    unhighlight_ = &fake(guest_addr::GameObject_UnhighlightAttachment, "Unhighlight");
  }
  FakeGuestFunction* anim_ = nullptr;
  FakeGuestFunction* entry_ = nullptr;
  FakeGuestFunction* unhighlight_ = nullptr;
  // The event snapshot starts as all ones, so the expected 0 cannot be seen unless the fake has
  // run.
  uint32_t event_at_anim_ = 0xFFFFFFFFu, param_at_anim_ = 0, code_at_anim_ = 0;
};

// Seed 0 steps to 0x3C6EF35F; its half, 0x1E3779AF, scales to about 0.236, which is 0x3E71BBCD.
// State 0 and state 2 expect the same parameter because the seed is reset for each row.
TEST_F(StateEntryTest, EntryRoutinesTable) {
  struct Case {
    const char* name;
    GuestFn fn;
    std::vector<uint32_t> args;
    uint32_t pops, anim, param;
    bool random;
    uint8_t phase;   // 0xEE: unchanged
    uint32_t state;  // 0xEE: unchanged
    bool unhighlight;
  };
  const std::vector<Case> cases = {
      {"state0", WorldEntity_EnterState0, {}, 0, 0x09000002, 0x3E71BBCD, true, 0xEE, 0, true},
      {"state1", WorldEntity_EnterState1, {0x3FC00000u, 0xABCD1234u}, 8, 0x09000029, 0x3FC00000u, false, 0xEE, 1, false},
      {"state2", WorldEntity_EnterState2, {}, 0, 0x0900002A, 0x3E71BBCD, true, 0xEE, 2, false},
      {"state5", WorldEntity_EnterState5, {}, 0, 0x090000A8, 0, false, 1, 5, false},
      {"state11", WorldEntity_EnterState11, {}, 0, 0x0900000C, 0, false, 0xEE, 11, false},
      {"anim25", WorldEntity_StartAnim25, {0x3F800000u, 9u}, 8, 0x09000025, 0x3F800000u, false, 0x80, 9, false},
      {"anim27", WorldEntity_StartAnim27, {}, 0, 0x09000027, 0, false, 3, 0xEE, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    clear_calls();
    st32(guest_data::RandomSeed, 0);
    // The fields are loaded with values that no routine here stores, so an expected 0xEE means
    // untouched and a 0 means really cleared.
    st32(kEnt + 588, 0x16000004);
    st32(kEnt + 1192, 0x12345678u);
    st8(kEnt + 1225, 0xEE);
    st32(kEnt + 956, 0xEE);
    st16(kEnt + 1226, 0x5555);
    int popped = 0;
    // Rows carry either no arguments or exactly two; a row with one would read past the vector.
    if (k.args.empty()) popped = call_this(k.fn, kEnt);
    else popped = call_this(k.fn, kEnt, k.args[0], k.args[1]);
    EXPECT_EQ(popped, static_cast<int>(k.pops));
    std::vector<std::string> log = {"Anim", "Entry"};
    if (k.unhighlight) log.push_back("Unhighlight");
    EXPECT_EQ(call_log(), log);
    EXPECT_EQ(anim_->call(0).args[0], k.anim);
    EXPECT_EQ(anim_->call(0).ecx, kEnt);
    EXPECT_EQ(event_at_anim_, 0u);
    EXPECT_EQ(param_at_anim_, k.param);
    EXPECT_EQ(entry_->call(0).args[0], kEnt + 1192);
    EXPECT_EQ(entry_->call(0).args[1], 0u);
    EXPECT_EQ(ld32(kEnt + 1192), k.param);
    EXPECT_EQ(ld8(kEnt + 1225), k.phase);
    EXPECT_EQ(ld32(kEnt + 956), k.state);
    EXPECT_EQ(ld32(guest_data::RandomSeed), k.random ? 0x3C6EF35Fu : 0u);
  }
}

// The code argument 0xABCD1234 is cut to 0x1234. The zero at +1228 shows that the store is two
// bytes wide and does not spill the upper half.
TEST_F(StateEntryTest, State1KeepsTheLowHalfOfItsCodeBeforeTheAnimation) {
  EXPECT_EQ(call_this(WorldEntity_EnterState1, kEnt, 0x40000000u, 0xABCD1234u), 8);
  EXPECT_EQ(code_at_anim_, 0x1234u);
  EXPECT_EQ(ld16(kEnt + 1226), 0x1234u);
  EXPECT_EQ(ld16(kEnt + 1228), 0u);
}

TEST_F(StateEntryTest, RandomParameterAdvancesTheSeedOncePerCall) {
  st32(guest_data::RandomSeed, 0);
  call_this(WorldEntity_EnterState2, kEnt);
  EXPECT_EQ(ld32(kEnt + 1192), 0x3E71BBCDu);
  // The seed is not reset here, so this call continues from 0x3C6EF35F to 0x47502932 and gets
  // about 0.279.
  call_this(WorldEntity_EnterState0, kEnt);
  EXPECT_EQ(ld32(guest_data::RandomSeed), 0x47502932u);
  EXPECT_EQ(ld32(kEnt + 1192), 0x3E8EA052u);
}

TEST_F(StateEntryTest, ToggleOnAnimationEnd) {
  struct Case {
    uint8_t phase;
    uint32_t event, open;
    const char* call;  // "" none
    uint32_t event_after;
  };
  // An end event is consumed in phases 3 and 0x80 even when nothing is started; another event, or
  // phase 2, leaves +588 alone. The request 0x100 counts as clear because its low byte alone is
  // read.
  for (const Case& k : {Case{3, 0x16000004, 1, "Open", 0}, Case{3, 0x16000004, 0, "", 0}, Case{3, 0x16000005, 1, "", 0x16000005},
                        Case{0x80, 0x16000004, 0, "Close", 0}, Case{0x80, 0x16000004, 0x100, "Close", 0},
                        Case{0x80, 0x16000004, 1, "", 0}, Case{0x80, 0, 0, "", 0}, Case{2, 0x16000004, 1, "", 0x16000004}}) {
    SCOPED_TRACE(testing::Message() << int(k.phase) << " " << k.open);
    clear_calls();
    auto& open = fake(guest_addr::WorldEntity_StartAnim25, "Open").pops(8);
    auto& close = fake(guest_addr::WorldEntity_StartAnim27, "Close");
    (void)close;
    st8(kEnt + 1225, k.phase);
    st32(kEnt + 588, k.event);
    st32(kEnt + 956, 6);
    EXPECT_EQ(call_this(WorldEntity_ToggleOnAnimationEnd, kEnt, k.open), 4);
    if (std::string(k.call).empty()) EXPECT_TRUE(call_log().empty());
    else EXPECT_EQ(call_log(), std::vector<std::string>{k.call});
    if (open.count() == 1) {
      // Opening passes 1.0 as the model parameter and hands back the current state 6, so the state
      // does not change.
      EXPECT_EQ(open.call(0).args[0], 0x3F800000u);
      EXPECT_EQ(open.call(0).args[1], 6u);
    }
    EXPECT_EQ(ld32(kEnt + 588), k.event_after);
  }
}

TEST_F(StateEntryTest, CloseOnRequest) {
  struct Case {
    uint8_t phase;
    uint32_t event, open;
    const char* call;
    uint32_t state_after;
  };
  // Unlike the toggle, closing from phase 0x80 does not wait for the end event: event 0 with a
  // clear request closes at once and sets state 7. In phase 3 the request is ignored and the hook
  // event alone reaches slot 121.
  for (const Case& k : {Case{3, 0x1600001A, 0, "slot121", 4}, Case{3, 0x16000004, 0, "", 4}, Case{0x80, 0, 0, "Close", 7},
                        Case{0x80, 0, 1, "", 4}, Case{1, 0x1600001A, 0, "", 4}}) {
    SCOPED_TRACE(testing::Message() << int(k.phase) << " " << k.open);
    clear_calls();
    slot(121);
    fake(guest_addr::WorldEntity_StartAnim27, "Close");
    st8(kEnt + 1225, k.phase);
    st32(kEnt + 588, k.event);
    st32(kEnt + 956, 4);
    EXPECT_EQ(call_this(WorldEntity_CloseOnRequest, kEnt, k.open), 4);
    if (std::string(k.call).empty()) EXPECT_TRUE(call_log().empty());
    else EXPECT_EQ(call_log(), std::vector<std::string>{k.call});
    EXPECT_EQ(ld32(kEnt + 956), k.state_after);
    EXPECT_EQ(ld32(kEnt + 588), k.event);  // never cleared here
  }
}

TEST_F(StateEntryTest, CloseOnRequestBTakesTheAimPointFirst) {
  // The slot writes its result through a pointer argument; those 16 bytes must reach +740 before
  // the close step runs.
  slot(124, 4).does([this](GuestContext&, const FakeCall& k) {
    put_floats(k.args[0], {1.0f, 2.0f, 3.0f, 4.0f});
  });
  fake(guest_addr::WorldEntity_StartAnim27, "Close");
  st8(kEnt + 1225, 0x80);
  EXPECT_EQ(call_this(WorldEntity_CloseOnRequestB, kEnt, 0u), 4);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"slot124", "Close"}));
  EXPECT_EQ(floats_at(kEnt + 740, 4), (std::vector<float>{1.0f, 2.0f, 3.0f, 4.0f}));
  EXPECT_EQ(ld32(kEnt + 956), 7u);
}

}  // namespace state_entry_test
