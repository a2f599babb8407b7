// The package viewer's preview: building the item for the selected entry, its read-out, the page
// reset of matrices and view, and the image page's quad.
#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/engine/data_packages/data_package.h"
#include "title/engine/data_packages/package_viewer.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_debug_tools.h"
#include "title/symbols/engine_engine_classes.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/platform.h"

namespace {

// The page kind for which PackageViewer_RebuildPage turns the second matrix away from identity.
constexpr uint32_t kPreviewModelPage = 0x2000;
// Sixteen floats of four bytes.
constexpr uint32_t kPreviewMatrixBytes = 64;

// The preview item at the origin, unrotated.
void place_at_origin(uint32_t item, uint32_t one) {
  // The parameter one is the bit pattern of the float 1.0, not the integer 1, so it is stored as a
  // plain word. Position becomes four zero words and rotation becomes (0, 0, 0, 1), the identity
  // quaternion. The flag byte is cleared after each of the two changes.
  guest_fill32(item + PreviewItem::kPosition, 0, 4);
  st8(item + PreviewItem::kMatrixValid, 0);
  guest_fill32(item + PreviewItem::kRotation, 0, 3);
  st32(item + PreviewItem::kRotation + Vec4::kW, one);
  st8(item + PreviewItem::kMatrixValid, 0);
}

// A preview parameter clamped to 0 .. limit - 1.
void clamp_param(uint32_t field, uint32_t limit_word) {
  // The order of the two tests matters. With a limit of 10, 12.5 becomes 9 and 3.5 stays 3.5, as
  // fractions are kept. With a limit of 0, the upper bound is -1, and the second test brings the
  // result back to 0.
  double upper = static_cast<double>(lds32(limit_word) - 1);
  double p = static_cast<double>(ldf32(field));
  if (p > upper) p = upper;
  if (p < 0.0) p = 0.0;
  stf32(field, static_cast<float>(p));
}

}  // namespace

// (colour, rectangle): hands the quad record to the console base's slot 43; its EAX.
GUEST_FUNCTION(0x1C4440, PackageViewer_DrawImageQuad) {
  uint32_t self = c.g_ecx;
  uint32_t colour = c.arg(0);
  uint32_t rect = c.arg(1);
  // Taken as raw bits, because it is copied unchanged into both scale words below.
  uint32_t one = ld32(guest_data::FloatOne);
  {
    // The record lives in this inner block, which closes before c.ret, so its address is good for
    // the length of the virtual call and no longer.
    GuestLocal quad(c, ViewerQuad::kSize, 4);
    st32(quad + ViewerQuad::kColour, colour);
    // Each 32-bit rectangle word is cut to its low 16 bits, so -1 is stored as 0xFFFF and 0x10280
    // as 0x0280.
    for (uint32_t k = 0; k < 4; ++k) st16(quad + ViewerQuad::kRect + 2 * k, static_cast<uint16_t>(ld32(rect + 4 * k)));
    st32(quad + ViewerQuad::kZero + WordPair::kFirst, 0);
    st32(quad + ViewerQuad::kZero + WordPair::kSecond, 0);
    st32(quad + ViewerQuad::kScale + WordPair::kFirst, one);
    st32(quad + ViewerQuad::kScale + WordPair::kSecond, one);
    c.vcall(site(1), self, ViewerQuad::kConsoleSlot, quad.addr());
  }
  c.ret(8);
}

// (dataPackage, id): prints the entry's companion text and key and, with a preview, its clamped
// parameters.
GUEST_FUNCTION(0x1C4BA0, PackageViewer_ShowPreviewInfo) {
  uint32_t self = c.g_ecx;
  uint32_t dp = c.arg(0);
  uint32_t id = c.arg(1);
  c.icall_this(site(1), guest_addr::DataPackage_FindEntryById, dp, id);
  uint32_t entry = c.g_eax;
  c.icall_this(site(2), guest_addr::DataPackage_CompanionSlotById, dp, id);
  uint32_t slot = c.g_eax;
  // A zero slot skips the text line and the key line together; the preview line further down does
  // not depend on it.
  if (slot != 0) {
    c.icall_cdecl(site(3), guest_addr::Console_Printf, self, guest_data::TextEntryNameFormat,
                  guest_self_relative(slot));
    uint32_t key = ld32(entry + TableRow::kKey);
    c.icall_cdecl(site(4), guest_addr::Global42585c_Get, key);  // IdName_Get
    // The last argument is the result of the call just above, so no other guest call may come
    // between the two.
    c.icall_cdecl(site(5), guest_addr::Console_Printf, self, guest_data::TextEntryKeyFormat, key,
                  c.g_eax);
  }
  // Printing has a side effect here: the clamped parameters are written back to the viewer, so the
  // line shows the values that stay in force.
  if (ld32(self + PackageViewer::kPreviewItem) != 0) {
    clamp_param(self + PackageViewer::kPreviewParamA, guest_data::PreviewParamLimitA);
    clamp_param(self + PackageViewer::kPreviewParamB, guest_data::PreviewParamLimitB);
    c.icall_cdecl(site(6), guest_addr::Console_Printf, self, guest_data::TextPreviewTimeFormat,
                  static_cast<double>(ldf32(guest_data::PreviewClockTime)),
                  static_cast<double>(ldf32(self + PackageViewer::kPreviewParamA)),
                  static_cast<double>(ldf32(self + PackageViewer::kPreviewParamB)));
  }
  c.ret(8);
}

// (packageFile, id): builds the preview item once (its part made available first), places it at
// the origin and prints the read-out. An ID the package does not hold makes no part available.
GUEST_FUNCTION(0x1C4CF0, PackageViewer_SetUpPreview) {
  uint32_t self = c.g_ecx;
  uint32_t package = c.arg(0);
  uint32_t id = c.arg(1);
  uint32_t dp = package == 0 ? 0 : ld32(package + PackageFile::kDataPackage);
  // The guard looks at the stored item and not at the ID. While an item is stored, a call with
  // another ID keeps it and just prints, so the field has to be zeroed before a different entry
  // can be built.
  if (ld32(self + PackageViewer::kPreviewItem) == 0) {
    c.icall_this(site(1), guest_addr::DataPackage_FindEntryById, dp, id);
    uint32_t entry = c.g_eax;
    // An entry that already has its object needs no part. Otherwise the part number is the low 15
    // bits of the field, so 0x8003 asks for part 3.
    if (entry != 0 && ld32(entry + TableRow::kObject) == 0) {
      c.icall_this(site(2), guest_addr::DataPackage_EnsurePart, dp,
                   static_cast<uint32_t>(ld16(entry + TableRow::kPart) & 0x7FFFu), 0u, 0u);
    }
    c.icall_cdecl(site(3), guest_addr::CreateItemForTypedRecord, package, id);
    uint32_t item = c.g_eax;
    // Stored before the test for zero, so a failed creation leaves the field at zero and the next
    // call tries again.
    st32(self + PackageViewer::kPreviewItem, item);
    if (item != 0) {
      c.icall_this(site(4), guest_addr::SceneNode_RefreshBounds, item);  // Item_SetOrClearFlag8
      place_at_origin(item, ld32(guest_data::FloatOne));
    }
  }
  // Runs on every call, after the item is stored, because the read-out clamps and prints the
  // parameters when it finds an item.
  c.call_this(site(5), PackageViewer_ShowPreviewInfo, self, dp, id);
  c.ret(8);
}

// Resets the three matrices (the model page's second one to its fixed orientation), the preview's
// placement, the view member's eye and target, and the image scale.
GUEST_FUNCTION(0x1C4DD0, PackageViewer_RebuildPage) {
  uint32_t self = c.g_ecx;
  uint32_t one = ld32(guest_data::FloatOne);
  // The matrices must be identity before the model page's product below, which multiplies into the
  // second one; that product is then the rotation itself.
  viewer_put_identity(self + PackageViewer::kMatrix1, one);
  viewer_put_identity(self + PackageViewer::kMatrix2, one);
  viewer_put_identity(self + PackageViewer::kViewMatrix, one);
  if (ld32(self + PackageViewer::kPageKind) == kPreviewModelPage) {
    // Sine and cosine go through the emulated x87 stack and are narrowed to float, so the products
    // below start from single-precision values.
    auto fsin = [&](double x) { c.fpush(x); x87_op_fsin(c); return static_cast<float>(c.fpop()); };
    auto fcos = [&](double x) { c.fpush(x); x87_op_fcos(c); return static_cast<float>(c.fpop()); };
    double a = ldf64(guest_data::Double_2F8958);
    double b = ldf64(guest_data::Double_337A30);
    double s1 = fsin(a), c1 = fcos(a), s2 = fsin(b), c2 = fcos(b);
    auto mul = [&](double x, double y) { return c.fprec_mul(x, y); };
    auto add = [&](double x, double y) { return c.fprec_add(x, y); };
    auto sub = [&](double x, double y) { return c.fprec_sub(x, y); };
    // For row vectors this is a turn by a about z, then by b about y, then by a about x, so two
    // sine and cosine pairs serve three angles. If both angles were 0, the diagonal would be 1 and
    // the rest 0, the identity.
    const double r[16] = {
        mul(c1, c2), add(mul(mul(s1, c1), s2), mul(s1, c1)), sub(mul(s1, s1), mul(mul(c1, c1), s2)), 0.0,
        -mul(s1, c2), sub(mul(c1, c1), mul(mul(s1, s1), s2)), add(mul(mul(s1, c1), s2), mul(s1, c1)), 0.0,
        s2, -mul(s1, c2), mul(c1, c2), 0.0,
        0.0, 0.0, 0.0, static_cast<double>(ldf32(guest_data::FloatOne))};
    {
      GuestLocal rotation(c, kPreviewMatrixBytes, 4);
      GuestLocal product(c, kPreviewMatrixBytes, 4);
      for (uint32_t i = 0; i < 16; ++i) stf32(rotation + 4 * i, static_cast<float>(r[i]));
      // The second matrix is an input of the product, so the result goes to a separate buffer and
      // is copied back afterwards.
      c.icall_std(site(1), guest_addr::Xgx_MatrixMultiply, product.addr(), rotation.addr(),
                  self + PackageViewer::kMatrix2);
      guest_copy(self + PackageViewer::kMatrix2, product.addr(), kPreviewMatrixBytes);
    }
  }
  uint32_t item = ld32(self + PackageViewer::kPreviewItem);
  if (item != 0) place_at_origin(item, one);
  uint32_t view = self + PackageViewer::kViewMember;
  uint8_t print = ld8(view + ViewerViewMember::kPrintFlags);
  if ((print & 1) != 0) {
    // The message prints literals rather than the words stored below, so a change to the default
    // eye has to be made in both places. The target message works the same way.
    c.icall_cdecl(site(2), guest_addr::Debug_Printf, view, guest_data::TextDebugEyeFormat, 0.0, 1.0, -5.0, 0.0);
  }
  st32(view + ViewerViewMember::kEye + Vec4::kX, 0);
  st32(view + ViewerViewMember::kEye + Vec4::kY, one);
  st32(view + ViewerViewMember::kEye + Vec4::kZ, ld32(guest_data::Float_337A28));
  st32(view + ViewerViewMember::kEye + Vec4::kW, 0);
  if ((print & 2) != 0) {
    c.icall_cdecl(site(3), guest_addr::Debug_Printf, view, guest_data::TextDebugTargetFormat, 0.0, 1.0, 0.0, 0.0);
  }
  st32(view + ViewerViewMember::kTarget + Vec4::kX, 0);
  st32(view + ViewerViewMember::kTarget + Vec4::kY, one);
  st32(view + ViewerViewMember::kTarget + Vec4::kZ, 0);
  st32(view + ViewerViewMember::kTarget + Vec4::kW, 0);
  st32(self + PackageViewer::kImageScale, one);
  c.ret(0);
}
