// Sphere hits on game objects: a sphere tested against an object's volume or its attachments'
// volumes, and the hit delivered through the object's slot 49.
#include "title/game/progress_flags/sphere_hits.h"

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/game/progress_flags/character_volumes.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_angle_maths.h"

namespace {

// The sphere's words (x, y, z, w, radius) from stack arguments first..first+4, read on entry.
struct SphereArgs {
  // Kept as raw words, so the float bits reach the volume with no conversion on the way.
  uint32_t w[5];
};

// Callers use this before they create a GuestLocal or make a guest call, while the argument
// positions are still those of the entry.
SphereArgs sphere_args(GuestContext& c, int first) {
  SphereArgs a;
  for (int i = 0; i < 5; ++i) a.w[i] = c.arg(first + i);
  return a;
}

// The sphere volume from (x, y, z, w) and the radius.
void sphere_build(uint32_t volume, const SphereArgs& a) {
  // Only centre, radius and kind are set. The sphere's mask is left alone, since the reported mask
  // comes from the volume that was hit.
  for (uint32_t i = 0; i < 4; ++i) st32(volume + InteractionVolume::kCentre + 4 * i, a.w[i]);
  st32(volume + InteractionVolume::kRadius, a.w[4]);
  st8(volume + InteractionVolume::kKind, SphereHit::kSphereKind);
}

// The record as slot 49 receives it.
void sphere_fill(uint32_t record, uint32_t volume, uint32_t sphere, uint32_t flags, uint32_t item) {
  // The volume's mask is 16 bits wide and is widened with zeros to fill the record's word.
  st32(record + SphereHitRecord::kMask, ld16(volume + InteractionVolume::kMask));
  // ShapePair_Test is given this same record and may leave contact values in it, so they are wiped
  // before slot 49 sees them.
  guest_fill32(record + SphereHitRecord::kContact, 0, 4);
  guest_fill32(record + SphereHitRecord::kPosition, 0, 4);
  guest_copy(record + SphereHitRecord::kCentre, sphere + InteractionVolume::kCentre, Vec4::kSize);
  st8(record + SphereHitRecord::kTestFlags, SphereHitRecord::kNoContactVector);
  // The hit bit is added to the caller's flags: 0x40 becomes 0x80040.
  st32(record + SphereHitRecord::kFlags, flags | SphereHitRecord::kHitFlag);
  st32(record + SphereHitRecord::kItem, item);
}

}  // namespace

// Every active attachment of the object tested; each hit volume reported. The object's own volume
// is only a gate.
GUEST_FUNCTION(0x0CAB20, GameObject_HitAttachmentVolumesWithSphere) {
  // Argument 0 is the object, 1 to 5 are the sphere and 6 holds the flags, the same order as in
  // GameObject_HitWithSphere, which forwards its arguments here.
  uint32_t object = c.arg(0);
  uint32_t flags = c.arg(6);
  SphereArgs args = sphere_args(c, 1);
  uint32_t scene = ld32(object + InteractionIds::kCharacterScene);
  bool result = false;
  {
    // The guest locals live in this inner block so that they are released before the function
    // returns to its guest caller.
    GuestLocal sphere(c, InteractionVolume::kSize, 4);
    GuestLocal v(c, InteractionVolume::kSize, 4);
    GuestLocal record(c, SphereHitRecord::kSize, 4);
    GuestLocal matrix(c, Matrix4::kSize, 4);
    GuestLocal cont(c, 4, 4);
    sphere_build(sphere.addr(), args);
    // Must be set before the shape test, which receives the record as an argument.
    st8(record + SphereHitRecord::kTestFlags, SphereHitRecord::kNoContactVector);
    // Asks for the object's own volume. Its contents are not used here: v is filled again for each
    // attachment.
    c.icall_cdecl(site(1), guest_addr::InvokeLinked324Slot75, v.addr(), scene);
    bool go = c.al() != 0;
    if (go) {
      c.vcall(site(2), object, SphereHit::kAcceptSlot, flags);
      go = c.al() != 0;
    }
    if (go) {
      for (uint32_t node = ld32(scene + SphereHit::kSceneAttachments); node != 0;) {
        // The list node sits 4 bytes inside the item, so a node at 0x540004 belongs to the item at
        // 0x540000.
        uint32_t item = node - SphereHit::kItemNode;
        // Read before the item and the object are called, so the walk no longer needs this node if
        // one of those calls changes the list.
        uint32_t next = ld32(node + SphereHit::kNodeNext);
        if ((ld8(item + SphereHit::kItemFlags) & 1u) != 0) {
          // Reset for each item, so slot 12 starts from the beginning every time; it is asked
          // once, which gives at most one volume per item.
          st32(cont.addr(), 0);
          c.vcall(site(3), item, SphereHit::kItemVolumeSlot, InteractionIds::kObjectVolumes, v.addr(), 0u, cont.addr());
          if (c.g_eax != 0) {
            // The item's volume is moved by the scene's matrix in place, before it is compared
            // with the sphere.
            c.icall_this(site(4), guest_addr::SceneNode_BuildLocalMatrix, scene, matrix.addr());
            c.icall_this(site(5), guest_addr::TransformRecord_ApplyMatrix, v.addr(), matrix.addr());
            c.icall_cdecl(site(6), guest_addr::ShapePair_Test, sphere.addr(), v.addr(), scene, record.addr());
            if (c.al() != 0) {
              // Has to follow the test, because it overwrites what the test left in the record.
              sphere_fill(record.addr(), v.addr(), sphere.addr(), flags, item);
              c.vcall(site(7), object, SphereHit::kHitSlot, record.addr());
              // No break here: later attachments are still tested, and one sphere can deliver
              // several hits.
              result = true;
            }
          }
        }
        node = next;
      }
    }
  }
  c.set_al(result ? 1 : 0);
  c.ret(0);
}

// Picks one of three routes and returns 1 in AL for a hit. If GameObject_TryStateStep answers 0,
// the object's own volume is tested, unless its mask hands the work to
// GameObject_HitAttachmentVolumesWithSphere. Otherwise the attachment volumes are queried one by
// one until the first hit.
GUEST_FUNCTION(0x0CB9B0, GameObject_HitWithSphere) {
  uint32_t object = c.arg(0);
  uint32_t flags = c.arg(6);
  SphereArgs args = sphere_args(c, 1);
  uint32_t scene = ld32(object + InteractionIds::kCharacterScene);
  bool result = false;
  // Only noted inside the block and acted on after it, so the locals are released before the other
  // function makes its own.
  bool via_attachments_only = false;
  {
    GuestLocal sphere(c, InteractionVolume::kSize, 4);
    GuestLocal v(c, InteractionVolume::kSize, 4);
    GuestLocal record(c, SphereHitRecord::kSize, 4);
    sphere_build(sphere.addr(), args);
    st8(record + SphereHitRecord::kTestFlags, SphereHitRecord::kNoContactVector);
    c.icall_this(site(1), guest_addr::GameObject_TryStateStep, object);
    if (c.al() == 0) {
      c.icall_cdecl(site(2), guest_addr::InvokeLinked324Slot75, v.addr(), scene);
      if (c.al() != 0) {
        // A mask of 0x11 lacks bit 0x4 and keeps the own volume; 0x4 switches to the attachments.
        // The accept slot is not asked on that route, because the other function asks it itself.
        if ((ld8(v + InteractionVolume::kMask) & SphereHit::kUseAttachments) != 0) {
          via_attachments_only = true;
        } else {
          c.vcall(site(3), object, SphereHit::kAcceptSlot, flags);
          if (c.al() != 0) {
            c.icall_cdecl(site(4), guest_addr::ShapePair_Test, sphere.addr(), v.addr(), scene, record.addr());
            if (c.al() != 0) {
              sphere_fill(record.addr(), v.addr(), sphere.addr(), flags, 0);
              c.vcall(site(5), object, SphereHit::kHitSlot, record.addr());
              result = true;
            }
          }
        }
      }
    } else {
      // The last argument is the continuation, 0 for the first volume. A non-zero answer means v
      // was filled and is passed back to get the next one.
      c.icall_this(site(6), guest_addr::SceneObject_QueryAttachments, scene, InteractionIds::kObjectVolumes, v.addr(), 0u, 0u);
      while (c.g_eax != 0) {
        // Saved at once, since the calls below overwrite EAX.
        uint32_t cont = c.g_eax;
        // Asked again for each volume; a refusal skips that volume but does not end the loop.
        c.vcall(site(7), object, SphereHit::kAcceptSlot, flags);
        if (c.al() != 0) {
          c.icall_cdecl(site(8), guest_addr::ShapePair_Test, sphere.addr(), v.addr(), scene, record.addr());
          if (c.al() != 0) {
            sphere_fill(record.addr(), v.addr(), sphere.addr(), flags, 0);
            c.vcall(site(9), object, SphereHit::kHitSlot, record.addr());
            result = true;
            break;
          }
        }
        c.icall_this(site(10), guest_addr::SceneObject_QueryAttachments, scene, InteractionIds::kObjectVolumes, v.addr(), 0u,
                     cont);
      }
    }
  }
  if (via_attachments_only) {
    // AL is left as this call set it and becomes the result.
    c.call_cdecl(site(11), GameObject_HitAttachmentVolumesWithSphere, object, args.w[0], args.w[1], args.w[2], args.w[3],
                 args.w[4], flags);
    c.ret(0);
    return;
  }
  c.set_al(result ? 1 : 0);
  c.ret(0);
}

// The first object of the flagged list that accepts the flags, lies near the centre and is hit.
GUEST_FUNCTION(0x0CBCA0, FlaggedObjects_HitWithSphere) {
  uint32_t centre = c.arg(1);
  uint32_t radius = c.arg(2);
  c.icall_cdecl(site(1), guest_addr::GetActiveCharacterKindMask);
  // For example 0x5 from the caller, 0x2000 from the kind mask and 0x10000 give 0x12005.
  uint32_t flags = c.arg(0) | c.g_eax | SphereHit::kBaseFlags;
  // Compared with a squared distance, so the bound is a square too: 9 means nearer than 3.
  double near = static_cast<double>(ldf32(guest_data::Float_2F0DB0));
  for (uint32_t node = ld32(guest_data::FlaggedObjectList + SphereHit::kListFirst); node != 0;
       node = ld32(node + SphereHit::kNodeNext)) {
    uint32_t object = ld32(node + SphereHit::kNodeObject);
    if (object == 0) continue;
    c.vcall(site(2), object, SphereHit::kAcceptSlot, flags);
    if (c.al() == 0) continue;
    uint32_t pos = ld32(object + InteractionIds::kCharacterScene) + InteractionIds::kScenePosition;
    double d[3];
    for (uint32_t i = 0; i < 3; ++i) {
      // Each step is rounded to the guest's current FPU precision, so the order of the additions
      // below, y and z first and then x, can decide a borderline case.
      d[i] = c.fprec(static_cast<double>(ldf32(pos + 4 * i)) - static_cast<double>(ldf32(centre + 4 * i)));
    }
    double q = c.fprec(c.fprec(c.fprec(d[1] * d[1]) + c.fprec(d[2] * d[2])) + c.fprec(d[0] * d[0]));
    // Written as a negated "less than" so that a NaN distance is passed over, as is one exactly on
    // the bound.
    if (!(q < near)) continue;
    c.call_cdecl(site(3), GameObject_HitWithSphere, object, ld32(centre + Vec4::kX), ld32(centre + Vec4::kY),
                 ld32(centre + Vec4::kZ), ld32(centre + Vec4::kW), radius, flags);
    if (c.al() != 0) {
      c.set_al(1);
      c.ret(0);
      return;
    }
  }
  c.set_al(0);
  c.ret(0);
}

// The own-volume test alone: the accept slot is not asked and slot 49 is not called, so the answer
// in AL is the only result.
GUEST_FUNCTION(0x0CAA90, SceneObject_VolumeTouchesSphere) {
  uint32_t scene = c.arg(0);
  SphereArgs args = sphere_args(c, 1);
  bool touches = false;
  {
    GuestLocal sphere(c, InteractionVolume::kSize, 4);
    GuestLocal v(c, InteractionVolume::kSize, 4);
    GuestLocal record(c, SphereHitRecord::kSize, 4);
    sphere_build(sphere.addr(), args);
    c.icall_cdecl(site(1), guest_addr::InvokeLinked324Slot75, v.addr(), scene);
    if (c.al() != 0) {
      st8(record + SphereHitRecord::kTestFlags, SphereHitRecord::kNoContactVector);
      c.icall_cdecl(site(2), guest_addr::ShapePair_Test, sphere.addr(), v.addr(), scene, record.addr());
      touches = c.al() != 0;
    }
  }
  c.set_al(touches ? 1 : 0);
  c.ret(0);
}
