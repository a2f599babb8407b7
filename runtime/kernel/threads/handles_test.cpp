/*
 * Exercises the handle table, the shadow table and the object exports through the fixture's guest
 * memory and its call helper. Exports are called with guest arguments, and results are checked in
 * the returned status, in the words written at kOut and in the state of real host events. Where
 * only bookkeeping matters, made-up numbers serve as host handles; where closing or signalling
 * matters, the test creates an actual event and takes a failing os_event_set as proof that it was
 * closed. Hooks are replaced by small lambdas that record their calls in globals.
 */
#include "runtime/kernel/threads/handles.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <vector>

#include "runtime/kernel/kernel_data.h"
#include "runtime/kernel/ntstatus.h"
#include "runtime/kernel/threads/objects_test_fixture.h"

using ::testing::HasSubstr;

namespace {

using HandlesTest = ObjectsTest;

TEST_F(HandlesTest, TableHandsOutIndexesInOrderAndFailsWhenFull) {
  EXPECT_EQ(handle_table_add(0x1000, true), 0x48000001u);
  EXPECT_EQ(handle_table_add(0x1004, true), 0x48000002u);
  // Indexes 3 to 16,383 get 0x100000 plus their own index, so each entry can be recognised.
  // Together with the two above, every usable slot is taken and the next add has to fail.
  for (uint32_t i = 3; i < kHandleTableSize; ++i) handle_table_add(0x100000 + i, true);
  EXPECT_EQ(handle_to_host(0x48003FFF), 0x100000u + 16383);
  testing::internal::CaptureStderr();
  EXPECT_EQ(handle_table_add(0x2000, true), 0u);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "  [BRIDGE] handle table full\n");
  // A freed index is the next one handed out.
  EXPECT_EQ(handle_table_take(0x48000002), 0x1004u);
  EXPECT_EQ(handle_table_add(0x2000, true), 0x48000002u);
}

TEST_F(HandlesTest, SameHostHandleReusesItsEntryUnlessANewOneIsAsked) {
  handle_out_store(kOut, 0x1234);
  // handle_out_store asks for no new entry, so the second store finds index 1 again. The forced
  // add further down skips that search and takes index 2.
  handle_out_store(kOut + 4, 0x1234);
  EXPECT_EQ(ld32(kOut), 0x48000001u);
  EXPECT_EQ(ld32(kOut + 4), 0x48000001u);
  EXPECT_EQ(handle_table_add(0x1234, true), 0x48000002u);
  // Host values that are no handle give none.
  EXPECT_EQ(handle_table_add(0, false), 0u);
  EXPECT_EQ(handle_table_add(kHostInvalidHandle, false), 0u);
  // A host handle of 0 still writes to the guest pointer: the title reads 0 there, not an old
  // value.
  handle_out_store(kOut + 8, 0);
  EXPECT_EQ(ld32(kOut + 8), 0u);
}

TEST_F(HandlesTest, OnlyOurHandlesAndTheTwoPseudoHandlesBecomeHostHandles) {
  ASSERT_EQ(handle_table_add(0x5550, true), 0x48000001u);
  // Covers both edges of the index range, a well-formed but free entry, and values outside the
  // 0x48 range.
  const struct {
    uint32_t value;
    uint64_t host;
  } cases[] = {
      {0x48000001, 0x5550},
      {0x48000002, 0},  // free entry
      {0x48000000, 0},  // index 0
      {0x48004000, 0},  // index above the table
      {0x48FFFFFF, 0},
      {0x12345678, 0},  // any other value names nothing
      {0x00005550, 0},  // not even the host handle's own value
      {0xBEEF0001, 0},
      {0xFFFFFFFD, 0},
      {0xFFFFFFFE, kHostCurrentThread},
      {0xFFFFFFFF, kHostCurrentProcess},
      {0, 0},
  };
  for (const auto& k : cases) {
    EXPECT_EQ(handle_to_host(k.value), k.host) << std::hex << k.value;
  }
}

TEST_F(HandlesTest, NtCloseClosesOnceAndRefusesValuesThatNameNothing) {
  const OsCreated ev = os_event_create(true, false, nullptr);
  const uint32_t h = handle_table_add(ev.handle, true);
  EXPECT_EQ(call(bridge_NtClose, {h}), STATUS_SUCCESS);
  // Setting the event through its host handle must now fail, which shows that NtClose reached the
  // host object and did not just empty the entry.
  EXPECT_FALSE(os_event_set(ev.handle)) << "the host event was not closed";
  EXPECT_EQ(call(bridge_NtClose, {h}), STATUS_INVALID_HANDLE);

  // A value that equals one of the runtime's own host handles must not close it.
  const OsCreated own = os_event_create(true, false, nullptr);
  // The guest passes the number of a live host handle. It is no table value, so the call is
  // refused, and the event can still be set afterwards.
  EXPECT_EQ(call(bridge_NtClose, {static_cast<uint32_t>(own.handle)}), STATUS_INVALID_HANDLE);
  EXPECT_TRUE(os_event_set(own.handle));
  os_handle_close(own.handle);

  for (uint32_t placeholder : {0u, 0xBEEF0001u, 0xBEEF0002u, 0xBEEF0010u, 0xDEAD0001u,
                               0xFFFFFFFEu}) {
    EXPECT_EQ(call(bridge_NtClose, {placeholder}), STATUS_SUCCESS) << std::hex << placeholder;
  }
}

// The handles the runtime hands out itself (the DVD device's, each open link's) close as any
// other does.
TEST_F(HandlesTest, NtCloseOfTheRuntimesOwnHandlesSucceeds) {
  for (uint32_t own : {0xDECD0001u, 0xDEAD0100u, 0xDEAD0101u, 0xDEAD011Fu}) {
    EXPECT_EQ(call(bridge_NtClose, {own}), STATUS_SUCCESS) << std::hex << own;
  }
  // 0xDEAD011F is the last link handle accepted and 0xDEAD0120 the first refused, which pins the
  // half-open range in placeholder_handle.
  EXPECT_EQ(call(bridge_NtClose, {0xDEAD0120u}), STATUS_INVALID_HANDLE) << "past the link table";
}

// Globals, because the hooks are plain function pointers and a lambda that captures locals does
// not convert to one. Tests clear the ones they check before use.
std::vector<uint32_t> g_unbound;
std::vector<std::pair<uint32_t, uint32_t>> g_bound;
uint64_t g_file_closed = 0;

TEST_F(HandlesTest, NtCloseGoesThroughTheThreadAndFileHooks) {
  g_unbound.clear();
  g_file_closed = 0;
  handle_hooks().thread_object_unbind_handle = [](uint32_t h) { g_unbound.push_back(h); };
  handle_hooks().file_close = [](uint64_t host) { g_file_closed = host; };
  // 0x7770 is no real host handle. The file_close hook receives it in place of the host close, so
  // nothing is closed for it.
  const uint32_t h = handle_table_add(0x7770, true);
  EXPECT_EQ(call(bridge_NtClose, {h}), STATUS_SUCCESS);
  EXPECT_EQ(g_file_closed, 0x7770u);
  EXPECT_THAT(g_unbound, ::testing::ElementsAre(h));
}

TEST_F(HandlesTest, NtDuplicateObjectMakesANewEntryForTheSameObject) {
  const OsCreated ev = os_event_create(true, false, nullptr);
  const uint32_t h = handle_table_add(ev.handle, true);
  // Options 2 leaves bit 0 clear, so the source stays open and both handles can be used below.
  EXPECT_EQ(call(bridge_NtDuplicateObject, {h, kOut, 2}), STATUS_SUCCESS);
  const uint32_t dup = ld32(kOut);
  EXPECT_TRUE(guest_handle_valid(dup));
  EXPECT_NE(dup, h);
  EXPECT_NE(handle_to_host(dup), ev.handle);
  // One object: signalled through one handle, seen through the other.
  EXPECT_EQ(call(bridge_NtSetEvent, {h, 0}), STATUS_SUCCESS);
  EXPECT_EQ(poll_handle(dup), 0u);
  // Closing the original leaves the duplicate working.
  EXPECT_EQ(call(bridge_NtClose, {h}), STATUS_SUCCESS);
  EXPECT_EQ(call(bridge_NtSetEvent, {dup, 0}), STATUS_SUCCESS);
}

TEST_F(HandlesTest, NtDuplicateObjectArgumentsAndCloseSource) {
  g_bound.clear();
  g_unbound.clear();
  // Knows a thread object for the first table handle alone. The ASSERT_EQ on h below makes sure
  // the source is that handle, as the binding checks would mean nothing otherwise.
  handle_hooks().thread_object_for_handle = [](uint32_t h) { return h == 0x48000001u ? 0x9000u : 0u; };
  handle_hooks().thread_object_bind_handle = [](uint32_t h, uint32_t o) { g_bound.emplace_back(h, o); };
  handle_hooks().thread_object_unbind_handle = [](uint32_t h) { g_unbound.push_back(h); };
  const OsCreated ev = os_event_create(true, false, nullptr);
  const uint32_t h = handle_table_add(ev.handle, true);
  ASSERT_EQ(h, 0x48000001u);
  EXPECT_EQ(call(bridge_NtDuplicateObject, {h, 0, 0}), STATUS_INVALID_PARAMETER);
  EXPECT_EQ(call(bridge_NtDuplicateObject, {0x12345678, kOut, 0}), STATUS_INVALID_HANDLE);
  // Well formed but free, so it is refused just like a value outside the range. These three calls
  // return before any hook runs, which leaves g_bound and g_unbound empty for the checks below.
  EXPECT_EQ(call(bridge_NtDuplicateObject, {0x48000005, kOut, 0}), STATUS_INVALID_HANDLE);

  EXPECT_EQ(call(bridge_NtDuplicateObject, {h, kOut, 1}), STATUS_SUCCESS);
  const uint32_t dup = ld32(kOut);
  // The object found through the source is bound to the duplicate once, and the source is unbound
  // once.
  EXPECT_THAT(g_bound, ::testing::ElementsAre(std::make_pair(dup, 0x9000u)));
  EXPECT_THAT(g_unbound, ::testing::ElementsAre(h));
  EXPECT_EQ(handle_to_host(h), 0u) << "the source handle is retired";
  EXPECT_EQ(call(bridge_NtSetEvent, {dup, 0}), STATUS_SUCCESS);
}

TEST_F(HandlesTest, ShadowsBindRebindAndUnbind) {
  const OsCreated a = os_event_create(true, false, nullptr);
  const OsCreated b = os_event_create(true, false, nullptr);
  ke_shadow_bind(kObj, a.handle);
  EXPECT_EQ(ke_shadow_lookup(kObj), a.handle);
  ke_shadow_bind(kObj, b.handle);
  EXPECT_EQ(ke_shadow_lookup(kObj), b.handle);
  EXPECT_FALSE(os_event_set(a.handle)) << "the replaced host object is closed";
  EXPECT_EQ(shadow_table_used(), 1u);
  // A zero address or a zero host handle is ignored, so the count stays at 1.
  ke_shadow_bind(0, b.handle);
  ke_shadow_bind(kObj + 0x40, 0);
  EXPECT_EQ(shadow_table_used(), 1u);
  ke_shadow_unbind(kObj);
  EXPECT_EQ(ke_shadow_lookup(kObj), 0u);
  EXPECT_FALSE(os_event_set(b.handle));
  EXPECT_EQ(ke_shadow_lookup(0), 0u);
}

TEST_F(HandlesTest, FullShadowTableDropsAndClosesTheNewObject) {
  // Uses up all 4,096 entries at addresses 0x10000 to 0x1FFF0. The address bound next, 0x180000,
  // lies outside them, so it cannot reuse an entry and finds no free one.
  for (uint32_t i = 0; i < kShadowTableSize; ++i) ke_shadow_bind(0x10000 + 0x10 * i, 0x100 + i);
  const OsCreated ev = os_event_create(true, false, nullptr);
  testing::internal::CaptureStderr();
  ke_shadow_bind(kObj + 0x80000, ev.handle);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "  [KERNEL] Ke shadow table full; dropping VA 0x00180000\n");
  EXPECT_EQ(ke_shadow_lookup(kObj + 0x80000), 0u);
  EXPECT_FALSE(os_event_set(ev.handle));
  // Empties the table without closing anything, which matters here because the entries hold
  // made-up host numbers.
  handles_reset_for_test();
}

// Writes the two words title_event_shadow reads: type 1 with size 4 gives the header 0x00040001,
// and the signal state follows at offset 4.
void put_title_event(uint32_t at, uint32_t type, uint32_t size, uint32_t state) {
  st32(at, type | (size << 16));
  st32(at + 4, state);
}

TEST_F(HandlesTest, TitleBuiltEventsGetAHostEventOnlyWhenAsked) {
  put_title_event(kObj, 1, 4, 1);
  uint32_t type = 99;
  EXPECT_EQ(title_event_shadow(kObj, &type), 0u) << "RECOMP_TITLE_KEVENTS unset";
  // The call above has already stored the switch as off. Without this reset the variable set next
  // would not be read.
  handles_reset_for_test();
  kernel_test_setenv("RECOMP_TITLE_KEVENTS", "1");
  testing::internal::CaptureStderr();
  const uint64_t host = title_event_shadow(kObj, &type);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "  [KERNEL] event 0x00100000 built by the title: host event created (synchronization)\n");
  ASSERT_NE(host, 0u);
  EXPECT_EQ(type, 1u);
  EXPECT_EQ(title_event_shadow(kObj, nullptr), host) << "made once";
  // Automatic reset, starting signalled.
  EXPECT_EQ(os_wait(&host, 1, true, 0, false), 0u);
  // The first wait used up the signal, so this one times out; a manual-reset event would have
  // passed both.
  EXPECT_EQ(os_wait(&host, 1, true, 0, false), kOsWaitTimeout);

  const struct {
    uint32_t address;
    uint32_t header;
  } refused[] = {
      {0x8000, 1 | (4 << 16)},          // below 0x10000
      {kObj + 0x42, 1 | (4 << 16)},     // not a multiple of 4
      {kObj + 0x80, 2 | (4 << 16)},     // not an event type
      {kObj + 0xC0, 1 | (16 << 16)},    // size byte of a kernel-initialised event
  };
  for (const auto& r : refused) {
    // The address below 0x10000 is not written, and title_event_shadow refuses it before reading
    // any header there.
    if (r.address >= 0x10000) st32(r.address, r.header);
    EXPECT_EQ(title_event_shadow(r.address, nullptr), 0u) << std::hex << r.address;
  }
  // An address bound by a kernel export is not a title event.
  put_title_event(kObj + 0x100, 0, 4, 0);
  // The header at this address is a valid title event, so the 0 below comes from the entry's kind,
  // kShadowBound, and not from the header checks.
  ke_shadow_bind(kObj + 0x100, 0x4444);
  EXPECT_EQ(title_event_shadow(kObj + 0x100, nullptr), 0u);
  // The lowest address a title event may have.
  put_title_event(0x10000, 0, 4, 0);
  EXPECT_NE(title_event_shadow(0x10000, nullptr), 0u);
}

TEST_F(HandlesTest, TitleEventSyncFollowsTheGuestWord) {
  kernel_test_setenv("RECOMP_TITLE_KEVENTS", "1");
  put_title_event(kObj, 0, 4, 0);
  uint32_t type = 0;
  const uint64_t host = title_event_shadow_sync(kObj, &type);
  ASSERT_NE(host, 0u);
  EXPECT_EQ(os_wait(&host, 1, true, 0, false), kOsWaitTimeout);
  st32(kObj + 4, 1);
  title_event_shadow_sync(kObj, &type);
  EXPECT_EQ(os_wait(&host, 1, true, 0, false), 0u);
  // Type 0 is a manual-reset event, so the successful wait above left it signalled. The timeout
  // that follows can only come from the sync resetting it after the guest word went back to 0.
  st32(kObj + 4, 0);
  title_event_shadow_sync(kObj, &type);
  EXPECT_EQ(os_wait(&host, 1, true, 0, false), kOsWaitTimeout);
}

TEST_F(HandlesTest, ObjectTypeExportsPublishTheirOwnAddress) {
  const uint32_t k = kernel_data_base();
  const struct {
    KernelBridge bridge;
    uint32_t offset;
  } cases[] = {{bridge_ObDirectoryObjectType, 0x540},
               {bridge_ObpObjectHandleTable, 0x548},
               {bridge_ObSymbolicLinkObjectType, 0x550}};
  // Each export has to return the address of its word and also have stored that same address in
  // it.
  for (const auto& k2 : cases) {
    EXPECT_EQ(call(k2.bridge, {}), k + k2.offset);
    EXPECT_EQ(ld32(k + k2.offset), k + k2.offset);
  }
}

TEST_F(HandlesTest, ObReferenceObjectByHandleAndByName) {
  g_bound.clear();
  static uint32_t refs;
  refs = 0;
  handle_hooks().thread_object_for_handle = [](uint32_t h) { return h == 0x48000001u ? 0x9000u : 0u; };
  handle_hooks().thread_object_current = []() { return 0x9200u; };
  handle_hooks().thread_object_ref = [](uint32_t) { ++refs; };
  handle_table_add(0x7000, true);
  // A filler value, so that the checks on kOut prove the export wrote there.
  st32(kOut, 0xCCCCCCCC);
  EXPECT_EQ(call(bridge_ObReferenceObjectByHandle, {0x48000001, 0, kOut}), STATUS_SUCCESS);
  EXPECT_EQ(ld32(kOut), 0x9000u);
  // The current-thread pseudo-handle takes the thread_object_current path, hence 0x9200 and not
  // the 0x9000 of the table handle.
  EXPECT_EQ(call(bridge_ObReferenceObjectByHandle, {0xFFFFFFFE, 0, kOut}), STATUS_SUCCESS);
  EXPECT_EQ(ld32(kOut), 0x9200u);
  // One reference for each of the two calls that found an object.
  EXPECT_EQ(refs, 2u);
  EXPECT_EQ(call(bridge_ObReferenceObjectByHandle, {0x12345678, 0, kOut}), STATUS_INVALID_HANDLE);
  // The out word is overwritten with 0 even though the call fails.
  EXPECT_EQ(ld32(kOut), 0u);

  EXPECT_EQ(call(bridge_ObReferenceObjectByName, {0, 0, 0, 0, kOut}), STATUS_INVALID_PARAMETER);
  const uint32_t rec = attributes("\\Device\\Harddisk0", 0);
  st32(kOut, 0xCCCCCCCC);
  // The word at offset 4 of the attributes record is passed as the name argument, and kOut is the
  // fifth argument, the index 4 that the export reads.
  EXPECT_EQ(call(bridge_ObReferenceObjectByName, {ld32(rec + 4), 0, 0, 0, kOut}),
            STATUS_OBJECT_NAME_NOT_FOUND);
  EXPECT_EQ(ld32(kOut), 0u);
}

TEST_F(HandlesTest, ObjectTableHasFifteenOrdinals) {
  const std::vector<uint32_t> want = {187, 197, 239, 240, 241, 242, 243, 244,
                                      245, 246, 247, 248, 249, 250, 251};
  std::vector<uint32_t> got;
  for (const auto& e : kernel_bridges_objects()) {
    got.push_back(e.ordinal);
    EXPECT_NE(e.bridge, nullptr);
  }
  // Compares the order too, so a new export has to be added at the same place in both lists.
  EXPECT_EQ(got, want);
}

}  // namespace
