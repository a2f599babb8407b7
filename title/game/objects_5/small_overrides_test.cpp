/*
 * Checks small game-object overrides by writing raw fields into guest memory, calling a method and
 * reading back the registers and fields. Faked callees supply the answers that steer the branches
 * and record what they were passed. Values are chosen to expose partial compares, stray writes and
 * rounding at the wrong precision.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_4.h"
#include "title/symbols/game_objects_5.h"
#include "title/symbols/game_world_entities_1.h"

namespace small_overrides_test {

constexpr uint32_t kObj = 0x500000;

class SmallOverridesTest : public GuestTest {};

TEST_F(SmallOverridesTest, KeepAnimation73) {
  auto& anim = fake(guest_addr::RequestAnimationEx, "Anim").pops(12);
  st32(kObj + 964, 0x09000072);
  EXPECT_EQ(call_this(GameObject_KeepAnimation73, kObj, 0u), 4);
  EXPECT_EQ(c.g_eax, 1u);
  EXPECT_EQ(anim.call(0).args[0], 0x09000073u);
  // Both trailing arguments are zero, and the same fake must see no second request once +964
  // already holds the wanted animation.
  EXPECT_EQ(anim.call(0).args[1], 0u);
  EXPECT_EQ(anim.call(0).args[2], 0u);
  st32(kObj + 964, 0x09000073);
  EXPECT_EQ(call_this(GameObject_KeepAnimation73, kObj, 0u), 4);
  EXPECT_EQ(c.g_eax, 1u);
  EXPECT_EQ(anim.count(), 1u);
}

TEST_F(SmallOverridesTest, StateTests) {
  struct Case {
    uint32_t state;
    // State 0x102 has 2 as its low byte yet must not count as state 2, which shows that the whole
    // 32-bit word is compared.
    uint8_t is2, not12;
  } cases[] = {{2, 1, 1}, {12, 0, 0}, {0, 0, 1}, {0x102, 0, 1}};
  for (const Case& k : cases) {
    st32(kObj + 956, k.state);
    EXPECT_EQ(call_this(GameObject_IsInState2, kObj, 0u), 4);
    EXPECT_EQ(c.al(), k.is2);
    EXPECT_EQ(call_this(GameObject_IsNotInState12, kObj, 0u), 4);
    EXPECT_EQ(c.al(), k.not12);
  }
}

TEST_F(SmallOverridesTest, Slot48ThenState3) {
  st32(kObj, 0x5E0000);
  // Table entries are 4 bytes wide, so slot 48 lies at byte 192 of the guest table.
  st32(0x5E0000 + 4 * 48, 0x5E1000);
  auto& slot = fake(0x5E1000, "Slot48").pops(4).returns(0x100);  // AL = 0
  st32(kObj + 956, 5);
  EXPECT_EQ(call_this(GameObject_Slot48ThenState3, kObj, 0x77u), 4);
  EXPECT_EQ(c.g_eax, 1u);
  // EAX was 0x100, but the method tests the low byte alone, so state 5 stays.
  EXPECT_EQ(ld32(kObj + 956), 5u);
  EXPECT_EQ(slot.call(0).args[0], 0x77u);
  EXPECT_EQ(slot.call(0).ecx, kObj);
  slot.returns(1);
  EXPECT_EQ(call_this(GameObject_Slot48ThenState3, kObj, 0x77u), 4);
  EXPECT_EQ(c.g_eax, 1u);
  EXPECT_EQ(ld32(kObj + 956), 3u);
}

TEST_F(SmallOverridesTest, TargetRaisedHome) {
  put_floats(kObj + 672, {1.0f, 2.0f, 3.0f, 1.0f});
  put_floats(kObj + 1176, {0.5f});
  // This word sits just before the target point at +740, and the byte at +560 is a neighbouring
  // flag field; both are seeded to catch writes outside the point and the state.
  st32(kObj + 736, 0x1234);
  st8(kObj + 560, 0x30);
  EXPECT_EQ(call_this(GameObject_TargetRaisedHome, kObj), 0);
  // Only y is raised, 2.0 + 0.5 = 2.5; the home point's x, z and w are copied unchanged.
  EXPECT_EQ(floats_at(kObj + 740, 4), (std::vector<float>{1.0f, 2.5f, 3.0f, 1.0f}));
  EXPECT_EQ(ld32(kObj + 956), 8u);
  EXPECT_EQ(ld32(kObj + 736), 0x1234u);
  EXPECT_EQ(ld8(kObj + 560), 0x30u);
}

TEST_F(SmallOverridesTest, LinkedPointsFixedScale) {
  constexpr uint32_t kRec = 0x570000;
  put_floats(guest_data::FloatOneAndHalf, {1.5f});
  put_floats(guest_data::Float_2FD954, {0.25f});
  // The third value, at +40, lies just past the two scaled extents and must stay 7 in both runs.
  put_floats(kRec + 32, {2.0f, 8.0f, 7.0f});
  auto& shape = fake(guest_addr::GameObject_GetShape, "Shape").pops(4).returns(0);
  EXPECT_EQ(call_this(GameObject_UpdateLinkedPointsFixedScale, kObj, kRec), 4);
  EXPECT_EQ(c.al(), 0);
  // When the shape call answers 0 the record is left unscaled.
  EXPECT_EQ(floats_at(kRec + 32, 3), (std::vector<float>{2.0f, 8.0f, 7.0f}));
  shape.returns(1);
  EXPECT_EQ(call_this(GameObject_UpdateLinkedPointsFixedScale, kObj, kRec), 4);
  EXPECT_EQ(c.al(), 1);
  // 2.0 x 1.5 = 3.0 and 8.0 x 0.25 = 2.0, so the two factors are not interchangeable.
  EXPECT_EQ(floats_at(kRec + 32, 3), (std::vector<float>{3.0f, 2.0f, 7.0f}));
  EXPECT_EQ(shape.call(0).args[0], kRec);
}

// Each extent's product is an x87 step: with products that are float denormals, 0x10AC6759 x
// 0x2E19D48F and 0x0F9B25DE x 0x2FBF49C0 (worked out apart) round to 0x0019E63A and 0x0039F6FA
// through the 24-bit step at 0x007F and to 0x0019E63B and 0x0039F6F9 rounded once at 0x037F.
TEST_F(SmallOverridesTest, LinkedPointsFixedScaleRoundsEachProductOnTheX87) {
  constexpr uint32_t kRec = 0x570000;
  // Written as raw bit patterns, since the last bit of the result is what the test is about.
  st32(guest_data::FloatOneAndHalf, 0x2E19D48Fu);
  st32(guest_data::Float_2FD954, 0x2FBF49C0u);
  fake(guest_addr::GameObject_GetShape, "Shape").pops(4).returns(1);
  const struct {
    uint16_t cw;
    uint32_t x, y;
  } cases[] = {{0x007F, 0x0019E63Au, 0x0039F6FAu}, {0x037F, 0x0019E63Bu, 0x0039F6F9u}};
  for (const auto& k : cases) {
    c.g_fpu_cw = k.cw;
    // The method scales in place, so the inputs must be restored before the next control word is
    // tried.
    put_words(kRec + 32, {0x10AC6759u, 0x0F9B25DEu});
    call_this(GameObject_UpdateLinkedPointsFixedScale, kObj, kRec);
    EXPECT_EQ(words_at(kRec + 32, 2), (std::vector<uint32_t>{k.x, k.y})) << std::hex << k.cw;
  }
}

TEST_F(SmallOverridesTest, MechanicalEntries) {
  EXPECT_EQ(call_this(GetTypeDescriptor_309DA0, kObj), 0);
  EXPECT_EQ(c.g_eax, guest_data::TypeDescriptor_309DA0);
  EXPECT_EQ(call_this(GetTypeDescriptor_309DC0, kObj), 0);
  EXPECT_EQ(c.g_eax, guest_data::TypeDescriptor_309DC0);
  auto& dtor = fake(guest_addr::WorldEntity_Destruct, "Dtor");
  EXPECT_EQ(call_this(WorldEntity61_Destruct, kObj), 0);
  EXPECT_EQ(dtor.call(0).ecx, kObj);
  // Seeing the test's own return address means the stub jumped, leaving the destructor to return
  // straight to the caller.
  EXPECT_EQ(dtor.call(0).ret, kTestReturn);
}

}  // namespace small_overrides_test
