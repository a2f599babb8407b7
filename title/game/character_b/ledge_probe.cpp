// Character B's ledge probe: a downward cast two headings ahead finds a step, an upper
// horizontal cast must be clear and a lower one must hit; the ledge anchor is then stored.
#include <array>

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/game/character_b/character_b.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_b.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_2.h"

namespace {

// The scene fraction along (start, vector), from two guest vectors.
double ledge_cast(GuestContext& c, uint32_t ret, uint32_t start, uint32_t vector) {
  // The callee leaves its result on the x87 stack, so each cast must be followed by exactly one
  // pop.
  c.icall_std(ret, guest_addr::Character_FindScenePointForPosition, start, vector);
  return c.fpop();
}

// Runs three casts in order and returns false at the first one that fails its test. The
// character's anchor and offset are written only after all three pass, so a failed probe leaves
// the earlier values in place.
bool ledge_probe(GuestContext& c, const GuestSite& site, uint32_t self) {
  uint32_t scene = ld32(self + CharacterB::kSceneObject);
  GuestVec4 pos{scene + CharacterBSetup::kScenePosition};
  GuestLocal heading(c, Vec4::kSize, 4);
  GuestLocal start(c, Vec4::kSize, 4);
  GuestLocal vec(c, Vec4::kSize, 4);
  c.icall_this(site(1), guest_addr::Character_GetHeadingNegZAxis, self, heading.addr());
  GuestVec4 h{heading.addr()}, q{start.addr()}, d{vec.addr()};
  std::array<float, 4> p;
  // Doubles the heading and adds it to the position: heading (0, 0, -1) at the origin gives a
  // start at z = -2, before the lift.
  for (uint32_t i = 0; i < 4; ++i) {
    float s = static_cast<float>(c.fprec(static_cast<double>(h.get(i)) + h.get(i)));
    p[i] = static_cast<float>(c.fprec(static_cast<double>(pos.get(i)) + s));
  }
  double lift = ldf32(guest_data::FloatFive);
  q.set(0, p[0]);
  q.set(1, static_cast<float>(c.fprec(static_cast<double>(p[1]) + lift)));
  q.set(2, p[2]);
  q.set(3, p[3]);
  d.set(0, 0.0f);
  d.set(1, CharacterBLedge::kDrop);
  d.set(2, 0.0f);
  d.set(3, 0.0f);
  // Turns the cast's fraction into a depth below the raised start; a fraction of 0.5 means 2 units
  // down. The factor has to agree with the length of the kDrop vector.
  double t1 =
      c.fprec_mul(ledge_cast(c, site(2), start.addr(), vec.addr()), ldf32(guest_data::FloatFour));
  // A small depth means a high surface: with a lift of 5, a depth under 1.5 is a step more than
  // 3.5 above the position. Both limits themselves pass.
  if (t1 < ldf32(guest_data::FloatOneAndHalf)) return false;
  float t1f = static_cast<float>(t1);
  if (t1f > ldf32(guest_data::Float_2FD954)) return false;
  double len = ldf32(guest_data::FloatThree);
  double reach = ldf32(guest_data::FloatTwo);
  // The step's height above the character. The wide value positions the next cast, while the
  // rounded u goes into the anchor.
  double diff = c.fprec(lift - t1f);
  float u = static_cast<float>(diff);
  // The horizontal casts start over the character itself, not at the point ahead used for the
  // downward cast. The added tenth lifts this one just above the step's surface.
  q.set(0, pos.get(0));
  q.set(1, static_cast<float>(c.fprec(c.fprec(diff + pos.get(1)) + ldf32(guest_data::FloatTenth))));
  q.set(2, pos.get(2));
  q.set(3, pos.get(3));
  for (uint32_t i = 0; i < 4; ++i) d.set(i, static_cast<float>(c.fprec(len * h.get(i))));
  double t2 = c.fprec_mul(ledge_cast(c, site(3), start.addr(), vec.addr()), len);
  // The space above the step must be free as far as reach: a fraction of 0.5 over 3 units is 1.5,
  // short of 2, and counts as blocked.
  if (t2 < reach) return false;
  // Only y changes for the lower cast; x, z and w are still those of the upper start.
  q.set(1, static_cast<float>(c.fprec(static_cast<double>(q.get(1)) - ldf32(guest_data::Float_2F61A0))));
  for (uint32_t i = 0; i < 4; ++i) d.set(i, static_cast<float>(c.fprec(len * h.get(i))));
  double t3 = c.fprec_mul(ledge_cast(c, site(4), start.addr(), vec.addr()), len);
  // Here the test is reversed, as the step's face has to be met within reach. A fraction of 0.5
  // gives 1.5 and passes.
  if (t3 > reach) return false;
  double t3f = static_cast<float>(t3);
  std::array<float, 4> r;
  // Walks from the position along the heading to the face that was hit. w is handled after the
  // loop because its product is not rounded to a float first, so folding it into the loop can
  // change the result.
  for (uint32_t i = 0; i < 3; ++i) {
    float prod = static_cast<float>(c.fprec(t3f * h.get(i)));
    r[i] = static_cast<float>(c.fprec(static_cast<double>(pos.get(i)) + prod));
  }
  r[3] = static_cast<float>(c.fprec(static_cast<double>(pos.get(3)) + c.fprec(t3f * h.get(3))));
  std::array<float, 4> a = {r[0], static_cast<float>(c.fprec(static_cast<double>(u) + r[1])), r[2], r[3]};
  GuestLocal rotated(c, Vec4::kSize, 4);
  // The fixed anchor offset is turned by the scene object's yaw before it is subtracted, so it
  // follows the way the character faces.
  c.icall_cdecl(site(5), guest_addr::RotateVectorAboutY, rotated.addr(), 0.0f, CharacterBLedge::kAnchorY,
                CharacterBLedge::kAnchorZ, 0.0f, ldf32(scene + CharacterBStick::kSceneYaw));
  GuestVec4 o{rotated.addr()};
  GuestVec4 anchor{self + CharacterBLedge::kAnchor};
  GuestVec4 offset{self + CharacterBLedge::kTargetOffset};
  for (uint32_t i = 0; i < 4; ++i) {
    anchor.set(i, static_cast<float>(c.fprec(static_cast<double>(a[i]) - o.get(i))));
  }
  // Reads back the anchor just stored, so this loop must come after the one above.
  for (uint32_t i = 0; i < 4; ++i) {
    offset.set(i, static_cast<float>(c.fprec(static_cast<double>(anchor.get(i)) - pos.get(i))));
  }
  return true;
}

}  // namespace

// AL = 1 when a ledge was found and its anchor stored.
GUEST_FUNCTION(0x107050, CharacterB_CheckLedgeProbe) {
  uint32_t self = c.g_ecx;
  bool found = ledge_probe(c, site, self);
  c.set_al(found ? 1 : 0);
  c.ret(0);
}
