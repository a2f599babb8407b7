#include <cmath>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_2.h"
#include "title/symbols/game_objects_5.h"

namespace three_timer_steering_test {

constexpr uint32_t kObj = 0x500000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kRegion = 0x520000;
constexpr uint32_t kTarget = 0x521000;
constexpr uint32_t kObsVt = 0x5E0000;   // an obstacle's vtable: slot 0 descriptor, slot 75 info
constexpr uint32_t kOtherVt = 0x5E1000;
constexpr uint32_t kDerivedDesc = 0x5E2000;
constexpr uint32_t kOtherDesc = 0x5E3000;
constexpr uint32_t kNodeA = 0x530000;
constexpr uint32_t kNodeB = 0x530100;
constexpr uint32_t kNodeC = 0x530200;

uint32_t entry(uint32_t i) { return kObj + 1276 + 32 * i; }

class ThreeTimerSteeringTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    st32(kObj + 4, kScene);
    put_floats(kScene + 200, {10.0f, 1.0f, 20.0f, 1.0f});
    put_floats(kScene + 220, {0.0f});
    put_floats(guest_data::FloatPi, {std::numbers::pi_v<float>});
    put_floats(guest_data::FloatSixthPi, {std::numbers::pi_v<float> / 6.0f});
    put_floats(guest_data::FloatThree, {3.0f});
    put_floats(guest_data::FloatZero, {0.0f});
    st32(kDerivedDesc, guest_data::TypeDescriptor30A71C);
    st32(kOtherDesc, 0);
    st32(kObsVt, 0x5E8000);
    st32(kObsVt + 75 * 4, 0x5E8004);
    st32(kOtherVt, 0x5E8008);
    fake(0x5E8000, "Desc").returns(kDerivedDesc);
    fake(0x5E8008, "OtherDesc").returns(kOtherDesc);
    info_ = &fake(0x5E8004, "Info").pops(4).does([this](GuestContext& g, const FakeCall& k) {
      g.g_eax = info_answer_;
      if (info_answer_ != 0) put_floats(k.args[0], {2.0f, 0.0f, 3.0f, 1.0f, 0, 0, 0, 0, 0.5f});
    });
    first_ = &fake(guest_addr::ListNode_First, "First").pops(4).returns(0);
    meet_ = &fake(guest_addr::LargeVectorRoutineA, "Meet").returns(0);
    inside_ = &fake(guest_addr::PointListAsset_TestPosition, "Inside").pops(4).does([this](GuestContext& g, const FakeCall&) {
      g.g_eax = inside_fn_ ? inside_fn_() : 1;
    });
    circle_ = &fake(guest_addr::PathAsset_InAnyCircle, "Circle").pops(4).returns(0);
    target_ = &fake(guest_addr::GameObject_SetTargetPoint, "Target").pops(16);
    random_ = &fake(guest_addr::Random_Int, "Random").does([this](GuestContext& g, const FakeCall&) {
      if (next_random_ >= randoms_.size()) {
        ADD_FAILURE() << "extra draw";
      }
      g.g_eax = next_random_ < randoms_.size() ? randoms_[next_random_] : 0;
      ++next_random_;
    });
  }
  // A fixed entry i with a centre, radius and valid byte.
  void fixed(uint32_t i, float x, float z, float r) {
    put_floats(entry(i), {x, 0.0f, z, 1.0f, r});
    st8(entry(i) + 20, 1);
  }
  int test(float x, float z, float reach) {
    return call_this(ThreeTimerObject_TestObstacles, kObj, x, 0.0f, z, 1.0f, reach);
  }
  uint32_t info_answer_ = 1;
  std::function<uint32_t()> inside_fn_;
  std::vector<uint32_t> randoms_;
  size_t next_random_ = 0;
  FakeGuestFunction* info_ = nullptr;
  FakeGuestFunction* first_ = nullptr;
  FakeGuestFunction* meet_ = nullptr;
  FakeGuestFunction* inside_ = nullptr;
  FakeGuestFunction* circle_ = nullptr;
  FakeGuestFunction* target_ = nullptr;
  FakeGuestFunction* random_ = nullptr;
};

TEST_F(ThreeTimerSteeringTest, EmptyArrayOnlyClearsTheRefresh) {
  st8(kObj + 1105, 1);
  EXPECT_EQ(test(10.0f, 20.0f, 1.0f), 20);
  EXPECT_EQ(c.g_eax & 0xFF, 0u);
  EXPECT_EQ(ld8(kObj + 1105), 0u);
  EXPECT_EQ(first_->call(0).args[0], kObj + 884);
  EXPECT_EQ(meet_->count(), 0u);
}

TEST_F(ThreeTimerSteeringTest, DistanceAgainstRadiusPlusReach) {
  st32(kObj + 1916, 1);
  fixed(0, 0.0f, 0.0f, 1.0f);
  struct Case {
    float x, z, reach;
    uint32_t meet, touch;
    size_t meets;
  };
  // 3-4-5: distance 5 against radius 1 plus reach.
  for (const Case& k : {Case{3.0f, 4.0f, 4.5f, 0, 1, 0}, Case{3.0f, 4.0f, 4.0f, 0, 0, 1},
                        Case{3.0f, 4.0f, 4.0f, 1, 1, 1}, Case{-3.0f, -4.0f, 1.0f, 0, 0, 1}}) {
    clear_calls();
    meet_->returns(k.meet);
    EXPECT_EQ(test(k.x, k.z, k.reach), 20);
    EXPECT_EQ(c.g_eax & 0xFF, k.touch) << k.reach;
    ASSERT_EQ(meet_->count(), k.meets);
    if (k.meets != 0) {
      EXPECT_EQ(meet_->call(0).args[0], kScene + 200);
      EXPECT_EQ(floats_at(meet_->call(0).args[1], 4), (std::vector<float>{k.x, 0.0f, k.z, 1.0f}));
      EXPECT_EQ(meet_->call(0).args[2], entry(0));
      EXPECT_EQ(meet_->call(0).arg_f32(3), 1.0f);
    }
  }
  EXPECT_EQ(info_->count(), 0u);  // a valid fixed entry is not read again
}

TEST_F(ThreeTimerSteeringTest, DistanceAndReachAreComparedAsTheX87HoldsThem) {
  st32(kObj + 1916, 1);
  struct Case {
    float ex, radius, x, z, reach;
    uint16_t cw;
    uint32_t touch;
  };
  // First pair: dx = 2 - 2^-22, dz = 2^-10 - 2^-34, so dx² + dz² = 4 - 2^-44 with 53-bit steps
  // and its root lies below 1 + 1; with 24-bit steps the sum rounds to 4 and the root is 2.
  // Second pair: the distance is 2 and radius + reach = 2 + 2^-25, which 24-bit steps round to 2
  // (exact fractions, each step rounded).
  for (const Case& k : {Case{0x1.000004p+0f, 1.0f, 3.0f, 0x1.fffffep-11f, 1.0f, 0x037F, 1},
                        Case{0x1.000004p+0f, 1.0f, 3.0f, 0x1.fffffep-11f, 1.0f, 0x007F, 0},
                        Case{0.0f, 0x1p-25f, 2.0f, 0.0f, 2.0f, 0x037F, 1},
                        Case{0.0f, 0x1p-25f, 2.0f, 0.0f, 2.0f, 0x007F, 0}}) {
    fixed(0, k.ex, 0.0f, k.radius);
    c.g_fpu_cw = k.cw;
    EXPECT_EQ(test(k.x, k.z, k.reach), 20);
    EXPECT_EQ(c.g_eax & 0xFF, k.touch) << std::hex << k.cw << " " << k.radius;
  }
}

TEST_F(ThreeTimerSteeringTest, ChainedObjectsAreAppended) {
  st32(kObj + 1916, 1);
  fixed(0, 100.0f, 100.0f, 1.0f);
  constexpr uint32_t kA = 0x540000, kB = 0x541000;
  st32(kA, kObsVt);
  st32(kB, kOtherVt);
  st32(kObj, kObsVt);
  // self, an unrelated class and a derived obstacle, chained in that order.
  put_words(kNodeA, {0, kNodeB, kObj});
  put_words(kNodeB, {kNodeA, kNodeC, kB});
  put_words(kNodeC, {kNodeB, 0, kA});
  first_->returns(kNodeA);
  put_words(entry(1) + 24, {0x77, 0x99});
  st8(entry(1) + 20, 1);
  EXPECT_EQ(test(2.0f, 3.0f, 0.1f), 20);
  EXPECT_EQ(c.g_eax & 0xFF, 1u);
  EXPECT_EQ(ld32(entry(1) + 24), 0u);
  EXPECT_EQ(ld32(entry(1) + 28), kA);
  ASSERT_EQ(info_->count(), 1u);
  EXPECT_EQ(info_->call(0).ecx, kA);
  EXPECT_EQ(floats_at(entry(1), 5), (std::vector<float>{2.0f, 0.0f, 3.0f, 1.0f, 0.5f}));
  EXPECT_EQ(ld8(entry(1) + 20), 1u);
  EXPECT_EQ(ld32(entry(2) + 28), 0u);
  // The same object in the same slot keeps its read values.
  clear_calls();
  EXPECT_EQ(test(2.0f, 3.0f, 0.1f), 20);
  EXPECT_EQ(info_->count(), 0u);
}

TEST_F(ThreeTimerSteeringTest, FailedReadStaysInvalid) {
  st32(kObj + 1916, 1);
  constexpr uint32_t kA = 0x540000;
  st32(kA, kObsVt);
  put_words(entry(0) + 24, {0x550000, 0});
  st32(0x550000 + 188, kA);  // through the handle
  info_answer_ = 0;
  EXPECT_EQ(test(2.0f, 3.0f, 5.0f), 20);
  EXPECT_EQ(c.g_eax & 0xFF, 0u);
  EXPECT_EQ(info_->call(0).ecx, kA);
  EXPECT_EQ(ld8(entry(0) + 20), 0u);
  EXPECT_EQ(meet_->count(), 0u);
}

TEST_F(ThreeTimerSteeringTest, RefreshAllReadsPastATouch) {
  constexpr uint32_t kA = 0x540000;
  st32(kA, kObsVt);
  st32(kObj + 1916, 2);
  fixed(0, 0.0f, 0.0f, 1.0f);
  put_words(entry(1) + 24, {0, kA});
  st8(kObj + 1105, 1);
  put_words(entry(0) + 24, {0, kA});
  EXPECT_EQ(test(2.0f, 3.0f, 0.1f), 20);  // entry 0 re-read to (2, 3) and touched
  EXPECT_EQ(c.g_eax & 0xFF, 1u);
  EXPECT_EQ(info_->count(), 2u);
  EXPECT_EQ(meet_->count(), 0u);
  EXPECT_EQ(ld8(kObj + 1105), 0u);
  // Without the refresh the touch ends the loop: an invalid entry behind it stays unread.
  clear_calls();
  st8(entry(1) + 20, 0);
  EXPECT_EQ(test(2.0f, 3.0f, 0.1f), 20);
  EXPECT_EQ(info_->count(), 0u);
}

TEST_F(ThreeTimerSteeringTest, ChainBeyondTheArrayIsLeftOut) {
  constexpr uint32_t kA = 0x540000, kB = 0x541000;
  st32(kA, kObsVt);
  st32(kB, kObsVt);
  put_words(kNodeA, {0, kNodeB, kA});
  put_words(kNodeB, {kNodeA, 0, kB});
  first_->returns(kNodeA);
  st32(kObj + 1916, 19);
  info_answer_ = 0;
  EXPECT_EQ(test(50.0f, 50.0f, 0.1f), 20);
  EXPECT_EQ(ld32(entry(19) + 28), kA);
  EXPECT_EQ(ld32(kObj + 1916), 19u);  // the word behind the array is untouched
  EXPECT_EQ(info_->count(), 1u);
}

TEST_F(ThreeTimerSteeringTest, PickWithoutRegion) {
  st8(kObj + 1105, 0);
  EXPECT_EQ(call_this(ThreeTimerObject_PickFreeDirection, kObj, kTarget), 4);
  EXPECT_EQ(c.g_eax & 0xFF, 0u);
  EXPECT_EQ(ld8(kObj + 1105), 0u);
  EXPECT_TRUE(call_log().empty());
}

TEST_F(ThreeTimerSteeringTest, PickNearestToTarget) {
  st32(kObj + 1032, kRegion);
  std::vector<double> dist{5, 4, 3, 2, 2, 7, 8, 9, 9, 9, 9, 9};
  size_t n = 0;
  fake(guest_addr::DistanceXZ, "Dist").does([&](GuestContext& g, const FakeCall& k) {
    EXPECT_EQ(k.args[1], kTarget);
    g.fpush(dist.at(n++));
  });
  EXPECT_EQ(call_this(ThreeTimerObject_PickFreeDirection, kObj, kTarget), 4);
  EXPECT_EQ(c.g_eax & 0xFF, 1u);
  EXPECT_EQ(inside_->count(), 12u);
  EXPECT_EQ(inside_->call(0).ecx, kRegion);
  EXPECT_EQ(circle_->count(), 12u);
  EXPECT_EQ(ld8(kObj + 1105), 0u);
  // Index 3: heading -pi + 3 pi/6 = -pi/2, the probe three to the +x side.
  const auto& t = target_->call(0);
  EXPECT_NEAR(t.arg_f32(0), 13.0f, 1e-5);
  EXPECT_EQ(t.arg_f32(1), 1.0f);
  EXPECT_NEAR(t.arg_f32(2), 20.0f, 1e-5);
  EXPECT_EQ(t.arg_f32(3), 1.0f);
}

TEST_F(ThreeTimerSteeringTest, PickedHeadingAndProbeAsTheControlWordRounds) {
  // Heading start + step × 3 (the product kept, the sum stored), then the probe x - 3 sin a,
  // z - 3 cos a with sine, cosine and products kept. Expected bits from exact fractions, each x87
  // step rounded to 53 or 24 bits, sine and cosine of the C library (a below pi/4), the stores to
  // floats.
  st32(kObj + 1032, kRegion);
  put_floats(guest_data::FloatPi, {0.0f});
  put_floats(guest_data::FloatSixthPi, {0.1f});
  put_floats(kScene + 200, {0x1.a21cf6p+2f, 1.0f, 0x1.463dfep+4f, 1.0f});
  put_floats(kScene + 220, {0x1.0c6e9ap-2f});
  const double dist[12] = {5, 4, 3, 2, 2, 7, 8, 9, 9, 9, 9, 9};
  size_t n = 0;
  fake(guest_addr::DistanceXZ, "Dist").does([&](GuestContext& g, const FakeCall&) { g.fpush(dist[n++ % 12]); });
  struct Case {
    uint16_t cw;
    uint32_t x, z;
  };
  for (const Case& k : {Case{0x037F, 0x409DE381, 0x418ED075}, Case{0x007F, 0x409DE381, 0x418ED076}}) {
    c.g_fpu_cw = k.cw;
    n = 0;
    EXPECT_EQ(call_this(ThreeTimerObject_PickFreeDirection, kObj, kTarget), 4);
    EXPECT_EQ(c.g_eax & 0xFF, 1u);
    const FakeCall& t = target_->call(target_->count() - 1);
    EXPECT_EQ(t.args[0], k.x) << std::hex << k.cw;
    EXPECT_EQ(t.args[2], k.z) << std::hex << k.cw;
  }
}

TEST_F(ThreeTimerSteeringTest, PickFailsWhenNothingIsFree) {
  st32(kObj + 1032, kRegion);
  inside_fn_ = [] { return 0u; };
  EXPECT_EQ(call_this(ThreeTimerObject_PickFreeDirection, kObj, kTarget), 4);
  EXPECT_EQ(c.g_eax & 0xFF, 0u);
  EXPECT_EQ(circle_->count(), 0u);
  EXPECT_EQ(target_->count(), 0u);
  EXPECT_EQ(ld8(kObj + 1105), 1u);  // no probe inside the region consumed the refresh
  // An obstacle in the way of every probe, or a circle over them, frees nothing either.
  inside_fn_ = nullptr;
  circle_->returns(1);
  EXPECT_EQ(call_this(ThreeTimerObject_PickFreeDirection, kObj, 0u), 4);
  EXPECT_EQ(c.g_eax & 0xFF, 0u);
}

TEST_F(ThreeTimerSteeringTest, PickWithoutTarget) {
  st32(kObj + 1032, kRegion);
  struct Case {
    const char* what;
    uint32_t free_mask;
    std::vector<uint32_t> randoms;
    float x, z;  // expected probe, or x = 0 for none
  };
  for (const Case& k : {Case{"middle", 0xFFF, {5, 0}, 10.0f, 17.0f},
                        Case{"widened by the draw", 0xFFF, {2, 13, 1}, 0.0f, 0.0f},
                        Case{"upper edge after a miss", 1u << 9, {0, 1}, 7.0f, 20.0f},
                        Case{"only index 0", 1u << 0, {}, 0.0f, 0.0f}}) {
    SCOPED_TRACE(k.what);
    clear_calls();
    randoms_ = k.randoms;
    next_random_ = 0;
    uint32_t probe = 0;
    inside_fn_ = [&] { return (k.free_mask >> probe++) & 1; };
    EXPECT_EQ(call_this(ThreeTimerObject_PickFreeDirection, kObj, 0u), 4);
    EXPECT_EQ(next_random_, k.randoms.size());
    if (std::string(k.what) == "widened by the draw") {
      // w = 1 and 3 drawn away (2 % 10, 13 % 10 are at most 3); w = 5 takes its upper edge 8:
      // heading -pi + 8 pi/6 = pi/3.
      EXPECT_EQ(c.g_eax & 0xFF, 1u);
      const auto& t = target_->call(0);
      EXPECT_NEAR(t.arg_f32(0), 10.0f - 3.0f * std::sin(std::numbers::pi_v<float> / 3.0f), 1e-5);
      EXPECT_NEAR(t.arg_f32(2), 20.0f - 1.5f, 1e-5);
    } else if (k.x == 0.0f) {
      EXPECT_EQ(c.g_eax & 0xFF, 0u);
      EXPECT_EQ(target_->count(), 0u);
    } else {
      EXPECT_EQ(c.g_eax & 0xFF, 1u);
      const auto& t = target_->call(0);
      EXPECT_NEAR(t.arg_f32(0), k.x, 1e-5);
      EXPECT_NEAR(t.arg_f32(2), k.z, 1e-5);
    }
  }
}

}  // namespace three_timer_steering_test
