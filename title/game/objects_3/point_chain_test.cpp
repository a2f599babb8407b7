/*
 * Runs the point-chain methods on a hand-built object in guest memory and checks the points, the
 * state word and the calls they make. The engine's update, model attach and destructor are faked,
 * so a test can inspect their arguments or have them change state midway. The refill test covers
 * empty, partial and full chains.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_3.h"
#include "title/symbols/game_objects_7.h"

namespace point_chain_test {

constexpr uint32_t kObj = 0x500000;
constexpr uint32_t kNode = 0x520000;

class PointChainTest : public GuestTest {};

// The expected points are built with the same running sum as the code, so floats can be compared
// exactly.
TEST_F(PointChainTest, RefillWritesCountMultiplesOfTheDefaultVector) {
  put_floats(guest_data::DefaultOrientation, {0.1f, -2.0f, 0.5f, 1.0f});
  for (uint32_t count : {0u, 1u, 3u, 10u}) {
    // Ten points of 16 bytes from 1060 end at 1220, and one more word is filled as a guard behind
    // them.
    for (uint32_t off = 1060; off < 1220 + 4; off += 4) st32(kObj + off, 0xA5A5A5A5u);
    // The count is a 16-bit field. A count of 0 must leave all ten points untouched.
    st16(kObj + 1270, static_cast<uint16_t>(count));
    c.g_eax = 0;
    EXPECT_EQ(call_this(PointChain_RefillPoints, kObj), 0);
    EXPECT_EQ(c.g_eax, 2u);
    float x = 0.1f, y = -2.0f, z = 0.5f, w = 1.0f;
    for (uint32_t i = 0; i < 10; ++i) {
      uint32_t p = kObj + 1060 + 16 * i;
      if (i < count) {
        EXPECT_EQ(floats_at(p, 4), (std::vector<float>{x, y, z, w})) << count << " " << i;
        x = x + 0.1f;
        y = y + -2.0f;
        z = z + 0.5f;
        w = w + 1.0f;
      } else {
        // Points at or beyond the count keep their fill, so a shorter refill does not clear old
        // points.
        EXPECT_EQ(ld32(p), 0xA5A5A5A5u) << count << " " << i;
      }
    }
    EXPECT_EQ(ld32(kObj + 1220), 0xA5A5A5A5u);  // the owned-object words after the points
  }
  // Repeated addition, not multiplication: 0.1 summed ten times is 1.00000012, not 10 * 0.1 = 1.
  st16(kObj + 1270, 10);
  call_this(PointChain_RefillPoints, kObj);
  // Point 9 starts at 1060 + 144 = 1204. 0x3F800001 is the next float above 1.0, so computing 10 *
  // step would fail here.
  EXPECT_EQ(ld32(kObj + 1060 + 16 * 9), 0x3F800001u);
}

TEST_F(PointChainTest, SetupAttachesTheModelOnlyWithAResourceNode) {
  // Five 4-byte arguments make the 20 bytes the fake pops.
  auto& attach = fake(guest_addr::GameObject_AttachModelResource, "AttachModel").pops(20);
  // With no resource node the method still answers 2 but attaches nothing.
  st32(kObj + 16, 0);
  EXPECT_EQ(call_this(PointChain_SetupModel, kObj), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_TRUE(attach.calls().empty());
  st32(kObj + 16, kNode);
  call_this(PointChain_SetupModel, kObj);
  EXPECT_EQ(c.g_eax, 2u);
  ASSERT_EQ(attach.calls().size(), 1u);
  EXPECT_EQ(attach.call(0).ecx, kObj);
  const uint32_t want[] = {0x02000195u, 0, 0, 0, 1};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(attach.call(0).args[i], want[i]) << i;
}

TEST_F(PointChainTest, UpdateHoldsStateTwoAndSetStateWritesOne) {
  // The fake update writes 7 to the state, so the final 2 proves that the hold is stored after the
  // base update.
  auto& base =
      fake(guest_addr::BeamEmitter_Update, "ChainUpdate").does([](GuestContext&, const FakeCall&) {
        st32(kObj + 956, 7);
      });
  st32(kObj + 956, 1);
  EXPECT_EQ(call_this(PointChain_UpdateHold, kObj), 0);
  EXPECT_EQ(base.call(0).ecx, kObj);
  EXPECT_EQ(ld32(kObj + 956), 2u);
  EXPECT_EQ(c.g_eax, 2u);
  c.g_eax = 0x1234;
  // The argument 99 is popped but must not reach the state, and eax must stay as it was.
  EXPECT_EQ(call_this(PointChain_SetState1, kObj, 99u), 4);
  EXPECT_EQ(ld32(kObj + 956), 1u);
  EXPECT_EQ(c.g_eax, 0x1234u);
}

TEST_F(PointChainTest, DeleteRunsTheChainDestructor) {
  auto& dtor = fake(guest_addr::ForwardDestruct30fa20, "ChainDestruct");
  // The callback checks that the chain destructor ran on the object being deleted.
  expect_deleting_dtor(PointChainObject_Delete, guest_addr::MemFree, kObj,
                       [&](uint32_t self, uint32_t) { EXPECT_EQ(dtor.calls().back().ecx, self); });
}

}  // namespace point_chain_test
