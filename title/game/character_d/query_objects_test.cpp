/*
 * Runs the object query over a small linked list in guest memory, with the base query, the
 * sub-object's answer, the hit handler and the reactions all faked. The fixture builds three
 * nodes, each owning an object with a sub-object, and the fakes decide by address which are
 * missed, refused or accepted. The fakes also check the query record while the call is running,
 * because the function rewrites it from object to object. Tests then vary the two mask words and
 * the hit kind and compare the call log, the arguments and the number of reactions.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/character_d/character_d.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_character_d.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_progress_flags.h"

namespace query_objects_test {

constexpr uint32_t kChar = 0x500000;
constexpr uint32_t kModel = 0x530000;
constexpr uint32_t kHeads = 0x540000;
constexpr uint32_t kNodes = 0x541000;    // three list nodes, 16 bytes apart
constexpr uint32_t kObjects = 0x550000;  // three objects, 0x1000 apart
constexpr uint32_t kSubs = 0x560000;     // their sub-objects, 0x100 apart
constexpr uint32_t kSubVtable = 0x570000;
constexpr uint32_t kPad = 0x580000;
constexpr uint32_t kFn = 0x600000;

class QueryObjectsTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    st32(kChar + 4908, kModel);
    st32(kModel + 444, 0x1AF00123);
    // The list is reached through two pointers: the manager points to the array of heads, and its
    // first entry points to the first node.
    st32(guest_data::AssetManager + 136, kHeads);
    st32(kHeads, kNodes);
    for (uint32_t i = 0; i < 3; ++i) {
      uint32_t node = kNodes + 16 * i;
      // Each node links to the one 16 bytes on, and the third holds 0, which ends the walk.
      st32(node + 4, i < 2 ? node + 16 : 0);
      st32(node + 8, kObjects + 0x1000 * i);
      st32(kObjects + 0x1000 * i + 324, kSubs + 0x100 * i);
      put_object(kSubs + 0x100 * i, kSubVtable);
    }
    // Slot 48 of four-byte entries lies at byte 192; all three sub-objects share this vtable.
    st32(kSubVtable + 4 * 48, kFn + 0x48);
    st32(guest_data::PadManagerObject, kPad);
    st8(guest_data::ActivePadIndex, 3);
    // Leaves a stale 9 in the result word, so a test can tell whether the function clears it after
    // the base query.
    base_ = &fake(guest_addr::Character_QueryObjects, "BaseQuery").does(
        [](GuestContext&, const FakeCall&) { st32(kChar + 3360, 9); });
    kind_ = &fake(guest_addr::GetActiveCharacterKindMask, "KindMask").returns(0x4000);
    ask_ = &fake(kFn + 0x48, "Ask").pops(4).does([this](GuestContext& g, const FakeCall& k) {
      uint32_t r = k.args[0];
      EXPECT_EQ(ld32(r + 0), 0u);
      EXPECT_EQ(ld32(r + 4), 0x10000030u);
      EXPECT_EQ(ld32(r + 56), 0xFFFFFFFFu);
      EXPECT_EQ(ld32(r + 60), 1u);
      EXPECT_EQ(ld32(r + 64), 0x4000u | 0x100u);
      EXPECT_EQ(ld32(r + 68), 0u);
      // The index comes from the sub-object's address: 0x560100 less 0x560000, divided by 0x100,
      // is 1, which answers no.
      g.g_eax = (k.ecx - kSubs) / 0x100 != 1 ? 1 : 0;  // the second object is missed
    });
    handle_ = &fake(guest_addr::Character_HandlePointTarget, "Handle").pops(8).does(
        [this](GuestContext& g, const FakeCall& k) {
          EXPECT_EQ(ld32(k.args[1] + 64), 0u);
          // A refusal still stores the hit kind on the next line, so acceptance affects the sound
          // but not the reaction.
          g.g_eax = k.args[0] == kObjects ? 0 : 1;  // the first hit is refused
          st32(kChar + 3360, hit_kind_);
        });
    sound_ = &fake(guest_addr::Sound_StartEx, "Sound").does([](GuestContext&, const FakeCall& k) {
      EXPECT_EQ(floats_at_zero(k.args[2]), true);
    });
    rumble_ = &fake(guest_addr::PadManager_RequestRumble, "Rumble").pops(12);
    state_ = &fake(guest_addr::Character_SetBehaviourState, "SetState").pops(12);
  }
  // Compares raw words, so each component must be positive zero.
  static bool floats_at_zero(uint32_t at) {
    return ld32(at) == 0 && ld32(at + 4) == 0 && ld32(at + 8) == 0 && ld32(at + 12) == 0;
  }
  uint32_t hit_kind_ = 1;
  FakeGuestFunction* base_ = nullptr;
  FakeGuestFunction* kind_ = nullptr;
  FakeGuestFunction* ask_ = nullptr;
  FakeGuestFunction* handle_ = nullptr;
  FakeGuestFunction* sound_ = nullptr;
  FakeGuestFunction* rumble_ = nullptr;
  FakeGuestFunction* state_ = nullptr;
};

// Object 0 is hit but refused, object 1 is missed and object 2 is hit and accepted. That gives
// three asks, two handler calls and one sound, with a single rumble after the walk.
TEST_F(QueryObjectsTest, AsksEveryObjectAndSoundsTheTakenHits) {
  st32(kChar + 2020, 0x100);
  st32(kChar + 2024, 2);
  hit_kind_ = 1;
  EXPECT_EQ(call_this(CharacterD_QueryObjects, kChar), 0);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"BaseQuery", "KindMask", "Ask", "Handle", "KindMask", "Ask",
                                                  "KindMask", "Ask", "Handle", "Sound", "Rumble"}));
  EXPECT_EQ(handle_->call(0).ecx, kChar);
  EXPECT_EQ(handle_->call(1).args[0], kObjects + 0x2000);
  EXPECT_EQ(sound_->call(0).args[0], 0x1AF00123u);
  // The sound takes the address of the object's position, 200 bytes into the object, rather than a
  // copy.
  EXPECT_EQ(sound_->call(0).args[1], kObjects + 0x2000 + 200);
  // The float bits of 1.0; the next word, 0x42C80000, is 100.0.
  EXPECT_EQ(sound_->call(0).args[3], 0x3F800000u);
  EXPECT_EQ(sound_->call(0).args[4], 0x42C80000u);
  EXPECT_EQ(sound_->call(0).args[5], 90u);
  EXPECT_EQ(sound_->call(0).args[6], 0u);
  EXPECT_EQ(rumble_->call(0).ecx, kPad);
  EXPECT_EQ(rumble_->call(0).args[0], 3u);
  EXPECT_EQ(rumble_->call(0).args[1], 64u);
  EXPECT_EQ(rumble_->call(0).args[2], 50u);
}

// Covers both accepted values of the first mask word with kinds 1, 2 and 4, then a kind without a
// reaction and the mask values 3 and 0, which allow none.
TEST_F(QueryObjectsTest, ReactionByMaskAndHitKind) {
  struct Case {
    uint32_t mask_a, kind;
    size_t rumbles, states;
  };
  st32(kChar + 2020, 0x100);
  for (Case k : {Case{1, 1, 1, 0}, Case{2, 2, 0, 1}, Case{1, 4, 0, 1}, Case{1, 3, 0, 0}, Case{3, 1, 0, 0},
                 Case{0, 2, 0, 0}}) {
    // The fakes keep their calls from case to case, so each case is measured as a difference from
    // the counts before it.
    size_t r0 = rumble_->calls().size(), s0 = state_->calls().size();
    st32(kChar + 2024, k.mask_a);
    hit_kind_ = k.kind;
    call_this(CharacterD_QueryObjects, kChar);
    EXPECT_EQ(rumble_->calls().size() - r0, k.rumbles) << k.mask_a << "," << k.kind;
    EXPECT_EQ(state_->calls().size() - s0, k.states) << k.mask_a << "," << k.kind;
  }
  EXPECT_EQ(state_->call(0).args[0], 38u);
  EXPECT_EQ(state_->call(0).args[1], 0u);
  EXPECT_EQ(state_->call(0).args[2], 0u);
}

// The second mask word is left unset, so the walk is skipped. The result still goes from 9 to 0,
// and that 0 selects no reaction although the first mask word allows one.
TEST_F(QueryObjectsTest, NoMaskAsksNothing) {
  st32(kChar + 2024, 1);
  EXPECT_EQ(call_this(CharacterD_QueryObjects, kChar), 0);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"BaseQuery"}));
  EXPECT_EQ(ld32(kChar + 3360), 0u);
}

TEST_F(QueryObjectsTest, EmptyListAndEmptyNodesAreSkipped) {
  st32(kChar + 2020, 0x100);
  // Node 0 loses its owner and node 1 its successor, so the walk steps over the first and ends
  // after the second. Object 1 answers no, hence no handler call.
  st32(kNodes + 8, 0);
  st32(kNodes + 16 + 4, 0);
  call_this(CharacterD_QueryObjects, kChar);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"BaseQuery", "KindMask", "Ask"}));
  // With no first node the base query is the only new entry in the log.
  st32(kHeads, 0);
  size_t mark = call_log().size();
  call_this(CharacterD_QueryObjects, kChar);
  EXPECT_EQ(call_log().size(), mark + 1);
}

}  // namespace query_objects_test
