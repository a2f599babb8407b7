/*
 * Checks the entity creators, one deleting destructor and the descriptor getters against faked
 * guest functions. The fixture makes the allocator hand out one fixed block and replaces both
 * constructors, so a test can read the block afterwards and see exactly which words the creator
 * wrote. Offsets and sizes are spelled as plain numbers, which pins the guest layout independently
 * of the named constants. Fakes record their calls, and the tests compare those records with the
 * expected arguments and counts.
 */
#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_world_entities_4.h"

namespace entity_classes_test {

constexpr uint32_t kBlock = 0x600000;

class ClassesTest : public GuestTest {
 protected:
  FakeGuestFunction* alloc_ = nullptr;
  FakeGuestFunction* base_ = nullptr;
  FakeGuestFunction* piece_ = nullptr;
  void SetUp() override {
    GuestTest::SetUp();
    alloc_ = &fake(guest_addr::MemAlloc, "MemAlloc").returns(kBlock);
    // The fake base constructor writes its own vtable, so a creator that stored the class vtable
    // before calling it would fail the vtable check.
    base_ = &fake(guest_addr::GameObject_Construct, "GameObject_Construct").does([](GuestContext&, const FakeCall& k) {
      st32(k.ecx, guest_data::GameObject_vtable);
    });
    piece_ = &fake(guest_addr::Piece_Construct, "Piece_Construct");
  }
};

TEST_F(ClassesTest, CreatorsBuildTheirClass) {
  struct Case {
    GuestFn fn;
    uint32_t size, vtable;
    // Offsets of the two list words the creator must clear; 0 means the class has none to check.
    uint32_t zeroed_a, zeroed_b;
    bool piece;
  } cases[] = {
      {PlainEntityA_Create, 1020, guest_data::PlainEntityA_vtable, 0, 0, false},
      {SinglePieceEntity_Create, 1184, guest_data::SinglePieceEntity_vtable, 1020, 1024, true},
      {SinglePieceEntity_CreateThunk, 1184, guest_data::SinglePieceEntity_vtable, 1020, 1024, true},
      {PointListPieceEntity_Create, 1040, guest_data::PointListPieceEntity_vtable, 1020, 1024, false},
      {PointListPieceEntity_CreateThunk, 1040, guest_data::PointListPieceEntity_vtable, 1020, 1024, false},
      {PoolPieceEntity_Create, 1036, guest_data::PoolPieceEntity_vtable, 1024, 1028, false},
      {PoolPieceEntity_CreateThunk, 1036, guest_data::PoolPieceEntity_vtable, 1024, 1028, false},
      {PlainEntityE_Create, 1020, guest_data::PlainEntityE_vtable, 0, 0, false},
      {PlainEntityE_CreateThunk, 1020, guest_data::PlainEntityE_vtable, 0, 0, false},
  };
  for (const Case& k : cases) {
    // Refilled for every case because all of them share one block; otherwise zeros left by an
    // earlier case could satisfy the list checks.
    for (uint32_t i = 1016; i < 1040; i += 4) st32(kBlock + i, 0xEEEEEEEE);
    // Recorded calls pile up over the cases, so the piece constructor is checked by the increase,
    // not by the total.
    size_t pieces = piece_->calls().size();
    EXPECT_EQ(call_std(k.fn), 0);
    EXPECT_EQ(c.g_eax, kBlock);
    EXPECT_EQ(alloc_->calls().back().args[0], k.size);
    EXPECT_EQ(alloc_->calls().back().args[1], 0u);
    EXPECT_EQ(ld32(kBlock), k.vtable);
    if (k.zeroed_a != 0) {
      EXPECT_EQ(ld32(kBlock + k.zeroed_a), 0u);
      EXPECT_EQ(ld32(kBlock + k.zeroed_b), 0u);
    }
    EXPECT_EQ(piece_->calls().size(), pieces + (k.piece ? 1 : 0));
    if (k.piece) {
      // The embedded piece starts at +1028, right after the two list words at +1020 and +1024.
      EXPECT_EQ(piece_->calls().back().ecx, kBlock + 1028);
    }
  }
  EXPECT_EQ(ld32(kBlock + 1020), 0xEEEEEEEEu);  // the pool entity's record link is left alone
  // With the allocator returning 0, the creator must return 0 and never reach the base
  // constructor.
  alloc_->returns(0);
  size_t constructs = base_->calls().size();
  call_std(SinglePieceEntity_Create);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(base_->calls().size(), constructs);
}

// Covers both branches of the item release: the main item is present and the marker item is zero,
// so the item destructor is needed once per destruction.
TEST_F(ClassesTest, SingleDestructorReleasesTheItems) {
  constexpr uint32_t kVt = 0x610000, kDtor = 0x611000;
  put_vtable(kVt, {kDtor});
  auto& dtor = fake(kDtor, "ItemDtor").pops(4);
  auto& base = fake(guest_addr::GameObject_Destruct, "GameObject_Destruct");
  expect_deleting_dtor(SinglePieceEntity_DeletingDestructor, guest_addr::MemFree, [&] {
    put_object(0x620000, kVt);
    // The piece at +1028 holds its main item at +8, hence +1036; the zero after it is the marker
    // item.
    put_words(kBlock + 1036, {0x620000, 0});
    // An arbitrary value in the vtable word, which shows below that the destructor leaves that
    // word as it found it.
    st32(kBlock, 0x12345678);
    return kBlock;
  }, [&](uint32_t self, uint32_t) {
    EXPECT_EQ(ld32(self + 1036), 0u);
    EXPECT_EQ(ld32(self), 0x12345678u);  // no vtable store
  });
  EXPECT_EQ(dtor.call(0).args[0], 1u);
  EXPECT_EQ(base.call(0).ecx, kBlock);
}

TEST_F(ClassesTest, DescriptorGetters) {
  struct Case {
    GuestFn fn;
    uint32_t want;
  } cases[] = {{GetTypeDescriptor32A680, guest_data::TypeDescriptor32A680},
               {GetTypeDescriptor32A690, guest_data::TypeDescriptor32A690},
               {GetTypeDescriptor32A6D0, guest_data::TypeDescriptor32A6D0},
               {GetTypeDescriptor32B1AC, guest_data::TypeDescriptor32B1AC}};
  for (const Case& k : cases) {
    EXPECT_EQ(call_this(k.fn, kBlock), 0);
    EXPECT_EQ(c.g_eax, k.want);
  }
}

}  // namespace entity_classes_test
