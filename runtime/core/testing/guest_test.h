// GoogleTest fixture for translated code.
//
// Each test gets a fresh guest address space (64 MB of zeroed guest RAM from guest 0, which also
// holds the title image's range, so constants, virtual tables and globals can be placed at their
// guest addresses), a main thread block at 0x4000, a guest stack, and a fresh GuestContext. The
// guest-function table holds the translated functions linked into the test program, plus the
// fakes and mappings the test registers.
//
//   TEST_F(RandomTest, IntFromSeedZero) {
//     st32(kRng, 0);
//     EXPECT_EQ(call_this(Random_Int, kRng), 0);   // bytes popped
//     EXPECT_EQ(c.g_eax, 0x00261E27u);
//   }
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "runtime/core/guest.h"
#include "runtime/core/testing/float_bits.h"
#include "runtime/core/testing/guest_iface_table.h"
#include "runtime/core/testing/guest_table_registrar.h"

// An x87 add, subtract, multiply or divide result as the precision control of the control word
// `cw` leaves it: rounded to single precision under 24-bit control (bits 8-9 clear), the double
// otherwise (the runtime holds x87 values as doubles, so 53- and 64-bit control give the same).
inline double x87_rounded(uint32_t cw, double v) {
  return ((cw >> 8) & 3u) == 0 ? static_cast<double>(static_cast<float>(v)) : v;
}

// Entered by the host function that stands for the fake in slot `slot`.
void fake_guest_function_enter(int slot);

// One call that reached a fake.
struct FakeCall {
  uint32_t ecx;
  uint32_t edx;
  uint32_t eax;
  uint32_t esi;
  uint32_t edi;
  uint32_t ebx;
  uint32_t ret;      // guest return address at [ESP]
  uint32_t esp;      // ESP on entry (pointing at the return address)
  uint32_t args[8];  // the stack words after the return address
  double st0;        // ST(0) on entry
  float arg_f32(int i) const;
};

// What a test reads of the calls made: a fake's calls, or the names of the call log. Its reads by
// position (`[i]`, `at(i)`, `front()`, `back()`) check the position: a read past the end (a call
// the test expects that the code never made) fails the running test at the reading line and
// answers an empty record (a FakeCall of zeros, an empty name), so the case fails and the test
// program goes on instead of reading past the list, or reading a record left from before a clear.
// Its reads of a run of records (`first(n)`, `last(n)`, `from(i)`, `slice(i, n)`) check the count
// the same way: fewer records than the run needs fails the test at the reading line and answers
// the records that are there (a CallRecord of them, whose reads are checked in turn), where a
// range of iterators past the end would read past the list.
// A copy into a plain std::vector, and iterators, are not checked. The reading line comes from
// __builtin_FILE() and __builtin_LINE() as default arguments, which GCC and clang evaluate at the
// read (std::source_location is missing from clang 14 over libstdc++ 12).
template <class T>
class CallRecord : public std::vector<T> {
 public:
  // A position as a test line reads it: the index, and the line (for the failure).
  struct Position {
    Position(size_t i, const char* at_file = __builtin_FILE(), int at_line = __builtin_LINE())
        : index(i), file(at_file), line(at_line) {}
    size_t index;
    const char* file;
    int line;
  };
  explicit CallRecord(std::string owner = "") : owner_(std::move(owner)) {}

  const T& operator[](Position p) const { return read(p.index, p.file, p.line); }
  const T& at(Position p) const { return read(p.index, p.file, p.line); }
  const T& front(const char* file = __builtin_FILE(), int line = __builtin_LINE()) const {
    return read(0, file, line);
  }
  const T& back(const char* file = __builtin_FILE(), int line = __builtin_LINE()) const {
    return read(this->size() - 1, file, line);
  }
  // The record at i, or a failure of the test at file:line and an empty record.
  const T& read(size_t i, const char* file, int line) const {
    if (i < this->size()) return std::vector<T>::operator[](i);
    fail_past_end(this->empty() ? "a record" : "record [" + std::to_string(i) + "]", file, line);
    static const T kNone{};
    return kNone;
  }
  // The first n records; fewer fail the test at file:line and answer all there are.
  CallRecord first(size_t n, const char* file = __builtin_FILE(),
                   int line = __builtin_LINE()) const {
    return run(0, n, "the first " + records(n), file, line);
  }
  // The last n records; fewer fail the test at file:line and answer all there are.
  CallRecord last(size_t n, const char* file = __builtin_FILE(),
                  int line = __builtin_LINE()) const {
    return run(this->size() - std::min(n, this->size()), n, "the last " + records(n), file, line);
  }
  // The records past the first i (none when there are just i); fewer than i fail the test at
  // file:line and answer none.
  CallRecord from(size_t i, const char* file = __builtin_FILE(),
                  int line = __builtin_LINE()) const {
    return run(i, this->size() - std::min(i, this->size()),
               "the records past the first " + records(i), file, line);
  }
  // The n records from position i on; fewer fail the test at file:line and answer those there are.
  CallRecord slice(size_t i, size_t n, const char* file = __builtin_FILE(),
                   int line = __builtin_LINE()) const {
    return run(i, n, records(n) + " from record [" + std::to_string(i) + "] on", file, line);
  }
  // Whose records they are, for the failure (the fake's name).
  void set_owner(std::string owner) { owner_ = std::move(owner); }

 private:
  static std::string records(size_t n) {
    return std::to_string(n) + (n == 1 ? " record" : " records");
  }
  // The n records from position i on, read as `what` of these: those there are, and a failure of
  // the test at file:line when they are fewer. Their reads by position are checked in turn.
  CallRecord run(size_t i, size_t n, const std::string& what, const char* file, int line) const {
    const size_t begin_at = std::min(i, this->size());
    const size_t there = std::min(n, this->size() - begin_at);
    if (i > this->size() || n > there) fail_past_end(what, file, line);
    CallRecord part(owner_.empty() ? what : owner_ + ", " + what);
    part.assign(this->begin() + static_cast<std::ptrdiff_t>(begin_at),
                this->begin() + static_cast<std::ptrdiff_t>(begin_at + there));
    return part;
  }
  // A read of `what` past the records there are: the failure at the reading line.
  void fail_past_end(const std::string& what, const char* file, int line) const {
    ::testing::Message says;
    if (!owner_.empty()) says << owner_ << ": ";
    says << "reads " << what << ", but ";
    if (this->empty()) {
      says << "none is recorded";
    } else {
      says << "only " << this->size() << (this->size() == 1 ? " is" : " are") << " recorded";
    }
    ADD_FAILURE_AT(file, line) << says << ": a call the test expects was not made";
  }
  std::string owner_;
};

// A guest function stood in for by the test: records every call in order and answers as told.
//
// A fake of a routine whose interface the symbol lists declare answers as that interface says: it
// removes the declared stack bytes, `returns(v)` sets only what the routine defines (AL alone for an
// AL result, nothing for none), an ST0 routine leaves 0.0 on the x87 stack unless told otherwise and
// takes the x87 registers it is declared to take, and on return the scratch registers that are no
// part of its result hold the checks' patterns (runtime/core/guest_checks.h). A register it takes
// (ECX of a this-call) that still holds such a pattern on entry fails the test: its caller did not
// set it. `.pops(n)` other than the declared bytes fails the test (but for an `unchecked` routine,
// which removes what the routine it forwards to removes). A fake at an address nothing declares (a
// test's own routine) answers only as told, unless it stands in a slot of a title virtual table
// that the slot list declares (runtime/core/guest_slots.h): put there with put_vtable on that
// table, or reached by a virtual call through it, it answers as the function the slot holds. A
// fake of a listed function put in (or reached through) a declared slot whose function has another
// interface fails the test.
class FakeGuestFunction {
 public:
  // Bytes of stack arguments it pops on return (thiscall and stdcall); the declared bytes, or 0.
  FakeGuestFunction& pops(uint32_t bytes);
  FakeGuestFunction& returns(uint32_t eax);
  // Pushes value onto the guest x87 stack before returning (an ST0 result).
  FakeGuestFunction& returns_st0(double value);
  // Runs on each call, after recording it and before the result and the pops are applied.
  FakeGuestFunction& does(std::function<void(GuestContext&, const FakeCall&)> action);

  const CallRecord<FakeCall>& calls() const { return calls_; }
  // Forgets the calls recorded so far (for table-driven tests that run several cases).
  void clear() { calls_.clear(); }
  size_t count() const { return calls_.size(); }
  // Call i; past the calls made, a failure of the test at the reading line and an empty record.
  const FakeCall& call(size_t i, const char* file = __builtin_FILE(),
                       int line = __builtin_LINE()) const {
    return calls_.read(i, file, line);
  }
  uint32_t address() const { return address_; }
  const std::string& name() const { return name_; }
  // The interface it follows, or null.
  const GuestIface* iface() const { return iface_; }
  // The declared virtual slot whose function it answers as (put there by put_vtable), or null.
  const GuestSlotRow* slot() const { return slot_row_; }

 private:
  friend class GuestTest;
  friend void fake_guest_function_enter(int slot);
  uint32_t address_ = 0;
  std::string name_;
  const GuestIface* iface_ = nullptr;
  const GuestSlotRow* slot_row_ = nullptr;
  uint32_t pops_ = 0;
  bool pops_set_ = false;
  bool sets_eax_ = false;
  uint32_t eax_ = 0;
  bool pushes_st0_ = false;
  double st0_ = 0;
  std::function<void(GuestContext&, const FakeCall&)> action_;
  CallRecord<FakeCall> calls_;
};

class GuestTest : public ::testing::Test {
 public:
  static constexpr uint32_t kRamSize = 0x4000000;
  static constexpr uint32_t kThreadBlock = 0x4000;
  static constexpr uint32_t kStackBase = 0x780000;
  static constexpr uint32_t kStackSize = 0x800000;
  static constexpr uint32_t kStackTop = kStackBase + kStackSize - 16;  // initial ESP
  static constexpr uint32_t kTestReturn = 0x00C0FFEE;  // return address the fixture's calls push
  static constexpr int kMaxFakes = 256;  // a walk over all the title's initialisers fakes 154
  // Globals without a guest address (unplaced_datum) are handed out from here up, zeroed.
  static constexpr uint32_t kUnplacedDataBase = 0x3C00000;

 protected:
  GuestTest();
  void SetUp() override;
  void TearDown() override;

  GuestContext& c;

  // --- calls into translated code; each returns the argument bytes the callee popped ---------
  // The fixture pushes and calls by hand: what the callee removes is the answer (a cdecl routine
  // is called with call_std and answers 0), held to the callee's interface by its own checks.
  template <class... A>
  int call_this(GuestFn fn, uint32_t self, A... args) {
    uint32_t esp0 = c.g_esp;
    c.push_args(args...);
    c.g_ecx = self;
    c.call(kTestReturn, fn);
    return finish_call(esp0, guest_arg_bytes<A...>());
  }
  template <class... A>
  int call_std(GuestFn fn, A... args) {
    uint32_t esp0 = c.g_esp;
    c.push_args(args...);
    c.call(kTestReturn, fn);
    return finish_call(esp0, guest_arg_bytes<A...>());
  }
  // By guest address through the indirect-call sequence.
  template <class... A>
  int icall_this(uint32_t target, uint32_t self, A... args) {
    uint32_t esp0 = c.g_esp;
    c.push_args(args...);
    c.g_ecx = self;
    c.icall(kTestReturn, target);
    return finish_call(esp0, guest_arg_bytes<A...>());
  }
  template <class... A>
  int icall_std(uint32_t target, A... args) {
    uint32_t esp0 = c.g_esp;
    c.push_args(args...);
    c.icall(kTestReturn, target);
    return finish_call(esp0, guest_arg_bytes<A...>());
  }
  // Through slot `slot` of the object's virtual table; a slot the slot list declares is held to
  // its function's row, as the kit's c.vcall holds it (the pushed bytes are those it removes).
  template <class... A>
  int vcall(uint32_t self, uint32_t slot, A... args) {
    const uint32_t table = ld32(self);
    const uint32_t target = ld32(table + 4 * slot);
    const GuestSlotRow* declared = guest_declared_slot(table, slot);
    if (declared == nullptr) return icall_this(target, self, args...);
    guest_check_vcall(table, slot, guest_arg_bytes<A...>());
    const GuestSlotCall previous = guest_slot_call_enter(declared, target);
    const int popped = icall_this(target, self, args...);
    guest_slot_call_leave(previous);
    return popped;
  }

  // --- the guest-function table -----------------------------------------------------------------
  // Stands in a fake for the guest function at addr for this test.
  FakeGuestFunction& fake(uint32_t addr, const std::string& name = "");
  // Stands in a fake for the function without a guest address of that name (guest_unplaced::X),
  // for calls by name (c.ucall_...); the fake's name in the call log is the function's.
  FakeGuestFunction& fake_unplaced(const char* name);
  // Maps addr to a host function for this test (a translated function, or a test's own).
  void map(uint32_t addr, GuestFn fn);
  // Names of the fakes in the order they were called (the address in hex for unnamed ones).
  const CallRecord<std::string>& call_log() const { return call_log_; }
  // Forgets the calls of every fake so far.
  void clear_calls();

  // --- shared contracts -------------------------------------------------------------------------
  // The deleting destructor's flags (virtual slot 0, thiscall (flags)): for each of the flags 0, 1,
  // 2, 3 and 0xFFFFFFFE (bit 0 alone decides), `place()` puts the object in place and answers its
  // address, the calls so far are forgotten, and `dtor` runs with the flags. It must pop 4, leave
  // EAX = the object and call the guest function at `mem_free` (the test's fake there, or one put
  // there by this check) with the object exactly when bit 0 is set, as its last call.
  // `check(self, flags)` then tests what the destructor itself did (its calls in `call_log()`, the
  // words it stored); it is required. The run with flags 0 must also show that the destructor ran
  // at all: a call of a fake, or a byte changed in the 16 KB from the object on. A deleting
  // destructor that skips its destructor fails there; place the object so that the destructor's
  // stores change it (another word where it stores its virtual table) and fake what it calls.
  void expect_deleting_dtor(GuestFn dtor, uint32_t mem_free, const std::function<uint32_t()>& place,
                            const std::function<void(uint32_t self, uint32_t flags)>& check);
  // The same for an object that stays at `self` (placed by the test before, or by `check`).
  void expect_deleting_dtor(GuestFn dtor, uint32_t mem_free, uint32_t self,
                            const std::function<void(uint32_t self, uint32_t flags)>& check) {
    expect_deleting_dtor(
        dtor, mem_free, [self] { return self; }, check);
  }
  static constexpr uint32_t kDeletingDtorWindow = 0x4000;
  std::vector<uint8_t> deleting_dtor_window(uint32_t self) const;

  // --- guest memory ---------------------------------------------------------------------------
  void put_words(uint32_t addr, std::initializer_list<uint32_t> words);
  void put_floats(uint32_t addr, std::initializer_list<float> values);
  std::vector<float> floats_at(uint32_t addr, int n) const;
  // n words from addr: the bit patterns of floats, for exact compares with expected bits.
  std::vector<uint32_t> words_at(uint32_t addr, int n) const;
  // A virtual table of guest function addresses at vtable, and an object at self that uses it.
  // On a table the slot list declares, each word put in a declared slot is held to that slot's
  // function: a fake there (made before or after) answers as its row, and a listed function there
  // whose interface differs fails the test.
  void put_vtable(uint32_t vtable, std::initializer_list<uint32_t> slots);
  void put_object(uint32_t self, uint32_t vtable) { st32(self, vtable); }

 private:
  friend void fake_guest_function_enter(int slot);
  int finish_call(uint32_t esp0, uint32_t arg_bytes);
  void install_table();

  std::vector<std::unique_ptr<FakeGuestFunction>> fakes_;
  std::map<uint32_t, GuestFn> overrides_;
  std::vector<DispatchEntry> table_;
  std::map<std::string, GuestFn> unplaced_overrides_;
  std::vector<std::string> unplaced_names_;
  std::vector<UnplacedEntry> unplaced_;
  FakeGuestFunction& add_fake(uint32_t addr, const std::string& name, int* slot);
  CallRecord<std::string> call_log_{"the call log"};
  // Words put in declared slots by put_vtable, with the slot: fakes there follow its function.
  std::map<uint32_t, const GuestSlotRow*> slot_of_address_;
  void adopt_slot(FakeGuestFunction& f, const GuestSlotRow& row);
};
