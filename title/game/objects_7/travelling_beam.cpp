// The travelling beam: a short segment sent along a path clipped against the world, drawn by one
// ribbon strip through its draw hook; it sparks where the path ends.
#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/engine/scene_base/segment_query.h"
#include "title/game/listeners/ribbon_strip.h"
#include "title/game/object_core/registered_object.h"
#include "title/game/objects_7/beam_emitter.h"
#include "title/game/objects_7/beam_rotation.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_3.h"
#include "title/symbols/game_objects_7.h"
#include "title/symbols/platform.h"

namespace {

namespace Travel = TravellingBeam;

// Indexes into the strip's vtable, counted in entries and not in bytes: 3 is the fourth entry, at
// byte 12.
constexpr uint32_t kTravelSlotItemDelete = 0;
constexpr uint32_t kTravelSlotItemDraw = 3;
constexpr uint32_t kTravelQuerySize = 196;

// out = (0, 0, -k, 0) turned by the beam's three angles, through the platform transform.
void travel_forward(GuestContext& c, uint32_t ret, uint32_t self, double k, uint32_t out) {
  // The temporaries live in guest memory because the platform transform works on guest addresses.
  // With w = 0 the input is a direction, which a translation in the matrix cannot shift.
  GuestLocal m(c, Matrix4::kSize), in(c, Vec4::kSize);
  beam_angle_matrix(c, m.addr(), ldf32(self + Travel::kAngles + Vec4::kX), ldf32(self + Travel::kAngles + Vec4::kY),
                    ldf32(self + Travel::kAngles + Vec4::kZ));
  GuestVec4{in.addr()}.store({{0.0f, 0.0f, static_cast<float>(-k), 0.0f}});
  c.icall_std(ret, guest_addr::Xgx_VectorTransform, out, in.addr(), m.addr());
}

}  // namespace

GUEST_FUNCTION(0x8C210, TravellingBeam_Create) {
  c.icall_cdecl(site(1), guest_addr::MemAlloc, Travel::kSize, 0u);
  uint32_t self = c.g_eax;
  if (self != 0) {
    // The constructor runs only on a real allocation and its EAX becomes the result; a failed
    // allocation returns 0.
    c.icall_this(site(2), guest_addr::TintedOwnerObject_Construct, self);
    self = c.g_eax;
  }
  c.g_eax = self;
  c.ret(0);
}

GUEST_FUNCTION(0x8C270, TravellingBeam_CreateJump) { TravellingBeam_Create(); }

// Resets the vtable, deletes the strip, then runs the base destructor. Clearing the item field
// keeps a second call from deleting the strip twice.
GUEST_FUNCTION(0x8A4B0, TravellingBeam_Destruct) {
  uint32_t self = c.g_ecx;
  st32(self, guest_data::TintedOwnerObject_vtable);
  uint32_t item = ld32(self + Travel::kItem);
  if (item != 0) {
    c.vcall(site(1), item, kTravelSlotItemDelete, 1u);
    st32(self + Travel::kItem, 0);
  }
  c.icall_this(site(2), guest_addr::GameObject_Destruct, self);
  c.ret(0);
}

// EAX = 2, or -1 when the strip or the draw hook cannot be made.
GUEST_FUNCTION(0x8AC50, TravellingBeam_Setup) {
  uint32_t self = c.g_ecx;
  uint32_t params = c.arg(0);
  GuestVec4 path{self + Travel::kPath};
  GuestVec4{self + Travel::kAngles}.copy_from(GuestVec4{params + TravellingBeamParams::kAngles});
  GuestVec4{self + Travel::kStart}.copy_from(GuestVec4{params + TravellingBeamParams::kStart});
  float length = ldf32(params + TravellingBeamParams::kLength);
  stf32(self + Travel::kPathLength, length);
  path.store({{0.0f, 0.0f, -length, 0.0f}});
  // The path is an offset from the start, not an end point, and still has the full requested
  // length here.
  travel_forward(c, site(1), self, length, path.addr);
  GuestLocal query(c, kTravelQuerySize);
  c.icall_this(site(2), guest_addr::Segment_Set, query.addr(), self + Travel::kStart, path.addr, 0u, 0u, 0u, 0u);
  c.icall_this(site(3), guest_addr::AssetManager_SegmentQueryPackage, guest_data::AssetManager, query.addr(), 0u);
  // The path is brought to unit length so that it can be rescaled to the clipped length below. A
  // path at or under the minimum length is left as it is, which avoids dividing by zero.
  double s = 0.0;
  for (int k = 0; k < 4; ++k) s = c.fprec_add(s, c.fprec_mul(path.get(k), path.get(k)));
  if (s >= ldf32(guest_data::FloatZero)) {
    double n = c.fprec_sqrt(s);
    if (n > ldf32(guest_data::NormaliseMinLength)) {
      double f = c.fprec_div(ldf32(guest_data::FloatOne), n);
      for (int k = 0; k < 4; ++k) path.set(k, static_cast<float>(c.fprec_mul(path.get(k), f)));
    }
  }
  // The query's limit is a fraction of the requested length: 10 with a limit of 0.25 gives 2.5,
  // and both the stored length and the path vector take that value.
  float clipped = static_cast<float>(
      c.fprec_mul(ldf32(self + Travel::kPathLength), ldf32(query.addr() + SegmentQuery::kLimit)));
  stf32(self + Travel::kPathLength, clipped);
  for (int k = 0; k < 4; ++k) path.set(k, static_cast<float>(c.fprec_mul(path.get(k), clipped)));
  stf32(self + Travel::kTravelled, 0.0f);
  query.release();
  // The two ids are passed by address, not by value.
  c.icall_cdecl(site(4), guest_addr::RibbonStrip_Create, self + Travel::kPackageId, self + Travel::kEntryId, 0u);
  uint32_t item = c.g_eax;
  st32(self + Travel::kItem, item);
  if (item == 0) {
    c.g_eax = 0xFFFFFFFFu;
    c.ret(4);
    return;
  }
  st32(item + RibbonStrip::kColour, Travel::kItemColour);
  // Width and segment length are floats moved as raw words, so their bits arrive unchanged.
  st32(item + RibbonStrip::kWidth, ld32(self + Travel::kParamA));
  st32(item + RibbonStrip::kSegmentLength, ld32(self + Travel::kParamB));
  c.icall_cdecl(site(5), guest_addr::MemAlloc, BeamDrawHook::kSize, 0u);
  uint32_t hook = c.g_eax;
  // The strip stays in the item field on this failure, so the destructor still deletes it.
  if (hook == 0) {
    c.g_eax = 0xFFFFFFFFu;
    c.ret(4);
    return;
  }
  c.icall_this(site(6), guest_addr::MeshItem_ctor, hook);
  // Written after the base constructor, so that nothing the constructor stores there can replace
  // this table.
  st32(hook, guest_data::TravellingBeamDrawHook_vtable);
  c.icall_this(site(7), guest_addr::SceneObject_Attach, ld32(self + RegisteredObject::kSceneObject), hook);
  // The draw hook finds its strip through this pointer, so it must be set before the first draw.
  st32(hook + BeamDrawHook::kOwner, self);
  c.g_eax = 2;
  c.ret(4);
}

// The second argument is an offset, not an end point: (1, 0, -3, 1) and (0, 0, -2, 0) give an end
// of (1, 0, -5, 1). Without a strip nothing is written.
GUEST_FUNCTION(0x8AFC0, TravellingBeam_SetSegment) {
  uint32_t self = c.g_ecx;
  GuestVec4 p{c.arg(0)}, d{c.arg(1)};
  float e[4];
  for (int k = 0; k < 4; ++k) e[k] = static_cast<float>(c.fprec_add(p.get(k), d.get(k)));
  uint32_t item = ld32(self + Travel::kItem);
  if (item != 0) {
    GuestVec4{item + RibbonStrip::kStart}.copy_from(p);
    GuestVec4{item + RibbonStrip::kEnd}.store({{e[0], e[1], e[2], e[3]}});
  }
  c.ret(8);
}

// EAX = 2 while the segment travels, -1 once the timer ran out, the path ended or it hit.
GUEST_FUNCTION(0x8B2F0, TravellingBeam_Update) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::CountdownTimer_TickRunning, self + Travel::kLifeTimer);
  if (c.al() == 0) {
    c.g_eax = 0xFFFFFFFFu;
    c.ret(0);
    return;
  }
  // The head advances one unit per update, whatever the frame time.
  float t = static_cast<float>(c.fprec_add(ldf32(self + Travel::kTravelled), ldf32(guest_data::FloatOne)));
  stf32(self + Travel::kTravelled, t);
  GuestVec4 start{self + Travel::kStart};
  // Written as a negated less-than, so a NaN also ends the beam. With a length of 2.5 the steps 1
  // and 2 move the segment and step 3 ends it.
  if (!(t < ldf32(self + Travel::kPathLength))) {
    GuestLocal end(c, Vec4::kSize);
    GuestVec4 path{self + Travel::kPath}, e{end.addr()};
    // The spark uses the stored path rather than the travelled distance, which can overshoot: 3
    // against 2.5 in that case.
    for (int k = 0; k < 4; ++k) e.set(k, static_cast<float>(c.fprec_add(start.get(k), path.get(k))));
    c.icall_std(site(2), guest_addr::Beam_SpawnHitSpark, end.addr());
    end.release();
    c.g_eax = 0xFFFFFFFFu;
    c.ret(0);
    return;
  }
  GuestLocal head(c, Vec4::kSize), segment(c, Vec4::kSize);
  GuestVec4 h{head.addr()};
  // The head is worked out afresh from the start each time, so rounding errors do not add up from
  // step to step.
  travel_forward(c, site(3), self, t, head.addr());
  for (int k = 0; k < 4; ++k) h.set(k, static_cast<float>(c.fprec_add(start.get(k), h.get(k))));
  travel_forward(c, site(4), self, Travel::kSegmentLength, segment.addr());
  // The test runs before the strip is moved, so after a hit the strip keeps its previous position.
  c.vcall(site(5), self, Travel::kSlotHitTest, head.addr(), segment.addr());
  if (c.al() != 0) {
    segment.release();
    head.release();
    c.g_eax = 0xFFFFFFFFu;
    c.ret(0);
    return;
  }
  c.call_this(site(6), TravellingBeam_SetSegment, self, head.addr(), segment.addr());
  segment.release();
  head.release();
  c.g_eax = 2;
  c.ret(0);
}

// Pops three arguments that it does not read; the strip comes from the hook's owner, and a beam
// without one draws nothing.
GUEST_FUNCTION(0x8A550, TravellingBeamDrawHook_Draw) {
  uint32_t owner = ld32(c.g_ecx + BeamDrawHook::kOwner);
  uint32_t item = ld32(owner + Travel::kItem);
  if (item != 0) c.vcall(site(1), item, kTravelSlotItemDraw);
  c.g_eax = 0;
  c.ret(12);
}
