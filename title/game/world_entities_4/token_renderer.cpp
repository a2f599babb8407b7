// The piece renderer's draw: every piece of the owner's list that the camera sees, scaled down
// between the near and the far distance, with its marker item below it.
#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/engine/scene_base/scene_node.h"
#include "title/game/world_entities_4/token.h"
#include "title/game/world_entities_4/record_pool.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_camera_modes.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_world_entities_4.h"
#include "title/symbols/platform.h"

namespace {

// The 48-byte render-parameter record the draw builds on its stack.
namespace DrawParams {
inline constexpr uint32_t kColour = 0;     // f32 x 4
inline constexpr uint32_t kWord16 = 16;
inline constexpr uint32_t kWord20 = 20;
inline constexpr uint32_t kFlags = 24;     // u16
inline constexpr uint32_t kPriority = 26;  // byte
inline constexpr uint32_t kByte27 = 27;
inline constexpr uint32_t kDepth = 28;     // u16
inline constexpr uint32_t kHalves = 32;    // u16 x 4
inline constexpr uint32_t kByte40 = 40;
inline constexpr uint32_t kByte41 = 41;
inline constexpr uint32_t kSize = 48;
inline constexpr uint16_t kDefaultDepth = 0x7FFF;
}  // namespace DrawParams

inline constexpr float kDrawViewRadius = 0.5f;
inline constexpr float kDrawSmallestScale = 0.001f;

// Returns 0 when there is no camera owner, and passes on a null camera, so callers have a single
// value to test.
uint32_t draw_camera() {
  uint32_t owner = ld32(guest_data::CameraOwnerPtr);
  return owner != 0 ? ld32(owner + PieceCamera::kOwnerCamera) : 0;
}

}  // namespace

// Returns 0 in eax on every path and pops both arguments, of which only the second is read. The
// piece matrices are read but not written; the marker items do have their scale set.
GUEST_FUNCTION(0x1788C0, PieceRenderer_Draw) {
  uint32_t self = c.g_ecx;
  uint32_t parent = c.arg(1);
  uint32_t camera = draw_camera();
  uint32_t list = ld32(self + PieceRenderer::kPieceList);
  // The last test is for an empty list: the renderer holds the address of the list, whose first
  // word is the head piece.
  if (camera == 0 || list == 0 || ld32(list) == 0) {
    c.g_eax = 0;
    c.ret(8);
    return;
  }
  double near_sq = ldf32(self + PieceRenderer::kNearSq);
  double far_sq = ldf32(self + PieceRenderer::kFarSq);
  double span = c.fprec(far_sq - near_sq);
  // The scaling below divides by the span, so equal near and far distances draw nothing.
  if (span == 0.0) {
    c.g_eax = 0;
    c.ret(8);
    return;
  }
  {
    GuestLocal r(c, DrawParams::kSize, 4);
    GuestLocal cam(c, Vec4::kSize, 4);
    GuestLocal m(c, Matrix4::kSize, 4);
    GuestLocal s(c, Matrix4::kSize, 4);
    GuestLocal w(c, Matrix4::kSize, 4);
    GuestLocal scale(c, Vec4::kSize, 4);
    guest_fill(r.addr(), 0, DrawParams::kSize);
    for (uint32_t i = 0; i < 4; ++i) stf32(r + DrawParams::kColour + 4 * i, 1.0f);
    st16(r + DrawParams::kDepth, DrawParams::kDefaultDepth);
    c.icall_this(site(1), guest_addr::Camera_GetVector644, camera, cam.addr());
    double inv_span = c.fprec(1.0 / span);
    // Runs after the defaults are in place, and the combined record then serves every piece and
    // marker drawn in the loop.
    c.icall_cdecl(site(2), guest_addr::RenderParams_Combine, r.addr(), self + PieceRenderer::kParams, parent);
    const double lower = ldf32(guest_data::FloatThousandth);
    uint32_t piece = ld32(list);
    while (piece != 0) {
      // Read before any item is called, and used by each of the skips as well as at the end of the
      // loop.
      uint32_t next = ld32(piece + Piece::kNext);
      guest_copy(m.addr(), piece + Piece::kMatrix, Matrix4::kSize);
      // Points into the local copy of the matrix, at its translation row.
      const uint32_t p = m + Matrix4::kTranslation;
      uint32_t main = ld32(piece + Piece::kMainItem);
      if (main == 0) {
        piece = next;
        continue;
      }
      // Asks the camera about a sphere of radius 0.5 around the piece; a zero in al means that it
      // is not drawn. The camera is looked up again for each piece.
      c.icall_this(site(3), guest_addr::Camera_UpdateDerivedView, draw_camera(), p, kDrawViewRadius);
      if (c.al() == 0) {
        piece = next;
        continue;
      }
      double dx = c.fprec(static_cast<double>(ldf32(cam + Vec4::kX)) - ldf32(p + Vec4::kX));
      double dy = c.fprec(static_cast<double>(ldf32(cam + Vec4::kY)) - ldf32(p + Vec4::kY));
      double dz = c.fprec(static_cast<double>(ldf32(cam + Vec4::kZ)) - ldf32(p + Vec4::kZ));
      double d2 = c.fprec(c.fprec(c.fprec(dx * dx) + c.fprec(dy * dy)) + c.fprec(dz * dz));
      // Negated so that a NaN distance is skipped as well.
      if (!(d2 <= far_sq)) {
        piece = next;
        continue;
      }
      float sc;
      // The item's own scale applies when its scale bit is set or the piece is near. Only the x
      // part is read, so the result is uniform.
      if ((ld8(main + SceneNode::kTransformFlags) & TransformFlags::kScale) != 0 || d2 <= near_sq) {
        sc = ldf32(main + SceneNode::kScale + Vec4::kX);
      } else {
        // Linear in the squared distance: with near 2025 and far 2125, a squared distance of 2075
        // gives 1 - 50 x 0.01 = 0.5. At the far limit the result is 0 and is replaced by 0.001.
        double v = c.fprec(1.0 - c.fprec(c.fprec(d2 - near_sq) * inv_span));
        if (v > 1.0) v = 1.0;
        else if (v < lower) v = kDrawSmallestScale;
        sc = static_cast<float>(v);
      }
      GuestMat4 sm{s.addr()};
      for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 4; ++col) sm.set(row, col, row != col ? 0.0f : (row == 3 ? 1.0f : sc));
      // The scale is the left factor, so it acts on the piece's axes before its rotation and
      // placement.
      c.icall_std(site(4), guest_addr::Xgx_MatrixMultiply, w.addr(), s.addr(), m.addr());
      GuestMat4 wm{w.addr()};
      // Copies the position as raw words, so the drawn matrix has exactly the piece's coordinates
      // whatever the multiplication rounded.
      st32(wm.at(3, 0), ld32(p + Vec4::kX));
      st32(wm.at(3, 1), ld32(p + Vec4::kY));
      st32(wm.at(3, 2), ld32(p + Vec4::kZ));
      wm.set(3, 3, 1.0f);
      c.vcall(site(5), main, PieceRenderer::kSlotDraw, w.addr(), r.addr(), 0u);
      uint32_t marker = ld32(piece + Piece::kMarkerItem);
      if (marker != 0) {
        // Height of the piece above its marker. The marker is drawn only from 0 up to the limit;
        // below the marker, at or past the limit, or with a NaN, it is left out.
        double h = c.fprec(static_cast<double>(ldf32(p + Vec4::kY)) - ldf32(marker + SceneNode::kPosition + Vec4::kY));
        if (h >= 0.0 && h < ldf32(guest_data::Float_2FD954)) {
          double a = c.fprec(1.0 - c.fprec(ldf32(guest_data::Float_2F7758) * h));
          if (a > 1.0) a = 1.0;
          else if (a < lower) a = lower;
          // The marker shrinks with height and also by the piece's own scale, so the two fade
          // together in the distance.
          float af = static_cast<float>(c.fprec(a * sc));
          stf32(scale + Vec4::kX, af);
          stf32(scale + Vec4::kY, af);
          stf32(scale + Vec4::kZ, af);
          stf32(scale + Vec4::kW, 1.0f);
          // The marker gets its size through its own scale and not through a matrix, so the next
          // call passes a shared matrix in place of w.
          c.icall_this(site(6), guest_addr::SceneObject_SetScale, marker, scale.addr());
          c.vcall(site(7), marker, PieceRenderer::kSlotDraw, guest_data::AttachmentBindMatrix, r.addr(), 0u);
        }
      }
      piece = next;
    }
  }
  c.g_eax = 0;
  c.ret(8);
}
