// Character A's radar overlay: a background panel and up to ten blips for the flagged game
// objects nearest to the camera, each placed by its bearing from the camera's view direction and
// its distance, fading with distance and fading out once its object has gone.
#include <cmath>

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/engine/lists/lists.h"
#include "title/game/character_a_states_2/radar_overlay.h"
#include "title/game/character_base/character_object.h"
#include "title/game/global_setup/camera_holder.h"
#include "title/game/object_core/registered_object.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_float_classes_b.h"
#include "title/symbols/engine_global_initialisers.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_a_states_2.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/game_screen_objects_2.h"
#include "title/symbols/platform.h"

namespace {

namespace RS = RadarScreenObject;
namespace CR = CharacterARadar;

constexpr uint32_t kRadarPackage = 0x010000BD;
constexpr uint32_t kRadarPanelElement = 0x06000001;
constexpr uint32_t kRadarBlipElement = 0x06000019;
constexpr uint32_t kRadarEmptyDistance = 0x7F7FFFFF;  // the largest float
constexpr uint32_t kRadarTrackMask = 0x801;
constexpr uint32_t kRadarSlotTakesPart = 45;
constexpr uint32_t kRadarPlaced = 3;
constexpr float kRadarPanelX = 1030.0f;
constexpr float kRadarPanelY = 710.0f;
constexpr float kRadarPanelOpacity = 0.35f;
// The modes are compared as signed values, so the release request arrives as 0xFFFFFFFF in the
// guest argument.
constexpr int32_t kRadarModeRelease = -1;
constexpr int32_t kRadarModeCreate = 0;
constexpr int32_t kRadarModeFrame = 1;

// Three parallel guest tables share the index k, as do the character's blip objects. An id of 0
// marks a free entry, and the entries in use are kept nearest first.
uint32_t radar_id(uint32_t k) { return guest_data::RadarBlipIds + 4 * k; }
uint32_t radar_dist(uint32_t k) { return guest_data::RadarBlipDistSq + 4 * k; }
uint32_t radar_pos(uint32_t k) { return guest_data::RadarBlipPositions + Vec4::kSize * k; }
uint32_t blip_object(uint32_t self, uint32_t k) { return ld32(self + CR::kBlipSlots + 4 * k); }

// Yields 0 when there is no camera owner.
uint32_t current_camera() {
  uint32_t owner = ld32(guest_data::CameraOwnerPtr);
  return owner != 0 ? ld32(owner + CameraOwner::kCurrent) : 0;
}

// The result is 0 once no object with this id is registered, which is how the radar notices that a
// blip's object has gone.
uint32_t find_object(GuestContext& c, uint32_t ret, uint32_t id) {
  c.icall_this(ret, guest_addr::AssetManager_FindObjectById, guest_data::AssetManager, id, 0u);
  return c.g_eax;
}

// The effective opacity of slot `from`'s object, carried to slot `to`'s object.
void carry_opacity(GuestContext& c, uint32_t ret, uint32_t from_obj, uint32_t to_obj) {
  // The factor comes back on the x87 stack, so it must be popped even though it is only passed on.
  c.icall_this(ret, guest_addr::TintRamp_GetFactor, from_obj + RS::kColour, RS::kOpacityComponent);
  stf32(to_obj + RS::kOpacity, static_cast<float>(c.fpop()));
}

// Moves the table data only. The opacity lives in the screen object of the slot, so a caller that
// moves an entry pairs this with carry_opacity.
void copy_entry(uint32_t to, uint32_t from) {
  guest_copy(radar_pos(to), radar_pos(from), Vec4::kSize);
  st32(radar_id(to), ld32(radar_id(from)));
  st32(radar_dist(to), ld32(radar_dist(from)));
}

// With the largest float as its distance, a free entry also compares as farther than any real
// blip.
void empty_entry(uint32_t k) {
  st32(radar_id(k), 0);
  st32(radar_dist(k), kRadarEmptyDistance);
}

// The refresh call runs before the fields are written, so the position and the cleared hidden flag
// are what remains afterwards.
void place(GuestContext& c, uint32_t ret, uint32_t obj, float x, float y) {
  c.vcall(ret, obj, RS::kSlotRefresh);
  stf32(obj + RS::kX, x);
  stf32(obj + RS::kY, y);
  stf32(obj + RS::kWord216, 0.0f);
  stf32(obj + RS::kWord220, 0.0f);
  st32(obj + RS::kPlacement, kRadarPlaced);
  st32(obj + RS::kFlags, ld32(obj + RS::kFlags) & ~RS::kFlagHidden);
}

void full_colour(uint32_t obj) {
  for (uint32_t i = 0; i < 3; ++i) stf32(obj + RS::kComponents + 4 * i, 1.0f);
}

// The work of one call on the character's overlay. The screen objects belong to the character,
// while the id, distance and position tables are global.
struct Radar {
  GuestContext& c;
  const GuestSite& site;
  uint32_t self;

  void release() {
    // The aim marker is released here along with the background and the blips, although create()
    // doesn't make it.
    uint32_t slots[2 + CR::kBlipCount] = {self + CR::kAimMarker, self + CR::kBackground};
    for (uint32_t k = 0; k < CR::kBlipCount; ++k) slots[2 + k] = self + CR::kBlipSlots + 4 * k;
    for (uint32_t slot : slots) {
      uint32_t obj = ld32(slot);
      if (obj == 0) continue;
      // Closing is skipped only for an object that is already in the closed state and has a
      // non-zero kWord92; one of the two is not enough.
      if (!(lds32(obj + RS::kNodeState) == static_cast<int32_t>(RS::kClosedState) && ld32(obj + RS::kWord92) != 0)) {
        c.vcall(site(1), obj, RS::kSlotClose);
      }
      // The slot is read again because closing may have changed it; a release through the old
      // pointer could then reach an object that no longer exists.
      uint32_t again = ld32(slot);
      if (again != 0) c.vcall(site(2), again, RS::kSlotRelease, 1u);
      // A zeroed slot is what lets a later create() build a new object there.
      st32(slot, 0);
    }
  }

  // Can run in every frame, since a slot that is already filled is left as it is.
  void create() {
    c.call_cdecl(site(3), CharacterA_EnsureOverlayScreenObject, self + CR::kBackground, kRadarPackage,
                 kRadarPanelElement);
    for (uint32_t k = 0; k < CR::kBlipCount; ++k) {
      c.call_cdecl(site(4), CharacterA_EnsureOverlayScreenObject, self + CR::kBlipSlots + 4 * k, kRadarPackage,
                   kRadarBlipElement);
    }
  }

  // Keeps only the entries in range whose object has gone, so that they can finish fading, and
  // packs them at the front in their old order. Entries of living objects are dropped, because
  // scan() enters them afresh with their current distance; left in, they would appear twice.
  void compact() {
    uint32_t j = 0;
    double range2 = ldf32(guest_data::Float_318A4C);
    for (uint32_t i = 0; i < CR::kBlipCount; ++i) {
      uint32_t id = ld32(radar_id(i));
      // The tests run from cheap to costly: the guest lookup is made only for an entry in use and
      // in range.
      bool keep = id != 0 && ldf32(radar_dist(i)) < range2 && find_object(c, site(5), id) == 0;
      if (keep) {
        // j never exceeds i, so no unread entry is overwritten. With a living object in entry 0
        // and a gone one in entry 1, entry 0 is emptied, then entry 1 moves to 0 and is emptied in
        // turn.
        copy_entry(j, i);
        carry_opacity(c, site(6), blip_object(self, i), blip_object(self, j));
        if (i > j) empty_entry(i);
        ++j;
      } else {
        uint32_t obj = blip_object(self, i);
        st32(obj + RS::kFlags, ld32(obj + RS::kFlags) | RS::kFlagHidden);
        empty_entry(i);
      }
    }
  }

  // Puts an object into the first entry that is free or farther away, which keeps the table
  // sorted. With squared distances 4, 9 and 25, a new 16 takes entry 2 and the 25 moves to entry
  // 3. When all entries are in use and none is farther, the object is left out.
  void insert(uint32_t obj, float dist2, GuestVec4 p) {
    for (uint32_t k = 0; k < CR::kBlipCount; ++k) {
      if (ld32(radar_id(k)) != 0) {
        // Strictly less, so an object at an equal distance goes behind the one already there.
        if (!(dist2 < ldf32(radar_dist(k)))) continue;
        // Runs from the back so that each entry is copied before it is overwritten; with a full
        // table the farthest one drops out.
        for (uint32_t m = CR::kBlipCount - 1; m-- > k;) {
          copy_entry(m + 1, m);
          carry_opacity(c, site(7), blip_object(self, m), blip_object(self, m + 1));
        }
      }
      stf32(radar_dist(k), dist2);
      st32(radar_id(k), ld32(obj + RegisteredObject::kSerialId));
      guest_copy(radar_pos(k), p.addr, Vec4::kSize);
      return;
    }
  }

  void scan() {
    // A current camera is needed here; without one the position is read near address 0.
    GuestVec4 cam{current_camera() + OverlayCamera::kPosition};
    // Copied once, so all objects are measured from the same point even though guest code runs
    // inside the loop.
    float cam_pos[4] = {cam.get(0), cam.get(1), cam.get(2), cam.get(3)};
    double range2 = ldf32(guest_data::Float_318A4C);
    for (uint32_t node = ld32(guest_data::FlaggedObjectList + List::kHead); node != 0;
         node = ld32(node + ListNode::kNext)) {
      uint32_t obj = ld32(node + ListNode::kOwner);
      // The active character gets no blip.
      if (obj == 0 || obj == ld32(guest_data::ActiveCharacter)) continue;
      // The object itself decides through its virtual method whether it takes part.
      c.vcall(site(8), obj, kRadarSlotTakesPart, kRadarTrackMask);
      if (c.al() == 0) continue;
      uint32_t scene = ld32(obj + RegisteredObject::kSceneObject);
      if (scene == 0) continue;
      GuestVec4 p{scene + CharacterScene::kPosition};
      double d[4];
      for (uint32_t i = 0; i < 4; ++i) d[i] = c.fprec(static_cast<double>(p.get(i)) - cam_pos[i]);
      // The squares are added in the order Y, Z, X with rounding after each step; another order
      // could change the last bit. The fourth difference doesn't enter the sum.
      double sum = c.fprec(c.fprec(d[1] * d[1]) + c.fprec(d[2] * d[2]));
      float dist2 = static_cast<float>(c.fprec(sum + c.fprec(d[0] * d[0])));
      // Both sides are squared distances, which spares a square root for each object.
      if (!(dist2 < range2)) continue;
      insert(obj, dist2, p);
    }
  }

  // rel folded into one turn.
  double fold(uint32_t ret, double rel) {
    double half = ldf32(guest_data::FloatPi);
    // An angle already within half a turn is returned untouched, without the rounding that fmod
    // and the correction bring.
    if (std::fabs(rel) < half) return rel;
    c.fpush(rel);
    c.fpush(ldf64(guest_data::DoubleTwoPi));
    c.icall(ret, guest_addr::Crt_fmod);
    double r = c.fpop();
    if (std::fabs(r) < half) return r;
    double adj = ldf32(guest_data::FloatTwoPi);
    // fmod keeps the sign of rel, so that sign tells which way to shift. For rel = 5 the remainder
    // is still 5, beyond pi, and 5 - 6.283 gives about -1.283, the same direction.
    return rel < ldf32(guest_data::FloatZero) ? c.fprec_add(r, adj) : c.fprec_sub(r, adj);
  }

  // Turns each entry in use into a screen position and an opacity, then places the panel. The
  // stored position is used rather than the object's, so the blip of an object that has gone stays
  // where that object was last seen.
  void blips() {
    uint32_t cam = current_camera();
    double z = ldf32(guest_data::FloatZero);
    double one = ldf32(guest_data::FloatOne);
    double px = ldf32(cam + OverlayCamera::kPosition + Vec4::kX);
    double pz = ldf32(cam + OverlayCamera::kPosition + Vec4::kZ);
    double vx = c.fprec(ldf32(cam + OverlayCamera::kLookAt + Vec4::kX) - px);
    double vz = c.fprec(ldf32(cam + OverlayCamera::kLookAt + Vec4::kZ) - pz);
    double len_sq = c.fprec(c.fprec(c.fprec(vz * vz) + 0.0) + c.fprec(vx * vx));
    if (len_sq >= z) {
      double len = c.fprec_sqrt(len_sq);
      // A view vector too short to normalise keeps its length; the angle taken from it depends
      // only on the ratio of its parts.
      if (len > ldf32(guest_data::NormaliseMinLength_2F03A0)) {
        double s = c.fprec(one / len);
        vx = c.fprec(vx * s);
        vz = c.fprec(vz * s);
      }
    }
    c.fpush(vx);
    c.fpush(vz);
    // fpatan divides the value below the top by the top, so this is atan2(vx, vz): 0 along +Z,
    // growing towards +X.
    x87_op_fpatan(c);
    double heading = c.fpop();
    for (uint32_t k = 0; k < CR::kBlipCount; ++k) {
      uint32_t id = ld32(radar_id(k));
      if (id == 0) continue;
      uint32_t obj = blip_object(self, k);
      uint32_t found = find_object(c, site(9), id);
      GuestVec4 pos{radar_pos(k)};
      double dx = c.fprec(static_cast<double>(pos.get(0)) - px);
      double dz = c.fprec(static_cast<double>(pos.get(2)) - pz);
      double lsq = c.fprec(c.fprec(0.0 + c.fprec(dz * dz)) + c.fprec(dx * dx));
      double dist = lsq >= z ? c.fprec_sqrt(lsq) : 0.0;
      c.fpush(dx);
      c.fpush(dz);
      x87_op_fpatan(c);
      // A difference of headings, so the radar turns with the camera.
      double rel = c.fprec_sub(heading, c.fpop());
      double theta = fold(site(10), rel);
      c.fpush(theta);
      x87_op_fsin(c);
      double sn = c.fpop();
      c.fpush(theta);
      x87_op_fcos(c);
      double cs = c.fpop();
      // With z = 0 and one = 1 this is -sin(theta), and the next line gives -cos(theta). An object
      // straight ahead gets (0, -1). With the camera facing +Z, an object 10 units towards +X has
      // theta = -pi/2 and gets (1, 0), an offset of 10 before scaling.
      double u = c.fprec(c.fprec_mul(z, cs) - c.fprec_mul(one, sn));
      double v = c.fprec(c.fprec_mul(ldf32(guest_data::FloatMinusOne), cs) - c.fprec_mul(z, sn));
      // Rounded to a float before the scaling, so the screen position is built from the rounded
      // offset.
      float ox = static_cast<float>(c.fprec(u * dist));
      float oy = static_cast<float>(c.fprec(v * dist));
      double scale = ldf32(guest_data::FloatOneAndHalf);
      float sx = static_cast<float>(c.fprec(c.fprec(ox * scale) + ldf32(guest_data::Float_31C0D0)));
      float sy = static_cast<float>(c.fprec(c.fprec(oy * scale) + ldf32(guest_data::Float_31C0CC)));
      float opacity;
      if (found == 0) {
        c.icall_this(site(11), guest_addr::TintRamp_GetFactor, obj + RS::kColour, RS::kOpacityComponent);
        // The step grows with the frame time, so a fade lasts equally long at any frame rate.
        double fade = c.fprec(ldf32(guest_data::BaseOverFrameRate) * static_cast<double>(ldf32(guest_data::Float_2F7768)));
        double a = c.fprec_sub(c.fpop(), fade);
        if (a < z) {
          // Clearing the id is enough to free the entry; compact() closes the gap in the next
          // frame. The opacity goes back to 1 while the object is hidden, so the slot doesn't
          // start its next use faded out.
          st32(radar_id(k), 0);
          stf32(obj + RS::kOpacity, 1.0f);
          st32(obj + RS::kFlags, ld32(obj + RS::kFlags) | RS::kFlagHidden);
          continue;
        }
        opacity = static_cast<float>(a);
      } else {
        // Serves here as a distance: up to it a blip is fully opaque, beyond it the opacity falls
        // in a straight line with each further unit.
        double near = ldf32(guest_data::PanSideSectorWidth);
        opacity = dist > near ? static_cast<float>(c.fprec(one - c.fprec(c.fprec(dist - near) *
                                                                         ldf32(guest_data::Float_2FCE58))))
                              : static_cast<float>(one);
      }
      place(c, site(12), obj, sx, sy);
      stf32(obj + RS::kOpacity, opacity);
      full_colour(obj);
    }
    // The panel is placed again in every frame at fixed coordinates; this is also what clears the
    // hidden flag it was created with.
    uint32_t bg = ld32(self + CR::kBackground);
    place(c, site(13), bg, kRadarPanelX, kRadarPanelY);
    full_colour(bg);
    stf32(bg + RS::kOpacity, kRadarPanelOpacity);
  }
};

}  // namespace

// cdecl (slot, packageKey, elementId): fills an empty slot with a new hidden screen object bound to
// the package element and linked into the camera owner's screen list.
GUEST_FUNCTION(0xF8230, CharacterA_EnsureOverlayScreenObject) {
  uint32_t slot = c.arg(0);
  uint32_t package = c.arg(1);
  uint32_t element = c.arg(2);
  // A filled slot is left alone, which makes repeated calls harmless to an existing object.
  if (slot == 0 || ld32(slot) != 0) {
    c.ret(0);
    return;
  }
  uint32_t eh = guest_eh_link(c, guest_addr::CharacterA_EnsureOverlayScreenObject_Unwind);
  c.icall_cdecl(site(1), guest_addr::MemAlloc, RS::kSize, 0u);
  uint32_t block = c.g_eax;
  // State 0 covers the constructor call, during which the block is allocated but not yet a
  // finished object; -1 afterwards means there is nothing left to unwind.
  guest_eh_set_state(eh, 0);
  uint32_t obj = 0;
  if (block != 0) {
    c.icall_this(site(2), guest_addr::ScreenObjectA_ctor, block);
    obj = c.g_eax;
  }
  guest_eh_set_state(eh, -1);
  // Stored before the resource is bound, so the slot already holds the object while the calls
  // below run.
  st32(slot, obj);
  // The title goes on with a null object when the allocation failed; nothing can be bound then.
  if (obj != 0) {
    c.icall_this(site(3), guest_addr::ScreenObject_BindResource, obj, package, element, 0u);
    c.icall_this(site(4), guest_addr::TaskNode_AttachToOwner, obj, ld32(guest_data::CameraOwnerPtr));
    st32(obj + RS::kFlags, ld32(obj + RS::kFlags) | RS::kFlagMade);
    st32(obj + RS::kWord92, 0);
    // Hidden until place() gives it a position, so it isn't drawn at an unset spot.
    st32(obj + RS::kFlags, ld32(obj + RS::kFlags) | RS::kFlagHidden);
    c.vcall(site(5), obj, RS::kSlotRefresh);
    stf32(obj + RS::kColour, 1.0f);
    st32(obj + RS::kColourWord300, 0);
    st32(obj + RS::kColourWord304, 0);
    st32(obj + RS::kFlags, ld32(obj + RS::kFlags) | RS::kFlagColoured);
  }
  // The exception record sits on the guest stack and has to leave the chain before this function's
  // frame goes.
  guest_eh_unlink(c, eh);
  c.ret(0);
}

// (mode, second); pops 8. -1 releases the overlay, 0 creates it, 1 creates what is missing and
// runs one frame of the radar.
GUEST_FUNCTION(0xF82F0, CharacterA_UpdateRadarOverlay) {
  uint32_t self = c.g_ecx;
  int32_t mode = static_cast<int32_t>(c.arg(0));
  // Sets only bit 0, on the first call in any mode, and keeps the other bits.
  if ((ld32(guest_data::RadarTablesGuard) & 1) == 0) {
    st32(guest_data::RadarTablesGuard, ld32(guest_data::RadarTablesGuard) | 1);
  }
  Radar r{c, site, self};
  if (mode == kRadarModeRelease) {
    r.release();
  } else if (mode == kRadarModeCreate) {
    r.create();
  } else if (mode == kRadarModeFrame) {
    // The order matters: the steps below write through the blip objects, so those are created
    // first. compact() then removes the living entries, scan() adds them again by distance, and
    // blips() draws the finished table.
    r.create();
    r.compact();
    r.scan();
    r.blips();
  }
  c.ret(8);
}
