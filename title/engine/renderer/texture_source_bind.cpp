// Binding a package texture's source for drawing on stage 0.
#include "runtime/core/guest.h"
#include "title/common/x87_steps.h"
#include "title/engine/renderer/default_blend.h"
#include "title/engine/renderer/package_texture.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/engine_renderer.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/platform.h"

// this = the TextureSource part: the colour write mask (alpha only when the entry, the console and
// the renderer allow it), the record's stage-0 state 6, the palette and the current header (or the
// renderer's default texture) on stage 0. Mask, state and texture go through the state shadow.
GUEST_FUNCTION(0x232A40, TextureSource_Bind) {
  uint32_t self = c.g_ecx;
  bool allowed = true;
  uint32_t mask = TextureBind::kMaskColour;
  uint32_t renderer = ld32(guest_data::RendererObject);
  // The guard object is optional: with none, alpha stays allowed. Either its byte being non-zero
  // or its word having the tested bit is enough to forbid alpha.
  uint32_t guard = ld32(renderer + TextureBind::kRendererAlphaGuard);
  if (guard != 0 && (ld8(guard + TextureBind::kGuardByte) != 0 ||
                     (ld16(guard + TextureBind::kGuardWord) & TextureBind::kGuardWordBit) != 0)) {
    allowed = false;
  }
  uint32_t entry = ld32(self + TextureSource::kEntry);
  if (entry != 0 && (ld32(entry + TextureEntry::kFlags) & TextureEntry::kWritesAlpha) != 0) {
    uint32_t console = ld32(guest_data::CurrentConsole);
    if ((ld32(console + TextureBind::kConsoleFlags) & TextureBind::kConsoleAllowsAlpha) != 0 &&
        allowed) {
      // Leaves a mark on the console that alpha was written, keeping the other bits: 0x10 becomes
      // 0x11.
      st32(console + TextureBind::kConsoleAlphaUsed,
           ld32(console + TextureBind::kConsoleAlphaUsed) | 1u);
      mask = TextureBind::kMaskColourAlpha;
    }
  }
  // The shadow decides whether anything is sent. On a change the shadow, the pushed method and the
  // library's render-state word must all get the same mask, or a later comparison would skip a
  // needed write.
  if (ld32(guest_data::RenderStateShadowColourMask) != mask) {
    st32(guest_data::RenderStateShadowColourMask, mask);
    // Gfx_PushMethod takes its method and value in ECX and EDX, not on the stack.
    c.g_ecx = TextureBind::kColourMaskMethod;
    c.g_edx = mask;
    c.icall(site(1), guest_addr::Gfx_PushMethod);
    st32(guest_data::Gfx_RenderStates + 4 * TextureBind::kColourMaskRenderState, mask);
  }
  // Tested only after the mask is set, so a source without entry or record still changes the mask
  // but leaves state 6, palette and texture as they were.
  if (entry == 0) {
    c.ret(0);
    return;
  }
  uint32_t record = ld32(entry + TextureEntry::kRecord);
  if (record == 0) {
    c.ret(0);
    return;
  }
  // Copied as a raw word, with no conversion, so a float in the record keeps its exact bits.
  uint32_t v = ld32(record + TextureRecord::kStage0State6);
  uint32_t shadow6 = guest_data::RenderStateShadow + RenderStateShadow::kStageStates +
                     4 * TextureBind::kStageState6;
  if (ld32(shadow6) != v) {
    st32(shadow6, v);
    st32(guest_data::Gfx_DirtyFlags, ld32(guest_data::Gfx_DirtyFlags) | TextureBind::kStage0Dirty);
    st32(guest_data::Gfx_TextureStageStates + 4 * TextureBind::kStageState6, v);
  }
  uint32_t current = ld32(self + TextureSource::kCurrent);
  uint32_t texture = current;
  if (current == 0) {
    // Without a header the palette is cleared and the renderer supplies the texture in EAX. The
    // mask is not set again afterwards, so whatever mask that call leaves stands.
    c.icall_std(site(2), guest_addr::Gfx_SetPalette, 0u, 0u);
    c.icall_this(site(3), guest_addr::Renderer_DefaultTextureA, renderer);
    texture = c.g_eax;
  } else {
    uint32_t format = ld8(current + TextureBind::kHeaderFormatByte);
    c.icall_std(site(4), guest_addr::Gfx_SetPalette, 0u, 0u);
    if (format == PaletteBlock::kPalettizedFormat) {
      // The palette block ends kPaletteEnd bytes after the texel data, so its start is one block
      // size before that. Data 0x00123000 with end 0x2000 and a 1088-byte block gives 0x80123000 +
      // 0x2000 - 0x440 = 0x80124BC0.
      uint32_t palette = (ld32(current + GpuTextureHeader::kData) | TextureBind::kWindow) +
                         ld32(record + TextureRecord::kPaletteEnd) - PaletteBlock::kSize;
      c.icall_std(site(5), guest_addr::Gfx_SetPalette, 0u, palette);
    }
  }
  // The first word of the shadow holds the texture bound to stage 0. Unlike the palette calls,
  // which run on every bind, the texture call is skipped when this word already matches.
  if (ld32(guest_data::RenderStateShadow) != texture) {
    st32(guest_data::RenderStateShadow, texture);
    c.icall_std(site(6), guest_addr::Gfx_SetTexture, 0u, texture);
  }
  c.ret(0);
}

namespace {

// offset += s x (K x speed) in single precision, then wrapped once into [0, W].
void scroll_offset(uint32_t offset, uint32_t speed, float s, float k) {
  // Each product is rounded to float before the next step, so regrouping the factors could change
  // the last bit.
  float t = k * ldf32(speed);
  t = s * t;
  float value = ldf32(offset) + t;
  stf32(offset, value);
  float w = ldf32(guest_data::FloatOne);
  // One correction each way per call: 0.875 + 0.25 wraps to 0.125, but an offset of 2.5 with no
  // movement only drops to 1.5. An offset equal to W stays.
  if (ldf32(offset) < 0.0f) stf32(offset, ldf32(offset) + w);
  if (ldf32(offset) > w) stf32(offset, ldf32(offset) - w);
}

}  // namespace

// this = the TextureSource part, (speed f32), stdcall: scrolls the texture coordinates and steps
// the frame animation at the record's rate, stopping at the first or last frame when the entry
// asks for it.
GUEST_FUNCTION(0x232B80, TextureSource_Animate) {
  uint32_t self = c.g_ecx;
  float s = c.arg_f32(0);
  uint32_t entry = ld32(self + TextureSource::kEntry);
  uint32_t record = entry != 0 ? ld32(entry + TextureEntry::kRecord) : 0;
  if (record == 0) {
    c.ret(4);
    return;
  }
  float k = ldf32(guest_data::ScaledTickOverFrameRate);
  // The record's speed serves only as a switch; the amount comes from the source's own float
  // speed. The flag lets an owner scroll a texture whose record has speed 0.
  if (ld16(record + TextureRecord::kScrollSpeedU) != 0 ||
      (ld8(self + TextureSource::kFlags) & TextureSource::kOwnScrollSpeeds) != 0) {
    scroll_offset(self + TextureSource::kScrollOffsetU, self + TextureSource::kScrollSpeedU, s, k);
  }
  if (ld16(record + TextureRecord::kScrollSpeedV) != 0 ||
      (ld8(self + TextureSource::kFlags) & TextureSource::kOwnScrollSpeeds) != 0) {
    scroll_offset(self + TextureSource::kScrollOffsetV, self + TextureSource::kScrollSpeedV, s, k);
  }
  uint32_t frames = ld8(record + TextureRecord::kFrameCount);
  // A still texture leaves here, after scrolling, with its tick counter untouched.
  if (frames == 1) {
    c.ret(4);
    return;
  }
  uint32_t entry_flags = ld32(entry + TextureEntry::kFlags);
  uint8_t flags = ld8(self + TextureSource::kFlags);
  if ((flags & TextureSource::kStopped) != 0) {
    c.ret(4);
    return;
  }
  // The first-frame stop is tested before any ticking, so an animation that wraps to frame 0 shows
  // it and stops on the next call.
  if ((flags & TextureSource::kAtFirstFrame) != 0 &&
      (entry_flags & TextureEntry::kStopAtFirst) != 0 &&
      (flags & TextureSource::kStopsSuppressed) == 0) {
    st8(self + TextureSource::kFlags, flags | TextureSource::kStopped);
    c.ret(4);
    return;
  }

  // Ticks for this update are K plus the bias, truncated: 0.5 + 0.5 gives 1. The sum is rounded as
  // the x87 precision control says, which can decide whether a tick is counted.
  c.fpush(static_cast<double>(k));
  c.st(0) = c.fprec_add(c.st(0), static_cast<double>(ldf32(guest_data::Float_2F0AA4)));
  c.icall(site(1), guest_addr::Crt_ftol);
  // The counter is one byte and wraps at 256, so a threshold above 255 is never reached.
  uint32_t counter = (ld8(self + TextureSource::kTickCounter) + (c.g_eax & 0xFFu)) & 0xFFu;
  st8(self + TextureSource::kTickCounter, static_cast<uint8_t>(counter));

  // Ticks accumulate at zero or negative speed too; only the step is withheld.
  if (s > ldf32(guest_data::FloatZero)) {
    uint32_t rate = ld8(record + TextureRecord::kFramesPerSecond);
    // Rate 0 means a step on each call and also keeps the division below from having a zero
    // divisor.
    bool step = rate == 0;
    if (!step) {
      c.fpush(x87_step::fild_unsigned(c, ld32(guest_data::TickRate)));  // unsigned
      double denominator = c.fprec_mul(static_cast<double>(rate), static_cast<double>(s));
      // Ticks needed per frame: TickRate 60 at rate 30 and speed 1 gives 2, at speed 0.5 gives 4.
      c.st(0) = c.fprec_div(c.st(0), denominator);
      c.icall(site(2), guest_addr::Crt_ftol);
      step = counter >= c.g_eax;
    }
    if (step) {
      uint32_t index = (ld8(self + TextureSource::kFrameIndex) + 1u) & 0xFFu;
      if (index >= frames) index = 0;
      st8(self + TextureSource::kFrameIndex, static_cast<uint8_t>(index));
      st8(self + TextureSource::kFlags,
          ld8(self + TextureSource::kFlags) & static_cast<uint8_t>(~TextureSource::kStopsSuppressed));
      // Ticks beyond the threshold are dropped, not carried into the next frame.
      st8(self + TextureSource::kTickCounter, 0);
      c.icall_this(site(3), guest_addr::TextureRecord_GetFrameMap, record);
      // A frame map turns the frame number into an image number, so frames can repeat images;
      // without one the two are equal.
      uint32_t image = c.g_eax != 0 ? ld8(c.g_eax + index) : index;
      st32(self + TextureSource::kCurrent,
           ld32(self + TextureSource::kImageHeaders) + image * GpuTextureHeader::kSize);
      uint8_t f = ld8(self + TextureSource::kFlags);
      f = static_cast<uint8_t>(f & ~(TextureSource::kAtFirstFrame | TextureSource::kAtLastFrame));
      if (index == 0) f |= TextureSource::kAtFirstFrame;
      if (index == frames - 1) f |= TextureSource::kAtLastFrame;
      st8(self + TextureSource::kFlags, f);
    }
  }
  // Read again because the step may have changed the flags since the copy above. Unlike the first
  // frame, the last one stops in the same call that reaches it.
  uint8_t f = ld8(self + TextureSource::kFlags);
  if ((f & TextureSource::kAtLastFrame) != 0 && (entry_flags & TextureEntry::kStopAtLast) != 0 &&
      (f & TextureSource::kStopsSuppressed) == 0) {
    st8(self + TextureSource::kFlags, f | TextureSource::kStopped);
  }
  c.ret(4);
}
