/*
 * Checks the world entity's destructor, queries, getters, slot forward, aim points and home point
 * one routine at a time against faked guest calls. The tests write fields at literal byte offsets
 * from kEnt, run the routine through call_this and compare registers, guest memory and the call
 * log. The number call_this answers is compared with the argument bytes the routine pops, so 4
 * means one stack word and 16 means four. As the offsets are literals, moving a field in the
 * layout header makes the matching test fail.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/world_entities_1/world_entity_fixture.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_world_entities_1.h"

namespace world_entity_methods_test {

using world_entity_fixture::kEnt;
using world_entity_fixture::kScene;

// kOwned, kOwnedVt and kOwnedDtor form a chain: the object's first word points to its table, whose
// slot 0 points to the faked code.
constexpr uint32_t kOwned = 0x540000;
constexpr uint32_t kOwnedVt = 0x541000;
constexpr uint32_t kOwnedDtor = 0x542000;
constexpr uint32_t kOut = 0x550000;
constexpr uint32_t kCharScene = 0x560000;

class WorldEntityMethodsTest : public world_entity_fixture::WorldEntityTest {};

TEST_F(WorldEntityMethodsTest, DestructorReleasesTheOwnedObject) {
  expect_deleting_dtor(WorldEntity_DeletingDestruct, guest_addr::MemFree, [&]() {
    // Neither the fixture's table nor the class's own, so the check in the base fake passes only
    // if the destructor stored the class table itself.
    st32(kEnt, 0x12345678u);
    st32(kEnt + 1020, kOwned);
    st32(kOwned, kOwnedVt);
    st32(kOwnedVt, kOwnedDtor);
    clear_calls();
    auto& dtor = fake(kOwnedDtor, "OwnedDtor").pops(4);
    // These checks run during the base call, which proves the order: the table is restored and the
    // owned pointer cleared before the base destructor starts.
    auto& base = fake(guest_addr::GameObject_Destruct, "Base").does([&](GuestContext&, const FakeCall&) {
      EXPECT_EQ(ld32(kEnt), guest_data::WorldEntity_vtable);
      EXPECT_EQ(ld32(kEnt + 1020), 0u);
    });
    (void)dtor;
    (void)base;
    return kEnt;
  }, [&](uint32_t self, uint32_t) {
    EXPECT_EQ(ld32(self + 1020), 0u);
  });
}

TEST_F(WorldEntityMethodsTest, DestructorWithoutOwnedObject) {
  st32(kEnt + 1020, 0);
  fake(guest_addr::GameObject_Destruct, "Base");
  EXPECT_EQ(call_this(WorldEntity_Destruct, kEnt), 0);
  // A null owned pointer skips the virtual call, so the base destructor is the only entry in the
  // log.
  EXPECT_EQ(call_log(), std::vector<std::string>{"Base"});
  EXPECT_EQ(ld32(kEnt), guest_data::WorldEntity_vtable);
}

TEST_F(WorldEntityMethodsTest, OwnedObjectIsDestroyedWithFlagOneBeforeTheBase) {
  st32(kEnt + 1020, kOwned);
  st32(kOwned, kOwnedVt);
  st32(kOwnedVt, kOwnedDtor);
  auto& dtor = fake(kOwnedDtor, "OwnedDtor").pops(4);
  fake(guest_addr::GameObject_Destruct, "Base");
  EXPECT_EQ(call_this(WorldEntity_Destruct, kEnt), 0);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"OwnedDtor", "Base"}));
  EXPECT_EQ(dtor.call(0).ecx, kOwned);
  EXPECT_EQ(dtor.call(0).args[0], 1u);
  EXPECT_EQ(ld32(kEnt + 1020), 0u);
}

TEST_F(WorldEntityMethodsTest, StateQueries) {
  struct Case {
    uint32_t state, flags, mask;
    uint8_t below12, is6, matches;
  };
  // States 11 and 12 sit on either side of the limit. 0xFFFFFFFF shows that the comparison is
  // unsigned, as a signed -1 would count as below 12. State 6 fails the match only through its
  // mask: 0x10 & 0x01 is 0.
  for (const Case& k : {Case{0, 0x10, 0x10, 1, 0, 1}, Case{6, 0x10, 0x01, 1, 1, 0}, Case{11, 0xFF, 0x80, 1, 0, 1},
                        Case{12, 0xFF, 0x80, 0, 0, 0}, Case{0xFFFFFFFFu, 0xFF, 0xFF, 0, 0, 0}}) {
    SCOPED_TRACE(k.state);
    st32(kEnt + 956, k.state);
    st32(kEnt + 980, k.flags);
    // The state queries ignore their argument but still pop it, hence the dummy 0 and the expected
    // 4.
    EXPECT_EQ(call_this(WorldEntity_StateBelow12, kEnt, 0u), 4);
    EXPECT_EQ(c.al(), k.below12);
    EXPECT_EQ(call_this(WorldEntity_StateIs6, kEnt, 0u), 4);
    EXPECT_EQ(c.al(), k.is6);
    EXPECT_EQ(call_this(WorldEntity_MatchesFlags, kEnt, k.mask), 4);
    EXPECT_EQ(c.al(), k.matches);
  }
}

TEST_F(WorldEntityMethodsTest, ConstantGetters) {
  put_floats(guest_data::Float_2F7758, {1.25f});
  EXPECT_EQ(call_this(EntityTypeDescriptorA_Get, 0u), 0);
  EXPECT_EQ(c.g_eax, guest_data::EntityTypeDescriptorA);
  EXPECT_EQ(call_this(EntityTypeDescriptorC_Get, 0u), 0);
  EXPECT_EQ(c.g_eax, guest_data::EntityTypeDescriptorC);
  EXPECT_EQ(call_this(WorldEntity_AimHeightA, kEnt), 0);
  // The getter widens a float, so the expected value must be 0.6f widened; the double 0.6 would
  // differ in its low bits. 1.25 is exact in both formats.
  EXPECT_EQ(c.fpop(), static_cast<double>(0.6f));
  EXPECT_EQ(call_this(WorldEntity_AimHeightB, kEnt), 0);
  EXPECT_EQ(c.fpop(), 1.25);
}

TEST_F(WorldEntityMethodsTest, SetFlagsBBAnswersTwo) {
  auto& flags = fake(guest_addr::GameObject_SetFlags, "Flags").pops(4);
  EXPECT_EQ(call_this(WorldEntity_SetFlagsBB, kEnt), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(flags.call(0).ecx, kEnt);
  EXPECT_EQ(flags.call(0).args[0], 0xBBu);
}

TEST_F(WorldEntityMethodsTest, ForwardToSlot40) {
  // The routine jumps to the slot instead of calling it, so the slot's own 8 popped bytes become
  // the result and it sees 11 and 22 as its first two arguments.
  auto& s40 = slot(40, 8).returns(9);
  st32(kEnt + 596, 0);
  // A nonzero start value proves that the routine itself clears EAX when there is no attachment.
  c.g_eax = 5;
  EXPECT_EQ(call_this(WorldEntity_ForwardToSlot40, kEnt), 0);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(s40.count(), 0u);
  st32(kEnt + 596, 0x777000);
  EXPECT_EQ(call_this(WorldEntity_ForwardToSlot40, kEnt, 11u, 22u), 8);
  EXPECT_EQ(c.g_eax, 9u);
  ASSERT_EQ(s40.count(), 1u);
  EXPECT_EQ(s40.call(0).ecx, kEnt);
  EXPECT_EQ(s40.call(0).args[0], 11u);
  EXPECT_EQ(s40.call(0).args[1], 22u);
}

TEST_F(WorldEntityMethodsTest, AimPointsAddTheirHeight) {
  st32(guest_data::ActiveCharacterSceneObject, kCharScene);
  put_floats(kCharScene + 200, {1.0f, 2.0f, 3.0f, 4.0f});
  stf32(kEnt + 1228, 0.5f);
  stf32(kEnt + 1240, -1.5f);
  struct Case {
    GuestFn fn;
    float y;
  };
  // Position y is 2.0, so the heights 0.6, 0.5 and -1.5 give 2.6, 2.5 and 0.5; x, z and w must
  // arrive unchanged.
  for (const Case& k : {Case{WorldEntity_AimPointA, 2.6f}, Case{WorldEntity_AimPointB, 2.5f}, Case{WorldEntity_AimPointC, 0.5f}}) {
    put_floats(kOut, {9, 9, 9, 9});
    EXPECT_EQ(call_this(k.fn, kEnt, kOut), 4);
    EXPECT_EQ(floats_at(kOut, 4), (std::vector<float>{1.0f, k.y, 3.0f, 4.0f}));
  }
}

TEST_F(WorldEntityMethodsTest, AimPointWithoutActiveCharacterLeavesOutAlone) {
  st32(guest_data::ActiveCharacterSceneObject, 0);
  put_floats(kOut, {9, 9, 9, 9});
  // The argument is popped even when nothing is written.
  EXPECT_EQ(call_this(WorldEntity_AimPointA, kEnt, kOut), 4);
  EXPECT_EQ(floats_at(kOut, 4), (std::vector<float>{9, 9, 9, 9}));
}

TEST_F(WorldEntityMethodsTest, SetHomePointCopiesWords) {
  // The first word is a NaN pattern and the others are denormals when read as floats; comparing
  // them as words shows that the bits are copied without any arithmetic.
  EXPECT_EQ(call_this(WorldEntity_SetHomePoint, kEnt, 0x7FC00001u, 2u, 3u, 4u), 16);
  EXPECT_EQ(ld32(kEnt + 672), 0x7FC00001u);
  EXPECT_EQ(ld32(kEnt + 676), 2u);
  EXPECT_EQ(ld32(kEnt + 680), 3u);
  EXPECT_EQ(ld32(kEnt + 684), 4u);
}

}  // namespace world_entity_methods_test
