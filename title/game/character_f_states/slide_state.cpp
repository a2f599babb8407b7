// Character F's slide state: the character slides on with the horizontal speed it had when the
// state began, the speed decays each frame, an effect trails the fast part of the slide, object
// queries switched by animation events can hit other objects, and the slide stops dead where the
// drop probe finds no surface close below the point ahead.
#include <cmath>

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/game/character_f_states/character_f_states.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_global_initialisers.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_character_f.h"
#include "title/symbols/game_character_f_states.h"
#include "title/symbols/game_character_g.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_objects_1.h"
#include "title/symbols/game_objects_3.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/game_character_c.h"
#include "title/symbols/game_object_interface.h"

namespace {

namespace F = CharacterFStateFields;
namespace E = CharacterFEventBits;
namespace Q = CharacterFProbeQuery;

constexpr uint32_t kAnimSlide = 0x09000123;
constexpr uint32_t kHitSound = 0x1AF00523;
constexpr uint32_t kSlideProgressFlag = 0x44000188;
constexpr uint32_t kRumbleStrength = 64;
constexpr uint32_t kRumbleDuration = 50;
constexpr uint32_t kRotateMode = 4;
constexpr uint32_t kQueryModeA = 4;
constexpr uint32_t kQueryMaskB = 0x100;
constexpr float kDropLength = -3.0f;
// The order is the order of the calls, and the number of entries fixes the call sites 19 to 22
// used in slide_frame. Adding an entry would run into site 23.
constexpr uint32_t kExitConsumed[] = {0, 1, 4, 3};

// The answer of a guest test is its low byte only, so the rest of EAX must not be looked at.
bool slide_al(GuestContext& c) { return c.al() != 0; }

// The return site comes from the caller, because this helper serves two places in the frame and
// each guest call has its own site number within the handler.
void slide_set_state(GuestContext& c, uint32_t ret, uint32_t self, uint32_t state) {
  c.icall_this(ret, guest_addr::Character_SetBehaviourState, self, state, 0u, 0u);
}

void slide_enter(GuestContext& c, const GuestSite& site, uint32_t self) {
  c.icall_this(site(1), guest_addr::Character_RestartAnimation, self, kAnimSlide);
  c.icall_this(site(2), guest_addr::Character_ConsumeAction, self, 1u);
  // Queries start off, so the first toggling event of the slide turns them on. A value left over
  // from an earlier use would reverse that.
  st32(self + F::kQueriesOn, 0);
  c.icall_this(site(3), guest_addr::Character_SetFlag1504OrController, self, 0u, 0u);
  {
    // Guest stack space that the callee fills with the offset; it is needed only until the speed
    // has been stored.
    GuestLocal d(c, Vec4::kSize, 4);
    c.icall_this(site(4), guest_addr::Character_GetOffsetPosition, self, d.addr());
    // The scale is applied to each component before squaring, and height is left out: an offset of
    // (3, 50, 4) at scale 1 gives 5, and (3, 0, -4) at 0.5 gives 2.5. Each step goes through
    // fprec, which rounds as the control word says; the only rounding to f32 is the store.
    double s = ldf32(self + F::kSpeedScale);
    double x = c.fprec(ldf32(d + Vec4::kX) * s);
    double z = c.fprec(ldf32(d + Vec4::kZ) * s);
    double speed = c.fprec_sqrt(c.fprec(c.fprec(x * x) + c.fprec(z * z)));
    stf32(self + F::kSlideSpeed, static_cast<float>(speed));
  }
  c.icall_this(site(5), guest_addr::SetProgressFlag, guest_data::ProgressFlags, kSlideProgressFlag);
}

void slide_frame(GuestContext& c, const GuestSite& site, uint32_t self) {
  c.icall_this(site(7), guest_addr::Character_ReturnToDefaultState, self);
  // Either head check may already have changed the state, so the frame stops here, before the
  // speed is touched.
  if (slide_al(c)) return;
  c.icall_this(site(8), guest_addr::Character_CheckState5Trigger, self, 15u);
  if (slide_al(c)) return;
  c.icall_this(site(9), guest_addr::Character_SetModelFlag, self, 1u, 0u);
  c.icall_this(site(10), guest_addr::CharacterF_SteerWithStick, self, 0.1f, 0.06283186f, 0.20943952f);
  c.icall_this(site(11), guest_addr::CharacterF_ProbeDropAtOffset, self);
  // Clearing comes before the decay and the push, so a drop stops the slide in this frame and not
  // the next. The probe offset is zeroed as well, which puts later probes at the character's own
  // position.
  if (slide_al(c)) {
    guest_fill32(self + F::kProbeOffset, 0, 4);
    stf32(self + F::kSlideSpeed, 0.0f);
  }
  double speed = c.fprec(static_cast<double>(ldf32(self + F::kSlideSpeed)) * ldf32(guest_data::Float_30E270));
  stf32(self + F::kSlideSpeed, static_cast<float>(speed));
  // The speed is read back from memory, so the push uses the value rounded to f32. It goes along
  // negative z of the call's three components.
  c.icall_this(site(12), guest_addr::Character_AddFrameScaledXyzToAccumA, self, 0.0f, 0.0f,
               -ldf32(self + F::kSlideSpeed));
  uint32_t scene = ld32(self + F::kSceneObject);
  // The magnitude counts, so a negative speed leaves a trail too. The comparison is strict: a
  // speed equal to the limit spawns nothing, and the motion condition is then not asked.
  if (std::fabs(ldf32(self + F::kSlideSpeed)) > ldf32(guest_data::Float_2F7768)) {
    c.icall_this(site(13), guest_addr::Character_TestMotionCondition, self, 0u);
    if (slide_al(c)) {
      uint32_t p = scene + CharacterFStateScene::kPosition;
      c.icall_cdecl(site(14), guest_addr::CreateTypedObject, CharacterFStateEffects::kPackage, CharacterFStateEffects::kTrail, ld32(p + Vec4::kX),
                    ld32(p + Vec4::kY), ld32(p + Vec4::kZ), ld32(p + Vec4::kW), 0.0f, 0.0f, 0.0f, 0.0f, 0u,
                    1.0f);
    }
  }
  c.icall_this(site(15), guest_addr::Character_SetQueryMasks, self, kQueryModeA, kQueryMaskB);
  // The toggle comes before the test below. An event that turns queries on therefore queries in
  // the same frame, and one that turns them off skips this frame's query.
  if ((ld32(self + F::kEventBits) & E::kThrow) != 0) st32(self + F::kQueriesOn, ld32(self + F::kQueriesOn) ^ 1u);
  if ((ld32(self + F::kQueriesOn) & 1u) != 0) {
    c.icall_this(site(16), guest_addr::Character_QueryObjectsAndReact, self);
    // Read after the query, which can change it; a nonzero code gives rumble and the hit sound.
    if (ld32(self + F::kReactionCode) != 0) {
      c.icall_this(site(17), guest_addr::PadManager_RequestRumble, ld32(guest_data::PadManagerObject),
                   static_cast<uint32_t>(ld8(guest_data::ActivePadIndex)), kRumbleStrength, kRumbleDuration);
      c.icall_cdecl(site(18), guest_addr::Sound_StartAtObject, kHitSound, ld32(self + F::kSceneObject));
    }
  }
  // The window bit in this frame's events consumes the actions, while the exits below depend on
  // the bit having been seen. The two words are tested separately, so either part can run without
  // the other.
  if ((ld32(self + F::kEventBits) & E::kWindow) != 0) {
    uint32_t n = 19;
    for (uint32_t action : kExitConsumed) c.icall_this(site(n++), guest_addr::Character_ConsumeAction, self, action);
  }
  if ((ld32(self + F::kEventBitsSeen) & E::kWindow) != 0) {
    c.icall_this(site(23), guest_addr::Character_TakeDelayedStickSample, self);
    if (slide_al(c)) {
      slide_set_state(c, site(24), self, 1);
      // Returning here keeps the hand-over below from setting the state a second time.
      return;
    }
    c.icall_this(site(25), guest_addr::CharacterF_CheckCommonTransitions, self, 0u);
    if (slide_al(c)) return;
  }
  if ((ld32(self + F::kEventBits) & E::kHandOver) != 0) slide_set_state(c, site(26), self, 1);
}

}  // namespace

// thiscall (event, param), pops 8: the slide on the speed the character came in with.
GUEST_FUNCTION(0x124720, CharacterF_SlideStateHandler) {
  // Event 1 enters, 2 leaves and 0 runs a frame; other values do nothing but still pop the two
  // arguments. Leaving passes 1 to the flag call that entering made with 0.
  uint32_t self = c.g_ecx;
  uint32_t event = c.arg(0);
  if (event == 1) {
    slide_enter(c, site, self);
  } else if (event == 2) {
    c.icall_this(site(6), guest_addr::Character_SetFlag1504OrController, self, 1u, 0u);
  } else if (event == 0) {
    slide_frame(c, site, self);
  }
  c.ret(8);
}

// thiscall, pops 0: AL = no surface lies close enough below the point ahead (a drop).
GUEST_FUNCTION(0x124580, CharacterF_ProbeDropAtOffset) {
  uint32_t self = c.g_ecx;
  uint32_t scene = ld32(self + F::kSceneObject);
  double k = ldf32(guest_data::Float_2FE094);
  float v[4];
  // Each scaled component is rounded to f32 here, because the rotation takes its vector as f32
  // arguments.
  for (uint32_t i = 0; i < 4; ++i) v[i] = static_cast<float>(c.fprec(k * ldf32(self + F::kProbeOffset + 4 * i)));
  bool drop;
  {
    GuestLocal record(c, Q::kSize, 4);
    GuestLocal r(c, Vec4::kSize, 4);
    GuestLocal start(c, Vec4::kSize, 4);
    GuestLocal down(c, Vec4::kSize, 4);
    uint32_t o = scene + CharacterFStateScene::kOrientation;
    c.icall_cdecl(site(1), guest_addr::RotateVector, r.addr(), v[0], v[1], v[2], v[3], ld32(o + Vec4::kX),
                  ld32(o + Vec4::kY), ld32(o + Vec4::kZ), ld32(o + Vec4::kW), kRotateMode);
    uint32_t p = scene + CharacterFStateScene::kPosition;
    GuestVec4 a{start.addr()};
    a.set(0, static_cast<float>(c.fprec(static_cast<double>(ldf32(p + Vec4::kX)) + ldf32(r + Vec4::kX))));
    // The height sum stays in a double while the 1 is added, so it is rounded to f32 once. Storing
    // it in between can change the last bit of the start height.
    double y = c.fprec(static_cast<double>(ldf32(p + Vec4::kY)) + ldf32(r + Vec4::kY));
    a.set(1, static_cast<float>(c.fprec(y + ldf32(guest_data::FloatOne))));
    a.set(2, static_cast<float>(c.fprec(static_cast<double>(ldf32(p + Vec4::kZ)) + ldf32(r + Vec4::kZ))));
    a.set(3, static_cast<float>(c.fprec(static_cast<double>(ldf32(p + Vec4::kW)) + ldf32(r + Vec4::kW))));
    GuestVec4 d{down.addr()};
    d.set(0, 0.0f);
    // Straight down, 3 long, from a start raised by 1: the segment reaches 2 below the point
    // ahead.
    d.set(1, kDropLength);
    d.set(2, 0.0f);
    d.set(3, 0.0f);
    // Written before the record is set up, and still expected to be zero when the queries run.
    st32(record + Q::kWord136, 0);
    c.icall_this(site(2), guest_addr::Segment_Set, record.addr(), start.addr(), down.addr(), 0u, 0u, 0u, 0u);
    c.icall_this(site(3), guest_addr::AssetManager_SegmentQueryPackage, guest_data::AssetManager, record.addr(), 0u);
    c.icall_this(site(4), guest_addr::AssetManager_SegmentQueryObjects, guest_data::AssetManager, record.addr());
    // The fraction times the segment's length is the distance from the raised start to the hit, so
    // this factor has to agree with kDropLength. With a bound of 2.5, a fraction of 0.9 gives 2.7
    // and is a drop, while 0.8 gives 2.4 and is not. A NaN fraction compares false, so it counts
    // as no drop.
    double t = c.fprec(static_cast<double>(ldf32(guest_data::FloatThree)) * ldf32(record + Q::kHitFraction));
    drop = t > ldf32(guest_data::Float_2FD954);
  }
  c.set_al(drop ? 1 : 0);
  c.ret(0);
}
