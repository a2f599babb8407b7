// Creators of the placed-object group's small classes whose constructors the title inlined: each
// allocates its size, runs its base constructor, installs its table and stores its defaults.
#include <initializer_list>

#include "runtime/core/guest.h"
#include "title/game/object_core/countdown_timer.h"
#include "title/game/objects_3/objects_3.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_objects_3.h"

namespace {

struct PlacedDefault {
  uint32_t offset;
  uint32_t value;
  uint32_t width;  // 2 or 4 bytes
};

constexpr uint32_t kNoTimer = 0;

// The creators' shape: 0 when the allocation fails; otherwise the base constructor, the table,
// the timer at timer_at (when given) and the defaults in their order.
void placed_create(GuestContext& c, GuestSite site, uint32_t size, uint32_t base, uint32_t vtable, uint32_t timer_at,
                   std::initializer_list<PlacedDefault> defaults) {
  c.icall_cdecl(site(1), guest_addr::MemAlloc, size, 0u);
  uint32_t self = c.g_eax;
  if (self != 0) {
    c.icall_this(site(2), base, self);
    st32(self, vtable);
    if (timer_at != kNoTimer) {
      st32(self + timer_at + CountdownTimer::kRemaining, 0);
      st32(self + timer_at + CountdownTimer::kLastClock, ld32(guest_data::GameClock));
    }
    for (const PlacedDefault& d : defaults) {
      if (d.width == 2) {
        st16(self + d.offset, static_cast<uint16_t>(d.value));
      } else {
        st32(self + d.offset, d.value);
      }
    }
  }
  c.g_eax = self;
  c.ret(0);
}

constexpr uint32_t kGo = guest_addr::GameObject_Construct;
constexpr uint32_t kTimed = guest_addr::TimedObject_Construct;

}  // namespace

GUEST_FUNCTION(0x59760, TimedPairObject_Create) {
  placed_create(c, site, 1184, kTimed, guest_data::TimedPairObject_vtable, kNoTimer,
                {{BobSpin::kPhase, 0, 4}, {BobSpin::kAmplitude, 0x40800000u, 4}});
}

GUEST_FUNCTION(0x597F0, RateObjectA_Create) {
  placed_create(c, site, 1028, kGo, guest_data::RateObjectA_vtable, kNoTimer,
                {{BobSpin::kRate, 0x3CA3D70Au, 4}, {BobSpin::kFactor, 0, 4}});
}

GUEST_FUNCTION(0x596C0, ArcRateObject_Create) {
  placed_create(c, site, 1032, kGo, guest_data::ArcRateObject_vtable, kNoTimer,
                {{ChainWave::kArcState, 2, 2}, {ChainWave::kArcStep, 0x3D4CCCCDu, 4},
                 {ChainWave::kArcAngle, ChainWave::kHalfTurnBits, 4}});
}

GUEST_FUNCTION(0x59890, RateObjectB_Create) {
  placed_create(c, site, 1028, kGo, guest_data::RateObjectB_vtable, kNoTimer,
                {{BobSpin::kRate, 0x3C23D70Au, 4}, {BobSpin::kFactor, 0, 4}});
}

GUEST_FUNCTION(0x59920, TimedRateObjectA_Create) {
  placed_create(c, site, 1192, kTimed, guest_data::TimedRateObjectA_vtable, kNoTimer,
                {{TimedRate::kASpeed, 0x3C23D70Au, 4}, {TimedRate::kAFactor, 0, 4}, {TimedRate::kAPhase, 0, 4},
                 {TimedRate::kAAmplitude, 0x40000000u, 4}});
}

GUEST_FUNCTION(0x599D0, TimedRateObjectB_Create) {
  placed_create(c, site, 1188, kTimed, guest_data::TimedRateObjectB_vtable, kNoTimer,
                {{TimedRate::kBStep, 0x3C23D70Au, 4}, {TimedRate::kBLevel, 0, 4},
                 {TimedRate::kBThreshold, 0x3F000000u, 4}});
}

GUEST_FUNCTION(0x59A70, TimerArcObject_Create) {
  placed_create(c, site, 1068, kGo, guest_data::TimerArcObject_vtable, PathConvoy::kTimer,
                {{TimerArcObject::kRate, 0x40800000u, 4}, {TimerArcObject::kSpacing, 0x3F490FDBu, 4}});
}

GUEST_FUNCTION(0x59B20, TimerObjectA_Create) {
  placed_create(c, site, 1060, kGo, guest_data::TimerObjectA_vtable, PathConvoy::kTimer, {});
}

GUEST_FUNCTION(0x59C30, IdHolderObjectA_Create) {
  placed_create(c, site, 1028, kGo, guest_data::IdHolderObjectA_vtable, kNoTimer,
                {{GroupObjects::kParamBlock, 0, 4}, {ModelSetups::kHeldId, ModelSetups::kIdModel, 4}});
}

GUEST_FUNCTION(0x59CC0, IdHolderObjectB_Create) {
  placed_create(c, site, 1028, kGo, guest_data::IdHolderObjectB_vtable, kNoTimer,
                {{GroupObjects::kParamBlock, 0, 4}, {ModelSetups::kHeldId, ModelSetups::kIdModel, 4}});
}

GUEST_FUNCTION(0x59D50, TimerVariantObject_Create) {
  placed_create(c, site, 1040, kGo, guest_data::TimerVariantObject_vtable, PathConvoy::kTimer,
                {{PathConvoy::kFollower, 0, 4}, {PathConvoy::kAnimationIndex, 0, 4},
                 {PathConvoy::kLastAnimation, ModelSetups::kModelE2, 4}});
}

GUEST_FUNCTION(0x59DF0, TimerIdObjectA_Create) {
  placed_create(c, site, 1032, kGo, guest_data::TimerIdObjectA_vtable, PathConvoy::kTimer,
                {{PathConvoy::kPathId, 0xFFFFFFFFu, 4}});
}

GUEST_FUNCTION(0x59F10, TimerIdObjectB_Create) {
  placed_create(c, site, 1036, kGo, guest_data::TimerIdObjectB_vtable, PathConvoy::kTimer,
                {{SavedFlags::kTimerId, 0xFFFFFFFFu, 4}, {SavedFlags::kSeconds, 0x41000000u, 4}});
}
