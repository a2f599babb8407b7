#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_float_classes_a.h"
#include "title/symbols/engine_float_classes_b.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_class_registry_b.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_objects_2.h"
#include "title/symbols/game_objects_3.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/game_scene_setters.h"
#include "title/symbols/platform.h"

namespace wobble_homing_test {

constexpr uint32_t kSelf = 0x500000;
constexpr uint32_t kVtable = 0x501000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kRecord = 0x520000;
constexpr uint32_t kFn = 0x600000;

class WobbleTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    put_object(kSelf, kVtable);
    st32(kSelf + 4, kScene);
    for (uint32_t s : {37u, 123u, 124u}) st32(kVtable + 4 * s, kFn + s);
    slot37 = &fake(kFn + 37, "Slot37").pops(8);
    place = &fake(kFn + 123, "Place");
    stf32(guest_data::FloatZero, 0.0f);
    stf32(guest_data::FloatOne, 1.0f);
    stf32(guest_data::FloatHalf, 0.5f);
    stf32(guest_data::FloatTwoPow32, 4294967296.0f);
    add = &fake(guest_addr::SceneObject_AddVector216, "Add").pops(4);
  }
  FakeGuestFunction *slot37, *place, *add;
};

TEST_F(WobbleTest, CreateSaveAndTrigger) {
  for (uint32_t entry : {guest_addr::WobbleHomingObject_Create, guest_addr::WobbleHomingObject_Create_Entry495F0}) {
    auto& alloc = fake(guest_addr::MemAlloc, "MemAlloc").returns(0x580000);
    fake(guest_addr::HandleTimedObject_Construct, "Ctor");
    st32(0x580000 + 1180, 7);
    EXPECT_EQ(icall_std(entry), 0);
    EXPECT_EQ(alloc.call(0).args[0], 1196u);
    EXPECT_EQ(ld32(0x580000), guest_data::WobbleHomingObject_vtable);
    EXPECT_EQ(ld32(0x580000 + 1180), 0u);
  }
  fake(guest_addr::GetBitStream, "Stream").returns(0x590000);
  auto& bits = fake(guest_addr::BitStream_SerializeBits, "Bits").pops(8);
  EXPECT_EQ(call_this(WobbleHomingObject_SerializeState, kSelf), 0);
  EXPECT_EQ(bits.call(0).ecx, 0x590000u);
  EXPECT_EQ(bits.call(0).args[0], 3u);
  EXPECT_EQ(bits.call(0).args[1], kSelf + 1180);
  auto& empty = fake(guest_addr::EmptyFunction, "Empty");
  struct Case { uint32_t flags, after; };
  for (const Case& k : {Case{4, 0x1E}, Case{0x1E, 0x1E}, Case{6, 6}, Case{9, 9}}) {
    st32(kSelf + 1180, k.flags);
    st8(kSelf + 560, 0x80);
    EXPECT_EQ(call_this(WobbleHomingObject_Trigger, kSelf, 0u, 0x5A0000u), 8);
    EXPECT_EQ(ld32(kSelf + 1180), k.after);
    EXPECT_EQ(ld8(kSelf + 560), k.flags == 4 ? 0x81u : 0x80u);
  }
  EXPECT_EQ(empty.calls().back().ecx, 0x5A0000u);
  empty.clear();
  call_this(WobbleHomingObject_Trigger, kSelf, 0u, 0u);
  EXPECT_EQ(empty.count(), 0u);
}

TEST_F(WobbleTest, InitFromRecordByTheSavedBits) {
  EXPECT_EQ(call_this(WobbleHomingObject_InitFromRecord, kSelf), 0);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  EXPECT_EQ(ld32(kSelf + 1192), 1u);
  st32(kSelf + 16, kRecord);
  put_floats(kRecord + 4, {1.0f, 2.0f, 3.0f});
  st32(kRecord + 68, 4);
  struct Case { uint32_t flags, after; bool moved; bool slot37; };
  for (const Case& k : {Case{0x1D, 9, false, false}, Case{0x0, 4, true, true}, Case{0x0E, 0x0E, true, false}}) {
    st32(kSelf + 1180, k.flags);
    put_floats(kScene + 200, {9, 9, 9, 9});
    slot37->clear();
    EXPECT_EQ(call_this(WobbleHomingObject_InitFromRecord, kSelf), 0);
    EXPECT_EQ(c.g_eax, 2u);
    EXPECT_EQ(ld32(kSelf + 1180), k.after);
    EXPECT_EQ(ld32(kSelf + 1192), 4u);
    EXPECT_EQ(ldf32(kSelf + 1184), 1.0f);
    EXPECT_EQ(floats_at(kScene + 200, 4), k.moved ? (std::vector<float>{1, 2, 3, 0}) : (std::vector<float>{9, 9, 9, 9}));
    EXPECT_EQ(slot37->count(), k.slot37 ? 1u : 0u);
    if (k.slot37) {
      EXPECT_EQ(slot37->call(0).args[0], 16u);
    }
  }
}

TEST_F(WobbleTest, FlightAcceleratesAndArrives) {
  stf32(guest_data::ProximityStrengthScale, 0.5f);  // speed increase
  stf32(guest_data::Float_2FC2A8, 1.0f);            // speed cap
  fake(guest_addr::Distance3D, "Distance").does([](GuestContext& g, const FakeCall& q) {
    double dx = ldf32(q.args[0]) - ldf32(q.args[1]);
    g.fpush(std::fabs(dx));
  });
  // The base step moves the object to x = 10.
  fake(kFn + 124, "Step").does([](GuestContext&, const FakeCall&) { stf32(kScene + 200, 10.0f); });
  st32(kSelf + 1180, 0x0A);  // flying with motion, no wobble
  put_floats(kScene + 200, {0, 0, 0, 0});
  put_floats(kScene + 216, {0.5f, 0.25f, 0.5f, 3.0f});
  const float xs[] = {0.0f, 0.5f, 1.5f, 2.5f};  // speed 0 first, then 0.5 and 1.0 (capped)
  for (float x : xs) {
    call_this(WobbleHomingObject_Update, kSelf);
    EXPECT_EQ(ldf32(kScene + 200), x);
  }
  EXPECT_EQ(ldf32(kSelf + 1188), 1.0f);
  EXPECT_EQ(ldf32(kScene + 216), 0.5f / 16);  // tilt halves each frame without the wobble
  EXPECT_EQ(ldf32(kScene + 220), 0.25f);
  EXPECT_EQ(ld32(kScene + 228), 0u);
  put_floats(kScene + 200, {9.5f, 0, 0, 0});
  call_this(WobbleHomingObject_Update, kSelf);  // within one step: arrived at the target
  EXPECT_EQ(ldf32(kScene + 200), 10.0f);
  EXPECT_EQ(ld32(kSelf + 1180), 0x09u);
}

TEST_F(WobbleTest, WobbleDecaysAndSwayAlwaysRuns) {
  stf32(guest_data::Float_2FCE5C, 0.0f);  // phase angle 0: sin 0, cos 1
  stf32(guest_data::Float_2F3880, 1.0f);
  stf32(guest_data::Float_2FCE58, 2.0f);
  stf32(guest_data::FloatThousandth, 4.0f);
  stf32(guest_data::ProximityStrengthScale, 0.25f);
  stf32(guest_data::Float_2F0AA4, 0.0f);
  stf32(guest_data::Float_2F387C, 1.0f);
  std::vector<float> sway;
  add->does([&](GuestContext&, const FakeCall& q) { sway = floats_at(q.args[0], 4); });
  st32(kSelf + 1180, 0x14);
  stf32(kSelf + 1184, 0.5f);
  put_floats(kScene + 216, {0, 0, 0, 0});
  call_this(WobbleHomingObject_Update, kSelf);
  EXPECT_EQ(ldf32(kSelf + 1184), 0.25f);
  EXPECT_EQ(floats_at(kScene + 216, 3), (std::vector<float>{0.0f, 0.5f, 1.0f}));  // A x (0, 2, 4)
  EXPECT_EQ(sway, (std::vector<float>{0.0f, 0.0f, 4.0f, 0.0f}));
  call_this(WobbleHomingObject_Update, kSelf);
  EXPECT_EQ(ld32(kSelf + 1184), 0u);
  EXPECT_EQ(ld32(kSelf + 1180), 0u);
  EXPECT_EQ(add->count(), 2u);
}

// The wobble and the sway bit for bit, every angle below pi/4: counter 37, phase 1 (67 frames) x
// 0.0088, the amplitudes 1.9136, 0.8557 and 0.7857 of the sine and cosine (each product rounds once
// from the unrounded value), the wobble amplitude 0.938, the turn (0.9259, -0.7405, 0.5511); the
// sway 0.019 x 37 with the amplitude 0.3371. Worked out with exact fractions, each step rounded to
// 53 or 24 bits, the sine and cosine the C library's and the stores rounded to float: the turn,
// then the sway's x and z.
TEST_F(WobbleTest, WobbleAndSwayBitExact) {
  stf32(guest_data::Float_2FCE5C, 0.0088f);
  stf32(guest_data::Float_2F3880, 1.9136f);
  stf32(guest_data::Float_2FCE58, 0.8557f);
  stf32(guest_data::FloatThousandth, 0.7857f);
  stf32(guest_data::Float_2F0AA4, 0.019f);
  stf32(guest_data::Float_2F387C, 0.3371f);
  st32(guest_data::FrameCounter, 37);
  std::vector<float> sway;
  add->does([&](GuestContext&, const FakeCall& q) { sway = floats_at(q.args[0], 4); });
  struct Case {
    uint16_t cw;
    std::vector<uint32_t> out;
  };
  const Case cases[] = {{0x037F, {0x3FF643E8u, 0xBD9642D5u, 0x3F94F2AFu, 0x3E5F2B37u, 0x3F3CD74Du}},
                        {0x007F, {0x3FF643E7u, 0xBD9642D0u, 0x3F94F2B0u, 0x3E5F2B36u, 0x3F3CD74Du}}};
  for (const Case& k : cases) {
    c.g_fpu_cw = k.cw;
    st32(kSelf + 1180, 0x04);
    put_floats(kSelf + 1184, {0.938f, 0.0f});
    st32(kSelf + 1192, 1);
    put_floats(kScene + 216, {0.9259f, -0.7405f, 0.5511f, 0});
    call_this(WobbleHomingObject_Update, kSelf);
    std::vector<uint32_t> got;
    for (float f : floats_at(kScene + 216, 3)) got.push_back(bits(f));
    got.push_back(bits(sway[0]));
    got.push_back(bits(sway[2]));
    EXPECT_EQ(got, k.out) << k.cw;
  }
}

// Both counts read as unsigned: the frame count 0x80000081 (phase 0) is 2^31 + 129, loaded as
// 2^31 + 256 at 24 bits. Times the rates 3 x 2^40 the angles pass 2^63, where the sine leaves its
// operand as it is, so the turn's x (amplitudes 1, from 0) and the sway's x (amplitude 1) are the
// angle as stored: 3 x 2^40 x (2^31 + 129) rounded to float at 0x037F, the 24-bit product of
// 3 x 2^40 and 2^31 + 256 at 0x007F, worked out exactly.
TEST_F(WobbleTest, WobbleAndSwayOfATopBitFrameCount) {
  stf32(guest_data::Float_2FCE5C, 3298534883328.0f);
  stf32(guest_data::Float_2F3880, 1.0f);
  stf32(guest_data::Float_2FCE58, 1.0f);
  stf32(guest_data::FloatThousandth, 1.0f);
  stf32(guest_data::Float_2F0AA4, 3298534883328.0f);
  stf32(guest_data::Float_2F387C, 1.0f);
  st32(guest_data::FrameCounter, 0x80000081u);
  std::vector<float> sway;
  add->does([&](GuestContext&, const FakeCall& q) { sway = floats_at(q.args[0], 4); });
  for (const auto& [cw, angle] :
       {std::pair<uint16_t, uint32_t>{0x037F, 0x63C00001u}, {0x007F, 0x63C00002u}}) {
    c.g_fpu_cw = cw;
    st32(kSelf + 1180, 0x04);
    put_floats(kSelf + 1184, {1.0f, 0.0f});
    st32(kSelf + 1192, 0);
    put_floats(kScene + 216, {0, 0, 0, 0});
    EXPECT_EQ(call_this(WobbleHomingObject_Update, kSelf), 0);
    EXPECT_EQ(ld32(kScene + 216), angle) << cw;
    ASSERT_EQ(sway.size(), 4u);
    EXPECT_EQ(bits(sway[0]), angle) << cw;
  }
}

}  // namespace wobble_homing_test
