// The three-timer object's per-frame update and its mode-1 behaviour. The current animation is the
// state and the frame's animation event its input: the object watches for the character,
// wanders through its region in free directions, turns to face and chases the character, strikes
// it when it stands a little above, walks its patrol points and falls back to its home point.
// Three timers pace it: the action pause, the watch timer and the re-aim pause.
#include <bit>
#include <cmath>

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/engine/scene_base/rate_node.h"
#include "title/game/object_core/countdown_timer.h"
#include "title/game/object_core/game_object.h"
#include "title/game/object_core/registered_object.h"
#include "title/game/object_interface/object_interface.h"
#include "title/game/objects_5/objects_5.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_a_states_1.h"
#include "title/symbols/game_character_b.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_character_d.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_4.h"
#include "title/symbols/game_objects_5.h"
#include "title/symbols/game_float_objects.h"

namespace {

// The states of the first case table (0x09000002 .. 0x0900002A), as offsets into the routine.
constexpr uint32_t kMode1BodyWatch = 0x51;
// Each offset is matched against a table word minus the routine's address. kMode1BodyDone occurs
// in both switches as the entry that does nothing of its own and goes on to the common end of the
// frame.
constexpr uint32_t kMode1BodyWander = 0x2C2;
constexpr uint32_t kMode1BodyFollowUp = 0x54D;
constexpr uint32_t kMode1BodyGuard = 0x597;
constexpr uint32_t kMode1BodyShortStrike = 0xA4B;
constexpr uint32_t kMode1BodyStrike = 0xB99;
constexpr uint32_t kMode1BodyChase = 0xBF0;
constexpr uint32_t kMode1BodyWatchReset = 0xF22;
constexpr uint32_t kMode1BodyDone = 0x13FE;
// The states of the second case table (0x09000073 .. 0x09000129).
constexpr uint32_t kMode1BodyDrop = 0xFBF;
constexpr uint32_t kMode1BodyTumble = 0xFEB;
constexpr uint32_t kMode1BodyEnd = 0x103C;
constexpr uint32_t kMode1BodySettle = 0x13DE;

constexpr uint32_t kMode1LowBase = 0x09000002;
// Both tables are entered through an unsigned subtraction, so an id below the base wraps to a huge
// number and fails the same comparison as one that is too high.
constexpr uint32_t kMode1LowLast = 0x28;
constexpr uint32_t kMode1HighBase = 0x09000073;
constexpr uint32_t kMode1HighLast = 0xB6;

constexpr uint32_t kMode1Stand = 0x09000002;
constexpr uint32_t kMode1Rest = 0x0900000D;
constexpr uint32_t kMode1Roam = 0x09000011;
constexpr uint32_t kMode1Jab = 0x09000012;
constexpr uint32_t kMode1Face = 0x09000013;
constexpr uint32_t kMode1Lunge = 0x09000027;
constexpr uint32_t kMode1Watch = 0x09000029;
constexpr uint32_t kMode1Idle = 0x0900002A;
constexpr uint32_t kMode1Land = 0x09000062;
constexpr uint32_t kMode1Walk = 0x090000E0;
constexpr uint32_t kMode1TurnToFace = 0x0900013B;
constexpr uint32_t kMode1Look = 0x09000193;
constexpr uint32_t kMode1Aim = 0x09000194;
constexpr uint32_t kMode1Rise = 0x090001B4;
constexpr uint32_t kMode1Ended = 0x16000004;
constexpr uint32_t kMode1HitMoment = 0x16000008;
constexpr uint32_t kMode1EndMarker = 0x0400006A;
constexpr uint32_t kMode1DropMode = 2;
constexpr uint32_t kMode1FrameEndArg = 4;
// The frame counter may reach 15 without effect; the first frame that sees 16 asks for a new
// direction.
constexpr int32_t kMode1FramesPerDirection = 15;
// Three failed picks in a row each bring a short wait; the fourth sends the object home.
constexpr int32_t kMode1PicksBeforeHome = 3;
// Compared with "greater than", so a rest becomes possible from the fifth arrival on.
constexpr int32_t kMode1ArrivalsBeforeRest = 4;

// Values passed as argument words are kept as bit patterns, while those used in comparisons or
// written to timers are floats. This is why the close and jab reaches appear in both forms; the
// two forms must be changed together.
constexpr uint32_t kMode1Turn = 0x3DCCCCCDu;         // 0.1
constexpr uint32_t kMode1SlowTurn = 0x3CF5C28Fu;     // 0.03
constexpr uint32_t kMode1One = 0x3F800000u;          // 1.0
constexpr uint32_t kMode1Two = 0x40000000u;          // 2.0
constexpr uint32_t kMode1ProbeReach = 0x40000000u;   // 2.0
constexpr uint32_t kMode1CloseReach = 0x41A20000u;   // 20.25, squared
// Squared, as the ground distance is: 3.5 * 3.5 = 12.25, 4.5 * 4.5 = 20.25, 2.3 * 2.3 = 5.29 and 8
// * 8 = 64.
constexpr uint32_t kMode1JabReach = 0x41440000u;     // 12.25, squared
constexpr uint32_t kMode1StrikeScale = 0x41200000u;  // 10.0
constexpr float kMode1NimbleReach = 5.29f;           // squared
constexpr float kMode1CloseReachF = 20.25f;
constexpr float kMode1JabReachF = 12.25f;
constexpr float kMode1OpenLimit = 64.0f;             // squared, outside the region
constexpr float kMode1NimbleProbe = 1.0f;
constexpr float kMode1Half = 0.5f;
constexpr float kMode1LongPause = 10.0f;
constexpr float kMode1StrikePause = 3.0f;
constexpr float kMode1WatchTime = 3.0f;
constexpr float kMode1RetryTime = 1.0f;
constexpr float kMode1LostTime = 5.0f;

// One frame of the mode-1 behaviour: the object, its scene object and the rate target.
struct Mode1Frame {
  GuestContext& c;
  GuestSite site;
  uint32_t self;
  uint32_t scene;
  // The speed the model should ease towards. It begins each frame at 1.0, and face_check lowers it
  // to 0.5 for that frame only.
  float rate;

  bool nimble() const { return (ld8(self + ThreeTimerObject::kOptions) & ThreeTimerObject::kOptionNimble) != 0; }
  uint32_t event() const { return ld32(self + GameObject::kEventId); }
  double zero() const { return ldf32(guest_data::FloatZero); }
  // Arrival means closer than this value. The end state also uses it, as the model value that
  // finishes the sequence.
  double arrive() const { return ldf32(guest_data::FloatTwo); }
  // A far reach of zero or less counts as not set, and callers test this before they ask about the
  // reach.
  bool far_set() const { return static_cast<double>(ldf32(self + ThreeTimerObject::kFarReach)) > zero(); }

  void anim(int at, uint32_t id, uint32_t value = 0) {
    c.icall_this(site(at), guest_addr::RequestAnimationEx, self, id, value, 0u);
  }
  // The slot answers on the x87 stack, so the answer must be popped to keep the stack level.
  void look(int at) {
    c.vcall(site(at), self, ThreeTimerObject::kSlotTurn, kMode1Turn);
    c.fpop();  // its float answer is not used
  }
  void move(int at) { c.icall_this(site(at), guest_addr::GameObject_MoveLocalAndSnap, self); }
  // Only the low byte of EAX carries the answer. The reach is a squared distance in raw bits,
  // which is why in_reach_field can pass a field on without converting it.
  bool in_reach(int at, uint32_t reach_sq) {
    c.icall_this(site(at), guest_addr::ThreeTimerObject_IsActiveCharacterInReach, self, reach_sq);
    return (c.g_eax & 0xFF) != 0;
  }
  bool in_reach_field(int at, uint32_t field) { return in_reach(at, ld32(self + field)); }
  bool in_region(int at) {
    c.icall_this(site(at), guest_addr::Object_CharacterInReachUnlessBusy, self);
    return (c.g_eax & 0xFF) != 0;
  }
  double ground_sq(int at) {
    c.icall_cdecl(site(at), guest_addr::GroundDistanceSqFromActiveCharacter, scene + SceneObjectApi::kPosition);
    return c.fpop();
  }
  double value(int at) {
    c.icall_this(site(at), guest_addr::GameObject_GetModelValueSlot, self);
    return c.fpop();
  }
  double to_target(int at) {
    c.icall_this(site(at), guest_addr::GameObject_DistanceToTargetOrCharacter, self);
    return c.fpop();
  }
  // Takes the timer's offset within the object, not its address. True means that the time has run
  // out.
  bool timer_out(int at, uint32_t timer) {
    c.icall_this(site(at), guest_addr::CountdownTimer_Update, self + timer);
    return (c.g_eax & 0xFF) != 0;
  }
  // Sets the length and stamps the timer with the current clock, so time that passed before this
  // call is not counted.
  void start(uint32_t timer, float seconds) {
    stf32(self + timer + CountdownTimer::kRemaining, seconds);
    st32(self + timer + CountdownTimer::kLastClock, ld32(guest_data::GameClock));
  }
  // Only the remaining time is zeroed; the clock stamp stays as it was, unlike in start.
  void stop(uint32_t timer) { st32(self + timer + CountdownTimer::kRemaining, 0); }
  uint32_t random(int at) {
    c.icall_this(site(at), guest_addr::Random_Int, guest_data::GameRandomSeed);
    return c.g_eax;
  }
  // The object aims at the active character again.
  void clear_target() {
    // The mode bits and the pointer are cleared together so that they cannot disagree. A zero
    // pointer also tells the chase that there is no chosen direction to follow.
    st8(self + GameObject::kTargetModeFlags,
        static_cast<uint8_t>(ld8(self + GameObject::kTargetModeFlags) & ~ThreeTimerObject::kTargetBits));
    st32(self + GameObject::kTargetPointer, 0);
  }
  // The re-aim pause: E plus 0 to 2 seconds.
  void reaim(int at) {
    // The remainder is 0, 1 or 2 and the base comes from FloatTwo, so the pause is 2, 3 or 4
    // seconds long. The variation keeps the object from choosing directions at a fixed beat.
    uint32_t r = random(at) % 3;
    double s =
        c.fprec_add(static_cast<double>(r), static_cast<double>(ldf32(guest_data::FloatTwo)));
    stf32(self + ThreeTimerObjectParts::kReaimTimer + CountdownTimer::kRemaining, static_cast<float>(s));
    st32(self + ThreeTimerObjectParts::kReaimTimer + CountdownTimer::kLastClock, ld32(guest_data::GameClock));
  }
  // The character's height above the object lies strictly between U and the object's limit.
  bool above() {
    uint32_t cs = ld32(guest_data::ActiveCharacterSceneObject);
    double dy = c.fprec(static_cast<double>(ldf32(cs + SceneObjectApi::kPosition + Vec4::kY)) -
                        static_cast<double>(ldf32(scene + SceneObjectApi::kPosition + Vec4::kY)));
    // Strict on both sides: a height exactly on either bound does not count as above.
    return static_cast<double>(ldf32(guest_data::Float_3090D8)) < dy &&
           dy < static_cast<double>(ldf32(self + ThreeTimerObject::kStrikeHeight));
  }
  // Virtual slot 122 of the character: the object's position and the way from it to the character.
  void strike(int at) {
    c.vcall(site(at), self, CharacterReportSlots::kSlotReportValue);
    uint32_t r = c.g_eax;
    uint32_t sp = scene + SceneObjectApi::kPosition;
    uint32_t tp = ld32(guest_data::ActiveCharacterSceneObject) + SceneObjectApi::kPosition;
    uint32_t d[4];
    // All four components are subtracted, W included, so two points with the same W give a
    // direction whose W is 0.
    for (uint32_t i = 0; i < 4; ++i) {
      d[i] = std::bit_cast<uint32_t>(static_cast<float>(
          c.fprec(static_cast<double>(ldf32(tp + 4 * i)) - static_cast<double>(ldf32(sp + 4 * i)))));
    }
    c.vcall(site(at + 1), ld32(guest_data::ActiveCharacter), CharacterReportSlots::kSlotContact,
            CharacterReportSlots::kKindContact, 0u, 1u, ld32(sp + Vec4::kX), ld32(sp + Vec4::kY), ld32(sp + Vec4::kZ),
            ld32(sp + Vec4::kW), d[0], d[1], d[2], d[3], kMode1StrikeScale, r, 0u);
  }
  // On the end event: back to idle, and the re-aim pause.
  void end_follow_up(int at) {
    if (event() != kMode1Ended) return;
    anim(at, kMode1Idle);
    reaim(at + 1);
  }
  // The point k ahead of the object is inside the region, free of obstacles and outside every
  // circle of the region.
  bool probe_clear(int at, double k) {
    uint32_t region = ld32(self + ThreeTimerObject::kRegion);
    uint32_t pos = scene + SceneObjectApi::kPosition;
    double yaw = ldf32(scene + SceneObjectApi::kYaw);
    // Sine and cosine are each computed by a push, the x87 operation and a pop, so the stack is
    // level again before the calls below.
    c.fpush(yaw);
    x87_op_fsin(c);
    double s = c.fpop();
    c.fpush(yaw);
    x87_op_fcos(c);
    double co = c.fpop();
    // The point lives in guest memory because two of the tests take its address.
    GuestLocal p(c, Vec4::kSize);
    // Ahead is the direction (-sin yaw, -cos yaw) on the ground plane. With yaw 0 and k = 1, a
    // position of (10, 2, 20) gives the point (10, 2, 19); height and W are copied unchanged.
    stf32(p + Vec4::kX, static_cast<float>(c.fprec(static_cast<double>(ldf32(pos + Vec4::kX)) -
                                                   c.fprec_mul(k, s))));
    st32(p + Vec4::kY, ld32(pos + Vec4::kY));
    stf32(p + Vec4::kZ, static_cast<float>(c.fprec(static_cast<double>(ldf32(pos + Vec4::kZ)) -
                                                   c.fprec_mul(k, co))));
    st32(p + Vec4::kW, ld32(pos + Vec4::kW));
    c.icall_this(site(at), guest_addr::PointListAsset_TestPosition, region, p.addr());
    // The first test must answer true and the next two must answer false. The first wrong answer
    // ends the probe, so the later calls are made only when they can still matter.
    if ((c.g_eax & 0xFF) == 0) return false;
    c.icall_this(site(at + 1), guest_addr::ThreeTimerObject_TestObstacles, self, ld32(p + Vec4::kX),
                 ld32(p + Vec4::kY), ld32(p + Vec4::kZ), ld32(p + Vec4::kW), kMode1ProbeReach);
    if ((c.g_eax & 0xFF) != 0) return false;
    c.icall_this(site(at + 2), guest_addr::PathAsset_InAnyCircle, region, p.addr());
    return (c.g_eax & 0xFF) == 0;
  }
  // |AngleDifference(yaw, yaw towards the target)|.
  double facing_error(int at) {
    c.icall_this(site(at), guest_addr::GameObject_YawFromTarget, self);
    // The yaw is narrowed to a float because it goes on as one argument word.
    float y = static_cast<float>(c.fpop());
    c.icall_cdecl(site(at + 1), guest_addr::AngleDifference, ld32(scene + SceneObjectApi::kYaw),
                  std::bit_cast<uint32_t>(y));
    // The sign, which would tell left from right, is dropped: callers only want to know how far
    // the object is turned away.
    return std::fabs(c.fpop());
  }
  // A sharp turn slows the model down.
  void face_check(int at) {
    // More than a sixth of pi, 30 degrees, counts as sharp. Nothing is written to the model here;
    // the end of the frame eases it towards the lower rate.
    if (facing_error(at) > static_cast<double>(ldf32(guest_data::FloatSixthPi))) rate = kMode1Half;
  }
  // ThreeTimerObject_PickFreeDirection towards a copy of the character's position, or with none.
  bool pick(int at, bool towards_character) {
    if (!towards_character) {
      // A zero address in place of a point asks for any free direction.
      c.icall_this(site(at), guest_addr::ThreeTimerObject_PickFreeDirection, self, 0u);
      return (c.g_eax & 0xFF) != 0;
    }
    // The callee works on a guest copy, so it is not handed the address of the character's own
    // position.
    GuestLocal copy(c, Vec4::kSize);
    guest_copy(copy.addr(), ld32(guest_data::ActiveCharacterSceneObject) + SceneObjectApi::kPosition, Vec4::kSize);
    c.icall_this(site(at), guest_addr::ThreeTimerObject_PickFreeDirection, self, copy.addr());
    return (c.g_eax & 0xFF) != 0;
  }
  void new_direction(int at) {
    // The count restarts even when the pick fails, so a failed attempt is not repeated in the very
    // next frame on account of the counter.
    st32(self + ThreeTimerObject::kFrameCount, 0);
    if (!pick(at, true)) {
      clear_target();
      return;
    }
    // A new direction more than a quarter turn away interrupts the chase, so that the object looks
    // round first; smaller turns are made while running.
    if (facing_error(at + 1) > static_cast<double>(ldf32(guest_data::FloatHalfPi))) {
      anim(at + 3, kMode1Look);
      reaim(at + 4);
    }
  }
  void target_point(int at, uint32_t point) {
    c.icall_this(site(at), guest_addr::GameObject_SetTargetPoint, self, ld32(point + Vec4::kX),
                 ld32(point + Vec4::kY), ld32(point + Vec4::kZ), ld32(point + Vec4::kW));
  }
  // Forgets arrivals, failed picks and the frame count together, so a new round of wandering does
  // not inherit limits that were nearly used up.
  void restart_roam() {
    st32(self + ThreeTimerObject::kArrivals, 0);
    st32(self + ThreeTimerObject::kFailedPicks, 0);
    st32(self + ThreeTimerObject::kFrameCount, 0);
  }
};

// Watch: react to the character, else pick a new wander direction when the watch timer runs out.
void mode1_watch(Mode1Frame& f) {
  // The tests run from the most to the least pressing, and each reaction returns, so at most one
  // of them happens in a frame.
  if (f.in_region(33)) {
    if (f.pick(34, true)) {
      f.anim(35, kMode1Walk);
      st32(f.self + ThreeTimerObject::kFrameCount, 0);
    } else {
      // The character is in the region but no way towards it is free, so the object drops its
      // target and keeps watch for a while before it tries again.
      f.clear_target();
      f.anim(36, kMode1Watch);
      f.start(ThreeTimerObjectParts::kWatchTimer, kMode1WatchTime);
      f.reaim(37);
    }
    return;
  }
  if (f.in_reach_field(38, ThreeTimerObject::kNearReach)) {
    f.anim(39, kMode1Watch);
    f.start(ThreeTimerObjectParts::kWatchTimer, kMode1WatchTime);
    f.reaim(40);
    return;
  }
  if (f.far_set() && f.in_reach_field(41, ThreeTimerObject::kFarReach)) {
    f.anim(42, kMode1Watch);
    // For a character in the far reach both timers are emptied, where the near reach above gives
    // them a fresh time. The guard state therefore does not have to wait for them.
    f.stop(ThreeTimerObjectParts::kWatchTimer);
    f.stop(ThreeTimerObjectParts::kReaimTimer);
    return;
  }
  if (lds32(f.self + ThreeTimerObject::kPatrolCount) > 0) {
    // The remainder runs from 0 to 9, and only 7, 8 and 9 pass, about three frames in ten. The
    // number is drawn even when the flag below forbids the result.
    uint32_t r = f.random(43) % 10;
    if (r > 6 && ld8(f.self + ThreeTimerObject::kWatchFlag) != 0) {
      f.anim(44, kMode1Watch);
      f.stop(ThreeTimerObjectParts::kWatchTimer);
      f.stop(ThreeTimerObjectParts::kReaimTimer);
      // The flag allows one such switch and is set again only when the watch timer has run out, so
      // the object does not fall back into watching frame after frame.
      st8(f.self + ThreeTimerObject::kWatchFlag, 0);
      return;
    }
  }
  // While the timer runs nothing else happens; the steps below choose where to go next.
  if (!f.timer_out(45, ThreeTimerObjectParts::kWatchTimer)) return;
  st8(f.self + ThreeTimerObject::kWatchFlag, 1);
  if (f.pick(46, false)) {
    f.anim(47, kMode1Land);
    f.restart_roam();
    return;
  }
  // The count covers failures in a row, since restart_roam clears it after a success. Failures one
  // to three wait one second each, and the fourth passes this test and falls through to the way
  // home.
  int32_t failed = lds32(f.self + ThreeTimerObject::kFailedPicks) + 1;
  st32(f.self + ThreeTimerObject::kFailedPicks, static_cast<uint32_t>(failed));
  if (failed <= kMode1PicksBeforeHome) {
    f.start(ThreeTimerObjectParts::kWatchTimer, kMode1RetryTime);
    return;
  }
  // No free direction four times in a row: go home.
  f.target_point(48, f.self + GameObject::kHomePosition);
  f.anim(49, kMode1Land);
  f.restart_roam();
}

// Wander: walk to the chosen point, react to the character, and choose the next point or rest.
void mode1_wander(Mode1Frame& f) {
  // A nimble object turns by 0.1 and the others by 0.03, so the same course takes them a wider
  // curve.
  f.c.icall_this(f.site(50), guest_addr::GameObject_TurnTowardsTarget, f.self, f.nimble() ? kMode1Turn : kMode1SlowTurn);
  f.c.fpop();
  f.move(51);
  // Comes after the turn and the move, so the error is measured on this frame's heading.
  f.face_check(52);
  // None of these reactions returns. The arrival and frame-count tests below still run in the same
  // frame and may ask for another animation.
  if (f.in_region(54)) {
    if (!f.pick(55, true)) f.clear_target();
    f.anim(56, kMode1Roam);
  } else if (f.in_reach_field(57, ThreeTimerObject::kNearReach)) {
    f.clear_target();
    f.anim(58, kMode1Look);
    // The near reach starts a three-second watch, while the far reach below empties the timers
    // instead.
    f.start(ThreeTimerObjectParts::kWatchTimer, kMode1WatchTime);
    f.reaim(59);
  } else if (f.far_set() && f.in_reach_field(60, ThreeTimerObject::kFarReach)) {
    f.clear_target();
    f.anim(61, kMode1Look);
    f.stop(ThreeTimerObjectParts::kWatchTimer);
    f.stop(ThreeTimerObjectParts::kReaimTimer);
  }
  // The course is kept as long as the target is at least the arrival distance away and no more
  // than 15 frames have passed. Either an arrival or the sixteenth frame goes on to a new choice.
  if (f.to_target(62) >= f.arrive() && lds32(f.self + ThreeTimerObject::kFrameCount) <= kMode1FramesPerDirection) return;
  st32(f.self + ThreeTimerObject::kFrameCount, 0);
  // The distance is asked for again to tell an arrival from a course that merely ran out of
  // frames; only an arrival brings the rest closer.
  if (f.to_target(63) < f.arrive()) {
    st32(f.self + ThreeTimerObject::kArrivals, ld32(f.self + ThreeTimerObject::kArrivals) + 1);
  }
  uint32_t r = f.random(64) % 10;
  // Only 8 and 9 of the ten remainders pass, and at least five arrivals are needed, so the object
  // wanders for a while and then rests at an unpredictable moment.
  if (r >= 8 && lds32(f.self + ThreeTimerObject::kArrivals) > kMode1ArrivalsBeforeRest) {
    f.clear_target();
    f.anim(65, kMode1Land, kMode1One);
    f.start(ThreeTimerObjectParts::kWatchTimer, kMode1WatchTime);
    return;
  }
  if (f.pick(66, false)) return;
  // With no free direction the object rests as above, but the arrival count does not matter here.
  f.clear_target();
  f.anim(67, kMode1Land, kMode1One);
  f.start(ThreeTimerObjectParts::kWatchTimer, kMode1WatchTime);
}

// Guard: keep watch, approach from afar, strike up close, patrol, or pick a direction towards
// the character once the re-aim pause has run out.
void mode1_guard(Mode1Frame& f) {
  uint32_t self = f.self;
  f.look(70);
  // The character counts as gone only when the watch time is over and neither reach holds. A far
  // reach that is not set cannot hold the object here.
  if (f.timer_out(71, ThreeTimerObjectParts::kWatchTimer) && !f.in_reach_field(72, ThreeTimerObject::kNearReach) &&
      !(f.far_set() && f.in_reach_field(73, ThreeTimerObject::kFarReach))) {
    if (!f.in_region(74)) {
      f.start(ThreeTimerObjectParts::kWatchTimer, kMode1WatchTime);
      f.anim(75, kMode1Watch, kMode1One);
    } else {
      // Out of reach but still in the region: the object sets off after the character if a way is
      // free.
      f.stop(ThreeTimerObjectParts::kWatchTimer);
      if (f.pick(76, true)) {
        f.anim(77, kMode1Walk, kMode1Two);
        st32(self + ThreeTimerObject::kFrameCount, 0);
      } else {
        f.clear_target();
      }
    }
    // Both outcomes drop the action pause, as it belonged to the situation that has just ended.
    // The frame then goes on with the tests below.
    f.stop(ThreeTimerObjectParts::kPauseTimer);
  }
  if (!f.timer_out(78, ThreeTimerObjectParts::kPauseTimer)) {
    // Only a pause that was started with the flag at 1, the one after an aimed action, may end
    // early. A strike's pause has the flag at 0 and runs to its end.
    if (lds32(self + ThreeTimerObject::kCutShort) != 1) return;
    if (f.in_reach(79, kMode1CloseReach)) f.stop(ThreeTimerObjectParts::kPauseTimer);
    // The second way to end the pause: the re-aim time is over and the character is in the region.
    // In both ways the frame still returns, so the action follows in a later one.
    if (f.timer_out(80, ThreeTimerObjectParts::kReaimTimer) && f.in_region(81)) {
      f.stop(ThreeTimerObjectParts::kPauseTimer);
    }
    return;
  }
  if (f.far_set() && f.in_reach_field(82, ThreeTimerObject::kFarReach)) {
    // Inside the region the aimed action starts beyond the near reach; outside it the character
    // must be more than 8 away (64 squared). A closer character is left to the strike tests.
    double limit = f.in_region(83) ? static_cast<double>(ldf32(self + ThreeTimerObject::kNearReach))
                                   : static_cast<double>(kMode1OpenLimit);
    if (f.ground_sq(84) > limit) {
      f.anim(85, kMode1Aim);
      f.start(ThreeTimerObjectParts::kPauseTimer, kMode1LongPause);
      st32(self + ThreeTimerObject::kCutShort, 1);
      return;
    }
  }
  if (f.above()) {
    // The probe looks one unit ahead for a nimble object and otherwise as far as a value from the
    // game's data says.
    double k = f.nimble() ? static_cast<double>(kMode1NimbleProbe) : static_cast<double>(ldf32(guest_data::Float_30A208));
    bool clear = f.probe_clear(86, k);
    // The probe decides which strike is possible. At a squared distance of 16 a clear way gives
    // the lunge (16 is within 20.25), while a blocked way gives nothing, as the jab needs 12.25.
    if (clear && f.in_reach(89, kMode1CloseReach)) {
      f.anim(90, kMode1Lunge);
      f.start(ThreeTimerObjectParts::kPauseTimer, kMode1StrikePause);
      // With the flag at 0 the three seconds after a strike cannot be cut short.
      st32(self + ThreeTimerObject::kCutShort, 0);
      return;
    }
    if (!clear && f.in_reach(91, kMode1JabReach)) {
      f.anim(92, kMode1Jab);
      f.start(ThreeTimerObjectParts::kPauseTimer, kMode1StrikePause);
      st32(self + ThreeTimerObject::kCutShort, 0);
      return;
    }
  }
  uint32_t count = ld32(self + ThreeTimerObject::kPatrolCount);
  // Patrolling is the choice for a character outside the near reach, once the aimed action and the
  // strikes have been passed over.
  if (count != 0 && !f.in_reach_field(93, ThreeTimerObject::kNearReach)) {
    uint32_t i = ld32(self + ThreeTimerObject::kPatrolNext);
    // The stored index moves on and wraps, while the target uses the old one: with four points and
    // index 3, point 3 is aimed at and the next index is 0.
    st32(self + ThreeTimerObject::kPatrolNext, i + 1 < count ? i + 1 : 0);
    f.target_point(94, self + ThreeTimerObject::kPatrolPoints + i * Vec4::kSize);
    f.anim(95, kMode1Aim);
    st32(self + ThreeTimerObject::kCutShort, 0);
    return;
  }
  // The last choice is to go after the character. It needs the re-aim pause to be over, and it is
  // left out at close range, where the strikes apply.
  if (f.timer_out(96, ThreeTimerObjectParts::kReaimTimer) && f.in_region(97) && !f.in_reach(98, kMode1CloseReach)) {
    f.stop(ThreeTimerObjectParts::kWatchTimer);
    f.stop(ThreeTimerObjectParts::kPauseTimer);
    if (f.pick(99, true)) {
      f.anim(100, kMode1Walk, kMode1Two);
    } else {
      f.clear_target();
    }
  }
}

// The strike states: at the hit moment strike within the reach, else the end follow-up.
void mode1_strike(Mode1Frame& f, int at, double reach) {
  // The object keeps moving through the whole strike, the hit frame included, so the distance
  // below is measured after the move.
  f.move(at);
  if (f.event() == kMode1HitMoment) {
    // A miss at the hit moment has no consequence of its own: the state goes on until its end
    // event. The distance is measured only if the height fits.
    if (f.above() && f.ground_sq(at + 1) < reach) f.strike(at + 2);
    return;
  }
  // The call sites run on from at: the move, the distance, two for the strike and two for the
  // follow-up. Callers must leave room for all six numbers.
  f.end_follow_up(at + 4);
}

// Chase: turn and run at the character, lunge when the way ahead is clear, give up when it
// leaves the region.
void mode1_chase(Mode1Frame& f) {
  uint32_t self = f.self;
  // The chase turns at the quick rate for every object, unlike the wandering, where only a nimble
  // one does.
  f.c.icall_this(f.site(113), guest_addr::GameObject_TurnTowardsTarget, self, kMode1Turn);
  f.c.fpop();
  f.move(114);
  f.face_check(115);
  // An object without a region cannot lose the character this way. The test does not return, so
  // the strike and direction tests below run as well.
  if (ld32(self + ThreeTimerObject::kRegion) != 0 && !f.in_region(117)) {
    f.start(ThreeTimerObjectParts::kWatchTimer, kMode1LostTime);
    // A character that has left the region but is still near makes the object look round; a
    // distant one sends it to the landing state, from which it goes back to standing or resting.
    if (f.ground_sq(118) < static_cast<double>(ldf32(self + ThreeTimerObject::kNearReach))) {
      f.anim(119, kMode1Look);
      f.reaim(120);
    } else {
      f.anim(121, kMode1Land, kMode1One);
    }
  }
  // A nimble object must come within 2.3, the others within 4.5, before the strike is considered.
  double reach = f.nimble() ? static_cast<double>(kMode1NimbleReach) : static_cast<double>(kMode1CloseReachF);
  // Measured once and kept, so both tests below judge the same distance.
  double d2 = f.ground_sq(122);
  if (d2 < reach) {
    double k = f.nimble() ? static_cast<double>(kMode1NimbleProbe) : static_cast<double>(ldf32(guest_data::FloatThree));
    if (f.probe_clear(123, k)) {
      f.anim(126, kMode1Rise);
    } else if (d2 < static_cast<double>(ldf32(guest_data::Float_30ADD4))) {
      f.anim(127, kMode1Look);
      f.reaim(128);
    }
  }
  // With the target cleared there is no chosen direction to finish, so the object simply keeps
  // turning and running, and no new pick is made.
  if (ld32(self + GameObject::kTargetPointer) == 0) return;
  // The frame limit makes the object correct its course even if it does not reach the chosen
  // point, since the character keeps moving.
  if (f.to_target(129) < f.arrive() || lds32(self + ThreeTimerObject::kFrameCount) > kMode1FramesPerDirection) {
    f.new_direction(130);
  }
}

}  // namespace

// EAX = 2 at the end of every ordinary frame, -1 after the end sequence.
GUEST_FUNCTION(0x6C090, ThreeTimerObject_UpdateMode1) {
  uint32_t self = c.g_ecx;
  // Counted before the state runs. A state that resets the counter sees 1 in the next frame, so a
  // limit of "more than 15" is met on the sixteenth frame after the reset.
  st32(self + ThreeTimerObject::kFrameCount, ld32(self + ThreeTimerObject::kFrameCount) + 1);
  Mode1Frame f{c, site, self, ld32(self + RegisteredObject::kSceneObject), 1.0f};
  // Kept from the start of the frame: a request made by a state does not send the same frame into
  // a second one.
  uint32_t anim = ld32(self + GameObject::kCurrentAnimation);
  uint32_t event = f.event();
  bool ended = event == kMode1Ended;

  if (anim == kMode1Land) {
    f.move(1);
    // The value is read only when the animation ends: above zero the object stands, at zero or
    // below it rests.
    if (ended) f.anim(3, f.value(2) > f.zero() ? kMode1Stand : kMode1Rest);
  } else if (anim == kMode1TurnToFace) {
    // Each test ends the state when it holds (at or beyond the reach, at or beyond the
    // tolerance), so an unordered distance or error goes on.
    if (!(f.ground_sq(4) >= static_cast<double>(ldf32(guest_data::Float_30ADDC))) &&
        !(f.facing_error(5) >= static_cast<double>(ldf32(guest_data::Float_30ADD8)))) {
      // The slot's answer is not needed, but it has to leave the x87 stack before the request.
      c.vcall(site(7), self, ThreeTimerObject::kSlotFace);
      c.fpop();
      f.anim(8, kMode1Face);
    }
  } else if (anim == kMode1Look) {
    f.look(9);
    if (ended) f.anim(10, kMode1Idle);
  } else if (anim == kMode1Aim) {
    // Decides both what the object turns to and what it aims at, so the two cannot point at
    // different things.
    bool patrols = ld32(self + ThreeTimerObject::kPatrolCount) != 0;
    if (!patrols) {
      f.look(11);
    } else {
      c.icall_this(site(12), guest_addr::GameObject_TurnTowardsTarget, self, kMode1Turn);
      c.fpop();
    }
    if (event == kMode1HitMoment) {
      uint32_t aim = patrols ? self + GameObject::kTargetPoint
                             : ld32(guest_data::ActiveCharacterSceneObject) + SceneObjectApi::kPosition;
      c.vcall(site(13), self, CharacterReportSlots::kSlotReport, ld32(aim + Vec4::kX), ld32(aim + Vec4::kY),
              ld32(aim + Vec4::kZ), ld32(aim + Vec4::kW), ld32(self + ThreeTimerObject::kAimValue), 0u);
    } else if (ended) {
      if (lds32(self + ThreeTimerObject::kPatrolCount) > 0) {
        // After a patrol shot the target point is used up. Dropping it and emptying both timers
        // lets the object choose afresh, with the character as its aim again.
        f.clear_target();
        f.stop(ThreeTimerObjectParts::kWatchTimer);
        f.stop(ThreeTimerObjectParts::kPauseTimer);
        f.anim(14, kMode1Watch, kMode1One);
      } else {
        f.anim(15, kMode1Idle);
      }
    }
  } else if (anim == kMode1Rise) {
    f.move(16);
    f.look(17);
    if (event == kMode1HitMoment) {
      // The rising strike moves and turns at the same time, so height and distance are checked on
      // this frame's position. A miss asks for nothing and the state waits for its end event.
      if (f.above() && f.ground_sq(18) < static_cast<double>(ldf32(guest_data::Float_30ADD4))) f.strike(19);
    } else {
      f.end_follow_up(21);
    }
  } else if (anim - kMode1LowBase <= kMode1LowLast) {
    // The byte table maps the id to a small index, and the second table maps that index to an
    // address. For Idle the byte at 0x28, the last one, is read.
    uint32_t k = ld8(guest_data::ThreeTimerObject_UpdateMode1_CaseIndex + (anim - kMode1LowBase));
    uint32_t body = ld32(guest_data::ThreeTimerObject_UpdateMode1_JumpTable + 4 * k);
    switch (body - site.entry) {
      case kMode1BodyWatch:
        mode1_watch(f);
        break;
      case kMode1BodyWander:
        mode1_wander(f);
        break;
      case kMode1BodyFollowUp:
        // Exactly zero returns to Idle; any other value, a negative one included, returns to
        // Stand.
        if (ended) f.anim(69, f.value(68) == f.zero() ? kMode1Idle : kMode1Stand);
        break;
      case kMode1BodyGuard:
        mode1_guard(f);
        break;
      case kMode1BodyShortStrike:
        // One body serves several animations. The jab keeps its shorter reach of 12.25, and
        // whatever else is mapped here uses 20.25.
        mode1_strike(f, 101, anim == kMode1Jab ? static_cast<double>(kMode1JabReachF)
                                               : static_cast<double>(kMode1CloseReachF));
        break;
      case kMode1BodyStrike:
        mode1_strike(f, 107, static_cast<double>(ldf32(guest_data::Float_30ADD4)));
        break;
      case kMode1BodyChase:
        mode1_chase(f);
        break;
      case kMode1BodyWatchReset:
        if (ended) {
          // The empty timer lets the guard state judge at once whether the character is still
          // there, without waiting out an old watch time.
          f.stop(ThreeTimerObjectParts::kWatchTimer);
          f.anim(135, kMode1Idle);
        }
        break;
      case kMode1BodyDone:
        break;
      default:
        // A table word that names none of the states goes on at that address.
        c.g_ecx = self;
        c.ijump(body);
        return;
    }
  } else if (anim - kMode1HighBase <= kMode1HighLast) {
    // The second range, 0x09000073 to 0x09000129, has a byte table and a jump table of its own, so
    // its indexes have nothing to do with those of the first.
    uint32_t k = ld8(guest_data::ThreeTimerObject_UpdateMode1_CaseIndex6D548 + (anim - kMode1HighBase));
    uint32_t body = ld32(guest_data::ThreeTimerObject_UpdateMode1_JumpTable6D534 + 4 * k);
    switch (body - site.entry) {
      case kMode1BodyDrop:
        f.move(23);
        if (ended) f.anim(24, kMode1Land);
        break;
      case kMode1BodyTumble:
        f.move(25);
        if (ended) {
          // A value of exactly 1 means Stand; any other value sends the object off roaming.
          f.anim(27, f.value(26) == static_cast<double>(ldf32(guest_data::FloatOne)) ? kMode1Stand : kMode1Roam);
        }
        break;
      case kMode1BodyEnd:
        // With the end event present the value is not read. Without it the state finishes when the
        // value equals 2.
        if (ended || f.value(28) == f.arrive()) {
          uint32_t scene = f.scene;
          c.icall_cdecl(site(29), guest_addr::SpawnTypedObjectAtObject, kMode1EndMarker, scene, 0u);
          uint32_t sp = scene + SceneObjectApi::kPosition;
          c.icall_cdecl(site(30), guest_addr::RandomDirectionAndIdChoice, ld32(sp + Vec4::kX), ld32(sp + Vec4::kY),
                        ld32(sp + Vec4::kZ), ld32(sp + Vec4::kW), ld32(self + ThreeTimerObject::kDropKind),
                        kMode1DropMode, ld32(scene + SceneObjectApi::kYaw));
          // The end sequence returns here and skips the easing, the clearing of the event and the
          // frame-end slot. The caller stores the -1 as the object's state word.
          c.g_eax = 0xFFFFFFFFu;
          c.ret(0);
          return;
        }
        break;
      case kMode1BodySettle:
        if (ended) f.anim(31, kMode1Idle);
        break;
      case kMode1BodyDone:
        break;
      default:
        c.g_ecx = self;
        c.ijump(body);
        return;
    }
  }

  // The end of every ordinary frame: ease the model's rate towards the target, clear the event.
  uint32_t item = object_interface_model_item_of_scene(f.scene);
  // A scene object without a model item is allowed; there is then no rate to ease.
  if (item != 0) {
    double v = ldf32(item + RateNode::kRate);
    // Moves a tenth of the remaining way in each frame, so the rate glides and does not jump. From
    // 1.0 towards 0.5 the step is -0.05 and the rate becomes 0.95, then 0.905.
    double step = c.fprec(c.fprec(static_cast<double>(f.rate) - v) * static_cast<double>(ldf32(guest_data::FloatTenth)));
    stf32(item + RateNode::kRate, static_cast<float>(c.fprec(v + step)));
  }
  // Cleared before the frame-end slot is called, so that slot already finds no event, and the next
  // frame does not act on this one twice.
  st32(self + GameObject::kEventId, 0);
  c.vcall(site(32), self, ThreeTimerObject::kSlotFrameEnd, kMode1FrameEndArg);
  c.g_eax = 2;
  c.ret(0);
}

// EAX = the state word after the mode's behaviour, or 2 when an early check answered true.
GUEST_FUNCTION(0x6E8C0, ThreeTimerObject_Update) {
  uint32_t self = c.g_ecx;
  // The slot is asked only when its flag is set. A true answer ends the update with 2 and leaves
  // the stored state word as it was.
  if ((ld8(self + GameObject::kHitFlags) & ThreeTimerObject::kAskSlot58) != 0) {
    c.vcall(site(1), self, ThreeTimerObject::kSlotAsk58);
    if ((c.g_eax & 0xFF) != 0) {
      c.g_eax = 2;
      c.ret(0);
      return;
    }
  }
  // The second question is reached only if the first was not asked or answered false.
  if ((ld8(self + GameObject::kHitFlags) & ThreeTimerObject::kAskSlot60) != 0) {
    c.vcall(site(2), self, ThreeTimerObject::kSlotAsk60);
    if ((c.g_eax & 0xFF) != 0) {
      c.g_eax = 2;
      c.ret(0);
      return;
    }
  }
  c.icall_this(site(3), guest_addr::GameObject_ApplyCameraAxes, self, self + ThreeTimerObjectParts::kParams);
  c.vcall(site(4), self, ThreeTimerObject::kSlotFrame);
  // Read after the frame slot has run, so a mode changed in there already counts in this frame.
  uint32_t mode = ld32(self + ThreeTimerObject::kMode);
  if (mode == 0) {
    c.icall_this(site(5), guest_addr::ThreeTimerObject_UpdateMode0, self);
    // The behaviour's answer is kept in the object, so the -1 that ends the sequence stays
    // readable after this call.
    st32(self + GameObject::kLifeWord, c.g_eax);
  } else if (mode == 1) {
    c.call_this(site(6), ThreeTimerObject_UpdateMode1, self);
    st32(self + GameObject::kLifeWord, c.g_eax);
  }
  // For any mode other than 0 or 1 no behaviour runs, and the word stored earlier is returned
  // unchanged.
  c.g_eax = ld32(self + GameObject::kLifeWord);
  c.ret(0);
}
