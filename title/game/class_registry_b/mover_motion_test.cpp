#include <cmath>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_class_registry_b.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/platform.h"

namespace mover_motion_test {

constexpr uint32_t kMover = 0x500000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kRecord = 0x520000;
constexpr uint32_t kRider = 0x530000;
constexpr uint32_t kRiderScene = 0x540000;
constexpr uint32_t kRiderRecord = 0x550000;
constexpr uint32_t kVtable = 0x560000;

class MoverMotionTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    put_object(kMover, kVtable);
    st32(kMover + 4, kScene);
    st32(kScene + 328, kRecord);
    st32(kRider + 4, kRiderScene);
    st32(kRiderScene + 328, kRiderRecord);
    // The list routines of the engine, as they link and unlink.
    fake(guest_addr::ListNode_LinkAfter, "Link").pops(8).does([](GuestContext&, const FakeCall& k) {
      uint32_t n = k.ecx, l = k.args[0];
      st32(n + 4, ld32(l + 4));
      st32(l + 4, n);
      if (ld32(n + 4) != 0) st32(ld32(n + 4), n);
      st32(n, l);
      st32(n + 8, k.args[1]);
    });
    fake(guest_addr::ListNode_Unlink, "Unlink").does([](GuestContext&, const FakeCall& k) {
      uint32_t n = k.ecx, prev = ld32(n), next = ld32(n + 4);
      if (prev != 0) {
        st32(prev + 4, next);
        st32(n, 0);
      }
      if (next != 0) {
        st32(next, prev);
        st32(n + 4, 0);
      }
    });
  }
  void link_rider(uint32_t head_offset) {
    st32(kMover + head_offset + 4, kRider + head_offset);
    st32(kRider + head_offset, kMover + head_offset);
    st32(kRider + head_offset + 4, 0);
    st32(kRider + head_offset + 8, kRider);
  }
};

TEST_F(MoverMotionTest, EmptyChainsPlaceTheMoverAndFillItsDeltas) {
  put_floats(kMover + 1024, {1, 2, 3, 0});
  put_floats(kMover + 1096, {0.5f, 0.25f, 0, 0});
  put_floats(kMover + 704, {1, 1, 1, 0, 0.5f, 0, 0, 0});
  put_floats(kScene + 216, {1, 0.5f, 0, 0});
  put_floats(kRecord + 176, {10, 10, 10, 10, 1, 1, 1, 1});
  st8(kScene + 126, 1);
  st32(kMover + 956, 0x2001);
  EXPECT_EQ(call_this(TimedObject_MoveAndCarry, kMover), 0);
  EXPECT_EQ(floats_at(kScene + 200, 4), (std::vector<float>{1.5f, 2.25f, 3, 0}));
  EXPECT_EQ(ld8(kScene + 126), 0u);
  EXPECT_EQ(floats_at(kRecord + 144, 8), (std::vector<float>{0.5f, 1.25f, 2, 0, 0.5f, 0.5f, 0, 0}));
  EXPECT_EQ(floats_at(kMover + 1144, 8), (std::vector<float>{10.5f, 11.25f, 12, 10, 1.5f, 1.5f, 1, 1}));
  EXPECT_EQ(ld32(kMover + 956), 1u);
}

TEST_F(MoverMotionTest, StillCarrierHandsItsTotalsToARider) {
  put_floats(kMover + 1024, {1, 0, 0, 0});
  put_floats(kMover + 704, {0, 0, 0, 0});
  put_floats(kRiderScene + 200, {4, 5, 6, 7});
  put_floats(kRiderRecord + 176, {9, 9, 9, 9, 9, 9, 9, 9});
  link_rider(896);
  EXPECT_EQ(call_this(TimedObject_MoveAndCarry, kMover), 0);
  EXPECT_EQ(floats_at(kRiderRecord + 176, 8), (std::vector<float>{1, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(ld32(kMover + 956) & 0x2000u, 0x2000u);
  EXPECT_EQ(ld32(kMover + 900), 0u);               // rider chain emptied
  EXPECT_EQ(ld32(kMover + 912), kRider + 908);     // carried for the next step
  EXPECT_EQ(ld32(kRider + 916), kRider);
}

TEST_F(MoverMotionTest, TurningCarrierMovesTheRiderAboutThePivot) {
  // A quarter turn about z in this step; the rider stands one unit along x from the pivot.
  float quarter = static_cast<float>(std::numbers::pi / 2);
  put_floats(kScene + 216, {0, 0, quarter, 0});
  put_floats(kRiderScene + 200, {1, 0, 0, 0});
  link_rider(896);
  call_this(TimedObject_MoveAndCarry, kMover);
  std::vector<float> rot = floats_at(kRiderRecord + 192, 4);
  EXPECT_EQ(rot[2], quarter);
  std::vector<float> pos = floats_at(kRiderRecord + 176, 4);
  EXPECT_NEAR(pos[0], -1.0f, 1e-6);
  EXPECT_NEAR(pos[1], 1.0f, 1e-6);
  EXPECT_EQ(pos[2], 0.0f);
  EXPECT_EQ(pos[3], 0.0f);
}

// The turn's displacement D' - D is kept unrounded until it is added: totals (1.76, 1.93), the
// rider at D = (-0.15, -2.38) from the pivot and a turn of -0.7 about z give the rider's x
// 0x3E862985 at 0x037F (0x3E862984 with D' - D rounded to a float, and at 0x007F). Worked out with
// exact fractions from the double sine and cosine, the matrix and the transform as the title
// forms them.
TEST_F(MoverMotionTest, TurnDisplacementStaysOnTheX87Stack) {
  const struct {
    uint16_t cw;
    uint32_t x;
  } cases[] = {{0x037F, 0x3E862985u}, {0x007F, 0x3E862984u}};
  for (const auto& k : cases) {
    c.g_fpu_cw = k.cw;
    put_floats(kRecord + 176, {1.76f, 1.93f, 0, 0, 0, 0, -0.7f, 0});
    put_floats(kRiderScene + 200, {-0.15f, -2.38f, 0, 0});
    st32(kMover + 912, 0);
    st32(kRider + 908, 0);
    st32(kRider + 912, 0);
    link_rider(896);
    call_this(TimedObject_MoveAndCarry, kMover);
    EXPECT_EQ(ld32(kRiderRecord + 176), k.x) << std::hex << k.cw;
    EXPECT_EQ(ld32(kRiderRecord + 180), 0x40258612u) << std::hex << k.cw;
  }
}

TEST_F(MoverMotionTest, KindSixActiveCharacterGetsItsCarriedRecord) {
  constexpr uint32_t kCarried = 0x570000;
  st32(guest_data::ActiveCharacter, kRider);
  st32(kRider + 1352, 6);
  st32(kRider + 4908, kCarried);
  put_floats(kMover + 1024, {2, 0, 0, 0});
  link_rider(896);
  call_this(TimedObject_MoveAndCarry, kMover);
  EXPECT_EQ(floats_at(kCarried + 12, 4), (std::vector<float>{2, 0, 0, 0}));
  EXPECT_EQ(floats_at(kRiderRecord + 176, 4), (std::vector<float>{0, 0, 0, 0}));
  // Another kind: the motion record.
  st32(kRider + 1352, 5);
  st32(kMover + 912, 0);
  st32(kRider + 908, 0);
  link_rider(896);
  call_this(TimedObject_MoveAndCarry, kMover);
  EXPECT_EQ(floats_at(kRiderRecord + 176, 4), (std::vector<float>{2, 0, 0, 0}));
}

TEST_F(MoverMotionTest, ReattachKeepsOnlyRidersThatStay) {
  link_rider(908);
  st16(kRider + 948, 0x1003);
  call_this(TimedObject_MoveAndCarry, kMover);
  // Stayed: re-attached (bit 1), carried again, back on the carried chain.
  EXPECT_EQ(ld16(kRider + 948), 0x1002u);
  EXPECT_EQ(ld32(kMover + 912), kRider + 908);
  st16(kRider + 948, 0x0003);
  call_this(TimedObject_MoveAndCarry, kMover);
  EXPECT_EQ(ld16(kRider + 948), 0x0000u);
  EXPECT_EQ(ld32(kMover + 912), 0u);
  EXPECT_EQ(ld32(kMover + 956) & 0x2000u, 0u);
}

TEST_F(MoverMotionTest, LocalVelocityFollowsTheAngles) {
  float quarter = static_cast<float>(std::numbers::pi / 2);
  put_floats(kScene + 216, {0, quarter, 0, 0});
  put_floats(kMover + 1064, {0, 0, 1, 0});
  put_floats(kRecord + 144, {1, 1, 1, 1});
  call_this(TimedObject_AddLocalVelocity, kMover);
  std::vector<float> d = floats_at(kRecord + 144, 4);
  // (0, 0, 1) through row 2 of RotY(b): (sb, 0, cb).
  EXPECT_EQ(d[0], 2.0f);
  EXPECT_EQ(d[1], 1.0f);
  EXPECT_NEAR(d[2], 1.0f, 1e-6);
  EXPECT_EQ(d[3], 1.0f);
}

// The rotation matrix keeps the sines, cosines and inner products on the x87 stack; each element
// is stored. Expected bits from exact fractions, each product and sum rounded to 53 or 24 bits,
// sine and cosine of the C library (angles below pi/4), each element rounded to a float.
TEST_F(MoverMotionTest, LocalVelocityMatrixAsTheControlWordRounds) {
  std::vector<uint32_t> m;
  fake(guest_addr::Xgx_VectorTransform, "Transform").pops(12).does([&](GuestContext& g, const FakeCall& k) {
    m.clear();
    for (uint32_t row = 0; row < 3; ++row) {
      for (uint32_t col = 0; col < 3; ++col) m.push_back(ld32(k.args[2] + 16 * row + 4 * col));
    }
    g.g_eax = k.args[0];
  });
  struct Case {
    float a, b, cc;
    uint16_t cw;
    std::vector<uint32_t> m;
  };
  const Case cases[] = {
      {0x1.00224cp-3f, 0x1.f723f4p-2f, -0x1.3e9478p-2f, 0x037F,
       {0x3F56E0F9, 0xBE7DA4D2, 0xBEF7BA16, 0x3E8A30DD, 0x3F766B42, 0xBCC92129, 0x3EF191BA, 0xBDE13E94, 0x3F5FF39F}},
      {0x1.00224cp-3f, 0x1.f723f4p-2f, -0x1.3e9478p-2f, 0x007F,
       {0x3F56E0F9, 0xBE7DA4D2, 0xBEF7BA16, 0x3E8A30DD, 0x3F766B43, 0xBCC9212C, 0x3EF191BA, 0xBDE13E94, 0x3F5FF39F}},
      {0x1.b2a5bap-3f, 0x1.9de9eep-2f, -0x1.231f18p-1f, 0x037F,
       {0x3F4655FE, 0xBEE9C23F, 0xBEDFF275, 0x3EFD782F, 0x3F5E4CBF, 0xBCF1D503, 0x3EC95DF7, 0xBE465041, 0x3F6616B6}},
      {0x1.b2a5bap-3f, 0x1.9de9eep-2f, -0x1.231f18p-1f, 0x007F,
       {0x3F4655FE, 0xBEE9C23E, 0xBEDFF274, 0x3EFD782F, 0x3F5E4CBF, 0xBCF1D500, 0x3EC95DF7, 0xBE465041, 0x3F6616B6}},
  };
  for (const Case& k : cases) {
    put_floats(kScene + 216, {k.a, k.b, k.cc, 0});
    c.g_fpu_cw = k.cw;
    call_this(TimedObject_AddLocalVelocity, kMover);
    EXPECT_EQ(m, k.m) << std::hex << k.cw << " " << k.a;
  }
}

TEST_F(MoverMotionTest, PlaceOnParent) {
  constexpr uint32_t kParent = 0x580000, kPivot = 0x590000;
  auto& find = fake(guest_addr::TimedObject_FindParentNode, "Find").returns(0);
  put_floats(kPivot, {9, 9, 9, 9});
  EXPECT_EQ(call_this(TimedObject_PlaceOnParent, kMover, kPivot), 4);
  EXPECT_EQ(floats_at(kPivot, 4), (std::vector<float>{9, 9, 9, 9}));
  find.returns(kParent);
  put_floats(kParent + 200, {100, 0, 0, 0, 0.5f, 0, 0, 0});
  put_floats(kMover + 1024, {1, 2, 3, 0});
  put_floats(kMover + 1096, {1, 0, 0, 0});
  put_floats(kMover + 704, {100, 0, 0, 0, 0, 0, 0, 0});
  put_floats(kScene + 216, {0.25f, 0, 0, 0});
  call_this(TimedObject_PlaceOnParent, kMover, kPivot);
  EXPECT_EQ(floats_at(kPivot, 4), (std::vector<float>{102, 2, 3, 0}));
  EXPECT_EQ(floats_at(kScene + 200, 4), (std::vector<float>{2, 2, 3, 0}));
  EXPECT_EQ(floats_at(kRecord + 144, 8), (std::vector<float>{2, 2, 3, 0, 0.75f, 0, 0, 0}));
}

// The world position (scene + parent) is kept unrounded before the start is taken off: base
// (-0.76, 0.21), offset (-0.35, 0.2), parent (81.1, 62.7) and start (19.4, -30.9) give the delta x
// 0x42725C29 at 0x037F (0x42725C28 with the world position rounded to a float, and at 0x007F).
// Worked out with exact fractions, each step rounded to 53 or 24 bits.
TEST_F(MoverMotionTest, PlaceOnParentKeepsTheWorldPosition) {
  const struct {
    uint16_t cw;
    uint32_t x;
  } cases[] = {{0x037F, 0x42725C29u}, {0x007F, 0x42725C28u}};
  constexpr uint32_t kParent = 0x580000, kPivot = 0x590000;
  fake(guest_addr::TimedObject_FindParentNode, "Find").returns(kParent);
  put_floats(kParent + 200, {81.1f, 62.7f, 0, 0});
  put_floats(kMover + 1024, {-0.76f, 0.21f, 0, 0});
  put_floats(kMover + 1096, {-0.35f, 0.2f, 0, 0});
  put_floats(kMover + 704, {19.4f, -30.9f, 0, 0});
  for (const auto& k : cases) {
    c.g_fpu_cw = k.cw;
    call_this(TimedObject_PlaceOnParent, kMover, kPivot);
    EXPECT_EQ(ld32(kRecord + 144), k.x) << std::hex << k.cw;
    EXPECT_EQ(ld32(kRecord + 148), 0x42BC051Fu) << std::hex << k.cw;
  }
}

TEST_F(MoverMotionTest, UpdateWithHooksRunsTheHooksInOrder) {
  constexpr uint32_t kSlot33 = 0x600000, kSlot125 = 0x600100, kSlot127 = 0x600200;
  st32(kVtable + 4 * 33, kSlot33);
  st32(kVtable + 4 * 125, kSlot125);
  st32(kVtable + 4 * 127, kSlot127);
  auto& s33 = fake(kSlot33, "Slot33").pops(4);
  fake(guest_addr::GameObject_SnapshotTransform, "Snapshot");
  fake(guest_addr::TimedObject_StepTimers, "Timers");
  fake(kSlot125, "Slot125");
  auto& s127 = fake(kSlot127, "Slot127").pops(4);
  st8(kMover + 560, 0x09);
  st8(kMover + 561, 0x10);
  put_floats(kRecord + 144, {1, 1, 1, 1, 1, 1, 1, 1});
  EXPECT_EQ(call_this(TimedObject_UpdateWithHooks, kMover), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Slot33", "Snapshot", "Timers", "Slot125", "Slot127"}));
  EXPECT_EQ(s33.call(0).args[0], s127.call(0).args[0]);
  st32(kScene + 328, 0);
  clear_calls();
  call_this(TimedObject_UpdateWithHooks, kMover);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  EXPECT_TRUE(call_log().empty());
}

}  // namespace mover_motion_test
