// Character B's push probe: a level contact vector the character faces against, the stick held
// towards it for 13 samples and a pushable surface ahead switch the character to state 87.
#include <cmath>

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/engine/scene_base/scene_object.h"
#include "title/engine/scene_base/segment_query.h"
#include "title/game/character_b/character_b.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_b.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_global_setup.h"

namespace {

// AL = 1 after state 87 was set; `fail` paths answer 0.
bool push_probe(GuestContext& c, const GuestSite& site, uint32_t self) {
  // The cheap tests come first: contact bit, level vector, facing, then the stick history, and
  // last the segment query. The first that fails ends the probe without touching the behaviour
  // state.
  uint32_t scene = ld32(self + CharacterB::kSceneObject);
  uint32_t record = ld32(scene + SceneObject::kLinkB);
  if ((ld8(record + CharacterBFrame::kMotionFlags10) & CharacterBPushProbe::kFlagContact) == 0) return false;
  GuestLocal heading(c, Vec4::kSize, 4);
  c.icall_this(site(1), guest_addr::Character_GetHeadingNegZAxis, self, heading.addr());
  GuestVec4 h{heading.addr()};
  GuestVec4 v{record + CharacterBPushProbe::kContactVector};
  // The bound itself passes: with a limit of 0.1, a y of 0.1 or -0.1 goes on and 0.2 stops here.
  if (std::fabs(static_cast<double>(v.get(1))) > ldf32(guest_data::FloatTenth)) return false;
  // The dot product is summed from w down to x and rounded after each product and sum, so another
  // order could change the last bits and a result close to the limit.
  double d = c.fprec(static_cast<double>(h.get(3)) * v.get(3));
  d = c.fprec(d + c.fprec(static_cast<double>(h.get(2)) * v.get(2)));
  d = c.fprec(d + c.fprec(static_cast<double>(h.get(1)) * v.get(1)));
  d = c.fprec(d + c.fprec(static_cast<double>(h.get(0)) * v.get(0)));
  // A negative limit demands opposed directions: heading (0, 0, -1) and contact vector (0, 0, 1)
  // give -1, which passes a limit of -0.5.
  if (d > ldf32(guest_data::Float_31509C)) return false;
  // x goes on the stack before z because the arctangent divides the deeper value by the top one: a
  // = atan2(v.x, v.z), so (0, 0, 1) gives 0.
  c.fpush(static_cast<double>(v.get(0)));
  c.fpush(static_cast<double>(v.get(2)));
  x87_op_fpatan(c);
  float a = static_cast<float>(c.fpop());
  float yaw = ldf32(scene + CharacterBStick::kSceneYaw);
  c.icall_cdecl(site(2), guest_addr::WrapAngle, static_cast<float>(c.fprec(static_cast<double>(yaw) - a)));
  // The angle is stored before the stick is tested, so a probe that fails further down still
  // leaves a new contact angle behind.
  stf32(self + CharacterBPushProbe::kContactAngle, static_cast<float>(c.fpop()));
  for (uint32_t n = 0; n < CharacterBPushProbe::kSamples; ++n) {
    c.icall_this(site(3), guest_addr::Character_GetInputSample, self, n);
    uint32_t sample = c.g_eax;
    if (ldf32(sample + CharacterBPushProbe::kSampleMagnitude) < ldf32(guest_data::Float_2F0AF0)) return false;
    // Without a camera owner or a current camera the camera angle counts as 0.0.
    uint32_t owner = ld32(guest_data::CameraOwnerPtr);
    uint32_t camera = owner != 0 ? ld32(owner + CharacterBStick::kCameraOwnerCamera) : 0;
    double cam = camera != 0 ? static_cast<double>(ldf32(camera + CharacterBStick::kCameraViewAngle)) : 0.0;
    // The stick angle is turned by the camera angle, then compared with the contact angle. The
    // wrapped difference comes back on the x87 stack and has to be popped in the same pass.
    double sum = c.fprec(c.fprec(cam + ldf32(sample + CharacterBPushProbe::kSampleAngle)) - a);
    c.icall_cdecl(site(4), guest_addr::WrapAngle, static_cast<float>(sum));
    double e = c.fpop();
    if (std::fabs(e) > ldf32(guest_data::FloatQuarterPi)) return false;
  }
  GuestVec4 o{self + CharacterBPushProbe::kProbeOffset};
  GuestVec4 pos{scene + CharacterBSetup::kScenePosition};
  c.fpush(static_cast<double>(yaw));
  x87_op_fsin(c);
  // The sine is narrowed to a float while the cosine below keeps its x87 width; treating them
  // alike would change the last bits of the start point.
  double s = static_cast<float>(c.fpop());
  c.fpush(static_cast<double>(yaw));
  x87_op_fcos(c);
  double co = c.fpop();
  // Turns the probe offset about the y axis by the yaw: x' = x cos + z sin, z' = z cos - x sin. At
  // a quarter turn an offset of (0, y, 1) becomes (1, y, 0).
  float xr = static_cast<float>(c.fprec(c.fprec_mul(o.get(0), co) + c.fprec(o.get(2) * s)));
  float zr = static_cast<float>(c.fprec(c.fprec_mul(o.get(2), co) - c.fprec(o.get(0) * s)));
  GuestLocal start(c, Vec4::kSize, 4);
  GuestLocal extent(c, Vec4::kSize, 4);
  GuestLocal query(c, CharacterBFloorProbe::kQueryFrame, 4);
  GuestVec4 p{start.addr()};
  p.set(0, static_cast<float>(c.fprec(static_cast<double>(pos.get(0)) + xr)));
  // The lifted height is rounded to a float before the offset's y is added.
  float lifted = static_cast<float>(c.fprec(static_cast<double>(pos.get(1)) + ldf32(guest_data::Float_306E5C)));
  p.set(1, static_cast<float>(c.fprec(static_cast<double>(lifted) + o.get(1))));
  p.set(2, static_cast<float>(c.fprec(static_cast<double>(pos.get(2)) + zr)));
  p.set(3, static_cast<float>(c.fprec(static_cast<double>(pos.get(3)) + o.get(3))));
  GuestVec4 dv{extent.addr()};
  // The segment is twice the heading vector, which is why the limit found by the query is doubled
  // below: a limit of 0.5 gives a reach of 1.0.
  for (uint32_t i = 0; i < 4; ++i) dv.set(i, static_cast<float>(c.fprec(static_cast<double>(h.get(i)) * 2.0)));
  st32(query + SegmentQuery::kHitPart, 0);
  c.icall_this(site(5), guest_addr::Segment_Set, query.addr(), start.addr(), extent.addr(), 0u, 0u, 0u, 0u);
  c.icall_this(site(6), guest_addr::AssetManager_SegmentQueryPackage, guest_data::AssetManager, query.addr(), 0u);
  double reach = c.fprec(static_cast<double>(ldf32(query + SegmentQuery::kLimit)) * 2.0);
  if (reach > ldf32(guest_data::Float_30A208)) return false;
  c.icall_this(site(7), guest_addr::EntryRef_GetU16At6, query + SegmentQuery::kHitPartRef);
  if ((c.g_eax & CharacterBPushProbe::kSurfacePushable) == 0) return false;
  c.icall_this(site(8), guest_addr::Character_SetBehaviourState, self, CharacterBPushProbe::kState, 0u, 0u);
  return true;
}

}  // namespace

// Takes no stack arguments, so nothing is released, and the answer is in AL alone.
GUEST_FUNCTION(0x107C00, CharacterB_CheckPushProbeToState87) {
  uint32_t self = c.g_ecx;
  bool set = push_probe(c, site, self);
  c.set_al(set ? 1 : 0);
  c.ret(0);
}
