// Refreshes an owner's point marker (a development aid) from the owner's integer coordinates,
// with optional diagnostic lines chosen by the marker's flags.
#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/game/screen_objects_1/point_marker_update.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_debug_tools.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_camera_types.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_screen_objects_1.h"

namespace {

namespace MV = MarkerView;

// (float) n x the title's scale, stored as a float.
float marker_scaled(GuestContext& c, int32_t n) {
  // The product is formed on the guest's floating-point stack and narrowed to float only at the
  // end. With a scale of 0.5, n = 3 gives 1.5.
  c.fpush(static_cast<double>(n));
  c.st(0) = c.fprec_mul(c.st(0), static_cast<double>(ldf32(guest_data::FloatHalf)));
  return static_cast<float>(c.fpop());
}

// Variadic calls take floating-point arguments as doubles, so the stored float is widened for the
// diagnostic lines.
double marker_field(uint32_t at) { return static_cast<double>(ldf32(at)); }

}  // namespace

// The marker is embedded in the owner at a fixed offset, so the owner pointer alone reaches both.
// The second argument is only handed on to the viewport call.
GUEST_FUNCTION(0x1A5890, PointMarker_Update) {
  namespace MO = MarkerOwnerView;
  uint32_t o = c.arg(0);
  uint32_t f = c.arg(1);
  uint32_t fp = c.frame_enter();
  // Rounding the stack pointer down loses its old value, so the exit must go through the saved
  // frame pointer.
  c.g_esp &= ~7u;  // the frame is aligned to 8 bytes
  uint32_t m = o + MO::kMarker;
  float x = marker_scaled(c, lds32(o + MO::kCoordX));
  float y = marker_scaled(c, lds32(o + MO::kCoordY));
  stf32(o + MO::kScaledX, x);
  stf32(o + MO::kScaledY, y);
  uint8_t flags = ld8(m + MV::kDebugFlags);
  if ((flags & MV::kDebugPosition) != 0) {
    c.frame_sync(fp);
    c.icall_cdecl(site(1), guest_addr::Debug_Printf, m, guest_data::TextDebugCentreFormat, static_cast<double>(x),
                  static_cast<double>(y));
  }
  // The position is copied as raw words, so the marker holds exactly the bits just stored in the
  // owner.
  st32(m + MV::kX, ld32(o + MO::kScaledX));
  st32(m + MV::kY, ld32(o + MO::kScaledY));
  {
    GuestLocal point(c, MarkerPoint::kSize, 4);
    // The viewport call gets a local copy, so it isn't handed a pointer to the owner's rectangle.
    // The size line below prints that copy as it stands after the call.
    guest_copy(point.addr(), o + MO::kRect, MarkerPoint::kSize);
    c.frame_sync(fp);
    c.icall_this(site(2), guest_addr::View_SetViewportFromIntRect, m, point.addr(), f);
    if ((ld8(m + MV::kDebugFlags) & MV::kDebugSize) != 0) {
      c.frame_sync(fp);
      // Width and height are sign-extended from 16 bits, so 0xFFFF is passed as -1 and not as
      // 65535.
      c.icall_cdecl(site(3), guest_addr::Debug_Printf, m, guest_data::TextDebugSizeFormat,
                    static_cast<uint32_t>(static_cast<int32_t>(static_cast<int16_t>(ld16(point + MarkerPoint::kWidth)))),
                    static_cast<uint32_t>(static_cast<int32_t>(static_cast<int16_t>(ld16(point + MarkerPoint::kHeight)))));
    }
  }
  // These fields are set after the viewport call, so they hold whatever that call may have written
  // to the marker.
  st16(m + MV::kTag, ld16(o + MO::kRectWord2));
  st16(m + MV::kExtent, MV::kExtentValue);
  st8(m + MV::kActive, 1);
  // The old values are printed before the fill below clears them; swapping the two would print
  // zeros. The next group follows the same order.
  if ((ld8(m + MV::kDebugFlags) & MV::kDebugGroupB) != 0) {
    c.frame_sync(fp);
    c.icall_cdecl(site(4), guest_addr::Debug_Printf, m, guest_data::TextDebugTargetFormat,
                  marker_field(m + MV::kGroupB + Vec4::kX), marker_field(m + MV::kGroupB + Vec4::kY),
                  marker_field(m + MV::kGroupB + Vec4::kZ), marker_field(m + MV::kGroupB + Vec4::kW));
  }
  guest_fill32(m + MV::kGroupB, 0, 4);
  if ((ld8(m + MV::kDebugFlags) & MV::kDebugGroupA) != 0) {
    c.frame_sync(fp);
    c.icall_cdecl(site(5), guest_addr::Debug_Printf, m, guest_data::TextDebugEyeFormat,
                  marker_field(m + MV::kGroupA), marker_field(m + MV::kGroupA1), marker_field(m + MV::kGroupA2),
                  marker_field(m + MV::kGroupA3));
  }
  st32(m + MV::kGroupA, 0);
  st32(m + MV::kGroupA1, 0);
  stf32(m + MV::kGroupA2, MV::kGroupAValue);
  st32(m + MV::kGroupA3, 0);
  // Unlike the two groups above, this line prints the constants about to be stored, not the
  // marker's old limits.
  if ((ld8(m + MV::kDebugFlags) & MV::kDebugLimits) != 0) {
    c.frame_sync(fp);
    c.icall_cdecl(site(6), guest_addr::Debug_Printf, m, guest_data::TextDebugFloatPairFormat,
                  static_cast<double>(MV::kLimitHighValue), static_cast<double>(MV::kLimitLowValue));
  }
  stf32(m + MV::kLimitLow, MV::kLimitLowValue);
  stf32(m + MV::kLimitHigh, MV::kLimitHighValue);
  c.frame_sync(fp);
  // The refresh comes last, so it finds the position, both groups and the limits already updated.
  c.vcall(site(7), m, MV::kSlotRefresh);
  c.frame_leave(fp);
  c.ret(8);
}
