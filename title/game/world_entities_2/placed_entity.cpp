// The methods the placed entities share over their PlacedEntityFields: the two model set-ups that
// read the fields from the level data, the camera-distance fade, the vanish step, the dismiss that
// tells the attachments a final level, two group-mask set-ups, and the class getters.
#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/game/world_entities_2/world_entities_2.h"

namespace {

// The model ids that the two set-ups hand to GameObject_AttachModelResource.
constexpr uint32_t kModelVariant3F = 0x0400003Fu;
constexpr uint32_t kModelVariant18 = 0x02000018u;
constexpr uint32_t kDismissKey = 0x48000003u;
constexpr uint32_t kDismissRecordCapacity = 10;
// The final level that Dismiss announces: 100 for a full dismissal and 0.1 otherwise. The default
// below is the object's own level, announced before it.
constexpr float kDismissFullLevel = 100.0f;
constexpr float kDismissSoftLevel = 0.1f;
constexpr float kDefaultDismissLevel = 2.0f;
constexpr uint32_t kCategoriesE00 = 0xE00;
constexpr uint32_t kCategoriesC00 = 0xC00;

// The base angle and the angle rate of the node words +60 and +64:
// base = K - A x 2pi x k, rate = -(B x 2pi x k).
void placed_read_angles(GuestContext& c, uint32_t self, uint32_t node) {
  // Each intermediate result goes through fprec in this fixed order: times a turn, times k, then
  // the subtraction. Regrouping the products could change the last bits of the stored angles.
  double turn = ldf32(guest_data::FloatTwoPi);
  double k = ldf32(guest_data::Float_2F619C);
  double a = c.fprec(static_cast<double>(ldf32(node + PlacedNode::kAngleWord)) * turn);
  a = c.fprec(a * k);
  a = c.fprec(static_cast<double>(ldf32(guest_data::Float_31C75C)) - a);
  stf32(self + PlacedEntityFields::kBaseAngle, static_cast<float>(a));
  double b = c.fprec(static_cast<double>(ldf32(node + PlacedNode::kRateWord)) * turn);
  b = c.fprec(b * k);
  stf32(self + PlacedEntityFields::kAngleRate, static_cast<float>(-b));
}

}  // namespace

// Reads the fade distance of the node (given, or asked of its owner), less ten, and applies it.
void placed_entity_read_fade(GuestContext& c, GuestSite site, int n, uint32_t self, uint32_t node) {
  // Uses two call sites, n and n + 1, so a caller must number its own next site from n + 2. The
  // node must not be 0.
  if ((ld32(node + PlacedNode::kOptions) & PlacedNode::kFadeGiven) != 0) {
    st32(self + PlacedEntityFields::kFadeDistance, ld32(node + PlacedNode::kFadeDistance));
  } else {
    c.vcall(site(n), ld32(node + PlacedNode::kOwner), PlacedNode::kSlotOwnerFade);
    // The owner answers on the x87 stack, and fpop must take the value off exactly once to keep
    // that stack balanced.
    stf32(self + PlacedEntityFields::kFadeDistance, static_cast<float>(c.fpop()));
  }
  // The stored value is where fading begins, ten units before the model is gone. A given distance
  // of 50 is stored as 40; PlacedEntity_UpdateDistanceFade adds the ten back.
  double d = c.fprec(static_cast<double>(ldf32(self + PlacedEntityFields::kFadeDistance)) -
                     static_cast<double>(ldf32(guest_data::FloatTen)));
  stf32(self + PlacedEntityFields::kFadeDistance, static_cast<float>(d));
  // Applied at once, so the model has the right alpha without waiting for a later update.
  c.icall_this(site(n + 1), guest_addr::PlacedEntity_UpdateDistanceFade, self);
}

GUEST_FUNCTION(0x164C70, PlacedEntity_Setup0400003F) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::GameObject_AttachModelResource, self, kModelVariant3F, 0u, 0u, 0u, 1u);
  uint32_t node = ld32(self + RegisteredObject::kResourceNode);
  // Both the attach result and the resource node are needed, because the fields read below come
  // from the node.
  if (c.g_eax == 0 || node == 0) {
    c.g_eax = 0xFFFFFFFFu;
    c.ret(0);
    return;
  }
  uint32_t flags = ld32(self + PlacedObject2::kFlags) | ld32(node + PlacedNode::kFlags);
  st32(self + PlacedObject2::kFlags, flags);
  // The node's flags are merged in first, so a completion recorded on either side stops the
  // set-up. Unlike the 02000018 set-up, this one has no keep-after-done exception.
  if ((flags & PlacedObject2::kFlagComplete) != 0) {
    c.g_eax = 0xFFFFFFFFu;
    c.ret(0);
    return;
  }
  st32(self + PlacedEntityFields::kNodeWord, ld32(node + PlacedNode::kWord56));
  placed_read_angles(c, self, node);
  st32(self + PlacedEntityFields::kProgressFlag, ld32(node + PlacedNode::kProgressFlag));
  c.vcall(site(2), self, PlacedObject2::kSlotSetUpHook);
  // The hook can refuse the object. EAX already holds 0xFFFFFFFF, so it is returned as it is,
  // before the object joins a group or is marked placed.
  if (c.g_eax == 0xFFFFFFFFu) {
    c.ret(0);
    return;
  }
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  if (scene != 0) c.icall_this(site(3), guest_addr::SceneObject_SetGroupBits, scene, guest_data::AssetManager, 1u);
  st32(self + PlacedObject2::kFlags, ld32(self + PlacedObject2::kFlags) | PlacedObject2::kFlagPlaced);
  st32(self + PlacedObject2::kState, 0);
  c.g_eax = 2;
  c.ret(0);
}

// The full set-up keeps ECX and ESI on the stack (PUSH ECX / PUSH ESI) and holds this in ESI; the
// tail entry after the model attach starts from there and pops both like the full routine.
GUEST_FUNCTION(0x166470, PlacedEntity_Setup02000018) {
  uint32_t self = c.g_ecx;
  // The tail pops these in reverse order, so both pushes must be done before it is entered, and
  // the failure path below must undo them itself.
  c.push(c.g_ecx);
  c.push(c.g_esi);
  c.g_esi = self;
  c.icall_this(site(1), guest_addr::GameObject_AttachModelResource, self, kModelVariant18, 0u, 0u, 0u, 1u);
  if (c.g_eax == 0) {
    c.g_eax = 0xFFFFFFFFu;
    c.g_esi = c.pop();
    // Drops the saved ECX; the value is not needed, but the return address lies beneath it.
    c.pop();
    c.ret(0);
    return;
  }
  // No return follows, because the tail pops both saved registers and performs the ret for this
  // routine too.
  PlacedEntity_Setup02000018Tail();
}

GUEST_FUNCTION(0x166490, PlacedEntity_Setup02000018Tail) {
  // The object comes from ESI and not from ECX, which the attach call may have changed.
  uint32_t self = c.g_esi;
  uint32_t node = ld32(self + RegisteredObject::kResourceNode);
  uint32_t result = 2;
  if (node == 0) {
    result = 0xFFFFFFFFu;
  } else {
    // Takes sites 1 and 2, which is why the next call here is site 3.
    placed_entity_read_fade(c, site, 1, self, node);
    st32(self + PlacedEntityFields::kNodeWord, ld32(node + PlacedNode::kWord56));
    placed_read_angles(c, self, node);
    st32(self + PlacedEntityFields::kProgressFlag, ld32(node + PlacedNode::kProgressFlag));
    // Set here and not read from the node; Dismiss later announces it as the object's level.
    stf32(self + PlacedEntityFields::kDismissLevel, kDefaultDismissLevel);
    st32(self + PlacedObject2::kFlags, ld32(self + PlacedObject2::kFlags) | ld32(node + PlacedNode::kFlags));
    c.vcall(site(3), self, PlacedObject2::kSlotSetUpHook);
    // Read again after the hook, which may have changed the flags. The hook's own result is not
    // looked at here.
    uint32_t flags = ld32(self + PlacedObject2::kFlags);
    // A completed object is refused unless the keep bit is set. A kept one goes on, and the keep
    // bit also brings the slot 37 call below.
    if ((flags & PlacedObject2::kFlagComplete) != 0 && (flags & PlacedObject2::kFlagKeepAfterDone) == 0) {
      result = 0xFFFFFFFFu;
    } else {
      if ((flags & (PlacedObject2::kFlagHook37 | PlacedObject2::kFlagKeepAfterDone)) != 0)
        c.vcall(site(4), self, PlacedObject2::kSlotHook37, 0u, 0u);
      uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
      if (scene != 0)
        c.icall_this(site(5), guest_addr::SceneObject_SetGroupBits, scene, guest_data::AssetManager, 1u);
      c.vcall(site(6), self, PlacedObject2::kSlotParamBlock, self + PlacedObject2::kParamBlock);
      c.vcall(site(7), self, PlacedObject2::kSlotPlaced);
    }
  }
  c.g_eax = result;
  // Both outcomes meet here, so ESI is restored and the stack balanced on failure as well as
  // success.
  c.g_esi = c.pop();
  c.pop();
  c.ret(0);
}

GUEST_FUNCTION(0x164FB0, PlacedEntity_UpdateDistanceFade) {
  uint32_t self = c.g_ecx;
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  uint32_t item = game_scene_first_attachment(scene);
  uint32_t owner = ld32(guest_data::CameraOwnerPtr);
  // With fading switched off, no current camera or no model, the routine leaves the alpha and
  // colour as they were.
  if ((ld32(self + PlacedObject2::kFlags) & PlacedObject2::kFlagNoFade) != 0 || owner == 0 ||
      ld32(owner + PlacedCamera::kCurrent) == 0 || item == 0) {
    c.ret(0);
    return;
  }
  uint32_t camera = ld32(owner + PlacedCamera::kCurrent);
  double d;
  {
    // The camera position is copied to a guest stack slot so that Distance3D gets a guest address.
    // Its result comes back on the x87 stack and is popped inside the block.
    GuestLocal eye(c, Vec4::kSize, 4);
    guest_copy(eye.addr(), camera + PlacedCamera::kPosition, Vec4::kSize);
    c.icall_cdecl(site(1), guest_addr::Distance3D, scene + SceneNode::kPosition, eye.addr());
    d = c.fpop();
  }
  double fade = ldf32(self + PlacedEntityFields::kFadeDistance);
  // Up to and including the stored distance the model is opaque, and the translucent bit is
  // cleared as well as the alpha being set to 1.
  if (d <= fade) {
    st8(item + PlacedModelItem::kDrawBits, ld8(item + PlacedModelItem::kDrawBits) & ~PlacedModelItem::kTranslucent);
    stf32(item + PlacedModelItem::kAlpha, 1.0f);
  } else {
    // Alpha falls in a straight line over ten units: with a stored distance of 40, a camera at 45
    // gives (40 + 10 - 45) x 0.1 = 0.5, and one at 50 gives 0.
    double a = c.fprec(fade + static_cast<double>(ldf32(guest_data::FloatTen)));
    a = c.fprec_sub(a, d);
    a = c.fprec(a * static_cast<double>(ldf32(guest_data::FloatTenth)));
    double one = ldf32(guest_data::FloatOne);
    double zero = ldf32(guest_data::FloatZero);
    // The clamp matters mainly for a camera more than ten units past the start of the fade, where
    // the value goes negative: at 60 in the same example it is -1 and becomes 0.
    if (a > one) {
      a = one;
    } else if (a < zero) {
      a = zero;
    }
    st8(item + PlacedModelItem::kDrawBits, ld8(item + PlacedModelItem::kDrawBits) | PlacedModelItem::kTranslucent);
    stf32(item + PlacedModelItem::kAlpha, static_cast<float>(a));
  }
  // The colour factors are set to 1 on both paths, so the fade works through alpha alone.
  stf32(item + PlacedModelItem::kRed, 1.0f);
  stf32(item + PlacedModelItem::kGreen, 1.0f);
  stf32(item + PlacedModelItem::kBlue, 1.0f);
  c.ret(0);
}

// (spawn): hides the model (spawning the vanish effect first when asked) and leaves groups 1 and 2.
GUEST_FUNCTION(0x1650C0, PlacedEntity_Vanish) {
  uint32_t self = c.g_ecx;
  // Only the low byte of the argument counts as the flag.
  uint32_t spawn = c.arg(0) & 0xFF;
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  uint32_t item = game_scene_first_attachment(scene);
  if (item != 0) {
    if (spawn != 0) {
      // The effect type comes from a virtual slot, so a class can choose its own while sharing
      // this routine.
      c.vcall(site(1), self, PlacedObject2::kSlotVanishType);
      uint32_t type = c.g_eax;
      uint32_t p = scene + SceneNode::kPosition;
      uint32_t o = guest_data::DefaultOrientation;
      c.icall_cdecl(site(2), guest_addr::SpawnAtPosition, ld32(item + PlacedModelItem::kModelRecord), type,
                    ld32(p + Vec4::kX), ld32(p + Vec4::kY), ld32(p + Vec4::kZ), ld32(p + Vec4::kW),
                    ld32(o + Vec4::kX), ld32(o + Vec4::kY), ld32(o + Vec4::kZ), ld32(o + Vec4::kW), 0u, 1.0f);
    }
    st8(item + PlacedModelItem::kVisible, ld8(item + PlacedModelItem::kVisible) & 0xFE);
  }
  if (scene != 0) c.icall_this(site(3), guest_addr::SceneObject_ClearGroupBits, scene, guest_data::AssetManager, 1u);
  uint32_t flags = ld32(self + PlacedObject2::kFlags);
  if ((flags & PlacedObject2::kFlagGroup2) != 0) {
    // The flag records membership of group 2 and is dropped together with it. placed_setup_mask
    // joins the group only when the flag is clear, so a stale one would stop the object from
    // joining again.
    st32(self + PlacedObject2::kFlags, flags & ~PlacedObject2::kFlagGroup2);
    scene = ld32(self + RegisteredObject::kSceneObject);
    if (scene != 0)
      c.icall_this(site(4), guest_addr::SceneObject_ClearGroupBits, scene, guest_data::AssetManager, 2u);
  }
  st8(self + PlacedObject2::kMode848, ld8(self + PlacedObject2::kMode848) | PlacedObject2::kModeVanished);
  c.ret(4);
}

GUEST_FUNCTION(0x1651B0, PlacedEntity_VanishOnce) {
  uint32_t self = c.g_ecx;
  // Moving from state 0 to 1 is the guard: a second call finds a state other than 0 and neither
  // hides the model nor spawns the effect again.
  if (ld32(self + PlacedObject2::kState) == 0) {
    c.call_this(site(1), PlacedEntity_Vanish, self, 1u);
    st32(self + PlacedObject2::kState, 1);
  }
  c.ret(0);
}

// (full): tells the attachments the object's level and a final level, removes the model, state 3.
GUEST_FUNCTION(0x1665C0, PlacedEntity_Dismiss) {
  uint32_t self = c.g_ecx;
  uint32_t full = c.arg(0) & 0xFF;
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  // Fetched before the listeners are notified, and used at the end to remove this same attachment.
  uint32_t item = game_scene_first_attachment(scene);
  c.icall_std(site(1), guest_addr::SmallRecord28_Create, kDismissRecordCapacity);
  uint32_t r = c.g_eax;
  // If the record cannot be created, just the notification is skipped; the model is still removed
  // and the state still becomes 3.
  if (r != 0) {
    // Two entries under one key, in this order: the object's present level first, then the final
    // one.
    c.icall_this(site(2), guest_addr::PairArray_Append, r, ld32(self + PlacedEntityFields::kDismissLevel), kDismissKey);
    c.icall_this(site(3), guest_addr::PairArray_Append, r,
                 full != 0 ? kDismissFullLevel : kDismissSoftLevel, kDismissKey);
    // Sent before the model attachment is destroyed below.
    c.icall_this(site(4), guest_addr::ListenerRegistry_NotifyAllAttachments, guest_data::ListenerRegistry, self, r,
                 0xFFFFFFFFu);
    // The record belongs to this routine, which runs its destructor and then frees the block in
    // two separate calls.
    c.icall_this(site(5), guest_addr::SmallRecord28_dtor, r);
    c.icall_cdecl(site(6), guest_addr::MemFree, r);
  }
  c.icall_this(site(7), guest_addr::SceneObject_DestroyAttachment, ld32(self + RegisteredObject::kSceneObject), item);
  // Clears bit 0 alone, so the vanished bit and the others in this byte are kept.
  st8(self + PlacedObject2::kMode848, ld8(self + PlacedObject2::kMode848) & 0xFE);
  st8(self + PlacedObject2::kMode850, 0);
  st32(self + PlacedObject2::kState, 3);
  c.ret(4);
}

namespace {

// Joins group 2, lists the object, clears the keep bit and sets the interaction categories.
void placed_setup_mask(GuestContext& c, GuestSite site, uint32_t categories) {
  // Takes the object from ECX and does the ret itself, so a guest function can consist of this one
  // call and must not return a second time.
  uint32_t self = c.g_ecx;
  uint32_t flags = ld32(self + PlacedObject2::kFlags);
  // The flag mirrors membership of group 2, so an object that has already joined does not set the
  // group bits again.
  if ((flags & PlacedObject2::kFlagGroup2) == 0) {
    st32(self + PlacedObject2::kFlags, flags | PlacedObject2::kFlagGroup2);
    uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
    if (scene != 0) c.icall_this(site(1), guest_addr::SceneObject_SetGroupBits, scene, guest_data::AssetManager, 2u);
  }
  c.icall_this(site(2), guest_addr::GameObject_SetFlags, self, 0u);
  // Read again after GameObject_SetFlags, so that a change made by that call is not overwritten
  // with an older copy.
  st32(self + PlacedObject2::kFlags, ld32(self + PlacedObject2::kFlags) & ~PlacedObject2::kFlagKeepAfterDone);
  st32(self + PlacedObject2::kCategories, categories);
  c.g_eax = 2;
  c.ret(0);
}

}  // namespace

// This wrapper and the next differ only in their categories: 0xE00 is 0xC00 with bit 0x200 added.
// Both clear the keep-after-done bit.
GUEST_FUNCTION(0x164B50, GameObject_SetupMaskE00) { placed_setup_mask(c, site, kCategoriesE00); }

GUEST_FUNCTION(0x164BA0, GameObject_SetupMaskC00Clear40) { placed_setup_mask(c, site, kCategoriesC00); }

// The class getters: a TypeDescriptor in EAX, or a class constant on the x87 stack.
GUEST_FUNCTION(0x166670, GetTypeDescriptor323054) {
  c.g_eax = guest_data::TypeDescriptor323054;
  c.ret(0);
}
// The float is widened to double and left on the x87 stack, so the caller must pop it once, as
// placed_entity_read_fade does with its owner's answer.
GUEST_FUNCTION(0x166680, GetFloat31E0D0) {
  c.fpush(static_cast<double>(ldf32(guest_data::Float_31E0D0)));
  c.ret(0);
}
GUEST_FUNCTION(0x166690, GetTypeDescriptor323064) {
  c.g_eax = guest_data::TypeDescriptor323064;
  c.ret(0);
}
GUEST_FUNCTION(0x1666A0, GetTypeDescriptor323074) {
  c.g_eax = guest_data::TypeDescriptor323074;
  c.ret(0);
}
GUEST_FUNCTION(0x1666B0, GetFloat323C10) {
  c.fpush(static_cast<double>(ldf32(guest_data::Float_323C10)));
  c.ret(0);
}
GUEST_FUNCTION(0x1666C0, GetTypeDescriptor323084) {
  c.g_eax = guest_data::TypeDescriptor323084;
  c.ret(0);
}
GUEST_FUNCTION(0x1666D0, GetTypeDescriptor323094) {
  c.g_eax = guest_data::TypeDescriptor323094;
  c.ret(0);
}
// Works like the other float getters but reads the shared FloatHalf constant.
GUEST_FUNCTION(0x1666E0, GetFloat2EE91C) {
  c.fpush(static_cast<double>(ldf32(guest_data::FloatHalf)));
  c.ret(0);
}
GUEST_FUNCTION(0x1666F0, GetTypeDescriptor3230A4) {
  c.g_eax = guest_data::TypeDescriptor3230A4;
  c.ret(0);
}
GUEST_FUNCTION(0x166700, GetTypeDescriptor3230B4) {
  c.g_eax = guest_data::TypeDescriptor3230B4;
  c.ret(0);
}
