/*
 * Runs AnimationStateObject_Update against a hand-built object, scene and character in guest
 * memory, with its callees replaced by fakes. The fixture wires the vtable, constants and dispatch
 * tables, and its update() helper sets the current animation and event before making one guest
 * call. Tests then read back EAX, guest fields, the ordered call log and the arguments the fakes
 * received. Fakes answer from fixture members at call time, so a test sets those members before
 * calling update(). Object fields other than the animation and event carry over from one update to
 * the next. Two tests also change the x87 control word to pin down where intermediate values are
 * rounded.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/object_core/game_object.h"
#include "title/game/object_core/registered_object.h"
#include "title/game/object_properties/animation_state_object.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_float_objects.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_object_properties.h"
#include "title/symbols/game_objects_2.h"
#include "title/symbols/game_objects_6.h"
#include "title/symbols/game_world_entities_6.h"
#include "title/symbols/engine_data_packages.h"

namespace animation_state_update_test {

using Log = std::vector<std::string>;
using Floats = std::vector<float>;
constexpr uint32_t kObj = 0x500000;
constexpr uint32_t kVtable = 0x501000;
constexpr uint32_t kScene = 0x520000;
constexpr uint32_t kAttachment = 0x521000;
constexpr uint32_t kChar = 0x540000;
constexpr uint32_t kCharScene = 0x550000;
constexpr uint32_t kSlots = 0x600000;  // slot n fake at kSlots + 16 n
// Posting this event makes the update treat the current animation as finished: DispatchAndTail
// then finds kAnimationFinished at 1 and the event ID cleared by the tail. An event of 0 stands
// for not finished.
constexpr uint32_t kDone = 0x16000004;
namespace As = AnimationStateObject;

// Keeps pointers to some fakes so that tests can inspect their calls, next to the plain members
// that decide what the fakes answer. A derived test changes the members, calls update(), then
// checks the results.
class AnimationStateUpdateTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    put_object(kObj, kVtable);
    // Vtable slot n is the word at kVtable + 4 n, and it points to the fake at kSlots + 16 n. Slot
    // 34, for example, is read at 0x501088 and leads to 0x600220.
    for (uint32_t n : {34u, 77u, 86u, 184u}) st32(kVtable + 4 * n, kSlots + 16 * n);
    // pops is the number of argument bytes the callee removes from the guest stack. It must match
    // what the update pushes, or the stack pointer check in DispatchAndTail fails. The float
    // result goes back on the x87 stack, as the caller expects to pop it from there.
    fake(kSlots + 16 * 34, "slot34").pops(4).returns_st0(0.0);
    fake(kSlots + 16 * 77, "slot77").pops(4);
    fake(kSlots + 16 * 86, "slot86");
    // The "no" answer is 0x100, not 0: AL is zero while the rest of EAX is not. A caller that
    // tested the whole register instead of its low byte would take it for a yes. The flag and
    // cooldown fakes answer the same way.
    near_ = &fake(kSlots + 16 * 184, "slot184").pops(16).does(
        [this](GuestContext& g, const FakeCall&) { g.g_eax = near_answer_ ? 1 : 0x100; });
    st32(kObj + RegisteredObject::kSceneObject, kScene);
    // The scene word holds the attachment's address plus 4, and zero in it means there is no
    // attachment.
    st32(kScene + 316, kAttachment + 4);
    put_floats(kScene + 200, {0.0f, 0.0f, 0.0f, 1.0f});
    st32(guest_data::ActiveCharacter, kChar);
    st32(guest_data::ActiveCharacterSceneObject, kCharScene);
    put_floats(kCharScene + 200, {3.0f, 1.0f, 4.0f, 1.0f});
    // Limit on the height difference between object and character. The default heights are 0 and
    // 1, so the default difference of 1 is within it and the distance is computed.
    stf32(guest_data::Float_30EAAC, 2.0f);
    // Near limit that applies when behaviour bit 2 is set; 5.9 is inside it and 6.0 is not.
    stf32(guest_data::Float_30EAA8, 6.0f);
    stf32(guest_data::FloatOne, 1.0f);
    stf32(guest_data::FloatHalf, 0.5f);
    stf32(guest_data::Float_2EE920, 0.25f);
    stf32(guest_data::TickOverFrameRate, 0.5f);
    stf32(guest_data::FloatTen, 10.0f);
    stf32(guest_data::FloatFive, 5.0f);
    fake(guest_addr::GameObjectP_EnterState2, "EnterState2");
    dist_ = &fake(guest_addr::Distance3D, "Distance3D").does(
        [this](GuestContext& g, const FakeCall&) { g.fpush(distance_); });
    flag_ = &fake(guest_addr::Character_TestFlag1356Bit4Or1360Bit6, "CharFlag").does(
        [this](GuestContext& g, const FakeCall&) { g.g_eax = char_flag_ ? 1 : 0x100; });
    fake(guest_addr::GameObject_ApplyCameraAxes, "ApplyCameraAxes").pops(4);
    play_ = &fake(guest_addr::AnimationStateObject_PlayAnimation, "Play").pops(8);
    fake(guest_addr::AnimationStateObject_CooldownActive, "Cooling").does(
        [this](GuestContext& g, const FakeCall&) { g.g_eax = cooling_ ? 1 : 0x100; });
    // Differs from the 9.0 that GuardBody stores beforehand, so finding 0.375 in kPhase proves
    // that a random value was drawn.
    fake(guest_addr::Random_Float, "Random_Float").returns_st0(0.375);
    // the case table: 0x09000002 + k leads to body k % 7
    const uint32_t bodies[] = {0x7F604, 0x7F678, 0x7F6D2, 0x7F83E, 0x7F84B, 0x7F86F, 0x7FBD9};
    for (uint32_t i = 0; i < 7; ++i) st32(guest_data::AnimationStateObject_Update_JumpTable + 4 * i, bodies[i]);
    // The byte table covers k 0 to 40, so k 41 is the first value past its end. Animation
    // 0x09000004 gives k 2 and so body 2, the one ChooseBody exercises, while 0x09000002 gives k
    // 0, the guard body.
    for (uint32_t k = 0; k < 41; ++k) st8(guest_data::AnimationStateObject_Update_CaseTable + k, k % 7);
  }
  // Clears recorded calls first, so logs and counts describe a single update. The returned int is
  // not the guest's answer: tests expect 0 from it and read EAX from c.g_eax.
  int update(uint32_t animation, uint32_t event = 0) {
    clear_calls();
    st32(kObj + 964, animation);
    st32(kObj + GameObject::kEventId, event);
    return call_this(AnimationStateObject_Update, kObj);
  }
  double distance_ = 5.0;
  bool char_flag_ = false, cooling_ = false, near_answer_ = false;
  FakeGuestFunction *dist_, *flag_, *play_, *near_;
};

TEST_F(AnimationStateUpdateTest, NoCharacterReturnsAtOnce) {
  // The character pointer itself stays set; the missing scene object alone ends the update. EAX
  // then carries the word at +944, and the event stays pending because the tail is not reached.
  st32(guest_data::ActiveCharacterSceneObject, 0);
  st32(kObj + 944, 7);
  EXPECT_EQ(update(0x09000002, kDone), 0);
  EXPECT_EQ(c.g_eax, 7u);
  EXPECT_EQ(call_log(), (Log{"EnterState2"}));
  EXPECT_EQ(ld32(kObj + GameObject::kEventId), kDone);
}

TEST_F(AnimationStateUpdateTest, DistanceScaleInAndCooldown) {
  st32(kScene + 316, 0);  // no attachment: -1 after these steps
  // The faked distance is 5.0, so a stored 10000.0 shows that it was not used. That happens when
  // the height difference exceeds 2 in either direction, or when the character flag is set even at
  // a height within the limit.
  const struct {
    float char_y;
    bool flag;
    float distance;
  } cases[] = {{1.0f, false, 5.0f}, {2.5f, false, 10000.0f}, {-2.5f, false, 10000.0f}, {1.0f, true, 10000.0f}};
  for (const auto& k : cases) {
    stf32(kCharScene + 204, k.char_y);
    char_flag_ = k.flag;
    EXPECT_EQ(update(0x09000002, kDone), 0);
    EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
    EXPECT_EQ(ldf32(kObj + As::kCharacterDistance), k.distance) << k.char_y;
    EXPECT_EQ(ld32(kObj + GameObject::kEventId), kDone);  // no tail
  }
  // the scale-in writes the scale in the update it reaches its limit, then stops
  st32(kObj + As::kBehaviour, 1u << 29);
  // Each update adds 0.25, so the scale goes 0.5, 0.75, 1.0. Reaching 1.0 also clears bit 29,
  // which is what stops the scale-in. The cooldown falls by 0.5 in the same update, from 2.0 to
  // 1.5.
  stf32(kObj + As::kScaleIn, 0.5f);
  stf32(kObj + As::kCooldown, 2.0f);
  update(0x09000002);
  EXPECT_EQ(floats_at(kScene + 232, 4), (Floats{0.75f, 0.75f, 0.75f, 0.0f}));
  EXPECT_EQ(ldf32(kObj + As::kCooldown), 1.5f);
  update(0x09000002);
  EXPECT_EQ(floats_at(kScene + 232, 4), (Floats{1.0f, 1.0f, 1.0f, 0.0f}));
  EXPECT_EQ(ld32(kObj + As::kBehaviour), 0u);
  EXPECT_EQ(ldf32(kObj + As::kScaleIn), 1.0f);
  // Marker values that a further scale write would overwrite; they must survive the third update.
  put_floats(kScene + 232, {3.0f, 3.0f, 3.0f, 3.0f});
  update(0x09000002);
  EXPECT_EQ(floats_at(kScene + 232, 4), (Floats{3.0f, 3.0f, 3.0f, 3.0f}));
}

TEST_F(AnimationStateUpdateTest, DispatchAndTail) {
  const struct {
    uint32_t animation;
    Log log;
  } cases[] = {
      {0x09000001, {"EnterState2", "Distance3D", "CharFlag", "ApplyCameraAxes", "slot77"}},  // wraps
      {0x09000008, {"EnterState2", "Distance3D", "CharFlag", "ApplyCameraAxes", "slot77"}},  // k 6: the tail
      {0x0900002B, {"EnterState2", "Distance3D", "CharFlag", "ApplyCameraAxes", "slot77"}},  // k 41
      {0x0A000002, {"EnterState2", "Distance3D", "CharFlag", "ApplyCameraAxes", "slot77"}},
      {0x09000002,
       {"EnterState2", "Distance3D", "CharFlag", "ApplyCameraAxes", "Cooling", "slot184", "Random_Float", "slot77"}},
      {0x09000125, {"EnterState2", "Distance3D", "CharFlag", "ApplyCameraAxes", "Play", "slot77"}},
  };
  for (const auto& k : cases) {
    EXPECT_EQ(update(k.animation, kDone), 0);
    EXPECT_EQ(c.g_eax, 2u);
    EXPECT_EQ(call_log(), k.log) << std::hex << k.animation;
    EXPECT_EQ(ld32(kObj + GameObject::kEventId), 0u);
    EXPECT_EQ(ld8(kObj + As::kAnimationFinished), 1u);
    // The guest stack must be balanced on each dispatch path, which also confirms the byte counts
    // that the fakes remove.
    EXPECT_EQ(c.g_esp, kStackTop);
  }
  // Relies on 0x09000125 being the last case, since each update() discards the calls of the one
  // before.
  EXPECT_EQ(play_->call(0).args[0], 0x09000002u);
}

// Checks the precedence of the guard's tests. An active cooldown prevents the animation even when
// the other conditions hold. A yes from slot 184 plays it at any distance tried here, bit 2 plays
// it strictly below 6.0, and bit 31 blocks that distance route.
TEST_F(AnimationStateUpdateTest, GuardBody) {
  stf32(kObj + As::kPhase, 9.0f);
  const struct {
    bool cooling, near;
    uint32_t behaviour;
    double distance;
    uint32_t played;  // 0: a random parameter instead
  } cases[] = {
      {true, true, 4, 1.0, 0},
      {false, true, 0, 9.0, 0x09000029},
      {false, false, 0, 1.0, 0},
      {false, false, 4, 5.9, 0x09000029},
      {false, false, 4, 6.0, 0},
      {false, false, 0x80000004u, 1.0, 0},
  };
  for (const auto& k : cases) {
    cooling_ = k.cooling;
    near_answer_ = k.near;
    distance_ = k.distance;
    st32(kObj + As::kBehaviour, k.behaviour);
    // Restored for each case, because a case that draws a random value leaves 0.375 behind and
    // would hide a missing draw in the next one.
    stf32(kObj + As::kPhase, 9.0f);
    update(0x09000002, kDone);
    EXPECT_EQ(play_->count(), k.played != 0 ? 1u : 0u) << k.distance;
    if (k.played != 0) {
      EXPECT_EQ(play_->call(0).args[0], k.played);
    } else {
      EXPECT_EQ(ldf32(kObj + As::kPhase), 0.375f);
    }
  }
  // not finished: no random parameter
  cooling_ = true;
  stf32(kObj + As::kPhase, 9.0f);
  update(0x09000002, 0);
  EXPECT_EQ(ldf32(kObj + As::kPhase), 9.0f);
}

// Covers two outcomes of a finished 0x09000073: with phase 0.25 the same animation is restarted,
// and with phase 0.5 and behaviour 8 the object goes through its end sequence and the update
// answers -1.
TEST_F(AnimationStateUpdateTest, EndSequence) {
  auto& restart = fake(guest_addr::AnimationStateObject_RestartAnimation, "Restart").pops(8);
  auto& notify = fake(guest_addr::ListenerRegistry_NotifyMaskBits, "Notify").pops(12);
  fake(guest_addr::SceneObject_GetFirstAttachment, "FirstAttachment").returns(kAttachment);
  // The attachment's word at +28 becomes the first argument of the spawn call.
  st32(kAttachment + 28, 0x0300000A);
  auto& spawn = fake(guest_addr::SpawnAtPosition, "SpawnAtPosition").returns(0x580000);
  // The word at +4 of the spawned object names the scene object that is then scaled, which is why
  // SetScale must receive 0x590000 in ECX.
  st32(0x580000 + 4, 0x590000);
  // The vector is compared while the call is running, since the argument is just an address and
  // its memory may be reused once the update moves on.
  auto& scale = fake(guest_addr::SceneObject_SetScale, "SetScale").pops(4).does(
      [this](GuestContext&, const FakeCall& k) { EXPECT_EQ(floats_at(k.args[0], 4), (Floats{0.5f, 0.5f, 0.5f, 0.0f})); });
  stf32(kObj + As::kPhase, 0.25f);
  update(0x09000073, 0);  // not finished: nothing
  EXPECT_EQ(restart.count(), 0u);
  update(0x09000073, kDone);
  ASSERT_EQ(restart.count(), 1u);
  EXPECT_EQ(restart.call(0).args[0], 0x09000073u);
  EXPECT_EQ(restart.call(0).arg_f32(1), 1.0f);
  EXPECT_EQ(c.g_eax, 2u);

  stf32(kObj + As::kPhase, 0.5f);
  st32(kObj + As::kBehaviour, 8);
  put_floats(kScene + 200, {1.0f, 2.0f, 3.0f, 1.0f});
  put_floats(guest_data::DefaultOrientation, {0.5f, 0.25f, 1.0f, 0.0f});
  EXPECT_EQ(update(0x09000073, kDone), 0);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  EXPECT_EQ(ld16(kObj + 1340), 5u);
  EXPECT_EQ(call_log(), (Log{"EnterState2", "Distance3D", "CharFlag", "ApplyCameraAxes", "slot86", "Notify",
                             "FirstAttachment", "SpawnAtPosition", "SetScale", "slot77"}));
  EXPECT_EQ(notify.call(0).ecx, guest_data::ListenerRegistry);
  EXPECT_EQ(notify.call(0).args[0], kObj);
  EXPECT_EQ(notify.call(0).args[1], 1u);
  // The position is passed by value in arguments 2 to 5, and the orientation's components start at
  // argument 6.
  const auto& s = spawn.call(0);
  EXPECT_EQ(s.args[0], 0x0300000Au);
  EXPECT_EQ(s.args[1], 0x0400006Au);
  EXPECT_EQ(s.arg_f32(2), 1.0f);
  EXPECT_EQ(s.arg_f32(4), 3.0f);
  EXPECT_EQ(s.arg_f32(5), 1.0f);
  EXPECT_EQ(s.arg_f32(6), 0.5f);  // the shared orientation follows the position
  EXPECT_EQ(s.arg_f32(7), 0.25f);
  EXPECT_EQ(scale.call(0).ecx, 0x590000u);
}

TEST_F(AnimationStateUpdateTest, FireAtTheCharacter) {
  // Stands in for a successful attachment lookup: it writes the launch position through its second
  // argument and answers 1.
  auto& query = fake(guest_addr::SceneObject_QueryAttachments, "Query").pops(16).returns(1).does(
      [this](GuestContext&, const FakeCall& k) { put_floats(k.args[1], {7.0f, 8.0f, 9.0f, 1.0f}); });
  std::vector<uint32_t> record;
  auto& spawn = fake(guest_addr::SpawnConfiguredEntity, "SpawnConfigured").does(
      [&](GuestContext&, const FakeCall& k) {
        record.clear();
        // Copies the record during the call, before its guest memory can be reused.
        for (uint32_t i = 0; i < 14; ++i) record.push_back(ld32(k.args[0] + 4 * i));
      });
  auto& broadcast = fake(guest_addr::SceneObject_BroadcastSlot19, "Broadcast").pops(8);
  fake(guest_addr::AnimationStateObject_StartCooldown, "StartCooldown");
  update(0x090000D3, 0x1600002E);
  EXPECT_EQ(call_log(), (Log{"EnterState2", "Distance3D", "CharFlag", "ApplyCameraAxes", "Query",
                             "SpawnConfigured", "Broadcast", "StartCooldown", "slot77"}));
  EXPECT_EQ(query.call(0).args[0], 0x1000001Bu);
  EXPECT_EQ(query.call(0).args[2], 0x10u);
  // Word 0 is the scene object, words 1 to 4 are the attachment position 7, 8, 9, 1 as float bits,
  // word 5 is 200.0, and words 6 to 9 are the character's position 3, 1, 4, 1. Four IDs complete
  // the record.
  EXPECT_EQ(record, (std::vector<uint32_t>{kScene, 0x40E00000, 0x41000000, 0x41100000, 0x3F800000, 0x43480000,
                                           0x40400000, 0x3F800000, 0x40800000, 0x3F800000, 0x01000090,
                                           0x0200009D, 0x01000040, 0x04000068}));
  EXPECT_EQ(spawn.call(0).args[1], 0x28u);
  EXPECT_EQ(broadcast.call(0).args[0], 0x020000BAu);
  // Firing sets bit 31. GuardBody and ChooseBody show its later effect: the guard's distance route
  // is blocked, and the choice goes straight to 0x09000125.
  EXPECT_EQ(ld32(kObj + As::kBehaviour), 0x80000000u);
  EXPECT_EQ(play_->count(), 0u);
  // another event: no spawn; finished: the next animation
  update(0x090000D3, kDone);
  EXPECT_EQ(spawn.count(), 0u);
  EXPECT_EQ(play_->call(0).args[0], 0x0900002Au);
  EXPECT_EQ(play_->call(0).arg_f32(1), 1000.0f);
}

TEST_F(AnimationStateUpdateTest, KeptHeightDifferenceAndLaunchProducts) {
  // D.y is compared with the limit unstored: 2 + 2^-26 is above 2 with 53-bit steps (out of reach)
  // and rounds to 2 with 24-bit ones (the distance is asked). Without the launch attachment,
  // K1 x sin(yaw) and K1 x cos(yaw) stay on the x87 stack until L is stored. Expected bits from a
  // separate model with exact fractions, each x87 step rounded to 53 or 24 bits, the sine and cosine
  // (yaw below pi/4) from the C library.
  fake(guest_addr::SceneObject_QueryAttachments, "Query").pops(16).returns(0);
  std::vector<uint32_t> launch;
  fake(guest_addr::SpawnConfiguredEntity, "SpawnConfigured").does([&](GuestContext&, const FakeCall& k) {
    // Keeps the x and z words of the launch position as raw bits, because the two precisions
    // differ by a single unit in the last place.
    launch = {ld32(k.args[0] + 4), ld32(k.args[0] + 12)};
  });
  fake(guest_addr::SceneObject_BroadcastSlot19, "Broadcast").pops(8);
  fake(guest_addr::AnimationStateObject_StartCooldown, "StartCooldown");
  stf32(guest_data::Float_2FD954, 0x1.69fde8p+1f);
  struct Case {
    // Bits 8 and 9 of the control word select x87 precision. They are clear in 0x007F, which gives
    // 24-bit rounding, and set in 0x037F, for which the expected values here use 53-bit steps.
    uint16_t cw;
    // Float bits: 0x461C4000 is 10000.0, the out-of-reach value, and 0x40A00000 is the 5.0 that
    // the distance fake returns.
    uint32_t distance;
    std::vector<uint32_t> launch;  // L.x, L.z
  };
  for (const Case& k : {Case{0x037F, 0x461C4000, {0xbe3d40a7, 0xbff04536}},
                        Case{0x007F, 0x40A00000, {0xbe3d40a8, 0xbff04535}}}) {
    c.g_fpu_cw = k.cw;
    // The height of -2^-26 is exact as a float, and subtracting it from the character's 2.0 gives
    // the 2 + 2^-26 that the two precisions treat differently.
    put_floats(kScene + 200, {0x1.82468p-1f, -0x1p-26f, 0x1.94b1b4p-1f, 1.0f});
    stf32(kScene + 220, 0x1.5aad74p-2f);
    put_floats(kCharScene + 200, {3.0f, 2.0f, 4.0f, 1.0f});
    update(0x090000D3, 0x1600002E);
    EXPECT_EQ(ld32(kObj + As::kCharacterDistance), k.distance) << std::hex << k.cw;
    EXPECT_EQ(launch, k.launch) << std::hex << k.cw;
  }
}

// Walks the choices in order of precedence, with pairs of distances on either side of a limit.
// Comparisons are strict: with strike range 2 the reach is 10, so 9.9 strikes and 10.0 does not.
// With range 1 the reach is 5, so 5.9 strikes through bit 2 alone.
TEST_F(AnimationStateUpdateTest, ChooseBody) {
  bool in_area = false;
  auto& area = fake(guest_addr::GameObject_TestPositionInArea, "InArea").pops(16).does(
      [&](GuestContext& g, const FakeCall&) { g.g_eax = in_area ? 1 : 0x100; });
  auto& clear_mode = fake(guest_addr::Object_ClearTargetMode, "ClearTargetMode");
  const struct {
    uint32_t behaviour;
    float strike_range;
    double distance;
    bool in_area;
    uint32_t played;
    float p;
  } cases[] = {
      {0x80000000u, 2.0f, 9.0, false, 0x09000125, 1000.0f},
      {0, 2.0f, 1.5, false, 0x09000027, 1000.0f},
      {1, 2.0f, 5.0, true, 0x09000062, 0.0f},
      {1, 2.0f, 10.0, true, 0x090000E0, 0.0f},
      {2, 2.0f, 9.9, false, 0x090000D3, 1.0f},   // within five times the strike range
      {2, 2.0f, 10.0, false, 0x09000029, 1.0f},
      {6, 1.0f, 5.9, false, 0x090000D3, 1.0f},   // bit 2: within the near limit
      {6, 1.0f, 6.0, false, 0x09000029, 1.0f},
  };
  for (const auto& k : cases) {
    st32(kObj + As::kBehaviour, k.behaviour);
    stf32(kObj + As::kStrikeRange, k.strike_range);
    distance_ = k.distance;
    in_area = k.in_area;
    update(0x09000004);
    ASSERT_EQ(play_->count(), 1u) << k.distance;
    EXPECT_EQ(play_->call(0).args[0], k.played) << k.distance;
    EXPECT_EQ(play_->call(0).arg_f32(1), k.p) << k.distance;
    // The target mode is cleared exactly when the area test says yes.
    EXPECT_EQ(clear_mode.count(), k.in_area ? 1u : 0u);
    if (k.in_area) {
      EXPECT_EQ(area.call(0).arg_f32(0), 3.0f);  // the character's position by value
    }
  }
}

TEST_F(AnimationStateUpdateTest, ChooseBodyComparesTheKeptStrikeReach) {
  // 5 x (1 + 2^-23) stays on the x87 stack for the compare with the stored distance 5 + 2^-21: it is
  // a quarter step above it with 53 bits (the strike animation), and rounds onto it with 24 bits
  // (the next choice). Worked out by hand: 5 + 5 x 2^-23 = 5 + 2^-21 + 2^-23.
  fake(guest_addr::GameObject_TestPositionInArea, "InArea").pops(16).returns(0);
  fake(guest_addr::Object_ClearTargetMode, "ClearTargetMode");
  struct Case {
    uint16_t cw;
    uint32_t played;
  };
  for (const Case& k : {Case{0x037F, 0x090000D3}, Case{0x007F, 0x09000029}}) {
    c.g_fpu_cw = k.cw;
    st32(kObj + As::kBehaviour, 2);
    stf32(kObj + As::kStrikeRange, 0x1.000002p+0f);
    // This is 5 + 2^-21, which a float holds exactly, so storing the distance does not change it.
    // With 24-bit rounding the reach becomes equal to it, and equality counts as out of reach.
    distance_ = 0x1.400002p+2;
    update(0x09000004);
    ASSERT_EQ(play_->count(), 1u) << std::hex << k.cw;
    EXPECT_EQ(play_->call(0).args[0], k.played) << std::hex << k.cw;
  }
}

}  // namespace animation_state_update_test
