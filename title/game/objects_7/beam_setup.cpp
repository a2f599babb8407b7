// The beam emitter's set-up: its settings from the resource record, the class hooks that adjust
// them (origin layout, sweep, preset), the strips, the scene groups and the draw hook.
#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/engine/scene_base/scene_node.h"
#include "title/game/object_core/countdown_timer.h"
#include "title/game/object_core/game_object.h"
#include "title/game/object_core/registered_object.h"
#include "title/game/listeners/ribbon_strip.h"
#include "title/game/objects_7/beam_emitter.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_7.h"

namespace {

namespace Beam = BeamEmitter;
namespace Rec = BeamSettingsRecord;

// Colour index k (1 to 6) selects entry k - 1: the opaque word and the translucent one.
constexpr uint32_t kBeamOpaqueColours[Rec::kColours] = {0xFF0000FFu, 0xFF00FF00u, 0xFF00FFFFu,
                                                        0xFFFF0000u, 0xFFFFFF00u, 0xFFFFFFFFu};
// Both tables take the same index, so the two words of a pair share a hue: index 3 picks entry 2,
// giving 0xFF00FFFF and 0x50007F7F. A change to the order of one table needs the same change in
// the other.
constexpr uint32_t kBeamTranslucentColours[Rec::kColours] = {0x5000007Fu, 0x50007F00u, 0x50007F7Fu,
                                                             0x507F0000u, 0x507F7F00u, 0x507F7F7Fu};

constexpr uint32_t kStripKindCurve = 0;

}  // namespace

// A zero field in the record means "keep what the emitter already holds", so defaults must be in
// place before this runs. Without a record nothing changes at all. Values are copied as raw 32-bit
// words, with no conversion between integer and float.
GUEST_FUNCTION(0x8A610, BeamEmitter_LoadSettings) {
  uint32_t self = c.g_ecx;
  uint32_t rec = ld32(self + RegisteredObject::kResourceNode);
  if (rec != 0) {
    uint32_t ref = ld32(rec + Rec::kReference);
    if (ref != 0) {
      uint32_t id = ld32(ref + Rec::kReferenceTypeId);
      // One id from the reference serves both the strips and the beam's end. The entry id that
      // Setup passes next to the package id is not set here and keeps its earlier value.
      st32(self + Beam::kPackageId, id);
      st32(self + Beam::kEndTypeId, id);
    }
    // Unlike the other fields, the flags are copied even when zero, so a record with no flags
    // clears those set before.
    st32(self + GameObject::kWord952, ld32(rec + Rec::kFlags));
    if (ld32(rec + Rec::kLength) != 0) st32(self + Beam::kLength, ld32(rec + Rec::kLength));
    // Indices beyond the six colours would read past the tables: they keep the colours, like 0.
    uint32_t k = ld32(rec + Rec::kColourIndex);
    if (k != 0 && k <= Rec::kColours) {
      st32(self + Beam::kColourA, kBeamOpaqueColours[k - 1]);
      st32(self + Beam::kColourB, kBeamTranslucentColours[k - 1]);
    }
    if (ld32(rec + Rec::kEndVariantId) != 0) st32(self + Beam::kEndVariantId, ld32(rec + Rec::kEndVariantId));
    if (ld32(rec + Rec::kOnDuration) != 0) st32(self + Beam::kOnDuration, ld32(rec + Rec::kOnDuration));
    if (ld32(rec + Rec::kOffDuration) != 0) st32(self + Beam::kOffDuration, ld32(rec + Rec::kOffDuration));
  }
  c.ret(0);
}

// EAX = 2, or -1 without a scene object, a strip or the draw hook.
GUEST_FUNCTION(0x8B0F0, BeamEmitter_Setup) {
  uint32_t self = c.g_ecx;
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  if (scene == 0) {
    c.g_eax = 0xFFFFFFFFu;
    c.ret(0);
    return;
  }
  // The order matters: the record is applied first, then the virtual hook runs and can read or
  // replace what the record gave. The flags are fetched only after both, so the scaling below
  // works on the final values.
  c.call_this(site(1), BeamEmitter_LoadSettings, self);
  c.vcall(site(2), self, Beam::kSlotSetupHook);
  uint32_t flags = ld32(self + GameObject::kWord952);
  // The two adjustments are independent and stack up when both flags are set: 0.5 is first doubled
  // to 1.0, then multiplied by FloatFour. They must come before the strip loop, which copies the
  // result into each strip.
  if ((flags & Beam::kFlagDoubleParam) != 0) {
    double a = ldf32(self + Beam::kParamA);
    stf32(self + Beam::kParamA, static_cast<float>(c.fprec_add(a, a)));
  }
  if ((flags & Beam::kFlagScaleParam) != 0) {
    stf32(self + Beam::kParamA,
          static_cast<float>(c.fprec_mul(ldf32(self + Beam::kParamA), ldf32(guest_data::FloatFour))));
  }
  // The per-beam arrays hold ten strips: a larger count from the record makes no more.
  for (uint32_t i = 0; i < ld16(self + Beam::kCount) && i < Beam::kBeams; ++i) {
    c.icall_cdecl(site(3), guest_addr::RibbonStrip_Create, self + Beam::kPackageId, self + Beam::kEntryId,
                  kStripKindCurve);
    uint32_t item = c.g_eax;
    // The slot is written before the test, so a failed creation leaves 0 in it, while strips made
    // in earlier rounds stay in theirs.
    st32(self + Beam::kItems + 4 * i, item);
    if (item == 0) {
      c.g_eax = 0xFFFFFFFFu;
      c.ret(0);
      return;
    }
    // The strips use the translucent colour of the pair. Width and segment length are floats moved
    // as raw bits, which keeps them exact.
    st32(item + RibbonStrip::kColour, ld32(self + Beam::kColourB));
    st32(item + RibbonStrip::kWidth, ld32(self + Beam::kParamA));
    st32(item + RibbonStrip::kSegmentLength, ld32(self + Beam::kParamB));
  }
  // The flags are read again instead of reusing the local copy, so a change made since then
  // counts.
  if ((ld32(self + GameObject::kWord952) & Beam::kFlagCallSlot37) != 0) c.vcall(site(4), self, Beam::kSlot37, 0u, 0u);
  c.icall_this(site(5), guest_addr::SceneObject_SetGroupMask, scene, guest_data::AssetManager, Beam::kGroupMask);
  st8(scene + SceneNode::kRotationMode, Beam::kRotationMode);
  st8(scene + SceneNode::kWorldValid, 0);
  // The pose at set-up time becomes the home pose. SweepingBeamEmitter_Update swings around this
  // saved rotation, not around the current one, so the swing does not drift.
  GuestVec4{self + GameObject::kHomePosition}.copy_from(GuestVec4{scene + SceneNode::kPosition});
  GuestVec4{self + GameObject::kHomeRotation}.copy_from(GuestVec4{scene + SceneNode::kRotation});
  c.icall_cdecl(site(6), guest_addr::MemAlloc, BeamDrawHook::kSize, 0u);
  uint32_t hook = c.g_eax;
  if (hook != 0) {
    c.icall_this(site(7), guest_addr::MeshItem_ctor, hook);
    // The vtable word goes in after the constructor call, so it replaces whatever the constructor
    // left there.
    st32(hook, guest_data::BeamDrawHook_vtable);
    st32(hook + BeamDrawHook::kOwner, 0);
  }
  if (hook == 0) {
    c.g_eax = 0xFFFFFFFFu;
    c.ret(0);
    return;
  }
  c.icall_this(site(8), guest_addr::SceneObject_Attach, scene, hook);
  // The owner is 0 during the attach call and is filled in only afterwards, so anything that reads
  // the hook while attaching finds no emitter.
  st32(hook + BeamDrawHook::kOwner, self);
  c.g_eax = 2;
  c.ret(0);
}

// Attaches the sweeping emitter's model and turns the record's integer angles into radians.
GUEST_FUNCTION(0x8A980, SweepingBeamEmitter_SetupSweep) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::GameObject_AttachModelResource, self, SweepingBeamEmitter::kModelVariant, 0u, 0u,
               0u, 1u);
  uint32_t rec = ld32(self + RegisteredObject::kResourceNode);
  if (rec != 0) {
    // The word is taken as signed, so 0xFFFFFFFF counts as -1 and reverses the swing. The two
    // factors are applied one after the other through fprec_mul; merging them into one constant
    // could change the rounding.
    auto angle = [&](uint32_t word) {
      double v = static_cast<double>(static_cast<int32_t>(word));
      v = c.fprec_mul(v, ldf32(guest_data::FloatTwoPi));
      return static_cast<float>(c.fprec_mul(v, ldf32(guest_data::Float_2F619C)));
    };
    // The meaning of record words 64 to 76 depends on the emitter class: here they are amplitudes
    // and frequencies, in BeamEmitter_LayOutOrigins a beam count and a step.
    if (ld32(rec + Rec::kWord68) != 0) stf32(self + SweepingBeamEmitter::kYawAmplitude, angle(ld32(rec + Rec::kWord68)));
    if (ld32(rec + Rec::kWord64) != 0) {
      stf32(self + SweepingBeamEmitter::kPitchAmplitude, angle(ld32(rec + Rec::kWord64)));
    }
    // The frequencies are copied as raw bits and later read as floats, so the record has to hold
    // floats here, not integers like the amplitudes.
    if (ld32(rec + Rec::kWord76) != 0) st32(self + SweepingBeamEmitter::kYawFrequency, ld32(rec + Rec::kWord76));
    if (ld32(rec + Rec::kWord72) != 0) st32(self + SweepingBeamEmitter::kPitchFrequency, ld32(rec + Rec::kWord72));
  }
  c.g_eax = 2;
  c.ret(0);
}

// Lays the origins out as a running sum that starts at DefaultOrientation. With a base x of 0, a
// count of 3 and a step x of 2, the origins get x = 0, 2 and 4.
GUEST_FUNCTION(0x8AA10, BeamEmitter_LayOutOrigins) {
  uint32_t self = c.g_ecx;
  GuestVec4 base{guest_data::DefaultOrientation};
  float sum[4], step[4];
  // The step starts as the base itself, so without a layout from the record origin i is (i + 1)
  // times the base. The record replaces only x, y and z; w always advances by the base's own w.
  for (int k = 0; k < 4; ++k) sum[k] = step[k] = base.get(k);
  uint32_t rec = ld32(self + RegisteredObject::kResourceNode);
  if (rec != 0 && (ld8(self + GameObject::kWord952) & Beam::kFlagLayout) != 0) {
    // The count is stored as the record gives it, even above ten, so each loop that uses it has to
    // apply the kBeams limit itself.
    st16(self + Beam::kCount, ld16(rec + Rec::kWord64));
    step[0] = ldf32(rec + Rec::kWord68);
    step[1] = ldf32(rec + Rec::kWord72);
    step[2] = ldf32(rec + Rec::kWord76);
  }
  // A count above ten from the record lays out only the ten origins the emitter has.
  for (uint32_t i = 0; i < ld16(self + Beam::kCount) && i < Beam::kBeams; ++i) {
    GuestVec4 o{self + Beam::kOrigins + i * Vec4::kSize};
    for (int k = 0; k < 4; ++k) o.set(k, sum[k]);
    for (int k = 0; k < 4; ++k) sum[k] = static_cast<float>(c.fprec_add(sum[k], step[k]));
  }
  c.g_eax = 2;
  c.ret(0);
}

// Overwrites the settings with fixed values and clears the strip pointers. It therefore has to run
// before the strips are created, or their pointers would be lost.
GUEST_FUNCTION(0x8AAE0, BeamEmitter_SetupPreset) {
  uint32_t self = c.g_ecx;
  st32(self + Beam::kColourB, BeamPreset::kColourB);
  st32(self + Beam::kColourA, BeamPreset::kColourA);
  st32(self + Beam::kPackageId, BeamPreset::kPackageId);
  st32(self + Beam::kEntryId, BeamPreset::kEntryId);
  st32(self + Beam::kEndTypeId, BeamPreset::kEndTypeId);
  st32(self + Beam::kEndVariantId, BeamPreset::kEndVariantId);
  stf32(self + Beam::kLength, BeamPreset::kLength);
  stf32(self + Beam::kParamA, BeamPreset::kParamA);
  stf32(self + Beam::kParamB, BeamPreset::kParamB);
  // A zero timer counts as run out. With the cycle flag set, the first pass of beam_cycle
  // therefore switches this On state to Off and loads the off duration.
  stf32(self + Beam::kCycleTimer + CountdownTimer::kRemaining, 0.0f);
  st32(self + GameObject::kBehaviourState, Beam::kStateOn);
  stf32(self + Beam::kOnDuration, Beam::kDefaultOnDuration);
  stf32(self + Beam::kOffDuration, Beam::kDefaultOffDuration);
  for (uint32_t i = 0; i < Beam::kBeams; ++i) {
    GuestVec4{self + Beam::kOrigins + i * Vec4::kSize}.copy_from(GuestVec4{guest_data::DefaultOrientation});
    st32(self + Beam::kItems + 4 * i, 0);
    st8(self + Beam::kDrawn + i, 0);
  }
  st16(self + Beam::kCount, 1);
  // Every beam's mask bit is set, but the count of 1 means that only beam 0 is cast.
  st16(self + Beam::kMask, 0xFFFF);
  c.icall_this(site(1), guest_addr::GameObject_AttachModelResource, self, BeamPreset::kModelVariant, 0u, 0u, 0u, 1u);
  c.g_eax = 2;
  c.ret(0);
}
