// Action 3 for character A's handlers: taking a new press, and on a press finding an object of
// one kind close by below the character; and the setter of a camera vector.
#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/game/character_a/character_a.h"
#include "title/game/character_a_states_2/character_a_states_2.h"
#include "title/game/character_base/character_object.h"
#include "title/game/object_core/registered_object.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_a_states_2.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_object_core.h"

namespace {

constexpr uint32_t kAction3 = 3;
constexpr uint32_t kKeyedKind = 0x4100004A;
constexpr uint32_t kAnySecondKey = 0x42000001;
constexpr uint32_t kCategory = 0;
constexpr uint32_t kModelBelowFlag = 0x800;  // bit 3 of byte +11 of the model record

bool action3_pressed(GuestContext& c, uint32_t ret, uint32_t self) {
  c.icall_this(ret, guest_addr::Character_WasActionPressed, self, kAction3);
  return c.al() != 0;
}

uint32_t next_keyed(GuestContext& c, uint32_t ret, uint32_t after) {
  c.icall_this(ret, guest_addr::AssetManager_FindObjectByKeys, guest_data::AssetManager, kKeyedKind,
               kAnySecondKey, after, kCategory);
  return c.g_eax;
}

bool find_keyed(GuestContext& c, const GuestSite& site, uint32_t self, float radius) {
  if (!action3_pressed(c, site(1), self)) return false;
  uint32_t obj = next_keyed(c, site(2), 0);
  if (obj == 0) return false;
  uint32_t scene = ld32(self + CharacterA::kSceneObject);
  GuestVec4 pos{scene + CharacterScene::kPosition};
  float p[4] = {pos.get(0), pos.get(1), pos.get(2), pos.get(3)};
  double r2 = c.fprec(static_cast<double>(radius) * radius);
  while (obj != 0) {
    GuestVec4 q{ld32(obj + CharacterA::kSceneObject) + CharacterScene::kPosition};
    float d[4];
    for (uint32_t i = 0; i < 4; ++i) d[i] = static_cast<float>(c.fprec(static_cast<double>(p[i]) - q.get(i)));
    if (d[1] > ldf32(guest_data::FloatZero)) {
      c.icall_this(site(3), guest_addr::Character_TestMotionCondition, self, 0u);
      if (c.al() != 0) {
        uint32_t model = ld32(ld32(self + CharacterA::kSceneObject) + CharacterScene::kModel);
        if (ld16(model + CharacterA::kModelFlags10) & kModelBelowFlag) {
          float yy = static_cast<float>(c.fprec(static_cast<double>(d[1]) * d[1]));
          float zz = static_cast<float>(c.fprec(static_cast<double>(d[2]) * d[2]));
          float xx = static_cast<float>(c.fprec(static_cast<double>(d[0]) * d[0]));
          float sum = static_cast<float>(c.fprec(static_cast<double>(yy) + zz));
          sum = static_cast<float>(c.fprec(static_cast<double>(sum) + xx));
          if (static_cast<float>(r2) > sum) {
            st32(self + CharacterAStates2::kKeyedObjectSerial, ld32(obj + RegisteredObject::kSerialId));
            return true;
          }
        }
      }
    }
    obj = next_keyed(c, site(4), obj);
  }
  return false;
}

}  // namespace

// (ignored word): AL = 1 when action 3 was newly pressed; the press is consumed.
GUEST_FUNCTION(0xF5F80, CharacterA_TakeAction3Press) {
  uint32_t self = c.g_ecx;
  bool pressed = action3_pressed(c, site(1), self);
  if (pressed) c.icall_this(site(2), guest_addr::Character_ConsumeAction, self, kAction3);
  c.set_al(pressed ? 1 : 0);
  c.ret(4);
}

// (x, y, z, w, ignored word) on a camera: the vector by value into +724..+736.
GUEST_FUNCTION(0xF5FB0, Camera_SetVector724) {
  guest_copy(c.g_ecx + CameraVector724::kVector, c.arg_addr(0), Vec4::kSize);
  c.ret(20);
}

// (ignored word, radius): on a new press of action 3, AL = 1 when an object of kind 0x4100004A
// lies below the character within radius (its serial ID then in +5008).
GUEST_FUNCTION(0xF6220, CharacterA_FindKeyedObjectOnAction3) {
  bool found = find_keyed(c, site, c.g_ecx, c.arg_f32(1));
  c.set_al(found ? 1 : 0);
  c.ret(8);
}
