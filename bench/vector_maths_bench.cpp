// Benchmarks of the vector and rotation maths as translated guest code, each next to a
// straightforward host C++ version of the same formula: the ratio is what the guest calling
// convention, guest memory and the x87 model cost.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "runtime/core/guest.h"
#include "runtime/core/guest_space.h"
#include "title/engine/vector_maths/effect_instance.h"
#include "title/engine/vector_maths/rotation.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/platform.h"

namespace {

// Times three translated routines through guest_ctx().call_this, each beside a host loop. setup()
// commits guest memory, places the guest stack in it, installs the dispatch table and stores
// constants and inputs at fixed addresses; setup_particles() adds the particle pool on top. A
// guest benchmark calls its setup before the timed loop and skips with an error if that fails,
// while the host versions need no setup. Guest state outlives a benchmark run, because a setup
// that has succeeded does not run again in the process.
constexpr uint32_t kRamSize = 0x4000000;
constexpr uint32_t kStackTop = 0xF7FFF0;
constexpr uint32_t kBenchReturn = 0x00C0FFEE;
constexpr uint32_t kQuat = 0x500000;
constexpr uint32_t kRecord = 0x500100;
constexpr uint32_t kMatrix = 0x500200;
constexpr uint32_t kEuler = 0x500300;
constexpr uint32_t kOrderXYZ = 2;  // the bench's jump table puts the X.Y.Z body at order 2

// Kept at namespace scope because setup_particles() appends to the entries setup() stored, and
// dispatch_set_table is given a pointer into this storage.
std::vector<DispatchEntry> s_table;

// Rows of a rotation (row-vector convention) away from the gimbal branches.
const float kRotation[16] = {0.36f,  0.48f, -0.8f, 0, -0.8f, 0.6f, 0, 0,
                             0.48f,  0.64f, 0.6f,  0, 0,     0,    0, 1};

// The ready flag is set last, so a failed reserve or commit returns false and the next call starts
// again from the top.
bool setup() {
  static bool ready = false;
  if (ready) return true;
  guest_base = guest_space_reserve();
  if (guest_base == nullptr || !guest_space_commit(guest_base, 0, kRamSize)) return false;
  GuestContext& c = guest_ctx();
  // Set this once: no benchmark restores the guest stack pointer between iterations.
  c.g_esp = kStackTop;
  s_table = {{guest_addr::Crt_asin, 0, Crt_asin}, {guest_addr::Crt_fmod, 0, Crt_fmod}};
  std::sort(s_table.begin(), s_table.end(),
            [](const DispatchEntry& a, const DispatchEntry& b) { return a.guest < b.guest; });
  dispatch_set_table(s_table.data(), s_table.size());

  stf32(guest_data::FloatHalf, 0.5f);
  stf32(guest_data::FloatOne, 1.0f);
  stf32(guest_data::FloatMinusOne, -1.0f);
  stf32(guest_data::FloatHalfPi, 1.5707964f);
  stf32(guest_data::FloatMinusHalfPi, -1.5707964f);
  const uint32_t bodies[7] = {QuatFromEulerCase::kAxisAngle, QuatFromEulerCase::kXYZ,
                              QuatFromEulerCase::kXZY,       QuatFromEulerCase::kYXZ,
                              QuatFromEulerCase::kYZX,       QuatFromEulerCase::kZXY,
                              QuatFromEulerCase::kZYX};
  for (uint32_t i = 0; i < 7; ++i) st32(guest_data::QuatFromEuler_JumpTable + 4 * i, bodies[i]);
  // The same three angles as array a in the host version; change both together or the pair no
  // longer does equal work.
  stf32(kRecord, 0.3f);
  stf32(kRecord + 4, -0.7f);
  stf32(kRecord + 8, 1.1f);
  stf32(kRecord + 12, 0.0f);
  // Row r, column c lands at kMatrix + 4 * (4 * r + c), so element 8, the sine of the middle
  // angle, is 0.48.
  for (uint32_t i = 0; i < 16; ++i) stf32(kMatrix + 4 * i, kRotation[i]);
  ready = true;
  return true;
}

void BM_QuatFromEulerGuest(benchmark::State& state) {
  if (!setup()) {
    state.SkipWithError("no guest address space");
    return;
  }
  GuestContext& c = guest_ctx();
  for (auto _ : state) {
    c.call_this(kBenchReturn, QuatFromEuler, kQuat, kRecord, kOrderXYZ);
    // Reads the quaternion's last word back as raw bits; this one guest load is part of the
    // measured time.
    benchmark::DoNotOptimize(ld32(kQuat + 12));
  }
}
BENCHMARK(BM_QuatFromEulerGuest);

// The X.Y.Z body's formula on host floats.
void BM_QuatFromEulerHost(benchmark::State& state) {
  float a[3] = {0.3f, -0.7f, 1.1f};
  float q[4];
  for (auto _ : state) {
    // Makes the compiler treat the angles as changed on each pass; otherwise it could compute the
    // sines once, ahead of the loop.
    benchmark::DoNotOptimize(a);
    float s[3], co[3];
    for (int i = 0; i < 3; ++i) {
      // Half angles and their sines and cosines are taken in double, then rounded to float before
      // the products: 0.3 gives h = 0.15 and s = 0.1494.
      double h = static_cast<double>(a[i]) * 0.5;
      s[i] = static_cast<float>(std::sin(h));
      co[i] = static_cast<float>(std::cos(h));
    }
    // Vector part first, scalar part in q[3]: three zero angles give 0, 0, 0, 1.
    q[0] = s[0] * co[1] * co[2] + co[0] * s[1] * s[2];
    q[1] = co[0] * s[1] * co[2] - s[0] * co[1] * s[2];
    q[2] = co[0] * co[1] * s[2] + s[0] * s[1] * co[2];
    q[3] = co[0] * co[1] * co[2] - s[0] * s[1] * s[2];
    benchmark::DoNotOptimize(q);
  }
}
BENCHMARK(BM_QuatFromEulerHost);

void BM_MatrixToEulerGuest(benchmark::State& state) {
  if (!setup()) {
    state.SkipWithError("no guest address space");
    return;
  }
  GuestContext& c = guest_ctx();
  for (auto _ : state) {
    c.call_this(kBenchReturn, Matrix_ToEulerXYZ, kMatrix, kEuler);
    benchmark::DoNotOptimize(ld32(kEuler + 4));
  }
}
BENCHMARK(BM_MatrixToEulerGuest);

// The X.Y.Z general branch on host floats.
void BM_MatrixToEulerHost(benchmark::State& state) {
  // A local, writable copy, so that DoNotOptimize can hide the values; the constant array itself
  // could be folded.
  float m[16];
  std::copy(kRotation, kRotation + 16, m);
  float e[4];
  for (auto _ : state) {
    benchmark::DoNotOptimize(m);
    float k = m[8];
    // At or beyond +-1 the first and third angles turn about the same axis, so e[2] is fixed at 0
    // and e[0] takes the whole turn. The test also keeps asin within its domain when rounding
    // pushes k just past 1.
    if (k >= 1.0f || k <= -1.0f) {
      e[0] = std::atan2(m[1], m[5]);
      e[1] = k > 0 ? 1.5707964f : -1.5707964f;
      e[2] = 0.0f;
    } else {
      // With kRotation this branch runs: atan2(-0.64, 0.6) = -0.818, asin(0.48) = 0.501 and
      // atan2(0.8, 0.36) = 1.148.
      e[0] = static_cast<float>(std::atan2(-static_cast<double>(m[9]), static_cast<double>(m[10])));
      e[1] = static_cast<float>(std::asin(static_cast<double>(k)));
      e[2] = static_cast<float>(std::atan2(-static_cast<double>(m[4]), static_cast<double>(m[0])));
    }
    e[3] = 0.0f;
    benchmark::DoNotOptimize(e);
  }
}
BENCHMARK(BM_MatrixToEulerHost);

// --- Particle update of a full pool --------------------------------------------------------------
// EffectInstance_Update over a pool of kPoolSize live particles (no keys due, untinted), next to
// the same motion, damping, ageing and colour packing on a host array.

constexpr uint32_t kFxInst = 0x600000;
constexpr uint32_t kFxDefRec = 0x610000;
constexpr uint32_t kFxBlock = 0x620000;
constexpr int kPoolSize = 256;

// Calls setup() first, since the stores below need committed guest memory and the table needs its
// first two entries.
bool setup_particles() {
  static bool ready = false;
  if (ready) return true;
  if (!setup()) return false;
  // The update reaches the runtime's conversion and power routines by address.
  s_table.push_back({guest_addr::Crt_ftol, 0, Crt_ftol});
  s_table.push_back({guest_addr::Crt_pow, 0, Crt_pow});
  std::sort(s_table.begin(), s_table.end(),
            [](const DispatchEntry& a, const DispatchEntry& b) { return a.guest < b.guest; });
  // Registered again because push_back may have moved the vector's storage, which would leave the
  // earlier pointer dangling.
  dispatch_set_table(s_table.data(), s_table.size());
  stf32(guest_data::FloatOne, 1.0f);
  stf32(guest_data::FloatZero, 0.0f);
  stf32(guest_data::FloatHundred, 1.0f);
  stf32(guest_data::FloatColourMax, 255.0f);
  st32(kFxDefRec + EffectDef::kKeys, 0xFFFFFFFFu);  // no keys
  for (uint32_t j = 0; j < 3; ++j) {
    stf32(kFxDefRec + EffectDef::kDamping + 4 * j, 0.5f);
    stf32(kFxDefRec + EffectDef::kAccel + 4 * j, j == 1 ? -9.8f : 0.0f);
  }
  st32(kFxInst + EffectInstance::kDef, kFxDefRec);
  st32(kFxInst + EffectInstance::kParticles, kFxBlock);
  st32(kFxInst + EffectInstance::kCapacity, kPoolSize);
  stf32(kFxInst + EffectInstance::kStep, 1.0f / 60);
  stf32(kFxInst + EffectInstance::kTimeRate, 0.5f);
  st32(kFxInst + EffectInstance::kPhaseDir, 1);
  for (uint32_t j = 0; j < 4; ++j) stf32(kFxInst + EffectInstance::kScale + 4 * j, 1.0f);
  // Seeded once per process: when the library calls the benchmark again with more iterations, the
  // guest pool carries on from where it stopped, while the host pool is rebuilt on each call.
  for (uint32_t i = 0; i < kPoolSize; ++i) {
    uint32_t p = kFxBlock + EffectParticle::kSize * i;
    stf32(p + EffectParticle::kAgeRate, 1e-9f);  // alive for the whole run
    for (uint32_t j = 0; j < 4; ++j) {
      stf32(p + EffectParticle::kVel + 4 * j, static_cast<float>(i + j));
      stf32(p + EffectParticle::kColour + 4 * j, 64.0f + static_cast<float>(j));
      stf32(p + EffectParticle::kColourRate + 4 * j, 0.001f);
    }
  }
  ready = true;
  return true;
}

void BM_ParticleUpdateGuest(benchmark::State& state) {
  if (!setup_particles()) {
    state.SkipWithError("no guest address space");
    return;
  }
  GuestContext& c = guest_ctx();
  for (auto _ : state) {
    c.call_this(kBenchReturn, EffectInstance_Update, kFxInst, kFxDefRec);
    benchmark::DoNotOptimize(c.g_eax);
  }
  // Both particle benchmarks report items as particles, so their rates compare directly.
  state.SetItemsProcessed(state.iterations() * kPoolSize);
}
BENCHMARK(BM_ParticleUpdateGuest);

// A rate of 0 doubles as the mark of a dead slot, which the update skips.
struct HostParticle {
  float rate, age, pos[4], vel[4], b[4], a[4], colour[4];
  float b_rate[4], a_rate[4], colour_rate[4];
  uint32_t packed;
};

// Clamps to 0..255, then drops the fraction: -3 gives 0, 64.9 gives 64 and 300 gives 255.
uint32_t host_channel(float x) {
  float v = x < 255.0f || std::isnan(x) ? (x > 0.0f || std::isnan(x) ? x : 0.0f) : 255.0f;
  return static_cast<uint32_t>(static_cast<int64_t>(v)) & 0xFFu;
}

void BM_ParticleUpdateHost(benchmark::State& state) {
  std::vector<HostParticle> pool(kPoolSize);
  // Must match the seeds in setup_particles(); fields not set here stay zero from p = {}.
  for (int i = 0; i < kPoolSize; ++i) {
    HostParticle& p = pool[static_cast<size_t>(i)];
    p = {};
    p.rate = 1e-9f;
    for (int j = 0; j < 4; ++j) {
      p.vel[j] = static_cast<float>(i + j);
      p.colour[j] = 64.0f + static_cast<float>(j);
      p.colour_rate[j] = 0.001f;
    }
  }
  const float h = 1.0f / 60;
  float time = 0.0f;
  float damp[4] = {0.5f, 0.5f, 0.5f, 0.0f};
  float scale[4] = {1, 1, 1, 1};
  for (auto _ : state) {
    // Each pass adds 1/120, so time climbs to about 1 in some 120 passes and then restarts at 0.
    float d = h * 0.5f;
    time = time + d;
    if (1.0f < time) time = 0.0f;
    // Skips the division when time has just restarted, and damp keeps the previous pass's factor.
    // Otherwise the factor is 0.5 to the power 1 / time: time 0.5 gives 0.25, time 1 gives 0.5.
    // The fourth damp stays 0.
    if (time != 0.0f) {
      float e = 1.0f / time;
      float factor = static_cast<float>(std::pow(0.5, static_cast<double>(e)));
      for (int j = 0; j < 3; ++j) damp[j] = factor;
    }
    // Acceleration is already multiplied by the step, so the inner loop just adds it: -9.8 / 60 =
    // -0.163 per pass.
    float accel[4] = {0.0f, h * -9.8f, 0.0f, 0.0f};
    uint32_t live = 0;
    for (HostParticle& p : pool) {
      if (p.rate == 0.0f) continue;
      for (int j = 0; j < 4; ++j) {
        // Position moves by the velocity from before this pass's damping and acceleration;
        // swapping the two lines changes the motion.
        p.pos[j] = p.pos[j] + (p.vel[j] * h) * scale[j];
        p.vel[j] = accel[j] + p.vel[j] * damp[j];
      }
      // b and a have zero rates and never change here, but are still advanced so that their
      // arithmetic is timed.
      for (int j = 0; j < 4; ++j) p.b[j] += h * p.b_rate[j];
      for (int j = 0; j < 4; ++j) p.a[j] += h * p.a_rate[j];
      for (int j = 0; j < 4; ++j) p.colour[j] += h * p.colour_rate[j];
      // Channel 0 goes in the lowest byte: the starting colours 64, 65, 66, 67 pack to 0x43424140.
      p.packed = host_channel(p.colour[3]) << 24 | host_channel(p.colour[2]) << 16 |
                 host_channel(p.colour[1]) << 8 | host_channel(p.colour[0]);
      p.age = p.age + p.rate * h;
      // Written as a negation so that a NaN age also retires the particle. The age gains only
      // about 1.7e-11 per pass, so all 256 stay live.
      if (!(1.0f > p.age)) p.rate = 0.0f;
      if (p.rate != 0.0f) ++live;
    }
    benchmark::DoNotOptimize(live);
    benchmark::DoNotOptimize(pool.data());
  }
  state.SetItemsProcessed(state.iterations() * kPoolSize);
}
BENCHMARK(BM_ParticleUpdateHost);

}  // namespace

BENCHMARK_MAIN();
