/*
 * Checks the combination of render parameter records, its use on the global state, the mode table
 * and the life of the settings object, by running the routines on records laid out in guest
 * memory. The fixture sets the clamping limits, fills records and calls the combination; the tests
 * compare the resulting fields with worked values. Since the routines read and write guest
 * globals, the tests put their inputs there before the call. The last test replaces the table
 * functions with fakes and inspects the arguments they received.
 */
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/engine/data_packages/render_params.h"
#include "title/engine/vector_maths/effect_instance.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_debug_tools.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_objects_3.h"
#include "title/symbols/game_world_entities_8.h"

namespace render_params_test {

// The three records lie 0x100 apart, more than the 48 bytes of a record, so writing dst cannot
// disturb the inputs.
constexpr uint32_t kDst = 0x500000;
constexpr uint32_t kMod = 0x500100;
constexpr uint32_t kOwn = 0x500200;

class RenderParamsTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    // ApplyGlobal reads its two clamping limits from guest memory, so they must be in place before
    // a test calls it: 32767 for the level and 255 for a colour byte.
    stf32(guest_data::Float_2F078C, 32767.0f);
    stf32(guest_data::FloatColourMax, 255.0f);
  }
  // Zeroes the record first, so that fields a test does not name are not left over from an earlier
  // case. factors must hold at least four entries.
  void put(uint32_t r, std::vector<float> factors, uint16_t flags, uint8_t priority,
           int16_t value) {
    guest_fill(r, 0, RenderParams::kSize);
    put_floats(r, {factors[0], factors[1], factors[2], factors[3]});
    st16(r + RenderParams::kFlags, flags);
    st8(r + RenderParams::kPriority, priority);
    st16(r + RenderParams::kLevel, static_cast<uint16_t>(value));
  }
  // The modifier goes before the object's record, which is the order the routine expects.
  void combine() {
    c.call_cdecl(kTestReturn, RenderParams_Combine, kDst, kMod, kOwn);
    EXPECT_EQ(c.g_eax, kDst);
  }
};

TEST_F(RenderParamsTest, CombiningTakesScalesOrKeepsTheColourFactors) {
  struct Case {
    uint16_t own_flags, mod_flags;
    std::vector<float> want;
    uint16_t want_flags;
  };
  const std::vector<float> own = {0.5f, 1, 1, 1}, mod = {0.5f, 0.5f, 1, 1};
  for (const Case& k :
       {Case{0x0000, 0x0000, mod, 0x0000}, Case{0x0006, 0x0002, {0.25f, 0.5f, 1, 1}, 0x0006},
        Case{0x0004, 0x000A, mod, 0x000A}, Case{0x0002, 0x0000, own, 0x0002},
        Case{0x0002, 0x0040, own, 0x0042}}) {
    put(kOwn, own, k.own_flags, 3, 100);
    put(kMod, mod, k.mod_flags, 9, 200);
    combine();
    EXPECT_EQ(floats_at(kDst, 4), k.want) << k.own_flags << " " << k.mod_flags;
    EXPECT_EQ(ld16(kDst + RenderParams::kFlags), k.want_flags);
    // The larger of 3 and 9, whichever way the factors went.
    EXPECT_EQ(ld8(kDst + RenderParams::kPriority), 9);
    EXPECT_EQ(ld16(kDst + RenderParams::kLevel), 200);  // the modifier's without bit 9
  }
}

// Each scaled factor is an x87 product before its store: with products that are float denormals
// (worked out apart) the 24-bit step at 0x007F and the single rounding at 0x037F differ in the
// last bit of every lane.
TEST_F(RenderParamsTest, ScaledFactorsAreX87Products) {
  const struct {
    uint16_t cw;
    std::vector<uint32_t> want;
  } cases[] = {{0x007F, {0x0019E63A, 0x0039F6FA, 0x004ADF98, 0x0061B744}},
               {0x037F, {0x0019E63B, 0x0039F6F9, 0x004ADF97, 0x0061B745}}};
  for (const auto& k : cases) {
    // The precision field is 0 in 0x007F, a 24-bit significand, and 3 in 0x037F, a 64-bit one. The
    // exact product of two floats has at most 48 bits, so at 0x037F the store is the one rounding,
    // while at 0x007F the product is rounded before the store rounds it again.
    c.g_fpu_cw = k.cw;
    // 0x0002 and 0x0004 are different bits but both lie within kFactorsInUse, which is what
    // selects the multiplying branch.
    put(kOwn, {0, 0, 0, 0}, 0x0002, 0, 0);
    put(kMod, {0, 0, 0, 0}, 0x0004, 0, 0);
    put_words(kOwn, {0x10AC6759, 0x0F9B25DE, 0x13F4FF31, 0x0E91CF04});
    put_words(kMod, {0x2E19D48F, 0x2FBF49C0, 0x2B9C78DF, 0x312B8FF3});
    combine();
    EXPECT_EQ(words_at(kDst, 4), k.want) << std::hex << k.cw;
  }
}

TEST_F(RenderParamsTest, CombiningCopiesTheModifiersSettingsAndMultipliesTheValue) {
  put(kOwn, {1, 1, 1, 1}, 0x0200, 7, 16384);
  // 0x98C0 holds the bits of both layer groups, the two word settings and the byte setting, so the
  // copying branches for them run in one call.
  put(kMod, {1, 1, 1, 1}, 0x98C0, 2, 16384);
  st32(kOwn + RenderParams::kWord30, 0x5555);  // not touched by the combination
  st32(kMod + RenderParams::kColourSource, 0x11);
  st32(kMod + RenderParams::kWord20, 0x22);
  st8(kMod + RenderParams::kByte27, 0x33);
  // Words are stored low half first: 0x00020001 gives layer 0 the frames 1 and 2, and 0x00040003
  // gives layer 1 the frames 3 and 4.
  put_words(kMod + RenderParams::kLayer0FrameA, {0x00020001, 0x00040003});
  st16(kMod + RenderParams::kLayer0Blend, 0x0605);
  combine();
  // 16384 x 16384 / 32767 is about 8192.25, cut to 8192.
  EXPECT_EQ(ld16(kDst + RenderParams::kLevel), 8192);
  EXPECT_EQ(ld8(kDst + RenderParams::kPriority), 7);
  EXPECT_EQ(ld32(kDst + RenderParams::kColourSource), 0x11u);
  EXPECT_EQ(ld32(kDst + RenderParams::kWord20), 0x22u);
  EXPECT_EQ(ld8(kDst + RenderParams::kByte27), 0x33);
  EXPECT_EQ(ld32(kDst + RenderParams::kLayer0FrameA), 0x00020001u);
  EXPECT_EQ(ld32(kDst + RenderParams::kLayer1FrameA), 0x00040003u);
  EXPECT_EQ(ld16(kDst + RenderParams::kLayer0Blend), 0x0605);
  EXPECT_EQ(ld16(kDst + RenderParams::kWord30), 0x5555);
  EXPECT_EQ(ld16(kDst + RenderParams::kFlags), 0x9AC0);
  // Clamped: a negative product gives 0, a full one stays 32767.
  put(kOwn, {1, 1, 1, 1}, 0x0200, 0, -100);
  // A full modifier level gives -100 x 32767 / 32767 = -100, which the clamp lifts to 0.
  put(kMod, {1, 1, 1, 1}, 0, 0, 32767);
  combine();
  EXPECT_EQ(ld16(kDst + RenderParams::kLevel), 0);
  // The modifier keeps its level from above, so this is 32767 x 32767 / 32767.
  put(kOwn, {1, 1, 1, 1}, 0x0200, 0, 32767);
  combine();
  EXPECT_EQ(ld16(kDst + RenderParams::kLevel), 32767);
}

TEST_F(RenderParamsTest, ApplyGlobalTintsTheEnvironmentColour) {
  const uint32_t env = guest_data::CurrentCellEnvironment;
  // Bit 0x0004 of the modifier turns the tint on; 0x80 x 0.5 gives 0x40 in each byte.
  put(guest_data::GlobalRenderParams, {0.5f, 0.5f, 0.5f, 0.5f}, 0x0004, 0, 0x7FFF);
  put(kOwn, {1, 1, 1, 1}, 0x0006, 0, 0x7FFF);
  st32(env, 0x80808080);
  c.call_cdecl(kTestReturn, RenderParams_ApplyGlobal, kOwn);
  EXPECT_EQ(ld32(env), 0x40404040u);
  // Factors of 1 leave the colour; two calls tint twice.
  put_floats(guest_data::GlobalRenderParams, {1, 1, 1, 1});
  // The colour is put back first because the call before wrote its result in place.
  st32(env, 0x80808080);
  c.call_cdecl(kTestReturn, RenderParams_ApplyGlobal, kOwn);
  EXPECT_EQ(ld32(env), 0x80808080u);
  // From the low byte up: 0x40 x 0.5 = 0x20, 0x80 x 1 = 0x80, 0xC0 x 4 = 768, and 0x10 x 1 = 0x10.
  put_floats(guest_data::GlobalRenderParams, {0.5f, 1, 4, 1});
  st32(env, 0x10C08040);
  c.call_cdecl(kTestReturn, RenderParams_ApplyGlobal, kOwn);
  EXPECT_EQ(ld32(env), 0x10FF8020u);  // red clamped to 255
}

TEST_F(RenderParamsTest, ApplyGlobalScalesTheValueAndTakesTheDebugEnvironment) {
  const uint32_t env = guest_data::CurrentCellEnvironment;
  const uint32_t debug = guest_data::DebugCellEnvironment;
  put(guest_data::GlobalRenderParams, {1, 1, 1, 0.5f}, 0x0002, 0, 20000);
  // Using no factors, the object takes the modifier's along with bit 0x0002, which turns on the
  // scaling of the level. Without 0x0200 its level 0 gives way to 20000.
  put(kOwn, {1, 1, 1, 1}, 0x0000, 0, 0);
  // The words are the colour and the four values; distinct numbers show that each value lands in
  // its own place.
  put_words(debug, {0x7F404040, 1, 2, 3, 4});
  st8(debug + CellEnvironment::kFlag, 1);
  c.call_cdecl(kTestReturn, RenderParams_ApplyGlobal, kOwn);
  // The current record: the modifier's factors and value; +28 = 20000 x 0.5.
  EXPECT_EQ(ld16(guest_data::CurrentRenderParams + RenderParams::kLevel), 10000);
  EXPECT_EQ(ld32(env), 0x7F404040u);
  EXPECT_EQ(ld32(env + CellEnvironment::kValue3), 4u);
  EXPECT_EQ(ld8(env + CellEnvironment::kFlag), 1);
  // Negative: 0.
  put(guest_data::GlobalRenderParams, {1, 1, 1, 0.5f}, 0x0002, 0, -20000);
  c.call_cdecl(kTestReturn, RenderParams_ApplyGlobal, kOwn);
  EXPECT_EQ(ld16(guest_data::CurrentRenderParams + RenderParams::kLevel), 0);
}

TEST_F(RenderParamsTest, TheModeTablePicksOneOfEightSettingsByRank) {
  // Eight case bodies in the routine, in code order; the table maps mode m to body 7 - m.
  const uint32_t table = guest_data::RenderParams_ApplyGlobalMode_JumpTable;
  for (uint32_t m = 0; m < 8; ++m) {
    // Mode 0 gets the highest address and so rank 7, mode 7 the lowest and rank 0. The reversed
    // order tells a lookup by rank from one by mode number.
    st32(table + 4 * m, guest_addr::RenderParams_ApplyGlobalMode + 0x10 * (8 - m));
  }
  const uint32_t mod = guest_data::GlobalRenderParams;
  const uint8_t priorities[8] = {0, 6, 1, 0, 2, 3, 5, 7};  // by body
  const bool flags[8] = {false, true, false, true, false, true, false, false};
  for (uint32_t m = 0; m < 8; ++m) {
    // No mode tried in this loop equals 99, so the routine sees a change on each pass.
    st32(guest_data::AppliedRenderMode, 99);
    st32(guest_data::RequestedRenderMode, m);
    // Bit 0 starts opposite to the expected value, and 0x0100 stands for the flags that must
    // survive.
    st16(mod + RenderParams::kFlags, flags[7 - m] ? 0x0100 : 0x0101);
    EXPECT_EQ(call_std(RenderParams_ApplyGlobalMode), 0);
    EXPECT_EQ(ld8(mod + RenderParams::kPriority), priorities[7 - m]) << m;
    EXPECT_EQ(ld16(mod + RenderParams::kFlags), flags[7 - m] ? 0x0101 : 0x0100) << m;
    EXPECT_EQ(ld32(guest_data::AppliedRenderMode), m);
  }
  // The same mode again, or one above 7: the record stays.
  st8(mod + RenderParams::kPriority, 0x44);
  // Requested and applied are both still 7. No table entry has priority 0x44, so a write by the
  // routine would show.
  call_std(RenderParams_ApplyGlobalMode);
  st32(guest_data::RequestedRenderMode, 9);
  call_std(RenderParams_ApplyGlobalMode);
  EXPECT_EQ(ld8(mod + RenderParams::kPriority), 0x44);
  EXPECT_EQ(ld32(guest_data::AppliedRenderMode), 9u);
}

TEST_F(RenderParamsTest, TheSettingsObjectWritesTheDefaultsAndRegistersTwoVariables) {
  constexpr uint32_t kObject = 0x510000;
  // The values differ from one another, so the checks tell which global a field was loaded from.
  stf32(guest_data::Float_338B1C, 0.25f);
  stf32(guest_data::LargeDistanceSentinel, 1e9f);
  stf32(guest_data::FloatFifty, 50.0f);
  stf32(guest_data::Float_2F0A9C, 0.75f);
  stf32(guest_data::Float_2F0AF0, 0.125f);
  EXPECT_EQ(call_this(CellEnvironmentSettings_ctor, kObject), 0);
  EXPECT_EQ(c.g_eax, kObject);
  EXPECT_EQ(ld32(kObject), guest_data::CellEnvironmentSettings_vtable);
  const uint32_t env = guest_data::CurrentCellEnvironment;
  const uint32_t debug = guest_data::DebugCellEnvironment;
  EXPECT_EQ(ld32(env), 0x80808080u);
  EXPECT_EQ(floats_at(env + CellEnvironment::kValues, 4),
            (std::vector<float>{0.25f, 1e9f, 0.25f, 1e9f}));
  EXPECT_EQ(ld32(debug), 0x7F404040u);
  // Two values are compared because the constructor leaves the other two to Init.
  EXPECT_EQ(floats_at(debug + CellEnvironment::kValues, 2), (std::vector<float>{50, 0.75f}));
  EXPECT_EQ(ld16(guest_data::RendererWord_470510), 0x80);
  EXPECT_EQ(ld16(guest_data::RendererWord_470514), 0x80);

  constexpr uint32_t kTable = 0x520000;
  st32(guest_data::NamedTableObject, kTable);
  auto& empty = fake(guest_addr::EmptyFunction, "Empty");
  // The returned 5 and 0x77 can be followed into later arguments: the group into Register, the
  // entry into the range call.
  auto& find = fake(guest_addr::NamedTable_Find, "Find").pops(8).returns(5);
  auto& reg = fake(guest_addr::NamedTable_Register, "Register").pops(16).returns(0x77);
  auto& range = fake(guest_addr::SettingsTable_SetEntryRangeFloat, "Range").pops(20);
  EXPECT_EQ(call_this(CellEnvironmentSettings_Init, kObject), 0);
  EXPECT_EQ(empty.count(), 1u);
  EXPECT_EQ(floats_at(debug + CellEnvironment::kValue2, 2), (std::vector<float>{0.125f, 0}));
  ASSERT_EQ(reg.count(), 2u);
  EXPECT_EQ(find.call(0).ecx, kTable);
  EXPECT_EQ(find.call(0).args[0], guest_data::TextDebugVariableGroup);
  // Name A is registered first and goes with value 3; value 2 follows.
  EXPECT_EQ(reg.call(0).args[0], guest_data::TextCellEnvironmentVariableA);
  EXPECT_EQ(reg.call(0).args[1], 5u);
  EXPECT_EQ(reg.call(0).args[2], 7u);
  EXPECT_EQ(reg.call(0).args[3], debug + CellEnvironment::kValue3);
  EXPECT_EQ(reg.call(1).args[3], debug + CellEnvironment::kValue2);
  EXPECT_EQ(range.call(1).args[0], 0x77u);
  EXPECT_EQ(range.call(1).arg_f32(2), 1.0f);
  EXPECT_EQ(range.call(1).arg_f32(3), 0.01f);
  EXPECT_EQ(range.call(1).args[4], 1u);

  EXPECT_EQ(call_this(CellEnvironmentSettings_dtor, kObject), 0);
  EXPECT_EQ(ld32(kObject), guest_data::CellEnvironmentSettingsBase_vtable);
  // Clears the vtable word, so the base vtable found by the check must have been written during
  // destruction.
  auto place = [] {
    st32(kObject, 0);
    return kObject;
  };
  auto base_vtable = [](uint32_t self, uint32_t) {
    EXPECT_EQ(ld32(self), guest_data::CellEnvironmentSettingsBase_vtable);
  };
  // The derived class also ends with the base vtable, since its destructor finishes by running the
  // base one.
  expect_deleting_dtor(CellEnvironmentSettings_DeletingDtor, guest_addr::MemFree, place, base_vtable);
  expect_deleting_dtor(CellEnvironmentSettingsBase_DeletingDtor, guest_addr::MemFree, place, base_vtable);
}

}  // namespace render_params_test
