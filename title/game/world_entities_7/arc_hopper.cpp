// ArcHopperObject: set-up from its placement, the idle delay, the start of a run, the arcs from
// point to point with their turn, spin and fade, the end of a run and the class's small queries.
#include <cmath>

#include "runtime/core/guest.h"
#include "title/common/deleting_dtor.h"
#include "title/common/x87_steps.h"
#include "title/game/listeners/path_follower.h"
#include "title/game/world_entities_7/arc_hopper.h"
#include "title/game/world_entities_7/creatures.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_float_classes_a.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_class_factories.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_2.h"
#include "title/symbols/game_scene_setters.h"
#include "title/symbols/game_world_entities_7.h"

namespace {

namespace AH = ArcHopperObj;
namespace AHP = ArcHopperPlacement;

// Setup turns this value into 0 in the spawn id and the list id, so later code tests for 0 alone.
constexpr uint32_t kAhNoType = 0x04000000u;
constexpr uint32_t kAhSoundType = 0x01000038u;
constexpr uint32_t kAhLeapSound = 0x1AF00144u;
// Started on the object's own list when a straight run begins; arcs use the leap sound instead.
constexpr uint32_t kAhLoopSound = 0x1AF00145u;
constexpr uint32_t kAhSlotStartState = 37;
constexpr uint32_t kAhGroupMask = 1;
// A countdown that Update does not lower while kFlagNoAutoStart or kFlagOneShot is set, so the
// hopper waits for a start request.
constexpr float kAhIdleForever = 100.0f;
// The gravity, speed and radius defaults replace placement values below Setup's floor. They are in
// placement units: gravity and speed are still scaled afterwards.
constexpr float kAhDefaultGravity = 0.3f;
constexpr float kAhDefaultSpeed = 12.0f;
constexpr float kAhDefaultSpin = 0.05f;
constexpr float kAhDefaultRadius = 4.0f;
constexpr uint32_t kAhTypeRecordLink = 36;  // type record word: the record naming the model type
constexpr uint32_t kAhModelTypeWord = 4;
constexpr uint32_t kAhCharacterState = 2028;  // the active character's behaviour state
constexpr uint32_t kAhStrikeState = 67;

// The model item fields the hopper writes.
namespace AhModel {
constexpr uint32_t kShown = 16;   // byte; bit 0
constexpr uint32_t kColour = 76;  // three f32
constexpr uint32_t kOpacity = 88;
constexpr uint32_t kBlend = 100;  // byte; bit 1 drawn blended
}  // namespace AhModel

uint32_t ah_flags(uint32_t self) { return ld32(self + AH::kFlags); }

// Undoes what ShowModel set on the model. The blend bit is touched only when the hopper fades, so
// a kFlagNoFade model keeps the blending it came with. Without a model nothing happens.
void ah_hide(uint32_t self) {
  uint32_t model = creature_first_item(ld32(self + AH::kSceneObject));
  if (model == 0) return;
  st8(model + AhModel::kShown, static_cast<uint8_t>(ld8(model + AhModel::kShown) & ~1u));
  if ((ah_flags(self) & AH::kFlagNoFade) == 0)
    st8(model + AhModel::kBlend, static_cast<uint8_t>(ld8(model + AhModel::kBlend) & ~2u));
}

void ah_set_colour(uint32_t model) {
  for (uint32_t i = 0; i < 3; ++i) stf32(model + AhModel::kColour + 4 * i, 1.0f);
}

}  // namespace

GUEST_FUNCTION(0x196130, ArcHopperObject_GetTypeDescriptor) {
  c.g_eax = guest_data::ArcHopperObject_TypeDescriptor;
  c.ret(0);
}

GUEST_FUNCTION(0x196160, ArcHopperObject_Destruct) {
  uint32_t self = c.g_ecx;
  // The sound list lies inside the object, so it is stopped before the base destructor runs.
  c.icall_this(site(1), guest_addr::SoundList_Stop, self + AH::kSounds, 0u);
  c.icall_this(site(2), guest_addr::GameObject_Destruct, self);
  c.ret(0);
}

GUEST_FUNCTION(0x196140, ArcHopperObject_DeletingDtor) {
  deleting_dtor(c, site, ArcHopperObject_Destruct);
}

// Sets the countdown to min + r * (max - min). With 2 and 6 and r = 0.5 that is 2 + 0.5 * 4 = 4;
// equal limits give a fixed delay whatever r is.
GUEST_FUNCTION(0x1954E0, ArcHopperObject_PickRandomDelay) {
  uint32_t self = c.g_ecx;
  if ((ah_flags(self) & AH::kFlagNoAutoStart) != 0) {
    stf32(self + AH::kCountdown, kAhIdleForever);
  } else {
    // Both read as unsigned; the difference wraps modulo 2^32.
    double lo = x87_step::fild_unsigned(c, ld32(self + AH::kDelayMin));
    double span = x87_step::fild_unsigned(c, ld32(self + AH::kDelayMax) - ld32(self + AH::kDelayMin));
    c.icall_this(site(1), guest_addr::Random_Float, guest_data::GameRandomSeed);
    double r = c.fpop();
    // Product and sum are each rounded by the guest's precision control before the store to float,
    // which can change the last bit of long delays.
    stf32(self + AH::kCountdown, static_cast<float>(c.fprec_add(lo, c.fprec_mul(r, span))));
  }
  c.ret(0);
}

// Spawns the placement's chosen type where the hopper stands now. A spawn id of 0 or a missing
// node means there is nothing to spawn.
GUEST_FUNCTION(0x195550, ArcHopperObject_SpawnTypedObject) {
  uint32_t self = c.g_ecx;
  uint32_t node = ld32(self + AH::kNode);
  if (ld32(self + AH::kSpawnId) != 0 && node != 0) {
    c.icall_this(site(1), guest_addr::ResourceNode_FindTypeRecord, node);
    uint32_t rec = c.g_eax;
    uint32_t pos = ld32(self + AH::kSceneObject) + CreatureScene::kPosition;
    // The coordinates go over as raw words, so their bits arrive unchanged.
    c.icall_cdecl(site(2), guest_addr::SpawnAtPosition, rec, ld32(self + AH::kSpawnId),
                  ld32(pos + Vec4::kX), ld32(pos + Vec4::kY), ld32(pos + Vec4::kZ),
                  ld32(pos + Vec4::kW), 0u, 0u, 0u, 0u, 0u, 1.0f);
  }
  c.ret(0);
}

// The state bits are tested in order of rank: StruckFixed beats Finished, which beats
// StruckTravel. So 0x30 answers 0, 0x12 answers 1 and 0x2 answers 0. The one stack argument is
// popped but not read.
GUEST_FUNCTION(0x1955C0, ArcHopperObject_TestStateAndCharacter) {
  uint32_t self = c.g_ecx;
  uint32_t state = ld32(self + AH::kState);
  uint8_t answer;
  if ((state & AH::kStateStruckFixed) != 0) {
    answer = 0;
  } else if ((state & AH::kStateFinished) != 0) {
    answer = 1;
  } else if ((state & AH::kStateStruckTravel) != 0) {
    answer = 0;
  } else {
    // Reached only when none of the three bits is set; ActiveCharacter must then point to a
    // character, as its state word is read through it.
    answer = ld32(ld32(guest_data::ActiveCharacter) + kAhCharacterState) != kAhStrikeState ? 1 : 0;
  }
  c.set_al(answer);
  c.ret(4);
}

GUEST_FUNCTION(0x195990, ArcHopperObject_ShowModel) {
  uint32_t self = c.g_ecx;
  // Full fade is the value for the cases that skip the block below: with no model or with
  // kFlagNoFade, Update finds nothing left to raise.
  stf32(self + AH::kFade, 1.0f);
  uint32_t model = creature_first_item(ld32(self + AH::kSceneObject));
  if (model != 0) {
    st8(model + AhModel::kShown, static_cast<uint8_t>(ld8(model + AhModel::kShown) | 1));
    st8(model + CreatureScene::kTransformValid, 0);
    if ((ah_flags(self) & AH::kFlagNoFade) == 0) {
      // Fading starts from an invisible, blended model; Update raises the opacity while the hopper
      // flies.
      stf32(self + AH::kFade, 0.0f);
      st8(model + AhModel::kBlend, static_cast<uint8_t>(ld8(model + AhModel::kBlend) | 2));
      stf32(model + AhModel::kOpacity, 0.0f);
      ah_set_colour(model);
    }
  }
  c.ret(0);
}

GUEST_FUNCTION(0x1959F0, ArcHopperObject_HideModel) {
  ah_hide(c.g_ecx);
  c.ret(0);
}

// Ends a run in a fixed order: the spawn and the sound use the place where the run ended, so both
// come before the hopper is sent home. A one-shot hopper stays there, visible and finished; any
// other is hidden and waits for its next run.
GUEST_FUNCTION(0x195A20, ArcHopperObject_EndRun) {
  uint32_t self = c.g_ecx;
  c.call_this(site(1), ArcHopperObject_SpawnTypedObject, self);
  if ((ah_flags(self) & AH::kFlagSounds) != 0) {
    GuestLocal pos(c, Vec4::kSize, 4);
    GuestVec4{pos.addr()}.copy_from(
        GuestVec4{ld32(self + AH::kSceneObject) + CreatureScene::kPosition});
    // Whatever still plays on the list, such as the loop of a straight run, is stopped before the
    // closing sound goes onto the same list.
    c.icall_this(site(2), guest_addr::SoundList_IsAnyActive, self + AH::kSounds);
    if ((c.g_eax & 0xFF) != 0)
      c.icall_this(site(3), guest_addr::Sound_StopList, self + AH::kSounds);
    c.icall_this(site(4), guest_addr::Sound_StartOnListAtPoint, self + AH::kSounds, kAhLeapSound,
                 pos.addr());
  }
  if ((ah_flags(self) & AH::kFlagOneShot) != 0) {
    // Only the flying bit goes; the other bits stay, so 0x7 becomes 0x16. Finished keeps Update
    // from starting another run.
    st32(self + AH::kState, (ld32(self + AH::kState) & ~AH::kStateFlying) | AH::kStateFinished);
    st32(self + AH::kFlags, ah_flags(self) & ~AH::kFlagStrikeFixed);
    stf32(self + AH::kCountdown, kAhIdleForever);
  } else {
    uint32_t node = ld32(self + AH::kNode);
    if (node != 0) {
      uint32_t scene = ld32(self + AH::kSceneObject);
      // Without a node there is no home, and the hopper is hidden where it stands. The floats are
      // copied as words, and the word 0 is 0.0f.
      st32(scene + CreatureScene::kPosition + Vec4::kX, ld32(node + AHP::kHome + Vec4::kX));
      st32(scene + CreatureScene::kPosition + Vec4::kY, ld32(node + AHP::kHome + Vec4::kY));
      st32(scene + CreatureScene::kPosition + Vec4::kZ, ld32(node + AHP::kHome + Vec4::kZ));
      st32(scene + CreatureScene::kPosition + Vec4::kW, 0u);
      st8(scene + CreatureScene::kTransformValid, 0);
    }
    c.call_this(site(5), ArcHopperObject_PickRandomDelay, self);
    ah_hide(self);
    // Clears the whole set, so a start request raised during the flight does not carry over into
    // the wait.
    st32(self + AH::kState, 0u);
  }
  // Listeners are told last, when the state, flags, countdown and position already have their new
  // values.
  if ((ah_flags(self) & AH::kFlagNotify) != 0)
    c.icall_this(site(6), guest_addr::ListenerRegistry_NotifyMaskBits, guest_data::ListenerRegistry,
                 self, 1u, 0u);
  c.ret(0);
}

// Aims the hopper from where it stands at point `index` of its list and answers 1 in al. It
// answers 0 when the list is not found or the index is past the end, and then leaves index, target
// and velocity as they were; Update takes that 0 as the end of the run.
GUEST_FUNCTION(0x195B50, ArcHopperObject_AimAtPoint) {
  uint32_t self = c.g_ecx;
  int32_t index = static_cast<int32_t>(c.arg(0));
  c.icall_this(site(1), guest_addr::AssetManager_Find, guest_data::AssetManager,
               ld32(self + AH::kListId));
  uint32_t asset = c.g_eax;
  // The compare is signed. Update passes either 0 or the current index plus one.
  if (asset == 0 || !(index < lds32(asset + PointListAsset::kCount))) {
    c.set_al(0);
    c.ret(4);
    return;
  }
  st32(self + AH::kPointIndex, static_cast<uint32_t>(index));
  // The table offset counts from its own field, not from the start of the asset. With the word 4
  // at +76 the first entry is at +80.
  uint32_t entry = asset + PointListAsset::kTableOffset +
                   ld32(asset + PointListAsset::kTableOffset) +
                   static_cast<uint32_t>(index) * PointEntry::kSize;
  uint32_t target = self + AH::kTarget;
  st32(target + Vec4::kX, ld32(entry + PointEntry::kX));
  st32(target + Vec4::kY, ld32(entry + PointEntry::kY));
  st32(target + Vec4::kZ, ld32(entry + PointEntry::kZ));
  st32(target + Vec4::kW, 0u);
  uint32_t pos = ld32(self + AH::kSceneObject) + CreatureScene::kPosition;
  double dx = c.fprec(static_cast<double>(ldf32(target + Vec4::kX)) - ldf32(pos + Vec4::kX));
  double dy = c.fprec(static_cast<double>(ldf32(target + Vec4::kY)) - ldf32(pos + Vec4::kY));
  double dz = c.fprec(static_cast<double>(ldf32(target + Vec4::kZ)) - ldf32(pos + Vec4::kZ));
  uint32_t vel = self + AH::kVelocity;
  stf32(vel + Vec4::kW, 1.0f);
  // Flight time is the horizontal distance over the speed; height does not count, so the ground
  // speed stays at kSpeed however steep the leg is. A leg of dx 3, dz 4 at speed 10 takes 0.5.
  double t = c.fprec(c.fprec(std::sqrt(c.fprec(c.fprec(dx * dx) + c.fprec(dz * dz)))) /
                     ldf32(self + AH::kSpeed));
  // The field gets t rounded to float, while the steps below go on with the unrounded t. Reading
  // it back from the field would change the last bits of the velocity.
  stf32(self + AH::kCountdown, static_cast<float>(t));
  double inv = c.fprec(static_cast<double>(ldf32(guest_data::FloatOne)) / t);
  stf32(vel + Vec4::kX, static_cast<float>(c.fprec(dx * inv)));
  stf32(vel + Vec4::kY, static_cast<float>(c.fprec(dy * inv)));
  stf32(vel + Vec4::kZ, static_cast<float>(c.fprec(dz * inv)));
  if ((ah_flags(self) & AH::kFlagStraight) == 0) {
    // Picks the upward speed that meets the target height at time t although gravity pulls all the
    // way. With dy 1, t 0.5 and gravity -2 the drop is 0.5 * -2 * 0.25 = -0.25, so vy = 1.25 / 0.5
    // = 2.5; after 0.5 that climbs 1.25 and loses 0.25, which is 1.
    double g = ldf32(self + AH::kGravity);
    double drop =
        c.fprec(c.fprec(c.fprec(static_cast<double>(ldf32(guest_data::FloatHalf)) * g) * t) * t);
    stf32(vel + Vec4::kY, static_cast<float>(c.fprec(c.fprec(dy - drop) * inv)));
  }
  // x goes on the stack before z, so fpatan yields atan2(x, z): a heading of 0 points along +z.
  c.fpush(static_cast<double>(ldf32(vel + Vec4::kX)));
  c.fpush(static_cast<double>(ldf32(vel + Vec4::kZ)));
  x87_op_fpatan(c);
  stf32(self + AH::kYawTarget, static_cast<float>(c.fpop()));
  c.set_al(1);
  c.ret(4);
}

// Puts defaults in place, then overrides them from the placement if both scene object and node
// exist, and converts the values to the form that flight uses. Leaves 2 in eax, or -1 when the
// point list is not found.
GUEST_FUNCTION(0x195EA0, ArcHopperObject_Setup) {
  uint32_t self = c.g_ecx;
  for (uint32_t field : {AH::kListId, AH::kDelayMin, AH::kDelayMax, AH::kFlags, AH::kSpawnId,
                         AH::kPointIndex, AH::kState, AH::kCountdown})
    st32(self + field, 0u);
  // Gravity and speed keep these values only without a scene object or node; otherwise the
  // placement's words replace them and the spin is worked out anew.
  stf32(self + AH::kGravity, kAhDefaultGravity);
  stf32(self + AH::kSpeed, kAhDefaultSpeed);
  stf32(self + AH::kSpin, kAhDefaultSpin);
  uint32_t scene = ld32(self + AH::kSceneObject);
  uint32_t node = ld32(self + AH::kNode);
  if (scene != 0 && node != 0) {
    st32(self + AH::kFlags, ld32(node + AHP::kFlags));
    st32(self + AH::kListId, ld32(node + AHP::kListId));
    st32(self + AH::kDelayMin, ld32(node + AHP::kDelayMin));
    st32(self + AH::kDelayMax, ld32(node + AHP::kDelayMax));
    st32(self + AH::kGravity, ld32(node + AHP::kGravity));
    st32(self + AH::kSpeed, ld32(node + AHP::kSpeed));
    st32(self + AH::kSpawnId, ld32(node + AHP::kSpawnId));
    // The radius is not kept in the object; it serves only to work out the spin.
    float radius = ldf32(node + AHP::kRadius);
    if (ld32(self + AH::kSpawnId) == kAhNoType) st32(self + AH::kSpawnId, 0u);
    if (ld32(self + AH::kListId) == kAhNoType) st32(self + AH::kListId, 0u);
    c.icall_this(site(1), guest_addr::AssetManager_Find, guest_data::AssetManager,
                 ld32(self + AH::kListId));
    // Leaves before the scaling, the model, the countdown and the group mask, with the placement
    // words already copied.
    if (c.g_eax == 0) {
      c.g_eax = 0xFFFFFFFFu;
      c.ret(0);
      return;
    }
    // Ending on a strike rules out the fixed strike: placement flags 0x29 become 0x21.
    if ((ah_flags(self) & AH::kFlagEndOnStrike) != 0)
      st32(self + AH::kFlags, ah_flags(self) & ~AH::kFlagStrikeFixed);
    // Zero, tiny and negative values all fall below the floor. The test has to come before the
    // scaling, since gravity is negative after it.
    float floor = ldf32(guest_data::Float_2FABC8);
    if (ldf32(self + AH::kGravity) < floor) stf32(self + AH::kGravity, kAhDefaultGravity);
    if (ldf32(self + AH::kSpeed) < floor) stf32(self + AH::kSpeed, kAhDefaultSpeed);
    if (radius < floor) radius = kAhDefaultRadius;
    double s = ldf32(guest_data::Float_2F0A98);
    double turn = ldf32(guest_data::FloatTwoPi);
    // The placement gives gravity as a positive pull; it is stored negative so that Update can
    // simply add it to the vertical speed. With a scale of 2, 1.5 becomes -3.
    stf32(self + AH::kGravity, static_cast<float>(-c.fprec(s * ldf32(self + AH::kGravity))));
    stf32(self + AH::kSpeed, static_cast<float>(c.fprec(s * ldf32(self + AH::kSpeed))));
    // Radians per unit of time for a body rolling at this speed: turns (speed over circumference)
    // times two pi. It needs the scaled speed from the line above. Speed 6 on radius 0.5 gives
    // about 12. The two pi factors cancel on paper, but each rounding step shapes the stored bits.
    stf32(self + AH::kSpin,
          static_cast<float>(c.fprec(turn * c.fprec(static_cast<double>(ldf32(self + AH::kSpeed)) /
                                                    c.fprec(turn * radius)))));
    c.icall_this(site(2), guest_addr::CreateModelForObject, scene, node);
    // A new hopper is out of sight until its first run calls ShowModel.
    if (c.g_eax != 0) c.call_this(site(3), ArcHopperObject_HideModel, self);
    c.icall_this(site(4), guest_addr::ResourceNode_FindTypeRecord, node);
    uint32_t rec = c.g_eax;
    // Goes through the linked record to the model type word; a match turns on the sounds, which do
    // not come from this test in any other way than as a flag.
    if (rec != 0 && ld32(ld32(rec + kAhTypeRecordLink) + kAhModelTypeWord) == kAhSoundType)
      st32(self + AH::kFlags, ah_flags(self) | AH::kFlagSounds);
  }
  if ((ah_flags(self) & AH::kFlagNoAutoStart) != 0)
    c.vcall(site(5), self, kAhSlotStartState, 1u, 0u);
  // Must follow the flag changes above, because kFlagNoAutoStart decides between the random delay
  // and the long wait.
  c.call_this(site(6), ArcHopperObject_PickRandomDelay, self);
  scene = ld32(self + AH::kSceneObject);
  if (scene != 0)
    c.icall_this(site(7), guest_addr::SceneObject_SetGroupMask, scene, guest_data::AssetManager,
                 kAhGroupMask);
  c.g_eax = 2;
  c.ret(0);
}

// One step of the hopper, driven by the state bits: flying moves it along its leg, finished does
// nothing more, and otherwise it waits for the countdown or a start request. Sounds that still
// play are handled first in each state. Leaves 2 in eax.
GUEST_FUNCTION(0x1961C0, ArcHopperObject_Update) {
  uint32_t self = c.g_ecx;
  double dt = ldf32(guest_data::BaseOverFrameRate);
  double zero = ldf32(guest_data::FloatZero);
  double one = ldf32(guest_data::FloatOne);
  uint32_t sounds = self + AH::kSounds;
  c.icall_this(site(1), guest_addr::SoundList_IsAnyActive, sounds);
  // The answer is a byte in al, so the upper bits of eax are masked off.
  if ((c.g_eax & 0xFF) != 0) {
    GuestLocal pos(c, Vec4::kSize, 4);
    GuestLocal nil(c, Vec4::kSize, 4);
    // The playing sounds get the current position each step, with a zero vector beside it.
    GuestVec4{pos.addr()}.copy_from(
        GuestVec4{ld32(self + AH::kSceneObject) + CreatureScene::kPosition});
    GuestVec4{nil.addr()}.store({0.0f, 0.0f, 0.0f, 0.0f});
    c.icall_this(site(2), guest_addr::SoundList_SendCmd30, sounds, pos.addr(), nil.addr());
  }
  uint32_t state = ld32(self + AH::kState);
  if ((state & AH::kStateFlying) != 0) {
    if ((ah_flags(self) & AH::kFlagNoFade) == 0 && ldf32(self + AH::kFade) < one) {
      // With dt 0.5 and a slope of 1, a fade of 0.2 goes to 0.7 and then 1.2. Past 1 the opacity
      // is held at 1.0 and blending is switched off; the stored 1.2 keeps this block from running
      // again.
      float fade = static_cast<float>(c.fprec(static_cast<double>(ldf32(self + AH::kFade)) +
                                              c.fprec(dt * ldf32(guest_data::PanRearSectorSlope))));
      stf32(self + AH::kFade, fade);
      uint32_t model = creature_first_item(ld32(self + AH::kSceneObject));
      if (model != 0) {
        ah_set_colour(model);
        if (fade <= one) {
          stf32(model + AhModel::kOpacity, fade);
        } else {
          stf32(model + AhModel::kOpacity, 1.0f);
          st8(model + AhModel::kBlend, static_cast<uint8_t>(ld8(model + AhModel::kBlend) & ~2u));
        }
      }
    }
    // In flight the countdown is the time left on this leg, as set by AimAtPoint.
    if (ldf32(self + AH::kCountdown) > zero)
      stf32(self + AH::kCountdown,
            static_cast<float>(c.fprec(static_cast<double>(ldf32(self + AH::kCountdown)) - dt)));
    uint32_t scene = ld32(self + AH::kSceneObject);
    uint32_t vel = self + AH::kVelocity;
    {
      GuestLocal move(c, Vec4::kSize, 4);
      // The move uses the vertical speed from before this step's gravity: at vy 4, dt 0.5 and
      // gravity -2 it rises by 2, and only then does vy become 3.
      stf32(move + Vec4::kX,
            static_cast<float>(c.fprec(static_cast<double>(ldf32(vel + Vec4::kX)) * dt)));
      stf32(move + Vec4::kY,
            static_cast<float>(c.fprec(static_cast<double>(ldf32(vel + Vec4::kY)) * dt)));
      stf32(move + Vec4::kZ,
            static_cast<float>(c.fprec(static_cast<double>(ldf32(vel + Vec4::kZ)) * dt)));
      st32(move + Vec4::kW, 0u);
      c.icall_this(site(3), guest_addr::SceneObject_Translate, scene, move.addr());
    }
    if ((ah_flags(self) & AH::kFlagStraight) == 0)
      stf32(vel + Vec4::kY, static_cast<float>(c.fprec(
                                static_cast<double>(ldf32(vel + Vec4::kY)) +
                                c.fprec(static_cast<double>(ldf32(self + AH::kGravity)) * dt))));
    // Turns by a set share of the wrapped angle still to go, so the turn slows as it nears the
    // target. With a share of 0.25, yaw 0 heading for 1 moves to 0.25. The share does not depend
    // on dt.
    double yaw = ldf32(scene + CreatureScene::kYaw);
    c.icall_cdecl(site(4), guest_addr::WrapAngle,
                  static_cast<float>(c.fprec(ldf32(self + AH::kYawTarget) - yaw)));
    double w = c.fpop();
    stf32(scene + CreatureScene::kYaw,
          static_cast<float>(
              c.fprec(yaw + c.fprec_mul(static_cast<double>(ldf32(guest_data::Float_2F61A0)), w))));
    st8(scene + CreatureScene::kTransformValid, 0);
    // The spin adds up in a separate angle, wrapped each step so that it does not grow without
    // limit.
    c.icall_cdecl(
        site(5), guest_addr::WrapAngle,
        static_cast<float>(c.fprec(static_cast<double>(ldf32(scene + CreatureScene::kRotation)) +
                                   c.fprec(static_cast<double>(ldf32(self + AH::kSpin)) * dt))));
    stf32(scene + CreatureScene::kRotation, static_cast<float>(c.fpop()));
    st8(scene + CreatureScene::kTransformValid, 0);
    c.icall_cdecl(site(6), guest_addr::Distance3D, scene + CreatureScene::kPosition,
                  self + AH::kTarget);
    double d = c.fpop();
    // A leg ends when the target is close or its time is up; the time limit catches a step that
    // jumps past the target.
    if (d < ldf32(guest_data::FloatThreeTenths) || ldf32(self + AH::kCountdown) <= zero) {
      // The next leg is aimed from the position actually reached, so a miss on one leg is not
      // carried into the next.
      c.call_this(site(7), ArcHopperObject_AimAtPoint, self, ld32(self + AH::kPointIndex) + 1);
      if ((c.g_eax & 0xFF) != 0) {
        // Arcs sound at each new leap; a straight run has its loop sound instead.
        if ((ah_flags(self) & AH::kFlagStraight) == 0 && (ah_flags(self) & AH::kFlagSounds) != 0)
          c.icall_cdecl(site(8), guest_addr::Sound_StartAtObject, kAhLeapSound,
                        ld32(self + AH::kSceneObject));
      } else {
        c.call_this(site(9), ArcHopperObject_EndRun, self);
        c.icall_this(site(10), guest_addr::SoundList_IsAnyActive, sounds);
        if ((c.g_eax & 0xFF) != 0) c.icall_this(site(11), guest_addr::Sound_StopList, sounds);
      }
    }
  } else if ((state & AH::kStateFinished) == 0) {
    // A start request cuts the wait short, whatever the countdown holds.
    if (ldf32(self + AH::kCountdown) <= zero || (state & AH::kStateStartRequest) != 0) {
      // Target and velocity are set before the flying bit, and the first move comes with the next
      // update.
      c.call_this(site(12), ArcHopperObject_AimAtPoint, self, 0u);
      c.call_this(site(13), ArcHopperObject_ShowModel, self);
      // Replaces the whole set, so the start request is used up: 0x4 becomes 0x1.
      st32(self + AH::kState, AH::kStateFlying);
      uint32_t flags = ah_flags(self);
      if ((flags & AH::kFlagSounds) != 0 && (flags & AH::kFlagStraight) != 0) {
        // The loop is started only on a silent list, so it does not play twice.
        c.icall_this(site(14), guest_addr::SoundList_IsAnyActive, sounds);
        if ((c.g_eax & 0xFF) == 0) {
          GuestLocal pos(c, Vec4::kSize, 4);
          GuestVec4{pos.addr()}.copy_from(
              GuestVec4{ld32(self + AH::kSceneObject) + CreatureScene::kPosition});
          c.icall_this(site(15), guest_addr::Sound_StartOnListAtPoint, sounds, kAhLoopSound,
                       pos.addr());
        }
      }
    } else if ((ah_flags(self) & (AH::kFlagNoAutoStart | AH::kFlagOneShot)) == 0) {
      // Reached without kFlagNoAutoStart and kFlagOneShot; with either flag a countdown above zero
      // stands still, and only a request starts the run.
      stf32(self + AH::kCountdown,
            static_cast<float>(c.fprec(static_cast<double>(ldf32(self + AH::kCountdown)) - dt)));
    }
  }
  c.g_eax = 2;
  c.ret(0);
}
