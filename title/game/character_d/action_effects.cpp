// Character D's held action: the flag, the variant of model part 1, the eased blend level handed
// to the camera owner, the two point-grid emitters on either side of the model record and the
// companion object.
#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/engine/core/pad_manager.h"
#include "title/engine/scene_base/scene_node.h"
#include "title/game/character_d/character_d.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_a_states_1.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_character_d.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/platform.h"

namespace {

constexpr uint32_t kCharacterDCategory = 0;

// Widening to double is exact, so rounding happens only at fprec and at the float store.
double character_d_ae(uint32_t at) { return static_cast<double>(ldf32(at)); }

// Zero means the lookup found nothing and is skipped; the OR keeps the object's other flag bits.
void character_d_mark_companion(uint32_t obj) {
  if (obj != 0) {
    st32(obj + CharacterDAction::kCompanionFlags,
         ld32(obj + CharacterDAction::kCompanionFlags) | CharacterDAction::kCompanionMarked);
  }
}

// The camera owner gets the blend level before this frame; the level then moves K of the way to
// the target.
void character_d_ease_blend(GuestContext& c, uint32_t self, double target) {
  uint32_t owner = ld32(guest_data::CameraOwnerPtr);
  uint32_t blend = self + CharacterD::kBlendLevel;
  // The old level must be copied before the store below; without an owner the easing still goes
  // on.
  if (owner != 0) st32(owner + CharacterDAction::kOwnerBlend, ld32(blend));
  double v = character_d_ae(blend);
  // With a factor of 0.5, a level of 0.1 and a target of 0.3 the step is 0.1 and the new level
  // 0.2. Each intermediate is rounded to the FPU precision in force, so regrouping the arithmetic
  // can change the last bits of the result.
  double step = c.fprec(character_d_ae(guest_data::FloatTenth) * c.fprec(target - v));
  stf32(blend, static_cast<float>(c.fprec(v + step)));
}

void character_d_set_vec(uint32_t at, float x, float y, float z, float w) {
  GuestVec4 v{at};
  v.set(0, x);
  v.set(1, y);
  v.set(2, z);
  v.set(3, w);
}

}  // namespace

// Works in a fixed order: look up the companion by its stored serial, decide the flag byte, switch
// the variant, ease the blend, place the emitter points, then mark or spawn the companion. The
// flag lives in guest memory and is read again at the later steps, while the companion found at
// the start is used through to the end.
GUEST_FUNCTION(0x11AD70, CharacterD_UpdateActionEffects) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::AssetManager_FindObjectById, guest_data::AssetManager,
               ld32(self + CharacterD::kCompanionSerial), kCharacterDCategory);
  uint32_t obj = c.g_eax;
  // On this path the flag byte keeps the value of an earlier call, and neither the variant nor the
  // emitters are touched; the blend just decays towards 0.
  if ((ld32(self + CharacterD::kBehaviourFlags) & CharacterD::kBehaviourCamera9) != 0) {
    character_d_ease_blend(c, self, 0.0);
    character_d_mark_companion(obj);
    c.ret(0);
    return;
  }
  uint32_t pad = ld32(guest_data::PadManagerObject);
  // Each pad has one 32-bit word of held buttons, picked by the active pad's byte index.
  uint32_t held_at = pad + PadManagerBase::kHeld + 4 * static_cast<uint32_t>(ld8(guest_data::ActivePadIndex));
  uint32_t held = ld32(held_at);
  st8(guest_data::CharacterDActionFlag, 0);
  // Either action button will do, but the stick must be strictly above the threshold: a magnitude
  // equal to it leaves the flag at 0.
  if ((held & CharacterDAction::kActionButtons) != 0 &&
      ldf32(self + CharacterD::kStickMagnitude) > ldf32(guest_data::Float_31C098)) {
    st8(guest_data::CharacterDActionFlag, 1);
  }
  uint32_t model = ld32(self + CharacterD::kModelRecord);
  uint32_t mode = ld32(self + CharacterD::kMode);
  if ((mode & CharacterD::kModePath) != 0) {
    // In path mode the buttons can set the flag without the stick. A cancel button blocks this way
    // alone, unless the gauge bit is set; it does not clear a flag already set by the stick test
    // above.
    if ((held & CharacterDAction::kActionButtons) != 0 &&
        ((held & CharacterDAction::kCancelButtons) == 0 || (mode & CharacterD::kModeGaugeFull) != 0)) {
      st8(guest_data::CharacterDActionFlag, 1);
    }
  } else {
    // Outside path mode the tests only clear the flag: the record's bit, the active character's
    // flags, then a cancel button. The character is asked only when the record's bit is clear.
    if ((ld8(model + CharacterDModelRecord::kFlags) & CharacterDModelRecord::kFlagPath0) != 0) {
      st8(guest_data::CharacterDActionFlag, 0);
    } else {
      c.icall_this(site(2), guest_addr::Character_TestFlag1356Bit4Or1360Bit6, ld32(guest_data::ActiveCharacter));
      if (c.al() != 0) st8(guest_data::CharacterDActionFlag, 0);
    }
    // The pad pointer and index are loaded afresh, so a change made during the guest call above is
    // taken into account.
    pad = ld32(guest_data::PadManagerObject);
    held_at = pad + PadManagerBase::kHeld + 4 * static_cast<uint32_t>(ld8(guest_data::ActivePadIndex));
    if ((ld32(held_at) & CharacterDAction::kCancelButtons) != 0) st8(guest_data::CharacterDActionFlag, 0);
  }
  double target = 0.0;
  c.icall_cdecl(site(3), guest_addr::SortedKeyTable_Find, CharacterDSetup::kPackageKey);
  uint32_t entry = c.g_eax;
  uint32_t part = ld32(self + CharacterD::kPart1);
  bool on = ld8(guest_data::CharacterDActionFlag) != 0;
  if (on) {
    uint32_t owner = ld32(guest_data::CameraOwnerPtr);
    if (owner != 0) {
      // The bit is only ever set here; when the action ends this routine leaves it in the owner's
      // word.
      st32(owner + CharacterDAction::kOwnerFlags,
           ld32(owner + CharacterDAction::kOwnerFlags) | CharacterDAction::kOwnerFlagAction);
    }
    target = static_cast<double>(CharacterDAction::kBlendTarget);
  }
  // The switch needs both the package entry and the part. The first Get108 call is the null test,
  // the second supplies the pointer that is read.
  if (entry != 0 && part != 0) {
    c.icall_this(site(4), guest_addr::PackageRef_Get108, part + CharacterDAction::kPartPackageRef);
    if (c.g_eax != 0) {
      c.icall_this(site(5), guest_addr::PackageRef_Get108, part + CharacterDAction::kPartPackageRef);
      // Comparing with the shown variant avoids a virtual call on each frame. Any variant other
      // than the on variant counts as off and is left as it is.
      bool is_on = ld32(c.g_eax) == CharacterDAction::kVariantOn;
      if (on && !is_on) {
        c.vcall(site(6), part, CharacterDAction::kSlotSetVariant, entry, CharacterDAction::kVariantOn);
      } else if (!on && is_on) {
        c.vcall(site(7), part, CharacterDAction::kSlotSetVariant, entry, CharacterDAction::kVariantOff);
      }
    }
  }
  character_d_ease_blend(c, self, target);

  uint32_t scene = ld32(self + CharacterD::kSceneObject);
  c.icall_cdecl(site(8), guest_addr::FindEmitterByOwnerAndKey, scene, 1u);
  uint32_t e1 = c.g_eax;
  c.icall_cdecl(site(9), guest_addr::FindEmitterByOwnerAndKey, scene, 2u);
  uint32_t e2 = c.g_eax;
  // The scene object and the number 1 or 2 identify an emitter, so one that was found is reused
  // and only a missing one is spawned.
  if (e1 == 0) {
    c.icall_cdecl(site(10), guest_addr::SpawnEmitterByKey, CharacterDSetup::kPackageKey,
                  CharacterDAction::kEmitterKey, scene, 1u, CharacterDAction::kEmitterWord,
                  CharacterDAction::kEmitterWord, CharacterDAction::kEmitterCount);
    e1 = c.g_eax;
  }
  if (e2 == 0) {
    c.icall_cdecl(site(11), guest_addr::SpawnEmitterByKey, CharacterDSetup::kPackageKey,
                  CharacterDAction::kEmitterKey, scene, 2u, CharacterDAction::kEmitterWord,
                  CharacterDAction::kEmitterWord, CharacterDAction::kEmitterCount);
    e2 = c.g_eax;
  }
  // Points are placed only when both emitters exist; if a spawn returned 0, the companion step
  // below still runs.
  if (e1 != 0 && e2 != 0) {
    model = ld32(self + CharacterD::kModelRecord);
    GuestVec4 dir{model + CharacterDModelRecord::kVelocity};
    c.fpush(static_cast<double>(dir.get(0)));
    c.fpush(static_cast<double>(dir.get(2)));
    // The x component was pushed first, so this yields atan2(x, z). FSINCOS then leaves the cosine
    // on top of the sine, which fixes the order of the two pops.
    x87_op_fpatan(c);
    double a = c.fpop();
    c.fpush(a);
    x87_op_fsincos(c);
    float cs = static_cast<float>(c.fpop());
    float sn = static_cast<float>(c.fpop());
    GuestLocal locals(c, 64 + 4 * 16 + 6 * 16, 4);
    uint32_t matrix = locals.addr();
    uint32_t offsets = matrix + 64;
    uint32_t points = offsets + 4 * 16;
    guest_fill32(matrix, 0, 16);
    GuestMat4 r{matrix};
    // For row vectors this is a turn about y: (out, 0, 0) becomes (out cos a, 0, -out sin a), at
    // right angles to the horizontal direction (sin a, 0, cos a).
    r.set(0, 0, cs);
    r.set(0, 2, -sn);
    r.set(1, 1, 1.0f);
    r.set(2, 0, sn);
    r.set(2, 2, cs);
    r.set(3, 3, 1.0f);
    const float out = CharacterDAction::kEdgeOut, down = CharacterDAction::kEdgeDown;
    // The library transform takes the offsets as points (x, y, z, 1).
    character_d_set_vec(offsets + 0 * 16, out, 0.0f, 0.0f, 1.0f);
    character_d_set_vec(offsets + 1 * 16, out, down, 0.0f, 1.0f);
    character_d_set_vec(offsets + 2 * 16, -out, 0.0f, 0.0f, 1.0f);
    character_d_set_vec(offsets + 3 * 16, -out, down, 0.0f, 1.0f);
    GuestVec4 mpos{model + CharacterDModelRecord::kPublished};
    for (uint32_t i = 0; i < 4; ++i) {
      uint32_t p = points + i * 16;
      // The four calls take call sites 12 to 15, so the next call must start at 16.
      c.icall_std(site(12 + i), guest_addr::Xgx_VectorTransform, p, offsets + i * 16, matrix);
      GuestVec4 pv{p};
      for (int k = 0; k < 4; ++k) {
        // The sum covers w as well: the transform's 1 plus the w of the record's position.
        pv.set(k, static_cast<float>(c.fprec(static_cast<double>(pv.get(k)) + static_cast<double>(mpos.get(k)))));
      }
    }
    uint32_t pa = points, pb = points + 16, pc = points + 32, pd = points + 48;
    // The second emitter gets the points on the negative side and the first those on the positive
    // side. Index 0 is the upper end and 2 the lower; 1 is filled in below.
    c.icall_this(site(16), guest_addr::PointGrid_SetPoint, e2, pc, 0u);
    c.icall_this(site(17), guest_addr::PointGrid_SetPoint, e2, pd, 2u);
    c.icall_this(site(18), guest_addr::PointGrid_SetPoint, e1, pa, 0u);
    c.icall_this(site(19), guest_addr::PointGrid_SetPoint, e1, pb, 2u);
    double half = character_d_ae(guest_data::FloatHalf);
    uint32_t pe = points + 64, pf = points + 80;
    for (int k = 0; k < 4; ++k) {
      double cv = GuestVec4{pc}.get(k), dv = GuestVec4{pd}.get(k);
      double av = GuestVec4{pa}.get(k), bv = GuestVec4{pb}.get(k);
      // Both lines give the midpoint, for example a y offset of -0.25 between 0 and -0.5, but one
      // starts from the lower point and adds while the other subtracts. Their rounding steps are
      // kept apart for that reason.
      GuestVec4{pe}.set(k, static_cast<float>(c.fprec(dv + c.fprec(half * c.fprec(cv - dv)))));
      GuestVec4{pf}.set(k, static_cast<float>(c.fprec(bv - c.fprec(half * c.fprec(bv - av)))));
    }
    c.icall_this(site(20), guest_addr::PointGrid_SetPoint, e2, pe, 1u);
    c.icall_this(site(21), guest_addr::PointGrid_SetPoint, e1, pf, 1u);
  }

  model = ld32(self + CharacterD::kModelRecord);
  if (model == 0) {
    c.ret(0);
    return;
  }
  // A spawn needs ground contact, the flag and no companion found at the start. Otherwise an
  // existing companion is marked, even while the action is still held.
  if (ld8(model + CharacterDModelRecord::kOnGround) == 0 || ld8(guest_data::CharacterDActionFlag) == 0 || obj != 0) {
    character_d_mark_companion(obj);
    c.ret(0);
    return;
  }
  c.icall_this(site(22), guest_addr::SceneObject_GetFirstAttachment, scene);
  if (c.g_eax == 0) {
    c.ret(0);
    return;
  }
  c.icall_this(site(23), guest_addr::SceneObject_GetFirstAttachment, scene);
  uint32_t record = ld32(c.g_eax + CharacterDAction::kAttachmentWord);
  GuestVec4 pos{scene + SceneNode::kPosition};
  c.icall_cdecl(site(24), guest_addr::SpawnAtPosition, record, CharacterDAction::kCompanionKind, pos.get(0),
                pos.get(1), pos.get(2), pos.get(3), 0u, 0u, 0u, 0u, CharacterDNormal::kSpawnOwner,
                CharacterDNormal::kSpawnValue);
  // The next call looks the companion up by this serial, which is what prevents a second spawn. A
  // failed spawn leaves the old serial in place.
  if (c.g_eax != 0) st32(self + CharacterD::kCompanionSerial, ld32(c.g_eax + CharacterDAction::kSerial));
  c.ret(0);
}
