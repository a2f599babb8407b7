/*
 * Tests the entity group on guest memory where both member lists are filled through place(). The
 * distance fake returns a float stored in the member's scene object, so a test sets each squared
 * distance directly. The selected index starts at 0x77, which no list place has, so an unchanged
 * value means that nothing was selected.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/world_entities_1/world_entity_fixture.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_2.h"
#include "title/symbols/game_scene_setters.h"
#include "title/symbols/game_world_entities_1.h"

namespace entity_group_test {

constexpr uint32_t kGroup = 0x600000;
constexpr uint32_t kOwned = 0x610000;
constexpr uint32_t kOwnedVt = 0x611000;
constexpr uint32_t kOwnedDtor = 0x612000;
constexpr uint32_t kStream = 0x613000;

// Member i of list A at 0x620000 + 0x1000 i, of list B at 0x680000 + 0x1000 i, each with a scene
// object whose x is the squared distance the fake answers.
uint32_t member_a(uint32_t i) { return 0x620000 + 0x1000 * i; }
uint32_t member_b(uint32_t i) { return 0x680000 + 0x1000 * i; }
// 0x800 lies past the member fields used here and within the 0x1000 spacing, so scene objects
// overlap no member.
uint32_t scene_of(uint32_t m) { return m + 0x800; }

class EntityGroupTest : public world_entity_fixture::WorldEntityTest {
 protected:
  void SetUp() override {
    WorldEntityTest::SetUp();
    // The callee returns its result on the x87 stack, so the fake pushes it there instead of
    // setting eax.
    dist_ = &fake(guest_addr::DistanceSquaredFromActiveCharacter, "Dist").does([](GuestContext& g, const FakeCall& k) {
      g.fpush(static_cast<double>(ldf32(k.args[0])));
    });
    st32(kGroup + 1284, 0x77);
    stf32(kGroup + 1256, 3.0f);
  }
  // Fills place i in both lists. State, sent-off flag and scene object go to the list B member
  // alone, because the selection reads them there. State 4 is the waiting one.
  void place(uint32_t i, uint32_t state, float d2, uint8_t sent_off = 0) {
    uint32_t a = member_a(i), b = member_b(i);
    st32(kGroup + 1020 + 4 * i, a);
    st32(kGroup + 1120 + 4 * i, b);
    st32(b + 4, scene_of(b));
    st32(b + 956, state);
    st8(b + 1238, sent_off);
    stf32(scene_of(b) + 200, d2);
  }
  FakeGuestFunction* dist_ = nullptr;
};

TEST_F(EntityGroupTest, DestructorTellsListAMembersAndReleasesTheOwnedObject) {
  place(0, 4, 1.0f);
  // List A begins at +1020 and list B at +1120, which leaves 25 places; 0 and 24 are the two ends
  // of the loop.
  place(24, 4, 1.0f);
  st32(kGroup + 1220, kOwned);
  st32(kOwned, kOwnedVt);
  // The destroy call goes through the first entry of the owned object's table.
  st32(kOwnedVt, kOwnedDtor);
  auto& dtor = fake(kOwnedDtor, "OwnedDtor").pops(4);
  fake(guest_addr::GameObject_Destruct, "Base");
  EXPECT_EQ(call_this(EntityGroup_Destruct, kGroup), 0);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"OwnedDtor", "Base"}));
  EXPECT_EQ(dtor.call(0).args[0], 1u);
  EXPECT_EQ(ld32(kGroup), guest_data::EntityGroup_vtable);
  for (uint32_t i : {0u, 24u}) {
    EXPECT_EQ(ld8(member_a(i) + 1239), 1u);
    // List B members must be neither marked nor dropped, even at the same index.
    EXPECT_EQ(ld8(member_b(i) + 1239), 0u);
    EXPECT_EQ(ld32(kGroup + 1020 + 4 * i), 0u);
    EXPECT_EQ(ld32(kGroup + 1120 + 4 * i), member_b(i));
  }
  EXPECT_EQ(ld32(kGroup + 1220), 0u);
}

TEST_F(EntityGroupTest, DeletingDestructor) {
  fake(guest_addr::GameObject_Destruct, "Base");
  // The callback checks that the group's own table was stored by the destructor.
  expect_deleting_dtor(EntityGroup_DeletingDestruct, guest_addr::MemFree, kGroup, [&](uint32_t self, uint32_t) {
    EXPECT_EQ(ld32(self), guest_data::EntityGroup_vtable);
  });
}

TEST_F(EntityGroupTest, SerializeStateOnlyWithResourceNode) {
  auto& get = fake(guest_addr::GetBitStream, "Get").returns(kStream);
  auto& ser = fake(guest_addr::BitStream_Serialize32, "Ser").pops(4);
  st32(kGroup + 16, 0);
  EXPECT_EQ(call_this(EntityGroup_SerializeState, kGroup), 0);
  EXPECT_TRUE(call_log().empty());
  st32(kGroup + 16, 0x5000);
  EXPECT_EQ(call_this(EntityGroup_SerializeState, kGroup), 0);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Get", "Ser"}));
  EXPECT_EQ(ser.call(0).ecx, kStream);
  // The stream gets the address of the state word, not its value.
  EXPECT_EQ(ser.call(0).args[0], kGroup + 1292);
  (void)get;
}

TEST_F(EntityGroupTest, SelectsTheNearestWaitingMemberWithinRange) {
  place(2, 4, 4.0f);
  place(5, 4, 9.0f);  // at exactly the range 3
  place(7, 6, 0.5f);  // not waiting
  place(9, 4, 0.25f, 1);  // sent off already
  EXPECT_EQ(call_this(EntityGroup_SelectNearestMember, kGroup), 0);
  // Two measurements for four placed members: those at 7 and 9 are rejected before any distance is
  // asked.
  EXPECT_EQ(dist_->count(), 2u);
  EXPECT_EQ(dist_->call(0).args[0], scene_of(member_b(2)) + 200);
  EXPECT_EQ(dist_->call(0).arg_f32(1), 0.0f);
  EXPECT_EQ(ld32(kGroup + 1284), 2u);
  // The mark lands on list A's member 2, although list B's member 2 was measured.
  EXPECT_EQ(ld8(member_a(2) + 1237), 1u);
  EXPECT_EQ(ld8(member_b(2) + 1237), 0u);
}

TEST_F(EntityGroupTest, RangeEdgeAndTies) {
  struct Case {
    float d_low, d_high, range;
    uint32_t index_after;
  };
  // Equal distances of 9 keep the lower index 3, and a root of exactly 3 is still in range.
  // 9.000002 has a root just above 3, so nothing is selected. With 16 and 9 the later member wins,
  // giving 8.
  for (const Case& k : {Case{9.0f, 9.0f, 3.0f, 3}, Case{9.0f, 16.0f, 3.0f, 3}, Case{9.000002f, 16.0f, 3.0f, 0x77},
                        Case{16.0f, 9.0f, 3.0f, 8}}) {
    clear_calls();
    // Index and marks are reset, since a result from the previous case could otherwise satisfy
    // this one.
    st32(kGroup + 1284, 0x77);
    st8(member_a(3) + 1237, 0);
    st8(member_a(8) + 1237, 0);
    place(3, 4, k.d_low);
    place(8, 4, k.d_high);
    stf32(kGroup + 1256, k.range);
    call_this(EntityGroup_SelectNearestMember, kGroup);
    EXPECT_EQ(ld32(kGroup + 1284), k.index_after);
    if (k.index_after != 0x77) { EXPECT_EQ(ld8(member_a(k.index_after) + 1237), 1u); }
  }
}

TEST_F(EntityGroupTest, NoCandidateKeepsTheIndex) {
  // Each member fails one condition: this one has been sent off, the next is in state 5.
  place(0, 4, 1.0f, 1);
  place(1, 5, 1.0f);
  call_this(EntityGroup_SelectNearestMember, kGroup);
  EXPECT_EQ(ld32(kGroup + 1284), 0x77u);
  EXPECT_EQ(dist_->count(), 0u);
}

TEST_F(EntityGroupTest, NegativeDistanceCountsAsZero) {
  // A negative square is taken as distance 0, which even a range of 0 accepts.
  place(4, 4, -5.0f);
  stf32(kGroup + 1256, 0.0f);
  call_this(EntityGroup_SelectNearestMember, kGroup);
  EXPECT_EQ(ld32(kGroup + 1284), 4u);
}

}  // namespace entity_group_test
