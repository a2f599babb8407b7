// The colour of the ground under a position, its grading, an object's ground tint that follows
// it, and the proximity intensity of a position to the first active source within reach.
#include "title/game/object_core/ground_tint.h"

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/game/object_core/registered_object.h"
#include "title/game/object_core/resource_node.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_float_classes_a.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_resources.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_objects_7.h"
#include "title/symbols/game_world_entities_2.h"

namespace {

// Widening a float to double is exact, so rounding happens only where the callers ask for it.
double gt_f(uint32_t a) { return static_cast<double>(ldf32(a)); }

// The two limits replace out-of-range X and Y channels in SampleGroundColour; Z takes its limits
// from guest data instead.
inline constexpr float kGroundHigh = 0.7f;
inline constexpr float kGroundLow = 0.25f;
inline constexpr float kGrey = 0.5f;

}  // namespace

// (out, position, up, down): the colour of the surface a vertical probe through the position
// hits, mid-grey when it hits nothing.
GUEST_FUNCTION(0x2AF90, SampleGroundColour) {
  uint32_t out = c.arg(0);
  uint32_t position = c.arg(1);
  double up = static_cast<double>(c.arg_f32(2));
  double down = static_cast<double>(c.arg_f32(3));
  {
    GuestLocal query(c, GroundProbe::kSize, 4);
    GuestLocal start(c, Vec4::kSize, 4);
    GuestLocal surface(c, GroundProbe::kSurfaceWords * 4, 4);
    GuestLocal colour(c, Vec4::kSize, 4);
    // The bottom comes from the top as the x87 holds it; both are rounded where they are stored.
    double top_x87 = c.fprec(gt_f(position + Vec4::kY) + up);
    // With Y = 10, up = 2 and down = 5, the top is 12 and the bottom is 12 - 7 = 5.
    float top = static_cast<float>(top_x87);
    float bottom = static_cast<float>(c.fprec(top_x87 - c.fprec(up + down)));
    c.icall_this(site(1), guest_addr::VectorRecords4_Construct, query.addr());
    // The probe starts at the given position with only Y raised to the top; the other words are
    // copied as bits.
    st32(start + Vec4::kX, ld32(position + Vec4::kX));
    stf32(start + Vec4::kY, top);
    st32(start + Vec4::kZ, ld32(position + Vec4::kZ));
    st32(start + Vec4::kW, ld32(position + Vec4::kW));
    c.icall_this(site(2), guest_addr::PointProbe_Init, query.addr(), start.addr(), bottom, top, 0.0f,
                 GroundProbe::kFlags);
    c.icall_this(site(3), guest_addr::AssetManager_PackageCallAtPoint, guest_data::AssetManager, query.addr());
    // Bit 0 of the result marks a hit. On a miss the output is still fully written, so the caller
    // need not prepare it.
    if ((ld8(query + GroundProbe::kResult) & 1) == 0) {
      stf32(out + Vec4::kX, kGrey);
      stf32(out + Vec4::kY, kGrey);
      stf32(out + Vec4::kZ, kGrey);
      stf32(out + Vec4::kW, 1.0f);
    } else {
      guest_copy(surface.addr(), query + GroundProbe::kSurface, GroundProbe::kSurfaceWords * 4);
      // The colour is evaluated at the caller's position, not at the raised start of the probe.
      c.icall_this(site(4), guest_addr::EntryRef_GetColour, surface.addr(), colour.addr(),
                   GroundProbe::kEvaluateAtPoint, position);
      // One guest value serves twice, as the factor for the channels and as their upper limit. If
      // it were 0.7, a channel of 1 would come out at 0.7 and one of 0.2 would give 0.14, below a
      // lower limit of 0.25, and be raised.
      double scale = gt_f(guest_data::Float_2F1DB8);
      double high = scale;
      double low = gt_f(guest_data::FloatQuarter);
      float ch[3];
      for (uint32_t i = 0; i < 3; ++i) ch[i] = static_cast<float>(c.fprec(gt_f(colour + 4 * i) * scale));
      // X and Y are compared with the guest limits but replaced by the constants; Z below is
      // compared with and replaced by the guest values themselves.
      for (uint32_t i = 0; i < 2; ++i) {
        if (static_cast<double>(ch[i]) > high) ch[i] = kGroundHigh;
        if (static_cast<double>(ch[i]) < low) ch[i] = kGroundLow;
      }
      if (static_cast<double>(ch[2]) > high) ch[2] = static_cast<float>(high);
      if (static_cast<double>(ch[2]) < low) ch[2] = static_cast<float>(low);
      stf32(out + Vec4::kX, ch[0]);
      stf32(out + Vec4::kY, ch[1]);
      stf32(out + Vec4::kZ, ch[2]);
      stf32(out + Vec4::kW, 1.0f);
    }
  }
  c.ret(0);
}

// (out, colour); EAX = out: the colour's brightness and chroma mapped and clamped.
GUEST_FUNCTION(0x2ADC0, ColourGrade_Apply) {
  uint32_t self = c.g_ecx;
  uint32_t out = c.arg(0);
  uint32_t colour = c.arg(1);
  // The sum is formed as Y + X, then Z, with rounding after each step, so reordering the terms
  // could change the last bits. With a factor of one third this is the mean of the channels.
  double b = c.fprec(c.fprec(c.fprec(gt_f(colour + Vec4::kY) + gt_f(colour + Vec4::kX)) + gt_f(colour + Vec4::kZ)) *
                     gt_f(guest_data::PortalFadeScale));
  // The brightness and the chroma differences stay on the x87 stack; only +32 takes a float.
  stf32(self + ColourGrade::kLastBrightness, static_cast<float>(b));
  // Maps v linearly from the input range to the output range, then clamps. From 0..1 to 0.2..0.8,
  // v = 0.5 gives 0.5, and v = 2 gives 1.4, cut to 0.8. The input limits must differ, because
  // their difference is the divisor, and out0 must not exceed out1 for the clamp to make sense.
  auto map = [&](double v, uint32_t in0, uint32_t in1, uint32_t out0, uint32_t out1) {
    double o0 = gt_f(self + out0), o1 = gt_f(self + out1);
    double r = c.fprec(o0 + c.fprec(c.fprec(c.fprec_sub(v, gt_f(self + in0)) * c.fprec(o1 - o0)) /
                                    c.fprec(gt_f(self + in1) - gt_f(self + in0))));
    if (r > o1) r = o1;
    if (r < o0) r = o0;
    return r;
  };
  double y = map(b, ColourGrade::kBrightIn0, ColourGrade::kBrightIn1, ColourGrade::kBrightOut0,
                 ColourGrade::kBrightOut1);
  double one = gt_f(guest_data::FloatOne), zero = gt_f(guest_data::FloatZero);
  const uint32_t axes[3] = {Vec4::kX, Vec4::kY, Vec4::kZ};
  for (uint32_t i = 0; i < 3; ++i) {
    // Chroma is the channel's distance from the brightness, so for a grey colour it is about 0 on
    // all three axes.
    double d = c.fprec(gt_f(colour + axes[i]) - b);
    double r = map(d, ColourGrade::kChromaIn0, ColourGrade::kChromaIn1, ColourGrade::kChromaOut0,
                   ColourGrade::kChromaOut1);
    // The mapped brightness is shared by the three channels, while the mapped chroma shifts each
    // one separately.
    double o = c.fprec(r + y);
    // The tests use guest values for all channels, but X and Y are replaced by literal 1 and 0,
    // and Z by the guest values.
    if (i < 2) {
      if (o > one) o = 1.0;
      if (o < zero) o = 0.0;
    } else {
      if (o > one) o = one;
      if (o < zero) o = zero;
    }
    // Three channels are written; the W of the output is left as it was.
    stf32(out + axes[i], static_cast<float>(o));
  }
  c.g_eax = out;
  c.ret(8);
}

// (position): resample now and then, blend the tint toward the ground colour by the distance
// moved, and grade it.
GUEST_FUNCTION(0x2B190, GroundTint_Update) {
  uint32_t self = c.g_ecx;
  uint32_t position = c.arg(0);
  // The object's phase shifts its turn: with period 8 and phase 3, it resamples on frame 13, as 16
  // divides evenly. The sum is made unsigned, so it wraps without undefined behaviour before it is
  // read as signed.
  int32_t phase = static_cast<int32_t>(ld32(self + GroundTint::kPhase) + ld32(guest_data::GameStateFrameCounter));
  // A period of -1 is handled apart because the smallest integer % -1 overflows; every integer
  // divides by -1, so it also means each update.
  int32_t period = lds32(self + GroundTint::kPeriod);
  // A one-shot request: it forces a new sample and replaces the base blend factor for this update,
  // then is cleared further down.
  bool snap = (ld32(self + GroundTint::kFlags) & 1) != 0;
  // A period of 0 would trap in the division; it is taken as "every update".
  bool resample = snap || period == 0 || (period == -1 ? true : phase % period == 0);
  if (resample) {
    // The sample goes into the target only; the visible tint approaches it through the blend, also
    // on updates that take no sample.
    c.icall_cdecl(site(1), guest_addr::SampleGroundColour, self + GroundTint::kTarget, position,
                  ldf32(self + GroundTint::kProbeUp), ldf32(self + GroundTint::kProbeDown));
  }
  const uint32_t axes[4] = {Vec4::kX, Vec4::kY, Vec4::kZ, Vec4::kW};
  double d[4];
  for (uint32_t i = 0; i < 4; ++i) {
    // The differences are rounded to float before being squared, and W takes part in the distance
    // as well.
    d[i] = static_cast<double>(static_cast<float>(
        c.fprec(gt_f(position + axes[i]) - gt_f(self + GroundTint::kLastPosition + axes[i]))));
  }
  // Must follow the differences, or they would all be 0. It runs on every update, so the distance
  // covers one update and not the time since the last sample.
  GuestVec4{self + GroundTint::kLastPosition}.copy_from(GuestVec4{position});
  double s = c.fprec(c.fprec(d[2] * d[2]) + c.fprec(d[1] * d[1]));
  s = c.fprec(c.fprec(d[3] * d[3]) + s);
  s = c.fprec(c.fprec(d[0] * d[0]) + s);
  double zero = gt_f(guest_data::FloatZero);
  double distance;
  if (s < zero) {
    distance = zero;
  } else {
    // The root is taken on the x87 stack; one push and one pop leave its depth unchanged.
    c.fpush(s);
    x87_op_fsqrt(c);
    distance = c.fpop();
  }
  double base = snap ? gt_f(guest_data::FloatOne) : gt_f(self + GroundTint::kBase);
  // With base 0.1, gain 0.05 and a distance of 4, the factor is 0.1 + 0.2 = 0.3. The limits below
  // apply to a snap too, so a high limit of 0.5 lets it go only half way.
  double f = c.fprec(base + c.fprec_mul(distance, gt_f(self + GroundTint::kGain)));
  if (f > gt_f(self + GroundTint::kHigh)) f = gt_f(self + GroundTint::kHigh);
  if (f < gt_f(self + GroundTint::kLow)) f = gt_f(self + GroundTint::kLow);
  st32(self + GroundTint::kFlags, ld32(self + GroundTint::kFlags) & ~1u);
  double delta[4];
  for (uint32_t i = 0; i < 4; ++i) {
    delta[i] = c.fprec(gt_f(self + GroundTint::kTarget + axes[i]) - gt_f(self + GroundTint::kCurrent + axes[i]));
  }
  for (uint32_t i = 0; i < 4; ++i) {
    uint32_t cur = self + GroundTint::kCurrent + axes[i];
    // With factor 0.3, a current value of 0.5 and a target of 0.7, the channel moves to 0.56.
    stf32(cur, static_cast<float>(c.fprec(gt_f(cur) + c.fprec(f * delta[i]))));
  }
  {
    // Grading works into a scratch vector, so the current tint stays ungraded and the next blend
    // does not build on graded values.
    GuestLocal graded(c, Vec4::kSize, 4);
    c.icall_this(site(2), guest_addr::ColourGrade_Apply, self + GroundTint::kGrade, graded.addr(),
                 self + GroundTint::kCurrent);
    // EAX is the scratch vector that ColourGrade_Apply returned. Its W was not written, hence the
    // copy of three components.
    GuestVec3{self + GroundTint::kGraded}.copy_from(GuestVec3{c.g_eax});
  }
  c.ret(4);
}

// (position): this +24 = the intensity of the first active source within the radius, 0 without.
GUEST_FUNCTION(0x2ACA0, ProximityIntensity_Update) {
  uint32_t self = c.g_ecx;
  uint32_t p = c.arg(0);
  double zero = gt_f(guest_data::FloatZero);
  double radius = gt_f(guest_data::PanRearSectorWidth);
  uint32_t taken = 0;
  double distance = 0;
  // The search starts from 0; later calls pass the object just found, and an answer of 0 ends the
  // loop.
  c.icall_this(site(1), guest_addr::AssetManager_FindObjectOfClass, guest_data::AssetManager,
               guest_data::SwitchObject_TypeDescriptor, 0u, 0u);
  for (uint32_t o = c.g_eax; o != 0;) {
    if ((ld32(o + ProximitySource::kFlags) & 1) != 0) {
      uint32_t s = ld32(o + RegisteredObject::kResourceNode) + ResourceNode::kPosition;
      double dx = c.fprec(gt_f(p + Vec4::kX) - gt_f(s + Vec4::kX));
      double dy = c.fprec(gt_f(p + Vec4::kY) - gt_f(s + Vec4::kY));
      double dz = c.fprec(gt_f(p + Vec4::kZ) - gt_f(s + Vec4::kZ));
      // Here the distance uses X, Y and Z only, unlike the four components in GroundTint_Update.
      double sum = c.fprec(c.fprec(dx * dx) + c.fprec(c.fprec(dy * dy) + c.fprec(dz * dz)));
      if (sum < zero) {
        distance = zero;
        taken = o;
        break;
      }
      c.fpush(sum);
      x87_op_fsqrt(c);
      distance = c.fpop();
      // The first match in search order wins, not the nearest: with radius 10, a source at 9 found
      // first hides a later one at 1. A source exactly at the radius is not taken.
      if (distance < radius) {
        taken = o;
        break;
      }
    }
    c.icall_this(site(2), guest_addr::AssetManager_FindObjectOfClass, guest_data::AssetManager,
                 guest_data::SwitchObject_TypeDescriptor, o, 0u);
    o = c.g_eax;
  }
  if (taken == 0) {
    stf32(self + ProximitySource::kResult, 0.0f);
  } else {
    double one = gt_f(guest_data::FloatOne);
    // Intensity grows as the distance shrinks, up to the cap. With radius 10 and a factor of 0.2,
    // distance 9 gives 0.2, while distance 2 gives 1.6 and is cut to 1.
    double i = c.fprec(c.fprec_sub(radius, distance) * gt_f(guest_data::Float_2F0A98));
    if (i > one) i = one;
    // Bit 1 of the source's flags makes its strength count. The strength factor is capped as well,
    // so 0.5 turns an intensity of 0.4 into 0.2, and a strong source cannot push the result above
    // the cap.
    if ((ld32(taken + ProximitySource::kFlags) & 2) != 0) {
      double k = c.fprec(gt_f(guest_data::ProximityStrengthScale) * gt_f(taken + ProximitySource::kStrength));
      if (k > one) k = one;
      i = c.fprec(k * i);
    }
    // The result is stored in the object being updated, while flags and strength were read from
    // the source found.
    stf32(self + ProximitySource::kResult, static_cast<float>(i));
  }
  c.ret(4);
}
