// The follow camera's line-of-sight probe step. From the middle of the followed object it looks
// along the line of sight to the position the update wants and tests segments through the world,
// turned by the frame's angle to either side, then over the top and underneath. The first clear
// side decides where the camera goes; with none clear it takes the point the farthest-reaching
// obstructed segment yields.
#include "title/game/camera_step_2/probe_step.h"

#include <array>
#include <bit>

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/game/camera_modes/camera.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/game_camera_modes.h"
#include "title/symbols/game_camera_step_2.h"
#include "title/symbols/game_world_object_modes.h"

namespace {

using probe_vec = std::array<float, 4>;

float probe_f32(double v) { return static_cast<float>(v); }
uint32_t probe_bits(float f) { return std::bit_cast<uint32_t>(f); }

probe_vec probe_load(uint32_t addr) {
  return {ldf32(addr + Vec4::kX), ldf32(addr + Vec4::kY), ldf32(addr + Vec4::kZ),
          ldf32(addr + Vec4::kW)};
}

void probe_store(uint32_t addr, const probe_vec& v) {
  stf32(addr + Vec4::kX, v[0]);
  stf32(addr + Vec4::kY, v[1]);
  stf32(addr + Vec4::kZ, v[2]);
  stf32(addr + Vec4::kW, v[3]);
}

// Lane-by-lane operations, each lane stored after the one operation.
probe_vec probe_add(const GuestContext& c, const probe_vec& a, const probe_vec& b) {
  probe_vec r{};
  for (int i = 0; i < 4; ++i) r[i] = probe_f32(c.fprec_add(a[i], b[i]));
  return r;
}

probe_vec probe_sub(const GuestContext& c, const probe_vec& a, const probe_vec& b) {
  probe_vec r{};
  for (int i = 0; i < 4; ++i) r[i] = probe_f32(c.fprec_sub(a[i], b[i]));
  return r;
}

probe_vec probe_scale(const GuestContext& c, float k, const probe_vec& a) {
  probe_vec r{};
  for (int i = 0; i < 4; ++i) r[i] = probe_f32(c.fprec_mul(k, a[i]));
  return r;
}

// Normalises v in place when its length (from the squared sum given) exceeds the epsilon.
void probe_normalise(const GuestContext& c, probe_vec& v, double squared, float epsilon) {
  if (!(squared >= 0.0)) return;
  double len = c.fprec_sqrt(squared);
  if (!(len > epsilon)) return;
  float f = probe_f32(c.fprec_div(1.0, len));
  for (int i = 0; i < 4; ++i) v[i] = probe_f32(c.fprec_mul(v[i], f));
}

// SegmentTest(start, delta, &fraction, 0.0f): cdecl, ST0 = the clear distance along delta.
double probe_segment(GuestContext& c, uint32_t ret, const probe_vec& start,
                     const probe_vec& delta, uint32_t fraction) {
  c.push(0u);  // the float +0.0 the test never reads
  c.push(fraction);
  for (int i = 3; i >= 0; --i) c.push(probe_bits(delta[i]));
  for (int i = 3; i >= 0; --i) c.push(probe_bits(start[i]));
  c.icall(ret, guest_addr::Camera_QueryForward);
  c.g_esp += ProbeStepCamera::kSegmentArgBytes;
  return c.fpop();
}

}  // namespace

// thiscall (result, look-at point, desired position, angular rate); pops 40, EAX = result.
GUEST_FUNCTION(0x142040, Camera_ProbeStep) {
  namespace P = ProbeStepCamera;
  uint32_t self = c.g_ecx;
  uint32_t result = c.arg(P::kArgResult);
  probe_vec desired = probe_load(c.arg_addr(P::kArgDesired));
  float rate = ldf32(c.arg_addr(P::kArgRate));

  // The segment test's out record lives in this frame.
  c.g_esp -= 4;
  uint32_t fraction_rec = c.g_esp;
  auto finish = [&](const probe_vec& v) {
    probe_store(result, v);
    c.g_esp += 4;
    c.g_eax = result;
    c.ret(P::kArgBytes);
  };

  st32(self + P::kProbeFlags, ld32(self + P::kProbeFlags) | P::kFlagRan);

  // Target point: the followed object's middle.
  uint32_t object = ld32(self + Camera::kTarget);
  probe_vec pos = probe_load(object + P::kObjectPosition);
  float half = probe_f32(c.fprec_mul(0.5, ldf32(self + P::kTargetHeight)));
  probe_vec target{pos[0], probe_f32(c.fprec_add(half, pos[1])), pos[2], pos[3]};

  // Line of sight and its length.
  float dx = probe_f32(c.fprec_sub(desired[0], target[0]));
  float dy = probe_f32(c.fprec_sub(desired[1], target[1]));
  float dz = probe_f32(c.fprec_sub(desired[2], target[2]));
  double sum = c.fprec_add(c.fprec_add(c.fprec_mul(dx, dx), c.fprec_mul(dy, dy)),
                           c.fprec_mul(dz, dz));
  float dist_squared = probe_f32(sum);
  float dist = (sum < 0.0 || sum != sum) ? 0.0f : probe_f32(c.fprec_sqrt(sum));
  float best = 0.0f;

  // How far the frame's turn reaches sideways, and what the speed limit allows of it.
  float frame_time = ldf32(guest_data::BaseOverFrameRate);
  c.fpush(c.fprec_mul(rate, frame_time));
  x87_op_fptan(c);                                  // FPTAN: ST0 = 1.0, ST1 = tan
  c.fpop();
  float turn = probe_f32(c.fprec_mul(dist, c.fpop()));
  double linear = c.fprec_mul(ldf32(self + P::kMaxMoveSpeed), frame_time);
  float step = turn;
  if (turn > linear) step = probe_f32(linear);
  if (step < 0.0f) step = 0.0f;

  float epsilon = ldf32(unplaced_datum(guest_unplaced_data::ProbeStep_NormaliseEpsilon));

  // First side axis: up x line of sight, the products by up's zero lanes kept.
  probe_vec horiz{probe_f32(c.fprec_sub(dz, c.fprec_mul(0.0, dy))),
                  probe_f32(c.fprec_sub(c.fprec_mul(0.0, dx), c.fprec_mul(0.0, dz))),
                  probe_f32(c.fprec_sub(c.fprec_mul(0.0, dy), dx)), 0.0f};
  probe_normalise(c, horiz,
                  c.fprec_add(c.fprec_add(c.fprec_mul(horiz[0], horiz[0]),
                                          c.fprec_mul(horiz[2], horiz[2])),
                              c.fprec_mul(horiz[1], horiz[1])),
                  epsilon);

  // Second side axis: first axis x line of sight, pointing down.
  probe_vec down{
      probe_f32(c.fprec_sub(c.fprec_mul(horiz[1], dz), c.fprec_mul(horiz[2], dy))),
      probe_f32(c.fprec_sub(c.fprec_mul(horiz[2], dx), c.fprec_mul(horiz[0], dz))),
      probe_f32(c.fprec_sub(c.fprec_mul(horiz[0], dy), c.fprec_mul(horiz[1], dx))), 0.0f};
  probe_normalise(c, down,
                  c.fprec_add(c.fprec_add(c.fprec_mul(down[2], down[2]),
                                          c.fprec_mul(down[1], down[1])),
                              c.fprec_mul(down[0], down[0])),
                  epsilon);

  float radius = ldf32(self + P::kProbeRadius);
  probe_vec horiz_radius = probe_scale(c, radius, horiz);
  probe_vec down_radius = probe_scale(c, radius, down);
  probe_vec probe1 = probe_add(c, target, horiz_radius);
  probe_vec horiz_turn = probe_scale(c, turn, horiz);
  probe_vec side_step = probe_scale(c, step, horiz);

  // First side.
  probe_vec end1{probe_f32(c.fprec_add(desired[0], horiz_turn[0])),
                 probe_f32(c.fprec_add(desired[1], horiz_turn[1])),
                 probe_f32(c.fprec_add(desired[2], horiz_turn[2])), horiz_turn[3]};
  probe_vec delta1 = probe_sub(c, end1, probe1);
  // Until a hit is accepted the chosen point's storage holds this working vector.
  probe_vec chosen = delta1;
  double hit = probe_segment(c, site(1), probe1, delta1, fraction_rec);
  probe_vec side1{probe_f32(c.fprec_add(desired[0], side_step[0])),
                  probe_f32(c.fprec_add(desired[1], side_step[1])),
                  probe_f32(c.fprec_add(desired[2], side_step[2])), side_step[3]};
  if (hit > dist) {
    finish(probe_add(c, probe1, probe_sub(c, side1, probe1)));
    return;
  }
  if (hit > 0.0) {
    float t = ldf32(fraction_rec);
    chosen = probe_add(c, probe1, probe_scale(c, t, probe_sub(c, side1, probe1)));
    best = probe_f32(hit);
  }

  // Second side.
  probe_vec probe2 = probe_sub(c, target, horiz_radius);
  probe_vec end2{probe_f32(c.fprec_sub(desired[0], horiz_turn[0])),
                 probe_f32(c.fprec_sub(desired[1], horiz_turn[1])),
                 probe_f32(c.fprec_sub(desired[2], horiz_turn[2])), -horiz_turn[3]};
  probe_vec delta2 = probe_sub(c, end2, probe2);
  hit = probe_segment(c, site(2), probe2, delta2, fraction_rec);
  probe_vec side2{probe_f32(c.fprec_sub(desired[0], side_step[0])),
                  probe_f32(c.fprec_sub(desired[1], side_step[1])),
                  probe_f32(c.fprec_sub(desired[2], side_step[2])), -side_step[3]};
  if (hit > dist) {
    finish(probe_add(c, probe2, probe_sub(c, side2, probe2)));
    return;
  }
  if (hit > best) {
    float t = ldf32(fraction_rec);
    chosen = probe_add(c, probe2, probe_scale(c, t, probe_sub(c, side2, probe2)));
    best = probe_f32(hit);
  }

  // Near enough to the full line of sight: settle for the best side hit.
  double shortfall = c.fprec_sub(dist, best);
  if (shortfall < ldf32(unplaced_datum(guest_unplaced_data::ProbeStep_ShortfallTolerance))) {
    finish(chosen);
    return;
  }

  // Elevation of the line of sight and the distance the vertical tests must reach.
  double length = dist_squared >= 0.0f ? c.fprec_sqrt(dist_squared) : 0.0;
  float quotient = probe_f32(c.fprec_div(dy, length));
  c.push(probe_bits(quotient));
  c.icall(site(3), guest_addr::ClampedArcSin);
  c.g_esp += 4;
  double angle_raw = c.fpop();
  float angle = probe_f32(angle_raw);
  double factor = c.fprec_mul(
      angle_raw, ldf32(unplaced_datum(guest_unplaced_data::ProbeStep_ElevationScale)));
  if (factor > 1.0) {
    factor = 1.0;
  } else if (factor < 0.0) {
    factor = 0.0;
  }
  double elev_dist = c.fprec_sub(ldf32(self + P::kBaseDistance),
                                 c.fprec_mul(ldf32(self + P::kNearDistance), factor));
  float limit = elev_dist <= dist ? probe_f32(elev_dist) : dist;

  // Over the top.
  if (angle < ldf32(unplaced_datum(guest_unplaced_data::ProbeStep_MaxRaiseElevation))) {
    probe_vec probe3 = probe_sub(c, target, down_radius);
    probe_vec down_turn = probe_scale(c, turn, down);
    probe_vec end3{probe_f32(c.fprec_sub(desired[0], down_turn[0])),
                   probe_f32(c.fprec_sub(desired[1], down_turn[1])),
                   probe_f32(c.fprec_sub(desired[2], down_turn[2])), -down_turn[3]};
    probe_vec delta3 = probe_sub(c, end3, probe3);
    hit = probe_segment(c, site(4), probe3, delta3, fraction_rec);
    if (hit > limit) {
      finish(probe_add(c, probe3, delta3));
      return;
    }
    if (hit > best) {
      float t = ldf32(fraction_rec);
      chosen = probe_add(c, probe3, probe_scale(c, t, delta3));
      best = probe_f32(hit);
    }
  }

  // Underneath.
  if (angle > ldf32(unplaced_datum(guest_unplaced_data::ProbeStep_MinLowerElevation))) {
    probe_vec probe4 = probe_add(c, target, down_radius);
    probe_vec down_turn = probe_scale(c, turn, down);
    probe_vec end4{probe_f32(c.fprec_add(desired[0], down_turn[0])),
                   probe_f32(c.fprec_add(desired[1], down_turn[1])),
                   probe_f32(c.fprec_add(desired[2], down_turn[2])), down_turn[3]};
    probe_vec delta4 = probe_sub(c, end4, probe4);
    hit = probe_segment(c, site(5), probe4, delta4, fraction_rec);
    if (hit > ldf32(self + P::kNearDistance)) {
      if (hit > limit) {
        finish(probe_add(c, delta4, probe4));
        return;
      }
      if (hit > best) {
        float t = ldf32(fraction_rec);
        chosen = probe_add(c, probe4, probe_scale(c, t, delta4));
      }
    }
  }

  st32(self + P::kProbeFlags, ld32(self + P::kProbeFlags) | P::kFlagNoClearWay);
  finish(chosen);
}
