// RiseFallObject: an entity with the path chaser's model that climbs straight up over its home
// point announcing itself, and once the announcement reaches someone slows, turns over and falls;
// its opacity follows the distance from home.
#include <cmath>

#include "runtime/core/guest.h"
#include "title/game/world_entities_7/creatures.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_float_classes_b.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_float_objects.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/game_world_entities_7.h"

namespace {

// The fields of a RiseFallObject.
namespace RiseFall {
constexpr uint32_t kSceneObject = 4;
constexpr uint32_t kEvent = 588;
constexpr uint32_t kState = 944;
constexpr uint32_t kParamBlock = 1020;
constexpr uint32_t kBlend = 1164;  // f32 read by model entry 0
constexpr uint32_t kStep = 1168;   // f32 vertical step per update
constexpr uint32_t kPitch = 1172;  // f32
constexpr uint32_t kHome = 1176;   // Vec4
constexpr uint32_t kMode = 1192;   // u16: 2 climbing, else falling
constexpr uint32_t kSize = 1196;
}  // namespace RiseFall

// The model item fields the update writes.
namespace RiseFallItem {
constexpr uint32_t kColour = 76;  // three f32 factors
constexpr uint32_t kOpacity = 88;
constexpr uint32_t kFlags = 100;  // byte; bit 1 colour in force
}  // namespace RiseFallItem

constexpr uint32_t kRfVariant = 0x03000002u;
constexpr uint32_t kRfType = 0x01000075u;
constexpr uint32_t kRfAnimation = 0x09000083u;
constexpr uint16_t kRfClimbing = 2;
constexpr uint16_t kRfFalling = 1;
constexpr uint8_t kRfRotationMode = 6;
constexpr uint32_t kRfRotationModeByte = 128;
constexpr uint32_t kRfSlotParams = 83;
constexpr uint32_t kRfSlotValue = 32;
constexpr uint32_t kRfScratchSize = 72;

// Scene rotation = (pitch, 0, 0, 1.0).
void rf_set_rotation(uint32_t scene, uint32_t pitch_bits) {
  // The pitch comes as raw bits and is stored without a float conversion. Yaw and roll are forced
  // to 0, so a heading set elsewhere does not survive this call.
  st32(scene + CreatureScene::kRotation + Vec4::kX, pitch_bits);
  st32(scene + CreatureScene::kRotation + Vec4::kY, 0u);
  st32(scene + CreatureScene::kRotation + Vec4::kZ, 0u);
  stf32(scene + CreatureScene::kRotation + Vec4::kW, 1.0f);
  st8(scene + CreatureScene::kTransformValid, 0);
}

// f clamped below at 0 and above at the title's one, as the title writes it.
float rf_clamp_unit(float v, float one, float over) {
  // A value above the limit becomes over, which callers pass separately from the limit itself.
  // With both at 1, -0.7 gives 0, 0.5 stays and 1.3 gives 1. A NaN fails both comparisons and
  // comes back unchanged.
  if (v < 0.0f) v = 0.0f;
  if (v > one) v = over;
  return v;
}

}  // namespace

GUEST_FUNCTION(0x194EA0, RiseFallObject_Construct) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::GameObject_Construct, self);
  // The vtable is written after the base constructor has run, so this class's table is the one in
  // place when construction ends.
  st32(self, guest_data::RiseFallObject_vtable);
  c.icall_this(site(2), guest_addr::ObjectParamBlock_ctor, self + RiseFall::kParamBlock);
  st32(self + RiseFall::kBlend, 0u);
  stf32(self + RiseFall::kStep, 0.5f);
  // A quarter turn, pi / 2; Update brings it down towards 0 once the object is falling.
  stf32(self + RiseFall::kPitch, 1.5707964f);
  st16(self + RiseFall::kMode, kRfClimbing);
  c.g_eax = self;
  c.ret(0);
}

GUEST_FUNCTION(0x194F60, RiseFallObject_Create) {
  c.icall_cdecl(site(1), guest_addr::MemAlloc, RiseFall::kSize, 0u);
  uint32_t self = c.g_eax;
  // If the allocation fails, construction is skipped and the caller receives 0.
  if (self != 0) c.call_this(site(2), RiseFallObject_Construct, self);
  c.g_eax = self;
  c.ret(0);
}

GUEST_FUNCTION(0x194FC0, RiseFallObject_CreateAlias) { RiseFallObject_Create(); }

GUEST_FUNCTION(0x194EF0, RiseFallObject_GetTypeDescriptor) {
  c.g_eax = guest_data::RiseFallObject_TypeDescriptor;
  c.ret(0);
}

// Needs a scene object and a model: without either it returns -1 before touching position,
// rotation or animation. Otherwise it places the scene at the lowered home point, applies the
// starting pitch, starts the animation and returns the state field.
GUEST_FUNCTION(0x194410, RiseFallObject_Setup) {
  uint32_t self = c.g_ecx;
  c.vcall(site(1), self, CreatureObj::kSlotPoint, self + RiseFall::kHome);
  uint32_t scene = ld32(self + RiseFall::kSceneObject);
  uint32_t item = 0;
  if (scene != 0) {
    c.icall_this(site(2), guest_addr::GameObject_AttachModelResource, self, kRfVariant, kRfType, 0u,
                 0u, 1u);
    item = c.g_eax;
  }
  if (item == 0) {
    c.g_eax = 0xFFFFFFFFu;
    c.ret(0);
    return;
  }
  // The site number runs on with the channel, taking 3 to 5, which is why the next call uses 6.
  for (uint32_t i = 0; i < 3; ++i)
    c.icall_this(site(3 + i), guest_addr::AnimatedModel_SetChannelPruning, item, i, 6u, 1u);
  c.icall_this(site(6), guest_addr::RateNode_SetRate, item, 60.0f);
  uint32_t home = self + RiseFall::kHome;
  // The home height is lowered before it is copied to the scene, so the object starts beneath the
  // point it was given.
  stf32(home + Vec4::kY, static_cast<float>(c.fprec(static_cast<double>(ldf32(home + Vec4::kY)) -
                                                    ldf32(guest_data::FloatTwenty))));
  scene = ld32(self + RiseFall::kSceneObject);
  GuestVec4{scene + CreatureScene::kPosition}.copy_from(GuestVec4{home});
  st8(scene + CreatureScene::kTransformValid, 0);
  rf_set_rotation(scene, ld32(self + RiseFall::kPitch));
  c.vcall(site(7), self, kRfSlotParams, self + RiseFall::kParamBlock);
  st32(self + RiseFall::kBlend, 0u);
  c.icall_this(site(8), guest_addr::GameObject_RestartAnimation, self, kRfAnimation);
  // The address of kBlend is handed over, not its value. The field is zeroed first, so the entry
  // starts from 0.
  c.icall_this(site(9), guest_addr::GameObject_SetModelEntryValue, self, self + RiseFall::kBlend,
               0u);
  scene = ld32(self + RiseFall::kSceneObject);
  st8(scene + CreatureScene::kTransformValid, 0);
  st8(scene + kRfRotationModeByte, kRfRotationMode);
  c.g_eax = ld32(self + RiseFall::kState);
  c.ret(0);
}

// Moves a working copy of the position, writes it back to the scene and then derives the opacity
// from the distance to home. Climbing goes on until the active character is touched; from then on
// the falling branch runs, and nothing in here switches back. The state and event fields are
// written even when there is no model item.
GUEST_FUNCTION(0x194760, RiseFallObject_Update) {
  uint32_t self = c.g_ecx;
  st32(self + RiseFall::kState, 2u);
  uint32_t scene = ld32(self + RiseFall::kSceneObject);
  uint32_t item = creature_first_item(scene);
  if (item != 0) {
    GuestLocal p(c, Vec4::kSize, 4);
    GuestLocal scratch(c, kRfScratchSize, 4);
    GuestVec4{p.addr()}.copy_from(GuestVec4{scene + CreatureScene::kPosition});
    uint32_t home = self + RiseFall::kHome;
    double one = ldf32(guest_data::FloatOne);
    if (ld16(self + RiseFall::kMode) == kRfClimbing) {
      // Home is requested again during the climb and its X and Z are copied, so the object stays
      // above it if it moves. The falling branch does not ask again and keeps the last point.
      c.vcall(site(1), self, CreatureObj::kSlotPoint, home);
      st32(p + Vec4::kX, ld32(home + Vec4::kX));
      st32(p + Vec4::kZ, ld32(home + Vec4::kZ));
      stf32(p + Vec4::kY, static_cast<float>(c.fprec(static_cast<double>(ldf32(p + Vec4::kY)) +
                                                     ldf32(self + RiseFall::kStep))));
      scene = ld32(self + RiseFall::kSceneObject);
      GuestVec4{scene + CreatureScene::kPosition}.copy_from(GuestVec4{p.addr()});
      st8(scene + CreatureScene::kTransformValid, 0);
      double rise =
          std::fabs(c.fprec(static_cast<double>(ldf32(p + Vec4::kY)) - ldf32(home + Vec4::kY)));
      // With the constants at the values they are named for, the blend is 0.1 x (10 - (rise - 3)):
      // a height difference of 3 or less gives 1, 8 gives 0.5, and 13 or more gives 0.
      double v = c.fprec(static_cast<double>(ldf32(guest_data::FloatTenth)) *
                         c.fprec(static_cast<double>(ldf32(guest_data::FloatTen)) -
                                 c.fprec(rise - ldf32(guest_data::FloatThree))));
      stf32(self + RiseFall::kBlend,
            rf_clamp_unit(static_cast<float>(v), static_cast<float>(one), 1.0f));
      c.icall_cdecl(site(2), guest_addr::Object_TouchesActiveCharacter, scene, scratch.addr());
      // Only the low byte of the register holds the answer.
      if ((c.g_eax & 0xFF) != 0) {
        // The slot's return value in the register is the argument of the next call, so no other
        // call may come between them.
        c.vcall(site(3), self, kRfSlotValue);
        c.icall_this(site(4), guest_addr::Character_InvokeSlot124,
                     ld32(guest_data::ActiveCharacter), c.g_eax);
        // This overrides the blend computed just above. The mode change takes effect in the next
        // update, as this one has already moved.
        st32(self + RiseFall::kBlend, 0u);
        st16(self + RiseFall::kMode, kRfFalling);
      }
    } else {
      // The step loses a little in each falling update, so the object first rises more slowly and
      // then sinks. The limit is tested before subtracting, so the last change can pass it by less
      // than one decrement.
      if (ldf32(self + RiseFall::kStep) > ldf32(guest_data::Float_2F7760))
        stf32(self + RiseFall::kStep,
              static_cast<float>(c.fprec(static_cast<double>(ldf32(self + RiseFall::kStep)) -
                                         ldf32(guest_data::FloatHundredth))));
      // The turn waits until the step is negative, so the object tips over only after its highest
      // point. It stops once the pitch is no longer above 0, which may leave it slightly below.
      if (ldf32(self + RiseFall::kStep) < 0.0f && ldf32(self + RiseFall::kPitch) > 0.0f)
        stf32(self + RiseFall::kPitch,
              static_cast<float>(c.fprec(static_cast<double>(ldf32(self + RiseFall::kPitch)) -
                                         ldf32(guest_data::Float_2F0AA4))));
      stf32(p + Vec4::kY, static_cast<float>(c.fprec(static_cast<double>(ldf32(p + Vec4::kY)) +
                                                     ldf32(self + RiseFall::kStep))));
      scene = ld32(self + RiseFall::kSceneObject);
      GuestVec4{scene + CreatureScene::kPosition}.copy_from(GuestVec4{p.addr()});
      st8(scene + CreatureScene::kTransformValid, 0);
      rf_set_rotation(scene, ld32(self + RiseFall::kPitch));
    }
    double len = 0.0;
    {
      double d[4];
      // All four components count, so a difference in W between the position and home would add to
      // the distance.
      for (uint32_t i = 0; i < 4; ++i)
        d[i] = c.fprec(static_cast<double>(ldf32(p + 4 * i)) - ldf32(home + 4 * i));
      double s = c.fprec(d[0] * d[0]);
      for (uint32_t i = 1; i < 4; ++i) s = c.fprec(s + c.fprec(d[i] * d[i]));
      len = s < 0.0 ? 0.0 : c.fprec(std::sqrt(s));
    }
    // With the named constants this is 0.1 x (20 - distance): fully opaque up to 10 from home, 0.5
    // at 15, and invisible from 20 on.
    double a = c.fprec(static_cast<double>(ldf32(guest_data::FloatTenth)) *
                       c.fprec(ldf32(guest_data::FloatTwenty) - len));
    float opacity =
        rf_clamp_unit(static_cast<float>(a), static_cast<float>(one), static_cast<float>(one));
    item = creature_first_item(ld32(self + RiseFall::kSceneObject));
    st8(item + RiseFallItem::kFlags, static_cast<uint8_t>(ld8(item + RiseFallItem::kFlags) | 2));
    stf32(item + RiseFallItem::kOpacity, opacity);
    // Factors of 1 leave the colour as it is while the flag is set, so the opacity is what varies.
    for (uint32_t i = 0; i < 3; ++i) stf32(item + RiseFallItem::kColour + 4 * i, 1.0f);
  }
  st32(self + RiseFall::kEvent, 0u);
  c.g_eax = ld32(self + RiseFall::kState);
  c.ret(0);
}
