/*
 * Checks the interim screen's draw, update, begin, close, constructor and create functions by
 * running them against simulated guest memory, with fakes in place of the engine routines they
 * call. The fixture fills the renderer, display and float constants with round values, so the
 * results can be worked out by hand. Draw is driven through a frame counter and one fixed random
 * value, and the fakes keep the quad and streak arguments for comparison afterwards. The word at
 * offset 296 ties the tests together: Begin sets it to 1, Update raises it to 2 on a slow load,
 * and Draw prints its text at 2.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/game_state/game_state.h"
#include "title/game/game_state/task_node.h"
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
#include "title/symbols/engine_debug_tools.h"
#include "title/symbols/game_angle_maths.h"

namespace interim_screen_test {

constexpr uint32_t kSelf = guest_data::InterimScreen;
constexpr uint32_t kRenderer = 0x500000;
constexpr uint32_t kDisplay = 0x510000;
constexpr uint32_t kVtable = 0x520000;
constexpr uint32_t kSlotFns = 0x521000;
constexpr uint32_t kTransition = 0x530000;

class InterimScreenTest : public GuestTest {
 protected:
  // Draw reads its constants, rectangle and renderer vtable from guest memory, so all of these
  // must be stored before a test calls it. Tests then override single values, such as the frame
  // scale.
  void SetUp() override {
    GuestTest::SetUp();
    // Gives each of the 50 vtable slots its own address, 16 bytes apart. A call through slot 39
    // therefore lands on 0x521270, where the bind fake sits.
    for (uint32_t s = 0; s < 50; ++s) st32(kVtable + 4 * s, kSlotFns + 0x10 * s);
    bind_ = &fake(kSlotFns + 0x10 * 39, "slot39").pops(12);
    st32(kRenderer, kVtable);
    st32(guest_data::RendererObject, kDisplay);
    put_words(kDisplay + 56, {16, 24, 640, 480});
    st16(kDisplay + 10, 640);
    st16(kDisplay + 12, 480);
    // The values are chosen for easy arithmetic and often differ from what the symbol names say:
    // FloatThousandth holds 0.5 and FloatTwoPi holds 6. Expected results must be worked out from
    // this table, not from the names.
    struct K {
      uint32_t at;
      float v;
    } constants[] = {{guest_data::FloatThousandth, 0.5f}, {guest_data::FloatFour, 4.0f}, {guest_data::FloatTen, 10.0f},
                     {guest_data::BodyImpulseLimit, 128.0f}, {guest_data::FloatFifty, 50.0f},
                     {guest_data::FloatOne, 1.0f}, {guest_data::Float_2F0DB0, 100.0f},
                     {guest_data::FloatEighth, 0.125f}, {guest_data::FloatTwenty, 20.0f},
                     {guest_data::FloatTwoPi, 6.0f}, {guest_data::Float_2F0DA4, 2.0f},
                     {guest_data::FloatDegreesToRadians, 0.5f}, {guest_data::FloatQuarter, 0.25f},
                     {guest_data::Float_2F0D9C, 512.0f}, {guest_data::AlphaScale, 255.0f},
                     {guest_data::ReverbDefaultMode, 0.75f}, {guest_data::Float_2F0D94, 1.0f},
                     {guest_data::FloatZero, 0.0f}};
    for (const K& k : constants) put_floats(k.at, {k.v});
    // Stored as a double, unlike the constants above. With a period of 1.0 the phase is the
    // fractional part of the scaled frame count, so 1.5 gives 0.5.
    stf64(guest_data::InterimPhasePeriod, 1.0);
    // Stands in for the copy with a working version, because Draw needs the four words at offset
    // 56 of the object in ecx: they carry the rectangle 16, 24, 640, 480.
    fake(guest_addr::CopyVector56, "CopyVector56").pops(4).does([](GuestContext& g, const FakeCall& k) {
      for (uint32_t i = 0; i < 4; ++i) st32(k.args[0] + 4 * i, ld32(g.g_ecx + 56 + 4 * i));
    });
    begin_ = &fake(guest_addr::TextRenderer_BeginPrint, "BeginPrint").pops(20);
    entry_ = &fake(guest_addr::CommonPackage_FindEntry28, "FindEntry").returns(0x540000);
    // The seven quad words are copied while the call is running, since the memory behind ecx need
    // not hold them any longer when the test compares.
    submit_ = &fake(guest_addr::ScreenQuad_Submit, "Submit").pops(4).does([this](GuestContext& g, const FakeCall&) {
      quad_ = {ld32(g.g_ecx), ld32(g.g_ecx + 4), ld32(g.g_ecx + 8), ld32(g.g_ecx + 12), ld32(g.g_ecx + 16),
               ld32(g.g_ecx + 20), ld32(g.g_ecx + 24)};
    });
    seed_ = &fake(guest_addr::Random_SetSeed, "SetSeed").pops(4);
    // The result goes on the simulated x87 stack, where a float result is returned. The value is
    // read at each call, so a test can change random_value_ between two draws.
    random_ = &fake(guest_addr::Random_Float, "RandomFloat").does([this](GuestContext& g, const FakeCall&) {
      g.fpush(static_cast<double>(random_value_));
    });
    // The arguments start at esp + 4, above the return address. The fake pops nothing, so the
    // caller removes its own twelve words.
    sprite_ = &fake(guest_addr::DrawRingArcGradient, "Sprite").does([this](GuestContext&, const FakeCall& k) {
      std::vector<uint32_t> words;
      for (uint32_t i = 0; i < 12; ++i) words.push_back(ld32(k.esp + 4 + 4 * i));
      sprite_words_.push_back(words);
    });
    text_ = &fake(guest_addr::TextRenderer_PrintTextById, "PrintText").pops(4);
    children_ = &fake(guest_addr::TaskNode_UpdateChildren, "UpdateChildren").pops(4);
  }
  // The frame counter is multiplied by FloatThousandth to give F, so 3 frames at 0.5 make F = 1.5.
  // The expected 4 matches the single stack word Draw takes; methods called without one give 0.
  void draw(uint32_t frames) {
    st32(kSelf + TaskNodeRec::kFrames, frames);
    EXPECT_EQ(call_this(InterimScreen_Draw, kSelf, kRenderer), 4);
  }
  FakeGuestFunction *bind_, *begin_, *entry_, *submit_, *seed_, *random_, *sprite_, *text_, *children_;
  std::vector<uint32_t> quad_;
  // Clearing the sprite fake does not empty this list, so after a second draw in the same test
  // index 0 still means the first frame's first call.
  std::vector<std::vector<uint32_t>> sprite_words_;  // the twelve argument words of each streak call
  float random_value_ = 0.25f;
};

TEST_F(InterimScreenTest, DrawDimsPrintsAndDrawsThirtyStreaks) {
  draw(3);
  EXPECT_EQ(begin_->call(0).ecx, kRenderer);
  EXPECT_EQ(begin_->call(0).args[0], 0x01000028u);
  EXPECT_EQ(begin_->call(0).args[1], 0x07000001u);
  EXPECT_EQ(begin_->call(0).args[2], 0x80006000u);
  EXPECT_EQ(begin_->call(0).arg_f32(3), 1.0f);
  EXPECT_EQ(begin_->call(0).args[4], 4u);
  // The print area is the display rectangle drawn in by 32 on each side: 16 + 32 = 48, 24 + 32 =
  // 56, 640 - 64 = 576 and 480 - 64 = 416.
  EXPECT_EQ(ld32(kRenderer + 988), 48u);
  EXPECT_EQ(ld32(kRenderer + 992), 56u);
  EXPECT_EQ(ld32(kRenderer + 996), 576u);
  EXPECT_EQ(ld32(kRenderer + 1000), 416u);
  EXPECT_EQ(entry_->call(0).args[0], 0x0600001Du);
  EXPECT_EQ(bind_->call(0).args[0], 0x540000u);
  // The third word packs the display size from offsets 10 and 12, width in the low half and height
  // in the high half. The last two words are 1.0f.
  EXPECT_EQ(quad_, (std::vector<uint32_t>{0x80000000u, 0, 640u | (480u << 16), 0, 0, 0x3F800000u, 0x3F800000u}));
  EXPECT_EQ(submit_->call(0).args[0], kRenderer);
  EXPECT_EQ(seed_->call(0).ecx, guest_data::GameRandomSeed);
  EXPECT_EQ(seed_->call(0).args[0], 0u);
  // Thirty streaks take six random values each, and each streak makes two sprite calls, a head and
  // then a tail. Even indexes in the sprite log are therefore heads.
  EXPECT_EQ(random_->count(), 180u);
  EXPECT_EQ(sprite_->count(), 60u);
  EXPECT_EQ(text_->count(), 0u);
  EXPECT_EQ(children_->call(0).ecx, kSelf);
  EXPECT_EQ(children_->call(0).args[0], kRenderer);
  // r = 0.25 throughout, F = 1.5, P = 0.5: u = 0.75, s = 11, a = 82, z = 1/3.5, b = -5, y0 = -6,
  // d = 34, y1 = 11, e = 9.5; alpha 384 -> 255 -> 128 (u is not above 0.75). z and x0 stay
  // unrounded: x0 = 100 z, x1 = x0 + 82 z, x2 = x0 - 10.25, worked out with exact fractions
  // rounding to 53 bits at each step and to float at the arguments.
  const uint32_t x0 = 0x41E49249u, x1 = 0x42500000u, x2 = 0x41929249u;
  const FakeCall& head = sprite_->call(0);
  // Both coordinates are the rectangle's origin plus half its size, which puts the centre at 336,
  // 264.
  EXPECT_EQ(head.args[0], 16u + 320u);
  EXPECT_EQ(head.args[1], 24u + 240u);
  // 100 / 3.5 is about 28.571, and adding 82 / 3.5 brings the far end to exactly 52, which is
  // 0x42500000.
  EXPECT_EQ(bits(head.arg_f32(2)), x0);
  EXPECT_EQ(bits(head.arg_f32(3)), x1);
  EXPECT_EQ(head.arg_f32(4), -6.0f);
  EXPECT_EQ(head.arg_f32(5), 11.0f);
  const std::vector<uint32_t>& head_words = sprite_words_[0];
  for (int i = 6; i < 10; ++i) EXPECT_EQ(head_words[i], 0x80004000u) << i;
  EXPECT_EQ(head_words[10], bits(9.5f));
  EXPECT_EQ(head_words[11], kRenderer);
  const FakeCall& tail = sprite_->call(1);
  // The tail runs from 28.571 - 10.25 = 18.321 up to the head's start, so the two pieces meet at
  // x0. The 10.25 is 82 x 0.125.
  EXPECT_EQ(bits(tail.arg_f32(2)), x2);
  EXPECT_EQ(bits(tail.arg_f32(3)), x0);
  const std::vector<uint32_t>& tail_words = sprite_words_[1];
  EXPECT_EQ(tail_words[6], 0x80000000u);
  EXPECT_EQ(tail_words[7], 0x80004000u);
  EXPECT_EQ(tail_words[8], 0x80000000u);
  EXPECT_EQ(tail_words[9], 0x80004000u);
  EXPECT_EQ(tail_words[10], bits(9.5f));
  EXPECT_EQ(tail_words[11], kRenderer);
  // Every streak of the frame is the same here: the same random values, the same frame counter.
  EXPECT_EQ(sprite_words_[58], sprite_words_[0]);
}

// The same streak at 24-bit precision: z = 1/3.5 and x0 rounded at each step (worked out with exact
// fractions rounding to 24 bits), so x0 and x2 come out one unit above their 0x037F values.
TEST_F(InterimScreenTest, StreakValuesAtSinglePrecision) {
  // Bits 8 and 9 of the x87 control word select the precision: both clear, as here, means 24 bits,
  // while 0x037F has both set.
  c.g_fpu_cw = 0x007F;
  draw(3);
  EXPECT_EQ(bits(sprite_->call(0).arg_f32(2)), 0x41E4924Au);
  EXPECT_EQ(bits(sprite_->call(0).arg_f32(3)), 0x42500000u);
  EXPECT_EQ(bits(sprite_->call(1).arg_f32(2)), 0x4192924Au);
}

TEST_F(InterimScreenTest, LateStreaksFadeAndTheSlowTextShowsInStateTwo) {
  put_floats(guest_data::FloatThousandth, {0.1f});
  st32(kSelf + 296, 2);
  draw(6);  // F = 0.6, u = 0.85: (1 - u) x 255 = 38.25 -> 38
  // 38 is 0x26, the top byte of the colour word. The head keeps 0x4000 in the low part, and the
  // tail's first colour has the same alpha without it.
  EXPECT_EQ(sprite_->call(0).args[6], 0x26004000u);
  EXPECT_EQ(sprite_->call(1).args[6], 0x26000000u);
  EXPECT_EQ(text_->call(0).ecx, kRenderer);
  EXPECT_EQ(text_->call(0).args[0], 0x28000851u);
  // Phase 0: alpha 0.
  random_value_ = 0.5f;
  sprite_->clear();
  put_floats(guest_data::FloatThousandth, {0.5f});
  draw(2);  // F = 1.0, P = 0, u = fmod(0.5) = 0.5 -> v = 256 -> 255 -> 128
  EXPECT_EQ(sprite_->call(0).args[6] >> 24, 128u);
  random_value_ = 0.0f;
  sprite_->clear();
  draw(2);  // u = 0: v = 0
  EXPECT_EQ(sprite_->call(0).args[6], 0x00004000u);
}

TEST_F(InterimScreenTest, UpdateMarksASlowLoadOnce) {
  st32(guest_data::GameStateTransitionTask, kTransition);
  auto& count = fake(guest_addr::AssetRefManager_CountNotReadyEx, "CountNotReady").pops(4).returns(1);
  auto& step = fake(guest_addr::SmallObject_Update23120, "AreaUpdate").returns(0);
  st32(kSelf + 296, 1);
  EXPECT_EQ(call_this(InterimScreen_Update, kSelf), 0);
  EXPECT_EQ(count.call(0).ecx, guest_data::AssetRefManager);
  EXPECT_NE(count.call(0).args[0], 0u);
  EXPECT_EQ(ld32(kSelf + 296), 1u);
  EXPECT_EQ(ld32(kTransition + 172), 0u);
  EXPECT_EQ(step.call(0).ecx, kSelf);
  // One asset that is not ready leaves the state at 1; two move it to 2 and store 2.0f in the
  // transition task.
  count.returns(2);
  call_this(InterimScreen_Update, kSelf);
  EXPECT_EQ(ld32(kSelf + 296), 2u);
  EXPECT_EQ(ldf32(kTransition + 172), 2.0f);
  // In state 2 the assets are no longer counted, so the mark is made once. The area update still
  // runs on each of the three calls.
  count.returns(0);
  count.clear();
  call_this(InterimScreen_Update, kSelf);
  EXPECT_EQ(ld32(kSelf + 296), 2u);
  EXPECT_EQ(count.count(), 0u);
  EXPECT_EQ(step.count(), 3u);
}

TEST_F(InterimScreenTest, BeginCloseAndConstruction) {
  auto& clear = fake(guest_addr::ClearField112, "ClearField112").returns(1);
  EXPECT_EQ(call_this(InterimScreen_Begin, kSelf), 0);
  EXPECT_EQ(c.g_eax, 1u);
  EXPECT_EQ(ld32(kSelf + 296), 1u);
  EXPECT_EQ(clear.call(0).ecx, kSelf);
  fake(guest_addr::TaskNode_DetachFromOwner, "Detach");
  fake(guest_addr::TaskNode_ReleaseAsset, "ReleaseAsset");
  // Empties the call log so that the comparison below sees only what Close does, in its order:
  // detach first, then release the asset.
  clear_calls();
  EXPECT_EQ(call_this(InterimScreen_Close, kSelf), 0);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Detach", "ReleaseAsset"}));
  auto& ctor = fake(guest_addr::SmallObject_ctor, "SmallObject_ctor").does([](GuestContext& g, const FakeCall&) { g.g_eax = g.g_ecx; });
  EXPECT_EQ(call_this(InterimScreen_ctor, kSelf), 0);
  EXPECT_EQ(c.g_eax, kSelf);
  EXPECT_EQ(ld32(kSelf), guest_data::InterimScreen_vtable);
  auto& alloc = fake(guest_addr::MemAlloc, "MemAlloc").returns(0x560000);
  EXPECT_EQ(call_std(InterimScreen_Create), 0);
  EXPECT_EQ(c.g_eax, 0x560000u);
  // 300 bytes are just enough to hold the state word at offset 296 as the last word.
  EXPECT_EQ(alloc.call(0).args[0], 300u);
  EXPECT_EQ(ld32(0x560000), guest_data::InterimScreen_vtable);
  EXPECT_EQ(ctor.count(), 2u);
  // When the allocation fails, Create hands back 0 and must not run the constructor, so its count
  // stays at 2.
  alloc.returns(0);
  call_std(InterimScreen_Create);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(ctor.count(), 2u);
}

}  // namespace interim_screen_test
