/*
 * Drives the ground attachment update against fake guest memory and checks the scales, positions,
 * visibility bit and option bits it leaves behind. The fixture builds an owner with a scene object
 * and an item, and replaces the engine calls with fakes that record their vectors. Each test sets
 * the option byte at +604 to choose a path, then calls the update and reads the results. Because
 * the update rewrites that byte, a test that wants the same path again must set it again.
 */
#include <string>
#include <utility>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_class_registry_b.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_scene_setters.h"

namespace ground_attachment_test {

constexpr uint32_t kObject = 0x500000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kItem = 0x520000;
constexpr uint32_t kVtable = 0x530000;

// Supplies an object whose shape call succeeds, so tests without the own-bounds bit start from
// size 3. The coefficient 0.25 makes the factor reach zero four units above the ground.
class GroundAttachmentTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    put_object(kObject, kVtable);
    st32(kObject + 4, kScene);
    st32(kObject + 596, kItem);
    st32(kVtable + 4 * 75, 0x600000);
    stf32(guest_data::FloatOne, 1.0f);
    stf32(guest_data::FloatHalf, 0.5f);
    stf32(guest_data::Float_2FD964, 10.0f);
    stf32(guest_data::Float_2F0AA4, 0.25f);
    stf32(guest_data::FloatThousandth, 0.001f);
    fake(0x600000, "Shape").pops(4).returns(1);
    // The vector is copied during the call because it lives in a guest stack local that is gone
    // once the update returns.
    scale_ = &fake(guest_addr::SceneObject_SetScale, "Scale").pops(4).does([this](GuestContext&, const FakeCall& k) {
      scales_.push_back(floats_at(k.args[0], 4));
    });
    place_ = &fake(guest_addr::SceneObject_SetPosition, "Place").pops(4).does([this](GuestContext&, const FakeCall& k) {
      places_.push_back(floats_at(k.args[0], 4));
    });
  }
  FakeGuestFunction* scale_ = nullptr;
  FakeGuestFunction* place_ = nullptr;
  std::vector<std::vector<float>> scales_, places_;
};

TEST_F(GroundAttachmentTest, FixedHeightScalesWithTheHeightAbove) {
  st8(kObject + 604, 0x14);  // place once, fixed height
  stf32(kObject + 600, 1.0f);
  put_floats(kScene + 200, {5, 3, 7, 1});
  EXPECT_EQ(call_this(GameObject_UpdateGroundAttachment, kObject), 0);
  // f = 1 - (3 - 1) x 0.25 = 0.5; the default size 3 from the shape.
  ASSERT_EQ(scales_.size(), 2u);
  EXPECT_EQ(scales_[0], (std::vector<float>{3, 1, 3, 1}));
  // The default size 3 times the factor 0.5, on x and z only.
  EXPECT_EQ(scales_[1], (std::vector<float>{1.5f, 1, 1.5f, 1}));
  EXPECT_EQ(places_[0], (std::vector<float>{5, 1, 7, 1}));
  EXPECT_EQ(ld8(kItem + 16) & 1u, 1u);
  // 0x14 gains the placed bit 0x08 and loses the place-once bit 0x04, leaving 0x18.
  EXPECT_EQ(ld8(kObject + 604), 0x18u);
  // Too high: hidden.
  st8(kObject + 604, 0x11);
  // The fixed height is still 1, so the factor is 1 - 8 x 0.25 = -1.
  put_floats(kScene + 200, {5, 9, 7, 1});
  call_this(GameObject_UpdateGroundAttachment, kObject);
  EXPECT_EQ(ld8(kItem + 16) & 1u, 0u);
  // Bit 0x01 survives, so the next update would place the item again; only 0x08 was added.
  EXPECT_EQ(ld8(kObject + 604), 0x19u);
}

// The inputs bring the product close to 1, so the subtraction leaves a small factor in which early
// rounding shows up in the last bits of the result.
TEST_F(GroundAttachmentTest, ScaleFactorStaysOnTheX87Stack) {
  // f = 1 - (y - g) × K with every step kept, then 3 × f stored as the scale. Expected bits from
  // exact fractions, each step rounded to 53 or 24 bits, the store to a float.
  stf32(guest_data::Float_2F0AA4, 0x1.06e48p-2f);
  stf32(kObject + 600, 0x1.76274cp-8f);
  put_floats(kScene + 200, {5, 0x1.ef885cp+1f, 7, 1});
  // Bits 8 and 9 of the control word select the precision. Both are clear in 0x007F, which means
  // 24-bit results; the expected values differ by 13 units in the last place.
  for (auto [cw, want] : {std::pair<uint16_t, uint32_t>{0x037F, 0x3CBA0C53}, {0x007F, 0x3CBA0C60}}) {
    c.g_fpu_cw = cw;
    scales_.clear();
    // Restored on each pass, since the update clears the place-once bit and the second pass would
    // otherwise leave the ground path.
    st8(kObject + 604, 0x14);
    EXPECT_EQ(call_this(GameObject_UpdateGroundAttachment, kObject), 0);
    ASSERT_EQ(scales_.size(), 2u);
    EXPECT_EQ(bits(scales_[1][0]), want) << std::hex << cw;
    EXPECT_EQ(bits(scales_[1][2]), want) << std::hex << cw;
  }
}

TEST_F(GroundAttachmentTest, QueryGivesTheGroundHeight) {
  st8(kObject + 604, 0x01);
  st8(kObject + 605, 0xFE);
  put_floats(kScene + 200, {5, 3, 7, 1});
  fake(guest_addr::VectorRecords4_Construct, "Records");
  auto& init = fake(guest_addr::PointProbe_Init, "Probe").pops(20);
  auto& run = fake(guest_addr::AssetManager_PackageCallAtPoint, "Run").pops(4).does([](GuestContext&, const FakeCall& k) {
    // The signed byte 0xFE at +605 must arrive widened to -2.
    EXPECT_EQ(ld32(k.args[0] + 0x28), 0xFFFFFFFEu);
    // Plays the part of the query by writing a ground height of 3. That equals the owner's height,
    // so the factor is 1 and the size stays 3.
    stf32(k.args[0] + 0x30 + 0x30, 3.0f);
  });
  call_this(GameObject_UpdateGroundAttachment, kObject);
  // The probe limits are 3 - 10 = -7 below and 3 + 0.5 = 3.5 above.
  EXPECT_EQ(init.call(0).args[1], bits(-7.0f));
  EXPECT_EQ(init.call(0).args[2], bits(3.5f));
  EXPECT_EQ(run.call(0).ecx, guest_data::AssetManager);
  EXPECT_EQ(scales_.back(), (std::vector<float>{3, 1, 3, 1}));
  EXPECT_EQ(places_.back(), (std::vector<float>{5, 3, 7, 1}));
}

TEST_F(GroundAttachmentTest, NotOnTheGroundOnlySizesOnce) {
  st8(kObject + 604, 0x00);
  // The fourth component must be 0 here, otherwise the second update would resize instead of
  // returning early.
  put_floats(kScene + 232, {1, 1, 1, 0});
  call_this(GameObject_UpdateGroundAttachment, kObject);
  EXPECT_EQ(ld8(kObject + 604), 0x08u);
  EXPECT_EQ(scales_.size(), 2u);
  clear_calls();
  call_this(GameObject_UpdateGroundAttachment, kObject);
  EXPECT_TRUE(call_log().empty());
  // No shape: hidden.
  fake(0x600000, "Shape").pops(4).returns(0);
  // Clears the placed bit, without which the early exit would be taken before the shape is asked
  // for.
  st8(kObject + 604, 0x00);
  st8(kItem + 16, 1);
  call_this(GameObject_UpdateGroundAttachment, kObject);
  EXPECT_EQ(ld8(kItem + 16), 0u);
  st32(kObject + 596, 0);
  clear_calls();
  call_this(GameObject_UpdateGroundAttachment, kObject);
  EXPECT_TRUE(call_log().empty());
}

}  // namespace ground_attachment_test
