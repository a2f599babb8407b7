// The step-drop object: two model items at set-up, one placed on the first step at an offset
// turned by its own rotation; afterwards it sinks one step per drop notification and asks to be
// removed once its steps are used up and it rests.
#include "title/game/angle_maths/step_drop.h"

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/engine/scene_base/scene_node.h"
#include "title/game/object_core/registered_object.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"

namespace {

double sd_f(uint32_t addr) { return static_cast<double>(ldf32(addr)); }

// One item of the package record, attached to the scene object with its transform flags; false
// when none results.
bool sd_attach(GuestContext& c, uint32_t ret_create, uint32_t ret_attach, uint32_t scene,
               uint32_t record, uint32_t variant) {
  c.icall_cdecl(ret_create, guest_addr::CreateItemForTypedRecord, record, variant);
  uint32_t item = c.g_eax;
  if (item == 0) return false;
  c.icall_this(ret_attach, guest_addr::SceneObject_Attach, scene, item);
  st8(item + SceneNode::kTransformFlags, StepDropFields::kItemTransformFlags);
  return true;
}

}  // namespace

// (ignored) -> 2, or -1 without a scene object, package record or either item.
GUEST_FUNCTION(0x34710, StepDrop_SetUp) {
  uint32_t self = c.g_ecx;
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  uint32_t result = 0xFFFFFFFFu;
  if (scene != 0) {
    c.icall_cdecl(site(1), guest_addr::SortedKeyTable_Find, StepDropFields::kPackage);
    uint32_t record = c.g_eax;
    if (record != 0 && sd_attach(c, site(2), site(3), scene, record, StepDropFields::kItemA) &&
        sd_attach(c, site(4), site(5), scene, record, StepDropFields::kItemB)) {
      uint32_t res = ld32(self + RegisteredObject::kResourceNode);
      if (res != 0) st32(self + StepDropFields::kStepsLeft, ld32(res + StepDropResource::kSteps));
      c.icall_this(site(6), guest_addr::SceneObject_SetGroupMask, scene, guest_data::AssetManager,
                   StepDropFields::kGroupMask);
      c.vcall(site(7), self, StepDropFields::kSlotActivate, 0u, 0u);
      st32(self + StepDropFields::kFallSpeed, 0);
      st32(self + StepDropFields::kState, 0);
      st32(self + StepDropFields::kRestHeight, ld32(scene + SceneNode::kPosition + Vec4::kY));
      result = 2;
    }
  }
  c.g_eax = result;
  c.ret(4);
}

// -> 2, or -1 once the steps are used up, the object rests and its resource child was flagged.
GUEST_FUNCTION(0x347E0, StepDrop_Step) {
  uint32_t self = c.g_ecx;
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  uint32_t state = ld32(self + StepDropFields::kState);
  uint32_t result = 2;
  if (state == 0) {
    c.icall_this(site(1), guest_addr::SceneObject_FindAttachmentByKey, scene, StepDropFields::kItemB);
    uint32_t item = c.g_eax;
    if (item != 0) {
      GuestLocal out(c, Vec4::kSize);
      uint32_t v = guest_data::DefaultOrientation;
      c.icall_cdecl(site(2), guest_addr::RotateVectorAboutX, out.addr(), ld32(v + Vec4::kX), ld32(v + Vec4::kY),
                    ld32(v + Vec4::kZ), ld32(v + Vec4::kW), ld32(item + SceneNode::kRotation + Vec4::kX));
      uint32_t pos = item + SceneNode::kPosition;
      st32(pos + Vec4::kX, ld32(out + Vec4::kX));
      stf32(pos + Vec4::kY, static_cast<float>(c.fprec(sd_f(out + Vec4::kY) + sd_f(guest_data::Float_2F5620))));
      stf32(pos + Vec4::kZ, static_cast<float>(c.fprec(sd_f(out + Vec4::kZ) - sd_f(guest_data::Float_2F561C))));
      st32(pos + Vec4::kW, ld32(out + Vec4::kW));
      st8(item + SceneNode::kWorldValid, 0);
      st32(self + StepDropFields::kState, 1);
    }
  } else if (state == 1) {
    uint32_t y_at = scene + SceneNode::kPosition + Vec4::kY;
    double y = sd_f(y_at);
    double rest = sd_f(self + StepDropFields::kRestHeight);
    if (y > rest) {
      uint32_t speed = self + StepDropFields::kFallSpeed;
      stf32(speed, static_cast<float>(c.fprec(sd_f(speed) + sd_f(guest_data::FloatHundredth))));
      // The new height is tested as the x87 holds it and rounded where it is stored.
      double y_new = c.fprec(y - sd_f(speed));
      if (y_new < rest) {
        y_new = rest;
        st32(speed, 0);
      }
      stf32(y_at, static_cast<float>(y_new));
      st8(scene + SceneNode::kWorldValid, 0);
    } else if (ld32(self + StepDropFields::kStepsLeft) == 0) {
      c.icall_this(site(3), guest_addr::RegisteredObject_GetResourceChild, self, 0u);
      uint32_t child = c.g_eax;
      if (child != 0) {
        st8(child + StepDropChild::kFlags,
            static_cast<uint8_t>(ld8(child + StepDropChild::kFlags) & ~StepDropFields::kChildFlag));
        result = 0xFFFFFFFFu;
      }
    }
  }
  c.g_eax = result;
  c.ret(0);
}

// (ignored, drop record): the rest height one step lower, the fall speed from the record, one step
// fewer left.
GUEST_FUNCTION(0x34950, StepDrop_OnDrop) {
  uint32_t self = c.g_ecx;
  uint32_t record = c.arg(1);
  if (record != 0) {
    uint32_t step = ld32(record + StepDropRecord::kStep);
    uint32_t rest = self + StepDropFields::kRestHeight;
    stf32(rest, static_cast<float>(c.fprec(sd_f(rest) - sd_f(step + StepDropRecord::kStepHeight))));
    st32(self + StepDropFields::kFallSpeed, ld32(step + StepDropRecord::kStartSpeed));
    st32(self + StepDropFields::kStepsLeft, ld32(self + StepDropFields::kStepsLeft) - 1);
  }
  c.ret(8);
}
