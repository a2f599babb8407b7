// One shop slot's element every frame: its colour eases towards buyable or refused, the selected
// slot spins up and the others spin down to rest, and the selected special items set the progress
// record's selector.
#include <bit>
#include <cstdint>

#include "runtime/core/guest.h"
#include "title/common/case_rank.h"
#include "title/game/screen_objects_1/shop_offer.h"
#include "title/game/screen_objects_1/shop_ring.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_float_classes_a.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/game_scene_setters.h"
#include "title/symbols/game_screen_objects_1.h"

namespace {

namespace SL = ShopSlot;
namespace SIE = ShopItemElement;

constexpr uint32_t kShopSelectorFirstId = 0x280000B6;
constexpr uint32_t kShopSelectorEntries = 7;
// The selector values of the table's bodies, in the order of the title's code.
constexpr uint32_t kShopSelectorValues[4] = {1, 4, 2, 8};
// Refusal codes below this still let a selected item set the selector.
constexpr int32_t kShopSelectorMaxCode = 6;
constexpr uint32_t kShopSpinCap = 0x3D4CCCCD;  // 0.05
constexpr uint32_t kShopVectorBytes = 16;

// Moves current towards target by the fraction f: from 1.0 to 0.6 with f = 0.1 gives 0.96. Each
// operation is rounded on its own at the guest's precision, so merging them could change the last
// bits.
float shop_ease(GuestContext& c, float current, float target, double f) {
  double diff = c.fprec(static_cast<double>(current) - static_cast<double>(target));
  double step = c.fprec(diff * f);
  return static_cast<float>(c.fprec(static_cast<double>(current) - step));
}

}  // namespace

// Works on the element's fields directly and does nothing for a slot without an element. Only the
// low byte of the first argument says whether the slot is selected. Every exit pops four argument
// words.
GUEST_FUNCTION(0x1A6700, ShopSlot_Animate) {
  uint32_t self = c.g_ecx;
  bool selected = (c.arg(0) & 0xFFu) != 0;
  uint32_t e = ld32(self + SL::kElement);
  if (e == 0) {
    c.ret(16);
    return;
  }
  // Colour, angle and the vector's other words are read before the purchase check is called; the
  // later steps use these copies.
  float colour[4] = {ldf32(e + SIE::kRed), ldf32(e + SIE::kGreen), ldf32(e + SIE::kBlue), ldf32(e + SIE::kAlpha)};
  float angle = ldf32(e + SIE::kSpin);
  uint32_t v0 = ld32(e + SIE::kVector);
  uint32_t v2 = ld32(e + SIE::kVector2);
  uint32_t v3 = ld32(e + SIE::kVector3);
  c.icall_this(site(1), guest_addr::ShopSlot_CheckPurchase, self, 0u);
  int32_t r = static_cast<int32_t>(c.g_eax);
  float one = ldf32(guest_data::FloatOne);
  float target[4] = {one, one, one, one};
  // Refusal changes only red, green and blue; alpha heads for one either way.
  if (r != 0) {
    target[0] = ldf32(guest_data::Float_2FABC0);
    target[1] = ldf32(guest_data::FloatSixTenths);
    target[2] = ldf32(guest_data::Float_2FABC0);
  }
  double f = static_cast<double>(ldf32(guest_data::FloatTenth));
  stf32(e + SIE::kRed, shop_ease(c, colour[0], target[0], f));
  stf32(e + SIE::kGreen, shop_ease(c, colour[1], target[1], f));
  stf32(e + SIE::kBlue, shop_ease(c, colour[2], target[2], f));
  stf32(e + SIE::kAlpha, shop_ease(c, colour[3], target[3], f));
  if (selected && r < kShopSelectorMaxCode) {
    // The subtraction is unsigned, so an id below the first wraps to a huge number and fails the
    // range test. Id 0x280000B8 gives 2 and passes.
    uint32_t d = ld32(ld32(self + SL::kRecord) + ShopItemRecord::kId) - kShopSelectorFirstId;
    if (d < kShopSelectorEntries) {
      uint32_t table = guest_data::ShopSlot_Animate_JumpTable;
      int32_t rank = routine_case_rank(table, kShopSelectorEntries, guest_addr::ShopSlot_Animate, table,
                                       ld32(table + 4 * d));
      // The rank indexes the four values, so rank 1 stores 4. Outside 0 to 3 nothing is written.
      if (rank >= 0 && rank < 4) st32(guest_data::GameProgressRecord, kShopSelectorValues[rank]);
    }
  }
  double zero = static_cast<double>(ldf32(guest_data::FloatZero));
  double s = static_cast<double>(ldf32(self + SL::kSpin));
  if (!selected) {
    // An unselected slot at rest leaves here, after its colour has been eased but without touching
    // its angle.
    if (!(s > zero)) {
      c.ret(16);
      return;
    }
    s = c.fprec(s - static_cast<double>(ldf32(guest_data::Float_33605C)));
    // Stops the slowing spin at exactly zero, so the next frame takes the early exit.
    if (s < zero) s = zero;
  } else {
    s = c.fprec(s + static_cast<double>(ldf32(guest_data::WindClothMeshWindY)));
    if (s > static_cast<double>(ldf32(guest_data::Float_2F0AA4))) {
      s = static_cast<double>(std::bit_cast<float>(kShopSpinCap));
    }
  }
  // The stored spin is not scaled by the frame rate; only this frame's turn is. The arithmetic
  // below goes on with the unrounded value.
  stf32(self + SL::kSpin, static_cast<float>(s));
  double turned = c.fprec(s * static_cast<double>(ldf32(guest_data::BaseOverFrameRate)));
  double wide = c.fprec(static_cast<double>(angle) + turned);
  double turn = static_cast<double>(ldf32(guest_data::FloatTwoPi));
  // Takes off one turn at most, which is enough while the old angle and this frame's step are each
  // within a turn.
  if (wide > turn) wide = c.fprec(wide - turn);
  float a = static_cast<float>(wide);
  if (selected) {
    // The selected slot writes its vector in place, with only the spin word changed.
    st32(e + SIE::kVector, v0);
    stf32(e + SIE::kSpin, a);
    st32(e + SIE::kVector2, v2);
    st32(e + SIE::kVector3, v3);
    st8(e + SIE::kVectorFresh, 0);
  } else {
    {
      // An unselected slot builds the same four words in a guest local and hands them to the
      // setter, so each offset is taken relative to the vector's start.
      GuestLocal v(c, kShopVectorBytes, 4);
      st32(v.addr(), v0);
      stf32(v.addr() + (SIE::kSpin - SIE::kVector), a);
      st32(v.addr() + (SIE::kVector2 - SIE::kVector), v2);
      st32(v.addr() + (SIE::kVector3 - SIE::kVector), v3);
      c.icall_this(site(2), guest_addr::SceneObject_SetVector216, e, v.addr());
    }
  }
  c.ret(16);
}
