// The animated game-object base: its constructor, type query, deleting destructor, the small
// methods over its owned follower and target, and the shared empty method.
#include "runtime/core/guest.h"
#include "title/common/deleting_dtor.h"
#include "title/game/object_core/countdown_timer.h"
#include "title/game/objects_3/animated_base.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_3.h"
#include "title/symbols/game_objects_6.h"

namespace {

namespace Anim = AnimatedGameObjectBase;

// One 32-bit store of the constructor. The value is the raw word, so floats appear as their IEEE
// bits: 0x3F800000 is 1.0 and 0x41000000 is 8.0.
struct AnimatedDefault {
  uint32_t offset;
  uint32_t value;
};

// The word defaults of the base, in the order the constructor stores them.
constexpr AnimatedDefault kAnimatedWordDefaults[] = {
    {Anim::kWord564, 0x3F800000u},  {Anim::kModelVariantId, 0x03000002u}, {Anim::kModelTypeId, 0x01000041u},
    {Anim::kAssetRef, 0},           {Anim::kFollower, 0},                 {Anim::kIdHandle, 0},
    {Anim::kTuningClass, 0x14000006u}, {Anim::kTuningKey, 0xFFFFFFFFu},   {Anim::kId1192, 0xFFFFFFFFu},
    {Anim::kId1196, 0xFFFFFFFFu},   {Anim::kId1200, 0xFFFFFFFFu},         {Anim::kWord1204, 0xFFFFFFFFu},
    {Anim::kPathIndex, 0xFFFFFFFFu}, {Anim::kWord1212, 0xFFFFFFFFu},       {Anim::kAnimationRate, 0},
    {Anim::kPauseDuration, 0},           {Anim::kFloat1264, 0x3ECCCCCDu},      {Anim::kFloat1268, 0x40600000u},
    {Anim::kFloat1272, 0x3ECCCCCDu}, {Anim::kFlags1280, 0},               {Anim::kTuningEntryId, 0xFFFFFFFFu},
    {Anim::kId1288, 0x0D000002u},   {Anim::kTuningSetId, 0xFFFFFFFFu},       {Anim::kAnimations, 0x09000029u},
    {Anim::kAnimations + 4, 0x09000002u}, {Anim::kAnimations + 8, 0x0900002Au},
    {Anim::kAnimations + 12, 0x09000027u}, {Anim::kAnimations + 16, 0x0900003Bu},
    {Anim::kAnimations + 20, 0x090000E0u}, {Anim::kProgressFlagId, 0xFFFFFFFFu}, {Anim::kCount1324, 2},
    {Anim::kRadius, 0x41000000u}, {Anim::kFloat1332, 0x40000000u},     {Anim::kWord1336, 0},
    // +1352 .. +1412: the tuning block.
    {Anim::kTuning1352, 0x3F800000u}, {Anim::kTuning1352 + 4, 0x41000000u}, {Anim::kTuning1352 + 8, 0x41000000u},
    {Anim::kTuning1352 + 12, 0},    {Anim::kTuning1352 + 16, 0x41000000u}, {Anim::kTuning1352 + 20, 0},
    {Anim::kTuning1352 + 24, 0x40800000u}, {Anim::kTuning1352 + 28, 0}, {Anim::kTuning1352 + 32, 0},
    {Anim::kTuning1352 + 36, 0x41600000u}, {Anim::kTuning1352 + 40, 0}, {Anim::kTuning1352 + 44, 0},
    {Anim::kTuning1352 + 48, 0x41A00000u}, {Anim::kTuning1352 + 52, 0}, {Anim::kTuning1352 + 56, 0x41200000u},
    {Anim::kTuning1352 + 60, 0x40200000u}, {Anim::kRange, 0x40800000u}, {Anim::kRange + 4, 0x40800000u},
    {Anim::kPathDirection, 1},           {Anim::kFloat1432, 0x3F800000u},      {Anim::kFloat1436, 0x3F800000u},
    {Anim::kWord1464, 0},           {Anim::kWord1468, 3},                 {Anim::kWord1472, 1},
    {Anim::kActionLimit, 1},           {Anim::kWord1480, 0},                 {Anim::kActionCount, 0},
    {Anim::kMode, 0},
};

// The 16-bit fields have their own table because a 32-bit store would also overwrite the
// neighbouring half: +1340 holds 25 while +1342 holds 0.
struct AnimatedHalfDefault {
  uint32_t offset;
  uint16_t value;
};

constexpr AnimatedHalfDefault kAnimatedHalfDefaults[] = {
    {Anim::kTargetModeHalf, 0}, {Anim::kFollowerFlags, 0}, {Anim::kHalf1166, 0}, {Anim::kHalf1276, 0},
    {Anim::kHalf1340, 25},      {Anim::kHalf1342, 0}, {Anim::kHalf1344, 0}, {Anim::kHalf1346, 0},
    {Anim::kFlags1348, 0},
};

// Starts a timer pair: the time remaining, passed as raw float bits, and the current game clock,
// copied as a word without conversion.
void animated_stamp(uint32_t timer, uint32_t remaining) {
  st32(timer + CountdownTimer::kRemaining, remaining);
  st32(timer + CountdownTimer::kLastClock, ld32(guest_data::GameClock));
}

}  // namespace

// The compiler's exception frame that guards the member construction has no documented handler
// of its own here, so it stays out.
GUEST_FUNCTION(0x55A50, AnimatedGameObjectBase_Construct) {
  // Runs the base constructor, then the parameter block's, and only then fills in this class's own
  // fields from the tables. The incoming ECX is kept in a local because it is needed after both
  // calls and as the return value.
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::GameObject_Construct, self);
  // Stored after the base constructor has run, so that this class's vtable is the one left in the
  // object.
  st32(self, guest_data::AnimatedGameObjectBase_vtable);
  c.icall_this(site(2), guest_addr::ObjectParamBlock_ctor, self + Anim::kParamBlock);
  // All five pairs get the same clock reading with nothing remaining; +1456 receives its real
  // duration further down.
  for (uint32_t t : {Anim::kTimer1224, Anim::kTimer1232, Anim::kTimer1240, Anim::kTimer1456, Anim::kTimer1492}) {
    animated_stamp(self + t, 0);
  }
  // No entry covers +1248 to +1263, so this constructor stores nothing there and code must not
  // count on a default in that range.
  for (const AnimatedDefault& d : kAnimatedWordDefaults) st32(self + d.offset, d.value);
  for (const AnimatedHalfDefault& d : kAnimatedHalfDefaults) st16(self + d.offset, d.value);
  st8(self + Anim::kByte1180, 0);
  st8(self + Anim::kByte1428, 0);
  st8(self + Anim::kSkipBaseEntry, 0);
  // The count is in words: four of them cover +1440 to +1455 and end just below the timer at
  // +1456.
  guest_fill32(self + Anim::kWords1440, 0, 4);
  // Replaces the zero from the first loop, so this pair alone starts with time remaining.
  animated_stamp(self + Anim::kTimer1456, 0x41200000u);  // 10.0
  // Writes only the remaining time, which is already 0 in these pairs, and leaves their clock
  // stamps as they are.
  for (uint32_t t : {Anim::kTimer1224, Anim::kTimer1240, Anim::kTimer1492}) {
    st32(self + t + CountdownTimer::kRemaining, 0);
  }
  // The constructor hands the object back in EAX.
  c.g_eax = self;
  c.ret(0);
}

GUEST_FUNCTION(0x55D40, AnimatedGameObjectBase_GetType) {
  c.g_eax = guest_data::AnimatedGameObjectBase_TypeDescriptor;
  c.ret(0);
}

GUEST_FUNCTION(0x55D50, AnimatedGameObjectBase_SetFlag1348) {
  // Only the low byte is read and written, so the upper half of the flags survives: 0x0101 becomes
  // 0x0111. The one stack argument is not used, but it must still be popped.
  uint32_t at = c.g_ecx + Anim::kFlags1348;
  st8(at, ld8(at) | Anim::kFlag1348Bit);
  c.ret(4);
}

// Returns at once; no register and no memory changes.
GUEST_FUNCTION(0x55D60, EmptyFunction) { c.ret(0); }

// thiscall (f32 rate), pops 4; ST0 = the yaw, or the title zero when turning is suppressed.
GUEST_FUNCTION(0x55D70, AnimatedGameObjectBase_TurnToCharacter) {
  uint32_t self = c.g_ecx;
  // Either bit of the mask is enough to suppress turning: 0x10 or 0x200000 alone does it, while
  // 0x1000 has no effect.
  if ((ld32(self + Anim::kFlags1280) & Anim::kTurnSuppressBits) != 0) {
    // The caller takes a float from ST0 whichever path ran, so this path has to push one too or
    // the x87 stack would go out of step.
    c.fpush(ldf32(guest_data::FloatZero));
  } else {
    // The callee leaves its own result in ST0, so nothing is pushed here.
    c.icall_this(site(1), guest_addr::GameObject_TurnTowardsActiveCharacter, self, ldf32(c.arg_addr(0)));
  }
  c.ret(4);
}

GUEST_FUNCTION(0x55DA0, AnimatedGameObjectBase_TurnToCharacterClamped) {
  uint32_t self = c.g_ecx;
  // Same suppression rule as in TurnToCharacter, but there is no rate argument to pass on or pop.
  if ((ld32(self + Anim::kFlags1280) & Anim::kTurnSuppressBits) != 0) {
    c.fpush(ldf32(guest_data::FloatZero));
  } else {
    c.icall_this(site(1), guest_addr::GameObject_FaceActiveCharacter, self);
  }
  c.ret(0);
}

// thiscall (four floats by value, f32 duration), pops 20.
GUEST_FUNCTION(0x55DC0, AnimatedGameObjectBase_FollowerBlendTo) {
  uint32_t self = c.g_ecx;
  // The four floats are not copied: the follower gets the address of the caller's argument block,
  // which is good only during this call. The fifth argument, the duration, goes by value. A
  // follower must have been installed first, since the constructor stores 0 in that field.
  c.icall_this(site(1), guest_addr::PathFollowerTimed_StartBlendFrom, ld32(self + Anim::kFollower), c.arg_addr(0),
               ldf32(c.arg_addr(4)));
  c.ret(20);
}

// thiscall (four floats by value), pops 16; AL as the follower answers.
GUEST_FUNCTION(0x55DE0, AnimatedGameObjectBase_FollowerStep) {
  uint32_t self = c.g_ecx;
  // Nothing touches EAX after this call, which is how the follower's answer in AL reaches the
  // caller. The follower must be set here too.
  c.icall_this(site(1), guest_addr::PathFollowerTimed_GetBlendedPosition, ld32(self + Anim::kFollower), c.arg_addr(0));
  c.ret(16);
}

// AL = 1 when the target point lies within the range (a NaN distance is not).
GUEST_FUNCTION(0x55E00, AnimatedGameObjectBase_IsTargetInRange) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::GameObject_DistanceTo, self, self + Anim::kTargetPoint);
  // Popping the distance takes the callee's result off the x87 stack, so this method leaves
  // nothing there.
  double d = c.fpop();
  // The limit itself counts as inside: with a range of 4.0, a distance of 4.0 gives 1 and 4.0001
  // gives 0. Turning the test round to `d > range` would let NaN through.
  c.set_al(d <= ldf32(self + Anim::kRange) ? 1 : 0);
  c.ret(0);
}

// thiscall (four floats by value), pops 16; AL as the motion step answers.
GUEST_FUNCTION(0x55E30, AnimatedGameObjectBase_MoveStep) {
  uint32_t self = c.g_ecx;
  // Works on the object itself, not on its follower, and passes the argument block by address in
  // the same way.
  c.icall_this(site(1), guest_addr::GameObjectP_TestStepReach, self, c.arg_addr(0));
  c.ret(16);
}

GUEST_FUNCTION(0x55E40, AnimatedGameObjectBase_DeletingDestructor) {
  // Unlike the other methods there is no c.ret here, as the whole call is left to the shared
  // helper; this class supplies only its destructor's address.
  deleting_dtor(c, site, guest_addr::AnimatedGameObjectBase_Destruct);
}
