/*
 * Checks that each creator allocates the right size, runs the base constructor and leaves the
 * right fields and vtable, and that the destructor pair and descriptor getters behave. The
 * allocator fake always hands out the fixture's object address, and the constructor fake fills the
 * class area with garbage, so a field the creator forgets to set is noticed. One table describes
 * the ten classes, and each row runs twice, through the creator and through its stub.
 */
#include <string>
#include <vector>

#include "title/game/world_entities_5/family_fixture.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_objects_3.h"
#include "title/symbols/game_objects_4.h"
#include "title/symbols/game_objects_6.h"
#include "title/symbols/game_world_entities_5.h"

namespace family_lifecycle_test {

using namespace family_fixture;

// Replaces allocation and base construction, so what is found in the object afterwards comes from
// the fake constructor or the creator under test.
class LifecycleTest : public FamilyTest {
 protected:
  void SetUp() override {
    FamilyTest::SetUp();
    alloc_ = &fake(guest_addr::MemAlloc, "Alloc").returns(kSelf);
    ctor_ = &fake(guest_addr::AnimatedGameObjectBase_Construct, "Ctor").does([](GuestContext& g, const FakeCall& k) {
      // The base leaves +1212 = -1, +1424 = 1 and garbage where the classes write.
      st32(k.ecx, guest_data::AnimatedGameObjectBase_vtable);
      st32(k.ecx + 1212, 0xFFFFFFFF);
      st32(k.ecx + 1424, 1);
      // Six words from +1504 to +1524, which covers the class area of the largest object, EntityE1
      // with 1528 bytes.
      for (uint32_t off = 1504; off < 1528; off += 4) st32(k.ecx + off, 0xCDCDCDCD);
      g.g_eax = k.ecx;
    });
    // An exactly representable value, so the timers can be compared for equality.
    stf32(guest_data::GameClock, 21.5f);
  }
  FakeGuestFunction *alloc_, *ctor_;
};

// Each class through its creator and through its jump stub (a stub that did nothing would leave
// EAX unset, one that jumped elsewhere another size or table).
TEST_F(LifecycleTest, CreatorsBuildEachClass) {
  struct Case {
    GuestFn fn, stub;
    uint32_t size, vtable;
    uint32_t timer;    // offset of the CountdownTimer, 0 = none
    // An entry of 0 here means no further word, not offset 0.
    uint32_t zero[2];  // further words set to 0
    // Expected word at +1212: the -1 left by the base, or 0 for the two patrol classes.
    uint32_t w1212;
  } cases[] = {
      {TimedAnimatedObjectB_Create, TimedAnimatedObjectB_CreateStub, 1520, guest_data::AnimatedChildHolder_vtable, 1508,
       {1504, 0}, 0xFFFFFFFF},
      {EntityE1_Create, EntityE1_CreateStub, 1528, guest_data::EntityE1_vtable, 1508, {1504, 1520}, 0xFFFFFFFF},
      {TimedAnimatedObjectA_Create, TimedAnimatedObjectA_CreateStub, 1520, guest_data::AnimatedTimedBase_vtable, 1504,
       {0, 0}, 0xFFFFFFFF},
      {EntityE2_Create, EntityE2_CreateStub, 1504, guest_data::EntityE2_vtable, 0, {0, 0}, 0xFFFFFFFF},
      {EntityE3_Create, EntityE3_CreateStub, 1516, guest_data::EntityE3_vtable, 1504, {0, 0}, 0xFFFFFFFF},
      {EntityE4_Create, EntityE4_CreateStub, 1516, guest_data::EntityE4_vtable, 1504, {0, 0}, 0xFFFFFFFF},
      {EntityE5_Create, EntityE5_CreateStub, 1504, guest_data::EntityE5_vtable, 0, {0, 0}, 0xFFFFFFFF},
      {EntityE6_Create, EntityE6_CreateStub, 1524, guest_data::EntityE6_vtable, 1504, {0, 0}, 0},
      {EntityE7_Create, EntityE7_CreateStub, 1520, guest_data::EntityE7_vtable, 1504, {0, 0}, 0xFFFFFFFF},
      {EntityE8_Create, EntityE8_CreateStub, 1524, guest_data::EntityE8_vtable, 1504, {0, 0}, 0},
  };
  for (const Case& k : cases) {
    for (GuestFn fn : {k.fn, k.stub}) {
      SCOPED_TRACE(fn == k.stub ? "stub" : "creator");
      clear_calls();
      // Removes the previous round's results, including the vtable, so a stub cannot pass on what
      // its creator wrote.
      guest_fill(kSelf, 0, 1528);
      c.g_eax = 0;
      EXPECT_EQ(call_std(fn), 0);
      EXPECT_EQ(c.g_eax, kSelf);
      EXPECT_EQ(alloc_->call(0).args[0], k.size);
      EXPECT_EQ(alloc_->call(0).args[1], 0u);
      EXPECT_EQ(ctor_->call(0).ecx, kSelf);
      EXPECT_EQ(ld32(kSelf), k.vtable) << k.size;
      if (k.timer != 0) {
        EXPECT_EQ(ld32(kSelf + k.timer), 0u);
        // The clock sits 4 bytes after the timer: with the timer at 1508 it is read from +1512.
        EXPECT_EQ(ldf32(kSelf + k.timer + 4), 21.5f);
      }
      for (uint32_t z : k.zero) {
        if (z != 0) {
          EXPECT_EQ(ld32(kSelf + z), 0u);
        }
      }
      EXPECT_EQ(ld32(kSelf + 1212), k.w1212);
      // The base's word has to survive; a creator that cleared a wider area would fail here.
      EXPECT_EQ(ld32(kSelf + 1424), 1u);
    }
  }
  EXPECT_EQ(ld8(kSelf + 1520), 0u);  // the last one, EntityE8: flag byte clear
  // EntityE1's flag byte is checked apart from the table, whose zero column compares whole words.
  // Only the lowest byte at +1524 is cleared, so the word still holds garbage above it.
  call_std(EntityE1_Create);
  EXPECT_EQ(ld8(kSelf + 1524), 0u);
}

// Takes a creator with each kind of class fields and three of the four intermediate parts. With no
// memory, any store would go to low addresses, so the constructor count has to stay 0.
TEST_F(LifecycleTest, NoMemoryNoConstruction) {
  alloc_->returns(0);
  for (GuestFn fn : {TimedAnimatedObjectB_Create, EntityE1_Create, EntityE6_Create, EntityE2_Create}) {
    EXPECT_EQ(call_std(fn), 0);
    EXPECT_EQ(c.g_eax, 0u);
  }
  EXPECT_EQ(ctor_->count(), 0u);
}

// Pairs each getter with its own constant, which catches two getters that were swapped.
TEST_F(FamilyTest, DescriptorGetters) {
  const struct {
    GuestFn fn;
    uint32_t want;
  } cases[] = {{EntityFamilyE_GetDescriptor0, guest_data::EntityFamilyE_TypeDescriptor0},
               {EntityFamilyE_GetDescriptor3, guest_data::EntityFamilyE_TypeDescriptor3},
               {EntityFamilyE_GetDescriptor4, guest_data::EntityFamilyE_TypeDescriptor4},
               {EntityFamilyE_GetDescriptor6, guest_data::EntityFamilyE_TypeDescriptor6},
               {EntityFamilyE_GetDescriptor7, guest_data::EntityFamilyE_TypeDescriptor7},
               {EntityFamilyE_GetDescriptor9, guest_data::EntityFamilyE_TypeDescriptor9}};
  for (const auto& k : cases) {
    EXPECT_EQ(call_this(k.fn, kSelf), 0);
    EXPECT_EQ(c.g_eax, k.want);
  }
  // The descriptors lie 16 bytes apart.
  EXPECT_EQ(guest_data::EntityFamilyE_TypeDescriptor9 - guest_data::EntityFamilyE_TypeDescriptor0, 9u * 16);
}

TEST_F(FamilyTest, SharedDestructorPair) {
  auto& base = fake(guest_addr::AnimatedGameObjectBase_Destruct, "BaseDtor");
  EXPECT_EQ(call_this(EntityFamilyE_Destruct, kSelf), 0);
  EXPECT_EQ(base.call(0).ecx, kSelf);
  // The base destructor sees the test's own return address because Destruct jumps to it and pushes
  // nothing. A normal call would show an address inside Destruct.
  EXPECT_EQ(base.call(0).ret, GuestTest::kTestReturn);
  expect_deleting_dtor(EntityFamilyE_DeletingDestruct, guest_addr::MemFree, kSelf,
                       [&](uint32_t, uint32_t) {
                         ASSERT_FALSE(call_log().empty());
                         EXPECT_EQ(call_log().front(), "BaseDtor");
                       });
}

}  // namespace family_lifecycle_test
