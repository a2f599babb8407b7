// The hit-and-drop object: hit-word tests, the hit reaction, its finished bit in the save data,
// its set-up and record fields, and the per-update step that finishes it with an effect, a drop,
// its progress flag and the HUD count.
#include <cmath>

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/game/class_factories/class_layouts.h"
#include "title/game/class_factories/phased_object.h"
#include "title/game/object_core/game_object.h"
#include "title/game/object_core/registered_object.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_class_factories.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_object_properties.h"
#include "title/symbols/game_objects_7.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/game_scene_setters.h"
#include "title/symbols/engine_scene_base.h"

namespace {

namespace HitDrop {
// The word is read at this byte offset from the hit record's address. HitFlags_Test909 is the
// exception, as it receives the word itself.
inline constexpr uint32_t kHitWord = 64;          // the hit record's hit bits
inline constexpr uint32_t kAnyHitMask = 0x909;
inline constexpr uint32_t kSourceMask = 0x900;
// Both bits are needed together: 0x10001 passes source_hit, while 0x1 or 0x10000 alone does not.
inline constexpr uint32_t kPairBits = 0x10001;
inline constexpr uint32_t kStrikeBit = 0x8;
// The kSlot values are indices into the object's virtual table, not byte offsets: slot 69 lies at
// byte 4 * 69 = 276.
inline constexpr uint32_t kSlotAcceptHit = 69;
inline constexpr uint32_t kSlotHitReaction = 70;
inline constexpr uint32_t kSlotHold = 71;
inline constexpr uint32_t kSlotBeforeSetup = 121;
inline constexpr uint32_t kSlotSetup = 41;
inline constexpr uint32_t kSlotFinished = 122;
inline constexpr float kHitReaction = 0.5f;
inline constexpr uint32_t kSetupDone = 2;
inline constexpr uint32_t kGroupMask = 1;
inline constexpr uint32_t kAttachParam = 0x0200005Fu;
inline constexpr uint32_t kAttachType = 0x0100000Du;
inline constexpr uint32_t kRecordFlag = 52;       // model record: the progress flag
inline constexpr uint32_t kRecordOptions = 36;    // model record: the option bits
// Compared as a whole word, so 0x44000007 is kept as a flag while exactly 0x44000000 is stored as
// zero.
inline constexpr uint32_t kBareFlag = 0x44000000u;
// Serves both as the result of an Init that finds the saved bit set and as the slot 122 answer
// that starts the finish in Update.
inline constexpr uint32_t kFinished = 0xFFFFFFFFu;
inline constexpr uint32_t kEffectSpawn = 0x0400006Au;
inline constexpr uint32_t kItemPackage = 28;
inline constexpr uint32_t kPoolDrop = 0x50000011u;
inline constexpr uint32_t kPoolMin = 10;
inline constexpr uint32_t kPoolMax = 20;
// The head points at a node 4 bytes into its item, so a null item expressed as a node address is
// 4. The head is therefore tested against this as well as against zero.
inline constexpr uint32_t kNoAttachment = 4;
inline constexpr float kHitPause = 240.0f;
inline constexpr uint32_t kHitAnimation = 0x09000028u;
inline constexpr uint32_t kLastHitAnimation = 0x09000073u;
}  // namespace HitDrop

// Widening a float to double is exact, so rounding happens only at c.fprec, its variants and the
// float stores.
double hd(uint32_t addr) { return static_cast<double>(ldf32(addr)); }

// Either bit of 0x900 is enough, but the pair needs both its bits: 0x100 and 0x10001 pass, 0x1 and
// 0x8 do not.
bool source_hit(uint32_t w) {
  return (w & HitDrop::kSourceMask) != 0 || (w & HitDrop::kPairBits) == HitDrop::kPairBits;
}

}  // namespace

GUEST_FUNCTION(0xAF850, HitFlags_Test909) {
  c.set_al((c.arg(0) & HitDrop::kAnyHitMask) != 0 ? 1 : 0);
  c.ret(4);
}

GUEST_FUNCTION(0xAF860, HitSource_TestFlags) {
  c.set_al(source_hit(ld32(c.arg(0) + HitDrop::kHitWord)) ? 1 : 0);
  c.ret(4);
}

// Accepts a strike or a source hit; bit 0 alone is ignored here, although HitFlags_Test909 passes
// it. Slot 69 may refuse the hit, and only an accepted one gets the reaction and the hold. The
// result is 1 on every path, so it does not tell the caller whether the hit was taken.
GUEST_FUNCTION(0xAF890, HitDropObject_OnHit) {
  uint32_t self = c.g_ecx;
  uint32_t w = ld32(c.arg(0) + HitDrop::kHitWord);
  if ((w & HitDrop::kStrikeBit) != 0 || source_hit(w)) {
    // Set before slot 69 is asked, so a refused hit still leaves its mark for the next update or
    // hit animation step, which clears it.
    st32(self + HitDropObject::kStateBits, ld32(self + HitDropObject::kStateBits) | HitDropObject::kHitBit);
    c.vcall(site(1), self, HitDrop::kSlotAcceptHit, w);
    if (c.al() != 0) {
      c.vcall(site(2), self, HitDrop::kSlotHitReaction, HitDrop::kHitReaction);
      // The bits are read from memory again, so changes made to them by the two virtual calls are
      // kept.
      st32(self + HitDropObject::kStateBits, ld32(self + HitDropObject::kStateBits) | HitDropObject::kHoldBit);
      st8(self + PhasedBlock::kHold, 1);
    }
  }
  c.g_eax = 1;
  c.ret(4);
}

GUEST_FUNCTION(0xAF910, HitDropObject_SerializeDoneBit) {
  uint32_t self = c.g_ecx;
  c.icall_cdecl(site(1), guest_addr::GetBitStream);
  // The stream returned in eax becomes the callee's object, so no other call may come between the
  // two.
  c.icall_this(site(2), guest_addr::BitStream_SerializeBits, c.g_eax, HitDropObject::kSavedDone, self + HitDropObject::kSaved);
  c.ret(0);
}

GUEST_FUNCTION(0xAF930, HitDropObject_Init) {
  uint32_t self = c.g_ecx;
  // An object finished in an earlier session of play is rejected before anything is reset or any
  // slot is called.
  if ((ld32(self + HitDropObject::kSaved) & HitDropObject::kSavedDone) != 0) {
    c.g_eax = HitDrop::kFinished;
    return c.ret(0);
  }
  c.icall_this(site(1), guest_addr::PhasedObject_ResetBlock, self);
  // The countdown is a float, and an all-zero word is 0.0f, so a new object starts with no pause
  // running.
  st32(self + HitDropObject::kHitCountdown, 0);
  st32(self + HitDropObject::kStateBits, 0);
  // Options stored by HitDropObject_ReadRecordFields before this point are lost, so the record has
  // to be read later than this.
  st32(self + HitDropObject::kOptions, 0);
  st32(self + HitDropObject::kHitsLeft, 0);
  c.vcall(site(2), self, HitDrop::kSlotBeforeSetup);
  c.vcall(site(3), self, HitDrop::kSlotSetup);
  // Kept aside because the calls below overwrite eax, and the caller must get slot 41's own
  // answer.
  uint32_t r = c.g_eax;
  // Any other result skips the group mask, the attachment and the flags, and is handed back
  // unchanged.
  if (r == HitDrop::kSetupDone) {
    uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
    if (scene != 0) {
      c.icall_this(site(4), guest_addr::SceneObject_SetGroupMask, scene, guest_data::AssetManager, HitDrop::kGroupMask);
    }
    c.icall_this(site(5), guest_addr::GameObject_EnsureAttachment, self, 0u, 0u, HitDrop::kAttachParam, HitDrop::kAttachType);
    c.icall_this(site(6), guest_addr::GameObject_SetFlags, self, 1u);
  }
  c.g_eax = r;
  c.ret(0);
}

// With no record the flag and options fields stay as they were and the result is 0; otherwise the
// result is the option word.
GUEST_FUNCTION(0xAF9C0, HitDropObject_ReadRecordFields) {
  uint32_t self = c.g_ecx;
  uint32_t record = ld32(self + RegisteredObject::kResourceNode);
  uint32_t options = 0;
  if (record != 0) {
    st32(self + HitDropObject::kProgressFlag, ld32(record + HitDrop::kRecordFlag));
    options = ld32(record + HitDrop::kRecordOptions);
    st32(self + HitDropObject::kOptions, options);
    if (ld32(self + HitDropObject::kProgressFlag) == HitDrop::kBareFlag) st32(self + HitDropObject::kProgressFlag, 0);
  }
  c.g_eax = options;
  c.ret(0);
}

// Runs once per update: measures the character's bearing and distance, runs the pause down, keeps
// the hold up and asks slot 122 whether the object is done. The finish runs on every update in
// which that slot answers kFinished.
GUEST_FUNCTION(0xAF9F0, HitDropObject_Update) {
  uint32_t self = c.g_ecx;
  uint32_t char_pos = ld32(guest_data::ActiveCharacterSceneObject) + SceneFields::kPosition;
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  uint32_t pos = scene + SceneFields::kPosition;
  float d[4];
  // Taken before the base update, so the bearing uses the positions from before it, while the
  // distance below reads them again afterwards.
  for (uint32_t i = 0; i < 4; ++i) d[i] = static_cast<float>(c.fprec(hd(char_pos + 4 * i) - hd(pos + 4 * i)));
  c.icall_this(site(1), guest_addr::PhasedObject_BaseUpdate, self);
  // x is pushed before z, so the result is atan2(x, z). Adding pi moves the range from -pi..pi to
  // 0..2pi; an offset of x 3, z 4 gives about 0.64 + 3.14 = 3.79.
  c.fpush(d[0]);
  c.fpush(d[2]);
  x87_op_fpatan(c);
  stf32(self + HitDropObject::kBearing,
        static_cast<float>(c.fprec_add(c.fpop(), hd(guest_data::FloatPi))));
  double dx = c.fprec(hd(pos + Vec4::kX) - hd(char_pos + Vec4::kX));
  double dz = c.fprec(hd(pos + Vec4::kZ) - hd(char_pos + Vec4::kZ));
  // Height is left out: offsets of 3 and 4 give 25 and a distance of 5, whatever the y values.
  double q = c.fprec(c.fprec(dx * dx) + c.fprec(dz * dz));
  const double zero = hd(guest_data::FloatZero);
  c.fcom(q, zero);
  stf32(self + HitDropObject::kDistance,
        static_cast<float>((c.g_fpu_cmp == -1 || c.g_fpu_cmp == 2) ? zero : c.fprec_sqrt(q)));
  c.fcom(hd(self + HitDropObject::kHitCountdown), zero);
  // Only a positive countdown moves, and the last step may pass zero: 0.25 less a tick of 1 stays
  // at -0.75.
  if (c.g_fpu_cmp == 1) {
    stf32(self + HitDropObject::kHitCountdown,
          static_cast<float>(c.fprec(hd(self + HitDropObject::kHitCountdown) - hd(guest_data::TickOverFrameRate))));
  }
  if ((ld32(self + HitDropObject::kStateBits) & HitDropObject::kHoldBit) != 0) {
    c.vcall(site(2), self, HitDrop::kSlotHold);
    // Written after the base update and slot 71, so the hold stands at the end of each update
    // while the hold bit is set.
    st8(self + PhasedBlock::kHold, 1);
  }
  c.vcall(site(3), self, HitDrop::kSlotFinished);
  uint32_t r = c.g_eax;
  // Cleared only after slot 122 has run, so that slot can still see this update's hit and event.
  st32(self + HitDropObject::kStateBits, ld32(self + HitDropObject::kStateBits) & ~HitDropObject::kHitBit);
  st32(self + GameObject::kEventId, 0);
  if (r == HitDrop::kFinished) {
    uint32_t head = ld32(scene + SceneFields::kAttachHead);
    if (head != 0 && head != HitDrop::kNoAttachment) {
      uint32_t item = head - SceneFields::kItemNode;
      uint32_t h = guest_data::DefaultOrientation;
      c.icall_cdecl(site(4), guest_addr::SpawnAtPosition, ld32(item + HitDrop::kItemPackage), HitDrop::kEffectSpawn,
                    ld32(pos + Vec4::kX), ld32(pos + Vec4::kY), ld32(pos + Vec4::kZ), ld32(pos + Vec4::kW),
                    ld32(h + Vec4::kX), ld32(h + Vec4::kY), ld32(h + Vec4::kZ), ld32(h + Vec4::kW), 0u, 1.0f);
    }
    uint32_t drop = ld32(self + HitDropObject::kDropId);
    // This one id asks for a burst with the bounds 10 and 20; another nonzero id creates a single
    // pickup, and zero drops nothing.
    if (drop == HitDrop::kPoolDrop) {
      c.icall_this(site(5), guest_addr::GameObject_AddBurstRecord, self, HitDrop::kPoolMin, HitDrop::kPoolMax);
    } else if (drop != 0) {
      c.icall_cdecl(site(6), guest_addr::Pickup_CreateForDropId, drop, ld32(pos + Vec4::kX), ld32(pos + Vec4::kY),
                    ld32(pos + Vec4::kZ), ld32(pos + Vec4::kW));
    }
    c.icall_this(site(7), guest_addr::SetProgressFlag, guest_data::ProgressFlags, ld32(self + HitDropObject::kProgressFlag));
    uint32_t options = ld32(self + HitDropObject::kOptions);
    if ((options & HitDropObject::kOptionHud) != 0) c.icall_this(site(8), guest_addr::ScreenCmd_AddValue600, self, 1u);
    if ((options & HitDropObject::kOptionSave) != 0) {
      // This is the bit that HitDropObject_Init tests, so it makes a later set-up return kFinished
      // at once.
      st32(self + HitDropObject::kSaved, ld32(self + HitDropObject::kSaved) | HitDropObject::kSavedDone);
    }
  }
  c.g_eax = r;
  c.ret(0);
}

// Returns 1 in al only when a hit started an animation. With one hit left, the first hit plays
// kHitAnimation and starts the pause, and the next one after the pause plays kLastHitAnimation.
GUEST_FUNCTION(0xAFC50, HitDropObject_UpdateHitAnimation) {
  uint32_t self = c.g_ecx;
  uint32_t bits = ld32(self + HitDropObject::kStateBits);
  c.fcom(hd(self + HitDropObject::kHitCountdown), hd(guest_data::Float_2F0AA4));
  // A hit during the pause is discarded, not queued. The bound is a data constant, so the pause
  // can end a little above zero.
  if (c.g_fpu_cmp != -1) {
    st32(self + HitDropObject::kStateBits, bits & ~HitDropObject::kHitBit);
    c.set_al(0);
    return c.ret(0);
  }
  if ((bits & HitDropObject::kHitBit) == 0) {
    c.set_al(0);
    return c.ret(0);
  }
  st32(self + HitDropObject::kStateBits, bits & ~HitDropObject::kHitBit);
  uint32_t left = ld32(self + HitDropObject::kHitsLeft);
  uint32_t anim = HitDrop::kLastHitAnimation;
  // The zero test also keeps the unsigned count from wrapping. The last hit starts no new pause.
  if (left != 0) {
    st32(self + HitDropObject::kHitsLeft, left - 1);
    stf32(self + HitDropObject::kHitCountdown, HitDrop::kHitPause);
    anim = HitDrop::kHitAnimation;
  }
  c.icall_this(site(1), guest_addr::Object_RequestAnimationWithPhase, self, anim, PhasedBlock::kDrawPhase, 0u);
  c.set_al(1);
  c.ret(0);
}
