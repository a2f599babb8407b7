/*
 * Checks the swarm's bookkeeping over its 25 member slots: the destructor, the saved mask, the
 * removal of members that have left and the choice of the one to chase. The fixture builds members
 * in guest memory at computed addresses and enters them in the slot table. The routines
 * communicate with the members through flag bytes and the state word, so the tests read those back
 * together with the slots, the chosen index and the mask. The choice tests add a scripted distance
 * for each scene object.
 */
#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/object_core/registered_object.h"
#include "title/game/object_properties/swarm.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_object_properties.h"
#include "title/symbols/game_objects_2.h"
#include "title/symbols/game_scene_setters.h"

namespace swarm_members_test {

using Log = std::vector<std::string>;
constexpr uint32_t kObj = 0x500000;
// Member 24, the last, starts at 0x520000 + 0x2000 * 24 = 0x550000, which keeps the row below the
// stream at 0x570000.
constexpr uint32_t kMember0 = 0x520000;  // member i at kMember0 + 0x2000 i
constexpr uint32_t kScene0 = 0x580000;   // its scene object at kScene0 + 0x1000 i
constexpr uint32_t kOwned = 0x510000;
constexpr uint32_t kOwnedVtable = 0x511000;
constexpr uint32_t kOwnedDtor = 0x600000;
constexpr uint32_t kStream = 0x570000;

uint32_t member(uint32_t i) { return kMember0 + 0x2000 * i; }
uint32_t scene(uint32_t i) { return kScene0 + 0x1000 * i; }

class SwarmMembersTest : public GuestTest {
 protected:
  // The defaults describe an idle member that may be chosen. The leave flag is cleared as well, so
  // a 1 found there later was written by the code under test.
  void put_member(uint32_t i, uint32_t state = 1, uint8_t chase = 0, uint8_t blocked = 0) {
    st32(kObj + Swarm::kMembers + 4 * i, member(i));
    st32(member(i) + RegisteredObject::kSceneObject, scene(i));
    st32(member(i) + SwarmMember::kState, state);
    st8(member(i) + SwarmMember::kChaseRequest, chase);
    st8(member(i) + SwarmMember::kChaseBlocked, blocked);
    st8(member(i) + SwarmMember::kLeaveRequest, 0);
  }
  uint32_t slot(uint32_t i) { return ld32(kObj + Swarm::kMembers + 4 * i); }
  void clear_slots() {
    for (uint32_t i = 0; i < 25; ++i) st32(kObj + Swarm::kMembers + 4 * i, 0);
  }
};

TEST_F(SwarmMembersTest, DestructAsksMembersToLeaveAndKeepsThemAlive) {
  put_member(0);
  put_member(5);
  put_member(24);
  st32(kObj + Swarm::kAssetRef, kOwned);
  // A table of one entry is enough, because the destructor releases the owned object through slot
  // 0.
  put_vtable(kOwnedVtable, {kOwnedDtor});
  put_object(kOwned, kOwnedVtable);
  auto& dtor = fake(kOwnedDtor, "ownedDtor").pops(4);
  uint32_t handler = 0;
  // The handler has to be read while the base destructor runs, since the exception record is
  // unlinked before the return. The word at the fs base points to the newest record, and its
  // second word is the handler.
  auto& base = fake(guest_addr::GameObject_Destruct, "GameObject_Destruct")
                   .does([&](GuestContext& g, const FakeCall&) { handler = ld32(ld32(g.g_fs_base) + 4); });
  uint32_t fs0 = ld32(c.g_fs_base);
  EXPECT_EQ(call_this(Swarm_Destruct, kObj), 0);
  EXPECT_EQ(call_log(), (Log{"ownedDtor", "GameObject_Destruct"}));
  EXPECT_EQ(ld32(kObj), guest_data::Swarm_vtable);
  for (uint32_t i : {0u, 5u, 24u}) {
    EXPECT_EQ(ld8(member(i) + SwarmMember::kLeaveRequest), 1u) << i;
    EXPECT_EQ(slot(i), 0u) << i;
    // The state word is untouched: the request flag alone tells the member to leave.
    EXPECT_EQ(ld32(member(i) + SwarmMember::kState), 1u) << i;
  }
  // Member 1 was never entered in the table, so its flag must stay clear.
  EXPECT_EQ(ld8(member(1) + SwarmMember::kLeaveRequest), 0u);
  EXPECT_EQ(dtor.call(0).ecx, kOwned);
  EXPECT_EQ(dtor.call(0).args[0], 1u);
  EXPECT_EQ(ld32(kObj + Swarm::kAssetRef), 0u);
  EXPECT_EQ(base.call(0).ecx, kObj);
  EXPECT_EQ(handler, guest_addr::SteeringFamily_Destruct_Unwind);
  // The exception chain must be back at its old head, or later code would walk into a dead stack
  // frame.
  EXPECT_EQ(ld32(c.g_fs_base), fs0);

  // On a second run the slots and the owned pointer are already 0, so nothing is released twice
  // and only the base destructor is called.
  clear_calls();
  EXPECT_EQ(call_this(Swarm_Destruct, kObj), 0);
  EXPECT_EQ(call_log(), (Log{"GameObject_Destruct"}));
}

TEST_F(SwarmMembersTest, SerializeMemberMaskOnlyWithAPlacementRecord) {
  fake(guest_addr::GetBitStream, "GetBitStream").returns(kStream);
  auto& ser = fake(guest_addr::BitStream_Serialize32, "Serialize32").pops(4);
  st32(kObj + RegisteredObject::kResourceNode, 0);
  EXPECT_EQ(call_this(Swarm_SerializeMemberMask, kObj), 0);
  EXPECT_EQ(call_log(), Log{});
  st32(kObj + RegisteredObject::kResourceNode, 0x530000);
  EXPECT_EQ(call_this(Swarm_SerializeMemberMask, kObj), 0);
  EXPECT_EQ(call_log(), (Log{"GetBitStream", "Serialize32"}));
  EXPECT_EQ(ser.call(0).ecx, kStream);
  // The address of the mask is passed, not its value, so the stream works directly on the field.
  EXPECT_EQ(ser.call(0).args[0], kObj + 1188);
}

TEST_F(SwarmMembersTest, RemoveFinishedMembers) {
  struct Member {
    uint32_t i, state;
    uint8_t chase;
  };
  // Slots 0, 3 and 24 give bits 0x1, 0x8 and 0x01000000; together with the 0x100 already set that
  // makes 0x01000109. In the last row the chosen index 7 survives although its slot is empty,
  // because empty slots are skipped before the index is compared.
  const struct {
    std::vector<Member> members;
    uint32_t chosen, mask_in;
    uint8_t al;
    uint32_t chosen_after, mask_after;
    std::vector<uint32_t> left;
  } cases[] = {
      // every member leaving: all slots freed in one call, their bits added to the mask
      {{{0, 6, 0}, {3, 6, 1}, {24, 6, 0}}, 3, 0x100, 1, 0xFFFFFFFFu, 0x01000109, {}},
      // the chosen member leaving is released; the others stay
      {{{1, 2, 1}, {2, 6, 1}}, 2, 0, 0, 0xFFFFFFFFu, 0x4, {1}},
      // the chosen member dropped its chase request
      {{{1, 2, 0}, {2, 2, 1}}, 1, 0, 0, 0xFFFFFFFFu, 0, {1, 2}},
      // the chosen member still chasing is kept
      {{{1, 2, 1}, {2, 2, 0}}, 1, 0, 0, 1, 0, {1, 2}},
      // an empty table
      {{}, 7, 0x10, 1, 7, 0x10, {}},
  };
  for (const auto& k : cases) {
    // Members of the previous case would otherwise remain in the table and be counted.
    clear_slots();
    for (const auto& m : k.members) put_member(m.i, m.state, m.chase);
    st32(kObj + Swarm::kChosen, k.chosen);
    st32(kObj + Swarm::kMemberMask, k.mask_in);
    // The low byte 0x77 is neither of the two results, so a missing write to AL would be noticed.
    c.g_eax = 0xABCDEF77u;
    EXPECT_EQ(call_this(Swarm_RemoveFinishedMembers, kObj), 0);
    EXPECT_EQ(c.g_eax & 0xFF, k.al);
    EXPECT_EQ(ld32(kObj + Swarm::kChosen), k.chosen_after);
    EXPECT_EQ(ld32(kObj + Swarm::kMemberMask), k.mask_after);
    for (uint32_t i = 0; i < 25; ++i) {
      bool kept = std::find(k.left.begin(), k.left.end(), i) != k.left.end();
      EXPECT_EQ(slot(i), kept ? member(i) : 0u) << i;
    }
  }
}

// Supplies the squared distance for each member. The chosen index starts at 0xFFFFFFFF, which
// means none.
class ChooseNearestTest : public SwarmMembersTest {
 protected:
  void SetUp() override {
    SwarmMembersTest::SetUp();
    // The lookup key is the position address the code passes. An address that near() did not
    // register makes at() throw, so measuring from the wrong place cannot go unnoticed.
    dist_ = &fake(guest_addr::DistanceSquaredFromActiveCharacter, "DistSq")
                 .does([this](GuestContext& g, const FakeCall& k) { g.fpush(d2_.at(k.args[0])); });
    // The radius is a plain distance while the measurements are squared, so the limit in the tests
    // is 2 * 2 = 4.
    stf32(kObj + Swarm::kChaseRadius, 2.0f);
    st32(kObj + Swarm::kChosen, 0xFFFFFFFFu);
  }
  void near(uint32_t i, double d2, uint8_t blocked = 0) {
    put_member(i, 1, 0, blocked);
    // The position lies 200 bytes into the scene object, and that is the address handed to the
    // distance function.
    d2_[scene(i) + 200] = d2;
  }
  std::map<uint32_t, double> d2_;
  FakeGuestFunction* dist_ = nullptr;
};

TEST_F(ChooseNearestTest, NearestUnblockedMemberWithinRadius) {
  // Slot 2 leads with 3.0 until slot 7 replaces it with 2.5. Slot 9 is equal and does not replace
  // it, and the root of 2.5, about 1.58, is within the radius of 2.
  near(2, 3.0);
  near(4, 1.0, 1);  // nearest, but blocked
  near(7, 2.5);
  near(9, 2.5);
  EXPECT_EQ(call_this(Swarm_ChooseNearestMember, kObj), 0);
  EXPECT_EQ(ld32(kObj + Swarm::kChosen), 7u);  // ties keep the earlier slot
  EXPECT_EQ(ld8(member(7) + SwarmMember::kChaseRequest), 1u);
  EXPECT_EQ(ld8(member(9) + SwarmMember::kChaseRequest), 0u);
  EXPECT_EQ(ld8(member(4) + SwarmMember::kChaseRequest), 0u);
  ASSERT_EQ(dist_->count(), 3u);  // the blocked member is not measured
  EXPECT_EQ(dist_->call(0).args[0], scene(2) + 200);
  EXPECT_EQ(dist_->call(0).args[1], 0u);  // 0.0
  EXPECT_EQ(c.g_esp, kStackTop);          // cdecl: the caller pops
}

TEST_F(ChooseNearestTest, RadiusEdge) {
  const struct {
    double d2;
    uint32_t chosen;
  } cases[] = {
      {4.0, 0},             // exactly at the radius
      {4.0001, 0xFFFFFFFFu},  // just outside
      {-1.0, 0},            // below the floor: the distance is taken as 0
  };
  for (const auto& k : cases) {
    // Also resets the chase flag of member 0, so the result of one row does not carry over into
    // the next.
    near(0, k.d2);
    st32(kObj + Swarm::kChosen, 0xFFFFFFFFu);
    EXPECT_EQ(call_this(Swarm_ChooseNearestMember, kObj), 0);
    EXPECT_EQ(ld32(kObj + Swarm::kChosen), k.chosen) << k.d2;
    EXPECT_EQ(ld8(member(0) + SwarmMember::kChaseRequest), k.chosen == 0 ? 1u : 0u) << k.d2;
  }
}

// With no candidate the routine returns before it touches the chosen index, so the earlier choice
// of 5 is kept and not reset to none.
TEST_F(ChooseNearestTest, NoCandidateChangesNothing) {
  near(3, 1.0, 1);
  st32(kObj + Swarm::kChosen, 5);
  EXPECT_EQ(call_this(Swarm_ChooseNearestMember, kObj), 0);
  EXPECT_EQ(ld32(kObj + Swarm::kChosen), 5u);
  EXPECT_EQ(dist_->count(), 0u);
}

}  // namespace swarm_members_test
