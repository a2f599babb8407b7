// The lift platform, moved between its top and bottom height by up and down messages, and the
// rising object, which climbs back to its placed height once started.
#include "title/game/angle_maths/lift_rise.h"

#include "runtime/core/guest.h"
#include "title/game/object_core/registered_object.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_class_registry_b.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"

namespace {

double lr_f(uint32_t addr) { return static_cast<double>(ldf32(addr)); }

void lr_begin_step(GuestContext& c, uint32_t r1, uint32_t r2, uint32_t r3, uint32_t self) {
  c.icall_this(r1, guest_addr::GameObject_SnapshotTransform, self);
  c.icall_this(r2, guest_addr::Object_ClearModelSlotA, self);
  c.icall_this(r3, guest_addr::Object_ClearModelSlotB, self);
}

void lr_attach_model(GuestContext& c, uint32_t ret, uint32_t self) {
  c.icall_this(ret, guest_addr::GameObject_AttachModelResource, self, LiftFields::kModel, 0u, 0u, 0u, 1u);
}

}  // namespace

// (message, ignored): kept for the next steps.
GUEST_FUNCTION(0x35C00, LiftPlatform_OnMessage) {
  st32(c.g_ecx + LiftFields::kMessage, c.arg(0));
  c.ret(8);
}

// -> 2, or -1 without a scene object: the travel and speeds from the resource (zeros keep the
// fields), the top at the placed height and the bottom the travel below it.
GUEST_FUNCTION(0x36180, LiftPlatform_SetUp) {
  uint32_t self = c.g_ecx;
  if (ld32(self + RegisteredObject::kSceneObject) == 0) {
    c.g_eax = 0xFFFFFFFFu;
    c.ret(0);
    return;
  }
  lr_attach_model(c, site(1), self);
  uint32_t res = ld32(self + RegisteredObject::kResourceNode);
  if (res != 0) {
    st32(self + LiftFields::kFlags, ld32(res + LiftResource::kFlags));
    const uint32_t from[3] = {LiftResource::kTravel, LiftResource::kUpSpeed, LiftResource::kDownSpeed};
    const uint32_t to[3] = {LiftFields::kTravel, LiftFields::kUpSpeed, LiftFields::kDownSpeed};
    for (int i = 0; i < 3; ++i) {
      if (lr_f(res + from[i]) != 0.0) st32(self + to[i], ld32(res + from[i]));
    }
  }
  st32(self + LiftFields::kTop, ld32(self + LiftFields::kHeight));
  stf32(self + LiftFields::kBottom,
        static_cast<float>(c.fprec(lr_f(self + LiftFields::kHeight) - lr_f(self + LiftFields::kTravel))));
  c.vcall(site(2), self, LiftFields::kSlotActivate, 0u, 0u);
  c.g_eax = 2;
  c.ret(0);
}

// -> 2: held still while the active character's flags 1 or 2 are set; otherwise one step toward
// the end the pending message names (snapping to it and clearing the message once there).
GUEST_FUNCTION(0x36260, LiftPlatform_Step) {
  uint32_t self = c.g_ecx;
  lr_begin_step(c, site(1), site(2), site(3), self);
  uint32_t character = ld32(guest_data::ActiveCharacter);
  if (character != 0) {
    uint32_t esp0 = c.g_esp;  // whichever side removes the mask argument
    c.icall_this(site(4), guest_addr::Character_TestFlags, character, LiftFields::kHoldFlags);
    c.g_esp = esp0;
    if (c.g_eax != 0) {
      c.g_eax = 2;
      c.ret(0);
      return;
    }
  }
  uint32_t height = self + LiftFields::kHeight;
  uint32_t message = ld32(self + LiftFields::kMessage);
  if (message == LiftFields::kMessageUp) {
    if (lr_f(height) < lr_f(self + LiftFields::kTop)) {
      stf32(height, static_cast<float>(c.fprec(lr_f(height) + lr_f(self + LiftFields::kUpSpeed))));
    } else {
      st32(height, ld32(self + LiftFields::kTop));
      st32(self + LiftFields::kMessage, 0);
    }
  }
  if (ld32(self + LiftFields::kMessage) == LiftFields::kMessageDown) {
    if (lr_f(height) > lr_f(self + LiftFields::kBottom)) {
      stf32(height, static_cast<float>(c.fprec(lr_f(height) - lr_f(self + LiftFields::kDownSpeed))));
    } else {
      st32(height, ld32(self + LiftFields::kBottom));
      st32(self + LiftFields::kMessage, 0);
    }
  }
  c.icall_this(site(5), guest_addr::TimedObject_MoveAndCarry, self);
  c.g_eax = 2;
  c.ret(0);
}

// -> 2, or -1 without a scene object; a low start places the object below its saved height.
GUEST_FUNCTION(0x35CE0, RisingObject_SetUp) {
  uint32_t self = c.g_ecx;
  uint32_t flags = ld32(self + RisingFields::kFlags) & ~RisingFields::kClearedBits;
  if ((flags & (RisingFields::kStarted | RisingFields::kStartLow)) == 0) flags |= RisingFields::kStartLow;
  st32(self + RisingFields::kFlags, flags);
  if (ld32(self + RegisteredObject::kSceneObject) == 0) {
    c.g_eax = 0xFFFFFFFFu;
    c.ret(0);
    return;
  }
  lr_attach_model(c, site(1), self);
  c.icall_this(site(2), guest_addr::Object_SaveModelTransform, self);
  if ((ld32(self + RisingFields::kFlags) & RisingFields::kStartLow) != 0) {
    uint32_t height = self + LiftFields::kHeight;
    stf32(height, static_cast<float>(c.fprec(lr_f(height) - lr_f(guest_data::FloatOne))));
  }
  c.vcall(site(3), self, LiftFields::kSlotActivate, 0u, 0u);
  c.g_eax = 2;
  c.ret(0);
}

// -> 2: once started, one climb step toward the saved height (snapping to it).
GUEST_FUNCTION(0x35D70, RisingObject_Step) {
  uint32_t self = c.g_ecx;
  lr_begin_step(c, site(1), site(2), site(3), self);
  if ((ld32(self + RisingFields::kFlags) & RisingFields::kStarted) != 0) {
    uint32_t height = self + LiftFields::kHeight;
    if (lr_f(height) < lr_f(self + RisingFields::kSavedHeight)) {
      stf32(height, static_cast<float>(c.fprec(lr_f(height) + lr_f(guest_data::FloatHundredth))));
    } else {
      st32(height, ld32(self + RisingFields::kSavedHeight));
    }
  }
  c.icall_this(site(4), guest_addr::Object_UpdateMotionRecordLoad, self);
  c.icall_this(site(5), guest_addr::TimedObject_MoveAndCarry, self);
  c.g_eax = 2;
  c.ret(0);
}
