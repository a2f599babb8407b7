/*
 * Runs the creators, destructors and getters against guest memory with their callees replaced by
 * fakes, then checks the order of calls, their arguments and the words left behind. The fixture
 * supplies the heap and the base constructor; each test adds the other fakes it needs. Objects are
 * laid out by hand at fixed addresses, with literal offsets and sizes, so a changed layout
 * constant shows up as a failure. Several tests run a destructor twice on one block, where the
 * second run must find the cleared fields.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_float_classes_b.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_world_entities_3.h"
#include "title/symbols/platform.h"

namespace entity_classes_test {

// The fake allocator hands out this one address each time, so a test that creates several objects
// reuses the same memory and must reset it itself.
constexpr uint32_t kBlock = 0x500000;
constexpr uint32_t kOwnedVtable = 0x520000;
constexpr uint32_t kOwnedDelete = 0x1000;  // a code address of the test's fake

class EntityClassesTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    alloc_ = &fake(guest_addr::MemAlloc, "Alloc").does([this](GuestContext& g, const FakeCall&) {
      // The word at the FS base is the newest exception frame, and its second word is the handler.
      // Reading it inside the allocation shows that the creator had linked its frame before asking
      // for memory.
      handler_during_ = ld32(ld32(g.g_fs_base) + 4);
      // The member is read at call time, so a test can set it to 0 after SetUp to simulate an
      // exhausted heap.
      g.g_eax = block_;
    });
    free_ = &fake(guest_addr::MemFree, "Free");
    base_ = &fake(guest_addr::GameObject_Construct, "GameObjectCtor").does([](GuestContext& g, const FakeCall& k) {
      // Answers the object in EAX, as a guest constructor does.
      g.g_eax = k.ecx;
    });
  }
  uint32_t block_ = kBlock;
  uint32_t handler_during_ = 0;
  FakeGuestFunction *alloc_, *free_, *base_;
};

TEST_F(EntityClassesTest, CreatorsBuildUnderTheirFrame) {
  struct Case {
    GuestFn fn;
    uint32_t size, vtable;
  };
  // Each entry forwarder is expected to behave exactly as its creator, hence the paired rows with
  // equal size and vtable.
  for (const Case& k : {Case{ScatterCloneGroup_Create, 1060, guest_data::ScatterCloneGroup_vtable},
                        Case{ScatterCloneGroup_CreateEntry, 1060, guest_data::ScatterCloneGroup_vtable},
                        Case{PointCloneGroup_Create, 1032, guest_data::PointCloneGroup_vtable},
                        Case{PointCloneGroup_CreateEntry, 1032, guest_data::PointCloneGroup_vtable},
                        Case{Leaper_Create, 1048, guest_data::Leaper_vtable},
                        Case{Leaper_CreateEntry, 1048, guest_data::Leaper_vtable},
                        Case{PolygonAreaHost_Create, 1020, guest_data::PolygonAreaHost_vtable},
                        Case{PolygonAreaHost_CreateEntry, 1020, guest_data::PolygonAreaHost_vtable}}) {
    clear_calls();
    // Ten words from 1020 reach 1060, the end of the largest object. The pattern makes a field the
    // creator failed to clear differ from one it did clear.
    guest_fill32(kBlock + 1020, 0xCDCDCDCDu, 10);
    uint32_t fs_before = ld32(c.g_fs_base);
    EXPECT_EQ(call_std(k.fn), 0);
    EXPECT_EQ(c.g_eax, kBlock);
    EXPECT_EQ(call_log(), (std::vector<std::string>{"Alloc", "GameObjectCtor"}));
    EXPECT_EQ(alloc_->calls().back().args[0], k.size);
    EXPECT_EQ(alloc_->calls().back().args[1], 0u);
    EXPECT_EQ(base_->calls().back().ecx, kBlock);
    EXPECT_EQ(ld32(kBlock), k.vtable);
    EXPECT_EQ(handler_during_, guest_addr::WorldEntities3Create_Unwind);
    // The chain head must be back at its earlier value, which shows that the frame was unlinked.
    EXPECT_EQ(ld32(c.g_fs_base), fs_before);
    // The size serves as the mark of the scatter group: only its two rows are 1060 bytes, and only
    // the point group's are 1032.
    if (k.size == 1060) {
      EXPECT_EQ(ld32(kBlock + 1020), 0u);
      EXPECT_EQ(ldf32(kBlock + 1036), 0.5f);
      EXPECT_EQ(ld32(kBlock + 1044), 0u);
      EXPECT_EQ(ld32(kBlock + 1040), 0xCDCDCDCDu);  // flags are the set-up's
    }
    if (k.size == 1032) {
      EXPECT_EQ(floats_at(kBlock + 1020, 3), (std::vector<float>{0, 0, 0}));
    }
  }
}

TEST_F(EntityClassesTest, CreatorsAnswerZeroWithoutABlock) {
  block_ = 0;
  for (GuestFn fn : {ScatterCloneGroup_Create, PointCloneGroup_Create, Leaper_Create, PolygonAreaHost_Create,
                     PolygonAreaNode_Create, Class05RateNode_New}) {
    clear_calls();
    // A nonzero EAX beforehand means that the expected 0 has to come from the call. The log
    // holding only the allocation shows that no constructor ran on address 0.
    c.g_eax = 0x1234;
    EXPECT_EQ(call_std(fn), 0);
    EXPECT_EQ(c.g_eax, 0u);
    EXPECT_EQ(call_log(), (std::vector<std::string>{"Alloc"}));
  }
}

TEST_F(EntityClassesTest, NodeCreatorClearsBoundsAndOutline) {
  auto& ctor = fake(guest_addr::DefaultNode_ctor, "EmitterCtor").does([](GuestContext& g, const FakeCall& k) {
    g.g_eax = k.ecx;
  });
  // 61 words from 636 end at 880, the size of the node, so everything from the outline pointer to
  // the end starts as ones.
  guest_fill32(kBlock + 636, 0xFFFFFFFFu, 61);
  EXPECT_EQ(call_std(PolygonAreaNode_Create), 0);
  EXPECT_EQ(c.g_eax, kBlock);
  EXPECT_EQ(alloc_->calls().back().args[0], 880u);
  EXPECT_EQ(ctor.calls().back().ecx, kBlock);
  EXPECT_EQ(ld32(kBlock), guest_data::PolygonAreaNode_vtable);
  EXPECT_EQ(ld32(kBlock + 636), 0u);
  EXPECT_EQ(floats_at(kBlock + 860, 4), (std::vector<float>{0, 0, 0, 0}));
  // The words just before and just after the four bounds, 860 to 875, must keep their fill. This
  // catches a clear that starts too early or runs a word too long.
  EXPECT_EQ(ld32(kBlock + 856), 0xFFFFFFFFu);
  EXPECT_EQ(ld32(kBlock + 876), 0xFFFFFFFFu);
}

TEST_F(EntityClassesTest, RateNodeAllocatorUsesItsOwnFrame) {
  auto& ctor = fake(guest_addr::EffectHostNode_ctor, "RateCtor");
  EXPECT_EQ(call_std(Class05RateNode_New), 0);
  EXPECT_EQ(c.g_eax, kBlock);
  EXPECT_EQ(alloc_->calls().back().args[0], 272u);
  EXPECT_EQ(ctor.calls().back().ecx, kBlock);
  // The handler differs from the one the other creators install, so sharing their frame would fail
  // here.
  EXPECT_EQ(handler_during_, guest_addr::Class05RateNodeNew_Unwind);
}

// The two clone groups free their arrays from the count word and delete their reference.
TEST_F(EntityClassesTest, CloneGroupDestructorsReleaseArrayAndReference) {
  struct Case {
    GuestFn fn;
    uint32_t vtable, array_field, stride;
  };
  // Both groups keep the reference at 1020, and differ in the array's offset and in the element
  // size.
  for (const Case& k : {Case{ScatterCloneGroup_Destruct, guest_data::ScatterCloneGroup_vtable, 1044, 28},
                        Case{PointCloneGroup_Destruct, guest_data::PointCloneGroup_vtable, 1024, 36}}) {
    clear_calls();
    // The fake has to pop its four arguments, 16 bytes, because the callee and not the caller
    // cleans the stack here.
    auto& destroy = fake(guest_addr::Crt_ArrayDestruct, "ArrayDestruct").pops(16);
    auto& owned = fake(kOwnedDelete, "OwnedDelete").pops(4);
    auto& base = fake(guest_addr::GameObject_Destruct, "GameObjectDtor");
    put_vtable(kOwnedVtable, {kOwnedDelete});
    st32(0x540000, kOwnedVtable);
    // Five elements, with the count in the word before the first one. The destructor must pass 5
    // on and free from this word's address.
    st32(0x530000 - 4, 5);
    // The vtable word is wiped so that the check at the end proves the destructor stored it.
    st32(kBlock, 0);
    st32(kBlock + k.array_field, 0x530000);
    st32(kBlock + 1020, 0x540000);
    EXPECT_EQ(call_this(k.fn, kBlock), 0);
    EXPECT_EQ(call_log(), (std::vector<std::string>{"ArrayDestruct", "Free", "OwnedDelete", "GameObjectDtor"}));
    EXPECT_EQ(destroy.calls().back().args[0], 0x530000u);
    EXPECT_EQ(destroy.calls().back().args[1], k.stride);
    EXPECT_EQ(destroy.calls().back().args[2], 5u);
    EXPECT_EQ(destroy.calls().back().args[3], guest_addr::CloneElement_Destruct);
    EXPECT_EQ(free_->calls().back().args[0], 0x530000u - 4);
    EXPECT_EQ(owned.calls().back().ecx, 0x540000u);
    EXPECT_EQ(owned.calls().back().args[0], 1u);
    EXPECT_EQ(base.calls().back().ecx, kBlock);
    EXPECT_EQ(ld32(kBlock + k.array_field), 0u);
    EXPECT_EQ(ld32(kBlock + 1020), 0u);
    EXPECT_EQ(ld32(kBlock), k.vtable);
    // A group whose set-up never built anything.
    clear_calls();
    // Uses the block just destroyed: both fields are now 0, so only the base destructor may be
    // called.
    EXPECT_EQ(call_this(k.fn, kBlock), 0);
    EXPECT_EQ(call_log(), (std::vector<std::string>{"GameObjectDtor"}));
  }
}

TEST_F(EntityClassesTest, HostDestructorUnregistersItsNode) {
  constexpr uint32_t kOwner = 0x560000, kScene = 0x570000, kMap = 0x580000, kMapVtable = 0x581000;
  st32(guest_data::CameraOwnerPtr, kOwner);
  st32(kBlock + 4, kScene);
  st32(kScene + 316, 0x590004);  // the first item's list node
  auto& ensure = fake(guest_addr::Object_EnsureSub212, "Ensure").returns(kMap);
  auto& get = fake(guest_addr::KeyValueArray_Get, "Get").pops(4).returns(0x5A0000);
  auto& set = fake(guest_addr::KeyValueArray_Set, "Set").pops(8);
  auto& drop = fake(0x1100, "Drop").pops(4);
  fake(guest_addr::GameObject_Destruct, "GameObjectDtor");
  // Only slot 2 is filled, so the drop must go through that slot to reach the fake.
  put_vtable(kMapVtable, {0, 0, 0x1100});
  st32(kMap, kMapVtable);
  EXPECT_EQ(call_this(PolygonAreaHost_Destruct, kBlock), 0);
  // The lookup has to come before the drop, which takes its result, and the base destructor comes
  // last.
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Ensure", "Get", "Drop", "Set", "GameObjectDtor"}));
  EXPECT_EQ(ensure.calls().back().ecx, kOwner);
  EXPECT_EQ(get.calls().back().args[0], 0x590000u);
  EXPECT_EQ(drop.calls().back().ecx, kMap);
  EXPECT_EQ(drop.calls().back().args[0], 0x5A0000u);
  // The entry set to 0 is under the fixed descriptor key, not under the node address used for the
  // lookup.
  EXPECT_EQ(set.calls().back().args[0], 0x1700000Du);
  EXPECT_EQ(set.calls().back().args[1], 0u);
  EXPECT_EQ(ld32(kBlock), guest_data::PolygonAreaHost_vtable);
  // An empty attachment list gives the key 0; no map leaves the map alone.
  clear_calls();
  // Guards the null test on the head: subtracting the list node's offset from 0 would give
  // 0xFFFFFFFC instead of 0.
  st32(kScene + 316, 0);
  call_this(PolygonAreaHost_Destruct, kBlock);
  EXPECT_EQ(get.calls().back().args[0], 0u);
  clear_calls();
  // With no map, neither the lookup, the drop nor the clearing may happen, but the base part is
  // still destroyed.
  ensure.returns(0);
  call_this(PolygonAreaHost_Destruct, kBlock);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Ensure", "GameObjectDtor"}));
}

TEST_F(EntityClassesTest, NodeDestructorFreesOutline) {
  auto& base = fake(guest_addr::DefaultNode_dtor, "EmitterDtor");
  st32(kBlock + 636, 0x5B0000);
  EXPECT_EQ(call_this(PolygonAreaNode_Destruct, kBlock), 0);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Free", "EmitterDtor"}));
  EXPECT_EQ(free_->calls().back().args[0], 0x5B0000u);
  EXPECT_EQ(ld32(kBlock + 636), 0u);
  EXPECT_EQ(ld32(kBlock), guest_data::PolygonAreaNode_vtable);
  EXPECT_EQ(base.calls().back().ecx, kBlock);
  // The outline field was cleared by the first run, so a second run must not free it again.
  clear_calls();
  call_this(PolygonAreaNode_Destruct, kBlock);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"EmitterDtor"}));
}

TEST_F(EntityClassesTest, DeletingDestructorsFreeOnBitZero) {
  fake(guest_addr::GameObject_Destruct, "GameObjectDtor");
  fake(guest_addr::DefaultNode_dtor, "EmitterDtor");
  // Answering no map keeps the host destructor away from the map calls, which have no fakes in
  // this test.
  fake(guest_addr::Object_EnsureSub212, "Ensure").returns(0);
  auto& model = fake(guest_addr::ScaledModelItem_ForwardTo1F8D80, "ModelDtor");
  const struct {
    GuestFn fn;
    uint32_t vtable;  // the class's own, stored first
  } classes[] = {{ScatterCloneGroup_DeletingDestructor, guest_data::ScatterCloneGroup_vtable},
                 {PointCloneGroup_DeletingDestructor, guest_data::PointCloneGroup_vtable},
                 {PolygonAreaHost_DeletingDestructor, guest_data::PolygonAreaHost_vtable},
                 {PolygonAreaNode_DeletingDestructor, guest_data::PolygonAreaNode_vtable}};
  for (const auto& k : classes) {
    expect_deleting_dtor(
        k.fn, guest_addr::MemFree,
        [] {
          // 300 words cover 1200 bytes, more than the largest class at 1060. Every owned pointer
          // is therefore 0 and the destructors release nothing but the object itself.
          guest_fill32(kBlock, 0, 300);
          return kBlock;
        },
        [&](uint32_t self, uint32_t) { EXPECT_EQ(ld32(self), k.vtable); });
  }
  // This class stores no vtable of its own, so the check is that the model item's destructor
  // received the object.
  expect_deleting_dtor(CloneListItem_DeletingDestructor, guest_addr::MemFree, kBlock,
                       [&](uint32_t self, uint32_t) {
                         ASSERT_FALSE(model.calls().empty());
                         EXPECT_EQ(model.calls().back().ecx, self);
                       });
}

TEST_F(EntityClassesTest, DescriptorGetters) {
  struct Case {
    GuestFn fn;
    uint32_t desc;
  };
  for (const Case& k : {Case{ScatterCloneGroup_GetDescriptor, guest_data::ScatterCloneGroup_TypeDescriptor},
                        Case{PointCloneGroup_GetDescriptor, guest_data::PointCloneGroup_TypeDescriptor},
                        Case{Leaper_GetDescriptor, guest_data::Leaper_TypeDescriptor},
                        Case{PolygonAreaHost_GetDescriptor, guest_data::PolygonAreaHost_TypeDescriptor},
                        Case{PolygonAreaNode_GetDescriptor, guest_data::PolygonAreaNode_TypeDescriptor}}) {
    EXPECT_EQ(call_this(k.fn, kBlock), 0);
    EXPECT_EQ(c.g_eax, k.desc);
  }
  // The five records lie 16 bytes apart.
  EXPECT_EQ(guest_data::PolygonAreaNode_TypeDescriptor - guest_data::ScatterCloneGroup_TypeDescriptor, 64u);
}

TEST_F(EntityClassesTest, ElementDestructorDeletesItsItem) {
  auto& owned = fake(kOwnedDelete, "OwnedDelete").pops(4);
  put_vtable(kOwnedVtable, {kOwnedDelete});
  st32(0x540000, kOwnedVtable);
  st32(kBlock, 0x540000);
  EXPECT_EQ(call_this(CloneElement_Destruct, kBlock), 0);
  EXPECT_EQ(owned.calls().back().ecx, 0x540000u);
  EXPECT_EQ(owned.calls().back().args[0], 1u);
  EXPECT_EQ(ld32(kBlock), 0u);
  clear_calls();
  // The item field is now 0, so a second destruction makes no call at all.
  call_this(CloneElement_Destruct, kBlock);
  EXPECT_TRUE(call_log().empty());
}

TEST_F(EntityClassesTest, TypeRecordAndId) {
  auto& find = fake(guest_addr::SortedKeyTable_Find, "KeyFind").returns(0x600);
  auto& record = fake(guest_addr::ResourceNode_FindTypeRecord, "NodeFind").returns(0x700);
  constexpr uint32_t kOut = 0x5C0000, kNode = 0x5D0000;
  struct Case {
    uint32_t id, key, out, result;
    const char* callee;
  };
  // The rows cover ID 0 despite a key, each accepted class, an ID with its high bit set, and a
  // class that is not reported. The last two show that the choice of lookup depends on the key and
  // not on the class.
  for (const Case& k : {Case{0, 0x99, 0, 0x700, "NodeFind"}, Case{0x04000010, 0x99, 0x04000010, 0x600, "KeyFind"},
                        Case{0x02000003, 0, 0x02000003, 0x700, "NodeFind"},
                        Case{0x83000001, 0x99, 0x83000001, 0x600, "KeyFind"},
                        Case{0x05000001, 0x99, 0, 0x600, "KeyFind"}, Case{0x05000001, 0, 0, 0x700, "NodeFind"}}) {
    clear_calls();
    // A stale value in the output makes the rows that expect 0 prove that it was written.
    st32(kOut, 0xEEEE);
    // The key lies at 40 and the ID right after it at 44.
    put_words(kNode + 40, {k.key, k.id});
    EXPECT_EQ(call_std(ResourceNode_GetTypeRecordAndId, kOut, kNode), 0);
    EXPECT_EQ(ld32(kOut), k.out);
    EXPECT_EQ(c.g_eax, k.result);
    EXPECT_EQ(call_log(), (std::vector<std::string>{k.callee}));
    // Calls are cleared for each row, so the argument is checked only when this row took the keyed
    // lookup.
    if (find.count() != 0) {
      EXPECT_EQ(find.calls().back().args[0], 0x99u);
    }
    if (record.count() != 0) {
      EXPECT_EQ(record.calls().back().ecx, kNode);
    }
  }
  clear_calls();
  st32(kOut, 0xEEEE);
  // A null node must clear the output, answer 0 and reach neither lookup.
  EXPECT_EQ(call_std(ResourceNode_GetTypeRecordAndId, kOut, 0u), 0);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(ld32(kOut), 0u);
  EXPECT_TRUE(call_log().empty());
}

}  // namespace entity_classes_test
