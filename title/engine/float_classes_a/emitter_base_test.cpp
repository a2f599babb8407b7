// The trail emitter base: creation, destruction and set-up. Float values were worked out apart
// from the code (exact results rounded to single precision).
#include <cmath>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/engine/float_classes_a/trail_emitter.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_effects.h"
#include "title/symbols/engine_float_classes_a.h"
#include "title/symbols/engine_vector_maths.h"

namespace emitter_base_test {

constexpr uint32_t kEmitter = 0x510000;
constexpr uint32_t kPackage = 0x520000;
constexpr uint32_t kEntry = 0x521000;
constexpr uint32_t kDef = 0x522000;
constexpr uint32_t kBlock = 0x530000;  // 16-byte aligned
constexpr uint32_t kObject = 0x540000;
constexpr uint32_t kItem = 0x540100;
// Bits 8 and 9 of the x87 control word choose the precision: 0x007F rounds to 24 significant bits,
// 0x037F keeps the full 64.
constexpr uint32_t kControlWords[] = {0x007F, 0x037F};

// Builds a loaded package, its entry and a definition of 3 columns by 4 rows, so that
// EmitterBase_Init succeeds unless a test alters one of them. The two fakes stand for the
// definition lookup and the allocation, the calls whose answers Init branches on.
class EmitterBaseTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    stf32(guest_data::FloatOne, 1.0f);
    stf32(guest_data::FloatHundred, 100.0f);
    stf32(guest_data::Float_2F0A98, 0.03f);
    stf32(guest_data::ColourScale, static_cast<float>(1 / 255.0));
    // Init only tests the root for zero and never reads through it, so any non-zero value means a
    // loaded package.
    st32(kPackage + TrailPackage::kRoot, 0x600000);
    st32(kEntry + TrailPackage::kEntryRecord, kDef);
    stf32(kDef + TrailDef::kLifetime, 2.5f);
    stf32(kDef + TrailDef::kTexStep, 0.3f);
    stf32(kDef + TrailDef::kTexSpan, 0.7f);
    st32(kDef + TrailDef::kRows, 4);
    st32(kDef + TrailDef::kColumns, 3);
    put_words(kDef + TrailDef::kWidthTaper, {1});
    // Init compares each switch with 1 instead of testing for non-zero, so this 2 must leave the
    // alpha bit out of the fade flags.
    st32(kDef + TrailDef::kAlphaFade, 2);  // only exactly 1 counts
    st32(kDef + TrailDef::kColourFade, 1);
    // Alpha B lies directly before alpha A, and colour B directly before colour A, so these two
    // calls fill all eight factors, B first.
    put_floats(kDef + TrailDef::kAlphaB, {0.5f, 0.25f});
    put_floats(kDef + TrailDef::kColourB, {1.0f, 0.75f, 0.1f, 0.2f, 0.3f, 0.6f});
    get_ = &fake(guest_addr::PackageRef_Get164, "Get164").returns(kEntry);
    alloc_ = &fake(guest_addr::MemAlloc, "MemAlloc").returns(kBlock);
  }
  // Returns the bytes popped, 20 for five arguments; the answer itself is left in AL. The default
  // for persistent has a bit above the low byte, to show that only that byte is stored. Rows of 0
  // takes the definition's count.
  int init(uint32_t rows, uint32_t persistent = 0x101) {
    return call_this(EmitterBase_Init, kEmitter, kPackage, 0x0C000007u, 5u, persistent, rows);
  }
  FakeGuestFunction* get_ = nullptr;
  FakeGuestFunction* alloc_ = nullptr;
};

TEST_F(EmitterBaseTest, CreateAndDelete) {
  auto& ctor = fake(guest_addr::EffectNode_ctor, "EffectNode_ctor").returns(kEmitter);
  // Dirties the four pointer fields at +124 to +136, so the zeros checked below must come from
  // EmitterBase_Create.
  put_words(kEmitter + EmitterBase::kColumnTable, {1, 2, 3, 4});
  alloc_->returns(kEmitter);
  EXPECT_EQ(call_std(EmitterBase_Create), 0);
  EXPECT_EQ(c.g_eax, kEmitter);
  EXPECT_EQ(alloc_->call(0).args[0], 204u);
  EXPECT_EQ(alloc_->call(0).args[1], 0u);
  EXPECT_EQ(ctor.call(0).ecx, kEmitter);
  EXPECT_EQ(ld32(kEmitter), guest_data::PointGrid_vtable);
  for (uint32_t off : {124u, 128u, 132u, 136u}) EXPECT_EQ(ld32(kEmitter + off), 0u) << off;
  // A failed allocation has to skip the constructor, which is why its count stays at 1 below.
  alloc_->returns(0);
  call_std(EmitterBase_Create);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(ctor.count(), 1u);

  auto& free = fake(guest_addr::MemFree, "MemFree");
  auto& dtor = fake(guest_addr::EffectNode_dtor, "EffectNode_dtor");
  st32(kEmitter + EmitterBase::kBlock, kBlock);
  // With another value in the vtable slot, the check below proves that the destructor puts its own
  // table back.
  st32(kEmitter, 0x1234);
  clear_calls();
  EXPECT_EQ(call_this(EmitterBase_DeletingDtor, kEmitter, 1u), 4);
  EXPECT_EQ(c.g_eax, kEmitter);
  // The vertex block goes first, then the base destructor runs, and the object itself is freed
  // last because flag bit 0 is set.
  EXPECT_EQ(call_log(), (std::vector<std::string>{"MemFree", "EffectNode_dtor", "MemFree"}));
  EXPECT_EQ(free.call(0).args[0], kBlock);
  EXPECT_EQ(free.call(1).args[0], kEmitter);
  EXPECT_EQ(dtor.call(0).ecx, kEmitter);
  EXPECT_EQ(ld32(kEmitter + EmitterBase::kBlock), 0u);
  EXPECT_EQ(ld32(kEmitter), guest_data::PointGrid_vtable);
  clear_calls();
  call_this(EmitterBase_DeletingDtor, kEmitter, 0u);  // no block, not freed
  EXPECT_EQ(call_log(), std::vector<std::string>{"EffectNode_dtor"});
}

// P = 3, R = 4: 784 bytes, the column table at +384, the columns at +400, +528 and +656.
TEST_F(EmitterBaseTest, InitLaysOutTheBlock) {
  // Room for the table is (3 x 4 + 16) rounded down to 16, that is 16 bytes, and 3 x 4 x 64 = 768
  // follow for the rest. The fill makes any byte that Init fails to clear stand out.
  for (uint32_t i = 0; i < 784; i += 4) st32(kBlock + i, 0xEEEEEEEEu);
  // AL starts as 0, so the 1 has to be written by Init.
  c.g_eax = 0xFFFFFF00u;
  EXPECT_EQ(init(0), 20);
  EXPECT_EQ(c.al(), 1u);
  EXPECT_EQ(get_->call(0).ecx, kEmitter + EmitterBase::kDefRef);
  EXPECT_EQ(alloc_->call(0).args[0], 784u);
  EXPECT_EQ(alloc_->call(0).args[1], 1u);
  EXPECT_EQ(ld32(kEmitter + EmitterBase::kBlock), kBlock);
  EXPECT_EQ(ld32(kEmitter + EmitterBase::kCells), kBlock);
  EXPECT_EQ(ld32(kEmitter + EmitterBase::kOffsets), kBlock + 192);
  EXPECT_EQ(ld32(kEmitter + EmitterBase::kColumnTable), kBlock + 384);
  EXPECT_EQ(ld32(kBlock + 384), kBlock + 400);
  EXPECT_EQ(ld32(kBlock + 388), kBlock + 528);
  EXPECT_EQ(ld32(kBlock + 392), kBlock + 656);
  // Three pointers take 12 of the table's 16 bytes; the last word is padding and stays 0.
  EXPECT_EQ(ld32(kBlock + 396), 0u);
  EXPECT_EQ(ld32(kBlock + 100), 0u) << "the block cleared";
  EXPECT_EQ(ld32(kEmitter + EmitterBase::kRows), 4u);
  EXPECT_EQ(ld32(kEmitter + EmitterBase::kColumns), 3u);
  EXPECT_EQ(ld32(kEmitter + EmitterBase::kDefPackage), kPackage);
  EXPECT_EQ(ld32(kEmitter + EmitterBase::kDefId), 0x0C000007u);
  EXPECT_EQ(ld32(kEmitter + EmitterBase::kDefGeneration), 0xFFFFFFFFu);
  EXPECT_EQ(ld32(kEmitter + EmitterBase::kEffectId), 0x0C000007u);
  EXPECT_EQ(ld32(kEmitter + EmitterBase::kQueryMode), 5u);
  EXPECT_EQ(ldf32(kEmitter + EmitterBase::kLifetime), 2.5f);
  // The result is one step below the float nearest 1.2, because 0.03 as a float is slightly under
  // 0.03.
  EXPECT_EQ(ld32(kEmitter + EmitterBase::kLifeRate), 0x3F999999u);  // 100 / 2.5 x 0.03
  EXPECT_EQ(ld8(kEmitter + EmitterBase::kPersistent), 1u);
  // The width and colour switches hold 1 and the alpha switch holds 2, so the flags are the width
  // and colour bits alone.
  EXPECT_EQ(ld32(kEmitter + EmitterBase::kFadeFlags), 5u);
  EXPECT_EQ(ld32(kEmitter + EmitterBase::kSegments), 1u);
  EXPECT_EQ(ldf32(kEmitter + EmitterBase::kShrink), 1.0f);
  EXPECT_EQ(ldf32(kEmitter + EmitterBase::kAlpha), 1.0f);
  // Colour factors: A from def +72.. and +52, B from def +60.. and +48, each x 1/255.
  const uint32_t colours[8] = {0x3A4D9A68u, 0x3A9A33CEu, 0x3B1A33CEu, 0x3A808081u,
                               0x3B808081u, 0x3B40C0C2u, 0x39CD9A68u, 0x3B008081u};
  for (uint32_t i = 0; i < 8; ++i)
    EXPECT_EQ(ld32(kEmitter + EmitterBase::kColourA + 4 * i), colours[i]) << i;
}

// Texture coordinates: along = 0.3 x row, across = (0.7 / 2) x column, at both precisions.
TEST_F(EmitterBaseTest, InitTextureCoordinates) {
  // Row 3 ends in 67, not the 66 of 0.9 as a float: the product starts from the rounded 0.3, and
  // three times its error reaches the next float.
  const uint32_t along[4] = {0, 0x3E99999Au, 0x3F19999Au, 0x3F666667u};
  const uint32_t across[3] = {0, 0x3EB33333u, 0x3F333333u};
  // Every pass gets the same block, but Init clears it before writing, so values from the first
  // precision cannot satisfy the second.
  for (uint32_t cw : kControlWords) {
    c.g_fpu_cw = cw;
    init(0);
    for (uint32_t j = 0; j < 3; ++j) {
      uint32_t column = ld32(kBlock + 384 + 4 * j);
      for (uint32_t r = 0; r < 4; ++r) {
        EXPECT_EQ(ld32(column + 32 * r + TrailRecord::kAlong), along[r]) << cw << " " << j << r;
        EXPECT_EQ(ld32(column + 32 * r + TrailRecord::kAcross), across[j]) << cw << " " << j << r;
      }
    }
  }
}

TEST_F(EmitterBaseTest, InitRowsAndTextureEdgeCases) {
  // A row count in the argument wins over the 4 in the definition and also sizes the block.
  init(5);
  EXPECT_EQ(ld32(kEmitter + EmitterBase::kRows), 5u);
  EXPECT_EQ(alloc_->call(0).args[0], 16u + 3 * 5 * 64);
  // No texture step or span: the coordinates stay 0.
  put_floats(kDef + TrailDef::kTexStep, {0.0f, 0.0f});
  init(0);
  EXPECT_EQ(ld32(ld32(kBlock + 384 + 4) + 32 * 3 + TrailRecord::kAlong), 0u);
  EXPECT_EQ(ld32(ld32(kBlock + 384 + 4) + TrailRecord::kAcross), 0u);
  // One column: the span over 0 is infinite and the single column's coordinate 0 x inf = NaN.
  put_floats(kDef + TrailDef::kTexStep, {0.0f, 0.7f});
  st32(kDef + TrailDef::kColumns, 1);
  init(0);
  // With one column the cells shrink to 64 bytes and the table moves to +128, so it is found
  // through the emitter, not at +384.
  uint32_t column = ld32(ld32(kEmitter + EmitterBase::kColumnTable));
  EXPECT_TRUE(std::isnan(ldf32(column + TrailRecord::kAcross)));
}

TEST_F(EmitterBaseTest, InitFailures) {
  st32(kEmitter + EmitterBase::kEffectId, 0x99);
  // One successful set-up first, so the emitter holds a block and the lookup count starts at 1.
  init(0, 0);
  c.g_eax = 0xFFFFFFFFu;
  st32(kPackage + TrailPackage::kRoot, 0);  // not loaded
  init(0);
  EXPECT_EQ(c.al(), 0u);
  // The root is tested before the lookup, so the count does not move.
  EXPECT_EQ(get_->count(), 1u);
  st32(kPackage + TrailPackage::kRoot, 0x600000);
  get_->returns(0);  // no definition entry
  c.g_eax = 0xFFFFFFFFu;
  init(0);
  EXPECT_EQ(c.al(), 0u);
  // The record word of this entry is 0, which Init treats like a missing entry.
  get_->returns(kEntry + 0x100);  // an entry without a definition
  c.g_eax = 0xFFFFFFFFu;
  st32(kEmitter + EmitterBase::kEffectId, 0x99);
  init(0);
  EXPECT_EQ(c.al(), 0u);
  // The effect ID is written only once the definition is found, so the marker survives, while the
  // definition ID is stored before any check.
  EXPECT_EQ(ld32(kEmitter + EmitterBase::kEffectId), 0x99u);
  EXPECT_EQ(ld32(kEmitter + EmitterBase::kDefId), 0x0C000007u);
  get_->returns(kEntry);
  alloc_->returns(0);  // no block
  c.g_eax = 0xFFFFFFFFu;
  init(0);
  EXPECT_EQ(c.al(), 0u);
  // The allocator's answer is stored before it is tested, so the earlier block's address is
  // replaced by 0.
  EXPECT_EQ(ld32(kEmitter + EmitterBase::kBlock), 0u);
  // A package of 0: nothing looked up.
  c.g_eax = 0xFFFFFFFFu;
  call_this(EmitterBase_Init, kEmitter, 0u, 1u, 0u, 0u, 0u);
  EXPECT_EQ(c.al(), 0u);
  EXPECT_EQ(get_->count(), 4u);  // the successful set-up and the three that got so far
}

TEST_F(EmitterBaseTest, SetupKeepsTheAttachmentsWhateverInitAnswers) {
  st32(kPackage + TrailPackage::kRoot, 0);
  c.g_eax = 0xFFFFFFFFu;
  // Seven arguments make 28 bytes. The object and item sit between the ID and the mode, so 2, 1
  // and 6 must reach Init as mode, persistent and rows.
  EXPECT_EQ(call_this(Emitter_Setup, kEmitter, kPackage, 0x0C000007u, kObject, kItem, 2u, 1u, 6u),
            28);
  EXPECT_EQ(c.al(), 0u);
  EXPECT_EQ(ld32(kEmitter + EmitterBase::kAttachObject), kObject);
  EXPECT_EQ(ld32(kEmitter + EmitterBase::kAttachItem), kItem);
  // The same call with the package loaded now runs to the end, which shows that those three values
  // arrive in the right places.
  st32(kPackage + TrailPackage::kRoot, 0x600000);
  call_this(Emitter_Setup, kEmitter, kPackage, 0x0C000007u, kObject, kItem, 2u, 1u, 6u);
  EXPECT_EQ(c.al(), 1u);
  EXPECT_EQ(ld32(kEmitter + EmitterBase::kQueryMode), 2u);
  EXPECT_EQ(ld8(kEmitter + EmitterBase::kPersistent), 1u);
  EXPECT_EQ(ld32(kEmitter + EmitterBase::kRows), 6u);
}

}  // namespace emitter_base_test
