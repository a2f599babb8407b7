/*
 * Drives the step functions of mode_stack_moves.cpp one call at a time and checks what they leave
 * in guest memory. Between calls the tests move the clock, the current animation or the
 * companion's event by hand, so a sequence spread over several steps can be followed within one
 * test. The fixture supplies the object, its scene and model item, the camera owner, the character
 * and the float constants the code loads. The spin tests also share a helper that captures the
 * strike's stack arguments while the call is in progress.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_float_classes_a.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_b.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_message_objects.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_1.h"
#include "title/symbols/game_progress_flags.h"

namespace mode_stack_moves_test {

using Log = std::vector<std::string>;

// These are guest addresses for hand-made objects, spaced widely enough that the offsets used
// below stay within their own block.
constexpr uint32_t kSelf = 0x500000;
constexpr uint32_t kVtable = 0x510000;
constexpr uint32_t kScene = 0x520000;
constexpr uint32_t kItem = 0x521000;
constexpr uint32_t kOwner = 0x522000;
constexpr uint32_t kEntry = 0x523000;
constexpr uint32_t kCharacter = 0x530000;
constexpr uint32_t kCharacterVtable = 0x531000;
constexpr uint32_t kCharacterScene = 0x532000;

class ModeStackMovesTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    put_object(kSelf, kVtable);
    st32(kSelf + 4, kScene);
    st32(kSelf + 568, kEntry);
    // The scene points 4 bytes into the item, while the tests read the item's fields from kItem,
    // so the lookup has to step back by 4.
    st32(kScene + 316, kItem + 4);
    st32(guest_data::CameraOwnerPtr, kOwner);
    st32(guest_data::ActiveCharacter, kCharacter);
    put_object(kCharacter, kCharacterVtable);
    st32(kCharacter + 4, kCharacterScene);
    put_floats(guest_data::FloatZero, {0.0f});
    put_floats(guest_data::FloatOne, {1.0f});
    // The constants hold short values that do not match their names: a hundredth is 0.5, a full
    // turn 6 and five is 3. Sums in the tests then come out exactly and can be compared for
    // equality.
    put_floats(guest_data::FloatHundredth, {0.5f});
    put_floats(guest_data::FloatTwoPi, {6.0f});
    put_floats(guest_data::BaseOverFrameRate, {1.0f});
    put_floats(guest_data::Float_2FD954, {0.5f});
    put_floats(guest_data::Float_317990, {4.0f});
    put_floats(guest_data::NormaliseMinLength, {0.001f});
    put_floats(guest_data::Float_2F0AF0, {2.0f});
    put_floats(guest_data::Float_3090D0, {1.0f});
    put_floats(guest_data::FloatFive, {3.0f});
    put_floats(guest_data::GameClock, {10.0f});
    anim_ = &fake(guest_addr::GameObject_RequestAnimation, "Anim").pops(4);
    fake(guest_addr::GameObject_ApplyModelDeltaFull, "Delta").pops(4);
  }
  FakeGuestFunction* anim_ = nullptr;
  // The spin with its timer answering `timer`, the character idle and touched, and the strike's
  // fourteen stack words collected in strike_words_.
  FakeGuestFunction& fake_spin_strike(double timer) {
    fake(guest_addr::CountdownTimer_TickRunning, "Running").returns(1);
    fake(guest_addr::CountdownTimer_UpdateB, "Update").returns_st0(timer);
    fake(guest_addr::Character_TestFlags, "Test").pops(4).returns(0);
    // A touch is reported at once, so the distance test that serves as a second chance is not
    // reached.
    fake(guest_addr::Object_TouchesActiveCharacter, "Touch").returns(1);
    st32(kVtable + 4 * 32, 0x600000);
    fake(0x600000, "HitValue").returns(0x66);
    st32(kCharacterVtable + 4 * 122, 0x601000);
    // 0x090001E4 is the spin animation, which makes StepMovement take the spin branch.
    st32(kSelf + 964, 0x090001E4);
    // Fourteen words make the 56 bytes popped. They are read from the guest stack inside the fake,
    // past the 4 byte return address, since they are gone once the call has returned.
    return fake(0x601000, "Strike").pops(56).does([this](GuestContext&, const FakeCall& k) {
      strike_words_.clear();
      for (uint32_t i = 0; i < 14; ++i) strike_words_.push_back(ld32(k.esp + 4 + 4 * i));
    });
  }
  std::vector<uint32_t> strike_words_;
};

TEST_F(ModeStackMovesTest, WindUpStartsTheSpinAndStopPopsTheMode) {
  st32(kSelf + 964, 0x090001E5);
  st32(kSelf + 588, 0x16000004);
  put_floats(kSelf + 1460, {0.0f, 1.0f});
  EXPECT_EQ(call_this(ModeStackObject_StepMovement, kSelf), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(call_log(), (Log{"Anim", "Delta"}));
  EXPECT_EQ(anim_->call(0).args[0], 0x090001E4u);
  // The speed at +1468 and the change at +1472 are compared as bits, because the code stores them
  // as bit patterns.
  EXPECT_EQ(ld32(kSelf + 1472), 0x3AE4C388u);
  EXPECT_EQ(ld32(kSelf + 1468), 0x3E32B8C2u);
  EXPECT_EQ(ldf32(kSelf + 1460), 0.5f);  // eased half-way
  EXPECT_EQ(ldf32(kOwner + 248), 0.5f);
  clear_calls();
  fake(guest_addr::ModeStackObject_PopMode, "Pop").returns(0x77);
  st32(kSelf + 964, 0x090001E6);
  st32(kSelf + 588, 0x16000004);
  st32(kOwner + 116, 0xF);
  EXPECT_EQ(call_this(ModeStackObject_StepMovement, kSelf), 0);
  // Pop's answer has to survive the Delta call, which the log shows coming after it.
  EXPECT_EQ(c.g_eax, 0x77u);
  EXPECT_EQ(call_log(), (Log{"Pop", "Delta"}));
  // 0xF loses only bit 8 and becomes 7.
  EXPECT_EQ(ld32(kOwner + 116), 0x7u);
}

TEST_F(ModeStackMovesTest, SpinTurnsWrapsAndStrikesOnContact) {
  auto& strike = fake_spin_strike(0.25);
  // The eight floats are the position at +200 followed by the rotation at +216, which puts the yaw
  // of 5.5 at +220.
  put_floats(kScene + 200, {0.0f, 0.0f, 0.0f, 0.0f, 0.1f, 5.5f, 0.3f, 0.4f});
  put_floats(kCharacterScene + 200, {3.0f, 0.0f, 4.0f, 0.0f});
  // The speed comes first and the change second, both positive, so the low timer has something to
  // flip.
  put_floats(kSelf + 1468, {1.0f, 0.25f});
  EXPECT_EQ(call_this(ModeStackObject_StepMovement, kSelf), 0);
  // The change flips (timer 0.25 <= 0.5), the speed 1 - 0.25, the yaw 5.5 + 0.75 - 6.
  EXPECT_EQ(ldf32(kSelf + 1472), -0.25f);
  EXPECT_EQ(ldf32(kSelf + 1468), 0.75f);
  EXPECT_EQ(ldf32(kScene + 220), 0.25f);
  EXPECT_EQ(ldf32(kScene + 216), 0.1f);
  // The contact empties the timer and stamps it with the clock, which the fixture set to 10.
  EXPECT_EQ(ld32(kSelf + 1388), 0u);
  EXPECT_EQ(ldf32(kSelf + 1392), 10.0f);
  ASSERT_EQ(strike.count(), 1u);
  EXPECT_EQ(strike.call(0).args[0], 0x20u);
  EXPECT_EQ(strike.call(0).args[1], 5u);
  EXPECT_EQ(strike.call(0).args[2], 1u);
  // The push: the unit direction (0.6, 0, 0.8) times 0.5.
  EXPECT_EQ(strike_words_[7], bits(0.3f));
  EXPECT_EQ(strike_words_[9], bits(0.4f));
  // Word 11 is the strike's force, after three leading words, four of position and four of push.
  EXPECT_EQ(strike_words_[11], bits(10.0f));
  // A busy character: no contact test.
  clear_calls();
  fake(guest_addr::Character_TestFlags, "Test").pops(4).returns(1);
  EXPECT_EQ(call_this(ModeStackObject_StepMovement, kSelf), 0);
  // The log stops at the flag test, so a busy character is neither tested for contact nor struck.
  EXPECT_EQ(call_log(), (Log{"Running", "Update", "Test"}));
}

// The strike's push: the difference to the character is normalised and halved without being
// rounded on the way. From (-0.69, 0.55, -0.18) to (7.65, 0.02, 5.97), worked out with exact
// fractions at the precision of each control word; with the difference rounded to floats the
// 0x037F push would be (0x3ECDC4F9, 0xBCD1393E, 0x3E97BC87).
TEST_F(ModeStackMovesTest, SpinPushKeepsTheDifferenceOnTheStack) {
  // The control word sets the x87 precision: 0x037F calculates with 64 bit significands and 0x007F
  // with 24 bit ones. The expected bits differ in their last places, so a change in the order or
  // rounding of the steps shows up.
  const struct {
    uint16_t cw;
    uint32_t push[3];
  } cases[] = {{0x037F, {0x3ECDC4F9u, 0xBCD1393Du, 0x3E97BC88u}}, {0x007F, {0x3ECDC4FAu, 0xBCD1393Fu, 0x3E97BC88u}}};
  // A timer of 1 lies above the flip threshold of 0.5, and with speed and change at zero the spin
  // leaves the yaw alone.
  fake_spin_strike(1.0);
  put_floats(kCharacterScene + 200, {7.65f, 0.02f, 5.97f, 0.0f});
  for (const auto& k : cases) {
    c.g_fpu_cw = k.cw;
    strike_words_.clear();
    put_floats(kScene + 200, {-0.69f, 0.55f, -0.18f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f});
    put_floats(kSelf + 1468, {0.0f, 0.0f});
    EXPECT_EQ(call_this(ModeStackObject_StepMovement, kSelf), 0);
    ASSERT_EQ(strike_words_.size(), 14u);
    // Words 7 to 10 are the push; the last is 0 because both positions have w = 0.
    EXPECT_EQ(std::vector<uint32_t>(strike_words_.begin() + 7, strike_words_.begin() + 11),
              (std::vector<uint32_t>{k.push[0], k.push[1], k.push[2], 0u}))
        << std::hex << k.cw;
  }
}

TEST_F(ModeStackMovesTest, WatchAShrinksAndEndsAnnouncing) {
  constexpr uint32_t kWatched = 0x540000;
  auto& announce = fake(guest_addr::ListenerRegistry_NotifyKey, "Announce").pops(16);
  fake(guest_addr::SpawnTypedObjectAtObjectPosition, "Spawn");
  // No package set is found, so the orientation part is skipped, yet the announcement is still
  // expected at the end.
  fake(guest_addr::FindSmallObjectByKeys, "Find").pops(8).returns(0);
  st32(kSelf + 1424, kWatched);
  // The companion's event differs from the 0 stored as last seen, so it becomes pending and starts
  // the effect within this same call.
  st32(kWatched + 556, 0x1600001B);
  put_words(kSelf + 1436, {0, 0});
  EXPECT_EQ(call_this(ModeStackObject_StepWatchTargetA, kSelf), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(ld8(kSelf + 1428), 1u);
  EXPECT_EQ(ld32(kSelf + 1440), 0u);
  EXPECT_EQ(ldf32(kItem + 232), 3.0f);  // t = 0: the full scale
  put_floats(guest_data::GameClock, {11.0f});
  EXPECT_EQ(call_this(ModeStackObject_StepWatchTargetA, kSelf), 0);
  EXPECT_EQ(ldf32(kItem + 232), 2.5f);  // 3 - 0.5 x 1 x 1
  // Now t = 3 is past the limit of 2, so the ending runs.
  put_floats(guest_data::GameClock, {13.0f});
  st8(kItem + 16, 0xFF);
  EXPECT_EQ(call_this(ModeStackObject_StepWatchTargetA, kSelf), 0);
  EXPECT_EQ(ld8(kSelf + 1428), 0u);
  EXPECT_EQ(ld8(kItem + 16), 0xFCu);
  // This 2.5 is the fixed final scale. The ramp would have given 3 - 0.5 x 3 = 1.5.
  EXPECT_EQ(ldf32(kItem + 240), 2.5f);
  EXPECT_EQ(announce.calls().back().args[3], 1u);
  // The companion's end advances the mode and forgets it.
  fake(guest_addr::ModeStackObject_AdvanceMode, "Advance").returns(0x55);
  st32(kWatched + 556, 0x16000004);
  EXPECT_EQ(call_this(ModeStackObject_StepWatchTargetA, kSelf), 0);
  EXPECT_EQ(c.g_eax, 0x55u);
  EXPECT_EQ(ld32(kSelf + 1424), 0u);
}

TEST_F(ModeStackMovesTest, WatchBGrowsAfterAnnouncing) {
  auto& announce = fake(guest_addr::ListenerRegistry_NotifyKey, "Announce").pops(16);
  auto& spawn = fake(guest_addr::SpawnTypedObjectAtObjectPosition, "Spawn");
  // With no companion, the pending event seeded at +1440 is enough to start the effect.
  st32(kSelf + 1424, 0);
  put_words(kSelf + 1436, {0, 0x1600001B});
  EXPECT_EQ(call_this(ModeStackObject_StepWatchTargetB, kSelf), 0);
  EXPECT_EQ(ld8(kItem + 16), 3u);
  EXPECT_EQ(spawn.call(0).args[1], 0x0400028Bu);
  EXPECT_EQ(announce.call(0).args[3], 0u);
  // The first scale is applied in the starting step itself: 0.5 + 0 at t = 0.
  EXPECT_EQ(ldf32(kItem + 232), 0.5f);
  put_floats(guest_data::GameClock, {20.0f});
  EXPECT_EQ(call_this(ModeStackObject_StepWatchTargetB, kSelf), 0);
  // At t = 10 the ramp would give 0.5 + 5 = 5.5; past the limit of 2 the scale is set to the end
  // value 3 instead.
  EXPECT_EQ(ldf32(kItem + 232), 3.0f);
  EXPECT_EQ(ld8(kSelf + 1428), 0u);
}

TEST_F(ModeStackMovesTest, SpawnObjectsTriesTheKeysOfN) {
  put_floats(kCharacterScene + 200, {7.0f, 8.0f, 9.0f, 1.0f});
  std::vector<uint32_t> keys;
  // The fake stands for an attachment that is found: it notes the key, puts 2 at the start of the
  // query record as the x position, and answers 1.
  fake(guest_addr::SceneObject_QueryAttachments, "Query").pops(16).does([&](GuestContext& g, const FakeCall& k) {
    keys.push_back(k.args[0]);
    stf32(k.args[1], 2.0f);
    g.g_eax = 1;
  });
  fake(guest_addr::Transform_GetAngles, "Angles").pops(8);
  std::vector<uint32_t> record;
  auto& create = fake(guest_addr::RegisteredObject_CreateFromFactory, "Create").pops(20).does(
      [&](GuestContext&, const FakeCall& k) {
        record.clear();
        // The creation record is a local on the guest stack, so its fourteen words have to be
        // copied during the call.
        for (uint32_t i = 0; i < 14; ++i) record.push_back(ld32(k.args[4] + 4 * i));
      });
  auto& spawn = fake(guest_addr::SpawnTypedObject, "Spawn");
  struct Case { int32_t n; std::vector<uint32_t> keys; uint32_t eax; };
  // The result is the last index tried plus 1, so n = 0 and n = 2 both give 2 although they try
  // one key and two.
  for (const Case& k : {Case{0, {0x10000057}, 2}, Case{1, {0x10000056}, 1}, Case{2, {0x10000056, 0x10000057}, 2}}) {
    keys.clear();
    EXPECT_EQ(call_this(ModeStackObject_SpawnObjects, kSelf, static_cast<uint32_t>(k.n)), 4);
    EXPECT_EQ(keys, k.keys);
    EXPECT_EQ(c.g_eax, k.eax);
  }
  EXPECT_EQ(create.call(0).args[0], 0x41000178u);
  EXPECT_EQ(record[0], 0x010000EDu);
  EXPECT_EQ(record[5], 0x04000212u);
  // Words 6 to 9 hold the character's position and words 10 to 13 the fixed floats, the last of
  // which is 9.
  EXPECT_EQ(record[6], 0x40E00000u);  // 7.0
  EXPECT_EQ(record[13], 0x41100000u);  // 9.0
  EXPECT_EQ(spawn.call(0).args[2], 0x04000243u);
  // Argument 3 is the x that the query fake wrote, which shows that the spawn uses the attachment
  // point's position.
  EXPECT_EQ(spawn.call(0).arg_f32(3), 2.0f);
}

}  // namespace mode_stack_moves_test
