// The reservable target: an amount that seekers and foragers take from, a count of the objects
// that reserved it, and the respawn of its replacement once used up.
#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/game/object_core/registered_object.h"
#include "title/game/object_interface/object_interface.h"
#include "title/game/objects_5/objects_5.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_5.h"
#include "title/symbols/engine_scene_base.h"

namespace {

constexpr uint32_t kTargetGroupMask = 3;
constexpr uint32_t kTargetNoReplacement = 0x04000000;
constexpr uint32_t kTargetSpawnScale = 0x3F800000u;  // 1.0
constexpr uint32_t kTargetTakenFrom = 1;
constexpr uint32_t kTargetUsedUp = 2;

}  // namespace

// EAX = 2: full, unreserved, idle, with its model and groups 0 and 1.
GUEST_FUNCTION(0x68600, ReservableTarget_Setup) {
  uint32_t self = c.g_ecx;
  st32(self + ReservableTarget::kState, 0);
  st16(self + ReservableTarget::kReservations, 0);
  st32(self + ReservableTarget::kAmount, static_cast<uint32_t>(ReservableTarget::kFull));
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  if (scene != 0) {
    uint32_t rec = ld32(self + RegisteredObject::kResourceNode);
    if (rec != 0) c.icall_this(site(1), guest_addr::CreateModelForObject, scene, rec);
    c.icall_this(site(2), guest_addr::SceneObject_SetGroupMask, scene, guest_data::AssetManager, kTargetGroupMask);
  }
  c.g_eax = 2;
  c.ret(0);
}

// EAX = -1 after the replacement of a used-up target, else 2.
GUEST_FUNCTION(0x68650, ReservableTarget_Update) {
  uint32_t self = c.g_ecx;
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  uint32_t item = object_interface_model_item_of_scene(scene);
  uint32_t result = 2;
  {
    GuestLocal p(c, Vec4::kSize);
    // The update needs the model; without one there is no owner word to pass on.
    uint32_t owner = item == 0 ? 0 : ld32(item + FirstAttachment::kResource);
    guest_copy(p.addr(), scene + SceneObjectApi::kPosition, Vec4::kSize);
    uint32_t state = ld32(self + ReservableTarget::kState);
    if (state == kTargetTakenFrom) {
      st32(self + ReservableTarget::kState, 0);
    } else if (state == kTargetUsedUp) {
      st32(self + ReservableTarget::kState, 0);
      uint32_t id = ld32(ld32(self + RegisteredObject::kResourceNode) + ReservableTarget::kReplacementId);
      if (id != kTargetNoReplacement) {
        uint32_t o = guest_data::DefaultOrientation;
        c.icall_cdecl(site(1), guest_addr::SpawnAtPosition, owner, id, ld32(p + Vec4::kX), ld32(p + Vec4::kY),
                      ld32(p + Vec4::kZ), ld32(p + Vec4::kW), ld32(o + Vec4::kX), ld32(o + Vec4::kY),
                      ld32(o + Vec4::kZ), ld32(o + Vec4::kW), 0u, kTargetSpawnScale);
      }
      result = 0xFFFFFFFFu;
    }
  }
  c.g_eax = result;
  c.ret(0);
}

// AL = 1 when a reservation was dropped, 0 when there was none.
GUEST_FUNCTION(0x67D00, ReservableTarget_ReleaseReservation) {
  uint32_t self = c.g_ecx;
  uint16_t n = ld16(self + ReservableTarget::kReservations);
  if (n == 0) {
    c.set_al(0);
  } else {
    st16(self + ReservableTarget::kReservations, static_cast<uint16_t>(n - 1));
    c.set_al(1);
  }
  c.ret(0);
}

GUEST_FUNCTION(0x67D20, ReservableTarget_GetAmount) {
  c.g_eax = ld32(c.g_ecx + ReservableTarget::kAmount);
  c.ret(0);
}

// (amount): taken from; used up at or below zero.
GUEST_FUNCTION(0x67D30, ReservableTarget_TakeAmount) {
  uint32_t self = c.g_ecx;
  int32_t left = lds32(self + ReservableTarget::kAmount) - static_cast<int32_t>(c.arg(0));
  st32(self + ReservableTarget::kAmount, static_cast<uint32_t>(left));
  st32(self + ReservableTarget::kState, kTargetTakenFrom);
  if (left <= 0) {
    st32(self + ReservableTarget::kState, kTargetUsedUp);
    st32(self + ReservableTarget::kAmount, 0);
  }
  c.ret(4);
}
