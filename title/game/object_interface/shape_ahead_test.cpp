/*
 * Checks the forward-shifted shape query on a made-up shape and turn, then the fields the D068
 * set-up stores. The shape and transform fakes write real numbers, so the expected point and
 * extent can be worked out by hand, while the matrix fake merely records its arguments.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/object_interface/object_interface_test_support.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_4.h"
#include "title/symbols/platform.h"

namespace shape_ahead_test {

using namespace object_interface_support;

constexpr uint32_t kOut = 0x530000;

class ShapeAheadTest : public GuestTest {};

TEST_F(ShapeAheadTest, NarrowedAndMovedAhead) {
  put_object_with_model();
  stf32(guest_data::Float_2FD954, 0.5f);
  auto& shape = fake(guest_addr::GameObject_GetShape, "Shape").pops(4).does(
      [](GuestContext& g, const FakeCall& k) {
        stf32(k.args[0], 1.0f);
        stf32(k.args[0] + 4, 2.0f);
        stf32(k.args[0] + 8, 3.0f);
        stf32(k.args[0] + 12, 1.0f);
        stf32(k.args[0] + 32, 4.0f);
        stf32(k.args[0] + 36, 4.0f);
        g.g_eax = 1;
      });
  auto& matrix = fake(guest_addr::BuildRotationMatrix, "Matrix").pops(8);
  std::vector<float> in;
  auto& xform = fake(guest_addr::Xgx_VectorTransform, "Transform").pops(12).does(
      [&](GuestContext&, const FakeCall& k) {
        in = floats_at(k.args[1], 4);
        // A quarter turn: (x, y, z) -> (z, y, -x).
        stf32(k.args[0], in[2]);
        stf32(k.args[0] + 4, in[1]);
        stf32(k.args[0] + 8, -in[0]);
        stf32(k.args[0] + 12, in[3]);
      });
  EXPECT_EQ(call_this(GameObject_GetShapeAhead, kObj, kOut), 4);
  EXPECT_EQ(c.al(), 1u);
  EXPECT_EQ(in, (std::vector<float>{0, 0, 2, 0}));
  EXPECT_EQ(matrix.call(0).args[0], kScene + 216);
  EXPECT_EQ(matrix.call(0).args[1], 4u);
  // The transform must be given the same local matrix that the rotation builder was called on.
  EXPECT_EQ(xform.call(0).args[2], matrix.call(0).ecx);
  // The offset (0, 0, 2, 0) turns into (2, 0, 0, 0), so the point (1, 2, 3, 1) becomes (3, 2, 3,
  // 1); a w of 0 in the offset keeps the point's w at 1.
  EXPECT_EQ(floats_at(kOut, 4), (std::vector<float>{3, 2, 3, 1}));
  // The first extent is scaled, 4 * 0.5 = 2; the second keeps its 4.
  EXPECT_EQ(ldf32(kOut + 32), 2.0f);
  EXPECT_EQ(ldf32(kOut + 36), 4.0f);
  // When the shape query fails, the function returns before narrowing or moving, so the transform
  // count stays at one.
  shape.does([](GuestContext& g, const FakeCall&) { g.g_eax = 0; });
  EXPECT_EQ(call_this(GameObject_GetShapeAhead, kObj, kOut), 4);
  EXPECT_EQ(c.al(), 0u);
  EXPECT_EQ(xform.calls().size(), 1u);
}

TEST_F(ShapeAheadTest, D068Setup) {
  constexpr uint32_t kSmall = 0x540000;
  fake(guest_addr::SmallObject_ResetTextIds, "Reset").returns(1);
  EXPECT_EQ(call_this(SmallObjectD068_Setup, kSmall), 0);
  // The reset's answer is saved before the stores and handed back in EAX.
  EXPECT_EQ(c.g_eax, 1u);
  EXPECT_EQ(ld32(kSmall + 352), 0x280001B8u);
  EXPECT_EQ(ld32(kSmall + 356), 0x280001B9u);
  EXPECT_EQ(ld32(kSmall + 360), 0x28000753u);
  EXPECT_EQ(ld32(kSmall + 396), 4u);
  EXPECT_EQ(ld32(kSmall + 196), 350u);
}

}  // namespace shape_ahead_test
