#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest-spi.h>

#include "runtime/core/testing/guest_test.h"

// Translated functions written with the kit, as the title's are, exercised below. Their interfaces,
// which the symbol lists would give a title function.
#if RECOMP_GUEST_CHECKS
namespace guest_iface {
inline constexpr GuestIface KitTest_Sum3{GuestConv::kThiscall, 8, guest_reg::kEax, 0, 0, false};
inline constexpr GuestIface KitTest_Twice{GuestConv::kCdecl, 0, guest_reg::kSt0, 0, 0, false};
inline constexpr GuestIface KitTest_Locals{GuestConv::kThiscall, 0, guest_reg::kEax, 0, 0, false};
inline constexpr GuestIface KitTest_Virtual{GuestConv::kThiscall, 4, 0, 0, 0, false};
inline constexpr GuestIface KitTest_Frame{GuestConv::kCdecl, 0, 0, 0, 0, false};
inline constexpr GuestIface KitTest_TailJump{GuestConv::kRegs, 0, guest_reg::kEax, 0,
                                             guest_reg::kEax, true};
inline constexpr GuestIface KitTest_SwitchPops8{GuestConv::kRegs, 8, guest_reg::kEax, 0,
                                                guest_reg::kEax, true};
inline constexpr GuestIface KitTest_UnplacedOuter{GuestConv::kCdecl, 0, 0, 0, 0, false};
inline constexpr GuestIface KitTest_UnplacedInner{GuestConv::kCdecl, 0, 0, 0, 0, false};
}  // namespace guest_iface
#endif

// thiscall (a, b), pops 8: EAX = this + a + b. Also entered at a second address.
GUEST_FUNCTION(0x120000, KitTest_Sum3) {
  c.g_eax = c.g_ecx + c.arg(0) + c.arg(1);
  c.ret(8);
}
GUEST_ENTRY(0x120010, KitTest_Sum3_Second, KitTest_Sum3);

// cdecl (float x): ST0 = x * 2 under precision control.
GUEST_FUNCTION(0x120020, KitTest_Twice) {
  c.fpush(c.arg_f32(0));
  c.st(0) = c.fprec(c.st(0) * 2.0);
  c.ret(0);
}

// thiscall, pops 0: builds a vector on the guest stack (8-aligned), passes its address to the
// stdcall guest function at 0x296237 (out, v, M) and answers that function's EAX + 1.
GUEST_FUNCTION(0x120030, KitTest_Locals) {
  uint32_t self = c.g_ecx;
  {
    GuestLocal v(c, 16, 8);
    stf32(v + 0, 1.0f);
    stf32(v + 4, 2.0f);
    stf32(v + 8, 3.0f);
    stf32(v + 12, 1.0f);
    c.icall_std(0x120045, 0x296237, self, v.addr(), self + 0x10);
  }
  c.g_eax += 1;
  c.ret(0);
}

// thiscall (n), pops 4: calls virtual slot 2 of this with n, then a cdecl memmove-like routine.
GUEST_FUNCTION(0x120050, KitTest_Virtual) {
  uint32_t self = c.g_ecx;
  uint32_t n = c.arg(0);
  c.vcall(0x120058, self, 2, n);
  c.icall_cdecl(0x120060, 0x274370, self + 4, self + 8, n);
  c.ret(4);
}

// A frame function (PUSH EBP / MOV EBP, ESP / ... / LEAVE): publishes its frame before its call.
GUEST_FUNCTION(0x120070, KitTest_Frame) {
  uint32_t fp = c.frame_enter();
  c.g_esp -= 8;      // SUB ESP, 8
  c.g_ebp = 0x1111;  // EBP used as a general register in between
  c.frame_sync(fp);
  c.icall_std(0x120080, 0x1000, 1u);
  c.frame_leave(fp);
  c.ret(0);
}

// A tail jump through a table entry: the target returns straight to this function's caller.
GUEST_FUNCTION(0x120090, KitTest_TailJump) { c.ijump(ld32(0x30000 + 4 * c.g_eax)); }

// A stdcall (a, b) routine whose jump table sends EAX = 1 to Sum3 and anything else elsewhere.
GUEST_FUNCTION(0x1200A0, KitTest_SwitchPops8) { c.ijump(ld32(0x30000 + 4 * c.g_eax), 8); }

// Without guest addresses: each notes which unplaced function its thread's context names while it
// runs, and makes a null call at its site 2; the outer one calls the inner one first.
const char* g_unplaced_seen[3];
GUEST_UNPLACED(KitTest_UnplacedInner) {
  g_unplaced_seen[1] = c.g_unplaced_fn;
  c.icall(site(2), 0);
  c.ret(0);
}
GUEST_UNPLACED(KitTest_UnplacedOuter) {
  g_unplaced_seen[0] = c.g_unplaced_fn;
  c.call(site(1), KitTest_UnplacedInner);
  g_unplaced_seen[2] = c.g_unplaced_fn;
  c.icall(site(2), 0);
  c.ret(0);
}

namespace {

class GuestKitTest : public GuestTest {};

TEST_F(GuestKitTest, MemoryIsLittleEndianUnalignedAndWraps) {
  st32(0x1001, 0x11223344);
  EXPECT_EQ(ld8(0x1001), 0x44);
  EXPECT_EQ(ld16(0x1002), 0x2233);
  EXPECT_EQ(ld32(0x1001), 0x11223344u);
  EXPECT_EQ(lds8(0x1004), 0x11);
  st16(0x1003, 0xFFFE);
  EXPECT_EQ(lds16(0x1003), -2);
  stf64(0x2003, 1.5);
  EXPECT_EQ(ldf64(0x2003), 1.5);
  stf32(0x2011, -0.25f);
  EXPECT_EQ(ld32(0x2011), 0xBE800000u);
  uint32_t base = 0x100;
  st32(0x80, 7);
  EXPECT_EQ(ld32(base + 0xFFFFFF80u), 7u);  // address arithmetic wraps at 32 bits
  EXPECT_EQ(guest_ptr(0x80), guest_base + 0x80);
}

TEST_F(GuestKitTest, StringsAndBytes) {
  guest_write_string(0x3000, "Ember");
  EXPECT_EQ(guest_strlen(0x3000), 5u);
  EXPECT_EQ(guest_string(0x3000), "Ember");
  EXPECT_EQ(guest_string(0x3000, 3), "Emb");
  EXPECT_EQ(ld8(0x3005), 0);
  const uint8_t bytes[3] = {1, 2, 3};
  guest_write_bytes(0x3010, bytes, 3);
  uint8_t back[3] = {};
  guest_read_bytes(0x3010, back, 3);
  EXPECT_EQ(std::memcmp(bytes, back, 3), 0);
}

TEST_F(GuestKitTest, LockedCompareExchangeAnswersTheOldValue) {
  st32(0x4000 + 0x100, 5);
  EXPECT_EQ(guest_cmpxchg32(0x4100, 5, 9), 5u);
  EXPECT_EQ(ld32(0x4100), 9u);
  EXPECT_EQ(guest_cmpxchg32(0x4100, 5, 1), 9u);
  EXPECT_EQ(ld32(0x4100), 9u);
}

TEST_F(GuestKitTest, PushPopAndArguments) {
  c.push(0xAAAA);
  c.push(0xBBBB);
  EXPECT_EQ(c.g_esp, kStackTop - 8);
  EXPECT_EQ(ld32(c.g_esp), 0xBBBBu);
  EXPECT_EQ(c.arg(0), 0xAAAAu);  // as seen by a callee with [ESP] its return address
  EXPECT_EQ(c.pop(), 0xBBBBu);
  EXPECT_EQ(c.pop(), 0xAAAAu);
  EXPECT_EQ(c.g_esp, kStackTop);
}

TEST_F(GuestKitTest, ThiscallPopsItsArgumentsAndKeepsTheStackExact) {
  EXPECT_EQ(call_this(KitTest_Sum3, 100, 20u, 3u), 8);
  EXPECT_EQ(c.g_eax, 123u);
  EXPECT_EQ(c.g_esp, kStackTop);
}

TEST_F(GuestKitTest, SecondEntryAddressReachesTheSameBody) {
  EXPECT_EQ(icall_this(0x120010, 1, 2u, 3u), 8);
  EXPECT_EQ(c.g_eax, 6u);
  EXPECT_EQ(dispatch_lookup(0x120010), &KitTest_Sum3);
}

TEST_F(GuestKitTest, CdeclFloatArgumentAndSt0Result) {
  EXPECT_EQ(call_std(KitTest_Twice, 1.1f), 0);  // cdecl: the callee pops nothing
  EXPECT_EQ(c.fpop(), 2.0 * static_cast<double>(1.1f));
  c.g_fpu_cw = 0x007F;
  call_std(KitTest_Twice, 1.1f);
  EXPECT_EQ(c.fpop(), static_cast<double>(2.0f * 1.1f));
}

TEST_F(GuestKitTest, StackRecordIsPassedByGuestAddressToAFake) {
  constexpr uint32_t kSelf = 0x500000;
  std::vector<float> seen;
  auto& transform =
      fake(0x296237, "VectorTransform")
          .pops(12)
          .returns(41)
          .does([&](GuestContext&, const FakeCall& call) { seen = floats_at(call.args[1], 4); });
  EXPECT_EQ(call_this(KitTest_Locals, kSelf), 0);
  ASSERT_EQ(transform.count(), 1u);
  const FakeCall& call = transform.call(0);
  EXPECT_EQ(call.ret, 0x120045u);
  EXPECT_EQ(call.args[0], kSelf);
  EXPECT_EQ(call.args[2], kSelf + 0x10);
  EXPECT_EQ(call.args[1] % 8, 0u);
  EXPECT_LT(call.args[1], kStackTop - 4);  // below the caller's return address
  EXPECT_EQ(seen, (std::vector<float>{1, 2, 3, 1}));
  EXPECT_EQ(c.g_eax, 42u);
}

TEST_F(GuestKitTest, VirtualSlotReachesAFakeThroughTheGuestVtable) {
  constexpr uint32_t kVtable = 0x2A0000;
  constexpr uint32_t kObject = 0x510000;
  put_vtable(kVtable, {0x200000, 0x200010, 0x200020});
  put_object(kObject, kVtable);
  auto& slot2 = fake(0x200020, "Slot2").pops(4).returns(1);
  auto& other = fake(0x200010, "Slot1");
  auto& copy = fake(0x274370, "memmove");
  EXPECT_EQ(call_this(KitTest_Virtual, kObject, 16u), 4);
  ASSERT_EQ(slot2.count(), 1u);
  EXPECT_EQ(slot2.call(0).ecx, kObject);
  EXPECT_EQ(slot2.call(0).args[0], 16u);
  EXPECT_EQ(slot2.call(0).ret, 0x120058u);
  EXPECT_EQ(other.count(), 0u);
  ASSERT_EQ(copy.count(), 1u);
  EXPECT_EQ(copy.call(0).args[0], kObject + 4);
  EXPECT_EQ(copy.call(0).args[1], kObject + 8);
  EXPECT_EQ(copy.call(0).args[2], 16u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Slot2", "memmove"}));
  EXPECT_EQ(c.g_esp, kStackTop);
}

TEST_F(GuestKitTest, FakeAnswersInSt0AndRegisters) {
  auto& f =
      fake(0x2748E8).returns_st0(0.5).does([](GuestContext& g, const FakeCall&) { g.g_edx = 3; });
  c.fpush(0.25);
  EXPECT_EQ(icall_std(0x2748E8), 0);
  EXPECT_EQ(f.call(0).st0, 0.25);
  EXPECT_EQ(c.st(0), 0.5);
  EXPECT_EQ(c.st(1), 0.25);
  EXPECT_EQ(c.g_edx, 3u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"0x002748E8"}));
}

TEST_F(GuestKitTest, ClearedFakesStartCountingAgain) {
  auto& a = fake(0x200000, "A");
  auto& b = fake(0x200010, "B");
  icall_std(0x200000);
  icall_std(0x200010);
  clear_calls();
  EXPECT_EQ(a.count(), 0u);
  EXPECT_TRUE(call_log().empty());
  icall_std(0x200010);
  EXPECT_EQ(b.count(), 1u);
  b.clear();
  EXPECT_EQ(b.count(), 0u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"B"}));
}

// Runs a read the test expects to fail, and checks it failed the case once, non-fatally, at
// `line` of this file, saying `says` and that an expected call was not made.
void expect_one_failure_at(int line, const std::function<void()>& read, const char* says) {
  ::testing::TestPartResultArray failures;
  {
    ::testing::ScopedFakeTestPartResultReporter intercept(
        ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &failures);
    read();
  }
  ASSERT_EQ(failures.size(), 1) << "line " << line;
  const ::testing::TestPartResult& f = failures.GetTestPartResult(0);
  EXPECT_TRUE(f.nonfatally_failed()) << "line " << line;
  EXPECT_EQ(f.line_number(), line) << "the failure is at the reading line";
  EXPECT_NE(std::string(f.file_name()).find("guest_kit_test.cpp"), std::string::npos) << line;
  EXPECT_THAT(f.message(), ::testing::HasSubstr(says)) << "line " << line;
  EXPECT_THAT(f.message(), ::testing::HasSubstr("a call the test expects was not made"));
}

// A read of a call the code never made (a fake's call by position, first or last, or a name of the
// call log) fails the running case once, at the reading line, and answers an empty record; the
// test goes on. Reading the recorded call before its count is checked must not crash the test
// program, nor pass on a record left from before a clear.
TEST_F(GuestKitTest, AReadOfACallNeverMadeFailsTheCaseAtItsLineAndGoesOn) {
  auto& a = fake(0x200000, "A");
  icall_std(0x200000, 5u, 6u);
  icall_std(0x200000, 7u, 8u);
  clear_calls();  // the two records are forgotten (a cleared list keeps its storage)
  icall_std(0x200000, 9u, 10u);
  auto& never = fake(0x200010, "Never");
  uint32_t seen = 0xFFFFFFFFu;
  std::string name = "?";
  struct Read {
    int line;
    std::function<void()> read;
    const char* says;
  };
  const char* const kNever = "Never: reads a record, but none is recorded";
  const char* const kA = "A: reads record [1], but only 1 is recorded";
  const char* const kLog = "the call log: reads record [1], but only 1 is recorded";
  const Read reads[] = {
      {__LINE__, [&] { seen = never.calls()[0].args[0]; }, kNever},
      {__LINE__, [&] { seen = never.call(0).ecx; }, kNever},
      {__LINE__, [&] { seen = never.calls().front().args[1]; }, kNever},
      {__LINE__, [&] { seen = never.calls().back().args[1]; }, kNever},
      {__LINE__, [&] { seen = never.calls().at(2).ret; }, kNever},
      {__LINE__, [&] { seen = a.calls()[1].args[0]; }, kA},
      {__LINE__, [&] { seen = a.call(1).args[1]; }, kA},
      {__LINE__, [&] { name = call_log()[1]; }, kLog},
      {__LINE__, [&] { name = call_log().at(1); }, kLog},
  };
  for (const Read& r : reads) {
    seen = 0xFFFFFFFFu;
    name = "?";
    expect_one_failure_at(r.line, r.read, r.says);
    EXPECT_TRUE(seen == 0u || name.empty()) << "an empty record is answered, line " << r.line;
  }
  // The same through the call log when nothing was called, and a read that is there reads it.
  clear_calls();
  const char* const kEmptyLog = "the call log: reads a record, but none is recorded";
  EXPECT_NONFATAL_FAILURE(name = call_log().front(), kEmptyLog);
  EXPECT_NONFATAL_FAILURE(name = call_log().back(), kEmptyLog);
  icall_std(0x200000, 11u, 12u);
  EXPECT_EQ(a.calls()[0].args[0], 11u);
  EXPECT_EQ(a.call(0).args[1], 12u);
  EXPECT_EQ(a.calls().back().args[0], 11u);
  EXPECT_EQ(call_log().front(), "A");
  EXPECT_EQ(call_log(), (std::vector<std::string>{"A"}));
}

// A run of records (the first or last n, those past the first i, n from position i) read when
// fewer were recorded (a call the test expects was not made) fails the case once, at the reading
// line, and answers the records that are there; where enough are there it answers just the run.
// A read by position in the run answered is checked as the log's own are.
TEST_F(GuestKitTest, AReadOfARunPastTheCallsMadeFailsTheCaseAtItsLineAndAnswersWhatIsThere) {
  auto& a = fake(0x200000, "A");
  auto& b = fake(0x200010, "B");
  icall_std(0x200000, 1u);
  icall_std(0x200010, 2u);
  icall_std(0x200000, 3u);
  using Names = std::vector<std::string>;
  EXPECT_EQ(call_log().first(2), (Names{"A", "B"}));
  EXPECT_EQ(call_log().last(2), (Names{"B", "A"}));
  EXPECT_EQ(call_log().first(3), (Names{"A", "B", "A"}));
  EXPECT_EQ(call_log().last(0), Names{});
  EXPECT_EQ(call_log().from(1), (Names{"B", "A"}));
  EXPECT_EQ(call_log().from(3), Names{});
  EXPECT_EQ(call_log().slice(1, 1), (Names{"B"}));
  EXPECT_EQ(call_log().slice(3, 0), Names{});
  ASSERT_EQ(a.calls().last(1).size(), 1u);
  EXPECT_EQ(a.calls().last(1)[0].args[0], 3u);
  clear_calls();
  icall_std(0x200010, 4u);  // one call since the clear (the cleared list keeps its storage)
  auto& never = fake(0x200020, "Never");
  Names got;
  const auto first_args = [](const std::vector<FakeCall>& calls) {
    Names words;
    for (const FakeCall& call : calls) words.push_back(std::to_string(call.args[0]));
    return words;
  };
  struct Read {
    int line;
    std::function<void()> read;
    const char* says;
    Names answer;
  };
  const Read reads[] = {
      {__LINE__, [&] { got = call_log().last(3); },
       "the call log: reads the last 3 records, but only 1 is recorded", {"B"}},
      {__LINE__, [&] { got = call_log().first(2); },
       "the call log: reads the first 2 records, but only 1 is recorded", {"B"}},
      {__LINE__, [&] { got = call_log().from(3); },
       "the call log: reads the records past the first 3 records, but only 1 is recorded", {}},
      {__LINE__, [&] { got = call_log().slice(0, 4); },
       "the call log: reads 4 records from record [0] on, but only 1 is recorded", {"B"}},
      {__LINE__, [&] { got = call_log().slice(1, 1); },
       "the call log: reads 1 record from record [1] on, but only 1 is recorded", {}},
      {__LINE__, [&] { got = call_log().slice(1, static_cast<size_t>(-1)); },
       "reads 18446744073709551615 records from record [1] on, but only 1 is recorded", {}},
      {__LINE__, [&] { got = {call_log().last(1)[1]}; },
       "the call log, the last 1 record: reads record [1], but only 1 is recorded", {""}},
      {__LINE__, [&] { got = first_args(b.calls().last(2)); },
       "B: reads the last 2 records, but only 1 is recorded", {"4"}},
      {__LINE__, [&] { got = first_args(never.calls().first(1)); },
       "Never: reads the first 1 record, but none is recorded", {}},
      {__LINE__, [&] { got = first_args(a.calls().from(1)); },
       "A: reads the records past the first 1 record, but none is recorded", {}},
  };
  for (const Read& r : reads) {
    got = {"?"};
    expect_one_failure_at(r.line, r.read, r.says);
    EXPECT_EQ(got, r.answer) << "the records there are, line " << r.line;
  }
}

TEST_F(GuestKitTest, DoubleAnd64BitArgumentsTakeEightBytesLowWordFirst) {
  auto& f = fake(0x273F5E, "vsprintf");
  uint64_t bits;
  const double d = 2.5;
  std::memcpy(&bits, &d, 8);
  c.icall_cdecl(0x1000, 0x273F5E, 7u, d, uint64_t{0x1122334455667788ull}, 1.0f);
  ASSERT_EQ(f.count(), 1u);
  const FakeCall& call = f.call(0);
  EXPECT_EQ(call.args[0], 7u);
  EXPECT_EQ(call.args[1], static_cast<uint32_t>(bits));
  EXPECT_EQ(call.args[2], static_cast<uint32_t>(bits >> 32));
  EXPECT_EQ(call.args[3], 0x55667788u);
  EXPECT_EQ(call.args[4], 0x11223344u);
  EXPECT_EQ(call.arg_f32(5), 1.0f);
  EXPECT_EQ(c.g_esp, kStackTop);  // the caller popped 24 bytes
  EXPECT_EQ((guest_arg_bytes<uint32_t, double, uint64_t, float>()), 24u);
}

TEST_F(GuestKitTest, FrameFunctionPublishesItsFrameAndRestoresTheStack) {
  c.g_ebp_frame = 0xF00D;
  auto& callee = fake(0x1000, "callee").pops(4);
  uint32_t ebp_seen = 0;
  uint32_t frame_seen = 0;
  callee.does([&](GuestContext& g, const FakeCall&) {
    ebp_seen = g.g_ebp;
    frame_seen = g.g_ebp_frame;
  });
  EXPECT_EQ(call_std(KitTest_Frame), 0);
  const uint32_t fp = kStackTop - 4 - 4;  // below the return address and the saved frame
  EXPECT_EQ(ebp_seen, fp);
  EXPECT_EQ(frame_seen, fp);
  EXPECT_EQ(ld32(fp), 0xF00Du);  // the prologue pushed the frame mirror, not EBP
  EXPECT_EQ(c.g_esp, kStackTop);
}

TEST_F(GuestKitTest, IndirectJumpRunsTheTargetOnTheCallersFrame) {
  put_words(0x30000, {0x120000, 0x120020});
  c.g_eax = 0;
  EXPECT_EQ(call_this(KitTest_TailJump, 1, 2u, 3u), 8);  // Sum3 pops its 8 bytes
  EXPECT_EQ(c.g_eax, 6u);
}

TEST_F(GuestKitTest, UnresolvedIndirectJumpDropsTheReturnAddress) {
  st32(0x30000, 0x3FFFF0);
  c.g_eax = 0;
  testing::internal::CaptureStderr();
  EXPECT_EQ(call_std(KitTest_TailJump), 0);
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_THAT(err, testing::HasSubstr("Failed to resolve VA 0x003FFFF0"));
  EXPECT_EQ(c.g_eax, 0u);
}

TEST_F(GuestKitTest, UnresolvedJumpOfACalleePopsRoutineStillPopsItsArguments) {
  st32(0x30000, 0x3FFFF0);
  st32(0x30004, 0x120000);
  c.g_eax = 1;
  EXPECT_EQ(call_this(KitTest_SwitchPops8, 1, 2u, 3u), 8) << "the case that resolves";
  EXPECT_EQ(c.g_eax, 6u);
  c.g_eax = 0;
  testing::internal::CaptureStderr();
  EXPECT_EQ(call_this(KitTest_SwitchPops8, 1, 2u, 3u), 8);
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_THAT(err, testing::HasSubstr("Failed to resolve VA 0x003FFFF0"));
  EXPECT_EQ(c.g_eax, 0u);
}

// A call that nothing answers for leaves the caller's stack as the callee would have: each form
// that the callee pops for (this-call, stdcall) drops the arguments it pushed, a cdecl form drops
// them as after any call; EAX = 0.
TEST_F(GuestKitTest, ASkippedCallOfEveryFormLeavesTheStackAsTheCalleeWould) {
  icall_code_range = {0x11000, 0x2EE0C6};
  put_vtable(0x31000, {0, 0, 0});
  put_object(0x32000, 0x31000);
  struct Form {
    const char* name;
    std::function<void()> call;
  };
  const Form forms[] = {
      {"icall_this", [&] { c.icall_this(0x120101, 0, 0x32000, 1u, 2u); }},
      {"icall_std", [&] { c.icall_std(0x120102, 0x3FFFF0, 1u, 2u); }},
      {"icall_cdecl", [&] { c.icall_cdecl(0x120103, 0, 1u, 2u); }},
      {"ucall_this", [&] { c.ucall_this(0x120104, "KitTest_NotThere", 0x32000, 1u, 2u); }},
      {"ucall_std", [&] { c.ucall_std(0x120105, "KitTest_NotThere", 1u, 2u); }},
      {"ucall_cdecl", [&] { c.ucall_cdecl(0x120106, "KitTest_NotThere", 1u, 2u); }},
      {"vcall", [&] { c.vcall(0x120107, 0x32000, 2, 1u, 2u); }},
  };
  const uint64_t skipped = dispatch_skipped_calls.load();
  testing::internal::CaptureStderr();
  for (const Form& f : forms) {
    const uint32_t esp = c.g_esp;
    c.g_eax = 5;
    f.call();
    EXPECT_EQ(c.g_esp, esp) << f.name;
    EXPECT_EQ(c.g_eax, 0u) << f.name;
    c.g_esp = esp;
  }
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(dispatch_skipped_calls.load() - skipped, 7u) << "each form's call was skipped";
}

// An unplaced function names itself in its thread's context while its body runs and puts back what
// it found, so that a null call at one of its sites (whose return address is the site's number) is
// reported with the function.
TEST_F(GuestKitTest, AnUnplacedFunctionNamesItselfWhileItsBodyRuns) {
  icall_code_range = {0x11000, 0x2EE0C6};
  c.g_unplaced_fn = "KitTest_TheTestsCaller";
  testing::internal::CaptureStderr();
  call_std(KitTest_UnplacedOuter);
  testing::internal::GetCapturedStderr();
  EXPECT_STREQ(g_unplaced_seen[0], "KitTest_UnplacedOuter");
  EXPECT_STREQ(g_unplaced_seen[1], "KitTest_UnplacedInner");
  EXPECT_STREQ(g_unplaced_seen[2], "KitTest_UnplacedOuter") << "put back by the inner one";
  EXPECT_STREQ(c.g_unplaced_fn, "KitTest_TheTestsCaller") << "put back by the outer one";
  c.g_unplaced_fn = nullptr;
  testing::internal::CaptureStderr();
  dispatch_report_summary();
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "[ICALL] summary of skipped calls: 2 call(s)\n"
            "[ICALL]   0x00000000 not code: 1 call(s), from site 2 of KitTest_UnplacedInner "
            "(unplaced)\n"
            "[ICALL]   0x00000000 not code: 1 call(s), from site 2 of KitTest_UnplacedOuter "
            "(unplaced)\n");
}

TEST_F(GuestKitTest, GuestLocalAlignsAndGivesTheStackBack) {
  c.g_esp = kStackTop - 4;
  {
    GuestLocal a(c, 12, 16);
    EXPECT_EQ(a.addr() % 16, 0u);
    EXPECT_LE(a.addr(), kStackTop - 4 - 12);
    c.push(1);  // a cdecl call's argument not yet popped when the scope ends
  }
  EXPECT_EQ(c.g_esp, kStackTop - 4);
}

}  // namespace
