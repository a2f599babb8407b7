// The extended object parameter block: construction and resets of the block and its two
// parameter sources, the blended vector, the camera-driven update of the block's vectors, the
// family's factories and three records of the title image.
#include "title/game/object_core/object_param_block_ex.h"

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/engine/scene_base/scene_node.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_core.h"

namespace {

// ParamSourceA's initial words from +56 on, in order: +56 .. +132.
constexpr uint32_t kSourceAValues[] = {
    0x3F000000u, 0x3F000000u, 0x3F000000u,  // +56 .. +64: 0.5 x3
    0,                                       // +68
    0x1F,                                    // +72
    0x3D4CCCCDu, 0x3CCCCCCDu, 0,             // +76 0.05, +80 0.025, +84
    0x3F7D70A4u, 0x3E4CCCCDu, 0x3F800000u,   // +88 0.99, +92 0.2, +96 1.0
    0x3E99999Au, 0x3F800000u, 0xBF000000u,   // +100 0.3, +104 1.0, +108 -0.5
    0x3F000000u, 0xBE800000u, 0x3E800000u,   // +112 0.5, +116 -0.25, +120 0.25
    0x3F000000u, 0x40000000u, 0x41A00000u,   // +124 0.5, +128 2.0, +132 20.0
};

inline constexpr uint32_t kFreezeBit = 0x04;   // of the renderer's visit-mode byte
inline constexpr uint32_t kNegativeZero = 0x80000000u;
inline constexpr uint32_t kOneBits = 0x3F800000u;

// Detaches the block from its owner scene and lets each source reset itself through its vtable, so
// both source vtables must be in place first. With the owner at 0, UpdateConstants does nothing
// until one is set. The call sites are parameters because each guest routine that shares this body
// has its own.
void param_reset(GuestContext& c, uint32_t ret_a, uint32_t ret_b, uint32_t self) {
  st32(self + ObjectParamBlockEx::kOwnerScene, 0);
  st32(self + ObjectParamBlockEx::kWord136, 0);
  st32(self + ObjectParamBlockEx::kWord132, 1);
  c.vcall(ret_a, self + ObjectParamBlockEx::kSourceA, ParamSource::kSlotReset);
  c.vcall(ret_b, self + ObjectParamBlockEx::kSourceB, ParamSource::kSlotReset);
}

// Takes raw bit patterns, not floats, so a word such as negative zero is stored exactly. Float
// values go through fbits first.
void param_vector(uint32_t at, uint32_t x, uint32_t y, uint32_t z, uint32_t w) {
  st32(at + Vec4::kX, x);
  st32(at + Vec4::kY, y);
  st32(at + Vec4::kZ, z);
  st32(at + Vec4::kW, w);
}

// Copies the bits instead of converting the value: 1.0f gives 0x3F800000. The memcpy avoids
// reading a float through an integer pointer.
uint32_t fbits(float f) {
  uint32_t b;
  static_assert(sizeof b == sizeof f);
  __builtin_memcpy(&b, &f, sizeof b);
  return b;
}

}  // namespace

// Sets bit 0 and keeps the other flags; ParamSourceA_Init clears the same bit.
GUEST_FUNCTION(0x2A420, ParamSource_Enable) {
  st32(c.g_ecx + ParamSource::kFlags, ld32(c.g_ecx + ParamSource::kFlags) | 1);
  c.ret(0);
}

// The source's defaults; its enable bit cleared.
GUEST_FUNCTION(0x2A430, ParamSourceA_Init) {
  uint32_t self = c.g_ecx;
  guest_fill32(self + ParamSourceA::kWords8, 0u, 12);
  // The table is written as one unbroken run of 20 words from the colour at +56 to +132. Its order
  // is therefore the field layout, and adding or dropping an entry would shift every later field.
  uint32_t at = self + ParamSourceA::kColour;
  for (uint32_t v : kSourceAValues) {
    st32(at, v);
    at += 4;
  }
  // Construct sets this bit just before calling here, so source A leaves Init with it clear.
  st32(self + ParamSource::kFlags, ld32(self + ParamSource::kFlags) & ~1u);
  c.ret(0);
}

// (out); EAX = out = the source's colour with w 0.
GUEST_FUNCTION(0x2A4E0, ParamSourceA_GetVector) {
  uint32_t self = c.g_ecx;
  uint32_t out = c.arg(0);
  GuestVec3{out}.copy_from(GuestVec3{self + ParamSourceA::kColour});
  // The colour has only three components, but GetBlendedVector reads all four axes of the result,
  // so w must be written too.
  stf32(out + Vec4::kW, 0.0f);
  c.g_eax = out;
  c.ret(4);
}

// (out); EAX = out = the source's four-float vector.
GUEST_FUNCTION(0x2AB60, ParamSourceB_GetVector) {
  uint32_t out = c.arg(0);
  GuestVec4{out}.copy_from(GuestVec4{c.g_ecx + ParamSourceB::kVector});
  c.g_eax = out;
  c.ret(4);
}

// EAX = this.
GUEST_FUNCTION(0x2A550, ObjectParamBlockEx_Construct) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::ObjectParamBlock_ctor, self);
  // Stored after the base constructor, so that it replaces whatever that constructor leaves in the
  // first word.
  st32(self, guest_data::ObjectParamBlockEx_vtable);
  uint32_t a = self + ObjectParamBlockEx::kSourceA;
  st32(a + ParamSource::kFlags, ld32(a + ParamSource::kFlags) | 1);
  st32(a, guest_data::ParamSourceA_vtable);
  c.call_this(site(2), ParamSourceA_Init, a);
  uint32_t b = self + ObjectParamBlockEx::kSourceB;
  st32(b + ParamSource::kFlags, ld32(b + ParamSource::kFlags) | 1);
  st32(b, guest_data::ParamSourceB_vtable);
  // Four words of 1.0. The weight of 0 below makes the blend consist of source A's vector alone.
  guest_fill32(b + ParamSourceB::kVector, kOneBits, 4);
  st32(b + ParamSourceB::kWeight, 0);
  // Must come last, as it calls through the source vtables stored above.
  param_reset(c, site(3), site(4), self);
  c.g_eax = self;
  c.ret(0);
}

GUEST_FUNCTION(0x2A510, ObjectParamBlockEx_Reset) {
  param_reset(c, site(1), site(2), c.g_ecx);
  c.ret(0);
}

GUEST_FUNCTION(0x2A6D0, ObjectParamBlockEx_ResetFullMask) {
  uint32_t self = c.g_ecx;
  param_reset(c, site(1), site(2), self);
  // Written after the resets, so that source A's own reset cannot overwrite the full mask.
  st32(self + ObjectParamBlockEx::kSourceA + ParamSourceA::kMask, ParamSourceA::kFullMask);
  c.ret(0);
}

// The owner's position handed to both sources.
GUEST_FUNCTION(0x2A720, ObjectParamBlockEx_SetPosition) {
  uint32_t self = c.g_ecx;
  {
    // The sources receive the address of a copy on the guest stack, so one that writes through it
    // does not move the scene node. The owner scene must be set before this call; a reset leaves
    // it 0.
    GuestLocal pos(c, Vec4::kSize, 4);
    GuestVec4{pos.addr()}.copy_from(GuestVec4{ld32(self + ObjectParamBlockEx::kOwnerScene) + SceneNode::kPosition});
    c.vcall(site(1), self + ObjectParamBlockEx::kSourceA, ParamSource::kSlotPosition, pos.addr());
    c.vcall(site(2), self + ObjectParamBlockEx::kSourceB, ParamSource::kSlotPosition, pos.addr());
  }
  c.ret(0);
}

// (out); EAX = out = A's vector x (1 - k) + B's vector x k.
GUEST_FUNCTION(0x2A780, ObjectParamBlockEx_GetBlendedVector) {
  uint32_t self = c.g_ecx;
  uint32_t out = c.arg(0);
  {
    GuestLocal a(c, Vec4::kSize, 4);
    GuestLocal b(c, Vec4::kSize, 4);
    c.vcall(site(1), self + ObjectParamBlockEx::kSourceA, ParamSource::kSlotVector, a.addr());
    c.vcall(site(2), self + ObjectParamBlockEx::kSourceB, ParamSource::kSlotVector, b.addr());
    // B's weight is used as it stands, without a clamp. With k = 0.25, an A component of 1.0 and a
    // B component of 0.5 give 0.75 + 0.125 = 0.875.
    double k = static_cast<double>(ldf32(self + ObjectParamBlockEx::kSourceB + ParamSourceB::kWeight));
    double w = c.fprec(static_cast<double>(ldf32(guest_data::FloatOne)) - k);
    const uint32_t axes[4] = {Vec4::kX, Vec4::kY, Vec4::kZ, Vec4::kW};
    // The products are rounded to float in the two locals before they are added. Folding the three
    // loops into one expression could change the last bits of the result.
    for (uint32_t ax : axes) stf32(a + ax, static_cast<float>(c.fprec(static_cast<double>(ldf32(a + ax)) * w)));
    for (uint32_t ax : axes) stf32(b + ax, static_cast<float>(c.fprec(static_cast<double>(ldf32(b + ax)) * k)));
    for (uint32_t ax : axes) {
      stf32(out + ax, static_cast<float>(c.fprec(static_cast<double>(ldf32(a + ax)) + static_cast<double>(ldf32(b + ax)))));
    }
  }
  c.g_eax = out;
  c.ret(4);
}

// The block's seven vectors from the camera's horizontal direction, the clamped level and the
// blended vector.
GUEST_FUNCTION(0x2A8D0, ObjectParamBlockEx_UpdateConstants) {
  uint32_t self = c.g_ecx;
  // While the freeze bit is set or no owner scene is attached, the seven vectors keep their
  // previous contents.
  if ((ld8(guest_data::VisitMode) & kFreezeBit) != 0 || ld32(self + ObjectParamBlockEx::kOwnerScene) == 0) {
    c.ret(0);
    return;
  }
  double zero = static_cast<double>(ldf32(guest_data::FloatZero));
  double one = static_cast<double>(ldf32(guest_data::FloatOne));
  double min_length = static_cast<double>(ldf32(guest_data::NormaliseMinLength));
  // The direction used when there is no camera owner or it has no current camera: straight along
  // negative z.
  float dir_x = 0.0f, dir_z = -1.0f;
  uint32_t owner = ld32(guest_data::CameraOwnerPtr);
  uint32_t camera = owner != 0 ? ld32(owner + ParamCamera::kOwnerCurrent) : 0;
  if (camera != 0) {
    // The difference and its scaled forms stay on the x87 stack; the direction is kept as floats
    // across the slot-4 call below.
    auto diff = [&](uint32_t k) {
      return c.fprec_sub(ldf32(camera + ParamCamera::kTarget + k),
                         ldf32(camera + ParamCamera::kEye + k));
    };
    // Target minus eye. The w difference counts in both lengths below, whereas dy counts only in
    // the first.
    double dx = diff(Vec4::kX), dy = diff(Vec4::kY), dz = diff(Vec4::kZ), dw = diff(Vec4::kW);
    auto sq = [&](double v) { return c.fprec_mul(v, v); };
    // Takes the root with the emulated x87 instruction, so the value passes through the guest's
    // floating-point stack and not the host's sqrt.
    auto root = [&](double v) {
      c.fpush(v);
      x87_op_fsqrt(c);
      return c.fpop();
    };
    // Each partial sum is rounded, so the order of the terms is part of the result.
    double q = c.fprec(c.fprec(c.fprec(sq(dy) + sq(dz)) + sq(dw)) + sq(dx));
    // Written as a negation so that a NaN also enters the branch. Its root then fails the length
    // test, and nothing is scaled.
    if (!(q < zero)) {
      double l = root(q);
      if (l > min_length) {
        double f = c.fprec_div(one, l);
        dx = c.fprec_mul(dx, f);
        dz = c.fprec_mul(dz, f);
        dw = c.fprec_mul(dw, f);
      }
    }
    // The second pass leaves out dy and normalises what remains. A difference of (3, 12, 4, 0) has
    // length 13 and becomes 3/13 and 4/13 in x and z; their length is 5/13, which gives a
    // direction of about (0.6, 0.8) if both lengths exceed the minimum.
    double h = c.fprec(c.fprec(sq(dz) + sq(dx)) + sq(dw));
    if (!(h < zero)) {
      double m = root(h);
      if (m > min_length) {
        double f = c.fprec_div(one, m);
        dx = c.fprec_mul(dx, f);
        dz = c.fprec_mul(dz, f);
      }
    }
    dir_x = static_cast<float>(dx);
    dir_z = static_cast<float>(dz);
  }
  uint32_t g;
  {
    GuestLocal out(c, Vec4::kSize, 4);
    // Goes through the block's vtable, so a variant with another vtable can supply its own blend.
    c.vcall(site(1), self, ObjectParamBlockEx::kSlotBlended, out.addr());
    // The slot's returned address is used, not `out` directly. It may point into that local, so
    // the copy into the last vector has to stay inside this scope.
    g = c.g_eax;
    double s = c.fprec(static_cast<double>(ldf32(self + ObjectParamBlockEx::kSourceA + ParamSourceA::kLevel)) +
                       static_cast<double>(ldf32(guest_data::FloatTenth)));
    // Limits the raised level to 0 .. 1: a sum of 1.05 becomes 1.0 and one of -0.2 becomes 0.
    if (s > one) s = one;
    if (s < zero) s = zero;
    uint32_t sb = fbits(static_cast<float>(s));
    uint32_t v = self + ObjectParamBlockEx::kVectors;
    const uint32_t stride = ObjectParamBlockEx::kVectorStride;
    param_vector(v, fbits(dir_x), fbits(-1.0f), fbits(dir_z), 0);
    param_vector(v + stride, 0, fbits(1.0f), fbits(1.0f), 0);
    param_vector(v + 2 * stride, 0, fbits(-1.0f), fbits(1.0f), 0);
    param_vector(v + 3 * stride, sb, sb, sb, 0);
    // Negative zero equals 0.0 in a comparison but is a different word, hence the raw pattern.
    param_vector(v + 4 * stride, kNegativeZero, kNegativeZero, kNegativeZero, 0);
    param_vector(v + 5 * stride, 0, 0, 0, fbits(1.0f));
    GuestVec4{v + 6 * stride}.copy_from(GuestVec4{g});
  }
  c.ret(0);
}

namespace {

// Shared body of the extended factories. A nonzero vtable replaces the one Construct stored, and 0
// keeps it. If the allocation gives 0, nothing is constructed and EAX is 0.
void param_create(GuestContext& c, GuestSite site, uint32_t vtable) {
  c.icall_cdecl(site(1), guest_addr::MemAlloc, ObjectParamBlockEx::kSize, 0u);
  uint32_t block = c.g_eax;
  if (block != 0) {
    c.call_this(site(2), ObjectParamBlockEx_Construct, block);
    if (vtable != 0) st32(block, vtable);
  }
  c.g_eax = block;
}

}  // namespace

// Makes only the base block: the smaller size and the base constructor, with no parameter sources
// set up.
GUEST_FUNCTION(0x2A640, ObjectParamBlock_Create) {
  c.icall_cdecl(site(1), guest_addr::MemAlloc, ObjectParamBlockEx::kBaseSize, 0u);
  uint32_t block = c.g_eax;
  if (block != 0) c.icall_this(site(2), guest_addr::ObjectParamBlock_ctor, block);
  c.g_eax = block;
  c.ret(0);
}

GUEST_FUNCTION(0x2A660, ObjectParamBlockEx_Create) {
  param_create(c, site, 0);
  c.ret(0);
}

// Same size and construction as the plain extended block; only the vtable word differs.
GUEST_FUNCTION(0x2AB80, ObjectParamBlockEx84_Create) {
  param_create(c, site, guest_data::ObjectParamBlockEx84_vtable);
  c.ret(0);
}

GUEST_FUNCTION(0x2ABF0, ObjectParamBlockEx98_Create) {
  param_create(c, site, guest_data::ObjectParamBlockEx98_vtable);
  c.ret(0);
}

// Gives the record's address in the title image without reading its contents, as do the two
// getters below.
GUEST_FUNCTION(0x2A5D0, GetRecord2F1CC4) {
  c.g_eax = guest_data::Record2F1CC4;
  c.ret(0);
}

GUEST_FUNCTION(0x2A6C0, GetRecord2F1CD4) {
  c.g_eax = guest_data::Record2F1CD4;
  c.ret(0);
}

GUEST_FUNCTION(0x2A710, GetRecord2F1CE4) {
  c.g_eax = guest_data::Record2F1CE4;
  c.ret(0);
}
