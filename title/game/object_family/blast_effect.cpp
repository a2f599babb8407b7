// The blast state entered with the companion released and an effect placed a little toward the
// current camera.
#include "runtime/core/guest.h"
#include "title/game/camera_modes/camera.h"
#include "title/game/global_setup/camera_holder.h"
#include "title/game/object_family/behaviour_steps.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_core.h"

using family_fp::Vec;

namespace {
constexpr uint32_t kBlastEffectSpawn = 0x040000bc;
constexpr float kBlastEffectTime = 10.0f;
}  // namespace

// (unread word): EAX = 2.
GUEST_FUNCTION(0xD7BE0, FamilyObject_StartBlastWithEffect) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::AssetManager_FindObjectById, guest_data::AssetManager,
               ld32(self + FamilyObject::kCompanionId), 0u);
  if (c.g_eax != 0) c.icall_this(site(2), guest_addr::RegisteredObject_RequestDestroy, c.g_eax);
  uint32_t so = family_steps::scene_of(self);
  uint32_t effect = ld32(self + FamilyObject::kWord1316);
  if (effect != 0) {
    Vec p = family_fp::load(so + FamilyScene::kPosition);
    Vec q = p;
    uint32_t owner = ld32(guest_data::CameraOwnerPtr);
    uint32_t camera = owner != 0 ? ld32(owner + CameraOwner::kCurrent) : 0;
    if (camera != 0) {
      Vec e = family_fp::load(camera + Camera::kEye);
      Vec d;
      // The line to the eye stays on the x87 stack through its normalising.
      for (int i = 3; i >= 0; --i) d[i] = family_fp::sub(c, e[i], p[i]);
      d = family_fp::normalise(c, d);
      q = family_fp::round4(family_fp::add4(c, p, family_fp::scale4(c, d, ldf32(guest_data::FloatHalf))));
    }
    c.icall_cdecl(site(3), guest_addr::CreateTypedObject, effect, kBlastEffectSpawn, static_cast<float>(q[0]),
                  static_cast<float>(q[1]), static_cast<float>(q[2]), static_cast<float>(q[3]), 0u, 0u, 0u, 0u, 0u, 1.0f);
  }
  st32(self + FamilyObject::kPhase, FamilyObject::kPhaseBlast);
  stf32(self + FamilyObject::kBlastTime, kBlastEffectTime);
  stf32(self + FamilyObject::kRemaining, kBlastEffectTime);
  uint32_t record = family_steps::record_of(self);
  guest_fill32(record + FamilyMotionRecord::kVelocity, 0, 4);
  st8(record + FamilyMotionRecord::kMotionFlags, ld8(record + FamilyMotionRecord::kMotionFlags) | FamilyMotionRecord::kFlagNoGravity);
  st32(record + FamilyMotionRecord::kVerticalSpeed, 0);
  st32(record + FamilyMotionRecord::kVelocity + Vec4::kY, 0);
  // The first attached node leaves the queries. Without an attachment the title would clear a bit
  // of guest memory at the wrapped address 0xC; that store is skipped.
  uint32_t head = ld32(so + FamilyScene::kAttachHead);
  if (head != 0) {
    uint32_t node = head - FamilyAttachment::kNode;
    st8(node + FamilyAttachment::kFlags, ld8(node + FamilyAttachment::kFlags) & ~FamilyAttachment::kFlagAnswers);
  }
  c.g_eax = family_steps::kGoOn;
  c.ret(4);
}
