/*
 * Runs the scene object's guest functions on objects laid out at fixed guest addresses and checks
 * memory, return values, popped stack bytes and the log of faked calls. The fixture supplies a
 * registry of eight groups, a vtable of recording fakes and working list routines, so attachment
 * order is visible in guest memory while group changes are read from a call record. The tests
 * follow an object's life: construction, group mask, attachments, links, broadcasts and
 * destruction. Call logs build up within a test, so tests clear them before the step they measure.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/engine/core/fake_title_heap.h"
#include "title/engine/scene_base/scene_node.h"
#include "title/engine/scene_base/scene_object.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_scene_base.h"

namespace scene_object_test {

// Group heads are 8 bytes apart, so the head of group 2 is 0x561010. These areas and the objects
// must not overlap, since the tests write to them directly.
constexpr uint32_t kRegistry = 0x560000;
constexpr uint32_t kGroupHeads = 0x561000;
constexpr uint32_t kObject = 0x500000;
constexpr uint32_t kItemVtable = 0x5F0000;   // 23 slots, each a fake of its own
constexpr uint32_t kItemSlots = 0x4C0100;    // slot n at kItemSlots + 0x10 n (outside the image)
constexpr uint32_t kLinkA = 0x570000;
constexpr uint32_t kLinkB = 0x570100;

// Shared setup for the tests. A test may replace the behaviour of a fake after SetUp, and several
// do so to imitate a callee that unlinks itself or an allocation that fails.
class SceneObjectTest : public FakeTitleHeapTest {
 protected:
  void SetUp() override {
    FakeTitleHeapTest::SetUp();
    put_floats(guest_data::FloatOne, {1.0f});
    st32(guest_data::ActiveAssetManager, kRegistry);
    st32(kRegistry + GroupRegistry::kHeads, kGroupHeads);
    // Eight groups are three more than the five nodes held inside the object, so by default the
    // constructor has to allocate an array. Tests that want no array lower this to 5.
    st8(kRegistry + GroupRegistry::kCount, 8);
    // Slot 10, for example, is the word at kItemVtable + 40 and leads to the fake at 0x4C01A0.
    // Separate targets let a test tell from the log which slot was entered.
    for (uint32_t n = 0; n < 23; ++n) {
      st32(kItemVtable + 4 * n, kItemSlots + 0x10 * n);
      slot_[n] = &fake(kItemSlots + 0x10 * n, "slot " + std::to_string(n));
    }
    // Each count is the bytes of arguments the slot removes from the guest stack: 4 for one
    // argument, 8 for two. A wrong count would unbalance the stack of the function that calls the
    // slot.
    slot_[0]->pops(4);
    slot_[1]->pops(4);
    slot_[3]->pops(4);
    slot_[10]->pops(4);
    slot_[17]->pops(4);
    slot_[19]->pops(8);
    slot_[22]->pops(8);
    // The list routines as their own library does them, so attach order can be seen.
    fake(guest_addr::List_Append, "List_Append")
        .pops(4)
        .does([](GuestContext& g, const FakeCall& k) {
          // A list is {head, tail} and a node is {previous, next}. The old tail is read before
          // anything is written, because it becomes the new node's previous link.
          uint32_t list = g.g_ecx, node = k.args[0], tail = ld32(list + 4);
          st32(node + 4, 0);
          st32(node + 0, tail);
          if (tail != 0) st32(tail + 4, node);
          if (ld32(list) == 0) st32(list, node);
          st32(list + 4, node);
          g.g_eax = node;
        });
    fake(guest_addr::List_Remove, "List_Remove")
        .pops(4)
        .does([this](GuestContext& g, const FakeCall& k) {
          // Recorded before unlinking, with 0 as the item, so the entry has the same four fields
          // as a push and both kinds can be compared in one sequence.
          group_calls_.push_back({0, g.g_ecx, k.args[0], 0});
          uint32_t list = g.g_ecx, node = k.args[0];
          uint32_t prev = ld32(node), next = ld32(node + 4);
          if (ld32(list) == node) st32(list, next);
          if (ld32(list + 4) == node) st32(list + 4, prev);
          if (prev != 0) st32(prev + 4, next);
          if (next != 0) st32(next, prev);
          // The node's links are cleared last, after its neighbours have been joined. From here
          // on, reading next through the removed node gives the end of the list.
          st32(node, 0);
          st32(node + 4, 0);
          g.g_eax = node;
        });
    fake(guest_addr::List_PushFrontItem, "List_PushFrontItem")
        .pops(8)
        .does([this](GuestContext& g, const FakeCall& k) {
          // Records the push without linking anything, so group heads stay as they were and a
          // later List_Remove of such a node finds zero links on both sides.
          group_calls_.push_back({1, g.g_ecx, k.args[0], k.args[1]});
        });
  }
  // Attachment i of the test at 0x510000 + 0x100 i, an object of kItemVtable.
  static uint32_t item(int i) { return 0x510000 + 0x100 * static_cast<uint32_t>(i); }
  // Works on kObject alone; a test with a heap-built object has to call SceneObject_Attach itself.
  // The 4 is the popped argument.
  void attach(int i, uint32_t key = 0) {
    put_object(item(i), kItemVtable);
    st32(item(i) + SceneNode::kKey, key);
    EXPECT_EQ(call_this(SceneObject_Attach, kObject, item(i)), 4);
  }
  // Reads the list straight from guest memory, head to tail. Links point at the node 4 bytes into
  // an item, so link 0x510104 stands for item(1) at 0x510100.
  std::vector<uint32_t> attached() const {
    std::vector<uint32_t> items;
    for (uint32_t link = ld32(kObject + SceneObject::kAttachHead); link != 0; link = ld32(link + 4)) {
      items.push_back(link - 4);
    }
    return items;
  }
  FakeGuestFunction* slot_[23] = {};
  // List_PushFrontItem (1) and List_Remove (0) calls: {which, list, node, item}.
  std::vector<std::vector<uint32_t>> group_calls_;
};

TEST_F(SceneObjectTest, NewBuildsTheObjectAndItsExtraGroupNodes) {
  call_std(SceneObject_New);
  uint32_t o = c.g_eax;
  ASSERT_NE(o, 0u);
  EXPECT_EQ(heap_.size(o), 352u);
  EXPECT_EQ(ld32(o), guest_data::SceneObject_vtable);
  EXPECT_EQ(ld16(o + TreeNode::kFlags), 11u);
  EXPECT_EQ(ld8(o + SceneNode::kTransformFlags), 0x13u);
  EXPECT_EQ(ld32(o + SceneNode::kId36), 0xFFFFFFFFu) << "the SceneNode part was built first";
  for (uint32_t off : {248u, 316u, 320u, 324u, 328u, 332u, 336u}) {
    EXPECT_EQ(ld32(o + off), 0u) << "+" << off;
  }
  EXPECT_EQ(ld16(o + 340), 0xFFFFu);
  EXPECT_EQ(ld16(o + 344), 0u);
  // The last two bytes keep the fill of the fresh block, so a constructor that cleared the whole
  // object would fail here.
  EXPECT_EQ(ld16(o + 346), 0x5151u) << "not written";
  // The inline nodes lie at +252, +264, +276, +288 and +300. Their first two words are empty links
  // and the third points at the node itself.
  for (uint32_t d = 0; d < 5; ++d) {
    uint32_t node = o + 252 + 12 * d;
    EXPECT_EQ(ld32(node), 0u);
    EXPECT_EQ(ld32(node + 4), 0u);
    EXPECT_EQ(ld32(node + 8), node) << d;
  }
  uint32_t nodes = ld32(o + SceneObject::kGroupNodeArray);
  ASSERT_NE(nodes, 0u);
  // Three nodes of 12 bytes: (8 - 5) * 12 = 36.
  EXPECT_EQ(heap_.size(nodes), 36u) << "groups 5, 6 and 7";
  for (uint32_t i = 0; i < 3; ++i) {
    EXPECT_EQ(ld32(nodes + 12 * i), 0u);
    EXPECT_EQ(ld32(nodes + 12 * i + 4), 0u);
    EXPECT_EQ(ld32(nodes + 12 * i + 8), nodes + 12 * i);
  }
  // Call 0 is the object's own block and call 1 the node array; the return address shows that the
  // array is requested from inside the constructor.
  EXPECT_EQ(alloc_->call(1).ret, guest_addr::SceneObject_ctor + 2);
  // Argument 1 asks for the memory to be freed as well, and the zero live count shows that both
  // the array and the object went.
  call_this(SceneObject_DeletingDtor, o, 1u);
  EXPECT_EQ(heap_.live_count(), 0);
}

TEST_F(SceneObjectTest, FiveGroupsNeedNoArray) {
  st8(kRegistry + GroupRegistry::kCount, 5);
  // A stale value is planted first, so the zero read below must have been written by the
  // constructor.
  put_words(kObject + SceneObject::kGroupNodeArray, {0x1234});
  EXPECT_EQ(call_this(SceneObject_ctor, kObject), 0);
  EXPECT_EQ(c.g_eax, kObject);
  EXPECT_EQ(ld32(kObject + SceneObject::kGroupNodeArray), 0u);
  EXPECT_EQ(alloc_->count(), 0u);
}

// The title writes the extra group nodes without testing the allocation; they are left unwritten
// when there is no block instead of being written from guest address 0 on.
TEST_F(SceneObjectTest, FailedGroupNodeAllocationWritesNoNodes) {
  alloc_->does([](GuestContext& g, const FakeCall&) { g.g_eax = 0; });
  // With a null block, the first node would fall on addresses 0 to 11. Words 0 and 8 are checked
  // below, covering a link and the self pointer.
  put_words(0, {0xEEEEEEEEu, 0xEEEEEEEEu, 0xEEEEEEEEu, 0xEEEEEEEEu});
  for (uint8_t count : {8, 4}) {  // 4: fewer than the five inline groups, the count wraps
    st8(kRegistry + GroupRegistry::kCount, count);
    call_this(SceneObject_ctor, kObject);
    EXPECT_EQ(ld32(kObject + SceneObject::kGroupNodeArray), 0u);
    EXPECT_EQ(ld32(0), 0xEEEEEEEEu);
    EXPECT_EQ(ld32(8), 0xEEEEEEEEu);
  }
  EXPECT_EQ(alloc_->call(0).args[0], 36u);
}

// The object is never constructed here, so the three answers cannot depend on its contents.
TEST_F(SceneObjectTest, ClassQueries) {
  call_this(SceneObject_GetClass, kObject);
  EXPECT_EQ(c.g_eax, guest_data::SceneObject_ClassDescriptor);
  call_this(SceneObject_GetTypeRecord, kObject);
  EXPECT_EQ(c.g_eax, guest_data::SceneObject_TypeRecord);
  call_this(SceneObject_GetSize, kObject);
  EXPECT_EQ(c.g_eax, 352u);
}

TEST_F(SceneObjectTest, SetGroupMaskLinksAndUnlinksTheChangedGroupsLowestFirst) {
  call_this(SceneObject_ctor, kObject);
  // Groups 5 and up use this array at 12 * (group - 5), which puts group 7 at nodes + 24. Lower
  // groups use the inline nodes from +252.
  uint32_t nodes = ld32(kObject + SceneObject::kGroupNodeArray);
  auto head = [](uint32_t d) { return kGroupHeads + 8 * d; };
  struct Case {
    uint32_t from, to;
    std::vector<std::vector<uint32_t>> calls;
  };
  // From 0x21 to 0x24, bits 0 and 2 differ, so group 0 is removed and group 2 added, while bit 5
  // is in both and causes no call. From 0x80 to 0x10, the push for group 4 precedes the removal
  // for group 7: order follows the bit number, not removals first.
  for (const Case& k : std::vector<Case>{
           {0x21, 0x24, {{0, head(0), kObject + 252, 0}, {1, head(2), kObject + 276, kObject}}},
           {0x00, 0xA0, {{1, head(5), nodes, kObject}, {1, head(7), nodes + 24, kObject}}},
           {0x80, 0x10, {{1, head(4), kObject + 300, kObject}, {0, head(7), nodes + 24, 0}}}}) {
    st32(kObject + SceneObject::kGroupMask, k.from);
    group_calls_.clear();
    EXPECT_EQ(call_this(SceneObject_SetGroupMask, kObject, kRegistry, k.to), 8);
    EXPECT_EQ(c.g_eax, k.to);
    EXPECT_EQ(ld32(kObject + SceneObject::kGroupMask), k.to);
    EXPECT_EQ(group_calls_, k.calls) << k.from << " to " << k.to;
  }
}

TEST_F(SceneObjectTest, SetGroupMaskWithTheStoredMaskChangesNothing) {
  st32(kObject + SceneObject::kGroupMask, 0x21);
  // A marker in EAX shows that the early exit leaves the register alone, unlike a real change,
  // which returns the new mask.
  c.g_eax = 0x5555;
  EXPECT_EQ(call_this(SceneObject_SetGroupMask, kObject, kRegistry, 0x21u), 8);
  EXPECT_EQ(c.g_eax, 0x5555u);
  EXPECT_TRUE(group_calls_.empty());
  EXPECT_EQ(ld32(kObject + SceneObject::kGroupMask), 0x21u);
}

TEST_F(SceneObjectTest, AttachAppendsInOrderAndFindReturnsTheFirstWithTheKey) {
  st8(item(0) + SceneNode::kWorldValid, 1);
  attach(0, 7);
  attach(1, 9);
  attach(2, 9);
  EXPECT_EQ(attached(), (std::vector<uint32_t>{item(0), item(1), item(2)}));
  EXPECT_EQ(ld32(item(0) + TreeNode::kOwner), kObject);
  EXPECT_EQ(ld8(item(0) + SceneNode::kWorldValid), 0u);
  // The append is a tail jump: it returns straight to the caller.
  auto& append = fake(guest_addr::List_Append, "List_Append").pops(4).returns(item(3) + 4);
  attach(3);
  // This replacement fake does not link, so item(3) stays out of the list and the key searches
  // below see three items.
  ASSERT_EQ(append.count(), 1u);
  EXPECT_EQ(append.call(0).ret, kTestReturn);
  EXPECT_EQ(append.call(0).ecx, kObject + 316);
  EXPECT_EQ(append.call(0).args[0], item(3) + 4);
  struct Case {
    uint32_t key, found;
  };
  // Key 9 belongs to both item(1) and item(2), and the earlier one wins. Key 8 belongs to none and
  // gives 0.
  for (const Case& k : std::vector<Case>{{7, item(0)}, {9, item(1)}, {8, 0}}) {
    EXPECT_EQ(call_this(SceneObject_FindAttachmentByKey, kObject, k.key), 4);
    EXPECT_EQ(c.g_eax, k.found) << k.key;
  }
}

TEST_F(SceneObjectTest, AttachOfNoItemAnswersZero) {
  c.g_eax = 0x5555;
  EXPECT_EQ(call_this(SceneObject_Attach, kObject, 0u), 4);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_TRUE(call_log().empty());
}

TEST_F(SceneObjectTest, DetachKeepsTheOwnerAndDestroyDeletesAfterUnlinking) {
  attach(0);
  attach(1);
  attach(2);
  clear_calls();
  EXPECT_EQ(call_this(SceneObject_Detach, kObject, item(1)), 4);
  EXPECT_EQ(attached(), (std::vector<uint32_t>{item(0), item(2)}));
  // The owner survives detaching, so a non-zero owner does not prove that a node is still in the
  // owner's list.
  EXPECT_EQ(ld32(item(1) + TreeNode::kOwner), kObject);
  EXPECT_EQ(call_this(SceneObject_Detach, kObject, 0u), 4);
  EXPECT_EQ(call_this(SceneObject_DestroyAttachment, kObject, 0u), 4);
  // The single entry comes from detaching item(1); the two calls with 0 popped their argument and
  // reached no list routine.
  EXPECT_EQ(call_log(), std::vector<std::string>{"List_Remove"});
  EXPECT_EQ(call_this(SceneObject_DestroyAttachment, kObject, item(0)), 4);
  EXPECT_EQ(attached(), std::vector<uint32_t>{item(2)});
  EXPECT_EQ(call_log(), (std::vector<std::string>{"List_Remove", "List_Remove", "slot 0"}));
  EXPECT_EQ(slot_[0]->call(0).ecx, item(0));
  EXPECT_EQ(slot_[0]->call(0).args[0], 1u);
}

TEST_F(SceneObjectTest, LinksPointBack) {
  struct Case {
    GuestFn fn;
    uint32_t field;
  };
  for (const Case& k : std::vector<Case>{{SceneObject_SetLink324, 324}, {SceneObject_SetLink328, 328}}) {
    // Both setters are tried with the same link object, so its back pointer is reset; otherwise
    // the second case could pass on what the first one wrote.
    st32(kLinkA + 4, 0);
    EXPECT_EQ(call_this(k.fn, kObject, kLinkA), 4);
    EXPECT_EQ(c.g_eax, kLinkA);
    EXPECT_EQ(ld32(kObject + k.field), kLinkA);
    EXPECT_EQ(ld32(kLinkA + 4), kObject);
    EXPECT_EQ(call_this(k.fn, kObject, 0u), 4);
    EXPECT_EQ(c.g_eax, 0u);
    EXPECT_EQ(ld32(kObject + k.field), 0u);
  }
}

TEST_F(SceneObjectTest, ForwardToLink328EntersSlot0OfTheLinkUnlessHeldBack) {
  EXPECT_EQ(call_this(SceneObject_ForwardToLink328, kObject), 0);
  EXPECT_TRUE(call_log().empty()) << "no link";
  put_object(kLinkB, kItemVtable);
  st32(kObject + SceneObject::kLinkB, kLinkB);
  // 0xDF has every bit set but 0x20, and the call still goes through. Further down, 0x20 alone
  // stops it, so that bit by itself decides.
  st8(kLinkB + 8, 0xDF);
  EXPECT_EQ(call_this(SceneObject_ForwardToLink328, kObject), 4) << "slot 0 pops its argument";
  ASSERT_EQ(slot_[0]->count(), 1u);
  EXPECT_EQ(slot_[0]->call(0).ecx, kLinkB);
  // Returning straight to the test means the slot is entered by a jump. That is why 4 bytes are
  // popped here but 0 when there is no link or the call is held back.
  EXPECT_EQ(slot_[0]->call(0).ret, kTestReturn);
  st8(kLinkB + 8, 0x20);
  EXPECT_EQ(call_this(SceneObject_ForwardToLink328, kObject), 0);
  EXPECT_EQ(slot_[0]->count(), 1u);
}

TEST_F(SceneObjectTest, BroadcastsReachEveryAttachmentWithTheirArguments) {
  struct Case {
    GuestFn fn;
    uint32_t slot;
    int pops;
    std::vector<uint32_t> args;  // what each attachment's slot receives
  };
  for (const Case& k : std::vector<Case>{{SceneObject_BroadcastSlot10, 10, 4, {0xA}},
                                         {SceneObject_BroadcastSlot17, 17, 8, {0xB}},
                                         {SceneObject_BroadcastSlot19, 19, 8, {0xA, 0xB}},
                                         {SceneObject_BroadcastSlot22, 22, 8, {0xA, 0xB}}}) {
    // Items of the previous case are still linked. Both ends must be cleared, since an append
    // after a stale tail would write into an old item.
    st32(kObject + SceneObject::kAttachHead, 0);
    st32(kObject + SceneObject::kAttachTail, 0);
    EXPECT_EQ(k.pops == 4 ? call_this(k.fn, kObject, 0xAu) : call_this(k.fn, kObject, 0xAu, 0xBu),
              k.pops);
    EXPECT_EQ(slot_[k.slot]->count(), 0u) << "empty list";
    attach(0);
    attach(1);
    slot_[k.slot]->clear();
    EXPECT_EQ(k.pops == 4 ? call_this(k.fn, kObject, 0xAu) : call_this(k.fn, kObject, 0xAu, 0xBu),
              k.pops);
    ASSERT_EQ(slot_[k.slot]->count(), 2u) << k.slot;
    for (int i = 0; i < 2; ++i) {
      EXPECT_EQ(slot_[k.slot]->call(i).ecx, item(i));
      for (size_t a = 0; a < k.args.size(); ++a) {
        EXPECT_EQ(slot_[k.slot]->call(i).args[a], k.args[a]) << k.slot;
      }
    }
  }
}

TEST_F(SceneObjectTest, BroadcastEndsWhenTheCalleeUnlinksItself) {
  attach(0);
  attach(1);
  // The broadcast reads the next link after the slot returns. Once item(0) has zeroed its own, the
  // walk ends and item(1) is not called.
  slot_[10]->does([](GuestContext& g, const FakeCall&) { st32(g.g_ecx + TreeNode::kNext, 0); });
  call_this(SceneObject_BroadcastSlot10, kObject, 1u);
  EXPECT_EQ(slot_[10]->count(), 1u);
}

TEST_F(SceneObjectTest, DestructorReleasesLinksAttachmentsAndGroupNodesInOrder) {
  call_std(SceneObject_New);
  uint32_t o = c.g_eax;
  // Both links share the attachments' vtable, so the slot number in the log tells how each was
  // released: A through slot 1, B through slot 3.
  put_object(kLinkA, kItemVtable);
  put_object(kLinkB, kItemVtable);
  st32(o + SceneObject::kLinkA, kLinkA);
  st32(o + SceneObject::kLinkB, kLinkB);
  for (int i = 0; i < 2; ++i) {
    put_object(item(i), kItemVtable);
    EXPECT_EQ(call_this(SceneObject_Attach, o, item(i)), 4);
  }
  // Each attachment unlinks itself as its destructor does.
  slot_[0]->does([](GuestContext& g, const FakeCall&) { st32(g.g_ecx + TreeNode::kNext, 0); });
  // Read now because the object's block is gone by the time the freed address is compared.
  uint32_t nodes = ld32(o + SceneObject::kGroupNodeArray);
  clear_calls();
  EXPECT_EQ(call_this(SceneObject_DeletingDtor, o, 1u), 4);
  EXPECT_EQ(c.g_eax, o);
  // Both attachments are deleted although the first zeroes its next link, so the destructor must
  // fetch that link before the call, unlike a broadcast. No List_Remove is logged. The array is
  // freed before the object that points to it.
  EXPECT_EQ(call_log(), (std::vector<std::string>{"slot 1", "slot 3", "slot 0", "slot 0",
                                                  "MemFree", "MemFree"}));
  EXPECT_EQ(slot_[1]->call(0).ecx, kLinkA);
  EXPECT_EQ(slot_[1]->call(0).args[0], 1u);
  EXPECT_EQ(slot_[3]->call(0).ecx, kLinkB);
  EXPECT_EQ(slot_[3]->call(0).args[0], 1u);
  EXPECT_EQ(slot_[0]->call(0).ecx, item(0));
  EXPECT_EQ(slot_[0]->call(1).ecx, item(1));
  EXPECT_EQ(free_->call(0).args[0], nodes);
  EXPECT_EQ(heap_.live_count(), 0);
}

TEST_F(SceneObjectTest, DestructorWithoutLinksOrArrayCallsOnlyTheBase) {
  st8(kRegistry + GroupRegistry::kCount, 5);
  call_this(SceneObject_ctor, kObject);
  clear_calls();
  EXPECT_EQ(call_this(SceneObject_dtor, kObject), 0);
  EXPECT_TRUE(call_log().empty());
  // The base parts run after the object's own and set their vtables in turn, leaving the innermost
  // one in place.
  EXPECT_EQ(ld32(kObject), guest_data::TreeNode_vtable) << "the SceneNode and TreeNode parts ran";
}

// The list routines not there: attach and detach still remove their argument.
TEST_F(SceneObjectTest, UnresolvedListRoutinesStillRemoveTheArgument) {
  map(guest_addr::List_Append, nullptr);
  map(guest_addr::List_Remove, nullptr);
  // Even with no routine to jump to, the 4 argument bytes must go, or the caller's stack would be
  // off by one word afterwards.
  EXPECT_EQ(call_this(SceneObject_Attach, kObject, item(0)), 4);
  EXPECT_EQ(call_this(SceneObject_Detach, kObject, item(0)), 4);
}

}  // namespace scene_object_test
