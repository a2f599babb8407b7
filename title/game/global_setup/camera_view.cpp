// The camera owner's per-frame view update: the first view record filled and handed to the
// renderer with a view matrix, the heap read-out lines; the second record placed a fixed distance
// along the first record's horizontal direction.
#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/game/global_setup/camera_holder.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_debug_tools.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_camera_types.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_float_objects.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_scene_setters.h"
#include "title/symbols/game_screen_objects_1.h"

namespace {

namespace view_record {
// Offsets of the two view records inside the owner; the offsets from kEye to kByte116 are relative
// to a record, so the first record's eye is at owner + 1008 + 28 = owner + 1036.
constexpr uint32_t kFirst = 1008;
constexpr uint32_t kSecond = 1252;
constexpr uint32_t kEye = 28;
constexpr uint32_t kTarget = 44;
constexpr uint32_t kReport = 100;  // byte: bit 0 eye, 1 target, 6 the pair, 7 the sizes
constexpr uint32_t kPair = 104;
constexpr uint32_t kSizes = 112;  // two u16
constexpr uint32_t kSecondSize = 114;
constexpr uint32_t kByte116 = 116;
constexpr uint32_t kRefreshedSlot = 1;
constexpr uint16_t kSize = 0x7FF;
// Relative to the owner, although the number equals kPair, which is relative to a record.
constexpr uint32_t kOwnerPair = 104;  // the owner's two floats
// Both parked values are below 2^24 and so exact as floats. They differ, so a parked eye and
// target never coincide.
constexpr float kParkedEye = 9999999.0f;
constexpr float kParkedTarget = 999999.0f;
constexpr uint32_t kSettingsHeapLineA = 68;
constexpr uint32_t kSettingsHeapLineB = 69;
constexpr uint32_t kHeapWord = 104;
constexpr uint32_t kGameStateExtraView = 2;  // bit of GameStateFlags
constexpr uint32_t kCharacterSlot = 129;
constexpr uint32_t kSmallObjectSlot = 35;
constexpr uint32_t kAssetManagerFlags = 101;
constexpr uint32_t kAssetManagerMask = 104;
}  // namespace view_record

// A report of four floats (widened to doubles) through the debug print.
void view_report4(GuestContext& c, uint32_t ret, uint32_t record, uint32_t format, float a, float b,
                  float d, float e) {
  // The floats are widened because a variadic print reads doubles. The call site comes from the
  // caller, so each report keeps its own.
  c.icall_cdecl(ret, guest_addr::Debug_Printf, record, format, static_cast<double>(a),
                static_cast<double>(b), static_cast<double>(d), static_cast<double>(e));
}

void view_store4(uint32_t at, float a, float b, float d, float e) {
  stf32(at, a);
  stf32(at + Vec4::kY, b);
  stf32(at + Vec4::kZ, d);
  stf32(at + Vec4::kW, e);
}

}  // namespace

// this = the camera owner: EAX = 1.
GUEST_FUNCTION(0x192B0, CameraOwner_UpdateView) {
  // The records are addressed from ECX here, while the current camera is looked up further down
  // through the global CameraOwnerPtr.
  uint32_t self = c.g_ecx;
  uint32_t a = self + view_record::kFirst;
  c.icall_this(site(1), guest_addr::ScreenOwner_UpdateAttached, self);
  // Each report bit is tested just before its store, and the print shows the value about to be
  // written.
  if ((ld8(a + view_record::kReport) & 0x80) != 0) {
    c.icall_cdecl(site(2), guest_addr::Debug_Printf, a, guest_data::TextDebugSizeFormat,
                  static_cast<uint32_t>(view_record::kSize),
                  static_cast<uint32_t>(view_record::kSize));
  }
  st16(a + view_record::kSizes, view_record::kSize);
  st16(a + view_record::kSecondSize, view_record::kSize);
  st8(a + view_record::kByte116, 0);
  if ((ld8(a + view_record::kReport) & 0x40) != 0) {
    c.icall_cdecl(site(3), guest_addr::Debug_Printf, a, guest_data::TextDebugCentreFormat,
                  static_cast<double>(ldf32(self + view_record::kOwnerPair)),
                  static_cast<double>(ldf32(self + view_record::kOwnerPair + WordPair::kSecond)));
  }
  // Copied as raw words, so the bit patterns of the two floats arrive unchanged.
  st32(a + view_record::kPair, ld32(self + view_record::kOwnerPair));
  st32(a + view_record::kPair + WordPair::kSecond,
       ld32(self + view_record::kOwnerPair + WordPair::kSecond));
  // Runs after the sizes and the pair are stored but before any parking, so the refresh sees the
  // new sizes with the eye and target not yet parked by this call.
  c.vcall(site(4), a, view_record::kRefreshedSlot);
  uint32_t owner = ld32(guest_data::CameraOwnerPtr);
  // Without an owner or a current camera, the eye and target are parked far away. Otherwise both
  // keep the values already in the record.
  if (owner == 0 || ld32(owner + CameraOwner::kCurrent) == 0) {
    if ((ld8(a + view_record::kReport) & 1) != 0) {
      view_report4(c, site(5), a, guest_data::TextDebugEyeFormat, view_record::kParkedEye,
                   view_record::kParkedEye, view_record::kParkedEye, 1.0f);
    }
    view_store4(a + view_record::kEye, view_record::kParkedEye, view_record::kParkedEye,
                view_record::kParkedEye, 1.0f);
    if ((ld8(a + view_record::kReport) & 2) != 0) {
      view_report4(c, site(6), a, guest_data::TextDebugTargetFormat, view_record::kParkedTarget,
                   view_record::kParkedTarget, view_record::kParkedTarget, 1.0f);
    }
    view_store4(a + view_record::kTarget, view_record::kParkedTarget, view_record::kParkedTarget,
                view_record::kParkedTarget, 1.0f);
  }
  {
    GuestLocal m(c, 64, 4);
    GuestLocal m2(c, 64, 4);
    c.icall_this(site(7), guest_addr::Matrix4_Transpose, guest_data::ViewMatrix, m.addr());
    // The work goes on in a copy: rows 0 to 2 stay as transposed, and row 3 is overwritten below
    // with the eye position plus V.
    guest_copy(m2.addr(), m.addr(), 64);
    // V = the third row; scaled to unit length when it is long enough.
    double vx = ldf32(m2 + Matrix4::element(2, 0)), vy = ldf32(m2 + Matrix4::element(2, 1)),
           vz = ldf32(m2 + Matrix4::element(2, 2));
    // The order z, y, then x matters: fprec rounds after each operation to the precision chosen by
    // the guest's control word, so another grouping could change the last bits.
    double s = c.fprec(c.fprec(vx * vx) + c.fprec(c.fprec(vz * vz) + c.fprec(vy * vy)));
    // A NaN fails this comparison and skips the scaling, as does a length at or below the minimum;
    // V is then used as read.
    if (s >= static_cast<double>(ldf32(guest_data::FloatZero))) {
      c.fpush(s);
      x87_op_fsqrt(c);
      double len = c.fpop();
      if (len > static_cast<double>(ldf32(guest_data::NormaliseMinLength_2F03A0))) {
        // One rounded reciprocal multiplied into each component, not three divisions, because the
        // two can differ in the last bit.
        double r = c.fprec_div(static_cast<double>(ldf32(guest_data::FloatOne)), len);
        vx = c.fprec(vx * r);
        vy = c.fprec(vy * r);
        vz = c.fprec(vz * r);
      }
    }
    uint32_t eye = a + view_record::kEye;
    // The sum uses the unrounded-to-float component; narrowing vx to float first would add a
    // second rounding.
    stf32(m2 + Matrix4::element(3, 0),
          static_cast<float>(c.fprec(static_cast<double>(ldf32(eye)) + vx)));
    stf32(m2 + Matrix4::element(3, 1),
          static_cast<float>(c.fprec(static_cast<double>(ldf32(eye + Vec4::kY)) + vy)));
    stf32(m2 + Matrix4::element(3, 2),
          static_cast<float>(c.fprec(static_cast<double>(ldf32(eye + Vec4::kZ)) + vz)));
    stf32(m2 + Matrix4::element(3, 3), 1.0f);
    // Both calls get the same record and matrix; the flag only selects which of the two runs. The
    // matrix is a guest local, so its address is good only inside this block.
    if ((ld8(guest_data::GameStateFlags) & view_record::kGameStateExtraView) != 0) {
      c.icall_this(site(8), guest_addr::TextConsole_UpdateAndDrawInstance, self, a, m2.addr());
    } else {
      c.icall_this(site(9), guest_addr::TextConsole_UpdateInstance, self, a, m2.addr());
    }
  }
  c.icall_this(site(10), guest_addr::AssetManager_AgePointMarkers, guest_data::AssetManager);  // no arguments
  int32_t row;
  {
    GuestLocal rect(c, 16, 4);
    c.icall_this(site(11), guest_addr::CopyVector56, ld32(guest_data::RendererObject), rect.addr());
    // Turns the rectangle's y into a text row of 12 units each, dropping the remainder: 50 gives
    // row 4.
    row = lds32(rect + ViewRect::kY) / 12;
  }
  uint32_t settings = ld32(guest_data::SettingsBlockPointer);
  if (ld8(settings + view_record::kSettingsHeapLineA) != 0) {
    c.icall_this(site(12), guest_addr::Console_SetCursor, self, 1u, static_cast<uint32_t>(row));
    // The shift by 20 divides by 1048576, so a heap word of 0x00300000 prints as 3.
    c.icall_cdecl(site(13), guest_addr::Console_Printf, self, guest_data::TextHeapStatFormatA,
                  ld32(ld32(guest_data::HeapTable) + view_record::kHeapWord) >> 20);
    // Moves down only when the first line was printed, so the second line takes the first row when
    // it appears alone.
    ++row;
  }
  if (ld8(settings + view_record::kSettingsHeapLineB) != 0) {
    c.icall_this(site(14), guest_addr::Console_SetCursor, self, 1u, static_cast<uint32_t>(row));
    c.icall_cdecl(site(15), guest_addr::Console_Printf, self, guest_data::TextHeapStatFormatB,
                  ld32(ld32(guest_data::HeapTableSlot1) + view_record::kHeapWord) >> 20);
  }
  uint32_t character = ld32(guest_data::ActiveCharacter);
  if (character != 0) c.vcall(site(16), character, view_record::kCharacterSlot);
  c.g_eax = 1;
  c.ret(0);
}

// No arguments (ECX unused): the second record a fixed distance along the first record's
// horizontal direction, then a view pass of the asset manager.
GUEST_FUNCTION(0x19000, CameraOwner_UpdateOffsetView) {
  // The progress area index picks one word of the registry; an empty entry skips the call.
  uint32_t slot_object =
      ld32(guest_data::SmallObjectRegistry + 4 * ld32(guest_data::GameProgressAreaIndex));
  if (slot_object != 0) c.vcall(site(1), slot_object, view_record::kSmallObjectSlot);
  // An owner must be set before this runs, since both records are addressed from it.
  uint32_t owner = ld32(guest_data::CameraOwnerPtr);
  uint32_t a = owner + view_record::kFirst;
  uint32_t b = owner + view_record::kSecond;
  double eye[4], d[4];
  for (uint32_t i = 0; i < 4; ++i) {
    eye[i] = ldf32(a + view_record::kEye + 4 * i);
    // All four components are subtracted, so w also yields a difference: 0 when eye and target
    // both have w = 1.
    d[i] = c.fprec(static_cast<double>(ldf32(a + view_record::kTarget + 4 * i)) - eye[i]);
  }
  double c0 = ldf32(guest_data::FloatZero);
  // The fallback when no scaling takes place: D with its y dropped, at its own length.
  double h[4] = {d[0], 0.0, d[2], d[3]};
  // The y difference is left out and w takes part. For D = (3, 9, 4, 0) the sum is 9 + 16 = 25, so
  // the length is 5.
  double s = c.fprec(c.fprec(d[0] * d[0]) + c.fprec(c.fprec(d[3] * d[3]) + c.fprec(d[2] * d[2])));
  if (s >= c0) {
    c.fpush(s);
    x87_op_fsqrt(c);
    double len = c.fpop();
    if (len > static_cast<double>(ldf32(guest_data::NormaliseMinLength))) {
      double r = c.fprec_div(static_cast<double>(ldf32(guest_data::FloatOne)), len);
      h[0] = c.fprec(d[0] * r);
      h[1] = c.fprec(c0 * r);
      h[2] = c.fprec(d[2] * r);
      h[3] = c.fprec(d[3] * r);
    }
  }
  double k = ldf32(guest_data::FloatTen);
  float p[4];
  for (uint32_t i = 0; i < 4; ++i) {
    // With h = (0.6, 0, 0.8, 0), k = 10 and the eye at (1, 2, 3, 1), the point is (7, -8, 11, 1):
    // ten units along the direction and, through the extra step for y, ten units down.
    double v = c.fprec(eye[i] + c.fprec(k * h[i]));
    if (i == 1) v = c.fprec(v - k);
    p[i] = static_cast<float>(v);
  }
  // Starts from p[1] already rounded to float. Eye and target of the second record thus differ in
  // y alone.
  float e = static_cast<float>(
      c.fprec(static_cast<double>(p[1]) + static_cast<double>(ldf32(guest_data::Float_2F0790))));
  if ((ld8(b + view_record::kReport) & 1) != 0) {
    view_report4(c, site(2), b, guest_data::TextDebugEyeFormat, p[0], e, p[2], p[3]);
  }
  view_store4(b + view_record::kEye, p[0], e, p[2], p[3]);
  if ((ld8(b + view_record::kReport) & 2) != 0) {
    view_report4(c, site(3), b, guest_data::TextDebugTargetFormat, p[0], p[1], p[2], p[3]);
  }
  view_store4(b + view_record::kTarget, p[0], p[1], p[2], p[3]);
  // Here the refresh follows the stores, so it sees the new eye and target.
  c.vcall(site(4), b, view_record::kRefreshedSlot);
  // Only bit 1 is added and the other flags survive: 0x10 becomes 0x12. The flags and the mask are
  // set first so that they are in place for the draw call.
  st8(guest_data::AssetManager + view_record::kAssetManagerFlags,
      ld8(guest_data::AssetManager + view_record::kAssetManagerFlags) | 2);
  st16(guest_data::AssetManager + view_record::kAssetManagerMask, 0x1FFF);
  c.icall_this(site(5), guest_addr::AssetManager_DrawGroupTwo, guest_data::AssetManager);
  c.ret(0);
}
