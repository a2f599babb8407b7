// The package viewer's frame: camera and view, the selected package and entry (a changed entry
// rebuilds the preview), the package's name, the page of the current kind, and the preview's
// animation, lights and drawing.
#include <cmath>

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/engine/data_packages/data_package.h"
#include "title/engine/data_packages/package_viewer.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_debug_tools.h"
#include "title/symbols/engine_engine_classes.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_scene_setters.h"
#include "title/symbols/platform.h"

namespace {

namespace F = ViewerFrame;

// The page routine of a page kind, 0 for a kind without one.
uint32_t page_of(uint32_t kind) {
  // A page is called with the viewer in ecx and the package as its one argument, so a routine
  // added here must take the same. Kind 0x5000 falls to the default, and the caller then skips the
  // call.
  switch (kind) {
    case 0x1000: return guest_addr::PackageViewer_Page100;
    case 0x2000: return guest_addr::PackageViewer_Page108;
    case 0x3000: return guest_addr::PackageViewer_Page124;
    case 0x4000: return guest_addr::PackageViewer_Page132;
    case 0x6000: return guest_addr::PackageViewer_Page156;
    case 0x7000: return guest_addr::PackageViewer_Page196;
    case 0x8000: return guest_addr::PackageViewer_Page164;
    default: return 0;
  }
}

// On this page a pause freezes the item's rate, and the motion step may move the item.
constexpr uint32_t kModelPage = 0x2000;
// On this page the item's time is followed while running and imposed while paused.
constexpr uint32_t kTimePage = 0x3000;
constexpr uint32_t kMotionMode = 3;
constexpr uint32_t kMotionFlags = 7;

// A preview parameter into the item's frame pair: n (current rounding), n + 1, the fraction byte
// and the shown bit.
void frame_pair(GuestContext& c, uint32_t item, float param, uint32_t pair, uint32_t fraction,
                uint16_t bit) {
  double p = static_cast<double>(param);
  // The rounding follows the x87 control word, so under round-to-nearest 2.5 gives 2 and not 3.
  // The value is already whole when it is converted, so the conversion cannot change it.
  int32_t n = sse_cvt_to_int32(x87_frndint(p, c.g_fpu_cw), c.g_mxcsr, true);
  st16(item + pair + ViewerHalfPair::kFirst, static_cast<uint16_t>(n));
  st16(item + pair + ViewerHalfPair::kSecond, static_cast<uint16_t>(n + 1));
  // Difference and product are each rounded to the precision in force, which can decide the
  // truncated byte below. With a scale of 256, 2.5 leaves 0.5 and gives 128.
  double f = c.fprec(c.fprec_sub(p, static_cast<double>(n)) *
                     static_cast<double>(ldf32(guest_data::Float_2F61A4)));
  st8(item + fraction, static_cast<uint8_t>(sse_cvt_to_int32(f, c.g_mxcsr, true)));
  uint16_t flags = ld16(item + F::kItemFlags);
  // The test is strict: at exactly 0 the bit is cleared, though the pair 0 and 1 has still been
  // written.
  bool shown = p > static_cast<double>(ldf32(guest_data::FloatZero));
  st16(item + F::kItemFlags, static_cast<uint16_t>(shown ? (flags | bit) : (flags & ~bit)));
}

}  // namespace

// The per-frame draw of the viewer. AL = 1 (0 for the title's early end after an index change
// from 0x4000).
GUEST_FUNCTION(0x1C8880, PackageViewer_Frame) {
  uint32_t self = c.g_ecx;
  uint32_t view = self + PackageViewer::kViewMember;
  uint32_t renderer = ld32(guest_data::RendererObject);
  st16(view + F::kViewSize + ViewerHalfPair::kFirst, F::kViewSizeValue);
  st16(view + F::kViewSize + ViewerHalfPair::kSecond, F::kViewSizeValue);
  st8(view + F::kViewByte116, 0);
  // Copied as words, so the bit patterns arrive unchanged.
  st32(view + F::kViewFloats + WordPair::kFirst, ld32(self + F::kViewFloats + WordPair::kFirst));
  st32(view + F::kViewFloats + WordPair::kSecond, ld32(self + F::kViewFloats + WordPair::kSecond));
  {
    GuestLocal rect(c, 16, 4);
    for (uint32_t k = 0; k < 4; ++k) {
      // The viewport is kept as signed integers, while the callee takes a rectangle of floats.
      stf32(rect + 4 * k, static_cast<float>(lds32(self + F::kViewport + 4 * k)));
    }
    float angle = static_cast<float>(c.fprec(static_cast<double>(ldf32(self + PackageViewer::kFieldOfView)) *
                                             static_cast<double>(ldf32(guest_data::FloatDegreesToRadians))));
    c.icall_this(site(1), guest_addr::ViewParams_SetViewport, view, rect.addr(), angle);  // Item33993c_SetViewport
  }
  c.vcall(site(2), view, F::kViewUpdateSlot);
  {
    GuestLocal product(c, 64, 4);
    // The product goes to a temporary first and then to WorldMatrix, so the dirty flag and the
    // renderer call below come after the complete matrix is in place.
    c.icall_std(site(3), guest_addr::Xgx_MatrixMultiply, product.addr(), self + PackageViewer::kViewMatrix,
                guest_data::DrawBaseMatrix);
    guest_copy(guest_data::WorldMatrix, product.addr(), 64);
  }
  st8(guest_data::DrawMatrixDirty, 1);
  c.vcall(site(4), renderer, F::kRendererAfterMatrixSlot);
  {
    GuestLocal transposed(c, 64, 4);
    c.icall_this(site(5), guest_addr::Matrix4_Transpose, guest_data::ViewMatrix, transposed.addr());
    c.icall_this(site(6), guest_addr::TextConsole_UpdateInstance, self, view, transposed.addr());  // ArrayHost_SetViewCamera
  }

  uint32_t key = ld32(self + PackageViewer::kViewerKey);
  uint32_t package = 0, dp = 0;
  // The all-ones key means that no package is selected, and the table is not searched. A key
  // without a package and a package without data also leave dp at 0.
  if (key != 0xFFFFFFFFu) {
    c.icall_cdecl(site(7), guest_addr::SortedKeyTable_Find, key);
    package = c.g_eax;
    dp = package == 0 ? 0 : ld32(package + PackageFile::kDataPackage);
  }
  if (dp == 0) {
    // The camera is already set at this point, but the current package, the limits and the preview
    // are left as they were.
    c.set_al(1);
    c.ret(0);
    return;
  }
  // Set before the renderer call and the page, so that code run from here on finds this frame's
  // package.
  st32(guest_data::CurrentPackageRoot, dp);
  c.vcall(site(8), renderer, F::kRendererBeforeDrawSlot);
  // Reset on every frame that gets this far, so a limit written later in the frame lasts until the
  // next such frame at most.
  st32(guest_data::PreviewParamLimitA, F::kParamLimit);
  st32(guest_data::PreviewParamLimitB, F::kParamLimit);
  st8(guest_data::PackageAutoReleaseFlag, 0);
  uint32_t params = self + PackageViewer::kRenderParams;
  c.icall_cdecl(site(9), guest_addr::RenderParams_ApplyGlobal, params);

  // Read as signed, because a negative page index is possible and is clamped below.
  int32_t index = lds32(self + PackageViewer::kPageIndex);
  int32_t shown = lds32(self + PackageViewer::kShownIndex);
  if (index != shown) {
    uint32_t old_item = ld32(self + PackageViewer::kPreviewItem);
    if (old_item != 0) {
      c.vcall(site(10), old_item, PackageViewer::kItemDeleteSlot, 1u);
      // Cleared at once, so the drawing part further down cannot pick up the deleted item.
      st32(self + PackageViewer::kPreviewItem, 0);
    }
    // Only the shown index is clamped: a page index of -2 gives a shown index of 0 while
    // kPageIndex keeps its -2.
    st32(self + PackageViewer::kShownIndex, static_cast<uint32_t>(index < 0 ? 0 : index));
    // The held time and both parameters belong to the previous entry, so they start again from
    // zero.
    st32(self + PackageViewer::kHeldTime, 0);
    st32(self + PackageViewer::kPreviewParamA, 0);
    st32(self + PackageViewer::kPreviewParamB, 0);
    // The preview is deleted before the assets and package parts are released, so no item outlives
    // what it was built from.
    c.icall_this(site(11), guest_addr::AssetManager_UnloadAll,
                 ld32(guest_data::ActiveAssetManager));  // AssetManager_ReleaseObjects
    c.icall_this(site(12), guest_addr::DataPackage_ReleasePartsAndRefresh, dp);
    // shown still holds the value from before the update. The resets above are therefore done even
    // when the frame ends here.
    if (static_cast<uint32_t>(shown) == F::kEarlyEndIndex) {
      c.set_al(0);
      c.ret(0);
      return;
    }
  }

  uint32_t console = ld32(self + PackageViewer::kPathConsole);
  if (console != 0) {
    GuestLocal name(c, RefString::kSize, 4);
    viewer_last_path_component(c, site(13), ld32(package + PackageObject::kFileWord), name.addr());
    // A null pointer or a string whose first byte is zero is replaced, so Printf gets a readable
    // text in both cases.
    uint32_t chars = ld32(name.addr());
    uint32_t last = (chars == 0 || ld8(chars) == 0) ? guest_data::TextEmpty : chars;
    c.icall_this(site(14), guest_addr::Console_Clear, console);
    c.icall_this(site(15), guest_addr::Console_SetCursor, console, 0u, 1u);
    c.icall_cdecl(site(16), guest_addr::Console_Printf, console, guest_data::TextInfoName, last);
    c.icall_cdecl(site(17), guest_addr::Global42585c_Get, ld32(dp + DataPackage::kKey));  // IdName_Get
    // The name comes back in eax and must be used before another guest call overwrites it.
    c.icall_cdecl(site(18), guest_addr::Console_Printf, console, guest_data::TextInfoIdName, c.g_eax);
    // The local string holds a reference of its own; without this release one would be left behind
    // each frame.
    c.icall_this(site(19), guest_addr::RefString_Release, name.addr());
  }
  // The viewer serves as its own console here. With 30 rows and a read-out 7 rows back the cursor
  // goes to row 23; the difference is cut to 16 bits.
  c.icall_this(site(20), guest_addr::Console_SetCursor, self, 0u,
               static_cast<uint32_t>(static_cast<uint16_t>(ld16(self + ViewerPage::kRows) - ViewerPage::kReadOutRowsBack)));
  // Taken before the page runs, so the rest of the frame goes by this kind even if the page
  // changes the member.
  uint32_t kind = ld32(self + PackageViewer::kPageKind);
  uint32_t page = page_of(kind);
  if (page != 0) c.icall_this(site(21), page, self, package);

  // Read after the page has run, so an item that the page put there is drawn in the same frame.
  uint32_t item = ld32(self + PackageViewer::kPreviewItem);
  if (item != 0) {
    bool paused = ld8(self + PackageViewer::kPaused) != 0;
    float held = 0.0f;
    bool restore = false;
    if (kind == kModelPage && paused) {
      // The rate is zeroed only for the length of this frame's drawing. held and restore bring it
      // back at the end, so resuming needs no other record of the old rate.
      held = ldf32(item + F::kItemRate);
      st32(item + F::kItemRate, 0);
      st32(self + PackageViewer::kTimeAccumulator, 0);
      restore = true;
    }
    if (kind == kTimePage) {
      held = ldf32(item + F::kItemRate);
      if (!paused) {
        c.icall_this(site(22), guest_addr::ModelItem_GetFloat252, item);
        // The time is returned on the x87 stack, so it has to be popped here. Tracking it while
        // running means that a later pause starts from the last time seen.
        stf32(self + PackageViewer::kHeldTime, static_cast<float>(c.fpop()));
      } else {
        st32(item + F::kItemRate, 0);
        // While paused the stored time is imposed again each frame, with the rate at zero so that
        // the item does not move on from it.
        c.icall_this(site(23), guest_addr::ModelItem_ApplyIfResolved, item,
                     ldf32(self + PackageViewer::kHeldTime));
        st32(self + PackageViewer::kTimeAccumulator, 0);
        restore = true;
      }
    }
    if (ld8(self + PackageViewer::kMotion) != 0 && kind == kModelPage) {
      GuestLocal delta(c, 32, 4);
      GuestLocal rotation(c, 64, 4);
      GuestLocal moved(c, 16, 4);
      GuestLocal position(c, 16, 4);
      // The result is 32 bytes: a translation of four floats, then a quaternion at +16.
      c.icall_this(site(24), guest_addr::AnimatedModel_QueryMotion, item, delta.addr(), kMotionMode, kMotionFlags);
      c.icall_this(site(25), guest_addr::QuatToMatrix, rotation.addr(), item + PreviewItem::kRotation);
      // The translation is turned by the item's rotation as it stands before this step, so the
      // movement follows the way the item is facing. Updating the rotation first would bend the
      // path.
      c.icall_std(site(26), guest_addr::Xgx_VectorTransform, moved.addr(), delta.addr(), rotation.addr());
      for (uint32_t k = 0; k < 4; ++k) {
        stf32(position + 4 * k, static_cast<float>(c.fprec(static_cast<double>(ldf32(item + PreviewItem::kPosition + 4 * k)) +
                                                           static_cast<double>(ldf32(moved + 4 * k)))));
      }
      c.icall_this(site(27), guest_addr::SceneObject_SetPosition, item, position.addr());
      uint32_t q = item + PreviewItem::kRotation, t = delta.addr() + 16;
      GuestVec4 qv{q}, tv{t};
      // All eight components are loaded before anything is stored, because the product replaces
      // the item's rotation in place.
      double qx = qv.get(0), qy = qv.get(1), qz = qv.get(2), qw = qv.get(3);
      double tx = tv.get(0), ty = tv.get(1), tz = tv.get(2), tw = tv.get(3);
      auto mul = [&](double a, double b) { return c.fprec_mul(a, b); };
      auto add = [&](double a, double b) { return c.fprec_add(a, b); };
      auto sub = [&](double a, double b) { return c.fprec_sub(a, b); };
      // The quaternion product of the item's rotation and the motion, in that order, so the turn
      // is applied in the item's own frame. An identity rotation returns the motion unchanged.
      // Regrouping the terms could change the last bits, since each step is rounded to the current
      // precision.
      float x = static_cast<float>(sub(add(add(mul(qw, tx), mul(qx, tw)), mul(qy, tz)), mul(qz, ty)));
      float y = static_cast<float>(sub(add(add(mul(qw, ty), mul(qy, tw)), mul(qz, tx)), mul(qx, tz)));
      float z = static_cast<float>(sub(add(add(mul(qw, tz), mul(qz, tw)), mul(qx, ty)), mul(qy, tx)));
      float w = static_cast<float>(sub(sub(sub(mul(qw, tw), mul(qx, tx)), mul(qy, ty)), mul(qz, tz)));
      qv.store({x, y, z, w});
      // The rotation was written directly into the item, so its cached matrix no longer matches.
      st8(item + PreviewItem::kMatrixValid, 0);
    }
    if (ld8(self + PackageViewer::kLighting) != 0) {
      uint32_t lights = self + PackageViewer::kLightBlock;
      float one = ldf32(guest_data::FloatOne);
      float k = ldf32(guest_data::Float_2F61A0);
      for (uint32_t i = 0; i < F::kLightCount; ++i) {
        // Each light points along (0, 0, 1). Its squared length is 1, so with FloatOne at 1 the
        // normalising below leaves it as it is; the minimum length keeps a near-zero vector from
        // being divided.
        double d[4] = {0.0, 0.0, one, 0.0};
        double sq = c.fprec(c.fprec(c.fprec(d[0] * d[0]) + c.fprec(d[1] * d[1])) + c.fprec(d[2] * d[2]));
        if (sq >= 0.0) {
          double len = c.fprec(std::sqrt(sq));
          if (len > static_cast<double>(ldf32(guest_data::NormaliseMinLength))) {
            double f = c.fprec(static_cast<double>(one) / len);
            for (double& v : d) v = c.fprec_mul(v, f);
          }
        }
        for (uint32_t j = 0; j < 4; ++j) stf32(lights + F::kLightDirections + 16 * i + 4 * j, static_cast<float>(d[j]));
        GuestVec4{lights + F::kLightColours + 16 * i}.store({k, k, k, one});
      }
      uint32_t ambient = ld32(guest_data::Float_2F7758);
      // The same word goes to x, y and z as raw bits, and w is set to 0 apart from them.
      guest_fill32(lights + F::kLightAmbient, ambient, 3);
      st32(lights + F::kLightAmbient + Vec4::kW, 0);
      // The pointer and the flag in the params are set together, and both must be in place before
      // the params are applied again below.
      st32(params + PackageViewer::kParamsLights, lights);
      uint16_t flags = ld16(params + PackageViewer::kParamsFlags);
      st16(params + PackageViewer::kParamsFlags,
           static_cast<uint16_t>(lights != 0 ? (flags | F::kParamsLightsUsed) : (flags & ~F::kParamsLightsUsed)));
    }
    // The second application in the frame, needed because the lights may have been written into
    // the params since the first.
    c.icall_cdecl(site(28), guest_addr::RenderParams_ApplyGlobal, params);
    frame_pair(c, item, ldf32(self + PackageViewer::kPreviewParamA), F::kItemPair1, F::kItemFraction1, 1u << 11);
    frame_pair(c, item, ldf32(self + PackageViewer::kPreviewParamB), F::kItemPair2, F::kItemFraction2, 1u << 12);
    // Turns on the two low bits and keeps the others.
    st8(item + F::kItemTransform, ld8(item + F::kItemTransform) | 3);
    guest_fill32(item + F::kItemScale, ld32(guest_data::FloatOne), 4);
    // Rotation, scale and transform bits may have changed, so the matrix has to be worked out
    // afresh for this draw.
    st8(item + PreviewItem::kMatrixValid, 0);
    st8(item + F::kItemRotationMode, 0);
    c.icall_this(site(29), guest_addr::SceneNode_RefreshBounds, item);  // Item_SetOrClearFlag8
    c.icall_this(site(30), guest_addr::SceneNode_QueryIfEnabled, item, self + PackageViewer::kViewMatrix,
                 params);  // SceneObject_DrawWithParams
    // Pair 1 goes back to 0, 1 and fraction 0 once the item is drawn. Pair 2 and the shown bits
    // keep their values until the next call of frame_pair.
    st16(item + F::kItemPair1 + ViewerHalfPair::kFirst, 0);
    st16(item + F::kItemPair1 + ViewerHalfPair::kSecond, 1);
    st8(item + F::kItemFraction1, 0);
    // Only a rate that was zeroed above is written back; otherwise whatever the draw left in the
    // item stands.
    if (restore) stf32(item + F::kItemRate, held);
  }
  c.set_al(1);
  c.ret(0);
}
