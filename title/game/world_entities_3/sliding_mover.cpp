// The sliding mover: its set-up (travel distance, rates, sounds, limits by mode), the two height
// steps and the per-frame update with its travel and arrival sounds.
#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/game/object_core/registered_object.h"
#include "title/game/world_entities_3/world_entities_3.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_world_entities_3.h"

namespace {

namespace TM = TwoStateMover;
namespace SM = SlidingMover;

// Both default sounds stay in force when there is no record, or when the record's word equals
// kDefaultSound.
constexpr uint32_t kSlideTravelSound = 0x1AF002C8u;
constexpr uint32_t kSlideArriveSound = 0x1AF002C9u;
constexpr uint32_t kSlideModel = 0x02000062u;

// Widening to double is exact, so rounding happens only where fprec or the store back to float
// asks for it.
double slide_f(uint32_t addr) { return static_cast<double>(ldf32(addr)); }

bool slide_mode(uint32_t self, uint32_t bit) { return (ld32(self + TM::kClassFlags) & bit) != 0; }

// Stops the mover's own sound list only if something on it is playing. The two return sites are
// passed in because each caller has its own.
void slide_stop_sounds(GuestContext& c, uint32_t ret_test, uint32_t ret_stop, uint32_t self) {
  c.icall_this(ret_test, guest_addr::SoundList_IsAnyActive, self + TM::kSounds);
  if (c.al() != 0) c.icall_this(ret_stop, guest_addr::Sound_StopList, self + TM::kSounds);
}

bool slide_blocked(GuestContext& c, uint32_t ret, uint32_t self) {
  c.icall_this(ret, guest_addr::TwoStateMover_IsPathBlocked, self);
  return c.al() != 0;
}

}  // namespace

// EAX = 2: sounds, distance and rates from the record, the model, the start height and the limits.
GUEST_FUNCTION(0x175E50, SlidingMover_SetUp) {
  uint32_t self = c.g_ecx;
  st32(self + SM::kTravelSound, kSlideTravelSound);
  st32(self + SM::kArriveSound, kSlideArriveSound);
  uint32_t r = ld32(self + RegisteredObject::kResourceNode);
  if (r != 0) {
    // The flags must be copied before the start height and limits are worked out, as both read the
    // mode from the object.
    st32(self + TM::kClassFlags, ld32(r + MoverRecord::kFlags));
    // Zero in the record means "keep the default". The raw word is compared, so only +0.0 counts
    // as zero.
    if (ld32(r + MoverRecord::kWord52) != 0) st32(self + SM::kTravel, ld32(r + MoverRecord::kWord52));
    if (ld32(r + MoverRecord::kRise) != 0) st32(self + SM::kRise, ld32(r + MoverRecord::kRise));
    if (ld32(r + MoverRecord::kFall) != 0) st32(self + SM::kFall, ld32(r + MoverRecord::kFall));
    if (ld32(r + MoverRecord::kTravelSound) != MoverRecord::kDefaultSound)
      st32(self + SM::kTravelSound, ld32(r + MoverRecord::kTravelSound));
    if (ld32(r + MoverRecord::kArriveSound) != MoverRecord::kDefaultSound)
      st32(self + SM::kArriveSound, ld32(r + MoverRecord::kArriveSound));
  }
  c.icall_this(site(1), guest_addr::GameObject_AttachModelResource, self, kSlideModel, 0u, 0u, 0u, 1u);
  uint32_t height = self + TM::kOffset + Vec4::kY;
  float travel = ldf32(self + SM::kTravel);
  // The start height is written only if a model was attached; otherwise the old one stays. The
  // limits below are set either way.
  if (c.g_eax != 0) {
    if ((ld32(self + TM::kStateBits) & TM::kAtEnd1) == 0)
      stf32(height, 0.0f);
    else if (slide_mode(self, SM::kModeBelow))
      stf32(height, -travel);
    else if (slide_mode(self, SM::kModeAbove))
      stf32(height, travel);
  }
  if (slide_mode(self, SM::kModeBelow)) {
    stf32(self + SM::kUpper, 0.0f);
    stf32(self + SM::kLower, -travel);
  }
  // This is a separate test, not an else, so with both bits set the above limits overwrite the
  // others: 0 to 3. With neither bit the limits stay as they were.
  if (slide_mode(self, SM::kModeAbove)) {
    stf32(self + SM::kLower, 0.0f);
    stf32(self + SM::kUpper, travel);
  }
  c.icall_this(site(2), guest_addr::TwoStateMover_PlaceAtOffset, self);
  c.g_eax = 2;
  c.ret(0);
}

// AL = 1 once the height reached the upper limit.
GUEST_FUNCTION(0x1767E0, SlidingMover_MoveUp) {
  uint32_t self = c.g_ecx;
  uint32_t height = self + TM::kOffset + Vec4::kY;
  // Rising is checked against the path only when above mode is off. A blocked step changes nothing
  // and reports not arrived, even at the limit.
  if (!slide_mode(self, SM::kModeAbove) && slide_blocked(c, site(1), self)) {
    c.set_al(0);
    c.ret(0);
    return;
  }
  // The product is rounded first, then the sum, each at the guest's current precision, and the
  // store rounds to float. Merging these steps would change the last bit.
  if (slide_f(height) < slide_f(self + SM::kUpper))
    stf32(height, static_cast<float>(c.fprec(slide_f(height) +
                                             c.fprec(slide_f(guest_data::BaseOverFrameRate) * slide_f(self + SM::kRise)))));
  // Tests the stored height, so overshooting arrives in the same step: 4.5 + 1.0 = 5.5 becomes
  // 5.0. A NaN height also counts as arrived and is replaced by the limit.
  bool arrived = !(slide_f(height) < slide_f(self + SM::kUpper));
  if (arrived) st32(height, ld32(self + SM::kUpper));
  c.set_al(arrived ? 1 : 0);
  c.ret(0);
}

// AL = 1 once the height reached the lower limit.
GUEST_FUNCTION(0x176850, SlidingMover_MoveDown) {
  uint32_t self = c.g_ecx;
  uint32_t height = self + TM::kOffset + Vec4::kY;
  // The reverse of rising: the path is checked only in above mode, where falling leads back to end
  // 2.
  if (slide_mode(self, SM::kModeAbove) && slide_blocked(c, site(1), self)) {
    c.set_al(0);
    c.ret(0);
    return;
  }
  if (slide_f(height) > slide_f(self + SM::kLower))
    stf32(height, static_cast<float>(c.fprec(slide_f(height) -
                                             c.fprec(slide_f(guest_data::BaseOverFrameRate) * slide_f(self + SM::kFall)))));
  bool arrived = !(slide_f(height) > slide_f(self + SM::kLower));
  // The limit is copied as a raw word, so the resting height matches it bit for bit.
  if (arrived) st32(height, ld32(self + SM::kLower));
  c.set_al(arrived ? 1 : 0);
  c.ret(0);
}

// Requests start travels (with the looping travel sound); arrivals stop it and play the arrival
// sound. EAX = 2.
GUEST_FUNCTION(0x1768C0, SlidingMover_Update) {
  uint32_t self = c.g_ecx;
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  // Read once before any call. Bits added to the request during this update start nothing and are
  // wiped at the end.
  uint32_t request = ld32(self + TM::kRequest);
  // Reads guest memory afresh each time, so every test below sees the changes made by the steps
  // before it.
  auto state = [&]() { return ld32(self + TM::kStateBits); };
  if ((request & TM::kRequestEnd1) != 0 && (state() & (TM::kAtEnd1 | TM::kToEnd1)) == 0) {
    slide_stop_sounds(c, site(1), site(2), self);
    c.icall_this(site(3), guest_addr::Sound_StartOnListAtObject, self + TM::kSounds, ld32(self + SM::kTravelSound), scene);
    st32(self + TM::kStateBits, two_state_start_end1(state()));
  }
  // Runs after the end 1 test, so end 2 wins if both are requested: from 0x02, request 3 gives
  // 0x10 and then 0x20, starting the loop twice.
  if ((request & TM::kRequestEnd2) != 0 && (state() & (TM::kAtEnd2 | TM::kToEnd2)) == 0) {
    slide_stop_sounds(c, site(4), site(5), self);
    c.icall_this(site(6), guest_addr::Sound_StartOnListAtObject, self + TM::kSounds, ld32(self + SM::kTravelSound), scene);
    st32(self + TM::kStateBits, two_state_start_end2(state()));
  }
  // End 1 is the upper end only in above mode; otherwise travelling to end 1 means moving down.
  bool above = slide_mode(self, SM::kModeAbove);
  // A travel started above takes its first step in this same update.
  if ((state() & TM::kToEnd1) != 0) {
    c.call_this(site(7), above ? SlidingMover_MoveUp : SlidingMover_MoveDown, self);
    if (c.al() == 1) {
      slide_stop_sounds(c, site(8), site(9), self);
      c.icall_cdecl(site(10), guest_addr::Sound_StartAtObject, ld32(self + SM::kArriveSound), scene);
      st32(self + TM::kStateBits, two_state_arrive_end1(state()));
    }
  }
  if ((state() & TM::kToEnd2) != 0) {
    c.call_this(site(11), above ? SlidingMover_MoveDown : SlidingMover_MoveUp, self);
    if (c.al() == 1) {
      slide_stop_sounds(c, site(12), site(13), self);
      c.icall_cdecl(site(14), guest_addr::Sound_StartAtObject, ld32(self + SM::kArriveSound), scene);
      st32(self + TM::kStateBits, two_state_arrive_end2(state()));
    }
  }
  st32(self + TM::kRequest, 0);
  // Runs after both steps, and also when nothing moved, so the placement always uses this frame's
  // final height.
  c.icall_this(site(15), guest_addr::TwoStateMover_PlaceAtOffset, self);
  c.g_eax = 2;
  c.ret(0);
}
