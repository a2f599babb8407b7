/*
 * Runs the renderer's routines against guest memory and checks what they write, answer and call.
 * Neighbouring functions are replaced by fakes that record their arguments and order, so a test
 * sets a fake's answer or a memory word, makes the call, then reads fields back at the Renderer
 * offsets. RendererTest covers the constructor and the building of the presentation words from a
 * configuration, the video standard, the video flags and the language. DisplayTest adds graphics
 * fakes for start-up, reset, shut-down, the vertical-blank count and the device-object list.
 * Start-up and reset begin by building the presentation words, so their tests look at the call log
 * after that part.
 */
#include "title/engine/renderer_front/renderer.h"

#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/engine/core/app_stages.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_engine_classes.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_vertex_programs.h"
#include "title/symbols/platform.h"

namespace renderer_test {

constexpr uint32_t kRenderer = 0x520000;
constexpr uint32_t kApp = 0x500000;
// Guest address of the caller's configuration. It is not Renderer::kConfig, the offset 4 in the
// renderer where the copy lands; the tests use both.
constexpr uint32_t kConfig = 0x540000;

using Log = std::vector<std::string>;

// List_ForEach (first node, callback, context) as the list walk does it: the next link read before
// each call, the callback called at its guest address, stopping at the first false answer. The
// nodes and callbacks it was handed are kept.
std::vector<uint32_t> walk_firsts, walk_callbacks;
// Stands in for the list step while running the real callback. The first node comes in ecx, the
// callback and its context on the stack. An empty list answers 1, since ok starts at 1 and the
// loop is not entered.
void list_walk() {
  GuestContext& g = guest_ctx();
  const uint32_t callback = g.arg(0), context = g.arg(1);
  walk_firsts.push_back(g.g_ecx);
  walk_callbacks.push_back(callback);
  uint8_t ok = 1;
  for (uint32_t node = g.g_ecx; node != 0 && ok != 0;) {
    // A node is {previous, next}, so the next link is at +4. Reading it first lets the callback
    // unlink or free its node without breaking the walk.
    const uint32_t next = ld32(node + 4);
    g.icall_cdecl(0x1234, callback, node, context);
    // Only the low byte of the answer counts; the rest of eax may hold anything.
    ok = g.al();
    node = next;
  }
  g.set_al(ok);
  // Drops the two stack arguments, 4 bytes each.
  g.ret(8);
}

class RendererTest : public GuestTest {
 protected:
  // The defaults describe a 60 Hz console: standard 1 with no flags, as in the first row of the
  // video cases. Language 2 maps to 20 through the table written here. A test that needs something
  // else changes the fake's answer before its call.
  void SetUp() override {
    GuestTest::SetUp();
    stf32(guest_data::FloatOne, 1.0f);
    st32(guest_data::ApplicationObject, kApp);
    video_flags_ = &fake_unplaced(guest_unplaced::SysLib_GetVideoFlags).returns(0);
    standard_ = &fake_unplaced(guest_unplaced::SysLib_GetVideoStandard).returns(1);
    language_ = &fake_unplaced(guest_unplaced::SysLib_GetLanguage).returns(2);
    safe_area_ = &fake(guest_addr::RendererBase_UpdateSafeArea, "UpdateSafeArea");
    // LanguageTable: {1 -> 10}, {2 -> 20}, end.
    put_words(unplaced_datum(guest_unplaced_data::LanguageTable), {1, 10, 2, 20, 0xFF, 0});
    put_config(640, 480, 32, 24, 1);
  }
  // Clears all 24 bytes first, so fields not named here are 0. Screen and back-buffer sizes get
  // the same values; a test that must tell them apart has to overwrite one afterwards.
  void put_config(uint16_t w, uint16_t h, uint16_t colour, uint16_t depth, uint8_t vsync) {
    guest_fill(kConfig, 0, 24);
    st16(kConfig + Renderer::kConfigBackBufferWidth, w);
    st16(kConfig + Renderer::kConfigBackBufferHeight, h);
    st16(kConfig + Renderer::kConfigScreenWidth, w);
    st16(kConfig + Renderer::kConfigScreenHeight, h);
    st16(kConfig + Renderer::kConfigColourBits, colour);
    st16(kConfig + Renderer::kConfigDepthBits, depth);
    st8(kConfig + Renderer::kConfigVblankSync, vsync);
  }
  // Reads one of the global rate words, which have no fixed address constant and are found through
  // unplaced_datum.
  uint32_t rate(const GuestUnplacedDatum& d) { return ld32(unplaced_datum(d)); }
  FakeGuestFunction* video_flags_ = nullptr;
  FakeGuestFunction* standard_ = nullptr;
  FakeGuestFunction* language_ = nullptr;
  FakeGuestFunction* safe_area_ = nullptr;
};

// The object is filled with 0xEE beforehand, so each 0 read back was written by the constructor.
// The base constructor is a fake that writes nothing, so the vtable found at the end is the
// derived class's own store.
TEST_F(RendererTest, ConstructorBuildsTheBaseThenItsOwnState) {
  guest_fill(kRenderer, 0xEE, Renderer::kSize);
  FakeGuestFunction& base = fake(guest_addr::RendererBase_ctor, "RendererBase_ctor");
  c.g_eax = 0;
  // The call helpers answer the number of argument bytes the routine pops: 0 here, 4 for the
  // routines that take one argument. The routine's own result is in eax.
  EXPECT_EQ(call_this(Renderer_ctor, kRenderer), 0);
  EXPECT_EQ(c.g_eax, kRenderer);
  EXPECT_EQ(base.call(0).ecx, kRenderer);
  // Both list words, head and tail, must be 0 for an empty list. Of the four cleared floats only
  // the last, at +12, is checked.
  for (uint32_t w :
       {Renderer::kDeviceObjects, Renderer::kDeviceObjects + 4, Renderer::kVblanksSinceFrame,
        Renderer::kVblankTotal, Renderer::kDevice, Renderer::kFontTexture, Renderer::kWhiteTexture,
        Renderer::kBlackTexture, Renderer::kScreenOffsetX, Renderer::kScreenOffsetY,
        Renderer::kClearedFloats + 12, Renderer::kSpareWord, Renderer::kTextureMemory}) {
    EXPECT_EQ(ld32(kRenderer + w), 0u) << std::hex << w;
  }
  EXPECT_EQ(ld8(kRenderer + Renderer::kGammaRampActive), 0);
  EXPECT_EQ(ld32(kRenderer + Renderer::kLastTargetRate), 60u);
  EXPECT_EQ(floats_at(kRenderer + Renderer::kBaseMatrix, 16),
            (std::vector<float>{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}));
  EXPECT_EQ(ld32(kRenderer + Renderer::kVtable),
            guest_data::Renderer_vtable);
}

// The first two words are what the video fakes answer; the other five are the values expected
// after the build.
struct VideoCase {
  uint32_t standard, flags;
  uint32_t refresh, half, pal60, present_flags, widescreen;
};

// Standard 3 gives 50 Hz unless flag 0x40 is set, which gives 60 Hz and sets the pal60 word. Flag
// 0x01 adds 0x10 to the present flags and turns widescreen on; flag 0x08 adds 0x40. Flags 0x09
// therefore give 0x50. The half rate is the refresh rate divided by two, 30 or 25.
TEST_F(RendererTest, PresentParamsFollowTheVideoStandardAndFlags) {
  const VideoCase cases[] = {
      {1, 0, 60, 30, 0, 0, 0},       {3, 0, 50, 25, 0, 0, 0},
      {3, 0x40, 60, 30, 1, 0, 0},  // a 50 Hz console allowed to run at 60 Hz
      {1, 0x01, 60, 30, 0, 0x10, 1}, {1, 0x09, 60, 30, 0, 0x50, 1},  // wide and progressive
      {3, 0x08, 50, 25, 0, 0x40, 0},
  };
  for (const VideoCase& k : cases) {
    standard_->returns(k.standard);
    video_flags_->returns(k.flags);
    // Cleared for each case so that a 1 from an earlier wide case cannot carry over. An expected 0
    // thus shows only that the routine did not set it.
    st32(kApp + Application::kWidescreen, 0);
    st8(guest_data::WidescreenFlag, 0);
    // 7 is neither expected value, so a 0 or 1 afterwards was written by the routine.
    st32(kApp + Application::kPal60, 7);
    EXPECT_EQ(call_this(Renderer_BuildPresentParams, kRenderer, kConfig), 4);
    EXPECT_EQ(ld32(kRenderer + Renderer::kRefreshRate), k.refresh) << k.standard << " " << k.flags;
    EXPECT_EQ(rate(guest_unplaced_data::DisplayRefreshRate), k.refresh);
    EXPECT_EQ(rate(guest_unplaced_data::TargetFrameRate), k.refresh);
    EXPECT_EQ(rate(guest_unplaced_data::DisplayHalfRate), k.half);
    EXPECT_EQ(ld32(kApp + Application::kPal60), k.pal60);
    EXPECT_EQ(ld32(kRenderer + Renderer::kPresentFlags), k.present_flags);
    EXPECT_EQ(ld32(kApp + Application::kWidescreen), k.widescreen);
    EXPECT_EQ(ld8(guest_data::WidescreenFlag), k.widescreen);
  }
}

TEST_F(RendererTest, PresentParamsTakeTheFormatsAndIntervalFromTheConfig) {
  // 68 bytes are the 17 presentation words; the pattern shows up any word the build leaves
  // unwritten.
  guest_fill(kRenderer + Renderer::kPresentParams, 0xAB, 68);
  put_config(720, 576, 16, 16, 0);
  call_this(Renderer_BuildPresentParams, kRenderer, kConfig);
  std::vector<uint32_t> words;
  for (uint32_t i = 0; i < 17; ++i)
    words.push_back(ld32(kRenderer + Renderer::kPresentParams + 4 * i));
  // Word i lies at kPresentParams + 4 * i. 16-bit colour gives format 5 in word 2, 16-bit depth
  // gives 0x2C in word 9, and sync off gives 0x80000000 in word 12. Word 11 stays 60 despite the
  // 576 lines, because the rate follows the video standard and not the size.
  EXPECT_EQ(words, (std::vector<uint32_t>{720, 576, 5, 1, 0x11, 1, 0, 0, 1, 0x2C, 0, 60, 0x80000000,
                                          0, 0, 0, 0}));
  put_config(640, 480, 32, 24, 1);
  call_this(Renderer_BuildPresentParams, kRenderer, kConfig);
  EXPECT_EQ(ld32(kRenderer + Renderer::kBackBufferFormat), 6u);
  EXPECT_EQ(ld32(kRenderer + Renderer::kAutoDepthStencilFormat), 0x2Au);
  EXPECT_EQ(ld32(kRenderer + Renderer::kPresentationInterval), 1u);
  // The configuration is also copied into the object, so the address is the renderer, plus the
  // copy's offset, plus the field's offset: 4 + 6.
  EXPECT_EQ(ld16(kRenderer + Renderer::kConfig + Renderer::kConfigScreenWidth), 640);
  EXPECT_EQ(ld32(kRenderer + Renderer::kTargetWidth), 640u);
  EXPECT_EQ(ld32(kRenderer + Renderer::kTargetHeight), 480u);
  // One safe-area update for each of the two builds.
  EXPECT_EQ(safe_area_->count(), 2u);
}

// The order of the cases matters, since the language word is not reset between them. 2 stores 20
// and 1 stores 10; 7 is not in the table, so 10 stays. 0xFF equals the end mark, which must end
// the search and not count as a match.
TEST_F(RendererTest, TheLanguageComesFromTheTableOrStays) {
  for (auto [lang, want] : {std::pair<uint32_t, uint8_t>{2, 20}, {1, 10}, {7, 10}, {0xFF, 10}}) {
    language_->returns(lang);
    call_this(Renderer_BuildPresentParams, kRenderer, kConfig);
    EXPECT_EQ(ld8(kApp + Application::kLanguage), want) << lang;
  }
}

// A table without its end entry (its contents are not known) is walked to its end only: the
// language in the word just past it is not taken.
TEST_F(RendererTest, ATableWithoutItsEndIsNotReadPast) {
  const uint32_t table = unplaced_datum(guest_unplaced_data::LanguageTable);
  // The table is 256 bytes, 32 entries of 8. Filling it with zeros leaves no end mark, and the
  // matching entry is put at the first byte past it.
  guest_fill(table, 0, 256);
  put_words(table + 256, {3, 30});
  language_->returns(3);
  st8(kApp + Application::kLanguage, 5);
  call_this(Renderer_BuildPresentParams, kRenderer, kConfig);
  EXPECT_EQ(ld8(kApp + Application::kLanguage), 5u);
  // Offset 248 is entry 31, the last one. The 31 zero entries before it must not stop the search.
  put_words(table + 248, {3, 33});  // the last entry is still found
  call_this(Renderer_BuildPresentParams, kRenderer, kConfig);
  EXPECT_EQ(ld8(kApp + Application::kLanguage), 33u);
}

// --- start-up, reset and shut-down ---------------------------------------------------------------

class DisplayTest : public RendererTest {
 protected:
  // Each fake pops the argument bytes of the function it replaces; a wrong count would leave the
  // guest stack unbalanced. Device creation succeeds by default: it answers 0 and stores a made-up
  // device through its sixth argument.
  void SetUp() override {
    RendererTest::SetUp();
    fake_unplaced(guest_unplaced::Gfx_SetPushBufferSize).pops(8);
    create_ = &fake_unplaced(guest_unplaced::Gfx_CreateDevice)
                   .pops(24)
                   .returns(0)
                   .does([](GuestContext&, const FakeCall& k) { st32(k.args[5], 0xDE71CE); });
    for (const char* n : {guest_unplaced::RenderStateShadow_Capture, guest_unplaced::Gfx_Swap,
                          guest_unplaced::Gfx_SetShaderConstantMode}) {
      fake_unplaced(n).pops(4);
    }
    clear_ = &fake_unplaced(guest_unplaced::Gfx_Clear).pops(24);
    fake(guest_addr::CreateVertexPrograms, "CreateVertexPrograms");
    fake(guest_addr::DefinitionSet8_CreateObjects, "DefinitionSet8_CreateObjects");
    viewport_ = &fake(guest_addr::Renderer_SetViewport, "SetViewport")
                     .pops(8)
                     .does([this](GuestContext&, const FakeCall& k) {
                       // The first argument is a pointer to {x, y, width, height}. The words are
                       // copied during the call because the record keeps only the pointer, and the
                       // memory may change later.
                       view_ = {ld32(k.args[0]), ld32(k.args[0] + 4), ld32(k.args[0] + 8),
                                ld32(k.args[0] + 12)};
                     });
    for (const char* n :
         {guest_unplaced::Renderer_SetDefaultStates, guest_unplaced::Renderer_CreateFontTexture,
          guest_unplaced::Renderer_CreateWhiteTexture,
          guest_unplaced::Renderer_CreateBlackTexture}) {
      fake_unplaced(n);
    }
    vblank_callback_ = &fake_unplaced(guest_unplaced::Gfx_SetVerticalBlankCallback).pops(4);
  }
  // Gives the calls logged after the language query, the last faked call of the presentation
  // build. The query itself is left out, and without one the result is empty. Clear the log
  // between two runs, or the second build's earlier calls appear in the result.
  Log after_build() const {
    Log out;
    bool on = false;
    for (const auto& s : call_log()) {
      if (s == "SysLib_GetLanguage") {
        on = true;
        continue;
      }
      if (on) out.push_back(s);
    }
    return out;
  }
  FakeGuestFunction* create_ = nullptr;
  FakeGuestFunction* clear_ = nullptr;
  FakeGuestFunction* viewport_ = nullptr;
  FakeGuestFunction* vblank_callback_ = nullptr;
  std::vector<uint32_t> view_;
};

// The order checked here is a dependency order: the device is created before anything draws or
// makes textures, and the vertical-blank routine is installed last, once the rest is set up.
TEST_F(DisplayTest, StartDisplaySetsUpEverythingInOrder) {
  c.g_eax = 0;
  EXPECT_EQ(call_this(Renderer_StartDisplay, kRenderer, kConfig), 4);
  EXPECT_EQ(c.g_eax, 1u);
  EXPECT_EQ(
      after_build(),
      (Log{"Gfx_SetPushBufferSize", "Gfx_CreateDevice", "RenderStateShadow_Capture",
           "CreateVertexPrograms", "DefinitionSet8_CreateObjects", "Gfx_Clear", "Gfx_Swap",
           "Gfx_Clear",
           "Gfx_SetShaderConstantMode", "SetViewport", "Renderer_SetDefaultStates",
           "Renderer_CreateFontTexture", "Renderer_CreateWhiteTexture",
           "Renderer_CreateBlackTexture", "Gfx_SetVerticalBlankCallback"}));
  const FakeCall& made = create_->call(0);
  // The fifth argument is the address of the presentation words in the renderer, and the sixth the
  // address of its device field. That is how the fake's device value reaches kDevice.
  EXPECT_EQ(std::vector<uint32_t>(made.args, made.args + 6),
            (std::vector<uint32_t>{0, 1, 0, 0x40, kRenderer + Renderer::kPresentParams,
                                   kRenderer + Renderer::kDevice}));
  EXPECT_EQ(ld32(kRenderer + Renderer::kDevice), 0xDE71CEu);
  EXPECT_EQ(ld32(kRenderer + Renderer::kTextureMemory), 0x584000u);
  EXPECT_EQ(clear_->call(0).args[2], 0xF3u);
  EXPECT_EQ(clear_->call(0).arg_f32(4), 1.0f);
  EXPECT_EQ(view_, (std::vector<uint32_t>{0, 0, 640, 480}));
  EXPECT_EQ(viewport_->call(0).args[1], 0u);
  // The routine installed is the renderer's vertical-blank counter of the title image.
  EXPECT_EQ(vblank_callback_->call(0).args[0], guest_addr::Renderer_CountFrameTick);
}

// The routine the start-up installs, reached at its address: each blank adds one to both counts
// of the renderer RendererObject names, and touches nothing else of it (the frame loop alone
// clears the count since the last frame).
TEST_F(DisplayTest, TheVerticalBlankRoutineCountsOnTheRendererObject) {
  guest_fill(kRenderer, 0x5A, Renderer::kSize);
  st32(guest_data::RendererObject, kRenderer);
  st32(kRenderer + Renderer::kVblanksSinceFrame, 0);
  // Two below the wrap: the first blank gives 0xFFFFFFFF and the second 0.
  st32(kRenderer + Renderer::kVblankTotal, 0xFFFFFFFEu);
  std::vector<uint8_t> before(Renderer::kSize);
  for (uint32_t i = 0; i < Renderer::kSize; ++i) before[i] = ld8(kRenderer + i);
  EXPECT_EQ(icall_std(guest_addr::Renderer_CountFrameTick), 0);
  EXPECT_EQ(ld32(kRenderer + Renderer::kVblanksSinceFrame), 1u);
  EXPECT_EQ(ld32(kRenderer + Renderer::kVblankTotal), 0xFFFFFFFFu);
  EXPECT_EQ(icall_std(guest_addr::Renderer_CountFrameTick), 0);
  EXPECT_EQ(ld32(kRenderer + Renderer::kVblanksSinceFrame), 2u);
  EXPECT_EQ(ld32(kRenderer + Renderer::kVblankTotal), 0u);  // the total wraps
  for (uint32_t i = 0; i < Renderer::kSize; ++i) {
    // Skips the 8 bytes of the two counters, 0x978 to 0x97F. The next field, kLastTargetRate at
    // 0x980, is compared again.
    if (i >= Renderer::kVblanksSinceFrame && i < Renderer::kVblankTotal + 4) continue;
    ASSERT_EQ(ld8(kRenderer + i), before[i]) << "byte +" << i;
  }
  EXPECT_TRUE(call_log().empty());
}

// The texture tally is set even when creation fails, but only if it was 0. The failed start makes
// no call after Gfx_CreateDevice, so nothing uses a missing device.
TEST_F(DisplayTest, ADeviceThatIsNotCreatedAnswersZeroAfterTheTextureTally) {
  create_->returns(0x80004005);
  st32(kRenderer + Renderer::kTextureMemory, 0);
  // A value other than 0 or 1, so the 0 read afterwards must come from the routine.
  c.g_eax = 5;
  call_this(Renderer_StartDisplay, kRenderer, kConfig);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(ld32(kRenderer + Renderer::kTextureMemory), 0x584000u);
  EXPECT_EQ(after_build(), (Log{"Gfx_SetPushBufferSize", "Gfx_CreateDevice"}));
  // A tally already there is kept.
  st32(kRenderer + Renderer::kTextureMemory, 1234);
  call_this(Renderer_StartDisplay, kRenderer, kConfig);
  EXPECT_EQ(ld32(kRenderer + Renderer::kTextureMemory), 1234u);
}

// An answer of 1 counts as a refusal, so the routine does not look for negative codes alone. After
// a good reset the screen is cleared and the viewport set, but shader mode, default states,
// textures and the blank callback are not set up again as at start-up.
TEST_F(DisplayTest, ResetAnswersZeroWhenRefusedAndClearsOtherwise) {
  FakeGuestFunction& reset = fake_unplaced(guest_unplaced::Gfx_Reset).pops(4).returns(1);
  call_this(Renderer_ResetDisplay, kRenderer, kConfig);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(after_build(), Log{"Gfx_Reset"});
  reset.returns(0);
  // Empties the log and the fakes' records, so call(0) below is the second reset.
  clear_calls();
  call_this(Renderer_ResetDisplay, kRenderer, kConfig);
  EXPECT_EQ(c.g_eax, 1u);
  EXPECT_EQ(after_build(), (Log{"Gfx_Reset", "Gfx_Clear", "Gfx_Swap", "Gfx_Clear", "SetViewport"}));
  EXPECT_EQ(reset.call(0).args[0], kRenderer + Renderer::kPresentParams);
}

TEST_F(DisplayTest, ShutdownReleasesTheFontTellsTheObjectsAndReleasesTheDevice) {
  constexpr uint32_t kObjA = 0x560000, kObjB = 0x560100, kVt = 0x561000;
  FakeGuestFunction& release_a = fake(0x562000, "ReleaseA");
  fake(0x562010, "ReleaseB");
  // The release function goes in slot 1, kSlotReleaseDeviceResources. Each object has its own
  // table so that the log tells the two releases apart.
  put_vtable(kVt, {0, 0x562000});
  put_vtable(kVt + 0x10, {0, 0x562010});
  put_object(kObjA, kVt);
  put_object(kObjB, kVt + 0x10);
  // deviceObjects: A then B, linked through their nodes at +4 {previous, next}.
  put_words(kRenderer + Renderer::kDeviceObjects, {kObjA + 4, kObjB + 4});
  put_words(kObjA + 4, {0, kObjB + 4});
  put_words(kObjB + 4, {kObjA + 4, 0});
  st32(kRenderer + Renderer::kFontTexture, 0xF0);
  st32(kRenderer + Renderer::kDevice, 0xDE);
  st32(kRenderer + Renderer::kWhiteTexture, 0xAA);
  FakeGuestFunction& release = fake(guest_addr::Gfx_Release, "Gfx_Release").pops(4);
  fake_unplaced(guest_unplaced::Gfx_ReleaseDevice);
  // These vectors are globals and keep their contents between tests.
  walk_firsts.clear();
  walk_callbacks.clear();
  // Puts the working walk at the list step's address instead of a plain fake, so the renderer's
  // real callback runs for both nodes.
  map(guest_addr::List_ForEach, list_walk);
  c.g_eax = 0;
  EXPECT_EQ(call_this(Renderer_ShutdownDisplay, kRenderer), 0);
  EXPECT_EQ(c.g_eax, 1u);
  // The objects are walked from the head through the list step at its own address.
  EXPECT_EQ(walk_firsts, std::vector<uint32_t>{kObjA + 4});
  EXPECT_EQ(walk_callbacks, std::vector<uint32_t>{guest_addr::Renderer_ReleaseDeviceObjectNode});
  // The device goes last, after the font and the objects' resources have been released.
  EXPECT_EQ(call_log(), (Log{"Gfx_Release", "ReleaseA", "ReleaseB", "Gfx_ReleaseDevice"}));
  EXPECT_EQ(release.call(0).args[0], 0xF0u);
  EXPECT_EQ(release_a.call(0).ecx, kObjA);
  EXPECT_EQ(ld32(kRenderer + Renderer::kFontTexture), 0u);
  EXPECT_EQ(ld32(kRenderer + Renderer::kDevice), 0u);
  // Shut-down leaves the white texture's field as it was; only the font and device fields are
  // zeroed.
  EXPECT_EQ(ld32(kRenderer + Renderer::kWhiteTexture), 0xAAu);
  clear_calls();
  // The font and device fields are now 0, so neither is released twice. The list is not emptied by
  // shut-down, so its objects are told again and must bear a repeated release.
  call_this(Renderer_ShutdownDisplay, kRenderer);  // twice: only the objects again
  EXPECT_EQ(call_log(), (Log{"ReleaseA", "ReleaseB"}));
}

// The step of that walk: the object of the node (the node is its second word) releases its
// resources, and the walk goes on whatever the object answers.
TEST_F(DisplayTest, TheShutdownStepReleasesTheNodesObjectAndGoesOn) {
  constexpr uint32_t kObj = 0x560000, kVt = 0x561000;
  FakeGuestFunction& release = fake(0x562000, "Release").returns(0);
  put_vtable(kVt, {0, 0x562000});
  put_object(kObj, kVt);
  c.g_eax = 0;
  // The node passed is the object's address plus 4, and the step subtracts that to find the
  // object. It pops nothing: the caller removes both arguments, matching the cdecl call in
  // list_walk.
  EXPECT_EQ(call_std(Renderer_ReleaseDeviceObjectNode, kObj + Renderer::kDeviceObjectNode, 0x77u),
            0);
  // The object answered 0, yet the step must answer 1; passing the 0 on would end the walk and
  // leave later objects unreleased.
  EXPECT_EQ(c.al(), 1);
  ASSERT_EQ(release.count(), 1u);
  EXPECT_EQ(release.call(0).ecx, kObj);
  EXPECT_EQ(release.call(0).ret, guest_addr::Renderer_ReleaseDeviceObjectNode + 1);
}

// Flag value 1 frees the memory and 0 does not, so the number of frees equals the flag. The
// renderer's address is answered in both cases.
TEST_F(DisplayTest, DestructorsShutDownThenRunTheBaseDestructor) {
  FakeGuestFunction& base =
      fake(guest_addr::RendererBase_dtor, "RendererBase_dtor")
          .does([](GuestContext&, const FakeCall& k) {
            // Checked during the call, because the derived vtable must be in place when the base
            // destructor starts. Nothing in this test stores it, so the destructor does.
            EXPECT_EQ(ld32(k.ecx), guest_data::Renderer_vtable);
          });
  FakeGuestFunction& free = fake(guest_addr::MemFree, "MemFree");
  fake(guest_addr::List_ForEach, "List_ForEach");  // the device objects' walk
  for (uint32_t flags : {0u, 1u}) {
    clear_calls();
    EXPECT_EQ(call_this(Renderer_Delete, kRenderer, flags), 4);
    EXPECT_EQ(c.g_eax, kRenderer);
    EXPECT_EQ(free.count(), flags);
    EXPECT_EQ(base.count(), 1u);
  }
}

// The list links nodes, not objects: 0x570000 goes in and out as 0x570004. Both calls must use the
// same offset, or removal would be handed a node that was never added.
TEST_F(DisplayTest, DeviceObjectsJoinAndLeaveThroughTheirSecondWord) {
  FakeGuestFunction& append = fake(guest_addr::List_Append, "List_Append").pops(4);
  FakeGuestFunction& remove = fake(guest_addr::List_Remove, "List_Remove").pops(4);
  EXPECT_EQ(call_this(Renderer_RegisterDeviceObject, kRenderer, 0x570000u), 4);
  EXPECT_EQ(call_this(Renderer_UnregisterDeviceObject, kRenderer, 0x570000u), 4);
  EXPECT_EQ(append.call(0).ecx, kRenderer + Renderer::kDeviceObjects);
  EXPECT_EQ(append.call(0).args[0], 0x570004u);
  EXPECT_EQ(remove.call(0).ecx, kRenderer + Renderer::kDeviceObjects);
  EXPECT_EQ(remove.call(0).args[0], 0x570004u);
}

}  // namespace renderer_test
