// Linking character A to a nearby object of kind 0x4100001A: the first object in reach that
// accepts the character is taken, the link data recorded and the character put into state 30.
#include "runtime/core/guest.h"
#include "runtime/core/guest_vec.h"
#include "title/common/layouts.h"
#include "title/game/character_a_states_1/character_a_states.h"
#include "title/game/object_core/registered_object.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_a_states_1.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_class_registry_b.h"
#include "title/symbols/game_objects_2.h"
#include "title/symbols/game_object_core.h"

namespace {

namespace CA = CharacterAState;
namespace SC = CharacterAScene;

constexpr uint32_t kKindLinkable = 0x4100001A;
constexpr uint32_t kLinkAnyVariant = 0x42000001;
constexpr uint32_t kPointLink = 0x1000000A;
constexpr uint32_t kPointHold = 0x10000009;
constexpr uint32_t kPointFlags = 16;
// Slots count vtable entries, four bytes apart, so 122 is read at byte 488 of the object's vtable
// and 123 at 492.
constexpr uint32_t kSlotCanLink = 122;
constexpr uint32_t kSlotAcceptLink = 123;
// As a skip id this excludes no object whose serial differs from it; it also chooses how the hold
// point is worked out once an object is taken.
constexpr uint32_t kNoSkip = 0xFFFFFFFFu;

}  // namespace

// Thiscall (skipId), pops 4: AL = 1 when an object was linked and state 30 entered.
GUEST_FUNCTION(0xF2630, CharacterA_TryLinkNearbyObject) {
  uint32_t self = c.g_ecx;
  uint32_t skip_id = c.arg(0);
  uint32_t scene = ld32(self + CA::kSceneObject);
  GuestLocal p1(c, Vec4::kSize, 4);
  GuestLocal point(c, Vec4::kSize, 4);
  GuestLocal orient(c, Vec4::kSize, 4);
  GuestLocal p2(c, Vec4::kSize, 4);
  // The third key is where the search resumes: 0 begins at the first match, and the call at the
  // loop's end passes the current object to get the one after it.
  c.icall_this(site(1), guest_addr::AssetManager_FindObjectByKeys, guest_data::AssetManager,
               kKindLinkable, kLinkAnyVariant, 0u, 0u);
  uint32_t o = c.g_eax;
  c.icall_this(site(2), guest_addr::Character_GetModelPointById, self, kPointLink, kPointFlags,
               p1.addr());
  // A character without this model point links from its scene position.
  if (c.al() == 0) GuestVec4{p1.addr()}.copy_from(GuestVec4{scene + SC::kPosition});
  // This is a squared distance, so no root is taken: a value of 4 means objects closer than 2
  // units.
  double reach = ldf32(guest_data::Float_2F0DB0);
  bool taken = false;
  while (o != 0) {
    if (ld32(o + RegisteredObject::kSerialId) != skip_id) {
      uint32_t opos = ld32(o + CA::kSceneObject) + SC::kPosition;
      uint32_t cpos = scene + SC::kPosition;
      auto diff = [&](uint32_t off) { return c.fprec_sub(ldf32(opos + off), ldf32(cpos + off)); };
      double dx = diff(Vec4::kX), dy = diff(Vec4::kY), dz = diff(Vec4::kZ);
      // Each product and sum is rounded to the control word's precision, y and z before x. Another
      // order could round differently and change the result for an object right at the limit.
      double s = c.fprec(c.fprec(c.fprec(dy * dy) + c.fprec(dz * dz)) + c.fprec(dx * dx));
      // The limit itself is out of reach: with reach 4, an object 2 units away on x gives s = 4
      // and is passed over.
      if (s < reach) {
        c.vcall(site(3), o, kSlotCanLink);
        if (c.al() != 0) {
          // Both copies are renewed for each object asked, because slot 123 may change them even
          // when it refuses; otherwise the next object would start from altered values.
          GuestVec4{point.addr()}.copy_from(GuestVec4{p1.addr()});
          GuestVec4{orient.addr()}.copy_from(GuestVec4{scene + SC::kOrientation});
          c.vcall(site(4), o, kSlotAcceptLink, point.addr(), orient.addr(), 1.0f,
                  self + CA::kLinkSlide);
          if (c.al() != 0) {
            taken = true;
            break;
          }
        }
      }
    }
    c.icall_this(site(5), guest_addr::AssetManager_FindObjectByKeys, guest_data::AssetManager,
                 kKindLinkable, kLinkAnyVariant, o, 0u);
    o = c.g_eax;
  }
  // Refusal leaves the link fields recorded further down untouched, and the locals are released in
  // reverse order before the return.
  if (!taken) {
    p2.release();
    orient.release();
    point.release();
    p1.release();
    c.set_al(0);
    c.ret(4);
    return;
  }

  if (skip_id == kNoSkip) {
    GuestLocal rx(c, Vec4::kSize, 4);
    GuestLocal ry(c, Vec4::kSize, 4);
    // The fixed offset (0, -0.05, -0.29) is turned about x first and the result about y; swapping
    // the turns would give another point.
    c.icall_cdecl(site(6), guest_addr::RotateVectorAboutX, rx.addr(), 0.0f, -0.05f, -0.29f, 0.0f,
                  ldf32(scene + SC::kAngleX));
    c.icall_cdecl(site(7), guest_addr::RotateVectorAboutY, ry.addr(), ldf32(rx + Vec4::kX),
                  ldf32(rx + Vec4::kY), ldf32(rx + Vec4::kZ), ldf32(rx + Vec4::kW),
                  ldf32(scene + SC::kYaw));
    for (uint32_t off : {Vec4::kX, Vec4::kY, Vec4::kZ, Vec4::kW}) {
      stf32(p2 + off, static_cast<float>(c.fprec(
                          static_cast<double>(ldf32(scene + SC::kPosition + off)) + ldf32(ry + off))));
    }
  } else {
    c.icall_this(site(8), guest_addr::Character_GetModelPointById, self, kPointHold, kPointFlags,
                 p2.addr());
    if (c.al() == 0) GuestVec4{p2.addr()}.copy_from(GuestVec4{scene + SC::kPosition});
  }

  GuestVec4{self + CA::kLinkPoint}.copy_from(GuestVec4{point.addr()});
  for (uint32_t off : {Vec4::kX, Vec4::kY, Vec4::kZ, Vec4::kW}) {
    // The offset runs from the link point, as slot 123 left it, to the hold point: hold (5, 7, 9,
    // 11) less point (1, 2.5, 3, 4) gives (4, 4.5, 6, 7).
    stf32(self + CA::kLinkOffset + off,
          static_cast<float>(c.fprec(static_cast<double>(ldf32(p2 + off)) - ldf32(point + off))));
  }
  GuestVec4{self + CA::kLinkOrientation}.copy_from(GuestVec4{orient.addr()});
  // The object may have rewritten w, so it is kept apart as the facing, and w of the stored
  // orientation is then zeroed. The zero must follow the copy above.
  st32(self + CA::kLinkFacing, ld32(orient + Vec4::kW));
  stf32(self + CA::kLinkOrientationW, 0.0f);
  st32(self + CA::kLinkedSerial, ld32(o + RegisteredObject::kSerialId));
  p2.release();
  orient.release();
  point.release();
  p1.release();
  // The link data has to be complete by now, since entering state 30 may read it.
  c.icall_this(site(9), guest_addr::Character_SetBehaviourState, self, 30u, 0u, 0u);
  c.icall_this(site(10), guest_addr::Object_SetModeAndToggle, o, 1u);
  c.set_al(1);
  c.ret(4);
}
