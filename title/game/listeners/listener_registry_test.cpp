/*
 * Drives the registry's guest functions against objects and lists built by hand in guest memory,
 * with the engine routines they call replaced by fakes. SetUp installs the fakes and two virtual
 * tables; a test then makes objects, registers them, and links slots or groups before it sends a
 * notification. A faked handler appends each delivery it gets to a record, and the tests compare
 * that record, the lookups made and the words left in guest memory with what they expect. An
 * object must be made before it is registered, because making it clears its entry pointer.
 */
#include "title/game/listeners/listener_registry.h"

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/engine/core/fake_title_heap.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"

namespace listener_registry_test {

constexpr uint32_t kRegistry = 0x510000;     // a registry head of the test's own
constexpr uint32_t kGameDesc = 0x520000;     // a class derived from the game-object base
constexpr uint32_t kOtherDesc = 0x520010;    // a class outside it
constexpr uint32_t kGameVtable = 0x530000;
constexpr uint32_t kOtherVtable = 0x530400;
constexpr uint32_t kGameTypeFn = 0x540000;
constexpr uint32_t kOtherTypeFn = 0x540010;
constexpr uint32_t kHandlerFn = 0x540020;
constexpr uint32_t kEntries = 0x560000;      // hand-made entries, 64 bytes apart
// These two offsets into an object must agree with GameObject::kListenerEntry and
// GameObject::kGroupLink, which the registry code uses to reach the same words.
constexpr uint32_t kOffEntry = 568;
constexpr uint32_t kOffGroup = 884;

// Objects lie 0x1000 bytes apart, so object(2) is 0x702000. The last word the tests use in one,
// the group payload at 884 + 8 = 892, stays well inside that spacing.
uint32_t object(int i) { return 0x700000u + 0x1000u * static_cast<uint32_t>(i); }
uint32_t serial(int i) { return 0x9000u + static_cast<uint32_t>(i); }
uint32_t entry_at(int i) { return kEntries + 64u * static_cast<uint32_t>(i); }

// One handler call, taken down before the test's own hook runs. The stamp is 0xDEAD when the
// receiver has no entry at that moment.
struct Delivery {
  uint32_t receiver;
  uint32_t message;
  uint32_t parameter;
  uint32_t stamp;  // the receiver entry's sender word at the time of the call
};

// Holds the fakes and helpers shared by the tests. Slot links live in a host map and are seen only
// through the faked lookup, while entries, groups and objects are real guest words that the
// registry code reads and writes itself.
class ListenerRegistryTest : public FakeTitleHeapTest {
 protected:
  void SetUp() override {
    FakeTitleHeapTest::SetUp();
    st32(guest_data::GameObject_TypeDescriptor, 0);
    // A descriptor's first word leads to its base class. The game class reaches the game-object
    // base and the other class ends at 0, so the type test in NotifySlot accepts the first and
    // refuses the second.
    st32(kGameDesc, guest_data::GameObject_TypeDescriptor);
    st32(kOtherDesc, 0);
    std::vector<uint32_t> slots(40, 0);
    fake(kGameTypeFn, "GameType").returns(kGameDesc);
    fake(kOtherTypeFn, "OtherType").returns(kOtherDesc);
    handler_ = &fake(kHandlerFn, "Handler").pops(8).does([this](GuestContext& g, const FakeCall& k) {
      uint32_t entry = ld32(k.ecx + kOffEntry);
      // The stamp is read before the hook is called, since a hook may free the entry. Recording
      // first also puts an outer delivery ahead of those nested inside it.
      deliveries_.push_back({k.ecx, k.args[0], k.args[1], entry ? ld32(entry + 36) : 0xDEADu});
      if (on_delivery_) on_delivery_(g, k);
    });
    // Both tables get the same handler in slot 39, at byte 4 * 39 = 156. An object of the other
    // class could therefore be called, and when it is not, the type test is the reason.
    for (uint32_t vt : {kGameVtable, kOtherVtable}) {
      st32(vt, vt == kGameVtable ? kGameTypeFn : kOtherTypeFn);
      st32(vt + 4 * 39, kHandlerFn);
    }
    // Appends at the tail and keeps both list ends right. In an empty list the old last node is 0,
    // so the new node becomes first as well as last.
    fake(guest_addr::List_Append, "List_Append").pops(4).does([](GuestContext&, const FakeCall& k) {
      uint32_t list = k.ecx, node = k.args[0];
      uint32_t last = ld32(list + 4);
      st32(node + 4, 0);
      st32(node, last);
      if (last != 0) st32(last + 4, node);
      st32(list + 4, node);
      if (ld32(list) == 0) st32(list, node);
    });
    // Looks the slot up by (object, slot). It gives 0 for a slot with no link, and also for an
    // unloaded one when the load argument is 0. A call with load 1 marks the slot loaded, so later
    // calls with load 0 find it too.
    data_ = &fake(guest_addr::RegisteredObject_GetResourceData, "GetResourceData")
                 .pops(8)
                 .does([this](GuestContext& g, const FakeCall& k) {
                   g.g_eax = 0;
                   auto it = slots_.find({k.ecx, k.args[0]});
                   if (it == slots_.end()) return;
                   if (!it->second.second && k.args[1] == 0) return;
                   it->second.second = true;  // loaded now
                   g.g_eax = it->second.first;
                 });
    fake(guest_addr::ListNode_FirstPayload, "FirstPayload").pops(4).does(
        [](GuestContext& g, const FakeCall& k) {
          // Follows the previous links to the head, then reads the payload word at +8, which for a
          // group node is the object itself.
          uint32_t n = k.args[0];
          while (ld32(n) != 0) n = ld32(n);
          g.g_eax = ld32(n + 8);
        });
    fake(guest_addr::ListNode_NextPayload, "NextPayload").pops(4).does(
        [](GuestContext& g, const FakeCall& k) {
          uint32_t next = ld32(k.args[0] + 4);
          g.g_eax = next ? ld32(next + 8) : 0;
        });
  }

  // A game object (or another registered object) with serial ID, no entry, in no group.
  void make_object(int i, bool game = true) {
    // Making the same object again resets its entry pointer and group links, but leaves any
    // earlier entry in the registry list.
    st32(object(i), game ? kGameVtable : kOtherVtable);
    st32(object(i) + 8, serial(i));
    st32(object(i) + kOffEntry, 0);
    put_words(object(i) + kOffGroup, {0, 0, object(i)});
  }
  // Registers object i through the registry with the given slot mask; returns its entry.
  uint32_t register_object(int i, uint32_t mask = 0) {
    // Passing entry 0 makes Add allocate one. The mask has to be written afterwards because Add
    // sets it to 0 in a new entry.
    EXPECT_EQ(call_this(ListenerRegistry_Add, kRegistry, object(i), 0u), 8);
    st32(c.g_eax + 32, mask);
    return c.g_eax;
  }
  // Linking the same sender and slot again replaces both the linked object and its loaded state.
  void link_slot(int sender, uint32_t slot, int linked, bool loaded = true) {
    slots_[{object(sender), slot}] = {object(linked), loaded};
  }
  // Rewrites the members' nodes in the order given: group({1, 2, 3}) gives object 2 a previous
  // link to object 1's node and a next link to object 3's. Nodes are the chain links, not object
  // addresses, hence the added offset.
  void group(std::initializer_list<int> members) {
    std::vector<int> m(members);
    for (size_t k = 0; k < m.size(); ++k) {
      put_words(object(m[k]) + kOffGroup,
                {k == 0 ? 0u : object(m[k - 1]) + kOffGroup,
                 k + 1 == m.size() ? 0u : object(m[k + 1]) + kOffGroup, object(m[k])});
    }
  }
  std::vector<uint32_t> receivers() const {
    std::vector<uint32_t> r;
    for (const auto& d : deliveries_) r.push_back(d.receiver);
    return r;
  }
  // Lists the slot argument of each lookup in call order, including lookups that found nothing.
  std::vector<uint32_t> slots_asked() const {
    std::vector<uint32_t> s;
    for (const auto& k : data_->calls()) s.push_back(k.args[0]);
    return s;
  }

  FakeGuestFunction* handler_ = nullptr;
  FakeGuestFunction* data_ = nullptr;
  std::vector<Delivery> deliveries_;
  // Optional hook run inside a delivery, after it is recorded. Tests use it to change lists or
  // send again while a walk is in progress.
  std::function<void(GuestContext&, const FakeCall&)> on_delivery_;
  std::map<std::pair<uint32_t, uint32_t>, std::pair<uint32_t, bool>> slots_;
};

TEST_F(ListenerRegistryTest, AddAllocatesAndAppendsInOrder) {
  make_object(1);
  make_object(2);
  uint32_t e1 = register_object(1);
  uint32_t e2 = register_object(2);
  ASSERT_NE(e1, 0u);
  EXPECT_EQ(heap_.size(e1), 40u);
  EXPECT_EQ(ld32(kRegistry), e1);
  EXPECT_EQ(ld32(kRegistry + 4), e2);
  EXPECT_EQ(ld32(e2), e1);
  EXPECT_EQ(ld32(e1 + 4), e2);
  EXPECT_EQ(ld32(e2 + 8), object(2));
  EXPECT_EQ(ld32(e2 + 12), kRegistry);
  EXPECT_EQ(ld32(e2 + 16), 0xFFFFFFFFu);
  EXPECT_EQ(ld32(e2 + 20), 0xFFFFFFFFu);
  EXPECT_EQ(ld32(e2 + 24), 0u);
  EXPECT_EQ(ld32(e2 + 28), 0u);
  EXPECT_EQ(ld32(object(2) + kOffEntry), e2);
  // The return address a fake sees is the calling function's address plus the call site number, so
  // + 1 is the allocation at site(1) in Add.
  EXPECT_EQ(alloc_->call(0).ret, guest_addr::ListenerRegistry_Add + 1);
}

TEST_F(ListenerRegistryTest, AddOfAGivenEntryKeepsItsFieldsAndANullObjectLeavesNoOwner) {
  uint32_t e = entry_at(0);
  // Distinct values in every word from +8 on show which ones Add replaces: 0x11 (owner) and 0x22
  // (registry) are overwritten, the keys and later words are not.
  put_words(e, {0, 0, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88});
  make_object(1);
  EXPECT_EQ(call_this(ListenerRegistry_Add, kRegistry, object(1), e), 8);
  EXPECT_EQ(c.g_eax, e);
  EXPECT_EQ(alloc_->count(), 0u);
  EXPECT_EQ(ld32(e + 8), object(1));
  EXPECT_EQ(ld32(e + 12), kRegistry);
  EXPECT_EQ(ld32(e + 16), 0x33u);
  EXPECT_EQ(ld32(e + 36), 0x88u);
  EXPECT_EQ(call_this(ListenerRegistry_Add, kRegistry, 0u, 0u), 8);
  uint32_t orphan = c.g_eax;
  EXPECT_EQ(ld32(orphan + 8), 0u);
  EXPECT_EQ(ld32(kRegistry + 4), orphan);
}

TEST_F(ListenerRegistryTest, AddFailsWithoutMemory) {
  alloc_->returns(0);
  make_object(1);
  EXPECT_EQ(call_this(ListenerRegistry_Add, kRegistry, object(1), 0u), 8);
  EXPECT_EQ(c.g_eax, 0u);
  // Add returns before the append when the allocation gives 0, so neither the list nor the object
  // has been touched.
  EXPECT_EQ(ld32(kRegistry), 0u);
  EXPECT_EQ(ld32(object(1) + kOffEntry), 0u);
}

TEST_F(ListenerRegistryTest, NotifySlotDeliversToTheEntryOwnerAfterLoading) {
  make_object(1);
  make_object(2);
  make_object(3);
  register_object(2);
  uint32_t e3 = register_object(3);
  st32(e3 + 8, object(2));  // object 3's entry names object 2 as its owner
  link_slot(1, 5, 3, /*loaded=*/false);
  EXPECT_EQ(call_this(ListenerRegistry_NotifySlot, kRegistry, object(1), 0x16000004u, 5u), 12);
  ASSERT_EQ(deliveries_.size(), 1u);
  EXPECT_EQ(deliveries_[0].receiver, object(2));
  EXPECT_EQ(deliveries_[0].message, 0x16000004u);
  EXPECT_EQ(deliveries_[0].parameter, 0u);
  // The stamp goes into the linked object's entry, e3, even though the call goes to object 2,
  // which has an entry of its own.
  EXPECT_EQ(ld32(e3 + 36), serial(1));
  EXPECT_EQ(data_->call(0).args[1], 1u);  // load = 1
  EXPECT_EQ(handler_->call(0).ret, guest_addr::ListenerRegistry_NotifySlot + 3);
}

TEST_F(ListenerRegistryTest, NotifySlotSkipsWhatIsMissingOrNoGameObject) {
  make_object(1);
  make_object(2, /*game=*/false);
  make_object(3);  // a game object without an entry
  register_object(2);
  // Slot 0 holds an object of the wrong class, slot 1 a game object without an entry, and slot 2
  // is left without a link.
  link_slot(1, 0, 2);
  link_slot(1, 1, 3);
  for (uint32_t slot : {0u, 1u, 2u}) {
    EXPECT_EQ(call_this(ListenerRegistry_NotifySlot, kRegistry, object(1), 7u, slot), 12);
  }
  EXPECT_EQ(call_this(ListenerRegistry_NotifySlot, kRegistry, 0u, 7u, 0u), 12);
  EXPECT_TRUE(deliveries_.empty());
  // Four calls make three lookups, because a null sender is turned away before the lookup.
  EXPECT_EQ(data_->count(), 3u);
}

// (registered?, entry mask, flags) -> the slots asked for, in order.
TEST_F(ListenerRegistryTest, NotifyMaskBitsPicksTheSlots) {
  struct Case {
    bool registered;
    uint32_t mask;
    uint32_t flags;
    std::vector<uint32_t> slots;
  };
  const std::vector<uint32_t> all = {0, 1, 2, 3, 4, 5, 6, 7};
  // 0x1A5 has bits 0, 2, 5, 7 and 8 set, and bit 8 is dropped because the walk stops after slot 7.
  // The complement of 0xFFFFFF5A is 0xA5, which picks the same four slots.
  const Case cases[] = {
      {true, 0x05, 0, all},
      {false, 0, 0, all},
      {false, 0, 1, all},           // no entry: flags ignored
      {true, 0, 1, {}},             // mask never set
      {true, 0x1A5, 1, {0, 2, 5, 7}},
      {true, 0xFFFFFF5A, 2, {0, 2, 5, 7}},
      {true, 0xFFFFFF5A, 3, {0, 2, 5, 7}},  // bit 1 wins
      {true, 0x05, 0x100, all},     // only the low byte of flags counts
  };
  for (const Case& k : cases) {
    make_object(1);
    if (k.registered) register_object(1, k.mask);
    // The recorded lookups are dropped so that each case is compared with its own only. No slot is
    // linked here, so nothing is delivered.
    data_->clear();
    EXPECT_EQ(call_this(ListenerRegistry_NotifyMaskBits, kRegistry, object(1), 9u, k.flags), 12);
    EXPECT_EQ(slots_asked(), k.slots) << k.mask << " " << k.flags;
  }
}

TEST_F(ListenerRegistryTest, NotifyMaskBitsDeliversThroughEachSlot) {
  for (int i = 1; i <= 3; ++i) make_object(i);
  // 0x0C is binary 1100, which selects slots 2 and 3.
  register_object(1, 0x0C);
  register_object(2);
  register_object(3);
  link_slot(1, 2, 3);
  link_slot(1, 3, 2);
  EXPECT_EQ(call_this(ListenerRegistry_NotifyMaskBits, kRegistry, object(1), 0x44u, 1u), 12);
  // Slot order decides: slot 2 holds object 3 and slot 3 holds object 2, the reverse of the order
  // of registration.
  EXPECT_EQ(receivers(), (std::vector<uint32_t>{object(3), object(2)}));
  EXPECT_EQ(call_this(ListenerRegistry_NotifyMaskBits, kRegistry, 0u, 0x44u, 0u), 12);
  EXPECT_EQ(deliveries_.size(), 2u);
}

TEST_F(ListenerRegistryTest, NotifyGroupWalksHeadToTailSkippingSenderAndUnregistered) {
  for (int i = 1; i <= 5; ++i) make_object(i);
  register_object(1);
  uint32_t e2 = register_object(2);
  register_object(4);
  register_object(5);
  group({2, 1, 3, 5, 4});  // sender 1 in the middle, 3 without an entry
  EXPECT_EQ(call_this(ListenerRegistry_NotifyGroup, kRegistry, object(1), 0x31u), 8);
  // Object 3 has no entry and is passed over without ending the walk, so objects 5 and 4 behind it
  // are still reached.
  EXPECT_EQ(receivers(), (std::vector<uint32_t>{object(2), object(5), object(4)}));
  for (const auto& d : deliveries_) {
    EXPECT_EQ(d.stamp, serial(1));
    EXPECT_EQ(d.message, 0x31u);
    EXPECT_EQ(d.parameter, 0u);
  }
  EXPECT_EQ(ld32(e2 + 36), serial(1));
}

TEST_F(ListenerRegistryTest, NotifyGroupOfALoneOrNullSenderDeliversNothing) {
  make_object(1);
  register_object(1);
  EXPECT_EQ(call_this(ListenerRegistry_NotifyGroup, kRegistry, object(1), 1u), 8);
  EXPECT_EQ(call_this(ListenerRegistry_NotifyGroup, kRegistry, 0u, 1u), 8);
  EXPECT_TRUE(deliveries_.empty());
  // With both group links 0 the function returns before it asks for the chain's first payload.
  for (const std::string& name : call_log()) EXPECT_NE(name, "FirstPayload");
}

// A member that unlinks itself from the group in its handler ends the walk there.
TEST_F(ListenerRegistryTest, NotifyGroupStopsAtAMemberThatLeaves) {
  for (int i = 1; i <= 3; ++i) {
    make_object(i);
    register_object(i);
  }
  group({1, 2, 3});
  // Joins the neighbours to each other, then clears the node's own links. Afterwards neither
  // neighbour points at the node, which is how the walk can tell that the member has left.
  on_delivery_ = [](GuestContext&, const FakeCall& k) {
    uint32_t node = k.ecx + kOffGroup;
    uint32_t prev = ld32(node), next = ld32(node + 4);
    if (prev) st32(prev + 4, next);
    if (next) st32(next, prev);
    st32(node, 0);
    st32(node + 4, 0);
  };
  EXPECT_EQ(call_this(ListenerRegistry_NotifyGroup, kRegistry, object(1), 1u), 8);
  EXPECT_EQ(receivers(), (std::vector<uint32_t>{object(2)}));
}

TEST_F(ListenerRegistryTest, NotifyAttachmentDeliversToTheLinkedObjectWithTheValue) {
  for (int i = 1; i <= 3; ++i) make_object(i);
  uint32_t e2 = register_object(2);
  // Differs from NotifySlot, which would have called object 3 here.
  st32(e2 + 8, object(3));  // the receiver is the linked object, not the entry's owner
  link_slot(1, 4, 2);
  EXPECT_EQ(call_this(ListenerRegistry_NotifyAttachment, kRegistry, object(1), 0x5000u, 4u,
                      0xFFFFFFFFu),
            16);
  ASSERT_EQ(deliveries_.size(), 1u);
  EXPECT_EQ(deliveries_[0].receiver, object(2));
  EXPECT_EQ(deliveries_[0].message, 0xFFFFFFFFu);
  EXPECT_EQ(deliveries_[0].parameter, 0x5000u);
  EXPECT_EQ(ld32(e2 + 36), serial(1));
  EXPECT_EQ(data_->call(0).args[1], 0u);  // load = 0
}

// The slot-notify loads an unloaded slot; the attachment routine does not, and no type test is
// made there.
TEST_F(ListenerRegistryTest, NotifyAttachmentSkipsUnloadedSlots) {
  make_object(1);
  make_object(2, /*game=*/false);
  register_object(2);
  link_slot(1, 0, 2, /*loaded=*/false);
  EXPECT_EQ(call_this(ListenerRegistry_NotifyAttachment, kRegistry, object(1), 1u, 0u, 2u), 16);
  EXPECT_TRUE(deliveries_.empty());
  link_slot(1, 0, 2, /*loaded=*/true);
  EXPECT_EQ(call_this(ListenerRegistry_NotifyAttachment, kRegistry, object(1), 1u, 0u, 2u), 16);
  EXPECT_EQ(receivers(), (std::vector<uint32_t>{object(2)}));
  EXPECT_EQ(call_this(ListenerRegistry_NotifyAttachment, kRegistry, 0u, 1u, 0u, 2u), 16);
  // Only the two calls with a real sender reach the lookup.
  EXPECT_EQ(data_->count(), 2u);
}

TEST_F(ListenerRegistryTest, NotifyAllAttachmentsVisitsSlotsZeroToSix) {
  for (int i = 1; i <= 4; ++i) make_object(i);
  register_object(2);
  register_object(3);
  register_object(4);
  link_slot(1, 6, 2);
  link_slot(1, 0, 3);
  link_slot(1, 7, 4);  // slot 7 is never visited
  EXPECT_EQ(call_this(ListenerRegistry_NotifyAllAttachments, kRegistry, object(1), 0x77u, 3u), 12);
  EXPECT_EQ(slots_asked(), (std::vector<uint32_t>{0, 1, 2, 3, 4, 5, 6}));
  // Slot 0 is visited before slot 6, so object 3 comes first although its link was made second.
  EXPECT_EQ(receivers(), (std::vector<uint32_t>{object(3), object(2)}));
  EXPECT_EQ(deliveries_[0].parameter, 0x77u);
  EXPECT_EQ(deliveries_[0].message, 3u);
}

TEST_F(ListenerRegistryTest, NotifyKeyMatchesBothKeysAndSkipsTheSender) {
  for (int i = 1; i <= 5; ++i) make_object(i);
  // Index 0 stays unused so that e[i] is the entry of object(i).
  uint32_t e[6];
  for (int i = 1; i <= 5; ++i) e[i] = register_object(i);
  put_words(e[1] + 16, {0x41000155, 0x42000001});  // the sender, matching its own keys
  put_words(e[2] + 16, {0x41000155, 0x42000001});
  put_words(e[3] + 16, {0x41000155, 0xFFFFFFFF});
  put_words(e[4] + 16, {0x41000183, 0x42000001});
  put_words(e[5] + 16, {0x41000155, 0x42000001});
  EXPECT_EQ(call_this(ListenerRegistry_NotifyKey, kRegistry, e[1], 0x41000155u, 0x42000001u,
                      0x16000010u),
            16);
  // Entry 3 fails on key 2 and entry 4 on key 1. Entry 1 matches both keys but is the sender.
  EXPECT_EQ(receivers(), (std::vector<uint32_t>{object(2), object(5)}));
  EXPECT_EQ(deliveries_[1].stamp, serial(1));
  EXPECT_EQ(deliveries_[1].message, 0x16000010u);
  EXPECT_EQ(deliveries_[1].parameter, 0u);
  deliveries_.clear();
  // Key 2 = 0 matches every key 2, -1 included.
  EXPECT_EQ(call_this(ListenerRegistry_NotifyKey, kRegistry, e[1], 0x41000155u, 0u, 1u), 16);
  EXPECT_EQ(receivers(), (std::vector<uint32_t>{object(2), object(3), object(5)}));
}

TEST_F(ListenerRegistryTest, NotifyKeyWithoutASenderEntryKeepsTheStamp) {
  make_object(1);
  make_object(2);
  uint32_t e1 = register_object(1);
  uint32_t e2 = register_object(2);
  put_words(e1 + 16, {0x41000001, 0x42000001});
  put_words(e2 + 16, {0x41000001, 0x42000001});
  st32(e1 + 36, 0x1234);
  st32(e2 + 36, 0x5678);
  // With sender 0 no entry is left out, so both receive the message, and their old stamps stay
  // because there is nobody to stamp them with.
  EXPECT_EQ(call_this(ListenerRegistry_NotifyKey, kRegistry, 0u, 0x41000001u, 0x42000001u, 1u), 16);
  EXPECT_EQ(receivers(), (std::vector<uint32_t>{object(1), object(2)}));
  EXPECT_EQ(ld32(e1 + 36), 0x1234u);
  EXPECT_EQ(ld32(e2 + 36), 0x5678u);
  // A sender entry without an owner stamps 0.
  uint32_t orphan = entry_at(3);
  // This entry is not in the registry's list. It serves only as the sender, and its owner word is
  // 0.
  put_words(orphan, {0, 0, 0, kRegistry, 0, 0});
  EXPECT_EQ(call_this(ListenerRegistry_NotifyKey, kRegistry, orphan, 0x41000001u, 0u, 1u), 16);
  EXPECT_EQ(ld32(e1 + 36), 0u);
  EXPECT_EQ(ld32(e2 + 36), 0u);
}

// Deliveries nest: a receiver that notifies in turn finishes before the outer walk goes on; one
// that removes its own entry ends the outer walk there.
TEST_F(ListenerRegistryTest, NotifyKeyNestsAndStopsAtARemovedEntry) {
  for (int i = 1; i <= 4; ++i) make_object(i);
  uint32_t e[5];
  for (int i = 1; i <= 4; ++i) {
    e[i] = register_object(i);
    put_words(e[i] + 16, {0x41000007, 0x42000001});
  }
  bool nested = false;
  on_delivery_ = [&](GuestContext&, const FakeCall& k) {
    if (k.ecx == object(2) && !nested) {
      nested = true;
      EXPECT_EQ(call_this(ListenerRegistry_NotifyKey, kRegistry, e[2], 0x41000007u, 0u, 2u), 16);
    }
  };
  EXPECT_EQ(call_this(ListenerRegistry_NotifyKey, kRegistry, e[1], 0x41000007u, 0u, 1u), 16);
  // The outer walk calls object 2, whose handler sends from entry 2 and so reaches 1, 3 and 4.
  // Only then does the outer walk go on to 3 and 4.
  EXPECT_EQ(receivers(), (std::vector<uint32_t>{object(2), object(1), object(3), object(4),
                                                 object(3), object(4)}));
  deliveries_.clear();
  on_delivery_ = [&](GuestContext&, const FakeCall& k) {
    if (k.ecx != object(3)) return;
    uint32_t en = ld32(k.ecx + kOffEntry);
    uint32_t prev = ld32(en), next = ld32(en + 4);
    // Entry 3 has entry 2 before it, so the previous link is not 0 here and the list's first word
    // needs no change.
    st32(prev + 4, next);
    if (next) st32(next, prev); else st32(kRegistry + 4, prev);
    st32(en, 0);
    st32(en + 4, 0);
    // The freed entry must not be followed. The walk saved its neighbours before the call and
    // tests those instead.
    heap_.free(en);
    st32(k.ecx + kOffEntry, 0);
  };
  EXPECT_EQ(call_this(ListenerRegistry_NotifyKey, kRegistry, e[1], 0x41000007u, 0u, 1u), 16);
  // After the removal entries 2 and 4 point at each other, and the list ends are entries 1 and 4.
  // Entry 3 is found nowhere, so the walk stops before object 4.
  EXPECT_EQ(receivers(), (std::vector<uint32_t>{object(2), object(3)}));
}

// An entry registered without an owner is never called through a null object.
TEST_F(ListenerRegistryTest, OwnerlessEntriesReceiveNothing) {
  make_object(1);
  uint32_t e1 = register_object(1);
  EXPECT_EQ(call_this(ListenerRegistry_Add, kRegistry, 0u, 0u), 8);
  uint32_t orphan = c.g_eax;
  put_words(orphan + 16, {0x41000009, 0x42000001});
  EXPECT_EQ(call_this(ListenerRegistry_NotifyKey, kRegistry, e1, 0x41000009u, 0u, 1u), 16);
  EXPECT_TRUE(deliveries_.empty());
  // The stamp is written before the owner is tested, so an entry that cannot be called still
  // records its sender.
  EXPECT_EQ(ld32(orphan + 36), serial(1));
}

}  // namespace listener_registry_test
