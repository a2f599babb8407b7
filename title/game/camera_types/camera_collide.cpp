// The desired eye pushed out of the collision shapes of the scene-group-0 objects near the
// desired look-at: the eye as a small sphere, each contact's separating vector taken off.
#include "runtime/core/guest.h"
#include "title/game/camera_modes/camera_vectors.h"
#include "title/game/camera_types/camera_types.h"
#include "title/game/gameplay_helpers/shape_pairs.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_camera_types.h"
#include "title/symbols/game_character_c.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"

// (out): the corrected desired eye; EAX = out. The camera's fields are not written.
GUEST_FUNCTION(0x144320, Camera_CollideDesiredEye) {
  uint32_t self = c.g_ecx;
  uint32_t out = c.arg(0);
  // A working copy: the loop changes only x, y and z, so the fourth component reaches out as it
  // was loaded, and an empty list returns the desired eye unchanged.
  camera_vec::Vec p = camera_vec::load(self + Camera::kEyeGoal);
  camera_vec::Vec look = camera_vec::load(self + Camera::kCentre);
  {
    GuestLocal frame(c, 2 * CollisionVolume::kSize + CameraCollide::kContactSize, 4);
    uint32_t eye_rec = frame.addr();
    uint32_t obj_rec = eye_rec + CollisionVolume::kSize;
    uint32_t contact = obj_rec + CollisionVolume::kSize;
    // Filled once, before the loop. Each object is tested against the entry eye, not the partly
    // corrected p, so the pushes of several contacts simply add up.
    camera_vec::store(eye_rec + CollisionVolume::kCentre, p);
    st32(eye_rec + CollisionVolume::kExtent0, CameraCollide::kEyeSizeBits);
    st16(eye_rec + CollisionVolume::kMask, 0);
    st8(eye_rec + CollisionVolume::kKind, CameraCollide::kEyeKind);
    double r2 = ldf32(guest_data::NodeMinDistanceSq);
    double ks = ldf32(guest_data::Float_2FE094);
    double c0 = ldf32(guest_data::FloatZero), yl = ldf32(guest_data::Float_2F7760);
    double yo = ldf32(guest_data::FloatHundredth);
    uint32_t lists = ld32(guest_data::AssetManager + CameraCollide::kAssetGroupLists);
    for (uint32_t node = ld32(lists); node != 0; node = ld32(node + CameraCollide::kNodeNext)) {
      uint32_t o = ld32(node + CameraCollide::kNodeObject);
      if (o == 0) continue;
      uint32_t scene = ld32(ld32(o + CameraCollide::kLinkedObject) + CameraCollide::kLinkedScene);
      camera_vec::Vec q = camera_vec::load(scene + CameraTarget::kPosition);
      camera_vec::Kept d = camera_vec::diff(c, q, look);  // not stored: kept for both tests
      // Written as a negated less-than so that a distance equal to the limit, or a NaN, skips the
      // object.
      if (!(camera_vec::length_sq(c, d) < r2)) continue;
      c.icall_cdecl(site(1), guest_addr::InvokeLinked324Slot75, obj_rec, o);
      if (c.al() == 0) continue;
      // Held in a local because it is needed again after the shape test, which is also handed
      // obj_rec.
      uint8_t flags = ld8(obj_rec + CollisionVolume::kMask);
      if ((flags & CameraCollide::kTakesPart) == 0) continue;
      // Reach grows with the object's size: with a parameter of 2, a scale of 1 and a size of 0.5
      // it is 2.5. An object 3 away horizontally is then skipped, as 6.25 is not above 9.
      double r = c.fprec(ldf32(self + Camera::kParam576) + c.fprec(ks * ldf32(obj_rec + CollisionVolume::kExtent0)));
      // The y difference is left out, so height counts only in the distance test above.
      double flat = c.fprec_add(c.fprec_mul(d[0], d[0]), c.fprec_mul(d[2], d[2]));
      if (!(c.fprec(r * r) > flat)) continue;
      c.icall_cdecl(site(2), guest_addr::ShapePair_Test, eye_rec, obj_rec, o, contact);
      if (c.al() == 0) continue;
      uint32_t v = contact + ShapeHitRecord::kContact;
      stf32(contact + ShapeHitRecord::kContactValue, 0.0f);
      if ((flags & CameraCollide::kUnboundedY) == 0) {
        // Bounds y to [yl, c0], then takes yo off. With bounds -0.5 and 0 and yo 0.125, a y of 1
        // becomes 0 and then -0.125, and the subtraction below raises the eye by 0.125.
        double vy = ldf32(v + Vec4::kY);
        if (vy > c0) {
          vy = c0;
        } else if (vy < yl) {
          vy = yl;
        }
        stf32(v + Vec4::kY, static_cast<float>(c.fprec(vy - yo)));
      }
      // Each component is rounded back to float after every contact, so the order of the list can
      // affect the last bits.
      for (uint32_t i = 0; i < 3; ++i) p[i] = static_cast<float>(c.fprec(static_cast<double>(p[i]) - ldf32(v + 4 * i)));
    }
  }
  camera_vec::store(out, p);
  c.g_eax = out;
  c.ret(4);
}
