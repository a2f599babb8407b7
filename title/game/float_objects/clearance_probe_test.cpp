/*
 * Runs ClearanceProbe_Measure against fake engine calls, so the arithmetic, call order and stored
 * results can be checked without a scene. The fixture supplies an active character, a fixed
 * attachment point and fixed angles. Its fakes pass the segment limit along through the query
 * record, and each test picks that limit through fraction_ before making the call. Results are
 * read back from the probe and character records in guest memory.
 */
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/float_objects/float_objects_shared.h"

namespace clearance_probe_test {

constexpr uint32_t kProbe = 0x500000;
constexpr uint32_t kChar = 0x510000;
constexpr uint32_t kScene = 0x511000;

class ClearanceProbeTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    st32(guest_data::ActiveCharacter, kChar);
    st32(kChar + 4, kScene);
    put_floats(guest_data::FloatHalf, {0.5f});
    put_floats(guest_data::FloatTwenty, {20.0f});
    // The four stack words are the attachment key, the output record and two zeros, hence 16 bytes
    // popped. A nonzero EAX is what lets the measurement go on.
    query_ = &fake(guest_addr::SceneObject_QueryAttachments, "Query").pops(16).does([](GuestContext& g, const FakeCall& k) {
      stf32(k.args[1] + 0, 1.0f);
      stf32(k.args[1] + 4, 2.0f);
      stf32(k.args[1] + 8, 3.0f);
      stf32(k.args[1] + 12, 1.0f);
      g.g_eax = 1;
    });
    fake(guest_addr::Transform_GetAngles, "Angles").pops(8).does([](GuestContext&, const FakeCall& k) {
      stf32(k.args[0] + 0, 0.7f);
      stf32(k.args[0] + 4, 0.3f);
      stf32(k.args[0] + 8, 0.0f);
      stf32(k.args[0] + 12, 0.0f);
    });
    // RotateVector stand-in: the vector unturned, the angles recorded.
    rotate_ = &fake(guest_addr::RotateVector, "Rotate").does([this](GuestContext& g, const FakeCall& k) {
      // Skips the return address, then 36 bytes of arguments: the output pointer (4), the vector
      // by value (16) and the angles by value (16).
      mode_ = ld32(k.esp + 4 + 36);
      st32(k.args[0] + 0, k.args[1]);
      st32(k.args[0] + 4, k.args[2]);
      st32(k.args[0] + 8, k.args[3]);
      st32(k.args[0] + 12, 0);
      g.g_eax = k.args[0];
    });
    set_ = &fake(guest_addr::Segment_Set, "Set").pops(24).does([this](GuestContext& g, const FakeCall& k) {
      start_ = floats_at(k.args[0], 4);
      extent_ = floats_at(k.args[1], 4);
      // Starts the limit at the full segment; the package fake later overwrites it, so Set has to
      // run first.
      stf32(g.g_ecx + 144, 1.0f);
    });
    package_ = &fake(guest_addr::AssetManager_SegmentQueryPackage, "Package").pops(8).does([this](GuestContext&, const FakeCall& k) {
      // Reads fraction_ when called, so a test can change it after SetUp.
      stf32(k.args[0] + 144, fraction_);
    });
    fake(guest_addr::AssetManager_SegmentQueryObjects, "Objects").pops(4);
  }
  float fraction_ = 1.0f;
  uint32_t mode_ = 0;
  std::vector<float> start_, extent_;
  FakeGuestFunction* query_ = nullptr;
  FakeGuestFunction* rotate_ = nullptr;
  FakeGuestFunction* set_ = nullptr;
  FakeGuestFunction* package_ = nullptr;
};

TEST_F(ClearanceProbeTest, MeasuresTheFreeDistance) {
  fraction_ = 0.5f;
  // An unrelated bit set beforehand shows that the measured bit is ORed in: 0x10 becomes 0x11.
  st32(kProbe + 28, 0x10);
  EXPECT_EQ(call_this(ClearanceProbe_Measure, kProbe), 0);
  EXPECT_EQ(c.al(), 1);
  EXPECT_EQ(query_->calls()[0].args[0], 0x10000006u);
  EXPECT_EQ(query_->calls()[0].args[2], 0u);
  // Level out of state 32: the first angle is 0, the second stays.
  EXPECT_EQ(rotate_->calls()[0].args[5], 0u);
  EXPECT_EQ(rotate_->calls()[0].args[6], bits(0.3f));
  EXPECT_EQ(mode_, 4u);
  // The start lies half a unit behind the point: with direction z = -1, 3 - 0.5 * -1 = 3.5.
  EXPECT_EQ(start_, (std::vector<float>{1.0f, 2.0f, 3.5f, 1.0f}));
  EXPECT_EQ(extent_, (std::vector<float>{0.0f, 0.0f, -20.0f, 0.0f}));
  EXPECT_EQ(package_->calls()[0].ecx, guest_data::AssetManager);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Query", "Angles", "Rotate", "Set", "Package", "Objects"}));
  // 0.5 of the 20-unit segment is 10, less the half unit of set-back gives 9.5.
  EXPECT_EQ(floats_at(kProbe + 8, 1)[0], 9.5f);
  EXPECT_EQ(ld32(kProbe + 28), 0x11u);
  EXPECT_EQ(floats_at(kChar + 1860, 1)[0], 9.5f);
}

TEST_F(ClearanceProbeTest, AimingStateKeepsThePitchAndCloseHitsGiveZero) {
  st32(kChar + 2028, 32);
  fraction_ = 0.01f;  // 0.2 - 0.5 < 0
  call_this(ClearanceProbe_Measure, kProbe);
  EXPECT_EQ(rotate_->calls()[0].args[5], bits(0.7f));
  EXPECT_EQ(floats_at(kProbe + 8, 1)[0], 0.0f);
  EXPECT_EQ(floats_at(kChar + 1860, 1)[0], 0.0f);
}

TEST_F(ClearanceProbeTest, NoCharacterOrNoAttachmentAnswersZero) {
  fake(guest_addr::SceneObject_QueryAttachments, "Query").pops(16).returns(0);
  // A preset distance reveals any write on the failing paths.
  put_floats(kProbe + 8, {3.0f});
  call_this(ClearanceProbe_Measure, kProbe);
  EXPECT_EQ(c.al(), 0);
  st32(guest_data::ActiveCharacter, 0);
  call_this(ClearanceProbe_Measure, kProbe);
  EXPECT_EQ(c.al(), 0);
  EXPECT_EQ(floats_at(kProbe + 8, 1)[0], 3.0f);
  EXPECT_EQ(ld32(kProbe + 28), 0u);
}

}  // namespace clearance_probe_test
