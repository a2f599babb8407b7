// The hurler: stands at its placement carrying an item at its hand, turns towards the active
// character or back home, and hurls a projectile at the character in range and sight, or a roller
// along its path otherwise. Its behaviour is keyed by the animation it last requested.
#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/game/object_core/registered_object.h"
#include "title/game/world_entities_8/world_entities_8.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_class_factories.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_world_entities_8.h"

namespace {

namespace HU = Hurler;

// The bound is inclusive: with a range of 10, a distance of 10 is still in range. A NaN on either
// side gives false.
bool hurler_in_range(uint32_t self) { return ldf32(self + HU::kDistance) <= ldf32(self + HU::kRange); }

}  // namespace

// Runs the base constructor and the parameter block's constructor before it writes the hurler's
// own fields. The vtable goes in last, so it stands whatever those two calls stored at offset 0.
// EAX must be the object, because HurlerObject_Create takes its result from there.
GUEST_FUNCTION(0x19BBF0, HurlerObject_Construct) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::GameObject_Construct, self);
  c.icall_this(site(2), guest_addr::ObjectParamBlock_ctor, self + HU::kParamBlock);
  // kItem, kIdleLeft, kSightCountdown and kHomeYaw get no value from these lines.
  // HurlerObject_Reset sets them, so it has to succeed before the first behaviour step.
  st32(self + HU::kWord1216, 0u);
  st32(self + HU::kProgressFlag, 0u);
  st32(self + HU::kEndSpawn, 0u);
  st32(self + HU::kEndFlags, 0u);
  st32(self + HU::kPath, 0u);
  st32(self + HU::kRange, 0u);
  st32(self + HU::kIdleTime, 0u);
  st8(self + HU::kInRange, 0);
  st32(self, guest_data::HurlerObject_vtable);
  c.g_eax = self;
  c.ret(0);
}

// A failed allocation skips the constructor and answers 0, so callers must test EAX.
GUEST_FUNCTION(0x19BC50, HurlerObject_Create) {
  c.icall_cdecl(site(1), guest_addr::MemAlloc, HU::kSize, 0u);
  uint32_t self = c.g_eax;
  if (self != 0) {
    c.call_this(site(2), HurlerObject_Construct, self);
    self = c.g_eax;
  }
  c.g_eax = self;
  c.ret(0);
}

// HurlerObject_Create already does the return, so this body must not add a second one.
GUEST_FUNCTION(0x19BCB0, HurlerObject_CreateEntry) { HurlerObject_Create(); }

GUEST_FUNCTION(0x19BC40, GetTypeDescriptor3350A0) {
  c.g_eax = guest_data::TypeDescriptor3350A0;
  c.ret(0);
}

GUEST_FUNCTION(0x19BA10, GetTypeDescriptor3350B0) {
  c.g_eax = guest_data::TypeDescriptor3350B0;
  c.ret(0);
}

GUEST_FUNCTION(0x19BA20, GetTypeDescriptor3350C0) {
  c.g_eax = guest_data::TypeDescriptor3350C0;
  c.ret(0);
}

// Clears the record fields first, so that a hurler without a resource node ends up with no path, a
// range of 0 and no idle time. kEndSpawn is not cleared here and then keeps its earlier value.
GUEST_FUNCTION(0x19AC40, HurlerObject_Setup) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::HitDropObject_ReadRecordFields, self);
  st32(self + HU::kPath, 0u);
  st32(self + HU::kRange, 0u);
  st32(self + HU::kIdleTime, 0u);
  st8(self + HU::kInRange, 0);
  uint32_t node = ld32(self + RegisteredObject::kResourceNode);
  if (node != 0) {
    st32(self + HU::kPath, ld32(node + HU::kNodePath));
    // The range is moved as a raw word although hurler_in_range reads it as a float. The idle time
    // is a signed integer and becomes a float only when a wait starts.
    st32(self + HU::kRange, ld32(node + HU::kNodeRange));
    st32(self + HU::kIdleTime, ld32(node + HU::kNodeIdle));
    st32(self + HU::kEndSpawn, ld32(node + HU::kNodeEndSpawn));
    // The node's marker for no spawn is turned into 0, the value the constructor also uses, so the
    // object has one value for it.
    if (ld32(self + HU::kEndSpawn) == HU::kNoSpawn) st32(self + HU::kEndSpawn, 0u);
  }
  c.ret(0);
}

// Rebuilds the model, faces the first point of the path, makes the carried item and switches the
// hidden model part off. A path whose entries are missing keeps the home yaw.
GUEST_FUNCTION(0x19B100, HurlerObject_Reset) {
  uint32_t self = c.g_ecx;
  // With no idle time left, the first idle step requests kLookOut at once. A countdown of 0 makes
  // the first sight query do a real test.
  stf32(self + HU::kIdleLeft, 0.0f);
  st32(self + HU::kSightCountdown, 0u);
  st32(self + HU::kItem, 0u);
  c.icall_this(site(1), guest_addr::Object_RecreateModelAndReset, self);
  // Any result but 2 ends the reset with -1. No item has been made by then and kItem has already
  // been cleared.
  if (c.g_eax != 2) {
    c.g_eax = 0xFFFFFFFFu;
    c.ret(0);
    return;
  }
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  st32(self + HU::kHomeYaw, ld32(scene + EntityScene::kYaw));
  c.icall_this(site(2), guest_addr::AssetManager_Find, guest_data::AssetManager, ld32(self + HU::kPath));
  uint32_t asset = c.g_eax;
  if (asset == 0) {
    // A path ID that finds no asset is dropped, so the later tests for a nonzero kPath do not
    // start a roller on it.
    st32(self + HU::kPath, 0u);
  } else {
    uint32_t entry = guest_self_relative(asset + WaveLeader::kAssetEntries);
    if (entry != 0) {
      uint32_t pos = scene + EntityScene::kPosition;
      double dx = c.fprec(static_cast<double>(ldf32(entry + Vec4::kX)) - static_cast<double>(ldf32(pos + Vec4::kX)));
      double dz = c.fprec(static_cast<double>(ldf32(entry + Vec4::kZ)) - static_cast<double>(ldf32(pos + Vec4::kZ)));
      // x87 fpatan divides the value pushed first by the one pushed last, so this is atan2(dx,
      // dz). Swapping the pushes would measure the angle from the other axis.
      c.fpush(dx);
      c.fpush(dz);
      x87_op_fpatan(c);
      // Pi turns the angle half way round: a first point straight along +Z gives 0 + pi, one along
      // +X gives pi/2 + pi. The sum is not wrapped here; the behaviour step wraps the difference
      // when it turns.
      float yaw = static_cast<float>(
          c.fprec_add(c.fpop(), static_cast<double>(ldf32(guest_data::FloatPi))));
      stf32(self + HU::kHomeYaw, yaw);
      // The yaw is written directly, so the valid byte is cleared to mark the world data as out of
      // date.
      st8(scene + EntityScene::kWorldValid, 0);
      stf32(scene + EntityScene::kYaw, yaw);
    }
  }
  if (ld32(self + HU::kItem) == 0) {
    c.icall_this(site(3), guest_addr::ObjectFactory_Create, guest_data::ObjectFactory, HU::kItemKey, HU::kAnyKey, 0u, 0u,
                 0u);
    uint32_t item = c.g_eax;
    if (item != 0) {
      // Holder and item know each other by serial ID, not by pointer. Each looks the other up when
      // needed and copes with a result of 0. If no item could be made, kItem stays 0 and the next
      // HurlerObject_CarryHeldItem raises the loss signal.
      st32(item + HurlerItem::kHolder, ld32(self + RegisteredObject::kSerialId));
      st32(self + HU::kItem, ld32(item + RegisteredObject::kSerialId));
    }
  }
  c.icall_this(site(4), guest_addr::SceneObject_BroadcastSlot19, ld32(self + RegisteredObject::kSceneObject),
               HU::kHiddenPart, 0u);
  st32(self + HU::kSignals, ld32(self + HU::kSignals) | HU::kPartOff);
  c.g_eax = 2;
  c.ret(0);
}

// The callable form of hurler_in_range. The behaviour step calls it in kLookOut and uses the
// helper directly in kWatch and kRearm.
GUEST_FUNCTION(0x19AB70, HurlerObject_IsCharacterInRange) {
  c.set_al(hurler_in_range(c.g_ecx) ? 1 : 0);
  c.ret(0);
}

// AL = whether nothing lies between the hurler and the character; tested at most once in 30 steps.
GUEST_FUNCTION(0x19ACA0, HurlerObject_CanSeeCharacter) {
  uint32_t self = c.g_ecx;
  // The countdown is lowered by the behaviour step, not here. After a test at step 100 it reaches
  // 0 again at step 130; queries in between get the stored answer, which may be out of date by
  // then.
  if (ld32(self + HU::kSightCountdown) == 0) {
    uint32_t own = ld32(self + RegisteredObject::kSceneObject) + EntityScene::kPosition;
    uint32_t other = ld32(guest_data::ActiveCharacterSceneObject) + EntityScene::kPosition;
    // Both ends are raised above their origins: with both objects at height 10, the segment runs
    // from 13 at the hurler to 11.5 at the character.
    float own_y = static_cast<float>(c.fprec(static_cast<double>(ldf32(own + Vec4::kY)) +
                                             static_cast<double>(ldf32(guest_data::FloatThree))));
    float other_y = static_cast<float>(c.fprec(static_cast<double>(ldf32(other + Vec4::kY)) +
                                               static_cast<double>(ldf32(guest_data::FloatOneAndHalf))));
    c.icall_cdecl(site(1), guest_addr::World_SegmentIsClear, ldf32(own + Vec4::kX), own_y, ldf32(own + Vec4::kZ),
                  ldf32(own + Vec4::kW), ldf32(other + Vec4::kX), other_y, ldf32(other + Vec4::kZ),
                  ldf32(other + Vec4::kW));
    st8(self + HU::kSightClear, c.al());
    st32(self + HU::kSightCountdown, HU::kSightFrames);
  }
  c.set_al(ld8(self + HU::kSightClear));
  c.ret(0);
}

// Carries the item, runs the timers, handles one animation state and then turns the hurler. EAX is
// 2 to go on, or -1 once kLast has ended.
GUEST_FUNCTION(0x19BCC0, HurlerObject_BehaviourStep) {
  uint32_t self = c.g_ecx;
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  // Read before any call below, because the turn at the end starts from this value and overwrites
  // any yaw set in between.
  double old_yaw = scene != 0 ? ldf32(scene + EntityScene::kYaw) : 0.0;
  // Runs before the turn, so the item takes the yaw the hurler had at the start of the step.
  c.icall_this(site(1), guest_addr::HurlerObject_CarryHeldItem, self);
  // The timer may pass zero: 0.01 left and a step of 0.03 give -0.02, where it then stays. The
  // idle state therefore tests for zero or less.
  if (ldf32(self + HU::kIdleLeft) > ldf32(guest_data::FloatZero))
    stf32(self + HU::kIdleLeft, static_cast<float>(c.fprec(static_cast<double>(ldf32(self + HU::kIdleLeft)) -
                                                           static_cast<double>(ldf32(guest_data::TickOverFrameRate)))));
  if (lds32(self + HU::kSightCountdown) > 0) st32(self + HU::kSightCountdown, ld32(self + HU::kSightCountdown) - 1);

  auto request = [&](uint32_t at, uint32_t id, float phase) {
    c.icall_this(at, guest_addr::Object_RequestAnimationWithPhase, self, id, phase, 0u);
  };
  auto loop = [&](uint32_t at) { c.icall_this(at, guest_addr::Object_SetPhase1028, self, HU::kRandomPhase); };
  // Each state but kFlinch and kLast calls this once per step; true skips the rest of that state's
  // work.
  auto hit = [&](uint32_t at) {
    c.icall_this(at, guest_addr::HitDropObject_UpdateHitAnimation, self);
    return c.al() != 0;
  };
  // kInRange must be set before this is asked. In range, only a clear line of sight counts, so a
  // blocked character gets no roller even when there is a path. Out of range, a path is enough.
  auto go_after = [&](uint32_t at) {
    if (ld8(self + HU::kInRange) != 0) {
      c.call_this(at, HurlerObject_CanSeeCharacter, self);
      return c.al() != 0;
    }
    return ld32(self + HU::kPath) != 0;
  };
  // The end flag and the animation are read once, before any request, so a request made below
  // cannot lead into a second state in the same step.
  bool ended = ld8(self + HU::kEnded) != 0;
  uint32_t id = ld32(self + HU::kAnimation);
  if (id == HU::kIdle) {
    if (!hit(site(2))) {
      // An expired timer leaves idle at once, without waiting for the animation to end. Otherwise
      // an ended animation is started again.
      if (ldf32(self + HU::kIdleLeft) <= ldf32(guest_data::FloatZero)) {
        request(site(3), HU::kLookOut, 0.0f);
      } else if (ended) {
        loop(site(4));
      }
    }
  } else if (id == HU::kLookOut) {
    if (!hit(site(5)) && ended) {
      // The phase decides what follows the look: 0.3 checks range and sight, while 0.5 or more
      // goes back to idle for the full idle time.
      if (ldf32(self + HU::kPhase) < ldf32(guest_data::FloatHalf)) {
        c.call_this(site(6), HurlerObject_IsCharacterInRange, self);
        st8(self + HU::kInRange, c.al());
        bool go = go_after(site(7));
        request(site(8), go ? HU::kHurl : HU::kWatch, HU::kRandomPhase);
      } else {
        stf32(self + HU::kIdleLeft, static_cast<float>(lds32(self + HU::kIdleTime)));
        request(site(9), HU::kIdle, HU::kRandomPhase);
      }
    }
  } else if (id == HU::kWatch) {
    if (!hit(site(10))) {
      // Range is checked afresh each step here, so the hurl may begin before the watch animation
      // ends.
      st8(self + HU::kInRange, hurler_in_range(self) ? 1 : 0);
      if (go_after(site(11))) {
        request(site(12), HU::kHurl, HU::kRandomPhase);
      } else if (ended) {
        loop(site(13));
      }
    }
  } else if (id == HU::kHurl) {
    if (!hit(site(14))) {
      // The held item is hidden before the launch. kInRange is not refreshed in this state, so the
      // launch matches the choice that led to the hurl.
      if (ld32(self + HU::kEvent) == HU::kEventHurl) {
        c.icall_this(site(15), guest_addr::HurlerObject_ShowHeldItem, self, 0u);
        if (ld8(self + HU::kInRange) != 0) {
          c.icall_this(site(16), guest_addr::HurlerObject_LaunchAtCharacter, self);
        } else {
          c.icall_this(site(17), guest_addr::HurlerObject_LaunchRoller, self);
        }
      }
      if (ended) request(site(18), HU::kRearm, HU::kRandomPhase);
    }
  } else if (id == HU::kRearm) {
    if (!hit(site(19))) {
      st8(self + HU::kInRange, hurler_in_range(self) ? 1 : 0);
      // The item comes back at the event, not at the end of the animation.
      if (ld32(self + HU::kEvent) == HU::kEventRearm) c.icall_this(site(20), guest_addr::HurlerObject_ShowHeldItem, self, 1u);
      if (ended) {
        stf32(self + HU::kIdleLeft, static_cast<float>(lds32(self + HU::kIdleTime)));
        request(site(21), HU::kIdle, HU::kRandomPhase);
      }
    }
  } else if (id == HU::kFlinch) {
    // Forces the turn towards the character at any distance; kRearm then works out the real range
    // again.
    st8(self + HU::kInRange, 1);
    if (ended) request(site(22), HU::kRearm, HU::kRandomPhase);
  } else if (id == HU::kLast) {
    if (ended) {
      // Leaves before the facing code, so the yaw is not touched on this step.
      c.g_eax = 0xFFFFFFFFu;
      c.ret(0);
      return;
    }
  }
  // Facing: towards the character while it is in range, else back to the home heading.
  scene = ld32(self + RegisteredObject::kSceneObject);
  if (scene != 0) {
    double target = ld8(self + HU::kInRange) != 0 ? ldf32(self + HU::kHeading) : ldf32(self + HU::kHomeYaw);
    // WrapAngle leaves its result on the x87 stack, where fpop takes it. Each step covers a tenth
    // of what remains: from yaw 0 to target 1, the yaw becomes 0.1, then 0.19, and slows as it
    // gets closer.
    c.icall_cdecl(site(23), guest_addr::WrapAngle, static_cast<float>(c.fprec(target - old_yaw)));
    double turn = c.fprec_mul(c.fpop(), static_cast<double>(ldf32(guest_data::FloatTenth)));
    st8(scene + EntityScene::kWorldValid, 0);
    stf32(scene + EntityScene::kYaw, static_cast<float>(c.fprec(old_yaw + turn)));
  }
  c.g_eax = 2;
  c.ret(0);
}
