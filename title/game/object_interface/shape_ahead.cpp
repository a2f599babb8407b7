// The forward-shifted shape query of the path and creature classes, and the set-up of the
// small-object class D068.
#include "runtime/core/guest.h"
#include "title/game/object_interface/object_interface.h"
#include "title/game/object_interface/small_objects.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_4.h"
#include "title/symbols/platform.h"

namespace {

constexpr uint32_t kAheadTwoBits = 0x40000000u;  // 2.0
constexpr uint32_t kD068TextIds[3] = {0x280001B8, 0x280001B9, 0x28000753};
constexpr uint32_t kD068Word396 = 4;
constexpr uint32_t kD068Word196 = 350;

}  // namespace

// (out): AL = 1 with the object's shape narrowed in its first extent and moved two units ahead.
GUEST_FUNCTION(0x72B40, GameObject_GetShapeAhead) {
  uint32_t self = c.g_ecx;
  uint32_t out = c.arg(0);
  c.icall_this(site(1), guest_addr::GameObject_GetShape, self, out);
  if (c.al() == 0) {
    c.set_al(0);
    c.ret(4);
    return;
  }
  stf32(out + AttachPointRecord::kExtents,
        static_cast<float>(c.fprec(static_cast<double>(ldf32(out + AttachPointRecord::kExtents)) *
                                   static_cast<double>(ldf32(guest_data::Float_2FD954)))));
  {
    GuestLocal matrix(c, Matrix4::kSize);
    GuestLocal ahead(c, Vec4::kSize);
    GuestLocal moved(c, Vec4::kSize);
    c.icall_this(site(2), guest_addr::BuildRotationMatrix, matrix.addr(),
                 ld32(self + RegisteredObject::kSceneObject) + SceneObjectApi::kRotation,
                 kObjectInterfaceRotationMode);
    st32(ahead + Vec4::kX, 0);
    st32(ahead + Vec4::kY, 0);
    st32(ahead + Vec4::kZ, kAheadTwoBits);
    st32(ahead + Vec4::kW, 0);
    c.icall_std(site(3), guest_addr::Xgx_VectorTransform, moved.addr(), ahead.addr(), matrix.addr());
    for (uint32_t i = 0; i < 4; ++i) {
      uint32_t p = out + AttachPointRecord::kPoint + 4 * i;
      stf32(p, static_cast<float>(c.fprec(static_cast<double>(ldf32(p)) +
                                          static_cast<double>(ldf32(moved + 4 * i)))));
    }
  }
  c.set_al(1);
  c.ret(4);
}

// The text IDs and the two words of the class; EAX = the text-ID reset's answer.
GUEST_FUNCTION(0x73950, SmallObjectD068_Setup) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::SmallObject_ResetTextIds, self);
  uint32_t result = c.g_eax;
  for (uint32_t i = 0; i < 3; ++i) st32(self + SmallObjectFields::kTextIds + 4 * i, kD068TextIds[i]);
  st32(self + SmallObjectFields::kWord396, kD068Word396);
  st32(self + SmallObjectFields::kSaveSize, kD068Word196);
  c.g_eax = result;
  c.ret(0);
}
