// The segment object's lifecycle: constructor, creator, destructors, descriptor getter, the
// placement reset, the height step and the mode setter.
#include "runtime/core/guest.h"
#include "title/common/deleting_dtor.h"
#include "title/common/layouts.h"
#include "title/game/class_registry_b/segment_object.h"
#include "title/game/class_registry_b/timed_mover.h"
#include "title/game/object_core/registered_object.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_class_registry_b.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_1.h"

namespace {
// Offset of the scene object's word that holds the first attach node, 0 when there is none.
constexpr uint32_t kSceneAttachHead = 316;
constexpr uint32_t kAttachNodeOffset = 4;  // the attached item is the node minus 4
}  // namespace

GUEST_FUNCTION(0x96740, SegmentObject_Destruct) {
  uint32_t self = c.g_ecx;
  // The class's own table is put back before the base destructor runs, so that destructor starts
  // from this class's table.
  st32(self, guest_data::SegmentObject_vtable);
  c.g_ecx = self;
  // A jump and not a call: the base destructor returns straight to this function's caller, so no
  // ret follows.
  c.ijump(guest_addr::GameObject_Destruct);
}

GUEST_FUNCTION(0x96750, SegmentObject_SetField1024) {
  st32(c.g_ecx + SegmentObject::kWord1024, c.arg(0));
  // Pops the one stack argument, 4 bytes.
  c.ret(4);
}

GUEST_FUNCTION(0x96760, SegmentObject_GetTypeDescriptor) {
  c.g_eax = guest_data::SegmentObject_TypeDescriptor;
  c.ret(0);
}

GUEST_FUNCTION(0x96770, SegmentObject_DeletingDestruct) { deleting_dtor(c, site, SegmentObject_Destruct); }

// The model, the placement rotation and the start values; flag 4 in every case. EAX = 2.
GUEST_FUNCTION(0x96790, SegmentObject_ResetFromPlacement) {
  uint32_t self = c.g_ecx;
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  uint32_t node = ld32(self + RegisteredObject::kResourceNode);
  // Without a scene object or a node, the model, the rotation and the object's three words stay as
  // they were; only the flag and the answer are common to both cases.
  if (scene != 0 && node != 0) {
    c.icall_this(site(1), guest_addr::CreateModelForObject, scene, node);
    uint32_t rot = scene + MoverScene::kRotation;
    st32(rot + Vec4::kX, ld32(node + SegmentObject::kNodeRotation + Vec4::kX));
    st32(rot + Vec4::kY, ld32(node + SegmentObject::kNodeRotation + Vec4::kY));
    st32(rot + Vec4::kZ, ld32(node + SegmentObject::kNodeRotation + Vec4::kZ));
    // The fourth word is cleared and not copied, as only three of the node's words are taken for
    // the rotation.
    st32(rot + Vec4::kW, 0);
    // Cleared after the rotation changes, just as the height step clears it after moving y.
    st8(scene + MoverScene::kTransformValid, 0);
    st32(self + SegmentObject::kMode, 0);
    st32(self + SegmentObject::kWord1024, 0);
    // The set-up slot sees mode and word already at 0, while the direction is reset only after it
    // returns, so a direction set in there does not last.
    c.vcall(site(2), self, SegmentObject::kSlotSetUp);
    st32(self + SegmentObject::kHeightDirection, 0);
  }
  c.icall_this(site(3), guest_addr::RegisteredObject_SetFlag4, self);
  c.g_eax = 2;
  c.ret(0);
}

// One height step up or down between the two limits while the node lets the height change.
GUEST_FUNCTION(0x96820, SegmentObject_StepHeight) {
  uint32_t self = c.g_ecx;
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  uint32_t head = ld32(scene + kSceneAttachHead);
  // A head of 4 would make the attached item's address 0, so it counts as nothing attached, like a
  // head of 0.
  if (head == 0 || head - kAttachNodeOffset == 0) {
    c.g_eax = 0xFFFFFFFFu;
    c.ret(0);
    return;
  }
  uint32_t node = ld32(self + RegisteredObject::kResourceNode);
  if (node != 0 && (ld8(node + SegmentObject::kNodeFlags) & 1)) {
    uint32_t y_at = scene + MoverScene::kPosition + Vec4::kY;
    float y = ldf32(y_at);
    uint32_t dir = ld32(self + SegmentObject::kHeightDirection);
    // The limit is tested before the step, so the height can end up to one step beyond it: with
    // limit 2.0 and step 0.5, 1.75 becomes 2.25 and then stays. A direction other than 0 or 1
    // moves nothing.
    if (dir == 0 && y < ldf32(guest_data::Float_2F8EBC)) {
      stf32(y_at, y + ldf32(guest_data::FloatTenth));
      st8(scene + MoverScene::kTransformValid, 0);
    } else if (dir == 1 && y > ldf32(guest_data::RaisedPointHeight)) {
      stf32(y_at, y - ldf32(guest_data::FloatTenth));
      st8(scene + MoverScene::kTransformValid, 0);
    }
  }
  // The answer is 2 whether or not a step was made; only the missing attachment gives -1.
  c.g_eax = 2;
  c.ret(0);
}

// (mode): the mode; mode 1 reverses the height direction while the node lets the height change.
GUEST_FUNCTION(0x96BF0, Object_SetModeAndToggle) {
  uint32_t self = c.g_ecx;
  uint32_t mode = c.arg(0);
  // The mode is stored before any test, so it changes even when the direction may not.
  st32(self + SegmentObject::kMode, mode);
  uint32_t node = ld32(self + RegisteredObject::kResourceNode);
  // Repeated calls with mode 1 keep flipping the direction, 0 to 1 and back to 0; the call is not
  // idempotent.
  if (mode == 1 && node != 0 && (ld8(node + SegmentObject::kNodeFlags) & 1))
    st32(self + SegmentObject::kHeightDirection, ld32(self + SegmentObject::kHeightDirection) ^ 1u);
  c.ret(4);
}

GUEST_FUNCTION(0x97030, SegmentObject_Construct) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::GameObject_Construct, self);
  st32(self, guest_data::SegmentObject_vtable);
  c.g_eax = self;
  c.ret(0);
}

GUEST_FUNCTION(0x97050, SegmentObject_Create) {
  uint32_t eh = guest_eh_link(c, guest_addr::SegmentObject_Create_Unwind);
  c.icall_cdecl(site(1), guest_addr::MemAlloc, SegmentObject::kSize, 0u);
  uint32_t block = c.g_eax;
  if (block != 0) {
    guest_eh_set_state(eh, 0);
    // The base constructor and the table store are repeated here and do not go through
    // SegmentObject_Construct, so a change to one must be made in both.
    c.icall_this(site(2), guest_addr::GameObject_Construct, block);
    st32(block, guest_data::SegmentObject_vtable);
  }
  guest_eh_unlink(c, eh);
  c.g_eax = block;
  c.ret(0);
}

GUEST_FUNCTION(0x970C0, SegmentObject_CreateEntry) { SegmentObject_Create(); }
