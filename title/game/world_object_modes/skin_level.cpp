// The companion's skin level (four looks chosen from the game-progress counter), the accessory
// item that follows the level, and showing and hiding the object with its attachments.
#include "runtime/core/guest.h"
#include "title/common/case_rank.h"
#include "title/engine/lists/lists.h"
#include "title/engine/lists/model_item.h"
#include "title/engine/scene_base/scene_node.h"
#include "title/game/character_base/character_object.h"
#include "title/game/object_interface/object_interface.h"
#include "title/game/world_object_modes/thirteen_mode_object.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/game_world_object_modes.h"

namespace {

// One look of the companion: the skin, the tag handed with it and the accessory level.
struct SkinLook {
  uint32_t tag;
  uint32_t skin;
};
// Indexed by the skin level, 0 to 3.
constexpr SkinLook kLooks[4] = {
    {0x0D000007, 0x03000052},
    {0x0D000006, 0x03000051},
    {0x0D000005, 0x03000050},
    {0x0D000004, 0x0300002E},
};
// Each limit belongs to the band below it: 32 is still the lowest band, 33 to 64 the next, and
// everything above 128 is level 3.
constexpr int32_t kBandLow = 32;
constexpr int32_t kBandLevel1 = 64;
constexpr int32_t kBandLevel2 = 96;
constexpr int32_t kBandLevel3 = 128;
constexpr uint32_t kProgressBitLevel0 = 0x4;
constexpr uint32_t kTestFlagsA = 2;
constexpr uint32_t kTestFlagsB = 1;
constexpr uint32_t kSlotCharacterNear = 140;
constexpr uint32_t kSlotItemSetSkin = 6;
// Used for level 0 and for any level beyond the four table cases.
constexpr uint32_t kLowAccessory = 0x0400004F;
constexpr uint32_t kAccessoryIds[4] = {0x0400004D, 0x0400004E, 0x04000050, 0x040000B5};
constexpr uint32_t kAccessoryCases = 4;
constexpr uint32_t kPlayModeRun = 5;
constexpr uint32_t kPlayModeStop = 2;
constexpr uint32_t kPlayModeHeld = 1;
constexpr uint8_t kAccessoryTransformFlags = 19;
constexpr uint32_t kQueryKeepSpace = 4;
constexpr uint32_t kNodeRecordSize = 48;
constexpr uint32_t kRecordUsable = 36;   // a package record is usable when this word is set
constexpr uint32_t kEventNone = 0xFFFFFFFFu;
constexpr uint32_t kItemEventId = 12;     // the event ID in an item's event record

// In these modes a low counter changes the skin level; in other modes it sends the object to the
// leave-view mode instead.
bool is_mode_that_keeps_low_level(int32_t mode) { return mode == 6 || mode == 11 || mode == 12; }

// List links point at the node inside an item, so its offset is taken off to get the item. Zero is
// kept apart, because subtracting from it would give a bogus address instead of the end of the
// list.
uint32_t first_item_of(uint32_t scene) {
  uint32_t head = ld32(scene + SceneObject::kAttachHead);
  return head != 0 ? head - AttachedItem::kNode : 0;
}

// The link is read through ModelItem::kNode and converted with AttachedItem::kNode, so the walk
// relies on the two offsets being equal.
uint32_t next_item_of(uint32_t item) {
  uint32_t next = ld32(item + ModelItem::kNode + ListNode::kNext);
  return next != 0 ? next - AttachedItem::kNode : 0;
}

}  // namespace

// thiscall (item, tagId, skinId), pops 12: the item takes the skin from the companion's record,
// the model restarts the base animation and the companion's model gets the character forwarder.
GUEST_FUNCTION(0x0A19D0, ThirteenModeObject_ChangeModelSkin) {
  // The tag, argument 1, is popped with the others but not read; the item and the skin decide the
  // result.
  uint32_t self = c.g_ecx;
  uint32_t item = c.arg(0);
  uint32_t skin = c.arg(2);
  c.icall_cdecl(site(1), guest_addr::SortedKeyTable_Find, CompanionIds::kModelRecord);
  uint32_t record = c.g_eax;
  c.vcall(site(2), item, kSlotItemSetSkin, record, skin);
  uint32_t scene = ld32(self + ThirteenModeObject::kSceneObject);
  // The switch message needs the animation that is still current, so the field is overwritten with
  // the base animation after this call, not before it.
  c.icall_this(site(3), guest_addr::ResourceObj_SelectEntry140, first_item_of(scene),
               ld32(scene + SceneObjectApi::kCurrentAnimation), CompanionIds::kBaseAnimation,
               CompanionIds::kSwitchMessage);
  st32(ld32(self + ThirteenModeObject::kSceneObject) + SceneObjectApi::kCurrentAnimation,
       CompanionIds::kBaseAnimation);
  // The forwarder goes to the model of the globally current object, which the code doesn't assume
  // to be self. Either the object or its model may be absent.
  uint32_t companion = ld32(guest_data::CurrentThirteenModeObject);
  if (companion != 0) {
    uint32_t model = first_item_of(ld32(companion + RegisteredObject::kSceneObject));
    if (model != 0) c.icall_cdecl(site(4), guest_addr::InstallActiveCharacterForwarder, model);
  }
  c.ret(12);
}

// thiscall (level), pops 4: the old accessory goes, the level's accessory is made from the
// companion's record, attached and set running.
GUEST_FUNCTION(0x09BEA0, ThirteenModeObject_ReplaceAccessory) {
  uint32_t self = c.g_ecx;
  uint32_t level = c.arg(0);
  uint32_t accessory = ld32(self + ThirteenModeObject::kAccessory);
  // Destroying the old accessory and clearing the field come first, so every failure below leaves
  // 0 and not the address of a destroyed item.
  if (accessory != 0) {
    c.icall_this(site(1), guest_addr::SceneObject_DestroyAttachment,
                 ld32(self + ThirteenModeObject::kSceneObject), accessory);
    st32(self + ThirteenModeObject::kAccessory, 0);
  }
  c.icall_cdecl(site(2), guest_addr::SortedKeyTable_Find, CompanionIds::kModelRecord);
  uint32_t record = c.g_eax;
  // Without a usable record the object stays without an accessory. UpdateLevel treats the zero
  // field as a reason to rebuild, so it can try again on a later frame.
  if (record == 0 || ld32(record + kRecordUsable) == 0) {
    ThirteenModeObject_ReplaceAccessory_Entry09BF48();
    return;
  }
  uint32_t id = kLowAccessory;
  // Level 0 wraps round to 0xFFFFFFFF, fails the unsigned compare and keeps the low accessory.
  // Level 1 becomes index 0 and level 4 index 3.
  uint32_t index = level - 1;
  if (index < kAccessoryCases) {
    // The title's table picks one of the four case bodies, which lie in the order of the IDs.
    uint32_t target = ld32(guest_data::ThirteenModeObject_ReplaceAccessory_JumpTable + 4 * index);
    int32_t rank = routine_case_rank(guest_data::ThirteenModeObject_ReplaceAccessory_JumpTable,
                                     kAccessoryCases, guest_addr::ThirteenModeObject_ReplaceAccessory,
                                     guest_addr::ThirteenModeObject_ReplaceAccessory_Entry09BF48,
                                     target);
    // A target that is not one of the four bodies is run as guest code, with the 4 argument bytes
    // left for it to pop.
    if (rank < 0 || rank >= static_cast<int32_t>(kAccessoryCases)) {
      c.ijump(target, 4);
      return;
    }
    id = kAccessoryIds[rank];
  }
  c.icall_cdecl(site(3), guest_addr::CreateItemForTypedRecord, record, id);
  uint32_t item = c.g_eax;
  // Stored before the null check, so a failed creation is recorded as no accessory.
  st32(self + ThirteenModeObject::kAccessory, item);
  if (item != 0) {
    c.icall_this(site(4), guest_addr::SceneObject_Attach,
                 ld32(self + ThirteenModeObject::kSceneObject), item);
    c.icall_this(site(5), guest_addr::ModelItem_SetMode, item, kPlayModeRun);
    st8(item + SceneNode::kTransformFlags, kAccessoryTransformFlags);
  }
  ThirteenModeObject_ReplaceAccessory_Entry09BF48();
}

// The shared return of the accessory replacement, an entry of the function table of its own.
GUEST_FUNCTION(0x09BF48, ThirteenModeObject_ReplaceAccessory_Entry09BF48) { c.ret(4); }

// The accessory sits at the model's point 0x10000012 when the model answers for it.
GUEST_FUNCTION(0x09BE30, ThirteenModeObject_PlaceAccessoryAtPoint) {
  // Callers run this after the accessory has been replaced, whether or not that worked, hence the
  // check for 0.
  uint32_t self = c.g_ecx;
  if (ld32(self + ThirteenModeObject::kAccessory) != 0) {
    // The record buffer lives in this inner scope, so the guest stack is restored before the
    // return below.
    GuestLocal node(c, kNodeRecordSize, 4);
    c.icall_this(site(1), guest_addr::SceneObject_QueryAttachments,
                 ld32(self + ThirteenModeObject::kSceneObject), CompanionIds::kAccessoryPoint,
                 node.addr(), kQueryKeepSpace, 0u);
    if (c.g_eax != 0) {
      uint32_t accessory = ld32(self + ThirteenModeObject::kAccessory);
      // The position is the first vector of the record, and nothing else from it is used. The
      // valid byte is cleared together with the new position, as SetShown does when it shows an
      // item.
      GuestVec4{accessory + SceneNode::kPosition}.copy_from(GuestVec4{node.addr()});
      st8(accessory + SceneNode::kWorldValid, 0);
    }
  }
  c.ret(0);
}

// An accessory in the held mode is put through the stop mode before it runs again; from any other
// mode the run mode is set directly.
GUEST_FUNCTION(0x09BF60, ThirteenModeObject_RestartAccessory) {
  uint32_t self = c.g_ecx;
  uint32_t accessory = ld32(self + ThirteenModeObject::kAccessory);
  if (accessory != 0) {
    if (ld32(accessory + ModelItem::kMode) == kPlayModeHeld) {
      c.icall_this(site(1), guest_addr::ModelItem_SetMode, accessory, kPlayModeStop);
    }
    c.icall_this(site(2), guest_addr::ModelItem_SetMode, ld32(self + ThirteenModeObject::kAccessory),
                 kPlayModeRun);
  }
  c.ret(0);
}

// Virtual: thiscall (record, item), pops 8, EAX = 0. Records the event; the end event (-1) of the
// accessory stops it.
GUEST_FUNCTION(0x09BB80, ThirteenModeObject_OnItemEvent) {
  // The event is recorded for any item, but the stop applies to the accessory alone. The check
  // against 0 keeps a null item from matching an absent accessory.
  uint32_t self = c.g_ecx;
  uint32_t event = ld32(c.arg(0) + kItemEventId);
  st32(self + ThirteenModeObject::kItemEvent, event);
  uint32_t accessory = ld32(self + ThirteenModeObject::kAccessory);
  if (event == kEventNone && accessory != 0 && c.arg(1) == accessory) {
    c.icall_this(site(1), guest_addr::ModelItem_SetMode, accessory, kPlayModeStop);
  }
  c.g_eax = 0;
  c.ret(8);
}

// Virtual: thiscall (byte shown), pops 4.
GUEST_FUNCTION(0x0A2360, ThirteenModeObject_SetShown) {
  // Hiding and showing are not mirror images: hiding destroys the accessory, and showing doesn't
  // bring it back. UpdateLevel finds the empty field on a later frame and makes a new one if the
  // progress band calls for it.
  uint32_t self = c.g_ecx;
  uint32_t scene = ld32(self + ThirteenModeObject::kSceneObject);
  // The low byte alone decides, so an argument of 0x100 hides the object.
  if ((c.arg(0) & 0xFFu) == 0) {
    // UpdateLevel looks at this flag too: while it is set, it drops any accessory and does no
    // level work.
    st32(self + ThirteenModeObject::kFlags,
         ld32(self + ThirteenModeObject::kFlags) | ThirteenModeObject::kHidden);
    // Clears bit 0 of each attached item and keeps the other seven bits of that byte.
    for (uint32_t item = first_item_of(scene); item != 0; item = next_item_of(item)) {
      st8(item + ModelItem::kFlags, ld8(item + ModelItem::kFlags) & 0xFEu);
    }
    uint32_t accessory = ld32(self + ThirteenModeObject::kAccessory);
    if (accessory != 0) {
      c.icall_this(site(1), guest_addr::SceneObject_DestroyAttachment,
                   ld32(self + ThirteenModeObject::kSceneObject), accessory);
      st32(self + ThirteenModeObject::kAccessory, 0);
    }
    // The second attachment is handled apart from the item list. It is hidden and kept, so showing
    // can turn it on again.
    uint32_t second = ld32(self + ThirteenModeObject::kSecondAttachment);
    if (second != 0) st8(second + ModelItem::kFlags, ld8(second + ModelItem::kFlags) & 0xFEu);
  } else {
    st32(self + ThirteenModeObject::kFlags,
         ld32(self + ThirteenModeObject::kFlags) & ~ThirteenModeObject::kHidden);
    // The flag is set through a 16-bit access here and cleared through an 8-bit one above; in
    // little-endian memory both reach the same bit 0.
    for (uint32_t item = first_item_of(scene); item != 0; item = next_item_of(item)) {
      st16(item + ModelItem::kFlags, ld16(item + ModelItem::kFlags) | 1u);
      st8(item + SceneNode::kWorldValid, 0);
    }
    uint32_t second = ld32(self + ThirteenModeObject::kSecondAttachment);
    if (second != 0) {
      st16(second + ModelItem::kFlags, ld16(second + ModelItem::kFlags) | 1u);
      st8(second + SceneNode::kWorldValid, 0);
    }
  }
  c.ret(4);
}

namespace {

// The accessory of `id` made from the companion's record as the level work makes it: stored,
// attached, running; then placed and restarted. The sites are the caller's.
void make_accessory(GuestContext& c, GuestSite site, uint32_t n, uint32_t self, uint32_t id) {
  // The caller has to drop the old accessory first, since the field is overwritten here without a
  // look at what it held. Six consecutive call sites are used, n to n + 5: 8 to 13 for the low
  // accessory and 37 to 42 for the near one.
  c.icall_cdecl(site(n), guest_addr::SortedKeyTable_Find, CompanionIds::kModelRecord);
  uint32_t record = c.g_eax;
  if (record != 0 && ld32(record + kRecordUsable) != 0) {
    c.icall_cdecl(site(n + 1), guest_addr::CreateItemForTypedRecord, record, id);
    uint32_t item = c.g_eax;
    st32(self + ThirteenModeObject::kAccessory, item);
    if (item != 0) {
      c.icall_this(site(n + 2), guest_addr::SceneObject_Attach,
                   ld32(self + ThirteenModeObject::kSceneObject), item);
      c.icall_this(site(n + 3), guest_addr::ModelItem_SetMode, item, kPlayModeRun);
      st8(item + SceneNode::kTransformFlags, kAccessoryTransformFlags);
    }
  }
  // Both calls run even when nothing was created, and both do nothing while the field is 0.
  c.call_this(site(n + 4), ThirteenModeObject_PlaceAccessoryAtPoint, self);
  c.call_this(site(n + 5), ThirteenModeObject_RestartAccessory, self);
}

void drop_accessory(GuestContext& c, uint32_t ret, uint32_t self) {
  // Clearing the field together with the item lets this be called again without destroying
  // anything twice.
  uint32_t accessory = ld32(self + ThirteenModeObject::kAccessory);
  if (accessory != 0) {
    c.icall_this(ret, guest_addr::SceneObject_DestroyAttachment,
                 ld32(self + ThirteenModeObject::kSceneObject), accessory);
    st32(self + ThirteenModeObject::kAccessory, 0);
  }
}

// A level change: the level first, then the skin, the level's accessory (from the level read
// back), placed and restarted.
void change_level(GuestContext& c, GuestSite site, uint32_t n, uint32_t self, uint32_t model,
                  uint32_t level) {
  // The level indexes kLooks, so it must be 0 to 3. Four call sites are used, n to n + 3, which is
  // why the callers' numbers lie at least four apart.
  st32(self + ThirteenModeObject::kSkinLevel, level);
  c.call_this(site(n), ThirteenModeObject_ChangeModelSkin, self, model, kLooks[level].tag,
              kLooks[level].skin);
  c.call_this(site(n + 1), ThirteenModeObject_ReplaceAccessory, self,
              ld32(self + ThirteenModeObject::kSkinLevel));
  c.call_this(site(n + 2), ThirteenModeObject_PlaceAccessoryAtPoint, self);
  c.call_this(site(n + 3), ThirteenModeObject_RestartAccessory, self);
}

void enter_mode(GuestContext& c, uint32_t ret, uint32_t self, int32_t mode) {
  // SetMode is passed no mode number, so the field must already hold the new mode when it is
  // called.
  st32(self + ThirteenModeObject::kMode, static_cast<uint32_t>(mode));
  c.icall_this(ret, guest_addr::ThirteenModeObject_SetMode, self, ThirteenModeObject::kArgEnter);
}

}  // namespace

// Once per frame before the mode step: the level of the progress counter, the accessory that goes
// with it (or the near accessory while the character is close), and mode 7 when the counter is
// low outside modes 6, 11 and 12.
GUEST_FUNCTION(0x0A44E0, ThirteenModeObject_UpdateLevel) {
  // Steps run in a fixed order: reasons to do nothing, then whether the character is near, then
  // the level work, then the swap to the near accessory. The last step comes after the level work
  // because that may have just put the level's own accessory in place.
  uint32_t self = c.g_ecx;
  // The progress bit and counter are read once, before any guest call, so the whole update works
  // from one reading.
  bool progress_bit = (ld32(guest_data::ProgressDerivedBits) & kProgressBitLevel0) != 0;
  int32_t counter = lds32(guest_data::ProgressClampedValue);
  uint32_t ch = ld32(guest_data::ActiveCharacter);
  if (ch != 0) {
    // If either flag test answers non-zero the frame ends with nothing touched, not even the
    // accessory of a hidden object.
    c.icall_this(site(1), guest_addr::Character_TestFlags, ch, kTestFlagsA);
    if (c.g_eax != 0) {
      c.ret(0);
      return;
    }
  }
  ch = ld32(guest_data::ActiveCharacter);
  if (ch != 0) {
    c.icall_this(site(2), guest_addr::Character_TestFlags, ch, kTestFlagsB);
    if (c.g_eax != 0) {
      c.ret(0);
      return;
    }
  }
  // Once the bands below have sent the object into this mode, later frames stop here until the
  // mode changes.
  if (lds32(self + ThirteenModeObject::kMode) == ThirteenModeObject::kModeLeaveView) {
    c.ret(0);
    return;
  }
  if ((ld32(self + ThirteenModeObject::kFlags) & ThirteenModeObject::kHidden) != 0) {
    drop_accessory(c, site(3), self);
    c.ret(0);
    return;
  }
  bool near = false;
  ch = ld32(guest_data::ActiveCharacter);
  if (ch != 0) {
    // The character is asked twice, with 0 and then with 1. Two refusals are not needed: a no to
    // the first question already means not near, and a yes to both means near without the height
    // check.
    c.vcall(site(4), ch, kSlotCharacterNear, 0u);
    if (c.al() != 0) {
      c.vcall(site(5), ch, kSlotCharacterNear, 1u);
      if (c.al() != 0) {
        near = true;
      } else {
        uint32_t ch_scene = ld32(ch + CharacterObject::kSceneObject);
        uint32_t scene = ld32(self + ThirteenModeObject::kSceneObject);
        // When just the first question is answered yes, height decides. With a half of 0.5, a
        // character at height 1.0 counts as near an object at 1.4 but not one at 1.5.
        float raised = ldf32(ch_scene + CharacterScene::kPosition + Vec4::kY) +
                       ldf32(guest_data::FloatHalf);
        near = raised > ldf32(scene + SceneObjectApi::kPosition + Vec4::kY);
      }
    }
  }
  uint32_t accessory = ld32(self + ThirteenModeObject::kAccessory);
  // Rebuilding is due when there is no accessory, or when the near accessory is still worn after
  // the character has moved off. While the character stays near, that accessory doesn't trigger a
  // rebuild.
  bool rebuild = accessory == 0 ||
                 (ld32(accessory + ModelItem::kTypedId) == CompanionIds::kNearAccessory && !near);
  uint32_t model = first_item_of(ld32(self + ThirteenModeObject::kSceneObject));
  // Without a model there is nothing to put a skin on, but the near accessory below is still
  // handled.
  if (model != 0) {
    int32_t mode = lds32(self + ThirteenModeObject::kMode);
    uint32_t level = ld32(self + ThirteenModeObject::kSkinLevel);
    // The counter is signed, so a negative value also lands in this band.
    if (counter <= kBandLow) {
      if (is_mode_that_keeps_low_level(mode)) {
        // With the level already right and the accessory in place nothing is done, which keeps the
        // skin and animation from being restarted every frame. The other bands use the same test.
        if (rebuild || level != 0) {
          st32(self + ThirteenModeObject::kSkinLevel, 0);
          c.call_this(site(6), ThirteenModeObject_ChangeModelSkin, self, model, kLooks[0].tag,
                      kLooks[0].skin);
          drop_accessory(c, site(7), self);
          // Level 0 through ReplaceAccessory would arrive at this same accessory ID; here it is
          // made directly.
          make_accessory(c, site, 8, self, kLowAccessory);
        }
      } else {
        enter_mode(c, site(14), self, ThirteenModeObject::kModeLeaveView);
      }
    } else if (counter <= kBandLevel1 && progress_bit) {
      // From 33 to 64 with the progress bit set, the object keeps the level 0 look in any mode.
      if (rebuild || level != 0) change_level(c, site, 15, self, model, 0);
    } else if (counter <= kBandLevel1) {
      // The same range without the bit gives level 1, but in the three listed modes alone;
      // elsewhere the object leaves view as in the lowest band.
      if (is_mode_that_keeps_low_level(mode)) {
        if (rebuild || level != 1) change_level(c, site, 19, self, model, 1);
      } else {
        enter_mode(c, site(23), self, ThirteenModeObject::kModeLeaveView);
      }
    } else if (counter <= kBandLevel2) {
      // From 65 upwards the mode no longer matters. A counter of 65 to 96 gives level 1.
      if (rebuild || level != 1) change_level(c, site, 24, self, model, 1);
    } else if (counter <= kBandLevel3) {
      // A counter of 100 gives level 2, and ReplaceAccessory then looks up index 1 of its table.
      if (rebuild || level != 2) change_level(c, site, 28, self, model, 2);
    } else {
      if (rebuild || level != 3) change_level(c, site, 32, self, model, 3);
    }
  }
  if (near) {
    // Read again, because the level work above may have replaced the accessory.
    accessory = ld32(self + ThirteenModeObject::kAccessory);
    // A near accessory already in place is left alone. If creating one fails, the field stays 0
    // and the next frame that gets this far tries again.
    if (accessory == 0 || ld32(accessory + ModelItem::kTypedId) != CompanionIds::kNearAccessory) {
      drop_accessory(c, site(36), self);
      make_accessory(c, site, 37, self, CompanionIds::kNearAccessory);
    }
  }
  c.ret(0);
}
