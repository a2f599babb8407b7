/*
 * Draws instances laid out by hand and reads from the call log which steps ran and in what order.
 * Parameter merging, level-of-detail choice, matrix rebuild, skinning and part drawing are all
 * faked. put_instance writes the pass and slot bytes, and draw sets the pass bits before calling
 * the routine. In the fixture only slot 1 has a record and a package, so a pass of kind 1 can run
 * to its end while the other kinds stop at the missing package.
 */
#include <cstdint>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/engine/core/fake_title_heap.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_float_classes_a.h"
#include "title/symbols/engine_float_classes_b.h"
#include "title/symbols/engine_renderer.h"
#include "title/symbols/engine_renderer_front.h"

namespace model_draw_test {

constexpr uint32_t kSelf = 0x500000;
constexpr uint32_t kNext = 0x501000;
constexpr uint32_t kRecord = 0x510000;
constexpr uint32_t kPackage = 0x520000;
constexpr uint32_t kRoot = 0x521000;
constexpr uint32_t kWorld = 0x530000;
constexpr uint32_t kInherited = 0x540000;

using Log = std::vector<std::string>;

class ModelDrawTest : public FakeTitleHeapTest {
 protected:
  void SetUp() override {
    FakeTitleHeapTest::SetUp();
    put_instance(kSelf);
    st32(kSelf + 148 + 4, kRecord);    // slot 1's record
    st32(kSelf + 84 + 16, kPackage);   // slot 1's chain start
    st32(kPackage + 36, kRoot);
    combine_ = &fake(guest_addr::RenderParams_Combine, "Combine");
    apply_ = &fake(guest_addr::RenderParams_ApplyGlobal, "ApplyGlobal");
    // Any nonzero answer will do, since the drawing only tests it against 0.
    select_ = &fake(guest_addr::ModelInstance_SelectLod, "SelectLod").pops(8).returns(1);
    rebuild_ = &fake(guest_addr::ModelInstance_RebuildMatrices, "RebuildMatrices");
    prepare_ = &fake(guest_addr::RenderModel_SkinParts, "PrepareRender").pops(4);
    render_ = &fake(guest_addr::ModelRig_DrawParts, "Render").pops(4);
  }
  static void put_instance(uint32_t m) {
    // Bits 1 to 3 are set, so the instance takes part in passes of all three kinds.
    st8(m + 15, 0x0E);
    // Allows a rebuild while drawing, which happens as long as the valid byte at offset 16 is 0.
    st8(m + 17, 1);
    // Four bytes indexed by pass kind give the slot, so kinds 1, 2 and 3 use the slots of the same
    // number.
    st8(m + 20, 3);
    st8(m + 21, 1);
    st8(m + 22, 2);
    st8(m + 23, 3);
  }
  void draw(uint32_t pass) {
    st32(guest_data::VisitMode, pass);
    EXPECT_EQ(call_this(ModelInstance_Draw, kSelf, kWorld, kInherited), 8);
  }
  FakeGuestFunction *combine_, *apply_, *select_, *rebuild_, *prepare_, *render_;
};

TEST_F(ModelDrawTest, RenderPassOfKindOne) {
  // Bit 0x2 asks for rendering, while 0x4 and 0x8 name the kinds.
  draw(0x2 | 0x4 | 0x8);  // both kind bits: kind 1
  EXPECT_EQ(call_log(), (Log{"Combine", "ApplyGlobal", "SelectLod", "RebuildMatrices", "PrepareRender", "Render"}));
  EXPECT_EQ(combine_->call(0).args[1], kSelf + 252);
  EXPECT_EQ(combine_->call(0).args[2], kInherited);
  EXPECT_EQ(apply_->call(0).args[0], combine_->call(0).args[0]);
  EXPECT_EQ(ld32(kSelf + 76), 1u);
  EXPECT_EQ(ld32(kSelf + 80), kRecord);
  EXPECT_EQ(ld32(guest_data::CurrentPackageRoot), kRoot);
  EXPECT_EQ(select_->call(0).args[0], 1u);
  // The translation starts 48 bytes into the matrix, and its address is passed as the point.
  EXPECT_EQ(select_->call(0).args[1], kWorld + 48);
  EXPECT_EQ(prepare_->call(0).args[0], 0u);
  EXPECT_EQ(render_->call(0).args[0], kWorld);
}

TEST_F(ModelDrawTest, PreparedSlotsValidMatricesAndNonRenderPasses) {
  // Bit 0x02 belongs to slot 1. Together with the nonzero valid byte below it removes both the
  // skinning and the rebuild from the log.
  st8(kSelf + 14, 0x02);  // slot 1 prepared
  st8(kSelf + 16, 3);
  draw(0x2 | 0x4);
  EXPECT_EQ(call_log(), (Log{"Combine", "ApplyGlobal", "SelectLod", "Render"}));
  EXPECT_EQ(ld8(kSelf + 16), 1u);
  clear_calls();
  draw(0x1 | 0x4);  // resets the prepared bits; no render bit
  EXPECT_EQ(ld8(kSelf + 14), 0u);
  EXPECT_EQ(call_log(), (Log{"Combine", "ApplyGlobal", "SelectLod"}));
}

TEST_F(ModelDrawTest, PassKindsPickTheirSlots) {
  auto& ctor = fake(guest_addr::RigLayer_ctor, "ModelLodSlot_ctor").does([](GuestContext& g, const FakeCall& k) {
    g.g_eax = k.ecx;
  });
  draw(0x8);  // kind 2: slot 2, whose record is created; its chain start has no package
  EXPECT_EQ(ld32(kSelf + 76), 2u);
  uint32_t r = ld32(kSelf + 148 + 8);
  EXPECT_EQ(heap_.size(r), 88u);
  EXPECT_EQ(ld32(kSelf + 80), r);
  EXPECT_EQ(ctor.count(), 1u);
  EXPECT_EQ(select_->count(), 0u);
  // With no kind bit set, the slot comes from the table's last byte, at offset 23.
  draw(0x0);  // kind 3
  EXPECT_EQ(ld32(kSelf + 76), 3u);
}

TEST_F(ModelDrawTest, SkippedInstancesStillDrawTheirChain) {
  put_instance(kNext);
  st32(kSelf + 72, kNext);
  st32(kNext + 148 + 4, kRecord);
  st32(kNext + 84 + 16, kPackage);
  st8(kSelf + 15, 0x0C);  // no kind-1 bit: this one is not drawn
  draw(0x2 | 0x4);
  // The parameters are merged for the skipped instance too, so there are two merges but only one
  // selection.
  EXPECT_EQ(combine_->count(), 2u);
  EXPECT_EQ(combine_->call(1).args[1], kNext + 252);
  EXPECT_EQ(combine_->call(1).args[2], kInherited);  // the caller's, not the combined ones
  ASSERT_EQ(select_->count(), 1u);
  EXPECT_EQ(select_->call(0).ecx, kNext);
  EXPECT_EQ(render_->call(0).ecx, kNext);
  // No LOD record: no rebuild and no rendering.
  st8(kSelf + 15, 0x0E);
  // Unlinking the second instance leaves only the first one's calls in the log.
  st32(kSelf + 72, 0);
  select_->returns(0);
  clear_calls();
  draw(0x2 | 0x4);
  EXPECT_EQ(call_log(), (Log{"Combine", "ApplyGlobal", "SelectLod"}));
}

}  // namespace model_draw_test
