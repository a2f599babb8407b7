/*
 * Runs the channel operations of the animated model against hand-built guest memory and checks the
 * lists, fields and calls they leave behind. A shared fixture replaces the list push, the emptying
 * of a channel and the trim with fakes; the first two edit the real head and tail words, so a test
 * can read a channel back after the operation. Two derived fixtures add fake constructors for
 * items made from typed IDs and for controllers. Tests lay out channels and the in-use count
 * first, make the call, then compare EAX, the popped byte count, memory and the recorded calls.
 */
#include <cstring>

#include "runtime/core/testing/guest_test.h"
#include "title/engine/core/fake_title_heap.h"
#include "title/engine/lists/animated_model.h"
#include "title/engine/lists/lists.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_float_classes_a.h"
#include "title/symbols/engine_float_classes_b.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_sound.h"

namespace animated_model_channels_test {

constexpr uint32_t kModel = 0x500000;
constexpr uint32_t kPackage = 0x520000;
constexpr uint32_t kItems = 0x530000;      // item k at kItems + 0x200 * k
constexpr uint32_t kItemVtable = 0x540000;
constexpr uint32_t kItemBind = 0x541000;   // slot 7
constexpr uint32_t kItemStep = 0x542000;   // slot 8
constexpr uint32_t kNodeVtable = 0x543000;
constexpr uint32_t kNodeVisit = 0x544000;  // an attached node's slot 5
constexpr uint32_t kCallback = 0x545000;
constexpr uint32_t kRecord = 0x550000;
constexpr uint32_t kMatrix = 0x560000;

// Items lie 0x200 bytes apart, more than the 144 bytes of the largest item, so neighbours cannot
// overlap: item(3) is 0x530600.
constexpr uint32_t item(int k) { return kItems + 0x200u * static_cast<uint32_t>(k); }
// Written with plain numbers, so the expected addresses do not come from the AnimatedModel::slot
// helper that the tested code uses: channel(1) is 0x500000 + 284 + 32 = 0x50013C.
constexpr uint32_t channel(uint32_t i) { return kModel + 284 + 32 * i; }

// Links the items (by number) onto channel i, head first.
class ChannelsTest : public FakeTitleHeapTest {
 protected:
  void SetUp() override {
    FakeTitleHeapTest::SetUp();
    // A working push: the node's word +0 is its previous link and +4 its next, while the list
    // holds its head at +0 and its tail at +4. The old head is linked back to the new node, and
    // the tail is set only when the list was empty.
    push_ = &fake(guest_addr::List_PushFront, "List_PushFront")
                 .pops(4)
                 .does([](GuestContext&, const FakeCall& k) {
                   uint32_t head = ld32(k.ecx);
                   st32(k.args[0] + 0, 0);
                   st32(k.args[0] + 4, head);
                   if (head != 0) st32(head, k.args[0]);
                   if (ld32(k.ecx + 4) == 0) st32(k.ecx + 4, k.args[0]);
                   st32(k.ecx, k.args[0]);
                 });
    // Only unhooks the list by zeroing head and tail. The items are not destroyed, so their memory
    // stays readable afterwards.
    delete_all_ = &fake(guest_addr::ItemList_DeleteAll, "DeleteAll")
                       .pops(4)
                       .does([](GuestContext&, const FakeCall& k) {
                         st32(k.ecx, 0);
                         st32(k.ecx + 4, 0);
                       });
    // Does nothing but record the call, so trimming never changes a list in these tests.
    trim_ = &fake(guest_addr::PoseLayerList_Trim, "Trim");
    // The position in the list is the slot number: bind stands at index 7 and step at index 8. The
    // zero slots are not expected to be called.
    put_vtable(kItemVtable, {0, 0, 0, 0, 0, 0, 0, kItemBind, kItemStep});
    put_vtable(kNodeVtable, {0, 0, 0, 0, 0, kNodeVisit});
    // Only channel 0 is in use at the start; a test that walks more channels must raise this count
    // itself, because link() does not.
    st8(kModel + AnimatedModel::kSlotsInUse, 1);
  }
  // Builds both directions of the list, since some operations walk from the head and the advance
  // walks from the tail. For link(0, {1, 2}), item 1 gets previous 0 and next item(2) + 4, item 2
  // gets previous item(1) + 4 and next 0, and the channel's head and tail point at the nodes of
  // items 1 and 2. It also gives each item the fake vtable.
  void link(uint32_t i, std::vector<int> order) {
    for (size_t k = 0; k < order.size(); ++k) {
      uint32_t n = item(order[k]) + 4;
      st32(item(order[k]), kItemVtable);
      st32(n, k == 0 ? 0 : item(order[k - 1]) + 4);
      st32(n + 4, k + 1 == order.size() ? 0 : item(order[k + 1]) + 4);
    }
    st32(channel(i), order.empty() ? 0 : item(order.front()) + 4);
    st32(channel(i) + 4, order.empty() ? 0 : item(order.back()) + 4);
  }
  std::vector<uint32_t> items_of(uint32_t i) {
    std::vector<uint32_t> out;
    // Follows the next links from the head and turns each node back into its item by subtracting
    // 4. The limit of 16 ends the walk if a faulty list loops.
    for (uint32_t n = ld32(channel(i)); n != 0 && out.size() < 16; n = ld32(n + 4)) out.push_back(n - 4);
    return out;
  }
  FakeGuestFunction* push_ = nullptr;
  FakeGuestFunction* delete_all_ = nullptr;
  FakeGuestFunction* trim_ = nullptr;
};

TEST_F(ChannelsTest, ForEachVisitsEveryItemOfTheChannelsInUseAndOrsTheAnswers) {
  st8(kModel + AnimatedModel::kSlotsInUse, 2);
  link(0, {1, 2});
  link(1, {3});
  link(2, {4});  // beyond the count
  std::vector<uint32_t> seen;
  auto& cb = fake(kCallback, "callback").does([&seen](GuestContext& g, const FakeCall& k) {
    seen.push_back(k.args[0]);
    // The item is recorded before the shift, so the three answers are 2, 4 and 8: distinct bits,
    // which makes a lost answer visible in the OR of 14.
    g.g_eax = 1u << seen.size();
  });
  // The value compared here is the number of argument bytes the function pops, 8 for two
  // arguments.
  EXPECT_EQ(call_this(AnimatedModel_ForEachChannelItem, kModel, kCallback, 0x77u), 8);
  EXPECT_EQ(seen, (std::vector<uint32_t>{item(1), item(2), item(3)}));
  EXPECT_EQ(c.g_eax, 2u | 4u | 8u);
  EXPECT_EQ(cb.call(0).args[1], 0x77u);
  // The callback leaves its arguments for the caller to remove, so the stack is level again only
  // if the walk cleaned up after each of the three calls.
  EXPECT_EQ(c.g_esp, kStackTop);
}

// Index 2 takes the count from 1 to max(1, 3) = 3; the later add to index 0 gives max(3, 1) and
// leaves it at 3.
TEST_F(ChannelsTest, AddRaisesTheCountAndPushesTheNode) {
  EXPECT_EQ(call_this(AnimatedModel_AddChannelItem, kModel, 2u, item(5)), 8);
  EXPECT_EQ(c.g_eax, item(5));
  EXPECT_EQ(ld8(kModel + AnimatedModel::kSlotsInUse), 3u);
  EXPECT_EQ(push_->call(0).ecx, channel(2));
  EXPECT_EQ(push_->call(0).args[0], item(5) + 4);
  call_this(AnimatedModel_AddChannelItem, kModel, 0u, item(6));
  EXPECT_EQ(ld8(kModel + AnimatedModel::kSlotsInUse), 3u);  // never lowered
}

// Gives the model a loaded package, a typed ID and a generation of 5, the state in which an item
// can be created. The generation differs from 0xFFFFFFFF so that its reset can be seen.
class CreateTest : public ChannelsTest {
 protected:
  void SetUp() override {
    ChannelsTest::SetUp();
    put_words(kModel + 28, {kPackage, 0x03000001, 5});
    // The package counts as loaded when this word is not 0; the code under test only compares it
    // with 0.
    st32(kPackage + 36, 0x700000);
    pose_ = &fake(guest_addr::BlendTrack_ctor, "ModelPoseItem_ctor").pops(8).does(ctor_answer());
    anim_ = &fake(guest_addr::SequencedTrack_ctor, "AnimationItem_ctor").pops(8).does(ctor_answer());
    bind_ = &fake(kItemBind, "bind").pops(4);
    set_model_ = &fake(guest_addr::AnimatedModel_SetModel, "SetModel").pops(4);
  }
  // Stores the item vtable in the new block and answers its address. The vtable is needed because
  // creation goes on to call the new item's bind slot through it.
  static std::function<void(GuestContext&, const FakeCall&)> ctor_answer() {
    return [](GuestContext& g, const FakeCall& k) {
      st32(k.ecx, kItemVtable);
      g.g_eax = k.ecx;
    };
  }
  FakeGuestFunction* pose_ = nullptr;
  FakeGuestFunction* anim_ = nullptr;
  FakeGuestFunction* bind_ = nullptr;
  FakeGuestFunction* set_model_ = nullptr;
};

TEST_F(CreateTest, ItemsByClassSetUpForTheChannelAndBound) {
  struct Case {
    uint32_t id;
    uint32_t size;
    const char* ctor;
  };
  // The class is (id >> 24) & 0x7F, so bit 31 plays no part: 0x84 & 0x7F = 4, an animation item.
  const Case cases[] = {{0x03000009, 128, "ModelPoseItem_ctor"},
                        {0x84000009, 144, "AnimationItem_ctor"}};
  for (const Case& k : cases) {
    alloc_->clear();
    bind_->clear();
    // Restores an ID other than 0xFFFFFFFF, which keeps the pose case from binding the model and
    // lets the check below see the ID being replaced.
    st32(kModel + 32, 0x03000001);
    EXPECT_EQ(call_this(AnimatedModel_CreateChannelItem, kModel, 1u, k.id, 0x40u), 12);
    uint32_t it = c.g_eax;
    ASSERT_NE(it, 0u);
    EXPECT_EQ(heap_.size(it), k.size);
    EXPECT_EQ(ld32(it + ChannelItem::kFlags), 0x40u);
    EXPECT_EQ(ld32(it + ChannelItem::kChannel), channel(1));
    EXPECT_EQ(ld32(kModel + 28), kPackage);
    EXPECT_EQ(ld32(kModel + 32), k.id);
    EXPECT_EQ(ld32(kModel + 36), 0xFFFFFFFFu);
    ASSERT_EQ(bind_->count(), 1u);
    EXPECT_EQ(bind_->call(0).ecx, it);
    EXPECT_EQ(bind_->call(0).args[0], kModel);
    EXPECT_EQ(push_->count(), 0u);  // on no list
    // Creating for channel 1 leaves the count at 1, because raising it belongs to the operations
    // that put an item on a list.
    EXPECT_EQ(ld8(kModel + AnimatedModel::kSlotsInUse), 1u);
    EXPECT_EQ(call_log().back(), "bind");
  }
  EXPECT_EQ(pose_->call(0).args[0], kPackage);
  EXPECT_EQ(pose_->call(0).args[1], 0x03000009u);
  EXPECT_EQ(set_model_->count(), 0u);  // the model had an ID
}

// A typed ID of 0xFFFFFFFF means that the model has none yet. SetModel must come first in the log,
// ahead of the allocation and the constructor.
TEST_F(CreateTest, PoseItemOfAnUnboundModelBindsTheModelFirst) {
  st32(kModel + 32, 0xFFFFFFFF);
  call_this(AnimatedModel_CreateChannelItem, kModel, 0u, 0x03000009u, 0u);
  ASSERT_EQ(set_model_->count(), 1u);
  EXPECT_EQ(set_model_->call(0).args[0], 0x03000009u);
  EXPECT_EQ(call_log().front(), "SetModel");
}

TEST_F(CreateTest, NothingWithoutALoadedPackageForOtherClassesOrWithoutMemory) {
  struct Case {
    const char* name;
    uint32_t package;
    uint32_t root;
    uint32_t id;
    bool memory;
  };
  // The two cases without memory stand last because the failing allocator stays in place once it
  // is installed.
  const Case cases[] = {
      {"no package", 0, 0x700000, 0x03000009, true},
      {"not loaded", kPackage, 0, 0x03000009, true},
      {"class 5", kPackage, 0x700000, 0x05000009, true},
      {"no memory, class 3", kPackage, 0x700000, 0x03000009, false},
      {"no memory, class 4", kPackage, 0x700000, 0x04000009, false},
  };
  for (const Case& k : cases) {
    st32(kModel + 28, k.package);
    st32(kPackage + 36, k.root);
    st32(kModel + 32, 0x03000001);
    if (!k.memory) alloc_->does([](GuestContext& g, const FakeCall&) { g.g_eax = 0; });
    EXPECT_EQ(call_this(AnimatedModel_CreateChannelItem, kModel, 0u, k.id, 0u), 12);
    EXPECT_EQ(c.g_eax, 0u) << k.name;
    // A failed creation must leave the model's typed ID as it was, since the ID is written only
    // after an item exists.
    EXPECT_EQ(ld32(kModel + 32), 0x03000001u) << k.name;
  }
  EXPECT_EQ(pose_->count() + anim_->count() + bind_->count(), 0u);
}

// Filling channel 2 takes the count from 1 to 3, which also brings channel 1 into use, still
// empty.
TEST_F(CreateTest, ReplaceEmptiesTheChannelAndRaisesTheCount) {
  link(2, {7, 8});
  EXPECT_EQ(call_this(AnimatedModel_ReplaceChannelItem, kModel, 2u, 0x04000009u, 0u), 12);
  uint32_t it = c.g_eax;
  ASSERT_NE(it, 0u);
  EXPECT_EQ(items_of(2), (std::vector<uint32_t>{it}));
  EXPECT_EQ(ld8(kModel + AnimatedModel::kSlotsInUse), 3u);
  EXPECT_EQ(items_of(1), (std::vector<uint32_t>{}));
  EXPECT_EQ(delete_all_->call(0).ecx, channel(2));
  EXPECT_EQ(delete_all_->call(0).args[0], 0u);
  // A failed creation leaves the channel alone.
  call_this(AnimatedModel_ReplaceChannelItem, kModel, 2u, 0x05000009u, 0u);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(items_of(2), (std::vector<uint32_t>{it}));
  // Still one call: the item is created before the channel is emptied, so a failure never reaches
  // the emptying.
  EXPECT_EQ(delete_all_->count(), 1u);
}

// Fakes the three ways of making a controller: from the model, plain, and from the model with a
// channel. They answer the block they were given and write nothing into it, so the tests judge
// controllers by address, size and recorded arguments.
class ControllerTest : public ChannelsTest {
 protected:
  void SetUp() override {
    ChannelsTest::SetUp();
    owner_ctor_ = &fake(guest_addr::PoseSnapshotLayer_ctorFromItem, "ctorOwner").pops(4).does(answer());
    plain_ctor_ = &fake(guest_addr::PoseSnapshotLayer_ctor, "ctor").does(answer());
    channel_ctor_ =
        &fake(guest_addr::PoseSnapshotLayer_ctorFromList, "ctorChannel").pops(8).does(answer());
    copy_ = &fake(guest_addr::PoseSnapshotLayer_CopyFrom, "CopyFrom").pops(4);
  }
  static std::function<void(GuestContext&, const FakeCall&)> answer() {
    return [](GuestContext& g, const FakeCall& k) { g.g_eax = k.ecx; };
  }
  FakeGuestFunction* owner_ctor_ = nullptr;
  FakeGuestFunction* plain_ctor_ = nullptr;
  FakeGuestFunction* channel_ctor_ = nullptr;
  FakeGuestFunction* copy_ = nullptr;
};

// Mask 0b101 selects channels 0 and 2. Channel 0 gets the controller made for the model, channel 2
// a separate 80-byte one filled by CopyFrom, and channel 1 is only emptied, hence three DeleteAll
// calls.
TEST_F(ControllerTest, MaskPutsTheFirstControllerAndCopiesIntoTheSetChannels) {
  st8(kModel + AnimatedModel::kSlotsInUse, 3);
  link(0, {1});
  link(1, {2});
  link(2, {3});
  EXPECT_EQ(call_this(AnimatedModel_SetChannelsFromMask, kModel, 0b101u), 4);
  uint32_t first = c.g_eax;
  ASSERT_NE(first, 0u);
  EXPECT_EQ(owner_ctor_->call(0).args[0], kModel);
  EXPECT_EQ(items_of(0), (std::vector<uint32_t>{first}));
  EXPECT_EQ(items_of(1), (std::vector<uint32_t>{}));
  ASSERT_EQ(items_of(2).size(), 1u);
  uint32_t copy = items_of(2)[0];
  EXPECT_NE(copy, first);
  EXPECT_EQ(heap_.size(copy), 80u);
  EXPECT_EQ(copy_->call(0).ecx, copy);
  EXPECT_EQ(copy_->call(0).args[0], first);
  EXPECT_EQ(delete_all_->count(), 3u);
}

// With two channels in use the loop stops at index 1, so bit 2 is never tested. The controller is
// made before the loop for any mask other than 0, which is why EAX is still set although nothing
// is pushed.
TEST_F(ControllerTest, MaskBitsAtOrAboveTheCountAreIgnored) {
  st8(kModel + AnimatedModel::kSlotsInUse, 2);
  link(0, {1});
  link(1, {2});
  call_this(AnimatedModel_SetChannelsFromMask, kModel, 0b100u);
  uint32_t first = c.g_eax;
  EXPECT_NE(first, 0u);
  EXPECT_EQ(items_of(0), (std::vector<uint32_t>{}));
  EXPECT_EQ(items_of(1), (std::vector<uint32_t>{}));
  EXPECT_EQ(push_->count(), 0u);
  EXPECT_EQ(ld8(kModel + AnimatedModel::kSlotsInUse), 2u);
  // Mask 0: no controller, every channel emptied.
  link(0, {1});
  call_this(AnimatedModel_SetChannelsFromMask, kModel, 0u);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(items_of(0), (std::vector<uint32_t>{}));
  EXPECT_EQ(owner_ctor_->count(), 1u);
  // This controller was put on no channel, so the test gives it back to the heap itself.
  heap_.free(first);
}

TEST_F(ControllerTest, ReplaceControllerForTheChannel) {
  link(1, {4});
  EXPECT_EQ(call_this(AnimatedModel_ReplaceChannelController, kModel, 1u), 4);
  uint32_t ctl = c.g_eax;
  ASSERT_NE(ctl, 0u);
  EXPECT_EQ(channel_ctor_->call(0).args[0], kModel);
  // The constructor receives the channel as well as the model, and it runs before the channel is
  // emptied.
  EXPECT_EQ(channel_ctor_->call(0).args[1], channel(1));
  EXPECT_EQ(items_of(1), (std::vector<uint32_t>{ctl}));
  EXPECT_EQ(ld8(kModel + AnimatedModel::kSlotsInUse), 2u);
  // A constructor answering 0, or no memory: 0 and the channel untouched.
  channel_ctor_->does([](GuestContext& g, const FakeCall&) { g.g_eax = 0; });
  call_this(AnimatedModel_ReplaceChannelController, kModel, 1u);
  EXPECT_EQ(c.g_eax, 0u);
  alloc_->does([](GuestContext& g, const FakeCall&) { g.g_eax = 0; });
  call_this(AnimatedModel_ReplaceChannelController, kModel, 1u);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(items_of(1), (std::vector<uint32_t>{ctl}));
  // Two calls, not three: without memory the constructor is not reached.
  EXPECT_EQ(channel_ctor_->count(), 2u);
}

TEST_F(ChannelsTest, PruneChannelsEmptiesTheChannelsTheRecordDoesNotName) {
  st8(kModel + AnimatedModel::kSlotsInUse, 3);
  // Entries: channel 2 with one 12-byte record, then channel 0 with none.
  constexpr uint32_t kEntries = 0x551000;
  put_words(kRecord + 12, {kEntries, 2});
  st16(kEntries + 0, 2);
  st16(kEntries + 2, 1);
  // An entry is 8 bytes plus 12 for each of its records, so after one record the next entry starts
  // at 8 + 12 = 20.
  st16(kEntries + 20 + 0, 0);
  st16(kEntries + 20 + 2, 0);
  EXPECT_EQ(call_this(AnimatedModel_PruneChannels, kModel, kRecord), 4);
  ASSERT_EQ(delete_all_->count(), 1u);
  EXPECT_EQ(delete_all_->call(0).ecx, channel(1));
  // No entries: every channel in use.
  put_words(kRecord + 12, {0, 0});
  call_this(AnimatedModel_PruneChannels, kModel, kRecord);
  // One call from before plus three for the channels in use. With a count of 0 the entry pointer
  // is not read, so it may be 0.
  EXPECT_EQ(delete_all_->count(), 4u);
}

TEST_F(ChannelsTest, UpdateVisitsNodesSetsColoursAndSendsSoundPositions) {
  st8(kModel + AnimatedModel::kSlotsInUse, 2);
  stf32(guest_data::FloatOne, 1.0f);
  stf32(guest_data::Float_315094, 0.5f);
  link(0, {1, 2});
  link(1, {3});
  constexpr uint32_t kNodeA = 0x580000;
  constexpr uint32_t kNodeB = 0x581000;
  put_object(kNodeA, kNodeVtable);
  put_object(kNodeB, kNodeVtable);
  // 1: node with colour from its weight 0.5 (not below the threshold); 2: sounds only;
  // 3: node (colour not asked) and an empty sound list.
  st32(item(1) + ChannelItem::kFlags, ChannelItem::kHasNode | ChannelItem::kColourFollowsWeight);
  st32(item(1) + ChannelItem::kAttached, kNodeA);
  st32(item(1) + ChannelItem::kWeight, 0x590000);
  stf32(0x590000, 0.5f);
  // Starting with every bit set shows that only bit 1 is cleared: 0xFFFF becomes 0xFFFD.
  st16(kNodeA + ChannelNode::kRenderFlags, 0xFFFF);
  st32(item(2) + ChannelItem::kFlags, ChannelItem::kHasSounds);
  st32(item(2) + ChannelItem::kSounds, 0x5A0000);
  st32(item(3) + ChannelItem::kFlags, ChannelItem::kHasNode | ChannelItem::kHasSounds);
  st32(item(3) + ChannelItem::kAttached, kNodeB);
  // Offset 48 is the matrix's translation row, the position sent to the sounds.
  put_floats(kMatrix + 48, {7, 8, 9, 1});
  auto& visit = fake(kNodeVisit, "visit").pops(12);
  std::vector<float> pos, vel;
  auto& send = fake(guest_addr::SoundList_SendCmd30, "SendCmd30")
                   .pops(8)
                   .does([&](GuestContext&, const FakeCall& k) {
                     // The values are copied during the call because both vectors are locals on
                     // the guest stack and do not outlive it.
                     pos = floats_at(k.args[0], 4);
                     vel = floats_at(k.args[1], 4);
                   });
  EXPECT_EQ(call_this(AnimatedModel_UpdateChannelItems, kModel, kMatrix, 0xA1u, 0xB2u), 12);
  EXPECT_EQ(ld8(kModel + AnimatedModel::kDrawAttachments), 1u);
  EXPECT_EQ(trim_->count(), 2u);
  EXPECT_EQ(trim_->call(1).ecx, channel(1));
  ASSERT_EQ(visit.count(), 2u);
  EXPECT_EQ(visit.call(0).ecx, kNodeA);
  EXPECT_EQ(visit.call(0).args[0], kMatrix);
  EXPECT_EQ(visit.call(0).args[1], 0xA1u);
  EXPECT_EQ(visit.call(0).args[2], 0xB2u);
  EXPECT_EQ(visit.call(1).ecx, kNodeB);
  EXPECT_EQ(floats_at(kNodeA + ChannelNode::kColour, 4), (std::vector<float>{1, 1, 1, 0.5f}));
  EXPECT_EQ(ld16(kNodeA + ChannelNode::kRenderFlags), 0xFFFDu);  // equal to the threshold: clear
  EXPECT_EQ(ld32(kNodeB + ChannelNode::kColour), 0u);            // colour not asked
  ASSERT_EQ(send.count(), 1u);
  // The argument is the address of the list inside the item, 0x78 = 120 bytes in, and not the word
  // stored there.
  EXPECT_EQ(send.call(0).ecx, item(2) + 120);
  EXPECT_EQ(pos, (std::vector<float>{7, 8, 9, 1}));
  EXPECT_EQ(vel, (std::vector<float>{0, 0, 0, 0}));
  EXPECT_EQ(c.g_esp, kStackTop);
}

TEST_F(ChannelsTest, UpdateAlphaBelowThresholdOrUnorderedSetsOrClearsTranslucency) {
  stf32(guest_data::FloatOne, 1.0f);
  stf32(guest_data::Float_315094, 0.5f);
  link(0, {1});
  constexpr uint32_t kNodeA = 0x580000;
  put_object(kNodeA, kNodeVtable);
  fake(kNodeVisit, "visit").pops(12);
  st32(item(1) + ChannelItem::kFlags, ChannelItem::kHasNode | ChannelItem::kColourFollowsWeight);
  st32(item(1) + ChannelItem::kAttached, kNodeA);
  st32(item(1) + ChannelItem::kWeight, 0x590000);
  struct Case {
    float alpha;
    uint16_t flags;
  };
  // A NaN weight makes the test alpha < threshold false, so it ends in the same branch as 0.75 and
  // the bit stays clear.
  const Case cases[] = {{0.25f, 0x0002}, {0.75f, 0x0000},
                        {std::numeric_limits<float>::quiet_NaN(), 0x0000}};
  for (const Case& k : cases) {
    stf32(0x590000, k.alpha);
    st16(kNodeA + ChannelNode::kRenderFlags, 0x0000);
    call_this(AnimatedModel_UpdateChannelItems, kModel, kMatrix, 0u, 0u);
    EXPECT_EQ(ld16(kNodeA + ChannelNode::kRenderFlags), k.flags) << k.alpha;
  }
  // Nothing to update: itemsUpdated 0.
  st32(item(1) + ChannelItem::kAttached, 0);
  call_this(AnimatedModel_UpdateChannelItems, kModel, kMatrix, 0u, 0u);
  EXPECT_EQ(ld8(kModel + AnimatedModel::kDrawAttachments), 0u);
}

TEST_F(ChannelsTest, AdvanceStepsItemsTailToHeadByTheAbsoluteScaledFrameTime) {
  st8(kModel + AnimatedModel::kSlotsInUse, 2);
  link(0, {1, 2});
  link(1, {3});
  auto& step_weight = fake(guest_addr::PoseLayer_StepWeight, "Advance").pops(4);
  auto& step = fake(kItemStep, "step").pops(4);
  stf32(guest_data::ScaledTickOverFrameRate, 0.5f);
  // Both signs must give the same step: |-3 x 0.5| = |3 x 0.5| = 1.5.
  for (float rate : {-3.0f, 3.0f}) {
    step_weight.clear();
    step.clear();
    stf32(kModel + AnimatedModel::kRate, rate);
    // All bits set beforehand, so 0xF7 shows that the advance clears bit 3 alone.
    st8(kModel + 16, 0xFF);
    EXPECT_EQ(call_this(AnimatedModel_AdvanceChannels, kModel), 0);
    ASSERT_EQ(step_weight.count(), 3u);
    EXPECT_EQ(step_weight.call(0).ecx, item(2));
    EXPECT_EQ(step_weight.call(1).ecx, item(1));
    EXPECT_EQ(step_weight.call(2).ecx, item(3));
    for (const FakeCall& k : step_weight.calls()) EXPECT_EQ(k.args[0], bits(1.5f));
    EXPECT_EQ(step.call(0).ecx, item(2));
    EXPECT_EQ(step.call(0).args[0], kModel);
    EXPECT_EQ(ld8(kModel + 16), 0xF7u);
  }
  // One pass logs eight calls: a trim for each of two channels and a weight step plus an item step
  // for each of three items. An item finishes both before the next one begins.
  std::vector<std::string> tail = call_log().last(8);
  EXPECT_EQ(tail, (std::vector<std::string>{"Trim", "Advance", "step", "Advance", "step", "Trim",
                                            "Advance", "step"}));
}

}  // namespace animated_model_channels_test
