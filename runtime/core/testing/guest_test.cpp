/*
 * Runs translated guest code under GoogleTest against a guest-function table rebuilt for each
 * test. Registrars collect the linked tables, SetUp commits zeroed RAM and resets the context, and
 * a fake or mapping registered by a test is laid over the linked entries before the whole table is
 * installed again. A call to a faked address lands in a numbered thunk, which finds the fake
 * through a shared slot array, records the registers and stack, runs the test's action, and then
 * applies results and pops as the declared interface says. Interface mismatches go through the
 * check reporter and become test failures instead of stopping the run. TearDown unhooks what SetUp
 * and the test installed, so SetUp must have run before any fake or guest memory access.
 */
#include "runtime/core/testing/guest_test.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <utility>

#include "runtime/core/guest_space.h"

namespace {

// Holds only a pointer to the registered entries, so the array must outlive every test;
// install_table reads it again on each rebuild.
struct LinkedTable {
  const DispatchEntry* entries;
  size_t count;
};

// A function-local static is built on first use, so a registrar that runs during static
// initialisation of another source finds the list ready whatever the order.
std::vector<LinkedTable>& linked_tables() {
  static std::vector<LinkedTable> tables;
  return tables;
}

struct LinkedUnplaced {
  const UnplacedEntry* entries;
  size_t count;
};

std::vector<LinkedUnplaced>& linked_unplaced() {
  static std::vector<LinkedUnplaced> tables;
  return tables;
}

uint8_t* s_space = nullptr;  // one reservation for the whole test program
// The running test, set in SetUp and cleared in TearDown. While it is null, a fake that is entered
// skips the call log.
GuestTest* s_current = nullptr;
// Non-owning: the fakes belong to the fixture's fakes_, and TearDown nulls these pointers before
// the fixture is destroyed.
FakeGuestFunction* s_fake_slots[GuestTest::kMaxFakes];

// A table entry is a plain function without arguments, so the slot number has to be part of the
// function itself: one instantiation per slot.
template <int I>
void fake_thunk() {
  fake_guest_function_enter(I);
}

// Expands the index sequence into function addresses: for 0, 1, 2 the array holds fake_thunk<0>,
// fake_thunk<1>, fake_thunk<2>, so element i enters slot i.
template <size_t... I>
constexpr std::array<GuestFn, sizeof...(I)> make_thunks(std::index_sequence<I...>) {
  return {&fake_thunk<static_cast<int>(I)>...};
}

constexpr auto kFakeThunks = make_thunks(std::make_index_sequence<GuestTest::kMaxFakes>{});

// The interface tables the test program links (none, or the title's).
struct IfaceTables {
  const GuestIfaceRow* placed = nullptr;
  size_t placed_count = 0;
  const GuestIfaceRow* unplaced = nullptr;
  size_t unplaced_count = 0;
};
// With no table registered, the pointers are null and the counts 0; the searches then run over an
// empty range and answer null.
IfaceTables& iface_tables() {
  static IfaceTables tables;
  return tables;
}

// A fault the interface checks found: a failure of the running test, naming the routine.
void report_check(const char* function, uint32_t guest, const char* what) {
  std::string who;
  // The name passed by the check wins, then the name listed for the address, and the bare address
  // in hex is the last resort.
  if (function != nullptr) {
    who = function;
  } else if (const GuestIfaceRow* row = guest_iface_at(guest); row != nullptr) {
    who = row->name;
  } else {
    char buf[24];
    std::snprintf(buf, sizeof buf, "guest 0x%08X", guest);
    who = buf;
  }
  ADD_FAILURE() << who << ": " << what;
}

// An interface as its symbol-list row writes it ("thiscall 8 eax"), for the messages.
std::string iface_text(const GuestIface& f) {
  std::string out;
  switch (f.conv) {
    case GuestConv::kCdecl:
      out = "cdecl";
      break;
    case GuestConv::kStdcall:
      out = "stdcall";
      break;
    case GuestConv::kThiscall:
      out = "thiscall";
      break;
    case GuestConv::kFastcall:
      out = "fastcall";
      break;
    case GuestConv::kRegs:
      out = "regs";
      break;
  }
  out += " " + std::to_string(f.pops) + " ";
  static constexpr std::pair<uint16_t, const char*> kResults[] = {
      {guest_reg::kAl, "al"},          {guest_reg::kAx, "ax"},   {guest_reg::kEax, "eax"},
      {guest_reg::kEdxEax, "edx:eax"}, {guest_reg::kSt0, "st0"}, {guest_reg::kFlags, "flags"}};
  // Matching results are joined with a plus sign in table order. An interface that pops nothing
  // and has no result bits reads "cdecl 0 none".
  std::string result;
  for (const auto& [bit, name] : kResults) {
    if ((f.result & bit) != 0) result += (result.empty() ? "" : "+") + std::string(name);
  }
  return out + (result.empty() ? "none" : result);
}

// Compares more than iface_text prints: keeps, args and unchecked count too, so a mismatch message
// can show the same text for both sides.
bool same_iface(const GuestIface& a, const GuestIface& b) {
  return a.conv == b.conv && a.pops == b.pops && a.result == b.result && a.keeps == b.keeps &&
         a.args == b.args && a.unchecked == b.unchecked;
}

// "slot 1 of PathFollower_vtable, which holds PathFollower_GetPoint (thiscall 8 eax)"
std::string slot_text(const GuestSlotRow& row) {
  return "slot " + std::to_string(row.slot) + " of " + row.table_name + ", which holds " +
         row.function_name + " (" + iface_text(row.iface) + ")";
}

// Next free address for unplaced data; SetUp puts it back to kUnplacedDataBase for each test.
uint32_t s_unplaced_data_top = 0;

// Bump allocator over the top of the test's RAM, which starts zeroed in every test.
uint32_t test_unplaced_data_alloc(uint32_t size) {
  uint32_t addr = s_unplaced_data_top;
  // Sizes are rounded up to 16 bytes, so a request for 20 moves the top by 32 and the addresses
  // stay 16-byte aligned. When the block would end past the RAM, the answer is 0 and the top stays
  // where it was.
  uint32_t end = addr + ((size + 15u) & ~15u);
  if (end > GuestTest::kRamSize || end < addr) return 0;
  s_unplaced_data_top = end;
  return addr;
}

}  // namespace

GuestTableRegistrar::GuestTableRegistrar(const DispatchEntry* entries, size_t count) {
  linked_tables().push_back({entries, count});
}

GuestTableRegistrar::GuestTableRegistrar(const UnplacedEntry* entries, size_t count) {
  linked_unplaced().push_back({entries, count});
}

GuestIfaceRegistrar::GuestIfaceRegistrar(const GuestIfaceRow* placed, size_t placed_count,
                                         const GuestIfaceRow* unplaced, size_t unplaced_count) {
  // Assigns where the function-table registrars append: a second interface registrar replaces the
  // first one's tables.
  iface_tables() = {placed, placed_count, unplaced, unplaced_count};
}

// Binary search, so it relies on the placed rows being sorted by address. It finds the first row
// not below `guest`, which must then match exactly.
const GuestIfaceRow* guest_iface_at(uint32_t guest) {
  const IfaceTables& t = iface_tables();
  const GuestIfaceRow* end = t.placed + t.placed_count;
  const GuestIfaceRow* it = std::lower_bound(
      t.placed, end, guest, [](const GuestIfaceRow& r, uint32_t g) { return r.guest < g; });
  return it != end && it->guest == guest ? it : nullptr;
}

const GuestIfaceRow* guest_iface_named(const char* name) {
  const IfaceTables& t = iface_tables();
  const GuestIfaceRow* end = t.unplaced + t.unplaced_count;
  const GuestIfaceRow* it =
      std::lower_bound(t.unplaced, end, name, [](const GuestIfaceRow& r, const char* n) {
        return std::strcmp(r.name, n) < 0;
      });
  return it != end && std::strcmp(it->name, name) == 0 ? it : nullptr;
}

float FakeCall::arg_f32(int i) const {
  float f;
  // Copies the bits without converting the value: the stack word 0x3F800000 reads as 1.0f.
  std::memcpy(&f, &args[i], 4);
  return f;
}

FakeGuestFunction& FakeGuestFunction::pops(uint32_t bytes) {
  // An unchecked routine (a forwarder into another routine's body) removes what its target does.
  if (iface_ != nullptr && !iface_->unchecked && bytes != iface_->pops) {
    std::string what = "the fake pops " + std::to_string(bytes) + " bytes; the routine removes " +
                       std::to_string(iface_->pops);
    if (slot_row_ != nullptr) what += ": it stands in " + slot_text(*slot_row_);
    guest_check_report(name_.c_str(), address_, what.c_str());
  }
  // The told count is kept even after a mismatch was reported, so the call goes on as the test
  // asked. A fake without an interface yet is not checked here; adopt_slot calls this again once
  // it has one.
  pops_ = bytes;
  pops_set_ = true;
  return *this;
}

FakeGuestFunction& FakeGuestFunction::returns(uint32_t eax) {
  sets_eax_ = true;
  eax_ = eax;
  return *this;
}

FakeGuestFunction& FakeGuestFunction::returns_st0(double value) {
  pushes_st0_ = true;
  st0_ = value;
  return *this;
}

FakeGuestFunction& FakeGuestFunction::does(
    std::function<void(GuestContext&, const FakeCall&)> action) {
  action_ = std::move(action);
  return *this;
}

void fake_guest_function_enter(int slot) {
  FakeGuestFunction* f = s_fake_slots[slot];
  GuestContext& c = guest_ctx();
  const GuestIface* iface = f->iface_;
  // Reached by a virtual call through a declared slot: a fake of no interface of its own answers
  // as the slot's function; one that stands for a routine of another interface is a fault.
  const GuestSlotCall through = guest_slot_call_current();
  // A slot call stays current while its target runs, so functions called further in see it too.
  // Comparing the target keeps those inner fakes from being judged by the outer call's slot.
  if (through.row != nullptr && through.target == f->address_) {
    if (iface == nullptr) {
      // Only the local pointer changes: the fake follows the slot's function for this call and has
      // no interface again on the next one.
      iface = &through.row->iface;
      if (f->pops_set_ && !iface->unchecked && f->pops_ != iface->pops) {
        const std::string what = "the fake pops " + std::to_string(f->pops_) +
                                 " bytes; it is reached through " + slot_text(*through.row);
        guest_check_report(f->name_.c_str(), f->address_, what.c_str());
      }
    } else if (!same_iface(*iface, through.row->iface)) {
      const std::string what = "the fake stands for a routine declared " + iface_text(*iface) +
                               ", reached through " + slot_text(*through.row);
      guest_check_report(f->name_.c_str(), f->address_, what.c_str());
    }
  }
  if (iface != nullptr) guest_check_enter(c, *iface, f->name_.c_str());
  FakeCall call{};
  call.ecx = c.g_ecx;
  call.edx = c.g_edx;
  call.eax = c.g_eax;
  call.esi = c.g_esi;
  call.edi = c.g_edi;
  call.ebx = c.g_ebx;
  call.esp = c.g_esp;
  call.ret = ld32(c.g_esp);
  for (int i = 0; i < 8; ++i) call.args[i] = c.arg(i);
  call.st0 = c.st(0);
  // Recorded before the action, so the action already finds its own call in calls(). It is handed
  // the local copy, which stays valid if a nested call makes the list grow.
  f->calls_.push_back(call);
  if (s_current != nullptr) s_current->call_log_.push_back(f->name_);
  // Taken before the action, as the reference both for whether the action touched the x87 stack
  // and for the depth check after the return.
  const uint32_t top = c.g_fpu_top;
  if (f->action_) f->action_(c, call);
  // Applied after the action, so a value given to returns() overrides what the action left in EAX.
  if (f->sets_eax_) c.g_eax = f->eax_;
  if (iface != nullptr && !f->pushes_st0_ && c.g_fpu_top == top) {
    // An action that left the x87 stack alone: the fake takes the registers it is declared to
    // take and leaves its ST0 result, 0.0 (a routine that takes ST0 and answers in ST0 answers in
    // place: what the action left there).
    for (int delta = guest_iface_x87_delta(*iface); delta < 0; ++delta) c.fpop();
    for (int delta = guest_iface_x87_delta(*iface); delta > 0; --delta) c.fpush(0.0);
  } else if (f->pushes_st0_) {
    if (iface != nullptr) {
      // The declared x87 arguments come off before the result goes on, so a routine that takes ST0
      // and answers in ST0 ends at the depth it started from.
      if ((iface->args & guest_reg::kSt0) != 0) c.fpop();
      if ((iface->args & guest_reg::kSt1) != 0) c.fpop();
    }
    c.fpush(f->st0_);
  }
  // An explicit pops() wins, then the declared bytes; with neither, pops_ is still 0 and only the
  // return address goes.
  c.ret(f->pops_set_ || iface == nullptr ? f->pops_ : iface->pops);
  if (iface != nullptr) {
    // The x87 top moves down on a push and wraps at 8, hence the masks: from top 0 a push gives 7,
    // and (0 - 7) & 7 is 1. A declared change of -1 is compared as 7.
    const int depth = static_cast<int>((top - c.g_fpu_top) & 7u);
    if (!iface->unchecked && depth != (guest_iface_x87_delta(*iface) & 7)) {
      const std::string what = "the fake leaves the x87 stack " + std::to_string(depth) +
                               " register(s) deeper; the routine " +
                               std::to_string(guest_iface_x87_delta(*iface));
      guest_check_report(f->name_.c_str(), f->address_, what.c_str());
    }
    // Has to come last: returns() wrote the whole of EAX above, and this step puts the patterns
    // over whatever is not part of the declared result.
    guest_check_clobber(c, *iface);
  }
}

GuestTest::GuestTest() : c(guest_ctx()) {}

void GuestTest::SetUp() {
  if (s_space == nullptr) {
    s_space = guest_space_reserve();
    ASSERT_NE(s_space, nullptr) << "cannot reserve a guest address space";
  }
  ASSERT_TRUE(guest_space_commit(s_space, 0, kRamSize));
  guest_base = s_space;

  c = GuestContext{};
  // The stack spans 0x780000 to 0xF80000, so the first ESP is 0xF7FFF0, 16 bytes below its end.
  c.g_esp = kStackTop;
  c.g_fs_base = kThreadBlock;
  // The thread block words a guest thread reads: end of the exception-handler chain, stack top,
  // stack base, and the block's own address.
  st32(kThreadBlock + 0x00, 0xFFFFFFFFu);
  st32(kThreadBlock + 0x04, kStackTop);
  st32(kThreadBlock + 0x08, kStackBase);
  st32(kThreadBlock + 0x18, kThreadBlock);

  icall_code_range = {0, 0};
  dispatch_reset_diagnostics();
  guest_check_set_reporter(&report_check);
  s_unplaced_data_top = kUnplacedDataBase;
  unplaced_data_set_allocator(test_unplaced_data_alloc);
  s_current = this;
  // Starts with no slot call current, so a fake is not judged by a virtual call left over from an
  // earlier test.
  guest_slot_call_leave({nullptr, 0});
  install_table();
}

void GuestTest::TearDown() {
  s_current = nullptr;
  guest_check_set_reporter(nullptr);
  for (auto& slot : s_fake_slots) slot = nullptr;
  // The installed tables point into this fixture's vectors, so they are withdrawn before the
  // fixture goes away.
  dispatch_set_table(nullptr, 0);
  dispatch_set_unplaced(nullptr, 0);
  unplaced_data_set_allocator(nullptr);
  kernel_call_entry_register(nullptr);
  // Give the RAM back so that the next test starts from zeroed memory.
  guest_space_decommit(s_space, 0, kRamSize);
}

// With one 4-byte argument and esp0 = 0x1000, the callee starts at ESP 0xFF8. A return that
// removes the argument ends at 0x1000 and gives 0 + 4 = 4; a cdecl return ends at 0xFFC and gives
// -4 + 4 = 0. ESP is then put back, so the caller's arguments do not pile up over several calls.
int GuestTest::finish_call(uint32_t esp0, uint32_t arg_bytes) {
  // The callee popped its return address and its own arguments; what is left is the caller's.
  int popped = static_cast<int>(c.g_esp - esp0 + arg_bytes);
  c.g_esp = esp0;
  return popped;
}

FakeGuestFunction& GuestTest::add_fake(uint32_t addr, const std::string& name, int* slot_out) {
  int slot = static_cast<int>(fakes_.size());
  if (slot >= kMaxFakes) {
    ADD_FAILURE() << "more than " << kMaxFakes << " fakes in one test";
    // ADD_FAILURE does not leave the function, so the index is held inside the slot array; the
    // newest fake takes over the last slot.
    slot = kMaxFakes - 1;
  }
  auto f = std::make_unique<FakeGuestFunction>();
  f->address_ = addr;
  // Address 0 marks a function without a guest address, and only then does the name select the
  // interface. For a placed fake the name is just a label.
  if (const GuestIfaceRow* row = addr != 0 ? guest_iface_at(addr) : guest_iface_named(name.c_str())) {
    f->iface_ = &row->iface;
  }
  if (name.empty()) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%08X", addr);
    f->name_ = buf;
  } else {
    f->name_ = name;
  }
  f->calls_.set_owner(f->name_);
  // The raw pointer, like the reference handed to the test, survives growth of fakes_ because the
  // vector moves only the owning pointers.
  s_fake_slots[slot] = f.get();
  fakes_.push_back(std::move(f));
  *slot_out = slot;
  return *fakes_.back();
}

FakeGuestFunction& GuestTest::fake(uint32_t addr, const std::string& name) {
  int slot = 0;
  FakeGuestFunction& f = add_fake(addr, name, &slot);
  overrides_[addr] = kFakeThunks[static_cast<size_t>(slot)];
  install_table();
  // put_vtable may have put this address in a declared slot before the fake existed; the fake
  // catches up here.
  if (auto it = slot_of_address_.find(addr); it != slot_of_address_.end())
    adopt_slot(f, *it->second);
  return f;
}

void GuestTest::adopt_slot(FakeGuestFunction& f, const GuestSlotRow& row) {
  // A fake that already has an interface, from the lists or from an earlier slot, keeps it.
  if (f.iface_ == nullptr) {
    f.iface_ = &row.iface;
    f.slot_row_ = &row;
    // A fake told its pops before it was put in the slot is held to them now.
    if (f.pops_set_) f.pops(f.pops_);
  }
}

FakeGuestFunction& GuestTest::fake_unplaced(const char* name) {
  int slot = 0;
  FakeGuestFunction& f = add_fake(0, name, &slot);
  unplaced_overrides_[name] = kFakeThunks[static_cast<size_t>(slot)];
  install_table();
  return f;
}

void GuestTest::clear_calls() {
  // Only the records go; the fakes keep their results, actions and places in the table.
  for (auto& f : fakes_) f->clear();
  call_log_.clear();
}

// The bytes of guest memory from `self` that a destructor's stores to its object fall in.
std::vector<uint8_t> GuestTest::deleting_dtor_window(uint32_t self) const {
  // Clamped to the end of RAM: from 0x3FFE000 the window is 0x2000 bytes instead of 0x4000, and
  // from an address past the RAM it is empty.
  uint32_t end = self < kRamSize - kDeletingDtorWindow ? self + kDeletingDtorWindow : kRamSize;
  std::vector<uint8_t> bytes(self < end ? end - self : 0);
  for (uint32_t i = 0; i < bytes.size(); ++i) bytes[i] = ld8(self + i);
  return bytes;
}

void GuestTest::expect_deleting_dtor(GuestFn dtor, uint32_t mem_free,
                                     const std::function<uint32_t()>& place,
                                     const std::function<void(uint32_t, uint32_t)>& check) {
  FakeGuestFunction* free_fake = nullptr;
  // Searched from the newest, because a second fake at the same address takes over the table entry
  // and the older one no longer receives calls made by address.
  for (auto it = fakes_.rbegin(); it != fakes_.rend() && free_fake == nullptr; ++it) {
    if ((*it)->address_ == mem_free) free_fake = it->get();
  }
  if (free_fake == nullptr) free_fake = &fake(mem_free, "MemFree");
  if (!check) ADD_FAILURE() << "expect_deleting_dtor needs the check of the destructor's own effects";
  for (uint32_t flags : {0u, 1u, 2u, 3u, 0xFFFFFFFEu}) {
    SCOPED_TRACE(::testing::Message() << "deleting destructor with flags 0x" << std::hex << flags);
    uint32_t self = place();
    // Comes after place(), so calls made while placing the object count neither as frees nor as
    // proof that the destructor ran.
    clear_calls();
    // The first run (flags 0, nothing to free) must show that the destructor ran: a call, or a
    // word of the object (the window from `self` on) that it changed.
    std::vector<uint8_t> before;
    if (flags == 0) before = deleting_dtor_window(self);
    EXPECT_EQ(call_this(dtor, self, flags), 4) << "pops its flags";
    if (flags == 0 && call_log_.empty() && deleting_dtor_window(self) == before) {
      ADD_FAILURE() << "the deleting destructor made no call and left the object as placed: its "
                       "destructor did not run (place the object so that what the destructor stores "
                       "changes it, and fake what it calls)";
    }
    EXPECT_EQ(c.g_eax, self) << "answers the object";
    size_t frees = 0;
    // Counts only frees of the object itself; the destructor may free other blocks through the
    // same function. Flags 3 expect one such free, 0xFFFFFFFE none.
    for (const FakeCall& k : free_fake->calls()) frees += k.args[0] == self ? 1 : 0;
    EXPECT_EQ(frees, flags & 1u) << "frees the object exactly when bit 0 is set";
    if ((flags & 1u) != 0 && !free_fake->calls().empty()) {
      EXPECT_EQ(free_fake->calls().back().args[0], self);
      ASSERT_FALSE(call_log_.empty());
      EXPECT_EQ(call_log_.back(), free_fake->name()) << "the free is the last call";
    }
    if (check) check(self, flags);
  }
}

void GuestTest::map(uint32_t addr, GuestFn fn) {
  // The last registration for an address wins, so mapping a faked address takes the calls away
  // from the fake.
  overrides_[addr] = fn;
  install_table();
}

void GuestTest::install_table() {
  // The ordered map gives one entry per address in ascending order. Later linked tables replace
  // earlier ones, and the test's own entries, laid on last, replace both.
  std::map<uint32_t, GuestFn> all;
  for (const LinkedTable& t : linked_tables()) {
    for (size_t i = 0; i < t.count; ++i) all[t.entries[i].guest] = t.entries[i].fn;
  }
  for (const auto& [addr, fn] : overrides_) all[addr] = fn;
  table_.clear();
  for (const auto& [addr, fn] : all) table_.push_back({addr, 0, fn});
  dispatch_set_table(table_.data(), table_.size());

  std::map<std::string, GuestFn> by_name;
  for (const LinkedUnplaced& t : linked_unplaced()) {
    for (size_t i = 0; i < t.count; ++i) by_name[t.entries[i].name] = t.entries[i].fn;
  }
  for (const auto& [name, fn] : unplaced_overrides_) by_name[name] = fn;
  unplaced_names_.clear();
  unplaced_.clear();
  // All names are stored before any c_str() is taken below: growth of the vector moves the strings
  // and could leave earlier pointers dangling.
  for (const auto& [name, fn] : by_name) unplaced_names_.push_back(name);
  size_t i = 0;
  for (const auto& [name, fn] : by_name) unplaced_.push_back({unplaced_names_[i++].c_str(), fn});
  dispatch_set_unplaced(unplaced_.data(), unplaced_.size());
}

void GuestTest::put_words(uint32_t addr, std::initializer_list<uint32_t> words) {
  for (uint32_t w : words) {
    st32(addr, w);
    addr += 4;
  }
}

void GuestTest::put_floats(uint32_t addr, std::initializer_list<float> values) {
  for (float v : values) {
    stf32(addr, v);
    addr += 4;
  }
}

std::vector<float> GuestTest::floats_at(uint32_t addr, int n) const {
  std::vector<float> out;
  for (int i = 0; i < n; ++i) out.push_back(ldf32(addr + 4 * static_cast<uint32_t>(i)));
  return out;
}

std::vector<uint32_t> GuestTest::words_at(uint32_t addr, int n) const {
  std::vector<uint32_t> out;
  for (int i = 0; i < n; ++i) out.push_back(ld32(addr + 4 * static_cast<uint32_t>(i)));
  return out;
}

void GuestTest::put_vtable(uint32_t vtable, std::initializer_list<uint32_t> slots) {
  put_words(vtable, slots);
  size_t declared = 0;
  const GuestSlotRow* rows = guest_declared_table(vtable, &declared);
  for (size_t i = 0; i < declared; ++i) {
    const GuestSlotRow& row = rows[i];
    // The test may give fewer words than the table declares; slots past those given are left
    // unchecked.
    if (row.slot >= slots.size()) continue;
    const uint32_t word = *(slots.begin() + row.slot);
    // An empty slot, or one that holds its declared function, needs no check.
    if (word == 0 || word == row.function) continue;
    if (const GuestIfaceRow* listed = guest_iface_at(word); listed != nullptr) {
      // Another listed routine in the slot: the same interface or a fault of the test.
      if (!same_iface(listed->iface, row.iface)) {
        const std::string what =
            "put in " + slot_text(row) + ", but declared " + iface_text(listed->iface);
        guest_check_report(listed->name, word, what.c_str());
      }
      continue;
    }
    // Remembered for a fake made later at this address; the loop below serves those made already.
    // If the address stands in several declared slots, the last row is remembered, while an
    // existing fake keeps the first it adopted.
    slot_of_address_[word] = &row;
    for (auto& f : fakes_) {
      if (f->address_ == word) adopt_slot(*f, row);
    }
  }
}
