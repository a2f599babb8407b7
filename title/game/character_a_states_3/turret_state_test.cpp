/*
 * Runs the turret-state handler against faked guest calls and checks which road it takes by the
 * call log, the recorded arguments and the serial left in the character. The fixture chains small
 * object, node, turret and serial, so that an unchanged set-up leads to a successful look-up. The
 * look-up tests need the character's serial word to read zero at the start, because any other
 * value sends the handler straight to the turret routine.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/character_a_states_3/character_a_states_3.h"
#include "title/game/object_core/registered_object.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/game_character_a_states_2.h"
#include "title/symbols/game_character_a_states_3.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_progress_flags.h"

namespace turret_state_test {

using Log = std::vector<std::string>;
namespace S3 = CharacterAStates3;

// The bases lie 0x10000 apart, so a field offset below that cannot reach into the next object.
constexpr uint32_t kChar = 0x500000;
constexpr uint32_t kSmall = 0x510000;
constexpr uint32_t kNode = 0x520000;
constexpr uint32_t kTurret = 0x530000;
// Must not be zero: the handler takes a zero serial as "no turret found yet".
constexpr uint32_t kTurretSerial = 0x4242;

class TurretStateTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    st32(guest_data::CurrentNodeIndex, 7);
    operate_ = &fake(guest_addr::CharacterA_OperateTurret, "Operate").pops(8);
    cursor_ = &fake(guest_addr::ObjectTableCursor_GetEntry, "Cursor").returns(kSmall);
    // Reads node_ when the call is made, not at set-up, so a test can still change it after SetUp
    // has run.
    member_ = &fake(guest_addr::SmallObject_CallMember240, "Node").pops(4).does(
        [this](GuestContext& g, const FakeCall&) { g.g_eax = node_; });
    find_ = &fake(guest_addr::AssetManager_FindObjectById, "Find").pops(8).does(
        [this](GuestContext& g, const FakeCall& k) {
          // The check sits inside the fake because only there can it see the order; after the
          // handler returns, a late store would look the same.
          EXPECT_EQ(ld32(kChar + S3::kTurretSerial), k.args[0]);  // stored before the look-up
          g.g_eax = found_;
        });
    set_state_ = &fake(guest_addr::Character_SetBehaviourState, "SetState").pops(12);
    st32(kNode + TurretNode::kObject, kTurret);
    st32(kTurret + RegisteredObject::kSerialId, kTurretSerial);
  }
  uint32_t node_ = kNode;
  uint32_t found_ = kTurret;
  FakeGuestFunction *operate_, *cursor_, *member_, *find_, *set_state_;
};

TEST_F(TurretStateTest, KnownTurretGetsEveryPhaseAsItCame) {
  // Any non-zero serial will do, even one that matches no object, since this road makes no
  // look-up.
  st32(kChar + S3::kTurretSerial, 99);
  for (uint32_t phase : {0u, 1u, 2u, 5u}) {
    clear_calls();
    EXPECT_EQ(call_this(CharacterA_TurretStateHandler, kChar, phase, 0x33u), 8);
    EXPECT_EQ(call_log(), (Log{"Operate"}));
    const FakeCall& k = operate_->call(operate_->count() - 1);
    EXPECT_EQ(k.ecx, kChar);
    EXPECT_EQ(k.args[0], phase);
    EXPECT_EQ(k.args[1], 0x33u);
    // The return address is the handler's address plus the site number, so 1 tells this call from
    // the first-find call at site 6.
    EXPECT_EQ(k.ret, guest_addr::CharacterA_TurretStateHandler + 1);
  }
}

TEST_F(TurretStateTest, FirstFindEntersTheTurretWhateverThePhase) {
  EXPECT_EQ(call_this(CharacterA_TurretStateHandler, kChar, 0u, 0x21u), 8);
  EXPECT_EQ(call_log(), (Log{"Cursor", "Node", "Find", "Operate"}));
  EXPECT_EQ(cursor_->call(0).ecx, guest_data::ObjectTableCursor);
  EXPECT_EQ(member_->call(0).ecx, kSmall);
  EXPECT_EQ(member_->call(0).args[0], 7u);
  EXPECT_EQ(find_->call(0).ecx, guest_data::AssetManager);
  EXPECT_EQ(find_->call(0).args[0], kTurretSerial);
  EXPECT_EQ(find_->call(0).args[1], 0u);
  // Phase 0 went in and 1 comes out, while the parameter passes through unchanged.
  EXPECT_EQ(operate_->call(0).args[0], 1u);
  EXPECT_EQ(operate_->call(0).args[1], 0x21u);
  EXPECT_EQ(ld32(kChar + S3::kTurretSerial), kTurretSerial);
}

TEST_F(TurretStateTest, NoNodeReturnsToTheDefaultState) {
  node_ = 0;
  EXPECT_EQ(call_this(CharacterA_TurretStateHandler, kChar, 0u, 0u), 8);
  EXPECT_EQ(call_log(), (Log{"Cursor", "Node", "SetState"}));
  EXPECT_EQ((std::vector<uint32_t>(set_state_->call(0).args, set_state_->call(0).args + 3)),
            (std::vector<uint32_t>{1, 0, 0}));
  // The handler leaves before its store, so a later entry searches again.
  EXPECT_EQ(ld32(kChar + S3::kTurretSerial), 0u);
}

TEST_F(TurretStateTest, NodeWithoutObjectWaitsForTheNextCall) {
  st32(kNode + TurretNode::kObject, 0);
  EXPECT_EQ(call_this(CharacterA_TurretStateHandler, kChar, 0u, 0u), 8);
  EXPECT_EQ(call_log(), (Log{"Cursor", "Node"}));
  EXPECT_EQ(ld32(kChar + S3::kTurretSerial), 0u);
  // With the serial still zero, the second call repeats the search and now reaches the turret
  // routine.
  st32(kNode + TurretNode::kObject, kTurret);
  call_this(CharacterA_TurretStateHandler, kChar, 0u, 0u);
  EXPECT_EQ(operate_->count(), 1u);
}

TEST_F(TurretStateTest, UnregisteredTurretLeavesTheStateButKeepsTheSerial) {
  found_ = 0;
  EXPECT_EQ(call_this(CharacterA_TurretStateHandler, kChar, 1u, 0u), 8);
  EXPECT_EQ(call_log(), (Log{"Cursor", "Node", "Find", "SetState"}));
  EXPECT_EQ(set_state_->call(0).args[0], 1u);
  // The store comes before the look-up and the failure road does not undo it.
  EXPECT_EQ(ld32(kChar + S3::kTurretSerial), kTurretSerial);
}

}  // namespace turret_state_test
