// Character B's floor probe: a segment cast straight down from above the active character and
// one from a point ahead of it, on alternate frames, then the plane-crossing test to state 40.
#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/engine/scene_base/segment_query.h"
#include "title/game/character_b/character_b.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_float_classes_b.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_camera_modes.h"
#include "title/symbols/game_character_b.h"
#include "title/symbols/game_character_base.h"

namespace {

// The length matches the FloatTwenty factor in floor_probe_cast; changing one without the other
// would make the measured distance wrong.
inline constexpr float kProbeDrop = -20.0f;

// Casts the segment from `point` along the extent and answers the free length less the height,
// as the x87 holds it; the point's y comes down by that length.
double floor_probe_cast(GuestContext& c, const GuestSite& site, uint32_t n, uint32_t query,
                        uint32_t extent, uint32_t point) {
  // Cleared before Segment_Set, and the limit is read back after both asset queries have worked on
  // the same query block.
  st32(query + SegmentQuery::kHitPart, 0);
  c.icall_this(site(n), guest_addr::Segment_Set, query, point, extent, 0u, 0u, 0u, 0u);
  c.icall_this(site(n + 1), guest_addr::AssetManager_SegmentQueryPackage, guest_data::AssetManager, query, 0u);
  c.icall_this(site(n + 2), guest_addr::AssetManager_SegmentQueryObjects, guest_data::AssetManager, query);
  double h = ldf32(guest_data::FloatHalf);
  // The limit is the free fraction of the segment, and subtracting the half undoes the raised
  // start: 0.25 x 20 - 0.5 = 4.5. The result stays a double so that callers can use it before it
  // is rounded to float.
  double r = c.fprec(c.fprec(static_cast<double>(ldf32(query + SegmentQuery::kLimit)) *
                             ldf32(guest_data::FloatTwenty)) - h);
  return r;
}

}  // namespace

GUEST_FUNCTION(0x102AA0, CharacterB_FloorProbeStep) {
  uint32_t self = c.g_ecx;
  // Set on each call, even when the control bit below disables the probe.
  st32(guest_data::CharacterB_FloorProbeInitBits,
       ld32(guest_data::CharacterB_FloorProbeInitBits) | CharacterBFloorProbe::kInitBits);
  if ((ld32(self + CharacterB::kControlFlags) & CharacterBFloorProbe::kControlProbe) != 0) {
    GuestLocal query(c, CharacterBFloorProbe::kQueryFrame, 4);
    GuestLocal extent(c, Vec4::kSize, 4);
    stf32(extent + Vec4::kX, 0.0f);
    stf32(extent + Vec4::kY, kProbeDrop);
    stf32(extent + Vec4::kZ, 0.0f);
    stf32(extent + Vec4::kW, 0.0f);
    // Phase 0 casts the near point and phase 1 the far one, so a full pair of results takes two
    // calls. Any other phase casts nothing and is left unchanged.
    uint32_t phase = ld32(self + CharacterBFloorProbe::kPhase);
    if (phase == 0) {
      st32(self + CharacterBFloorProbe::kPhase, 1);
      // The probe starts from the active character's scene object, while the results and the phase
      // are stored on self.
      uint32_t scene = ld32(guest_data::ActiveCharacterSceneObject);
      GuestVec4 pos{scene + CharacterBSetup::kScenePosition};
      GuestVec4{self + CharacterBFloorProbe::kProbeOrigin}.copy_from(pos);
      double h = ldf32(guest_data::FloatHalf);
      double d = ldf32(guest_data::Float_2F61A0);
      float x = pos.get(0), y = pos.get(1), z = pos.get(2), w = pos.get(3);
      float yaw = ldf32(scene + CharacterBFloorProbe::kSceneYaw);
      // Both points share this height, which is rounded to float once before it is stored.
      float up = static_cast<float>(c.fprec(static_cast<double>(y) + h));
      // P0 and P1 are guest globals, not locals: P1 is computed here but cast on the next call,
      // from where the character stood in this phase.
      GuestVec4 p0{guest_data::CharacterB_FloorProbeP0};
      p0.set(0, x);
      p0.set(1, up);
      p0.set(2, z);
      p0.set(3, w);
      c.fpush(static_cast<double>(yaw));
      x87_op_fsin(c);
      // Kept as a double; rounding the sine or cosine to float here would change the low bits of
      // P1.
      double s = c.fpop();
      c.fpush(static_cast<double>(yaw));
      x87_op_fcos(c);
      double co = c.fpop();
      GuestVec4 p1{guest_data::CharacterB_FloorProbeP1};
      // Yaw 0 points along +z. With x = 10, z = -4 and a distance of 2 the far point is (10, -2);
      // a quarter turn moves it to x = 12 instead.
      p1.set(0, static_cast<float>(c.fprec(static_cast<double>(x) + c.fprec_mul(s, d))));
      p1.set(1, up);
      p1.set(2, static_cast<float>(c.fprec(static_cast<double>(z) + c.fprec_mul(co, d))));
      p1.set(3, w);
      double r = floor_probe_cast(c, site, 1, query.addr(), extent.addr(), p0.at(0));
      stf32(self + CharacterBFloorProbe::kResultNear, static_cast<float>(r));
      // Uses the unrounded r, not the float just stored in the result field. A height of 1.5 with
      // r = 4.5 comes down to -3.
      p0.set(1, static_cast<float>(c.fprec(static_cast<double>(p0.get(1)) - r)));
    } else if (phase == 1) {
      // While the far cast runs the phase reads 2, which matches neither branch; it goes back to 0
      // once the result is stored.
      st32(self + CharacterBFloorProbe::kPhase, 2);
      GuestVec4 p1{guest_data::CharacterB_FloorProbeP1};
      double r = floor_probe_cast(c, site, 4, query.addr(), extent.addr(), p1.at(0));
      stf32(self + CharacterBFloorProbe::kResultFar, static_cast<float>(r));
      // Lowers P1 in place, so this global holds the floor point until the next phase 0 rebuilds
      // it.
      p1.set(1, static_cast<float>(c.fprec(static_cast<double>(p1.get(1)) - r)));
      st32(self + CharacterBFloorProbe::kPhase, 0);
    }
  }
  // Runs on each call, whether or not a segment was cast.
  c.icall_this(site(7), guest_addr::Character_TestPlaneCrossing, self);
  if (c.al() != 0) {
    c.icall_this(site(8), guest_addr::Character_SetBehaviourState, self,
                 CharacterBFloorProbe::kStateAligned, 0u, 0u);
    // Merged in after the state change, so flags already present remain: 0x100 becomes 0x102.
    st32(self + CharacterB::kBehaviourFlags,
         ld32(self + CharacterB::kBehaviourFlags) | CharacterBFloorProbe::kBehaviourAligned);
    c.icall_cdecl(site(9), guest_addr::CameraCreateByType, CharacterBFloorProbe::kCameraType,
                  CharacterBFloorProbe::kCameraMode, ld32(guest_data::ActiveCharacterSceneObject), 0u, 0u);
  }
  c.ret(0);
}
