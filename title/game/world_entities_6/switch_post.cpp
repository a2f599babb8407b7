// The switch post: the active character works it by facing it at close range. It shows one of
// three model entries (idle, active, hit), switches between them on the action message and on
// contacts, and can be disabled by a mode call.
#include <cmath>

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/engine/scene_base/scene_node.h"
#include "title/engine/scene_base/scene_object.h"
#include "title/game/object_core/countdown_timer.h"
#include "title/game/object_core/game_object.h"
#include "title/game/object_core/registered_object.h"
#include "title/game/world_entities_6/world_entities_6.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_7.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/game_world_entities_6.h"

namespace {

namespace Post = WorldEntity32EAF0;

// Shows entry `entry_at` on the model item (the first attachment) when there is one.
void post_show_entry(GuestContext& c, GuestSite site, int n, uint32_t self, uint32_t entry_at) {
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  uint32_t head = ld32(scene + SceneObject::kAttachHead);
  if (head != 0 && head - TreeNode::kListNode != 0) {
    uint32_t item = head - TreeNode::kListNode;
    c.vcall(site(n), item, Post::kSlotShowEntry, ld32(item + Post::kItemPackage),
            ld32(self + entry_at));
  }
}

// The push event from the object's position and, when it reaches something, the hit passed on
// to the active character (slot 32 of the object answers the word handed with it).
void post_push_event(GuestContext& c, GuestSite site, int n, uint32_t self, uint32_t slot32_arg) {
  GuestLocal record(c, PushEventRecord::kSize);
  st32(record.addr() + PushEventRecord::kWord56, 0xFFFFFFFFu);
  st32(record.addr() + PushEventRecord::kWord68, 0);
  c.icall_cdecl(site(n), guest_addr::Object_TouchesActiveCharacter,
                ld32(self + RegisteredObject::kSceneObject), record.addr());
  if (c.al() == 0) return;
  c.vcall(site(n + 1), self, EntitySlots::kSlot32, slot32_arg);
  uint32_t word = c.g_eax;
  // Without an active character there is nobody to pass the hit to (the title would call
  // through a null object here).
  uint32_t character = ld32(guest_data::ActiveCharacter);
  if (character != 0) {
    c.vcall(site(n + 2), character, EntitySlots::kCharacterHit, WorldEntity32E500::kHitMessage, 0u,
            1u, record.addr() + PushEventRecord::kBody, word);
  }
}

}  // namespace

GUEST_FUNCTION(0x1887F0, WorldEntity32EAF0_IsIdleAndEnabled) {
  uint32_t self = c.g_ecx;
  bool yes = ld8(self + Post::kEnabled) != 0 &&
             ld32(self + GameObject::kCurrentAnimation) == Post::kAnimIdle;
  c.set_al(yes ? 1 : 0);
  c.ret(4);
}

GUEST_FUNCTION(0x188810, WorldEntity32EAF0_IsEnabled) {
  c.set_al(ld8(c.g_ecx + Post::kEnabled) != 0 ? 1 : 0);
  c.ret(4);
}

GUEST_FUNCTION(0x188990, WorldEntity32EAF0_InitFromResource) {
  uint32_t self = c.g_ecx;
  uint32_t node = ld32(self + RegisteredObject::kResourceNode);
  if (node != 0) {
    st32(self + Post::kBaseFlags, ld32(node + Post::kNodeFlags));
    const uint32_t words[][2] = {{Post::kNodeIdle, Post::kIdleEntry},
                                 {Post::kNodeActive, Post::kActiveEntry},
                                 {Post::kNodeHit, Post::kHitEntry}};
    for (auto& w : words) {
      uint32_t id = ld32(node + w[0]);
      if (id != 0) st32(self + w[1], id);
    }
  }
  c.icall_this(site(1), guest_addr::RegisteredObject_GetResourceChild, self, 0u);
  if (c.g_eax != 0) st8(self + Post::kLinked, ld8(self + Post::kLinked) | 1u);
  c.ret(0);
}

GUEST_FUNCTION(0x1889E0, WorldEntity32EAF0_Init) {
  uint32_t self = c.g_ecx;
  if (ld32(self + RegisteredObject::kSceneObject) == 0) {
    c.g_eax = 0xFFFFFFFFu;
    c.ret(0);
    return;
  }
  c.icall_this(site(1), guest_addr::GameObject_AttachModelResource, self, Post::kModelVariant, 0u,
               0u, 0u, 1u);
  if (c.g_eax == 0) {
    c.g_eax = 0xFFFFFFFFu;
    c.ret(0);
    return;
  }
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  if (scene != 0) {
    c.icall_this(site(2), guest_addr::SceneObject_SetGroupBits, scene, guest_data::AssetManager,
                 Post::kGroupBits);
  }
  c.vcall(site(3), self, Post::kSlotParams, self + Post::kParams);
  st32(self + GameObject::kCurrentAnimation, Post::kAnimSetUp);
  c.icall_this(site(4), guest_addr::GameObject_SetFlags, self, 0u);
  st32(self + Post::kBaseFlags, ld32(self + Post::kBaseFlags) | Post::kSetUpFlag);
  if ((ld8(self + Post::kLinked) & 1u) != 0) {
    c.g_ecx = self;
    c.ijump(guest_addr::SwitchFollowerObject_Setup);
    return;
  }
  c.g_eax = 2;
  c.ret(0);
}

GUEST_FUNCTION(0x188A60, WorldEntity32EAF0_ShowIdle) {
  uint32_t self = c.g_ecx;
  post_show_entry(c, site, 1, self, Post::kIdleEntry);
  st32(self + GameObject::kCurrentAnimation, Post::kAnimIdle);
  c.ret(4);
}

GUEST_FUNCTION(0x188AA0, WorldEntity32EAF0_ShowActive) {
  uint32_t self = c.g_ecx;
  post_show_entry(c, site, 1, self, Post::kActiveEntry);
  {
    GuestLocal scratch(c, Vec4::kSize);
    c.vcall(site(2), self, Post::kSlotPoint, scratch.addr());
  }
  st32(self + GameObject::kCurrentAnimation, Post::kAnimActive);
  c.ret(0);
}

GUEST_FUNCTION(0x188AF0, WorldEntity32EAF0_ShowHit) {
  uint32_t self = c.g_ecx;
  post_show_entry(c, site, 1, self, Post::kHitEntry);
  st32(self + GameObject::kCurrentAnimation, Post::kAnimHit);
  c.ret(0);
}

// thiscall (mode), pops 4: modes 1 and 2 disable the post and take it out of its groups, any
// other mode enables it; the base then starts the effect of that index.
GUEST_FUNCTION(0x188B30, WorldEntity32EAF0_SetMode) {
  uint32_t self = c.g_ecx;
  uint32_t mode = c.arg(0);
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  if (mode - 1u <= 1u) {
    st8(self + Post::kEnabled, 0);
    if (scene != 0) {
      c.icall_this(site(1), guest_addr::SceneObject_ClearGroupBits, scene,
                   guest_data::AssetManager, Post::kGroupBits);
    }
  } else {
    if (scene != 0) {
      c.icall_this(site(2), guest_addr::SceneObject_SetGroupBits, scene, guest_data::AssetManager,
                   Post::kGroupBits);
    }
    st8(self + Post::kEnabled, 1);
  }
  c.icall_this(site(3), guest_addr::SwitchFollowerObject_AttachSlotItem, self, mode);
  c.ret(4);
}

// thiscall (message record, parameter), pops 8: records the message ID; a resource-linked post
// continues in the base handler.
GUEST_FUNCTION(0x188B90, WorldEntity32EAF0_HandleMessage) {
  uint32_t self = c.g_ecx;
  st32(self + GameObject::kEventId, ld32(c.arg(0) + EntityEvents::kRecordId));
  st32(self + EntityEvents::kEventWord592, 0);
  if ((ld8(self + Post::kLinked) & 1u) == 0) {
    c.g_eax = 0;
    c.ret(8);
    return;
  }
  c.ijump(guest_addr::SwitchFollowerObject_HandleItemMessage, 8);
}

GUEST_FUNCTION(0x188BC0, WorldEntity32EAF0_HandleContact) {
  uint32_t self = c.g_ecx;
  uint32_t result = 0;
  if (ld8(self + Post::kEnabled) != 0) {
    uint32_t w = ld32(c.arg(0) + EntityContact::kFlags);
    if ((w & Post::kContactBit) == 0) {
      result = 2;
    } else if ((w & Post::kContactHitBits) != 0) {
      c.call_this(site(1), WorldEntity32EAF0_ShowHit, self);
    }
  }
  c.g_eax = result;
  c.ret(4);
}

GUEST_FUNCTION(0x188DF0, WorldEntity32EAF0_Reset) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::SwitchFollowerObject_Reset, self);
  c.call_this(site(2), WorldEntity32EAF0_InitFromResource, self);
  c.icall_this(site(3), guest_addr::Object_SaveModelTransform, self);
  if ((ld8(self + Post::kLinked) & 1u) == 0) {
    c.g_eax = 2;
    c.ret(0);
    return;
  }
  if (ld32(self + RegisteredObject::kResourceNode) == 0) {
    title_precondition_stop("WorldEntity32EAF0_Reset: linked post without a resource node",
                            site.entry);
  }
  c.icall_this(site(4), guest_addr::RegisteredObject_GetResourceData, self, 0u, 1u);
  uint32_t data = c.g_eax;
  if (data == 0) {
    c.g_eax = 1;
  } else {
    c.g_eax = (ld8(data + Post::kDataFlags) & 1u) != 0 ? 0xFFFFFFFFu : 2u;
  }
  c.ret(0);
}

// thiscall (point), pops 4: AL = 1 when the character may work the post from the point: no
// blocking character flags, the cool-down over, the point within range and the post facing it.
GUEST_FUNCTION(0x188E50, WorldEntity32EAF0_CanActivate) {
  uint32_t self = c.g_ecx;
  uint32_t point = c.arg(0);
  uint32_t character = ld32(guest_data::ActiveCharacter);
  if (character != 0) {
    c.icall_this(site(1), guest_addr::Character_TestFlags, character, Post::kDisabledFlags);
    if (c.g_eax != 0) {
      c.set_al(0);
      c.ret(4);
      return;
    }
  }
  c.icall_this(site(2), guest_addr::CountdownTimer_TickRunning, self + Post::kTimer);
  if (c.al() != 0) {
    c.set_al(0);
    c.ret(4);
    return;
  }
  uint32_t pos = ld32(self + RegisteredObject::kSceneObject) + SceneNode::kPosition;
  double d[4];
  for (uint32_t k = 0; k < 4; ++k) {
    d[k] = c.fprec(static_cast<double>(ldf32(pos + 4 * k)) - ldf32(point + 4 * k));
  }
  double sum = c.fprec(d[3] * d[3]);
  sum = c.fprec(c.fprec(d[2] * d[2]) + sum);
  sum = c.fprec(c.fprec(d[1] * d[1]) + sum);
  sum = c.fprec(c.fprec(d[0] * d[0]) + sum);
  double dist = sum < ldf32(guest_data::FloatZero) ? 0.0 : c.fprec_sqrt(sum);
  if (!(dist < ldf32(self + Post::kRange))) {
    c.set_al(0);
    c.ret(4);
    return;
  }
  c.icall_this(site(3), guest_addr::GameObject_YawFromPoint, self, point);
  float yaw = static_cast<float>(c.fpop());
  float scene_yaw = ldf32(ld32(self + RegisteredObject::kSceneObject) + SceneNode::kRotation +
                          Vec4::kY);
  c.icall_cdecl(site(4), guest_addr::AngleDifference, scene_yaw, yaw);
  double diff = std::fabs(c.fpop());
  c.set_al(diff < ldf32(guest_data::FloatQuarterPi) ? 1 : 0);
  c.ret(4);
}

// The per-frame step: the point the post reacts to, the base's mode when resource-linked, then
// the case of the current animation ID.
GUEST_FUNCTION(0x189400, WorldEntity32EAF0_Update) {
  uint32_t self = c.g_ecx;
  GuestLocal point(c, Vec4::kSize);
  c.vcall(site(1), self, Post::kSlotPoint, point.addr());
  st32(self + GameObject::kLifeWord, 2);
  if ((ld8(self + Post::kLinked) & 1u) != 0) {
    c.icall_this(site(2), guest_addr::SwitchFollowerObject_Step, self);
    st32(self + GameObject::kLifeWord, c.g_eax);
  }
  uint32_t k = ld32(self + GameObject::kCurrentAnimation) - Post::kAnimIdle;
  bool action = ld32(self + GameObject::kEventId) == EntityEvents::kAction;
  if (k < Post::kCaseCount) {
    uint32_t target =
        ld32(guest_data::WorldEntity32EAF0_Update_JumpTable +
             4 * ld8(guest_data::WorldEntity32EAF0_Update_CaseIndex + k));
    const uint32_t base = guest_addr::WorldEntity32EAF0_Update;
    if (target == base + 0x57) {  // idle: the action message activates a reachable post
      if (action) {
        c.call_this(site(3), WorldEntity32EAF0_CanActivate, self, point.addr());
        if (c.al() != 0) c.call_this(site(4), WorldEntity32EAF0_ShowActive, self);
      }
    } else if (target == base + 0x87) {  // active: push, and back to idle on the action message
      c.vcall(site(5), self, Post::kSlotFloat35);
      c.fpop();
      post_push_event(c, site, 6, self, 0u);
      if (action && ldf32(self + Post::kCooldown) != ldf32(guest_data::FloatZero)) {
        st32(self + Post::kTimer + CountdownTimer::kRemaining, ld32(self + Post::kCooldown));
        st32(self + Post::kTimer + CountdownTimer::kLastClock, ld32(guest_data::GameClock));
        c.call_this(site(9), WorldEntity32EAF0_ShowIdle, self, 0u);
      }
    } else if (target == base + 0x120) {  // hit: back to idle on the action message
      if (action) c.call_this(site(10), WorldEntity32EAF0_ShowIdle, self, 0u);
    } else if (target == base + 0x12C) {  // freshly set up: idle at once
      c.call_this(site(11), WorldEntity32EAF0_ShowIdle, self, 0u);
    } else if (target == base + 0x135) {
      // nothing
    } else {
      point.release();
      c.ijump(target);
      return;
    }
  }
  point.release();
  c.g_eax = ld32(self + GameObject::kLifeWord);
  st32(self + GameObject::kEventId, 0);
  c.ret(0);
}
