// The spinning object family: a model turned about one axis between 0 and a maximum angle at a
// speed that notifications set, with a looping sound while it turns and messages at the ends and
// past half way.
#include "title/game/angle_maths/spinning.h"

#include "runtime/core/guest.h"
#include "title/engine/scene_base/scene_node.h"
#include "title/common/layouts.h"
#include "title/game/object_core/registered_object.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_class_registry_b.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"

namespace {

double spin_f(uint32_t addr) { return static_cast<double>(ldf32(addr)); }

void spin_notify(GuestContext& c, uint32_t ret, uint32_t self, uint32_t message) {
  c.icall_this(ret, guest_addr::ListenerRegistry_NotifyMaskBits, guest_data::ListenerRegistry, self,
               message, 0u);
}

// Turning back while the angle is above zero: the negated return speed.
bool spin_back(uint32_t self) {
  return (ld8(self + SpinningFields::kMode) & SpinningFields::kModeBack) != 0 &&
         spin_f(self + SpinningFields::kAngle) > spin_f(guest_data::FloatZero);
}

}  // namespace

// -> 2, or -1 without a scene object: the model attached and the angle range taken from the
// resource node (its zero values keep the fields).
GUEST_FUNCTION(0x36B10, SpinningObject_SetUp) {
  uint32_t self = c.g_ecx;
  if (ld32(self + RegisteredObject::kSceneObject) == 0) {
    c.g_eax = 0xFFFFFFFFu;
    c.ret(0);
    return;
  }
  c.icall_this(site(1), guest_addr::GameObject_AttachModelResource, self, SpinningFields::kModel, 0u,
               0u, 0u, 1u);
  c.vcall(site(2), self, SpinningFields::kSlotActivate, 1u, 0u);
  st32(self + SpinningFields::kFactor, 0);
  st32(self + SpinningFields::kMode, 0);
  st32(self + SpinningFields::kMaximum, 0);
  st32(self + SpinningFields::kAngle, 0);
  uint32_t node = ld32(self + RegisteredObject::kResourceNode);
  if (node != 0) {
    if (ld32(node + SpinningResource::kMaximum) != 0) {
      st32(self + SpinningFields::kMaximum, ld32(node + SpinningResource::kMaximum));
    }
    if (ld32(node + SpinningResource::kForwardSpeed) != 0) {
      st32(self + SpinningFields::kForwardSpeed, ld32(node + SpinningResource::kForwardSpeed));
    }
    if (ld32(node + SpinningResource::kReturnSpeed) != 0) {
      st32(self + SpinningFields::kReturnSpeed, ld32(node + SpinningResource::kReturnSpeed));
    }
  }
  if (spin_f(self + SpinningFields::kMaximum) != spin_f(guest_data::FloatZero)) {
    stf32(self + SpinningFields::kFactor,
          static_cast<float>(c.fprec(spin_f(self + SpinningFields::kMaximum) *
                                     spin_f(guest_data::Float_2F6B4C))));
  }
  c.g_eax = 2;
  c.ret(0);
}

// -> 2: the model turned to the angle, the angle advanced by speed x factor and kept in
// [0, maximum], the sound looped while turning.
GUEST_FUNCTION(0x36BD0, SpinningObject_Update) {
  uint32_t self = c.g_ecx;
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  uint32_t sounds = self + SpinningFields::kSounds;
  c.icall_this(site(1), guest_addr::GameObject_SnapshotTransform, self);
  c.icall_this(site(2), guest_addr::Object_ClearModelSlotA, self);
  c.icall_this(site(3), guest_addr::Object_ClearModelSlotB, self);
  st32(self + SpinningFields::kPreviousAngle, ld32(self + SpinningFields::kAngle));
  stf32(scene + SceneNode::kRotation + Vec4::kY,
        static_cast<float>(c.fprec(spin_f(self + SpinningFields::kAngle) * spin_f(guest_data::Float_2F6B50))));
  st32(scene + SceneNode::kRotation + Vec4::kX, 0);
  st32(scene + SceneNode::kRotation + Vec4::kZ, 0);
  st32(scene + SceneNode::kRotation + Vec4::kW, 0);
  st8(scene + SceneNode::kWorldValid, 0);
  c.icall_this(site(4), guest_addr::TimedObject_MoveAndCarry, self);
  double zero = spin_f(guest_data::FloatZero);
  if (spin_f(self + SpinningFields::kSpeed) == zero) {
    c.icall_this(site(5), guest_addr::SoundList_IsAnyActive, sounds);
    if (c.al() != 0) c.icall_this(site(6), guest_addr::Sound_StopList, sounds);
  } else {
    c.icall_this(site(7), guest_addr::SoundList_IsAnyActive, sounds);
    if (c.al() == 0) {
      c.icall_this(site(8), guest_addr::Sound_StartOnListAtObject, sounds, SpinningFields::kSound, scene);
    }
    double step = c.fprec(spin_f(self + SpinningFields::kSpeed) * spin_f(self + SpinningFields::kFactor));
    stf32(self + SpinningFields::kAngle,
          static_cast<float>(c.fprec(spin_f(self + SpinningFields::kAngle) + step)));
    double angle = spin_f(self + SpinningFields::kAngle);
    double maximum = spin_f(self + SpinningFields::kMaximum);
    if ((ld8(self + SpinningFields::kMode) & SpinningFields::kModeUp) == 0) {
      if (angle < zero) {
        spin_notify(c, site(9), self, SpinningFields::kMessageEnd);
        st32(self + SpinningFields::kAngle, 0);
        st8(self + SpinningFields::kMoving, 0);
      }
    } else if (angle > maximum) {
      spin_notify(c, site(10), self, SpinningFields::kMessageEnd);
      st32(self + SpinningFields::kAngle, ld32(self + SpinningFields::kMaximum));
      st8(self + SpinningFields::kMoving, 0);
    } else if (angle > c.fprec(spin_f(guest_data::FloatHalf) * maximum)) {
      spin_notify(c, site(11), self, SpinningFields::kMessageHalf);
    }
  }
  if (ld8(self + SpinningFields::kMoving) == 0) st32(self + SpinningFields::kSpeed, 0);
  c.g_eax = 2;
  c.ret(0);
}

// (message, list): speed and mode from the list.
GUEST_FUNCTION(0x36D40, SpinningObject_OnNotifyList) {
  uint32_t self = c.g_ecx;
  uint32_t list = c.arg(1);
  if (list != 0) {
    uint32_t data = ld32(list + SpinningNotifyList::kData);
    st32(self + SpinningFields::kSpeed, ld32(data + SpinningNotifyList::kSpeed));
    st32(self + SpinningFields::kMode, ld32(data + SpinningNotifyList::kMode));
  }
  c.ret(8);
}

// (message, list): the message as the mode, the speed from the list, or the return speed when
// turning back from above zero.
GUEST_FUNCTION(0x36D70, SpinningObject_OnNotifyListOrBack) {
  uint32_t self = c.g_ecx;
  uint32_t list = c.arg(1);
  st32(self + SpinningFields::kMode, c.arg(0));
  if (list != 0) {
    st32(self + SpinningFields::kSpeed,
         ld32(ld32(list + SpinningNotifyList::kData) + SpinningNotifyList::kSpeed));
  }
  if (spin_back(self)) {
    stf32(self + SpinningFields::kSpeed, -ldf32(self + SpinningFields::kReturnSpeed));
  }
  c.ret(8);
}

// (message, parameter): the message as the mode; bit 0 starts turning up at the forward speed,
// the back bit turns back at the return speed while the angle is above zero.
GUEST_FUNCTION(0x36DC0, SpinningObject_OnNotifyMode) {
  uint32_t self = c.g_ecx;
  uint32_t message = c.arg(0);
  st32(self + SpinningFields::kMode, message);
  if ((message & SpinningFields::kModeUp) != 0) {
    st32(self + SpinningFields::kSpeed, ld32(self + SpinningFields::kForwardSpeed));
    st8(self + SpinningFields::kMoving, 1);
  }
  if (spin_back(self)) {
    st8(self + SpinningFields::kMoving, 1);
    stf32(self + SpinningFields::kSpeed, -ldf32(self + SpinningFields::kReturnSpeed));
  }
  c.ret(8);
}
