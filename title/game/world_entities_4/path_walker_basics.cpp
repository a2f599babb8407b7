// PathWalker: construction, creators, destructors, parameter getters, small methods and the
// state entries.
#include <cmath>

#include "runtime/core/guest.h"
#include "title/common/deleting_dtor.h"
#include "title/common/layouts.h"
#include "title/common/random_step.h"
#include "title/common/x87_steps.h"
#include "title/engine/scene_base/scene_node.h"
#include "title/game/object_core/registered_object.h"
#include "title/game/world_entities_4/path_walker.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_scene_setters.h"
#include "title/symbols/game_world_entities_4.h"

namespace {

inline constexpr float kWalkerEaseDivisor = 20.0f;
inline constexpr float kWalkerNearRange = 100.0f;
inline constexpr float kWalkerFarRange = 135.0f;
inline constexpr float kWalkerSlowestSpeed = 0.02f;
// Both bits are required: flags of 0x10000 alone are refused.
inline constexpr uint32_t kWalkerAcceptBits = 0x10001;
inline constexpr uint32_t kWalkerRefuseBit = 1u << 20;
inline constexpr uint32_t kWalkerContactBit = 2;
inline constexpr uint32_t kWalkerContactWord = 60;   // contact record word
inline constexpr uint32_t kWalkerRecordFlags = 64;   // record word tested by state 10
inline constexpr uint32_t kWalkerRecordBit = 1u << 19;
// States 0 to 9 pass the checks below; the comparison is unsigned, so a state of 0xFFFFFFFF counts
// as high.
inline constexpr uint32_t kWalkerLastLowState = 9;
inline constexpr uint32_t kWalkerStateRepeats = 3;

// The state entries' animations.
inline constexpr uint32_t kAnimGiven = 0x09000003;
inline constexpr uint32_t kAnimState1 = 0x09000061;
// States 2 and 3 use this when their first argument is non-zero, and kAnimPlain otherwise.
inline constexpr uint32_t kAnimAlternate = 0x0900006D;
inline constexpr uint32_t kAnimPlain = 0x0900006E;
inline constexpr uint32_t kAnimNear = 0x09000002;
inline constexpr uint32_t kAnimFar = 0x09000015;
inline constexpr uint32_t kAnimState7 = 0x09000092;
inline constexpr uint32_t kAnimState9 = 0x09000091;
inline constexpr uint32_t kAnimState10 = 0x09000054;

// Steps 3 and 4 of every entry: the animation, and model entry 0 bound to the weight's address.
void walker_animate(GuestContext& c, uint32_t ret_anim, uint32_t ret_entry, uint32_t self, uint32_t anim) {
  // The call sites are passed in because callers number them differently: EnterState5 and
  // EnterState9 make a call of their own first and pass sites 2 and 3.
  c.icall_this(ret_anim, guest_addr::GameObject_RequestAnimation, self, anim);
  c.icall_this(ret_entry, guest_addr::GameObject_SetModelEntryValue, self, self + PathSetWalker::kWeight, 0u);
}

// The common body: event cleared, weight, animation, model entry, state.
void walker_enter(GuestContext& c, GuestSite site, uint32_t self, uint32_t state, uint32_t anim, float weight) {
  // The event is cleared before the new animation is requested, so a kEventDone left by the
  // previous state cannot make PathWalker_EaseSpeed report this one as finished.
  st32(self + PathSetWalker::kEventId, 0);
  stf32(self + PathSetWalker::kWeight, weight);
  walker_animate(c, site(1), site(2), self, anim);
  st32(self + PathSetWalker::kState, state);
}

// The four steps of the constructor, shared by the creators that inline it.
void walker_construct(GuestContext& c, uint32_t ret_base, uint32_t ret_block, uint32_t self) {
  // The base constructor runs first and the vtable is stored after it, so the walker's own table
  // is the one that remains.
  c.icall_this(ret_base, guest_addr::GameObject_Construct, self);
  st32(self, guest_data::PathSetWalker_vtable);
  c.icall_this(ret_block, guest_addr::ObjectParamBlock_ctor, self + PathSetWalker::kParamBlock);
  stf32(self + PathSetWalker::kTimer, 0.0f);
  // The timer starts with nothing remaining and the current game clock as its last reading.
  st32(self + PathSetWalker::kTimerClock, ld32(guest_data::GameClock));
  // A zero here tells PathWalker_Destruct that there is no set to release, so it must be written
  // even though no set exists yet.
  st32(self + PathSetWalker::kPathSet, 0);
  st32(self + PathSetWalker::kFlags, 0);
}

// Returns 0 when the allocation fails, without running any constructor step. Site 1 belongs to the
// allocation, so construction uses sites 2 and 3.
uint32_t walker_create(GuestContext& c, GuestSite site) {
  c.icall_cdecl(site(1), guest_addr::MemAlloc, PathSetWalker::kSize, 0u);
  uint32_t block = c.g_eax;
  if (block != 0) walker_construct(c, site(2), site(3), block);
  return block;
}

}  // namespace

// --- construction and destruction ---

GUEST_FUNCTION(0x17D2D0, PathWalker_Construct) {
  uint32_t self = c.g_ecx;
  walker_construct(c, site(1), site(2), self);
  c.g_eax = self;
  c.ret(0);
}

GUEST_FUNCTION(0x17D350, PathWalker_Create) {
  c.g_eax = walker_create(c, site);
  c.ret(0);
}

GUEST_FUNCTION(0x17D3F0, PathWalkerVariant_Create) {
  uint32_t obj = walker_create(c, site);
  // The variant is built as a plain walker and then only its vtable is swapped, which works
  // because the layout is shared. The test keeps a failed allocation from being written through.
  if (obj != 0) st32(obj, guest_data::PathWalkerVariant_vtable);
  c.g_eax = obj;
  c.ret(0);
}

GUEST_ENTRY(0x17D490, PathWalkerVariant_Create_Entry17D490, PathWalkerVariant_Create);

// The compiler's exception frame around the release is left out: no document gives its handler.
GUEST_FUNCTION(0x17B830, PathWalker_Destruct) {
  uint32_t self = c.g_ecx;
  // Puts the walker's own table back first, so virtual calls made on the object during teardown do
  // not reach the variant's table.
  st32(self, guest_data::PathSetWalker_vtable);
  uint32_t set = ld32(self + PathSetWalker::kPathSet);
  if (set != 0) {
    // The walker owns the set, so it is destroyed through its own deleting destructor; the field
    // is then cleared before the base destructor runs, leaving no stale pointer behind.
    c.vcall(site(1), set, PathSetWalker::kSlotDeletingDtor, 1u);
    st32(self + PathSetWalker::kPathSet, 0);
  }
  c.icall_this(site(2), guest_addr::GameObject_Destruct, self);
  c.ret(0);
}

GUEST_FUNCTION(0x17BCD0, PathWalker_DeletingDestructor) { deleting_dtor(c, site, PathWalker_Destruct); }

// Passes straight on with the registers untouched: PathWalker_Destruct takes the same object from
// g_ecx and performs the return itself, so no second ret belongs here.
GUEST_FUNCTION(0x17D340, PathWalkerVariant_Destruct) { PathWalker_Destruct(); }

GUEST_FUNCTION(0x17D320, PathWalkerVariant_DeletingDestructor) { deleting_dtor(c, site, PathWalkerVariant_Destruct); }

GUEST_FUNCTION(0x17D310, PathWalkerVariant_GetTypeDescriptor) {
  c.g_eax = guest_data::TypeDescriptor32B1BC;
  c.ret(0);
}

// --- the eighteen parameter getters: the float at PathWalkerParams + 4 k ---

namespace {
// The float is widened and left on the x87 stack, so callers must pop it there and not look in
// g_eax. Entries are four bytes apart: k = 17 reads offset 68.
void walker_param(GuestContext& c, uint32_t k) {
  c.fpush(static_cast<double>(ldf32(guest_data::PathWalkerParams + 4 * k)));
  c.ret(0);
}
}  // namespace

// The address in each getter's name rises by 4 with k, from 32B41C at k = 0 to 32B460 at k = 17;
// keep names and indices in step.
GUEST_FUNCTION(0x17B8B0, FloatParamGetter_32B41C) { walker_param(c, 0); }
GUEST_FUNCTION(0x17B8C0, FloatParamGetter_32B420) { walker_param(c, 1); }
GUEST_FUNCTION(0x17B8D0, FloatParamGetter_32B424) { walker_param(c, 2); }
GUEST_FUNCTION(0x17B8E0, FloatParamGetter_32B428) { walker_param(c, 3); }
GUEST_FUNCTION(0x17B8F0, FloatParamGetter_32B42C) { walker_param(c, 4); }
GUEST_FUNCTION(0x17B900, FloatParamGetter_32B430) { walker_param(c, 5); }
GUEST_FUNCTION(0x17B910, FloatParamGetter_32B434) { walker_param(c, 6); }
GUEST_FUNCTION(0x17B920, FloatParamGetter_32B438) { walker_param(c, 7); }
GUEST_FUNCTION(0x17B930, FloatParamGetter_32B43C) { walker_param(c, 8); }
GUEST_FUNCTION(0x17B940, FloatParamGetter_32B440) { walker_param(c, 9); }
GUEST_FUNCTION(0x17B950, FloatParamGetter_32B444) { walker_param(c, 10); }
GUEST_FUNCTION(0x17B960, FloatParamGetter_32B448) { walker_param(c, 11); }
GUEST_FUNCTION(0x17B970, FloatParamGetter_32B44C) { walker_param(c, 12); }
GUEST_FUNCTION(0x17B980, FloatParamGetter_32B450) { walker_param(c, 13); }
GUEST_FUNCTION(0x17B990, FloatParamGetter_32B454) { walker_param(c, 14); }
GUEST_FUNCTION(0x17B9A0, FloatParamGetter_32B458) { walker_param(c, 15); }
GUEST_FUNCTION(0x17B9B0, FloatParamGetter_32B45C) { walker_param(c, 16); }
GUEST_FUNCTION(0x17B9C0, FloatParamGetter_32B460) { walker_param(c, 17); }

// --- small methods ---

GUEST_FUNCTION(0x17B9D0, PathWalker_SetFlag0C) {
  uint32_t self = c.g_ecx;
  // Sets 0x4 and 0x8 and keeps the other bits, including the started flag and the jump phases.
  // Both bits lie within kSavedFlags, so PathWalker_SerializeFlags covers them.
  st32(self + PathSetWalker::kFlags, ld32(self + PathSetWalker::kFlags) | PathSetWalker::kStopFlags);
  c.g_eax = 0xFFFFFFFFu;
  c.ret(0);
}

GUEST_FUNCTION(0x17BBB0, PathWalker_EaseSpeed) {
  uint32_t self = c.g_ecx;
  // The speed is passed by address so that it can be eased in place, while the target goes by
  // value.
  c.icall_cdecl(site(1), guest_addr::EaseFloatTowards, self + PathSetWalker::kSpeed,
                ldf32(self + PathSetWalker::kTargetSpeed), kWalkerEaseDivisor);
  // The answer depends on the pending event alone, not on whether the speed has reached its
  // target.
  c.set_al(ld32(self + PathSetWalker::kEventId) == PathSetWalker::kEventDone ? 1 : 0);
  c.ret(0);
}

GUEST_FUNCTION(0x17BBE0, PathWalker_AcceptsFlagsBelowState10) {
  uint32_t self = c.g_ecx;
  uint32_t flags = c.arg(0);
  // Both conditions must hold: in state 9, flags 0x10001 are accepted and 0x10000 are not, while
  // in state 10 nothing is.
  bool yes = ld32(self + PathSetWalker::kState) <= kWalkerLastLowState && (flags & kWalkerAcceptBits) == kWalkerAcceptBits;
  c.set_al(yes ? 1 : 0);
  c.ret(4);
}

GUEST_FUNCTION(0x17BC10, PathWalker_MarkContact) {
  uint32_t self = c.g_ecx;
  uint32_t record = c.arg(0);
  // From state 10 upward the contact is refused and the record stays untouched; below that, the
  // bit is added to the record's word and its other bits are kept.
  if (ld32(self + PathSetWalker::kState) > kWalkerLastLowState) {
    c.set_al(0);
  } else {
    st32(record + kWalkerContactWord, ld32(record + kWalkerContactWord) | kWalkerContactBit);
    c.set_al(1);
  }
  c.ret(4);
}

GUEST_FUNCTION(0x17BC80, PathWalker_SetRanges) {
  uint32_t self = c.g_ecx;
  // PathWalker_EnterState5 compares a distance with the far range, and walker_construct itself
  // writes neither range.
  stf32(self + PathSetWalker::kNearRange, kWalkerNearRange);
  stf32(self + PathSetWalker::kFarRange, kWalkerFarRange);
  c.g_eax = 2;
  c.ret(0);
}

GUEST_FUNCTION(0x17BCA0, PathWalker_AcceptsFlags) {
  uint32_t self = c.g_ecx;
  uint32_t flags = c.arg(0);
  // Unlike PathWalker_AcceptsFlagsBelowState10, this asks only that bit 20 be clear, so flags of 0
  // are accepted in states 0 to 9.
  bool yes = (flags & kWalkerRefuseBit) == 0 && ld32(self + PathSetWalker::kState) <= kWalkerLastLowState;
  c.set_al(yes ? 1 : 0);
  c.ret(4);
}

GUEST_FUNCTION(0x17BCC0, PathWalker_CallSlot86) {
  uint32_t self = c.g_ecx;
  // The call goes through the object's own vtable, so a derived class's entry is the one that
  // runs. Its result is then overwritten by -1.
  c.vcall(site(1), self, PathSetWalker::kSlotEnd);
  c.g_eax = 0xFFFFFFFFu;
  c.ret(0);
}

GUEST_FUNCTION(0x17C070, PathWalker_SerializeFlags) {
  uint32_t self = c.g_ecx;
  // A walker without a resource node touches no stream at all.
  if (ld32(self + RegisteredObject::kResourceNode) != 0) {
    c.icall_cdecl(site(1), guest_addr::GetBitStream);
    // The stream comes back in g_eax and serves as the object of this call, so nothing may be
    // called in between. The mask 0xE leaves out the jump phases 0x10 to 0x40, which are therefore
    // not serialized.
    c.icall_this(site(2), guest_addr::BitStream_SerializeBits, c.g_eax, PathSetWalker::kSavedFlags, self + PathSetWalker::kFlags);
  }
  c.ret(0);
}

// --- state entries ---

GUEST_FUNCTION(0x17B9E0, PathWalker_EnterGivenState) {
  uint32_t self = c.g_ecx;
  uint32_t state = c.arg(0);
  st32(self + PathSetWalker::kEventId, 0);
  st32(self + PathSetWalker::kState, state);
  // State 6 alone starts with weight 0 and keeps its speed as it is. Any other state gets weight
  // 1, and a speed under the threshold is raised to 0.02, so a walker at rest gets moving again.
  if (state == 6) {
    stf32(self + PathSetWalker::kWeight, 0.0f);
  } else {
    stf32(self + PathSetWalker::kWeight, 1.0f);
    if (ldf32(self + PathSetWalker::kSpeed) < ldf32(guest_data::FloatThousandth))
      stf32(self + PathSetWalker::kSpeed, kWalkerSlowestSpeed);
  }
  walker_animate(c, site(1), site(2), self, kAnimGiven);
  c.ret(4);
}

GUEST_FUNCTION(0x17BB50, PathWalker_EnterState1) {
  uint32_t self = c.g_ecx;
  // Only the low 16 bits of the argument are kept: 0x10005 is stored as 5.
  st16(self + PathSetWalker::kResume, static_cast<uint16_t>(c.arg(0)));
  st32(self + PathSetWalker::kEventId, 0);
  stf32(self + PathSetWalker::kWeight, 0.0f);
  walker_animate(c, site(1), site(2), self, kAnimState1);
  // The turn frame count starts from 0 on each entry; this extra field is why the common steps are
  // written out here.
  st16(self + PathSetWalker::kTurnFrames, 0);
  st32(self + PathSetWalker::kState, 1);
  c.ret(4);
}

GUEST_FUNCTION(0x17BA90, PathWalker_EnterState2) {
  uint32_t self = c.g_ecx;
  // The second argument is the resume value; the first only chooses the animation.
  st16(self + PathSetWalker::kResume, static_cast<uint16_t>(c.arg(1)));
  walker_enter(c, site, self, 2, c.arg(0) != 0 ? kAnimAlternate : kAnimPlain, 1.0f);
  c.ret(8);
}

// The same steps as PathWalker_EnterState2, but the weight starts at 0 instead of 1.
GUEST_FUNCTION(0x17BAF0, PathWalker_EnterState3) {
  uint32_t self = c.g_ecx;
  st16(self + PathSetWalker::kResume, static_cast<uint16_t>(c.arg(1)));
  walker_enter(c, site, self, 3, c.arg(0) != 0 ? kAnimAlternate : kAnimPlain, 0.0f);
  c.ret(8);
}

GUEST_FUNCTION(0x17BCF0, PathWalker_EnterState5) {
  uint32_t self = c.g_ecx;
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  c.icall_cdecl(site(1), guest_addr::DistanceFromActiveCharacter, scene + SceneNode::kPosition, 0.0f);
  // The distance is returned on the x87 stack and has to be popped before any further
  // floating-point work.
  double d = c.fpop();
  // The limit itself counts as near: with the far range of 135 from PathWalker_SetRanges, a
  // distance of 135 picks kAnimNear and 136 picks kAnimFar.
  uint32_t anim = d <= ldf32(self + PathSetWalker::kFarRange) ? kAnimNear : kAnimFar;
  st32(self + PathSetWalker::kEventId, 0);
  // Advances the global random seed and stores it back, so every entry into this state shifts the
  // sequence for whatever else draws from that seed.
  uint32_t seed = next_random_seed(ld32(guest_data::RandomSeed));
  st32(guest_data::RandomSeed, seed);
  // The weight is random here. Dropping the seed's low bit leaves at most 0x7FFFFFFF, which is
  // then scaled by RandomFloatScale.
  stf32(self + PathSetWalker::kWeight,
        static_cast<float>(c.fprec_mul(static_cast<double>(seed >> 1), ldf32(guest_data::RandomFloatScale))));
  walker_animate(c, site(2), site(3), self, anim);
  st32(self + PathSetWalker::kRepeats, kWalkerStateRepeats);
  st32(self + PathSetWalker::kState, 5);
  c.ret(0);
}

GUEST_FUNCTION(0x17BA50, PathWalker_EnterState7) {
  walker_enter(c, site, c.g_ecx, 7, kAnimState7, 1.0f);
  c.ret(0);
}

// Faces the active character: weight 1.0 when the character lies within the title's angle of the
// object's heading.
GUEST_FUNCTION(0x17BD90, PathWalker_EnterState9) {
  uint32_t self = c.g_ecx;
  uint32_t o = ld32(self + RegisteredObject::kSceneObject);
  uint32_t a = ld32(guest_data::ActiveCharacterSceneObject);
  // The difference is object minus character, so it points away from the character; the half turn
  // added below reverses it into the direction towards the character.
  float dx = static_cast<float>(c.fprec(static_cast<double>(ldf32(o + SceneNode::kPosition + Vec4::kX)) -
                                        ldf32(a + SceneNode::kPosition + Vec4::kX)));
  float dz = static_cast<float>(c.fprec(static_cast<double>(ldf32(o + SceneNode::kPosition + Vec4::kZ)) -
                                        ldf32(a + SceneNode::kPosition + Vec4::kZ)));
  // The angle from FPATAN is added to the half turn unrounded; each sum is stored as a float.
  double at = x87_step::fpatan(c, dx, dz);
  float ang = static_cast<float>(c.fprec_add(at, ldf32(guest_data::FloatPi)));
  ang = static_cast<float>(c.fprec(static_cast<double>(ang) - ldf32(o + WalkerScene::kYaw)));
  // The sum can pass a half turn, so it is wrapped before the comparison: an angle of pi plus the
  // half turn, less a yaw of 0, is a full turn, which really means no difference.
  c.icall_cdecl(site(1), guest_addr::WrapAngle, ang);
  double w = c.fpop();
  // The absolute value treats left and right alike, and the comparison is strict: a difference of
  // exactly the limit gives weight 0.
  float weight = std::fabs(w) < ldf32(guest_data::FloatQuarterPi) ? 1.0f : 0.0f;
  stf32(self + PathSetWalker::kWeight, weight);
  st32(self + PathSetWalker::kEventId, 0);
  walker_animate(c, site(2), site(3), self, kAnimState9);
  st32(self + PathSetWalker::kState, 9);
  c.ret(0);
}

GUEST_FUNCTION(0x17BC30, PathWalker_EnterState10) {
  uint32_t self = c.g_ecx;
  uint32_t record = c.arg(0);
  // The state is entered whatever the record holds. From here on PathWalker_AcceptsFlags and
  // PathWalker_MarkContact answer 0, since 10 lies above kWalkerLastLowState.
  walker_enter(c, site, self, 10, kAnimState10, 0.0f);
  // The record affects only the answer: 1 when bit 19 of its word is set, 2 otherwise.
  c.g_eax = (ld32(record + kWalkerRecordFlags) & kWalkerRecordBit) != 0 ? 1 : 2;
  c.ret(4);
}
