// The channels 8 to 17 of an animation clip and the clip's time mapping: global brightness,
// texture-frame layers, ID switches, a vector forwarded to the attached objects, a light
// parameter and four target parameters; and the helpers they use (range mapping, the
// class-filtered value callback, the direction basis).
#include <bit>
#include <cmath>

#include "runtime/core/guest.h"
#include "title/common/class_chain.h"
#include "title/common/layouts.h"
#include "title/engine/engine_classes/light_pool.h"
#include "title/engine/large_routine_driver/anim_track.h"
#include "title/engine/large_routine_driver/light_node.h"
#include "title/engine/scene_base/scene_node.h"
#include "title/engine/vector_maths/effect_instance.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_large_routine_driver.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/platform.h"

namespace {

constexpr uint32_t kCursorStride = 8;  // AnimTrackCursor::kSize
constexpr uint32_t kTrackStride = 8;   // one AnimTrack per channel

// The wrap modes of Range_MapValue.
float range_map(float lo, float hi, int32_t mode, float value) {
  if (mode == 0) {
    float v = value + lo;
    return v >= hi ? hi : v;
  }
  float span = hi - lo;
  if (!(span > 0.0f)) return lo;
  int32_t n = sse_cvt_to_int32(static_cast<double>(value / span), 0, true);
  float r = value - static_cast<float>(n) * span;
  if (mode == 1) return lo + r;
  if (mode == 2) return (n & 1) == 0 ? lo + r : hi - r;
  return lo;
}

uint32_t track_info(uint32_t track) {
  return track + PackageAnimTrack::kInfo + static_cast<uint32_t>(static_cast<int32_t>(lds16(track + PackageAnimTrack::kInfo)));
}

// AnimTrack_EvalScalar into a local: the value and the end flag.
float eval_scalar(GuestContext& c, uint32_t ret, uint32_t track, uint32_t cursor, uint32_t time_bits, bool* ended) {
  GuestLocal out(c, 4, 4);
  c.icall_cdecl(ret, guest_addr::AnimTrack_EvalScalar, track, cursor, time_bits, out.addr());
  if (ended != nullptr) *ended = c.al() != 0;
  return ldf32(out.addr());
}

void clear_enable(uint32_t player, uint32_t bit) {
  st32(player + AnimPlayerFields::kEnable, ld32(player + AnimPlayerFields::kEnable) & ~bit);
}

// The title runtime's float-to-integer conversion of x (low 32 bits).
uint32_t runtime_ftol(GuestContext& c, uint32_t ret, double x) {
  c.fpush(x);
  c.icall(ret, guest_addr::Crt_ftol);
  return c.g_eax;
}

// The frame layers: frames A and B and the blend byte of the target's render parameters.
struct FrameLayer {
  uint32_t frame_a, frame_b, blend;
  uint8_t flag;
  uint32_t enable_bit;
};
constexpr FrameLayer kLayer0 = {RenderParams::kLayer0FrameA, RenderParams::kLayer0FrameB, RenderParams::kLayer0Blend,
                                AnimTarget::kLayer0Flag, 0x200};
constexpr FrameLayer kLayer1 = {RenderParams::kLayer1FrameA, RenderParams::kLayer1FrameB, RenderParams::kLayer1Blend,
                                AnimTarget::kLayer1Flag, 0x400};

void frame_layer(GuestContext& c, GuestSite site, const FrameLayer& layer, bool parameters) {
  uint32_t player = c.g_ecx;
  uint32_t track = ld32(c.arg(0)), cursor = ld32(c.arg(1));
  uint32_t time_bits = c.arg(2);
  float time = c.arg_f32(2);
  uint32_t target = ld32(player + AnimPlayerFields::kTarget);
  uint32_t info = track_info(track);
  bool ended = false;
  // The channel value is stored; without keys the reciprocal of the period stays on the x87
  // stack for its product with the time.
  float v = 0.0f;
  if (ld16(track + PackageAnimTrack::kCount) != 0) {
    v = eval_scalar(c, site(1), track, cursor, time_bits, &ended);
  } else {
    uint32_t period = ld16(info + FrameLayerInfo::kPeriod);
    double r =
        period != 0 ? c.fprec_div(ldf32(guest_data::FloatOne), static_cast<double>(period)) : 0.0;
    v = static_cast<float>(c.fprec_mul(time, r));
  }
  int32_t n = lds8(info + FrameLayerInfo::kCount);
  uint32_t params = target + SceneNode::kParams;
  float scale = ldf32(guest_data::Float_2F61A4);
  if (n > 0 || (n < 0 && !parameters)) {
    float pos = range_map(0.0f, static_cast<float>(n - 1), ld8(info + FrameLayerInfo::kMode), v);
    int32_t idx = static_cast<int32_t>(runtime_ftol(c, site(2), static_cast<double>(pos)));
    // The fraction and its product with the scale stay on the x87 stack for the conversion.
    double frac = c.fprec_sub(pos, static_cast<double>(idx));
    int32_t next = idx + 1 < n - 1 ? idx + 1 : n - 1;
    uint32_t frames = info + FrameLayerInfo::kTable;
    st16(params + layer.frame_a, ld16(frames + 2 * static_cast<uint32_t>(idx)));
    st16(params + layer.frame_b, ld16(frames + 2 * static_cast<uint32_t>(next)));
    st8(params + layer.blend,
        static_cast<uint8_t>(runtime_ftol(c, site(3), c.fprec_mul(frac, scale))));
    st8(target + AnimTarget::kRenderFlagsHigh, ld8(target + AnimTarget::kRenderFlagsHigh) | layer.flag);
  } else if (n == 0) {
    int32_t idx = sse_cvt_to_int32(static_cast<double>(v), 0, true);
    st16(params + layer.frame_a, static_cast<uint16_t>(idx));
    st16(params + layer.frame_b, static_cast<uint16_t>(idx + 1));
    double frac = c.fprec_sub(v, static_cast<double>(lds16(params + layer.frame_a)));
    st8(params + layer.blend,
        static_cast<uint8_t>(runtime_ftol(c, site(4), c.fprec_mul(frac, scale))));
    st8(target + AnimTarget::kRenderFlagsHigh, ld8(target + AnimTarget::kRenderFlagsHigh) | layer.flag);
  } else {
    float one = ldf32(guest_data::FloatOne);
    float clamped = v >= one ? one : (v > 0.0f ? v : 0.0f);
    for (int32_t e = 0; e < -n; ++e) {
      uint32_t field = info + FrameLayerInfo::kTable + 2 * static_cast<uint32_t>(e);
      uint32_t entry = field + static_cast<uint32_t>(static_cast<int32_t>(lds16(field)));
      c.icall_this(site(5), guest_addr::AssetManager_FindPackageBySection, ld32(guest_data::ActiveAssetManager),
                   ld32(target + AnimTarget::kPackage), ld32(entry + FrameParamEntry::kId));
      uint32_t pkg = c.g_eax;
      if (pkg == 0 || ld32(pkg + ParamPackage::kParamsReady) == 0) continue;
      uint32_t values = ld32(pkg + ParamPackage::kParams);
      for (uint32_t i = 0; i < ld32(entry + FrameParamEntry::kIndexCount); ++i) {
        stf32(values + 4 * ld32(entry + FrameParamEntry::kIndices + 4 * i), clamped);
      }
    }
  }
  if (ended) clear_enable(player, layer.enable_bit);
  c.ret(12);
}

}  // namespace

// (perp, cross, dir, dirIsUnit): two directions perpendicular to dir; EAX = cross.
GUEST_FUNCTION(0x251CD0, Vec4_MakeOrthoBasis) {
  uint32_t perp = c.arg(0), cross = c.arg(1), dir = c.arg(2);
  uint8_t unit = static_cast<uint8_t>(c.arg(3));
  auto normalise = [&](uint32_t v) {
    float x = ldf32(v + Vec4::kX), y = ldf32(v + Vec4::kY), z = ldf32(v + Vec4::kZ), w = ldf32(v + Vec4::kW);
    float l2 = (((x * x) + (y * y)) + (z * z)) + (w * w);
    if (l2 < 0.0f) return;
    c.fpush(static_cast<double>(l2));
    x87_op_fsqrt(c);
    // The length stays on the x87 stack for the compare and the reciprocal.
    double len = c.fpop();
    if (!(len > static_cast<double>(ldf32(guest_data::NormaliseMinLength)))) return;
    float k = static_cast<float>(c.fprec_div(static_cast<double>(ldf32(guest_data::FloatOne)), len));
    stf32(v + Vec4::kX, x * k);
    stf32(v + Vec4::kY, y * k);
    stf32(v + Vec4::kZ, z * k);
    stf32(v + Vec4::kW, w * k);
  };
  if (unit == 0) normalise(dir);
  float x = ldf32(dir + Vec4::kX), y = ldf32(dir + Vec4::kY), z = ldf32(dir + Vec4::kZ);
  if (std::fabs(x) >= std::fabs(y) && std::fabs(x) >= std::fabs(z)) {
    stf32(perp + Vec4::kX, -y);
    stf32(perp + Vec4::kY, x);
    stf32(perp + Vec4::kZ, 0.0f);
  } else {
    stf32(perp + Vec4::kX, 0.0f);
    stf32(perp + Vec4::kY, z);
    stf32(perp + Vec4::kZ, -y);
  }
  normalise(perp);
  float px = ldf32(perp + Vec4::kX), py = ldf32(perp + Vec4::kY), pz = ldf32(perp + Vec4::kZ);
  stf32(cross + Vec4::kX, y * pz - z * py);
  stf32(cross + Vec4::kY, z * px - x * pz);
  stf32(cross + Vec4::kZ, x * py - y * px);
  stf32(cross + Vec4::kW, 0.0f);
  c.g_eax = cross;
  c.ret(0);
}

// (object, value*): forwards the value to objects of the animated-model class; EAX = 0.
GUEST_FUNCTION(0x252440, ClassFilter_ForwardValue) {
  uint32_t object = c.arg(0), value = c.arg(1);
  c.vcall(site(1), object, AnimTarget::kSlotGetType);
  if (class_chain_contains(c.g_eax, guest_data::AnimatedModel_ClassDescriptor)) {
    c.icall_this(site(2), guest_addr::AnimatedModel_SetFloat100OnKind, object, ld32(value));
  }
  c.g_eax = 0;
  c.ret(0);
}

// (lo, hi, mode, value): ST0 = value clamped, repeated or ping-ponged into [lo, hi].
GUEST_FUNCTION(0x252480, Range_MapValue) {
  float r = range_map(c.arg_f32(0), c.arg_f32(1), static_cast<int32_t>(c.arg(2)), c.arg_f32(3));
  c.fpush(static_cast<double>(r));
  c.ret(0);
}

// (track, cursor, time): ST0 = the clip position of the time through the track's info block.
GUEST_FUNCTION(0x253480, AnimTrack_MapTime) {
  uint32_t track = c.arg(0), cursor = c.arg(1);
  uint32_t time_bits = c.arg(2);
  float v = c.arg_f32(2);
  if (ld32(track + PackageAnimTrack::kKeys) != 0) v = eval_scalar(c, site(1), track, cursor, time_bits, nullptr);
  uint32_t info = track_info(track);
  float r = range_map(ldf32(info + TimeTrackInfo::kStart), ldf32(info + TimeTrackInfo::kEnd),
                      ld16(info + TimeTrackInfo::kMode), v);
  c.fpush(static_cast<double>(r));
  c.ret(0);
}

GUEST_FUNCTION(0x253560, AnimChannel_FrameLayer0) { frame_layer(c, site, kLayer0, true); }

GUEST_FUNCTION(0x253740, AnimChannel_FrameLayer1) { frame_layer(c, site, kLayer1, false); }

// Channel 11: each entry's track picks an ID from its table into the target's keyed array.
GUEST_FUNCTION(0x253870, AnimChannel_IdSwitch) {
  uint32_t player = c.g_ecx;
  uint32_t track = ld32(c.arg(0)), cursor = ld32(c.arg(1));
  uint32_t time_bits = c.arg(2);
  uint32_t target = ld32(player + AnimPlayerFields::kTarget);
  uint32_t info = track_info(track);
  c.icall_this(site(1), guest_addr::SceneObject_EnsureSubObject96, target);
  uint32_t sub = c.g_eax;
  int32_t count = lds32(info + IdSwitchInfo::kCount);
  for (int32_t k = 0; sub != 0 && k < count; ++k) {
    uint32_t entry = info + IdSwitchInfo::kEntries + IdSwitchInfo::kEntrySize * static_cast<uint32_t>(k);
    float v = eval_scalar(c, site(2), entry + IdSwitchInfo::kTrack, cursor + kCursorStride * static_cast<uint32_t>(k),
                          time_bits, nullptr);
    int32_t i = sse_cvt_to_int32(static_cast<double>(v), 0, true);
    uint32_t table = entry + IdSwitchInfo::kTable + static_cast<uint32_t>(lds32(entry + IdSwitchInfo::kTable));
    uint32_t id = ld32(table + 4 * static_cast<uint32_t>(i)) | IdSwitchInfo::kIdTag;
    c.icall_this(site(3), guest_addr::KeyedArray16_SetByFile, sub, ld32(entry + IdSwitchInfo::kKey) | IdSwitchInfo::kIdTag,
                 ld32(target + AnimTarget::kPackage), id);
  }
  c.ret(12);
}

// Channel 8: the global brightness into the global render parameters.
GUEST_FUNCTION(0x253900, AnimChannel_GlobalBrightness) {
  uint32_t player = c.g_ecx;
  bool ended = false;
  float v = eval_scalar(c, site(1), ld32(c.arg(0)), ld32(c.arg(1)), c.arg(2), &ended);
  uint32_t global = guest_data::GlobalRenderParams;
  st8(global + RenderParams::kFlags, ld8(global + RenderParams::kFlags) | 4);
  stf32(global + RenderParams::kColour + Vec4::kX, v);
  stf32(global + RenderParams::kColour + Vec4::kY, v);
  stf32(global + RenderParams::kColour + Vec4::kZ, v);
  stf32(global + RenderParams::kColour + Vec4::kW, ldf32(guest_data::FloatOne));
  if (ended) clear_enable(player, 0x100);
  c.ret(12);
}

// Channel 12: a three-vector handed to the target's attached objects through the class filter.
GUEST_FUNCTION(0x253990, AnimChannel_ForwardVec3) {
  uint32_t player = c.g_ecx;
  uint32_t target = ld32(player + AnimPlayerFields::kTarget);
  uint32_t track = ld32(c.arg(0)), cursor = ld32(c.arg(1)), time_bits = c.arg(2);
  bool ended = false;
  {
    GuestLocal v(c, 12, 4);
    c.icall_cdecl(site(1), guest_addr::AnimTrack_EvalVector, track, cursor, time_bits, v.addr(), 3u);
    ended = c.al() != 0;
    c.vcall(site(2), target, AnimTarget::kSlotForEachAttached, guest_addr::ClassFilter_ForwardValue, v.addr());
  }
  if (ended) clear_enable(player, 0x1000);
  c.ret(12);
}

// Channel 13: the +56 float of the target light node's record.
GUEST_FUNCTION(0x2539E0, AnimChannel_LightParam) {
  uint32_t player = c.g_ecx;
  uint32_t target = ld32(player + AnimPlayerFields::kTarget);
  c.vcall(site(1), target, AnimTarget::kSlotGetType);
  // The target must be a light node; a target that is not one is left alone.
  if (class_chain_contains(c.g_eax, guest_data::LightNode_TypeDescriptor)) {
    bool ended = false;
    float v = eval_scalar(c, site(2), ld32(c.arg(0)), ld32(c.arg(1)), c.arg(2), &ended);
    uint32_t record = ld32(target + LightNode::kRecord);
    if (record != 0 && !(v == ldf32(record + LightRecord::kRange))) {
      stf32(record + LightRecord::kRange, v);
      st8(record + LightRecord::kChanged, 1);
    }
    if (ended) clear_enable(player, 0x2000);
  }
  c.ret(12);
}

// (player, trackPos, cursorPos, time, clipMask): channels 14 to 17 into the target's parameters.
GUEST_FUNCTION(0x253A60, AnimPlayer_ApplyParamChannels) {
  uint32_t player = c.g_ecx;
  uint32_t track_pos = c.arg(0), cursor_pos = c.arg(1);
  uint32_t time_bits = c.arg(2), mask = c.arg(3);
  uint32_t target = ld32(player + AnimPlayerFields::kTarget);
  for (uint32_t bit = 14; bit <= 17; ++bit) {
    if ((mask & (1u << bit)) == 0) continue;
    uint32_t track = ld32(track_pos), cursor = ld32(cursor_pos);
    st32(track_pos, track + kTrackStride);
    st32(cursor_pos, cursor + kCursorStride);
    if (bit == 14 || bit == 16) {
      uint32_t out = target + (bit == 14 ? AnimTarget::kParam0 : AnimTarget::kParam2);
      c.icall_cdecl(site(bit - 13), guest_addr::AnimTrack_EvalScalar, track, cursor, time_bits, out);
      continue;
    }
    GuestLocal v(c, 16, 4);
    uint32_t width = bit == 15 ? 2u : 4u;
    c.icall_cdecl(site(bit - 13), guest_addr::AnimTrack_EvalVector, track, cursor, time_bits, v.addr(), width);
    for (uint32_t k = 0; k < width; ++k) {
      float f = ldf32(v.addr() + 4 * k);
      if (bit == 15) {
        stf32(target + AnimTarget::kParam1 + 4 * k, f);
      } else {
        st32(target + AnimTarget::kParam3 + 4 * k,
             static_cast<uint32_t>(sse_cvt_to_int32(static_cast<double>(f), 0, true)));
      }
    }
  }
  c.ret(16);
}

// (player, trackPos, cursorPos, time, clipMask): channels 8 to 13 to their handlers while
// enabled; the running pointers step over every channel of the clip.
GUEST_FUNCTION(0x253B90, AnimPlayer_ApplyPropertyChannels) {
  uint32_t player = c.g_ecx;
  uint32_t track_pos = c.arg(0), cursor_pos = c.arg(1);
  uint32_t time_bits = c.arg(2), mask = c.arg(3);
  static constexpr GuestFn kHandlers[6] = {AnimChannel_GlobalBrightness, AnimChannel_FrameLayer0,
                                           AnimChannel_FrameLayer1,      AnimChannel_IdSwitch,
                                           AnimChannel_ForwardVec3,      AnimChannel_LightParam};
  for (uint32_t bit = 8; bit <= 13; ++bit) {
    if ((mask & (1u << bit)) == 0) continue;
    if ((ld32(player + AnimPlayerFields::kEnable) & (1u << bit)) != 0) {
      c.call_this(site(bit - 7), kHandlers[bit - 8], player, track_pos, cursor_pos, time_bits);
    }
    uint32_t track = ld32(track_pos);
    uint32_t cursors = kCursorStride;
    if (bit == 11) cursors = kCursorStride * ld32(track_info(track) + IdSwitchInfo::kCount);
    st32(track_pos, track + kTrackStride);
    st32(cursor_pos, ld32(cursor_pos) + cursors);
  }
  c.ret(16);
}
