// The second attachment of a game object (+596): made on demand from a data record, bound to and
// loosed from the global matrix, given a slot number, and sized and placed on the ground under
// the object.
#include <cmath>

#include "runtime/core/guest.h"
#include "title/engine/scene_base/scene_node.h"
#include "title/engine/scene_base/segment_query.h"
#include "title/game/object_core/game_object.h"
#include "title/game/object_interface/object_interface.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_scene_setters.h"

namespace {

// The bound settings written in place: transform flags 7, the global matrix, the rotation block
// from the global block, the world matrix to be rebuilt.
void attachments_bind_in_place(uint32_t item) {
  // These fields are written directly instead of through SceneObject_SetVector216, which
  // GameObject_EnsureAttachment uses for the same rotation block. That is why the world-valid byte
  // has to be cleared by hand here; without it the node would keep a matrix built from the old
  // rotation.
  st8(item + SceneNode::kTransformFlags, SecondAttachment::kTransformBound);
  st32(item + SceneNode::kExtraMatrix, guest_data::AttachmentBindMatrix);
  GuestVec4{item + SceneNode::kRotation}.copy_from(GuestVec4{guest_data::DefaultOrientation});
  st8(item + SceneNode::kWorldValid, 0);
}

// Only the kNodeActive bit changes and the other node flags survive, so switching off turns 0x0B
// into 0x0A.
void attachments_set_active(uint32_t node, bool on) {
  uint8_t flags = ld8(node + TreeNode::kFlags);
  st8(node + TreeNode::kFlags, on ? (flags | SecondAttachment::kNodeActive)
                                  : (flags & static_cast<uint8_t>(~SecondAttachment::kNodeActive)));
}

}  // namespace

// (options, param, itemId, typeId): EAX = the second attachment, made when there is none.
GUEST_FUNCTION(0x79030, GameObject_EnsureAttachment) {
  uint32_t self = c.g_ecx;
  uint8_t options = static_cast<uint8_t>(c.arg(0));
  uint32_t param = c.arg(1);
  uint32_t item_id = c.arg(2);
  uint32_t type_id = c.arg(3);
  // One exit serves two cases: an existing attachment is returned untouched, with the new options
  // and parameter ignored, and an object without a scene object gets 0 because item is 0 there.
  uint32_t item = ld32(self + GameObject::kSecondAttachment);
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  if (item != 0 || scene == 0) {
    c.g_eax = item;
    c.ret(16);
    return;
  }
  // The type id finds the data record, while the item id is only handed on to the creation call.
  // No field of the object has been written yet, so a missing record leaves it as it was.
  c.icall_cdecl(site(1), guest_addr::SortedKeyTable_Find, type_id);
  uint32_t record = c.g_eax;
  if (record == 0) {
    c.g_eax = 0;
    c.ret(16);
    return;
  }
  c.icall_cdecl(site(2), guest_addr::CreateItemForTypedRecord, record, item_id);
  item = c.g_eax;
  // The result is stored before it is tested. On failure this writes 0 over a field that already
  // held 0, and the options byte is not reached.
  st32(self + GameObject::kSecondAttachment, item);
  if (item == 0) {
    c.g_eax = 0;
    c.ret(16);
    return;
  }
  c.icall_this(site(3), guest_addr::SceneObject_Attach, scene, item);
  // The new options are merged with bits left from an earlier attachment, and the tests below use
  // the merged value. If GameObject_HighlightAttachment left kBound set, a later call with options
  // 0 still makes a bound item.
  uint8_t bits = ld8(self + GameObject::kSecondAttachmentOptions) | options;
  st8(self + GameObject::kSecondAttachmentOptions, bits);
  if ((bits & SecondAttachment::kParam) != 0) st32(self + GameObject::kSecondAttachmentParam, param);
  if ((bits & (SecondAttachment::kBound | SecondAttachment::kBoundOnce)) != 0) {
    st32(item + SceneNode::kExtraMatrix, guest_data::AttachmentBindMatrix);
    {
      // The setter is given a copy of the default orientation on the guest stack, so the shared
      // global block is never handed out by address.
      GuestLocal block(c, Vec4::kSize);
      GuestVec4{block.addr()}.copy_from(GuestVec4{guest_data::DefaultOrientation});
      c.icall_this(site(4), guest_addr::SceneObject_SetVector216, item, block.addr());
    }
    st8(item + SceneNode::kTransformFlags, SecondAttachment::kTransformBound);
  } else {
    // A plain item only gets its transform flags here; its extra matrix word is not written.
    st8(item + SceneNode::kTransformFlags, SecondAttachment::kTransformPlain);
  }
  c.g_eax = item;
  c.ret(16);
}

// Sets kBound as well as rebinding the node, so GameObject_PlaceGroundAttachment takes its ground
// path on each later call until the bit is cleared. Without an attachment the request is not
// remembered.
GUEST_FUNCTION(0x79140, GameObject_HighlightAttachment) {
  uint32_t self = c.g_ecx;
  uint32_t item = ld32(self + GameObject::kSecondAttachment);
  if (item != 0) {
    st8(self + GameObject::kSecondAttachmentOptions,
        ld8(self + GameObject::kSecondAttachmentOptions) | SecondAttachment::kBound);
    attachments_bind_in_place(item);
  }
  c.ret(0);
}

// Undoes the binding but not the rotation: the node keeps the orientation copied in by the bind,
// and its world-valid byte is left alone. The remaining option bits, such as kSized and kParam,
// stay as they were.
GUEST_FUNCTION(0x791C0, GameObject_UnhighlightAttachment) {
  uint32_t self = c.g_ecx;
  uint32_t item = ld32(self + GameObject::kSecondAttachment);
  if (item != 0) {
    st8(self + GameObject::kSecondAttachmentOptions,
        ld8(self + GameObject::kSecondAttachmentOptions) &
            static_cast<uint8_t>(~SecondAttachment::kBound));
    st8(item + SceneNode::kTransformFlags, SecondAttachment::kTransformUnbound);
    st32(item + SceneNode::kExtraMatrix, 0);
  }
  c.ret(0);
}

// (flag): AL = 1 with byte +605 = the slot of the flag's single high-byte bit, else 0.
GUEST_FUNCTION(0x79120, GameObject_SetSlotFromFlag) {
  uint32_t self = c.g_ecx;
  // The helper answers 0xFF when the flag gives no slot, and byte +605 then keeps its former
  // value. GameObject_PlaceGroundAttachment later passes that byte to the ground probe.
  c.icall_std(site(1), guest_addr::SlotFromHighByteFlag, c.arg(0));
  uint8_t slot = c.al();
  if (slot == 0xFF) {
    c.set_al(0);
  } else {
    st8(self + GameObject::kByte605, slot);
    c.set_al(1);
  }
  c.ret(4);
}

// Sizes the second attachment flat (x, 1, z) from the object's shape or its own bounds and, when
// asked, puts it on the ground under the object, shrunk by the height above it and switched off
// when the object is too high.
GUEST_FUNCTION(0x7AEE0, GameObject_PlaceGroundAttachment) {
  uint32_t self = c.g_ecx;
  uint32_t a = ld32(self + GameObject::kSecondAttachment);
  if (a == 0) {
    c.ret(0);
    return;
  }
  // This snapshot drives the choices below. The writes to the options byte further down read the
  // field again, so bits changed by the calls in between are kept.
  uint8_t bits = ld8(self + GameObject::kSecondAttachmentOptions);
  uint32_t s = ld32(self + RegisteredObject::kSceneObject);
  double unit = static_cast<double>(ldf32(guest_data::FloatOne));
  // Either bound bit asks for ground placement. kBound lasts across calls, while kBoundOnce is
  // cleared at the end of this function.
  bool ground = (bits & (SecondAttachment::kBound | SecondAttachment::kBoundOnce)) != 0;
  // An attachment that has been sized and is not on the ground is left alone while the object's
  // scale is (1, 1, 1, 0) within the tolerance. W is compared with 0, not 1. A scale outside that
  // range makes each call work the size out again.
  if (!ground && (bits & SecondAttachment::kSized) != 0) {
    double tol = static_cast<double>(ldf32(guest_data::FloatThousandth));
    auto near = [&](double v, double want) { return std::fabs(c.fprec_sub(v, want)) < tol; };
    if (near(ldf32(s + SceneObjectApi::kScale + Vec4::kX), unit) &&
        near(ldf32(s + SceneObjectApi::kScale + Vec4::kY), unit) &&
        near(ldf32(s + SceneObjectApi::kScale + Vec4::kZ), unit) &&
        std::fabs(static_cast<double>(ldf32(s + SceneObjectApi::kScale + Vec4::kW))) < tol) {
      c.ret(0);
      return;
    }
  }
  GuestLocal record(c, AttachPointRecord::kSize);
  GuestLocal bounds(c, SecondAttachment::kBoundsSize);
  GuestLocal converted(c, SecondAttachment::kSegmentSize);
  GuestLocal point(c, Vec4::kSize);
  GuestLocal scale(c, Vec4::kSize);
  GuestLocal query(c, SecondAttachment::kQuerySize);
  // Every exit after this point goes through here, so the guest stack blocks are given back in
  // reverse order of their making before the return.
  auto leave = [&]() {
    query.release();
    scale.release();
    point.release();
    converted.release();
    bounds.release();
    record.release();
    c.ret(0);
  };
  float x, z;
  // X and Z are picked separately as the larger magnitude of the two corners. Corners with X of -4
  // and 2 and Z of 1 and -6 give x = 4 and z = 6.
  if ((bits & SecondAttachment::kOwnBounds) != 0) {
    c.icall_this(site(1), guest_addr::SceneNode_AnyInTreeSlot25, a, bounds.addr(), 0u);
    auto larger_abs = [](float p, float q) {
      return std::fabs(p) < std::fabs(q) ? std::fabs(q) : std::fabs(p);
    };
    x = larger_abs(ldf32(bounds + SecondAttachment::kCorner1 + Vec4::kX),
                   ldf32(bounds + SecondAttachment::kCorner2 + Vec4::kX));
    z = larger_abs(ldf32(bounds + SecondAttachment::kCorner1 + Vec4::kZ),
                   ldf32(bounds + SecondAttachment::kCorner2 + Vec4::kZ));
  } else {
    c.vcall(site(2), self, GameObjectShape::kSlotShape, record.addr());
    uint8_t kind = ld8(record + AttachPointRecord::kKind);
    if (c.g_eax == 0 || (kind != AttachPointRecord::kKindPointFrame &&
                         kind != AttachPointRecord::kKindSegment)) {
      // Without a usable shape the attachment is hidden and the options byte stays unchanged.
      // kSized is not set, so a later call tries again.
      attachments_set_active(a, false);
      leave();
      return;
    }
    double factor = static_cast<double>(ldf32(guest_data::Float_30B7E0));
    if (kind == AttachPointRecord::kKindPointFrame) {
      c.icall_this(site(3), guest_addr::Volume_GetSphere, record.addr(), converted.addr());
      x = static_cast<float>(c.fprec(
          static_cast<double>(ldf32(converted + SecondAttachment::kFrameExtent)) * factor));
    } else {
      // The segment is converted in both cases, but with kShapeFlagSized the width comes from the
      // record as it stands, without the factor. Otherwise an extent of 0.75 and a factor of 2
      // give 1.5.
      c.icall_this(site(4), guest_addr::Volume_GetSegment, record.addr(), converted.addr());
      if ((ld8(record + AttachPointRecord::kFlags) & SecondAttachment::kShapeFlagSized) != 0) {
        x = ldf32(record + AttachPointRecord::kExtentY);
      } else {
        x = static_cast<float>(c.fprec(
            static_cast<double>(ldf32(converted + SecondAttachment::kSegmentExtent)) * factor));
      }
    }
    // A shape yields one width, so the footprint is equally wide on both axes; only the
    // attachment's own bounds can make them differ.
    z = x;
  }
  if (!ground) {
    st8(self + GameObject::kSecondAttachmentOptions,
        ld8(self + GameObject::kSecondAttachmentOptions) | SecondAttachment::kSized);
    GuestVec4{scale.addr()}.store({x, 1.0f, z, 1.0f});
    c.icall_this(site(5), guest_addr::SceneObject_SetScale, a, scale.addr());
    leave();
    return;
  }
  // X and Z of this copy stay those of the object. Only Y is replaced, first by the top of the
  // probe range and then by the ground height.
  GuestVec4{point.addr()}.copy_from(GuestVec4{s + SceneObjectApi::kPosition});
  float y0 = ldf32(point + Vec4::kY);
  float g;
  // The stored parameter is read as a float and taken as the ground height, which saves the whole
  // query.
  if ((bits & SecondAttachment::kParam) != 0) {
    g = ldf32(self + GameObject::kSecondAttachmentParam);
  } else {
    c.icall_this(site(6), guest_addr::VectorRecords4_Construct, query.addr());
    // The probe covers a little above the object's height down to a fixed distance below it. With
    // y0 = 5 and offsets of 0.5 and 10 it runs from 5.5 to -5.
    float above = static_cast<float>(
        c.fprec(static_cast<double>(y0) + static_cast<double>(ldf32(guest_data::FloatHalf))));
    float below = static_cast<float>(
        c.fprec(static_cast<double>(y0) - static_cast<double>(ldf32(guest_data::Float_2FD964))));
    stf32(point + Vec4::kY, above);
    c.icall_this(site(7), guest_addr::PointProbe_Init, query.addr(), point.addr(), below, above,
                 0u, 0u);
    // Sign extension turns a slot byte of 0xFE into 0xFFFFFFFE. Both words are written after
    // PointProbe_Init, so nothing it leaves there reaches the query.
    st32(query + PointProbe::kWord2,
         static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(
             ld8(self + GameObject::kByte605)))));
    st32(query + PointProbe::kWord3, 0);
    c.icall_this(site(8), guest_addr::AssetManager_PackageCallAtPoint, guest_data::AssetManager,
                 query.addr());
    g = ldf32(query + PointProbe::kSlots + PointProbe::kSlotValue);
  }
  stf32(point + Vec4::kY, g);
  // The level falls from 1 on the ground by the factor for each unit of height. With a factor of
  // 0.25, a height of 2 gives 0.5 and a height of 4 gives 0. Each step is rounded by fprec and
  // kept as a double; storing one as a float early could change the last bit of the scale.
  double drop = c.fprec(static_cast<double>(y0) - static_cast<double>(g));
  drop = c.fprec(drop * static_cast<double>(ldf32(guest_data::Float_2F0AA4)));
  double level = c.fprec(unit - drop);
  // The test is strict, so a level of exactly 0 still places the attachment, with zero width.
  // Below 0 the old scale and position stay and only the active bit goes.
  if (level < static_cast<double>(ldf32(guest_data::FloatZero))) {
    attachments_set_active(a, false);
  } else {
    GuestVec4{scale.addr()}.store(
        {static_cast<float>(c.fprec(static_cast<double>(x) * level)), 1.0f,
         static_cast<float>(c.fprec(static_cast<double>(z) * level)), 1.0f});
    c.icall_this(site(9), guest_addr::SceneObject_SetScale, a, scale.addr());
    c.icall_this(site(10), guest_addr::SceneObject_SetPosition, a, point.addr());
    attachments_set_active(a, true);
    st8(a + SceneNode::kWorldValid, 0);
  }
  // This runs for the too-high case as well, so a kBoundOnce request is used up even when nothing
  // was placed. Options 0x04 become 0x08, and 0x01 becomes 0x09.
  st8(self + GameObject::kSecondAttachmentOptions,
      (ld8(self + GameObject::kSecondAttachmentOptions) | SecondAttachment::kSized) &
          static_cast<uint8_t>(~SecondAttachment::kBoundOnce));
  leave();
}
