// Test support of the family's routines: the title constants they read, with values chosen for
// hand-worked cases, and a family object with its scene object and motion record.
#pragma once

#include <cstdint>

#include "runtime/core/testing/guest_test.h"
#include "title/game/object_family/family_object.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_float_classes_a.h"
#include "title/symbols/engine_float_classes_b.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_b.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_family.h"
#include "title/symbols/game_object_interface.h"

namespace family_test {

inline constexpr uint32_t kObject = 0x600000;   // a family object
inline constexpr uint32_t kScene = 0x602000;    // its scene object
inline constexpr uint32_t kRecord = 0x603000;   // its motion record
inline constexpr uint32_t kObjectVt = 0x610000;
inline constexpr uint32_t kRecordVt = 0x611000;

inline constexpr float kFrame = 0.5f;           // the frame time
inline constexpr float kVerticalScale = 2.0f;   // the motion vector's vertical factor
inline constexpr float kVerticalInverse = 0.5f; // and its inverse

// The constants the family's routines read, with test values.
inline void put_family_constants() {
  stf32(guest_data::FloatZero, 0.0f);
  stf32(guest_data::FloatOne, 1.0f);
  stf32(guest_data::FloatHalf, 0.5f);
  stf32(guest_data::FloatTwo, 2.0f);
  stf32(guest_data::FloatTenth, 0.1f);
  stf32(guest_data::NormaliseMinLength_2F03A0, 1e-4f);
  stf32(guest_data::BaseOverFrameRate, kFrame);
  stf32(guest_data::Float_2F0A98, kVerticalScale);
  stf32(guest_data::Float_2F0790, kVerticalInverse);
  stf32(guest_data::Float_2F0A9C, 100.0f);
  stf32(guest_data::Float_319058, -100.0f);
  stf32(guest_data::Float_319060, 1.5f);
  stf32(guest_data::Float_2FABC0, 1.0f);
  stf32(guest_data::Float_2F61A8, 0.2f);
  stf32(guest_data::Float_3090D0, 0.5f);
  stf32(guest_data::Float_315094, 1.0f);
  stf32(guest_data::Float_30E270, 0.9f);
}

// The object, its scene object at kScene and its record at kRecord, linked both ways.
inline void put_family_object() {
  st32(kObject + FamilyObject::kSceneObject, kScene);
  st32(kScene + FamilyScene::kMotion, kRecord);
  st32(kScene + FamilyScene::kOwner, kObject);
  st32(kRecord + FamilyMotionRecord::kSceneObject, kScene);
  st32(kRecord, kRecordVt);
  st32(kObject, kObjectVt);
}

}  // namespace family_test
