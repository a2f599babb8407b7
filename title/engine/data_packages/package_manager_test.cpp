#include <map>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/engine/data_packages/data_package.h"
#include "title/engine/data_packages/package_manager.h"
#include "title/engine/lists/lists.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_debug_tools.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_sound.h"

namespace package_manager_test {

constexpr uint32_t kMgr = 0x1000000;
constexpr uint32_t kQueue = 0x1010000;
constexpr uint32_t kEntries = 0x1100000;   // entries 0x100 apart
constexpr uint32_t kRequests = 0x1200000;  // their requests 0x100 apart
constexpr uint32_t kVtable = 0x1300000;
constexpr uint32_t kBeginFn = 0x1310000;  // the entries' virtual functions
constexpr uint32_t kFinishFn = 0x1310010;
constexpr uint32_t kUnloadFn = 0x1310020;

uint32_t entry(uint32_t i) { return kEntries + 0x100 * i; }
uint32_t slot_word(uint32_t s) { return kMgr + PackageManager::kSlots + 4 * s; }

class PackageManagerTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    st32(guest_data::SoundQueueObject, kQueue);
    st32(guest_data::PackageManager, kMgr);
    c.call_this(kTestReturn, PackageManager_ctor, kMgr);
    put_vtable(kVtable, {0, 0, kBeginFn, kFinishFn, kUnloadFn});
    begin_ = &fake(kBeginFn, "Begin").does([this](GuestContext& g, const FakeCall& k) {
      uint32_t e = k.ecx;
      auto it = begin_answer_.find(e);
      uint32_t answer = it == begin_answer_.end() ? 1 : it->second;
      // No read buffer: the allocation failed and marked the heap exhausted.
      auto short_of_memory = memory_failures_.find(e);
      if (short_of_memory != memory_failures_.end() && short_of_memory->second > 0) {
        --short_of_memory->second;
        st8(guest_data::HeapExhausted, 1);
        answer = 0;
      }
      if (answer == 6) {
        st32(e + PackageObject::kState, PackageObject::kNotFound);
        answer = 0;
      }
      if (answer != 0 && complete_at_once_) complete(e);
      g.g_eax = answer;
    });
    finish_ = &fake(kFinishFn, "Finish").does([this](GuestContext& g, const FakeCall& k) {
      auto it = finish_answer_.find(k.ecx);
      g.g_eax = it == finish_answer_.end() ? 1 : it->second;
    });
    unload_ = &fake(kUnloadFn, "Unload").returns(1);
    ticket_ = &fake(guest_addr::BankDescriptor_AssignId, "AssignTicket")
                   .pops(4)
                   .does([](GuestContext&, const FakeCall& k) {
                     uint32_t seq = ld32(kMgr + PackageManager::kTicketSequence);
                     st32(k.ecx + ReadRequest::kTicket, k.args[0] | (seq << 8));
                     st32(kMgr + PackageManager::kTicketSequence, seq + 1);
                   });
    get_slot_ = &fake(guest_addr::SoundQueue_GetPackageSlot, "GetSlot")
                     .pops(4)
                     .does([this](GuestContext& g, const FakeCall& k) {
                       EXPECT_EQ(k.ecx, kQueue);
                       g.g_eax = status_[k.args[0]];
                     });
    read_done_ = &fake(guest_addr::Node339abc_IsRegistered, "IsReadDone")
                      .does([this](GuestContext& g, const FakeCall& k) {
                        uint32_t t = ticket(k.ecx);
                        g.g_eax = status_[t & 0xFF] == ((t & ~0xFFu) | 0x83) ? 1 : 0;
                      });
    service_ = &fake(guest_addr::SoundQueue_Tick, "Service").pops(4);
    cancel_ = &fake(guest_addr::SoundQueue_PostCmd25, "Cancel").pops(4);
    heap_check_ = &fake(guest_addr::Heap_Maintain, "HeapCheck");
    purge_ = &fake(guest_addr::SortedKeyTable_MaintainAll, "Purge");
  }

  // Entry i: idle, with its request.
  uint32_t make_entry(uint32_t i) {
    uint32_t e = entry(i);
    put_object(e, kVtable);
    st32(e + PackageObject::kRequest, kRequests + 0x100 * i);
    return e;
  }
  static uint32_t ticket(uint32_t e) {
    return ld32(ld32(e + PackageObject::kRequest) + ReadRequest::kTicket);
  }
  // The worker finishes the read of e's ticket.
  void complete(uint32_t e) {
    uint32_t t = ticket(e);
    status_[t & 0xFF] = (t & ~0xFFu) | 0x83;
  }
  void queue(uint32_t e, uint32_t priority = 5) {
    c.call_this(kTestReturn, PackageManager_QueueEntry, kMgr, e, priority, 0u);
  }
  void update() { c.call_this(kTestReturn, PackageManager_Update, kMgr); }
  std::vector<uint32_t> list_entries(uint32_t list) const {
    std::vector<uint32_t> out;
    for (uint32_t n = ld32(kMgr + list + List::kHead); n != 0; n = ld32(n + ListNode::kNext)) {
      out.push_back(n - PackageObject::kNode);
    }
    return out;
  }
  uint32_t state(uint32_t e) const { return ld32(e + PackageObject::kState); }
  uint32_t status() const { return ld32(kMgr + PackageManager::kStatus); }
  uint32_t used() const { return ld32(kMgr + PackageManager::kSlotsUsed); }

  std::map<uint32_t, uint32_t> begin_answer_, finish_answer_;  // 1, 0, or 6 (begin: not found)
  std::map<uint32_t, uint32_t> memory_failures_;  // begins that find no read buffer, then answer
  // The entries begun, in the order of their begins.
  std::vector<uint32_t> begun() const {
    std::vector<uint32_t> out;
    for (const auto& k : begin_->calls()) out.push_back(k.ecx);
    return out;
  }
  // What the heap's maintenance does once it has freed what it could.
  static void recover_heap() { st8(guest_data::HeapExhausted, 0); }
  uint32_t status_[16] = {};
  bool complete_at_once_ = false;
  FakeGuestFunction *begin_, *finish_, *unload_, *ticket_, *get_slot_, *read_done_, *service_,
      *cancel_, *heap_check_, *purge_;
};

TEST_F(PackageManagerTest, ConstructorClearsEverythingAndSetsTheGrowthStep) {
  guest_fill(kMgr, 0xCD, PackageManager::kSize);
  EXPECT_EQ(call_this(PackageManager_ctor, kMgr), 0);
  EXPECT_EQ(c.g_eax, kMgr);
  for (uint32_t off = 0; off < PackageManager::kSize; off += 4) {
    EXPECT_EQ(ld32(kMgr + off), off == PackageManager::kGrowBy ? 4u : 0u) << off;
  }
}

TEST_F(PackageManagerTest, QueueingAppendsKeepsTheComplementAndLeavesOthersAlone) {
  uint32_t a = make_entry(0), b = make_entry(1);
  EXPECT_EQ(call_this(PackageManager_QueueEntry, kMgr, a, 0x7FFFFFFEu, 0u), 12);
  EXPECT_EQ(c.g_eax, a);
  EXPECT_EQ(state(a), 1u);
  EXPECT_EQ(ld32(a + PackageObject::kQueueValue), 0x80000001u);
  // Already pending, even with its state put back: untouched.
  st32(a + PackageObject::kState, 0);
  EXPECT_EQ(call_this(PackageManager_QueueEntry, kMgr, a, 3u, 0u), 12);
  EXPECT_EQ(ld32(a + PackageObject::kQueueValue), 0x80000001u);
  EXPECT_EQ(state(a), 0u);
  // Any state but idle: untouched.
  for (uint32_t s : {1u, 2u, 3u, 4u, 5u, 6u}) {
    st32(b + PackageObject::kState, s);
    st32(b + PackageObject::kQueueValue, 0x1234);
    EXPECT_EQ(call_this(PackageManager_QueueEntry, kMgr, b, 3u, 1u), 12);
    EXPECT_EQ(c.g_eax, b);
    EXPECT_EQ(state(b), s);
    EXPECT_EQ(ld32(b + PackageObject::kQueueValue), 0x1234u);
  }
  EXPECT_EQ(list_entries(PackageManager::kPending), std::vector<uint32_t>{a});
  EXPECT_EQ(service_->count(), 0u);
}

TEST_F(PackageManagerTest, APassStartsOneReadPerFreeSlotFromTheRoundRobinStart) {
  st32(kMgr + PackageManager::kRoundRobin, 14);
  for (uint32_t i = 0; i < 3; ++i) queue(make_entry(i));
  update();
  // Slots 14, 15, 0 in that order, tickets of sequence 0, 1, 2.
  EXPECT_EQ(ld32(slot_word(14)), entry(0));
  EXPECT_EQ(ld32(slot_word(15)), entry(1));
  EXPECT_EQ(ld32(slot_word(0)), entry(2));
  EXPECT_EQ(ticket(entry(0)), 14u);
  EXPECT_EQ(ticket(entry(1)), 15u | (1u << 8));
  EXPECT_EQ(ticket(entry(2)), 0u | (2u << 8));
  for (uint32_t i = 0; i < 3; ++i) EXPECT_EQ(state(entry(i)), 2u);
  EXPECT_EQ(used(), 3u);
  EXPECT_EQ(status(), 1u);
  EXPECT_EQ(ld32(kMgr + PackageManager::kRoundRobin), 15u);
  EXPECT_TRUE(list_entries(PackageManager::kPending).empty());
  EXPECT_EQ(begin_->count(), 3u);
  EXPECT_EQ(begin_->call(0).ret, guest_addr::PackageManager_Update + 3);
  // Nothing done yet: a pass starts nothing and the start stays.
  update();
  EXPECT_EQ(ld32(kMgr + PackageManager::kRoundRobin), 15u);
  EXPECT_EQ(finish_->count(), 0u);
}

TEST_F(PackageManagerTest, AFinishedReadIsTakenOverOrFailsTheEntry) {
  uint32_t a = make_entry(0), b = make_entry(1);
  queue(a);
  queue(b);
  finish_answer_[b] = 0;
  update();
  complete(a);
  complete(b);
  update();
  EXPECT_EQ(state(a), 3u);
  EXPECT_EQ(list_entries(PackageManager::kLoaded), std::vector<uint32_t>{a});
  EXPECT_EQ(state(b), 5u);
  EXPECT_EQ(unload_->count(), 1u);
  EXPECT_EQ(unload_->call(0).ecx, b);
  EXPECT_EQ(used(), 0u);
  EXPECT_EQ(ld32(slot_word(0)), 0u);
  EXPECT_EQ(ld32(slot_word(1)), 0u);
  EXPECT_EQ(status(), 2u);
  // The slot was emptied before the finish was asked for.
  finish_->clear();
  uint32_t e = make_entry(2);
  fake(kFinishFn, "Finish").does([](GuestContext& g, const FakeCall&) {
    EXPECT_EQ(ld32(slot_word(0)), 0u);
    g.g_eax = 1;
  });
  queue(e);
  update();
  complete(e);
  update();
  EXPECT_EQ(state(e), 3u);
  EXPECT_EQ(status(), 0u);  // no slot busy, no error: idle
}

TEST_F(PackageManagerTest, AFailedBeginStopsFurtherStartsInThatPass) {
  uint32_t a = make_entry(0), b = make_entry(1), d = make_entry(2);
  begin_answer_[a] = 6;  // not found: the slot is freed at once
  begin_answer_[b] = 0;  // plain failure: the entry keeps its slot
  queue(a);
  queue(b);
  queue(d);
  update();
  EXPECT_EQ(state(a), 5u);
  EXPECT_EQ(ld32(slot_word(0)), 0u);
  // After the failure the pass went on filling slots but started nothing.
  EXPECT_EQ(begin_->count(), 1u);
  EXPECT_EQ(ld32(slot_word(1)), b);
  EXPECT_EQ(ld32(slot_word(2)), d);
  EXPECT_EQ(state(b), 1u);
  EXPECT_EQ(used(), 2u);
  EXPECT_EQ(status(), 2u);
  EXPECT_EQ(ld32(kMgr + PackageManager::kRoundRobin), 0u);
  EXPECT_EQ(unload_->count(), 1u);
  // The next pass clears the mark: b fails and keeps its slot, d is not begun behind it.
  update();
  EXPECT_EQ(state(b), 5u);
  EXPECT_EQ(ld32(slot_word(1)), b);
  EXPECT_EQ(state(d), 1u);
  EXPECT_EQ(status(), 2u);
  // Failed in its slot, b waits there and is not begun again: the pass after goes on to d.
  update();
  EXPECT_EQ(begin_->count(), 3u);
  EXPECT_EQ(state(b), 5u);
  EXPECT_EQ(ld32(slot_word(1)), b);
  EXPECT_EQ(state(d), 2u);
  EXPECT_EQ(status(), 1u);
  EXPECT_EQ(ld32(kMgr + PackageManager::kRoundRobin), 1u);
}

// An entry whose begin fails every time cannot hold up the entries queued behind it: twelve passes
// after queuing it and two good ones, both good ones are read and the failed one was begun once.
TEST_F(PackageManagerTest, AnEntryThatNeverBeginsStarvesNoOther) {
  uint32_t bad = make_entry(0), a = make_entry(1), b = make_entry(2);
  begin_answer_[bad] = 0;
  queue(bad);
  queue(a);
  queue(b);
  for (int pass = 0; pass < 12; ++pass) update();
  EXPECT_EQ(state(a), 2u);
  EXPECT_EQ(state(b), 2u);
  EXPECT_EQ(state(bad), 5u);
  EXPECT_EQ(ld32(slot_word(0)), bad);
  EXPECT_EQ(begun(), (std::vector<uint32_t>{bad, a, b}));
  EXPECT_EQ(finish_->count(), 0u);  // the failed entry's read is never taken as done
  // Their reads finish; the failed entry still waits in its slot until it is released.
  complete(a);
  complete(b);
  update();
  EXPECT_EQ(state(a), 3u);
  EXPECT_EQ(state(b), 3u);
  EXPECT_EQ(used(), 1u);
}

// A begin that failed for want of a read buffer (the heap marked exhausted) waits in its slot
// while the heap is short of memory, holding up neither the entry behind it nor the rotation, and
// is begun again once the heap has recovered; queued first or second.
TEST_F(PackageManagerTest, ABeginThatFoundNoBufferIsBegunAgainOnceTheHeapHasRecovered) {
  for (bool first : {true, false}) {
    SCOPED_TRACE(first ? "queued first" : "queued second");
    c.call_this(kTestReturn, PackageManager_ctor, kMgr);
    begin_->clear();
    for (uint32_t& w : status_) w = 0;
    uint32_t once = make_entry(first ? 0 : 2), good = make_entry(first ? 1 : 3);
    memory_failures_[once] = 1;
    queue(first ? once : good);
    queue(first ? good : once);
    update();
    EXPECT_EQ(state(once), 5u);
    EXPECT_EQ(status(), 2u);
    // Still short of memory: the failed entry waits, the good one is begun (behind it: in the
    // next pass).
    update();
    EXPECT_EQ(state(once), 5u);
    EXPECT_EQ(state(good), 2u);
    update();
    EXPECT_EQ(state(once), 5u);
    EXPECT_EQ(begun(), first ? (std::vector<uint32_t>{once, good})
                             : (std::vector<uint32_t>{good, once}));
    recover_heap();
    update();
    EXPECT_EQ(state(once), 2u);
    complete(once);
    complete(good);
    update();
    EXPECT_EQ(state(once), 3u);
    EXPECT_EQ(state(good), 3u);
    EXPECT_EQ(used(), 0u);
    EXPECT_EQ(status(), 0u);
    EXPECT_EQ(begin_->count(), 3u);
  }
}

// An entry that can never begin (its begin fails with the heap as it was), one that finds no
// buffer once and a good one: the good one is read at once, the once-failing one after the heap's
// recovery, and the one that cannot begin is begun once and waits in its slot.
TEST_F(PackageManagerTest, AFailingAOnceFailingAndAGoodEntryTogether) {
  uint32_t bad = make_entry(0), once = make_entry(1), good = make_entry(2);
  begin_answer_[bad] = 0;
  memory_failures_[once] = 1;
  queue(bad);
  queue(once);
  queue(good);
  for (int pass = 0; pass < 6; ++pass) update();
  EXPECT_EQ(state(good), 2u);
  EXPECT_EQ(state(once), 5u);
  recover_heap();
  for (int pass = 0; pass < 6; ++pass) update();
  EXPECT_EQ(state(once), 2u);
  complete(once);
  complete(good);
  update();
  EXPECT_EQ(state(once), 3u);
  EXPECT_EQ(state(good), 3u);
  EXPECT_EQ(state(bad), 5u);
  EXPECT_EQ(ld32(slot_word(0)), bad);
  EXPECT_EQ(begun(), (std::vector<uint32_t>{bad, once, good, once}));
  EXPECT_EQ(ld32(kMgr + PackageManager::kRoundRobin), 2u);
}

// A load made at once while the heap is full: the wait turns the failed begin into the heap's
// out-of-memory check, whose recovery frees the memory, and the entry is begun again, read and
// loaded; the load returns with it.
TEST_F(PackageManagerTest, LoadNowWhileTheHeapIsFullReturnsOnceTheHeapHasRecovered) {
  complete_at_once_ = true;
  uint32_t a = make_entry(0);
  memory_failures_[a] = 1;
  heap_check_->does([](GuestContext&, const FakeCall& k) {
    if (k.args[0] == PackageManager::kHeapCheckReason) recover_heap();
  });
  // A wait that never ends is cut short (and fails the case) rather than hanging it.
  uint32_t services = 0;
  fake(guest_addr::SoundQueue_Tick, "Service").pops(4).does([&](GuestContext&, const FakeCall&) {
    if (++services < 1000) return;
    ADD_FAILURE() << "the wait does not end";
    st32(slot_word(0), 0);
    st32(kMgr + PackageManager::kSlotsUsed, 0);
    st32(kMgr + PackageManager::kStatus, 0);
  });
  EXPECT_EQ(call_this(PackageManager_LoadNow, kMgr, a), 4);
  EXPECT_EQ(c.g_eax, a);
  EXPECT_EQ(state(a), 3u);
  EXPECT_EQ(list_entries(PackageManager::kLoaded), std::vector<uint32_t>{a});
  EXPECT_EQ(begin_->count(), 2u);
  EXPECT_GE(heap_check_->count(), 1u);
  EXPECT_EQ(ld8(guest_data::HeapExhausted), 0u);
}

TEST_F(PackageManagerTest, SixteenBusySlotsTakeNoPendingEntry) {
  for (uint32_t i = 0; i < 17; ++i) queue(make_entry(i));
  update();
  EXPECT_EQ(used(), 16u);
  EXPECT_EQ(list_entries(PackageManager::kPending), std::vector<uint32_t>{entry(16)});
  update();
  EXPECT_EQ(state(entry(16)), 1u);
  complete(entry(3));
  update();
  // Slot 3 frees while the pass runs over it and the pending entry is taken on the next pass.
  EXPECT_EQ(state(entry(3)), 3u);
  update();
  EXPECT_EQ(ld32(slot_word(3)), entry(16));
  EXPECT_EQ(state(entry(16)), 2u);
}

TEST_F(PackageManagerTest, BusyWhileAnythingIsPendingInASlotOrFlagged) {
  struct Case {
    bool pending;
    uint32_t status;
    uint32_t used;
    bool busy;
  };
  for (const Case& k : {Case{false, 0, 0, false}, Case{true, 0, 0, true}, Case{false, 2, 0, true},
                        Case{false, 0, 1, true}, Case{false, 1, 0, true}}) {
    c.call_this(kTestReturn, PackageManager_ctor, kMgr);
    if (k.pending) queue(make_entry(0));
    st32(kMgr + PackageManager::kStatus, k.status);
    st32(kMgr + PackageManager::kSlotsUsed, k.used);
    c.g_eax = 0xAABBCC00;
    EXPECT_EQ(call_this(PackageManager_IsBusy, kMgr), 0);
    EXPECT_EQ(c.al(), k.busy ? 1 : 0);
    st32(entry(0) + PackageObject::kState, 0);
  }
}

TEST_F(PackageManagerTest, LoadNowWaitsForTheReadAtTheHighestPriority) {
  complete_at_once_ = true;
  uint32_t a = make_entry(0);
  EXPECT_EQ(call_this(PackageManager_LoadNow, kMgr, a), 4);
  EXPECT_EQ(c.g_eax, a);
  EXPECT_EQ(state(a), 3u);
  EXPECT_EQ(ld32(a + PackageObject::kQueueValue), 0x80000000u);
  EXPECT_EQ(list_entries(PackageManager::kLoaded), std::vector<uint32_t>{a});
  EXPECT_EQ(status(), 0u);
  EXPECT_GE(service_->count(), 2u);
  EXPECT_EQ(service_->call(0).args[0], 1u);
  EXPECT_EQ(heap_check_->count(), 0u);
  // Loaded or queued already: returned at once.
  service_->clear();
  EXPECT_EQ(call_this(PackageManager_LoadNow, kMgr, a), 4);
  uint32_t b = make_entry(1);
  queue(b);
  EXPECT_EQ(call_this(PackageManager_LoadNow, kMgr, b), 4);
  EXPECT_EQ(c.g_eax, b);
  EXPECT_EQ(service_->count(), 0u);
  EXPECT_EQ(state(b), 1u);
}

TEST_F(PackageManagerTest, WaitingWithTheFlagTurnsAnErrorIntoTheHeapCheck) {
  for (uint32_t flag : {0u, 1u}) {
    c.call_this(kTestReturn, PackageManager_ctor, kMgr);
    heap_check_->clear();
    uint32_t a = make_entry(0);
    st32(a + PackageObject::kState, 0);
    begin_answer_[a] = 0;
    queue(a);
    c.call_cdecl(kTestReturn, PackageManager_WaitEntry, a, flag);
    EXPECT_EQ(state(a), 5u);
    ASSERT_EQ(heap_check_->count(), flag);
    if (flag != 0) {
      EXPECT_EQ(heap_check_->call(0).args[0], 1u);
      EXPECT_EQ(heap_check_->call(0).args[1], 0u);
    }
  }
}

TEST_F(PackageManagerTest, ReleasingARunningReadCancelsItAndWaitsForTheSlot) {
  uint32_t a = make_entry(0);
  queue(a);
  update();
  status_[0] = 0x82;  // running
  uint32_t services = 0;
  fake(guest_addr::SoundQueue_Tick, "Service").pops(4).does([&](GuestContext&, const FakeCall&) {
    if (++services == 3) status_[0] = 0x83;
  });
  clear_calls();
  EXPECT_EQ(call_this(PackageManager_ReleaseEntry, kMgr, a), 4);
  EXPECT_EQ(cancel_->count(), 1u);
  EXPECT_EQ(cancel_->call(0).ecx, kQueue);
  EXPECT_EQ(cancel_->call(0).args[0], ticket(a));
  EXPECT_EQ(services, 3u);
  EXPECT_EQ(state(a), 0u);
  EXPECT_EQ(used(), 0u);
  EXPECT_EQ(ld32(slot_word(0)), 0u);
  ASSERT_EQ(unload_->count(), 1u);
  // The buffers are dropped only after the slot reported done.
  const std::vector<std::string>& log = call_log();
  EXPECT_EQ(log.front(), "GetSlot");
  EXPECT_EQ(log[1], "Cancel");
  EXPECT_EQ(log.back(), "Unload");
}

TEST_F(PackageManagerTest, ReleasingTakesTheEntryOffEitherList) {
  complete_at_once_ = true;
  uint32_t a = make_entry(0), b = make_entry(1), d = make_entry(2);
  queue(a);
  queue(b);
  update();
  update();  // a and b loaded
  queue(d);
  call_this(PackageManager_ReleaseEntry, kMgr, a);
  call_this(PackageManager_ReleaseEntry, kMgr, d);
  EXPECT_EQ(list_entries(PackageManager::kLoaded), std::vector<uint32_t>{b});
  EXPECT_TRUE(list_entries(PackageManager::kPending).empty());
  EXPECT_EQ(state(a), 0u);
  EXPECT_EQ(state(d), 0u);
  EXPECT_EQ(cancel_->count(), 0u);
  EXPECT_EQ(unload_->count(), 2u);
  // Without a manager nothing happens.
  unload_->clear();
  EXPECT_EQ(call_this(PackageManager_ReleaseEntry, 0u, b), 4);
  EXPECT_EQ(unload_->count(), 0u);
  EXPECT_EQ(state(b), 3u);
}

TEST_F(PackageManagerTest, TickRunsAPassThenThePurge) {
  uint32_t a = make_entry(0);
  queue(a);
  EXPECT_EQ(call_this(PackageManager_Tick, kMgr), 0);
  EXPECT_EQ(state(a), 2u);
  ASSERT_EQ(purge_->count(), 1u);
  EXPECT_EQ(purge_->call(0).args[0], 0u);
  EXPECT_EQ(call_log().back(), "Purge");
  EXPECT_EQ(call_this(PackageManager_Purge, 0u, 7u), 4);
  EXPECT_EQ(purge_->call(1).args[0], 7u);
}

TEST_F(PackageManagerTest, AddingADirectoryGrowsTheArrayAndRebuildsTheBankTable) {
  constexpr uint32_t kBlock = 0x1400000, kArray = 0x1410000, kDesc = 0x1420000;
  uint32_t next = kBlock;
  auto& alloc = fake(guest_addr::MemAlloc, "MemAlloc").does([&](GuestContext& g, const FakeCall&) {
    g.g_eax = next;
  });
  auto& ctor = fake(guest_addr::PackageDirectory_ctor, "DirCtor")
                   .pops(4)
                   .does([](GuestContext& g, const FakeCall& k) { g.g_eax = k.ecx; });
  auto& resize =
      fake(guest_addr::Array_Resize, "Resize").pops(4).does([&](GuestContext&, const FakeCall& k) {
        st32(k.ecx + PackageManager::kCapacity, k.args[0] + 3);
        st32(k.ecx + PackageManager::kDirectories, kArray);
      });
  auto& rebuild = fake(guest_addr::SoundQueue_RebuildFileIndex, "Rebuild");
  EXPECT_EQ(call_this(PackageManager_AddPackage, kMgr, kDesc), 4);
  EXPECT_EQ(alloc.call(0).args[0], 56u);
  EXPECT_EQ(alloc.call(0).args[1], 0u);
  EXPECT_EQ(ctor.call(0).args[0], kDesc);
  ASSERT_EQ(resize.count(), 1u);
  EXPECT_EQ(resize.call(0).args[0], 1u);
  EXPECT_EQ(ld32(kArray), kBlock);
  EXPECT_EQ(ld32(kMgr + PackageManager::kCount), 1u);
  EXPECT_EQ(rebuild.call(0).ecx, kQueue);
  // A failed allocation appends a null pointer, without a constructor; room left: no resize.
  next = 0;
  EXPECT_EQ(call_this(PackageManager_AddPackage, kMgr, kDesc), 4);
  EXPECT_EQ(ctor.count(), 1u);
  EXPECT_EQ(resize.count(), 1u);
  EXPECT_EQ(ld32(kArray + 4), 0u);
  EXPECT_EQ(ld32(kMgr + PackageManager::kCount), 2u);
  EXPECT_EQ(rebuild.count(), 2u);
}

TEST_F(PackageManagerTest, DestroyUnloadsTheListsFreesTheDirectoriesAndClearsTheGlobal) {
  constexpr uint32_t kDir = 0x1500000, kArray = 0x1510000;
  complete_at_once_ = true;
  uint32_t a = make_entry(0), b = make_entry(1);
  queue(a);
  update();
  update();  // a loaded
  queue(b);  // b pending
  put_words(kDir + PackageDirectory::kNames, {0x1520000});
  st32(kDir + PackageDirectory::kRecordData, 0x1530000);
  put_words(kArray, {kDir});
  st32(kMgr + PackageManager::kCount, 1);
  st32(kMgr + PackageManager::kDirectories, kArray);
  auto& mem_free = fake(guest_addr::MemFree, "MemFree");
  auto& clear = fake(guest_addr::StringArray_Clear, "StringArrayClear");
  EXPECT_EQ(call_this(PackageManager_Destroy, 0u), 0);
  ASSERT_EQ(unload_->count(), 2u);
  EXPECT_EQ(unload_->call(0).ecx, b);  // the pending list first
  EXPECT_EQ(unload_->call(1).ecx, a);
  EXPECT_EQ(clear.call(0).ecx, kDir + PackageDirectory::kFileNames);
  std::vector<uint32_t> freed;
  for (const FakeCall& k : mem_free.calls()) freed.push_back(k.args[0]);
  EXPECT_EQ(freed, (std::vector<uint32_t>{0x1520000, 0x1530000, kDir, kArray, kMgr}));
  EXPECT_EQ(ld32(guest_data::PackageManager), 0u);
  // Without a manager: nothing.
  EXPECT_EQ(call_this(PackageManager_Destroy, 0u), 0);
  EXPECT_EQ(mem_free.count(), 5u);
}

}  // namespace package_manager_test
