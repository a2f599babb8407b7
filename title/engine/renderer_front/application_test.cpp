#include "title/engine/renderer_front/application.h"

#include <cstring>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/engine/core/app_stages.h"
#include "title/engine/core/ref_string.h"
#include "title/engine/core/string_array.h"
#include "title/engine/renderer/texture_projector.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_renderer.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/platform.h"

namespace application_test {

constexpr uint32_t kApp = 0x500000;        // the application object
constexpr uint32_t kAppVtable = 0x510000;  // its table (slots 0 to 39)
constexpr uint32_t kSlotFakes = 0x600000;  // fake for slot n at + 0x10 n
constexpr uint32_t kRenderer = 0x520000;   // the published renderer
constexpr uint32_t kPathText = 0x540000;   // where the path fakes keep the built text
constexpr uint32_t kNameChars = 0x541000;  // the application's name characters

// These names are what call_log returns, so the expected logs are spelled with them. A slot that
// is no stage appears by number, for example slot12.
std::string slot_name(uint32_t n) {
  switch (n) {
    case Application::kSlotStartupStage1:
      return "Startup1";
    case Application::kSlotStartupStage2:
      return "Startup2";
    case Application::kSlotStartupStage3:
      return "Startup3";
    case Application::kSlotShutdownStage1:
      return "Shutdown1";
    case Application::kSlotShutdownStage2:
      return "Shutdown2";
    case Application::kSlotShutdownStage3:
      return "Shutdown3";
    case Application::kSlotRunFrame:
      return "RunFrame";
    default:
      return "slot" + std::to_string(n);
  }
}

// Kept outside the fixture because the idle function is a plain function with no object to write
// to; SetUp therefore has to reset it for each test.
int s_idle_calls = 0;
void idle_for_test() { ++s_idle_calls; }

// Address 0 gives empty text, since an empty RefString holds 0 as its character pointer.
std::string guest_text(uint32_t a) { return a == 0 ? std::string() : guest_string(a); }

// Prepares a run in which each stage succeeds, no launch data is left and the path routines work.
// A test then changes just the answers or words it is about.
class ApplicationTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    // Each of the 40 table entries gets its own address, 16 bytes apart, so the address called
    // identifies the slot.
    for (uint32_t n = 0; n < 40; ++n) st32(kAppVtable + 4 * n, kSlotFakes + 0x10 * n);
    // Slots 2 to 28 get a fake that answers true. The remaining entries hold an address but no
    // fake, and their slots_ pointers stay null.
    for (uint32_t n = 2; n <= 28; ++n)
      slots_[n] = &fake(kSlotFakes + 0x10 * n, slot_name(n)).returns(1);
    put_object(kApp, kAppVtable);
    st32(guest_data::ApplicationObject, kApp);
    st32(guest_data::RendererObject, kRenderer);
    overlay_init_ = &fake_unplaced(guest_unplaced::TextOverlayHost_Init);
    // The two textures get different answers, so storing them in swapped fields would show.
    tex_a_ = &fake(guest_addr::Renderer_DefaultTextureA, "DefaultTextureA").returns(0xA0A0);
    tex_b_ = &fake_unplaced(guest_unplaced::Renderer_DefaultTextureB).returns(0xB0B0);
    // Leaves the buffer untouched, so its first byte is still 0 after the fetch. That byte, not
    // the value returned here, makes the relaunch send the option word.
    launch_info_ =
        &fake_unplaced(guest_unplaced::SysLib_GetLaunchInfo).pops(8).returns(LaunchData::kNoneLeft);
    // The data buffer is a local of Title_Relaunch on the guest stack and is gone once the routine
    // returns, so text and data are copied during the call.
    launch_image_ = &fake_unplaced(guest_unplaced::SysLib_LaunchImage)
                         .pops(8)
                         .does([this](GuestContext&, const FakeCall& k) {
                           launched_text_ = guest_text(k.args[0]);
                           launched_data_.assign(guest_ptr(k.args[1]),
                                                 guest_ptr(k.args[1]) + LaunchData::kSize);
                         });
    put_path_fakes();
    s_idle_calls = 0;
    saved_wait_ = TitleMainIdle::wait;
    TitleMainIdle::wait = idle_for_test;
  }
  // The idle wait is process-wide: give the next test program the one it had.
  void TearDown() override {
    TitleMainIdle::wait = saved_wait_;
    GuestTest::TearDown();
  }
  TitleMainIdle::WaitFn saved_wait_ = nullptr;

  // RefString stand-ins that build the path as host text and keep its characters at kPathText
  // (the string's pointer is 0 while the text is empty, as for a real RefString).
  void put_path_fakes() {
    // Rewrites the whole text at the same address after each step and points the guest string at
    // it, for example "D:\", then "D:\torvale", then "D:\torvale.xbe".
    auto publish = [this](uint32_t self) {
      guest_write_string(kPathText, path_);
      st32(self + RefString::kChars, path_.empty() ? 0 : kPathText);
    };
    fake(guest_addr::RefString_InitFromCStr, "InitFromCStr")
        .pops(4)
        .does([this, publish](GuestContext&, const FakeCall& k) {
          path_ = guest_text(k.args[0]);
          publish(k.ecx);
        });
    // The argument is another RefString, so its characters are reached through the pointer inside
    // it; the C-string variant is handed the characters themselves.
    fake(guest_addr::RefString_Append, "Append")
        .pops(4)
        .does([this, publish](GuestContext&, const FakeCall& k) {
          path_ += guest_text(ld32(k.args[0] + RefString::kChars));
          publish(k.ecx);
        });
    fake(guest_addr::RefString_AppendCStr, "AppendCStr")
        .pops(4)
        .does([this, publish](GuestContext&, const FakeCall& k) {
          path_ += guest_text(k.args[0]);
          publish(k.ecx);
        });
    // Just counts and logs the call, which is enough to check when the path is given up.
    release_ = &fake(guest_addr::RefString_Release, "Release");
  }

  // The title texts the relaunch reads.
  void put_texts(const char* prefix, const char* suffix, const char* word) {
    guest_write_string(unplaced_datum(guest_unplaced_data::ImagePathPrefix), prefix);
    guest_write_string(unplaced_datum(guest_unplaced_data::ImagePathSuffix), suffix);
    guest_write_string(guest_data::RelaunchOptionWord, word);
  }

  // Indexed by table slot; a test uses an entry to change a stage's answer or count its calls.
  FakeGuestFunction* slots_[40] = {};
  FakeGuestFunction* overlay_init_ = nullptr;
  FakeGuestFunction* tex_a_ = nullptr;
  FakeGuestFunction* tex_b_ = nullptr;
  FakeGuestFunction* launch_info_ = nullptr;
  FakeGuestFunction* launch_image_ = nullptr;
  FakeGuestFunction* release_ = nullptr;
  std::string path_;
  std::string launched_text_;
  std::vector<uint8_t> launched_data_;
};

using Log = std::vector<std::string>;
// The calls of a successful start, up to the frame loop. TextureProjector_Init runs as real code
// and so is not logged itself; the two texture requests it makes stand for it.
const Log kFullRun = {"Startup1",        "Startup2",
                      "Startup3",        "TextOverlayHost_Init",
                      "DefaultTextureA", "Renderer_DefaultTextureB"};

// --- Application_Run --------------------------------------------------------------------------

TEST_F(ApplicationTest, RunWithoutAnApplicationAnswersFalseAndCallsNothing) {
  st32(guest_data::ApplicationObject, 0);
  // With all bits set beforehand, an AL of 0 must come from the routine, as no faked call is made
  // that could change EAX.
  c.g_eax = 0xFFFFFFFF;
  EXPECT_EQ(call_std(Application_Run), 0);
  EXPECT_EQ(c.al(), 0);
  EXPECT_TRUE(call_log().empty());
}

struct StageFailure {
  uint32_t failing;
  Log calls;
};

TEST_F(ApplicationTest, AFailingStartupStageEndsTheRunWithFalse) {
  // A failure in stage 1 or 2 ends the run at once. A failure in stage 3 first calls shut-down
  // stage 2 alone, and that stage's answer of 1 must not replace the false that Application_Run
  // returns.
  const StageFailure cases[] = {
      {Application::kSlotStartupStage1, {"Startup1"}},
      {Application::kSlotStartupStage2, {"Startup1", "Startup2"}},
      {Application::kSlotStartupStage3, {"Startup1", "Startup2", "Startup3", "Shutdown2"}},
  };
  for (const StageFailure& k : cases) {
    // Puts back the answer that the previous case turned to 0.
    for (uint32_t n = 2; n <= 7; ++n) slots_[n]->returns(1);
    slots_[k.failing]->returns(0);
    clear_calls();
    EXPECT_EQ(call_std(Application_Run), 0);
    EXPECT_EQ(c.al(), 0) << k.failing;
    EXPECT_EQ(call_log(), k.calls) << k.failing;
  }
}

TEST_F(ApplicationTest, ExitRequestedBeforeTheLoopRunsNoFrameAndAllShutdownStages) {
  st32(kApp + Application::kExitRequest, 1);
  // The second and third shut-down stages answer differently. The 0 found in AL at the end shows
  // that the second answer was saved before the third stage overwrote EAX.
  slots_[Application::kSlotShutdownStage2]->returns(0);
  slots_[Application::kSlotShutdownStage3]->returns(1);
  EXPECT_EQ(call_std(Application_Run), 0);
  // No RunFrame entry is expected: the exit request is tested before the first frame, while the
  // overlay and projector set-up still runs.
  Log want = kFullRun;
  for (const char* s : {"Shutdown1", "Shutdown2", "Shutdown3"}) want.push_back(s);
  EXPECT_EQ(call_log(), want);
  EXPECT_EQ(c.al(), 0);  // the second shut-down stage's answer
  EXPECT_EQ(overlay_init_->call(0).ecx, unplaced_datum(guest_unplaced_data::TextOverlayHost));
  EXPECT_EQ(slots_[Application::kSlotStartupStage1]->call(0).ecx, kApp);
}

TEST_F(ApplicationTest, FramesRunUntilAnExitIsRequestedOrAFrameAnswersFalse) {
  struct Case {
    int frames_until_exit;   // the frame that sets the exit request (0 = none)
    int frames_until_false;  // the frame that answers false (0 = none)
    size_t frames;
  };
  // The frame that asks for the exit or answers false is itself counted, so an exit set in frame 3
  // gives three frames. In the last case both happen in frame 4 and the loop still ends once.
  for (Case k : {Case{3, 0, 3}, Case{1, 0, 1}, Case{0, 2, 2}, Case{4, 4, 4}}) {
    st32(kApp + Application::kExitRequest, 0);
    // The action below refers to this counter, so each pass must install a new action along with
    // its new counter.
    int n = 0;
    // A fresh fake: its answer is the action's (the set-up's answers true whatever is done).
    slots_[Application::kSlotRunFrame] =
        &fake(kSlotFakes + 0x10 * Application::kSlotRunFrame, "RunFrame");
    slots_[Application::kSlotRunFrame]->does([&n, k](GuestContext& g, const FakeCall&) {
      ++n;
      if (n == k.frames_until_exit) st32(kApp + Application::kExitRequest, 3);
      // 0xFFFFFF00 is false although EAX is not zero: the loop looks at AL alone.
      g.g_eax = n == k.frames_until_false ? 0xFFFFFF00u : 1u;
    });
    // Supplies the final AL of 1, even in the cases where the loop ended on a frame that answered
    // false.
    slots_[Application::kSlotShutdownStage2]->returns(1);
    clear_calls();
    EXPECT_EQ(call_std(Application_Run), 0);
    EXPECT_EQ(slots_[Application::kSlotRunFrame]->count(), k.frames) << k.frames_until_exit;
    EXPECT_EQ(slots_[Application::kSlotShutdownStage3]->count(), 1u);
    EXPECT_EQ(launch_image_->count(), 0u);  // exit request 3 does not relaunch
    EXPECT_EQ(c.al(), 1);
  }
}

TEST_F(ApplicationTest, TheProjectorStartsWithTheRenderersDefaultTextures) {
  st32(kApp + Application::kExitRequest, 1);
  const uint32_t projector = guest_data::TextureProjector;
  // Puts non-zero words over the projector, so the two texture fields can read 0 only if the start
  // routine cleared them.
  put_words(projector, {1, 2, 3, 4, 0x55, 0x66, 0x77, 0x88, 0x99});
  EXPECT_EQ(call_std(Application_Run), 0);
  EXPECT_EQ(ld8(projector + TextureProjector::kPerspective), 1);
  EXPECT_EQ(ld32(projector + TextureProjector::kOwnTexture), 0u);
  EXPECT_EQ(ld32(projector + TextureProjector::kSharedTexture), 0u);
  EXPECT_EQ(ld32(projector + TextureProjector::kSampledOwnTexture), 0xA0A0u);
  EXPECT_EQ(ld32(projector + TextureProjector::kSampledSharedTexture), 0xB0B0u);
  EXPECT_EQ(tex_a_->call(0).ecx, kRenderer);
  EXPECT_EQ(tex_b_->call(0).ecx, kRenderer);
}

// --- the relaunch -----------------------------------------------------------------------------

TEST_F(ApplicationTest, ExitRequestTwoRelaunchesWithTheOptionWordWhenNoLaunchDataIsLeft) {
  put_texts("D:\\", ".xbe", "relnch");
  guest_write_string(kNameChars, "torvale");
  // The name is a RefString inside the object, and its first field points at the characters
  // written above.
  st32(kApp + Application::kName, kNameChars);
  st32(kApp + Application::kExitRequest, Application::kExitRelaunch);
  EXPECT_EQ(call_std(Application_Run), 0);
  ASSERT_EQ(launch_image_->count(), 1u);
  EXPECT_EQ(launched_text_, "D:\\torvale.xbe");
  std::vector<uint8_t> want(LaunchData::kSize, 0);
  // Seven bytes are the six letters and their terminating zero; the rest of the 3072 bytes must be
  // zero because the buffer was cleared before the word was copied in.
  std::memcpy(want.data(), "relnch", 7);
  EXPECT_EQ(launched_data_, want);
  // The path string is released after the launch call, which comes after the shut-down stages.
  const Log& log = call_log();
  ASSERT_GE(log.size(), 3u);
  EXPECT_EQ(log[log.size() - 2], "SysLib_LaunchImage");
  EXPECT_EQ(log.back(), "Release");
  // GetLaunchInfo(&type, buffer): the type word lies right after the 3072 bytes.
  const FakeCall& info = launch_info_->call(0);
  EXPECT_EQ(info.args[0], info.args[1] + LaunchData::kSize);
  // One buffer serves the fetch and the launch, so whatever the fetch leaves in it has to be dealt
  // with before the image is started.
  EXPECT_EQ(launch_image_->call(0).args[1], info.args[1]);
}

TEST_F(ApplicationTest, LaunchDataStillThereIsSentOnAllZero) {
  put_texts("D:\\", ".xbe", "relnch");
  launch_info_
      ->does([](GuestContext&, const FakeCall& k) {
        // The non-zero first byte marks the data as still there, and the relaunch then clears the
        // buffer instead of copying the option word.
        guest_write_string(k.args[1], "left over");
        // A mark in the very last byte shows that the clear reaches the full size and not just the
        // text at the front.
        st8(k.args[1] + LaunchData::kSize - 1, 0x7F);
      })
      .returns(0);
  EXPECT_EQ(call_std(Title_Relaunch), 0);
  ASSERT_EQ(launch_image_->count(), 1u);
  EXPECT_EQ(launched_data_, std::vector<uint8_t>(LaunchData::kSize, 0));
}

TEST_F(ApplicationTest, TheBufferIsZeroBeforeTheFetchAndAnEmptyNameGivesPrefixAndSuffix) {
  put_texts("D:\\", ".xbe", "relnch");
  // Garbage where the buffer will lie: the fetch must see zeros.
  guest_fill(kStackTop - 0x2000, 0xCC, 0x2000);
  // Starts false, so the test also fails when the fetch never happens.
  bool zero = false;
  launch_info_->does([&zero](GuestContext&, const FakeCall& k) {
    zero = true;
    for (uint32_t i = 0; i < LaunchData::kSize; ++i) zero = zero && ld8(k.args[1] + i) == 0;
  });
  EXPECT_EQ(call_std(Title_Relaunch), 0);
  EXPECT_TRUE(zero);
  // The name has no characters here, so appending it adds nothing between "D:\" and ".xbe".
  EXPECT_EQ(launched_text_, "D:\\.xbe");
  EXPECT_EQ(release_->count(), 1u);
}

TEST_F(ApplicationTest, AnEmptyPathIsPassedAsTheEmptyText) {
  // With prefix, name and suffix all empty, the string's character pointer stays 0, and the
  // relaunch has to put the address of TextEmpty in its place.
  put_texts("", "", "relnch");
  guest_write_string(guest_data::TextEmpty, "");
  // Begins as neither 0 nor the expected address, so a launch that was never called cannot pass.
  uint32_t text = 1;
  launch_image_->does([&text](GuestContext&, const FakeCall& k) { text = k.args[0]; });
  EXPECT_EQ(call_std(Title_Relaunch), 0);
  EXPECT_EQ(text, guest_data::TextEmpty);
}

// --- the title's main routine ---------------------------------------------------------------

TEST_F(ApplicationTest, TitleMainConsumesTheLaunchDataRunsTheApplicationAndWaits) {
  // A request of 1 skips the frames and does not relaunch, so the single launch-info call comes
  // from TitleMain itself.
  st32(kApp + Application::kExitRequest, 1);
  guest_fill(kStackTop - 0x2000, 0xCC, 0x2000);
  bool zero = false;
  launch_info_->does([&zero](GuestContext&, const FakeCall& k) {
    // The type word must be cleared as well as the data buffer before the fetch.
    zero = ld32(k.args[0]) == 0;
    for (uint32_t i = 0; i < LaunchData::kSize; ++i) zero = zero && ld8(k.args[1] + i) == 0;
  });
  EXPECT_EQ(call_std(TitleMain), 0);
  EXPECT_TRUE(zero);
  EXPECT_EQ(call_log().front(), "SysLib_GetLaunchInfo");
  EXPECT_EQ(slots_[Application::kSlotShutdownStage3]->count(), 1u);
  EXPECT_EQ(launch_info_->call(0).args[0], launch_info_->call(0).args[1] + LaunchData::kSize);
  EXPECT_EQ(s_idle_calls, 1);
}

// --- constructors and destructors -----------------------------------------------------------

TEST_F(ApplicationTest, EngineConstructorBuildsTheBaseAndPublishesTheInstance) {
  // Fills all 116 bytes, so a field that reads 0 was written by a constructor, and one that
  // neither constructor writes still reads 0xEE in each byte.
  guest_fill(kApp, 0xEE, EngineApplication::kSize);
  st32(guest_data::ApplicationObject, 0);
  // The scale field is copied from this guest constant, so the constant needs its value before the
  // constructor runs.
  stf32(guest_data::FloatOne, 1.0f);
  st8(guest_data::EngineApplicationClearedByte, 0x5A);
  // The checks sit inside the fakes because they concern order: at this call the instance must not
  // be published yet.
  FakeGuestFunction& init =
      fake(guest_addr::StringArray_Init, "StringArray_Init")
          .pops(8)
          .does([](GuestContext&, const FakeCall&) {
            EXPECT_EQ(ld32(guest_data::ApplicationObject), 0u);  // published after the list
          });
  // By now the instance is published and the name's pointer is 0 instead of the 0xEEEEEEEE filler,
  // so the assignment starts from a valid empty string.
  FakeGuestFunction& assign =
      fake(guest_addr::RefString_AssignCStr, "AssignCStr")
          .pops(4)
          .does([](GuestContext&, const FakeCall&) {
            EXPECT_EQ(ld32(guest_data::ApplicationObject), kApp);
            EXPECT_EQ(ld32(kApp + Application::kName), 0u);  // empty before the assignment
          });
  c.g_eax = 0;
  EXPECT_EQ(call_this(EngineApplication_ctor, kApp), 0);
  EXPECT_EQ(c.g_eax, kApp);
  // The base constructor stores its own table first; the engine's table must replace it after that
  // call returns.
  EXPECT_EQ(ld32(kApp + Application::kVtable), guest_data::EngineApplication_vtable);
  ASSERT_EQ(init.count(), 1u);
  EXPECT_EQ(init.call(0).ecx, kApp + Application::kStrings);
  EXPECT_EQ(init.call(0).args[0], 0u);
  EXPECT_EQ(init.call(0).args[1], 0xFFFFFFFFu);
  ASSERT_EQ(assign.count(), 1u);
  EXPECT_EQ(assign.call(0).ecx, kApp + Application::kName);
  EXPECT_EQ(assign.call(0).args[0], unplaced_datum(guest_unplaced_data::DefaultApplicationName));
  EXPECT_EQ(ld32(guest_data::ApplicationObject), kApp);
  EXPECT_EQ(ld32(kApp + Application::kExitRequest), 0u);
  EXPECT_EQ(ld8(kApp + Application::kLanguage), 0xFF);
  EXPECT_EQ(ldf32(kApp + Application::kScale36), 1.0f);
  for (uint32_t b :
       {Application::kByte29, Application::kByte30, Application::kByte40, Application::kByte88,
        Application::kByte89, Application::kThrottleOn, Application::kThrottledFrame}) {
    EXPECT_EQ(ld8(kApp + b), 0) << b;
  }
  EXPECT_EQ(ld16(kApp + Application::kHalf32), 0);
  EXPECT_EQ(ld16(kApp + Application::kHalf34), 0);
  for (uint32_t w : {Application::kWidescreen, Application::kThrottleMode,
                     Application::kThrottleCount, EngineApplication::kGraphicsInterface}) {
    EXPECT_EQ(ld32(kApp + w), 0u) << w;
  }
  // Left alone: the eight words, the video flags, the word after them and the engine's word.
  EXPECT_EQ(ld32(kApp + 44), 0xEEEEEEEEu);
  EXPECT_EQ(ld32(kApp + Application::kPal60), 0xEEEEEEEEu);
  EXPECT_EQ(ld32(kApp + EngineApplication::kGraphicsInterface + 4), 0xEEEEEEEEu);
  EXPECT_EQ(ld8(guest_data::EngineApplicationClearedByte), 0);
}

TEST_F(ApplicationTest, EngineDeleteRunsTheDestructorChainAndFreesOnBitZero) {
  // The engine's table has to be back in the object before the base destructor runs. The table
  // word is zeroed on each pass below, so the value seen here was written by this destruction.
  FakeGuestFunction& base = fake(guest_addr::Application_dtor, "Application_dtor")
                                .does([](GuestContext&, const FakeCall& k) {
                                  EXPECT_EQ(ld32(k.ecx), guest_data::EngineApplication_vtable);
                                });
  FakeGuestFunction& free = fake(guest_addr::MemFree, "MemFree");
  // Bit 0 alone decides about freeing: 0 keeps the memory, while 1 and 3 both free it. EAX is the
  // object's address in all three cases.
  for (uint32_t flags : {0u, 1u, 3u}) {
    clear_calls();
    st32(kApp, 0);
    EXPECT_EQ(call_this(EngineApplication_Delete, kApp, flags), 4);
    EXPECT_EQ(c.g_eax, kApp);
    EXPECT_EQ(base.count(), 1u);
    EXPECT_EQ(base.call(0).ecx, kApp);
    EXPECT_EQ(free.count(), (flags & 1) != 0 ? 1u : 0u) << flags;
  }
  EXPECT_EQ(free.call(0).args[0], kApp);
}

// --- the engine application's own operations --------------------------------------------------

TEST_F(ApplicationTest, PlatformStartTakesTheInterfaceTicksAndUsbDevices) {
  FakeGuestFunction& gfx = fake_unplaced(guest_unplaced::Gfx_ReturnTrue).pops(4).returns(1);
  // The frequency is written through the pointer as 64 bits. 733333333 / 60 leaves a remainder of
  // 13, so the expected 12222222 also shows that the quotient is cut off, not rounded up.
  FakeGuestFunction& freq =
      fake(guest_addr::Xapi_QueryPerformanceFrequency, "Xapi_QueryPerformanceFrequency")
          .pops(4)
          .returns(1)
          .does([](GuestContext&, const FakeCall& k) { guest_store64(k.args[0], 733333333u); });
  // Each 64-bit operand arrives as a low word and then a high word: the dividend in args 0 and 1,
  // the divisor in 2 and 3. The quotient goes back in EDX:EAX, of which the caller stores EAX.
  FakeGuestFunction& div =
      fake_unplaced(guest_unplaced::Crt_Div64)
          .pops(16)
          .does([](GuestContext& g, const FakeCall& k) {
            int64_t a = static_cast<int64_t>(uint64_t{k.args[1]} << 32 | k.args[0]);
            int64_t b = static_cast<int64_t>(uint64_t{k.args[3]} << 32 | k.args[2]);
            g.set_edx_eax(static_cast<uint64_t>(a / b));
          });
  std::vector<uint32_t> table;
  // The device table is a local on the guest stack, so its four words, two pairs of type and
  // maximum, are read while the call is running.
  FakeGuestFunction& usb = fake_unplaced(guest_unplaced::Usb_InitDevices)
                               .pops(8)
                               .does([&table](GuestContext&, const FakeCall& k) {
                                 for (uint32_t i = 0; i < 4; ++i)
                                   table.push_back(ld32(k.args[1] + 4 * i));
                               });
  c.g_eax = 0;
  EXPECT_EQ(call_this(EngineApplication_StartPlatform, kApp), 0);
  EXPECT_EQ(c.al(), 1);
  EXPECT_EQ(gfx.call(0).args[0], 0u);
  EXPECT_EQ(ld32(kApp + EngineApplication::kGraphicsInterface), 1u);
  EXPECT_EQ(freq.count(), 1u);
  EXPECT_EQ(div.call(0).args[2], 60u);
  EXPECT_EQ(div.call(0).args[3], 0u);
  EXPECT_EQ(ld32(kApp + EngineApplication::kTicksPerFrame60), 12222222u);
  EXPECT_EQ(usb.call(0).args[0], 2u);
  EXPECT_EQ(table,
            (std::vector<uint32_t>{guest_data::PadDeviceType, 4,
                                   unplaced_datum(guest_unplaced_data::MemoryUnitDeviceType), 8}));
  EXPECT_EQ(freq.call(0).ret, 0u + 2);  // the second call site of an unplaced function
  // The interface comes first because the rest depends on having one, and the frequency must be
  // known before it can be divided.
  EXPECT_EQ(call_log(), (Log{"Gfx_ReturnTrue", "Xapi_QueryPerformanceFrequency", "Crt_Div64",
                             "Usb_InitDevices"}));
}

TEST_F(ApplicationTest, PlatformStartWithoutAnInterfaceAnswersFalseAndSetsNothingUp) {
  fake_unplaced(guest_unplaced::Gfx_ReturnTrue).pops(4).returns(0);
  // An old handle must not survive a failed start: the answer is stored before it is tested, so
  // the field ends as 0.
  st32(kApp + EngineApplication::kGraphicsInterface, 0x1234);
  c.g_eax = 0xFFFFFFFF;
  EXPECT_EQ(call_this(EngineApplication_StartPlatform, kApp), 0);
  EXPECT_EQ(c.al(), 0);
  EXPECT_EQ(ld32(kApp + EngineApplication::kGraphicsInterface), 0u);
  EXPECT_EQ(call_log(), Log{"Gfx_ReturnTrue"});
}

TEST_F(ApplicationTest, ReleaseGraphicsForgetsTheInterfaceAndAnswersTrue) {
  // Covers both sides of the routine's test for a handle; the answer is true whether or not there
  // was one to forget.
  for (uint32_t before : {0u, 0x80001234u}) {
    st32(kApp + EngineApplication::kGraphicsInterface, before);
    // EAX starts at 0, so the true found in AL was set by the routine.
    c.g_eax = 0;
    EXPECT_EQ(call_this(EngineApplication_ReleaseGraphics, kApp), 0);
    EXPECT_EQ(c.al(), 1);
    EXPECT_EQ(ld32(kApp + EngineApplication::kGraphicsInterface), 0u);
  }
}

TEST_F(ApplicationTest, LocalDateTimeKeepsTheYearAndTheLowBytesOfTheRest) {
  constexpr uint32_t kOut = 0x530000;
  guest_fill(kOut, 0xEE, 16);
  FakeGuestFunction& time =
      fake(guest_addr::SysLib_GetLocalTime, "SysLib_GetLocalTime")
          .does([](GuestContext&, const FakeCall& k) {
        // The fields follow the system's order, with the weekday third. The high bytes are
        // non-zero on purpose: month 0x0112 must come out as 0x12, while the year keeps both
        // bytes.
        const uint16_t t[8] = {2026, 0x0112, 5, 0x0218, 0x0317, 0x043B, 0x053A, 999};
        for (uint32_t i = 0; i < 8; ++i) st16(k.args[0] + 2 * i, t[i]);
      });
  c.g_eax = 0;
  EXPECT_EQ(call_this(EngineApplication_GetLocalDateTime, kApp, kOut), 4);
  EXPECT_EQ(c.al(), 1);
  EXPECT_EQ(ld16(kOut + LaunchDateTime::kYear), 2026);
  EXPECT_EQ(ld8(kOut + LaunchDateTime::kMonth), 0x12);
  EXPECT_EQ(ld8(kOut + LaunchDateTime::kDay), 0x18);
  EXPECT_EQ(ld8(kOut + LaunchDateTime::kHour), 0x17);
  EXPECT_EQ(ld8(kOut + LaunchDateTime::kMinute), 0x3B);
  EXPECT_EQ(ld8(kOut + LaunchDateTime::kSecond), 0x3A);
  // The byte right after the seconds still holds the filler, so the date fits a caller's
  // seven-byte field.
  EXPECT_EQ(ld8(kOut + LaunchDateTime::kSize), 0xEE);  // nothing past the seven bytes
  ASSERT_EQ(time.count(), 1u);
  // The recorded return address is the function's entry plus its call-site number, 1 for the first
  // call.
  EXPECT_EQ(time.call(0).ret, guest_addr::EngineApplication_GetLocalDateTime + 1);
}

TEST_F(ApplicationTest, IdentityFunctionsLeaveTheirArgumentOnTheX87Stack) {
  c.push(0x3FC00000u);  // 1.5f
  c.call(kTestReturn, Float_Identity);
  EXPECT_EQ(c.fpop(), 1.5);
  // Both functions are cdecl and pop nothing, so the caller drops the argument: 4 bytes here, 8
  // for the double.
  c.g_esp += 4;
  // The stack grows downward, so pushing the high word first leaves the low word at the lower
  // address, where a little-endian double has it.
  c.push(0x40091EB8u);  // 3.14 as a double: high word, then low word
  c.push(0x51EB851Fu);
  c.call(kTestReturn, Double_Identity);
  EXPECT_EQ(c.fpop(), 3.14);
  c.g_esp += 8;
}

}  // namespace application_test
