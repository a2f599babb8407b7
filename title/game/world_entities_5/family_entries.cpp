// Two state-2 entry overrides of the family with their mode tables, the aimed placement from the
// model's attachment point toward a target, and the creation of a linked object from it.
#include <cmath>

#include "runtime/core/guest.h"
#include "title/game/world_entities_5/world_entities_5.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_6.h"
#include "title/symbols/game_objects_7.h"
#include "title/symbols/game_world_entities_5.h"

namespace {

// ANDed with the flag word by the shared start-hook helper. B's mask holds bits 9 and 11, A's just
// bit 9, so a flag word of 0x0800 holds back slots 175 and 173 in B but not in A.
constexpr uint16_t kOverrideAMask = 0x0200;
constexpr uint16_t kOverrideBMask = 0x0A00;
constexpr uint32_t kOverrideAModes = 8;
constexpr uint32_t kOverrideBModes = 12;
// Byte offsets of the switch arms from the start of each override's guest function. Jump-table
// entries are absolute addresses, so the overrides subtract their own entry address before
// comparing with these.
constexpr uint32_t kOverrideACase122 = 0x87;
constexpr uint32_t kOverrideACase123 = 0x93;
constexpr uint32_t kOverrideACase125 = 0x9F;
constexpr uint32_t kOverrideACase124 = 0xAB;
constexpr uint32_t kOverrideBCase122 = 0x86;
constexpr uint32_t kOverrideBCase123 = 0x92;
constexpr uint32_t kOverrideBCase124 = 0x9E;
constexpr uint32_t kOverrideBCaseNone = 0xA8;
constexpr uint32_t kAimPoint = 0x1000000D;
constexpr float kAimDistance = 60.0f;
constexpr uint32_t kSlotAimed187 = 187;

// The scene object's rotation words copied into the record.
namespace AimScene {
inline constexpr uint32_t kRotation2 = 224;
inline constexpr uint32_t kRotation3 = 228;
}  // namespace AimScene

// A virtual slot without arguments at site n.
void entries_hook(GuestContext& c, uint32_t ret, uint32_t self, uint32_t slot) { c.vcall(ret, self, slot); }

// Queries the attachment point and fills the record at `rec`; false when the point is not there.
// Sites ret (query) and ret + 1 (yaw).
bool entries_aim(GuestContext& c, uint32_t ret, uint32_t self, uint32_t target, uint32_t rec) {
  uint32_t scene = ld32(self + EntityFamilyE::kSceneObject);
  {
    // The point record exists only within this block, so the origin has to be copied into rec
    // before the block closes. If the query fails, rec has not been written at all.
    GuestLocal point(c, AttachmentPointRecord::kSize);
    if (!we5_query_point(c, ret, scene, kAimPoint, point.addr(), AttachmentQuery::kFlagsPlain)) return false;
    st32(rec + AimedPlacementRecord::kOwnerScene, scene);
    guest_copy(rec + AimedPlacementRecord::kOrigin, point.addr() + AttachmentPointRecord::kPosition, Vec4::kSize);
  }
  st32(rec + AimedPlacementRecord::kTarget, target);
  stf32(rec + AimedPlacementRecord::kDistance, kAimDistance);
  // The yaw comes back on the x87 stack and is popped at once, which leaves the stack as it was
  // before the two pushes for the pitch below.
  c.icall_this(ret + 1, guest_addr::GameObject_YawFromPoint, self, target);
  float yaw = static_cast<float>(c.fpop());
  uint32_t o = rec + AimedPlacementRecord::kOrigin;
  // Each difference is rounded to the precision of the guest's control word. The sign does not
  // matter, because these values are only squared.
  auto delta = [&](uint32_t k) { return c.fprec_sub(ldf32(o + k), ldf32(target + k)); };
  double dx = delta(Vec4::kX), dy = delta(Vec4::kY), dz = delta(Vec4::kZ), dw = delta(Vec4::kW);
  auto sq = [&](double v) { return c.fprec_mul(v, v); };
  // The order w, z, x, y and the rounding after each addition are part of the result: summing in
  // another order can change the last bits of the pitch. W counts like the other axes, so unequal
  // w values lengthen the distance.
  double s = c.fprec(c.fprec(c.fprec(sq(dw) + sq(dz)) + sq(dx)) + sq(dy));
  double zero = ldf32(guest_data::FloatZero);
  // NaN needs its own test because a comparison with NaN is false and would let it through to the
  // root.
  double d = (s < zero || std::isnan(s)) ? zero : c.fprec_sqrt(s);
  c.fpush(c.fprec(static_cast<double>(ldf32(target + Vec4::kY)) - ldf32(o + Vec4::kY)));  // target.y - origin.y
  // FPATAN takes the arctangent of ST1 over ST0, so the height goes on first and the distance
  // second. The distance includes the height itself: a target 4 units straight above gives
  // atan2(4, 4) = pi/4.
  c.fpush(d);
  x87_op_fpatan(c);
  stf32(rec + AimedPlacementRecord::kPitch, static_cast<float>(c.fpop()));
  stf32(rec + AimedPlacementRecord::kYaw, yaw);
  // Copied as raw words, so the float bits arrive unchanged.
  st32(rec + AimedPlacementRecord::kRotation2, ld32(scene + AimScene::kRotation2));
  st32(rec + AimedPlacementRecord::kRotation3, ld32(scene + AimScene::kRotation3));
  return true;
}

// CreateObject410000f2At(record) (the caller removes the argument) and the link to this object.
uint32_t entries_create_linked(GuestContext& c, uint32_t ret, uint32_t self, uint32_t rec) {
  c.icall_cdecl(ret, guest_addr::CreateObject410000f2At, rec);
  uint32_t obj = c.g_eax;
  // The serial is stored only when an object came back; a zero result is returned as it is, and
  // nothing is written near address 0.
  if (obj != 0) st32(obj + CreatorLink::kCreatorSerial, ld32(self + CreatorLink::kSerialId));
  return obj;
}

}  // namespace

GUEST_FUNCTION(0x17FF70, EntityFamilyE_EnterState2A) {
  uint32_t self = c.g_ecx;
  // The mode callback returns false only after ijump has handed control on. The return below is
  // then skipped, as it would otherwise run on a frame that is no longer this function's.
  bool done = we5_enter_state2(
      c, site, self, [&] { we5_start_hooks(c, site, self, kOverrideAMask); },
      [&](uint32_t mode) {
        // The mode is unsigned, so a stored -1 is 0xFFFFFFFF, fails the bound and takes the slot
        // 124 arm like any mode from 8 up.
        uint32_t target = mode < kOverrideAModes
                              ? ld32(guest_data::EntityFamilyE_EnterState2A_JumpTable + 4 * mode)
                              : guest_addr::EntityFamilyE_EnterState2A + kOverrideACase124;
        // The subtraction is unsigned: a table entry that lies below the function wraps to a large
        // number and lands in the default arm.
        switch (target - guest_addr::EntityFamilyE_EnterState2A) {
          case kOverrideACase122: entries_hook(c, site(6), self, EntityFamilyE::kSlotHook122); return true;
          case kOverrideACase123: entries_hook(c, site(6), self, EntityFamilyE::kSlotHook123); return true;
          case kOverrideACase125: entries_hook(c, site(6), self, EntityFamilyE::kSlotHook125); return true;
          case kOverrideACase124: entries_hook(c, site(6), self, EntityFamilyE::kSlotHook124); return true;
          default: c.ijump(target); return false;
        }
      });
  if (done) c.ret(0);
}

GUEST_FUNCTION(0x180520, EntityFamilyE_EnterState2B) {
  uint32_t self = c.g_ecx;
  bool done = we5_enter_state2(
      c, site, self, [&] { we5_start_hooks(c, site, self, kOverrideBMask); },
      [&](uint32_t mode) {
        // Modes from 12 up run no hook, unlike A's fallback to slot 124, but still return true so
        // that the entry finishes normally.
        if (mode >= kOverrideBModes) return true;
        // Two lookups: the mode picks a byte, and the byte picks the jump-table word. Several
        // modes can thus share one arm.
        uint32_t pick = ld8(guest_data::EntityFamilyE_EnterState2B_CaseIndex + mode);
        uint32_t target = ld32(guest_data::EntityFamilyE_EnterState2B_JumpTable + 4 * pick);
        switch (target - guest_addr::EntityFamilyE_EnterState2B) {
          case kOverrideBCase122: entries_hook(c, site(6), self, EntityFamilyE::kSlotHook122); return true;
          case kOverrideBCase123: entries_hook(c, site(6), self, EntityFamilyE::kSlotHook123); return true;
          case kOverrideBCase124: entries_hook(c, site(6), self, EntityFamilyE::kSlotHook124); return true;
          case kOverrideBCaseNone: return true;
          default: c.ijump(target); return false;
        }
      });
  if (done) c.ret(0);
}

GUEST_FUNCTION(0x181C10, EntityFamilyE_AimPlacementAtPoint) {
  uint32_t self = c.g_ecx;
  uint32_t target = c.arg(0);
  {
    GuestLocal rec(c, AimedPlacementRecord::kSize);
    if (entries_aim(c, site(1), self, target, rec.addr())) {
      // Slot 187's EAX is left in place as this method's result. The record is a local of this
      // block, so its address is good only during the call.
      c.vcall(site(3), self, kSlotAimed187, rec.addr());
    } else {
      // Set explicitly, since EAX may still hold something from the failed attempt.
      c.g_eax = 0;
    }
  }
  c.ret(4);
}

GUEST_FUNCTION(0x180D60, EntityFamilyE_CreateLinkedObject) {
  uint32_t self = c.g_ecx;
  // The caller supplies a finished record here, so no attachment point is queried.
  c.g_eax = entries_create_linked(c, site(1), self, c.arg(0));
  c.ret(4);
}

GUEST_FUNCTION(0x180D90, EntityFamilyE_CreateLinkedObjectAtPoint) {
  uint32_t self = c.g_ecx;
  uint32_t target = c.arg(0);
  // Stays 0 when the point is missing, so the caller sees the same result as for a failed
  // creation.
  uint32_t obj = 0;
  {
    GuestLocal rec(c, AimedPlacementRecord::kSize);
    if (entries_aim(c, site(1), self, target, rec.addr())) obj = entries_create_linked(c, site(3), self, rec.addr());
  }
  c.g_eax = obj;
  c.ret(4);
}
