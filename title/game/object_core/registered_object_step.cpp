// The registered object's start routines and frame step: the life states 1 (starting) and 2
// (running), the permission to step from the game state, and removal when a step asks for it.
#include "title/game/object_core/registered_object_step.h"

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/engine/scene_base/scene_node.h"
#include "title/game/object_core/registered_object.h"
#include "title/game/object_core/registered_object_scene.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_object_core.h"

namespace {

// The end of a life asked for by a step or a failed start: through the ResourceNode when there is
// one, else destroyed. Sites n and n + 1.
void object_step_release(GuestContext& c, GuestSite site, uint32_t n, uint32_t self, bool unload) {
  uint32_t node = ld32(self + RegisteredObject::kResourceNode);
  if (node != 0) {
    if (unload) {
      c.icall_this(site(n), guest_addr::ResourceNode_Unload, node, 0u);
    } else {
      c.icall_this(site(n), guest_addr::ResourceNode_BeginRelease, node);
    }
  } else {
    c.icall_this(site(n + 1), guest_addr::RegisteredObject_Destroy, self);
  }
}

// Steps 3 to 7 of a start (sites 2 to 7): the order word, the node's saved state, the set-up slot
// (13 with a non-zero argument when `with_argument`, else 14), then the first starting step.
// Answers 1 when the object started.
uint32_t object_start_finish(GuestContext& c, GuestSite site, uint32_t self, bool with_argument,
                             uint32_t setup) {
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  if (scene != 0) {
    st32(scene + RegisteredObjectSceneEx::kOrder, RegisteredObjectSceneEx::kDefaultOrder);
  }
  uint32_t node = ld32(self + RegisteredObject::kResourceNode);
  if (node != 0) c.icall_this(site(2), guest_addr::ResourceNode_RestoreState, node);
  if (with_argument && setup != 0) {
    c.vcall(site(3), self, ObjectStep::kSlotSetupWith, setup);
  } else {
    c.vcall(site(4), self, ObjectStep::kSlotSetup);
  }
  if (c.g_eax == ObjectStep::kSetupFailed) {
    st32(self + RegisteredObject::kLifeState, ObjectStep::kStartFailed);
    object_step_release(c, site, 5, self, false);
    return 0;
  }
  c.vcall(site(7), self, ObjectStep::kSlotStarting);
  st32(self + RegisteredObject::kLifeState,
       c.g_eax == ObjectStep::kStepReady ? ObjectStep::kRunning : ObjectStep::kStarting);
  return 1;
}

}  // namespace

// AL = 1 when the running step reported (answered 2) in this call, else 0.
GUEST_FUNCTION(0x2D810, RegisteredObject_FrameStep) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::GameState_AnyTransitionChildRunning, guest_data::GameState);
  bool busy = c.g_eax != 0;
  uint32_t mode = ObjectStep::kModeBusy;
  if (ld32(guest_data::GameStateTaskState) == ObjectStep::kGameStateRunning) {
    mode = (busy ? ObjectStep::kModeBusy : 0) | (ld32(guest_data::GameStateFlags) & ObjectStep::kPausedBit);
  }
  uint32_t result = 0;
  c.vcall(site(2), self, ObjectStep::kSlotClassDescriptor);
  st32(guest_data::StepClassWord, ld32(c.g_eax + StepClassDescriptor::kClassWord));
  for (;;) {
    uint32_t state = ld32(self + RegisteredObject::kLifeState);
    if (state == ObjectStep::kStarting) {
      c.vcall(site(3), self, ObjectStep::kSlotStarting);
      uint32_t s = c.g_eax;
      if (s == ObjectStep::kStartNotReady) break;
      if (s == ObjectStep::kStepReady) st32(self + RegisteredObject::kLifeState, ObjectStep::kRunning);
      continue;
    }
    if (state != ObjectStep::kRunning) {
      // States 0 and 3 (and any other) have no action: the title re-reads the state for ever
      // here, an object that is not stepped in these states.
      title_precondition_stop("RegisteredObject_FrameStep: a life state that has no step", site.entry);
    }
    uint32_t activity = ld32(self + RegisteredObject::kActivity);
    uint32_t r;
    if ((activity & RegisteredObject::kSuspended) != 0) {
      st32(self + RegisteredObject::kActivity, activity | RegisteredObject::kSuspendAcknowledged);
      if ((activity & ObjectStep::kAlwaysStep) != 0) c.vcall(site(4), self, ObjectStep::kSlotSuspended);
      break;
    }
    if ((activity & RegisteredObject::kDeactivated) != 0) {
      c.vcall(site(5), self, ObjectStep::kSlotDeactivated);
      r = c.g_eax;
    } else {
      uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
      bool scene_bit = scene != 0 &&
                       (ld32(scene + RegisteredObjectScene::kWord352) & RegisteredObjectScene::kWord352StepBit) != 0;
      uint32_t index = ((activity & ObjectStep::kFactoryMade) == 0 ? ObjectStep::kIndexNotFactoryMade : 0) |
                       (scene_bit ? 0 : ObjectStep::kIndexSceneBitClear) | mode;
      if (ld32(guest_data::StepPermissionTable + 4 * index) == 0 &&
          (activity & ObjectStep::kAlwaysStep) == 0) {
        break;
      }
      c.vcall(site(6), self, ObjectStep::kSlotRunning);
      r = c.g_eax;
      if (r == ObjectStep::kStepReady) {
        uint32_t attached = ld32(self + RegisteredObject::kAttachedRecord);
        if (attached != 0) c.vcall(site(7), attached, ObjectStep::kSlotAttachedReport);
        result = 1;
      }
      st32(self + RegisteredObject::kStepCounter, ld32(self + RegisteredObject::kStepCounter) + 1);
    }
    if (r == ObjectStep::kStepRemove) {
      object_step_release(c, site, 8, self, false);
      result = 0;
    } else if (r == ObjectStep::kStepStop) {
      uint32_t node = ld32(self + RegisteredObject::kResourceNode);
      if (node != 0) {
        c.icall_this(site(10), guest_addr::ResourceNode_Unload, node, 0u);
      } else {
        c.icall_this(site(11), guest_addr::RegisteredObject_Destroy, self);
      }
      result = 0;
    }
    break;
  }
  c.set_al(static_cast<uint8_t>(result));
  c.ret(0);
}

// (position or 0, orientation or 0, unused, setup argument); AL = 1 when the object started.
GUEST_FUNCTION(0x2D990, RegisteredObject_StartAtPose) {
  uint32_t self = c.g_ecx;
  uint32_t position = c.arg(0);
  uint32_t orientation = c.arg(1);
  uint32_t setup = c.arg(3);
  c.icall_this(site(1), guest_addr::RegisteredObject_BindSceneObject, self,
               self + RegisteredObject::kSceneMember, 0u);
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  if (scene != 0) {
    if (position != 0) {
      guest_copy(scene + SceneNode::kPosition, position, Vec4::kSize);
      st8(scene + SceneNode::kWorldValid, 0);
    }
    if (orientation != 0) {
      guest_copy(scene + SceneNode::kRotation, orientation, Vec4::kSize);
      st8(scene + SceneNode::kWorldValid, 0);
    }
  }
  c.set_al(static_cast<uint8_t>(object_start_finish(c, site, self, true, setup)));
  c.ret(16);
}

// AL = 1 when the object started; the set-up slot is 14.
GUEST_FUNCTION(0x2DAA0, RegisteredObject_Start) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::RegisteredObject_BindSceneObject, self,
               self + RegisteredObject::kSceneMember, 0u);
  c.set_al(static_cast<uint8_t>(object_start_finish(c, site, self, false, 0)));
  c.ret(0);
}
