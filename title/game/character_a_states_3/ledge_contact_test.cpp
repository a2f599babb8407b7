/*
 * Runs the two ledge routines against fake guest functions and hand-placed memory, then checks
 * return values, call order, arguments and the fields written. Each fixture's SetUp lays out a
 * passing situation; a test changes single values in it and calls run, which clears the recorded
 * calls first. Constants the routines read from guest memory are set here too, often to rounder
 * numbers than their names suggest, so expected results follow from SetUp. Bounds and NaN get
 * cases of their own, as does rounding at two FPU precisions.
 */
#include <cmath>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "runtime/core/testing/float_bits.h"
#include "runtime/core/testing/guest_test.h"
#include "title/common/layouts.h"
#include "title/game/character_a_states_1/character_a_states.h"
#include "title/game/character_a_states_3/character_a_states_3.h"
#include "title/game/character_base/character_object.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_a_states_3.h"
#include "title/symbols/game_character_b.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_2.h"
#include "title/symbols/game_progress_flags.h"

namespace ledge_contact_test {

using Log = std::vector<std::string>;
using Words = std::vector<uint32_t>;
using Floats = std::vector<float>;
namespace CA = CharacterAState;
namespace CS = CharacterAScene;
namespace LH = LedgeHold;
namespace CR = ContactRecord;

// Arbitrary guest addresses, spaced far enough apart that the fields written around one do not run
// into the next.
constexpr uint32_t kChar = 0x500000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kModel = 0x518000;
constexpr uint32_t kVtable = 0x520000;
constexpr uint32_t kSlot122 = 0x521000;
constexpr uint32_t kCamera = 0x530000;
const float kNaN = std::numeric_limits<float>::quiet_NaN();

// The two probe fractions decide the outcome of a run, while position, heading and bounds stay as
// SetUp leaves them unless a test replaces them.
class LedgeTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    st32(kChar + CA::kSceneObject, kScene);
    put_floats(kScene + CS::kPosition, {1, 2, 3, 4});
    put_floats(kScene + CS::kOrientation, {0.5f, 0.25f, -1, 7});
    // The bounds in force are therefore 1 to 3 for t1, 2 for t2 and 2 for the choice of offset.
    // The factor for t1 is 4, so a fraction of 0.375 becomes 1.5.
    for (auto [addr, v] : {std::pair{guest_data::FloatOneAndHalf, 2.0f}, {guest_data::FloatThree, 3.0f},
                           {guest_data::RaisedPointHeight, 4.0f}, {guest_data::Float_30B1D8, 1.0f},
                           {guest_data::Float_31C758, 3.0f}, {guest_data::FloatTenth, 0.5f},
                           {guest_data::FloatTwo, 2.0f}, {guest_data::Float_2FD954, 2.0f}}) {
      stf32(addr, v);
    }
    fake(guest_addr::Character_GetHeadingNegZAxis, "Heading").pops(4).does(
        [this](GuestContext&, const FakeCall& k) { put_floats(k.args[0], {0, 0, -1, 0}); });
    // Copies the start and vector during the call, because they lie in guest locals that are gone
    // once the routine returns. The call count picks the fraction, so it has to restart at each
    // run, and a third probe would index past the array.
    probe_ = &fake(guest_addr::Character_FindScenePointForPosition, "Probe").pops(8).does(
        [this](GuestContext& g, const FakeCall& k) {
          starts_.push_back(floats_at(k.args[0], 4));
          vectors_.push_back(floats_at(k.args[1], 4));
          g.fpush(fractions_[probe_->count() - 1]);
        });
    // Writes the offset back unturned, which leaves the expected anchor simple to work out; the
    // yaw is checked only as an argument.
    about_y_ = &fake(guest_addr::RotateVectorAboutY, "AboutY").does([this](GuestContext& g, const FakeCall& k) {
      put_floats(k.args[0], {k.arg_f32(1), k.arg_f32(2), k.arg_f32(3), k.arg_f32(4)});  // no turn
      g.g_eax = k.args[0];
    });
    set_state_ = &fake(guest_addr::Character_SetBehaviourState, "SetState").pops(12);
  }
  // Puts a marker value in ESI to prove that the routine hands it back unchanged, and checks that
  // 4 bytes are popped. The return value is AL.
  bool run(uint32_t param) {
    clear_calls();
    starts_.clear();
    vectors_.clear();
    c.g_esi = 0x5151;
    EXPECT_EQ(call_this(CharacterA_CheckLedgeProbeToState45, kChar, param), 4);
    EXPECT_EQ(c.g_esi, 0x5151u);
    return c.al() != 0;
  }
  double fractions_[2] = {0.375, 0.25};  // t1 = 1.5, t2 = 0.75
  std::vector<Floats> starts_, vectors_;
  FakeGuestFunction *probe_, *about_y_, *set_state_;
};

TEST_F(LedgeTest, FindsALedgeAndHangs) {
  EXPECT_TRUE(run(4));
  EXPECT_EQ(call_log(), (Log{"Heading", "Probe", "Probe", "AboutY", "SetState"}));
  // The point 2 ahead is (1, 2, 1, 4); the downward probe starts 3 above it.
  EXPECT_EQ(starts_[0], (Floats{1, 5, 1, 4}));
  EXPECT_EQ(vectors_[0], (Floats{0, -3.5f, 0, 0}));
  // The level probe: 1.5 + 0.5 below the position, 3 along the heading.
  EXPECT_EQ(starts_[1], (Floats{1, 0, 3, 4}));
  // The heading (0, 0, -1, 0) times 3.
  EXPECT_EQ(vectors_[1], (Floats{0, 0, -3, 0}));
  // r = (1, 2, 3 - 0.75, 4); a.y = 2 + (3 - 1.5); the high offset (t1 <= 2) with param | 1.
  const FakeCall& y = about_y_->call(0);
  EXPECT_EQ((Floats{y.arg_f32(1), y.arg_f32(2), y.arg_f32(3), y.arg_f32(4), y.arg_f32(5)}),
            (Floats{0, 1.2f, -1, 0, 0.25f}));
  // The ledge point is (1, 3.5, 2.25, 4); subtracting (0, 1.2, -1, 0) lowers it by 1.2 and moves
  // it back by 1.
  EXPECT_EQ(floats_at(kChar + LH::kAnchor, 4), (Floats{1, 3.5f - 1.2f, 2.25f + 1, 4}));
  // The anchor minus the position (1, 2, 3, 4).
  EXPECT_EQ(floats_at(kChar + LH::kOffset, 4), (Floats{0, (3.5f - 1.2f) - 2, (2.25f + 1) - 3, 0}));
  EXPECT_EQ(floats_at(kChar + LH::kRotation, 4), (Floats{0.5f, 0.25f, -1, 7}));
  // Parameter 4 arrives as 5, since the high offset sets bit 0.
  EXPECT_EQ((Words(set_state_->call(0).args, set_state_->call(0).args + 3)), (Words{45, 0, 5}));
}

// Walks both distances across their bounds. t1 is f1 times 4 and t2 is f2 times 3; param and
// offset_y matter only in the rows that hang.
TEST_F(LedgeTest, DistanceBounds) {
  struct Case {
    double f1, f2;
    bool hang;
    uint32_t param;
    float offset_y;
  } cases[] = {
      {0.25, 0.25, true, 1, 1.2f},     // t1 = 1: at the least, passes
      {0.75, 0.25, true, 0, 0.4f},     // t1 = 3: at the most, passes; above 2: the low offset
      {0.5, 0.25, true, 1, 1.2f},      // t1 = 2: the high offset
      {0.2, 0.25, false, 0, 0},        // t1 = 0.8: too close
      {0.8, 0.25, false, 0, 0},        // t1 = 3.2: too deep
      {0.5, 2.0 / 3.0, true, 1, 1.2f}, // t2 = 2: within reach
      {0.5, 0.7, false, 0, 0},         // t2 = 2.1: out of reach
      {std::nan(""), std::nan(""), true, 0, 0.4f},  // NaN passes every test
  };
  for (const Case& k : cases) {
    fractions_[0] = k.f1;
    fractions_[1] = k.f2;
    // A filler value in the offset shows afterwards whether a refused probe wrote to it.
    guest_fill32(kChar + LH::kOffset, 0x77, 4);
    EXPECT_EQ(run(0), k.hang) << k.f1 << " " << k.f2;
    if (k.hang) {
      EXPECT_EQ(set_state_->call(0).args[2], k.param) << k.f1;
      EXPECT_EQ(about_y_->call(0).arg_f32(2), k.offset_y) << k.f1;
    } else {
      EXPECT_EQ(set_state_->count(), 0u);
      EXPECT_EQ(ld32(kChar + LH::kOffset), 0x77u);
    }
  }
}

TEST_F(LedgeTest, HitDistancesAreTestedUnroundedAndUsedAsStored) {
  // t1 and t2 (fractions times K) are tested as the x87 holds them and used afterwards as the
  // stored floats; the w product of the ledge point is not rounded before its sum. Keeping t1 for
  // the level probe, keeping t2 for the ledge point, rounding the w product or keeping t1 for the
  // anchor's height each changes a word at 53 bits. Expected bits from a python model of the steps
  // (fractions).
  fake(guest_addr::Character_GetHeadingNegZAxis, "Heading").pops(4).does([this](GuestContext&, const FakeCall& k) {
    put_floats(k.args[0], {0x1.ed9f6ep-2f, 0, -0x1.c095a8p-1f, 0x1.73136cp-2f});
  });
  struct Case {
    uint32_t cw, q2y;
    Words anchor;
  };
  // The control words differ in their precision bits, and 0x007F selects 24 bits. Only the
  // anchor's w differs between the rows, by one in the last place, because its product alone is
  // not forced to a float before the sum.
  for (const Case& k : {Case{0x037F, 0xBFD8C642, {0x4022D618, 0x3F1B4048, 0x3E622184, 0xBF853A7D}},
                        Case{0x007F, 0xBFD8C642, {0x4022D618, 0x3F1B4048, 0x3E622184, 0xBF853A7C}}}) {
    SCOPED_TRACE(k.cw);
    c.g_fpu_cw = k.cw;
    put_floats(kScene + CS::kPosition, {0x1.df4846p+0f, 0x1.1b07b4p-2f, 0x1.c50aacp-2f, -0x1.8bcdaep+0f});
    // Times 4 and times 3 these give about 1.47 and 1.39, well inside the bounds, so only the
    // rounding is under test.
    fractions_[0] = 0x1.784e6f4bfe3a1p-2;
    fractions_[1] = 0x1.dbea9bb50ee60p-2;
    ASSERT_TRUE(run(0));
    EXPECT_EQ(bits(starts_[1][1]), k.q2y);
    Words a;
    for (uint32_t i = 0; i < 4; ++i) a.push_back(ld32(kChar + LH::kAnchor + 4 * i));
    EXPECT_EQ(a, k.anchor);
  }
  // t1 = 1 - 2^-30, below the least distance at 53 bits although it rounds to it; at 24 bits the
  // product is the bound itself and passes.
  fractions_[0] = 0.25 - 0x1p-32;
  fractions_[1] = 0.25;
  c.g_fpu_cw = 0x037F;
  EXPECT_FALSE(run(0));
  c.g_fpu_cw = 0x007F;
  EXPECT_TRUE(run(0));
}

// SetUp describes a contact that passes every test in mode 0. The tests then spoil one condition,
// move values onto their bounds or switch on the other ending.
class ContactTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    // The character's first word points to its function table, and entry 122 lies 488 bytes into
    // it. Without this the call through slot 122 would not reach the fake.
    st32(kChar, kVtable);
    st32(kVtable + 4 * 122, kSlot122);
    st32(kChar + CA::kSceneObject, kScene);
    st32(kScene + kCharacterASceneMotionRecord, kModel);
    put_floats(kScene + CS::kPosition, {1, 2, 3, 4});
    stf32(kScene + CS::kYaw, 0.5f);
    st32(guest_data::ProgressDerivedBits, 0x10000);
    // 0x10 is the contact flag; 0x100, added in a later test, selects the held ending.
    st16(kModel + CR::kFlags, 0x10);
    put_floats(kModel + CR::kVector, {0, 0, 1, 0});   // the contact faces +z
    put_floats(kModel + CR::kPoint, {0, 2.5f, 5, 1});
    stf32(kChar + CharacterObject::kTableFloats, 1.0f);
    stf32(kChar + CA::kStickMagnitude, 1.0f);
    stf32(kChar + CharacterObject::kDelayedStickAngle, 0.25f);
    for (auto [addr, v] : {std::pair{guest_data::FloatOne, 1.0f}, {guest_data::FloatTenth, 0.1f},
                           {guest_data::Float_31509C, -0.5f}, {guest_data::FloatHalf, 0.5f},
                           {guest_data::FloatQuarterPi, 0.5f}}) {
      stf32(addr, v);
    }
    fake(guest_addr::Character_GetHeadingNegZAxis, "Heading").pops(4).does(
        [this](GuestContext&, const FakeCall& k) { put_floats(k.args[0], {0, 0, -1, 0}); });
    // Returns its argument unwrapped, so the angles in these tests have to be small enough to need
    // no wrapping.
    wrap_ = &fake(guest_addr::WrapAngle, "Wrap").does([](GuestContext& g, const FakeCall& k) { g.fpush(k.arg_f32(0)); });
    camera_ = &fake(guest_addr::CameraOwner_GetCurrentCamera, "Camera").returns(kCamera);
    // Cancels the stick angle of 0.25, so the stick points exactly along the contact's angle 0.
    stf32(kCamera + CameraModeState::kAngle, -0.25f);
    set_state_ = &fake(guest_addr::Character_SetBehaviourState, "SetState").pops(12);
    // Fourteen words make the 56 bytes popped. They are read from the guest stack starting 4 bytes
    // above ESP, past the return address.
    slot_ = &fake(kSlot122, "Slot122").pops(56).does([this](GuestContext&, const FakeCall& k) {
      for (uint32_t i = 0; i < 14; ++i) words_.push_back(ld32(k.esp + 4 + 4 * i));
    });
  }
  // Checks the 8 bytes popped and returns AL. The height of 0.5 that the tests pass puts position
  // y 2 exactly level with the contact point's 2.5.
  bool run(int32_t mode, float height) {
    clear_calls();
    words_.clear();
    EXPECT_EQ(call_this(CharacterA_CheckContactToState44, kChar, static_cast<uint32_t>(mode), height), 8);
    return c.al() != 0;
  }
  Words words_;
  FakeGuestFunction *wrap_, *camera_, *set_state_, *slot_;
};

TEST_F(ContactTest, HoldsWithTheStickTowardsTheContact) {
  EXPECT_TRUE(run(0, 0.5f));
  EXPECT_EQ(call_log(), (Log{"Heading", "Wrap", "Camera", "Wrap", "SetState"}));
  // a = atan2(0, 1) = 0: the yaw offset is the wrapped yaw.
  EXPECT_EQ(wrap_->call(0).arg_f32(0), 0.5f);
  EXPECT_EQ(ldf32(kChar + SideClearance::kYawOffset), 0.5f);
  EXPECT_EQ(wrap_->call(1).arg_f32(0), 0.0f);  // -0.25 + 0.25 - 0
  EXPECT_EQ(floats_at(kChar + GuidedDriftState::kGuide, 4), (Floats{0, 0, 1, 0}));
  EXPECT_EQ((Words(set_state_->call(0).args, set_state_->call(0).args + 3)), (Words{44, 1, 0}));
  // Mode 1 skips the stick test; mode -1 runs it and requests nothing.
  EXPECT_TRUE(run(1, 0.5f));
  EXPECT_EQ(call_log(), (Log{"Heading", "Wrap", "SetState"}));
  EXPECT_EQ(set_state_->call(0).args[2], 1u);
  EXPECT_TRUE(run(-1, 0.5f));
  EXPECT_EQ(call_log(), (Log{"Heading", "Wrap", "Camera", "Wrap"}));
}

// Each case breaks a single condition. The flag tells whether the refusal comes after the yaw
// offset is stored, which holds for the stick and aim cases only.
TEST_F(ContactTest, Refusals) {
  struct Case {
    const char* what;
    void (*set)(ContactTest&);
    bool written;  // the yaw offset already written
  } cases[] = {
      {"progress", [](ContactTest&) { st32(guest_data::ProgressDerivedBits, 0); }, false},
      {"contact", [](ContactTest&) { st16(kModel + CR::kFlags, 0x100); }, false},
      {"weight", [](ContactTest&) { stf32(kChar + CharacterObject::kTableFloats, 0.5f); }, false},
      {"level", [](ContactTest&) { stf32(kModel + CR::kVector + Vec4::kY, -0.2f); }, false},
      {"facing", [](ContactTest&) { stf32(kModel + CR::kVector + Vec4::kZ, 0.25f); }, false},
      {"height", [](ContactTest&) { stf32(kModel + CR::kPoint + Vec4::kY, 3.25f); }, false},
      {"stick", [](ContactTest&) { stf32(kChar + CA::kStickMagnitude, 0.25f); }, true},
      {"aim", [](ContactTest&) { stf32(kChar + CharacterObject::kDelayedStickAngle, 1.0f); }, true},
  };
  for (const Case& k : cases) {
    // Restores the passing situation and registers the fakes anew, so that one case's change
    // cannot make the next one fail for the wrong reason.
    SetUp();
    k.set(*this);
    // 9 stands for an untouched yaw offset; a written one reads 0.5, the scene's yaw minus the
    // contact angle 0.
    stf32(kChar + SideClearance::kYawOffset, 9.0f);
    EXPECT_FALSE(run(0, 0.5f)) << k.what;
    EXPECT_EQ(set_state_->count(), 0u) << k.what;
    EXPECT_EQ(ldf32(kChar + SideClearance::kYawOffset), k.written ? 0.5f : 9.0f) << k.what;
    // The guide vector must stay zero in every refusal, even those that have already stored the
    // yaw offset.
    EXPECT_EQ(ld32(kChar + GuidedDriftState::kGuide + Vec4::kZ), 0u) << k.what;
  }
}

// Values lying exactly on a bound are accepted, so each comparison in the routine has to stay
// strict.
TEST_F(ContactTest, BoundsPass) {
  stf32(kModel + CR::kVector + Vec4::kY, 0.1f);           // |v.y| at the bound
  put_floats(kModel + CR::kVector, {0, 0.1f, 0.5f, 0});  // d = -0.5 at the bound
  // 2 + 0.5 - 3 is -0.5, and its size equals the tolerance.
  stf32(kModel + CR::kPoint + Vec4::kY, 3.0f);            // height difference 0.5
  stf32(kChar + CA::kStickMagnitude, 0.5f);
  // -0.25 + 0.75 - 0 is 0.5, the value SetUp gives the angle bound.
  stf32(kChar + CharacterObject::kDelayedStickAngle, 0.75f);  // deviation 0.5
  EXPECT_TRUE(run(0, 0.5f));
  // The comparison with 1 is false for a NaN, so the contact is not refused.
  stf32(kChar + CharacterObject::kTableFloats, kNaN);     // a NaN passes
  EXPECT_TRUE(run(1, 0.5f));
}

// 0x110 keeps the contact flag and adds the held ending. Mode 1 would otherwise request state 44,
// so the missing request shows that slot 122 takes its place.
TEST_F(ContactTest, HeldEndingCallsSlot122) {
  st16(kModel + CR::kFlags, 0x110);
  EXPECT_TRUE(run(1, 0.5f));
  EXPECT_EQ(set_state_->count(), 0u);
  // The offset is position (1, 2, 3, 4) minus point (0, 2.5, 5, 1), which gives 1, -2 and 3 for x,
  // z and w, while y is sent as 0 and not as -0.5.
  EXPECT_EQ(words_, (Words{32, 0, 2, 0, 0, 0, 0, bits(1.0f), 0, bits(-2.0f), bits(3.0f), bits(0.5f),
                           guest_data::Data_31C744, 0}));
  // The progress bit 0x2000 turns it back to the state request.
  st32(guest_data::ProgressDerivedBits, (1u << 16) | (1u << 13));
  EXPECT_TRUE(run(1, 0.5f));
  EXPECT_EQ(slot_->count(), 0u);
  EXPECT_EQ(set_state_->count(), 1u);
}

}  // namespace ledge_contact_test
