/*
 * Runs the three wall probe entry points against guest memory filled by hand, with every engine
 * call they reach replaced by a fake. The fixture loads the threshold constants and installs fakes
 * that record the probe vectors and answer with fractions and flags the tests choose. Each test
 * sets the character, scene and model fields, calls an entry point, and then checks AL, the bytes
 * popped, the stored fields and the requested state. Fields that a rejected call must not touch
 * are filled with 9 beforehand, so an unwanted store shows up. One test compares exact float bits
 * under two x87 precision settings.
 */
#include <cmath>
#include <deque>
#include <numbers>
#include <string>
#include <vector>

#include "runtime/core/testing/float_bits.h"
#include "title/game/character_f_states/handler_test_support.h"
#include "title/game/character_base/float_words.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_a_states_3.h"
#include "title/symbols/game_character_b.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_character_f_states.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_objects_2.h"
#include "title/symbols/engine_core.h"

namespace wall_probes_test {

using namespace character_f_test_support;
using Log = std::vector<std::string>;
using States = std::vector<StateCall>;
using Vec = std::vector<float>;

// Guest address of the camera record that the camera fake returns; the tests only fill its view
// yaw, at offset 564.
constexpr uint32_t kCamera = 0x5E0000;

// Holds the answers the fakes give and the vectors they capture. Tests change the answer members
// before a call and read the captured ones after it.
class WallProbesTest : public HandlerTest {
 protected:
  void SetUp() override {
    HandlerTest::SetUp();
    // The probes read their limits from guest data words, so these have to be loaded before any
    // call. The expected numbers in all the tests follow from these values.
    stf32(guest_data::FloatOne, 1.0f);
    stf32(guest_data::FloatTenth, 0.1f);
    stf32(guest_data::Float_31509C, -0.5f);
    stf32(guest_data::FloatOneAndHalf, 1.5f);
    stf32(guest_data::FloatHalf, 0.5f);
    stf32(guest_data::FloatQuarterPi, std::numbers::pi_v<float> / 4);
    stf32(guest_data::FloatFour, 4.0f);
    stf32(guest_data::NormaliseMinLength, 0.001f);
    stf32(guest_data::FloatThree, 3.0f);
    // Matches the 3.5 length of the downward ledge vector, so that 3.5 times the fraction is a
    // true distance.
    stf32(guest_data::RaisedPointHeight, 3.5f);
    stf32(guest_data::Float_2F7758, 0.5f);
    stf32(guest_data::Float_2F8E90, 2.5f);
    stf32(guest_data::FloatTwo, 2.0f);
    put_floats(guest_data::SideClearanceAxis, {0, 1, 0});
    state_fake();
    // The heading is fixed at (0, 0, -1), so "ahead" is towards negative Z whatever yaw a test
    // sets.
    fake(guest_addr::Character_GetHeadingNegZAxis, "Heading").pops(4).does([](GuestContext&, const FakeCall& k) {
      stf32(k.args[0], 0.0f);
      stf32(k.args[0] + 4, 0.0f);
      stf32(k.args[0] + 8, -1.0f);
      stf32(k.args[0] + 12, 0.0f);
    });
    segment_ = &fake(guest_addr::Segment_Set, "Segment").pops(24).does([this](GuestContext&, const FakeCall& k) {
      // Checks that the probe cleared this word before setting the segment.
      EXPECT_EQ(ld32(k.ecx + 156), 0u);
      seg_start_ = floats_at(k.args[0], 4);
      seg_vec_ = floats_at(k.args[1], 4);
      // Resets the record to "nothing hit". The chosen answers arrive only with the object query,
      // so code that read the record too early would see 1.0 and no entry.
      stf32(k.ecx + 144, 1.0f);
      st8(k.ecx + 192, 0);
    });
    fake(guest_addr::AssetManager_SegmentQueryPackage, "Package").pops(8);
    fake(guest_addr::AssetManager_SegmentQueryObjects, "Objects").pops(4).does([this](GuestContext&, const FakeCall& k) {
      stf32(k.args[0] + 144, seg_fraction_);
      st8(k.args[0] + 192, has_entry_ ? 1 : 0);
    });
    fake(guest_addr::EntryRef_GetU16At6, "Entry").does([this](GuestContext& g, const FakeCall&) { g.g_eax = flags_; });
    // Returns the angle unwrapped, so the tests have to use angles that are already in range.
    wrap_ = &fake(guest_addr::WrapAngle, "Wrap").does([](GuestContext& g, const FakeCall& k) { g.fpush(k.arg_f32(0)); });
    fake(guest_addr::CameraOwner_GetCurrentCamera, "Camera").returns(kCamera);
    find_ = &fake(guest_addr::Character_FindScenePointForPosition, "Find").pops(8).does(
        [this](GuestContext& g, const FakeCall& k) {
          find_start_.push_back(floats_at(k.args[0], 4));
          find_vec_.push_back(floats_at(k.args[1], 4));
          // Answers are used up in order, one per call. With the queue empty the answer is 1.0,
          // the full length of the vector.
          double f = fractions_.empty() ? 1.0 : fractions_.front();
          if (!fractions_.empty()) fractions_.pop_front();
          g.fpush(f);
        });
    // Yaw 0 gives (0, 0, -1), which points into a wall whose normal is (0, 0, 1).
    heading_ = &fake(guest_addr::HeadingVectorFromYaw, "Axis").does([](GuestContext& g, const FakeCall& k) {
      float a = k.arg_f32(1);
      stf32(k.args[0], -std::sin(a));
      stf32(k.args[0] + 4, 0.0f);
      stf32(k.args[0] + 8, -std::cos(a));
      stf32(k.args[0] + 12, 0.0f);
      g.g_eax = k.args[0];
    });
    // Ignores the angle and hands the input vector back, so the hang offset stays (0, 2.45, -1, 0)
    // in every test.
    rot_y_ = &fake(guest_addr::RotateVectorAboutY, "RotY").does([](GuestContext&, const FakeCall& k) {
      for (uint32_t i = 0; i < 4; ++i) stf32(k.args[0] + 4 * i, k.arg_f32(1 + static_cast<int>(i)));
    });
  }
  // A contact straight ahead: the normal faces the character (+Z), yaw 0.
  void contact() {
    clear_calls();
    yes_.clear();
    st8(kModel + 10, 0x10);
    put_floats(kModel + 208, {0, 0, 1, 0});
    stf32(kChar + 1848, 1.0f);
    put_floats(kScene + 200, {1, 2, 3, 4});
    stf32(kScene + 220, 0.0f);
    stf32(kChar + 1708, 0.7f);
    stf32(kChar + 1704, std::numbers::pi_v<float>);
    stf32(kCamera + 564, 0.0f);
    seg_fraction_ = 0.5f;
    has_entry_ = true;
    flags_ = 0x8;
    // Fill values of 9 in the target yaw and the contact normal show whether a call stored
    // anything there.
    stf32(kChar + 2232, 9.0f);
    put_floats(kChar + 2340, {9, 9, 9, 9});
  }
  uint8_t try_contact(uint32_t param, float height = 1.5f) {
    // Both arguments are released by the callee, which makes 8 bytes.
    EXPECT_EQ(call_this(CharacterF_TryWallContact, kChar, param, height), 8);
    return c.al();
  }
  float seg_fraction_ = 0.5f;
  bool has_entry_ = true;
  uint32_t flags_ = 0x8;
  // Hit fractions for the next scene point searches, taken from the front.
  std::deque<double> fractions_;
  std::vector<Vec> find_start_, find_vec_;
  Vec seg_start_, seg_vec_;
  FakeGuestFunction *segment_, *wrap_, *find_, *heading_, *rot_y_;
};

TEST_F(WallProbesTest, AcceptedContactSetsState44) {
  contact();
  EXPECT_EQ(try_contact(2), 1);
  EXPECT_EQ(states(), (States{{44, 1, 2}}));
  // The height argument of 1.5 lifts only Y, from 2 to 3.5; the vector is the heading doubled.
  EXPECT_EQ(seg_start_, (Vec{1, 3.5f, 3, 4}));
  EXPECT_EQ(seg_vec_, (Vec{0, 0, -2, 0}));
  // atan2(0, 1) = 0; the wrapped yaw offset is 0.
  EXPECT_EQ(ldf32(kChar + 2232), 0.0f);
  EXPECT_EQ(floats_at(kChar + 2340, 4), (Vec{0, 0, 1, 0}));
  // Pins the call order. "Wrap" appears once because param 2 skips the stick test, which would
  // wrap a second angle and fetch the camera.
  EXPECT_EQ(call_log(), (Log{"Heading", "Segment", "Package", "Objects", "Entry", "Wrap", "State"}));
}

TEST_F(WallProbesTest, TestOnlyAndStickDirection) {
  struct Case { const char* name; uint32_t param; float stick; float angle; uint8_t result; States states; };
  const float pi = std::numbers::pi_v<float>;
  const std::vector<Case> cases = {
      {"test only accepts without a state", 0xFFFFFFFF, 0.7f, 0.0f, 1, {}},
      {"param 0 sets the state", 0, 0.7f, 0.0f, 1, {{44, 1, 0}}},
      {"stick too weak", 0, 0.4f, 0.0f, 0, {}},
      {"stick away from the wall", 0, 0.7f, pi, 0, {}},
      {"stick at the limit", 0, 0.7f, pi / 4, 1, {{44, 1, 0}}},
      {"param 1 ignores the stick", 1, 0.0f, pi, 1, {{44, 1, 1}}},
  };
  for (const Case& k : cases) {
    contact();
    stf32(kChar + 1708, k.stick);
    stf32(kChar + 1704, k.angle);
    EXPECT_EQ(try_contact(k.param), k.result) << k.name;
    EXPECT_EQ(states(), k.states) << k.name;
    EXPECT_EQ(ldf32(kChar + 2232), 0.0f) << k.name;   // stored before the stick test
    const Vec saved = {0, 0, 1, 0}, kept = {9, 9, 9, 9};
    // The normal is stored after the stick test, so a refused stick leaves the 9s in place
    // although the yaw has already changed.
    EXPECT_EQ(floats_at(kChar + 2340, 4), k.result ? saved : kept) << k.name;
  }
}

// Each row spoils one condition of a good contact. Param 1 keeps the stick out of it, so the
// surface tests alone decide.
TEST_F(WallProbesTest, RejectedContacts) {
  struct Case { const char* name; uint8_t bits; float gate; Vec normal; float fraction; uint32_t flags; };
  const std::vector<Case> cases = {
      {"no contact", 0x00, 1.0f, {0, 0, 1, 0}, 0.5f, 0x8},
      {"gate", 0x10, 0.9f, {0, 0, 1, 0}, 0.5f, 0x8},
      {"steep normal", 0x10, 1.0f, {0, 0.2f, 0.98f, 0}, 0.5f, 0x8},
      {"not facing", 0x10, 1.0f, {1, 0, 0, 0}, 0.5f, 0x8},
      {"too far", 0x10, 1.0f, {0, 0, 1, 0}, 0.8f, 0x8},
      {"not pressable", 0x10, 1.0f, {0, 0, 1, 0}, 0.5f, 0x2},
  };
  for (const Case& k : cases) {
    contact();
    st8(kModel + 10, k.bits);
    stf32(kChar + 1848, k.gate);
    put_floats(kModel + 208, {k.normal[0], k.normal[1], k.normal[2], k.normal[3]});
    seg_fraction_ = k.fraction;
    flags_ = k.flags;
    EXPECT_EQ(try_contact(1), 0) << k.name;
    EXPECT_TRUE(states().empty()) << k.name;
    // The yaw is stored only once all surface tests have passed, so here it must still be 9.
    EXPECT_EQ(ldf32(kChar + 2232), 9.0f) << k.name;
  }
  // Bounds pass: |N1| = 0.1 and a dot product of -0.5 exactly.
  contact();
  // The length of this normal is not 1; it is picked so that both compared values land exactly on
  // their limits.
  put_floats(kModel + 208, {0, 0.1f, 0.5f, 0});
  EXPECT_EQ(try_contact(1), 1);
}

TEST_F(WallProbesTest, SideClearances) {
  clear_calls();
  put_floats(kScene + 200, {1, 2, 3, 4});
  // Scene yaw and target yaw are equal, so the angle passed to the heading call is 0.
  stf32(kScene + 220, 0.5f);
  stf32(kChar + 2232, 0.5f);   // heading (0, 0, -1)
  stf32(kChar + 1748, 0.0f);
  stf32(kChar + 1752, 0.0f);
  fractions_ = {0.25, 0.75};
  EXPECT_EQ(call_this(CharacterF_UpdateSideClearances, kChar, 1u), 4);
  EXPECT_EQ(heading_->call(0).arg_f32(1), 0.0f);
  ASSERT_EQ(find_vec_.size(), 2u);
  // b x A with b = (0, 0, -1), A = (0, 1, 0): (1, 0, 0); A x b = (-1, 0, 0); scaled by 4.
  EXPECT_EQ(find_vec_[0], (Vec{4, 0, 0, 0}));
  EXPECT_EQ(find_vec_[1], (Vec{-4, 0, 0, 0}));
  EXPECT_EQ(find_start_[0], (Vec{1, 2, 3, 4}));
  // Length 4 times the fractions 0.25 and 0.75.
  EXPECT_EQ(ldf32(kChar + 1748), 1.0f);
  EXPECT_EQ(ldf32(kChar + 1752), 3.0f);
  // Only A, and only while it is short.
  clear_calls();
  find_vec_.clear();
  // Both fields go back to 0, since a measured clearance would stop the next probe.
  stf32(kChar + 1748, 0.0f);
  stf32(kChar + 1752, 0.0f);
  EXPECT_EQ(call_this(CharacterF_UpdateSideClearances, kChar, 0u), 4);
  EXPECT_EQ(find_vec_.size(), 1u);
  EXPECT_EQ(ldf32(kChar + 1752), 0.0f);
  clear_calls();
  find_vec_.clear();
  // Exactly the minimum length: the probe runs only below it, so no search may be made.
  stf32(kChar + 1748, 0.001f);
  EXPECT_EQ(call_this(CharacterF_UpdateSideClearances, kChar, 0u), 4);
  EXPECT_TRUE(find_vec_.empty());
}

TEST_F(WallProbesTest, TheLedgePointsKeepTheirX87Steps) {
  // A slanted heading and fractions with more bits than their floats: the steps 1.5 x H, the top
  // distance t, 0.1 + t, u = 3 x the face fraction, u x H and 3 - t stay on the x87 stack until the
  // probe start, the face ray, the hang point and its offset are stored. Rounding one of those
  // changes the bits at 53 bits. Expected bits from a python model of the steps (exact fractions,
  // one rounding per x87 step to 53 or 24 bits, 24 bits at each store).
  fake(guest_addr::Character_GetHeadingNegZAxis, "Heading").pops(4).does(
      [this](GuestContext&, const FakeCall& k) { put_floats(k.args[0], {0.29f, 0.0f, -0.97f, 0.0f}); });
  struct Case {
    uint32_t cw;
    std::vector<uint32_t> start;
    uint32_t face_y;
    std::vector<uint32_t> hang, off;
  };
  const Case cases[] = {
      {0x037F, {0x3E1EB851, 0x40BC28F6, 0xBFF8F5C3, 0x40800000}, 0x3F5AE149,
       {0x3DE45A1A, 0x3FC0A3D8, 0xBF4CAC08, 0x40800000}, {0x3EC872B0, 0xBFB00000, 0xBE9E76C8, 0}},
      {0x007F, {0x3E1EB852, 0x40BC28F6, 0xBFF8F5C3, 0x40800000}, 0x3F5AE148,
       {0x3DE45A18, 0x3FC0A3D6, 0xBF4CAC08, 0x40800000}, {0x3EC872AF, 0xBFB00002, 0xBE9E76C8, 0}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.cw);
    c.g_fpu_cw = k.cw;
    clear_calls();
    put_floats(kScene + 200, {-0.28f, 2.88f, -0.49f, 4.0f});
    // Gives t = 1.925 and, with the face fraction 0.45, u = 1.35, both inside their limits, so the
    // call gets as far as the stores.
    seg_fraction_ = 0.55f;
    // Without an entry the surface flags are not asked for and cannot reject the ledge.
    has_entry_ = false;
    fractions_ = {0.45f};
    find_start_.clear();
    EXPECT_EQ(call_this(CharacterF_ProbeLedgeAhead, kChar, 0u), 4);
    EXPECT_EQ(c.al(), 1);
    EXPECT_EQ(float_words(seg_start_), k.start);
    EXPECT_EQ(bits(find_start_[0][1]), k.face_y);
    EXPECT_EQ(words_at(kChar + 2324, 4), k.hang);
    EXPECT_EQ(words_at(kChar + 2308, 4), k.off);
  }
}

TEST_F(WallProbesTest, LedgeAheadStoresTheHangPoint) {
  struct Case { const char* name; uint32_t param; float fraction; bool entry; uint32_t flags; double face; bool found; };
  const std::vector<Case> cases = {
      {"found, param 2", 2, 0.5f, true, 0x0, 0.5, true},     // t = 1.75, u = 1.5
      {"found, param 0", 0, 0.5f, false, 0x2, 0.5, true},
      {"top not usable", 0, 0.5f, true, 0x2, 0.5, false},
      {"too low", 0, 0.1f, false, 0, 0.5, false},            // t = 0.35
      {"too high", 0, 0.8f, false, 0, 0.5, false},           // t = 2.8
      {"face too far", 0, 0.5f, false, 0, 0.7, false},       // u = 2.1
  };
  for (const Case& k : cases) {
    clear_calls();
    put_floats(kScene + 200, {1, 2, 3, 4});
    put_floats(kScene + 216, {0.5f, 0.25f, 0.75f, 1.0f});
    seg_fraction_ = k.fraction;
    has_entry_ = k.entry;
    flags_ = k.flags;
    fractions_ = {k.face};
    find_start_.clear();
    find_vec_.clear();
    // Marks the first float of the hang point so that a rejected case can prove it was left alone.
    stf32(kChar + 2324, 9.0f);
    EXPECT_EQ(call_this(CharacterF_ProbeLedgeAhead, kChar, k.param), 4) << k.name;
    EXPECT_EQ(c.al(), k.found ? 1 : 0) << k.name;
    // The downward probe comes before every rejection, so its start and vector hold for all rows.
    EXPECT_EQ(seg_start_, (Vec{1, 5, 1.5f, 4})) << k.name;
    EXPECT_EQ(seg_vec_, (Vec{0, -3.5f, 0, 0})) << k.name;
    if (!k.found) {
      EXPECT_EQ(ldf32(kChar + 2324), 9.0f) << k.name;
      EXPECT_TRUE(states().empty());
      continue;
    }
    // Bit 0 is added to the param, so the rows expect 3 for param 2 and 1 for param 0.
    EXPECT_EQ(states(), (States{{45, 0, k.param | 1}})) << k.name;
    // Face ray from (1, 2 - (0.1 + 1.75), 3, 4) along (0, 0, -3).
    EXPECT_FLOAT_EQ(find_start_[0][1], 2.0f - (0.1f + 1.75f));
    EXPECT_EQ(find_start_[0][2], 3.0f);
    EXPECT_EQ(find_vec_[0], (Vec{0, 0, -3, 0}));
    // T = P + 1.5 H = (1, 2, 1.5, 4); T1 += 3 - 1.75; minus r = (0, 2.45, -1, 0).
    Vec hang = floats_at(kChar + 2324, 4);
    EXPECT_FLOAT_EQ(hang[0], 1.0f);
    EXPECT_FLOAT_EQ(hang[1], 2.0f + 1.25f - 2.45f);
    EXPECT_FLOAT_EQ(hang[2], 2.5f);
    EXPECT_FLOAT_EQ(hang[3], 4.0f);
    Vec off = floats_at(kChar + 2308, 4);
    EXPECT_FLOAT_EQ(off[1], hang[1] - 2.0f);
    EXPECT_FLOAT_EQ(off[2], -0.5f);
    // The orientation is copied along with the hang point.
    EXPECT_EQ(floats_at(kChar + 2228, 4), (Vec{0.5f, 0.25f, 0.75f, 1.0f}));
  }
}

}  // namespace wall_probes_test
