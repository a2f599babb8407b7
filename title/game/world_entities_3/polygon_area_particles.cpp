// The polygon area's particles: the first population of the pool about the view's focus and the
// per-frame update that simulates one leader per group of four records and replicates it into
// the chosen cells; both advance a particle by the same step.
#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/game/camera_modes/camera.h"
#include "title/game/global_setup/camera_holder.h"
#include "title/game/world_entities_3/entity_calls.h"
#include "title/game/world_entities_3/world_entities_3.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_large_routine_driver.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_class_factories.h"
#include "title/symbols/game_float_objects.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_world_entities_3.h"
#include "title/symbols/platform.h"

namespace {

using namespace entity_calls;

constexpr uint32_t kParticleFallBits = 0xBE0F5C29u;   // -0.14
constexpr uint32_t kParticleExpireAgeBits = 0x42C80000u;  // 100.0
// The largest finite float and its negative, used as inverted starting bounds so that the first
// leader's x and z replace both the minimum and the maximum.
constexpr uint32_t kParticleMaxBits = 0x7F7FFFFFu;
constexpr uint32_t kParticleMinBits = 0xFF7FFFFFu;
// Records per group: one leader and up to three followers. It is also the stride of the bounds
// pass and the number of kCells entries read.
constexpr uint32_t kParticleGroup = 4;

double part_f(uint32_t addr) { return static_cast<double>(ldf32(addr)); }

void part_identity(uint32_t vec, uint32_t mat) {
  guest_fill32(vec, 0, 4);
  guest_fill32(mat, 0, 16);
  for (uint32_t i = 0; i < 4; ++i) GuestMat4{mat}.set(i, i, 1.0f);
}

// dst += k x rate, per component.
void part_accumulate(GuestContext& c, uint32_t dst, uint32_t rate, double k) {
  // Each c.fprec rounds at the precision of the x87 control word, so regrouping the product and
  // the sum can change the stored bits. With dst 2, rate 0.5 and k 2 the result is 3.
  for (uint32_t j : {Vec4::kX, Vec4::kY, Vec4::kZ, Vec4::kW})
    stf32(dst + j, static_cast<float>(c.fprec(part_f(dst + j) + c.fprec(k * part_f(rate + j)))));
}

// The particle step of node e on particle p with factor k: position, velocity, the three animated
// vectors, the packed colour (through the runtime's float-to-integer routine, four calls from
// `ret`) and the age, which expires the particle at the bound.
void part_step(GuestContext& c, uint32_t ret, uint32_t e, uint32_t p, double k) {
  uint32_t vel = p + ScatterParticle::kVelocity, pos = p + ScatterParticle::kPosition;
  // The position moves first, with the velocity as it stood before this step's modulation and
  // addition. Swapping these loops would shift every particle's path.
  for (uint32_t j : {Vec4::kX, Vec4::kY, Vec4::kZ, Vec4::kW}) {
    double d = c.fprec(k * part_f(vel + j));
    stf32(pos + j, static_cast<float>(c.fprec(part_f(pos + j) + c.fprec(part_f(e + ScatterEmitter::kScale + j) * d))));
  }
  // Multiply first, then add: velocity 2, modulate 0.5 and add 1 give 2, while the reverse order
  // would give 1.5. Neither factor is scaled by k.
  for (uint32_t j : {Vec4::kX, Vec4::kY, Vec4::kZ, Vec4::kW})
    stf32(vel + j, static_cast<float>(c.fprec(part_f(vel + j) * part_f(e + ScatterEmitter::kModulate + j))));
  for (uint32_t j : {Vec4::kX, Vec4::kY, Vec4::kZ, Vec4::kW})
    stf32(vel + j, static_cast<float>(c.fprec(part_f(vel + j) + part_f(e + ScatterEmitter::kAdd + j))));
  part_accumulate(c, p + ScatterParticle::kSecond, p + ScatterParticle::kSecondRate, k);
  part_accumulate(c, p + ScatterParticle::kSizeVector, p + ScatterParticle::kSizeRate, k);
  part_accumulate(c, p + ScatterParticle::kColour, p + ScatterParticle::kColourRate, k);
  // Each channel is clamped to lo..hi before conversion, because only the low byte of the integer
  // is kept and a larger value would wrap. The float colour itself stays unclamped and goes on
  // accumulating.
  double hi = part_f(guest_data::FloatColourMax), lo = part_f(guest_data::FloatZero);
  uint32_t packed = 0;
  for (uint32_t j = 0; j < 4; ++j) {
    double ch = part_f(p + ScatterParticle::kColour + 4 * j);
    double v = ch >= hi ? hi : (ch <= lo ? lo : ch);
    // The conversion routine takes its operand from the x87 stack and leaves the integer in EAX.
    // Channel 0 lands in the lowest byte, channel 3 in the highest.
    c.fpush(v);
    c.icall(ret, guest_addr::Crt_ftol);
    packed |= (c.g_eax & 0xFFu) << (8 * j);
  }
  st32(p + ScatterParticle::kPackedColour, packed);
  double age = c.fprec(part_f(p + ScatterParticle::kAge) + c.fprec(k * part_f(p + ScatterParticle::kAgeRate)));
  stf32(p + ScatterParticle::kAge, static_cast<float>(age));
  // The test uses the age as rounded to a stored float, and the negated comparison makes a NaN age
  // expire as well. With a bound of 100, an age of 99.5 plus a step of 1 expires; the zeroed rate
  // then stops further ageing.
  if (!(static_cast<double>(static_cast<float>(age)) < part_f(guest_data::FloatHundred))) {
    stf32(p + ScatterParticle::kAgeRate, 0.0f);
    st32(p + ScatterParticle::kKeyIndex, 0xFFFFFFFFu);
  }
}

// The current camera, 0 without an owner or a camera.
uint32_t part_camera() {
  uint32_t owner = ld32(guest_data::CameraOwnerPtr);
  return owner != 0 ? ld32(owner + CameraOwner::kCurrent) : 0;
}

}  // namespace

// Lays out the cell grid, picks the focus, resets the emitter's vectors and emits the initial
// particles in the square about the focus between its level and the floor.
GUEST_FUNCTION(0x170C00, PolygonAreaNode_PopulateParticles) {
  uint32_t self = c.g_ecx;
  // The spread is read both as a raw word, copied into the grid bit for bit, and as a float for
  // the arithmetic.
  uint32_t v_word = ld32(self + PolygonAreaNode::kSpread);
  float v = ldf32(self + PolygonAreaNode::kSpread);
  uint32_t nv = std::bit_cast<uint32_t>(-v);
  // Cells 0..7 round the centre from +z, cell 8 the centre: {x, z} of each.
  const uint32_t grid[9][2] = {{0, v_word}, {v_word, v_word}, {v_word, 0}, {v_word, nv}, {0, nv},
                               {nv, nv},    {nv, 0},          {nv, v_word}, {0, 0}};
  // With a spread of 30, cell 1 is {30, 0, 30, 0} and cell 5 is {-30, 0, -30, 0}. The frame update
  // adds the x and z of these offsets to a leader's position to place its followers.
  for (uint32_t cell = 0; cell < PolygonAreaNode::kCellCount; ++cell) {
    uint32_t e = self + PolygonAreaNode::kCellOffsets + cell * Vec4::kSize;
    st32(e + Vec4::kX, grid[cell][0]);
    st32(e + Vec4::kY, 0);
    st32(e + Vec4::kZ, grid[cell][1]);
    st32(e + Vec4::kW, 0);
  }
  double h = c.fprec(static_cast<double>(v) * part_f(guest_data::FloatHalf));
  {
    GuestLocal frame(c, 2 * Vec4::kSize + Matrix4::kSize, 4);
    uint32_t focus = frame.addr(), zero = focus + Vec4::kSize, ident = zero + Vec4::kSize;
    double yc;
    // yc keeps the level of the character or the spawn centre. The camera cases below may replace
    // the focus but leave yc alone, so the lower height limit does not follow the camera.
    if (ld32(guest_data::ActiveCharacter) == 0) {
      GuestVec4{focus}.copy_from(GuestVec4{self + PolygonAreaNode::kSpawnCentre});
      yc = part_f(self + PolygonAreaNode::kSpawnCentre + Vec4::kY);
    } else {
      uint32_t scene = ld32(guest_data::ActiveCharacterSceneObject);
      GuestVec4{focus}.copy_from(GuestVec4{scene + CloneItem::kPosition});
      yc = part_f(scene + CloneItem::kPosition + Vec4::kY);
    }
    uint32_t cam = part_camera();
    uint32_t type = ld32(cam + AreaSpawnCamera::kType);
    if (type == AreaSpawnCamera::kTypeTarget && ld8(cam + AreaSpawnCamera::kTargetShown) != 0)
      GuestVec4{focus}.copy_from(GuestVec4{cam + Camera::kEye});
    else if (type == AreaSpawnCamera::kTypeFollow && ld32(cam + AreaSpawnCamera::kFollowed) != 0)
      GuestVec4{focus}.copy_from(GuestVec4{ld32(cam + AreaSpawnCamera::kFollowed) + AreaSpawnCamera::kFollowedPoint});
    double floor = part_f(self + PolygonAreaNode::kFloor);
    // The lower limit is the higher of the floor and a level FloatTen below yc: with FloatTen at
    // 10, yc 50 and floor 45, low is 40 and y_min is 45.
    double low = c.fprec(yc - part_f(guest_data::FloatTen));
    double y_min = low > floor ? low : floor;
    // These emitter values must be in place before the loop, since part_step reads the step,
    // modulate and add vectors. Modulate 1 leaves x, y and z of the velocity undamped, and its 0
    // clears w before the addition.
    stf32(self + ScatterEmitter::kStep, 1.0f);
    for (uint32_t j : {Vec4::kX, Vec4::kY, Vec4::kZ}) stf32(self + ScatterEmitter::kModulate + j, 1.0f);
    stf32(self + ScatterEmitter::kModulate + Vec4::kW, 0.0f);
    GuestVec4{self + ScatterEmitter::kAdd}.copy_from(GuestVec4{guest_data::DefaultOrientation});
    for (uint32_t j : {Vec4::kX, Vec4::kY, Vec4::kZ}) stf32(self + ScatterEmitter::kEmitterVector + j, 1.0f);
    stf32(self + ScatterEmitter::kEmitterVector + Vec4::kW, 0.0f);
    part_identity(zero, ident);
    // The count is signed and read again on each pass; zero or a negative count emits nothing.
    for (int32_t i = 0; i < lds32(self + PolygonAreaNode::kInitialCount); ++i) {
      c.icall_this(site(1), guest_addr::EffectInstance_SpawnParticleAtEntry, self, zero, ident);
      uint32_t p = c.g_eax;
      // A failed spawn uses up its turn without a retry, so fewer particles than the count may
      // result. It also takes none of the random draws below.
      if (p == 0) continue;
      double t = c.fprec(part_f(focus + Vec4::kY) + part_f(guest_data::Float_2FD964));
      double r1 = draw_float(c, site(2));
      // The height is measured downwards from t, by the drawn share of the scaled distance to
      // y_min. The draws run in the order y, x, z, velocity x, velocity z; reordering them would
      // hand each value a different random number.
      double y = c.fprec(
          t - c.fprec_mul(r1, c.fprec(part_f(guest_data::Float_2F3018) * c.fprec(t - y_min))));
      double r2 = draw_float(c, site(3));
      // Subtracting half the spread centres the square on the focus: with focus x 100, spread 30
      // and a draw of 0.25, x is 100 + 7.5 - 15 = 92.5.
      double x =
          c.fprec(part_f(focus + Vec4::kX) + c.fprec(c.fprec_mul(static_cast<double>(v), r2) - h));
      double r3 = draw_float(c, site(4));
      double z =
          c.fprec(part_f(focus + Vec4::kZ) + c.fprec(c.fprec_mul(static_cast<double>(v), r3) - h));
      stf32(p + ScatterParticle::kPosition + Vec4::kX, static_cast<float>(x));
      stf32(p + ScatterParticle::kPosition + Vec4::kY, static_cast<float>(y));
      stf32(p + ScatterParticle::kPosition + Vec4::kZ, static_cast<float>(z));
      st32(p + ScatterParticle::kPosition + Vec4::kW, ld32(focus + Vec4::kW));
      double r4 = draw_float(c, site(5));
      double r5 = draw_float(c, site(6));
      double s = part_f(self + PolygonAreaNode::kJitterAmplitude);
      // The horizontal velocity is the amplitude times a draw, with no second draw for the sign as
      // in the jitter targets. The fall speed is the same for each new particle.
      stf32(p + ScatterParticle::kVelocity + Vec4::kX, static_cast<float>(c.fprec_mul(s, r4)));
      st32(p + ScatterParticle::kVelocity + Vec4::kY, kParticleFallBits);
      stf32(p + ScatterParticle::kVelocity + Vec4::kZ, static_cast<float>(c.fprec_mul(s, r5)));
      // The title leaves a word of its scratch area here; the fourth component is 0, as in every
      // other vector of the routine.
      stf32(p + ScatterParticle::kVelocity + Vec4::kW, 0.0f);
      // One step runs at once, so the particle ends up one step past its drawn place, with its
      // packed colour filled in and its age advanced.
      part_step(c, site(7), self, p, part_f(self + ScatterEmitter::kStep));
    }
  }
  c.ret(0);
}

// (params): one frame of the particle field. EAX = the records visited (0 without a camera).
GUEST_FUNCTION(0x171880, PolygonAreaNode_UpdateParticles) {
  uint32_t self = c.g_ecx;
  uint32_t params = c.arg(0);
  // The same increment drives both the clock and the ramp.
  double a = c.fprec(part_f(self + ScatterEmitter::kClockRate) * part_f(self + ScatterEmitter::kStep));
  double clock = c.fprec(part_f(self + ScatterEmitter::kClock) + a);
  stf32(self + ScatterEmitter::kClock, static_cast<float>(clock));
  // The stored, rounded clock is what gets tested. Passing the bound resets it to 0 and drops the
  // excess, unless the no-wrap flag is set.
  if (part_f(self + ScatterEmitter::kClock) > part_f(guest_data::FloatHundred) &&
      (ld8(self + ScatterEmitter::kClockFlags) & ScatterEmitter::kClockNoWrap) == 0)
    stf32(self + ScatterEmitter::kClock, 0.0f);
  double zero = part_f(guest_data::FloatZero);
  // A clock of zero, as right after a wrap, would divide by zero; the modulate vector then keeps
  // its earlier values.
  if (part_f(self + ScatterEmitter::kClock) != zero) {
    // Modulate becomes base to the power 1 / clock: base 0.25 at clock 2 gives 0.5. A component
    // whose base is zero is skipped and keeps its old value.
    double l = c.fprec(part_f(guest_data::FloatOne) / part_f(self + ScatterEmitter::kClock));
    for (uint32_t j : {Vec4::kX, Vec4::kY, Vec4::kZ}) {
      double base = part_f(params + AreaParticleParams::kModulateBase + j);
      if (base == zero) continue;
      // The base goes on the x87 stack before the exponent, and the result is popped from there.
      c.fpush(base);
      c.fpush(l);
      c.icall(site(1), guest_addr::Crt_pow);
      stf32(self + ScatterEmitter::kModulate + j, static_cast<float>(c.fpop()));
    }
  }
  double ramp = part_f(self + ScatterEmitter::kRamp);
  // A direction of zero counts as downwards.
  stf32(self + ScatterEmitter::kRamp,
        static_cast<float>(lds32(self + ScatterEmitter::kRampDirection) > 0 ? c.fprec(ramp + a) : c.fprec(ramp - a)));
  // Without a camera the clock, modulate and ramp have already advanced, but the particles, bounds
  // and jitter stay untouched.
  uint32_t cam = part_camera();
  if (cam == 0) {
    c.g_eax = 0;
    c.ret(4);
    return;
  }
  double cam_y = part_f(cam + Camera::kEye + Vec4::kY);
  // n is the last index, not the count, so an empty pool gives -1 and both loops are skipped.
  int32_t n = lds32(self + ScatterEmitter::kCapacity) - 1;
  uint32_t pool = ld32(self + ScatterEmitter::kPool);
  st32(self + PolygonAreaNode::kMinX, kParticleMaxBits);
  st32(self + PolygonAreaNode::kMinZ, kParticleMaxBits);
  st32(self + PolygonAreaNode::kMaxX, kParticleMinBits);
  st32(self + PolygonAreaNode::kMaxZ, kParticleMinBits);
  uint32_t visited = 0;
  {
    // One block holds a full particle record (kept), two working vectors (out, q) and the two
    // sizes, ones and zeros.
    GuestLocal frame(c, ScatterParticle::kSize + 4 * Vec4::kSize, 4);
    uint32_t kept = frame.addr(), out = kept + ScatterParticle::kSize, q = out + Vec4::kSize,
             ones = q + Vec4::kSize, zeros = ones + Vec4::kSize;
    for (uint32_t j : {Vec4::kX, Vec4::kY, Vec4::kZ, Vec4::kW}) stf32(ones + j, 1.0f);
    guest_fill32(zeros, 0, 4);
    if (n >= 0) {
      // Rounds up so that a partial group still counts: 9 records give n = 8 and (8 + 4) / 4 = 3
      // leaders, at indices 0, 4 and 8.
      uint32_t leaders = (static_cast<uint32_t>(n) + kParticleGroup) / kParticleGroup;
      for (uint32_t g = 0; g < leaders; ++g) {
        // Only leaders are measured, at their positions before this frame's step; followers are
        // offsets of them.
        c.icall_this(site(2), guest_addr::ContactBody_GetPosition, pool + g * kParticleGroup * ScatterParticle::kSize, out);
        uint32_t pt = c.g_eax;
        float x = ldf32(pt + Vec4::kX), z = ldf32(pt + Vec4::kZ);
        if (x < ldf32(self + PolygonAreaNode::kMinX)) stf32(self + PolygonAreaNode::kMinX, x);
        if (x > ldf32(self + PolygonAreaNode::kMaxX)) stf32(self + PolygonAreaNode::kMaxX, x);
        if (z < ldf32(self + PolygonAreaNode::kMinZ)) stf32(self + PolygonAreaNode::kMinZ, z);
        if (z > ldf32(self + PolygonAreaNode::kMaxZ)) stf32(self + PolygonAreaNode::kMaxZ, z);
      }
    }
    c.icall_this(site(3), guest_addr::PolygonAreaNode_UpdateJitter, self);
    // Runs after the bounds are complete and before the loop below reads the cell table.
    c.icall_this(site(4), guest_addr::PolygonAreaNode_ChooseCells, self, 1u);
    uint32_t cells = self + PolygonAreaNode::kCells;
    // A hidden particle keeps its record in the pool and is merely given a size of zero.
    auto show = [&](uint32_t p, bool shown) {
      c.icall_this(site(5), guest_addr::ScatterParticle_SetSize, p, shown ? ones : zeros);
    };
    // The test also rejects points below the floor, not only those outside the outline.
    auto inside = [&](uint32_t point) {
      c.icall_this(site(6), guest_addr::PolygonAreaNode_ContainsPoint, self, point);
      return c.al() != 0;
    };
    int32_t i = 0;
    while (n >= 0 && i <= n) {
      uint32_t p = pool + static_cast<uint32_t>(i) * ScatterParticle::kSize;
      c.icall_this(site(7), guest_addr::ContactBody_GetPosition, p, out);
      double y = part_f(c.g_eax + Vec4::kY);
      bool expire = false;
      // Only with the flag that PolygonAreaNode_SetFlag17 controls does a leader expire by height:
      // at or below the floor, or too far beneath the camera's eye. The height is the one before
      // this frame's step.
      if ((ld32(self + PolygonAreaNode::kFlags) & PolygonAreaNode::kFlagExpireLow) != 0 &&
          (y <= part_f(self + PolygonAreaNode::kFloor) ||
           c.fprec(cam_y - y) > part_f(guest_data::Float_328888))) {
        // Written before part_step, which adds to the age and then tests it against the bound.
        st32(p + ScatterParticle::kAge, kParticleExpireAgeBits);
        expire = true;
      }
      c.icall_this(site(8), guest_addr::EffectInstance_ApplyKeysForMode, self, p, params);
      part_step(c, site(9), self, p, part_f(self + ScatterEmitter::kStep));
      // Asked for only on expiry by height; a particle that reaches the age bound by itself makes
      // no request here.
      if (expire) c.icall_this(site(10), guest_addr::PolygonAreaNode_RequestRespawn, self);
      // The snapshot is taken after the step and before the leader's size is set, so followers
      // inherit this frame's motion but not the leader's visibility.
      guest_copy(kept, p, ScatterParticle::kSize);
      uint32_t kp = kept + ScatterParticle::kPosition;
      // Mode 0 hides, mode 4 shows without a test, and other modes show only if the point passes
      // the outline test. The leader uses entry 0's mode but ignores its cell index, staying at
      // its own position.
      uint32_t mode = ld32(cells + PolygonAreaNode::kCellMode);
      show(p, mode == 4 || (mode != 0 && inside(kp)));
      ++i;
      for (uint32_t f = 1; f < kParticleGroup; ++f) {
        // The last group may be short: with 9 records, leader 8 has no followers.
        if (i > n) break;
        uint32_t fp = pool + static_cast<uint32_t>(i) * ScatterParticle::kSize;
        uint32_t cell = self + PolygonAreaNode::kCellOffsets +
                        ld32(cells + f * PolygonAreaNode::kCellEntrySize + PolygonAreaNode::kCellIndex) * Vec4::kSize;
        uint32_t fmode = ld32(cells + f * PolygonAreaNode::kCellEntrySize + PolygonAreaNode::kCellMode);
        // The follower takes the leader's place shifted by its cell: leader x 5 in cell 1 with
        // spread 30 gives 35. Height is copied unchanged.
        stf32(q + Vec4::kX, static_cast<float>(c.fprec(part_f(kp + Vec4::kX) + part_f(cell + Vec4::kX))));
        st32(q + Vec4::kY, ld32(kp + Vec4::kY));
        stf32(q + Vec4::kZ, static_cast<float>(c.fprec(part_f(kp + Vec4::kZ) + part_f(cell + Vec4::kZ))));
        stf32(q + Vec4::kW, 0.0f);
        bool placed = fmode == 4 || (fmode != 0 && inside(q));
        if (placed) {
          // The whole record is copied first, then the position is overwritten; the other order
          // would put the follower on top of its leader. A follower that is not placed keeps its
          // old record.
          guest_copy(fp, kept, ScatterParticle::kSize);
          GuestVec4{fp + ScatterParticle::kPosition}.copy_from(GuestVec4{q});
        }
        // Must follow the copy, which would otherwise overwrite the record after its size was set.
        show(fp, placed);
        ++i;
      }
    }
    // After the loop i is n + 1, so leaders and followers both count, hidden ones included.
    visited = n >= 0 ? static_cast<uint32_t>(i) : 0;
  }
  c.g_eax = visited;
  c.ret(4);
}
