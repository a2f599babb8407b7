// The sequence object's model events (a node placed at the requester, an item handed to the
// requester), the release of that item, the per-frame update of the held item's clocks and the
// item's mode switches.
#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/game/class_factories/class_layouts.h"
#include "title/game/class_factories/sequence_object.h"
#include "title/game/object_core/registered_object.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_class_factories.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_7.h"
#include "title/symbols/game_scene_setters.h"

namespace {

namespace SequenceEvent {
// An event is recognised by kind and id together: 5 with 0x1500000A, or 2 with 0x15000008. A
// crossed pair such as 2 with 0x1500000A goes to the base handler.
inline constexpr uint8_t kPlaceKind = 5;
inline constexpr uint32_t kPlaceId = 0x1500000Au;
inline constexpr uint8_t kTakeKind = 2;
inline constexpr uint32_t kTakeId = 0x15000008u;
inline constexpr uint32_t kItemPackage = 28;   // ModelItem: the package word of its PackageRef
inline constexpr uint8_t kPlacedBit = 0x1;     // node +124
}  // namespace SequenceEvent

// The object keeps an id rather than a pointer, so the requester is looked up again for each use
// and callers must expect 0. The call site is passed in so that it stays the caller's own.
uint32_t find_requester(GuestContext& c, uint32_t ret, uint32_t id) {
  c.icall_this(ret, guest_addr::AssetManager_FindObjectById, guest_data::AssetManager, id, 0u);
  return c.g_eax;
}

// Reads the object from ecx, so it has to run before another call changes that register. The
// result is 0 with or without an item, whatever ModelItem_SetMode leaves in eax.
void set_item_mode(GuestContext& c, GuestSite site, uint32_t mode) {
  uint32_t item = ld32(c.g_ecx + SequenceObject::kItem);
  if (item != 0) c.icall_this(site(1), guest_addr::ModelItem_SetMode, item, mode);
  c.g_eax = 0;
  c.ret(0);
}

}  // namespace

// (item, entry, param, event): the two events of its own answer 1; the rest go to the base.
GUEST_FUNCTION(0xAD440, SequenceObject_HandleModelEvent) {
  uint32_t self = c.g_ecx;
  uint32_t item = c.arg(0);
  uint32_t entry = c.arg(1);
  uint32_t param = c.arg(2);
  uint32_t event = c.arg(3);
  uint8_t kind = ld8(event + ModelEvent::kKind);
  uint32_t id = ld32(event + ModelEvent::kId);
  uint32_t requester_id = ld32(self + SequenceObject::kRequesterId);
  // The requester id is part of this test, so a place event without one falls through to the base
  // handler. The take event below checks the id inside its branch and is answered with 1 even
  // without a requester.
  if (kind == SequenceEvent::kPlaceKind && id == SequenceEvent::kPlaceId && requester_id != 0) {
    uint32_t requester = find_requester(c, site(1), requester_id);
    if (requester != 0) {
      uint32_t scene = ld32(requester + RegisteredObject::kSceneObject);
      if (scene != 0) {
        // Here param comes before entry, the reverse of the order in the base call at the end.
        c.icall_this(site(2), guest_addr::ModelItem_ApplyRecordByKind, item, param, entry, event);
        uint32_t node = c.g_eax;
        if (node != 0) {
          // SetPosition takes a guest address, so the position is copied to a guest stack local.
          // Its scope ends before c.ret, which needs the stack pointer back where it was.
          GuestLocal pos(c, Vec4::kSize);
          GuestVec4{pos.addr()}.copy_from(GuestVec4{scene + SceneFields::kPosition});
          c.icall_this(site(3), guest_addr::SceneObject_SetPosition, node, pos.addr());
          // The OR keeps the node's other flags: 0x40 becomes 0x41.
          st8(node + SceneFields::kTransformFlags, ld8(node + SceneFields::kTransformFlags) | SequenceEvent::kPlacedBit);
        }
      }
    }
    // The event counts as handled even if the requester, its scene object or the node was missing.
    // The 16 bytes are the four stack arguments.
    c.g_eax = 1;
    return c.ret(16);
  }
  if (kind == SequenceEvent::kTakeKind && id == SequenceEvent::kTakeId) {
    if (requester_id != 0) {
      uint32_t requester = find_requester(c, site(4), requester_id);
      if (requester != 0) {
        c.icall_this(site(5), guest_addr::InteractiveNpc_AttachHeldItem, requester,
                     ld32(item + SequenceEvent::kItemPackage), event + ModelEvent::kPayload);
        // Only the low byte of the answer counts. On a refusal the previously recorded entry
        // stays, and ReleasePartnerItem relies on this word to know whether there is something to
        // detach.
        if (c.al() != 0) st32(self + SequenceObject::kTakenEntry, entry);
      }
    }
    c.g_eax = 1;
    return c.ret(16);
  }
  // The base handler's result is left in eax and becomes the answer.
  c.icall_this(site(6), guest_addr::RegisteredObject_HandleAttachmentRecord, self, item, entry,
               param, event);
  c.ret(16);
}

GUEST_FUNCTION(0xAD560, SequenceObject_ReleasePartnerItem) {
  uint32_t self = c.g_ecx;
  uint32_t requester_id = ld32(self + SequenceObject::kRequesterId);
  // Both words must be set; otherwise neither is changed.
  if (ld32(self + SequenceObject::kTakenEntry) != 0 && requester_id != 0) {
    uint32_t requester = find_requester(c, site(1), requester_id);
    if (requester != 0) c.icall_this(site(2), guest_addr::InteractiveNpc_DetachHeldItem, requester);
    // Cleared even when the requester can no longer be found, so a second call does nothing.
    st32(self + SequenceObject::kTakenEntry, 0);
    st32(self + SequenceObject::kRequesterId, 0);
  }
  c.ret(0);
}

GUEST_FUNCTION(0xAD5B0, SequenceObject_SetItemMode1) { set_item_mode(c, site, 1); }

GUEST_FUNCTION(0xAD5D0, SequenceObject_SetItemMode0) { set_item_mode(c, site, 0); }

// Keeps the scene object in the location of the camera owner's point, refreshes the camera axes,
// runs the lead-in and then the elapsed frames of the held item, and announces the cues due.
GUEST_FUNCTION(0xADBF0, SequenceObject_Update) {
  uint32_t self = c.g_ecx;
  {
    // The inner block frees the locals before either return below.
    GuestLocal locals(c, Vec4::kSize + 4);
    uint32_t vec = locals.addr();
    uint32_t code = locals + Vec4::kSize;
    uint32_t point = ld32(ld32(guest_data::CameraOwnerPtr) + SequenceView::kOwnerPoint);
    st32(vec + Vec4::kX, ld32(point + SequenceView::kPointPosition + Vec4::kX));
    st32(vec + Vec4::kY, ld32(point + SequenceView::kPointPosition + Vec4::kY));
    st32(vec + Vec4::kZ, ld32(point + SequenceView::kPointPosition + Vec4::kZ));
    stf32(vec + Vec4::kW, 0.0f);
    c.icall_this(site(1), guest_addr::AssetManager_LocatePoint, guest_data::AssetManager, code, vec);
    // The callee answers with the address of the location code, so the code is read through eax.
    st16(ld32(self + RegisteredObject::kSceneObject) + SceneFields::kLocationCode, ld16(c.g_eax));
  }
  c.icall_this(site(2), guest_addr::GameObject_ApplyCameraAxes, self, self + SequenceObject::kLighting);
  uint32_t flags = ld32(self + SequenceObject::kFlags);
  // Tested after the location and axes are refreshed, so those happen even when the answer is -1.
  if ((flags & SequenceObject::kNoItem) != 0) {
    c.g_eax = 0xFFFFFFFFu;
    return c.ret(0);
  }
  uint32_t item = ld32(self + SequenceObject::kItem);
  if (item != 0) {
    const double step = ldf32(guest_data::BaseOverFrameRate);
    if ((flags & SequenceObject::kLeadInRunning) != 0) {
      float left = static_cast<float>(c.fprec(static_cast<double>(ldf32(self + SequenceObject::kLeadIn)) - step));
      stf32(self + SequenceObject::kLeadIn, left);
      c.fcom(left, ldf32(guest_data::FloatZero));
      // -1 is below and 0 is equal. A NaN compares as unordered, matches neither, and leaves the
      // lead-in running.
      if (c.g_fpu_cmp == -1 || c.g_fpu_cmp == 0) {
        st32(self + SequenceObject::kFlags, ld32(self + SequenceObject::kFlags) & ~SequenceObject::kLeadInRunning);
        c.icall_this(site(3), guest_addr::ModelItem_SetMode, item, 0u);
      }
    } else {
      // The frame that ends the lead-in does not count here, and any overshoot is dropped: 0.2
      // left with a step of 0.5 stores -0.3 while the elapsed count stays put.
      stf32(self + SequenceObject::kElapsed,
            static_cast<float>(c.fprec(static_cast<double>(ldf32(self + SequenceObject::kElapsed)) + step)));
    }
    c.icall_this(site(4), guest_addr::SequenceObject_PostSoundCues, self);
  }
  c.g_eax = 2;
  c.ret(0);
}
