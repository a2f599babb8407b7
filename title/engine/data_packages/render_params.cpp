// Render parameters: an object's record combined with the global modifier into the record the
// renderer reads, the modifier's tint of the cell environment, the global render mode, and the
// small global object that holds the cell environment defaults.
#include "title/engine/data_packages/render_params.h"

#include <algorithm>
#include <atomic>

#include "runtime/core/guest.h"
#include "title/common/case_rank.h"
#include "title/common/deleting_dtor.h"
#include "title/engine/vector_maths/effect_instance.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_debug_tools.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_objects_3.h"
#include "title/symbols/game_world_entities_8.h"
#include "title/symbols/platform.h"

namespace {

// Flag bits of a RenderParams record.
constexpr uint16_t kModeFlag = 0x0001;
// Either bit means that a record's four factors count. Combine tests this mask, so a further use
// of the factors has to be added here as well.
constexpr uint16_t kFactorsInUse = 0x0006;
constexpr uint16_t kFactorsScaleValue = 0x0002;
constexpr uint16_t kFactorsTint = 0x0004;
// Set in the modifier, it makes the modifier's factors displace the object's instead of
// multiplying them; in the object's own flags it does not steer Combine.
constexpr uint16_t kFactorsReplace = 0x0008;
constexpr uint16_t kSetting1 = 0x0040;
constexpr uint16_t kSetting2 = 0x0080;
constexpr uint16_t kValueMultiplies = 0x0200;
constexpr uint16_t kGroup3 = 0x0800;
constexpr uint16_t kGroup4 = 0x1000;
constexpr uint16_t kByteSetting = 0x8000;
// Levels multiply as fractions of 32767, so a full level leaves a positive one unchanged.
constexpr int32_t kValueOne = 32767;

// The eight settings of the global mode in the order of their code: {flag bit 0 set, priority}.
struct ModeSetting {
  bool flag;
  uint8_t priority;
};
// Ranks index this array directly, so reordering the entries changes what a mode selects.
constexpr ModeSetting kModeSettings[8] = {{false, 0}, {true, 6}, {false, 1}, {true, 0},
                                          {false, 2}, {true, 3}, {false, 5}, {false, 7}};
std::atomic<bool> mode_table_reported{false};

// v x factor on the x87 at the precision in force, clamped to [0, limit], truncated by the
// runtime's conversion (NaN gives the integer indefinite, whose low bits are 0).
uint32_t scaled_and_clamped(GuestContext& c, uint32_t ret, double v, uint32_t factor,
                            uint32_t limit) {
  // factor and limit are guest addresses of floats, not values.
  c.fpush(v);
  c.st(0) = c.fprec_mul(c.st(0), static_cast<double>(ldf32(factor)));
  double k = static_cast<double>(ldf32(limit));
  // Clamping comes before the conversion: with a limit of 255, 192 x 4 = 768 comes back as 255. A
  // NaN fails both comparisons and reaches the conversion as it is.
  if (c.st(0) >= k) {
    c.st(0) = k;
  } else if (c.st(0) <= 0.0) {
    c.st(0) = 0.0;
  }
  c.icall(ret, guest_addr::Crt_ftol);
  return c.g_eax;
}

}  // namespace

// (dst, mod, own): starts from a copy of the object's record, so a field that no rule below
// touches stays the object's. dst must not overlap mod, which is read after dst has been written.
// Returns dst.
GUEST_FUNCTION(0x1D2710, RenderParams_Combine) {
  uint32_t dst = c.arg(0);
  uint32_t mod = c.arg(1);
  uint32_t own = c.arg(2);
  guest_copy(dst, own, RenderParams::kSize);
  st8(dst + RenderParams::kPriority,
      std::max(ld8(own + RenderParams::kPriority), ld8(mod + RenderParams::kPriority)));
  uint16_t f = ld16(own + RenderParams::kFlags);
  uint16_t m = ld16(mod + RenderParams::kFlags);
  uint16_t flags = f | m;
  // The modifier's factors are taken if the object uses none or the modifier replaces; if both are
  // in use they are multiplied lane by lane; otherwise the object's stay from the copy.
  if ((f & kFactorsInUse) == 0 || (m & kFactorsReplace) != 0) {
    guest_copy(dst + RenderParams::kColour, mod + RenderParams::kColour,
               4 * RenderParams::kFactorCount);
    // The object's use bits must go along with its factors: 0x0004 with 0x000A gives the union
    // 0x000E, which becomes 0x000A.
    if ((f & kFactorsInUse) != 0) {
      flags = static_cast<uint16_t>((flags & ~kFactorsInUse) | (m & kFactorsInUse));
    }
  } else if ((m & kFactorsInUse) != 0) {
    for (uint32_t k = 0; k < RenderParams::kFactorCount; ++k) {
      uint32_t at = RenderParams::kColour + 4 * k;
      // An x87 step (rounded with the x87's wide exponent), then stored.
      stf32(dst + at, static_cast<float>(c.fprec_mul(ldf32(own + at), ldf32(mod + at))));
    }
  }
  // A group is copied on the modifier's bit alone. If just the object has the bit, the union keeps
  // it set and the values are still the object's from the first copy.
  if ((m & kGroup3) != 0) {
    st16(dst + RenderParams::kLayer0FrameA, ld16(mod + RenderParams::kLayer0FrameA));
    st16(dst + RenderParams::kLayer0FrameB, ld16(mod + RenderParams::kLayer0FrameB));
    st8(dst + RenderParams::kLayer0Blend, ld8(mod + RenderParams::kLayer0Blend));
  }
  if ((m & kGroup4) != 0) {
    st16(dst + RenderParams::kLayer1FrameA, ld16(mod + RenderParams::kLayer1FrameA));
    st16(dst + RenderParams::kLayer1FrameB, ld16(mod + RenderParams::kLayer1FrameB));
    st8(dst + RenderParams::kLayer1Blend, ld8(mod + RenderParams::kLayer1Blend));
  }
  if ((m & kSetting1) != 0) st32(dst + RenderParams::kColourSource, ld32(mod + RenderParams::kColourSource));
  if ((m & kSetting2) != 0) st32(dst + RenderParams::kWord20, ld32(mod + RenderParams::kWord20));
  if ((m & kByteSetting) != 0) st8(dst + RenderParams::kByte27, ld8(mod + RenderParams::kByte27));
  st16(dst + RenderParams::kFlags, flags);
  // The object's own bit decides, not the union. Levels are signed 16-bit values, so their product
  // fits int32_t: 16384 x 16384 / 32767 gives 8192, and a negative result becomes 0. Without the
  // bit the modifier's level replaces the object's.
  if ((f & kValueMultiplies) != 0) {
    int32_t v = lds16(own + RenderParams::kLevel) * lds16(mod + RenderParams::kLevel) / kValueOne;
    v = v >= kValueOne ? kValueOne : v <= 0 ? 0 : v;
    st16(dst + RenderParams::kLevel, static_cast<uint16_t>(v));
  } else {
    st16(dst + RenderParams::kLevel, ld16(mod + RenderParams::kLevel));
  }
  c.g_eax = dst;
  c.ret(0);
}

// (own): rebuilds the current record, then adjusts its level and the cell environment. The debug
// block is copied before the tint, so a debug colour is tinted as well.
GUEST_FUNCTION(0x1D28B0, RenderParams_ApplyGlobal) {
  const uint32_t current = guest_data::CurrentRenderParams;
  const uint32_t mod = guest_data::GlobalRenderParams;
  const uint32_t env = guest_data::CurrentCellEnvironment;
  const uint32_t debug = guest_data::DebugCellEnvironment;
  c.call_cdecl(site(1), RenderParams_Combine, current, mod, c.arg(0));
  // kFlag serves as the byte count of the copy: the colour and the four values fill the 0x14 bytes
  // in front of it.
  if (ld8(debug + CellEnvironment::kFlag) != 0) {
    guest_copy(env + CellEnvironment::kColour, debug + CellEnvironment::kColour,
               CellEnvironment::kFlag);
    st8(env + CellEnvironment::kFlag, 1);
  }
  // The combined flags are tested, so the bit may come from either record. The fourth factor
  // scales the level: 20000 x 0.5 gives 10000.
  if ((ld16(current + RenderParams::kFlags) & kFactorsScaleValue) != 0) {
    uint32_t v =
        scaled_and_clamped(c, site(2), lds16(current + RenderParams::kLevel),
                           current + RenderParams::kColour + 4 * 3, guest_data::Float_2F078C);
    st16(current + RenderParams::kLevel, static_cast<uint16_t>(v));
  }
  // The modifier's own flags and factors are used here, so the object's factors do not reach the
  // environment. The result is written back in place: unless the colour is set afresh in between,
  // 0x80 at factor 0.5 becomes 0x40 on one call and 0x20 on the next.
  if ((ld16(mod + RenderParams::kFlags) & kFactorsTint) != 0) {
    uint32_t colour = ld32(env + CellEnvironment::kColour);
    uint32_t tinted = 0;
    for (uint32_t k = 0; k < 4; ++k) {
      uint32_t v =
          scaled_and_clamped(c, site(3), (colour >> (8 * k)) & 0xFF,
                             mod + RenderParams::kColour + 4 * k, guest_data::FloatColourMax);
      tinted |= (v & 0xFF) << (8 * k);
    }
    st32(env + CellEnvironment::kColour, tinted);
  }
  c.ret(0);
}

// The title's table picks the setting of each mode: its case is the rank of the entry's target
// among the routine's case bodies, which lie in the order of kModeSettings.
GUEST_FUNCTION(0x1D2B40, RenderParams_ApplyGlobalMode) {
  int32_t mode = lds32(guest_data::RequestedRenderMode);
  // Work is done on a change of mode alone; a record altered elsewhere is not put back while the
  // mode stays the same.
  if (mode != lds32(guest_data::AppliedRenderMode)) {
    // The unsigned comparison also turns away negative modes.
    if (static_cast<uint32_t>(mode) < 8) {
      int32_t rank = routine_case_or_none(
          guest_data::RenderParams_ApplyGlobalMode_JumpTable, 8, site.entry,
          guest_data::RenderParams_ApplyGlobalMode_JumpTable, static_cast<uint32_t>(mode), 8,
          "RenderParams_ApplyGlobalMode", mode_table_reported);
      if (rank >= 0) {
        const uint32_t mod = guest_data::GlobalRenderParams;
        uint16_t flags = ld16(mod + RenderParams::kFlags);
        flags = kModeSettings[rank].flag ? (flags | kModeFlag) : (flags & ~kModeFlag);
        st16(mod + RenderParams::kFlags, flags);
        st8(mod + RenderParams::kPriority, kModeSettings[rank].priority);
      }
    }
    // Recorded even when the mode was out of range, so the same request is not looked up again on
    // the next call.
    st32(guest_data::AppliedRenderMode, static_cast<uint32_t>(mode));
  }
  c.ret(0);
}

// The object receives just its vtable pointer; the defaults go into global blocks, so constructing
// another object resets them. The debug flag starts at 0, which keeps ApplyGlobal from copying the
// debug block, and that block's last two values are left to CellEnvironmentSettings_Init.
GUEST_FUNCTION(0x1D2450, CellEnvironmentSettingsBase_ctor) {
  uint32_t self = c.g_ecx;
  const uint32_t env = guest_data::CurrentCellEnvironment;
  const uint32_t debug = guest_data::DebugCellEnvironment;
  st32(self, guest_data::CellEnvironmentSettingsBase_vtable);
  st32(env + CellEnvironment::kColour, CellEnvironment::kDefaultColour);
  st32(env + CellEnvironment::kValue0, ld32(guest_data::Float_338B1C));
  st32(env + CellEnvironment::kValue1, ld32(guest_data::LargeDistanceSentinel));
  st32(env + CellEnvironment::kValue2, ld32(guest_data::Float_338B1C));
  st32(env + CellEnvironment::kValue3, ld32(guest_data::LargeDistanceSentinel));
  st8(env + CellEnvironment::kFlag, 0);
  st32(debug + CellEnvironment::kColour, CellEnvironment::kDebugColour);
  st32(debug + CellEnvironment::kValue0, ld32(guest_data::FloatFifty));
  st32(debug + CellEnvironment::kValue1, ld32(guest_data::Float_2F0A9C));
  st8(debug + CellEnvironment::kFlag, 0);
  st16(guest_data::RendererWord_470510, CellEnvironment::kRendererWordDefault);
  st16(guest_data::RendererWord_470514, CellEnvironment::kRendererWordDefault);
  c.g_eax = self;
  c.ret(0);
}

GUEST_FUNCTION(0x1D2510, CellEnvironmentSettingsBase_dtor) {
  st32(c.g_ecx, guest_data::CellEnvironmentSettingsBase_vtable);
  c.ret(0);
}

GUEST_FUNCTION(0x1D2890, CellEnvironmentSettingsBase_DeletingDtor) {
  deleting_dtor(c, site, CellEnvironmentSettingsBase_dtor);
}

// The base constructor stores its own vtable, so the derived one has to be written after it.
GUEST_FUNCTION(0x1D2310, CellEnvironmentSettings_ctor) {
  uint32_t self = c.g_ecx;
  c.call_this(site(1), CellEnvironmentSettingsBase_ctor, self);
  st32(self, guest_data::CellEnvironmentSettings_vtable);
  c.g_eax = self;
  c.ret(0);
}

// Undoes the construction in reverse; the base destructor leaves the base vtable in the object.
GUEST_FUNCTION(0x1D2330, CellEnvironmentSettings_dtor) {
  uint32_t self = c.g_ecx;
  st32(self, guest_data::CellEnvironmentSettings_vtable);
  c.call_this(site(1), CellEnvironmentSettingsBase_dtor, self);
  c.ret(0);
}

GUEST_FUNCTION(0x1D23E0, CellEnvironmentSettings_DeletingDtor) {
  deleting_dtor(c, site, CellEnvironmentSettings_dtor);
}

// The debug block's last two values, registered as debug variables in [0, 1] by steps of 0.01.
GUEST_FUNCTION(0x1D2340, CellEnvironmentSettings_Init) {
  const uint32_t debug = guest_data::DebugCellEnvironment;
  c.icall_cdecl(site(1), guest_addr::EmptyFunction);
  st32(debug + CellEnvironment::kValue2, ld32(guest_data::Float_2F0AF0));
  stf32(debug + CellEnvironment::kValue3, 0.0f);
  // Value 3 comes first and pairs with name A; the two arrays must stay in step.
  const uint32_t values[2] = {debug + CellEnvironment::kValue3, debug + CellEnvironment::kValue2};
  const uint32_t names[2] = {guest_data::TextCellEnvironmentVariableA,
                             guest_data::TextCellEnvironmentVariableB};
  for (uint32_t i = 0; i < 2; ++i) {
    uint32_t table = ld32(guest_data::NamedTableObject);
    c.icall_this(site(2 + 3 * i), guest_addr::NamedTable_Find, table,
                 guest_data::TextDebugVariableGroup, 1u);
    // The result has to be taken before the next call overwrites the register.
    uint32_t group = c.g_eax;
    c.icall_this(site(3 + 3 * i), guest_addr::NamedTable_Register, table, names[i], group,
                 CellEnvironment::kDebugVariableType, values[i]);
    c.icall_this(site(4 + 3 * i), guest_addr::SettingsTable_SetEntryRangeFloat, table, c.g_eax,
                 0.0f, 1.0f, 0.01f, 1u);  // NamedTable_SetEntryRange
  }
  c.ret(0);
}
