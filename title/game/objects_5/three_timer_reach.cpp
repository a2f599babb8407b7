// The three-timer object's test whether the player's character can be reached.
#include <cmath>

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/game/object_core/registered_object.h"
#include "title/game/object_interface/object_interface.h"
#include "title/game/objects_5/objects_5.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_objects_4.h"
#include "title/symbols/game_objects_5.h"

namespace {

constexpr uint32_t kReachBusyFlags = 0x103;
constexpr uint32_t kReachHeldFlag = 0x10;

bool reach_character_busy(GuestContext& c, GuestSite site, int at, uint32_t mask) {
  uint32_t ch = ld32(guest_data::ActiveCharacter);
  if (ch == 0) return false;
  c.icall_this(site(at), guest_addr::Character_TestFlags, ch, mask);
  return c.g_eax != 0;
}

}  // namespace

// (max squared distance): AL = 1 when the character stands at the object's height, in its
// region when it asks for one, and nearer than the distance.
GUEST_FUNCTION(0x6B880, ThreeTimerObject_IsActiveCharacterInReach) {
  uint32_t self = c.g_ecx;
  float max_sq = c.arg_f32(0);
  bool reach = false;
  c.icall_cdecl(site(1), guest_addr::TestOwnerClassState, ld32(self + RegisteredObject::kResourceNode));
  uint32_t ch_scene = ld32(guest_data::ActiveCharacterSceneObject);
  // Without the character's scene object there is nothing to measure: not in reach.
  if ((c.g_eax & 0xFF) != 0 && !reach_character_busy(c, site, 2, kReachBusyFlags) &&
      !reach_character_busy(c, site, 3, kReachHeldFlag) && ch_scene != 0) {
    uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
    double dy = std::fabs(c.fprec(static_cast<double>(ldf32(ch_scene + SceneObjectApi::kPosition + Vec4::kY)) -
                                  static_cast<double>(ldf32(scene + SceneObjectApi::kPosition + Vec4::kY))));
    bool level = dy < static_cast<double>(ldf32(guest_data::FloatFive));
    if (level && (ld8(self + ThreeTimerObject::kOptions) & ThreeTimerObject::kOptionRegion) != 0) {
      c.icall_this(site(4), guest_addr::Object_CharacterInReachUnlessBusy, self);
      level = (c.g_eax & 0xFF) != 0;
    }
    if (level) {
      c.icall_cdecl(site(5), guest_addr::GroundDistanceSqFromActiveCharacter, scene + SceneObjectApi::kPosition);
      reach = c.fpop() < static_cast<double>(max_sq);
    }
  }
  c.set_al(reach ? 1 : 0);
  c.ret(4);
}
