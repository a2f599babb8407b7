// The interim screen: the small object shown while a transition's destination gets ready. It dims
// the display, shows the loading entry, draws thirty streaks that move with its frame counter
// and, once the load is slow, a second text.
#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/game/game_state/game_state.h"
#include "title/game/game_state/small_object.h"
#include "title/game/game_state/task_node.h"
#include "title/game/global_setup/task_methods.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_float_classes_a.h"
#include "title/symbols/engine_float_classes_b.h"
#include "title/symbols/engine_float_routines.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_float_objects.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_scene_setters.h"
#include "title/symbols/game_world_entities_2.h"
#include "title/symbols/platform.h"
#include "title/symbols/engine_debug_tools.h"
#include "title/symbols/game_angle_maths.h"

namespace {

// Reads a float constant from guest memory; widening it to double is exact, so rounding happens
// only in the arithmetic that follows.
double k(uint32_t address) { return static_cast<double>(ldf32(address)); }

// One x87 result rounded as the control word says.
double x87(GuestContext& c, double v) { return c.fprec(v); }

}  // namespace

GUEST_FUNCTION(0x211E0, InterimScreen_ctor) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::SmallObject_ctor, self);
  // Written after the base constructor, so that whatever that left in the first word is replaced
  // by this class's table.
  st32(self, guest_data::InterimScreen_vtable);
  c.g_eax = self;
  c.ret(0);
}

// The title keeps an exception frame around the construction whose handler no document gives; no
// exception reaches it here, so it stays out.
GUEST_FUNCTION(0x212A0, InterimScreen_Create) {
  c.icall_cdecl(site(1), guest_addr::MemAlloc, InterimScreenFields::kSize, 0u);
  uint32_t block = c.g_eax;
  // A failed allocation skips the construction and returns 0, so the caller can receive no object.
  if (block != 0) {
    c.icall_this(site(2), guest_addr::SmallObject_ctor, block);
    st32(block, guest_data::InterimScreen_vtable);
  }
  c.g_eax = block;
  c.ret(0);
}

GUEST_FUNCTION(0x21210, InterimScreen_Begin) {
  // Update looks for a slow load only in this state. The jump that follows leaves ecx as it is, so
  // the next function works on the same object and returns to this one's caller.
  st32(c.g_ecx + InterimScreenFields::kState, InterimScreenFields::kShown);
  c.ijump(guest_addr::ClearField112);
}

// Marks a slow load (more than one reference not ready), which keeps the screen up two seconds.
GUEST_FUNCTION(0x21250, InterimScreen_Update) {
  uint32_t self = c.g_ecx;
  // Once the state is slow the count is not taken again, so the change happens once per Begin.
  if (ld32(self + InterimScreenFields::kState) == InterimScreenFields::kShown) {
    GuestLocal count(c, 4, 4);
    c.icall_this(site(1), guest_addr::AssetRefManager_CountNotReadyEx, guest_data::AssetRefManager, count.addr());
    // A single reference not ready is not enough; the change takes two or more.
    if (static_cast<int32_t>(c.g_eax) > 1) {
      st32(ld32(guest_data::GameStateTransitionTask) + TransitionTask::kMinimumTime, InterimScreenFields::kSlowMinimumTime);
      st32(self + InterimScreenFields::kState, InterimScreenFields::kSlow);
    }
  }
  // The count was made on another object, so ecx must hold the screen again before the jump.
  c.g_ecx = self;
  c.ijump(guest_addr::SmallObject_Update23120);
}

// Detaches from the owner first and then releases. The release is a jump, so its result goes
// straight to the caller.
GUEST_FUNCTION(0x21240, InterimScreen_Close) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::TaskNode_DetachFromOwner, self);
  c.g_ecx = self;
  c.ijump(guest_addr::TaskNode_ReleaseAsset);
}

// (renderer).
GUEST_FUNCTION(0x20530, InterimScreen_Draw) {
  uint32_t self = c.g_ecx;
  uint32_t renderer = c.arg(0);
  uint32_t display = ld32(guest_data::RendererObject);
  int32_t x, y, w, h;
  {
    GuestLocal area(c, ViewRect::kSize, 4);
    c.icall_this(site(1), guest_addr::CopyVector56, display, area.addr());
    // The rectangle lives in a temporary on the guest stack that ends with this block, so its four
    // values are taken out here.
    x = lds32(area.addr() + ViewRect::kX);
    y = lds32(area.addr() + ViewRect::kY);
    w = lds32(area.addr() + ViewRect::kWidth);
    h = lds32(area.addr() + ViewRect::kHeight);
  }
  c.icall_this(site(2), guest_addr::TextRenderer_BeginPrint, renderer, InterimDraw::kPackage, InterimDraw::kPrintEntry,
               InterimDraw::kTextColour, 1.0f, InterimDraw::kPrintMode);
  // The position is cut to 16 bits with its sign kept, while width and height are stored without
  // sign: -8 would be 0xFFFFFFF8 as a position but 0x0000FFF8 as a width. The size shrinks by two
  // margins to leave one on each side.
  st32(renderer + Rect16Object::kX, static_cast<uint32_t>(static_cast<int32_t>(static_cast<int16_t>(x + InterimDraw::kMargin))));
  st32(renderer + Rect16Object::kY, static_cast<uint32_t>(static_cast<int32_t>(static_cast<int16_t>(y + InterimDraw::kMargin))));
  st32(renderer + Rect16Object::kWidth, static_cast<uint16_t>(w - 2 * InterimDraw::kMargin));
  st32(renderer + Rect16Object::kHeight, static_cast<uint16_t>(h - 2 * InterimDraw::kMargin));
  // The centre of the view, around which the streaks are drawn; a width of 641 gives 320.
  int32_t cx = x + (w >> 1);
  int32_t cy = y + (h >> 1);
  c.icall_cdecl(site(3), guest_addr::CommonPackage_FindEntry28, InterimDraw::kLoadingEntry);
  c.vcall(site(4), renderer, InterimDraw::kSlotBindSprite, c.g_eax, 0u, 0u);
  {
    GuestLocal quad(c, InterimQuad::kSize, 4);
    st32(quad.addr() + InterimQuad::kColour, InterimDraw::kDimColour);
    st16(quad.addr() + InterimQuad::kLeft, 0);
    st16(quad.addr() + InterimQuad::kTop, 0);
    // The dimming quad uses the display's full size from its corner, not the view area read above.
    st16(quad.addr() + InterimQuad::kWidth, ld16(display + InterimDraw::kDisplayWidth));
    st16(quad.addr() + InterimQuad::kHeight, ld16(display + InterimDraw::kDisplayHeight));
    stf32(quad.addr() + InterimQuad::kU0, 0.0f);
    stf32(quad.addr() + InterimQuad::kV0, 0.0f);
    stf32(quad.addr() + InterimQuad::kU1, 1.0f);
    stf32(quad.addr() + InterimQuad::kV1, 1.0f);
    c.icall_this(site(5), guest_addr::ScreenQuad_Submit, quad.addr(), renderer);
  }
  // The same seed on each draw gives each streak the same random values every time, so only the
  // frame count moves it. One more or one fewer draw per streak would change the ones after it.
  c.icall_this(site(6), guest_addr::Random_SetSeed, guest_data::GameRandomSeed, 0u);
  // Scales the frame count by a thousandth: 600 frames give 0.6.
  float frames =
      static_cast<float>(x87(c, c.fprec_mul(static_cast<double>(lds32(self + TaskNodeRec::kFrames)),
                                            k(guest_data::FloatThousandth))));
  double period = ldf64(guest_data::InterimPhasePeriod);
  auto remainder = [&](uint32_t ret, double dividend) {
    // The dividend goes on the x87 stack first so that the period ends up on top, the order fmod
    // takes them in.
    c.fpush(dividend);
    c.fpush(period);
    c.icall(ret, guest_addr::Crt_fmod);
    return c.fpop();
  };
  // The phase is kept in a float across the draws of the random values.
  float phase = static_cast<float>(remainder(site(7), static_cast<double>(frames)));
  for (uint32_t sprite = InterimDraw::kSprites; sprite >= 1; --sprite) {
    float r[6];
    for (float& value : r) {
      c.icall_this(site(8), guest_addr::Random_Float, guest_data::GameRandomSeed);
      value = static_cast<float>(c.fpop());
    }
    // The sprite's values stay on the x87 stack; they are rounded where they are passed as floats.
    // The remainder by the 64-bit period may carry more than 24 bits: its steps round once.
    double u = remainder(site(9), x87(c, static_cast<double>(r[0]) + static_cast<double>(phase)));
    // Each operation is rounded on its own, as the x87 would do it; merging steps could change the
    // last bits.
    double s = x87(c, x87(c, r[1] * k(guest_data::FloatFour)) + k(guest_data::FloatTen));
    double a = x87(c, x87(c, r[2] * k(guest_data::BodyImpulseLimit)) + k(guest_data::FloatFifty));
    // The distance s - 10u shrinks as the phase grows, so z and the radii made from it grow faster
    // and faster and the streak rushes outward. With s = 12, z is 1/7 at u = 0.5 and 1/3 at u =
    // 0.9.
    double z = x87(c, k(guest_data::FloatOne) / x87(c, s - c.fprec_mul(u, k(guest_data::FloatTen))));
    double x0 = x87(c, z * k(guest_data::Float_2F0DB0));
    double x1 = x87(c, x0 + x87(c, a * z));
    double x2 = x87(c, x0 - x87(c, a * k(guest_data::FloatEighth)));
    double b = x87(c, x87(c, r[3] * k(guest_data::FloatTwenty)) - k(guest_data::FloatTen));
    // The angle starts anywhere in a full turn and drifts either way with the sign of b. It uses
    // the unwrapped frame value, so the rotation does not follow the phase back to its start.
    double y0 = x87(c, x87(c, r[4] * k(guest_data::FloatTwoPi)) + x87(c, b * static_cast<double>(frames)));
    double d = x87(c, x87(c, r[5] * k(guest_data::BodyImpulseLimit)) + k(guest_data::Float_2F0DA4));
    double y1 = x87(c, y0 + x87(c, d * k(guest_data::FloatDegreesToRadians)));
    double e = x87(c, x87(c, d * k(guest_data::FloatQuarter)) + k(guest_data::FloatOne));
    // The streak's alpha: rising with its phase, capped, fading out in the last part.
    double v = c.fprec_mul(u, k(guest_data::Float_2F0D9C));
    if (v > k(guest_data::AlphaScale)) v = k(guest_data::AlphaScale);
    if (u > k(guest_data::ReverbDefaultMode)) {
      v = x87(c, x87(c, c.fprec_sub(k(guest_data::FloatOne), u) * v) * k(guest_data::Float_2F0D94));
    }
    // Past u = 1 the fade factor 1 - u turns negative. The limits matter because only the low byte
    // is kept below, where 256 would come out as 0.
    if (v < k(guest_data::FloatZero)) {
      v = 0.0;
    } else if (v > k(guest_data::BodyImpulseLimit)) {
      v = k(guest_data::BodyImpulseLimit);
    }
    c.fpush(v);
    c.icall(site(10), guest_addr::Crt_ftol);
    uint32_t alpha = (c.g_eax & 0xFFu) << 24;
    uint32_t head = InterimDraw::kStreakColour | alpha;
    // Alpha without colour, so the trailing arc runs from black at its inner edge x2 to the streak
    // colour at x0, where it meets the first arc.
    uint32_t tail_dark = alpha;
    c.icall_cdecl(site(11), guest_addr::DrawRingArcGradient, static_cast<uint32_t>(cx), static_cast<uint32_t>(cy),
                  static_cast<float>(x0), static_cast<float>(x1), static_cast<float>(y0),
                  static_cast<float>(y1), head, head, head, head, static_cast<float>(e), renderer);
    c.icall_cdecl(site(12), guest_addr::DrawRingArcGradient, static_cast<uint32_t>(cx), static_cast<uint32_t>(cy),
                  static_cast<float>(x2), static_cast<float>(x0), static_cast<float>(y0),
                  static_cast<float>(y1), tail_dark, head, tail_dark, head, static_cast<float>(e),
                  renderer);
  }
  if (ld32(self + InterimScreenFields::kState) == InterimScreenFields::kSlow) {
    c.icall_this(site(13), guest_addr::TextRenderer_PrintTextById, renderer, InterimDraw::kSlowText);
  }
  // The children come last, so they are handled after the streaks and texts have been drawn.
  c.icall_this(site(14), guest_addr::TaskNode_UpdateChildren, self, renderer);
  c.ret(4);
}
