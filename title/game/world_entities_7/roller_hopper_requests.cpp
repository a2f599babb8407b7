// Three small virtual methods of the path roller and the arc hopper: the release of the roller's
// path follower, the stop of the hopper's sounds and the hopper's start request.
#include "runtime/core/guest.h"
#include "title/game/world_entities_7/creatures.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/game_world_entities_7.h"

namespace {

constexpr uint32_t kReqRollerFollower = 1032;  // PathFollower, or 0
constexpr uint32_t kReqHopperSounds = 1100;    // sound owner list
constexpr uint32_t kReqHopperState = 956;
constexpr uint32_t kReqHopperStart = 0x4;  // bit 2: start a run at the next idle update

}  // namespace

GUEST_FUNCTION(0x194FD0, PathRollerObject_ReleaseFollower) {
  uint32_t self = c.g_ecx;
  uint32_t follower = ld32(self + kReqRollerFollower);
  if (follower != 0) {
    c.vcall(site(1), follower, 0, 1u);
    st32(self + kReqRollerFollower, 0u);
  }
  c.g_eax = 2;
  c.ret(0);
}

GUEST_FUNCTION(0x195000, ArcHopperObject_StopSounds) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::SoundList_IsAnyActive, self + kReqHopperSounds);
  if ((c.g_eax & 0xFF) != 0)
    c.icall_this(site(2), guest_addr::Sound_StopList, self + kReqHopperSounds);
  c.g_eax = 2;
  c.ret(0);
}

GUEST_FUNCTION(0x195020, ArcHopperObject_RequestStart) {
  uint32_t self = c.g_ecx;
  st32(self + kReqHopperState, ld32(self + kReqHopperState) | kReqHopperStart);
  c.ret(8);
}
