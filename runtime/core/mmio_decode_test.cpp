// The trapped-access decoder on a table of instruction encodings, against a recording device.
#include "runtime/core/mmio_decode.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/mman.h>
#endif

namespace {

struct Access {
  bool write;
  uint32_t offset;
  uint64_t value;
  unsigned size;
  bool operator==(const Access&) const = default;
};

struct RecordingDevice {
  uint64_t answer = 0;  // what every read yields (unmasked: the decoder must mask it)
  std::vector<Access> log;
};

uint64_t dev_read(void* d, uint32_t offset, unsigned size) {
  auto* dev = static_cast<RecordingDevice*>(d);
  dev->log.push_back({false, offset, 0, size});
  return dev->answer;
}
void dev_write(void* d, uint32_t offset, uint64_t value, unsigned size) {
  static_cast<RecordingDevice*>(d)->log.push_back({true, offset, value, size});
}

constexpr unsigned RAX = 0, RCX = 1, RDX = 2, RBX = 3, RSP = 4, RSI = 6, R9 = 9, R10 = 10;
constexpr uint32_t CF = kMmioFlagCF, ZF = kMmioFlagZF, SF = kMmioFlagSF, OF = kMmioFlagOF;
// Flags the decoder must leave alone (PF, AF, IF and a reserved bit).
constexpr uint32_t kOtherFlags = 0x4 | 0x10 | 0x200 | 0x2;

struct Thread {
  std::array<uint64_t, 16> gpr{};
  uint32_t eflags = kOtherFlags;
  uint64_t rip = 0;
  std::array<uint8_t, 32> code{};
  MmioDecodeContext ctx() {
    rip = reinterpret_cast<uintptr_t>(code.data());
    return {gpr.data(), &eflags, &rip};
  }
};

// Registers every case starts from: distinct patterns in each byte.
std::array<uint64_t, 16> start_registers() {
  std::array<uint64_t, 16> r{};
  for (unsigned i = 0; i < 16; ++i) r[i] = 0x1111111111111111ull * (i + 1) ^ 0x8070605040302010ull;
  return r;
}

struct Case {
  const char* what;
  std::vector<uint8_t> code;
  uint64_t answer;                      // value the device reads yield
  std::vector<std::pair<unsigned, uint64_t>> set;     // registers set before the access
  std::vector<Access> accesses;         // offset filled in below
  std::vector<std::pair<unsigned, uint64_t>> expect;  // registers after (others unchanged)
  uint32_t flags;                       // expected CF/ZF/SF/OF, or kKeep when untouched
  unsigned length;
};
constexpr uint32_t kKeep = 0xFFFFFFFF;
constexpr uint32_t kOff = 0x1234;
Access R(unsigned size) { return {false, kOff, 0, size}; }
Access W(uint64_t v, unsigned size) { return {true, kOff, v, size}; }

const Case kCases[] = {
    // Loads: width, zero extension, partial registers.
    {"mov eax,[rdx]", {0x8B, 0x02}, 0xAABBCCDDEEFF0011ull, {}, {R(4)}, {{RAX, 0xEEFF0011}}, kKeep, 2},
    {"mov ax,[rdx]", {0x66, 0x8B, 0x02}, 0xFFFFFFFF12345678ull, {}, {R(2)}, {{RAX, (start_registers()[RAX] & ~0xFFFFull) | 0x5678}}, kKeep, 3},
    {"mov rax,[rdx]", {0x48, 0x8B, 0x02}, 0xAABBCCDDEEFF0011ull, {}, {R(8)}, {{RAX, 0xAABBCCDDEEFF0011ull}}, kKeep, 3},
    {"mov ah,[rdx]", {0x8A, 0x22}, 0x1FE, {}, {R(1)}, {{RAX, (start_registers()[RAX] & ~0xFF00ull) | 0xFE00}}, kKeep, 2},
    {"rex mov spl,[rdx]", {0x40, 0x8A, 0x22}, 0x1FE, {}, {R(1)}, {{RSP, (start_registers()[RSP] & ~0xFFull) | 0xFE}}, kKeep, 3},
    {"mov r10d,[rax+rdx*1]", {0x44, 0x8B, 0x14, 0x10}, 0x9876543210ull, {}, {R(4)}, {{R10, 0x76543210}}, kKeep, 4},
    {"movzx ecx,word [rax+rdx]", {0x0F, 0xB7, 0x0C, 0x10}, 0xFFFF8001, {}, {R(2)}, {{RCX, 0x8001}}, kKeep, 4},
    {"movzx eax,byte [rdx+0x10]", {0x0F, 0xB6, 0x42, 0x10}, 0x1FF, {}, {R(1)}, {{RAX, 0xFF}}, kKeep, 4},
    {"movzx r9,byte [rip+d32]", {0x4C, 0x0F, 0xB6, 0x0D, 1, 2, 3, 4}, 0x80, {}, {R(1)}, {{R9, 0x80}}, kKeep, 8},
    {"movzx cx,byte [rdx]", {0x66, 0x0F, 0xB6, 0x0A}, 0x80, {}, {R(1)}, {{RCX, (start_registers()[RCX] & ~0xFFFFull) | 0x80}}, kKeep, 4},
    // Stores of registers and immediates.
    {"mov [rdx],ecx", {0x89, 0x0A}, 0, {{RCX, 0x1122334455667788ull}}, {W(0x55667788, 4)}, {}, kKeep, 2},
    {"mov [rdx],cx", {0x66, 0x89, 0x0A}, 0, {{RCX, 0x1122334455667788ull}}, {W(0x7788, 2)}, {}, kKeep, 3},
    {"mov [rdx],ch", {0x88, 0x2A}, 0, {{RCX, 0xA1B2}}, {W(0xA1, 1)}, {}, kKeep, 2},
    {"mov [rdx],bpl", {0x40, 0x88, 0x2A}, 0, {{5, 0xA1B2}}, {W(0xB2, 1)}, {}, kKeep, 3},
    {"mov [rdx+rax*4+d32],r9", {0x4C, 0x89, 0x8C, 0x82, 0, 1, 0, 0}, 0, {{R9, 0xFEDCBA9876543210ull}}, {W(0xFEDCBA9876543210ull, 8)}, {}, kKeep, 8},
    {"mov byte [rdx],imm8", {0xC6, 0x02, 0x5A}, 0, {}, {W(0x5A, 1)}, {}, kKeep, 3},
    {"mov word [rdx],imm16", {0x66, 0xC7, 0x02, 0x34, 0x92}, 0, {}, {W(0x9234, 2)}, {}, kKeep, 5},
    {"mov dword [rdx+d8],imm32", {0xC7, 0x42, 0x08, 0x78, 0x56, 0x34, 0x12}, 0, {}, {W(0x12345678, 4)}, {}, kKeep, 7},
    {"mov qword [rdx],imm32 sign-extended", {0x48, 0xC7, 0x02, 0x00, 0x00, 0x00, 0x80}, 0, {}, {W(0xFFFFFFFF80000000ull, 8)}, {}, kKeep, 7},
    {"mov dword [sib base 5, mod 0],imm32", {0xC7, 0x04, 0x25, 0, 0, 0x80, 0xFE, 1, 0, 0, 0}, 0, {}, {W(1, 4)}, {}, kKeep, 11},
    {"rep-prefixed mov eax,[rdx]", {0xF3, 0x8B, 0x02}, 7, {}, {R(4)}, {{RAX, 7}}, kKeep, 3},
    // Read-modify-write arithmetic and its flags.
    {"or [rdx],eax", {0x09, 0x02}, 0x80000000, {{RAX, 0x1}}, {R(4), W(0x80000001, 4)}, {}, SF, 2},
    {"and [rdx],eax -> 0", {0x21, 0x02}, 0xF0, {{RAX, 0x0F}}, {R(4), W(0, 4)}, {}, ZF, 2},
    {"xor [rdx],al", {0x30, 0x02}, 0x5A, {{RAX, 0x5A}}, {R(1), W(0, 1)}, {}, ZF, 2},
    {"add [rdx],eax carry", {0x01, 0x02}, 0xFFFFFFFF, {{RAX, 2}}, {R(4), W(1, 4)}, {}, CF, 2},
    {"add [rdx],ax overflow", {0x66, 0x01, 0x02}, 0x7FFF, {{RAX, 1}}, {R(2), W(0x8000, 2)}, {}, SF | OF, 3},
    {"sub [rdx],eax borrow", {0x29, 0x02}, 1, {{RAX, 2}}, {R(4), W(0xFFFFFFFF, 4)}, {}, CF | SF, 2},
    {"sub eax,[rdx] into register", {0x2B, 0x02}, 0x10, {{RAX, 0xFFFFFFFF00000030ull}}, {R(4)}, {{RAX, 0x20}}, 0, 2},
    {"or ecx,[rdx] into register", {0x0B, 0x0A}, 0x100, {{RCX, 0x1}}, {R(4)}, {{RCX, 0x101}}, 0, 2},
    {"cmp [rdx],eax equal", {0x39, 0x02}, 5, {{RAX, 5}}, {R(4)}, {}, ZF, 2},
    {"cmp eax,[rdx] below", {0x3B, 0x02}, 6, {{RAX, 5}}, {R(4)}, {}, CF | SF, 2},
    {"cmp byte [rdx],imm8 signed overflow", {0x80, 0x3A, 0x01}, 0x80, {}, {R(1)}, {}, OF, 3},
    {"cmp dword [rdx],imm8", {0x83, 0x3A, 0x07}, 7, {}, {R(4)}, {}, ZF, 3},
    {"or dword [rdx],imm8 sign-extended", {0x83, 0x0A, 0xF0}, 0x1, {}, {R(4), W(0xFFFFFFF1, 4)}, {}, SF, 3},
    {"and dword [rdx],imm32", {0x81, 0x22, 0xFF, 0x00, 0x00, 0x00}, 0x12345678, {}, {R(4), W(0x78, 4)}, {}, 0, 6},
    {"add word [rdx],imm16", {0x66, 0x81, 0x02, 0x01, 0x00}, 0xFFFF, {}, {R(2), W(0, 2)}, {}, CF | ZF, 5},
    {"sub qword [rdx],imm32 sign-extended", {0x48, 0x81, 0x2A, 0xFF, 0xFF, 0xFF, 0xFF}, 0, {}, {R(8), W(1, 8)}, {}, CF, 7},
    {"xor byte [rdx+d8],imm8", {0x80, 0x72, 0x04, 0xFF}, 0x0F, {}, {R(1), W(0xF0, 1)}, {}, SF, 4},
    // TEST.
    {"test byte [rdx],0x80 clear", {0xF6, 0x02, 0x80}, 0x7F, {}, {R(1)}, {}, ZF, 3},
    {"test byte [rdx],0x80 set", {0xF6, 0x02, 0x80}, 0x80, {}, {R(1)}, {}, SF, 3},
    {"test dword [rdx],imm32 (/1 alias)", {0xF7, 0x0A, 0x00, 0x00, 0x01, 0x00}, 0x10000, {}, {R(4)}, {}, 0, 6},
    {"test word [rdx],imm16", {0x66, 0xF7, 0x02, 0x00, 0x80}, 0x8000, {}, {R(2)}, {}, SF, 5},
    {"test [rdx],ecx", {0x85, 0x0A}, 0xF0, {{RCX, 0x0F}}, {R(4)}, {}, ZF, 2},
    {"test [rdx],bh", {0x84, 0x3A}, 0x01, {{RBX, 0x0100}}, {R(1)}, {}, 0, 2},
};

class MmioDecodeTable : public ::testing::TestWithParam<Case> {};

TEST_P(MmioDecodeTable, EmulatesTheAccess) {
  const Case& k = GetParam();
  Thread t;
  t.gpr = start_registers();
  for (auto [r, v] : k.set) t.gpr[r] = v;
  std::array<uint64_t, 16> want = t.gpr;
  for (auto [r, v] : k.expect) want[r] = v;
  // Start with every arithmetic flag set, so that clearing is seen as well as setting.
  t.eflags = kOtherFlags | CF | ZF | SF | OF;
  std::memcpy(t.code.data(), k.code.data(), k.code.size());
  RecordingDevice dev;
  dev.answer = k.answer;

  const MmioDecodeContext ctx = t.ctx();
  const uint64_t rip0 = t.rip;
  ASSERT_TRUE(mmio_decode_access(ctx, &dev, kOff, dev_read, dev_write)) << k.what;
  EXPECT_EQ(t.rip - rip0, k.length) << k.what;
  EXPECT_EQ(dev.log, k.accesses) << k.what;
  for (unsigned r = 0; r < 16; ++r) EXPECT_EQ(t.gpr[r], want[r]) << k.what << " register " << r;
  const uint32_t arith = CF | ZF | SF | OF;
  if (k.flags == kKeep)
    EXPECT_EQ(t.eflags, kOtherFlags | arith) << k.what;
  else
    EXPECT_EQ(t.eflags, kOtherFlags | k.flags) << k.what;
}

INSTANTIATE_TEST_SUITE_P(Forms, MmioDecodeTable, ::testing::ValuesIn(kCases));

// More forms the decoder refuses, each of which it must refuse without reading past its end.
const std::vector<uint8_t> kRefusedForms[] = {
    // The one-byte string forms, plain, repeated, 16-bit and 64-bit: no ModRM byte follows.
    {0xA4}, {0xA5}, {0xA6}, {0xA7}, {0xAA}, {0xAB}, {0xAC}, {0xAD}, {0xAE}, {0xAF},
    {0xF3, 0xA4}, {0xF3, 0xA5}, {0xF3, 0xAB}, {0xF3, 0xA6}, {0xF2, 0xAE}, {0x66, 0xA5},
    {0xF3, 0x66, 0xAB}, {0x48, 0xA5}, {0xF3, 0x48, 0xA5}, {0x66, 0x48, 0xAD},
    // Register-only forms (mod 3) of every recognised opcode: they cannot fault on a device page.
    {0x0F, 0xB6, 0xC1},        // movzx eax,cl
    {0x0F, 0xB7, 0xC8},        // movzx ecx,ax
    {0x48, 0x0F, 0xB6, 0xC1},  // movzx rax,cl
    {0x89, 0xC8},              // mov eax,ecx
    {0x8A, 0xC1},              // mov al,cl
    {0xC6, 0xC0, 0x01},        // mov al,1
    {0xC7, 0xC0, 1, 0, 0, 0},  // mov eax,1
    {0x01, 0xC8},              // add eax,ecx
    {0x3B, 0xC1},              // cmp eax,ecx
    {0x80, 0xF8, 0x01},        // cmp al,1
    {0x83, 0xC0, 0x01},        // add eax,1
    {0x81, 0xE1, 0xFF, 0, 0, 0},  // and ecx,0xFF
    {0x85, 0xC0},              // test eax,eax
    {0xF6, 0xC1, 0x80},        // test cl,0x80
    // Longer than 15 bytes with the opcode, the ModRM bytes and the immediate counted.
    {0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x8B},
    {0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x8B, 0x02},
    {0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x0F, 0xB6},
    {0xF3, 0xF3, 0xF3, 0xF3, 0xF3, 0xF3, 0xF3, 0xF3, 0xF3, 0xF3, 0xF3, 0xF3, 0xF3, 0x8B, 0x04},
    {0x40, 0x40, 0x40, 0x40, 0x40, 0xC7, 0x84, 0x82, 0, 1, 0, 0, 0x78, 0x56, 0x34, 0x12},
};

// Forms that are not emulated: refused before any callback, with the context untouched.
TEST(MmioDecode, RefusesOtherFormsWithoutTouchingAnything) {
  const std::vector<std::vector<uint8_t>> refused = {
      {0xF0, 0x09, 0x02},        // lock or [rdx],eax
      {0x0F, 0xBE, 0x02},        // movsx eax,byte [rdx]
      {0x0F, 0xBF, 0x02},        // movsx eax,word [rdx]
      {0x11, 0x02},              // adc [rdx],eax
      {0x19, 0x02},              // sbb [rdx],eax
      {0x83, 0x12, 0x01},        // adc dword [rdx],1
      {0x83, 0x1A, 0x01},        // sbb dword [rdx],1
      {0xF3, 0xA5},              // rep movsd
      {0x67, 0x8B, 0x02},        // address-size prefix
      {0x65, 0x8B, 0x02},        // gs segment
      {0xF7, 0x12},              // not dword [rdx]
      {0xF7, 0x22},              // mul dword [rdx]
      {0x8B, 0xC2},              // mov eax,edx: no memory operand
      {0x87, 0x02},              // xchg [rdx],eax
      {0x0F, 0xB1, 0x0A},        // cmpxchg [rdx],ecx
      {0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66},
  };
  std::vector<std::vector<uint8_t>> all = refused;
  all.insert(all.end(), std::begin(kRefusedForms), std::end(kRefusedForms));
  for (const auto& code : all) {
    Thread t;
    t.gpr = start_registers();
    std::memcpy(t.code.data(), code.data(), code.size());
    RecordingDevice dev;
    const MmioDecodeContext ctx = t.ctx();
    const uint64_t rip0 = t.rip;
    EXPECT_FALSE(mmio_decode_access(ctx, &dev, kOff, dev_read, dev_write)) << int(code[0]);
    EXPECT_TRUE(dev.log.empty());
    EXPECT_EQ(t.rip, rip0);
    EXPECT_EQ(t.gpr, start_registers());
    EXPECT_EQ(t.eflags, kOtherFlags);
  }
}

TEST(MmioDecode, RefusesWithoutBothCallbacks) {
  Thread t;
  t.code[0] = 0x8B;
  t.code[1] = 0x02;
  RecordingDevice dev;
  const MmioDecodeContext ctx = t.ctx();
  EXPECT_FALSE(mmio_decode_access(ctx, &dev, kOff, nullptr, dev_write));
  EXPECT_FALSE(mmio_decode_access(ctx, &dev, kOff, dev_read, nullptr));
  EXPECT_TRUE(dev.log.empty());
}

TEST(MmioDecode, ModrmLengths) {
  struct {
    std::vector<uint8_t> bytes;
    unsigned length;
  } cases[] = {
      {{0xC0}, 1},                    // register
      {{0x02}, 1},                    // [rdx]
      {{0x42, 0x10}, 2},              // [rdx+d8]
      {{0x82, 0, 0, 0, 0}, 5},        // [rdx+d32]
      {{0x05, 0, 0, 0, 0}, 5},        // [rip+d32]
      {{0x04, 0x10}, 2},              // [rax+rdx]
      {{0x04, 0x25, 0, 0, 0, 0}, 6},  // SIB with base 5 under mod 0: disp32, no base
      {{0x44, 0x25, 0x08}, 3},        // SIB base 5 under mod 1: [rbp+...+d8]
      {{0x84, 0x10, 0, 0, 0, 0}, 6},  // SIB and d32
  };
  for (const auto& c : cases) EXPECT_EQ(mmio_decode_modrm_length(c.bytes.data()), c.length) << int(c.bytes[0]);
}

// Instructions that end at the end of a readable page, with a no-access page after it: the
// decoder reads nothing past the instruction (a read there would fault inside the fault handler).
// Every recognised form is still emulated with its length; every refused one refused.
class CodePages {
 public:
  CodePages() {
#ifdef _WIN32
    base_ = static_cast<uint8_t*>(VirtualAlloc(nullptr, 2 * kPage, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
    DWORD old = 0;
    ok_ = base_ != nullptr && VirtualProtect(base_ + kPage, kPage, PAGE_NOACCESS, &old);
#else
    void* m = mmap(nullptr, 2 * kPage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    base_ = m == MAP_FAILED ? nullptr : static_cast<uint8_t*>(m);
    ok_ = base_ != nullptr && mprotect(base_ + kPage, kPage, PROT_NONE) == 0;
#endif
  }
  ~CodePages() {
#ifdef _WIN32
    if (base_) VirtualFree(base_, 0, MEM_RELEASE);
#else
    if (base_) munmap(base_, 2 * kPage);
#endif
  }
  bool ok() const { return ok_; }
  // The code copied so that its last byte is the last readable one.
  uint8_t* place(const std::vector<uint8_t>& code) {
    uint8_t* at = base_ + kPage - code.size();
    std::memset(base_, 0xCC, kPage - code.size());
    std::memcpy(at, code.data(), code.size());
    return at;
  }

 private:
  static constexpr size_t kPage = 0x10000;  // a whole allocation unit on Windows, pages elsewhere
  uint8_t* base_ = nullptr;
  bool ok_ = false;
};

TEST(MmioDecode, ReadsNothingPastAnInstructionAtTheEndOfAReadablePage) {
  CodePages pages;
  ASSERT_TRUE(pages.ok());
  auto decode = [&](const std::vector<uint8_t>& code, uint64_t* length) {
    std::array<uint64_t, 16> gpr = start_registers();
    uint32_t eflags = kOtherFlags;
    uint64_t rip = reinterpret_cast<uintptr_t>(pages.place(code));
    const uint64_t rip0 = rip;
    RecordingDevice dev;
    const bool done = mmio_decode_access({gpr.data(), &eflags, &rip}, &dev, kOff, dev_read, dev_write);
    *length = rip - rip0;
    return done;
  };
  uint64_t length = 0;
  for (const Case& k : kCases) {
    EXPECT_TRUE(decode(k.code, &length)) << k.what;
    EXPECT_EQ(length, k.length) << k.what;
  }
  // The longest instruction that is still one: 15 bytes.
  const std::vector<uint8_t> longest = {0x40, 0x40, 0x40, 0x40, 0xC7, 0x84, 0x82, 0, 1, 0, 0, 0x78, 0x56, 0x34, 0x12};
  EXPECT_TRUE(decode(longest, &length));
  EXPECT_EQ(length, 15u);
  for (const auto& code : kRefusedForms) {
    EXPECT_FALSE(decode(code, &length)) << int(code[0]) << " of " << code.size() << " bytes";
    EXPECT_EQ(length, 0u);
  }
}

}  // namespace
