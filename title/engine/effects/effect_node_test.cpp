/*
 * Runs the effect node and effect list functions against hand-built objects in guest memory, with
 * each routine they call replaced by a recording fake. Setup lays out class descriptors, virtual
 * tables and one container, and make_list links items into a list the way the code under test
 * expects to find them. A test then calls one guest function, checks the number of argument bytes
 * it pops, and compares memory and the recorded calls with what is expected. The spawn tests add a
 * host, a manager and a package on top, with defaults that let a spawn succeed, so a test changes
 * only the answer it is about.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/engine/effects/effect_node.h"
#include "title/engine/lists/lists.h"
#include "title/engine/vector_maths/package_tables.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_effects.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_vector_maths.h"

namespace effect_node_test {

// A list here is two words, the links of its first and last item, both 0 when it is empty.
constexpr uint32_t kList = 0x500000;
constexpr uint32_t kNode = 0x500100;
constexpr uint32_t kItems = 0x501000;  // items 0x100 apart
constexpr uint32_t kItemVtable = 0x502000;
constexpr uint32_t kOtherVtable = 0x502100;
constexpr uint32_t kContainer = 0x503000;
constexpr uint32_t kContainerVtable = 0x503100;
constexpr uint32_t kBaseDesc = 0x504000;
constexpr uint32_t kDerivedDesc = 0x504010;
constexpr uint32_t kOtherDesc = 0x504020;
// Methods of the test's classes (fakes).
constexpr uint32_t kItemGetClass = 0x120000;
constexpr uint32_t kOtherGetClass = 0x120010;
constexpr uint32_t kItemBroadcast = 0x120020;
constexpr uint32_t kItemSetup = 0x120030;
constexpr uint32_t kContainerRelease = 0x120060;
constexpr uint32_t kContainerDrop = 0x120050;

// The 0x100 stride leaves room for an 84-byte node. item_at(2) is 0x501200, but lists and
// neighbours refer to it by its link at 0x501204, so expectations on links add EffectNode::kLink.
uint32_t item_at(int i) { return kItems + 0x100u * static_cast<uint32_t>(i); }

// Fixture for the node and list tests. It starts with no list, so a test that needs one calls
// make_list first. The fakes are kept as members so that tests can count their calls, read the
// arguments or change the answers.
class EffectNodeTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    stf32(guest_data::FloatOne, 1.0f);
    // Descriptors: derived -> base -> root; other is a root of its own.
    put_words(kBaseDesc, {0});
    put_words(kDerivedDesc, {kBaseDesc});
    put_words(kOtherDesc, {0});
    // The order must match the EffectNode slot numbers: class query, delete, broadcast, set-up.
    // Slot 1 stays 0 because no test here deletes an item through its table.
    put_vtable(kItemVtable, {kItemGetClass, 0, kItemBroadcast, kItemSetup});
    // Differs from the item table in the class query alone, so only the class filter can tell the
    // two sorts of item apart.
    put_vtable(kOtherVtable, {kOtherGetClass, 0, kItemBroadcast, kItemSetup});
    put_vtable(kContainerVtable, {0, kContainerRelease, kContainerDrop});
    put_object(kContainer, kContainerVtable);
    fake(kItemGetClass, "GetClass").returns(kDerivedDesc);
    fake(kOtherGetClass, "GetClass").returns(kOtherDesc);
    broadcast_ = &fake(kItemBroadcast, "Broadcast").pops(4);
    release_ = &fake(kContainerRelease, "ContainerRelease").pops(4);
    // Answering 0 makes EffectList_ReleaseClass detach the item. Tests that need the container to
    // keep an item replace this fake.
    drop_ = &fake(kContainerDrop, "ContainerDrop").pops(4).returns(0);
    // ListNode_Detach as the lists library does it.
    detach_ = &fake(guest_addr::ListNode_Detach, "ListNode_Detach").does([](GuestContext&, const FakeCall& k) {
      // ECX holds the address of the link inside the item, which is the item plus 4.
      uint32_t node = k.ecx;
      uint32_t list = ld32(node + ListNode::kOwner);
      // A node without an owner is left as it is, even when a list still points at it. The test of
      // the release that stops early depends on this.
      if (list == 0) return;
      uint32_t prev = ld32(node + ListNode::kPrevious);
      uint32_t next = ld32(node + ListNode::kNext);
      // Head and tail are tested separately because a lone node is both. Detaching it stores its
      // two zero neighbours and leaves the list empty.
      if (ld32(list + List::kHead) == node) st32(list + List::kHead, next);
      if (ld32(list + List::kTail) == node) st32(list + List::kTail, prev);
      if (prev != 0) st32(prev + ListNode::kNext, next);
      if (next != 0) st32(next + ListNode::kPrevious, prev);
      st32(node + ListNode::kPrevious, 0);
      st32(node + ListNode::kNext, 0);
      // With the owner cleared, a second detach of the same node returns at the check above and
      // changes nothing.
      st32(node + ListNode::kOwner, 0);
    });
  }

  // A list of n items (item i uses `vtables[i]`, or the item table), each held by the container.
  void make_list(int n, std::vector<uint32_t> vtables = {}) {
    // Clears both ends first, so n = 0 gives an empty list even when an earlier pass left items in
    // it.
    put_words(kList, {0, 0});
    for (int i = 0; i < n; ++i) {
      uint32_t item = item_at(i);
      // Items beyond the end of the vector fall back to the item table, so a test names tables
      // only when the classes matter.
      put_object(item, i < static_cast<int>(vtables.size()) ? vtables[static_cast<size_t>(i)] : kItemVtable);
      // Neighbours are stored as link addresses, with 0 at either end. In a list of three, item 1
      // gets 0x501004 as previous and 0x501204 as next.
      st32(item + EffectNode::kLinkPrevious, i > 0 ? item_at(i - 1) + EffectNode::kLink : 0);
      st32(item + EffectNode::kLinkNext, i + 1 < n ? item_at(i + 1) + EffectNode::kLink : 0);
      // The owner has to be set, or the detach fake would ignore the node and a release would stop
      // at the first item.
      st32(item + EffectNode::kLinkOwner, kList);
      st32(item + EffectNode::kContainer, kContainer);
    }
    if (n > 0) put_words(kList, {item_at(0) + EffectNode::kLink, item_at(n - 1) + EffectNode::kLink});
  }

  // Lists the object of each call in call order. Container methods take the item as their
  // argument, with the container in ECX, so they need by_arg; item methods and the detach have
  // their object in ECX, which for the detach is the link and not the item.
  static std::vector<uint32_t> selves(const FakeGuestFunction& f, bool by_arg) {
    std::vector<uint32_t> out;
    for (const FakeCall& k : f.calls()) out.push_back(by_arg ? k.args[0] : k.ecx);
    return out;
  }

  FakeGuestFunction* broadcast_ = nullptr;
  FakeGuestFunction* release_ = nullptr;
  FakeGuestFunction* drop_ = nullptr;
  FakeGuestFunction* detach_ = nullptr;
};

// ---------------------------------------------------------------------------------------------
// The node
// ---------------------------------------------------------------------------------------------

TEST_F(EffectNodeTest, ConstructorSetsTheStartValuesAndLeavesTheRest) {
  // The 0xAA pattern separates a field the constructor sets to 0 from one it never writes.
  guest_fill(kNode, 0xAA, EffectNode::kSize);
  EXPECT_EQ(call_this(EffectNode_ctor, kNode), 0);
  EXPECT_EQ(c.g_eax, kNode);
  EXPECT_EQ(ld32(kNode), guest_data::EffectNode_vtable);
  EXPECT_EQ(ld32(kNode + 4), 0u);
  EXPECT_EQ(ld32(kNode + 8), 0u);
  EXPECT_EQ(ld32(kNode + 12), 0u);
  EXPECT_EQ(ld32(kNode + 16), 0xAAAAAAAAu) << "package not written";
  EXPECT_EQ(ld32(kNode + 20), 0xAAAAAAAAu) << "typed ID not written";
  EXPECT_EQ(ld32(kNode + 24), 0xFFFFFFFFu);
  EXPECT_EQ(ld32(kNode + 28), 0u);
  EXPECT_EQ(floats_at(kNode + 32, 4), (std::vector<float>{1, 1, 1, 1}));
  EXPECT_EQ(ld32(kNode + 48), 0u);
  EXPECT_EQ(ld32(kNode + 52), 0u);
  EXPECT_EQ(ld16(kNode + 56), 0u);
  EXPECT_EQ(ld8(kNode + 58), 0u);
  EXPECT_EQ(ld8(kNode + 59), 0u);
  EXPECT_EQ(ld16(kNode + 60), 0x7FFFu);
  EXPECT_EQ(ld16(kNode + 62), 0xAAAAu) << "not written";
  for (uint32_t off : {64u, 66u, 68u, 70u}) EXPECT_EQ(ld16(kNode + off), 0u) << off;
  EXPECT_EQ(ld8(kNode + 72), 0u);
  EXPECT_EQ(ld8(kNode + 73), 0u);
  // The six bytes between the last blend byte and the container word belong to the parameter
  // block, yet construction leaves them alone.
  for (uint32_t off = 74; off < 80; ++off) EXPECT_EQ(ld8(kNode + off), 0xAAu) << off;
  EXPECT_EQ(ld32(kNode + 80), 0u);
}

TEST_F(EffectNodeTest, ClassDescriptor) {
  EXPECT_EQ(call_this(EffectNode_GetClass, kNode), 0);
  EXPECT_EQ(c.g_eax, guest_data::EffectNode_TypeDescriptor);
}

TEST_F(EffectNodeTest, DestructorStoresTheTableAndContinuesInTheDetach) {
  // The items start with another table, so finding the EffectNode table afterwards proves that the
  // destructor stored it.
  make_list(2, {kOtherVtable, kOtherVtable});
  EXPECT_EQ(call_this(EffectNode_dtor, item_at(0)), 0);
  EXPECT_EQ(ld32(item_at(0)), guest_data::EffectNode_vtable);
  ASSERT_EQ(detach_->count(), 1u);
  EXPECT_EQ(detach_->call(0).ecx, item_at(0) + EffectNode::kLink);
  EXPECT_EQ(detach_->call(0).ret, kTestReturn) << "a tail jump: the detach returns to our caller";
  EXPECT_EQ(ld32(kList + List::kHead), item_at(1) + EffectNode::kLink);
}

// Bit 0 alone decides about the memory: flags 2 must not free and flags 3 must. The detach happens
// in all four cases, and the object's address comes back in EAX.
TEST_F(EffectNodeTest, DeletingDestructorFreesOnlyWithFlagBitZero) {
  for (uint32_t flags : {0u, 1u, 2u, 3u}) {
    auto& mem_free = fake(guest_addr::MemFree, "MemFree");
    make_list(1);
    // This fake lives on from pass to pass, so its calls are cleared to make the count of one hold
    // for each pass.
    detach_->clear();
    EXPECT_EQ(call_this(EffectNode_DeletingDtor, item_at(0), flags), 4) << flags;
    EXPECT_EQ(c.g_eax, item_at(0)) << flags;
    EXPECT_EQ(detach_->count(), 1u) << flags;
    EXPECT_EQ(ld32(kList + List::kHead), 0u) << "unlinked whatever the flags";
    ASSERT_EQ(mem_free.count(), (flags & 1) != 0 ? 1u : 0u) << flags;
    if ((flags & 1) != 0) {
      EXPECT_EQ(mem_free.call(0).args[0], item_at(0));
    }
  }
}

TEST_F(EffectNodeTest, SetParamsCopiesTwelveWordsAndKeepsEsiEdi) {
  constexpr uint32_t kSource = 0x506000;
  // Fourteen words are two more than the copy takes. One word too many would put 0x10C at offset
  // 80, the container, which is checked below to be untouched.
  for (uint32_t i = 0; i < 14; ++i) st32(kSource + 4 * i, 0x100 + i);
  guest_fill(kNode, 0xAA, EffectNode::kSize);
  // The string move uses ESI and EDI as source and destination, so known values show whether they
  // were put back.
  c.g_esi = 0x1234;
  c.g_edi = 0x5678;
  EXPECT_EQ(call_this(EffectNode_SetParams, kNode, kSource), 4);
  for (uint32_t i = 0; i < 12; ++i) EXPECT_EQ(ld32(kNode + 32 + 4 * i), 0x100 + i) << i;
  EXPECT_EQ(ld32(kNode + 28), 0xAAAAAAAAu);
  EXPECT_EQ(ld32(kNode + 80), 0xAAAAAAAAu);
  EXPECT_EQ(c.g_esi, 0x1234u);
  EXPECT_EQ(c.g_edi, 0x5678u);
}

// A source one word below the block: each word is read after the previous store, so the first
// word spreads over all twelve.
TEST_F(EffectNodeTest, SetParamsFromAnOverlappingSourceCopiesWordByWord) {
  // Fills all 84 bytes of the node. Word 7, at offset 28, holds 0x207 and is the value that
  // spreads; a copy that buffered its source would give 0x207, 0x208 and so on instead.
  for (uint32_t i = 0; i < 21; ++i) st32(kNode + 4 * i, 0x200 + i);
  EXPECT_EQ(call_this(EffectNode_SetParams, kNode, kNode + 28), 4);
  for (uint32_t i = 0; i < 12; ++i) EXPECT_EQ(ld32(kNode + 32 + 4 * i), 0x200u + 7) << i;
}

// ---------------------------------------------------------------------------------------------
// Spawning
// ---------------------------------------------------------------------------------------------

constexpr uint32_t kHost = 0x507000;
constexpr uint32_t kManager = 0x507100;
constexpr uint32_t kManagerVtable = 0x507200;
constexpr uint32_t kPackage = 0x508000;
constexpr uint32_t kRoot = 0x508100;
constexpr uint32_t kDef = 0x508200;
constexpr uint32_t kOwner = 0x509000;
constexpr uint32_t kId = 0x00420017;
constexpr uint32_t kExtra = 0x33;
constexpr uint32_t kOld = 0x50A000;
constexpr uint32_t kNew = 0x50B000;

// Fixture for EffectList_Spawn. By default each step succeeds: there is a host, its manager, no
// earlier node, a definition, a new node and a set-up that answers 1.
class EffectListSpawnTest : public EffectNodeTest {
 protected:
  void SetUp() override {
    EffectNodeTest::SetUp();
    put_words(guest_data::CurrentConsole, {kHost});
    // The manager is itself a container, and it shares the release and drop fakes with kContainer.
    // The ECX of a call tells which of the two was addressed.
    put_vtable(kManagerVtable, {0, kContainerRelease, kContainerDrop});
    put_object(kManager, kManagerVtable);
    st32(kPackage + DataPackage::kRoot, kRoot);
    st32(kDef + ParticleDefClass::kNodeClassKey, 0x77);
    // The new node needs a real table, since the set-up is called through its slot 3.
    put_object(kNew, kItemVtable);
    ensure_ = &fake(guest_addr::Object_EnsureSub212, "EnsureSub212").returns(kManager);
    find_ = &fake(guest_addr::EffectRegistry_FindByOwnerKey, "Find").pops(8).returns(0);
    def_ = &fake(guest_addr::DataPackage_FindData156, "FindData156").pops(4).returns(kDef);
    acquire_ = &fake(guest_addr::EffectRegistry_Acquire, "Acquire").pops(12).returns(kNew);
    setup_ = &fake(kItemSetup, "Setup").pops(8).returns(1);
    // The fake only records the call. It links nothing, so the tests look at its count and
    // arguments and not at the list.
    push_ = &fake(guest_addr::List_PushFrontOwned, "PushFrontOwned").pops(4);
    put_words(kList, {0, 0});
  }
  // Checks on each path, early exits included, that the four arguments are popped, then returns
  // EAX: the new node or 0.
  uint32_t spawn(uint32_t package = kPackage) {
    EXPECT_EQ(call_this(EffectList_Spawn, kList, kOwner, package, kId, kExtra), 16);
    return c.g_eax;
  }
  FakeGuestFunction* ensure_ = nullptr;
  FakeGuestFunction* find_ = nullptr;
  FakeGuestFunction* def_ = nullptr;
  FakeGuestFunction* acquire_ = nullptr;
  FakeGuestFunction* setup_ = nullptr;
  FakeGuestFunction* push_ = nullptr;
};

TEST_F(EffectListSpawnTest, WithoutAHostNothingHappens) {
  put_words(guest_data::CurrentConsole, {0});
  EXPECT_EQ(spawn(), 0u);
  // The empty log also shows that the manager was not requested from a null host.
  EXPECT_TRUE(call_log().empty());
}

// The host's manager could not be allocated: nothing is looked up through a null manager.
TEST_F(EffectListSpawnTest, WithoutAManagerNothingIsSpawned) {
  ensure_->returns(0);
  EXPECT_EQ(spawn(), 0u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"EnsureSub212"}));
}

TEST_F(EffectListSpawnTest, CreatesTheDefinitionsClassSetsItUpAndLinksItAtTheHead) {
  EXPECT_EQ(spawn(), kNew);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"EnsureSub212", "Find", "FindData156", "Acquire",
                                                  "Setup", "PushFrontOwned"}));
  EXPECT_EQ(ensure_->call(0).ecx, kHost);
  EXPECT_EQ(find_->call(0).ecx, kManager);
  EXPECT_EQ(find_->call(0).args[0], kOwner);
  EXPECT_EQ(find_->call(0).args[1], kId);
  EXPECT_EQ(def_->call(0).ecx, kRoot);
  EXPECT_EQ(def_->call(0).args[0], kId);
  EXPECT_EQ(acquire_->call(0).ecx, kManager);
  // The manager receives class key, extra and owner, which is not the order in which Spawn takes
  // its own arguments.
  EXPECT_EQ(acquire_->call(0).args[0], 0x77u);
  EXPECT_EQ(acquire_->call(0).args[1], kExtra);
  EXPECT_EQ(acquire_->call(0).args[2], kOwner);
  EXPECT_EQ(setup_->call(0).ecx, kNew);
  EXPECT_EQ(setup_->call(0).args[0], kPackage);
  EXPECT_EQ(setup_->call(0).args[1], kId);
  EXPECT_EQ(push_->call(0).ecx, kList);
  EXPECT_EQ(push_->call(0).args[0], kNew + EffectNode::kLink);
  EXPECT_EQ(release_->count(), 0u);
  EXPECT_EQ(drop_->count(), 0u);
}

// The earlier node must go before the new one is acquired, so that owner and ID do not stand for
// two nodes at once.
TEST_F(EffectListSpawnTest, ANodeAlreadyThereForOwnerAndIdIsReleasedFirst) {
  find_->returns(kOld);
  EXPECT_EQ(spawn(), kNew);
  ASSERT_EQ(release_->count(), 1u);
  EXPECT_EQ(release_->call(0).ecx, kManager);
  EXPECT_EQ(release_->call(0).args[0], kOld);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"EnsureSub212", "Find", "ContainerRelease",
                                                  "FindData156", "Acquire", "Setup", "PushFrontOwned"}));
}

TEST_F(EffectListSpawnTest, WithoutPackageRootOrDefinitionTheDefaultClassIsAsked) {
  struct Case {
    uint32_t package;
    uint32_t root;
    uint32_t def;
    size_t lookups;
  };
  // A null package or a null root skips the lookup, so nothing is read through 0. With both
  // present the lookup runs once and finds nothing. All three cases keep the key 0xFFFFFFFF.
  const Case cases[] = {{0, kRoot, kDef, 0}, {kPackage, 0, kDef, 0}, {kPackage, kRoot, 0, 1}};
  for (const Case& k : cases) {
    st32(kPackage + DataPackage::kRoot, k.root);
    def_->returns(k.def);
    def_->clear();
    acquire_->clear();
    EXPECT_EQ(spawn(k.package), kNew);
    EXPECT_EQ(def_->count(), k.lookups);
    ASSERT_EQ(acquire_->count(), 1u);
    EXPECT_EQ(acquire_->call(0).args[0], 0xFFFFFFFFu);
  }
}

// The set-up is a virtual call on the node, so a null node has to end the spawn before it.
TEST_F(EffectListSpawnTest, AFailedCreationGivesZero) {
  acquire_->returns(0);
  EXPECT_EQ(spawn(), 0u);
  EXPECT_EQ(setup_->count(), 0u);
  EXPECT_EQ(push_->count(), 0u);
}

TEST_F(EffectListSpawnTest, AFailedSetUpGivesTheNodeBackAndLinksNothing) {
  // The low byte is 0 although the word is not, so a test of the whole of EAX would wrongly take
  // this as success.
  setup_->returns(0xFFFFFF00u);  // only AL counts
  EXPECT_EQ(spawn(), 0u);
  EXPECT_EQ(push_->count(), 0u);
  ASSERT_EQ(drop_->count(), 1u);
  EXPECT_EQ(drop_->call(0).ecx, kManager);
  EXPECT_EQ(drop_->call(0).args[0], kNew);
}

// ---------------------------------------------------------------------------------------------
// Releasing, searching, broadcasting
// ---------------------------------------------------------------------------------------------

TEST_F(EffectNodeTest, EmptyListsAndHeadFourCallNothing) {
  // Head 4 is the link address of an item at 0: taking off kLink leaves 0, which has to end the
  // walk just as a null head does.
  for (uint32_t head : {0u, 4u}) {
    put_words(kList, {head, head});
    EXPECT_EQ(call_this(EffectList_ReleaseAll, kList), 0);
    EXPECT_EQ(call_this(EffectList_ReleaseIfAny, kList), 0);
    EXPECT_EQ(call_this(EffectList_ReleaseClass, kList, kBaseDesc), 4);
    EXPECT_EQ(call_this(EffectList_BroadcastSlot2, kList, 9u), 4);
    // Junk in EAX shows that the search writes its 0 itself and does not pass on an old value.
    c.g_eax = 0x5A5A;
    EXPECT_EQ(call_this(ItemList_FindByClass, kList, kBaseDesc), 4);
    EXPECT_EQ(c.g_eax, 0u);
    EXPECT_TRUE(call_log().empty()) << head;
  }
}

TEST_F(EffectNodeTest, ReleaseAllGivesEveryItemToItsContainerAndEmptiesTheList) {
  for (bool if_any : {false, true}) {
    make_list(3);
    release_->clear();
    detach_->clear();
    EXPECT_EQ(call_this(if_any ? EffectList_ReleaseIfAny : EffectList_ReleaseAll, kList), 0);
    EXPECT_EQ(selves(*release_, true), (std::vector<uint32_t>{item_at(0), item_at(1), item_at(2)}));
    for (const FakeCall& k : release_->calls()) EXPECT_EQ(k.ecx, kContainer);
    EXPECT_EQ(selves(*detach_, false), (std::vector<uint32_t>{item_at(0) + 4, item_at(1) + 4, item_at(2) + 4}));
    // The release fake unlinks nothing, so it is the detach after each release that moves the head
    // on and ends the loop.
    EXPECT_EQ(ld32(kList + List::kHead), 0u);
  }
}

// A head item whose node records no owner list stays after the detach: the release stops
// instead of releasing it for ever.
TEST_F(EffectNodeTest, ReleaseAllStopsAtAnItemThatDoesNotLeaveTheList) {
  make_list(2);
  // The list still points at item 0, but the detach returns early. Item 1 is therefore never
  // reached, and one release is all that is expected.
  st32(item_at(0) + EffectNode::kLinkOwner, 0);
  EXPECT_EQ(call_this(EffectList_ReleaseAll, kList), 0);
  EXPECT_EQ(selves(*release_, true), (std::vector<uint32_t>{item_at(0)}));
  EXPECT_EQ(ld32(kList + List::kHead), item_at(0) + EffectNode::kLink);
}

TEST_F(EffectNodeTest, ReleaseClassOffersMatchingItemsAndDetachesThoseTheContainerDrops) {
  // Items 0 and 2 derive from the base class, item 1 is of another class.
  make_list(3, {kItemVtable, kOtherVtable, kItemVtable});
  // Both answers are non-zero as words; only the low byte counts. 0x100 has AL = 0 and gets item 0
  // detached, while 0x101 has AL = 1 and leaves item 2 in the list.
  drop_ = &fake(kContainerDrop, "ContainerDrop").pops(4).does([](GuestContext& g, const FakeCall& k) { g.g_eax = k.args[0] == item_at(2) ? 0x101u : 0x100u; });
  EXPECT_EQ(call_this(EffectList_ReleaseClass, kList, kBaseDesc), 4);
  EXPECT_EQ(selves(*drop_, true), (std::vector<uint32_t>{item_at(0), item_at(2)}));
  EXPECT_EQ(selves(*detach_, false), (std::vector<uint32_t>{item_at(0) + 4})) << "item 2's container kept it";
  EXPECT_EQ(ld32(kList + List::kHead), item_at(1) + 4);
  EXPECT_EQ(ld32(item_at(2) + EffectNode::kLinkOwner), kList);
}

// The items' chain runs from derived to base and never reaches the other root, so the container is
// not even asked.
TEST_F(EffectNodeTest, ReleaseClassWithAClassNoItemHasCallsNothing) {
  make_list(2);
  EXPECT_EQ(call_this(EffectList_ReleaseClass, kList, kOtherDesc), 4);
  EXPECT_EQ(drop_->count(), 0u);
  EXPECT_EQ(detach_->count(), 0u);
}

// The successor is read before the container is called, so a container that unlinks the item
// itself does not end the walk.
TEST_F(EffectNodeTest, ReleaseClassGoesOnWhenTheContainerUnlinksTheItem) {
  make_list(3);
  drop_ = &fake(kContainerDrop, "ContainerDrop").pops(4).does([this](GuestContext& g, const FakeCall& k) {
    // Unlink as the lists library would, then keep the item (non-zero answer).
    uint32_t node = k.args[0] + EffectNode::kLink;
    uint32_t prev = ld32(node + ListNode::kPrevious);
    uint32_t next = ld32(node + ListNode::kNext);
    if (ld32(kList + List::kHead) == node) st32(kList + List::kHead, next);
    if (ld32(kList + List::kTail) == node) st32(kList + List::kTail, prev);
    if (prev != 0) st32(prev + ListNode::kNext, next);
    if (next != 0) st32(next + ListNode::kPrevious, prev);
    // Clearing the link wipes the item's next pointer. A walk that read it after the call would
    // find 0 and stop after item 0.
    put_words(node, {0, 0, 0});
    // A non-zero AL tells the caller not to detach, as the item is already out of the list.
    g.g_eax = 1;
  });
  EXPECT_EQ(call_this(EffectList_ReleaseClass, kList, kDerivedDesc), 4);
  EXPECT_EQ(selves(*drop_, true), (std::vector<uint32_t>{item_at(0), item_at(1), item_at(2)}));
  EXPECT_EQ(ld32(kList + List::kHead), 0u);
}

TEST_F(EffectNodeTest, FindByClassMatchesTheChainOfTheItemsOwnClass) {
  make_list(3, {kOtherVtable, kItemVtable, kItemVtable});
  struct Case {
    uint32_t want;
    uint32_t found;
  };
  // Items 1 and 2 both match the derived and the base class, and the first in list order wins. The
  // last class is in no item's chain, so the walk runs off the end and gives 0.
  const Case cases[] = {{kDerivedDesc, item_at(1)}, {kBaseDesc, item_at(1)}, {kOtherDesc, item_at(0)}, {0x504030, 0}};
  for (const Case& k : cases) {
    EXPECT_EQ(call_this(ItemList_FindByClass, kList, k.want), 4);
    EXPECT_EQ(c.g_eax, k.found) << std::hex << k.want;
  }
}

// The fake leaves the links alone, as the walk requires: it reads an item's successor only after
// the call returns.
TEST_F(EffectNodeTest, BroadcastCallsSlotTwoOfEveryItemInOrder) {
  make_list(3);
  EXPECT_EQ(call_this(EffectList_BroadcastSlot2, kList, 0xBEEFu), 4);
  EXPECT_EQ(selves(*broadcast_, false), (std::vector<uint32_t>{item_at(0), item_at(1), item_at(2)}));
  for (const FakeCall& k : broadcast_->calls()) EXPECT_EQ(k.args[0], 0xBEEFu);
}

}  // namespace effect_node_test
