// An effect set's frame: sampling the attachment points into the emitters' rings, their life
// steps and removals, and drawing.
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/engine/float_classes_a/trail_emitter.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_float_classes_a.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/platform.h"

namespace effect_set_frame_test {

// The tests run EffectSet_Update and EffectSet_Draw on a set laid out by hand in guest memory:
// three emitters sharing one package, one definition and one attach object. Every routine and
// virtual slot whose call is checked is replaced by a recording fake, so a test reads the call
// log, the emitters' cells and the remaining entries. Since the life step is faked too, an entry
// disappears only when a test's own fake zeroes it. Each test changes a few words of this common
// layout before the call.
constexpr uint32_t kSet = 0x510000;
constexpr uint32_t kItems = 0x511000;
constexpr uint32_t kSetVtable = 0x512000;
constexpr uint32_t kPackage = 0x520000;
constexpr uint32_t kEntry = 0x521000;
constexpr uint32_t kDef = 0x522000;
constexpr uint32_t kObject = 0x530000;
constexpr uint32_t kItem = 0x531000;
constexpr uint32_t kItemVtable = 0x532000;
constexpr uint32_t kEmitterVtable = 0x533000;
constexpr uint32_t kRenderer = 0x534000;
constexpr uint32_t kRendererVtable = 0x535000;
// These four are guest addresses where fakes are registered, not slot indices; the vtables built
// in SetUp point at them.
constexpr uint32_t kSlotExpire = 0x600030;
constexpr uint32_t kSlotQuery = 0x600040;
constexpr uint32_t kSlotDraw = 0x600050;
constexpr uint32_t kSlotMatrix = 0x600060;

uint32_t emitter(uint32_t k) { return 0x540000 + 0x1000 * k; }
// The cells lie inside the emitter's own 0x1000 stride, so rings of different emitters cannot
// overlap.
uint32_t cells(uint32_t k) { return emitter(k) + 0x400; }

class EffectSetFrameTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    stf32(guest_data::FloatOne, 1.0f);
    st32(kPackage + TrailPackage::kRoot, 0x5F0000);
    st32(kEntry + TrailPackage::kEntryRecord, kDef);
    // The word is an offset relative to its own address: point_id adds it to kDef + kPointIds, so
    // the IDs are read from kDef + 0x100 on, 4 bytes per column.
    st32(kDef + TrailDef::kPointIds, 0x100 - TrailDef::kPointIds);
    // The low byte of each ID becomes the x of the sampled point, which lets a cell show which
    // column filled it. With two columns, the third ID is not read.
    put_words(kDef + 0x100, {0x0D000001, 0x0D000002, 0x0D000003});
    std::vector<uint32_t> set_slots(4, 0);
    // Update reports an emitter without a point ID through slot 3 of the set's own table.
    set_slots[3] = kSlotExpire;
    for (uint32_t i = 0; i < 4; ++i) st32(kSetVtable + 4 * i, set_slots[i]);
    put_object(kSet, kSetVtable);
    for (uint32_t i = 0; i < 13; ++i) st32(kItemVtable + 4 * i, i == 12 ? kSlotQuery : 0);
    put_object(kItem, kItemVtable);
    put_vtable(kEmitterVtable, {0, 0, 0, kSlotDraw});
    for (uint32_t i = 0; i < 9; ++i) st32(kRendererVtable + 4 * i, i == 8 ? kSlotMatrix : 0);
    put_object(kRenderer, kRendererVtable);
    st32(guest_data::RendererObject, kRenderer);
    // The words are capacity 8, growth 40, count 3 and the item block, in the order of the set's
    // layout.
    put_words(kSet + EffectSet::kCapacity, {8, 40, 3, kItems});
    for (uint32_t k = 0; k < 3; ++k) {
      uint32_t e = emitter(k);
      st32(kItems + 4 * k, e);
      put_object(e, kEmitterVtable);
      st32(e + EmitterBase::kDefPackage, kPackage);
      st32(e + EmitterBase::kAttachObject, kObject);
      // With 2 columns and head row 1, column j goes to cell 1 * 2 + j. At 16 bytes a cell, that
      // is byte 32 for column 0 and byte 48 for column 1.
      put_words(e + EmitterBase::kColumns, {2, 1, 0, cells(k)});  // P, head, table, cells
      st32(e + EmitterBase::kQueryMode, 6);
    }
    // Each lookup yields the same entry, whose record is kDef, so a change to kDef affects all
    // three emitters.
    fake(guest_addr::PackageRef_Get164, "Get164").returns(kEntry);
    refresh_ = &fake(guest_addr::SceneObject_DrawRoot, "Refresh");
    // The attachment queries answer the point (ID, 1, 2, 1).
    query_ = &fake(guest_addr::SceneObject_QueryAttachments, "Query")
                  .pops(16)
                  .returns(1)
                  .does([](GuestContext&, const FakeCall& k) {
                    // args[0] is the point ID and args[1] the record to fill; ID 0x0D000002 gives
                    // x = 2.
                    put_floats_raw(k.args[1], static_cast<float>(k.args[0] & 0xFF));
                  });
    item_query_ = &fake(kSlotQuery, "ItemQuery")
                       .pops(16)
                       .returns(1)
                       .does([](GuestContext&, const FakeCall& k) {
                         // The added 10 keeps an item's point (x 11 or 12) distinct from an
                         // object's (x 1 or 2), unless a test replaces this behaviour.
                         put_floats_raw(k.args[1], static_cast<float>(k.args[0] & 0xFF) + 10.0f);
                       });
    build_ = &fake(guest_addr::SceneNode_BuildLocalMatrix, "BuildLocalMatrix").pops(4);
    apply_ = &fake(guest_addr::TransformRecord_ApplyMatrix, "ApplyMatrix").pops(4);
    update_ = &fake(guest_addr::EmitterBase_Update, "Update").pops(4).returns(1);
    expire_ = &fake(kSlotExpire, "Expire").pops(4);
  }
  // Writes the four floats (x, 1, 2, 1), filling one 16-byte cell's worth of the query record.
  static void put_floats_raw(uint32_t a, float x) {
    stf32(a, x);
    stf32(a + 4, 1.0f);
    stf32(a + 8, 2.0f);
    stf32(a + 12, 1.0f);
  }
  std::vector<uint32_t> updated() {
    std::vector<uint32_t> v;
    for (const auto& k : update_->calls()) v.push_back(k.ecx);
    return v;
  }
  std::vector<uint32_t> entries() {
    std::vector<uint32_t> v;
    for (uint32_t k = 0; k < ld32(kSet + EffectSet::kCount); ++k) v.push_back(ld32(kItems + 4 * k));
    return v;
  }
  FakeGuestFunction* refresh_ = nullptr;
  FakeGuestFunction* query_ = nullptr;
  FakeGuestFunction* item_query_ = nullptr;
  FakeGuestFunction* build_ = nullptr;
  FakeGuestFunction* apply_ = nullptr;
  FakeGuestFunction* update_ = nullptr;
  FakeGuestFunction* expire_ = nullptr;
};

// Each emitter's head row (row 1 of P = 2) takes the points of its attach object; newest first.
TEST_F(EffectSetFrameTest, SamplesTheAttachObject) {
  // call_this returns the number of argument bytes the callee popped, 0 here as Update takes none
  // on the stack.
  EXPECT_EQ(call_this(EffectSet_Update, kSet), 0);
  EXPECT_EQ(updated(), (std::vector<uint32_t>{emitter(2), emitter(1), emitter(0)}));
  EXPECT_EQ(update_->call(0).args[0], kSet);
  // The object is refreshed once per emitter, before its columns, and not once per column.
  EXPECT_EQ(refresh_->count(), 3u);
  EXPECT_EQ(refresh_->call(0).ecx, kObject);
  // Three emitters times two columns. Call 1 is therefore column 1 of emitter 2, the first one
  // visited.
  ASSERT_EQ(query_->count(), 6u);
  const FakeCall& q = query_->call(1);
  EXPECT_EQ(q.ecx, kObject);
  EXPECT_EQ(q.args[0], 0x0D000002u);
  EXPECT_EQ(q.args[2], 6u);
  EXPECT_EQ(q.args[3], 0u);
  for (uint32_t k = 0; k < 3; ++k) {
    EXPECT_EQ(floats_at(cells(k) + 32, 4), (std::vector<float>{1, 1, 2, 1}));
    EXPECT_EQ(floats_at(cells(k) + 48, 4), (std::vector<float>{2, 1, 2, 1}));
    EXPECT_EQ(ld32(cells(k)), 0u) << "other rows untouched";
    EXPECT_EQ(ld8(emitter(k) + EmitterBase::kCaptured), 1u);
  }
  EXPECT_EQ(entries().size(), 3u);
}

// An attach item is asked directly; the object's local matrix is applied to the record whatever
// the item answers.
TEST_F(EffectSetFrameTest, SamplesTheAttachItem) {
  st32(kSet + EffectSet::kCount, 1);
  st32(emitter(0) + EmitterBase::kAttachItem, kItem);
  // The item answers 0 and leaves the record as Update zeroed it, so any stored cell or set flag
  // would be a mistake.
  item_query_->returns(0).does([](GuestContext&, const FakeCall&) {});
  call_this(EffectSet_Update, kSet);
  // One refresh comes first, then the same four calls for each of the two columns, and the life
  // step only after both.
  EXPECT_EQ(call_log(), (std::vector<std::string>{
                            "Refresh", "Get164", "ItemQuery", "BuildLocalMatrix", "ApplyMatrix",
                            "Get164", "ItemQuery", "BuildLocalMatrix", "ApplyMatrix", "Update"}));
  const FakeCall& q = item_query_->call(0);
  EXPECT_EQ(q.ecx, kItem);
  EXPECT_EQ(q.args[0], 0x0D000001u);
  EXPECT_EQ(q.args[2], 6u);
  EXPECT_EQ(q.args[3], guest_data::CollectQueryContext);
  EXPECT_EQ(build_->call(0).ecx, kObject);
  // The matrix must be applied to the very record the item was given, and be the one built from
  // the attach object.
  EXPECT_EQ(apply_->call(0).ecx, q.args[1]);
  EXPECT_EQ(apply_->call(0).args[0], build_->call(0).args[0]);
  EXPECT_EQ(ld8(emitter(0) + EmitterBase::kCaptured), 0u) << "answered 0: nothing stored";
  EXPECT_EQ(ld32(cells(0) + 32), 0u);
}

// Not loaded: left alone. Sampling off: aged only. Gone: not stored. No object nor item: aged.
TEST_F(EffectSetFrameTest, EmittersThatDoNotSample) {
  // A second package with a zero root stands for one that is not loaded. Emitter 2 is then skipped
  // without being expired, so its entry stays.
  st32(kPackage + 0x10000 + TrailPackage::kRoot, 0);
  st32(emitter(2) + EmitterBase::kDefPackage, kPackage + 0x10000);
  st8(emitter(1) + EmitterBase::kSamplingOff, 1);
  st8(emitter(0) + EmitterBase::kGone, 1);
  call_this(EffectSet_Update, kSet);
  // Emitter 2 gets no life step, while switching sampling off or being gone does not prevent it.
  EXPECT_EQ(updated(), (std::vector<uint32_t>{emitter(1), emitter(0)}));
  EXPECT_EQ(query_->count(), 2u);  // emitter 0's two columns
  EXPECT_EQ(ld8(emitter(0) + EmitterBase::kCaptured), 0u);
  EXPECT_EQ(ld32(cells(0) + 32), 0u);
  EXPECT_EQ(entries().size(), 3u);
  update_->clear();
  query_->clear();
  // Second round: emitter 0 is no longer gone, so the missing query now comes from its having
  // neither object nor item.
  st8(emitter(0) + EmitterBase::kGone, 0);
  st32(emitter(0) + EmitterBase::kAttachObject, 0);
  st32(kSet + EffectSet::kCount, 1);
  call_this(EffectSet_Update, kSet);
  EXPECT_EQ(query_->count(), 0u);
  EXPECT_EQ(updated(), std::vector<uint32_t>{emitter(0)});
}

// A point ID missing for column 1: the set's slot 3 takes the emitter and no life step runs; an
// entry left 0 is dropped with the others kept in order.
TEST_F(EffectSetFrameTest, MissingPointIdExpiresTheEmitter) {
  // Clears the second ID of the shared table, so all three emitters fail at column 1.
  st32(kDef + 0x104, 0);
  // Only emitter 1's entry is zeroed. The other two are reported as well but keep their entries,
  // which shows that Update drops an entry for being 0 and not for having been reported.
  expire_->does([](GuestContext&, const FakeCall& k) {
    for (uint32_t i = 0; i < 3; ++i)
      if (ld32(kItems + 4 * i) == k.args[0] && k.args[0] == emitter(1)) st32(kItems + 4 * i, 0);
  });
  call_this(EffectSet_Update, kSet);
  ASSERT_EQ(expire_->count(), 3u);
  EXPECT_EQ(expire_->call(0).ecx, kSet);
  EXPECT_EQ(expire_->call(0).args[0], emitter(2));
  EXPECT_EQ(query_->count(), 3u) << "column 0 of each was asked";
  EXPECT_TRUE(updated().empty());
  // At n = 1 with count 3, one word moves down from entry 2 to entry 1 and the count becomes 2.
  // Entry 0 is still visited afterwards.
  EXPECT_EQ(entries(), (std::vector<uint32_t>{emitter(0), emitter(2)}));
}

// Each condition is tried alone: first suspended with three entries, then running with none.
// Neither may reach even the object refresh.
TEST_F(EffectSetFrameTest, UpdateSuspendedOrEmpty) {
  st8(kSet + EffectSet::kUpdateSuspended, 1);
  call_this(EffectSet_Update, kSet);
  st8(kSet + EffectSet::kUpdateSuspended, 0);
  st32(kSet + EffectSet::kCount, 0);
  call_this(EffectSet_Update, kSet);
  EXPECT_TRUE(call_log().empty());
}

// The draw: the node draw matrix takes the base matrix, the renderer is told, each emitter draws.
TEST_F(EffectSetFrameTest, Draw) {
  auto& matrix = fake(kSlotMatrix, "MatrixChanged");
  auto& draw = fake(kSlotDraw, "Draw").pops(4);
  // Unequal scales 2, 3, 4 and a translation 5, 6, 7 make a transposed or partly copied matrix
  // visible. Multiplying by the identity must give back exactly these values.
  const std::vector<float> base = {2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 5, 6, 7, 1};
  for (uint32_t i = 0; i < 16; ++i) stf32(guest_data::DrawBaseMatrix + 4 * i, base[i]);
  EXPECT_EQ(call_this(EffectSet_Draw, kSet), 0);
  EXPECT_EQ(floats_at(guest_data::WorldMatrix, 16), base);
  EXPECT_EQ(ld8(guest_data::DrawMatrixDirty), 1u);
  EXPECT_EQ(matrix.call(0).ecx, kRenderer);
  ASSERT_EQ(draw.count(), 3u);
  // Drawing goes from the first entry to the last, the reverse of the update order.
  for (uint32_t k = 0; k < 3; ++k) {
    EXPECT_EQ(draw.call(k).ecx, emitter(k));
    EXPECT_EQ(draw.call(k).args[0], 0u);
  }
  // Suspended: nothing drawn, the matrix kept.
  clear_calls();
  st8(guest_data::DrawMatrixDirty, 0);
  // The base matrix begins with 2, so a 9 that survives proves the world matrix was not rewritten.
  stf32(guest_data::WorldMatrix, 9.0f);
  st8(kSet + EffectSet::kDrawSuspended, 1);
  call_this(EffectSet_Draw, kSet);
  EXPECT_TRUE(call_log().empty());
  EXPECT_EQ(ldf32(guest_data::WorldMatrix), 9.0f);
  EXPECT_EQ(ld8(guest_data::DrawMatrixDirty), 0u);
}

}  // namespace effect_set_frame_test
