#include "title/platform/xapi_system.h"

#include <vector>

#include "runtime/core/kernel_imports.h"
#include "runtime/core/testing/guest_test.h"
#include "title/symbols/platform.h"

namespace xapi_system_test {

constexpr uint32_t kSlots = 0x500000;    // import slots, one word per ordinal
constexpr uint32_t kExports = 0x510000;  // the fakes behind them
constexpr uint32_t kData = 0x520000;     // data exports
constexpr uint32_t kStart = 0x560000;    // a start routine

class XapiSystemTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    kernel_import_slots_reset();
  }
  void TearDown() override {
    kernel_import_slots_reset();
    GuestTest::TearDown();
  }
  // A function export: its slot points at a fake.
  FakeGuestFunction& export_fn(uint32_t ordinal, uint32_t pops) {
    // Slots lie 4 bytes apart and fakes 16 apart, so ordinals cannot collide: ordinal 255 gets
    // slot 0x5003FC and fake 0x510FF0.
    uint32_t slot = kSlots + 4 * ordinal;
    kernel_import_slot_record(ordinal, slot);
    st32(slot, kExports + 16 * ordinal);
    return fake(kExports + 16 * ordinal, "export").pops(pops);
  }
  // A data export: its slot holds the datum's address.
  void export_data(uint32_t ordinal, uint32_t address) {
    // There is one step less than for a function: the slot's word is the datum's address, which
    // the routine reads through or passes on, and nothing is called.
    kernel_import_slot_record(ordinal, kSlots + 4 * ordinal);
    st32(kSlots + 4 * ordinal, address);
  }
};

TEST_F(XapiSystemTest, CreateThreadRunsTheStartRoutineWithItsParameter) {
  auto& create = export_fn(XapiSystem::kPsCreateSystemThreadEx, 40)
                     .does([](GuestContext& g, const FakeCall& k) {
                       // Arguments 0 and 4 point into the routine's own frame; the handle reaches
                       // EAX and the id reaches the caller's pointer only after a status that is
                       // not negative.
                       st32(k.args[0], 0x1234);
                       st32(k.args[4], 0x77);
                       g.g_eax = 0;
                     });
  const uint32_t id = 0x530000;
  EXPECT_EQ(call_std(Xapi_CreateThread, 0u, 0u, kStart, 0x99u, 0u, id), 24);
  EXPECT_EQ(c.g_eax, 0x1234u);
  EXPECT_EQ(ld32(id), 0x77u);
  const auto& k = create.call(0);
  EXPECT_EQ(k.args[2], 0x4000u);  // default stack
  EXPECT_EQ(k.args[5], 0x99u);    // the parameter as the first start context
  EXPECT_EQ(k.args[7], 0u);
  // Stack past the eight recorded words: the routine is the tenth argument.
  EXPECT_EQ(ld32(k.esp + 4 + 9 * 4), kStart);
  // Suspended, a stack size, and a failure.
  create.does([](GuestContext& g, const FakeCall&) { g.g_eax = 0xC0000017u; });
  // Flag 4 must arrive as the value 1 in argument 7, and the nonzero stack size must replace the
  // 0x4000 default. The id pointer is 0, which the routine accepts as "not wanted".
  call_std(Xapi_CreateThread, 0u, 0x8000u, kStart, 0u, 4u, 0u);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(create.call(1).args[2], 0x8000u);
  EXPECT_EQ(create.call(1).args[7], 1u);
}

TEST_F(XapiSystemTest, WithoutTheExportNothingIsCreated) {
  // The arguments must be popped even when no export is called, or the caller's stack would be
  // left unbalanced.
  EXPECT_EQ(call_std(Xapi_CreateThread, 0u, 0u, kStart, 0u, 0u, 0u), 24);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(call_std(Xapi_AllocatePhysicalMemory, 0x1000u, 0xFFFFFFFFu, 0u, 4u), 16);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(call_std(Xapi_Sleep, 4u), 4);
}

TEST_F(XapiSystemTest, PriorityGoesToTheThreadObjectOfTheHandle) {
  export_data(XapiSystem::kPsThreadObjectType, kData);
  auto& reference = export_fn(XapiSystem::kObReferenceObjectByHandle, 12)
                        .does([](GuestContext& g, const FakeCall& k) {
                          st32(k.args[2], 0x540000);
                          g.g_eax = 0;
                        });
  auto& set = export_fn(XapiSystem::kKeSetBasePriorityThread, 8);
  // The release export takes its object in ECX, as a fastcall, so it pops nothing and the test
  // looks at the recorded register instead of an argument.
  auto& release = export_fn(XapiSystem::kObfDereferenceObject, 0);
  EXPECT_EQ(call_std(Xapi_SetThreadPriority, 0x1234u, 15u), 8);
  EXPECT_EQ(c.g_eax, 1u);
  EXPECT_EQ(reference.call(0).args[0], 0x1234u);
  EXPECT_EQ(reference.call(0).args[1], kData);
  EXPECT_EQ(set.call(0).args[0], 0x540000u);
  EXPECT_EQ(set.call(0).args[1], 15u);
  EXPECT_EQ(release.call(0).ecx, 0x540000u);
  reference.does([](GuestContext& g, const FakeCall&) { g.g_eax = 0xC0000008u; });
  call_std(Xapi_SetThreadPriority, 0x1234u, 15u);
  EXPECT_EQ(c.g_eax, 0u);
  // The count stays at 1 from the first call: without a referenced object the routine must not go
  // on to set a priority.
  EXPECT_EQ(set.count(), 1u);
}

TEST_F(XapiSystemTest, SleepWaitsARelativeIntervalInHundredsOfNanoseconds) {
  std::vector<uint32_t> when;
  auto& delay = export_fn(XapiSystem::kKeDelayExecutionThread, 12)
                    .does([&](GuestContext&, const FakeCall& k) {
                      // The interval is copied while the fake runs, because it lives in the
                      // routine's stack frame and that frame is gone once the routine returns.
                      when = {ld32(k.args[2]), ld32(k.args[2] + 4)};
                    });
  EXPECT_EQ(call_std(Xapi_Sleep, 4u), 4);
  EXPECT_EQ(delay.call(0).args[0], 1u);
  EXPECT_EQ(delay.call(0).args[1], 0u);
  // 4 ms x 10,000 units is 40,000, negated to mark the wait as relative; as 64 bits the low word
  // is 0xFFFF63C0 and the sign fills the high word.
  EXPECT_EQ(when, (std::vector<uint32_t>{static_cast<uint32_t>(-40000), 0xFFFFFFFFu}));
}

TEST_F(XapiSystemTest, AudioFlagsTickCountAndPhysicalMemory) {
  auto& query = export_fn(XapiSystem::kExQueryNonVolatileSetting, 20)
                    .does([](GuestContext& g, const FakeCall& k) {
                      EXPECT_EQ(k.args[0], 9u);
                      EXPECT_EQ(k.args[3], 4u);
                      st32(k.args[2], 0x10001);
                      g.g_eax = 0;
                    });
  EXPECT_EQ(call_std(Xapi_GetAudioFlags), 0);
  EXPECT_EQ(c.g_eax, 0x10001u);
  query.does([](GuestContext& g, const FakeCall&) { g.g_eax = 0xC0000001u; });
  call_std(Xapi_GetAudioFlags);
  EXPECT_EQ(c.g_eax, 0u);
  export_data(XapiSystem::kKeTickCount, kData);
  st32(kData, 123456);
  EXPECT_EQ(call_std(Xapi_GetTickCount), 0);
  EXPECT_EQ(c.g_eax, 123456u);
  auto& alloc = export_fn(XapiSystem::kMmAllocateContiguousMemoryEx, 20).returns(0x800000);
  EXPECT_EQ(call_std(Xapi_AllocatePhysicalMemory, 0x100000u, 0xFFFFFFFFu, 0u, 4u), 16);
  EXPECT_EQ(c.g_eax, 0x800000u);
  // The routine takes four arguments but passes five, putting a 0 between the size and the highest
  // address.
  EXPECT_EQ(std::vector<uint32_t>(alloc.call(0).args, alloc.call(0).args + 5),
            (std::vector<uint32_t>{0x100000, 0, 0xFFFFFFFF, 0, 4}));
}

TEST_F(XapiSystemTest, FileAttributesFillTheRecordFromTheKernelsAnswer) {
  constexpr uint32_t kPath = 0x540000, kOut = 0x541000;
  guest_write_string(kPath, "T:\\save.bin");
  auto& query = export_fn(XapiSystem::kNtQueryFullAttributesFile, 8)
                    .does([](GuestContext& g, const FakeCall& k) {
                      // Fourteen words cover the 56-byte answer, and each value gives away its
                      // source: 0x100 + i comes from byte 4 x i, so 0x10C is the word at +48.
                      for (uint32_t i = 0; i < 14; ++i) st32(k.args[1] + 4 * i, 0x100 + i);
                      g.g_eax = 0;
                    });
  guest_fill(kOut, 0xEE, XapiFileAttributeData::kSize);
  EXPECT_EQ(call_std(Xapi_GetFileAttributesEx, kPath, 0u, kOut), 12);
  EXPECT_EQ(c.g_eax, 1u);
  EXPECT_EQ(ld32(kOut), 0x10Cu);  // attributes (+48)
  EXPECT_EQ(ld32(kOut + 4), 0x100u);
  EXPECT_EQ(ld32(kOut + 8), 0x101u);
  EXPECT_EQ(ld32(kOut + 12), 0x102u);
  EXPECT_EQ(ld32(kOut + 20), 0x104u);
  EXPECT_EQ(ld32(kOut + 24), 0x105u);
  // The two size words change places: the kernel's answer has the low half first, the record the
  // high half.
  EXPECT_EQ(ld32(kOut + 28), 0x10Bu);  // size high (+44)
  EXPECT_EQ(ld32(kOut + 32), 0x10Au);  // size low (+40)
  // Follows the pointers as the kernel would: the object attributes hold the name's address at +4,
  // and that string record holds its character buffer at +4.
  uint32_t name = ld32(query.call(0).args[0] + 4);
  EXPECT_EQ(guest_string(ld32(name + 4)), "\\??\\T:\\save.bin");
  // Another information level, or a failed query: 0 and the record untouched.
  guest_fill(kOut, 0xEE, XapiFileAttributeData::kSize);
  // Level 1 is turned away before the kernel is asked, whereas the next call gets as far as the
  // query and fails on its negative status.
  call_std(Xapi_GetFileAttributesEx, kPath, 1u, kOut);
  EXPECT_EQ(c.g_eax, 0u);
  query.does([](GuestContext& g, const FakeCall&) { g.g_eax = 0xC0000034u; });
  call_std(Xapi_GetFileAttributesEx, kPath, 0u, kOut);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(ld32(kOut), 0xEEEEEEEEu);
}

}  // namespace xapi_system_test
