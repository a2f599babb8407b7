/*
 * Checks the action 3 routines with faked callees: taking a press, copying a vector into a camera,
 * and searching for a keyed object below the character. The fixture puts the character at (10, 5,
 * 20) with three objects one unit beneath it, and the fake lookup hands them out as a chain,
 * taking the previous object and answering the next, or 0 at the end. Tests vary the press, the
 * condition, the model flag, the chain's length and the positions. AL, the stored serial and the
 * call order then show where the search stopped.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/common/layouts.h"
#include "title/game/character_a/character_a.h"
#include "title/game/character_a_states_2/character_a_states_2.h"
#include "title/game/character_base/character_object.h"
#include "title/game/object_core/registered_object.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_a_states_2.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_object_core.h"

namespace action3_routines_test {

using Log = std::vector<std::string>;

constexpr uint32_t kChar = 0x500000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kModel = 0x518000;
constexpr uint32_t kObjects[] = {0x520000, 0x522000, 0x524000};
constexpr uint32_t kObjScenes[] = {0x530000, 0x532000, 0x534000};
constexpr uint32_t kCamera = 0x540000;

class Action3Test : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    // The search compares the height difference with this guest constant, so an object must be
    // strictly lower than the character.
    stf32(guest_data::FloatZero, 0.0f);
    st32(kChar + CharacterA::kSceneObject, kScene);
    st32(kScene + CharacterScene::kModel, kModel);
    // Just the bit the search tests is set, so by default the model flag lets an object through.
    st16(kModel + CharacterA::kModelFlags10, 0x800);
    put_floats(kScene + CharacterScene::kPosition, {10.0f, 5.0f, 20.0f, 1.0f});
    for (int i = 0; i < 3; ++i) {
      st32(kObjects[i] + CharacterA::kSceneObject, kObjScenes[i]);
      st32(kObjects[i] + RegisteredObject::kSerialId, 100 + i);
      put_floats(kObjScenes[i] + CharacterScene::kPosition, {10.0f, 4.0f, 20.0f, 1.0f});
    }
    // A serial that no object has: if 0x77 is still there after a search, nothing was stored.
    st32(kChar + CharacterAStates2::kKeyedObjectSerial, 0x77);
    // The fake reads press_ when it is called, so a test can change the answer after SetUp.
    pressed_ = &fake(guest_addr::Character_WasActionPressed, "Pressed").pops(4).does(
        [this](GuestContext& g, const FakeCall&) { g.g_eax = press_; });
    consume_ = &fake(guest_addr::Character_ConsumeAction, "Consume").pops(4);
    cond_ = &fake(guest_addr::Character_TestMotionCondition, "Cond").pops(4).does(
        [this](GuestContext& g, const FakeCall&) { g.g_eax = cond_answer_; });
    find_ = &fake(guest_addr::AssetManager_FindObjectByKeys, "Find").pops(16).does(
        [this](GuestContext& g, const FakeCall& k) {
          uint32_t next = 0;
          // A previous object of 0 starts the chain; with count_ at 0 the first answer is already
          // the end.
          if (k.args[2] == 0) next = count_ > 0 ? kObjects[0] : 0;
          // With count_ = 3, object 0 leads to 1 and 1 to 2; object 2 matches nothing and gives 0.
          // With count_ = 1 the loop does not run.
          for (int i = 0; i + 1 < count_; ++i) {
            if (k.args[2] == kObjects[i]) next = kObjects[i + 1];
          }
          g.g_eax = next;
        });
  }
  uint8_t find(float radius = 3.0f) {
    // EAX starts with all bits set, so the AL read afterwards cannot be a leftover zero from
    // before the call.
    c.g_eax = 0xFFFFFFFFu;
    EXPECT_EQ(call_this(CharacterA_FindKeyedObjectOnAction3, kChar, 0u, radius), 8);
    return c.al();
  }
  uint32_t press_ = 1, cond_answer_ = 1;
  int count_ = 3;
  FakeGuestFunction *pressed_, *consume_, *cond_, *find_;
};

TEST_F(Action3Test, TakePressConsumesANewPress) {
  EXPECT_EQ(call_this(CharacterA_TakeAction3Press, kChar, 9u), 4);
  EXPECT_EQ(c.al(), 1u);
  EXPECT_EQ(call_log(), (Log{"Pressed", "Consume"}));
  EXPECT_EQ(pressed_->call(0).args[0], 3u);
  EXPECT_EQ(consume_->call(0).args[0], 3u);
  EXPECT_EQ(consume_->call(0).ecx, kChar);
  clear_calls();
  press_ = 0;
  c.g_eax = 0xFFFFFFFFu;
  EXPECT_EQ(call_this(CharacterA_TakeAction3Press, kChar, 9u), 4);
  EXPECT_EQ(c.al(), 0u);
  EXPECT_EQ(call_log(), (Log{"Pressed"}));
}

TEST_F(Action3Test, SetVectorCopiesTheFourWords) {
  EXPECT_EQ(call_this(Camera_SetVector724, kCamera, 1.5f, -2.0f, 0x7FC00001u, 4.0f, 5u), 20);
  EXPECT_EQ(ldf32(kCamera + CameraVector724::kVector), 1.5f);
  EXPECT_EQ(ldf32(kCamera + CameraVector724::kVector + Vec4::kY), -2.0f);
  EXPECT_EQ(ld32(kCamera + CameraVector724::kVector + Vec4::kZ), 0x7FC00001u);  // a plain copy keeps the NaN's bits
  EXPECT_EQ(ldf32(kCamera + CameraVector724::kVector + Vec4::kW), 4.0f);
  // The fifth argument is 5, yet the word after the vector is still 0: the copy ends after 16
  // bytes.
  EXPECT_EQ(ld32(kCamera + CameraVector724::kVector + Vec4::kSize), 0u);
}

TEST_F(Action3Test, NoPressSearchesNothing) {
  press_ = 0;
  EXPECT_EQ(find(), 0u);
  EXPECT_EQ(call_log(), (Log{"Pressed"}));
  EXPECT_EQ(ld32(kChar + CharacterAStates2::kKeyedObjectSerial), 0x77u);
}

// All three objects are in reach, with a height difference of 5 - 4 = 1 and 1 < 3 x 3. The lookup
// order decides, and the single Find in the log shows that the search stops at its first hit.
TEST_F(Action3Test, FirstObjectBelowWithinReachWins) {
  EXPECT_EQ(find(), 1u);
  EXPECT_EQ(ld32(kChar + CharacterAStates2::kKeyedObjectSerial), 100u);
  EXPECT_EQ(call_log(), (Log{"Pressed", "Find", "Cond"}));
  const FakeCall& f = find_->call(0);
  EXPECT_EQ(f.ecx, guest_data::AssetManager);
  EXPECT_EQ((std::vector<uint32_t>(f.args, f.args + 4)),
            (std::vector<uint32_t>{0x4100004Au, 0x42000001u, 0u, 0u}));
  EXPECT_EQ(cond_->call(0).args[0], 0u);
  // Unlike the routine that takes the press, the search leaves it unconsumed.
  EXPECT_TRUE(consume_->calls().empty());
}

TEST_F(Action3Test, SkipsLevelAndFarObjects) {
  // Object 0 level with the character, object 1 at exactly the radius, object 2 just inside.
  put_floats(kObjScenes[0] + CharacterScene::kPosition, {10.0f, 5.0f, 20.0f, 1.0f});
  put_floats(kObjScenes[1] + CharacterScene::kPosition, {10.0f, 2.0f, 20.0f, 1.0f});   // d = (0, 3, 0)
  put_floats(kObjScenes[2] + CharacterScene::kPosition, {12.0f, 4.0f, 22.0f, 1.0f});   // 1 + 4 + 4 = 9
  EXPECT_EQ(find(), 0u);
  // Object 0 has a height difference of 0 and is dropped before the condition is asked, so no Cond
  // follows the first Find. Objects 1 and 2 both reach the distance test with a sum of 9, which is
  // not below 9. The last Find answers 0 and ends the loop.
  EXPECT_EQ(call_log(), (Log{"Pressed", "Find", "Find", "Cond", "Find", "Cond", "Find"}));
  EXPECT_EQ(find_->call(1).args[2], kObjects[0]);
  // The chain goes on from the object just rejected, so the fourth lookup passes object 2.
  EXPECT_EQ(find_->call(3).args[2], kObjects[2]);
  EXPECT_EQ(ld32(kChar + CharacterAStates2::kKeyedObjectSerial), 0x77u);
  // Object 2 moved in: 1 + 1 + 4 < 9.
  put_floats(kObjScenes[2] + CharacterScene::kPosition, {11.0f, 4.0f, 22.0f, 1.0f});  // 1 + 1 + 4
  EXPECT_EQ(find(), 1u);
  EXPECT_EQ(ld32(kChar + CharacterAStates2::kKeyedObjectSerial), 102u);
}

TEST_F(Action3Test, TheReachTestRoundsEachProductAndSum) {
  // radius x radius > (dy dy + dz dz) + dx dx with every product and sum rounded to a float: for
  // this object the rounded sum lies below the rounded radius squared while the 53-bit values do
  // not, so the object is taken at both control words. Worked out in python (fractions).
  count_ = 1;
  put_floats(kObjScenes[0] + CharacterScene::kPosition, {0x1.2f813cp+3f, 0x1.ce2e3ap+1f, 0x1.4b288cp+4f, 1.0f});
  // Bits 8 and 9 of the x87 control word select the precision: 0x007F means 24 bits, 0x037F a
  // wider format.
  for (uint32_t cw : {0x037Fu, 0x007Fu}) {
    SCOPED_TRACE(cw);
    c.g_fpu_cw = cw;
    // The first round stores 100, so the serial is reset to make the second round prove its own
    // write.
    st32(kChar + CharacterAStates2::kKeyedObjectSerial, 0x77);
    EXPECT_EQ(find(0x1.a33efep+0f), 1u);
    EXPECT_EQ(ld32(kChar + CharacterAStates2::kKeyedObjectSerial), 100u);
  }
}

TEST_F(Action3Test, ConditionAndModelFlagGateEachObject) {
  cond_answer_ = 0;
  EXPECT_EQ(find(), 0u);
  // A refused object does not end the search: the condition is asked once for each of the three.
  EXPECT_EQ(cond_->count(), 3u);
  cond_answer_ = 1;
  // 0x07FF has all the lower bits set but not 0x800, so no other bit can stand in for the flag.
  st16(kModel + CharacterA::kModelFlags10, 0x07FF);
  clear_calls();
  EXPECT_EQ(find(), 0u);
  EXPECT_EQ(cond_->count(), 3u);
  // The condition may set the flag: it is read after each call.
  clear_calls();
  cond_->does([this](GuestContext& g, const FakeCall&) {
    g.g_eax = 1;
    // The count includes the call in progress, so the flag comes on while object 1 is examined.
    // Object 0 has already failed with 0x07FF, which is why serial 101 is expected.
    if (cond_->count() == 2) st16(kModel + CharacterA::kModelFlags10, 0x800);
  });
  EXPECT_EQ(find(), 1u);
  EXPECT_EQ(ld32(kChar + CharacterAStates2::kKeyedObjectSerial), 101u);
}

TEST_F(Action3Test, EmptyListAnswersZero) {
  count_ = 0;
  EXPECT_EQ(find(), 0u);
  // An empty chain ends the search before the condition is asked.
  EXPECT_EQ(call_log(), (Log{"Pressed", "Find"}));
}

}  // namespace action3_routines_test
