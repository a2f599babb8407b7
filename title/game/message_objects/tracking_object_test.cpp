/*
 * Runs TrackingObject_Update on an object laid out by hand in guest memory and checks what it
 * calls and writes. The fixture fakes the callees used by the update's common path; each test then
 * sets the animation at offset 964, the event at 588 and the state at 1396, and adds the fakes
 * that its branch reaches. Results are read from the call log, the recorded arguments and the
 * object's fields. Those fields carry over from one update to the next within a test, so loops
 * restore them before every call.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_message_objects.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_2.h"
#include "title/symbols/game_progress_flags.h"

namespace tracking_object_test {

using Log = std::vector<std::string>;

constexpr uint32_t kSelf = 0x500000;
constexpr uint32_t kVtable = 0x510000;
constexpr uint32_t kScene = 0x520000;
constexpr uint32_t kCharacter = 0x530000;
// Leaves 0x531000 free between the character and its scene object; the launch test puts the
// character's vtable there.
constexpr uint32_t kCharacterScene = 0x532000;

class TrackingObjectTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    put_object(kSelf, kVtable);
    st32(kSelf + 4, kScene);
    put_floats(kScene + 200, {3.0f, 0.0f, 4.0f, 0.0f});
    st32(guest_data::ActiveCharacter, kCharacter);
    st32(kCharacter + 4, kCharacterScene);
    st32(guest_data::ActiveCharacterSceneObject, kCharacterScene);
    // Together with the object's (3, 0, 4) this gives a different difference on each axis (3, -1,
    // 4), so a dropped or swapped axis changes the squared distance.
    put_floats(kCharacterScene + 200, {0.0f, 1.0f, 0.0f, 0.0f});
    put_floats(guest_data::FloatTwo, {2.0f});
    fake(guest_addr::GameObject_ApplyCameraAxes, "Axes").pops(4);
    // A fake without pops leaves the stack arguments to the caller; the others remove 4 bytes per
    // argument, so 16 below stands for four words.
    fake(guest_addr::GroupLeaderObject_RunScript, "Pre");
    target_ = &fake(guest_addr::GameObject_SetTargetPoint, "TargetPoint").pops(16);
    fake(guest_addr::EventObjectBase_SyncCamera, "Sync");
    fake(guest_addr::GameObject_ReleaseControllerTarget, "Release");
    fake(guest_addr::GameObject_SetControllerTarget, "Controller").pops(8);
    // The answer 2 lets the update run on to its tail and is also what the update returns in EAX;
    // the first test switches it to 3 to cut the update short.
    apply_ = &fake(guest_addr::GroupLeaderObject_ApplyPendingState, "Apply").returns(2);
    step_ = &fake(guest_addr::GroupLeaderObject_UpdateState, "Step").pops(8);
    fake(guest_addr::EventObjectBase_DropFinishedSpawns, "Drop");
    // Fills offsets 1384 to 1396, so the pending state at 1388 starts at 1 and the current state
    // at 1396 starts at 0.
    put_words(kSelf + 1384, {1, 1, 1, 0});
    st8(kSelf + 1400, 1);
  }
  FakeGuestFunction* target_ = nullptr;
  FakeGuestFunction* apply_ = nullptr;
  FakeGuestFunction* step_ = nullptr;
};

TEST_F(TrackingObjectTest, UpkeepAndTail) {
  st32(kSelf + 964, 0x09000001);  // no body
  st32(kSelf + 588, 0x16000004);
  EXPECT_EQ(call_this(TrackingObject_Update, kSelf), 0);
  EXPECT_EQ(c.g_eax, 2u);
  // The log fixes the order as well as the set of calls: the state change comes after the target
  // and camera work, and before the step and the spawn cleanup.
  EXPECT_EQ(call_log(), (Log{"Axes", "Pre", "TargetPoint", "Sync", "Release", "Apply", "Step", "Drop"}));
  EXPECT_EQ(target_->call(0).arg_f32(1), 1.0f);
  // d2 = 9 + 1 + 16, the flag of the ended event.
  EXPECT_EQ(step_->call(0).arg_f32(0), 26.0f);
  EXPECT_EQ(step_->call(0).args[1], 1u);
  // The update consumes the event, so a test that needs it again must store it before each call.
  EXPECT_EQ(ld32(kSelf + 588), 0u);
  // The character's position is kept in the object at the end of the update.
  EXPECT_EQ(floats_at(kSelf + 1300, 4), (std::vector<float>{0.0f, 1.0f, 0.0f, 0.0f}));
  // A state change answering 3 ends the update at once.
  clear_calls();
  apply_->returns(3);
  st8(kSelf + 1400, 0);
  EXPECT_EQ(call_this(TrackingObject_Update, kSelf), 0);
  EXPECT_EQ(c.g_eax, 3u);
  // With Apply as the last entry, neither Step nor Drop ran.
  EXPECT_EQ(call_log().back(), "Apply");
}

TEST_F(TrackingObjectTest, AttackByState) {
  st32(kSelf + 964, 0x090001B2);
  auto& ring = fake(guest_addr::GroupLeaderObject_SpawnRing, "Ring");
  struct Case { uint32_t state; uint32_t event; size_t rings; uint32_t counter; uint8_t ease; };
  // Only state 4 with event 0x1600001A spawns a ring and moves the counter from 0 to 3; changing
  // either the event or the state leaves both untouched.
  for (const Case& k : {Case{4, 0x1600001A, 1, 3, 0}, Case{4, 0x16000004, 0, 0, 0}, Case{7, 0x1600001A, 0, 0, 0}}) {
    ring.clear();
    st32(kSelf + 1396, k.state);
    st32(kSelf + 588, k.event);
    st32(kSelf + 1356, 0);
    EXPECT_EQ(call_this(TrackingObject_Update, kSelf), 0);
    EXPECT_EQ(ring.count(), k.rings);
    EXPECT_EQ(ld32(kSelf + 1356), k.counter);
    EXPECT_EQ(ld8(kSelf + 1320), 1u);
    EXPECT_EQ(ld8(kSelf + 1321), k.ease);
  }
  // State 5: the aimed spawn with the kind's listed word, and the yaw eased in the tail.
  put_words(guest_data::TrackingObject_AttackLists, {0x560000});
  // The kind at offset 1028 picks the list and the counter at 1356 picks the word in it: kind 0
  // and counter 1 give the second word, 8, and the counter then becomes 2.
  put_words(0x560000, {7, 8});
  auto& aimed = fake(guest_addr::GroupLeaderObject_SpawnAimedObject, "Aimed").pops(8);
  fake(guest_addr::GameObject_YawFromTarget, "Yaw").returns_st0(1.0);
  auto& ease = fake(guest_addr::EaseAngleTowards, "Ease");
  st32(kSelf + 1028, 0);
  st32(kSelf + 1396, 5);
  st32(kSelf + 1356, 1);
  st32(kSelf + 588, 0x1600001A);
  EXPECT_EQ(call_this(TrackingObject_Update, kSelf), 0);
  EXPECT_EQ(aimed.call(0).args[1], 8u);
  EXPECT_EQ(ld32(kSelf + 1356), 2u);
  // The angle passed on is the faked yaw of 1.0, and 5.0 is the value the update supplies with it.
  EXPECT_EQ(ease.call(0).arg_f32(1), 1.0f);
  EXPECT_EQ(ease.call(0).arg_f32(2), 5.0f);
}

TEST_F(TrackingObjectTest, BodiesFromTheTables) {
  // The table entries are code addresses inside the update, so they are built from its entry
  // address plus the offset of the body.
  const uint32_t b = guest_addr::TrackingObject_Update;
  // High range: every animation picks entry 0, the approach body; low range: the first entry.
  st32(guest_data::TrackingObject_Update_JumpTableHigh, b + 0x765);
  st32(guest_data::TrackingObject_Update_JumpTableLow, b + 0x6C1);
  auto& full = fake(guest_addr::GameObject_ApplyModelDeltaFull, "Full").pops(4);
  st32(kSelf + 964, 0x090001C0);
  st32(kSelf + 1028, 0);
  EXPECT_EQ(call_this(TrackingObject_Update, kSelf), 0);
  EXPECT_EQ(full.call(0).args[0], 2u);
  EXPECT_EQ(ld8(kSelf + 1320), 1u);
  // Kind 1 close to the goal: state 24 requested.
  put_floats(guest_data::FloatTenThousandth, {1.0f});
  fake(guest_addr::DistanceSquaredXZ, "XZ").returns_st0(0.5);
  st32(kSelf + 1028, 1);
  EXPECT_EQ(call_this(TrackingObject_Update, kSelf), 0);
  // The limit was set to 1.0 above, so the faked distance of 0.5 counts as close and replaces the
  // pending state 1.
  EXPECT_EQ(ld32(kSelf + 1388), 24u);
  // Low range body: the spawn from point 6 on the attack event.
  auto& child = fake(guest_addr::GroupLeaderObject_SpawnChild, "Child");
  st32(kSelf + 964, 0x0900019A);
  st32(kSelf + 588, 0x1600001A);
  st32(kSelf + 1356, 0);
  EXPECT_EQ(call_this(TrackingObject_Update, kSelf), 0);
  EXPECT_EQ(child.count(), 1u);
  EXPECT_EQ(ld32(kSelf + 1356), 1u);
  // 0x09000195 stops the tracking.
  st8(kSelf + 1320, 1);
  st32(kSelf + 964, 0x09000195);
  EXPECT_EQ(call_this(TrackingObject_Update, kSelf), 0);
  EXPECT_EQ(ld8(kSelf + 1320), 0u);
}

TEST_F(TrackingObjectTest, ProximityNoticeWhenTheCharacterCameNear) {
  put_floats(guest_data::Float_317F54, {50.0f});
  std::vector<double> answers;
  size_t call = 0;
  // Answers are handed out in call order: the first distance asked for is the current one, the
  // second the earlier one.
  fake(guest_addr::DistanceSquared3D, "D3").does([&](GuestContext& g, const FakeCall&) { g.fpush(answers[call++]); });
  auto& slot = fake(guest_addr::ListenerRegistry_NotifySlot, "Slot").pops(12);
  st32(kSelf + 964, 0x0900018C);
  struct Case { double now, before; size_t notices; uint32_t pending; };
  // With the limit at 50, only the pair 100 then 10 crosses it inwards. 20 then 10 was already
  // inside and 100 then 60 is still outside, so neither notifies and the pending state stays 1.
  for (const Case& k : {Case{10.0, 100.0, 1, 25}, Case{10.0, 20.0, 0, 1}, Case{60.0, 100.0, 0, 1}}) {
    slot.clear();
    answers = {k.now, k.before};
    call = 0;
    // Puts the pending state back to 1, as the first case leaves 25 there.
    put_words(kSelf + 1384, {1, 1});
    EXPECT_EQ(call_this(TrackingObject_Update, kSelf), 0);
    EXPECT_EQ(slot.count(), k.notices);
    EXPECT_EQ(ld32(kSelf + 1388), k.pending);
  }
}

// The launch at the character: the line from this object's model position (-4.2, -5.22, -3.94)
// to the character's (5.57, -5.41, 6.96) is normalised unrounded and scaled by 0.75. Worked out
// with exact fractions at the precision of each control word; rounding the line to floats gives
// x 0x3F0023EB and z 0x3F0EF605 at 0x037F.
TEST_F(TrackingObjectTest, LaunchKeepsTheLineToTheCharacterOnTheStack) {
  // Control word 0x037F selects 64-bit x87 significands and 0x007F 24-bit ones, both rounding to
  // nearest. The expected words differ only in the last bit of z.
  const struct {
    uint16_t cw;
    uint32_t l[4];
  } cases[] = {{0x037F, {0x3F0023EAu, 0xBC1F7CA2u, 0x3F0EF606u, 0u}}, {0x007F, {0x3F0023EAu, 0xBC1F7CA2u, 0x3F0EF605u, 0u}}};
  put_floats(guest_data::FloatZero, {0.0f});
  put_floats(guest_data::FloatOne, {1.0f});
  put_floats(guest_data::NormaliseMinLength, {0.001f});
  put_floats(guest_data::Float_2FD954, {0.75f});
  fake(guest_addr::Object_TouchesActiveCharacter, "Touch").returns(1);
  fake(guest_addr::Sound_Start, "Sound");
  fake(guest_addr::GameObject_ApplyModelDeltaFull, "Delta").pops(4);
  fake(guest_addr::Object_GetModelPosition, "Model").pops(4).does([this](GuestContext& g, const FakeCall& k) {
    // One fake serves both objects and tells them apart by the this pointer in ECX.
    if (k.ecx == kSelf) {
      put_floats(k.args[0], {-4.2f, -5.22f, -3.94f, 0.0f});
    } else {
      put_floats(k.args[0], {5.57f, -5.41f, 6.96f, 0.0f});
    }
    // The caller gets its own buffer back in EAX, already filled.
    g.g_eax = k.args[0];
  });
  // Vtable entries are 4 bytes each, so this is slot 32 of the tracking object; the strike below
  // is slot 122 of the character.
  st32(kVtable + 4 * 32, 0x600000);
  fake(0x600000, "HitValue").returns(0x66);
  put_object(kCharacter, 0x531000);
  st32(kCharacter + 4, kCharacterScene);
  st32(0x531000 + 4 * 122, 0x601000);
  std::vector<uint32_t> l;
  fake(0x601000, "Strike").pops(56).does([&](GuestContext&, const FakeCall& k) {
    // The return address sits at ESP, so argument i is at ESP + 4 + 4 * i; arguments 3 to 6 are
    // the launch vector, kept as raw bits for an exact comparison.
    for (uint32_t i = 3; i < 7; ++i) l.push_back(ld32(k.esp + 4 + 4 * i));
  });
  st32(kSelf + 964, 0x09000194);
  for (const auto& k : cases) {
    c.g_fpu_cw = k.cw;
    l.clear();
    // Set before each run so that both control words start from the same object state.
    st8(kSelf + 1322, 1);
    EXPECT_EQ(call_this(TrackingObject_Update, kSelf), 0);
    EXPECT_EQ(l, (std::vector<uint32_t>(k.l, k.l + 4))) << std::hex << k.cw;
  }
}

}  // namespace tracking_object_test
