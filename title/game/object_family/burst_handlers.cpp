// The burst handlers: a burst effect at the object's position and, for most, the blast state with
// a camera shake; some hand the trail emitters back, destroy the companion, mark linked objects
// or destroy the object itself. And the blast start they share.
#include "runtime/core/guest.h"
#include "title/game/object_core/game_object.h"
#include "title/game/object_family/family_object.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_family.h"
#include "title/symbols/game_objects_7.h"
#include "title/common/layouts.h"

namespace {

constexpr float kBlastShakeRange = 30.0f;
constexpr float kBlastShakeStrength = 0.25f;
constexpr uint32_t kBlastRumble = 1;
constexpr float kBlastTime = 10.0f;
constexpr uint8_t kModeBursts = 0x1;
constexpr uint16_t kNodeActive = 0x1;
constexpr uint32_t kLinkedMark = 0x20;
constexpr uint32_t kBurstFinished = 0xFFFFFFFFu;
constexpr uint32_t kBurstGoOn = 2;

// Tests bit 0 of the low mode byte; the other mode bits have no say here.
bool bursts(uint32_t self) { return (ld8(self + FamilyObject::kMode) & kModeBursts) != 0; }

// S(P, T): the burst effect at the object's position.
void burst_effect(GuestContext& c, uint32_t ret, uint32_t self, uint32_t key, uint32_t type) {
  uint32_t pos = ld32(self + FamilyObject::kSceneObject) + FamilyScene::kPosition;
  // The coordinates go over as raw words, so their float bits reach the callee unchanged.
  c.icall_cdecl(ret, guest_addr::CreateTypedObject, key, type, ld32(pos + Vec4::kX), ld32(pos + Vec4::kY), ld32(pos + Vec4::kZ),
                ld32(pos + Vec4::kW), 0u, 0u, 0u, 0u, 0u, 1.0f);
}

// Goes through the guest address instead of calling the function below directly, so whatever is
// registered there runs, as the tests' fake does.
void start_blast(GuestContext& c, uint32_t ret, uint32_t self) {
  c.icall_this(ret, guest_addr::FamilyObject_StartBlast, self);
}

void release(GuestContext& c, uint32_t ret, uint32_t self) {
  c.icall_this(ret, guest_addr::GameObject_RemoveEmitterPair19, self);
}

// Ends the guest call: the result goes to EAX and the handler's one stack argument is popped. Each
// path through a handler must get here exactly once and do no guest work afterwards.
void finish(GuestContext& c, uint32_t result) {
  c.g_eax = result;
  c.ret(4);
}

// The handlers that bail out on a non-zero code.
bool coded(GuestContext& c) {
  // When this returns true the guest call is already finished with 2, so the handler must return
  // at once. No effect, release or blast happens then.
  if (c.arg(0) == 0) return false;
  finish(c, kBurstGoOn);
  return true;
}

// Bit 0 of the mode: the effect, the blast, 2; otherwise -1.
void gated_blast(GuestContext& c, GuestSite site, uint32_t self, uint32_t key, uint32_t type, uint32_t first_site) {
  if (!bursts(self)) return finish(c, kBurstFinished);
  // Two consecutive site numbers are used from first_site on: a caller that has spent 1 to 3
  // passes 4, giving 4 to the effect and 5 to the blast.
  burst_effect(c, site(first_site), self, key, type);
  start_blast(c, site(first_site + 1), self);
  finish(c, kBurstGoOn);
}

}  // namespace

// The blast state: a camera shake with rumble near the object, 10.0 of blast time, the motion
// stopped and the first attached node taken out of queries.
GUEST_FUNCTION(0xD3BA0, FamilyObject_StartBlast) {
  // Kept in a local because a this-call loads ECX with its own object.
  uint32_t self = c.g_ecx;
  uint32_t so = ld32(self + FamilyObject::kSceneObject);
  uint32_t pos = so + FamilyScene::kPosition;
  c.icall_cdecl(site(1), guest_addr::CameraShakeAndRumbleAt, ld32(pos + Vec4::kX), ld32(pos + Vec4::kY), ld32(pos + Vec4::kZ),
                ld32(pos + Vec4::kW), kBlastShakeRange, kBlastShakeStrength, kBlastRumble);
  st32(self + FamilyObject::kPhase, FamilyObject::kPhaseBlast);
  // Both timers start at 10; a handler that wants another length must overwrite them after this
  // routine has run.
  stf32(self + FamilyObject::kBlastTime, kBlastTime);
  stf32(self + FamilyObject::kRemaining, kBlastTime);
  uint32_t record = ld32(so + FamilyScene::kMotion);
  guest_fill32(record + FamilyMotionRecord::kVelocity, 0, 4);
  // Or-ing keeps the other motion flags, so 0x82 becomes 0x83.
  st8(record + FamilyMotionRecord::kMotionFlags, ld8(record + FamilyMotionRecord::kMotionFlags) | FamilyMotionRecord::kFlagNoGravity);
  st32(record + FamilyMotionRecord::kVerticalSpeed, 0);
  uint32_t head = ld32(so + FamilyScene::kAttachHead);
  // The head points at a link inside the node, so the node's start is found by subtracting; with a
  // zero head that would wrap, hence the test.
  if (head != 0) {
    uint32_t node = head - FamilyAttachment::kNode;
    st8(node + FamilyAttachment::kFlags, ld8(node + FamilyAttachment::kFlags) & ~FamilyAttachment::kFlagAnswers);
  }
  c.ret(0);
}

// Answers -1 whether or not the effect was made, and takes no notice of the code.
GUEST_FUNCTION(0xD1FF0, FamilyObject_BurstSpawn) {
  uint32_t self = c.g_ecx;
  if (bursts(self)) burst_effect(c, site(1), self, 0x01000040, 0x040001A6);
  finish(c, kBurstFinished);
}

// The effect does not depend on the mode bit here; only a non-zero code holds it back.
GUEST_FUNCTION(0xD2DA0, FamilyObject_BurstSpawnRelease) {
  if (coded(c)) return;
  uint32_t self = c.g_ecx;
  burst_effect(c, site(1), self, 0x01000040, 0x04000068);
  release(c, site(2), self);
  finish(c, kBurstFinished);
}

// The mode bit gates just the effect; the emitters are handed back either way.
GUEST_FUNCTION(0xD2FE0, FamilyObject_BurstSpawnRelease2) {
  if (coded(c)) return;
  uint32_t self = c.g_ecx;
  if (bursts(self)) burst_effect(c, site(1), self, 0x01000157, 0x04000098);
  release(c, site(2), self);
  finish(c, kBurstFinished);
}

GUEST_FUNCTION(0xD3420, FamilyObject_BurstSpawn2) {
  if (coded(c)) return;
  uint32_t self = c.g_ecx;
  if (bursts(self)) burst_effect(c, site(1), self, 0x01000040, 0x04000068);
  finish(c, kBurstFinished);
}

// The effect comes first because it reads the position through the object that is then asked to be
// destroyed. The result is 0, which no other handler here gives.
GUEST_FUNCTION(0xD34A0, FamilyObject_BurstSpawnDestroy) {
  uint32_t self = c.g_ecx;
  burst_effect(c, site(1), self, 0x01000040, 0x04000068);
  c.icall_this(site(2), guest_addr::RegisteredObject_RequestDestroy, self);
  finish(c, 0);
}

GUEST_FUNCTION(0xD3C50, FamilyObject_BurstBlast) {
  uint32_t self = c.g_ecx;
  burst_effect(c, site(1), self, 0x01000040, 0x04000068);
  start_blast(c, site(2), self);
  finish(c, kBurstGoOn);
}

// The blast, and every scene node of the object taken out of queries.
GUEST_FUNCTION(0xD5CE0, FamilyObject_BurstBlastHideAll) {
  uint32_t self = c.g_ecx;
  burst_effect(c, site(1), self, 0x01000040, 0x04000098);
  start_blast(c, site(2), self);
  uint32_t so = ld32(self + FamilyObject::kSceneObject);
  // The blast start touches only the first attached node, so the scene object's own flag and the
  // rest of the list are cleared here. The other bits of the 16-bit word stay: 0x0103 becomes
  // 0x0102.
  st16(so + FamilyScene::kFlags, ld16(so + FamilyScene::kFlags) & ~kNodeActive);
  for (uint32_t link = ld32(so + FamilyScene::kAttachHead); link != 0;) {
    uint32_t node = link - FamilyAttachment::kNode;
    st16(node + FamilyAttachment::kFlags, ld16(node + FamilyAttachment::kFlags) & ~kNodeActive);
    // The next field, like the head, holds a link address, and zero ends the list.
    link = ld32(node + FamilyAttachment::kNext);
  }
  finish(c, kBurstGoOn);
}

GUEST_FUNCTION(0xD5F30, FamilyObject_BurstBlastOrRelease) {
  uint32_t self = c.g_ecx;
  if (bursts(self)) {
    burst_effect(c, site(1), self, 0x01000033, 0x0400008A);
    start_blast(c, site(2), self);
    return finish(c, kBurstGoOn);
  }
  // Without the mode bit there is no blast: the emitters go back first and a different effect type
  // is used.
  release(c, site(3), self);
  burst_effect(c, site(4), self, 0x01000033, 0x040000C9);
  finish(c, kBurstFinished);
}

// The two linked objects are marked before anything else.
GUEST_FUNCTION(0xD6F30, FamilyObject_BurstMarkLinked) {
  uint32_t self = c.g_ecx;
  uint32_t n = 0;
  for (uint32_t off : {FamilyObject::kLinkedIdA, FamilyObject::kLinkedIdB}) {
    c.icall_this(site(++n), guest_addr::AssetManager_FindObjectById, guest_data::AssetManager, ld32(self + off), 0u);
    // An id that finds no object is passed over. Other flags stay, so 1 becomes 0x21.
    if (c.g_eax != 0) st32(c.g_eax + GameObject::kFlags, ld32(c.g_eax + GameObject::kFlags) | kLinkedMark);
  }
  release(c, site(3), self);
  gated_blast(c, site, self, 0x01000040, 0x04000068, 4);
}

GUEST_FUNCTION(0xD7130, FamilyObject_BurstReleaseBlast) {
  uint32_t self = c.g_ecx;
  release(c, site(1), self);
  gated_blast(c, site, self, 0x01000040, 0x04000068, 2);
}

GUEST_FUNCTION(0xD7870, FamilyObject_BurstDestroyCompanionBlast) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::AssetManager_FindObjectById, guest_data::AssetManager,
               ld32(self + FamilyObject::kCompanionId), 0u);
  // EAX still holds the lookup's answer. When it is zero only the destroy is skipped, and the
  // burst goes ahead.
  if (c.g_eax != 0) c.icall_this(site(2), guest_addr::RegisteredObject_RequestDestroy, c.g_eax);
  burst_effect(c, site(3), self, 0x0100006B, 0x040000BC);
  start_blast(c, site(4), self);
  finish(c, kBurstGoOn);
}

// Bit 0 set: the effect, then the blast, 2; clear: the blast, then the effect, -1.
GUEST_FUNCTION(0xD86C0, FamilyObject_BurstReleaseBlast2) {
  if (coded(c)) return;
  uint32_t self = c.g_ecx;
  release(c, site(1), self);
  if (bursts(self)) {
    burst_effect(c, site(2), self, 0x01000088, 0x04000129);
    start_blast(c, site(3), self);
    return finish(c, kBurstGoOn);
  }
  start_blast(c, site(4), self);
  burst_effect(c, site(5), self, 0x01000088, 0x04000129);
  finish(c, kBurstFinished);
}

GUEST_FUNCTION(0xD8B00, FamilyObject_BurstBlastShort) {
  uint32_t self = c.g_ecx;
  if (!bursts(self)) return finish(c, kBurstFinished);
  burst_effect(c, site(1), self, 0x01000088, 0x040002A1);
  start_blast(c, site(2), self);
  // Must follow the blast start, which writes 10 to both timers.
  stf32(self + FamilyObject::kBlastTime, 5.0f);
  stf32(self + FamilyObject::kRemaining, 5.0f);
  finish(c, kBurstGoOn);
}

GUEST_FUNCTION(0xD8FD0, FamilyObject_BurstBlastLong) {
  uint32_t self = c.g_ecx;
  if (!bursts(self)) return finish(c, kBurstFinished);
  burst_effect(c, site(1), self, 0x01000040, 0x04000129);
  start_blast(c, site(2), self);
  // Only the blast time is raised; the remaining time keeps the 10 the blast start gave it.
  stf32(self + FamilyObject::kBlastTime, 20.0f);
  finish(c, kBurstGoOn);
}

// The code is checked before the mode, so a non-zero code answers 2 even when the mode bit is
// clear.
GUEST_FUNCTION(0xD98D0, FamilyObject_BurstBlast2) {
  if (coded(c)) return;
  uint32_t self = c.g_ecx;
  gated_blast(c, site, self, 0x01000012, 0x0400003D, 1);
}
