/*
 * Runs the creature factories, constructors, destructors and type descriptor getters on guest
 * memory and checks the answers, the order of calls and the words left in the object. The
 * allocator and the base class are faked, while the classes' own code runs for real. The fake
 * allocator hands out one fixed block, and the fake base constructor fills the derived fields with
 * a marker, so a field that a class leaves unwritten can be told from one it zeroes. The factory
 * tests go through `create`, which empties the call log first; the destructor tests lay out the
 * block by hand.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/world_entities_7/creature_fixture.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_objects_3.h"
#include "title/symbols/game_objects_6.h"
#include "title/symbols/game_world_entities_7.h"

namespace creature_lifecycle_test {

using Log = std::vector<std::string>;

constexpr uint32_t kBlock = 0x600000;
// The held objects are only addresses to compare with, because the fake destroy call never looks
// inside them.
constexpr uint32_t kHeldA = 0x610000;
constexpr uint32_t kHeldB = 0x620000;

// Keeps pointers to the two fakes so that a test can change the allocator's answer between runs
// and read the recorded arguments.
class LifecycleTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    // A clock that is neither zero nor the marker shows whether a timer's stamp was really copied.
    put_floats(guest_data::GameClock, {8.5f});
    alloc_ = &fake(guest_addr::MemAlloc, "MemAlloc").returns(kBlock);
    base_ = &fake(guest_addr::AnimatedGameObjectBase_Construct, "Base")
                 .does([](GuestContext& g, const FakeCall& k) {
                   // Seventeen words from 1504 reach 1571, the end of the largest class (1572
                   // bytes), so the same marker serves all four.
                   guest_fill32(k.ecx + 1504, 0xCDCDCDCDu, 17);
                   // These three values differ from the ones the derived classes store, so the
                   // checks fail if a class does not override the base's choice.
                   st32(k.ecx + 852, 0x03000002);
                   st32(k.ecx + 856, 0x01000041);
                   st32(k.ecx + 1288, 0x0D000002);
                   g.g_eax = k.ecx;
                 });
  }
  // Clearing the log first limits later log comparisons to this one run. The expected 0 matches
  // the factories' `ret(0)`: they take no stack arguments.
  uint32_t create(void (*fn)()) {
    clear_calls();
    EXPECT_EQ(call_std(fn), 0);
    return c.g_eax;
  }
  FakeGuestFunction *alloc_, *base_;
};

TEST_F(LifecycleTest, FactoriesAllocateTheirSizesAndAnswerZeroWithoutMemory) {
  const std::pair<void (*)(), uint32_t> rows[] = {
      {WorldEntity331458_Create, 1540}, {WorldEntity331458_CreateAlias, 1540},
      {WorldEntity331748_Create, 1520}, {WorldEntity331748_CreateAlias, 1520},
      {WorldEntity331D28_Create, 1512}, {WorldEntity331D28_CreateAlias, 1512},
      {WorldEntity331A38_Create, 1572}, {WorldEntity331A38_CreateAlias, 1572}};
  // The word at the fs base is the head of the exception chain. Finding it unchanged after a
  // factory proves that the frame was unlinked.
  uint32_t fs_head = ld32(c.g_fs_base);
  for (const auto& r : rows) {
    // The previous row left the allocator answering 0, so it has to be set again.
    alloc_->returns(kBlock);
    EXPECT_EQ(create(r.first), kBlock);
    EXPECT_EQ(alloc_->calls().back().args[0], r.second);
    EXPECT_EQ(alloc_->calls().back().args[1], 0u);
    EXPECT_EQ(call_log(), (Log{"MemAlloc", "Base"}));
    EXPECT_EQ(ld32(c.g_fs_base), fs_head);
    // Without memory the base constructor must not be called, hence a log with MemAlloc alone.
    alloc_->returns(0);
    EXPECT_EQ(create(r.first), 0u);
    EXPECT_EQ(call_log(), (Log{"MemAlloc"}));
  }
}

TEST_F(LifecycleTest, Construction) {
  EXPECT_EQ(create(WorldEntity331458_Create), kBlock);
  EXPECT_EQ(ld32(kBlock), guest_data::WorldEntity331458_vtable);
  EXPECT_EQ(ld32(kBlock + 1504), 0u);
  EXPECT_EQ(ldf32(kBlock + 1508), 8.5f);
  EXPECT_EQ(ld32(kBlock + 1528), 0u);
  EXPECT_EQ(ldf32(kBlock + 1532), 8.5f);
  EXPECT_EQ(ld32(kBlock + 1516), 0u);
  EXPECT_EQ(ld32(kBlock + 1520), 0u);
  EXPECT_EQ(ld8(kBlock + 1524), 0);
  // The last word of the 1540-byte object still holds the marker: the constructor does not
  // initialise it, so code that reads it must have written it before.
  EXPECT_EQ(ld32(kBlock + 1536), 0xCDCDCDCDu);

  // The same block is used again; the fake base refills the marker, so nothing from the previous
  // class can satisfy these checks.
  EXPECT_EQ(create(WorldEntity331748_Create), kBlock);
  EXPECT_EQ(ld32(kBlock), guest_data::WorldEntity331748_vtable);
  EXPECT_EQ(ld32(kBlock + 1288), 0x0D000001u);
  EXPECT_EQ(ld32(kBlock + 1504), 0u);
  EXPECT_EQ(ld32(kBlock + 1508), 0u);
  EXPECT_EQ(ldf32(kBlock + 1512), 8.5f);

  EXPECT_EQ(create(WorldEntity331D28_Create), kBlock);
  EXPECT_EQ(ld32(kBlock), guest_data::WorldEntity331D28_vtable);
  EXPECT_EQ(ld32(kBlock + 852), 0x0300002Eu);
  EXPECT_EQ(ld32(kBlock + 856), 0x010000CCu);
  EXPECT_EQ(ld32(kBlock + 1504), 0u);
  EXPECT_EQ(ld32(kBlock + 1508), 0u);

  EXPECT_EQ(create(WorldEntity331A38_Create), kBlock);
  EXPECT_EQ(ld32(kBlock), guest_data::WorldEntity331A38_vtable);
  // All 17 own words, compared as bits so that the floats match exactly: 0x41F00000 is 30.0,
  // 0x3FC90FDB is 90 degrees and 0x3E860A92 is 15 degrees in radians, 0x3C03126F is 0.008,
  // 0x3BC49BA6 is 0.006 and 0x40800000 is 4.0.
  const std::pair<uint32_t, uint32_t> own[] = {
      {1504, 0},          {1508, 0}, {1512, 0},          {1516, 0},          {1520, 0x41F00000},
      {1524, 0},          {1528, 0}, {1532, 0x3FC90FDB}, {1536, 0x3E860A92}, {1540, 0x3C03126F},
      {1544, 0x3BC49BA6}, {1548, 0}, {1552, 0},          {1556, 0},          {1560, 0},
      {1564, 0x40800000}, {1568, 0}};
  for (const auto& f : own) EXPECT_EQ(ld32(kBlock + f.first), f.second) << f.first;
}

TEST_F(LifecycleTest, TypeDescriptors) {
  const std::pair<void (*)(), uint32_t> rows[] = {
      {WorldEntity331458_GetTypeDescriptor, guest_data::WorldEntity331458_TypeDescriptor},
      {WorldEntity331748_GetTypeDescriptor, guest_data::WorldEntity331748_TypeDescriptor},
      {WorldEntity331A38_GetTypeDescriptor, guest_data::WorldEntity331A38_TypeDescriptor},
      {WorldEntity331D28_GetTypeDescriptor, guest_data::WorldEntity331D28_TypeDescriptor}};
  for (const auto& r : rows) {
    // The block is not constructed first, since the getters do not read it.
    EXPECT_EQ(call_this(r.first, kBlock), 0);
    EXPECT_EQ(c.g_eax, r.second);
  }
}

TEST_F(LifecycleTest, DestructorsDestroyTheOwnedObjects) {
  auto& destroy = fake(guest_addr::RegisteredObject_Destroy, "Destroy");
  auto& base = fake(guest_addr::AnimatedGameObjectBase_Destruct, "BaseDtor");
  // Object A is empty and B is held, so one Destroy call with B's address shows both that a zero
  // field is skipped and that a filled one is dropped.
  put_words(kBlock + 1516, {0, kHeldB});
  EXPECT_EQ(call_this(WorldEntity331458_Destruct, kBlock), 0);
  EXPECT_EQ(call_log(), (Log{"Destroy", "BaseDtor"}));
  EXPECT_EQ(destroy.calls()[0].ecx, kHeldB);
  EXPECT_EQ(ld32(kBlock), guest_data::WorldEntity331458_vtable);
  // The field is cleared as well, so no stale pointer is left for the base destructor.
  EXPECT_EQ(ld32(kBlock + 1520), 0u);
  EXPECT_EQ(base.calls()[0].ecx, kBlock);

  clear_calls();
  st32(kBlock + 1504, kHeldA);
  EXPECT_EQ(call_this(WorldEntity331748_Destruct, kBlock), 0);
  EXPECT_EQ(call_log(), (Log{"Destroy", "BaseDtor"}));
  EXPECT_EQ(ld32(kBlock), guest_data::WorldEntity331748_vtable);
  EXPECT_EQ(ld32(kBlock + 1504), 0u);

  clear_calls();
  // With nothing held, the base destructor is the only call.
  st32(kBlock + 1568, 0);
  EXPECT_EQ(call_this(WorldEntity331A38_Destruct, kBlock), 0);
  EXPECT_EQ(call_log(), (Log{"BaseDtor"}));
  EXPECT_EQ(ld32(kBlock), guest_data::WorldEntity331A38_vtable);
}

TEST_F(LifecycleTest, DeletingDestructors) {
  fake(guest_addr::RegisteredObject_Destroy, "Destroy");
  fake(guest_addr::AnimatedGameObjectBase_Destruct, "BaseDtor");
  const std::pair<void (*)(), uint32_t> rows[] = {
      {WorldEntity331458_DeletingDestruct, guest_data::WorldEntity331458_vtable},
      {WorldEntity331748_DeletingDestruct, guest_data::WorldEntity331748_vtable},
      {WorldEntity331A38_DeletingDestruct, guest_data::WorldEntity331A38_vtable}};
  for (const auto& r : rows) {
    // The vtable check inside the callback shows that the matching class destructor ran, and not
    // one of its siblings.
    expect_deleting_dtor(r.first, guest_addr::MemFree, kBlock,
                         [&](uint32_t self, uint32_t) { EXPECT_EQ(ld32(self), r.second); });
  }
}

}  // namespace creature_lifecycle_test
