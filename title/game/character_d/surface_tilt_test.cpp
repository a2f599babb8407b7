#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/character_d/character_d.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_a_states_2.h"
#include "title/symbols/game_character_d.h"
#include "title/symbols/game_objects_4.h"

namespace surface_tilt_test {

constexpr uint32_t kModel = 0x530000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kQuery = 0x540000;
constexpr uint32_t kContacts = 0x550000;
constexpr uint32_t kSurfaces = 0x560000;
constexpr uint32_t kAssets = 0x570000;

class SurfaceTiltTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    st32(kModel + 4, kScene);
    put_floats(guest_data::FloatZero, {0.0f});
    put_floats(guest_data::FloatOne, {1.0f});
    put_floats(guest_data::FloatMinusOne, {-1.0f});
    put_floats(guest_data::NormaliseMinLength, {0.000001f});
    st32(kQuery + 12, kContacts);
    st8(kSurfaces + 10, 0x20);  // surface 0 tilts
    st8(kSurfaces + 20, 0x00);  // surface 1 does not
    put_floats(kModel + 104, {0.0f, 0.0f, 0.0f, 0.0f});
    put_floats(kModel + 136, {0.0f, 2.0f, 0.0f, 0.0f});
    towards_ = &fake(guest_addr::VectorGeometryQueryA, "Towards").does([this](GuestContext& g, const FakeCall& k) {
      target_ = floats_at(k.args[2], 4);
      put_floats(k.args[0], {0.0f, 0.0f, 3.0f, 4.0f});  // length 5
      g.g_eax = k.args[0];
    });
  }
  void add_contact(float distance_x, float nx, uint16_t surface, uint8_t flags = 0) {
    uint32_t e = kContacts + 68 * count_;
    put_floats(e, {nx, 1.0f, 0.0f, 0.0f});
    put_floats(e + 32, {distance_x, 0.0f, 0.0f, 0.0f});
    st32(e + 48, kSurfaces);
    st16(e + 60, surface);
    st8(e + 62, flags);
    st32(kQuery + 16, ++count_);
  }
  uint32_t count_ = 0;
  std::vector<float> target_;
  FakeGuestFunction* towards_ = nullptr;
};

TEST_F(SurfaceTiltTest, NoContactOnlyRenormalises) {
  add_contact(1.0f, 0.5f, 1);  // not a tilting surface
  EXPECT_EQ(call_this(CharacterDModelRecord_TiltTowardsContact, kModel, kQuery), 4);
  EXPECT_EQ(towards_->calls().size(), 0u);
  EXPECT_EQ(floats_at(kModel + 136, 4), (std::vector<float>{0.0f, 1.0f, 0.0f, 0.0f}));
}

TEST_F(SurfaceTiltTest, NearestTiltingContactWinsAndTies) {
  add_contact(3.0f, 0.3f, 0);
  add_contact(-2.0f, 0.2f, 0);
  add_contact(0.5f, 0.9f, 1);  // nearest, but its surface does not tilt
  add_contact(2.0f, 0.4f, 0);  // same distance as the second: the earlier stays
  call_this(CharacterDModelRecord_TiltTowardsContact, kModel, kQuery);
  ASSERT_EQ(towards_->calls().size(), 1u);
  EXPECT_EQ(target_, (std::vector<float>{0.2f, 1.0f, 0.0f, 0.0f}));
  EXPECT_EQ(towards_->call(0).args[1], kModel + 136);
  EXPECT_EQ(towards_->call(0).args[3], 0x41200000u);  // 10.0
  EXPECT_EQ(towards_->call(0).args[4], 0x3DCCCCCDu);  // 0.1
  // The result (0, 0, 3, 4) is normalised into the up vector.
  EXPECT_EQ(floats_at(kModel + 136, 4), (std::vector<float>{0.0f, 0.0f, 0.6f, 0.8f}));
}

TEST_F(SurfaceTiltTest, FlippedNormalAndNaNDistance) {
  add_contact(1.0f, 0.5f, 0, 0x80);
  call_this(CharacterDModelRecord_TiltTowardsContact, kModel, kQuery);
  EXPECT_EQ(target_, (std::vector<float>{-0.5f, -1.0f, -0.0f, -0.0f}));
  count_ = 0;
  add_contact(std::numeric_limits<float>::quiet_NaN(), 0.7f, 0);
  add_contact(0.1f, 0.8f, 0);
  call_this(CharacterDModelRecord_TiltTowardsContact, kModel, kQuery);
  EXPECT_EQ(target_[0], 0.7f);
}

TEST_F(SurfaceTiltTest, RenormalisesWithTheKeptLengthAtBothControlWords) {
  // The sum of squares, its root and the factor 1 / L stay on the x87 stack; only the four products
  // are stored. Worked out in python, each x87 step rounded to 53 or to 24 bits, each store to a float.
  struct Case {
    uint16_t cw;
    std::vector<uint32_t> up;
  };
  for (const Case& k : {Case{0x037F, {0x3EA95D67, 0x3F4597A2, 0xBE61D1DE, 0x3EFE0C19}},
                        Case{0x007F, {0x3EA95D66, 0x3F4597A1, 0xBE61D1DD, 0x3EFE0C18}}}) {
    c.g_fpu_cw = k.cw;
    put_floats(kModel + 136, {0.3f, 0.7f, -0.2f, 0.45f});
    call_this(CharacterDModelRecord_TiltTowardsContact, kModel, kQuery);
    EXPECT_EQ(words_at(kModel + 136, 4), k.up) << std::hex << k.cw;
  }
}

TEST_F(SurfaceTiltTest, NearerContactByTheKeptDistanceAtBothControlWords) {
  // Two contacts whose four-component distances part below a float step: with 53-bit steps the
  // second is nearer than the stored best distance of the first (its own root kept, one half step
  // below that float); with 24-bit steps both come out as the same float and the first stays. Worked out in python, each x87 step rounded to 53 or to
  // 24 bits, the best distance stored as a float.
  struct Case {
    uint16_t cw;
    float chosen;
  };
  for (const Case& k : {Case{0x037F, 0.75f}, Case{0x007F, 0.25f}}) {
    c.g_fpu_cw = k.cw;
    count_ = 0;
    add_contact(0.0f, 0.25f, 0);
    add_contact(0.0f, 0.75f, 0);
    put_floats(kContacts + 32, {0x1.5f43eap+1f, 0x1.13fdf0p+1f, 0x1.44d0a8p+1f, 0x1.caba18p+0f});
    put_floats(kContacts + 68 + 32, {0x1.44d0a2p+1f, 0x1.caba0cp+0f, 0x1.13fdf6p+1f, 0x1.5f43f0p+1f});
    call_this(CharacterDModelRecord_TiltTowardsContact, kModel, kQuery);
    ASSERT_EQ(target_.size(), 4u);
    EXPECT_EQ(target_[0], k.chosen) << std::hex << k.cw;
  }
}

TEST_F(SurfaceTiltTest, AlignPublishesAndQueries) {
  put_floats(kModel + 88, {1.0f, 2.0f, 3.0f, 4.0f});
  st8(kScene + 126, 1);
  st32(guest_data::ActiveAssetManager, kAssets);
  uint32_t shape_seen = 0;
  auto& init = fake(guest_addr::ContactQuery_Init, "Init").does([this](GuestContext&, const FakeCall& k) {
    st32(k.ecx + 12, kContacts);
    st32(k.ecx + 16, 0);
  });
  auto& tick = fake(guest_addr::CountdownTimer_TickRunning, "Tick").returns(0);
  auto& local = fake(guest_addr::SceneNode_BuildLocalMatrix, "LocalMatrix").pops(4);
  auto& bounds = fake(guest_addr::ContactQuery_ComputeBounds, "Bounds").pops(8).does(
      [&](GuestContext&, const FakeCall& k) {
        shape_seen = ld32(k.ecx + 244);
        EXPECT_EQ(ld8(k.ecx + 324), 1u);
        EXPECT_EQ(ldf32(shape_seen + 16), 5.0f);
        EXPECT_EQ(ld32(shape_seen + 60), 0u);
        EXPECT_EQ(ld32(shape_seen), 0u);
      });
  auto& pkg = fake(guest_addr::AssetManager_VolumeQueryPackage, "QueryPackage").pops(4);
  auto& objs = fake(guest_addr::AssetManager_VolumeQueryObjects, "QueryObjects").pops(8);
  auto& process = fake(guest_addr::ContactQuery_ProcessInstances, "Process");
  EXPECT_EQ(call_this(CharacterDModelRecord_AlignToSurface, kModel), 0);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Init", "Tick", "LocalMatrix", "Bounds", "QueryPackage",
                                                  "QueryObjects", "Process"}));
  EXPECT_EQ(floats_at(kScene + 200, 4), (std::vector<float>{1.0f, 2.0f, 3.0f, 4.0f}));
  EXPECT_EQ(ld8(kScene + 126), 0u);
  uint32_t q = init.call(0).ecx;
  EXPECT_EQ(tick.call(0).ecx, kModel + 452);
  EXPECT_EQ(local.call(0).ecx, kScene);
  EXPECT_EQ(local.call(0).args[0], q + 252);
  EXPECT_EQ(bounds.call(0).ecx, q);
  EXPECT_EQ(bounds.call(0).args[0], q + 252);
  EXPECT_EQ(bounds.call(0).args[1], 4u);
  EXPECT_EQ(pkg.call(0).ecx, kAssets);
  EXPECT_EQ(pkg.call(0).args[0], q);
  EXPECT_EQ(objs.call(0).args[1], kScene);
  EXPECT_EQ(process.call(0).ecx, q);
  EXPECT_EQ(floats_at(kModel + 136, 4), (std::vector<float>{0.0f, 1.0f, 0.0f, 0.0f}));  // renormalised

  tick.returns(1);  // the countdown runs: no query
  size_t mark = call_log().size();
  call_this(CharacterDModelRecord_AlignToSurface, kModel);
  EXPECT_EQ(call_log().size(), mark + 2);
}

}  // namespace surface_tilt_test
