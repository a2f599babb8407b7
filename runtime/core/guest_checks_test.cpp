// The interface checks: translated functions held to their declared interfaces (in the build with
// RECOMP_GUEST_CHECKS), the caller's side of the kit's call forms, and fakes that answer as the
// routine they stand for is declared to (in every build).
#include <string>
#include <vector>

#include "runtime/core/testing/check_reports.h"
#include "runtime/core/testing/guest_test.h"

// The routines below, declared as the symbol lists would declare a title function's interface.
namespace guest_iface {
inline constexpr GuestIface CheckTest_AnswersInAl{GuestConv::kThiscall, 4, guest_reg::kAl, 0, 0,
                                                  false};
inline constexpr GuestIface CheckTest_KeepsEcx{GuestConv::kCdecl, 0, guest_reg::kEax,
                                               guest_reg::kEcx, 0, false};
inline constexpr GuestIface CheckTest_Wide{GuestConv::kStdcall, 0, guest_reg::kEdxEax, 0, 0, false};
inline constexpr GuestIface CheckTest_RemovesTooLittle{GuestConv::kStdcall, 4, 0, 0, 0, false};
inline constexpr GuestIface CheckTest_ForgetsSt0{GuestConv::kCdecl, 0, guest_reg::kSt0, 0, 0, false};
inline constexpr GuestIface CheckTest_CallsAThisCall{GuestConv::kCdecl, 0, 0, 0, 0, false};
inline constexpr GuestIface CheckTest_PushesTooMuch{GuestConv::kCdecl, 0, 0, 0, 0, false};
inline constexpr GuestIface CheckTest_SeesItsRegisters{GuestConv::kStdcall, 0, guest_reg::kEdxEax, 0,
                                                       0, false};
inline constexpr GuestIface CheckTest_SetsNoResult{GuestConv::kThiscall, 0, guest_reg::kAl, 0, 0,
                                                   false};
inline constexpr GuestIface CheckTest_PassesEax{GuestConv::kCdecl, 0, guest_reg::kEax, 0, 0, false,
                                                true};
inline constexpr GuestIface CheckTest_LeavesEcxAlone{GuestConv::kCdecl, 0, 0, guest_reg::kEcx, 0,
                                                     false};
inline constexpr GuestIface CheckTest_TakesEax{GuestConv::kRegs, 0, guest_reg::kEax, 0,
                                               guest_reg::kEax, false};
}  // namespace guest_iface

// thiscall (n), pops 4: AL = 1 when n is odd; the rest of EAX, ECX and EDX as left.
GUEST_FUNCTION(0x121000, CheckTest_AnswersInAl) {
  c.g_eax = 0x12345600u | (c.arg(0) & 1u);
  c.g_ecx = 0x11111111u;
  c.g_edx = 0x22222222u;
  c.ret(4);
}

// EAX = 7 and ECX = 9 for its callers.
GUEST_FUNCTION(0x121010, CheckTest_KeepsEcx) {
  c.g_eax = 7;
  c.g_ecx = 9;
  c.g_edx = 5;
  c.ret(0);
}

// EDX:EAX = 0x0000000300000004.
GUEST_FUNCTION(0x121020, CheckTest_Wide) {
  c.set_edx_eax(0x0000000300000004ull);
  c.g_ecx = 1;
  c.ret(0);
}

// Declared to remove 4 bytes; removes none.
GUEST_FUNCTION(0x121030, CheckTest_RemovesTooLittle) { c.ret(0); }

// Declared to answer in ST0; pushes nothing.
GUEST_FUNCTION(0x121040, CheckTest_ForgetsSt0) { c.ret(0); }

// Calls the this-call at 0x121000 twice, the second time without setting ECX again: it then holds
// what the first call left.
GUEST_FUNCTION(0x121050, CheckTest_CallsAThisCall) {
  c.icall_this(site(1), 0x121000, 0x500000u, 1u);
  c.push(3u);
  c.icall(site(2), 0x121000);
  c.ret(0);
}

// Pushes 8 bytes for the stdcall fake at 0x122000, which removes 4; then for a target nothing
// answers for (skipped: the form drops its argument, as the callee would have).
GUEST_FUNCTION(0x121060, CheckTest_PushesTooMuch) {
  c.icall_std(site(1), 0x122000, 1u, 2u);
  c.g_esp += 4;  // the word the callee left
  c.icall_std(site(2), 0x12FFF0, 1u);
  c.ret(0);
}

// EDX = the ECX it was entered with, EAX = the EAX it was entered with with bit 0 flipped.
GUEST_FUNCTION(0x121070, CheckTest_SeesItsRegisters) {
  c.g_edx = c.g_ecx;
  c.g_eax ^= 1u;
  c.ret(0);
}

// Declared to answer in AL; sets nothing when its object's first word is 0.
GUEST_FUNCTION(0x121080, CheckTest_SetsNoResult) {
  if (ld32(c.g_ecx) != 0) c.set_al(0);
  c.ret(0);
}

// EAX as its caller left it (declared so, callers_eax).
GUEST_FUNCTION(0x121090, CheckTest_PassesEax) { c.ret(0); }

// Changes nothing: ECX as its caller left it, declared kept.
GUEST_FUNCTION(0x1210B0, CheckTest_LeavesEcxAlone) { c.ret(0); }

// EAX + 1, from the EAX it takes.
GUEST_FUNCTION(0x1210A0, CheckTest_TakesEax) {
  c.g_eax += 1;
  c.ret(0);
}

namespace guest_checks_test {

// Routines the fakes below stand for, with their interfaces as the generated table gives them.
const GuestIfaceRow kPlaced[] = {
    {0x122100, "Fake_AnswersInAl", {GuestConv::kThiscall, 8, guest_reg::kAl, 0, 0, false}},
    {0x122200, "Fake_TakesSt0", {GuestConv::kRegs, 0, guest_reg::kSt0, 0, guest_reg::kSt0, false}},
    {0x122300, "Fake_NoResult", {GuestConv::kStdcall, 4, 0, guest_reg::kEdx, 0, false}},
    {0x122500, "Fake_St0", {GuestConv::kCdecl, 0, guest_reg::kSt0, 0, 0, false}},
};
const GuestIfaceRow kUnplaced[] = {
    {0, "Fake_Unplaced", {GuestConv::kCdecl, 0, guest_reg::kAx, 0, 0, false}},
};
const GuestIfaceRegistrar kRegistrar(kPlaced, 4, kUnplaced, 1);

class GuestChecksTest : public GuestTest, protected CheckReports {};

#if RECOMP_GUEST_CHECKS

TEST_F(GuestChecksTest, ReturnLeavesOnlyTheDeclaredResult) {
  EXPECT_EQ(call_this(CheckTest_AnswersInAl, 0x500000, 3u), 4);
  EXPECT_EQ(c.al(), 1u);
  EXPECT_EQ(c.g_eax, (kGuestClobberEax & 0xFFFFFF00u) | 1u) << "the upper three bytes of EAX";
  EXPECT_EQ(c.g_ecx, kGuestClobberEcx);
  EXPECT_EQ(c.g_edx, kGuestClobberEdx);

  call_std(CheckTest_KeepsEcx);
  EXPECT_EQ(c.g_eax, 7u);
  EXPECT_EQ(c.g_ecx, 9u) << "kept for its callers";
  EXPECT_EQ(c.g_edx, kGuestClobberEdx);

  call_std(CheckTest_Wide);
  EXPECT_EQ(c.edx_eax(), 0x0000000300000004ull);
  EXPECT_EQ(c.g_ecx, kGuestClobberEcx);
}

TEST_F(GuestChecksTest, CalleeSavedRegistersAreLeftAlone) {
  c.g_ebx = 1;
  c.g_esi = 2;
  c.g_edi = 3;
  c.g_ebp = 4;
  call_this(CheckTest_AnswersInAl, 0x500000, 3u);
  EXPECT_EQ(c.g_ebx, 1u);
  EXPECT_EQ(c.g_esi, 2u);
  EXPECT_EQ(c.g_edi, 3u);
  EXPECT_EQ(c.g_ebp, 4u);
}

TEST_F(GuestChecksTest, BytesRemovedAndX87DepthAreHeldToTheInterface) {
  capture_reports();
  call_std(CheckTest_RemovesTooLittle, 1u);
  call_std(CheckTest_ForgetsSt0);
  std::vector<std::string> r = reports();
  ASSERT_EQ(r.size(), 2u);
  EXPECT_TRUE(mentions(r, "CheckTest_RemovesTooLittle: returned with ESP up by 4 (its return "
                          "address and 0 bytes), its interface removes 4 bytes"));
  EXPECT_TRUE(mentions(r, "CheckTest_ForgetsSt0: left the x87 stack 0 register(s) deeper"));
}

TEST_F(GuestChecksTest, AThisCallWhoseCallerDidNotSetEcxIsReported) {
  capture_reports();
  call_std(CheckTest_CallsAThisCall);
  std::vector<std::string> r = reports();
  ASSERT_EQ(r.size(), 1u) << (r.empty() ? "" : r[0]);
  EXPECT_TRUE(mentions(r, "CheckTest_AnswersInAl: entered with ECX = 0xECECECEC"));
}

TEST_F(GuestChecksTest, TheCallerSideReportsACalleeThatRemovesOtherThanWasPushed) {
  fake(0x122000, "TakesOneWord").pops(4);
  capture_reports();
  call_std(CheckTest_PushesTooMuch);
  std::vector<std::string> r = reports();
  ASSERT_EQ(r.size(), 1u) << "the skipped call is not reported";
  EXPECT_TRUE(mentions(r, "the callee removed 4 bytes of arguments where the caller's call form "
                          "expects 8 (8 pushed)"));
}

TEST_F(GuestChecksTest, ABodyIsEnteredWithThePatternsWhereItsCallerSetsNothing) {
  c.g_ecx = 0x500000;
  c.g_eax = 0x12345678;
  call_std(CheckTest_SeesItsRegisters);
  EXPECT_EQ(c.g_edx, kGuestClobberEcx) << "a routine that takes no ECX sees the pattern in ECX";
  EXPECT_EQ(c.g_eax, kGuestClobberEax ^ 1u) << "a routine that answers in EAX starts from the pattern";

  c.g_eax = 0x12345678;
  call_std(CheckTest_PassesEax);
  EXPECT_EQ(c.g_eax, 0x12345678u) << "declared to pass its caller's EAX on";
  c.g_eax = 41;
  call_std(CheckTest_TakesEax);
  EXPECT_EQ(c.g_eax, 42u) << "an EAX it takes is its caller's";
  c.g_ecx = 0x500000;
  call_std(CheckTest_LeavesEcxAlone);
  EXPECT_EQ(c.g_ecx, 0x500000u) << "an ECX it keeps for its callers is its caller's";
}

TEST_F(GuestChecksTest, AResultDeclaredAndNeverSetIsReported) {
  st32(0x500000, 1);
  call_this(CheckTest_SetsNoResult, 0x500000);
  EXPECT_EQ(c.al(), 0u) << "set on this path";

  st32(0x500000, 0);
  capture_reports();
  call_this(CheckTest_SetsNoResult, 0x500000);
  std::vector<std::string> r = reports();
  ASSERT_EQ(r.size(), 1u);
  EXPECT_TRUE(mentions(r, "CheckTest_SetsNoResult: declared a result and set none"));
}

#endif  // RECOMP_GUEST_CHECKS

TEST_F(GuestChecksTest, AFakeRemovesTheDeclaredBytesAndSetsOnlyItsResult) {
  auto& f = fake(0x122100, "Fake_AnswersInAl").returns(0x00000101u);
  c.g_eax = 0;
  EXPECT_EQ(icall_this(0x122100, 0x500000, 1u, 2u), 8) << "the declared bytes, not told";
  EXPECT_EQ(f.call(0).ecx, 0x500000u);
  EXPECT_EQ(c.al(), 1u);
  EXPECT_EQ(c.g_eax, (kGuestClobberEax & 0xFFFFFF00u) | 1u);
  EXPECT_EQ(c.g_ecx, kGuestClobberEcx);
  EXPECT_EQ(c.g_edx, kGuestClobberEdx);

  fake(0x122300, "Fake_NoResult").returns(5).does([](GuestContext& g, const FakeCall&) {
    g.g_edx = 6;
  });
  EXPECT_EQ(icall_std(0x122300, 1u), 4);
  EXPECT_EQ(c.g_eax, kGuestClobberEax) << "no result: returns() is not what callers see";
  EXPECT_EQ(c.g_edx, 6u) << "kept for its callers";

  fake_unplaced("Fake_Unplaced").returns(0x00010002u);
  c.ucall(1u, "Fake_Unplaced");
  EXPECT_EQ(c.g_eax, (kGuestClobberEax & 0xFFFF0000u) | 2u) << "AX only";
}

TEST_F(GuestChecksTest, AFakeOfAnX87RoutineTakesAndGivesItsRegisters) {
  fake(0x122200, "Fake_TakesSt0");
  c.fpush(4.0);
  c.fpush(8.0);
  icall_std(0x122200);
  EXPECT_EQ(c.st(0), 8.0) << "takes ST0 and answers in ST0: in place unless told";
  EXPECT_EQ(c.st(1), 4.0);
  fake(0x122200, "Fake_TakesSt0").returns_st0(2.5);
  icall_std(0x122200);
  EXPECT_EQ(c.st(0), 2.5) << "the ST0 it took is gone";
  EXPECT_EQ(c.st(1), 4.0);
  fake(0x122100, "Fake_AnswersInAl");
  fake_unplaced("Fake_Unplaced");
  const uint32_t top = c.g_fpu_top;
  c.push(1u);
  c.push(2u);
  c.ucall(1u, "Fake_Unplaced");
  c.g_esp += 8;
  EXPECT_EQ(c.g_fpu_top, top) << "no x87 result: the stack as it was";
}

TEST_F(GuestChecksTest, AFakeOfAnSt0RoutineLeavesZeroUnlessTold) {
  fake(0x122500, "Fake_St0");
  c.fpush(4.0);
  icall_std(0x122500);
  EXPECT_EQ(c.st(0), 0.0);
  EXPECT_EQ(c.st(1), 4.0);
}

TEST_F(GuestChecksTest, AFakeToldOtherBytesOrEnteredWithoutThisIsAFault) {
  capture_reports();
  auto& f = fake(0x122100, "Fake_AnswersInAl");
  c.g_ecx = kGuestClobberEcx;
  icall_std(0x122100, 1u, 2u);
  fake(0x122100, "Fake_AnswersInAl").pops(4);
  fake(0x122200, "Fake_TakesSt0").does([](GuestContext& g, const FakeCall&) { g.fpush(1.0); g.fpush(2.0); });
  c.fpush(4.0);
  icall_std(0x122200);
  std::vector<std::string> r = reports();
  EXPECT_EQ(f.count(), 1u);
  ASSERT_EQ(r.size(), 3u);
  EXPECT_TRUE(mentions(r, "Fake_AnswersInAl: entered with ECX = 0xECECECEC"));
  EXPECT_TRUE(mentions(r, "Fake_AnswersInAl: the fake pops 4 bytes; the routine removes 8"));
  EXPECT_TRUE(mentions(r, "Fake_TakesSt0: the fake leaves the x87 stack 2 register(s) deeper; the "
                          "routine 0"));
}

TEST_F(GuestChecksTest, AFakeOfAnUndeclaredRoutineAnswersAsTold) {
  fake(0x122400, "Undeclared").pops(12).returns(0x12345678u);
  c.g_ecx = 3;
  EXPECT_EQ(icall_std(0x122400, 1u, 2u, 3u), 12);
  EXPECT_EQ(c.g_eax, 0x12345678u);
  EXPECT_EQ(c.g_ecx, 3u);
}

}  // namespace guest_checks_test
