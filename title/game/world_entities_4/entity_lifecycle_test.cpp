/*
 * Exercises teardown, the done flag, state saving, pool entity set-up and record detaching on
 * hand-built guest memory. Each test plants objects, lists or records at fixed addresses, replaces
 * the engine calls with fakes, runs one function and then reads back the memory and the recorded
 * calls. The shared call log is what proves ordering, for example that items go before their piece
 * and the base goes last. Field offsets are written as numbers, so a changed layout constant makes
 * a test fail.
 */
#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_scene_setters.h"
#include "title/symbols/game_world_entities_4.h"

namespace entity_lifecycle_test {

constexpr uint32_t kEntity = 0x500000;
constexpr uint32_t kVtable = 0x510000;
constexpr uint32_t kPieces = 0x520000;
constexpr uint32_t kItemVtable = 0x530000;
constexpr uint32_t kItemDtor = 0x531000;
constexpr uint32_t kStream = 0x540000;

class LifecycleTest : public GuestTest {};

TEST_F(LifecycleTest, PointListDestructorFreesEveryPieceWithItsItems) {
  // Two pieces: the first with both items, the second with a main item only.
  uint32_t a = kPieces, b = kPieces + 0x100;
  // Piece words in order: previous, next, main item, marker item.
  put_words(a, {0, b, 0x560000, 0x560100});
  put_words(b, {a, 0, 0x560200, 0});
  put_object(0x560000, kItemVtable);
  put_object(0x560100, kItemVtable);
  put_object(0x560200, kItemVtable);
  put_vtable(kItemVtable, {kItemDtor});
  // List head and tail at +1020 and +1024.
  put_words(kEntity + 1020, {a, b});
  auto& item = fake(kItemDtor, "ItemDtor").pops(4);
  // Unlinks from the front only, which is enough because the destructor always removes the current
  // head.
  fake(guest_addr::List_Remove, "List_Remove").pops(4).does([](GuestContext&, const FakeCall& k) {
    uint32_t list = k.ecx, node = k.args[0];
    uint32_t next = ld32(node + 4);
    st32(list, next);
    if (next == 0) st32(list + 4, 0);
    else st32(next, 0);
    // Wiping the links makes the test fail if the destructor reads the next pointer after the
    // removal.
    st32(node, 0);
    st32(node + 4, 0);
  });
  fake(guest_addr::MemFree, "MemFree");
  auto& base = fake(guest_addr::GameObject_Destruct, "GameObject_Destruct");
  EXPECT_EQ(call_this(PointListPieceEntity_Destruct, kEntity), 0);
  EXPECT_EQ(ld32(kEntity), guest_data::PointListPieceEntity_vtable);
  EXPECT_EQ(item.calls().size(), 3u);
  // The freed pieces can still be read because MemFree is a fake that leaves memory alone.
  EXPECT_EQ(ld32(a + 8), 0u);
  EXPECT_EQ(ld32(a + 12), 0u);
  EXPECT_EQ(ld32(b + 8), 0u);
  EXPECT_EQ(base.call(0).ecx, kEntity);
  // Three item calls in all: two between the first removal and its free, one for the second piece,
  // whose marker slot is zero and must be skipped.
  EXPECT_EQ(call_log(), (std::vector<std::string>{"List_Remove", "ItemDtor", "ItemDtor", "MemFree", "List_Remove",
                                             "ItemDtor", "MemFree", "GameObject_Destruct"}));
}

TEST_F(LifecycleTest, PointListDeletingDestructor) {
  fake(guest_addr::GameObject_Destruct, "GameObject_Destruct");
  expect_deleting_dtor(PointListPieceEntity_DeletingDestructor, guest_addr::MemFree, kEntity,
                       [&](uint32_t self, uint32_t) { EXPECT_EQ(ld32(self), guest_data::PointListPieceEntity_vtable); });
}

TEST_F(LifecycleTest, RendererDestructorContinuesInTheModelItemDestructor) {
  auto& base = fake(guest_addr::MeshItem_DestroyMembers, "ModelItemDestruct");
  // The renderer's table must already be in place when the base destructor is entered, and the
  // object must reach it in ecx.
  expect_deleting_dtor(PieceRenderer_DeletingDestructor, guest_addr::MemFree, kEntity, [&](uint32_t self, uint32_t) {
    EXPECT_EQ(ld32(self), guest_data::PieceRenderer_vtable);
  });
  EXPECT_EQ(base.call(0).ecx, kEntity);
}

TEST_F(LifecycleTest, Slot41GuardHonoursTheDoneFlag) {
  constexpr uint32_t kBody = 0x570000;
  st32(kVtable + 4 * 41, kBody);
  put_object(kEntity, kVtable);
  auto& body = fake(kBody, "Body").returns(2);
  // Done bit plus one other flag: the guard must return -1, keep the word at 3 and not call the
  // body.
  st32(kEntity + 952, 3);
  EXPECT_EQ(call_this(WorldEntity_CallSlot41UnlessDone, kEntity), 0);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  EXPECT_EQ(ld32(kEntity + 952), 3u);
  EXPECT_TRUE(body.calls().empty());
  // The other flag without the done bit: the body runs, its answer 2 comes through, and the whole
  // word is cleared, not just bit 0.
  st32(kEntity + 952, 2);
  EXPECT_EQ(call_this(WorldEntity_CallSlot41UnlessDone, kEntity), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(ld32(kEntity + 952), 0u);
  EXPECT_EQ(body.call(0).ecx, kEntity);
}

TEST_F(LifecycleTest, SaveMethodsMoveTheDoneBitAndTheTakenMask) {
  fake(guest_addr::GetBitStream, "GetBitStream").returns(kStream);
  auto& bits = fake(guest_addr::BitStream_SerializeBits, "Bits").pops(8);
  auto& word = fake(guest_addr::BitStream_Serialize32, "Word").pops(4);
  // The word at +16 is the resource node; while it is zero, neither method may even fetch the
  // stream.
  st32(kEntity + 16, 0);
  call_this(PointListPieceEntity_SerializeState, kEntity);
  call_this(WorldEntity_SerializeDoneFlag, kEntity);
  EXPECT_TRUE(call_log().empty());
  st32(kEntity + 16, 0x580000);
  EXPECT_EQ(call_this(PointListPieceEntity_SerializeState, kEntity), 0);
  ASSERT_EQ(bits.calls().size(), 1u);
  EXPECT_EQ(bits.call(0).ecx, kStream);
  // The first argument is the bit mask, 1 for the done bit; the second is the address of the flag
  // word.
  EXPECT_EQ(bits.call(0).args[0], 1u);
  EXPECT_EQ(bits.call(0).args[1], kEntity + 952);
  ASSERT_EQ(word.calls().size(), 1u);
  EXPECT_EQ(word.call(0).args[0], kEntity + 1028);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"GetBitStream", "Bits", "GetBitStream", "Word"}));
  EXPECT_EQ(call_this(WorldEntity_SerializeDoneFlag, kEntity), 0);
  EXPECT_EQ(bits.calls().size(), 2u);
}

TEST_F(LifecycleTest, PoolEntitySetupAndSmallBodies) {
  // Fills +1020 to +1035 with ones so that every byte the set-up writes shows up.
  for (uint32_t i = 1020; i < 1036; i += 4) st32(kEntity + i, 0xFFFFFFFFu);
  EXPECT_EQ(call_this(PoolPieceEntity_Setup, kEntity), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(ld32(kEntity + 1020), 0u);
  EXPECT_EQ(ld32(kEntity + 1024), 0u);
  EXPECT_EQ(ld32(kEntity + 1028), 0u);
  EXPECT_EQ(ld8(kEntity + 1032), 0u);
  EXPECT_EQ(ld8(kEntity + 1033), 0u);
  EXPECT_EQ(ld8(kEntity + 1034), 1u);
  // The byte after the three state bytes is not written and keeps its fill.
  EXPECT_EQ(ld8(kEntity + 1035), 0xFFu);
  // A non-zero start value, so the 0 checked below must come from the function.
  c.g_eax = 5;
  // The returned 8 is the number of argument bytes popped.
  EXPECT_EQ(call_this(ReturnZeroTwoArgs, kEntity, 1u, 2u), 8);
  EXPECT_EQ(c.g_eax, 0u);
  call_this(GetTypeDescriptor32A6A0, kEntity);
  EXPECT_EQ(c.g_eax, guest_data::TypeDescriptor32A6A0);
  call_this(GetTypeDescriptor32A6B0, kEntity);
  EXPECT_EQ(c.g_eax, guest_data::TypeDescriptor32A6B0);
}

TEST_F(LifecycleTest, DetachFreesTheFirstLiveRecordOfTheEntity) {
  const uint32_t pool = guest_data::RecordPool;
  // Records are 96 bytes apart, start at the pool's own address and hold their entity in the first
  // word.
  auto rec = [&](int i) { return pool + 96 * i; };
  for (int i : {3, 5}) {
    st32(rec(i), kEntity);
    // From +68: delay step, seed, stamp and the three words that are to be cleared. The bytes at
    // +94 and +95 are the piece count and the state, here 2, which is neither free (1) nor parked
    // (4).
    put_words(rec(i) + 68, {9, 2389, 1234, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF});
    st8(rec(i) + 94, 12);
    st8(rec(i) + 95, 2);
  }
  EXPECT_EQ(call_this(RecordPool_DetachEntity, pool, kEntity), 4);
  EXPECT_EQ(ld32(rec(3)), 0u);
  EXPECT_EQ(ld32(rec(3) + 68), 0u);
  EXPECT_EQ(ld32(rec(3) + 72), 2389u);  // the saved seed stays
  // The largest signed 32-bit value marks an empty stamp.
  EXPECT_EQ(ld32(rec(3) + 76), 0x7FFFFFFFu);
  EXPECT_EQ(ld32(rec(3) + 80), 0u);
  EXPECT_EQ(ld32(rec(3) + 88), 0u);
  EXPECT_EQ(ld8(rec(3) + 94), 0u);
  EXPECT_EQ(ld8(rec(3) + 95), 1u);
  EXPECT_EQ(ld32(rec(5)), kEntity);  // only the first
  // A parked record only loses its entity.
  st8(rec(5) + 95, 4);
  // Record 3 no longer names the entity, so this second call reaches record 5.
  call_this(RecordPool_DetachEntity, pool, kEntity);
  EXPECT_EQ(ld32(rec(5)), 0u);
  EXPECT_EQ(ld32(rec(5) + 76), 1234u);
  EXPECT_EQ(ld8(rec(5) + 94), 12u);
  EXPECT_EQ(ld8(rec(5) + 95), 4u);
  // An unknown entity changes nothing.
  call_this(RecordPool_DetachEntity, pool, 0x12345678u);
}

}  // namespace entity_lifecycle_test
