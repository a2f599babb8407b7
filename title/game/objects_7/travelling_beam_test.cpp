/*
 * Runs the travelling beam's functions against guest memory laid out by hand, with the engine
 * calls replaced by fakes that record their arguments. The base fixture prepares a beam about to
 * be set up, and a second fixture adds the state of one already part-way along its path. Fields
 * are reached by raw offsets, so a change to the object layout has to be repeated here. The checks
 * cover creation and destruction, clipping, rounding, the failure returns, and the ways a beam can
 * end. The value returned by the call helpers is the number of argument bytes popped.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_3.h"
#include "title/symbols/game_objects_7.h"
#include "title/symbols/platform.h"

namespace travelling_beam_test {

// Fixed guest addresses, spaced so that the records do not overlap; the item's vtable sits 0x1000
// above the item.
constexpr uint32_t kObj = 0x500000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kVt = 0x520000;
constexpr uint32_t kParams = 0x530000;
constexpr uint32_t kItem = 0x540000;
constexpr uint32_t kItemVt = 0x541000;
constexpr uint32_t kHook = 0x550000;

class TravellingBeamTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    // The code reads its constants from guest memory, so they have to be filled in before Setup
    // can normalise anything.
    stf32(guest_data::FloatOne, 1.0f);
    stf32(guest_data::FloatZero, 0.0f);
    stf32(guest_data::NormaliseMinLength, 0.001f);
    st32(kObj, kVt);
    st32(kObj + 4, kScene);
    st32(kObj + 1056, 0x0100000Du);
    st32(kObj + 1060, 0x060000CDu);
    // These two floats must reach the strip as its width and segment length.
    put_floats(kObj + 1100, {0.4f, 20.0f});
    // Starts the limit at 1, meaning an unclipped path, and records the path vector as it was
    // before clipping.
    set_ = &fake(guest_addr::Segment_Set, "Segment_Set").pops(24).does([this](GuestContext&, const FakeCall& k) {
      stf32(k.ecx + 144, 1.0f);
      seg_ = floats_at(k.args[1], 4);
    });
    // Overwrites the limit at offset 144 with the fraction chosen by the test, standing in for a
    // hit in the world.
    query_ = &fake(guest_addr::AssetManager_SegmentQueryPackage, "Query").pops(8).does(
        [this](GuestContext&, const FakeCall& k) { stf32(k.args[0] + 144, fraction_); });
    strip_ = &fake(guest_addr::RibbonStrip_Create, "Strip").returns(kItem);
    // Setup's only direct allocation is the draw hook, so this address is where the hook's fields
    // are checked.
    alloc_ = &fake(guest_addr::MemAlloc, "MemAlloc").returns(kHook);
    mesh_ = &fake(guest_addr::MeshItem_ctor, "MeshItem_ctor");
    attach_ = &fake(guest_addr::SceneObject_Attach, "Attach").pops(4);
  }
  float fraction_ = 1.0f;
  std::vector<float> seg_;
  FakeGuestFunction *set_ = nullptr, *query_ = nullptr, *strip_ = nullptr, *alloc_ = nullptr, *mesh_ = nullptr,
                    *attach_ = nullptr;
};

TEST_F(TravellingBeamTest, CreateAndDestruct) {
  auto& alloc = fake(guest_addr::MemAlloc, "MemAlloc").returns(0);
  auto& ctor = fake(guest_addr::TintedOwnerObject_Construct, "Construct").returns(kObj);
  // The allocation fails here, so the constructor must not run and the result is 0.
  EXPECT_EQ(call_std(TravellingBeam_CreateJump), 0);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_TRUE(ctor.calls().empty());
  alloc.returns(kObj);
  call_std(TravellingBeam_Create);
  EXPECT_EQ(c.g_eax, kObj);
  // Call 1 is the second allocation; call 0 was the failed one above.
  EXPECT_EQ(alloc.call(1).args[0], 1124u);
  EXPECT_EQ(ctor.call(0).ecx, kObj);

  auto& del = fake(0x600000, "ItemDelete").pops(4);
  auto& base = fake(guest_addr::GameObject_Destruct, "GameObject_Destruct");
  st32(kItemVt, 0x600000);
  st32(kItem, kItemVt);
  st32(kObj + 1088, kItem);
  EXPECT_EQ(call_this(TravellingBeam_Destruct, kObj), 0);
  EXPECT_EQ(ld32(kObj), guest_data::TintedOwnerObject_vtable);
  EXPECT_EQ(del.call(0).ecx, kItem);
  EXPECT_EQ(del.call(0).args[0], 1u);
  EXPECT_EQ(ld32(kObj + 1088), 0u);
  // A second destruct finds the item field cleared: the strip's delete count stays at 1 while the
  // base destructor count reaches 2.
  call_this(TravellingBeam_Destruct, kObj);
  EXPECT_EQ(del.calls().size(), 1u);
  EXPECT_EQ(base.calls().size(), 2u);
}

TEST_F(TravellingBeamTest, SetupClipsThePathAndMakesItsStrip) {
  // Yaw a quarter turn: (0, 0, -k) turned by it is -k x (1, 0, 0).
  put_floats(kParams + 4, {1.0f, 2.0f, 3.0f, 1.0f});
  // The angles are (x, y, z), so the quarter turn sits in the second float.
  put_floats(kParams + 24, {0.0f, 1.5707964f, 0.0f, 0.0f});
  stf32(kParams + 40, 10.0f);
  fraction_ = 0.25f;
  EXPECT_EQ(call_this(TravellingBeam_Setup, kObj, kParams), 4);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(floats_at(kObj + 1024, 4), (std::vector<float>{1.0f, 2.0f, 3.0f, 1.0f}));
  EXPECT_EQ(floats_at(kObj + 1064, 4), (std::vector<float>{0.0f, 1.5707964f, 0.0f, 0.0f}));
  // The query must see the full ten units; the clipping to 2.5 comes afterwards.
  EXPECT_NEAR(seg_[0], -10.0f, 1e-5f);
  EXPECT_NEAR(seg_[2], 0.0f, 1e-5f);
  EXPECT_EQ(query_->call(0).ecx, guest_data::AssetManager);
  // 10 x 0.25 = 2.5, which the path's x component repeats with a minus sign.
  EXPECT_FLOAT_EQ(ldf32(kObj + 1084), 2.5f);
  EXPECT_NEAR(ldf32(kObj + 1040), -2.5f, 1e-5f);
  EXPECT_NEAR(ldf32(kObj + 1048), 0.0f, 1e-5f);
  EXPECT_FLOAT_EQ(ldf32(kObj + 1080), 0.0f);
  // The strip receives the addresses of the id fields, not the ids.
  EXPECT_EQ(strip_->call(0).args[0], kObj + 1056);
  EXPECT_EQ(strip_->call(0).args[1], kObj + 1060);
  EXPECT_EQ(strip_->call(0).args[2], 0u);
  EXPECT_EQ(ld32(kObj + 1088), kItem);
  EXPECT_EQ(ld32(kItem + 64), 0x5000007Fu);
  EXPECT_EQ(floats_at(kItem + 68, 2), (std::vector<float>{0.4f, 20.0f}));
  EXPECT_EQ(alloc_->call(0).args[0], 312u);
  EXPECT_EQ(ld32(kHook), guest_data::TravellingBeamDrawHook_vtable);
  EXPECT_EQ(attach_->call(0).ecx, kScene);
  EXPECT_EQ(ld32(kHook + 308), kObj);
}

TEST_F(TravellingBeamTest, SetupNormalisesByTheKeptLength) {
  // The turned path v is normalised by 1 / √(Σ v²) (sum, root and factor kept, the components
  // stored), then scaled by the stored clipped length. Expected bits from exact fractions, each
  // x87 step rounded to 53 or 24 bits, each store to a float.
  fake(guest_addr::Xgx_VectorTransform, "Transform").pops(12).does([this](GuestContext& g, const FakeCall& k) {
    put_floats(k.args[0], {-0x1.1eea1ep+0f, -0x1.1c28p+1f, -0x1.9dc4bep+1f, 0.0f});
    g.g_eax = k.args[0];
  });
  // Hexadecimal floats give the exact bits, which a decimal literal would leave harder to check.
  stf32(kParams + 40, 0x1.011b6ap+3f);
  fraction_ = 0x1.9923ep-1f;
  struct Case {
    uint16_t cw;
    uint32_t path[3];
  };
  // The two control words differ only in the x87 precision bits. Just the first component shows
  // it, ending in E4 or E3; the other two agree. Setup refills the path on each pass, so the first
  // run does not affect the second.
  for (const Case& k : {Case{0x037F, {0xBFE1D5E4, 0xC05FAA17, 0xC0A2D79E}}, Case{0x007F, {0xBFE1D5E3, 0xC05FAA17, 0xC0A2D79E}}}) {
    c.g_fpu_cw = k.cw;
    EXPECT_EQ(call_this(TravellingBeam_Setup, kObj, kParams), 4);
    EXPECT_EQ(words_at(kObj + 1040, 3), (std::vector<uint32_t>{k.path[0], k.path[1], k.path[2]})) << std::hex << k.cw;
  }
}

TEST_F(TravellingBeamTest, SetupFailsWithoutStripOrHook) {
  stf32(kParams + 40, 10.0f);
  strip_->returns(0);
  EXPECT_EQ(call_this(TravellingBeam_Setup, kObj, kParams), 4);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  // Without a strip, Setup returns before it allocates the hook.
  EXPECT_TRUE(alloc_->calls().empty());
  strip_->returns(kItem);
  alloc_->returns(0);
  call_this(TravellingBeam_Setup, kObj, kParams);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  // When only the hook fails, the strip is still held by the beam and nothing has been attached to
  // the scene.
  EXPECT_EQ(ld32(kObj + 1088), kItem);
  EXPECT_TRUE(attach_->calls().empty());
}

class TravellingUpdateTest : public TravellingBeamTest {
 protected:
  void SetUp() override {
    TravellingBeamTest::SetUp();
    put_floats(kObj + 1024, {1.0f, 0.0f, 0.0f, 1.0f});
    put_floats(kObj + 1040, {0.0f, 0.0f, -6.0f, 0.0f});
    put_floats(kObj + 1064, {0.0f, 0.0f, 0.0f, 0.0f});
    // Two units of six are already travelled, so the next update brings the head to 3.
    stf32(kObj + 1080, 2.0f);
    stf32(kObj + 1084, 6.0f);
    st32(kObj + 1088, kItem);
    tick_ = &fake(guest_addr::CountdownTimer_TickRunning, "Tick").returns(1);
    spark_ = &fake(guest_addr::Beam_SpawnHitSpark, "Spark").pops(4).does(
        [this](GuestContext&, const FakeCall& k) { spark_at_ = floats_at(k.args[0], 4); });
    hit_ = &fake(0x600000, "HitTest").pops(8).returns(0).does([this](GuestContext&, const FakeCall& k) {
      head_ = floats_at(k.args[0], 4);
      seg_ = floats_at(k.args[1], 4);
    });
    // The beam calls its hit test through its own vtable, at entry 121 of four bytes each.
    st32(kVt + 4 * 121, 0x600000);
  }
  FakeGuestFunction *tick_ = nullptr, *spark_ = nullptr, *hit_ = nullptr;
  std::vector<float> spark_at_, head_;
};

TEST_F(TravellingUpdateTest, MovesTheSegmentOneStep) {
  EXPECT_EQ(call_this(TravellingBeam_Update, kObj), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(tick_->call(0).ecx, kObj + 1108);
  EXPECT_FLOAT_EQ(ldf32(kObj + 1080), 3.0f);
  // The head is the start (1, 0, 0) plus three units along -z; the segment is an offset of two
  // units in the same direction.
  EXPECT_EQ(head_, (std::vector<float>{1.0f, 0.0f, -3.0f, 1.0f}));
  EXPECT_EQ(seg_, (std::vector<float>{0.0f, 0.0f, -2.0f, 0.0f}));
  // The eight floats are the strip's start and end, four each; the end lies at -3 - 2 = -5.
  EXPECT_EQ(floats_at(kItem + 32, 8), (std::vector<float>{1.0f, 0.0f, -3.0f, 1.0f, 1.0f, 0.0f, -5.0f, 1.0f}));
  EXPECT_TRUE(spark_->calls().empty());
}

TEST_F(TravellingUpdateTest, FinishesOnTimerArrivalOrHit) {
  // The timer is tested first: no spark.
  tick_->returns(0);
  call_this(TravellingBeam_Update, kObj);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  // The distance is still 2 because an expired timer returns before the step is added.
  EXPECT_FLOAT_EQ(ldf32(kObj + 1080), 2.0f);
  EXPECT_TRUE(spark_->calls().empty());
  tick_->returns(1);
  // A hit: no spark, the strip stays.
  hit_->returns(1);
  call_this(TravellingBeam_Update, kObj);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  EXPECT_TRUE(spark_->calls().empty());
  // The strip's start was never written, which shows that the hit came before the move.
  EXPECT_EQ(floats_at(kItem + 32, 1), (std::vector<float>{0.0f}));
  // Arrival: the spark at the path's end.
  stf32(kObj + 1080, 5.0f);
  call_this(TravellingBeam_Update, kObj);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  EXPECT_EQ(spark_at_, (std::vector<float>{1.0f, 0.0f, -6.0f, 1.0f}));
  // A path of length 0 ends on the first update at the start point.
  stf32(kObj + 1080, 0.0f);
  stf32(kObj + 1084, 0.0f);
  put_floats(kObj + 1040, {0.0f, 0.0f, 0.0f, 0.0f});
  call_this(TravellingBeam_Update, kObj);
  EXPECT_EQ(spark_at_, (std::vector<float>{1.0f, 0.0f, 0.0f, 1.0f}));
}

TEST_F(TravellingUpdateTest, SetSegmentAndDrawHook) {
  // Without a strip, SetSegment must leave the item's memory untouched and still pop its two
  // arguments.
  st32(kObj + 1088, 0);
  put_floats(0x560000, {1.0f, 1.0f, 1.0f, 1.0f});
  EXPECT_EQ(call_this(TravellingBeam_SetSegment, kObj, 0x560000u, 0x560000u), 8);
  EXPECT_EQ(floats_at(kItem + 32, 1), (std::vector<float>{0.0f}));
  auto& draw = fake(0x601000, "Draw");
  // Draw is entry 3, so three empty entries come before it.
  put_vtable(kItemVt, {0, 0, 0, 0x601000});
  st32(kItem, kItemVt);
  st32(kHook + 308, kObj);
  EXPECT_EQ(call_this(TravellingBeamDrawHook_Draw, kHook, 0u, 0u, 0u), 12);
  EXPECT_EQ(c.g_eax, 0u);
  // The hook returned normally without drawing, as its owner had no strip yet.
  EXPECT_TRUE(draw.calls().empty());
  st32(kObj + 1088, kItem);
  call_this(TravellingBeamDrawHook_Draw, kHook, 0u, 0u, 0u);
  EXPECT_EQ(draw.call(0).ecx, kItem);
}

}  // namespace travelling_beam_test
