/*
 * Runs each creator, stub and deleting destructor on guest memory with the allocator, constructors
 * and destructors faked, and checks the block that results. The shared fixture lets MemAlloc
 * answer one fixed address and lets the base constructor note the exception link in force while it
 * runs. A table drives the classes built on the slot-state base through one set of checks, with
 * the block's words refilled with a pattern for each row. Failed allocation, the twin-timer
 * constructor and the destructors have tests of their own.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_objects_4.h"

namespace slot_state_creators_test {

constexpr uint32_t kBlock = 0x500000;

class SlotStateCreatorsTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    alloc_ = &fake(guest_addr::MemAlloc, "Alloc").returns(kBlock);
    ctor_ = &fake(guest_addr::BehaviourObject_Construct, "Ctor").does([this](GuestContext& g, const FakeCall& k) {
      // The word at fs:0 heads the chain of exception frames; reading it here catches the
      // creator's frame, which is gone again after the return.
      fs_during_ = ld32(g.g_fs_base);
      // A bit set beforehand shows that the creator ORs its own in: 0x1 | 0x400 = 0x401.
      st32(k.ecx + 1220, 0x1);  // the base's flag word
      g.g_eax = k.ecx;
    });
  }
  FakeGuestFunction* alloc_;
  FakeGuestFunction* ctor_;
  uint32_t fs_during_ = 0;
};

TEST_F(SlotStateCreatorsTest, CreatorsBuildTheirClass) {
  struct Case {
    GuestFn fn;
    uint32_t size;
    uint32_t vtable;
    bool clears_words;
    bool clears_held;
  };
  for (const Case& k : {Case{SlotStateObject_Create, 1228, guest_data::WanderingBehaviourObject_vtable, false, false},
                        Case{CharacterAimedObject_Create, 1264, guest_data::TwinPointBehaviourObject_vtable, false, false},
                        Case{CharacterAimedObject_CreateStub, 1264, guest_data::TwinPointBehaviourObject_vtable, false, false},
                        Case{AssetPathObject_Create, 1252, guest_data::PointWanderer_vtable, true, false},
                        Case{AssetPathObject_CreateStub, 1252, guest_data::PointWanderer_vtable, true, false},
                        Case{SteeringObject306A60_Create, 1252, guest_data::PointWandererVariant_vtable, true, false},
                        Case{SteeringObject_CreateStub, 1252, guest_data::PointWandererVariant_vtable, true, false},
                        Case{AssetPathHolderObject_Create, 1264, guest_data::PathWanderer_vtable, true, true},
                        Case{AssetPathHolderObject_CreateStub, 1264, guest_data::PathWanderer_vtable, true, true}}) {
    clear_calls();
    // Fills +1224 to +1260, so that a cleared word differs from an untouched one; for the
    // 1228-byte class the pattern also shows that nothing was written at the checked offsets past
    // its end.
    for (uint32_t o = 1224; o < 1264; o += 4) st32(kBlock + o, 0xAAAAAAAA);
    uint32_t fs_before = ld32(c.g_fs_base);
    EXPECT_EQ(call_std(k.fn), 0);
    EXPECT_EQ(c.g_eax, kBlock);
    EXPECT_EQ(call_log(), (std::vector<std::string>{"Alloc", "Ctor"}));
    EXPECT_EQ(alloc_->call(0).args[0], k.size);
    EXPECT_EQ(alloc_->call(0).args[1], 0u);
    EXPECT_EQ(ctor_->call(0).ecx, kBlock);
    EXPECT_EQ(ld32(kBlock), k.vtable);
    EXPECT_EQ(ld32(kBlock + 1220), 0x401u);
    EXPECT_EQ(ld32(kBlock + 1224), 0u);
    EXPECT_EQ(ld32(kBlock + 1228), k.clears_words ? 0u : 0xAAAAAAAAu);
    EXPECT_EQ(ld32(kBlock + 1232), k.clears_words ? 0u : 0xAAAAAAAAu);
    EXPECT_EQ(ld32(kBlock + 1252), k.clears_held ? 0u : 0xAAAAAAAAu);
    EXPECT_NE(fs_during_, fs_before);
    // A frame holds the previous link at +0 and its handler at +4.
    EXPECT_EQ(ld32(fs_during_ + 4), guest_addr::SlotStateObject_Create_Unwind);
    EXPECT_EQ(ld32(c.g_fs_base), fs_before);
  }
}

TEST_F(SlotStateCreatorsTest, FailedAllocationBuildsNothing) {
  alloc_->returns(0);
  for (GuestFn fn : {SlotStateObject_Create, CharacterAimedObject_Create, AssetPathObject_Create,
                     SteeringObject306A60_Create, AssetPathHolderObject_Create, TwinTimerObject_Create}) {
    clear_calls();
    uint32_t esp0 = c.g_esp;
    EXPECT_EQ(call_std(fn), 0);
    // The stack pointer must balance on the path that skips build as well.
    EXPECT_EQ(c.g_esp, esp0);
    EXPECT_EQ(c.g_eax, 0u);
    EXPECT_EQ(call_log(), (std::vector<std::string>{"Alloc"}));
  }
}

TEST_F(SlotStateCreatorsTest, TwinTimerCreatorRunsItsConstructor) {
  auto& ctor = fake(guest_addr::SinkingBehaviourObject_Construct, "TwinCtor").returns(kBlock);
  for (GuestFn fn : {TwinTimerObject_Create, TwinTimerObject_CreateStub}) {
    clear_calls();
    EXPECT_EQ(call_std(fn), 0);
    EXPECT_EQ(c.g_eax, kBlock);
    EXPECT_EQ(call_log(), (std::vector<std::string>{"Alloc", "TwinCtor"}));
    EXPECT_EQ(alloc_->call(0).args[0], 1280u);
    EXPECT_EQ(ctor.call(0).ecx, kBlock);
  }
}

TEST_F(SlotStateCreatorsTest, DeletingDestructors) {
  struct Case {
    GuestFn fn;
    uint32_t dtor;
  };
  for (const Case& k : {Case{GameStateLinkedObject_DeletingDestructor, guest_addr::CollectableCountTrigger_Destruct},
                        Case{IdLinkedObject_DeletingDestructor, guest_addr::PeriodicSpawnerObject_Destruct}}) {
    auto& d = fake(k.dtor, "Destruct");
    expect_deleting_dtor(k.fn, guest_addr::MemFree, kBlock, [&](uint32_t self, uint32_t) {
      ASSERT_GE(d.count(), 1u);
      // The last recorded call belongs to the object under test, as the helper may run the
      // function more than once.
      EXPECT_EQ(d.calls().back().ecx, self);
      // The destructor has to come before the block is freed.
      EXPECT_EQ(call_log().front(), "Destruct");
    });
  }
}

}  // namespace slot_state_creators_test
