// Playback of a console's recorded overlay: the overlay's fixed state, each command in recording
// order (sprites and quads as one four-vertex fan from the scratch quad), then the front end's
// default state back.
#include "runtime/core/guest.h"
#include "title/engine/renderer/vertex_program_set.h"
#include "title/common/layouts.h"
#include "title/engine/core/memory.h"
#include "title/engine/renderer_front/engine_texture.h"
#include "title/engine/renderer_front/overlay_records.h"
#include "title/engine/renderer_front/render_state.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_renderer.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/engine_vertex_programs.h"
#include "title/symbols/platform.h"

namespace {

// OverlayBlock: usedBytes, then the commands after the 16-byte header.
constexpr uint32_t kOverlayBlockUsed = 0;
// Command offsets count from here, and the used byte count is compared with those offsets, so it
// excludes the header.
constexpr uint32_t kOverlayBlockData = 16;
// OverlayList {capacity, growth, count, blocks}.
constexpr uint32_t kOverlayListCount = 8;
constexpr uint32_t kOverlayListBlocks = 12;

// OverlayVertex {x, y, z, diffuse, u, v}.
constexpr uint32_t kOverlayVertexSize = 24;
constexpr uint32_t kOverlayVertexX = 0;
constexpr uint32_t kOverlayVertexY = 4;
constexpr uint32_t kOverlayVertexZ = 8;
constexpr uint32_t kOverlayVertexDiffuse = 12;
constexpr uint32_t kOverlayVertexU = 16;
constexpr uint32_t kOverlayVertexV = 20;

constexpr uint32_t kOverlayProgram = 6;
constexpr uint32_t kTextureParamsRegister = 125;
constexpr uint32_t kOverlayFan = 7;

// Bytes per command, indexed by type; entry 0 is never used as a stride because type 0 ends the
// block first. Commands of types 1, 4 and 2 in a row start at 0, 16 and 48 and end at 60.
constexpr uint32_t kOverlayCommandSize[7] = {0, 16, 12, 8, 32, 40, 68};

// The colour's red and blue bytes exchanged (memory order red, green, blue, alpha to ARGB).
uint32_t overlay_diffuse(uint32_t colour) {
  // Green and alpha keep their places: 0x40302010 becomes 0x40102030.
  return (colour & 0xFF00FF00u) | (colour & 0xFFu) << 16 | ((colour >> 16) & 0xFFu);
}

// Takes three consecutive call sites, ret to ret + 2, so a caller must keep the next two numbers
// free.
void overlay_blend(GuestContext& c, uint32_t ret, uint32_t op, uint32_t source, uint32_t dest) {
  shadow_set_method(c, ret, RenderState::kBlendOp, RenderState::kBlendOpMethod, op);
  shadow_set_method(c, ret + 1, GfxRenderState::kBlendSource, Nv2aState::kBlendSource, source);
  shadow_set_method(c, ret + 2, GfxRenderState::kBlendDestination, Nv2aState::kBlendDestination,
                    dest);
}

// The register index goes in ECX and the vector's address in EDX; the local has to stay alive
// until the call returns, so it is built and used in the same scope.
void overlay_load_params(GuestContext& c, uint32_t ret, float x, float y) {
  GuestLocal v(c, Vec4::kSize);
  stf32(v + Vec4::kX, x);
  stf32(v + Vec4::kY, y);
  stf32(v + Vec4::kZ, 0.0f);
  stf32(v + Vec4::kW, 0.0f);
  c.g_ecx = kTextureParamsRegister;
  c.g_edx = v.addr();
  c.icall(ret, guest_addr::Gfx_SetVertexShaderConstant4);
}

// The stage-0 texture through the shadow: the renderer's black texture.
void overlay_bind_black(GuestContext& c, uint32_t ret) {
  // The texture comes back in EAX and is used at once as the stage-0 value, so no other guest call
  // may come between the two lines. Uses sites ret and ret + 1.
  c.ucall_this(ret, guest_unplaced::Renderer_DefaultTextureB, ld32(guest_data::RendererObject));
  shadow_set_texture(c, ret + 1, 0, c.g_eax);
}

// Sine and cosine at the x87's precision, stored as f32.
float overlay_sin(GuestContext& c, float a) {
  c.fpush(a);
  x87_op_fsin(c);
  return static_cast<float>(c.fpop());
}
float overlay_cos(GuestContext& c, float a) {
  c.fpush(a);
  x87_op_fcos(c);
  return static_cast<float>(c.fpop());
}

// The centre a + half x (b - a) of two corners: the difference and the product stay on the x87
// stack, the centre is the float the rotation works with.
float overlay_centre(const GuestContext& c, float a, float b, float half) {
  // Each step is rounded by fprec before the next, and only the sum is narrowed to float. Corners
  // 10 and 30 with half = 0.5 give 20 x 0.5 + 10 = 20.
  return static_cast<float>(c.fprec(a + c.fprec(half * c.fprec(static_cast<double>(b) - a))));
}

// Rotates all four points in place with one sine and cosine pair. About (20, 10), with sine 1 and
// cosine 0, the point (30, 10) has dx = 10 and dy = 0 and moves to (20, 20).
void overlay_rotate_about(GuestContext& c, float (&p)[4][2], float cx, float cy, float a) {
  const float s = overlay_sin(c, a);
  const float co = overlay_cos(c, a);
  for (auto& q : p) {
    // Both differences are taken before the point is overwritten, as the new y also depends on the
    // old x.
    const float dx = q[0] - cx;
    const float dy = q[1] - cy;
    q[0] = cx + dx * co - dy * s;
    q[1] = cy + dx * s + dy * co;
  }
}

}  // namespace

// Plays the console's overlay back (this = the console); the list is not emptied.
GUEST_UNPLACED(Console_DrawOverlay) {
  // Read before anything else, because the helpers below reuse ECX for their own arguments.
  const uint32_t self = c.g_ecx;
  const uint32_t quad = unplaced_datum(guest_unplaced_data::OverlayQuadVertices);
  // Kept as a raw word and stored with st32, so the depth's bits reach the vertices unchanged.
  const uint32_t near_depth = ld32(guest_data::VertexProgramSet + VertexProgramSet::kProjectionNearDepth);
  const float offset = ldf32(guest_data::PixelCentreOffset);
  const float half = ldf32(guest_data::FloatHalf);
  const float zero = ldf32(guest_data::FloatZero);
  // The depth is written once for the whole playback; draw_quad fills in every other vertex field
  // but leaves z alone.
  for (uint32_t k = 0; k < 4; ++k)
    st32(quad + k * kOverlayVertexSize + kOverlayVertexZ, near_depth);
  c.ucall_std(site(1), guest_unplaced::VertexProgramSet_SelectSpecial, kOverlayProgram);
  // Zero parameters go with the black texture bound below, and hold until a SetTexture command
  // with a real texture loads its own.
  overlay_load_params(c, site(2), 0.0f, 0.0f);
  overlay_blend(c, site(3), 0x8006, 0x302, 0x303);  // sites 3 to 5
  shadow_set_method(c, site(6), GfxRenderState::kBlendEnable, Nv2aState::kBlendEnable, 1);
  shadow_set_stage(0, GfxStageState::kAlphaOperation, GfxDirty::kCombiners, 5);
  overlay_bind_black(c, site(7));  // sites 7 and 8

  // Writes the scratch quad's four vertices and draws the fan.
  auto draw_quad = [&](const float(&p)[4][2], const float(&t)[4][2], const uint32_t(&colour)[4]) {
    for (uint32_t k = 0; k < 4; ++k) {
      const uint32_t v = quad + k * kOverlayVertexSize;
      // The pixel offset is added here, after any rotation, so the rotation centre is worked out
      // in the recorded coordinates. Texture coordinates get no offset.
      stf32(v + kOverlayVertexX, p[k][0] + offset);
      stf32(v + kOverlayVertexY, p[k][1] + offset);
      st32(v + kOverlayVertexDiffuse, overlay_diffuse(colour[k]));
      stf32(v + kOverlayVertexU, t[k][0]);
      stf32(v + kOverlayVertexV, t[k][1]);
    }
    // Every sprite and quad draws from the same scratch vertices, so each one must be filled and
    // drawn before the next is prepared.
    c.icall_std(site(30), guest_addr::Gfx_DrawVerticesUP, kOverlayFan, 4u, quad,
                kOverlayVertexSize);
  };

  const uint32_t count = ld32(self + TextConsole::kOverlayList + kOverlayListCount);
  const uint32_t slots = ld32(self + TextConsole::kOverlayList + kOverlayListBlocks);
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t block = ld32(slots + 4 * i);
    // An empty slot is passed over, and later blocks still play.
    if (block == 0) continue;
    const uint32_t used = ld32(block + kOverlayBlockUsed);
    for (uint32_t at = 0; at < used;) {
      const uint32_t cmd = block + kOverlayBlockData + at;
      const uint32_t type = ld32(cmd);
      // Only the six recorded types occur; anything else (a damaged block) would never advance,
      // so the block ends there instead of looping for ever.
      if (type == 0 || type > 6) break;
      // Advanced before the switch, so no case can forget to; cmd was computed earlier and still
      // points at the current command.
      at += kOverlayCommandSize[type];
      switch (type) {
        case 1: {  // SetTexture
          const uint32_t texture = ld32(cmd + OverlayCommand::kTexture);
          const uint8_t flags = ld8(cmd + OverlayCommand::kTextureFlags);
          if (texture == 0) {
            overlay_bind_black(c, site(10));  // sites 10 and 11
          } else {
            // A real texture brings its own program parameters, which are loaded before its bind
            // method is called through the binding part of the object.
            overlay_load_params(c, site(12), ldf32(texture + EngineTexture::kProgramParamX),
                                ldf32(texture + EngineTexture::kProgramParamY));
            c.vcall(site(13), texture + EngineTexture::kBinding, EngineTexture::kSlotBind);
          }
          // Bit 0 is the filter argument and bit 1 the wrap argument, sent for the black texture
          // too: flags 2 gives filter 0 and wrap 1.
          c.icall_std(site(14), guest_addr::Renderer_SetTextureFilter, flags & 1u);
          c.icall_std(site(15), guest_addr::Renderer_SetTextureWrap, (flags >> 1) & 1u);
          break;
        }
        case 2: {  // SetClip
          GuestLocal rect(c, ViewRect::kSize);
          // Position is sign-extended but size is not: the halfword 0xFFF0 means -16 as x and
          // 65520 as a width.
          st32(rect + ViewRect::kX,
               static_cast<uint32_t>(static_cast<int32_t>(lds16(cmd + OverlayCommand::kClipX))));
          st32(rect + ViewRect::kY,
               static_cast<uint32_t>(static_cast<int32_t>(lds16(cmd + OverlayCommand::kClipY))));
          st32(rect + ViewRect::kWidth, ld16(cmd + OverlayCommand::kClipWidth));
          st32(rect + ViewRect::kHeight, ld16(cmd + OverlayCommand::kClipHeight));
          // The local serves as both of the first two arguments, with the console's clip rectangle
          // as the third; the viewport call then takes what this call leaves in the local.
          c.icall_cdecl(site(16), guest_addr::Rect_ClipTo, rect.addr(), rect.addr(),
                        self + TextConsole::kClipRect);
          // The same rectangle fills both parameters here, while the restore after the loop passes
          // the view and clip rectangles separately.
          c.icall_this(site(17), guest_addr::Renderer_SetViewport, ld32(guest_data::RendererObject),
                       rect.addr(), rect.addr());
          break;
        }
        case 3: {  // SetBlend
          // Modes 1 to 3 have their own settings; every other value falls back to the blend set at
          // the start of playback. The choice lasts until the next SetBlend command.
          const int32_t mode = lds32(cmd + OverlayCommand::kBlendMode);
          if (mode == 1) {
            overlay_blend(c, site(18), 0x8006, 1, 0);
          } else if (mode == 2) {
            overlay_blend(c, site(18), 0x8006, 1, 1);
          } else if (mode == 3) {
            // Sets the two factors before the operation, the reverse of overlay_blend, and so has
            // its own sites, 21 to 23, clear of the 18 to 20 used by the other modes.
            shadow_set_method(c, site(21), GfxRenderState::kBlendSource, Nv2aState::kBlendSource,
                              0x302);
            shadow_set_method(c, site(22), GfxRenderState::kBlendDestination,
                              Nv2aState::kBlendDestination, 1);
            shadow_set_method(c, site(23), RenderState::kBlendOp, RenderState::kBlendOpMethod,
                              0x800B);
          } else {
            overlay_blend(c, site(18), 0x8006, 0x302, 0x303);
          }
          break;
        }
        case 4:
        // Both types share their leading fields. The two angles are read for type 5 only, since a
        // type 4 command is 8 bytes shorter and does not hold them.
        case 5: {  // Sprite, RotatedSprite
          const uint32_t colour = ld32(cmd + OverlayCommand::kFields + OverlaySprite::kColour);
          const float x =
              static_cast<float>(lds16(cmd + OverlayCommand::kFields + OverlaySprite::kX));
          const float y =
              static_cast<float>(lds16(cmd + OverlayCommand::kFields + OverlaySprite::kY));
          // The position is signed and the size unsigned, so a sprite may start off the left edge:
          // x = -8 with width 64 gives right = 56.
          const float right =
              x + static_cast<float>(ld16(cmd + OverlayCommand::kFields + OverlaySprite::kWidth));
          const float bottom =
              y + static_cast<float>(ld16(cmd + OverlayCommand::kFields + OverlaySprite::kHeight));
          const float lu = ldf32(cmd + OverlayCommand::kFields + OverlaySprite::kLeftU),
                      tv = ldf32(cmd + OverlayCommand::kFields + OverlaySprite::kTopV),
                      ru = ldf32(cmd + OverlayCommand::kFields + OverlaySprite::kRightU),
                      bv = ldf32(cmd + OverlayCommand::kFields + OverlaySprite::kBottomV);
          // Corners run round the outline, which a fan needs: triangles 0-1-2 and 0-2-3 then cover
          // the rectangle. The texture corners follow the same order so each stays with its
          // position.
          float p[4][2] = {{x, y}, {right, y}, {right, bottom}, {x, bottom}};
          float t[4][2] = {{lu, tv}, {ru, tv}, {ru, bv}, {lu, bv}};
          if (type == 5) {
            const float angle = ldf32(cmd + OverlayCommand::kFields + OverlaySprite::kAngle);
            const float texture_angle =
                ldf32(cmd + OverlayCommand::kFields + OverlaySprite::kTextureAngle);
            // Centres come from the unrotated edges; positions and texture coordinates each turn
            // about their own centre by their own angle.
            const float cx = overlay_centre(c, x, right, half);
            const float cy = overlay_centre(c, y, bottom, half);
            const float tu = overlay_centre(c, lu, ru, half);
            const float tw = overlay_centre(c, tv, bv, half);
            // A zero angle, of either sign, skips the rotation and leaves the corners exactly as
            // computed. A NaN compares unequal and does go through it.
            if (!(angle == zero)) overlay_rotate_about(c, p, cx, cy, angle);
            if (!(texture_angle == zero)) overlay_rotate_about(c, t, tu, tw, texture_angle);
          }
          const uint32_t colours[4] = {colour, colour, colour, colour};
          draw_quad(p, t, colours);
          break;
        }
        case 6: {  // Quad
          float p[4][2], t[4][2];
          uint32_t colours[4];
          // Each corner carries its own colour, signed position and texture coordinates. They go
          // to the fan in recorded order, so the recorder must list them round the outline.
          for (uint32_t k = 0; k < 4; ++k) {
            const uint32_t corner = cmd + OverlayCommand::kFields + k * OverlayCorner::kSize;
            colours[k] = ld32(corner + OverlayCorner::kColour);
            p[k][0] = static_cast<float>(lds16(corner + OverlayCorner::kX));
            p[k][1] = static_cast<float>(lds16(corner + OverlayCorner::kY));
            t[k][0] = ldf32(corner + OverlayCorner::kU);
            t[k][1] = ldf32(corner + OverlayCorner::kV);
          }
          draw_quad(p, t, colours);
          break;
        }
      }
    }
  }

  // From here on, state that commands may have changed is put back whether or not any command ran,
  // so what is drawn next does not inherit the last texture's parameters.
  overlay_load_params(c, site(24), 0.0f, 0.0f);
  shadow_set_stage(0, GfxStageState::kAlphaOperation, GfxDirty::kCombiners, 4);
  // Replaces whatever viewport the last SetClip command left with the console's own view and clip
  // rectangles.
  c.icall_this(site(25), guest_addr::Renderer_SetViewport, ld32(guest_data::RendererObject),
               self + TextConsole::kViewRect, self + TextConsole::kClipRect);
  // Needed because the last SetBlend command would otherwise stay in force after playback.
  overlay_blend(c, site(26), 0x8006, 0x302, 0x303);  // sites 26 to 28
  // Address and filter modes of stage 0 go back to fixed values, not to those found on entry, so a
  // caller that relied on others must set them again.
  for (uint32_t w : {StageState::kAddressU, StageState::kAddressV}) shadow_set_stage(0, w, 1, 3);
  for (uint32_t w : {StageState::kMagFilter, StageState::kMinFilter, StageState::kMipFilter}) {
    shadow_set_stage(0, w, 1, 2);
  }
  c.ret(0);
}
