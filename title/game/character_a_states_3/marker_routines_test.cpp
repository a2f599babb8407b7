/*
 * Runs two guest routines against faked callees: one returns the difference between a vector
 * turned by two rotations, the other swaps an old marker object for a new one near the active
 * character. The fixtures set up guest memory and fakes, call the routine through call_std, and
 * leave results in guest memory and in the fakes' call records. The tests then check both, so the
 * order and arguments of calls are held as firmly as the numbers. Fake behaviour that a test
 * varies lives in fixture fields, which must be set before the call.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/common/layouts.h"
#include "title/game/character_base/character_object.h"
#include "title/game/object_core/registered_object.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_a_states_3.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_objects_1.h"

namespace marker_routines_test {

using Log = std::vector<std::string>;
using Floats = std::vector<float>;

constexpr uint32_t kResult = 0x500000;
constexpr uint32_t kRotB = 0x500100;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kOld = 0x520000;
constexpr uint32_t kNew = 0x530000;
constexpr uint32_t kChar = 0x540000;

class RotatedDeltaTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    // A stand-in rotation: each component of v scaled by the rotation's, w = 0.
    rotate_ = &fake(guest_addr::RotateVector, "Rotate").does([this](GuestContext&, const FakeCall& k) {
      // Skipping the return address at esp, offset 36 is the tenth argument word: the output
      // pointer, four floats of v and four of the rotation come before it.
      EXPECT_EQ(ld32(k.esp + 4 + 36), 4u);
      for (uint32_t i = 0; i < 3; ++i) stf32(k.args[0] + 4 * i, k.arg_f32(1 + i) * k.arg_f32(5 + i));
      stf32(k.args[0] + 12, 0.0f);
    });
  }
  void run(Floats rot_a, Floats rot_b, Floats v) {
    for (size_t i = 0; i < rot_b.size(); ++i) stf32(kRotB + 4 * i, rot_b[i]);
    // The nines make a component that the routine fails to write show up in the comparison.
    put_floats(kResult, {9, 9, 9, 9});
    // The first rotation travels by value as four floats, while the second is passed as an
    // address, which is why only rot_b is written to guest memory.
    EXPECT_EQ(call_std(CharacterA_RotatedOffsetDelta, kResult, rot_a[0], rot_a[1], rot_a[2], rot_a[3], kRotB, v[0],
                         v[1], v[2], v[3]),
              0);
    EXPECT_EQ(c.g_eax, kResult);
  }
  FakeGuestFunction* rotate_;
};

TEST_F(RotatedDeltaTest, SecondRotationMinusFirst) {
  run({1, 2, 3, 4}, {5, 0.5f, -1, 7}, {2, 4, 8, 1});
  // a = (2, 8, 24, 0), b = (10, 2, -8, 0)
  EXPECT_EQ(floats_at(kResult, 4), (Floats{8, -6, -32, 0}));
  ASSERT_EQ(rotate_->count(), 2u);
  EXPECT_EQ(rotate_->call(0).arg_f32(5), 1.0f);  // rotationA first
  EXPECT_EQ(rotate_->call(1).arg_f32(5), 5.0f);  // then the four floats rotationB points at
  EXPECT_EQ(rotate_->call(0).arg_f32(4), 1.0f);  // v's w goes along
  EXPECT_EQ(rotate_->call(0).ret, guest_addr::CharacterA_RotatedOffsetDelta + 1);
  EXPECT_EQ(rotate_->call(1).ret, guest_addr::CharacterA_RotatedOffsetDelta + 2);
  // Both rotated vectors have to exist at once for the subtraction, so the second call must not
  // reuse the first one's buffer.
  EXPECT_NE(rotate_->call(0).args[0], rotate_->call(1).args[0]);
}

TEST_F(RotatedDeltaTest, SameRotationGivesZero) {
  run({0.3f, 1.7f, -2, 0}, {0.3f, 1.7f, -2, 0}, {1.1f, 2.2f, 3.3f, 0});
  EXPECT_EQ(floats_at(kResult, 4), (Floats{0, 0, 0, 0}));
}

class SpawnMarkerTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    st32(guest_data::ActiveCharacterSceneObject, kScene);
    put_floats(kScene + CharacterScene::kPosition, {10, 20, 30, 1});
    st32(kNew + RegisteredObject::kSerialId, 0x9001);
    find_ = &fake(guest_addr::AssetManager_FindObjectById, "Find").pops(8).does(
        [this](GuestContext& g, const FakeCall&) { g.g_eax = old_; });
    destroy_ = &fake(guest_addr::RegisteredObject_RequestDestroy, "Destroy");
    create_ = &fake(guest_addr::CreateTypedObject, "Create").does([this](GuestContext& g, const FakeCall& k) {
      // assign starts the list afresh on each creation; with the four words read from the stack it
      // holds twelve, the full argument list of the latest call.
      words_.assign(k.args, k.args + 8);
      words_.push_back(ld32(k.esp + 4 + 32));
      words_.push_back(ld32(k.esp + 4 + 36));
      words_.push_back(ld32(k.esp + 4 + 40));
      words_.push_back(ld32(k.esp + 4 + 44));
      g.g_eax = created_;
    });
    // Four different values reveal which of the four pointers passed by spawn is read and which is
    // written.
    put_words(kChar + 1792, {0x11, 0x22, 0x33, 0x44});
  }
  void spawn(float dy) {
    EXPECT_EQ(call_std(CharacterA_SpawnMarkerAtActiveCharacter, 0.0f, dy, 0.0f, 0.0f, kChar + 1792, kChar + 1796,
                         kChar + 1800, kChar + 1804),
              0);
  }
  uint32_t old_ = kOld;
  uint32_t created_ = kNew;
  std::vector<uint32_t> words_;
  FakeGuestFunction *find_, *destroy_, *create_;
};

TEST_F(SpawnMarkerTest, ReplacesTheOldMarker) {
  spawn(2.5f);
  EXPECT_EQ(call_log(), (Log{"Find", "Destroy", "Create"}));
  EXPECT_EQ(find_->call(0).ecx, guest_data::AssetManager);
  EXPECT_EQ(find_->call(0).args[0], 0x22u);
  EXPECT_EQ(find_->call(0).args[1], 0u);
  EXPECT_EQ(destroy_->call(0).ecx, kOld);
  ASSERT_EQ(words_.size(), 12u);
  EXPECT_EQ(words_[0], 0x01000040u);
  EXPECT_EQ(words_[1], 0x0400007Du);
  EXPECT_EQ(words_[2], bits(10.0f));
  // The offset is added to the scene position: 20 + 2.5 = 22.5.
  EXPECT_EQ(words_[3], bits(22.5f));
  EXPECT_EQ(words_[4], bits(30.0f));
  EXPECT_EQ(words_[5], bits(1.0f));
  for (int i = 6; i < 11; ++i) EXPECT_EQ(words_[i], 0u);
  EXPECT_EQ(words_[11], bits(1.0f));
  // The new object's serial ID is written through the first pointer, whereas the lookup used the
  // word behind the second.
  EXPECT_EQ(ld32(kChar + 1792), 0x9001u);
  EXPECT_EQ(ld32(kChar + 1796), 0x22u);  // the old ID stays
  // A second call destroys the +1796 object again, not the marker just made.
  spawn(0.0f);
  EXPECT_EQ(find_->call(1).args[0], 0x22u);
}

TEST_F(SpawnMarkerTest, NoOldObjectAndFailedCreation) {
  old_ = 0;
  created_ = 0;
  spawn(1.0f);
  EXPECT_EQ(call_log(), (Log{"Find", "Create"}));
  // With no object created there is no serial ID to store, so the word keeps its earlier value.
  EXPECT_EQ(ld32(kChar + 1792), 0x11u);
}

}  // namespace marker_routines_test
