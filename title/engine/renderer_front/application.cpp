// The title's main routine and the application object: start-up stages, the frame loop,
// shut-down stages and the relaunch of the title image; the engine application class.
#include "title/engine/renderer_front/application.h"


#include "runtime/core/guest.h"
#include "title/common/deleting_dtor.h"
#include "title/engine/core/app_stages.h"
#include "title/engine/core/ref_string.h"
#include "title/engine/core/string_array.h"
#include "title/engine/renderer/texture_projector.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_renderer.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/platform.h"

namespace {

// Fills a stack buffer of the guest with zeros, as the guest's REP STOSD does.
void zero_launch_buffer(uint32_t buffer) { guest_fill32(buffer, 0, LaunchData::kSize / 4); }

}  // namespace

// The title's entry routine: consumes the launch data the previous image left (the answer and
// the data are not used), runs the application, then waits for good.
GUEST_UNPLACED(TitleMain) {
  {
    GuestLocal launch(c, LaunchData::kSize + 4);  // +0 the data, then the type word
    const uint32_t type = launch + LaunchData::kSize;
    zero_launch_buffer(launch.addr());
    st32(type, 0);
    c.ucall_std(site(1), guest_unplaced::SysLib_GetLaunchInfo, type, launch.addr());
    c.call(site(2), Application_Run);
  }
  TitleMainIdle::wait();
  c.ret(0);
}

// Start-up stages, the frame loop while no exit is requested, shut-down stages, and the relaunch
// when exit request 2 asks for it. AL: false without an application or when a start-up stage
// fails, else the answer of the second shut-down stage.
GUEST_UNPLACED(Application_Run) {
  const uint32_t app = ld32(guest_data::ApplicationObject);
  if (app == 0) {
    c.set_al(0);
    c.ret(0);
    return;
  }
  c.vcall(site(1), app, Application::kSlotStartupStage1);
  if (c.al() == 0) {
    c.set_al(0);
    c.ret(0);
    return;
  }
  c.vcall(site(2), app, Application::kSlotStartupStage2);
  if (c.al() == 0) {
    c.set_al(0);
    c.ret(0);
    return;
  }
  c.vcall(site(3), app, Application::kSlotStartupStage3);
  if (c.al() == 0) {
    c.vcall(site(4), app, Application::kSlotShutdownStage2);
    c.set_al(0);
    c.ret(0);
    return;
  }
  c.ucall_this(site(5), guest_unplaced::TextOverlayHost_Init,
               unplaced_datum(guest_unplaced_data::TextOverlayHost));
  c.call_this(site(6), TextureProjector_Init, guest_data::TextureProjector);
  while (ld32(app + Application::kExitRequest) == 0) {
    c.vcall(site(7), app, Application::kSlotRunFrame);
    if (c.al() == 0) break;
  }
  c.vcall(site(8), app, Application::kSlotShutdownStage1);
  c.vcall(site(9), app, Application::kSlotShutdownStage2);
  const uint8_t answer = c.al();
  c.vcall(site(10), app, Application::kSlotShutdownStage3);
  if (ld32(app + Application::kExitRequest) == Application::kExitRelaunch) {
    c.call(site(11), Title_Relaunch);
  }
  c.set_al(answer);
  c.ret(0);
}

// Starts the title image again ("D:\" path built from the application's name) with the relaunch
// option word as launch data, or with all-zero data when this image's launch data is still there.
// Returns only when the launch did not happen.
GUEST_UNPLACED(Title_Relaunch) {
  {
    GuestLocal frame(c, LaunchData::kSize + 8);  // +0 the data, then the type and the path
    const uint32_t buffer = frame.addr();
    const uint32_t type = buffer + LaunchData::kSize;
    const uint32_t path = type + 4;  // RefString
    zero_launch_buffer(buffer);
    st32(type, 0);
    c.ucall_std(site(1), guest_unplaced::SysLib_GetLaunchInfo, type, buffer);
    if (ld8(buffer) != 0) {
      zero_launch_buffer(buffer);
    } else {
      guest_copy(buffer, guest_data::RelaunchOptionWord, LaunchData::kRelaunchWordSize);
    }
    const uint32_t app = ld32(guest_data::ApplicationObject);
    c.icall_this(site(2), guest_addr::RefString_InitFromCStr, path,
                 unplaced_datum(guest_unplaced_data::ImagePathPrefix));
    c.icall_this(site(3), guest_addr::RefString_Append, path, app + Application::kName);
    c.icall_this(site(4), guest_addr::RefString_AppendCStr, path,
                 unplaced_datum(guest_unplaced_data::ImagePathSuffix));
    const uint32_t chars = ld32(path + RefString::kChars);
    const uint32_t text = chars != 0 ? chars : guest_data::TextEmpty;
    c.ucall_std(site(5), guest_unplaced::SysLib_LaunchImage, text, buffer);
    c.icall_this(site(6), guest_addr::RefString_Release, path);
  }
  c.ret(0);
}

// The base constructor: table, empty name, the option list, the published instance, the default
// name, no exit request and the base state. EAX = this. (The guest links an exception frame here
// whose handler no document gives; no exception reaches it.)
GUEST_FUNCTION(0x1C0E20, Application_ctor) {
  const uint32_t self = c.g_ecx;
  st32(self + Application::kVtable, guest_data::Application_vtable);
  st32(self + Application::kName + RefString::kChars, 0);
  c.icall_this(site(1), guest_addr::StringArray_Init, self + Application::kStrings, 0u,
               0xFFFFFFFFu);
  st32(guest_data::ApplicationObject, self);
  c.icall_this(site(2), guest_addr::RefString_AssignCStr, self + Application::kName,
               unplaced_datum(guest_unplaced_data::DefaultApplicationName));
  st32(self + Application::kExitRequest, 0);
  st8(self + Application::kLanguage, 0xFF);
  st8(self + Application::kByte29, 0);
  st8(self + Application::kByte30, 0);
  st16(self + Application::kHalf32, 0);
  st16(self + Application::kHalf34, 0);
  st32(self + Application::kScale36, ld32(guest_data::FloatOne));
  st8(self + Application::kByte40, 0);
  st32(self + Application::kWidescreen, 0);
  st8(self + Application::kByte88, 0);
  st8(self + Application::kByte89, 0);
  st8(self + Application::kThrottleOn, 0);
  st32(self + Application::kThrottleMode, 0);
  st32(self + Application::kThrottleCount, 0);
  st8(self + Application::kThrottledFrame, 0);
  c.g_eax = self;
  c.ret(0);
}

// The base constructor, the engine application's table, no graphics interface yet, and the byte
// the engine class clears. EAX = this.
GUEST_FUNCTION(0x1B8340, EngineApplication_ctor) {
  const uint32_t self = c.g_ecx;
  c.call_this(site(1), Application_ctor, self);
  st32(self + Application::kVtable, guest_data::EngineApplication_vtable);
  st32(self + EngineApplication::kGraphicsInterface, 0);
  st8(guest_data::EngineApplicationClearedByte, 0);
  c.g_eax = self;
  c.ret(0);
}

// The engine application's table, then the base destructor (options, then name).
GUEST_FUNCTION(0x1B8360, EngineApplication_dtor) {
  const uint32_t self = c.g_ecx;
  st32(self + Application::kVtable, guest_data::EngineApplication_vtable);
  c.icall_this(site(1), guest_addr::Application_dtor, self);
  c.ret(0);
}

// The destructor, then MemFree(this) when bit 0 of flags is set; EAX = this.
GUEST_UNPLACED(EngineApplication_Delete) { deleting_dtor(c, site, EngineApplication_dtor); }

// The platform start-up: the graphics interface (AL = false without one), the counter frequency
// turned into ticks per sixtieth of a second, and the USB devices (up to 4 gamepads and 8 memory
// units). AL = true.
GUEST_UNPLACED(EngineApplication_StartPlatform) {
  const uint32_t self = c.g_ecx;
  c.ucall_std(site(1), guest_unplaced::Gfx_ReturnTrue, 0u);
  st32(self + EngineApplication::kGraphicsInterface, c.g_eax);
  if (c.g_eax == 0) {
    c.set_al(0);
    c.ret(0);
    return;
  }
  {
    GuestLocal local(c, 24, 8);  // +0 the 64-bit frequency, +8 the USB device table
    const uint32_t frequency = local + 0;
    const uint32_t table = local + 8;
    guest_store64(frequency, 0);
    c.icall_std(site(2), guest_addr::Xapi_QueryPerformanceFrequency, frequency);
    if (c.g_eax == 0) {
      title_precondition_stop("EngineApplication_StartPlatform: the counter frequency query failed",
                              site.entry);
    }
    c.ucall_std(site(3), guest_unplaced::Crt_Div64, static_cast<int64_t>(guest_load64(frequency)),
                static_cast<int64_t>(EngineApplication::kFramesPerSecond));
    st32(self + EngineApplication::kTicksPerFrame60, c.g_eax);
    st32(table + UsbDeviceClass::kType, guest_data::PadDeviceType);
    st32(table + UsbDeviceClass::kMaximum, EngineApplication::kMaxGamepads);
    const uint32_t memory_units = table + UsbDeviceClass::kSize;
    st32(memory_units + UsbDeviceClass::kType,
         unplaced_datum(guest_unplaced_data::MemoryUnitDeviceType));
    st32(memory_units + UsbDeviceClass::kMaximum, EngineApplication::kMaxMemoryUnits);
    c.ucall_std(site(4), guest_unplaced::Usb_InitDevices, EngineApplication::kUsbDeviceClasses,
                table);
  }
  c.set_al(1);
  c.ret(0);
}

// Forgets the graphics interface (nothing is released in the library); AL = true.
GUEST_UNPLACED(EngineApplication_ReleaseGraphics) {
  const uint32_t self = c.g_ecx;
  if (ld32(self + EngineApplication::kGraphicsInterface) != 0) {
    st32(self + EngineApplication::kGraphicsInterface, 0);
  }
  c.set_al(1);
  c.ret(0);
}

// The local date and time as year, month, day, hour, minute and second (the weekday and the
// milliseconds are dropped); AL = true. Pops the out pointer.
GUEST_FUNCTION(0x1B86C0, EngineApplication_GetLocalDateTime) {
  const uint32_t out = c.arg(0);
  {
    GuestLocal t(c, SystemTime::kSize);
    c.icall_std(site(1), guest_addr::SysLib_GetLocalTime, t.addr());
    st16(out + LaunchDateTime::kYear, ld16(t + SystemTime::kYear));
    st8(out + LaunchDateTime::kMonth, ld8(t + SystemTime::kMonth));
    st8(out + LaunchDateTime::kDay, ld8(t + SystemTime::kDay));
    st8(out + LaunchDateTime::kHour, ld8(t + SystemTime::kHour));
    st8(out + LaunchDateTime::kMinute, ld8(t + SystemTime::kMinute));
    st8(out + LaunchDateTime::kSecond, ld8(t + SystemTime::kSecond));
  }
  c.set_al(1);
  c.ret(4);
}

// The projector's start state: perspective, no own or shared texture, and the renderer's white
// and black default textures as the sampled ones.
GUEST_UNPLACED(TextureProjector_Init) {
  const uint32_t self = c.g_ecx;
  st8(self + TextureProjector::kPerspective, 1);
  st32(self + TextureProjector::kOwnTexture, 0);
  st32(self + TextureProjector::kSharedTexture, 0);
  c.icall_this(site(1), guest_addr::Renderer_DefaultTextureA, ld32(guest_data::RendererObject));
  st32(self + TextureProjector::kSampledOwnTexture, c.g_eax);
  c.ucall_this(site(2), guest_unplaced::Renderer_DefaultTextureB, ld32(guest_data::RendererObject));
  st32(self + TextureProjector::kSampledSharedTexture, c.g_eax);
  c.ret(0);
}

// cdecl (f32 x): ST0 = x, loaded as the x87 loads it.
GUEST_FUNCTION(0x1B87E0, Float_Identity) {
  c.fpush(x87_load_f32(c.arg_addr(0)));
  c.ret(0);
}

// cdecl (f64 x): ST0 = x.
GUEST_UNPLACED(Double_Identity) {
  c.fpush(ldf64(c.arg_addr(0)));
  c.ret(0);
}
