// RenderSubmit: one textured, coloured screen-space quad with the whole graphics state it needs,
// and the renderer's standard 3D state put back after it.
#include "title/engine/renderer/screen_quad.h"
#include "runtime/core/guest.h"
#include "runtime/core/guest_helpers.h"
#include "title/common/layouts.h"
#include "title/engine/renderer/screen_pass.h"
#include "title/engine/renderer/vertex_program_set.h"
#include "title/engine/renderer_front/render_state.h"
#include "title/platform/gfx_state.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_engine_classes.h"
#include "title/symbols/engine_renderer.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/engine_vertex_programs.h"
#include "title/symbols/platform.h"

namespace {

// Sets graphics state through a shadow copy in guest memory and skips a change when the shadow
// already holds the value. This works only while the shadow matches the device: a state changed
// elsewhere without updating the shadow can make a later set here do nothing. Pixel shaders have
// no such check.
class QuadStateWriter {
 public:
  QuadStateWriter(GuestContext& c, GuestSite site) : c_(c), site_(site) {}

  // A render state through its shadow word: method and library copy only when it changes.
  void set(uint32_t state, uint32_t method, uint32_t value) {
    uint32_t shadow = guest_data::RenderStateShadow + RenderStateShadow::kRenderStates + 4 * state;
    if (ld32(shadow) == value) return;
    st32(shadow, value);
    c_.g_ecx = QuadState::kMethodHeader + method;
    c_.g_edx = value;
    c_.icall(site_(1), guest_addr::Gfx_PushMethod);
    st32(guest_data::Gfx_RenderStates + 4 * state, value);
  }

  // A texture-stage state: shadow and library word, and the stage's or the combiners' dirty bit.
  void stage(uint32_t s, uint32_t k, uint32_t value) {
    uint32_t shadow = guest_data::RenderStateShadow + RenderStateShadow::kStageStates +
                      RenderStateShadow::kStageStride * s + 4 * k;
    if (ld32(shadow) == value) return;
    st32(shadow, value);
    st32(guest_data::Gfx_TextureStageStates + RenderStateShadow::kStageStride * s + 4 * k, value);
    // Keys up to kAddressV mark the stage itself, for example with value 4 for stage 2; higher
    // keys mark the combiners. The bit is ORed in so that marks still pending are kept.
    uint32_t bit = k <= QuadState::kAddressV ? (1u << s) : QuadState::kCombinerDirty;
    st32(guest_data::Gfx_DirtyFlags, ld32(guest_data::Gfx_DirtyFlags) | bit);
  }

  void texture(uint32_t s, uint32_t texture) {
    uint32_t shadow = guest_data::RenderStateShadow + RenderStateShadow::kStageTexture + 4 * s;
    if (ld32(shadow) == texture) return;
    st32(shadow, texture);
    c_.icall_std(site_(2), guest_addr::Gfx_SetTexture, s, texture);
  }

  // A state the library sets through a routine of one argument, called only on a change.
  void routine(uint32_t state, uint32_t target, uint32_t n, uint32_t value) {
    // n is the call-site number, since one helper serves several places in the caller. Unlike set,
    // this writes the shadow but no library word itself.
    uint32_t shadow = guest_data::RenderStateShadow + RenderStateShadow::kRenderStates + 4 * state;
    if (ld32(shadow) == value) return;
    st32(shadow, value);
    c_.icall_std(site_(n), target, value);
  }

  // Selects special program k, calling the library only when k is not current. The flag byte
  // decides the route: 1 goes through Gfx_LoadVertexShader, any other value through
  // Gfx_SetVertexShader.
  void program(uint32_t k) {
    uint32_t set = guest_data::VertexProgramSet;
    if (ld32(set + VertexProgramSet::kCurrentSpecial) != k) {
      uint32_t handle = ld32(set + VertexProgramSet::kSpecialPrograms + 4 * k);
      if (ld8(set + VertexProgramSet::kSpecialIsProgram + k) == 1)
        c_.icall_std(site_(3), guest_addr::Gfx_LoadVertexShader, handle, 0u);
      else
        c_.icall_std(site_(4), guest_addr::Gfx_SetVertexShader, handle);
      st32(set + VertexProgramSet::kCurrentSpecial, k);
    }
    // Done even when k was already current, so that the record of the last handed program is
    // cleared on each selection.
    st32(guest_data::LastHandedVertexProgram, VertexProgramSet::kNone);
  }

  void pixel_shader(uint32_t handle) {
    c_.icall_std(site_(5), guest_addr::Gfx_SetPixelShader, handle);
  }

  void blend(uint32_t source, uint32_t dest) {
    set(QuadState::kBlendSource, QuadState::kBlendSourceMethod, source);
    set(QuadState::kBlendDest, QuadState::kBlendDestMethod, dest);
  }

 private:
  GuestContext& c_;
  GuestSite site_;
};

float k(uint32_t address) { return ldf32(address); }

// The product of two floats is exact in double, 24 + 24 bits fitting in 53, so rounding is left to
// fprec and the cast back to float.
float mul(GuestContext& c, float a, float b) {
  return static_cast<float>(c.fprec(static_cast<double>(a) * static_cast<double>(b)));
}

// Narrows to float after every operation, so a chain of these calls rounds at each step and
// regrouping it can change the result.
float add(GuestContext& c, float a, float b) {
  return static_cast<float>(c.fprec(static_cast<double>(a) + static_cast<double>(b)));
}

float sub(GuestContext& c, float a, float b) {
  return static_cast<float>(c.fprec(static_cast<double>(a) - static_cast<double>(b)));
}

// d = B - A normalised, and the point A + t d, into `point` (three floats).
void effect_point(GuestContext& c, GuestSite site, float t, uint32_t point) {
  uint32_t pass = guest_data::ScreenPassObject;
  uint32_t a = pass + ScreenEffectPoints::kPointA;
  uint32_t b = pass + ScreenEffectPoints::kPointB;
  GuestLocal d(c, 12);
  // For A = (0, 0, 0), B = (0, 0, 5) and t = 2 the direction becomes (0, 0, 1) and the point (0,
  // 0, 2).
  for (uint32_t i = 0; i < 3; ++i) stf32(d + 4 * i, sub(c, ldf32(b + 4 * i), ldf32(a + 4 * i)));
  c.icall_std(site(6), guest_addr::Xgx_Vec3Normalize, d.addr(), d.addr());
  for (uint32_t i = 0; i < 3; ++i)
    stf32(point + 4 * i, add(c, ldf32(a + 4 * i), mul(c, t, ldf32(d + 4 * i))));
  d.release();
  c.icall_this(site(7), guest_addr::ClipScale_UpdateFromPoint, pass, point, point);
}

// Pixel-shader constant 0 = (0, 0, 0, w).
void constant_w(GuestContext& c, GuestSite site, float w) {
  GuestLocal k0(c, Vec4::kSize);
  guest_fill32(k0.addr(), 0u, 3);
  stf32(k0 + Vec4::kW, w);
  c.icall_std(site(8), guest_addr::Gfx_SetPixelShaderConstant, 0u, k0.addr(), 1u);
}

}  // namespace

// (texture, x, y, width, height, flags, alpha, texel width, texel height, u, v, colour), cdecl.
GUEST_FUNCTION(0x232E80, RenderSubmit) {
  // A texture of 0 returns before any state is touched; as cdecl leaves the arguments to the
  // caller, ret pops nothing.
  uint32_t texture = c.arg(0);
  if (texture == 0) {
    c.ret(0);
    return;
  }
  float x = c.arg_f32(1);
  float y = c.arg_f32(2);
  float width = c.arg_f32(3);
  float height = c.arg_f32(4);
  uint32_t flags = c.arg(5);
  float alpha = c.arg_f32(6);
  int32_t texel_width = static_cast<int32_t>(c.arg(7));
  int32_t texel_height = static_cast<int32_t>(c.arg(8));
  float u = c.arg_f32(9);
  float v = c.arg_f32(10);
  uint32_t colour = c.arg(11);
  QuadStateWriter s(c, site);
  uint32_t pass = guest_data::ScreenPassObject;
  uint32_t console = ld32(guest_data::CurrentConsole);

  {
    GuestLocal zero(c, Vec4::kSize);
    guest_fill32(zero.addr(), 0u, 4);
    c.g_ecx = QuadState::kZeroConstant;
    c.g_edx = zero.addr();
    c.icall(site(9), guest_addr::Gfx_SetVertexShaderConstant4);
  }

  uint32_t cw = 0xFFFFFFFFu;
  if ((flags & (QuadFlag::kAlphaBlack | QuadFlag::kAlphaWhite | QuadFlag::kAdditive |
                QuadFlag::kGreyAtOrigin)) != 0) {
    c.fpush(static_cast<double>(alpha));
    c.st(0) = c.fprec_mul(c.st(0), static_cast<double>(k(guest_data::FloatColourMax)));
    c.icall(site(10), guest_addr::Crt_ftol);
    // The low byte alone is kept, so a product of 256 wraps to 0. With a = 0x80 the three cases
    // give 0x80000000, 0x80FFFFFF and 0xFF808080; when several flags are set the last test wins.
    uint32_t a = c.g_eax & 0xFFu;
    if ((flags & QuadFlag::kAlphaBlack) != 0) cw = a << 24;
    if ((flags & QuadFlag::kAlphaWhite) != 0) cw = (a << 24) | 0x00FFFFFFu;
    if ((flags & (QuadFlag::kAdditive | QuadFlag::kGreyAtOrigin)) != 0)
      cw = 0xFF000000u | (a << 16) | (a << 8) | a;
  }
  // Overrides the colours above and swaps bytes 0 and 2: 0x11223344 becomes 0x11443322.
  if ((flags & QuadFlag::kColourArgument) != 0)
    cw = (colour & 0xFF00FF00u) | ((colour & 0xFFu) << 16) | ((colour >> 16) & 0xFFu);

  // Replaces the u and v arguments by two draws, u first; the order matters because both advance
  // the same seed. Each result is popped to keep the FPU stack level.
  if ((flags & QuadFlag::kRandomOrigin) != 0) {
    c.g_ecx = guest_data::GameRandomSeed;
    c.icall(site(11), guest_addr::Random_Float);
    u = static_cast<float>(c.st(0));
    c.fpop();
    c.g_ecx = guest_data::GameRandomSeed;
    c.icall(site(12), guest_addr::Random_Float);
    v = static_cast<float>(c.st(0));
    c.fpop();
  }

  // The extent is chosen by rising priority: one unit, the quad's size, the texel arguments, then
  // the console's noise values when the noise texture is drawn.
  float unit = k(guest_data::FloatOne);
  float eu = unit;
  float ev = unit;
  if ((flags & QuadFlag::kExtentFromQuad) != 0) {
    eu = width;
    ev = height;
  }
  if ((flags & QuadFlag::kExtentFromArgs) != 0) {
    eu = static_cast<float>(texel_width);
    ev = static_cast<float>(texel_height);
  }
  if (texture == ld32(pass + ScreenPassObject::kNoiseTexture)) {
    eu = ldf32(console + QuadConsole::kNoiseExtentU);
    ev = ldf32(console + QuadConsole::kNoiseExtentV);
  }
  // Drawing the feedback texture turns on capture: the console's values replace the position,
  // size, origin and extent worked out so far, and the screen is copied back into the texture
  // after the draw.
  bool capture = texture == ld32(pass + ScreenPassObject::kFeedbackTexture);
  // These serve both as the scale for the console's position and size and as the right and bottom
  // limits of the viewport further down.
  float sx = k(guest_data::Float_33624C);
  float sy = k(guest_data::Float_336244);
  if (capture) {
    u = ldf32(console + QuadConsole::kCaptureU);
    v = ldf32(console + QuadConsole::kCaptureV);
    eu = ldf32(console + QuadConsole::kCaptureExtentU);
    ev = ldf32(console + QuadConsole::kCaptureExtentV);
    x = mul(c, ldf32(console + QuadConsole::kCaptureX), sx);
    y = mul(c, ldf32(console + QuadConsole::kCaptureY), sy);
    width = mul(c, ldf32(console + QuadConsole::kCaptureWidth), sx);
    height = mul(c, ldf32(console + QuadConsole::kCaptureHeight), sy);
  }

  GuestLocal quad(c, SubmitVertex::kSize * SubmitVertex::kCount);
  float z = add(c, ldf32(guest_data::ScreenQuadDepthBase), k(guest_data::FloatHundred));
  float right = add(c, x, width);
  float bottom = add(c, y, height);
  // The corners run round the edge: for x = y = 0 and 256 x 128 they are (0, 0), (0, 128), (256,
  // 128) and (256, 0).
  const float px[4] = {x, x, right, right};
  const float py[4] = {y, bottom, bottom, y};
  const float pu[4] = {u, u, add(c, u, eu), add(c, u, eu)};
  const float pv[4] = {v, add(c, v, ev), add(c, v, ev), v};
  // The third coordinate set covers one unit from the same origin, whatever extent the other two
  // sets use.
  const float qu[4] = {u, u, add(c, u, unit), add(c, u, unit)};
  const float qv[4] = {v, add(c, v, unit), add(c, v, unit), v};
  for (uint32_t i = 0; i < SubmitVertex::kCount; ++i) {
    uint32_t p = quad + SubmitVertex::kSize * i;
    stf32(p + SubmitVertex::kX, px[i]);
    stf32(p + SubmitVertex::kY, py[i]);
    stf32(p + SubmitVertex::kZ, z);
    st32(p + SubmitVertex::kColour, cw);
    stf32(p + SubmitVertex::kSet0, pu[i]);
    stf32(p + SubmitVertex::kSet0 + Vec4::kY, pv[i]);
    stf32(p + SubmitVertex::kSet1, pu[i]);
    stf32(p + SubmitVertex::kSet1 + Vec4::kY, pv[i]);
    stf32(p + SubmitVertex::kSet2, qu[i]);
    stf32(p + SubmitVertex::kSet2 + Vec4::kY, qv[i]);
  }

  {
    // Copies are taken because the limits below apply to the viewport, while the vertices above
    // keep their values.
    float rx = x, ry = y, rw = width, rh = height;
    if (capture) {
      float max_x = k(guest_data::Float_33AC9C);
      float max_y = k(guest_data::Float_33AC98);
      if (rx < 0.0f)
        rx = 0.0f;
      else if (rx > max_x)
        rx = max_x;
      if (ry < 0.0f)
        ry = 0.0f;
      else if (ry > max_y)
        ry = max_y;
      // Comes after the position is limited, since it depends on it: were sx 640, rx 600 and rw
      // 100, rw would become 40.
      if (add(c, rx, rw) > sx) rw = sub(c, sx, rx);
      if (add(c, ry, rh) > sy) rh = sub(c, sy, ry);
    }
    if ((flags & QuadFlag::kGreyAtOrigin) != 0) rx = ry = 0.0f;
    GuestLocal rect(c, ViewRect::kSize);
    const float r[4] = {rx, ry, rw, rh};
    const uint32_t at[4] = {ViewRect::kX, ViewRect::kY, ViewRect::kWidth, ViewRect::kHeight};
    for (int i = 0; i < 4; ++i)
      st32(rect + at[i], static_cast<uint32_t>(sse_cvt_to_int32(r[i], c.g_mxcsr, false)));
    c.icall_this(site(13), guest_addr::Renderer_SetViewport, ld32(guest_data::RendererObject),
                 rect.addr(), 0u);
  }

  s.set(QuadState::kDepthFunc, QuadState::kDepthFuncMethod, QuadState::kCompareAlways);
  s.set(QuadState::kBlendOp, QuadState::kBlendOpMethod, QuadState::kBlendAdd);
  if ((flags & QuadFlag::kAdditive) != 0) {
    s.blend(QuadState::kSourceAlpha, QuadState::kOne);
    // The source factor becomes one, so alpha no longer scales the added colour.
    if ((flags & QuadFlag::kGreyAtOrigin) != 0) {
      s.set(QuadState::kBlendSource, QuadState::kBlendSourceMethod, QuadState::kOne);
      s.stage(0, 16, 1);
    }
  } else {
    s.blend(QuadState::kSourceAlpha, QuadState::kInverseSourceAlpha);
  }
  // Set last so that it replaces either blend above: the source times the destination colour, with
  // nothing of the destination added.
  if ((flags & QuadFlag::kMultiplicative) != 0) s.blend(QuadState::kDestColour, QuadState::kZero);

  // Extents taken from the quad or the arguments clamp all three stages; otherwise stage 0 alone
  // is set, to wrap, which lets coordinates past one repeat.
  if ((flags & (QuadFlag::kExtentFromQuad | QuadFlag::kExtentFromArgs)) != 0) {
    for (uint32_t st = 0; st < 3; ++st) {
      s.stage(st, QuadState::kAddressU, QuadState::kClamp);
      s.stage(st, QuadState::kAddressV, QuadState::kClamp);
    }
  } else {
    s.stage(0, QuadState::kAddressU, QuadState::kWrap);
    s.stage(0, QuadState::kAddressV, QuadState::kWrap);
  }
  if ((flags & (QuadFlag::kAdditive | QuadFlag::kGreyAtOrigin)) == 0) {
    s.stage(1, 12, 1);
    s.stage(1, 16, 1);
    s.stage(0, 14, 2);
    s.stage(0, 12, 2);
    s.stage(0, 18, 2);
    s.stage(0, 16, 1);
  }

  s.set(QuadState::kDepthWrite, QuadState::kDepthWriteMethod, 0u);
  s.routine(QuadState::kCullMode, guest_addr::Gfx_SetCullMode, 14, 0u);
  s.texture(0, texture);
  s.texture(1, 0u);
  s.texture(2, 0u);
  s.program(QuadState::kProgramQuad);
  s.set(QuadState::kBlendEnable, QuadState::kBlendEnableMethod, 1u);

  bool console_a = (flags & QuadFlag::kConsoleShaderA) != 0;
  bool console_b = (flags & QuadFlag::kConsoleShaderB) != 0;
  // With both console flags the second shader stands, being set last. The output replaces the
  // target, so blending is off.
  if (console_a) {
    s.pixel_shader(ld32(guest_data::PixelShaderConsoleA));
    s.blend(QuadState::kOne, QuadState::kZero);
    s.set(QuadState::kBlendEnable, QuadState::kBlendEnableMethod, 0u);
  }
  if (console_b) {
    s.pixel_shader(ld32(guest_data::PixelShaderConsoleB));
    s.blend(QuadState::kOne, QuadState::kZero);
    s.set(QuadState::kBlendEnable, QuadState::kBlendEnableMethod, 0u);
  }
  if (console_a || console_b) {
    s.set(QuadState::kAlphaTest, QuadState::kAlphaTestMethod, 0u);
    float intensity = ldf32(console + QuadConsole::kIntensity);
    // The floor is applied before halving: with unit 1 and a factor of 0.5, an intensity of 0.4
    // gives 0.5 and 3 gives 1.5.
    if (intensity < unit) intensity = unit;
    intensity = mul(c, intensity, k(guest_data::FloatHalf));
    GuestLocal k01(c, 2 * Vec4::kSize);
    uint32_t word = ld32(console + QuadConsole::kColour);
    float byte_scale = k(guest_data::PadPressureScale);
    // Constant 0 repeats the intensity; constant 1 takes the colour bytes from the lowest up, so
    // 0x11223344 puts 0x44 first and 0x11 last, each scaled.
    for (uint32_t i = 0; i < 4; ++i) {
      stf32(k01 + 4 * i, intensity);
      stf32(k01 + Vec4::kSize + 4 * i,
            mul(c, static_cast<float>((word >> (8 * i)) & 0xFFu), byte_scale));
    }
    c.icall_std(site(15), guest_addr::Gfx_SetPixelShaderConstant, 0u, k01.addr(), 2u);
    k01.release();
    s.program(QuadState::kProgramEffect);
  }

  if ((flags & QuadFlag::kBackBufferEffect) != 0) {
    float t = ldf32(guest_data::ScreenEffectDistance);
    float upper = k(guest_data::FloatTwo);
    float lower = k(guest_data::FloatMinusOne);
    if (t > upper)
      t = upper;
    else if (t < lower)
      t = lower;
    stf32(guest_data::ScreenEffectDistance, t);
    s.pixel_shader(ld32(guest_data::PixelShaderBackBufferEffect));
    {
      GuestLocal point(c, 12);
      effect_point(c, site, t, point.addr());
    }
    constant_w(c, site, t);
    c.icall_this(site(16), guest_addr::ScreenPass_FetchBackBuffer, pass);
    s.texture(1, c.g_eax);
    // The depth texture takes stage 0 in place of the caller's texture, with the fetched back
    // buffer in stage 1.
    s.texture(0, ld32(pass + ScreenPassObject::kDepthTexture));
    s.blend(QuadState::kSourceAlpha, QuadState::kInverseSourceAlpha);
    s.program(QuadState::kProgramEffect);
  }

  if ((flags & QuadFlag::kDepthEffect) != 0) {
    s.pixel_shader(ld32(guest_data::PixelShaderDepthEffect));
    float t = ldf32(console + QuadConsole::kEffectDistance);
    {
      GuestLocal point(c, 12);
      effect_point(c, site, t, point.addr());
    }
    // The split is given four result addresses; just the first is read, as w of the shader
    // constant.
    float h;
    {
      GuestLocal parts(c, 16);
      c.icall_std(site(17), guest_addr::ClampSplitToBytePair,
                  ldf32(pass + ScreenEffectPoints::kProjectedDepth),
                  ldf32(pass + ScreenEffectPoints::kDepthSecond), parts.addr(), parts + 4,
                  parts + 8, parts + 12);
      h = ldf32(parts.addr());
    }
    constant_w(c, site, h);
    // Bound again because the back-buffer effect may have put the depth texture in stage 0;
    // otherwise the shadow makes this a no-op.
    s.texture(0, texture);
    s.texture(1, ld32(pass + ScreenPassObject::kDepthTexture));
    s.texture(2, ld32(pass + ScreenPassObject::kScaledTextures));
    s.blend(QuadState::kOne, QuadState::kInverseSourceAlpha);
    s.program(QuadState::kProgramEffect);
  }

  // Comes after the effects, so this shader replaces any they chose.
  if ((flags & QuadFlag::kPlainShader) != 0) s.pixel_shader(ld32(guest_data::PixelShaderQuad));

  c.g_ecx = QuadState::kViewConstant;
  c.g_edx = guest_data::ScreenQuadViewConstant;
  c.icall(site(18), guest_addr::Gfx_SetVertexShaderConstant4);
  s.routine(QuadState::kDepthMode, guest_addr::Gfx_SetZEnable, 19, 0u);
  s.set(QuadState::kAlphaRef, QuadState::kAlphaRefMethod, 1u);
  // Remembered so that the control word is lowered after the draw only when this flag had it
  // raised.
  bool control = (flags & QuadFlag::kExtentFromQuad) != 0;
  if (control) s.routine(QuadState::kControl, guest_addr::Gfx_SetControlWord, 20, 1u);

  // The vertices are read from guest memory during this call, so quad is released only afterwards.
  c.icall_std(site(21), guest_addr::Gfx_DrawVerticesUP, QuadState::kQuadPrimitive,
              SubmitVertex::kCount, quad.addr(), SubmitVertex::kSize);
  quad.release();

  // Follows the draw so that the copy includes this quad. Renderer_DrawScreenPass itself calls
  // RenderSubmit, with the back buffer as texture; that inner call does not capture again as long
  // as the back buffer is not the feedback texture, so the nesting ends after one level. Flags 0
  // leave out the blur.
  if (capture) {
    c.icall_this(site(22), guest_addr::Renderer_DrawScreenPass, pass, texture,
                 QuadState::kCaptureSize, QuadState::kCaptureSize, 0u, 0u);
  }

  // From here the standard state goes back through the same shadow, so a value that already
  // stands, as after the nested pass, costs just a comparison.
  s.routine(QuadState::kCullMode, guest_addr::Gfx_SetCullMode, 23,
            QuadState::kCullCounterClockwise);
  s.routine(QuadState::kDepthMode, guest_addr::Gfx_SetZEnable, 24, QuadState::kDepthW);
  s.pixel_shader(0u);
  s.stage(0, QuadState::kAddressU, QuadState::kWrap);
  s.stage(0, QuadState::kAddressV, QuadState::kWrap);
  for (uint32_t st = 1; st < 3; ++st) {
    s.stage(st, QuadState::kAddressU, QuadState::kBorder);
    s.stage(st, QuadState::kAddressV, QuadState::kBorder);
  }
  if (control) s.routine(QuadState::kControl, guest_addr::Gfx_SetControlWord, 25, 0u);
  s.set(QuadState::kDepthWrite, QuadState::kDepthWriteMethod, 1u);
  s.set(QuadState::kDepthFunc, QuadState::kDepthFuncMethod, QuadState::kCompareLessEqual);
  s.stage(0, 14, 2);
  s.stage(0, 12, 5);
  s.stage(0, 15, 0);
  s.stage(0, 18, 2);
  s.stage(0, 16, 4);
  s.stage(0, 19, 0);
  s.set(QuadState::kAlphaTest, QuadState::kAlphaTestMethod, 1u);
  s.set(QuadState::kBlendOp, QuadState::kBlendOpMethod, QuadState::kBlendAdd);
  s.blend(QuadState::kSourceAlpha, QuadState::kInverseSourceAlpha);
  // Emptying the stages also sets their shadows to 0, so the next quad binds its texture even if
  // the handle is the same.
  s.texture(0, 0u);
  s.texture(1, 0u);
  s.texture(2, 0u);
  s.pixel_shader(0u);
  c.ret(0);
}
