// The frame loop's vertical blank through the real functions: the display start-up creates the
// device (which connects the GPU's interrupt routine through the kernel) and installs the
// renderer's vertical-blank routine with the graphics library; a vertical blank the kernel
// delivers to that interrupt routine runs the renderer's routine, and the next frame-loop pass,
// paced by vertical blanks, runs a frame. The kernel's interrupt exports and the console's memory
// and settings are stood in for; the game's frame stages and the frame's timing and drawing steps
// are fakes that show whether a frame ran.

#include "runtime/core/guest_space.h"
#include "runtime/core/kernel_imports.h"
#include "runtime/core/testing/guest_test.h"
#include "title/engine/core/app_stages.h"
#include "title/engine/core/renderer_base.h"
#include "title/engine/renderer_front/renderer.h"
#include "title/platform/gfx_device.h"
#include "title/platform/gfx_state.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_engine_classes.h"
#include "title/symbols/engine_float_classes_b.h"
#include "title/symbols/engine_renderer.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vertex_programs.h"
#include "title/symbols/platform.h"

namespace vertical_blank_chain_test {

constexpr uint32_t kApp = 0x500000;
constexpr uint32_t kAppVtable = 0x501000;
constexpr uint32_t kStage1 = 0x502000;
constexpr uint32_t kStage2 = 0x502010;
constexpr uint32_t kRenderer = 0x510000;
constexpr uint32_t kConfig = 0x520000;
constexpr uint32_t kSlots = 0x530000;    // the title's kernel import slots
constexpr uint32_t kExports = 0x540000;  // the kernel exports behind them
constexpr uint32_t kArena = 0x1000000;   // what the physical allocations hand out
constexpr uint32_t kPmcPage = 0xFD000000;
constexpr uint32_t kPcrtcPage = 0xFD600000;
constexpr uint32_t kDmaPage = 0xFD800000;

class VerticalBlankChainTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    for (uint32_t page : {kPmcPage, kPcrtcPage, kDmaPage})
      ASSERT_TRUE(guest_space_commit(guest_base, page, 0x1000));
    kernel_import_slots_reset();
    stf32(guest_data::FloatOne, 1.0f);
    st32(guest_data::BaseRate, 60);
    st32(guest_data::TickRate, 60);
    stf32(guest_data::TimeScale, 1.0f);
    stf32(unplaced_datum(guest_unplaced_data::FrameRateSmoothing), 0.5f);
    put_words(unplaced_datum(guest_unplaced_data::LanguageTable), {0xFF, 0});

    // The application with the game's two frame stages, and the renderer the game published,
    // its base part as the base constructor leaves it (frames paced by the vertical blank).
    st32(kAppVtable + 4 * Application::kSlotFrameStage1, kStage1);
    st32(kAppVtable + 4 * Application::kSlotFrameStage2, kStage2);
    put_object(kApp, kAppVtable);
    st32(guest_data::ApplicationObject, kApp);
    stage1_ = &fake(kStage1, "FrameStage1");
    fake(kStage2, "FrameStage2");
    st8(kRenderer + RendererBase::kVblankSync, 1);
    st32(guest_data::RendererObject, kRenderer);
    guest_fill(kConfig, 0, Renderer::kConfigSize);
    st16(kConfig + Renderer::kConfigBackBufferWidth, 640);
    st16(kConfig + Renderer::kConfigBackBufferHeight, 480);
    st16(kConfig + Renderer::kConfigScreenWidth, 640);
    st16(kConfig + Renderer::kConfigScreenHeight, 480);
    st16(kConfig + Renderer::kConfigColourBits, 32);
    st16(kConfig + Renderer::kConfigDepthBits, 24);
    st8(kConfig + Renderer::kConfigVblankSync, 1);

    // The console: its video settings, its contiguous memory, and a GPU that takes up the
    // pushbuffer while the device waits.
    fake_unplaced(guest_unplaced::SysLib_GetVideoFlags).returns(0);
    fake_unplaced(guest_unplaced::SysLib_GetVideoStandard).returns(1);
    fake_unplaced(guest_unplaced::SysLib_GetLanguage).returns(1);
    fake(guest_addr::Xapi_AllocatePhysicalMemory, "Xapi_AllocatePhysicalMemory")
        .pops(16)
        .does([this](GuestContext& g, const FakeCall& k) {
          const uint32_t a = (next_ + k.args[2] - 1) & ~(k.args[2] - 1);
          next_ = a + k.args[0];
          g.g_eax = a;
        });
    fake(guest_addr::Xapi_Sleep, "Xapi_Sleep").pops(4).does([](GuestContext&, const FakeCall&) {
      st32(Nv2aPushbuffer::kDmaGetRegister, ld32(Nv2aPushbuffer::kDmaPutRegister));
    });
    fake(guest_addr::Gfx_PushMethod, "Gfx_PushMethod");
    // The kernel's interrupt exports: the routine and context the device connects are kept, to be
    // run at each vertical blank as the kernel's interrupt delivery does.
    export_fn(GfxKernelInterrupt::kHalGetInterruptVector, 8).returns(0x33);
    export_fn(GfxKernelInterrupt::kKeInitializeInterrupt, 28)
        .does([this](GuestContext&, const FakeCall& k) {
          interrupt_object_ = k.args[0];
          interrupt_routine_ = k.args[1];
          interrupt_context_ = k.args[2];
        });
    export_fn(GfxKernelInterrupt::kKeConnectInterrupt, 4).returns(1);

    // Steps of the start-up and of a frame that other libraries own.
    fake(guest_addr::RendererBase_UpdateSafeArea, "RendererBase_UpdateSafeArea");
    fake(guest_addr::CreateVertexPrograms, "CreateVertexPrograms");
    fake(guest_addr::DefinitionSet8_CreateObjects, "DefinitionSet8_CreateObjects");
    fake(guest_addr::FrameClock_Tick, "FrameClock_Tick").pops(4);
    for (const char* name :
         {guest_unplaced::Renderer_SetDefaultStates,
          guest_unplaced::Renderer_CreateFontTexture, guest_unplaced::Renderer_CreateWhiteTexture,
          guest_unplaced::Renderer_CreateBlackTexture, guest_unplaced::FrameTimer_BeginCpu,
          guest_unplaced::EngineClock_StampFrame, guest_unplaced::FrameTimer_UpdateGpu,
          guest_unplaced::FrameTimer_EndCpu, guest_unplaced::FrameTimer_UpdateFrameRate,
          guest_unplaced::FrameTimer_GpuStartCallback, guest_unplaced::FrameTimer_GpuEndCallback,
          guest_unplaced::TextOverlayHost_Render, guest_unplaced::Renderer_FinishFrame}) {
      fake_unplaced(name);
    }
  }
  void TearDown() override {
    kernel_import_slots_reset();
    for (uint32_t page : {kPmcPage, kPcrtcPage, kDmaPage}) guest_space_decommit(guest_base, page, 0x1000);
    GuestTest::TearDown();
  }
  FakeGuestFunction& export_fn(uint32_t ordinal, uint32_t pops) {
    const uint32_t slot = kSlots + 4 * ordinal;
    kernel_import_slot_record(ordinal, slot);
    st32(slot, kExports + 16 * ordinal);
    return fake(kExports + 16 * ordinal, "export").pops(pops);
  }
  // A vertical blank: the GPU marks it pending and the kernel runs the connected routine.
  void vertical_blank() {
    st32(Nv2aInterrupt::kPcrtcStatus, Nv2aInterrupt::kVerticalBlank);
    c.g_eax = 0;
    EXPECT_EQ(icall_std(interrupt_routine_, interrupt_object_, interrupt_context_), 8);
    EXPECT_EQ(c.g_eax, 1u) << "the vertical blank was taken";
    st32(Nv2aInterrupt::kPcrtcStatus, 0);
  }
  void run_frame() {
    c.g_eax = 0;
    EXPECT_EQ(call_this(EngineApplication_RunFrame, kApp), 0);
    EXPECT_EQ(c.al(), 1);
  }

  uint32_t next_ = kArena;
  uint32_t interrupt_object_ = 0;
  uint32_t interrupt_routine_ = 0;
  uint32_t interrupt_context_ = 0;
  FakeGuestFunction* stage1_ = nullptr;
};

TEST_F(VerticalBlankChainTest, AVerticalBlankAfterStartUpLetsTheNextPassRunAFrame) {
  EXPECT_EQ(call_this(Renderer_StartDisplay, kRenderer, kConfig), 4);
  ASSERT_EQ(c.g_eax, 1u) << "the display started";
  ASSERT_NE(interrupt_routine_, 0u) << "the device connected its interrupt routine";
  EXPECT_EQ(ld32(kRenderer + Renderer::kRefreshRate), 60u);

  // No blank yet: the pass waits.
  run_frame();
  EXPECT_EQ(stage1_->count(), 0u);

  vertical_blank();
  EXPECT_EQ(ld32(kRenderer + Renderer::kVblanksSinceFrame), 1u);
  EXPECT_EQ(ld32(kRenderer + Renderer::kVblankTotal), 1u);

  // One blank is enough at 60 of 60 frames a second: the frame runs and the count starts over.
  run_frame();
  EXPECT_EQ(stage1_->count(), 1u);
  EXPECT_EQ(stage1_->call(0).ecx, kApp);
  EXPECT_EQ(ld32(kRenderer + Renderer::kVblanksSinceFrame), 0u);
  EXPECT_EQ(ld32(kRenderer + Renderer::kVblankTotal), 1u);

  // And again for the next blank.
  run_frame();
  EXPECT_EQ(stage1_->count(), 1u);
  vertical_blank();
  run_frame();
  EXPECT_EQ(stage1_->count(), 2u);
  EXPECT_EQ(ld32(kRenderer + Renderer::kVblankTotal), 2u);
}

}  // namespace vertical_blank_chain_test
