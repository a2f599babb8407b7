// Mesh submission: a mesh that asks to be drawn becomes one render record, sampled from the
// renderer's state of the moment (matrices, render parameters, fog, depth range, lights), appended
// to the render list of the current view that suits it; during a projector pass the record is
// prepared for the projector's offscreen targets instead.
#include <bit>

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/engine/core/memory.h"
#include "title/engine/renderer/mesh_block.h"
#include "title/engine/renderer/render_record.h"
#include "title/engine/renderer/texture_projector.h"
#include "title/engine/renderer/vertex_program_set.h"
#include "title/engine/renderer_front/renderer.h"
#include "title/engine/renderer_front/view_base.h"
#include "title/engine/vector_maths/effect_instance.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_float_classes_a.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_engine_classes.h"
#include "title/symbols/engine_renderer.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_vertex_programs.h"
#include "title/symbols/platform.h"

namespace {

// The render parameters' flag word (pf) and the mesh flags the submission reads.
namespace SubmitFlags {
inline constexpr uint32_t kTintAlpha = 0x2;           // pf bit 1 (also: not plain, blocked)
inline constexpr uint32_t kTintColour = 0x4;          // pf bit 2
inline constexpr uint32_t kDepthWritesOff = 0x10;     // pf bit 4: the record's paramsBit4
inline constexpr uint32_t kDepthAlways = 0x20;        // pf bit 5: the record's paramsBit5
inline constexpr uint32_t kNoProjector = 0x400;       // pf bit 10: nothing in a projector pass
inline constexpr uint32_t kOverlayList = 0x2000;      // pf bit 13: list 5, without fog
inline constexpr uint32_t kInstanceList = 0x4000;     // pf bit 14: list 7 (instance materials)
inline constexpr uint32_t kNotPlain = 0xE0000000u;    // mesh bits 29 to 31
inline constexpr uint32_t kProjectorOnlyListed = 0x40000000u;  // mesh bit 30
inline constexpr uint32_t kProjectorBlocked = 0x80000000u;     // mesh bit 31
inline constexpr uint32_t kProjectorList4 = 0x8000;   // mesh bit 15
inline constexpr uint32_t kProjectorList3 = 1u << 19;  // mesh bit 19
}  // namespace SubmitFlags

// The lists of the view (in the order of its passes).
namespace SubmitList {
inline constexpr uint32_t kSorted = 0;
inline constexpr uint32_t kPlain = 1;
inline constexpr uint32_t kProjectorShared = 2;
inline constexpr uint32_t kProjectorB = 3;
inline constexpr uint32_t kProjectorA = 4;
inline constexpr uint32_t kOverlay = 5;
inline constexpr uint32_t kInstance = 7;
inline constexpr uint32_t kType3Plain = 8;
inline constexpr uint32_t kType4Plain = 9;
inline constexpr uint32_t kType3 = 10;
inline constexpr uint32_t kType4 = 11;
inline constexpr uint32_t kType5 = 12;
inline constexpr int32_t kNone = -1;
}  // namespace SubmitList

// The fixed-light block of the render parameters' colour source: three directions, three colours
// and the further colour the submission reads.
inline constexpr uint32_t kSubmitFurtherColour = 6 * Vec4::kSize;

// The shade of a projector-pass record: UnitConstant - level x LevelScale, as {shade x 3, 1}.
void submit_shade(GuestContext& c, uint32_t record, uint32_t unit_word) {
  const double level = static_cast<double>(
      lds16(guest_data::CurrentRenderParams + RenderParams::kLevel));
  const double scale =
      static_cast<double>(ldf32(unplaced_datum(guest_unplaced_data::LevelScale)));
  const float shade = static_cast<float>(
      c.fprec(static_cast<double>(std::bit_cast<float>(unit_word)) - c.fprec_mul(level, scale)));
  const uint32_t tint = record + RenderRecord::kTintColour;
  stf32(tint + Vec4::kX, shade);
  stf32(tint + Vec4::kY, shade);
  stf32(tint + Vec4::kZ, shade);
  st32(tint + Vec4::kW, unit_word);
}

}  // namespace

// (instance, ignored) on the mesh: no record for a mesh that is never submitted, without a draw
// owner or without an instance. Otherwise a record of the owner, the mesh, the instance, the
// current world, view and combined matrices and render parameters, the default depth range and
// unit colours. In a normal pass the tint may take the parameters' colour, the second colour the
// fixed-light block's further colour (when its sum passes the threshold), the depth range the
// renderer's own, the fog the renderer's fog and the lights the selection for the mesh's bounds;
// the list follows from the flags and the draw type. In a projector pass the projector's
// view-projection replaces the renderer's, there are no lights and no fog, and the mesh's flags
// choose the offscreen lists 4 and 3, or list 2 for a view taking part in the projector pass.
GUEST_UNPLACED(MeshBlock_Submit) {
  const uint32_t mesh = c.g_ecx;
  const uint32_t instance = c.arg(0);
  const uint32_t mesh_flags = ld32(mesh + MeshBlock::kMeshFlags);
  const uint32_t owner = ld32(guest_data::CurrentPackageRoot);
  if ((mesh_flags & MeshBlock::kNeverSubmitted) != 0 || owner == 0 || instance == 0) {
    c.ret(8);
    return;
  }
  const uint32_t params = guest_data::CurrentRenderParams;
  const uint32_t pf = ld16(params + RenderParams::kFlags);
  const uint32_t unit = ld32(guest_data::FloatOne);
  {
    GuestLocal r(c, RenderRecord::kSize, 4);
    c.ucall_this(site(1), guest_unplaced::RenderRecord_Init, r.addr());
    st32(r + RenderRecord::kOwner, owner);
    st32(r + RenderRecord::kDrawable, mesh);
    st32(r + RenderRecord::kInstance, instance);
    guest_copy(r + RenderRecord::kModelMatrix, guest_data::WorldMatrix, Matrix4::kSize);
    guest_copy(r + RenderRecord::kViewMatrix, guest_data::ViewMatrix, Matrix4::kSize);
    guest_copy(r + RenderRecord::kCombinedMatrix, guest_data::WorldViewAuxB, Matrix4::kSize);
    st8(r + RenderRecord::kParamsBit5, (pf & SubmitFlags::kDepthAlways) != 0 ? 1 : 0);
    st8(r + RenderRecord::kParamsBit4, (pf & SubmitFlags::kDepthWritesOff) != 0 ? 1 : 0);
    guest_copy(r + RenderRecord::kParams, params, RenderParams::kSize);
    st8(r + RenderRecord::kRangeOverride, 0);
    st8(r + RenderRecord::kProjectorPass, 0);
    st8(r + RenderRecord::kFlipWinding, ld8(guest_data::FlipWinding));
    const float depth_scale =
        ldf32(guest_data::VertexProgramSet + VertexProgramSet::kProjectionDepthScale);
    const float bias_factor = ldf32(unplaced_datum(guest_unplaced_data::DefaultRangeBiasFactor));
    stf32(r + RenderRecord::kRangeBias,
          static_cast<float>(
              c.fprec(static_cast<double>(depth_scale) * static_cast<double>(bias_factor))));
    st8(r + RenderRecord::kFog + FogSettings::kEnabled, 0);
    st32(r + RenderRecord::kPose, ld32(guest_data::PartDrawRecord));
    st32(r + RenderRecord::kRangeScale, unit);
    guest_fill32(r + RenderRecord::kTintColour, unit, 4);
    guest_fill32(r + RenderRecord::kSecondColour, unit, 4);
    const uint32_t r_flags = r + RenderRecord::kParams + RenderParams::kFlags;
    if ((ld16(r_flags) & SubmitFlags::kInstanceList) != 0 &&
        (mesh_flags & MeshBlock::kInstanceMaterials) == 0)
      st16(r_flags, static_cast<uint16_t>(ld16(r_flags) & ~SubmitFlags::kInstanceList));
    const uint32_t view = ld32(guest_data::CurrentConsole);
    auto append = [&](int n, uint32_t list) {
      c.ucall_this(site(n), guest_unplaced::RenderList_AppendCopies, view_render_list(view, list),
                   r.addr(), 1u);
    };
    if (ld8(guest_data::AuxPassFlag) == 0) {
      const bool range_enabled = ld8(unplaced_datum(guest_unplaced_data::RangeEnabled)) != 0;
      const uint32_t colour = params + RenderParams::kColour;
      const uint32_t tint = r + RenderRecord::kTintColour;
      if ((pf & SubmitFlags::kTintAlpha) != 0 && !range_enabled)
        st32(tint + Vec4::kW, ld32(colour + Vec4::kW));
      if ((pf & SubmitFlags::kTintColour) != 0) {
        st32(tint + Vec4::kX, ld32(colour + Vec4::kX));
        st32(tint + Vec4::kY, ld32(colour + Vec4::kY));
        st32(tint + Vec4::kZ, ld32(colour + Vec4::kZ));
      }
      const uint32_t source = ld32(params + RenderParams::kColourSource);
      if (source != 0) {
        const uint32_t further = source + kSubmitFurtherColour;
        double sum = c.fprec(static_cast<double>(ldf32(further + Vec4::kW)) +
                             static_cast<double>(ldf32(further + Vec4::kZ)));
        sum = c.fprec(sum + static_cast<double>(ldf32(further + Vec4::kY)));
        sum = c.fprec(sum + static_cast<double>(ldf32(further + Vec4::kX)));
        if (sum > static_cast<double>(
                      ldf32(unplaced_datum(guest_unplaced_data::ThresholdConstant))))
          guest_copy(r + RenderRecord::kSecondColour, further, Vec4::kSize);
      }
      const float range_far = ldf32(unplaced_datum(guest_unplaced_data::RangeFar));
      const float range_near = ldf32(unplaced_datum(guest_unplaced_data::RangeNear));
      if (range_enabled && !(range_far == range_near)) {
        const double s = static_cast<double>(depth_scale);
        const double near_depth = c.fprec(s * static_cast<double>(range_near));
        stf32(r + RenderRecord::kRangeBias, static_cast<float>(near_depth));
        const double far_depth = c.fprec(s * static_cast<double>(range_far));
        stf32(r + RenderRecord::kRangeScale,
              static_cast<float>(c.fprec(static_cast<double>(std::bit_cast<float>(unit)) /
                                         c.fprec(far_depth - near_depth))));
        st8(r + RenderRecord::kRangeOverride, 1);
      }
      c.icall_std(site(2), guest_addr::Xgx_MatrixMultiply, r + RenderRecord::kModelViewProjection,
                  guest_data::WorldMatrix,
                  ld32(guest_data::RendererObject) + Renderer::kViewProjection);
      const uint32_t fog = guest_data::CurrentCellEnvironment;
      if (ld8(fog + FogSettings::kEnabled) != 0 && (mesh_flags & MeshBlock::kSubmitWithoutFog) == 0)
        guest_copy(r + RenderRecord::kFog, fog, FogSettings::kSize);
      // The lights whose reach touches the mesh's bounds box (none without an active light set).
      c.icall_cdecl(site(3), guest_addr::ActiveLighting_EvaluatePoint, mesh + MeshBlock::kBoundsA);
      uint32_t lights = ld32(guest_data::PickedLightCount);
      if (lights > RenderRecord::kMaxLights) lights = RenderRecord::kMaxLights;
      st32(r + RenderRecord::kLightCount, lights);
      for (uint32_t i = 0; i < lights; ++i)
        st32(r + RenderRecord::kLights + 4 * i, ld32(guest_data::PickedLights + 4 * i));
      const bool plain =
          (mesh_flags & SubmitFlags::kNotPlain) == 0 && (pf & SubmitFlags::kTintAlpha) == 0 &&
          !range_enabled;
      const uint32_t draw_type = ld8(mesh + MeshBlock::kDrawType);
      int32_t list = SubmitList::kNone;
      if ((pf & SubmitFlags::kOverlayList) != 0) {
        st8(r + RenderRecord::kFog + FogSettings::kEnabled, 0);
        list = SubmitList::kOverlay;
      } else if ((ld16(r_flags) & SubmitFlags::kInstanceList) != 0) {
        st8(r + RenderRecord::kFog + FogSettings::kEnabled, 0);
        st8(r + RenderRecord::kRangeOverride, 0);
        list = SubmitList::kInstance;
      } else if (draw_type == 5) {
        st16(r_flags, static_cast<uint16_t>(ld16(r_flags) | SubmitFlags::kDepthWritesOff |
                                            SubmitFlags::kDepthAlways));
        list = SubmitList::kType5;
      } else if (draw_type <= 2) {
        list = plain ? SubmitList::kPlain : SubmitList::kSorted;
      } else if (draw_type == 3) {
        list = plain ? SubmitList::kType3Plain : SubmitList::kType3;
      } else if (draw_type == 4) {
        list = plain ? SubmitList::kType4Plain : SubmitList::kType4;
      }
      if (list != SubmitList::kNone) append(4, static_cast<uint32_t>(list));
    } else if ((pf & SubmitFlags::kNoProjector) == 0) {
      c.icall_std(site(5), guest_addr::Xgx_MatrixMultiply, r + RenderRecord::kModelViewProjection,
                  guest_data::WorldMatrix,
                  guest_data::TextureProjector + TextureProjector::kViewProjectionMatrix);
      st8(r + RenderRecord::kProjectorPass, 1);
      st32(r + RenderRecord::kLightCount, 0);
      if ((mesh_flags & MeshBlock::kProjectorListChoice) != 0) {
        if ((mesh_flags & MeshBlock::kProjectorKeepsMaterials) == 0) submit_shade(c, r.addr(), unit);
        if ((mesh_flags & SubmitFlags::kProjectorList4) != 0) append(6, SubmitList::kProjectorA);
        if ((mesh_flags & SubmitFlags::kProjectorList3) != 0) append(7, SubmitList::kProjectorB);
      } else if ((mesh_flags & SubmitFlags::kProjectorOnlyListed) == 0) {
        const bool blocked = (mesh_flags & SubmitFlags::kProjectorBlocked) != 0 ||
                             (pf & SubmitFlags::kTintAlpha) != 0;
        if ((ld32(view + TextConsole::kViewFlags) & TextConsole::kProjectorPass) != 0 && !blocked) {
          submit_shade(c, r.addr(), unit);
          append(8, SubmitList::kProjectorShared);
        }
      }
    }
  }
  c.ret(8);
}
