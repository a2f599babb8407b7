/*
 * Checks the functions that switch the companion between modes: which mode each one enters, under
 * what conditions, and whether its data is stored before or after the enter work. SetMode is
 * replaced by a fake that logs the mode found in memory, so no real mode code runs. Tests that
 * depend on what happens during the enter work give that fake a different body. Object + 1188
 * holds the mode, + 1208 the step and + 1224 the pending event word.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/world_object_modes/view_offset_test_support.h"
#include "title/game/world_object_modes/thirteen_mode_object.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_world_object_modes.h"

namespace entry_points_test {

constexpr uint32_t kObj = 0x500000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kModel = 0x520000;
constexpr uint32_t kChar = 0x530000;
constexpr uint32_t kOwner = 0x540000;
constexpr uint32_t kCamera = 0x550000;
constexpr uint32_t kPartner = 0x560000;
constexpr uint32_t kVecA = 0x570000;
constexpr uint32_t kVecB = 0x570100;

// Shared set-up for the mode tests: entered_ lists the modes in the order in which they were
// entered. A test that gives enter_ another body with does() has to use enter_->count() instead,
// as the list is then no longer filled.
class EntryPointsTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    st32(kObj + 4, kScene);
    // The enter call records the mode it was made for.
    enter_ = &fake(guest_addr::ThirteenModeObject_SetMode, "enter").pops(4).does(
        [this](GuestContext&, const FakeCall& k) {
          // The mode is read from memory at the moment of the call, because SetMode does not get
          // it as an argument. This also shows that the new mode is stored before the call.
          entered_.push_back(static_cast<int32_t>(ld32(kObj + 1188)));
          EXPECT_EQ(k.args[0], 1u);
        });
  }
  // The step defaults to 0, so a test that needs a certain step has to name it. The enter fake
  // does not touch the step.
  void set_mode(int32_t mode, int32_t step = 0) {
    st32(kObj + 1188, static_cast<uint32_t>(mode));
    st32(kObj + 1208, static_cast<uint32_t>(step));
  }
  FakeGuestFunction* enter_;
  std::vector<int32_t> entered_;
};

TEST_F(EntryPointsTest, PendingEventTable) {
  // Each row gives the word, mode and step before the call, then the word left behind and the
  // modes entered. Bit 0x08000000 marks an event as pending; rows without it must come through
  // unchanged, even with a valid code.
  struct Case { uint32_t word; int32_t mode, step; uint32_t after; std::vector<int32_t> entered; };
  const Case cases[] = {
      {0x08000001, 8, 0, 0x00000000, {}},
      {0x08000001, 3, 0, 0x00000000, {8}},
      {0x08000008, 8, 2, 0x00000000, {}},
      {0x08000008, 8, 1, 0x00000000, {4}},
      {0x08000008, 3, 1, 0x00000000, {}},
      {0x08000002, 3, 0, 0x00000002, {}},
      {0x00000001, 3, 0, 0x00000001, {}},
      {0x00000008, 8, 1, 0x00000008, {}},
      {0x08000009, 3, 0, 0x00000009, {}},  // code 9 is neither 1 nor 8
  };
  for (const Case& k : cases) {
    // One object serves all rows, so the log, mode, step and word are set anew for each of them.
    entered_.clear();
    set_mode(k.mode, k.step);
    st32(kObj + 1224, k.word);
    EXPECT_EQ(call_this(ThirteenModeObject_HandlePendingEvent, kObj), 0);
    EXPECT_EQ(ld32(kObj + 1224), k.after) << std::hex << k.word;
    EXPECT_EQ(entered_, k.entered) << std::hex << k.word;
  }
}

TEST_F(EntryPointsTest, PendingBitsAreClearedFromTheWordAsTheHandlerLeftIt) {
  // Mode 3 makes the approach event enter mode 8, which is what gives the fake a chance to change
  // the word in the middle of the handler. Writing back a word computed before that call would
  // lose bit 0x10.
  set_mode(3);
  st32(kObj + 1224, 0x08000001);
  // The mode-8 enter work posts bit 0x10 meanwhile: it stays.
  enter_->does([](GuestContext&, const FakeCall&) { st32(kObj + 1224, ld32(kObj + 1224) | 0x10); });
  call_this(ThirteenModeObject_HandlePendingEvent, kObj);
  EXPECT_EQ(ld32(kObj + 1224), 0x10u);
}

TEST_F(EntryPointsTest, Mode9VectorsAreStoredAfterTheEnterWork) {
  put_floats(kVecA, {1.0f, 2.0f, 3.0f, 4.0f});
  put_floats(kVecB, {5.0f, 6.0f, 7.0f, 8.0f});
  put_floats(kObj + 3128, {9.0f, 9.0f, 9.0f, 9.0f});
  set_mode(3);
  std::vector<float> seen;
  // Captures the target point as the enter work sees it. The old nines must still be there, while
  // the new vector appears once the function has returned.
  enter_->does([&](GuestContext&, const FakeCall&) { seen = floats_at(kObj + 3128, 4); });
  c.g_eax = 0;
  // The returned 8 is the number of argument bytes the function pops, the value it gives to c.ret
  // for its two pointers.
  EXPECT_EQ(call_this(ThirteenModeObject_EnterMode9WithVectors, kObj, kVecA, kVecB), 8);
  EXPECT_EQ(c.al(), 1u);
  EXPECT_EQ(enter_->count(), 1u);
  EXPECT_EQ(ld32(kObj + 1188), 9u);
  EXPECT_EQ(seen, (std::vector<float>{9.0f, 9.0f, 9.0f, 9.0f}));
  EXPECT_EQ(floats_at(kObj + 3128, 4), (std::vector<float>{1.0f, 2.0f, 3.0f, 4.0f}));
  EXPECT_EQ(floats_at(kObj + 3144, 4), (std::vector<float>{5.0f, 6.0f, 7.0f, 8.0f}));
  // Already in mode 9: only the vectors change.
  put_floats(kVecA, {0.5f, 0.5f, 0.5f, 0.5f});
  // The mode is still 9 from the call before, as the fake leaves it alone, so the count of enter
  // calls must stay at 1.
  call_this(ThirteenModeObject_EnterMode9WithVectors, kObj, kVecA, kVecB);
  EXPECT_EQ(enter_->count(), 1u);
  EXPECT_EQ(floats_at(kObj + 3128, 4), (std::vector<float>{0.5f, 0.5f, 0.5f, 0.5f}));
}

TEST_F(EntryPointsTest, LeaveMode9) {
  // Mode 9 leads to mode 4. The other two values, mode 4 itself among them, must cause no enter
  // call.
  for (int32_t mode : {9, 3, 4}) {
    entered_.clear();
    set_mode(mode);
    EXPECT_EQ(call_this(ThirteenModeObject_LeaveMode9, kObj), 0);
    EXPECT_EQ(entered_, mode == 9 ? std::vector<int32_t>{4} : std::vector<int32_t>{});
  }
}

TEST_F(EntryPointsTest, Mode10ReportsStepOneAfterTheEnterWork) {
  set_mode(3);
  std::vector<uint32_t> ids;
  enter_->does([&](GuestContext&, const FakeCall&) {
    // Records the list id from inside the enter call, then plays the part of enter work that
    // reaches step 1 at once, which makes the function report true.
    ids.push_back(ld32(kObj + 3060));
    st32(kObj + 1208, 1);  // the enter work reached its first point
  });
  EXPECT_EQ(call_this(ThirteenModeObject_EnterMode10WithValue, kObj, 0x1E000005u), 4);
  EXPECT_EQ(c.al(), 1u);
  EXPECT_EQ(ids, (std::vector<uint32_t>{0x1E000005u}));  // stored before the enter call
  // In mode 10 already at step 2: no enter, false.
  st32(kObj + 1208, 2);
  EXPECT_EQ(call_this(ThirteenModeObject_EnterMode10WithValue, kObj, 7u), 4);
  EXPECT_EQ(c.al(), 0u);
  EXPECT_EQ(ld32(kObj + 3060), 7u);
  EXPECT_EQ(enter_->count(), 1u);
  // The enter work moved on to another mode: false.
  set_mode(3);
  // Step 1 is reached, but in mode 4. The answer has to be false, so testing the step without the
  // mode would not do.
  enter_->does([](GuestContext&, const FakeCall&) { st32(kObj + 1188, 4); st32(kObj + 1208, 1); });
  call_this(ThirteenModeObject_EnterMode10WithValue, kObj, 7u);
  EXPECT_EQ(c.al(), 0u);
}

// Feeds fixed random numbers and follows the choice they lead to. The rows sit on the borders: 29
// is the last value for mode 0, 30 asks for a second draw, 59 is the last value for mode 1 and 60
// the first for mode 2.
TEST_F(EntryPointsTest, ReactRandomlyDraws) {
  st32(guest_data::ActiveCharacter, kChar);
  struct Case { std::vector<uint32_t> draws; int32_t mode; std::vector<int32_t> entered; };
  const Case cases[] = {
      {{29}, 0, {0}},
      {{129}, 0, {0}},             // taken modulo 100
      {{30, 59}, 1, {1}},
      {{30, 60}, 2, {2}},
      {{99, 0xFFFFFFFF}, 2, {2}},  // 4294967295 % 100 = 95, unsigned
  };
  for (const Case& k : cases) {
    entered_.clear();
    set_mode(3);
    size_t n = 0;
    auto draws = k.draws;
    // The fake hands out the row's draws in order and n counts them. The count check below then
    // proves that a first draw under 30 is not followed by a second one.
    auto& rnd = fake(guest_addr::Random_Int, "rand").does([draws, &n](GuestContext& g, const FakeCall&) {
      g.g_eax = draws[n++];
    });
    EXPECT_EQ(call_this(ThirteenModeObject_ReactRandomly, kObj), 0);
    EXPECT_EQ(rnd.count(), k.draws.size());
    EXPECT_EQ(rnd.call(0).ecx, guest_data::GameRandomSeed);
    EXPECT_EQ(entered_, k.entered);
    EXPECT_EQ(ld32(kObj + 1188), static_cast<uint32_t>(k.mode));
  }
}

TEST_F(EntryPointsTest, ReactRandomlyOnlyFromMode3WithAFreeCharacter) {
  // A draw of 0 would lead to mode 0 if a guard let it through. The three calls fail one guard
  // each: the wrong mode, the blocking bit in the character's flags, and no active character.
  auto& rnd = fake(guest_addr::Random_Int, "rand").returns(0);
  set_mode(4);
  st32(guest_data::ActiveCharacter, kChar);
  call_this(ThirteenModeObject_ReactRandomly, kObj);
  set_mode(3);
  st32(kChar + 1356, 0x10);
  call_this(ThirteenModeObject_ReactRandomly, kObj);
  st32(kChar + 1356, 0);
  st32(guest_data::ActiveCharacter, 0);
  call_this(ThirteenModeObject_ReactRandomly, kObj);
  EXPECT_EQ(rnd.count(), 0u);
  EXPECT_TRUE(entered_.empty());
}

// Adds the camera, partner, scene and model that the mode 11 entry reads. The scene position
// starts as four nines and the model flags as 0x03, so it is easy to tell whether the companion
// was moved and its model hidden.
class EnterMode11Test : public EntryPointsTest {
 protected:
  void SetUp() override {
    EntryPointsTest::SetUp();
    stf32(guest_data::FloatZero, 0.0f);
    stf32(guest_data::FloatOne, 1.0f);
    stf32(guest_data::NormaliseMinLength_2F03A0, 1e-6f);
    st32(guest_data::CameraOwnerPtr, kOwner);
    // The camera is reached in two steps, from the global owner pointer to the owner and from its
    // field at + 1208 to the camera. The function checks both for null.
    st32(kOwner + 1208, kCamera);
    st32(kPartner + 8, 0x00ABCDEF);
    // The scene stores an address four bytes past kModel, while the flags byte that the function
    // changes is at kModel + 16.
    st32(kScene + 316, kModel + 4);
    st8(kModel + 16, 0x03);
    put_floats(kScene + 200, {9.0f, 9.0f, 9.0f, 9.0f});
    st8(kScene + 126, 1);
  }
};

TEST_F(EnterMode11Test, NoPartnerIsRefused) {
  set_mode(3);
  // All bits of EAX are set beforehand, so a zero AL shows that the refusal is written and not
  // left over.
  c.g_eax = 0xFFFFFFFF;
  EXPECT_EQ(call_this(ThirteenModeObject_EnterMode11FromRecord, kObj, 0u), 4);
  EXPECT_EQ(c.al(), 0u);
  EXPECT_TRUE(entered_.empty());
}

// From mode 3 the companion is not parked, so its position keeps the nines and only the partner's
// serial and the mode change. The second call starts in mode 11 and adds no further enter.
TEST_F(EnterMode11Test, RecordsThePartnerAndEnters) {
  set_mode(3);
  EXPECT_EQ(call_this(ThirteenModeObject_EnterMode11FromRecord, kObj, kPartner), 4);
  EXPECT_EQ(c.al(), 1u);
  EXPECT_EQ(ld32(kObj + 1236), 0x00ABCDEFu);
  EXPECT_EQ(entered_, std::vector<int32_t>{11});
  EXPECT_EQ(floats_at(kScene + 200, 4), (std::vector<float>{9.0f, 9.0f, 9.0f, 9.0f}));
  set_mode(11);
  call_this(ThirteenModeObject_EnterMode11FromRecord, kObj, kPartner);
  EXPECT_EQ(entered_.size(), 1u);
}

TEST_F(EnterMode11Test, AParkedCompanionComesInFrontOfTheCamera) {
  set_mode(7, 10);
  put_floats(kCamera + 644, {10.0f, 0.0f, 0.0f, 1.0f});
  // B's fourth component is 2, yet the result keeps A's 1: the direction takes K0 as its fourth
  // component, not the difference 1 - 2.
  put_floats(kCamera + 660, {7.0f, 0.0f, 4.0f, 2.0f});
  EXPECT_EQ(call_this(ThirteenModeObject_EnterMode11FromRecord, kObj, kPartner), 4);
  // d = (3, 0, -4, 0) / 5 = (0.6, 0, -0.8, 0); position = A + 2 d.
  auto p = floats_at(kScene + 200, 4);
  EXPECT_FLOAT_EQ(p[0], 11.2f);
  EXPECT_FLOAT_EQ(p[1], 0.0f);
  EXPECT_FLOAT_EQ(p[2], -1.6f);
  EXPECT_EQ(p[3], 1.0f);
  EXPECT_EQ(ld8(kScene + 126), 0u);
  EXPECT_EQ(ld8(kModel + 16), 0x02u);
  EXPECT_EQ(entered_, std::vector<int32_t>{11});
}

// A + 2 d with d = A - B normalised on the x87 stack (d, its squared length, length and
// reciprocal kept).
TEST_F(EnterMode11Test, TheParkedCompanionsPointKeepsTheNormalisation) {
  view_offset_testing::put_camera(kCamera);
  // Each entry pairs a control word with the exact bits expected under it. The mode is parked
  // again every time, since the call before left it at 11.
  for (const auto& [cw, want] : view_offset_testing::offset_points()) {
    SCOPED_TRACE(cw);
    c.g_fpu_cw = cw;
    set_mode(7, 10);
    call_this(ThirteenModeObject_EnterMode11FromRecord, kObj, kPartner);
    EXPECT_EQ(floats_at(kScene + 200, 4), want);
  }
}

TEST_F(EnterMode11Test, AZeroCameraDifferenceStaysUnscaled) {
  set_mode(7, 10);
  // The squared length is 0, below the raised K0 of 0.5, so normalising is skipped and d stays (0,
  // 0, 0, 0.5). Doubling it adds 1 to A's fourth component, and 4 becomes 5.
  stf32(guest_data::FloatZero, 0.5f);  // K0 goes into the fourth component, and q < K0
  put_floats(kCamera + 644, {1.0f, 2.0f, 3.0f, 4.0f});
  put_floats(kCamera + 660, {1.0f, 2.0f, 3.0f, 9.0f});
  call_this(ThirteenModeObject_EnterMode11FromRecord, kObj, kPartner);
  EXPECT_EQ(floats_at(kScene + 200, 4), (std::vector<float>{1.0f, 2.0f, 3.0f, 5.0f}));
}

TEST_F(EnterMode11Test, OnlyStep10OfMode7WithACamera) {
  put_floats(kCamera + 644, {10.0f, 0.0f, 0.0f, 1.0f});
  // Step 9 is one short of the parked step, so the companion enters mode 11 from where it is.
  set_mode(7, 9);
  call_this(ThirteenModeObject_EnterMode11FromRecord, kObj, kPartner);
  EXPECT_EQ(ldf32(kScene + 200), 9.0f);
  // The first call left mode 11 behind, so the parked state is restored before the case with no
  // current camera.
  set_mode(7, 10);
  st32(kOwner + 1208, 0);
  call_this(ThirteenModeObject_EnterMode11FromRecord, kObj, kPartner);
  EXPECT_EQ(ldf32(kScene + 200), 9.0f);
  st32(guest_data::CameraOwnerPtr, 0);
  call_this(ThirteenModeObject_EnterMode11FromRecord, kObj, kPartner);
  EXPECT_EQ(ldf32(kScene + 200), 9.0f);
  EXPECT_EQ(ld8(kModel + 16), 0x03u);
}

}  // namespace entry_points_test
