// The virtual methods of the game-side effect-node classes: set-up and update that remember the
// node's previous position, the emissions that pass motion on to new items, the item lifetimes,
// the per-item callbacks and the spawn at the tracked item.
#include "title/game/progress_flags/effect_items.h"

#include <cmath>

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_float_classes_a.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_class_factories.h"
#include "title/symbols/game_float_objects.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_objects_3.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/platform.h"

namespace {

double node_f(uint32_t at) { return static_cast<double>(ldf32(at)); }

void node_remember_position(uint32_t self) {
  // The offset of w doubles as the size of x, y and z, so three floats are copied and the fourth
  // is cleared below.
  guest_copy(self + EffectNode644::kPrevPosition, self + EffectNode644::kPosition, Vec4::kW);
  st32(self + EffectNode644::kPrevPosition + Vec4::kW, 0);
}

// The node's motion since the last set-up or update: position minus the remembered one.
void node_motion(GuestContext& c, uint32_t self, float d[4]) {
  for (uint32_t j = 0; j < 4; ++j) {
    d[j] = static_cast<float>(c.fprec(node_f(self + EffectNode644::kPosition + 4 * j) -
                                      node_f(self + EffectNode644::kPrevPosition + 4 * j)));
  }
}

// velocity[j] += g[j] x (k x d[j]) (g[j] = 1 where no factor applies) for the axes in `axes`.
void node_push(GuestContext& c, uint32_t item, double k, const float d[4], const double g[4], const bool axes[4]) {
  // The product k x d is rounded before the factor is applied: k = 2, d = 3 and g = 0.5 add 3 to
  // the velocity. Axes switched off keep the velocity the spawn gave them.
  for (uint32_t j = 0; j < 4; ++j) {
    if (!axes[j]) continue;
    double add = c.fprec(k * static_cast<double>(d[j]));
    if (g[j] != 1.0) add = c.fprec_mul(g[j], add);
    uint32_t v = item + EffectItem::kVelocity + 4 * j;
    stf32(v, static_cast<float>(c.fprec(node_f(v) + add)));
  }
}

// Clears the velocity and leaves the age rate alone, so a stopped item stays live and goes on
// ageing.
void node_stop(uint32_t item) { guest_fill32(item + EffectItem::kVelocity, 0, 4); }

// The packed word with a new countdown n and the old phase bits.
uint32_t node_pack(uint32_t item, uint32_t n) {
  // The phase must survive, because it decides on which frames the item is tested. A countdown of
  // 5 with phase 2 packs to 5 x 4 + 2 = 22.
  uint32_t word = (n << EffectItem::kCountShift) | (ld32(item + EffectItem::kPacked) & EffectItem::kPhaseMask);
  st32(item + EffectItem::kPacked, word);
  return word;
}

// x87 top converted by the runtime's truncating conversion.
uint32_t node_ftol(GuestContext& c, uint32_t ret, double v) {
  c.fpush(v);
  c.icall(ret, guest_addr::Crt_ftol);
  return c.g_eax;
}

}  // namespace

// Remembering the position at once makes the first measured motion start from the place of set-up.
// The result is 1 or 0 in AL, and a failed init leaves the remembered position as it was.
GUEST_FUNCTION(0x0C8B50, EffectNode644_Setup) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::EffectInstance_Init, self, c.arg(0), c.arg(1));
  if (c.al() == 1) {
    node_remember_position(self);
    c.set_al(1);
  } else {
    c.set_al(0);
  }
  c.ret(8);
}

GUEST_FUNCTION(0x0C8BD0, EffectNode644_Update) {
  uint32_t self = c.g_ecx;
  uint32_t node = c.arg(0);
  // Must come before the new position is copied in, or the motion the emissions measure would be
  // zero. A node going from x = 5 to x = 7 yields a motion of 2.
  node_remember_position(self);
  // The tracked item and its age are cleared before the two calls below, so that
  // EffectNode644_TrackOldestItem chooses afresh and no item from an earlier update is kept.
  st32(self + EffectNode644::kTracked, 0);
  st32(self + EffectNode644::kTrackedAge, 0);
  // Without a node argument the position stays, and the motion for this update is zero.
  if (node != 0) {
    guest_copy(self + EffectNode644::kPosition, node + EffectNode644::kMatrixTranslation, Vec4::kW);
    st32(self + EffectNode644::kPosition + Vec4::kW, 0);
  }
  c.vcall(site(1), self, EffectNode644::kUpdateSlot, node);
  c.icall_this(site(2), guest_addr::EffectInstance_Tick, self, node);
  c.ret(4);
}

GUEST_FUNCTION(0x0C87D0, EffectNode644_EmitJump) {
  // A jump instead of a call: the object in ECX and both stack arguments reach the target as they
  // came.
  c.ijump(guest_addr::EffectInstance_SpawnParticleAtEntry, 8);
}

GUEST_FUNCTION(0x0C8E50, EffectNode644_EmitWhenTimed) {
  uint32_t self = c.g_ecx;
  uint32_t character = ld32(guest_data::ActiveCharacter);
  // Written as a negated "less than", so a NaN time is refused too. A time of exactly 1 also emits
  // nothing, and the caller gets 0.
  if (character == 0 || !(node_f(guest_data::FloatOne) < node_f(self + EffectNode644::kTime))) {
    c.g_eax = 0;
    c.ret(8);
    return;
  }
  double k = node_f(character + EffectNodeClass::kCharacterStep);
  float d[4];
  node_motion(c, self, d);
  c.icall_this(site(1), guest_addr::EffectInstance_SpawnParticleAtEntry, self, c.arg(0), c.arg(1));
  uint32_t item = c.g_eax;
  if (item != 0) {
    const double g[4] = {1, 1, 1, 1};
    // The y axis is off, so the node's rise or fall is not passed on to the item.
    const bool axes[4] = {true, false, true, true};
    node_push(c, item, k, d, g, axes);
    // The frame count fills the whole word: its low two bits become the item's phase and the rest
    // its first countdown. Frame 10 gives phase 2 and countdown 2.
    st32(item + EffectItem::kPacked, ld32(guest_data::SteppedFrameCount));
  }
  c.g_eax = item;
  c.ret(8);
}

// Like EffectNode644_EmitWhenTimed but without the wait for the node time, and with vertical
// motion included.
GUEST_FUNCTION(0x0C9010, EffectNode644_EmitWithMotion) {
  uint32_t self = c.g_ecx;
  uint32_t character = ld32(guest_data::ActiveCharacter);
  if (character == 0) {
    c.g_eax = 0;
    c.ret(8);
    return;
  }
  double k = node_f(character + EffectNodeClass::kCharacterStep);
  float d[4];
  node_motion(c, self, d);
  c.icall_this(site(1), guest_addr::EffectInstance_SpawnParticleAtEntry, self, c.arg(0), c.arg(1));
  uint32_t item = c.g_eax;
  if (item != 0) {
    double half = node_f(guest_data::FloatHalf);
    // Sideways motion is passed on at half strength in x and z, and in full in y and w.
    const double g[4] = {half, 1, half, 1};
    const bool axes[4] = {true, true, true, true};
    node_push(c, item, k, d, g, axes);
    st32(item + EffectItem::kPacked, ld32(guest_data::SteppedFrameCount));
  }
  c.g_eax = item;
  c.ret(8);
}

// Pushes the new item by the character's offset position, where the other emissions use the node's
// own motion, and then gives it a countdown that depends on its speed.
GUEST_FUNCTION(0x0C9350, EffectNode644_EmitAtCharacter) {
  uint32_t self = c.g_ecx;
  uint32_t character = ld32(guest_data::ActiveCharacter);
  if (character == 0) {
    c.g_eax = 0;
    c.ret(8);
    return;
  }
  uint32_t origin = c.arg(0);
  uint32_t matrix = c.arg(1);
  double k = node_f(character + EffectNodeClass::kCharacterStep);
  float m[4];
  {
    GuestLocal offset(c, Vec4::kSize, 4);
    c.icall_this(site(1), guest_addr::Character_GetOffsetPosition, character, offset.addr());
    // Copied out because the guest stack slot goes away at the end of this block, before the spawn
    // call.
    for (uint32_t j = 0; j < 4; ++j) m[j] = ldf32(offset + 4 * j);
  }
  c.icall_this(site(2), guest_addr::EffectInstance_SpawnParticleAtEntry, self, origin, matrix);
  uint32_t item = c.g_eax;
  if (item != 0) {
    const double g[4] = {1, 1, 1, 1};
    const bool axes[4] = {true, true, true, true};
    node_push(c, item, k, m, g, axes);
    // Has to precede the lifetime call, which replaces the countdown but keeps the phase bits
    // written here.
    st32(item + EffectItem::kPacked, ld32(guest_data::SteppedFrameCount));
    // Read again after the calls above. If no character is active by now, the item keeps the
    // countdown taken from the frame count.
    uint32_t now = ld32(guest_data::ActiveCharacter);
    if (now != 0) {
      c.icall_this(site(3), guest_addr::Character_GetTableFloat1848, now, EffectNodeClass::kTuningLifetime);
      float distance = static_cast<float>(c.fprec_mul(node_f(guest_data::Float_30E270), c.fpop()));
      c.call_this(site(4), EffectItem_SetLifetimeFromSpeed, self, item, distance);
    }
  }
  c.g_eax = item;
  c.ret(8);
}

// The countdown from the item's speed and the distance: distance / speed (both limited), scaled
// by U and limited to [U, H], in units of the countdown.
GUEST_FUNCTION(0x0C8C90, EffectItem_SetLifetimeFromSpeed) {
  uint32_t item = c.arg(0);
  double distance = static_cast<double>(c.arg_f32(1));
  double z = node_f(guest_data::FloatZero);
  double u = node_f(guest_data::FloatHundred);
  double l = node_f(guest_data::FloatTenth);
  double t_lim = node_f(guest_data::FloatTen);
  double h = node_f(guest_data::Float_318A4C);
  auto sq = [&](uint32_t off) { return c.fprec_mul(node_f(item + off), node_f(item + off)); };
  // The order x, z, y matters: each sum is rounded, so another order could change the last bits.
  double q = c.fprec(c.fprec(sq(EffectItem::kVelocity + Vec4::kX) + sq(EffectItem::kVelocity + Vec4::kZ)) +
                     sq(EffectItem::kVelocity + Vec4::kY));
  // A NaN sum fails the comparison and counts as speed zero.
  double speed = q >= z ? c.fprec_sqrt(q) : z;
  double t;
  // A nearly still item would divide by almost nothing; it gets t = 100 instead, which the limit h
  // then cuts down if it is lower.
  if (speed <= node_f(guest_data::FloatTenThousandth)) {
    t = u;
  } else {
    double a = distance;
    if (a > u) {
      a = u;
    } else if (a < l) {
      a = l;
    }
    // Together with the limits above this holds the distance between 0.1 and 10, while the speed
    // may go up to 100.
    if (a >= t_lim) a = t_lim;
    double s = speed;
    if (s > u) {
      s = u;
    } else if (s < l) {
      s = l;
    }
    t = c.fprec(a / s);
  }
  double v = c.fprec(u * t);
  // The lower bound is u itself, so a fast item still gets 100: distance 1 at speed 50 gives 2,
  // which is raised to 100.
  if (v > h) {
    v = h;
  } else if (v < u) {
    v = u;
  }
  c.g_eax = node_pack(item, node_ftol(c, site(1), v));
  c.ret(8);
}

// AL = 0 when less than a frame is left (the item unchanged); else the countdown is lowered.
GUEST_FUNCTION(0x0C8DE0, EffectItem_CountDown) {
  uint32_t item = c.arg(0);
  // The shift is done unsigned and drops the phase bits, so the count cannot come out negative.
  int32_t count = static_cast<int32_t>(ld32(item + EffectItem::kPacked) >> EffectItem::kCountShift);
  double time = c.fprec(c.fprec_mul(static_cast<double>(count), node_f(guest_data::FloatHundredth)) -
                        node_f(guest_data::BaseOverFrameRate));
  // Exactly zero still passes and stores a countdown of 0; it is the next call with a positive
  // frame step that returns 0. With 200 left and a step of 0.5, 2 - 0.5 = 1.5 is stored as 150.
  if (time < node_f(guest_data::FloatZero)) {
    c.set_al(0);
    c.ret(4);
    return;
  }
  node_pack(item, node_ftol(c, site(1), c.fprec(time * node_f(guest_data::FloatHundred))));
  c.set_al(1);
  c.ret(4);
}

namespace {

// The sphere-hit test at the item's position, on the frames the mask selects; then the countdown.
void node_stop_near_objects(GuestContext& c, GuestSite site, uint32_t self, uint32_t item, uint32_t frame_mask,
                            uint32_t kind, bool through_getter) {
  // The test runs when the masked bits of phase and frame count agree, which spreads the cost over
  // frames. With mask 3 an item of phase 2 is tested on frames 2, 6 and 10; with mask 1 on even
  // frames.
  if ((ld32(item + EffectItem::kPacked) ^ ld32(guest_data::SteppedFrameCount)) & frame_mask) {
  } else {
    GuestLocal p(c, Vec4::kSize, 4);
    if (through_getter) {
      c.icall_this(site(1), guest_addr::ContactBody_GetPosition, item, p.addr());
    } else {
      guest_copy(p.addr(), item + EffectItem::kPosition, Vec4::kSize);
    }
    c.icall_cdecl(site(2), guest_addr::FlaggedObjects_HitWithSphere, kind, p.addr(), EffectNodeClass::kHitRadius);
    if (c.al() == 1) node_stop(item);
  }
  // Runs on the skipped frames as well, so the countdown does not depend on the mask.
  c.call_this(site(3), EffectItem_CountDown, self, item);
  if (c.al() == 0) node_stop(item);
}

}  // namespace

// Tests one frame in four, against objects of kind 1. With no active character nothing happens at
// all, so the countdown stands still too.
GUEST_FUNCTION(0x0C91F0, EffectNode644_StopItemNearObjectsA) {
  uint32_t item = c.arg(0);
  if (item != 0 && ld32(guest_data::ActiveCharacter) != 0) {
    node_stop_near_objects(c, site, c.g_ecx, item, 3, EffectNodeClass::kHitKindA, true);
  }
  c.ret(4);
}

// The countdown alone, with no search for nearby objects.
GUEST_FUNCTION(0x0C9270, EffectNode644_StopItemWhenExpired) {
  uint32_t item = c.arg(0);
  if (item != 0 && ld32(guest_data::ActiveCharacter) != 0) {
    c.call_this(site(1), EffectItem_CountDown, c.g_ecx, item);
    if (c.al() == 0) node_stop(item);
  }
  c.ret(4);
}

// Tests on alternate frames, against kind 4, and reads the position straight from the item.
GUEST_FUNCTION(0x0C92B0, EffectNode644_StopItemNearObjectsB) {
  uint32_t item = c.arg(0);
  if (item != 0 && ld32(guest_data::ActiveCharacter) != 0) {
    node_stop_near_objects(c, site, c.g_ecx, item, 1, EffectNodeClass::kHitKindB, false);
  }
  c.ret(4);
}

// Builds up its result over many calls: each call compares one item with the oldest found since
// EffectNode644_Update cleared the record.
GUEST_FUNCTION(0x0C94A0, EffectNode644_TrackOldestItem) {
  uint32_t self = c.g_ecx;
  uint32_t item = c.arg(0);
  if (item != 0 && ld32(guest_data::ActiveCharacter) != 0) {
    node_stop_near_objects(c, site, self, item, 1, EffectNodeClass::kHitKindTrack, false);
    float age = ldf32(item + EffectItem::kAge);
    // Strictly greater, so of two items with equal age the first one stays. The age must also
    // reach the floor read from guest data.
    if (age > ldf32(self + EffectNode644::kTrackedAge) && !(age < ldf32(guest_data::PanRearSectorWidth))) {
      stf32(self + EffectNode644::kTrackedAge, age);
      st32(self + EffectNode644::kTracked, item);
    }
  }
  c.ret(4);
}

GUEST_FUNCTION(0x0C9620, EffectNode644_HitCharacterWithItem) {
  uint32_t item = c.arg(0);
  uint32_t character = ld32(guest_data::ActiveCharacter);
  if (item != 0 && character != 0) {
    uint32_t pos = ld32(character + EffectNodeClass::kCharacterScene) + EffectNodeClass::kScenePosition;
    float p[4], d[4];
    for (uint32_t j = 0; j < 4; ++j) {
      p[j] = ldf32(pos + 4 * j);
      // The difference points from the item to the character. It is rounded to float here, and
      // these same values go into both the distance test and the call.
      d[j] = static_cast<float>(c.fprec(static_cast<double>(p[j]) - node_f(item + EffectItem::kPosition + 4 * j)));
    }
    auto sq = [&](float a) { return c.fprec_mul(a, a); };
    double q = c.fprec(c.fprec(sq(d[2]) + sq(d[1])) + sq(d[0]));
    // Compares squares, so no root is needed: the reach is just under 2. A difference of (1, 1, 1)
    // gives 3 and hits, (2, 0, 0) gives 4 and does not. The w part is passed on but not measured.
    if (q < node_f(guest_data::FloatFour)) {
      c.vcall(site(1), character, EffectNodeClass::kHitCharacterSlot, EffectNodeClass::kHitWord0, 0u, EffectNodeClass::kHitWord2,
              p[0], p[1], p[2], p[3], d[0], d[1], d[2], d[3], EffectNodeClass::kHitRadius, 0u, 0u);
    }
  }
  c.ret(4);
}

// Uses the item that EffectNode644_TrackOldestItem recorded; with none recorded, no random number
// is drawn.
GUEST_FUNCTION(0x0C9570, EffectNode644_SpawnAtTrackedItem) {
  uint32_t tracked = ld32(c.g_ecx + EffectNode644::kTracked);
  if (tracked != 0) {
    c.icall_this(site(1), guest_addr::Random_Int, guest_data::GameRandomSeed);
    // The remainder is 0, 1 or 2 and must equal the item's phase, so an item of phase 3 spawns
    // nothing.
    if (c.g_eax % EffectNodeClass::kSpawnChoices == (ld32(tracked + EffectItem::kPacked) & EffectItem::kPhaseMask)) {
      uint32_t pos = tracked + EffectItem::kPosition;
      // The position goes over as raw words, which keeps the float bits unchanged.
      c.icall_cdecl(site(2), guest_addr::CreateTypedObject, EffectNodeClass::kSpawnPackage, EffectNodeClass::kSpawnType,
                    ld32(pos + Vec4::kX), ld32(pos + Vec4::kY), ld32(pos + Vec4::kZ), ld32(pos + Vec4::kW), 0u, 0u, 0u, 0u, 0u,
                    1.0f);
      uint32_t object = c.g_eax;
      // The flag is merged in so that the object's other flags survive, and a failed creation is
      // passed over.
      if (object != 0) st32(object + EffectNodeClass::kSpawnFlags, ld32(object + EffectNodeClass::kSpawnFlags) | EffectNodeClass::kSpawnFlag);
    }
  }
  c.ret(4);
}
