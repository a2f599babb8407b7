#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <thread>

#include "runtime/core/device_traps.h"
#include "runtime/core/dispatch.h"
#include "runtime/core/guest_context.h"
#include "runtime/core/guest_memory.h"
#include "runtime/core/guest_space.h"
#include "runtime/core/watch.h"

namespace {

// A guest space of its own for the whole program: the watch stays armed on one of its pages until
// the process ends, so it is never released.
uint8_t* win_space() {
  static uint8_t* base = [] {
    uint8_t* b = guest_space_reserve();
    if (b != nullptr) {
      guest_space_commit(b, 0x10000, 0x10000);
      guest_space_commit(b, 0xFE800000, 0x1000);
      guest_space_commit(b, 0xFED00000, 0x1000);
    }
    return b;
  }();
  return base;
}

bool win_window_ok(uint32_t a) { return a >= 0x10000 && uint64_t{a} + 4 <= 0x20000; }

class GuestBaseScope {
 public:
  GuestBaseScope() : saved_(guest_base) { guest_base = win_space(); }
  ~GuestBaseScope() { guest_base = saved_; }

 private:
  uint8_t* saved_;
};

TEST(WriteWatchWin32, ReportsChangesOfTheWatchedWord) {
  ASSERT_NE(win_space(), nullptr);
  GuestBaseScope scope;
  watch_set_address_check(&win_window_ok);
  ASSERT_FALSE(watch_is_armed()) << "the watch is armed once per program";

  // Refusals first: they must leave no watch behind.
  testing::internal::CaptureStderr();
  EXPECT_FALSE(watch_arm(0x90000000));
  DWORD old_protect = 0;
  ASSERT_TRUE(VirtualProtect(guest_base + 0x1F000, 0x1000, PAGE_NOACCESS, &old_protect));
  EXPECT_FALSE(watch_arm(0x1F010));  // a trapped (no-access) page keeps its protection
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "  WATCH: 0x90000000 is not in a mapped window; not armed\n"
            "  WATCH: cannot trap 0x0001F010; not armed\n");
  MEMORY_BASIC_INFORMATION info{};
  ASSERT_EQ(VirtualQuery(guest_base + 0x1F000, &info, sizeof info), sizeof info);
  EXPECT_EQ(info.Protect, static_cast<DWORD>(PAGE_NOACCESS));
  ASSERT_TRUE(VirtualProtect(guest_base + 0x1F000, 0x1000, PAGE_READWRITE, &old_protect));
  EXPECT_FALSE(watch_is_armed());

  const uint32_t kWord = 0x10040;
  st32(kWord, 0x55);
  testing::internal::CaptureStderr();
  ASSERT_TRUE(watch_arm(kWord));
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "  WATCH: writes to the page of 0x00010040 are trapped (current 00000055)\n");

  // The writer's guest stack: one return address inside the code range.
  const IcallCodeRange saved_range = icall_code_range;
  icall_code_range = {0x11000, 0x12000};
  GuestContext& c = guest_ctx();
  const uint32_t saved_esp = c.g_esp;
  c.g_esp = 0x18000;
  st32(0x18008, 0x11234);  // another page than the watched one

  testing::internal::CaptureStderr();
  SetLastError(1234);
  st32(kWord, 0x66);
  EXPECT_EQ(GetLastError(), 1234u);
  st32(kWord, 0x66);        // the same value: nothing
  st32(kWord + 4, 0x77);    // another word of the page: nothing
  st8(kWord + 1, 0x01);     // a byte of the word: reported
  std::string out = testing::internal::GetCapturedStderr();
  EXPECT_EQ(out,
            "[WATCH] [00010040] 00000055 -> 00000066  (esp=00018000)\n"
            "         [esp+8   ] 00011234\n"
            "[WATCH] [00010040] 00000066 -> 00000166  (esp=00018000)\n"
            "         [esp+8   ] 00011234\n");
  EXPECT_EQ(ld32(kWord), 0x166u);
  EXPECT_EQ(ld32(kWord + 4), 0x77u);

  // Another thread's write is seen too.
  testing::internal::CaptureStderr();
  std::thread([] {
    guest_base = win_space();
    guest_ctx().g_esp = 0x18100;
    st32(0x10040, 0x200);
  }).join();
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "[WATCH] [00010040] 00000166 -> 00000200  (esp=00018100)\n");

  // One watch per program.
  testing::internal::CaptureStderr();
  EXPECT_FALSE(watch_arm(0x10080));
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "  WATCH: 0x00010080 not armed; 0x00010040 is already watched\n");
  st32(0x10080, 9);  // still an ordinary write

  c.g_esp = saved_esp;
  icall_code_range = saved_range;
  watch_set_address_check(nullptr);
}

// --- device-trap dispatch ----------------------------------------------------------------------

struct SeenFault {
  int calls = 0;
  uint32_t guest = 0;
  bool is_write = false;
  void* context = nullptr;
};
SeenFault g_apu_seen;
SeenFault g_ohci_seen;
bool g_apu_answer = true;

// Stands in for the APU model: "emulates" the access by opening the page, so that the instruction
// runs again and succeeds.
bool fake_apu_fault(void* context, uint32_t guest, bool is_write) {
  ++g_apu_seen.calls;
  g_apu_seen.guest = guest;
  g_apu_seen.is_write = is_write;
  g_apu_seen.context = context;
  if (!g_apu_answer) return false;
  if ((guest & ~0xFFFu) != 0xFE800000) return true;  // made-up faults elsewhere need nothing
  DWORD old_protect = 0;
  return VirtualProtect(win_space() + (guest & ~0xFFFu), 0x1000, PAGE_READWRITE, &old_protect) != 0;
}
bool fake_ohci_is_mmio(uint32_t guest) { return (guest & ~0xFFFu) == 0xFED00000; }
int fake_ohci_fault(void* context, uint32_t guest) {
  ++g_ohci_seen.calls;
  g_ohci_seen.guest = guest;
  g_ohci_seen.context = context;
  return 1;
}

LONG CALLBACK test_device_handler(EXCEPTION_POINTERS* ep) {
  return watch_exception_handler(ep) ? EXCEPTION_CONTINUE_EXECUTION : EXCEPTION_CONTINUE_SEARCH;
}

class DeviceTrapWin32 : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(win_space(), nullptr);
    saved_ = device_trap_hooks();
    g_apu_seen = {};
    g_ohci_seen = {};
    g_apu_answer = true;
    DeviceTrapHooks& h = device_trap_hooks();
    h.apu_mmio_fault = &fake_apu_fault;
    h.apu_state = &g_apu_seen;
    h.ohci_is_mmio_address = &fake_ohci_is_mmio;
    h.ohci_mmio_fault = &fake_ohci_fault;
  }
  void TearDown() override { device_trap_hooks() = saved_; }

  // A made-up access violation at a host address.
  bool offer(DWORD code, ULONG_PTR kind, const void* at) {
    EXCEPTION_RECORD rec{};
    rec.ExceptionCode = code;
    rec.NumberParameters = 2;
    rec.ExceptionInformation[0] = kind;
    rec.ExceptionInformation[1] = reinterpret_cast<ULONG_PTR>(at);
    CONTEXT ctx{};
    EXCEPTION_POINTERS ep{&rec, &ctx};
    return watch_exception_handler(&ep);
  }

  GuestBaseScope scope_;
  DeviceTrapHooks saved_;
};

TEST_F(DeviceTrapWin32, RealFaultReachesTheApuModel) {
  uint8_t* page = guest_base + 0xFE800000;
  DWORD old_protect = 0;
  ASSERT_TRUE(VirtualProtect(page, 0x1000, PAGE_NOACCESS, &old_protect));
  PVOID handler = AddVectoredExceptionHandler(1, test_device_handler);
  ASSERT_NE(handler, nullptr);
  st32(0xFE800010, 0x12345678);
  EXPECT_EQ(g_apu_seen.calls, 1);
  EXPECT_EQ(g_apu_seen.guest, 0xFE800010u);
  EXPECT_TRUE(g_apu_seen.is_write);
  EXPECT_NE(g_apu_seen.context, nullptr);

  ASSERT_TRUE(VirtualProtect(page, 0x1000, PAGE_NOACCESS, &old_protect));
  EXPECT_EQ(ld32(0xFE800010), 0x12345678u);
  EXPECT_EQ(g_apu_seen.calls, 2);
  EXPECT_FALSE(g_apu_seen.is_write);
  RemoveVectoredExceptionHandler(handler);
  EXPECT_EQ(g_ohci_seen.calls, 0);
}

TEST_F(DeviceTrapWin32, Dispatch) {
  constexpr DWORD kAv = EXCEPTION_ACCESS_VIOLATION;
  // APU window, read and write; its end; the USB page.
  EXPECT_TRUE(offer(kAv, 1, guest_base + 0xFE800004));
  EXPECT_EQ(g_apu_seen.guest, 0xFE800004u);
  EXPECT_TRUE(g_apu_seen.is_write);
  EXPECT_TRUE(offer(kAv, 0, guest_base + 0xFE87FFFF));
  EXPECT_EQ(g_apu_seen.guest, 0xFE87FFFFu);
  EXPECT_FALSE(g_apu_seen.is_write);
  EXPECT_TRUE(offer(kAv, 8, guest_base + 0xFE800000));  // any access but a read counts as a write
  EXPECT_TRUE(g_apu_seen.is_write);
  EXPECT_EQ(g_apu_seen.calls, 3);
  EXPECT_TRUE(offer(kAv, 0, guest_base + 0xFED00010));
  EXPECT_EQ(g_ohci_seen.calls, 1);
  EXPECT_EQ(g_ohci_seen.guest, 0xFED00010u);

  // Not handled: other exceptions, addresses outside the guest space or outside every device,
  // the APU model's refusal, and an APU model that was not started.
  EXPECT_FALSE(watch_exception_handler(nullptr));
  EXPECT_FALSE(offer(EXCEPTION_INT_DIVIDE_BY_ZERO, 1, guest_base + 0xFE800004));
  EXPECT_FALSE(offer(kAv, 1, guest_base - 16));
  EXPECT_FALSE(offer(kAv, 1, guest_base + 0x100000000ull));
  EXPECT_FALSE(offer(kAv, 1, guest_base + 0xFE880000));
  EXPECT_FALSE(offer(kAv, 1, guest_base + 0xFED01000));
  g_apu_answer = false;
  EXPECT_FALSE(offer(kAv, 1, guest_base + 0xFE800004));
  g_apu_answer = true;
  device_trap_hooks().apu_state = nullptr;
  const int calls = g_apu_seen.calls;
  EXPECT_FALSE(offer(kAv, 1, guest_base + 0xFE800004));
  EXPECT_EQ(g_apu_seen.calls, calls);
  device_trap_hooks() = DeviceTrapHooks{};  // nothing registered
  EXPECT_FALSE(offer(kAv, 1, guest_base + 0xFED00010));
  EXPECT_EQ(g_ohci_seen.calls, 1);
}

}  // namespace
