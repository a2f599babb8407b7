// The area-faded attached item object: it creates its model item once, attaches it, and fades it
// in while the active character is inside its area, resetting it once when the character leaves.
// The creator and the destructor run inside the compiler's exception frame in the title; no
// document gives its handler, so the frames stay out.
#include "runtime/core/guest.h"
#include "title/common/deleting_dtor.h"
#include "title/game/objects_2/countdown_event.h"
#include "title/game/objects_2/objects_2.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_2.h"

namespace {

// The view record of an item: the camera owner's key-value entry for it, or 0.
uint32_t attached_item_view(GuestContext& c, uint32_t ret_sub, uint32_t ret_get, uint32_t item) {
  // EnsureSub212 leaves its result in EAX, and that result is the this pointer of the lookup, so
  // nothing that changes EAX may come between the two calls.
  c.icall_this(ret_sub, guest_addr::Object_EnsureSub212, ld32(guest_data::CameraOwnerPtr));
  c.icall_this(ret_get, guest_addr::KeyValueArray_Get, c.g_eax, item);
  return c.g_eax;
}

// The fade arrives as raw float bits, so the item gets the exact pattern held by the caller. The
// flag is OR-ed in, which leaves the other item flags alone, and the three scales are put back to
// one on each call.
void attached_item_show(uint32_t item, uint32_t fade_bits) {
  st8(item + Objects2Item::kFlags, ld8(item + Objects2Item::kFlags) | Objects2Item::kFaded);
  st32(item + Objects2Item::kFade, fade_bits);
  st32(item + Objects2Item::kScaleX, Objects2::kOneBits);
  st32(item + Objects2Item::kScaleY, Objects2::kOneBits);
  st32(item + Objects2Item::kScaleZ, Objects2::kOneBits);
}

}  // namespace

GUEST_FUNCTION(0x45160, AttachedItemObject_Create) {
  c.icall_cdecl(site(1), guest_addr::MemAlloc, AttachedItemObject::kSize, 0u);
  uint32_t block = c.g_eax;
  if (block != 0) {
    c.icall_this(site(2), guest_addr::GameObject_Construct, block);
    st32(block, guest_data::AttachedItemObject_vtable);
    // The destructor and the update both read this word as either 0 or a live object, so it must
    // be cleared before the block is handed out.
    st32(block + AttachedItemObject::kRef, 0);
  }
  c.g_eax = block;
  c.ret(0);
}

GUEST_ENTRY(0x451E0, AttachedItemObject_Create_Entry451E0, AttachedItemObject_Create);

// The object owns its area: a non-zero one is deleted through its own vtable before the base
// destructor runs. The attached item is not released here.
GUEST_FUNCTION(0x44F40, AttachedItemObject_Destruct) {
  uint32_t self = c.g_ecx;
  st32(self, guest_data::AttachedItemObject_vtable);
  uint32_t area = ld32(self + AttachedItemObject::kRef);
  if (area != 0) c.vcall(site(1), area, AttachedItemObject::kSlotDelete, 1u);
  c.icall_this(site(2), guest_addr::GameObject_Destruct, self);
  c.ret(0);
}

GUEST_FUNCTION(0x44F20, AttachedItemObject_DeletingDtor) { deleting_dtor(c, site, AttachedItemObject_Destruct); }

// EAX = 2.
GUEST_FUNCTION(0x44B50, AttachedItemObject_Update) {
  uint32_t self = c.g_ecx;
  // This flag is set only after an item has been made and attached, so a creation that yields 0 is
  // tried again on the next update.
  if (ld32(self + AttachedItemObject::kItemCreated) == 0) {
    uint32_t record = ld32(self + RegisteredObject::kResourceNode);
    c.icall_this(site(1), guest_addr::ResourceNode_FindTypeRecord, record);
    c.icall_cdecl(site(2), guest_addr::CreateItemForTypedRecord, c.g_eax, ld32(record + AttachedItemObject::kRecordItemId));
    uint32_t item = c.g_eax;
    st32(self + AttachedItemObject::kItem, item);
    uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
    if (scene != 0 && item != 0) {
      c.icall_this(site(3), guest_addr::SceneObject_Attach, scene, item);
      uint32_t view = attached_item_view(c, site(4), site(5), item);
      // A missing view only skips the matrix copy; the item still counts as created.
      if (view != 0) c.icall_this(site(6), guest_addr::EffectInstance_CopyMatrixFrom, view, item);
      st32(self + AttachedItemObject::kItemCreated, 1);
    }
  }
  uint32_t area = ld32(self + AttachedItemObject::kRef);
  if (area == 0) {
    c.g_eax = 2;
    return c.ret(0);
  }
  uint32_t item = ld32(self + AttachedItemObject::kItem);
  // The view is looked up anew on each update and never stored in the object. Without one, the
  // function leaves before the area test, so the fade keeps its value.
  uint32_t view = attached_item_view(c, site(7), site(8), item);
  if (view == 0) {
    c.g_eax = 2;
    return c.ret(0);
  }
  c.icall_this(site(9), guest_addr::TestActiveCharacterAgainstRecord, area);
  uint32_t fade = self + AttachedItemObject::kFadeValue;
  if (c.al() != 0) {
    // This byte in the view record remembers that the character was inside. The leaving branch
    // depends on it to run once for each exit.
    if (ld8(view + AttachedItemObject::kViewInside) == 0) st8(view + AttachedItemObject::kViewInside, 1);
    // The limit is tested before the step, so the value may overshoot for one frame: 0.875 plus
    // 0.25 is stored as 1.125, and the next update sets exactly one and clears the faded flag. The
    // item's own fade word is not rewritten here and keeps 1.125.
    if (!(static_cast<double>(ldf32(fade)) < static_cast<double>(ldf32(guest_data::FloatOne)))) {
      st32(fade, Objects2::kOneBits);
      st8(item + Objects2Item::kFlags, ld8(item + Objects2Item::kFlags) & ~Objects2Item::kFaded);
    } else {
      double step = c.fprec(static_cast<double>(ldf32(guest_data::BaseOverFrameRate)) * ldf32(guest_data::FloatHundredth));
      stf32(fade, static_cast<float>(c.fprec(static_cast<double>(ldf32(fade)) + step)));
      attached_item_show(item, ld32(fade));
    }
  } else if (ld8(view + AttachedItemObject::kViewInside) != 0) {
    st8(view + AttachedItemObject::kViewInside, 0);
    // Leaving resets the fade to a small value, not to zero. With the byte now cleared, later
    // updates outside leave the fade alone, and a new entry goes on from whatever is stored.
    st32(fade, AttachedItemObject::kLeftFadeBits);
    attached_item_show(item, AttachedItemObject::kLeftFadeBits);
  }
  c.g_eax = 2;
  c.ret(0);
}
