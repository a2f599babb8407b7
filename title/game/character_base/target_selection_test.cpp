/*
 * Checks the per-frame target choice and the flagged-object search against a small world laid out
 * in guest memory. The fixture writes a character, its scene, model and target block at raw
 * offsets, and replaces the guest calls with fakes that supply the facing, last frame's object and
 * a height. Each test places objects relative to a character at the origin facing -Z, links them
 * into a list and runs the routine. It then reads the stored serial, the aim point and the point
 * captured from the SetTarget fake.
 */
#include "title/game/character_base/character_object.h"

#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_world_entities_8.h"

namespace target_selection_test {

constexpr uint32_t kChar = 0x500000;
constexpr uint32_t kOther = 0x501000;  // another character, the active one in one test
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kModel = 0x520000;
constexpr uint32_t kBlock = 0x530000;
constexpr uint32_t kNodes = 0x540000;
constexpr uint32_t kObjects = 0x550000;

// Keeps the state the fakes work with: previous_ is what the lookup answers, and point_ is the
// last point handed to SetTarget.
class TargetSelectionTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    st32(kChar + 4, kScene);
    put_floats(kScene + 200, {0.0f, 0.0f, 0.0f, 1.0f});
    // The scene's attach word points 4 bytes into the model, and the routine subtracts those 4
    // bytes again before reading the block address at model + 400.
    st32(kScene + 316, kModel + 4);
    st32(kModel + 400, kBlock);
    st32(guest_data::ActiveCharacter, kChar);
    // Object 9 is reserved as the excluded one. Its address is registered here, but it has no
    // position until a test calls at(9, ...).
    st32(guest_data::CurrentThirteenModeObject, object(9));
    stf32(guest_data::FloatZero, 0.0f);
    stf32(guest_data::FloatOne, 1.0f);
    stf32(guest_data::NormaliseMinLength_2F03A0, 0.5f);
    stf32(guest_data::FloatHundredth, 0.01f);
    stf32(guest_data::FloatFour, 4.0f);
    stf32(guest_data::FloatThreeQuarters, 0.75f);
    // These bounds apply to squared distances: 100 is a reach of 10 for the walk, and 200 is about
    // 14.1 for last frame's target.
    stf32(guest_data::Float_317F4C, 100.0f);
    stf32(guest_data::Float_31826C, 200.0f);
    stf32(guest_data::LargeDistanceSentinel, 1e30f);
    stf32(guest_data::Float_318268, 0.0f);
    // Facing is fixed along -Z, so an object at negative z is ahead and the facing value of a
    // normalised offset is simply its negated z.
    facing_ = &fake(guest_addr::Character_GetRotatedNegZAxis, "Facing").pops(4).does([](GuestContext& g, const FakeCall& k) {
      put_words(k.args[0], {0, 0, 0xBF800000u, 0});  // (0, 0, -1, 0)
      g.g_eax = k.args[0];
    });
    // The answer is read from previous_ when the call happens, so a test can change it after
    // SetUp. The requested id is ignored here and checked through the recorded arguments instead.
    find_ = &fake(guest_addr::AssetManager_FindObjectById, "Find").pops(8).does([this](GuestContext& g, const FakeCall&) {
      g.g_eax = previous_;
    });
    fake(guest_addr::GameObject_QueryValue836, "Value").returns_st0(1.5);
    // The point must be copied during the call, because it lies in a guest local that is released
    // once the call returns.
    set_ = &fake(guest_addr::ModelTrackController_SetTarget, "SetTarget").pops(4).does([this](GuestContext&, const FakeCall& k) {
      point_ = floats_at(k.args[0], 4);
    });
  }
  static void put_words(uint32_t a, std::initializer_list<uint32_t> w) {
    for (uint32_t v : w) {
      st32(a, v);
      a += 4;
    }
  }
  // Objects sit 0x1000 apart, which leaves room for the scene that at() places 0x400 into the same
  // slot.
  static uint32_t object(int i) { return kObjects + 0x1000 * static_cast<uint32_t>(i); }
  // A registered object with serial 100 + i at the given offset from the character.
  uint32_t at(int i, float x, float y, float z) {
    uint32_t o = object(i);
    st32(o + 4, o + 0x400);
    st32(o + 8, 100 + static_cast<uint32_t>(i));
    put_floats(o + 0x400 + 200, {x, y, z, 1.0f});
    return o;
  }
  // Builds 16-byte nodes with the link at +0 and the owner at +12; the last link is 0, and so is
  // the head of an empty list.
  void category(const std::vector<uint32_t>& objects) {
    st32(guest_data::AssetManagerCategory2List, objects.empty() ? 0 : kNodes);
    for (size_t i = 0; i < objects.size(); ++i) {
      uint32_t n = kNodes + 16 * static_cast<uint32_t>(i);
      st32(n, i + 1 < objects.size() ? n + 16 : 0);
      st32(n + 12, objects[i]);
    }
  }
  // This list has another node layout, link at +4 and owner at +8. It starts 0x800 further on, so
  // it can exist beside the category list without overlapping.
  void flagged(const std::vector<uint32_t>& objects) {
    st32(guest_data::FlaggedObjectList, objects.empty() ? 0 : kNodes + 0x800);
    for (size_t i = 0; i < objects.size(); ++i) {
      uint32_t n = kNodes + 0x800 + 16 * static_cast<uint32_t>(i);
      st32(n + 4, i + 1 < objects.size() ? n + 16 : 0);
      st32(n + 8, objects[i]);
    }
  }
  void step() { EXPECT_EQ(call_this(Character_FrameStepC6530, kChar), 0); }
  uint32_t previous_ = 0;
  std::vector<float> point_;
  FakeGuestFunction* facing_ = nullptr;
  FakeGuestFunction* find_ = nullptr;
  FakeGuestFunction* set_ = nullptr;
};

TEST_F(TargetSelectionTest, WithoutAModelNothingHappens) {
  st32(kScene + 316, 0);
  st8(kChar + 1504, 1);
  // The serial is seeded with 7 to show that the early return leaves it alone.
  st32(kChar + 1524, 7);
  step();
  EXPECT_TRUE(call_log().empty());
  EXPECT_EQ(ld32(kChar + 1524), 7u);
  EXPECT_EQ(ld32(kBlock + 140), 0u);
}

TEST_F(TargetSelectionTest, SelectionOffOrFixedPoint) {
  st32(kChar + 1524, 7);
  st8(kChar + 1504, 0x4);  // bit 2 alone: no target
  step();
  EXPECT_EQ(ld32(kBlock + 140), 60u);
  EXPECT_EQ(ld32(kChar + 1524), 7u);
  EXPECT_TRUE(call_log().empty());
  // Idle is zeroed and byte 163 set beforehand, so the checks below can tell that the fixed-point
  // branch clears the byte but does not write the idle value.
  st32(kBlock + 140, 0);
  st8(kBlock + 163, 1);
  st8(kChar + 1504, 0x5);
  put_floats(kChar + 1508, {1.0f, 2.0f, 3.0f, 4.0f});
  step();
  EXPECT_EQ(floats_at(kBlock + 4, 4), (std::vector<float>{1.0f, 2.0f, 3.0f, 4.0f}));
  EXPECT_EQ(ld8(kBlock + 160), 1u);
  EXPECT_EQ(ld8(kBlock + 163), 0u);
  EXPECT_EQ(ld32(kBlock + 140), 0u);
  EXPECT_TRUE(call_log().empty());
}

TEST_F(TargetSelectionTest, SearchPicksTheNearestObjectInFrontThatIsFlatEnough) {
  st8(kChar + 1504, 1);
  uint32_t far_ahead = at(1, 0.0f, 0.0f, -5.0f);
  uint32_t near_ahead = at(2, 0.0f, 0.0f, -3.0f);
  uint32_t behind = at(3, 0.0f, 0.0f, 2.0f);
  uint32_t steep = at(4, 0.0f, 0.3f, -1.0f);  // in front, but dist / |dy| below 4
  uint32_t edge = at(5, 0.0f, 0.0f, -10.0f);  // squared distance exactly the bound
  at(9, 0.0f, 0.0f, -1.0f);                   // the thirteen-mode object
  // The farther object comes first, so the nearer one has to displace it. The list also holds the
  // character itself, which is skipped as the active character.
  category({far_ahead, near_ahead, behind, steep, object(9), kChar, edge});
  st32(kChar + 4 + 0, kScene);
  step();
  EXPECT_EQ(find_->call(0).ecx, guest_data::AssetManager);
  ASSERT_EQ(set_->count(), 1u);
  EXPECT_EQ(set_->call(0).ecx, kBlock);
  // The model gets the object's height plus the faked 1.5, while the aim point checked next holds
  // the height without it.
  EXPECT_EQ(point_, (std::vector<float>{0.0f, 1.5f, -3.0f, 1.0f}));
  EXPECT_EQ(floats_at(kChar + 1508, 4), (std::vector<float>{0.0f, 0.0f, -3.0f, 1.0f}));
  EXPECT_EQ(ld32(kChar + 1524), 102u);
}

TEST_F(TargetSelectionTest, LastFramesTargetIsFavoured) {
  st8(kChar + 1504, 1);
  const struct { float prev_z; uint32_t want; } cases[] = {
      {-6.0f, 101},  // 36 x 0.75 = 27 beats 30.25
      {6.0f, 102},   // behind: not preferred, the walk chooses
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.prev_z);
    previous_ = at(1, 0.0f, 0.0f, k.prev_z);
    uint32_t other = at(2, 0.0f, 0.0f, -5.5f);
    category({other});
    st32(kChar + 1524, 101);
    step();
    // Recorded calls pile up over the cases, so the newest is found from the count.
    EXPECT_EQ(find_->call(find_->count() - 1).args[0], 101u);
    EXPECT_EQ(find_->call(find_->count() - 1).args[1], 0u);
    EXPECT_EQ(ld32(kChar + 1524), k.want);
  }
}

TEST_F(TargetSelectionTest, TheSquaredDistanceIsComparedAsTheX87HoldsIt) {
  // The previous target scores 3.5^2 x 0.75 = 9.1875, a float either way; the other object's
  // squared distance 1.17^2 + 2.7962...^2 lies just below it at 53 bits and rounds up to it or
  // above at 24 bits, so the wide precision takes the other object and the narrow one keeps the
  // previous target. Worked out in a python model of the sums (exact fractions, each step rounded
  // to 53 or 24 bits).
  st8(kChar + 1504, 1);
  struct Case {
    uint32_t cw;
    uint32_t serial;
  };
  for (const Case& k : {Case{0x037F, 102}, Case{0x007F, 101}}) {
    SCOPED_TRACE(k.cw);
    c.g_fpu_cw = k.cw;
    previous_ = at(1, 0.0f, 0.0f, -3.5f);
    category({at(2, 1.17f, 0.0f, -0x1.65e918p+1f)});
    st32(kChar + 1524, 101);
    step();
    EXPECT_EQ(ld32(kChar + 1524), k.serial);
  }
}

TEST_F(TargetSelectionTest, NoTargetClearsTheSerial) {
  st8(kChar + 1504, 1);
  st32(kChar + 1524, 101);
  // The only object lies behind the character, so its facing value is -1, and previous_ is still
  // 0, which leaves nothing to favour.
  category({at(1, 0.0f, 0.0f, 3.0f)});
  step();
  EXPECT_EQ(ld32(kBlock + 140), 60u);
  EXPECT_EQ(ld32(kChar + 1524), 0u);
  EXPECT_EQ(set_->count(), 0u);
}

TEST_F(TargetSelectionTest, TheActiveCharacterHoldsTheChosenPoint) {
  st8(kChar + 1504, 1);
  // With another character active, the chosen point must land in that character's aim point, while
  // the serial is still stored on the character that ran the step. The nines show that its own aim
  // point is untouched.
  st32(guest_data::ActiveCharacter, kOther);
  put_floats(kChar + 1508, {9.0f, 9.0f, 9.0f, 9.0f});
  category({at(2, 1.0f, 0.0f, -4.0f)});
  step();
  EXPECT_EQ(floats_at(kOther + 1508, 4), (std::vector<float>{1.0f, 0.0f, -4.0f, 1.0f}));
  EXPECT_EQ(floats_at(kChar + 1508, 4), (std::vector<float>{9.0f, 9.0f, 9.0f, 9.0f}));
  EXPECT_EQ(point_, (std::vector<float>{1.0f, 1.5f, -4.0f, 1.0f}));
  EXPECT_EQ(ld32(kChar + 1524), 102u);
}

TEST_F(TargetSelectionTest, FacedFlaggedObject) {
  EXPECT_EQ(call_this(Character_FindFacedFlaggedObject, kChar, 5.0f, 0.6f), 8);
  EXPECT_EQ(c.g_eax, 0u);
  // An empty list must return before the facing is asked for.
  EXPECT_EQ(facing_->count(), 0u);
  uint32_t a = at(1, 0.0f, 0.0f, -4.0f);
  uint32_t b = at(2, 0.0f, 0.0f, -2.0f);
  uint32_t side = at(3, 1.9f, 0.0f, -1.9f);  // nearer still? 7.22 > 4: no
  uint32_t out = at(4, 0.0f, 0.0f, -5.0f);   // exactly the radius
  uint32_t self_spot = at(5, 0.0f, 0.0f, 0.0f);
  uint32_t behind = at(6, 0.0f, 0.0f, 1.0f);
  // The zero owner in the middle checks that an empty node is skipped and does not end the walk.
  // The object on the character's own spot is the nearest of all, but its zero direction gives a
  // facing value of 0, below 0.6.
  flagged({a, 0, b, side, out, self_spot, behind});
  EXPECT_EQ(call_this(Character_FindFacedFlaggedObject, kChar, 5.0f, 0.6f), 8);
  EXPECT_EQ(c.g_eax, b);
  EXPECT_EQ(facing_->count(), 1u);
  // Facing at least 0.8: the diagonal object no longer counts, and at its own spot nothing does.
  flagged({side, self_spot});
  // The diagonal object has a facing value of 1.9 / 2.69, about 0.71. That fails 0.8 here and
  // passes 0.6 in the last call.
  EXPECT_EQ(call_this(Character_FindFacedFlaggedObject, kChar, 5.0f, 0.8f), 8);
  EXPECT_EQ(c.g_eax, 0u);
  flagged({side});
  EXPECT_EQ(call_this(Character_FindFacedFlaggedObject, kChar, 5.0f, 0.6f), 8);
  EXPECT_EQ(c.g_eax, side);
}

}  // namespace target_selection_test
