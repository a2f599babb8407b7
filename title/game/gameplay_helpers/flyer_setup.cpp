// The path flyer's set-ups (deferred until the character comes near, or all at once with its
// rider), its activation, and the creation of its rider.
#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/engine/scene_base/scene_node.h"
#include "title/engine/scene_base/scene_object.h"
#include "title/game/gameplay_helpers/flyer_group.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_world_entities_3.h"

namespace {

namespace PF = PathFlyer;
namespace FS = FlyerSetup;

// v squared, or the default when v is the title's zero (an unordered v counts as non-zero).
void flyer_square_or(GuestContext& c, uint32_t to, uint32_t from, float fallback) {
  float v = ldf32(from);
  // The fallback is stored as it is, so callers pass a distance that is already squared: 5 becomes
  // 25, while 0 with a fallback of 10000 acts like a distance of 100.
  if (v == ldf32(guest_data::FloatZero)) {
    stf32(to, fallback);
  } else {
    stf32(to, static_cast<float>(c.fprec(static_cast<double>(v) * v)));
  }
}

// The flying model: slots, rate and the random rate value; returns the item or 0.
uint32_t flyer_attach_model(GuestContext& c, GuestSite site, int n, uint32_t self, double* rate_value) {
  // Uses six call sites in a row, n to n + 5. A caller must leave them free: PathFlyer_Setup
  // passes 12 and goes on at 18, PathFlyer_Activate passes 1 and goes on at 7.
  c.icall_this(site(n), guest_addr::GameObject_AttachModelResource, self, FS::kModelVariant, 0u, 0u, 0u, 1u);
  uint32_t item = c.g_eax;
  // On failure rate_value is left unwritten, so callers test the item before using it.
  if (item == 0) return 0;
  for (uint32_t slot = 0; slot < 3; ++slot) {
    c.icall_this(site(n + 1 + static_cast<int>(slot)), guest_addr::AnimatedModel_SetChannelPruning, item, slot, 6u, 1u);
  }
  c.icall_this(site(n + 4), guest_addr::RateNode_SetRate, item, FS::kModelRate);
  c.icall_this(site(n + 5), guest_addr::Random_Float, guest_data::GameRandomSeed);
  // Random_Float leaves its result on the x87 stack, and this pop keeps the stack balanced. The
  // result is scaled and shifted: 0.5 with a span of 0.5 and a base of 0.75 gives 1.0.
  double r = c.fpop();
  *rate_value = c.fprec(c.fprec_mul(r, static_cast<double>(ldf32(guest_data::RandomRateSpan))) +
                        static_cast<double>(ldf32(guest_data::Float_30E270)));
  return item;
}

}  // namespace

// Creates a rider at the position passed by value in the first four arguments and returns it, or 0
// when either the object or its model could not be made. The caller cleans the stack.
GUEST_FUNCTION(0x15B230, SpawnFlyerRider) {
  uint32_t position = c.arg_addr(0);
  uint32_t type = c.arg(4), variant = c.arg(5);
  c.icall_this(site(1), guest_addr::ObjectFactory_Create, guest_data::ObjectFactory, FS::kRiderKey, FS::kRiderKey2,
               position, 0u, 0u);
  uint32_t o = c.g_eax;
  if (o != 0) {
    // The attach call takes the variant before the type, the reverse of this function's own
    // argument order.
    c.icall_this(site(2), guest_addr::GameObject_AttachModelResource, o, variant, type, 0u, 0u, 1u);
    if (c.g_eax == 0) {
      st32(o + PF::kState, PF::kStateDefeated);  // the new object removes itself
      // Returning 0 keeps the caller from storing a pointer to an object that is about to go.
      o = 0;
    }
  }
  c.g_eax = o;
  c.ret(0);
}

// Puts the flyer on its path without giving it a model, then leaves it in state 0, where
// PathFlyer_Update waits for the character. PathFlyer_Activate attaches the model later. Returns
// 2, or 0xFFFFFFFF when the set-up is refused or fails.
GUEST_FUNCTION(0x15AED0, PathFlyer_SetupDeferred) {
  uint32_t self = c.g_ecx;
  uint32_t scene = ld32(self + PF::kSceneObject);
  uint32_t ms = ld32(self + PF::kModelSet);
  auto fail = [&] {
    c.g_eax = 0xFFFFFFFFu;
    c.ret(0);
  };
  if (scene == 0 || ms == 0) return fail();
  // The flags are added to those already present, so an earlier done flag survives to be tested
  // below. Set-up flags of 0x10 give 0x40010 once the path-end check is added.
  st32(self + PF::kBehaviour, ld32(self + PF::kBehaviour) | ld32(ms + FS::kMsFlags) | FS::kPathEndCheck);
  // A flyer that was activated or finished its defeat carries the done flag and is refused here,
  // before anything is allocated.
  if ((ld32(self + PF::kBehaviour) & PF::kDoneFlag) != 0) return fail();
  uint32_t eh = guest_eh_link(c, guest_addr::PathFlyer_SetupDeferred_Unwind);
  c.icall_cdecl(site(1), guest_addr::MemAlloc, FS::kPathRecordSize, 0u);
  uint32_t p = c.g_eax;
  if (p != 0) {
    // State 0 marks the time in which the constructor runs on the newly allocated block, for the
    // unwind handler linked above.
    guest_eh_set_state(eh, 0);
    c.icall_this(site(2), guest_addr::PathRecordE_Construct, p);
  }
  // The frame must be unlinked before the returns below, because this function's fail() does not
  // do it.
  guest_eh_unlink(c, eh);
  // Stored before the init, so the object still holds the record if the init fails.
  st32(self + PF::kPathRecord, p);
  if (p == 0) return fail();
  // The last argument is 0 here and 1 in PathFlyer_Setup, which the test describes as looping.
  // This deferred flyer is the one that is given the path-end check.
  c.icall_this(site(3), guest_addr::PathRecordE_Init, p, ld32(ms + FS::kMsPath), 0u);
  if (c.al() == 0) return fail();
  c.icall_this(site(4), guest_addr::RandomInRecordRange, p);
  uint32_t pos = scene + SceneNode::kPosition;
  // The path record is placed from the scene's position first; the follow step below then
  // overwrites that position with the path's own.
  c.icall_this(site(5), guest_addr::PathFollower_PlaceObject, p, ld32(pos + Vec4::kX), ld32(pos + Vec4::kY),
               ld32(pos + Vec4::kZ), ld32(pos + Vec4::kW), scene);
  c.icall_this(site(6), guest_addr::PathFlyer_FollowPath, self, FS::kStartStep);
  // The squares are prepared here so that the frame update can compare squared distances without a
  // square root.
  flyer_square_or(c, self + PF::kWakeDistanceSq, ms + FS::kMsWake, FS::kDefaultWakeSq);
  flyer_square_or(c, self + PF::kDropDistanceSq, ms + FS::kMsDrop, FS::kDefaultDropSq);
  // The first flying frame multiplies these two into its target speed: 1.0 times 0.4 is 0.4.
  stf32(self + PF::kSpeedFactor, 1.0f);
  stf32(self + PF::kBaseSpeed, 0.4f);
  st32(self + PF::kState, 0);
  c.g_eax = 2;
  c.ret(0);
}

// Does the whole set-up in one go: path, drop settings, model and, if asked for, the rider. A
// missing scene, model set, path or model gives 0xFFFFFFFF, but missing drop targets or a missing
// rider do not stop it.
GUEST_FUNCTION(0x15B880, PathFlyer_Setup) {
  uint32_t self = c.g_ecx;
  uint32_t scene = ld32(self + PF::kSceneObject);
  uint32_t ms = ld32(self + PF::kModelSet);
  if (scene == 0 || ms == 0) {
    c.g_eax = 0xFFFFFFFFu;
    c.ret(0);
    return;
  }
  st32(self + PF::kBehaviour, ld32(self + PF::kBehaviour) | ld32(ms + FS::kMsFlags));
  uint32_t flags = ld32(self + PF::kBehaviour);
  // Unlike in the deferred set-up, the done flag alone does not refuse: 0x20000 goes on, 0x24000
  // fails.
  if ((flags & PF::kDoneFlag) != 0 && (flags & FS::kRefuseSetup) != 0) {
    c.g_eax = 0xFFFFFFFFu;
    c.ret(0);
    return;
  }
  uint32_t eh = guest_eh_link(c, guest_addr::PathFlyer_Setup_Unwind);
  // The exception frame stays linked for the rest of the function, so each exit after this point
  // has to go through leave.
  auto leave = [&](uint32_t result) {
    guest_eh_unlink(c, eh);
    c.g_eax = result;
    c.ret(0);
  };
  c.icall_cdecl(site(1), guest_addr::MemAlloc, FS::kPathRecordSize, 0u);
  uint32_t p = c.g_eax;
  if (p != 0) {
    guest_eh_set_state(eh, 0);
    c.icall_this(site(2), guest_addr::PathRecordE_Construct, p);
  }
  st32(self + PF::kPathRecord, p);
  if (p == 0) return leave(0xFFFFFFFFu);
  c.icall_this(site(3), guest_addr::PathRecordE_Init, p, ld32(ms + FS::kMsPath), 1u);
  if (c.al() == 0) return leave(0xFFFFFFFFu);
  c.icall_this(site(4), guest_addr::RandomInRecordRange, p);
  // Bit 1 of the behaviour places the flyer by a fraction from the model set, such as the words 2
  // and 5; otherwise it is placed from the scene's position.
  if ((ld32(self + PF::kBehaviour) & 1) != 0) {
    c.icall_this(site(5), guest_addr::PathFollower_SetFraction, p, ld32(ms + FS::kMsFractionNum),
                 ld32(ms + FS::kMsFractionDen));
  } else {
    uint32_t pos = scene + SceneNode::kPosition;
    c.icall_this(site(6), guest_addr::PathFollower_PlaceObject, p, ld32(pos + Vec4::kX), ld32(pos + Vec4::kY),
                 ld32(pos + Vec4::kZ), ld32(pos + Vec4::kW), scene);
  }
  c.icall_this(site(7), guest_addr::PathFlyer_FollowPath, self, FS::kStartStep);
  flyer_square_or(c, self + PF::kDropDistanceSq, ms + FS::kMsDrop, FS::kDefaultDropSq);
  // A zero interval means the default; other values are copied as raw words.
  if (ldf32(ms + FS::kMsInterval) == ldf32(guest_data::FloatZero)) {
    stf32(self + FlyerDrop::kInterval, FS::kDefaultInterval);
  } else {
    st32(self + FlyerDrop::kInterval, ld32(ms + FS::kMsInterval));
  }
  uint32_t id = ld32(ms + FS::kMsTargets);
  // Either of two values means that there are no targets: zero or kNoTargets. The field is then
  // left as it was.
  if (id != 0 && id != FS::kNoTargets) {
    c.icall_cdecl(site(8), guest_addr::MemAlloc, FS::kAssetRefSize, 0u);
    uint32_t a = c.g_eax;
    if (a != 0) {
      // State 1 covers the second constructor alone; going back to 0 afterwards tells the unwind
      // handler that it has finished.
      guest_eh_set_state(eh, 1);
      c.icall_this(site(9), guest_addr::AssetRef_Construct, a);
      guest_eh_set_state(eh, 0);
    }
    st32(self + PF::kDropTargets, a);
    if (a != 0) {
      c.icall_this(site(10), guest_addr::AssetRef_Acquire, a, id);
      if (c.al() == 0) {
        // Slot 0 with argument 1 deletes the reference. The field is cleared straight after, so
        // the flyer keeps no pointer to it and goes on without targets.
        c.vcall(site(11), ld32(self + PF::kDropTargets), 0, 1u);
        st32(self + PF::kDropTargets, 0);
      }
    }
  }
  double rate_value = 0;
  uint32_t item = flyer_attach_model(c, site, 12, self, &rate_value);
  if (item == 0) return leave(0xFFFFFFFFu);
  c.icall_this(site(18), guest_addr::GameObject_SetModelRate248, self, static_cast<float>(rate_value));
  c.vcall(site(19), self, FS::kSlotParams, self + PF::kParamBlock);
  // Bit 2 asks for a rider. One is made only if the model has the rider point, and it is created
  // at the flyer's position, not at the point.
  if ((ld32(self + PF::kBehaviour) & 2) != 0) {
    uint32_t rider = 0;
    {
      GuestLocal n(c, FlyerRider::kPointRecordSize, 4);
      c.icall_this(site(20), guest_addr::SceneObject_QueryAttachments, scene, FS::kRiderPointId, n.addr(),
                   FS::kRiderQueryFlags, 0u);
      if (c.g_eax != 0) {
        // Without the model's resource record there is no type to give the rider (it would be
        // read from low memory): the rider is made with type 0, the resource's own.
        uint32_t resource = ld32(item + FlyerRider::kItemResource);
        uint32_t record = resource != 0 ? ld32(resource + ArcProjectileSpawner::kResourceRecord) : 0;
        uint32_t type = record != 0 ? ld32(record + ArcProjectileSpawner::kRecordType) : 0;
        uint32_t pos = scene + SceneNode::kPosition;
        c.call_cdecl(site(21), SpawnFlyerRider, ld32(pos + Vec4::kX), ld32(pos + Vec4::kY), ld32(pos + Vec4::kZ),
                     ld32(pos + Vec4::kW), type, FS::kRiderVariant);
        rider = c.g_eax;
        st32(self + PF::kRider, rider);
        if (rider != 0) {
          // The first 16 bytes of the point record become the drop offset, so it is set only when
          // a rider exists.
          guest_copy(self + FlyerDrop::kDropOffset, n.addr(), 16);
          c.icall_this(site(22), guest_addr::GameObject_CopyParamColour, self, self + PF::kParamBlock,
                       rider + FlyerRider::kParamBlock, rider);
        }
      }
    }
    // Clears the request when the point was missing or the spawn failed, so the bit stays set only
    // for a flyer that has its rider.
    if (rider == 0) st32(self + PF::kBehaviour, ld32(self + PF::kBehaviour) & ~2u);
  }
  c.icall_this(site(23), guest_addr::Object_SetModelGroupMask, self, 1u);
  c.icall_this(site(24), guest_addr::GameObject_SetFlags, self, FS::kFlagsNear);
  c.icall_this(site(25), guest_addr::RegisteredObject_SetFlag4, self);
  c.icall_this(site(26), guest_addr::GameObject_ShrinkScale, self);
  st32(self + FlyerDrop::kTimer, 0);
  c.icall_this(site(27), guest_addr::Obj320F00_StartAnim25, self);
  leave(2);
}

// Gives a flyer that was set up deferred its model, starts the flying animation and moves it to
// state 1. If the model cannot be attached it returns 0xFFFFFFFF and leaves the state and the done
// flag alone.
GUEST_FUNCTION(0x15B090, PathFlyer_Activate) {
  uint32_t self = c.g_ecx;
  uint32_t scene = ld32(self + PF::kSceneObject);
  double rate_value = 0;
  uint32_t item = flyer_attach_model(c, site, 1, self, &rate_value);
  if (item == 0) {
    c.g_eax = 0xFFFFFFFFu;
    c.ret(0);
    return;
  }
  uint32_t head = ld32(scene + SceneObject::kAttachHead);
  // The rate is written directly into the head attachment, found by taking the node offset off the
  // list head; PathFlyer_Setup passes it through a call instead.
  if (head != 0) stf32(head - FlyerRider::kAttachmentNode + FS::kItemRate, static_cast<float>(rate_value));
  c.vcall(site(7), self, FS::kSlotParams, self + PF::kParamBlock);
  if (scene != 0) c.icall_this(site(8), guest_addr::SceneObject_SetGroupMask, scene, guest_data::AssetManager, 1u);
  // Behaviour bit 0x80 selects the near flags that PathFlyer_Setup always uses; without it the far
  // set is used.
  c.icall_this(site(9), guest_addr::GameObject_SetFlags, self,
               (ld32(self + PF::kBehaviour) & 0x80) != 0 ? FS::kFlagsNear : FS::kFlagsFar);
  c.icall_this(site(10), guest_addr::RegisteredObject_SetFlag4, self);
  c.icall_this(site(11), guest_addr::GameObject_SetModeAndStep, self, 0u);
  st32(self + FlyerDrop::kTimer, 0);
  // Cleared before the new animation is requested, so an end event left from before is not taken
  // for the end of this one.
  st32(self + FlyerFlight::kEvent, 0);
  // Has to be written before its address is handed over below.
  stf32(self + FlyerFlight::kAnimParam, 1.0f);
  c.icall_this(site(12), guest_addr::GameObject_RequestAnimation, self, FS::kFlyAnim);
  c.icall_this(site(13), guest_addr::GameObject_SetModelEntryValue, self, self + FlyerFlight::kAnimParam, 0u);
  // From here on PathFlyer_SetupDeferred refuses this flyer.
  st32(self + PF::kBehaviour, ld32(self + PF::kBehaviour) | PF::kDoneFlag);
  st32(self + PF::kState, 1);
  c.g_eax = 2;
  c.ret(0);
}
