// PathWalker: motion along the path, the turn-back test, the start on the path and the jumps
// between marked path points.
#include <cmath>

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/common/x87_steps.h"
#include "title/engine/scene_base/scene_node.h"
#include "title/game/character_base/character_object.h"
#include "title/game/listeners/asset_ref_cache.h"
#include "title/game/listeners/path_follower.h"
#include "title/game/object_core/registered_object.h"
#include "title/game/world_entities_4/path_walker.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_scene_setters.h"
#include "title/symbols/game_world_entities_4.h"
#include "title/symbols/platform.h"
#include "title/symbols/engine_core.h"

namespace {

inline constexpr float kTurnBackRange = 49.0f;
inline constexpr float kTurnBackRangeState17 = 81.0f;
inline constexpr uint32_t kTurnBackCharacterState = 17;
inline constexpr float kStartBoost = 1.05f;
inline constexpr uint32_t kStartFlags = (1u << 21) | 1u;
inline constexpr uint32_t kStartAttachmentType = 0x0200005F;
inline constexpr uint32_t kStartAttachmentRecord = 0x0100000D;
inline constexpr uint32_t kRotationMode = 4;
inline constexpr uint8_t kJumpPointBit = 0x01;
inline constexpr uint32_t kLinkedReady = 2;

uint32_t walker_scene(uint32_t self) { return ld32(self + RegisteredObject::kSceneObject); }
// Needs a path set with a current follower; neither pointer is tested here.
uint32_t walker_follower(uint32_t self) { return ld32(ld32(self + PathSetWalker::kPathSet) + WalkerPathSet::kCurrent); }

// The 40-byte point entries of the follower's point-list asset.
uint32_t walker_points(uint32_t follower) {
  uint32_t asset = ld32(ld32(follower + PathFollower::kItem) + AssetRefCacheItem::kAsset);
  return guest_self_relative(asset + PointListAsset::kTableOffset);
}

// One marked point doesn't make a jump: PathWalker_TryStartJump needs two in succession, the
// take-off and the landing.
bool walker_is_jump_point(uint32_t points, uint32_t i) {
  return (ld8(points + i * PointEntry::kSize + PointEntry::kFlags) & kJumpPointBit) != 0;
}

// atan2(ax - bx, az - bz) with the differences and the result as 32-bit floats.
float walker_yaw_between(GuestContext& c, double ax, double az, double bx, double bz) {
  // The differences are rounded to floats before the arctangent. The x difference comes first, so
  // the angle is measured from the z axis: (0, 0) against (0, 10) gives atan2(0, -10), which is
  // pi.
  float dx = static_cast<float>(c.fprec(ax - bx));
  float dz = static_cast<float>(c.fprec(az - bz));
  return static_cast<float>(x87_step::fpatan(c, dx, dz));
}

// One animation for each jump kind that PathWalker_TryStartJump derives from the height
// difference, and the resume state stored with it.
struct JumpAnims {
  uint32_t kind1, kind2, other;
  uint16_t resume;
};
constexpr JumpAnims kJumpPlain = {0x09000088, 0x090000DB, 0x09000089, 6};
constexpr JumpAnims kJumpVariant = {0x09000086, 0x090000DA, 0x09000087, 8};

}  // namespace

// Advances the follower by the given distance, then copies its point and yaw to the scene object.
// The words are copied as raw bits, and kWorldValid is cleared after each write so the world
// transform isn't taken as current.
GUEST_FUNCTION(0x17BF00, PathWalker_FollowPath) {
  uint32_t self = c.g_ecx;
  float distance = c.arg_f32(0);
  uint32_t f = walker_follower(self);
  c.icall_this(site(1), guest_addr::PathFollower_Advance, f, distance, 1u);
  uint32_t scene = walker_scene(self);
  const uint32_t pos = scene + SceneNode::kPosition;
  const uint32_t fp = f + PathFollower::kPoint;
  st32(pos + Vec4::kX, ld32(fp + Vec4::kX));
  st8(scene + SceneNode::kWorldValid, 0);
  st32(pos + Vec4::kZ, ld32(fp + Vec4::kZ));
  st8(scene + SceneNode::kWorldValid, 0);
  // Without this flag only x and z follow the path, and the object keeps its own height.
  if ((ld32(ld32(self + RegisteredObject::kResourceNode) + WalkerNode::kFlags) & WalkerNode::kFollowHeight) != 0) {
    st32(pos + Vec4::kY, ld32(fp + Vec4::kY));
    st8(scene + SceneNode::kWorldValid, 0);
  }
  st32(scene + WalkerScene::kYaw, ld32(f + PathFollower::kYaw));
  st8(scene + SceneNode::kWorldValid, 0);
  c.ret(4);
}

GUEST_FUNCTION(0x17BF80, PathWalker_FollowPathByAnimation) {
  uint32_t self = c.g_ecx;
  {
    GuestLocal v(c, Vec4::kSize, 4);
    c.icall_this(site(1), guest_addr::GameObject_ApplyModelOffset, self, v.addr(), 0u);
    // The animation's own z movement becomes the path distance. The absolute value makes the
    // walker advance along the path whichever way the model moves on its z axis.
    stf32(self + PathSetWalker::kSpeed, std::fabs(ldf32(v + Vec4::kZ)));
  }
  // The distance stays in kSpeed, where the turn-back test and the jump start read it as the
  // current step.
  c.call_this(site(2), PathWalker_FollowPath, self, ldf32(self + PathSetWalker::kSpeed));
  c.ret(0);
}

// Works in two stages. Unless skipped, the character must be near and at a small enough angle;
// then the path points ahead and behind are compared. The answer is in al, and kReverseHeading is
// written only when that answer is yes.
GUEST_FUNCTION(0x17C190, PathWalker_ShouldTurnBack) {
  uint32_t self = c.g_ecx;
  // Only the low byte of the argument counts.
  bool skip = (c.arg(0) & 0xFF) != 0;
  uint32_t scene = walker_scene(self);
  const uint32_t pos = scene + SceneNode::kPosition;
  bool answer = false;
  bool go_on = true;
  if (!skip) {
    float range = kTurnBackRange;
    uint32_t character = ld32(guest_data::ActiveCharacter);
    if (ld32(character + CharacterObject::kState) == kTurnBackCharacterState) range = kTurnBackRangeState17;
    c.icall_cdecl(site(1), guest_addr::FlatDistanceFromActiveCharacter, pos);
    // Written as a negated less-than, so the exact limit and a NaN both end the test with no turn.
    if (!(c.fpop() < range)) {
      go_on = false;
    } else {
      uint32_t a = ld32(guest_data::ActiveCharacterSceneObject) + SceneNode::kPosition;
      float ang = walker_yaw_between(c, ldf32(a + Vec4::kX), ldf32(a + Vec4::kZ), ldf32(pos + Vec4::kX), ldf32(pos + Vec4::kZ));
      // Measures the character's direction against the walker's yaw. With the walker at the origin
      // and yaw 0, a character at z = -10 gives pi + pi, which wraps to 0, and one at z = 10 gives
      // a half turn. This fits the yaw that PathWalker_TryStartJump sets for movement towards -z,
      // which is 0.
      ang = static_cast<float>(c.fprec(static_cast<double>(ang) + ldf32(guest_data::FloatPi)));
      ang = static_cast<float>(c.fprec(static_cast<double>(ang) - ldf32(scene + WalkerScene::kYaw)));
      c.icall_cdecl(site(2), guest_addr::WrapAngle, ang);
      if (!(std::fabs(c.fpop()) < ldf32(guest_data::Float_32B464))) go_on = false;
    }
  }
  if (go_on) {
    GuestLocal rec(c, WalkerProbe::kSize, 4);
    // The probe looks one step of kSpeed along the path, so the speed must be set before this
    // method is called.
    st32(rec + WalkerProbe::kDistance, ld32(self + PathSetWalker::kSpeed));
    st8(rec + WalkerProbe::kFlags, WalkerProbe::kBothWays);
    c.icall_this(site(3), guest_addr::PathFollower_ProbeAheadBehind, walker_follower(self), rec.addr());
    uint32_t a_scene = ld32(guest_data::ActiveCharacterSceneObject);
    // With no character scene object there is nothing to compare, and the answer stays no.
    if (a_scene != 0) {
      const uint32_t a = a_scene + SceneNode::kPosition;
      // Squared distance in the x-z plane; the root isn't needed, since the two results are only
      // compared with each other.
      auto dist2 = [&](uint32_t p) {
        double dx = c.fprec(static_cast<double>(ldf32(p + Vec4::kX)) - ldf32(a + Vec4::kX));
        double dz = c.fprec(static_cast<double>(ldf32(p + Vec4::kZ)) - ldf32(a + Vec4::kZ));
        return c.fprec(c.fprec(dx * dx) + c.fprec(dz * dz));
      };
      double db = dist2(rec + WalkerProbe::kBehind);
      double da = dist2(rec + WalkerProbe::kAhead);
      // Turns only if the point behind is farther from the character. Squared distances of 121
      // behind and 81 ahead mean a turn, while a tie keeps the direction.
      if (db > da) {
        st32(self + PathSetWalker::kReverseHeading, ld32(rec + WalkerProbe::kHeadingBehind));
        answer = true;
      }
    }
  }
  c.set_al(answer ? 1 : 0);
  c.ret(4);
}

// Returns 1 after taking a path step and 0 when a turn is due. It doesn't turn by itself, so the
// caller must act on the 0.
GUEST_FUNCTION(0x17C2D0, PathWalker_StepOrTurn) {
  uint32_t self = c.g_ecx;
  uint32_t skip = c.arg(0);
  c.call_this(site(1), PathWalker_ShouldTurnBack, self, skip);
  if (c.al() != 0) {
    c.set_al(0);
  } else {
    c.icall_this(site(2), guest_addr::PathRecordSet_AdvanceObject, ld32(self + PathSetWalker::kPathSet), walker_scene(self),
                 ldf32(self + PathSetWalker::kSpeed));
    c.set_al(1);
  }
  c.ret(4);
}

// Needs kLinkedArg and a path set with a current follower, which PathWalker_SetUp provides before
// it calls this.
GUEST_FUNCTION(0x17C090, PathWalker_StartOnPath) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::GameObject_CreateLinkedObject, self, ld32(self + PathSetWalker::kLinkedArg), 1u);
  uint32_t scene = walker_scene(self);
  if (c.g_eax == kLinkedReady) {
    uint32_t m = scene != 0 ? ld32(scene + WalkerScene::kLinked) : 0;
    if (m != 0) {
      // Clears the flag bit that entering state 4 sets again for a jump.
      st8(m + WalkerScene::kLinkedFlags, ld8(m + WalkerScene::kLinkedFlags) & ~1u);
      // Doubles the stored value in place, so running this twice on the same linked object would
      // scale it by four.
      double s = ldf32(m + WalkerScene::kLinkedScale128);
      stf32(m + WalkerScene::kLinkedScale128, static_cast<float>(c.fprec(s + s)));
    }
  }
  c.icall_this(site(2), guest_addr::GameObject_ShrinkScale, self);
  scene = walker_scene(self);
  if (scene != 0) c.icall_this(site(3), guest_addr::SceneObject_SetGroupMask, scene, guest_data::AssetManager, 1u);
  c.icall_this(site(4), guest_addr::GameObject_SetFlags, self, kStartFlags);
  c.icall_this(site(5), guest_addr::GameObject_EnsureAttachment, self, 0u, 0u, kStartAttachmentType, kStartAttachmentRecord);
  c.icall_this(site(6), guest_addr::GameObject_UnhighlightAttachment, self);
  c.icall_this(site(7), guest_addr::RegisteredObject_SetFlag4, self);
  // The motion values are reset before state 5 is entered, so the walker starts at rest.
  stf32(self + PathSetWalker::kCharacterMeasure, 0.0f);
  stf32(self + PathSetWalker::kSpeed, 0.0f);
  stf32(self + PathSetWalker::kTargetSpeed, 0.0f);
  stf32(self + PathSetWalker::kTimer, 0.0f);
  st32(self + PathSetWalker::kFlags, ld32(self + PathSetWalker::kFlags) | PathSetWalker::kStartedFlag);
  stf32(self + PathSetWalker::kBoost, kStartBoost);
  c.icall_this(site(8), guest_addr::PathWalker_EnterState5, self);
  scene = walker_scene(self);
  const uint32_t pos = scene + SceneNode::kPosition;
  // Passes the object's present position to the follower as four raw words, together with the
  // scene object, so the path is joined from where the walker stands.
  c.icall_this(site(9), guest_addr::PathFollower_PlaceObject, walker_follower(self), ld32(pos + Vec4::kX),
               ld32(pos + Vec4::kY), ld32(pos + Vec4::kZ), ld32(pos + Vec4::kW), scene);
  c.ret(0);
}

// --- jumps ---

GUEST_FUNCTION(0x17BE20, PathWalker_EnterState4) {
  uint32_t self = c.g_ecx;
  uint32_t variant = c.arg(0);
  uint32_t kind = c.arg(1);
  // The previous event is dropped and the weight set to 0 before the new animation is requested;
  // the model entry below reads the weight through its address.
  st32(self + PathSetWalker::kEventId, 0);
  stf32(self + PathSetWalker::kWeight, 0.0f);
  // Any nonzero variant selects the second set and resume state 8; zero gives the first set and 6.
  const JumpAnims& t = variant != 0 ? kJumpVariant : kJumpPlain;
  // Any kind other than 1 or 2 uses the third animation.
  uint32_t anim = kind == 1 ? t.kind1 : kind == 2 ? t.kind2 : t.other;
  st16(self + PathSetWalker::kResume, t.resume);
  c.icall_this(site(1), guest_addr::GameObject_RequestAnimation, self, anim);
  c.icall_this(site(2), guest_addr::GameObject_SetModelEntryValue, self, self + PathSetWalker::kWeight, 0u);
  // Added to the flags, so other bits such as the started flag are kept.
  st32(self + PathSetWalker::kFlags, ld32(self + PathSetWalker::kFlags) | PathSetWalker::kJumpPhase1);
  uint32_t m = ld32(walker_scene(self) + WalkerScene::kLinked);
  if (m != 0) {
    st8(m + WalkerScene::kLinkedFlags, ld8(m + WalkerScene::kLinkedFlags) | 1u);
    st32(m + WalkerScene::kLinkedWord124, 0);
  }
  c.icall_this(site(3), guest_addr::GameObject_HighlightAttachment, self);
  st32(self + PathSetWalker::kState, 4);
  c.ret(8);
}

// Looks for two marked points in a row, starting at the current index or the one after it. If the
// first is less than a step away, it records the kind and landing index, enters state 4, turns the
// walker and returns 1. Otherwise it returns 0 and leaves the walker's fields unchanged.
GUEST_FUNCTION(0x17C5C0, PathWalker_TryStartJump) {
  uint32_t self = c.g_ecx;
  uint32_t variant = c.arg(0);
  uint32_t f = walker_follower(self);
  uint32_t i = ld32(f + PathFollower::kIndex);
  uint32_t points = walker_points(f);
  c.icall_this(site(1), guest_addr::PathFollower_NextIndex, f, i);
  uint32_t n = c.g_eax;
  uint32_t a, b;
  bool found = false;
  // With points 4 and 5 marked, a follower at 4 finds the pair here. A follower at 3, whose next
  // index is 4, finds the same pair in the second branch.
  if (walker_is_jump_point(points, i) && walker_is_jump_point(points, n)) {
    a = i;
    b = n;
    found = true;
  } else if (walker_is_jump_point(points, n)) {
    c.icall_this(site(2), guest_addr::PathFollower_NextIndex, f, n);
    uint32_t m = c.g_eax;
    if (walker_is_jump_point(points, m)) {
      a = n;
      b = m;
      found = true;
    }
  }
  if (!found) {
    c.set_al(0);
    c.ret(4);
    return;
  }
  c.icall_this(site(3), guest_addr::PathFollower_DistanceToPoint, f, a);
  // The jump begins only when the take-off point is closer than the current step, so that this
  // step would reach or pass it.
  if (!(c.fpop() < ldf32(self + PathSetWalker::kSpeed))) {
    c.set_al(0);
    c.ret(4);
    return;
  }
  float ax, az, bx, bz;
  {
    GuestLocal pa(c, Vec4::kSize, 4);
    GuestLocal pb(c, Vec4::kSize, 4);
    c.vcall(site(4), f, PathFollower::kSlotGetPoint, pa.addr(), a);
    c.vcall(site(5), f, PathFollower::kSlotGetPoint, pb.addr(), b);
    float dy = static_cast<float>(c.fprec(static_cast<double>(ldf32(pb + Vec4::kY)) - ldf32(pa + Vec4::kY)));
    uint32_t kind;
    // Sorts the jump by height difference. With bounds of -1 and 1, a drop of 2 is kind 1, a rise
    // of 0.5 is kind 2 and a rise of exactly 1 is kind 3.
    if (dy <= ldf32(guest_data::FloatMinusOne)) kind = 1;
    else if (!(dy >= ldf32(guest_data::FloatOne))) kind = 2;
    else kind = 3;
    st32(self + PathSetWalker::kJumpKind, kind);
    // The coordinates are copied out because the two point buffers end with this scope, while the
    // yaw is computed after state 4 is entered.
    ax = ldf32(pa + Vec4::kX);
    az = ldf32(pa + Vec4::kZ);
    bx = ldf32(pb + Vec4::kX);
    bz = ldf32(pb + Vec4::kZ);
  }
  c.call_this(site(6), PathWalker_EnterState4, self, variant, ld32(self + PathSetWalker::kJumpKind));
  // PathWalker_PrepareJump uses this index to look the landing point up again.
  st32(self + PathSetWalker::kLandingIndex, b);
  uint32_t scene = walker_scene(self);
  // Take-off minus landing, so a jump from (0, 0) to (0, 10) sets a yaw of pi.
  stf32(scene + WalkerScene::kYaw, walker_yaw_between(c, ax, az, bx, bz));
  st8(scene + SceneNode::kWorldValid, 0);
  c.set_al(1);
  c.ret(4);
}

// Works out where the jump should end and how much to stretch the animation's movement to get
// there. The jump kind, landing index and resume state must already be stored by
// PathWalker_TryStartJump.
GUEST_FUNCTION(0x17C310, PathWalker_PrepareJump) {
  uint32_t self = c.g_ecx;
  uint32_t scene = walker_scene(self);
  const uint32_t p = scene + SceneNode::kPosition;
  uint32_t l = walker_points(walker_follower(self)) + ld32(self + PathSetWalker::kLandingIndex) * PointEntry::kSize;
  float d[4];
  d[0] = static_cast<float>(c.fprec(static_cast<double>(ldf32(l + PointEntry::kX)) - ldf32(p + Vec4::kX)));
  d[1] = static_cast<float>(c.fprec(static_cast<double>(ldf32(l + PointEntry::kY)) - ldf32(p + Vec4::kY)));
  d[2] = static_cast<float>(c.fprec(static_cast<double>(ldf32(l + PointEntry::kZ)) - ldf32(p + Vec4::kZ)));
  // The negated w cancels the position's own w in the sum below, which leaves 0 in the target.
  d[3] = -ldf32(p + Vec4::kW);
  uint32_t kind = ld32(self + PathSetWalker::kJumpKind);
  // Picks three consecutive slots out of eighteen: nine per resume state, three per kind. Resume
  // state 8 with kind 2 gives 9 + 3, so offsets 12, 13 and 14 from the first are called.
  uint32_t slot = PathSetWalker::kSlotFirstParam + (ld16(self + PathSetWalker::kResume) == 6 ? 0 : 9) +
                  (kind == 1 ? 0 : kind == 2 ? 3 : 6);
  double p0, p1, p2;
  c.vcall(site(1), self, slot);
  // Each result is popped before the next call, so the values don't pile up on the x87 stack.
  p0 = c.fpop();
  c.vcall(site(2), self, slot + 1);
  p1 = c.fpop();
  c.vcall(site(3), self, slot + 2);
  p2 = c.fpop();
  double h = c.fprec(c.fprec(static_cast<double>(d[2]) * d[2]) + c.fprec(static_cast<double>(d[0]) * d[0]));
  double zero = ldf32(guest_data::FloatZero);
  // The root is taken only when the sum is not below zero; a NaN fails the comparison as well and
  // becomes zero.
  double hd = h >= zero ? x87_step::fsqrt(c, h) : zero;
  // The target lies p2 short of the landing point in the x-z plane. For x and z differences of 3
  // and 4 the distance is 5; with p2 = 1, q is 4 and r is 0.8, so the target is offset by 2.4 and
  // 3.2.
  float q = static_cast<float>(c.fprec_sub(hd, p2));
  double r = c.fprec_div(q, hd);
  const uint32_t t = self + PathSetWalker::kJumpTarget;
  stf32(t + Vec4::kX, static_cast<float>(c.fprec(ldf32(p + Vec4::kX) + c.fprec(d[0] * r))));
  // The height isn't shortened by r: the target takes the full height difference.
  stf32(t + Vec4::kY, static_cast<float>(c.fprec(static_cast<double>(ldf32(p + Vec4::kY)) + d[1])));
  stf32(t + Vec4::kZ, static_cast<float>(c.fprec(ldf32(p + Vec4::kZ) + c.fprec(d[2] * r))));
  stf32(t + Vec4::kW, static_cast<float>(c.fprec(static_cast<double>(ldf32(p + Vec4::kW)) + d[3])));
  // The scales are ratios of needed to nominal movement, p0 for height and p1 for forward travel,
  // so both must be nonzero. A q of 4 with a p1 of 2 doubles the forward motion. The absolute
  // value leaves the direction to the animation.
  stf32(self + PathSetWalker::kJumpVerticalScale,
        static_cast<float>(std::fabs(c.fprec_div(d[1], p0))));
  stf32(self + PathSetWalker::kJumpForwardScale, static_cast<float>(std::fabs(c.fprec_div(q, p1))));
  c.ret(0);
}

// Moves the walker by the animation's own offset during a jump, stretched by the two factors that
// PathWalker_PrepareJump must have stored before.
GUEST_FUNCTION(0x17BFC0, PathWalker_ApplyJumpMotion) {
  uint32_t self = c.g_ecx;
  {
    GuestLocal v(c, Vec4::kSize, 4);
    GuestLocal m(c, Matrix4::kSize, 4);
    GuestLocal u(c, Vec4::kSize, 4);
    c.icall_this(site(1), guest_addr::GameObject_ApplyModelOffset, self, v.addr(), 0u);
    // Scaling comes before the rotation because the factors belong to the model's own y and z
    // axes. The sideways x offset is left as it is.
    stf32(v + Vec4::kY, static_cast<float>(c.fprec(static_cast<double>(ldf32(v + Vec4::kY)) *
                                                   ldf32(self + PathSetWalker::kJumpVerticalScale))));
    stf32(v + Vec4::kZ, static_cast<float>(c.fprec(static_cast<double>(ldf32(v + Vec4::kZ)) *
                                                   ldf32(self + PathSetWalker::kJumpForwardScale))));
    uint32_t scene = walker_scene(self);
    // The scene object's rotation turns the scaled offset from model axes to the walker's heading;
    // without it each jump would run along the same fixed axis.
    c.icall_this(site(2), guest_addr::BuildRotationMatrix, m.addr(), scene + SceneNode::kRotation, kRotationMode);
    c.icall_std(site(3), guest_addr::Xgx_VectorTransform, u.addr(), v.addr(), m.addr());
    c.icall_this(site(4), guest_addr::SceneObject_Translate, scene, u.addr());
  }
  c.ret(0);
}
