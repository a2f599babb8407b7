// The particle burst object: its start throws twenty model items out on a ring from its origin
// with random looks, and its update moves them under a constant downward pull until each falls
// below the base height, where it leaves an object behind.
#include <cmath>

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/game/character_a_states_1/character_a_states.h"
#include "title/game/character_a_states_3/character_a_states_3.h"
#include "title/game/character_base/character_object.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_a_states_3.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_3.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/game_world_entities_2.h"

namespace {
namespace CA = CharacterAState;
namespace PB = ParticleBurstObject;
namespace PI = ParticleBurstItem;
namespace PS = ParticleBurstShared;

constexpr uint32_t kBurstPackage = 0x01000040;
constexpr uint32_t kBurstItemId = 0x020000B9;
constexpr uint32_t kBurstLanding = 0x040000AF;
constexpr uint32_t kBurstAnswer = 2;
constexpr uint32_t kBurstOver = 0xFFFFFFFFu;
constexpr float kBurstSpreadHigh = 1.5f;
constexpr float kBurstSpreadLow = 0.5f;
constexpr float kBurstSideLimit = 0.15f;
// This rate lasts only from the one-time fill until the first item creation after it, when Start
// stores kBurstSharedRate over it.
constexpr float kBurstSharedRateFirst = 0.08f;
constexpr float kBurstSharedRate = 0.01f;
constexpr float kBurstSharedValue = 0.5f;

// Rounds twice, first to the precision the FPU control word sets and then to float, as an x87
// result is when stored. Dropping the first step can change the last bit.
float pb_f32(GuestContext& c, double v) { return static_cast<float>(c.fprec(v)); }

// The draw comes back on the x87 stack and has to be popped there; it is handed on as a double, so
// callers can go on computing with it before any rounding to float.
double pb_random(GuestContext& c, uint32_t ret) {
  c.icall_this(ret, guest_addr::Random_Float, guest_data::GameRandomSeed);
  return c.fpop();
}

void fill_shared_record() {
  uint32_t r = guest_data::ParticleBurstSharedRecord;
  // The zero fill comes first so that it cannot wipe the values stored after it.
  guest_fill32(r, 0, PS::kZeroWords);
  stf32(r + PS::kColour + Vec4::kX, 0.5f);
  stf32(r + PS::kColour + Vec4::kY, 0.5f);
  stf32(r + PS::kColour + Vec4::kZ, 0.5f);
  stf32(r + PS::kColour + Vec4::kW, 1.0f);
  stf32(r + PS::kValue, kBurstSharedValue);
  stf32(r + PS::kRate, kBurstSharedRateFirst);
  st32(r + PS::kWord78, 0);
  st32(r + PS::kWord7C, 0);
}
}  // namespace

// No arguments; EAX = 2.
GUEST_FUNCTION(0xFD870, ParticleBurstObject_Start) {
  uint32_t self = c.g_ecx;
  // These defaults hold when there is no active character: the upward speed is unscaled and the
  // ring gets no sideways push.
  float f = 1.0f;
  float a = 0.0f;
  float v[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  uint32_t ch = ld32(guest_data::ActiveCharacter);
  if (ch != 0) {
    double s = ldf32(ch + CA::kSpeedScale);
    // M = (p x s) x K stays on the x87 stack for the spread and the side tests; V, which outlives
    // the calls below, is stored.
    double m[4];
    {
      GuestLocal p(c, Vec4::kSize, 4);
      c.icall_this(site(1), guest_addr::Character_GetOffsetPosition, ch, p.addr());
      for (uint32_t k = 0; k < 4; ++k) {
        m[k] = c.fprec(c.fprec(ldf32(p + 4 * k) * s) * ldf32(guest_data::Float_2F1DB8));
      }
    }
    // Only the size of M.y counts, so rising and falling motion strengthen the burst alike. With
    // M.y = -1 and a factor of 2, f is 2 and is cut to 1.5; a result of 0.125 would be raised to
    // 0.5.
    f = pb_f32(c, std::fabs(m[1]) * ldf32(guest_data::Float_2F0D94));
    if (f > ldf32(guest_data::FloatOneAndHalf)) {
      f = kBurstSpreadHigh;
    } else if (f < ldf32(guest_data::FloatHalf)) {
      f = kBurstSpreadLow;
    }
    // v[1] stays 0 because the vertical motion already acts through f.
    v[0] = static_cast<float>(m[0]);
    v[2] = static_cast<float>(m[2]);
    v[3] = static_cast<float>(m[3]);
    // The tests read the unrounded M, so a value that would round onto the bound still counts as
    // above it. A component over the bound becomes 0.15, not the bound itself: with a bound of
    // 0.25, 0.5 turns into 0.15.
    float bound = ldf32(guest_data::Float_2FABC0);
    if (bound < m[0]) v[0] = kBurstSideLimit;
    if (bound < m[2]) v[2] = kBurstSideLimit;
  }
  c.icall_cdecl(site(2), guest_addr::SortedKeyTable_Find, kBurstPackage);
  uint32_t record = c.g_eax;
  uint32_t scene = ld32(self + PB::kSceneObject);
  for (uint32_t i = 0; i < PB::kItemCount; ++i) {
    // Bit 0 of the guard lives in guest memory, so the fill happens once across bursts and later
    // starts keep what the record holds. The other guard bits are preserved.
    if ((ld32(guest_data::ParticleBurstSharedRecordGuard) & 1) == 0) {
      st32(guest_data::ParticleBurstSharedRecordGuard, ld32(guest_data::ParticleBurstSharedRecordGuard) | 1);
      fill_shared_record();
    }
    c.icall_cdecl(site(3), guest_addr::CreateItemForTypedRecord, record, kBurstItemId);
    uint32_t item = c.g_eax;
    st32(scene + ParticleBurstScene::kSharedRecord, guest_data::ParticleBurstSharedRecord);
    st8(scene + ParticleBurstScene::kFlags, ld8(scene + ParticleBurstScene::kFlags) | ParticleBurstScene::kFlagShared);
    stf32(guest_data::ParticleBurstSharedRecord + PS::kRate, kBurstSharedRate);
    st32(self + PB::kItems + 4 * i, item);
    // The empty slot is stored as 0 for Update to skip. Leaving here also skips the draws and the
    // angle step, so the next item takes over this one's place on the ring: with a step of 0.5, if
    // item 1 fails, item 2 starts from 0.5 rather than 1.0.
    if (item == 0) continue;
    st8(item + PI::kTransformFlags, PI::kTransformSet);
    st8(item + PI::kRenderFlagsB, ld8(item + PI::kRenderFlagsB) | PI::kRenderB);

    // The item values and the scale stay on the x87 stack between their uses; only the stores
    // round them.
    double g = c.fprec(static_cast<double>(ldf32(guest_data::Float_318268)) +
                       c.fprec_mul(pb_random(c, site(4)), ldf32(guest_data::Float_2F61A8)));
    double top = c.fprec(g + ldf32(guest_data::FloatQuarter));
    // The third value runs a quarter ahead of the first two but stops at 1: g = 0.5 gives 0.75, g
    // = 0.9 gives 1. The sum uses g before rounding, not the stored float.
    float b = ldf32(guest_data::FloatOne) <= top ? 1.0f : static_cast<float>(top);
    st8(item + PI::kRenderFlags, ld8(item + PI::kRenderFlags) | PI::kRenderValues);
    stf32(item + PI::kValues + Vec4::kX, static_cast<float>(g));
    stf32(item + PI::kValues + Vec4::kY, static_cast<float>(g));
    stf32(item + PI::kValues + Vec4::kZ, b);
    stf32(item + PI::kValues + Vec4::kW, 1.0f);

    // One draw sizes all three axes, so the proportions stay the same: a draw of 0.5 with a y
    // factor of 2 gives 1, 2, 1.
    double k = c.fprec_add(ldf32(guest_data::FloatHalf), pb_random(c, site(5)));
    stf32(item + PI::kScale + Vec4::kX, static_cast<float>(k));
    stf32(item + PI::kScale + Vec4::kY, pb_f32(c, k * ldf32(guest_data::Float_30B7E0)));
    stf32(item + PI::kScale + Vec4::kZ, static_cast<float>(k));
    stf32(item + PI::kScale + Vec4::kW, 0.0f);
    st8(item + PI::kTransformCurrent, 0);

    stf32(item + PI::kRotation + Vec4::kX, 0.0f);
    stf32(item + PI::kRotation + Vec4::kY,
          pb_f32(c, c.fprec_mul(pb_random(c, site(6)), ldf32(guest_data::FloatTwoPi))));
    stf32(item + PI::kRotation + Vec4::kZ,
          pb_f32(c, c.fprec_mul(pb_random(c, site(7)), ldf32(guest_data::FloatTwoPi))));
    stf32(item + PI::kRotation + Vec4::kW, 0.0f);
    st8(item + PI::kTransformCurrent, 0);

    double up = ldf32(guest_data::ParticleBurstUpwardSpeed);
    // A draw of 0.5 with up = 2 and f = 1 gives (1 + 2) x 1 = 3. The spread f scales this vertical
    // speed only, not the ring radius.
    float vy = pb_f32(c, c.fprec(c.fprec_mul(pb_random(c, site(8)), up) + up) * f);
    float r = pb_f32(c, c.fprec_mul(pb_random(c, site(9)), ldf32(guest_data::Float_2FC2A8)) +
                            ldf32(guest_data::ProximityStrengthScale));
    // The ring angle and the ring offsets are not stored before they are used.
    double angle = c.fprec(static_cast<double>(a) + c.fprec_mul(pb_random(c, site(10)),
                                                               ldf32(guest_data::Float_315CBC)));
    // The x87 operations replace the top of the stack, so the angle is pushed again for the sine.
    // Library functions could differ in the last bits.
    c.fpush(angle);
    x87_op_fcos(c);
    double cos_a = c.fpop();
    c.fpush(angle);
    x87_op_fsin(c);
    double sin_a = c.fpop();
    double cz = ldf32(guest_data::FloatZero);
    // This turns the vector (cz, r) about the y axis. With cz = 0 it comes down to x = r sin and z
    // = r cos, so angle 0 points along +z.
    double x = c.fprec(c.fprec_mul(cz, cos_a) + c.fprec_mul(r, sin_a));
    double z = c.fprec(c.fprec_mul(r, cos_a) - c.fprec_mul(cz, sin_a));
    uint32_t vel = self + PB::kVelocities + PB::kVelocitySize * i;
    stf32(vel + Vec4::kX, pb_f32(c, x + v[0]));
    stf32(vel + Vec4::kY, vy);
    stf32(vel + Vec4::kZ, pb_f32(c, z + v[2]));
    stf32(vel + Vec4::kW, v[3]);
    c.icall_this(site(11), guest_addr::SceneObject_Attach, scene, item);
    a = pb_f32(c, static_cast<double>(a) + ldf32(guest_data::Float_315CBC));
  }
  c.g_eax = kBurstAnswer;
  c.ret(0);
}

// No arguments; EAX = 2 while an item was in flight at this call, else -1.
GUEST_FUNCTION(0xFDCE0, ParticleBurstObject_Update) {
  uint32_t self = c.g_ecx;
  bool any = false;
  // The time step is read once and applies to the whole pass.
  double t = ldf32(guest_data::BaseOverFrameRate);
  for (uint32_t i = 0; i < PB::kItemCount; ++i) {
    uint32_t item = ld32(self + PB::kItems + 4 * i);
    // Start does not set the in-flight bit, so a new item stays where it is until that bit
    // appears.
    if (item == 0 || (ld8(item + PI::kFlags) & PI::kInFlight) == 0) continue;
    uint32_t vel = self + PB::kVelocities + PB::kVelocitySize * i;
    // The displacement uses the speed from before this step's pull: y = 1 with speed 2 and t = 0.5
    // moves to 2, and only then does a pull of 4 bring the speed to 0. The w part is multiplied by
    // zero, so the velocity's w never moves the item.
    double d[4] = {c.fprec(ldf32(vel + Vec4::kX) * t), c.fprec(ldf32(vel + Vec4::kY) * t),
                   c.fprec(ldf32(vel + Vec4::kZ) * t), c.fprec(t * ldf32(guest_data::FloatZero))};
    float p[4];
    for (uint32_t k = 0; k < 4; ++k) p[k] = pb_f32(c, ldf32(item + PI::kPosition + 4 * k) + d[k]);
    stf32(vel + Vec4::kY, pb_f32(c, static_cast<double>(ldf32(vel + Vec4::kY)) -
                                        c.fprec(t * ldf32(guest_data::Float_31C17C))));
    for (uint32_t k = 0; k < 4; ++k) stf32(item + PI::kPosition + 4 * k, p[k]);
    st8(item + PI::kTransformCurrent, 0);
    uint32_t rot = item + PI::kRotation;
    // The spin is a fixed amount per call and, unlike the movement, is not scaled by t.
    stf32(rot + Vec4::kX, pb_f32(c, static_cast<double>(ldf32(rot + Vec4::kX)) + ldf32(guest_data::Float_310404)));
    stf32(rot + Vec4::kZ, pb_f32(c, static_cast<double>(ldf32(rot + Vec4::kZ)) + ldf32(guest_data::Float_31C178)));
    st8(item + PI::kTransformCurrent, 0);
    // Positions are relative to the scene object, so zero is its own height; an item at exactly 0
    // flies on. Clearing the bit makes the landing object appear once per flight.
    if (p[1] < ldf32(guest_data::FloatZero)) {
      st8(item + PI::kFlags, ld8(item + PI::kFlags) & ~PI::kInFlight);
      uint32_t base = ld32(self + PB::kSceneObject) + CharacterScene::kPosition;
      float w[4];
      // Adding the scene object's position turns the relative point into the one handed to
      // CreateTypedObject; w is summed as well, so 5 and 40 give 45.
      for (uint32_t k = 0; k < 4; ++k) w[k] = pb_f32(c, static_cast<double>(p[k]) + ldf32(base + 4 * k));
      c.icall_cdecl(site(1), guest_addr::CreateTypedObject, kBurstPackage, kBurstLanding, w[0], w[1], w[2], w[3], 0u,
                    0u, 0u, 0u, 0u, 1.0f);
    }
    // An item that lands in this call still counts, so the answer turns to -1 no earlier than the
    // following call.
    any = true;
  }
  c.g_eax = any ? kBurstAnswer : kBurstOver;
  c.ret(0);
}
