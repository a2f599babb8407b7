// Scene record set-up and attachment fades: the record with three channels and four base values
// installed as the scene object's record, and the per-frame fades of the model sub-entry and the
// marker item, whose level follows a target the owner raises every frame and whose attachment
// goes once both have fallen to zero.
#include "runtime/core/guest.h"
#include "title/game/object_interface/object_interface.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"

namespace {

constexpr uint32_t kFadeMinusThreeBits = 0xC0400000u;
constexpr uint32_t kFadeMinusTwoBits = 0xC0000000u;
constexpr uint32_t kFadeOneBits = 0x3F800000u;

// One step of the shared level: up by `up` to the target, down by the shared step to zero.
// Returns the new level (also stored in +1012).
float fade_step_level(GuestContext& c, uint32_t self, uint32_t up_constant) {
  float level = ldf32(self + GameObjectApi::kMarkerFadeLevel);
  float target = ldf32(self + GameObjectApi::kMarkerFadeTarget);
  if (target > level) {
    level = static_cast<float>(c.fprec(static_cast<double>(level) +
                                       static_cast<double>(ldf32(up_constant))));
    if (level > target) level = target;
  }
  if (target < level) {
    level = static_cast<float>(c.fprec(static_cast<double>(level) -
                                       static_cast<double>(ldf32(guest_data::Float_30E5FC))));
    if (level < ldf32(guest_data::FloatZero)) level = 0.0f;
  }
  stf32(self + GameObjectApi::kMarkerFadeLevel, level);
  return level;
}

bool fade_released(uint32_t self) {
  return ldf32(self + GameObjectApi::kMarkerFadeLevel) <= ldf32(guest_data::FloatZero) &&
         ldf32(self + GameObjectApi::kMarkerFadeTarget) == ldf32(guest_data::FloatZero);
}

void fade_write_vector(uint32_t v, float level) {
  stf32(v + Vec4::kW, level);
  stf32(v + Vec4::kX, 1.0f);
  stf32(v + Vec4::kY, 1.0f);
  stf32(v + Vec4::kZ, 1.0f);
}

}  // namespace

// (record): channel 0 of the record gets (0, -3, -2, 1, 1, 1), channels 1 and 2 zeros; base
// values 0.95 and 0; the colour from the node; installed; its values saved.
GUEST_FUNCTION(0x7AA20, GameObject_InstallSceneRecord) {
  uint32_t self = c.g_ecx;
  uint32_t record = c.arg(0);
  c.vcall(site(1), self, ParamColour::kSlotColourStep, record, 0u, 0u, kFadeMinusThreeBits,
          kFadeMinusTwoBits, kFadeOneBits, kFadeOneBits, kFadeOneBits);
  c.vcall(site(2), self, ParamColour::kSlotColourStep, record, 1u, 0u, 0u, 0u, 0u, 0u, 0u);
  c.vcall(site(3), self, ParamColour::kSlotColourStep, record, 2u, 0u, 0u, 0u, 0u, 0u, 0u);
  st32(record + SceneRecordFade::kColour + Vec4::kX, IndicatorFade::kRecordBaseBits);
  st32(record + SceneRecordFade::kColour + Vec4::kY, IndicatorFade::kRecordBaseBits);
  st32(record + SceneRecordFade::kColour + Vec4::kZ, IndicatorFade::kRecordBaseBits);
  st32(record + SceneRecordFade::kColour + Vec4::kW, 0);
  c.icall_this(site(4), guest_addr::GameObject_ProcessNodeWord144, self, record);
  c.icall_this(site(5), guest_addr::RegisteredObject_SetValue492, self, record);
  c.icall_this(site(6), guest_addr::RegisteredObject_GetAttachedRecord, self);
  if (c.g_eax != 0) {
    GuestVec4{self + TimedStates::kSavedRecordWords}.copy_from(
        GuestVec4{c.g_eax + SceneRecordFade::kColour});
  }
  c.ret(4);
}

GUEST_FUNCTION(0x7AAE0, GameObject_UpdateSubEntryFade) {
  uint32_t self = c.g_ecx;
  uint32_t entry = ld32(self + GameObjectApi::kModelSubEntry);
  if (entry != 0) {
    st8(entry + IndicatorFade::kSubEntryFlags,
        ld8(entry + IndicatorFade::kSubEntryFlags) | IndicatorFade::kFading);
    if (fade_released(self)) {
      c.icall_this(site(1), guest_addr::GameObject_RemoveModelSubEntryById, self,
                   Indicators::kSubEntryId);
      st32(self + GameObjectApi::kModelSubEntry, 0);
      st32(self + GameObjectApi::kMarkerFadeLevel, 0);
    } else {
      float level = fade_step_level(c, self, guest_data::Float_2FABC0);
      fade_write_vector(entry + IndicatorFade::kSubEntryVector, level);
      stf32(self + GameObjectApi::kMarkerFadeTarget, 0.0f);
    }
  }
  c.ret(0);
}

GUEST_FUNCTION(0x7ABE0, GameObject_UpdateMarkerFade) {
  uint32_t self = c.g_ecx;
  uint32_t item = ld32(self + GameObjectApi::kMarkerItem);
  if (item != 0) {
    st16(item + IndicatorFade::kMarkerFlags,
         ld16(item + IndicatorFade::kMarkerFlags) | IndicatorFade::kFading);
    if (fade_released(self)) {
      uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
      if (scene != 0) c.icall_this(site(1), guest_addr::SceneObject_Detach, scene, item);
      st32(self + GameObjectApi::kMarkerItem, 0);
      st32(self + GameObjectApi::kMarkerFadeLevel, 0);
    } else {
      float level = fade_step_level(c, self, guest_data::Float_2F0AA4);
      fade_write_vector(item + IndicatorFade::kMarkerVector, level);
      stf32(self + GameObjectApi::kMarkerFadeTarget, 0.0f);
    }
  }
  c.ret(0);
}
