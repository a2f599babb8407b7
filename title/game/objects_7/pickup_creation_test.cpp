/*
 * Checks the pick-up creators, the launch arithmetic, the saving of the finished flag and the
 * choice of creator by drop ID. The object factory is a fake that hands back one prepared object,
 * so a test reads the outcome straight from that object's fields and from the recorded arguments.
 * The launch tests call the setup routine directly on the same object and compare its velocity and
 * flight time with values worked out separately, at both precision settings where rounding
 * matters.
 */
#include <bit>
#include <cmath>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_objects_7.h"
#include "title/symbols/game_scene_setters.h"

namespace pickup_creation_test {

constexpr uint32_t kObj = 0x500000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kPos = 0x520000;
constexpr uint32_t kPath = 0x530000;

class PickupCreationTest : public GuestTest {
 protected:
  // The launch constants are round numbers chosen for easy hand calculation: speed factor 0.5 and
  // fall factor 0.01. The factory fake pops 20 bytes, the five arguments that pickup_make passes.
  void SetUp() override {
    GuestTest::SetUp();
    st32(kObj + 4, kScene);
    stf32(guest_data::FloatZero, 0.0f);
    stf32(guest_data::FloatOne, 1.0f);
    stf32(guest_data::Float_311A50, 0.5f);
    stf32(guest_data::Float_311A4C, 0.01f);
    create_ = &fake(guest_addr::ObjectFactory_Create, "Create").pops(20).returns(kObj);
  }
  FakeGuestFunction* create_ = nullptr;
};

TEST_F(PickupCreationTest, SimpleCreators) {
  struct Case {
    GuestFn fn;
    uint32_t key;
  };
  for (const Case& k : {Case{Pickup_Create42000034, 0x42000034}, Case{Pickup_Create4200005E, 0x4200005E},
                        Case{Pickup_Create4200006B, 0x4200006B}, Case{Pickup_Create4200004B, 0x4200004B},
                        Case{Pickup_Create4200006D, 0x4200006D}}) {
    clear_calls();
    // A bit is set beforehand so that the expected 0x101 proves the flags are ORed into the word
    // and not stored over it.
    st32(kObj + 952, 0x1);
    EXPECT_EQ(call_std(k.fn, kPos, 0x100u, 1u, 7u), 0);
    EXPECT_EQ(c.g_eax, kObj);
    EXPECT_EQ(create_->call(0).ecx, guest_data::ObjectFactory);
    EXPECT_EQ(std::vector<uint32_t>(create_->call(0).args, create_->call(0).args + 5),
              (std::vector<uint32_t>{0x41000002u, k.key, kPos, 0, 0}));
    EXPECT_EQ(ld32(kObj + 952), 0x101u);
    EXPECT_EQ(ld32(kObj + 956), 1u);
    EXPECT_EQ(ld32(kObj + 1048), 7u);
  }
  create_->returns(0);
  // A marker value: with the factory returning 0 the creator must not write to any object, so the
  // 9 has to survive.
  st32(kObj + 956, 9);
  call_std(Pickup_Create42000034, kPos, 0x100u, 1u, 7u);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(ld32(kObj + 956), 9u);
}

TEST_F(PickupCreationTest, LaunchedCreatorsWithAndWithoutPath) {
  // The setup routine is faked here, so this test covers only the key, the object and the four
  // arguments passed on in order; the arithmetic has its own tests below.
  auto& setup = fake(guest_addr::Pickup_SetupLaunch, "Setup").pops(16);
  struct Case {
    GuestFn fn;
    uint32_t key;
  };
  for (const Case& k : {Case{Pickup_CreateLaunched4200007D, 0x4200007D}, Case{Pickup_CreateLaunched42000045, 0x42000045},
                        Case{Pickup_CreateLaunched42000082, 0x42000082}, Case{Pickup_CreateLaunched42000046, 0x42000046},
                        Case{Pickup_CreateLaunched42000047, 0x42000047}, Case{Pickup_CreateLaunched42000048, 0x42000048},
                        Case{Pickup_CreateLaunched4200007C, 0x4200007C}}) {
    clear_calls();
    call_std(k.fn, kPos, 0u, 3u, 0u, kPath);
    EXPECT_EQ(c.g_eax, kObj);
    EXPECT_EQ(create_->call(0).args[1], k.key);
    EXPECT_EQ(setup.call(0).ecx, kObj);
    EXPECT_EQ(std::vector<uint32_t>(setup.call(0).args, setup.call(0).args + 4), (std::vector<uint32_t>{0, 3, 0, kPath}));
  }
}

TEST_F(PickupCreationTest, SetupLaunchFlightArc) {
  // From (0, 0, 0) to (3, 1, 4): h = 5, r = sqrt 5, T = r x 0.5, N = h / T.
  put_floats(kPath, {0.0f, 0.0f, 0.0f, 1.0f, 3.0f, 1.0f, 4.0f, 7.0f});
  st32(kObj + 952, 0x10);
  // The 16 is the number of stack bytes popped, one word for each of the four arguments.
  EXPECT_EQ(call_this(Pickup_SetupLaunch, kObj, 0x2000u, 3u, 5u, kPath), 16);
  // The numbers are t = 1.118 and n = 4.472. The velocity becomes (0.671, 0.179, 0.894), where the
  // vertical part is (1 - 0.01 x 20) / 4.472.
  double t = std::sqrt(5.0) * 0.5;
  double n = 5.0 / t;
  EXPECT_NEAR(ldf32(kObj + 1036), n, 1e-5);
  EXPECT_NEAR(ldf32(kObj + 1020), 3.0 / 5.0 * t, 1e-6);
  EXPECT_NEAR(ldf32(kObj + 1028), 4.0 / 5.0 * t, 1e-6);
  EXPECT_NEAR(ldf32(kObj + 1024), (1.0 - 0.01 * n * n) / n, 1e-5);
  // The end point's fourth float is 7, yet the velocity's fourth component is 0: only x, y and z
  // of the path take part.
  EXPECT_FLOAT_EQ(ldf32(kObj + 1032), 0.0f);
  // The scene object sits at the start of the path, including its fourth float, and begins at a
  // fifth of full size; the growth factor at +1040 starts from the same 0.2.
  EXPECT_EQ(floats_at(kScene + 200, 4), (std::vector<float>{0.0f, 0.0f, 0.0f, 1.0f}));
  EXPECT_EQ(floats_at(kScene + 232, 4), (std::vector<float>{0.2f, 0.2f, 0.2f, 0.0f}));
  EXPECT_FLOAT_EQ(ldf32(kObj + 1040), 0.2f);
  EXPECT_EQ(ld32(kObj + 952), 0x2010u);
  EXPECT_EQ(ld32(kObj + 956), 0u);  // flight, whatever the state argument
  EXPECT_EQ(ld32(kObj + 1048), 5u);
  // A height difference alone: zero horizontal distance, the minimum speed, N = 0.
  put_floats(kPath, {0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 5.0f, 0.0f, 1.0f});
  call_this(Pickup_SetupLaunch, kObj, 0u, 3u, 0u, kPath);
  EXPECT_FLOAT_EQ(ldf32(kObj + 1036), 0.0f);
  // No path: a simple store.
  stf32(kObj + 1036, 9.0f);
  call_this(Pickup_SetupLaunch, kObj, 0x1u, 3u, 8u, 0u);
  EXPECT_EQ(ld32(kObj + 956), 3u);
  EXPECT_FLOAT_EQ(ldf32(kObj + 1036), 9.0f);
}

TEST_F(PickupCreationTest, SetupLaunchAtSinglePrecision) {
  // Under 24-bit precision control every step rounds to single precision: the same sequence in
  // float arithmetic gives the bits.
  c.g_fpu_cw = 0x007F;
  put_floats(kPath, {0.5f, 0.0f, 0.25f, 1.0f, 3.7f, 1.3f, 4.1f, 1.0f});
  call_this(Pickup_SetupLaunch, kObj, 0u, 3u, 0u, kPath);
  // The grouping mirrors the routine: n x n before the fall factor, and q x dx before t. A
  // different order could round differently and break the comparison of bits.
  float dx = 3.7f - 0.5f, dy = 1.3f - 0.0f, dz = 4.1f - 0.25f;
  float h = std::sqrt(dx * dx + dz * dz);
  float t = std::fabs(std::sqrt(h) * 0.5f);
  float n = h / t;
  float vy = (dy - n * n * 0.01f) / n;
  float q = 1.0f / h;
  EXPECT_EQ(bits(ldf32(kObj + 1036)), bits(n));
  EXPECT_EQ(bits(ldf32(kObj + 1024)), bits(vy));
  EXPECT_EQ(bits(ldf32(kObj + 1020)), bits(q * dx * t));
  EXPECT_EQ(bits(ldf32(kObj + 1028)), bits(q * dz * t));
}

// The path difference is kept unrounded: from (0.1, 0.2, 0.3) to (3.3, 1.7, -2.9) the vertical
// velocity is 0x3E9EB9A8 at 0x037F (0x3E9EB9A7 with d rounded to floats, and at 0x007F). Worked
// out with exact fractions, each step rounded to 53 or 24 bits and the stores to float.
TEST_F(PickupCreationTest, SetupLaunchKeepsThePathDifference) {
  // Only the vertical velocity differs between the two rows. The horizontal parts are exact
  // opposites because x rises by 3.2 while z falls by 3.2.
  const struct {
    uint16_t cw;
    uint32_t vx, vy, vz, n;
  } cases[] = {{0x037F, 0x3F408AFAu, 0x3E9EB9A8u, 0xBF408AFAu, 0x408825FCu},
               {0x007F, 0x3F408AFAu, 0x3E9EB9A7u, 0xBF408AFAu, 0x408825FCu}};
  put_floats(kPath, {0.1f, 0.2f, 0.3f, 1.0f, 3.3f, 1.7f, -2.9f, 1.0f});
  for (const auto& k : cases) {
    // The control word decides how the guest's floating-point steps round, so it has to be set
    // before each call; the path in memory is the same for both.
    c.g_fpu_cw = k.cw;
    call_this(Pickup_SetupLaunch, kObj, 0u, 3u, 0u, kPath);
    EXPECT_EQ(ld32(kObj + 1020), k.vx) << std::hex << k.cw;
    EXPECT_EQ(ld32(kObj + 1024), k.vy) << std::hex << k.cw;
    EXPECT_EQ(ld32(kObj + 1028), k.vz) << std::hex << k.cw;
    EXPECT_EQ(ld32(kObj + 1036), k.n) << std::hex << k.cw;
  }
}

TEST_F(PickupCreationTest, SerializeOnlyWithANode) {
  auto& stream = fake(guest_addr::GetBitStream, "Stream").returns(0x540000);
  auto& bits_ = fake(guest_addr::BitStream_SerializeBits, "Bits").pops(8);
  // The node word at +16 is still zero, and the stream is not even fetched. Once it is set, the
  // stream from the first call becomes the object of the second.
  call_this(Pickup_SerializeFinished, kObj);
  EXPECT_TRUE(stream.calls().empty());
  st32(kObj + 16, 0x550000);
  call_this(Pickup_SerializeFinished, kObj);
  EXPECT_EQ(bits_.call(0).ecx, 0x540000u);
  EXPECT_EQ(bits_.call(0).args[0], 0x4000u);
  EXPECT_EQ(bits_.call(0).args[1], kObj + 952);
}

TEST_F(PickupCreationTest, DropIdsThroughTheTables) {
  const uint32_t base = guest_addr::Pickup_CreateForDropId;
  // The targets stand in jump table order, with five simple creators, six launched ones and then
  // the entry for no creator, so the bytes stored below are positions in this list.
  const uint32_t targets[12] = {base + 0x20, base + 0x39, base + 0x52, base + 0x6B,  base + 0x84,  base + 0x9D,
                                base + 0xB8, base + 0xD3, base + 0xEE, base + 0x109, base + 0x124, base + 0x13F};
  for (uint32_t i = 0; i < 12; ++i) st32(guest_data::Pickup_CreateForDropId_JumpTable + 4 * i, targets[i]);
  st8(guest_data::Pickup_CreateForDropId_CaseIndex + 0, 3);   // 0x5000000E -> 42000034
  st8(guest_data::Pickup_CreateForDropId_CaseIndex + 1, 6);   // 0x5000000F -> launched 42000045
  st8(guest_data::Pickup_CreateForDropId_CaseIndex + 22, 11); // 0x50000024 -> none
  std::vector<float> pos;
  // The position lies in the arguments of the call under test, so the fake copies it while that
  // call is still active. It returns 0 to imitate a factory that made nothing.
  auto& simple = fake(guest_addr::Pickup_Create42000034, "Create34").returns(0).does([&](GuestContext&, const FakeCall& k) {
    pos = floats_at(k.args[0], 4);
  });
  auto& launched = fake(guest_addr::Pickup_CreateLaunched42000045, "Launch45");
  // AL starts at 0 here and at 0xFF in the loop below, so in each case the expected value can only
  // come from the routine.
  c.g_eax = 0xFFFFFF00u;
  EXPECT_EQ(call_std(Pickup_CreateForDropId, 0x5000000Eu, bits(1.0f), bits(2.0f), bits(3.0f), bits(1.0f)), 0);
  EXPECT_EQ(c.al(), 1u);  // even though the creator made nothing
  EXPECT_EQ(pos, (std::vector<float>{1.0f, 2.0f, 3.0f, 1.0f}));
  EXPECT_EQ(std::vector<uint32_t>(simple.call(0).args + 1, simple.call(0).args + 4), (std::vector<uint32_t>{0x2000, 3, 0}));
  call_std(Pickup_CreateForDropId, 0x5000000Fu, 0u, 0u, 0u, 0u);
  EXPECT_EQ(c.al(), 1u);
  // The launched creator gets one word more than the simple one: the path, which is zero for a
  // drop.
  EXPECT_EQ(std::vector<uint32_t>(launched.call(0).args + 1, launched.call(0).args + 5),
            (std::vector<uint32_t>{0x2000, 3, 0, 0}));
  clear_calls();
  // Three ways to get no creator: 0x50000024 is the last ID in range and its byte selects entry
  // 11, while the other two lie just below and just above the range.
  for (uint32_t id : {0x50000024u, 0x5000000Du, 0x50000025u}) {
    c.g_eax = 0xFFFFFFFFu;
    call_std(Pickup_CreateForDropId, id, 0u, 0u, 0u, 0u);
    EXPECT_EQ(c.al(), 0u);
  }
  // No creator may have been called for these IDs, not even one whose result was then ignored.
  EXPECT_TRUE(call_log().empty());
}

}  // namespace pickup_creation_test

