// Test fixture of the handle, object and synchronisation bridges: guest RAM, fresh tables, and
// calls of a bridge with its stack arguments that check the bridge leaves ESP where it found it.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>

#include "runtime/core/testing/guest_test.h"
#include "runtime/kernel/files/guest_buffers.h"
#include "runtime/kernel/kernel_bridge.h"
#include "runtime/kernel/kernel_test_util.h"
#include "runtime/kernel/threads/critical_section.h"
#include "runtime/kernel/threads/handles.h"
#include "runtime/kernel/threads/sync.h"
#include "runtime/kernel/threads/sync_os.h"

class ObjectsTest : public GuestTest {
 protected:
  static constexpr uint32_t kObj = 0x00100000;   // guest kernel objects, 0x40 apart
  static constexpr uint32_t kOut = 0x00110000;   // output words
  static constexpr uint32_t kArr = 0x00120000;   // handle / object arrays
  static constexpr uint32_t kAttr = 0x00130000;  // OBJECT_ATTRIBUTES, name records and texts
  static constexpr uint32_t kTime = 0x00140000;  // 64-bit timeouts

  void SetUp() override {
    GuestTest::SetUp();
    kernel_test_setenv("RECOMP_TITLE_KEVENTS", nullptr);
    handles_reset_for_test();
    sync_reset_for_test();
    guest_buffers_reset_for_test();
    guest_range_ram_size_set(kRamSize);
    handle_hooks() = HandleHooks{};
  }
  void TearDown() override {
    handle_hooks() = HandleHooks{};
    guest_range_ram_size_set(0);
    kernel_test_setenv("RECOMP_TITLE_KEVENTS", nullptr);
    handles_reset_for_test();
    GuestTest::TearDown();
  }

  // Calls the bridge with these stack arguments; returns g_eax.
  uint32_t call(KernelBridge bridge, std::initializer_list<uint32_t> args) {
    const uint32_t esp0 = c.g_esp;
    const uint32_t sp = esp0 - 4 * static_cast<uint32_t>(args.size());
    uint32_t at = sp;
    for (uint32_t a : args) {
      st32(at, a);
      at += 4;
    }
    c.g_esp = sp;
    c.g_eax = 0xDEADBEEF;
    bridge();
    EXPECT_EQ(c.g_esp, sp) << "the bridge moved ESP";
    c.g_esp = esp0;
    return c.g_eax;
  }

  // A relative timeout of ms milliseconds at kTime (+ 8 * slot).
  uint32_t relative_ms(int64_t ms, uint32_t slot = 0) {
    const uint32_t at = kTime + 8 * slot;
    guest_store<uint64_t>(at, static_cast<uint64_t>(-ms * 10000));
    return at;
  }
  uint32_t poll() {
    guest_store<uint64_t>(kTime + 0x100, 0);
    return kTime + 0x100;
  }

  // OBJECT_ATTRIBUTES at kAttr + 0x100 * slot naming `name`, with these attribute flags.
  uint32_t attributes(const char* name, uint32_t flags, uint32_t slot = 0) {
    const uint32_t rec = kAttr + 0x100 * slot;
    const uint32_t str = rec + 0x10;
    const uint32_t text = rec + 0x20;
    const uint16_t len = static_cast<uint16_t>(std::strlen(name));
    std::memcpy(guest_ptr(text), name, len);
    st16(str, len);
    st16(str + 2, len);
    st32(str + 4, text);
    st32(rec, 0);
    st32(rec + 4, str);
    st32(rec + 8, flags);
    return rec;
  }

  // A host event wrapped in a fresh guest handle.
  uint32_t new_event_handle(bool manual, bool signalled) {
    const OsCreated made = os_event_create(manual, signalled, nullptr);
    return handle_table_add(made.handle, true);
  }
  // 0 when the host object behind the guest handle is signalled (consuming it), 0x102 otherwise.
  uint32_t poll_handle(uint32_t handle) {
    const uint64_t host = handle_to_host(handle);
    return wait_status(os_wait(&host, 1, true, 0, false), 1);
  }
};
