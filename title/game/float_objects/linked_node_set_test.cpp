/*
 * Drives the linked node set through construction, binding to a character, showing, hiding,
 * starting and stopping, with the engine calls faked. The tests read results straight from guest
 * memory by byte offset, so a change of layout must be carried into these numbers. Most build the
 * set with the constructor first, since the later routines read the flags and owner it clears. Two
 * characters share one scene object, and which of them is the active character decides where the
 * model group comes from.
 */
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/float_objects/float_objects_shared.h"

namespace linked_node_set_test {

constexpr uint32_t kSet = 0x500000;
constexpr uint32_t kChar = 0x510000;
constexpr uint32_t kScene = 0x511000;
constexpr uint32_t kGroup = 0x512000;
constexpr uint32_t kSecond = 0x513000;
constexpr uint32_t kItems = 0x520000;  // item for ID 0x03000047 + i at +0x1000 i
constexpr uint32_t kItemVt = 0x530000;
constexpr uint32_t kPrepare = 0x5E0000;
constexpr uint32_t kRecord = 0x540000;
constexpr uint32_t kVecs = 0x550000;
constexpr uint32_t kOther = 0x560000;

uint32_t item(uint32_t i) { return kItems + 0x1000 * i; }

class LinkedNodeSetTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    st32(kChar + 4, kScene);
    st32(kOther + 4, kScene);
    // The scene's word points 4 bytes into the group; set-up is expected to store kGroup itself.
    st32(kScene + 316, kGroup + 4);
    find_ = &fake(guest_addr::SortedKeyTable_Find, "Find").returns(kRecord);
    // Bit i of fail_mask_ makes creation fail for ID 0x03000047 + i, so 0x2 fails 0x03000048.
    make_ = &fake(guest_addr::CreateItemForTypedRecord, "Make").does([this](GuestContext& g, const FakeCall& k) {
      uint32_t i = k.args[1] - 0x03000047;
      g.g_eax = (fail_mask_ >> i) & 1 ? 0 : item(i);
    });
    attach_ = &fake(guest_addr::Group_AttachChild, "Attach").pops(4);
    link_ = &fake(guest_addr::RegisteredObject_AddListedItemA, "Link").pops(8);
    prepare_ = &fake(kPrepare, "Prepare");
    second_ = &fake(guest_addr::Character_GetSecondAttachment, "Second").returns(kSecond);
    clear_ = &fake(guest_addr::ModelRig_ClearFlags14And16, "Clear");
    active_ = &fake(guest_addr::SoundList_IsAnyActive, "Active").returns(0);
    stop_ = &fake(guest_addr::Sound_StopList, "StopList");
    sound_ = &fake(guest_addr::Sound_StartAtObject, "Sound");
    // Flag bytes start with all bits set so that cleared bits show. Item 2 gets no model, which
    // exercises the branches that skip linking and the model call.
    for (uint32_t i = 0; i < 4; ++i) {
      st32(item(i), kItemVt);
      st8(item(i) + 16, 0xFF);
      st32(item(i) + 260, i == 2 ? 0 : item(i) + 0x800);
    }
    st32(kItemVt + 16, kPrepare);
    st8(kSecond + 16, 0x07);
  }
  uint32_t fail_mask_ = 0;
  FakeGuestFunction *find_, *make_, *attach_, *link_, *prepare_, *second_, *clear_, *active_, *stop_, *sound_;
};

TEST_F(LinkedNodeSetTest, ConstructedEmpty) {
  // The pattern tells words the constructor zeroes from words it leaves alone. 1444 bytes reach
  // the end of the inverse matrix, 1380 + 64.
  guest_fill32(kSet, 0xAAAAAAAA, 1444 / 4);
  EXPECT_EQ(call_this(LinkedNodeSet_Construct, kSet), 0);
  EXPECT_EQ(c.g_eax, kSet);
  for (uint32_t k = 0; k < 4; ++k) {
    uint32_t n = kSet + 204 + 32 * k;
    std::vector<uint32_t> words;
    for (uint32_t i = 0; i < 8; ++i) words.push_back(ld32(n + 4 * i));
    EXPECT_EQ(words, (std::vector<uint32_t>{guest_data::LinkedNode_vtable, 0, 0, 0, n, 0, 0, 0xFFFFFFFFu}));
  }
  for (uint32_t off : {128u, 132u, 136u, 140u, 144u, 148u, 152u, 156u, 160u, 164u, 168u, 176u, 180u, 184u, 188u, 192u,
                       196u, 332u, 336u, 340u})
    EXPECT_EQ(ld32(kSet + off), 0u) << off;
  // Among the untouched words are the group at 200 and item slots at 344 and 352, which binding
  // fills in.
  for (uint32_t off : {0u, 48u, 172u, 200u, 344u, 352u, 356u, 1380u}) EXPECT_EQ(ld32(kSet + off), 0xAAAAAAAAu) << off;
}

TEST_F(LinkedNodeSetTest, NodeCreated) {
  auto& alloc = fake(guest_addr::MemAlloc, "Alloc").returns(kVecs);
  EXPECT_EQ(call_std(LinkedNode_Create), 0);
  EXPECT_EQ(c.g_eax, kVecs);
  EXPECT_EQ(alloc.calls()[0].args[0], 32u);
  EXPECT_EQ(ld32(kVecs), guest_data::LinkedNode_vtable);
  EXPECT_EQ(ld32(kVecs + 16), kVecs);
  EXPECT_EQ(ld32(kVecs + 28), 0xFFFFFFFFu);
  // A failed allocation must come back as 0 without any node words being written.
  alloc.returns(0);
  call_std(LinkedNode_Create);
  EXPECT_EQ(c.g_eax, 0u);
}

TEST_F(LinkedNodeSetTest, SetUpMakesFourHiddenItemsInOrder) {
  call_this(LinkedNodeSet_Construct, kSet);
  // A non-zero low byte beforehand proves that the routine itself sets AL to 0.
  c.g_eax = 0x12345678;
  EXPECT_EQ(call_this(SetUpItemGroup47, kSet, kOther), 4);
  EXPECT_EQ(c.al(), 0);
  EXPECT_EQ(ld32(kSet + 196), kOther);
  EXPECT_EQ(ld32(kSet + 200), kGroup);
  EXPECT_EQ(find_->calls()[0].args[0], 0x01000040u);
  EXPECT_EQ(make_->count(), 4u);
  EXPECT_EQ(make_->calls()[0].args[0], kRecord);
  EXPECT_EQ(ld32(kSet + 340), item(0));  // 0x03000047
  EXPECT_EQ(ld32(kSet + 344), item(1));
  EXPECT_EQ(ld32(kSet + 348), item(2));
  EXPECT_EQ(ld32(kSet + 352), item(3));
  EXPECT_EQ(attach_->calls()[0].ecx, kGroup);
  EXPECT_EQ(attach_->calls()[0].args[0], item(0));
  // Node of item 0x03000047 is the one at +300 with index 3; the item without a model is not linked.
  ASSERT_EQ(link_->count(), 3u);
  EXPECT_EQ(link_->calls()[0].ecx, kOther);
  EXPECT_EQ(link_->calls()[0].args[0], item(0));
  EXPECT_EQ(link_->calls()[0].args[1], kSet + 300);
  // Creation order differs from node order: the IDs take nodes 300, 204, 236 and 268. The item for
  // 236 has no model, so the third link is already 268.
  EXPECT_EQ(link_->calls()[1].args[1], kSet + 204);
  EXPECT_EQ(link_->calls()[2].args[1], kSet + 268);
  // Index and owner are written before any item is made, so the unlinked node has them too.
  for (uint32_t k = 0; k < 4; ++k) {
    EXPECT_EQ(ld32(kSet + 204 + 32 * k + 28), k);
    EXPECT_EQ(ld32(kSet + 204 + 32 * k + 24), kSet);
  }
  for (uint32_t i = 0; i < 4; ++i) {
    EXPECT_EQ(ld8(item(i) + 16), 0xFCu);
    EXPECT_EQ(ld8(item(i) + 124), 0x13u);
  }
  EXPECT_EQ(prepare_->count(), 4u);
  EXPECT_EQ(second_->count(), 0u);
}

TEST_F(LinkedNodeSetTest, ActiveCharacterUsesTheSecondAttachment) {
  st32(guest_data::ActiveCharacter, kChar);
  fail_mask_ = 0x2;  // no item for 0x03000048
  call_this(SetUpItemGroup47, kSet, kChar);
  EXPECT_EQ(ld32(kSet + 200), kSecond);
  // Binding hides the group as well: 0x07 without the two low bits is 0x04.
  EXPECT_EQ(ld8(kSecond + 16), 0x04u);
  EXPECT_EQ(ld32(kSet + 344), 0u);
  EXPECT_EQ(attach_->count(), 3u);
  // Without a second attachment nothing is made and the group stays.
  second_->returns(0);
  // 0x77 marks the group word, which the early return must not reach. The slot at 340 still holds
  // an item from the first run, so its zero shows that slots are cleared before that return.
  st32(kSet + 200, 0x77);
  make_->clear();
  call_this(SetUpItemGroup47, kSet, kChar);
  EXPECT_EQ(c.al(), 0);
  EXPECT_EQ(ld32(kSet + 200), 0x77u);
  EXPECT_EQ(make_->count(), 0u);
  EXPECT_EQ(ld32(kSet + 340), 0u);
}

TEST_F(LinkedNodeSetTest, ShowAndHide) {
  call_this(LinkedNodeSet_Construct, kSet);
  st32(guest_data::ActiveCharacter, kChar);
  // A fresh set: only bit 0 changes.
  call_this(LinkedNodeSet_SetShown, kSet, 1u);
  EXPECT_EQ(ld32(kSet + 128), 1u);
  EXPECT_TRUE(call_log().empty());
  call_this(SetUpItemGroup47, kSet, kChar);
  clear_calls();
  st8(kSecond + 126, 1);
  st8(item(0) + 126, 1);
  // Only the low byte of the argument counts; 0x101 reduces to 1, which shows the set.
  EXPECT_EQ(call_this(LinkedNodeSet_SetShown, kSet, 0x101u), 4);
  EXPECT_EQ(ld8(kSecond + 16), 0x05u);
  EXPECT_EQ(ld8(kSecond + 126), 0u);
  // Hiding clears two bits but showing sets only the lowest, so 0xFC becomes 0xFD.
  EXPECT_EQ(ld8(item(0) + 16), 0xFDu);
  EXPECT_EQ(ld8(item(0) + 126), 0u);
  EXPECT_EQ(clear_->count(), 3u);  // the items with a model object
  // The group is handled first but has no model here, so the first call belongs to item 0.
  EXPECT_EQ(clear_->calls()[0].ecx, item(0) + 0x800);
  // Hiding rewrites the flags as a 16-bit word, so the neighbouring byte must survive.
  st8(item(1) + 17, 0x5A);
  call_this(LinkedNodeSet_SetShown, kSet, 0u);
  EXPECT_EQ(ld32(kSet + 128) & 1, 0u);
  EXPECT_EQ(ld8(kSecond + 16), 0x04u);
  EXPECT_EQ(ld8(item(1) + 16), 0xFCu);
  EXPECT_EQ(ld8(item(1) + 17), 0x5Au);
  // Owned by another character: the group is left alone.
  st32(kSet + 196, kOther);
  call_this(LinkedNodeSet_SetShown, kSet, 1u);
  EXPECT_EQ(ld8(kSecond + 16), 0x04u);
}

TEST_F(LinkedNodeSetTest, StartStoresTheVectorsAndTheInverse) {
  call_this(LinkedNodeSet_Construct, kSet);
  st32(kSet + 200, kGroup);
  // Starting clears the fading bit 0x2, adds running 0x4 and shown 0x1, and keeps 0x8: 0xA becomes
  // 0xD.
  st32(kSet + 128, 0x2 | 0x8);
  auto& inv = fake(guest_addr::Matrix4_Inverse, "Inverse").pops(4).does([](GuestContext& g, const FakeCall& k) {
    guest_fill32(k.args[0], 0x3F800000u, 16);
    g.g_eax = k.args[0];
  });
  put_floats(kVecs, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
  // The vectors lie side by side in both source and set, so one read of twelve floats checks all
  // three.
  EXPECT_EQ(call_this(LinkedNodeSet_Start, kSet, kVecs, kVecs + 16, kVecs + 32), 12);
  EXPECT_EQ(ld32(kSet + 128), 0x1u | 0x4u | 0x8u);
  EXPECT_EQ(floats_at(kSet + 164, 1)[0], 1.0f);
  EXPECT_EQ(inv.calls()[0].ecx, kGroup + 136);
  EXPECT_EQ(floats_at(kSet + 1380, 16), std::vector<float>(16, 1.0f));
  EXPECT_EQ(floats_at(kSet, 12), (std::vector<float>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
}

TEST_F(LinkedNodeSetTest, StopPlaysTheStopSoundAndSilences) {
  call_this(LinkedNodeSet_Construct, kSet);
  st32(guest_data::ActiveCharacter, kChar);
  // Silencing the loop needs a non-zero owner, which the constructor does not provide.
  st32(kSet + 196, kOther);
  put_floats(kSet + 164, {1.0f});
  EXPECT_EQ(call_this(LinkedNodeSet_Stop, kSet), 0);
  EXPECT_EQ(ld32(kSet + 128), 2u);
  EXPECT_EQ(floats_at(kSet + 164, 1)[0], 0.0f);
  EXPECT_EQ(sound_->count(), 0u);
  EXPECT_EQ(stop_->count(), 0u);
  active_->returns(1);
  call_this(LinkedNodeSet_Stop, kSet);
  EXPECT_EQ(sound_->calls()[0].args[0], 0x1AF000D2u);
  EXPECT_EQ(sound_->calls()[0].args[1], kScene);
  EXPECT_EQ(stop_->calls()[0].ecx, kSet + 332);
  // Silent: the stop sound still plays, the loop is left running.
  st32(kSet + 128, 0x10);
  call_this(LinkedNodeSet_Stop, kSet);
  EXPECT_EQ(sound_->count(), 2u);
  EXPECT_EQ(stop_->count(), 1u);
}

TEST_F(LinkedNodeSetTest, HideAndSilenceKeepsTheOtherFlags) {
  call_this(LinkedNodeSet_Construct, kSet);
  st32(kSet + 196, kOther);
  // Only the shown bit goes, 0x7 to 0x6, and the target level stays 1: unlike a stop, this starts
  // no fade and plays no stop sound.
  st32(kSet + 128, 0x7);
  put_floats(kSet + 164, {1.0f});
  active_->returns(1);
  call_this(LinkedNodeSet_HideAndSilence, kSet);
  EXPECT_EQ(ld32(kSet + 128), 0x6u);
  EXPECT_EQ(floats_at(kSet + 164, 1)[0], 1.0f);
  EXPECT_EQ(stop_->count(), 1u);
  EXPECT_EQ(sound_->count(), 0u);
  // Without an owner the loop is not stopped although a sound is reported active, so the count
  // stays at 1.
  st32(kSet + 196, 0);
  call_this(LinkedNodeSet_HideAndSilence, kSet);
  EXPECT_EQ(stop_->count(), 1u);
}

}  // namespace linked_node_set_test
