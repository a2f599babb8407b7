// The stretch segment chain and its leader: the segment's attach and per-frame stretch, the
// leader's set-up, path follower, path request, segment spawner, view tests, target choice,
// animation starters, event receivers and behaviour step.
#include <cmath>

#include "runtime/core/guest.h"
#include "title/common/random_step.h"
#include "title/game/listeners/asset_ref_cache.h"
#include "title/game/object_core/countdown_timer.h"
#include "title/game/world_entities_5/world_entities_5.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_1.h"
#include "title/symbols/game_objects_4.h"
#include "title/symbols/game_objects_5.h"
#include "title/symbols/game_world_entities_5.h"
#include "title/symbols/game_scene_setters.h"

namespace {

// StretchSegment (1056 bytes on GameObject).
namespace StretchSegmentRec {
// At the same offset as the leader's kTargetPoint, so StretchSegment_Step can copy it from the
// previous object whichever of the two records that object has.
inline constexpr uint32_t kTargetPoint = 740;  // Vec4
// 0 while the segment stretches out, 1 while it draws back; any other value ends it in
// StretchSegment_Step.
inline constexpr uint32_t kPhase = 964;        // s32
// Overlaps the leader's kFollower and the fields after it, so it may be read only from an object
// known to be a segment.
inline constexpr uint32_t kAnchor = 1020;      // Vec4
inline constexpr uint32_t kTimer = 1036;       // CountdownTimer
inline constexpr uint32_t kNode = 1044;        // ListNode {previous, next, payload}
}  // namespace StretchSegmentRec

// ChainLeader (1232 bytes on GameObject).
namespace ChainLeaderRec {
inline constexpr uint32_t kPlacement = 16;
// Set when animation 0x09000011 is started for a move, and cleared by ChainLeader_AdvanceOnPath on
// reaching an end of the path.
inline constexpr uint32_t kMoveBits = 560;     // byte; bit 0 moving along the path
// Set only once the follower has been initialised and placed, so a set bit means that kFollower
// may be read.
inline constexpr uint32_t kFollowBits = 561;   // byte; bit 0 has a follower
// Holds a single event: ChainLeader_ReceiveEvent writes it, and the behaviour step clears it after
// use. A second event before the next step replaces the first.
inline constexpr uint32_t kEventId = 588;
inline constexpr uint32_t kEventValue = 592;
// Either 0 or the address of this object's own kTargetPoint, as ChainLeader_SelectTarget leaves
// it.
inline constexpr uint32_t kTargetPointer = 736;
inline constexpr uint32_t kTargetPoint = 740;  // Vec4
// Return value of the behaviour step: reset to 2 at its start, and replaced by kChainGone when the
// closing event arrives.
inline constexpr uint32_t kResult = 944;
inline constexpr uint32_t kBehaviour = 952;
inline constexpr uint32_t kCurrentAnimation = 964;
// Number of 0x16000001 events that still get the fixed value 10.0 before the next random one.
inline constexpr uint32_t kCountdown = 968;    // s32
inline constexpr uint32_t kContactMask = 980;
inline constexpr uint32_t kFollower = 1020;    // PathFollower, or 0
inline constexpr uint32_t kParam80 = 1024;
inline constexpr uint32_t kAtStartEnd = 1028;  // byte
// 1 asks for the index 0 end of the path and 2 for elsewhere on it; 0 means no request.
inline constexpr uint32_t kRequest = 1030;     // u16
inline constexpr uint32_t kRangeA = 1036;      // f32
inline constexpr uint32_t kRangeB = 1040;      // f32
inline constexpr uint32_t kPathId = 1048;
inline constexpr uint32_t kTargetSet = 1052;   // byte
inline constexpr uint32_t kParamBlock = 1056;  // ObjectParamBlock
inline constexpr uint32_t kTimer = 1200;       // CountdownTimer
inline constexpr uint32_t kHead = 1208;        // ListNode head of the segments
inline constexpr uint32_t kParam72 = 1220;
inline constexpr uint32_t kModelValue = 1224;  // f32, model entry 0
}  // namespace ChainLeaderRec

// The path follower fields the leader touches.
namespace ChainFollower {
inline constexpr uint32_t kItem = 4;           // AssetRefCacheItem
inline constexpr uint32_t kPosition = 8;       // Vec4
inline constexpr uint32_t kYaw = 28;
inline constexpr uint32_t kIndex = 52;         // s32
inline constexpr uint32_t kFlags = 56;         // u16; bit 2 running backwards
inline constexpr uint32_t kDirection = 59;     // s8, 1 or -1
// Allocation size; kDirection at 59 is its last byte.
inline constexpr uint32_t kSize = 60;
}  // namespace ChainFollower

namespace ChainPointList {
// The stored offset counts from this field itself, not from the start of the asset; 0 means no
// table.
inline constexpr uint32_t kTableOffset = 76;
inline constexpr uint32_t kEntrySize = 40;
inline constexpr uint32_t kEntryWord = 28;
}  // namespace ChainPointList

namespace ChainPlacement {
inline constexpr uint32_t kBehaviour = 36;
inline constexpr uint32_t kRangeA = 52;
inline constexpr uint32_t kRangeB = 56;
inline constexpr uint32_t kPathId = 68;
inline constexpr uint32_t kParam72 = 72;
inline constexpr uint32_t kContactMask = 76;
inline constexpr uint32_t kParam80 = 80;
}  // namespace ChainPlacement

namespace ChainScene {
inline constexpr uint32_t kPitch = 216;
inline constexpr uint32_t kScaleZ = 240;
}  // namespace ChainScene

namespace ChainCharacter {
inline constexpr uint32_t kKind = 1188;
}  // namespace ChainCharacter

namespace ChainHitRecord {
inline constexpr uint32_t kFlags = 64;
}  // namespace ChainHitRecord

constexpr uint32_t kSegmentPoint = 0x10000006;
constexpr uint32_t kSegmentItemType = 0x020000B7;
constexpr float kSegmentPhaseTime = 0.08f;
constexpr uint32_t kSegmentSlotTurn = 121;
constexpr uint32_t kSegmentSlotLong = 122;
// Result that reports failure or the end of the object; the set-up and step functions return 2 to
// carry on.
constexpr uint32_t kChainGone = 0xFFFFFFFFu;
constexpr uint32_t kSegmentKey = 0x41000072;
constexpr uint32_t kSegmentVariant = 0x42000001;
constexpr uint32_t kChainNoPath = 0xFFFFFFFFu;
constexpr uint32_t kChainNoAsset = 0x0B000000u;
constexpr uint16_t kFollowerBackwards = 0x0004;
constexpr uint32_t kChainCharacterSeven = 7;
constexpr uint32_t kChainSlotTarget = 33;
constexpr uint32_t kChainSlot37 = 37;
constexpr uint32_t kChainSlotParams = 83;
constexpr uint32_t kChainSlotEnd = 86;
constexpr uint32_t kChainFirst = 0x09000002u;
// Highest case index: 0x09000073 - 0x09000002 = 0x71.
constexpr uint32_t kChainSpan = 0x71;
// Offsets of the case bodies from the start of ChainLeader_BehaviourStep. The position in this
// array is the case number in its switch, so the order must not change.
constexpr uint32_t kChainBlock[9] = {0x5F, 0x93, 0x121, 0x1B5, 0x237, 0x2CA, 0x306, 0x372, 0x379};

uint32_t chain_scene(uint32_t self) { return ld32(self + EntityFamilyE::kSceneObject); }

// Takes a sum of squares, not a length. Negative and NaN sums give zero, so a NaN point counts as
// being at no distance.
double chain_distance(GuestContext& c, double s) {
  double zero = ldf32(guest_data::FloatZero);
  return (s < zero || std::isnan(s)) ? zero : c.fprec_sqrt(s);
}

// The flag bit and the signed step describe the same direction and must change together: bit set
// with -1 becomes bit clear with 1.
void chain_reverse(uint32_t follower) {
  st16(follower + ChainFollower::kFlags, static_cast<uint16_t>(ld16(follower + ChainFollower::kFlags) ^ kFollowerBackwards));
  st8(follower + ChainFollower::kDirection, static_cast<uint8_t>(-static_cast<int8_t>(ld8(follower + ChainFollower::kDirection))));
}

// Request an animation, then (unless store is false) +1224 = value and model entry 0 bound to it.
void chain_start(GuestContext& c, uint32_t ret, uint32_t self, uint32_t anim, bool store, float value) {
  // Uses ret and, when a value is stored, ret + 1 as call sites, so a caller that stores one must
  // leave the following site number free.
  c.icall_this(ret, guest_addr::GameObject_RequestAnimation, self, anim);
  if (!store) return;
  stf32(self + ChainLeaderRec::kModelValue, value);
  c.icall_this(ret + 1, guest_addr::GameObject_SetModelEntryValue, self, self + ChainLeaderRec::kModelValue, 0u);
}

// True when p is nearer than the range field and its bearing is within the limit of the leader's
// yaw, both strictly. Any character flag in the mask hides every point; without an active
// character that test is skipped. The range is given as a field offset and the limit as the
// address of a float.
bool chain_view(GuestContext& c, GuestSite site, uint32_t self, uint32_t p, uint32_t mask, uint32_t range_field,
                uint32_t limit) {
  uint32_t ch = ld32(guest_data::ActiveCharacter);
  if (ch != 0) {
    c.icall_this(site(1), guest_addr::Character_TestFlags, ch, mask);
    if (c.g_eax != 0) return false;
  }
  uint32_t pos = chain_scene(self) + SceneObjectApi::kPosition;
  double d[4];
  // All four components enter the distance, so W matters: values of W that differ by 1 add 1 to
  // the sum of squares. The summing order fixes the rounding.
  for (uint32_t k = 0; k < 4; ++k) d[k] = c.fprec(static_cast<double>(ldf32(pos + 4 * k)) - ldf32(p + 4 * k));
  auto sq = [&](double v) { return c.fprec_mul(v, v); };
  double s = c.fprec(c.fprec(c.fprec(sq(d[3]) + sq(d[2])) + sq(d[1])) + sq(d[0]));
  if (!(chain_distance(c, s) < ldf32(self + range_field))) return false;
  c.icall_this(site(2), guest_addr::GameObject_YawFromPoint, self, p);
  float y = static_cast<float>(c.fpop());
  c.icall_cdecl(site(3), guest_addr::AngleDifference, ldf32(chain_scene(self) + SceneObjectApi::kYaw), y);
  return std::fabs(c.fpop()) < ldf32(limit);
}

}  // namespace

// ---- StretchSegment ----------------------------------------------------------------------------

// (The title keeps an exception-unwind frame around the destructor; no document gives its
// handler, so none is linked here.)
GUEST_FUNCTION(0x1864D0, StretchSegment_Destruct) {
  uint32_t self = c.g_ecx;
  // The class's own table goes in first, so virtual calls during destruction use it. The node is
  // unlinked before the base destructor runs, so the neighbours no longer point at this object.
  st32(self, guest_data::LinkedTimerObject_vtable);
  c.icall_this(site(1), guest_addr::ListNode_Unlink, self + StretchSegmentRec::kNode);
  c.icall_this(site(2), guest_addr::GameObject_Destruct, self);
  c.ret(0);
}

// Gives a new segment its model, starting point and timer. Returns kChainGone if the owner, the
// segment's scene object or the model item is missing, and 2 otherwise; on failure the phase and
// timer have not been written.
GUEST_FUNCTION(0x186B90, StretchSegment_AttachToOwner) {
  uint32_t self = c.g_ecx;
  uint32_t owner = c.arg(0);
  uint32_t scene = chain_scene(self);
  if (owner == 0 || scene == 0) {
    c.g_eax = kChainGone;
    c.ret(4);
    return;
  }
  uint32_t oscene = chain_scene(owner);
  uint32_t model = object_interface_model_item_of_scene(oscene);
  // The item is made from the package of the owner's model, so the owner must already have its
  // model.
  c.icall_cdecl(site(1), guest_addr::CreateItemForTypedRecord, ld32(model + SpawnModelItem::kPackage), kSegmentItemType);
  uint32_t item = c.g_eax;
  if (item == 0) {
    c.g_eax = kChainGone;
    c.ret(4);
    return;
  }
  {
    GuestLocal rec(c, AttachmentPointRecord::kSize);
    // When the owner has no such point, the segment keeps the position it was created at.
    if (we5_query_point(c, site(2), oscene, kSegmentPoint, rec.addr(), AttachmentQuery::kFlagsPlain)) {
      guest_copy(self + StretchSegmentRec::kAnchor, rec.addr(), Vec4::kSize);
      c.icall_this(site(3), guest_addr::SceneObject_SetPosition, scene, self + StretchSegmentRec::kAnchor);
    }
  }
  c.icall_this(site(4), guest_addr::SceneObject_Attach, scene, item);
  c.icall_this(site(5), guest_addr::SceneObject_SetGroupMask, scene, guest_data::AssetManager, 1u);
  stf32(self + StretchSegmentRec::kTimer + CountdownTimer::kRemaining, kSegmentPhaseTime);
  // The clock reading goes with the remaining time, so the countdown starts from now.
  st32(self + StretchSegmentRec::kTimer + CountdownTimer::kLastClock, ld32(guest_data::GameClock));
  st32(self + StretchSegmentRec::kPhase, 0);
  c.g_eax = 2;
  c.ret(4);
}

// Hangs the segment on the previous object's attachment point, aims it along the line to the
// target and sets its length from the distance and the phase. Returns 2 while it lives and
// kChainGone when the second phase has run out.
GUEST_FUNCTION(0x187820, StretchSegment_Step) {
  uint32_t self = c.g_ecx;
  c.icall_std(site(1), guest_addr::ListNode_PrevPayload, self + StretchSegmentRec::kNode);
  uint32_t prev = c.g_eax;
  // Without a previous object, the last anchor and target stay in use. If only the point query
  // fails, the anchor is kept but the target is still copied; it passes down the chain from link
  // to link.
  if (prev != 0) {
    GuestLocal rec(c, AttachmentPointRecord::kSize);
    if (we5_query_point(c, site(2), chain_scene(prev), kSegmentPoint, rec.addr(), AttachmentQuery::kFlagsPlain))
      guest_copy(self + StretchSegmentRec::kAnchor, rec.addr(), Vec4::kSize);
    rec.release();
    guest_copy(self + StretchSegmentRec::kTargetPoint, prev + StretchSegmentRec::kTargetPoint, Vec4::kSize);
  }
  uint32_t a = self + StretchSegmentRec::kAnchor;
  uint32_t t = self + StretchSegmentRec::kTargetPoint;
  auto diff = [&](uint32_t k) {
    // Anchor minus target, narrowed to float as a stored value would be, so that the later sums
    // round the same way.
    return static_cast<double>(static_cast<float>(c.fprec(static_cast<double>(ldf32(a + k)) - ldf32(t + k))));
  };
  double dx = diff(Vec4::kX), dy = diff(Vec4::kY), dz = diff(Vec4::kZ);
  auto sq = [&](double v) { return c.fprec_mul(v, v); };
  // fpatan divides the value pushed first by the one pushed second, so this is atan2(dx, dz): dx =
  // 1 with dz = 0 gives a yaw of half pi.
  c.fpush(dx);
  c.fpush(dz);
  x87_op_fpatan(c);
  float yaw = static_cast<float>(c.fpop());
  double h = chain_distance(c, c.fprec(sq(dx) + sq(dz)));
  // atan2(-dy, h), where h is the horizontal length and never negative, so the pitch stays within
  // a quarter turn: dy = 3 and h = 4 give about -0.64.
  c.fpush(-dy);
  c.fpush(h);
  x87_op_fpatan(c);
  float pitch = static_cast<float>(c.fpop());
  // Full length plus the constant two: differences of 0, 3 and 4 give 5 + 2 = 7.
  float stretch = static_cast<float>(
      c.fprec(chain_distance(c, c.fprec(c.fprec(sq(dy) + sq(dz)) + sq(dx))) + ldf32(guest_data::FloatTwo)));
  uint32_t timer = self + StretchSegmentRec::kTimer;
  int32_t phase = lds32(self + StretchSegmentRec::kPhase);
  float scale;
  // Phase 0 scales by c2 * (c1 - r) and phase 1 by c2 * r, so for the same r the two factors add
  // up to c1 * c2, and one phase mirrors the other.
  double c1 = ldf32(guest_data::Float_2EEC70), c2 = ldf32(guest_data::Float_32DFD4);
  if (phase == 0) {
    c.icall_this(site(3), guest_addr::CountdownTimer_TickRunning, timer);
    // A zero result means that the time is up. The timer is restarted for phase 1, and this frame
    // shows the segment at full length.
    if (c.al() == 0) {
      st32(self + StretchSegmentRec::kPhase, 1);
      stf32(timer + CountdownTimer::kRemaining, kSegmentPhaseTime);
      st32(timer + CountdownTimer::kLastClock, ld32(guest_data::GameClock));
      c.vcall(site(4), self, kSegmentSlotTurn);
      scale = stretch;
    } else {
      c.icall_this(site(5), guest_addr::CountdownTimer_UpdateB, timer);
      double r = c.fpop();
      scale = static_cast<float>(
          c.fprec(static_cast<double>(stretch) * c.fprec(c2 * c.fprec_sub(c1, r))));
    }
  } else if (phase == 1) {
    c.icall_this(site(3), guest_addr::CountdownTimer_TickRunning, timer);
    if (c.al() == 0) {
      // Returns before the scene object is written, so the last transform stays as it was.
      c.g_eax = kChainGone;
      c.ret(0);
      return;
    }
    c.icall_this(site(5), guest_addr::CountdownTimer_UpdateB, timer);
    double r = c.fpop();
    scale = static_cast<float>(c.fprec(static_cast<double>(stretch) * c.fprec_mul(c2, r)));
  } else {
    c.g_eax = kChainGone;
    c.ret(0);
    return;
  }
  uint32_t scene = chain_scene(self);
  stf32(scene + SceneObjectApi::kYaw, yaw);
  // The flag is cleared after each change of the transform, so that the world data worked out from
  // the old one is not reused.
  st8(scene + SceneObjectApi::kWorldValid, 0);
  stf32(scene + ChainScene::kPitch, pitch);
  st8(scene + SceneObjectApi::kWorldValid, 0);
  stf32(scene + ChainScene::kScaleZ, scale);
  st8(scene + SceneObjectApi::kWorldValid, 0);
  guest_copy(scene + SceneObjectApi::kPosition, a, Vec4::kSize);
  st8(scene + SceneObjectApi::kWorldValid, 0);
  // Called after the transform is complete, and only for a scale above 1.
  if (scale > ldf32(guest_data::FloatOne)) c.vcall(site(6), self, kSegmentSlotLong);
  c.g_eax = 2;
  c.ret(0);
}

// ---- ChainLeader: set-up, path and segments ------------------------------------------------------

GUEST_FUNCTION(0x186570, ChainLeader_CopyResourceParams) {
  uint32_t self = c.g_ecx;
  uint32_t node = ld32(self + ChainLeaderRec::kPlacement);
  if (node != 0) {
    // The behaviour is copied even when it is zero, unlike the six words below.
    st32(self + ChainLeaderRec::kBehaviour, ld32(node + ChainPlacement::kBehaviour));
    // The two arrays are read in pairs, so an entry added to one needs its partner at the same
    // place in the other.
    const uint32_t from[6] = {ChainPlacement::kRangeA,  ChainPlacement::kRangeB, ChainPlacement::kContactMask,
                              ChainPlacement::kParam72, ChainPlacement::kPathId, ChainPlacement::kParam80};
    const uint32_t to[6] = {ChainLeaderRec::kRangeA,  ChainLeaderRec::kRangeB, ChainLeaderRec::kContactMask,
                            ChainLeaderRec::kParam72, ChainLeaderRec::kPathId, ChainLeaderRec::kParam80};
    for (uint32_t i = 0; i < 6; ++i) {
      uint32_t w = ld32(node + from[i]);
      // A zero in the placement means not given and leaves the leader's present value alone.
      if (w != 0) st32(self + to[i], w);
    }
  }
  c.ret(0);
}

// (The title keeps an exception-unwind frame around the follower's construction; no document
// gives its handler, so none is linked here.)
GUEST_FUNCTION(0x1866A0, ChainLeader_EnsurePathFollower) {
  uint32_t self = c.g_ecx;
  uint32_t path = c.arg(0);
  uint32_t flags = c.arg(1);
  auto done = [&](uint32_t v) {
    c.g_eax = v;
    c.ret(8);
  };
  // Both markers mean that there is no path, so nothing is allocated.
  if (path == kChainNoPath || path == kChainNoAsset) return done(0);
  uint32_t scene = chain_scene(self);
  // A second call returns the follower already there and ignores the new path and flags.
  if (scene == 0 || ld32(self + ChainLeaderRec::kFollower) != 0) return done(ld32(self + ChainLeaderRec::kFollower));
  c.icall_cdecl(site(1), guest_addr::MemAlloc, ChainFollower::kSize, 0u);
  uint32_t f = c.g_eax;
  if (f != 0) {
    c.icall_this(site(2), guest_addr::PathFollower_Construct, f);
    f = c.g_eax;
  }
  st32(self + ChainLeaderRec::kFollower, f);
  if (f == 0) return done(0);
  c.icall_this(site(3), guest_addr::PathFollower_Init, f, path, flags, 1u);
  if (c.al() == 0) {
    // A follower that cannot load its path is disposed of through virtual slot 0, and the field is
    // cleared so that later code sees none.
    c.vcall(site(4), f, 0, 1u);
    st32(self + ChainLeaderRec::kFollower, 0);
    return done(0);
  }
  uint32_t pos = scene + SceneObjectApi::kPosition;
  c.icall_this(site(5), guest_addr::PathFollower_PlaceObject, f, ld32(pos + Vec4::kX), ld32(pos + Vec4::kY),
               ld32(pos + Vec4::kZ), ld32(pos + Vec4::kW), scene);
  // Makes the same turn that ChainLeader_AdvanceOnPath makes at an end, here for a follower placed
  // at index 0.
  if (ld32(f + ChainFollower::kIndex) == 0) chain_reverse(f);
  st8(self + ChainLeaderRec::kFollowBits, static_cast<uint8_t>(ld8(self + ChainLeaderRec::kFollowBits) | 1));
  done(f);
}

// Attaches the model and sets the controller values, then reads the placement and creates the
// follower. Returns kChainGone without a scene object or model, and 2 otherwise.
GUEST_FUNCTION(0x1871E0, ChainLeader_SetUp) {
  uint32_t self = c.g_ecx;
  uint32_t scene = chain_scene(self);
  if (scene == 0) {
    c.g_eax = kChainGone;
    c.ret(0);
    return;
  }
  c.icall_this(site(1), guest_addr::GameObject_AttachModelResource, self, 0x03000002u, 0x01000077u, 1u, 0u, 1u);
  uint32_t m = c.g_eax;
  if (m == 0) {
    c.g_eax = kChainGone;
    c.ret(0);
    return;
  }
  for (uint32_t i = 0; i < 3; ++i) c.icall_this(site(2 + i), guest_addr::AnimatedModel_SetChannelPruning, m, i, 6u, 1u);
  c.icall_this(site(5), guest_addr::RateNode_SetRate, m, 60.0f);
  c.icall_this(site(6), guest_addr::Object_InitIdSlots, ld32(m + ThrowerModel::kIdSlots), 1u);
  c.icall_this(site(7), guest_addr::GameObject_SetControllerParams, self, 1.4f, 1.4f, 1.2f, 1.0f);
  c.icall_this(site(8), guest_addr::GameObject_SetControllerValue120, self, 0.15f);
  c.icall_this(site(9), guest_addr::SceneObject_SetGroupMask, scene, guest_data::AssetManager, 0x41u);
  c.vcall(site(10), self, kChainSlotParams, self + ChainLeaderRec::kParamBlock);
  // Must come before ChainLeader_EnsurePathFollower, which is given the kPathId filled in here.
  c.call_this(site(11), ChainLeader_CopyResourceParams, self);
  st32(self + ChainLeaderRec::kCurrentAnimation, 0x09000004u);
  c.vcall(site(12), self, kChainSlot37, 0u, 0u);
  // The result is not used: a leader without a path is still set up and simply has no follower.
  c.call_this(site(13), ChainLeader_EnsurePathFollower, self, ld32(self + ChainLeaderRec::kPathId), 4u);
  c.icall_this(site(14), guest_addr::Object_SaveModelTransform, self);
  c.icall_this(site(15), guest_addr::GameObject_SetFlags, self, 1u);
  c.icall_this(site(16), guest_addr::RegisteredObject_SetFlag4, self);
  c.g_eax = 2;
  c.ret(0);
}

// Moves the leader along its path by the distance the animation covers. Returns a word from the
// current path point, or 0 when there is no follower or no entry.
GUEST_FUNCTION(0x187460, ChainLeader_AdvanceOnPath) {
  uint32_t self = c.g_ecx;
  bool apply_yaw = (c.arg(0) & 0xFF) != 0;
  float oz;
  {
    GuestLocal o(c, Vec4::kSize);
    // Cleared first, so that oz holds only what the model offset puts there.
    guest_fill32(o.addr(), 0, 4);
    c.icall_this(site(1), guest_addr::GameObject_ApplyModelOffset, self, o.addr(), 0u);
    oz = ldf32(o + Vec4::kZ);
  }
  uint32_t f = ld32(self + ChainLeaderRec::kFollower);
  if (f == 0) {
    c.g_eax = 0;
    c.ret(4);
    return;
  }
  // The sign is turned because the animation's forward motion has a negative Z.
  c.icall_this(site(2), guest_addr::PathFollower_Advance, f, -oz, 1u);
  c.icall_this(site(3), guest_addr::PathFollower_AtEnd, f);
  // At an end the move stops, the end reached is noted, and the follower is reversed, ready for
  // the next move the other way.
  if (c.g_eax != 0) {
    uint8_t at_start = ld32(f + ChainFollower::kIndex) == 0 ? 1 : 0;
    st8(self + ChainLeaderRec::kMoveBits, static_cast<uint8_t>(ld8(self + ChainLeaderRec::kMoveBits) & ~1));
    st8(self + ChainLeaderRec::kAtStartEnd, at_start);
    chain_reverse(f);
  }
  uint32_t scene = chain_scene(self);
  guest_copy(scene + SceneObjectApi::kPosition, f + ChainFollower::kPosition, Vec4::kSize);
  st8(scene + SceneObjectApi::kWorldValid, 0);
  if (apply_yaw) {
    st32(scene + SceneObjectApi::kYaw, ld32(f + ChainFollower::kYaw));
    st8(scene + SceneObjectApi::kWorldValid, 0);
  }
  uint32_t asset = ld32(ld32(f + ChainFollower::kItem) + AssetRefCacheItem::kAsset);
  int32_t offset = lds32(asset + ChainPointList::kTableOffset);
  // Example: asset 0x1000 with offset 0x20 puts the table at 0x1000 + 76 + 0x20 = 0x106C; index 2
  // is at 0x10BC, and its word is read from 0x10D8.
  uint32_t start = offset == 0 ? 0 : asset + ChainPointList::kTableOffset + static_cast<uint32_t>(offset);
  uint32_t entry = start + ChainPointList::kEntrySize * ld32(f + ChainFollower::kIndex);
  c.g_eax = entry == 0 ? 0 : ld32(entry + ChainPointList::kEntryWord);
  c.ret(4);
}

// Only notes the request; the behaviour step acts on it later. The second argument is popped but
// not read, and only the low half of eax is written.
GUEST_FUNCTION(0x186460, ChainLeader_SetPathRequest) {
  uint16_t request = static_cast<uint16_t>(c.arg(0));
  st16(c.g_ecx + ChainLeaderRec::kRequest, request);
  c.set_ax(request);
  c.ret(8);
}

GUEST_FUNCTION(0x1865E0, ChainLeader_StartAnimation11OnModeChange) {
  uint32_t self = c.g_ecx;
  if ((ld8(self + ChainLeaderRec::kFollowBits) & 1) != 0) {
    // Names the leader's present place in the same terms as the request, so asking for the place
    // it is already at does nothing. A request of 0 matches neither value and starts the move.
    uint16_t current = ld32(ld32(self + ChainLeaderRec::kFollower) + ChainFollower::kIndex) != 0 ? 2 : 1;
    if (ld16(self + ChainLeaderRec::kRequest) != current) {
      chain_start(c, site(1), self, 0x09000011u, true, 0.0f);
      st8(self + ChainLeaderRec::kMoveBits, static_cast<uint8_t>(ld8(self + ChainLeaderRec::kMoveBits) | 1));
    }
  }
  c.ret(0);
}

// Creates a segment at the leader's position and returns it, or 0 if the factory gives none. It is
// inserted right after the list head, so the newest segment comes first and older ones follow it.
GUEST_FUNCTION(0x1877A0, ChainLeader_SpawnSegment) {
  uint32_t self = c.g_ecx;
  uint32_t s;
  {
    GuestLocal p(c, Vec4::kSize);
    guest_copy(p.addr(), chain_scene(self) + SceneObjectApi::kPosition, Vec4::kSize);
    c.icall_this(site(1), guest_addr::ObjectFactory_Create, guest_data::ObjectFactory, kSegmentKey, kSegmentVariant,
                 p.addr(), 0u, 0u);
    s = c.g_eax;
    if (s != 0) {
      c.call_this(site(2), StretchSegment_AttachToOwner, s, self);
      c.icall_this(site(3), guest_addr::ListNode_InsertAfterIfUnlinked, self + ChainLeaderRec::kHead,
                   s + StretchSegmentRec::kNode);
    }
  }
  c.g_eax = s;
  c.ret(0);
}

// ---- ChainLeader: view tests, target, starters, receivers --------------------------------------

GUEST_FUNCTION(0x1867E0, ChainLeader_IsPointInViewA) {
  // Mask 0x203, range A and a limit of half pi, which covers the half circle ahead.
  c.set_al(chain_view(c, site, c.g_ecx, c.arg(0), 0x203, ChainLeaderRec::kRangeA, guest_data::FloatHalfPi) ? 1 : 0);
  c.ret(4);
}

// Same test as view A, with mask 0x103, range B and the wider limit of pi.
GUEST_FUNCTION(0x1868E0, ChainLeader_IsPointInViewB) {
  c.set_al(chain_view(c, site, c.g_ecx, c.arg(0), 0x103, ChainLeaderRec::kRangeB, guest_data::FloatPi) ? 1 : 0);
  c.ret(4);
}

// Picks this step's target from the two points and passes the choice to the controller. With
// character kind 7 only pb is tried; otherwise pa comes first, and a visible pb is used only as a
// point to set. Without a linked character there is no target.
GUEST_FUNCTION(0x187350, ChainLeader_SelectTarget) {
  uint32_t self = c.g_ecx;
  uint32_t pa = c.arg(0), pb = c.arg(1);
  // Cleared first, so that a target from an earlier step does not survive when no point is in
  // view.
  st32(self + ChainLeaderRec::kTargetPointer, 0);
  uint32_t ch = ld32(guest_data::CurrentThirteenModeObject);
  auto take = [&](uint32_t p) {
    // Copied into the object because the caller's points are stack locals that are gone after the
    // step.
    guest_copy(self + ChainLeaderRec::kTargetPoint, p, Vec4::kSize);
    st32(self + ChainLeaderRec::kTargetPointer, self + ChainLeaderRec::kTargetPoint);
  };
  auto view = [&](uint32_t at, uint32_t p) {
    c.call_this(site(at), ChainLeader_IsPointInViewA, self, p);
    return c.al() == 1;
  };
  if (ch != 0) {
    if (ld32(ch + ChainCharacter::kKind) == kChainCharacterSeven) {
      if (view(1, pb)) take(pb);
    } else if (view(1, pa)) {
      take(pa);
    } else if (view(2, pb)) {
      c.icall_this(site(3), guest_addr::GameObject_SetTargetPointOnly, self, ld32(pb + Vec4::kX), ld32(pb + Vec4::kY),
                   ld32(pb + Vec4::kZ), ld32(pb + Vec4::kW));
    }
  }
  bool set = ld32(self + ChainLeaderRec::kTargetPointer) != 0;
  c.icall_this(site(4), guest_addr::GameObject_SetControllerValue120, self, set ? 0.15f : 0.05f);
  st8(self + ChainLeaderRec::kTargetSet, set ? 1 : 0);
  c.icall_this(site(5), guest_addr::GameObject_SetControllerTarget, self, self + ChainLeaderRec::kTargetPoint, set ? 1u : 0u);
  c.ret(8);
}

GUEST_FUNCTION(0x1863C0, ChainLeader_StartAnimation29Off) {
  chain_start(c, site(1), c.g_ecx, 0x09000029u, true, 0.0f);
  c.ret(0);
}

GUEST_FUNCTION(0x1863F0, ChainLeader_StartAnimation29On) {
  chain_start(c, site(1), c.g_ecx, 0x09000029u, true, 1.0f);
  c.ret(0);
}

GUEST_FUNCTION(0x186420, ChainLeader_StartAnimation27) {
  // With store false the value is ignored and kModelValue keeps its contents.
  chain_start(c, site(1), c.g_ecx, 0x09000027u, false, 0.0f);
  c.ret(0);
}

GUEST_FUNCTION(0x186430, ChainLeader_StartAnimation62) {
  chain_start(c, site(1), c.g_ecx, 0x09000062u, true, c.arg_f32(0));
  c.ret(4);
}

// Asks virtual slot 33 for a point and plays 0x0900002A if it is in view A, or 0x09000002 if not,
// with the given value in either case.
GUEST_FUNCTION(0x1872F0, ChainLeader_StartAnimationByView) {
  uint32_t self = c.g_ecx;
  float value = c.arg_f32(0);
  bool seen;
  {
    GuestLocal p(c, Vec4::kSize);
    c.vcall(site(1), self, kChainSlotTarget, p.addr());
    c.call_this(site(2), ChainLeader_IsPointInViewA, self, p.addr());
    seen = c.al() != 0;
  }
  chain_start(c, site(3), self, seen ? 0x0900002Au : 0x09000002u, true, value);
  c.ret(4);
}

GUEST_FUNCTION(0x186470, ChainLeader_StartHitAnimation) {
  uint32_t self = c.g_ecx;
  // Bit 19 of the record's flags selects the strong form: value 1.0 and result 1, against 0.0 and
  // result 2.
  bool big = (ld32(c.arg(0) + ChainHitRecord::kFlags) & (1u << 19)) != 0;
  chain_start(c, site(1), self, 0x09000073u, true, big ? 1.0f : 0.0f);
  c.g_eax = big ? 1 : 2;
  c.ret(4);
}

GUEST_FUNCTION(0x1869E0, ChainLeader_ReceiveEvent) {
  uint32_t self = c.g_ecx;
  uint32_t id = ld32(c.arg(0) + AnimationEventRecord::kEventId);
  st32(self + ChainLeaderRec::kEventId, id);
  st32(self + ChainLeaderRec::kEventValue, 0);
  if (id == 0x16000001) {
    uint32_t count = ld32(self + ChainLeaderRec::kCountdown);
    // While the countdown runs the value is fixed at 10.0. At zero one random value is used, and
    // the countdown starts again.
    if (count != 0) {
      st32(self + ChainLeaderRec::kCountdown, count - 1);
      stf32(self + ChainLeaderRec::kModelValue, 10.0f);
    } else {
      uint32_t seed = next_random_seed(ld32(guest_data::RandomSeed));
      stf32(self + ChainLeaderRec::kModelValue,
            static_cast<float>(c.fprec_mul(static_cast<double>(seed >> 1), ldf32(guest_data::RandomFloatScale))));
      // Draws a second number for the new countdown and stores only this last seed, so the
      // sequence goes on from both draws. The low two bits plus 5 give 5 to 8.
      seed = next_random_seed(seed);
      st32(guest_data::RandomSeed, seed);
      st32(self + ChainLeaderRec::kCountdown, (seed & 3) + 5);
    }
  }
  c.g_eax = 0;
  c.ret(8);
}

GUEST_FUNCTION(0x186640, ChainLeader_HandleAnimationEvent) {
  uint32_t self = c.g_ecx;
  uint32_t event = ld32(self + ChainLeaderRec::kEventId);
  if (event == 0x16000016 && we5_model_item(self) != 0)
    c.icall_cdecl(site(1), guest_addr::SpawnTypedObjectAtObject, 0x0400006Au, chain_scene(self), 0u);
  // Read again from the object, since the spawn call came in between.
  if (ld32(self + ChainLeaderRec::kEventId) == 0x16000020) {
    c.vcall(site(2), self, kChainSlotEnd);
    // Replaces the 2 that the behaviour step stored beforehand, so the step returns kChainGone.
    st32(self + ChainLeaderRec::kResult, kChainGone);
    c.set_al(1);
  } else {
    c.set_al(0);
  }
  c.ret(0);
}

// ---- ChainLeader: behaviour step ------------------------------------------------------------------

GUEST_FUNCTION(0x187AF0, ChainLeader_BehaviourStep) {
  // Runs one step of the leader: chooses the target, then acts on the current animation and the
  // last event. The two points are used by the helper lambdas throughout, so they are released by
  // hand, last one first, on each way out.
  uint32_t self = c.g_ecx;
  GuestLocal p1(c, Vec4::kSize);
  GuestLocal p2(c, Vec4::kSize);
  c.icall_std(site(1), guest_addr::GetCharacterAuxObjectPosition, p1.addr());
  c.vcall(site(2), self, kChainSlotTarget, p2.addr());
  // Must come before the cases, because close_range reads the kTargetSet written here.
  c.call_this(site(3), ChainLeader_SelectTarget, self, p1.addr(), p2.addr());
  st32(self + ChainLeaderRec::kResult, 2);
  uint32_t event = ld32(self + ChainLeaderRec::kEventId);
  auto character_kind = [&] { return ld32(ld32(guest_data::CurrentThirteenModeObject) + ChainCharacter::kKind); };
  auto timer = [&](float secs) {
    stf32(self + ChainLeaderRec::kTimer + CountdownTimer::kRemaining, secs);
    st32(self + ChainLeaderRec::kTimer + CountdownTimer::kLastClock, ld32(guest_data::GameClock));
  };
  auto by_view = [&](float v) { c.call_this(site(4), ChainLeader_StartAnimationByView, self, v); };
  // Starts animation 0x09000027 when the character's point is in view B, a target is set and the
  // timer reports 1. The timer is updated only after the other tests pass. A true result makes the
  // calling case skip its other work.
  auto close_range = [&] {
    if (character_kind() == kChainCharacterSeven) return false;
    c.call_this(site(5), ChainLeader_IsPointInViewB, self, p1.addr());
    if (c.al() != 1) return false;
    if (ld8(self + ChainLeaderRec::kTargetSet) == 0) return false;
    c.icall_this(site(6), guest_addr::CountdownTimer_Update, self + ChainLeaderRec::kTimer);
    if (c.al() != 1) return false;
    c.icall_this(site(7), guest_addr::GameObject_RequestAnimation, self, 0x09000027u);
    return true;
  };
  auto request = [&] {
    if (ld16(self + ChainLeaderRec::kRequest) != 0) {
      c.call_this(site(8), ChainLeader_StartAnimation11OnModeChange, self);
      // The request is used up even if the leader is already at the place asked for and nothing
      // starts.
      st16(self + ChainLeaderRec::kRequest, 0);
    }
  };
  auto view_a = [&] {
    c.call_this(site(9), ChainLeader_IsPointInViewA, self, p2.addr());
    return c.al() == 1;
  };
  uint32_t idx = ld32(self + ChainLeaderRec::kCurrentAnimation) - kChainFirst;
  // The subtraction is unsigned, so an animation below kChainFirst wraps to a huge index and is
  // skipped: 0x09000001 gives 0xFFFFFFFF.
  if (idx <= kChainSpan) {
    // Two tables are read: a byte per animation gives the case, and the case gives the address of
    // its code. That address is then matched with kChainBlock.
    uint32_t pick = ld8(guest_data::ChainLeader_BehaviourStep_CaseIndex + idx);
    uint32_t target = ld32(guest_data::ChainLeader_BehaviourStep_JumpTable + 4 * pick);
    int block = -1;
    for (int k = 0; k < 9; ++k)
      if (guest_addr::ChainLeader_BehaviourStep + kChainBlock[k] == target) block = k;
    switch (block) {
      case 0:
        by_view(10.0f);
        timer(2.0f);
        break;
      case 1:
        if (event == 0x16000001 && !close_range()) {
          request();
          // Comes after the path request, so if both apply, animation 29 is requested last.
          if (view_a()) c.call_this(site(10), ChainLeader_StartAnimation29Off, self);
        }
        break;
      case 2:
        // Overrides the value, possibly random, that ChainLeader_ReceiveEvent stored for the same
        // event.
        if (event == 0x16000001) stf32(self + ChainLeaderRec::kModelValue, 10.0f);
        if (!close_range()) {
          request();
          // The reverse of case 1: here the point leaving view A starts animation 29, with value
          // 1.0.
          if (!view_a()) c.call_this(site(11), ChainLeader_StartAnimation29On, self);
        }
        break;
      case 3:
        if (event == 0x16000015 && !close_range()) by_view(10.0f);
        break;
      case 4:
        // A segment is spawned on its own event; the other event ends the animation and sets the
        // wait before the next close-range start, 1 second for kind 7 and 3 otherwise.
        if (event == 0x1600001A) c.call_this(site(12), ChainLeader_SpawnSegment, self);
        if (event == 0x16000001) {
          if (character_kind() == kChainCharacterSeven) {
            by_view(10.0f);
            timer(1.0f);
          } else {
            by_view(0.0f);
            timer(3.0f);
          }
        }
        break;
      case 5:
        // Moves until ChainLeader_AdvanceOnPath clears the bit at an end; the step after that
        // starts animation 62.
        if ((ld8(self + ChainLeaderRec::kMoveBits) & 1) != 0) {
          c.call_this(site(13), ChainLeader_AdvanceOnPath, self, 1u);
        } else {
          c.call_this(site(14), ChainLeader_StartAnimation62, self, 0.0f);
        }
        break;
      case 6:
        if (event == 0x16000018) {
          // The model value chooses the outcome: above the limit the leader sets off along the
          // path, otherwise it picks an animation by view and turns round by adding pi to its yaw.
          if (ldf32(self + ChainLeaderRec::kModelValue) > ldf32(guest_data::FloatSixTenths)) {
            c.call_this(site(8), ChainLeader_StartAnimation11OnModeChange, self);
          } else {
            by_view(10.0f);
            uint32_t scene = chain_scene(self);
            stf32(scene + SceneObjectApi::kYaw, static_cast<float>(c.fprec(static_cast<double>(ldf32(
                                                    scene + SceneObjectApi::kYaw)) + ldf32(guest_data::FloatPi))));
            st8(scene + SceneObjectApi::kWorldValid, 0);
          }
        }
        break;
      case 7: c.call_this(site(15), ChainLeader_HandleAnimationEvent, self); break;
      case 8: break;
      default:
        // An address outside the known blocks is jumped to directly. The locals are released first
        // so that the target finds the stack as it was on entry, and the event is left uncleared.
        p2.release();
        p1.release();
        c.ijump(target);
        return;
    }
  }
  // Clears the event so that it acts in one step only, including when the animation was outside
  // the table.
  st32(self + ChainLeaderRec::kEventId, 0);
  p2.release();
  p1.release();
  c.g_eax = ld32(self + ChainLeaderRec::kResult);
  c.ret(0);
}
