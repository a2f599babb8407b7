// The spawned object's behaviour: initialisation, events, placing at and binding to another
// object, the model's typed ID and the per-frame step that follows the bound object and faces the
// camera.
#include <array>
#include <cmath>

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/engine/scene_base/scene_node.h"
#include "title/engine/scene_base/scene_object.h"
#include "title/engine/lists/model_item.h"
#include "title/game/global_setup/camera_holder.h"
#include "title/game/listeners/spawned_object.h"
#include "title/game/object_core/registered_object.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_float_classes_a.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_objects_5.h"
#include "title/symbols/game_scene_setters.h"
#include "title/symbols/game_world_object_modes.h"

namespace {

uint32_t behaviour_scene(uint32_t object) { return ld32(object + RegisteredObject::kSceneObject); }

// The scene object's first attachment (the model item), or 0.
uint32_t behaviour_first_attachment(uint32_t scene) {
  // A missing scene object counts as having no attachment, so callers can pass the result of
  // behaviour_scene straight in without testing it first.
  if (scene == 0) return 0;
  uint32_t head = ld32(scene + SceneObject::kAttachHead);
  // The list head points at the link inside the item, not at its start. With the item at 0x520000
  // and the link 4 bytes in, the head holds 0x520004. An empty list is tested before the
  // subtraction, which would otherwise turn 0 into a bogus non-zero address.
  return head == 0 ? 0 : head - SpawnedItem::kListNode;
}

// AssetManager_FindObjectById(id, category 0).
uint32_t behaviour_find(GuestContext& c, uint32_t ret, uint32_t id) {
  c.icall_this(ret, guest_addr::AssetManager_FindObjectById, guest_data::AssetManager, id,
               SpawnedObject::kFindCategory);
  return c.g_eax;
}

void behaviour_set_flags(uint32_t self, uint32_t bits) {
  // The bits are merged in, so option flags already set on the object survive: 0x100 becomes 0x101
  // when the bound bit is added.
  st32(self + SpawnedObject::kFlags, ld32(self + SpawnedObject::kFlags) | bits);
}

}  // namespace

// Virtual: the base initialisation, then the own fields cleared (the bound ID stays). EAX = 2.
GUEST_FUNCTION(0x153570, SpawnedObject_Init) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::ReturnTrue, self);
  // The answer is the low byte alone. On a refusal the fields keep their old values, yet the
  // result is still kContinue.
  if (c.al() != 0) {
    st32(self + SpawnedObject::kFlags, 0);
    st32(self + SpawnedObject::kLastEvent, 0);
    st32(self + SpawnedObject::kEventFlags, 0);
    st32(self + SpawnedObject::kForwardId, 0);
    st32(self + SpawnedObject::kQueryKey, 0);
    st32(self + SpawnedObject::kQueryFlags, 0);
  }
  c.g_eax = static_cast<uint32_t>(SpawnedObject::kContinue);
  c.ret(0);
}

// Virtual, (event record), removes 4: records the event and runs its case, picked through the
// title's two-level table. EAX = 0.
GUEST_FUNCTION(0x1535B0, SpawnedObject_HandleEvent) {
  uint32_t self = c.g_ecx;
  uint32_t event = c.arg(0);
  uint32_t id = ld32(event + SpawnEvent::kId);
  // The ID is recorded before the range check, so an event without a case still counts as the last
  // one. SpawnedObject_Update later compares this field with kEndedEvent to decide whether to
  // finish.
  st32(self + SpawnedObject::kLastEvent, id);
  // The subtraction is unsigned, so an ID below the first wraps to a huge number and the single
  // comparison below rejects both ends of the range. With a first ID of 0x1600001A, 0x16000040
  // gives 38 and 0x16000019 gives 0xFFFFFFFF.
  uint32_t k = id - SpawnEvent::kFirstId;
  if (k <= SpawnEvent::kLastCase) {
    uint32_t index = ld8(guest_data::SpawnedObject_HandleEvent_CaseIndex + k);
    uint32_t target = ld32(guest_data::SpawnedObject_HandleEvent_JumpTable + 4 * index);
    // The table holds absolute code addresses. Taking away this routine's entry leaves an offset
    // that can be matched against the case constants.
    uint32_t body = target - site.entry;
    switch (body) {
      case SpawnEvent::kCaseFlag4:
      case SpawnEvent::kCaseFlag8:
      case SpawnEvent::kCaseFlag16: {
        // Event bits accumulate until SpawnedObject_Init clears them: the first two flag events
        // together leave 4 | 8 = 12.
        uint32_t bit = body == SpawnEvent::kCaseFlag4 ? 4u : body == SpawnEvent::kCaseFlag8 ? 8u : 16u;
        st32(self + SpawnedObject::kEventFlags, ld32(self + SpawnedObject::kEventFlags) | bit);
        break;
      }
      case SpawnEvent::kCaseModel0:
      case SpawnEvent::kCaseModel1: {
        uint32_t first = behaviour_first_attachment(behaviour_scene(self));
        if (first != 0) {
          // The model item looks up one of its parts by the event's model ID. The two model cases
          // differ just in the last argument of the virtual call, 1 or 0. A missing model or part
          // is skipped and the event still returns 0.
          c.icall_this(site(1), guest_addr::ModelItem_FindId, first, ld32(event + SpawnEvent::kModelId));
          uint32_t found = c.g_eax;
          if (found != 0) {
            c.vcall(site(2), found, SpawnEvent::kSlotModel, ld32(event + SpawnEvent::kValue),
                    body == SpawnEvent::kCaseModel1 ? 1u : 0u);
          }
        }
        break;
      }
      case SpawnEvent::kCaseForward: {
        uint32_t found = behaviour_find(c, site(3), ld32(self + SpawnedObject::kForwardId));
        if (found != 0) c.vcall(site(4), found, SpawnEvent::kSlotForward, event, 0u);
        break;
      }
      case SpawnEvent::kCaseNone:
        break;
      default:
        // A table word that names no case of this routine.
        c.ijump(target, 4);
        // Leaves at once, because the jump has already dealt with the target and the common exit
        // below would overwrite EAX with 0.
        return;
    }
  }
  c.g_eax = 0;
  c.ret(4);
}

// (serialId, offset: 4 words by value), removes 20: moves the object to the other object's
// position and its model item to the offset. AL = 0 when the other object or the model is missing.
GUEST_FUNCTION(0x1537A0, SpawnedObject_PlaceAtObjectById) {
  uint32_t self = c.g_ecx;
  uint32_t id = c.arg(0);
  uint32_t offset = c.arg_addr(1);
  // The flag and the ID are stored before the lookup and stay when it fails. The next
  // SpawnedObject_Update then repeats the lookup, and finishes the object if the ID still finds
  // nothing.
  behaviour_set_flags(self, SpawnFlags::kBound);
  st32(self + SpawnedObject::kBoundId, id);
  uint32_t found = behaviour_find(c, site(1), id);
  uint8_t ok = 0;
  if (found != 0) {
    uint32_t scene = behaviour_scene(self);
    GuestVec4{scene + SceneNode::kPosition}.copy_from(GuestVec4{behaviour_scene(found) + SceneNode::kPosition});
    // The position was written straight into the node and not through SceneObject_SetPosition, so
    // the valid byte has to be cleared here by hand. The same goes for the model item below.
    st8(scene + SceneNode::kWorldValid, 0);
    uint32_t first = behaviour_first_attachment(scene);
    if (first != 0) {
      GuestVec4{first + SceneNode::kPosition}.copy_from(GuestVec4{offset});
      st8(first + SceneNode::kWorldValid, 0);
      ok = 1;
    }
  }
  c.set_al(ok);
  c.ret(20);
}

// (serialId, queryKey, orientation or 0, queryFlags), removes 16: binds the object to the other
// object's attachment that answers the key. AL = 0 when nothing answers.
GUEST_FUNCTION(0x153870, SpawnedObject_BindToObjectById) {
  uint32_t self = c.g_ecx;
  uint32_t id = c.arg(0);
  uint32_t key = c.arg(1);
  uint32_t orientation = c.arg(2);
  uint32_t query_flags = c.arg(3);
  behaviour_set_flags(self, SpawnFlags::kBound);
  st32(self + SpawnedObject::kBoundId, id);
  uint8_t ok = 0;
  uint32_t found = behaviour_find(c, site(1), id);
  if (found != 0) {
    uint32_t answer;
    {
      // The node is scratch space: at this point only whether something answers matters. The query
      // runs with flags 0; the caller's query_flags are merely stored, for SpawnedObject_Update to
      // use.
      GuestLocal node(c, QueryNode::kSize, 4);
      c.icall_this(site(2), guest_addr::SceneObject_QueryAttachments, behaviour_scene(found), key,
                   node.addr(), 0u, 0u);
      answer = c.g_eax;
    }
    if (answer != 0) {
      // The key is stored only once an attachment has answered. After a failed bind the old key
      // stays, and a key of 0 makes the update follow the object itself.
      st32(self + SpawnedObject::kQueryKey, key);
      uint32_t first = behaviour_first_attachment(behaviour_scene(self));
      // The orientation goes to the model item, not to the scene object, whose own orientation the
      // update rewrites on each step while bound. A missing model does not fail the bind.
      if (orientation != 0 && first != 0) {
        c.icall_this(site(3), guest_addr::SceneObject_SetVector216, first, orientation);
      }
      st32(self + SpawnedObject::kQueryFlags, query_flags);
      ok = 1;
    }
  }
  c.set_al(ok);
  c.ret(16);
}

GUEST_FUNCTION(0x153930, SpawnedObject_GetModelTypeId) {
  uint32_t first = behaviour_first_attachment(behaviour_scene(c.g_ecx));
  c.g_eax = first == 0 ? 0 : ld32(first + ModelItem::kTypedId);
  c.ret(0);
}

// Virtual, the per-frame step: follows the bound object axis by axis, faces the camera.
// EAX = 2 to keep running, -1 when finished.
GUEST_FUNCTION(0x153950, SpawnedObject_Update) {
  uint32_t self = c.g_ecx;
  uint32_t scene = behaviour_scene(self);
  // The flags are read once, so a change made by a routine called further down takes effect on the
  // next step.
  uint32_t flags = ld32(self + SpawnedObject::kFlags);
  auto finish = [&](int32_t result) {
    c.g_eax = static_cast<uint32_t>(result);
    c.ret(0);
  };
  // This also covers a missing scene object, so the code below can use scene without another test.
  if (behaviour_first_attachment(scene) == 0) return finish(SpawnedObject::kFinished);
  // kKeepRunning lets the object outlive its ended event, but it does not hold back the kFinished
  // flag tested next.
  if (ld32(self + SpawnedObject::kLastEvent) == SpawnedObject::kEndedEvent &&
      !(flags & SpawnFlags::kKeepRunning)) {
    return finish(SpawnedObject::kFinished);
  }
  if (flags & SpawnFlags::kFinished) return finish(SpawnedObject::kFinished);

  {
    // P, R, the query node, V and the orientation live on the guest stack.
    GuestLocal locals(c, 4 * Vec4::kSize + QueryNode::kSize, 4);
    GuestVec4 p{locals.addr()};
    GuestVec4 r{locals.addr() + Vec4::kSize};
    GuestVec4 v{locals.addr() + 2 * Vec4::kSize};
    GuestVec4 o{locals.addr() + 3 * Vec4::kSize};
    uint32_t node = locals.addr() + 4 * Vec4::kSize;
    // Starting from the object's own position is what makes the keep flags work: an axis that is
    // not overwritten, and the fourth word, retain their present values.
    p.copy_from(GuestVec4{scene + SceneNode::kPosition});

    if (flags & SpawnFlags::kBound) {
      // The bound object is looked up by ID on each step and no address is kept, so its
      // disappearance is noticed here and ends this object.
      uint32_t found = behaviour_find(c, site(1), ld32(self + SpawnedObject::kBoundId));
      if (found == 0) {
        // finish runs c.ret, which needs the guest stack back at its entry level, so the locals
        // are released by hand before it.
        locals.release();
        return finish(SpawnedObject::kFinished);
      }
      uint32_t other = behaviour_scene(found);
      std::array<uint32_t, 3> t = {ld32(other + SceneNode::kPosition + Vec4::kX),
                                   ld32(other + SceneNode::kPosition + Vec4::kY),
                                   ld32(other + SceneNode::kPosition + Vec4::kZ)};
      r.copy_from(GuestVec4{other + SceneNode::kRotation});
      uint32_t key = ld32(self + SpawnedObject::kQueryKey);
      // When the attachment does not answer, the position and rotation just read from the bound
      // object itself stay in use.
      if (key != 0) {
        c.icall_this(site(2), guest_addr::SceneObject_QueryAttachments, other, key, node,
                     ld32(self + SpawnedObject::kQueryFlags), 0u);
        if (c.g_eax != 0) {
          t = {ld32(node + QueryNode::kPosition + Vec4::kX), ld32(node + QueryNode::kPosition + Vec4::kY),
               ld32(node + QueryNode::kPosition + Vec4::kZ)};
          c.icall_this(site(3), guest_addr::Transform_GetAngles, node + QueryNode::kRotation, r.addr,
                       SpawnedObject::kAnglesOrder);
        }
      }
      if (!(flags & SpawnFlags::kKeepX)) st32(p.at(0), t[0]);
      if (!(flags & SpawnFlags::kKeepY)) st32(p.at(1), t[1]);
      if (!(flags & SpawnFlags::kKeepZ)) st32(p.at(2), t[2]);
      if (flags & SpawnFlags::kClearFirstAngle) st32(r.at(0), 0);
      c.icall_this(site(4), guest_addr::SceneObject_SetPosition, scene, p.addr);
      c.icall_this(site(5), guest_addr::SceneObject_SetVector216, scene, r.addr);
    }

    uint32_t owner = ld32(guest_data::CameraOwnerPtr);
    uint32_t camera = owner == 0 ? 0 : ld32(owner + CameraOwner::kCurrent);
    if ((flags & SpawnFlags::kFaceCamera) && owner != 0 && camera != 0) {
      c.icall_this(site(6), guest_addr::Camera_GetVector644, camera, v.addr);
      double zero = ldf32(guest_data::FloatZero);
      float d[4];
      for (uint32_t k = 0; k < 3; ++k) {
        // The difference is taken from p, which already holds the followed position. Each step is
        // rounded through fprec before the store to float; merging or reordering the arithmetic
        // would change the last bits.
        d[k] = static_cast<float>(c.fprec(static_cast<double>(v.get(k)) - p.get(k)));
      }
      d[3] = static_cast<float>(zero);
      double dx = d[0], dy = d[1], dz = d[2];
      double len2 = c.fprec(c.fprec(dx * dx) + c.fprec(c.fprec(dy * dy) + c.fprec(dz * dz)));
      if (len2 >= zero) {
        double len = c.fprec(std::sqrt(len2));
        // A difference no longer than the minimum is used unscaled, which also avoids dividing by
        // zero. Otherwise (0, 0, 10) has length 10 and becomes (0, 0, 1).
        if (len > static_cast<double>(ldf32(guest_data::NormaliseMinLength_2F03A0))) {
          double s = c.fprec(static_cast<double>(ldf32(guest_data::FloatOne)) / len);
          for (float& e : d) e = static_cast<float>(c.fprec(static_cast<double>(e) * s));
        }
      }
      // A bound object is shifted three units towards the camera, and its followed axes are read
      // afresh on each step. The loop includes the fourth word, but d[3] is 0, so that word does
      // not change.
      if (flags & SpawnFlags::kBound) {
        double k3 = ldf32(guest_data::FloatThree);
        for (uint32_t k = 0; k < 4; ++k) {
          p.set(k, static_cast<float>(c.fprec(static_cast<double>(p.get(k)) + c.fprec(k3 * d[k]))));
        }
      }
      c.icall_this(site(7), guest_addr::SceneObject_SetPosition, scene, p.addr);
      c.icall_cdecl(site(8), guest_addr::ClampedArcSin, d[1]);
      o.set(0, static_cast<float>(c.fpop()));
      // The push order matters: fpatan takes the arctangent of the second stack entry over the top
      // one, so x goes first and z last. For (0, 0, 1) that gives 0, and the turn becomes pi.
      c.fpush(d[0]);
      c.fpush(d[2]);
      x87_op_fpatan(c);
      o.set(1, static_cast<float>(
                   c.fprec_add(c.fpop(), static_cast<double>(ldf32(guest_data::FloatPi)))));
      o.set(2, 0.0f);
      st32(o.at(3), ld32(scene + SceneNode::kRotation + Vec4::kW));
      // Replaces the orientation taken from the bound object above, so facing the camera wins when
      // both flags are set.
      c.icall_this(site(9), guest_addr::SceneObject_SetVector216, scene, o.addr);
    }
  }
  // Called after the block has closed, so the guest locals are gone before c.ret runs.
  finish(SpawnedObject::kContinue);
}
