#include <bit>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/character_b/character_b.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/game_character_b.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/engine_vector_maths.h"

namespace drop_probe_test {

constexpr uint32_t kChar = 0x500000;
constexpr uint32_t kScene = 0x510000;

class DropProbeTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    st32(kChar + 4, kScene);
    // The expected values below rest on the 0.5 stored here, not on the constant's name.
    stf32(guest_data::FloatSixTenths, 0.5f);
    stf32(guest_data::FloatOne, 1.0f);
    stf32(guest_data::FloatThree, 3.0f);
    stf32(guest_data::FloatTwo, 2.0f);
    put_floats(kScene + 200, {10.0f, 20.0f, 30.0f, 1.0f});
  }
  void fakes(float fraction) {
    fake(guest_addr::Character_GetHeadingNegZAxis, "Heading").pops(4).does([](GuestContext&, const FakeCall& k) {
      // The heading is (0, 0.5, -1, 0); its y is nonzero so that the height of the start shows
      // whether the heading's y was used.
      for (uint32_t i = 0; i < 4; ++i) stf32(k.args[0] + 4 * i, i == 2 ? -1.0f : (i == 1 ? 0.5f : 0.0f));
    });
    // Start, extent and hit part are copied during the call, so the checks do not depend on that
    // guest memory surviving the return.
    set_ = &fake(guest_addr::Segment_Set, "Segment").pops(24).does([this](GuestContext&, const FakeCall& k) {
      start_ = floats_at(k.args[0], 4);
      extent_ = floats_at(k.args[1], 4);
      hit_part_ = ld32(k.ecx + 0x9C);
      // Stands for an unobstructed segment; the object-query fake later overwrites the same field
      // with the test's fraction.
      stf32(k.ecx + 0x90, 1.0f);
    });
    package_ = &fake(guest_addr::AssetManager_SegmentQueryPackage, "Package").pops(8);
    objects_ = &fake(guest_addr::AssetManager_SegmentQueryObjects, "Objects").pops(4).does(
        [fraction](GuestContext&, const FakeCall& k) { stf32(k.args[0] + 0x90, fraction); });
  }
  std::vector<float> start_, extent_;
  // Starts nonzero so that the later check for 0 proves the field was cleared before Segment_Set
  // ran.
  uint32_t hit_part_ = 0xFFFF;
  FakeGuestFunction *set_ = nullptr, *package_ = nullptr, *objects_ = nullptr;
};

TEST_F(DropProbeTest, SegmentStraightDownAhead) {
  fakes(1.0f);
  st32(kChar + 0x1000, 0);
  EXPECT_EQ(call_this(CharacterB_IsDropAhead, kChar), 0);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Heading", "Segment", "Package", "Objects"}));
  EXPECT_EQ(c.al(), 1u);  // 1.0 x 3 > 2
  // y is 20 + 0.5 x 0.5 = 20.25 plus a lift of 1, and z is 30 + 0.5 x -1 = 29.5.
  EXPECT_EQ(start_, (std::vector<float>{10.0f, 21.25f, 29.5f, 1.0f}));
  EXPECT_EQ(extent_, (std::vector<float>{0.0f, -3.0f, 0.0f, 0.0f}));
  EXPECT_EQ(hit_part_, 0u);
  EXPECT_EQ(package_->calls()[0].ecx, guest_data::AssetManager);
  // The package and object queries must receive the same query block that Segment_Set filled.
  EXPECT_EQ(package_->calls()[0].args[0], set_->calls()[0].ecx);
  EXPECT_EQ(package_->calls()[0].args[1], 0u);
  EXPECT_EQ(objects_->calls()[0].ecx, guest_data::AssetManager);
  EXPECT_EQ(objects_->calls()[0].args[0], set_->calls()[0].ecx);
}

TEST_F(DropProbeTest, TheStartRoundsTheProductsAndTheRaisedHeight) {
  // Each k x h component is stored as a float, and so is pos.y + k x h.y before the lift is added;
  // keeping either changes the start at 53 bits. Expected bits from a python model of the steps
  // (fractions).
  fakes(1.0f);
  // Takes the place of the heading that fakes() has just installed, so it has to come after that
  // call.
  fake(guest_addr::Character_GetHeadingNegZAxis, "Heading").pops(4).does([this](GuestContext&, const FakeCall& k) {
    put_floats(k.args[0], {-0x1.4c7208p-1f, 0x1.1190f8p-2f, 0x1.ef6014p-1f, 0});
  });
  stf32(guest_data::FloatSixTenths, 0x1.c8d756p-1f);
  put_floats(kScene + 200, {-0x1.c7ad76p+4f, -0x1.902c1ap+1f, 0x1.950418p+4f, 1.0f});
  // The two words differ in the x87 precision-control bits. One expected result serves both,
  // because the intermediate float stores remove the extra precision.
  for (uint32_t cw : {0x037Fu, 0x007Fu}) {
    SCOPED_TRACE(cw);
    c.g_fpu_cw = cw;
    call_this(CharacterB_IsDropAhead, kChar);
    ASSERT_EQ(start_.size(), 4u);
    std::vector<uint32_t> got;
    for (float f : start_) got.push_back(std::bit_cast<uint32_t>(f));
    EXPECT_EQ(got, (std::vector<uint32_t>{0xC1E87940, 0xBFF1A914, 0x41D16A14, 0x3F800000}));
  }
}

TEST_F(DropProbeTest, LimitTable) {
  struct Case { float fraction; bool drop; };
  // The limit is 2 on a length of 3: 0.75 gives 2.25 and a drop, while 0.6 gives 1.8 and none.
  for (const Case& k : {Case{0.75f, true}, Case{0.6f, false}, Case{0.5f, false}, Case{0.0f, false}}) {
    // Seeds the constants and position again for each row before the fakes are installed with that
    // row's fraction.
    SetUp();
    clear_calls();
    fakes(k.fraction);
    EXPECT_EQ(call_this(CharacterB_IsDropAhead, kChar), 0);
    EXPECT_EQ(c.al(), k.drop ? 1u : 0u) << k.fraction;
  }
}

}  // namespace drop_probe_test
