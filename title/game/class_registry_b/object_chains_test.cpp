/*
 * Runs the chain, vector, timer, rider-load and forwarding routines on objects laid out by hand in
 * guest memory. Each test writes fields at fixed offsets, calls a routine with the object as its
 * this pointer, then reads registers, the x87 stack or memory. The number call_this answers is the
 * count of argument bytes the routine popped, so it checks the calling convention too. A chain is
 * a head plus linked nodes, and several routines reach theirs through the object's scene and the
 * owner behind it.
 */
#include <utility>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_class_registry_b.h"
#include "title/symbols/game_game_state.h"

namespace object_chains_test {

constexpr uint32_t kObject = 0x500000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kRecord = 0x520000;
constexpr uint32_t kOwner = 0x530000;
constexpr uint32_t kNodes = 0x540000;
constexpr uint32_t kRiders = 0x550000;
constexpr uint32_t kVtable = 0x560000;
constexpr uint32_t kSlot122 = 0x600000;

class ObjectChainsTest : public GuestTest {
 protected:
  // A chain of nodes 16 bytes apart behind the head at head_offset, holding payloads.
  void chain(uint32_t head, const std::vector<uint32_t>& payloads) {
    // The head counts as a node here: the first pass writes its next link at head + 4. For the
    // head at +908 that is +912, so storing 0 there empties the chain.
    uint32_t prev = head;
    for (size_t i = 0; i < payloads.size(); ++i) {
      uint32_t n = kNodes + 16 * static_cast<uint32_t>(i);
      st32(prev + 4, n);
      st32(n, prev);
      // The newest node ends the chain until the next pass overwrites this link.
      st32(n + 4, 0);
      st32(n + 8, payloads[i]);
      prev = n;
    }
  }
};

TEST_F(ObjectChainsTest, IsInLinkListTestsPayloadsOfTheCarriedChain) {
  chain(kObject + 908, {0x11, 0x22, 0x33});
  // 0x33 sits in the third node, so the walk must pass two nodes that do not match.
  EXPECT_EQ(call_this(Object_IsInLinkList, kObject, 0x33u), 4);
  EXPECT_EQ(c.al(), 1u);  // AL alone is the answer
  // A node's own address is no payload.
  call_this(Object_IsInLinkList, kObject, kNodes + 16);
  EXPECT_EQ(c.al(), 0u);
  st32(kObject + 912, 0);
  // 0x11 is still in the first node's payload, but the head no longer leads to it.
  call_this(Object_IsInLinkList, kObject, 0x11u);
  EXPECT_EQ(c.al(), 0u);
}

TEST_F(ObjectChainsTest, ClearsTouchOnlyTheirVector) {
  st32(kObject + 4, kScene);
  st32(kScene + 328, kRecord);
  put_floats(kRecord + 144, {1, 2, 3, 4, 5, 6, 7, 8});
  EXPECT_EQ(call_this(Object_ClearModelSlotA, kObject), 0);
  EXPECT_EQ(c.g_eax, kRecord + 144);
  // Eight floats are compared so that a clear running past its four would show.
  EXPECT_EQ(floats_at(kRecord + 144, 8), (std::vector<float>{0, 0, 0, 0, 5, 6, 7, 8}));
  put_floats(kRecord + 144, {1, 2, 3, 4});
  EXPECT_EQ(call_this(Object_ClearModelSlotB, kObject), 0);
  EXPECT_EQ(c.g_eax, kRecord + 160);
  EXPECT_EQ(floats_at(kRecord + 144, 8), (std::vector<float>{1, 2, 3, 4, 0, 0, 0, 0}));
}

TEST_F(ObjectChainsTest, StartTimedValues) {
  stf32(guest_data::GameClock, 12.5f);
  // Bit 7 is set beforehand to show that the start only adds bit 0: 0x80 becomes 0x81.
  st8(kObject + 560, 0x80);
  EXPECT_EQ(call_this(Object_StartTimedValues, kObject, 7u, 2.5f, 9u), 12);
  EXPECT_EQ(ld32(kObject + 1088), 7u);
  EXPECT_EQ(ldf32(kObject + 1084), 2.5f);
  EXPECT_EQ(ld32(kObject + 1080), 9u);
  // The duration 2.5 is stored twice, as a timed value and in the timer, which also takes the
  // clock's 12.5 at +1044.
  EXPECT_EQ(ldf32(kObject + 1040), 2.5f);
  EXPECT_EQ(ldf32(kObject + 1044), 12.5f);
  EXPECT_EQ(ld8(kObject + 560), 0x81u);
}

TEST_F(ObjectChainsTest, SumOfRiderLoadsSkipsEmptyNodes) {
  st32(kObject + 4, kScene);
  st32(kScene + 324, kOwner);
  // The riders hang from the owner, not from the object. The second node has payload 0 and adds
  // nothing: 1.5 + 2.0 + 0.25 = 3.75.
  chain(kOwner + 896, {kRiders, 0, kRiders + 0x1000, kRiders + 0x2000});
  stf32(kRiders + 564, 1.5f);
  stf32(kRiders + 0x1000 + 564, 2.0f);
  stf32(kRiders + 0x2000 + 564, 0.25f);
  EXPECT_EQ(call_this(Object_SumChainedFloat564, kObject), 0);
  EXPECT_EQ(c.fpop(), 3.75);
  st32(kOwner + 900, 0);
  // The sum starts from this guest constant, so with an empty chain a changed constant comes back
  // as the total.
  stf32(guest_data::FloatZero, 0.5f);
  call_this(Object_SumChainedFloat564, kObject);
  EXPECT_EQ(c.fpop(), 0.5);
}

TEST_F(ObjectChainsTest, SumOfRiderLoadsStaysOnTheX87Stack) {
  // 0 + 0.1 + 3.7 + 0.0003 (floats), every partial sum kept and the total answered in ST0.
  // Expected doubles from exact fractions, each sum rounded to 53 or 24 bits.
  st32(kObject + 4, kScene);
  st32(kScene + 324, kOwner);
  chain(kOwner + 896, {kRiders, kRiders + 0x1000, kRiders + 0x2000});
  stf32(guest_data::FloatZero, 0.0f);
  stf32(kRiders + 564, 0.1f);
  stf32(kRiders + 0x1000 + 564, 3.7f);
  stf32(kRiders + 0x2000 + 564, 0.0003f);
  // Bits 8 and 9 of the control word set the x87 precision. 0x007F clears both and gives 24-bit
  // sums; 0x037F sets both, and its total keeps digits that a float would lose.
  for (auto [cw, want] : {std::pair<uint16_t, double>{0x037F, 0x1.e6703b652p+1}, {0x007F, 0x1.e6703ap+1}}) {
    c.g_fpu_cw = cw;
    EXPECT_EQ(call_this(Object_SumChainedFloat564, kObject), 0);
    EXPECT_EQ(c.fpop(), want) << std::hex << cw;
  }
}

TEST_F(ObjectChainsTest, ForwardersCallTheOwnersSlot122) {
  constexpr uint32_t kPeer = 0x570000, kPeerScene = 0x580000, kPeerOwner = 0x590000, kTable = 0x5A0000;
  st32(kObject + 4, kScene);
  st32(kScene + 324, kOwner);
  st32(kPeer + 4, kPeerScene);
  st32(kPeerScene + 324, kPeerOwner);
  put_object(kOwner, kVtable);
  st32(kVtable + 4 * 122, kSlot122);
  auto& slot = fake(kSlot122, "Slot122").pops(8).returns(0x55);
  EXPECT_EQ(call_this(Object_ForwardToOwnerSlot122, kObject, kPeer), 4);
  EXPECT_EQ(c.g_eax, 0x55u);
  EXPECT_EQ(slot.call(0).ecx, kOwner);
  EXPECT_EQ(slot.call(0).args[0], kPeerOwner);
  EXPECT_EQ(slot.call(0).args[1], 0u);

  constexpr uint32_t kContact = 0x5B0000;
  st32(kContact + 48, kTable);
  st16(kContact + 60, 0);
  // Index 0 reads the word at table + 10 and index 2 the one at table + 30, so the address is
  // table + 10 * index + 10. 0x9876 has its top bit set and must arrive without sign extension.
  st16(kTable + 10, 0x9876);
  EXPECT_EQ(call_this(Object_ForwardRecordWordToOwnerSlot122, kObject, kPeer, kContact), 8);
  EXPECT_EQ(slot.call(1).args[1], 0x9876u);
  st16(kContact + 60, 2);
  st16(kTable + 30, 0x0102);
  call_this(Object_ForwardRecordWordToOwnerSlot122, kObject, kPeer, kContact);
  EXPECT_EQ(slot.call(2).args[1], 0x0102u);

  // With no owner behind the peer the slot is not called, yet both forwarders still pop their
  // arguments.
  st32(kPeerScene + 324, 0);
  EXPECT_EQ(call_this(Object_ForwardToOwnerSlot122, kObject, kPeer), 4);
  EXPECT_EQ(call_this(Object_ForwardRecordWordToOwnerSlot122, kObject, kPeer, kContact), 8);
  EXPECT_EQ(slot.count(), 3u);
}

}  // namespace object_chains_test
