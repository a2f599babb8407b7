// Character F's wall probes: whether the character may start pressing against the surface its
// model touches, the free distances on both sides of a surface it presses against, and a ledge in
// front of it while it does.
#include <array>
#include <cmath>

#include "runtime/core/guest.h"
#include "runtime/core/guest_x87_ops.h"
#include "title/common/layouts.h"
#include "title/game/character_f_states/character_f_states.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_a_states_3.h"
#include "title/symbols/game_character_b.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_character_f_states.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_objects_2.h"
#include "title/symbols/engine_core.h"

namespace {

namespace F = CharacterFStateFields;
namespace S = CharacterFStateScene;
namespace M = CharacterFStateModel;
namespace Q = CharacterFProbeQuery;
using WallV4 = std::array<float, 4>;

constexpr uint32_t kWallState = 44;
// Both numbers go to Character_SetBehaviourState: 44 from wall_try with phase argument 1, 45 from
// wall_ledge with phase argument 0.
constexpr uint32_t kLedgeState = 45;
// As the param of wall_try, this runs the full test, stick included, and stores the yaw and
// normal, but skips the state change.
constexpr uint32_t kTestOnly = 0xFFFFFFFFu;
// Vertical reach of the ledge probe. wall_ledge turns the hit fraction into a distance with the
// RaisedPointHeight data word, so that word has to hold the same length, 3.5, for the result to be
// in world units.
constexpr float kWallLedgeDown = -3.5f;
constexpr float kWallHangUp = 2.45f;
constexpr float kWallHangBack = -1.0f;

// Copies the four floats out of guest memory, so later guest calls that write to the address do
// not change the returned value.
WallV4 wall_load(uint32_t a) {
  GuestVec4 g{a};
  return {g.get(0), g.get(1), g.get(2), g.get(3)};
}

void wall_store(uint32_t a, const WallV4& v) {
  GuestVec4 g{a};
  for (uint32_t i = 0; i < 4; ++i) g.set(i, v[i]);
}

WallV4 wall_heading(GuestContext& c, uint32_t ret, uint32_t self) {
  // The callee writes its result through a guest address, so the vector lives on the guest stack
  // and is copied out before the local goes out of scope.
  GuestLocal h(c, Vec4::kSize, 4);
  c.icall_this(ret, guest_addr::Character_GetHeadingNegZAxis, self, h.addr());
  return wall_load(h.addr());
}

// A full scene probe on a record of the caller's; the record is left for the caller to read.
void wall_scene_probe(GuestContext& c, const GuestSite& site, uint32_t n, uint32_t record, const WallV4& start,
                      const WallV4& vector) {
  GuestLocal s(c, Vec4::kSize, 4);
  GuestLocal v(c, Vec4::kSize, 4);
  wall_store(s.addr(), start);
  wall_store(v.addr(), vector);
  // The word has to be zero before Segment_Set runs; the probe tests check this on entry to that
  // call.
  st32(record + Q::kWord156, 0);
  // The three calls use call sites n, n + 1 and n + 2, so a caller's next free site is n + 3. Both
  // queries work on the segment set here, and the record's fraction is read after the second one.
  c.icall_this(site(n), guest_addr::Segment_Set, record, s.addr(), v.addr(), 0u, 0u, 0u, 0u);
  c.icall_this(site(n + 1), guest_addr::AssetManager_SegmentQueryPackage, guest_data::AssetManager, record, 0u);
  c.icall_this(site(n + 2), guest_addr::AssetManager_SegmentQueryObjects, guest_data::AssetManager, record);
}

double wall_find(GuestContext& c, uint32_t ret, uint32_t start, const WallV4& vector) {
  GuestLocal v(c, Vec4::kSize, 4);
  wall_store(v.addr(), vector);
  c.icall_std(ret, guest_addr::Character_FindScenePointForPosition, start, v.addr());
  // The callee leaves the hit fraction on the x87 stack. It must be popped once per call to keep
  // the stack balanced; callers multiply it by the length of their vector to get a distance.
  return c.fpop();
}

double wall_wrap(GuestContext& c, uint32_t ret, double a) {
  c.icall_cdecl(ret, guest_addr::WrapAngle, static_cast<float>(a));
  return c.fpop();
}

// Runs the tests from cheap to costly: contact bit, gate value, slope of the normal, facing, scene
// probe, then the stick. The results are stored in two steps, the target yaw before the stick test
// and the normal after it, so a stick rejection still leaves a new yaw behind.
bool wall_try(GuestContext& c, const GuestSite& site, uint32_t self, uint32_t param, float height) {
  uint32_t scene = ld32(self + F::kSceneObject);
  uint32_t model = ld32(scene + S::kModel);
  if ((ld8(model + M::kContactFlags) & M::kContactBit) == 0) return false;
  if (ldf32(self + F::kLedgeGate) < ldf32(guest_data::FloatOne)) return false;
  WallV4 h = wall_heading(c, site(1), self);
  WallV4 n = wall_load(model + M::kContactNormal);
  // Element 1 is the vertical part of the normal, so this rejects floors, ceilings and slopes. A
  // value equal to the limit passes.
  if (std::fabs(static_cast<double>(n[1])) > ldf32(guest_data::FloatTenth)) return false;
  // Dot product of normal and heading, rounded after every multiply and add as the x87 would.
  // Facing the wall squarely gives -1: normal (0, 0, 1) with heading (0, 0, -1). Side-on gives 0,
  // which a limit of -0.5 rejects.
  double d = c.fprec(static_cast<double>(n[0]) * h[0]);
  for (uint32_t i = 1; i < 4; ++i) d = c.fprec(d + c.fprec(static_cast<double>(n[i]) * h[i]));
  if (d > ldf32(guest_data::Float_31509C)) return false;
  {
    GuestLocal record(c, Q::kSize, 4);
    WallV4 start = wall_load(scene + S::kPosition);
    start[1] = static_cast<float>(c.fprec(static_cast<double>(start[1]) + height));
    WallV4 twice;
    // The probe vector is the heading doubled, which is why the fraction is multiplied by 2 below.
    // A fraction of 0.5 is a reach of 1.0 and passes a limit of 1.5; 0.8 gives 1.6 and fails.
    for (uint32_t i = 0; i < 4; ++i) twice[i] = static_cast<float>(c.fprec(static_cast<double>(h[i]) + h[i]));
    wall_scene_probe(c, site, 2, record.addr(), start, twice);
    double reach = c.fprec(2.0 * ldf32(record + Q::kHitFraction));
    if (reach > ldf32(guest_data::FloatOneAndHalf)) return false;
    c.icall_this(site(5), guest_addr::EntryRef_GetU16At6, record + Q::kHitRef);
    if ((c.g_eax & CharacterFLedgeSurface::kPressable) == 0) return false;
  }
  // The push order matters: fpatan divides the first value pushed by the second, so this is
  // atan2(n[0], n[2]), the normal's angle about the vertical axis. Normal (0, 0, 1) gives 0.
  c.fpush(n[0]);
  c.fpush(n[2]);
  x87_op_fpatan(c);
  double a = c.fpop();
  double yaw = ldf32(scene + S::kYaw);
  stf32(self + F::kTargetYaw, static_cast<float>(wall_wrap(c, site(6), c.fprec_sub(yaw, a))));
  // Only param 0 and the test-only value ask for a deliberate push of the stick; any other param
  // skips this block.
  if (param == 0 || param == kTestOnly) {
    if (ldf32(self + F::kStickMagnitude) < ldf32(guest_data::FloatHalf)) return false;
    c.icall_cdecl(site(7), guest_addr::CameraOwner_GetCurrentCamera);
    uint32_t camera = c.g_eax;
    double view = ldf32(camera + CharacterFStateCamera::kViewYaw);
    // Stick angle plus camera yaw is the pushed direction in world terms. Its wrapped difference
    // from the normal's angle must be at most a quarter of pi either way.
    double turn = c.fprec_sub(c.fprec(static_cast<double>(ldf32(self + F::kStickAngle)) + view), a);
    if (std::fabs(wall_wrap(c, site(8), turn)) > ldf32(guest_data::FloatQuarterPi)) return false;
  }
  // Copied as raw words, so the float bits stay exact. A rejected contact never gets here and
  // keeps the previously stored normal.
  for (uint32_t i = 0; i < 4; ++i) st32(self + F::kContactNormal + 4 * i, ld32(model + M::kContactNormal + 4 * i));
  if (param != kTestOnly) c.icall_this(site(9), guest_addr::Character_SetBehaviourState, self, kWallState, 1u, param);
  return true;
}

// One side's clearance: R x the hit fraction of a probe along b x A (or A x b for the other side).
void wall_clearance(GuestContext& c, const GuestSite& site, uint32_t n, uint32_t self, uint32_t field, bool flip) {
  // Probes only while the stored clearance is below the minimum length. A larger value is kept as
  // it is, so the field must be reset elsewhere before it is measured again.
  if (!(ldf32(self + field) < ldf32(guest_data::NormaliseMinLength))) return;
  uint32_t scene = ld32(self + F::kSceneObject);
  double r = ldf32(guest_data::FloatFour);
  WallV4 b;
  {
    GuestLocal out(c, Vec4::kSize, 4);
    // wall_try stored yaw minus the normal's angle, so while the scene yaw is unchanged this
    // difference gives that angle back, up to whole turns.
    double angle = c.fprec(static_cast<double>(ldf32(scene + S::kYaw)) - ldf32(self + F::kTargetYaw));
    c.icall_cdecl(site(n), guest_addr::HeadingVectorFromYaw, out.addr(), static_cast<float>(angle));
    b = wall_load(out.addr());
  }
  WallV4 a = wall_load(guest_data::SideClearanceAxis);
  auto cross = [&](const WallV4& u, const WallV4& v) -> WallV4 {
    return {static_cast<float>(c.fprec(c.fprec(static_cast<double>(u[1]) * v[2]) - c.fprec(static_cast<double>(u[2]) * v[1]))),
            static_cast<float>(c.fprec(c.fprec(static_cast<double>(u[2]) * v[0]) - c.fprec(static_cast<double>(u[0]) * v[2]))),
            static_cast<float>(c.fprec(c.fprec(static_cast<double>(u[0]) * v[1]) - c.fprec(static_cast<double>(u[1]) * v[0]))),
            0.0f};
  };
  // Swapping the operands negates the cross product, which gives the opposite side: b = (0, 0, -1)
  // and A = (0, 1, 0) give (1, 0, 0), and flipped (-1, 0, 0).
  WallV4 side = flip ? cross(a, b) : cross(b, a);
  WallV4 vector = {static_cast<float>(c.fprec(r * side[0])), static_cast<float>(c.fprec(r * side[1])),
                   static_cast<float>(c.fprec(r * side[2])), static_cast<float>(c.fprec(r * 0.0))};
  double t = wall_find(c, site(n + 1), scene + S::kPosition, vector);
  // The same r scales the probe and its fraction, so the field holds a distance: a fraction of
  // 0.25 over a length of 4 stores 1.0.
  stf32(self + field, static_cast<float>(c.fprec_mul(r, t)));
}

// Finds the top of the ledge with a downward probe, then its face with a forward one, and builds
// the hang point from both. Every rejection returns before the first store, so a failed call
// leaves the hang fields and the state alone.
bool wall_ledge(GuestContext& c, const GuestSite& site, uint32_t self, uint32_t param) {
  uint32_t scene = ld32(self + F::kSceneObject);
  const double k = ldf32(guest_data::FloatThree);
  WallV4 h = wall_heading(c, site(1), self);
  WallV4 p = wall_load(scene + S::kPosition);
  double reach = ldf32(guest_data::FloatOneAndHalf);
  WallV4 start;
  // The probe starts 1.5 ahead and k above the character: position (1, 2, 3, 4) with heading (0,
  // 0, -1) gives (1, 5, 1.5, 4).
  for (uint32_t i = 0; i < 4; ++i) start[i] = static_cast<float>(c.fprec(p[i] + c.fprec(reach * h[i])));
  start[1] = static_cast<float>(c.fprec(static_cast<double>(start[1]) + k));
  double t;
  {
    GuestLocal record(c, Q::kSize, 4);
    wall_scene_probe(c, site, 2, record.addr(), start, {0.0f, kWallLedgeDown, 0.0f, 0.0f});
    // The surface flags are consulted only when the hit has an entry; a hit without one goes on to
    // the distance tests.
    if (ld8(record + Q::kHitHasEntry) != 0) {
      c.icall_this(site(5), guest_addr::EntryRef_GetU16At6, record + Q::kHitRef);
      if ((c.g_eax & CharacterFLedgeSurface::kNoGrab) != 0) return false;
    }
    // Distance from the raised start down to the top, so the top lies k - t above the character. A
    // fraction of 0.5 gives t = 1.75 and a height of 1.25.
    t = c.fprec(static_cast<double>(ldf32(guest_data::RaisedPointHeight)) * ldf32(record + Q::kHitFraction));
  }
  if (t < ldf32(guest_data::Float_2F7758)) return false;
  if (t > ldf32(guest_data::Float_2F8E90)) return false;
  double u;
  {
    GuestLocal face(c, Vec4::kSize, 4);
    WallV4 f = p;
    f[1] = static_cast<float>(c.fprec(static_cast<double>(p[1]) - c.fprec(ldf32(guest_data::FloatTenth) + t)));
    wall_store(face.addr(), f);
    WallV4 v;
    for (uint32_t i = 0; i < 4; ++i) v[i] = static_cast<float>(c.fprec(k * h[i]));
    // Distance to the face along the heading; 0.5 of a length of 3 gives u = 1.5, while 0.7 gives
    // 2.1 and is rejected by a limit of 2.
    u = c.fprec_mul(k, wall_find(c, site(6), face.addr(), v));
  }
  if (u > ldf32(guest_data::FloatTwo)) return false;
  p = wall_load(scene + S::kPosition);
  WallV4 hang;
  for (uint32_t i = 0; i < 4; ++i) hang[i] = static_cast<float>(c.fprec(p[i] + c.fprec(u * h[i])));
  hang[1] = static_cast<float>(c.fprec(static_cast<double>(hang[1]) + c.fprec(k - t)));
  WallV4 r;
  {
    GuestLocal out(c, Vec4::kSize, 4);
    // Body offset from the ledge edge, turned to the character's yaw and then subtracted. At yaw
    // 0, an edge at (1, 3.25, 1.5) yields a hang point of (1, 0.8, 2.5).
    c.icall_cdecl(site(7), guest_addr::RotateVectorAboutY, out.addr(), 0.0f, kWallHangUp, kWallHangBack, 0.0f,
                  ldf32(scene + S::kYaw));
    r = wall_load(out.addr());
  }
  for (uint32_t i = 0; i < 4; ++i) hang[i] = static_cast<float>(c.fprec(static_cast<double>(hang[i]) - r[i]));
  wall_store(self + F::kHangPoint, hang);
  p = wall_load(scene + S::kPosition);
  WallV4 off;
  for (uint32_t i = 0; i < 4; ++i) off[i] = static_cast<float>(c.fprec(static_cast<double>(hang[i]) - p[i]));
  wall_store(self + F::kHangOffset, off);
  for (uint32_t i = 0; i < 4; ++i) st32(self + F::kRotationCopy + 4 * i, ld32(scene + S::kOrientation + 4 * i));
  // Bit 0 is always set in the param handed on: 0 becomes 1 and 2 becomes 3.
  c.icall_this(site(8), guest_addr::Character_SetBehaviourState, self, kLedgeState, 0u, param | 1u);
  return true;
}

}  // namespace

// thiscall (param, height), pops 8: AL = the contact was accepted (state 44 with param unless
// param is -1, which only tests).
GUEST_FUNCTION(0x126FC0, CharacterF_TryWallContact) {
  // Taken first, because the guest calls made later may overwrite ECX.
  uint32_t self = c.g_ecx;
  bool ok = wall_try(c, site, self, c.arg(0), c.arg_f32(1));
  c.set_al(ok ? 1 : 0);
  c.ret(8);
}

// thiscall (both), pops 4: refreshes side clearance A, and B too when both is not 0.
GUEST_FUNCTION(0x126CD0, CharacterF_UpdateSideClearances) {
  uint32_t self = c.g_ecx;
  uint32_t both = c.arg(0);
  // Each side takes two call sites, 1 and 2 for A, 3 and 4 for B.
  wall_clearance(c, site, 1, self, F::kClearanceA, false);
  if (both != 0) wall_clearance(c, site, 3, self, F::kClearanceB, true);
  c.ret(4);
}

// thiscall (param), pops 4: AL = a ledge lies ahead; its hang point is stored and state 45 set.
GUEST_FUNCTION(0x126800, CharacterF_ProbeLedgeAhead) {
  uint32_t self = c.g_ecx;
  bool ok = wall_ledge(c, site, self, c.arg(0));
  c.set_al(ok ? 1 : 0);
  c.ret(4);
}
