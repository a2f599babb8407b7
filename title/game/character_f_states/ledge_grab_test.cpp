/*
 * Runs the ledge grab probe on a made-up scene and checks its result, the rays it casts and the
 * fields it writes into the character. Guest calls are answered by fakes: probe fractions come
 * from a queue that a test fills in cast order, while the downward ledge ray takes its fraction,
 * entry flag and surface flags from fixture members. A test calls reset first, then adjusts those
 * members or guest memory, then calls find. With the constants chosen here a fraction t means 10 t
 * units along a horizontal ray and a ledge height of 3 - 3 t on the downward one.
 */
#include <cmath>
#include <cstddef>
#include <deque>
#include <string>
#include <vector>

#include "title/game/character_f_states/handler_test_support.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_b_states.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_character_f_states.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/platform.h"
#include "title/symbols/engine_core.h"

namespace ledge_grab_test {

using namespace character_f_test_support;
using Log = std::vector<std::string>;
using Vec = std::vector<float>;

// The probe takes the position from this object at +200 but the yaw from kScene at +220, so the
// two are kept apart here.
constexpr uint32_t kActiveScene = 0x5C0000;

class LedgeGrabTest : public HandlerTest {
 protected:
  void SetUp() override {
    HandlerTest::SetUp();
    stf32(guest_data::FloatOne, 1.0f);
    stf32(guest_data::FloatTwo, 2.0f);
    stf32(guest_data::Float_2F0AF0, 0.5f);
    stf32(guest_data::Float_31BE38, 10.0f);
    stf32(guest_data::FloatSixTenths, 0.6f);
    stf32(guest_data::Float_30B1D8, 1.5f);
    stf32(guest_data::FloatOneAndHalf, 1.5f);
    stf32(guest_data::FloatThree, 3.0f);
    stf32(guest_data::Float_31D838, 0.5f);
    stf32(guest_data::Float_3150C4, 2.5f);
    stf32(guest_data::FloatHundredth, 0.01f);
    stf32(guest_data::FloatZero, 0.0f);
    stf32(guest_data::NormaliseMinLength_2F03A0, 1e-6f);
    // The base of the facing correction. The sideways offset between the two wall probes is also
    // 0.01, and a larger depth difference is rejected, so the turn stays within atan2(0.01, 0.01),
    // 45 degrees either way.
    stf64(guest_data::Double_31BE30, 0.01);
    stf32(guest_data::Float_2F0AA4, 0.5f);
    st32(guest_data::ActiveCharacterSceneObject, kActiveScene);
    put_floats(kActiveScene + 200, {0, 0, 0, 0});
    stf32(kScene + 220, 0.0f);
    fake(guest_addr::Character_GetHeadingNegZAxis, "Heading").pops(4).does([](GuestContext&, const FakeCall& k) {
      stf32(k.args[0], 0.0f);
      stf32(k.args[0] + 4, 0.0f);
      stf32(k.args[0] + 8, -1.0f);
      stf32(k.args[0] + 12, 0.0f);
    });
    fake(guest_addr::Character_FindScenePointForPosition, "Probe").pops(8).does(
        [this](GuestContext& g, const FakeCall& k) {
          origins_.push_back(floats_at(k.args[0], 4));
          vectors_.push_back(floats_at(k.args[1], 4));
          // An empty queue answers 1.0, a ray that runs its full 10 units without a hit.
          double f = fractions_.empty() ? 1.0 : fractions_.front();
          if (!fractions_.empty()) fractions_.pop_front();
          g.fpush(f);
        });
    fake(guest_addr::Segment_Set, "Segment").pops(24).does([this](GuestContext&, const FakeCall& k) {
      ledge_start_ = floats_at(k.args[0], 4);
      ledge_vec_ = floats_at(k.args[1], 4);
      // The fresh record starts as a miss without an entry. A miss gives height 3 - 3 = 0, below
      // the window, so a grab can succeed only through what the object query writes afterwards.
      stf32(k.ecx + 144, 1.0f);
      st8(k.ecx + 192, 0);
    });
    fake(guest_addr::AssetManager_SegmentQueryPackage, "Package").pops(8);
    fake(guest_addr::AssetManager_SegmentQueryObjects, "Objects").pops(4).does([this](GuestContext&, const FakeCall& k) {
      stf32(k.args[0] + 144, ledge_fraction_);
      st8(k.args[0] + 192, has_entry_ ? 1 : 0);
      ref_ = k.args[0] + 148;
    });
    entry_ = &fake(guest_addr::EntryRef_GetU16At6, "Entry").does([this](GuestContext& g, const FakeCall&) {
      g.g_eax = surface_flags_;
    });
    fake(guest_addr::Character_GetLinkSide, "Link").does([this](GuestContext& g, const FakeCall&) { g.g_eax = link_; });
    stf32(kChar + 1848, 1.0f);
  }
  // Marks the facing at +2232 and the three vectors from +2308 to +2355 with 9.0, so a test can
  // tell an untouched field from one written as zero. The gate and the yaw are left alone; a test
  // that changes them keeps its value through later resets.
  void reset(std::deque<double> fractions, float ledge_fraction = 0.5f) {
    clear_calls();
    fractions_ = fractions;
    ledge_fraction_ = ledge_fraction;
    origins_.clear();
    vectors_.clear();
    has_entry_ = false;
    surface_flags_ = 0;
    link_ = 0;
    stf32(kChar + 2232, 9.0f);
    for (uint32_t f = 2308; f < 2356; f += 4) stf32(kChar + f, 9.0f);
  }
  uint8_t find() {
    EXPECT_EQ(call_this(CharacterF_FindLedgeGrab, kChar), 0);
    return c.al();
  }
  std::deque<double> fractions_;
  float ledge_fraction_ = 0.5f;
  bool has_entry_ = false;
  uint32_t surface_flags_ = 0, link_ = 0, ref_ = 0;
  std::vector<Vec> origins_, vectors_;
  Vec ledge_start_, ledge_vec_;
  FakeGuestFunction* entry_;
};

TEST_F(LedgeGrabTest, FullPathStoresTheGrab) {
  reset({0.1, 0.1, 0.3, 1.0});
  EXPECT_EQ(find(), 1);
  EXPECT_EQ(call_log(), (Log{"Heading", "Probe", "Heading", "Segment", "Package", "Objects", "Probe", "Probe",
                             "Probe"}));
  ASSERT_EQ(origins_.size(), 4u);
  // The third fraction, 0.3, gives exactly 3.0 units of clearance, the least that passes.
  EXPECT_EQ(origins_[0], (Vec{0, 1.5f, 0, 0}));      // head height: (2 + 0) - 0.5
  EXPECT_EQ(vectors_[0], (Vec{0, 0, -10, 0}));
  EXPECT_EQ(ledge_start_, (Vec{0, 3, -1.5f, 0}));   // 1.5 ahead, 3 up
  EXPECT_EQ(ledge_vec_, (Vec{0, -3, 0, 0}));
  EXPECT_EQ(origins_[1], (Vec{-0.01f, 1.51f, 0, 0}));  // moved sideways and up by k
  EXPECT_EQ(vectors_[1], (Vec{0, 0, -10, 0}));
  EXPECT_EQ(ldf32(kChar + 2232), 0.0f);
  // W = (0, 1.5 + 0, -1, 0); X = W + (0, -2.45, 1, 0).
  EXPECT_EQ(floats_at(kChar + 2340, 4), (Vec{0, 1.5f, -1, 0}));
  EXPECT_EQ(floats_at(kChar + 2324, 4), (Vec{0, 1.5f - 2.45f, 0, 0}));
  EXPECT_EQ(floats_at(kChar + 2308, 4), (Vec{0, 1.5f - 2.45f, 0, 0}));
  // Clearance: 0.5 above the ledge top, one unit to each side.
  EXPECT_EQ(origins_[2], (Vec{-1, 2, 0, 0}));
  EXPECT_EQ(origins_[3], (Vec{1, 2, 0, 0}));
  EXPECT_EQ(vectors_[2], (Vec{0, 0, -10, 0}));
}

// a = yaw - atan2(d3 - d1, b) is stored at +2232, but the hang position turns by a as the x87
// holds it: with yaw 0.3 and d3 - d1 = 0.002, X.x = sin a (as a float) differs from the sine of
// the stored a by one unit at 53 bits (0x3DD1C3F1 would be wrong). Worked out with d1 rounded to
// a float, the other steps at 53 or 24 bits and the sine of the double.
TEST_F(LedgeGrabTest, HangPositionTurnsByTheUnstoredFacing) {
  // The results are compared as raw words because the difference at stake is one unit in the last
  // place. Control word 0x007F selects 24-bit precision; 0x037F is the run worked at 53 bits. The
  // facing is about 0.3 - atan2(0.002, 0.01) = 0.1026.
  struct Case {
    uint16_t cw;
    uint32_t facing, hang_x;
  };
  for (const Case& k : {Case{0x037F, 0x3DD22248u, 0x3DD1C3F2u}, Case{0x007F, 0x3DD22395u, 0x3DD1C53Du}}) {
    c.g_fpu_cw = k.cw;
    reset({0.1, 0.1002, 0.3, 1.0});
    stf32(kScene + 220, 0.3f);
    EXPECT_EQ(find(), 1) << k.cw;
    EXPECT_EQ(ld32(kChar + 2232), k.facing) << k.cw;
    EXPECT_EQ(ld32(kChar + 2324), k.hang_x) << k.cw;
    EXPECT_EQ(ld32(kChar + 2308), k.hang_x) << k.cw;  // X - P with P at the origin
  }
}

// The gate is tested before the first heading is fetched, so the call log stays empty.
TEST_F(LedgeGrabTest, GateBelowOneProbesNothing) {
  reset({0.1, 0.1, 0.3, 1.0});
  stf32(kChar + 1848, 0.99f);
  EXPECT_EQ(find(), 0);
  EXPECT_TRUE(call_log().empty());
  stf32(kChar + 1848, 1.0f);
}

TEST_F(LedgeGrabTest, WallDistanceWindow) {
  struct Case { double t1; uint8_t found; size_t probes; };
  // d1 = 10 t1 within 0.6..1.5, bounds included.
  for (const Case& k : std::vector<Case>{{0.06, 1, 4}, {0.05, 0, 1}, {0.15, 1, 4}, {0.16, 0, 1}, {1.0, 0, 1}}) {
    // The same fraction serves both wall probes, which keeps their difference near zero and leaves
    // the distance window to decide. A rejected distance stops after one probe, an accepted one
    // goes on to all four.
    reset({k.t1, k.t1, 0.3, 1.0});
    EXPECT_EQ(find(), k.found) << k.t1;
    EXPECT_EQ(origins_.size(), k.probes) << k.t1;
  }
}

TEST_F(LedgeGrabTest, LedgeHeightWindow) {
  struct Case { float t2; uint8_t found; };
  // h = 3 - 3 t2 within 0.5..2.5.
  for (const Case& k : std::vector<Case>{{0.5f, 1}, {0.9f, 0}, {0.1f, 0}, {1.0f, 0}, {0.75f, 1}}) {
    reset({0.1, 0.1, 0.3, 1.0}, k.t2);
    EXPECT_EQ(find(), k.found) << k.t2;
    if (k.found == 0) {
      EXPECT_EQ(ldf32(kChar + 2232), 9.0f);
    }
  }
}

TEST_F(LedgeGrabTest, SurfaceFlags) {
  // Bit 0x2 refuses the grab at the first flag lookup, whatever the link says. Bit 0x80 needs a
  // second lookup and then a nonzero link side. Without an entry the flags are not looked up at
  // all.
  struct Case { bool entry; uint32_t flags; uint32_t link; uint8_t found; Log tail; };
  const std::vector<Case> cases = {
      {false, 0x2, 0, 1, {"Objects", "Probe"}},
      {true, 0x0, 0, 1, {"Objects", "Entry", "Entry", "Probe"}},
      {true, 0x2, 1, 0, {"Objects", "Entry"}},
      {true, 0x82, 1, 0, {"Objects", "Entry"}},
      {true, 0x80, 0, 0, {"Objects", "Entry", "Entry", "Link"}},
      {true, 0x80, 2, 1, {"Objects", "Entry", "Entry", "Link", "Probe"}},
  };
  for (const Case& k : cases) {
    reset({0.1, 0.1, 0.3, 1.0});
    has_entry_ = k.entry;
    surface_flags_ = k.flags;
    link_ = k.link;
    EXPECT_EQ(find(), k.found) << k.flags;
    // Five calls come before the object query: Heading, Probe, Heading, Segment and Package.
    Log tail = call_log().slice(5, k.tail.size());
    EXPECT_EQ(tail, k.tail) << k.flags;
    for (const FakeCall& e : entry_->calls()) EXPECT_EQ(e.ecx, ref_);
  }
}

TEST_F(LedgeGrabTest, UnevenWallWritesNothing) {
  reset({0.1, 0.1011, 0.3, 1.0});   // |d3 - d1| = 0.011 > 0.01
  EXPECT_EQ(find(), 0);
  EXPECT_EQ(ldf32(kChar + 2232), 9.0f);
  EXPECT_EQ(ldf32(kChar + 2324), 9.0f);
  reset({0.1, 0.1009, 0.3, 1.0});   // within k: passes, and the facing turns
  EXPECT_EQ(find(), 1);
  // A depth difference of 0.009 turns the facing by atan2(0.009, 0.01), about 0.733, in the
  // negative direction from yaw 0.
  float d3 = static_cast<float>(10.0f * 0.1009f);
  double want = -std::atan2(static_cast<double>(d3) - 1.0, 0.01);
  EXPECT_NEAR(ldf32(kChar + 2232), want, 1e-4);
}

TEST_F(LedgeGrabTest, ClearanceProbesAfterTheWrite) {
  struct Case { double first, second; uint8_t found; };
  // Free distance 10 t must be at least 3.
  for (const Case& k : std::vector<Case>{{0.3, 0.3, 1}, {0.29, 1.0, 0}, {1.0, 0.29, 0}}) {
    reset({0.1, 0.1, k.first, k.second});
    EXPECT_EQ(find(), k.found);
    EXPECT_EQ(floats_at(kChar + 2340, 4), (Vec{0, 1.5f, -1, 0}));   // written either way
    EXPECT_EQ(ldf32(kChar + 2232), 0.0f);
  }
}

}  // namespace ledge_grab_test
