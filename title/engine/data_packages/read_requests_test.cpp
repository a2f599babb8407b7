/*
 * Runs the submission of a read request, and the begin, finish and unload steps of a sound bank
 * entry, on guest memory with the functions they call replaced by fakes. put_request lays out a
 * request, the submission builds a descriptor from it, and the fake read entry copies that
 * descriptor into handed_ while the call is still running. The tests then compare the copy with
 * the request. SetUp has to publish the queue object and its vtable first, since the submission
 * reaches the fake through them.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/engine/data_packages/data_package.h"
#include "title/engine/data_packages/package_manager.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_debug_tools.h"

namespace read_requests_test {

constexpr uint32_t kRequest = 0x1000000;
constexpr uint32_t kQueue = 0x1010000;
constexpr uint32_t kQueueVtable = 0x1020000;
constexpr uint32_t kReadFn = 0x1030000;
constexpr uint32_t kName = 0x1040000;
constexpr uint32_t kEntry = 0x1050000;
constexpr uint32_t kBlock = 0x1060000;

// What the sound queue's read entry was handed.
struct Handed {
  std::vector<uint32_t> words;  // the descriptor's first nine words
  std::string path;
  uint16_t present;
  uint32_t buffer, key, ticket;
};

class ReadRequestsTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    guest_write_string(guest_data::TextStringFormat, "%s");
    st32(guest_data::SoundQueueObject, kQueue);
    // The read entry is the third slot, byte offset 8. The two slots before it are 0 because these
    // tests expect no call through them.
    put_vtable(kQueueVtable, {0, 0, kReadFn});
    put_object(kQueue, kQueueVtable);
    // Popping 16 bytes matches four stack arguments: the descriptor's address, the buffer, the key
    // and the ticket. The queue itself arrives in ecx.
    read_ = &fake(kReadFn, "Read").pops(16).does([this](GuestContext&, const FakeCall& k) {
      EXPECT_EQ(k.ecx, kQueue);
      Handed h;
      for (uint32_t i = 0; i < 9; ++i) h.words.push_back(ld32(k.args[0] + 4 * i));
      h.path = guest_string(k.args[0] + ReadDescriptor::kPath);
      h.present = ld16(k.args[0] + ReadDescriptor::kPresent);
      h.buffer = k.args[1];
      h.key = k.args[2];
      h.ticket = k.args[3];
      handed_.push_back(h);
    });
  }
  // Fills four locations, 12 bytes apart, that share one name string and one present byte, then
  // the fields of the request itself.
  void put_request(const std::string& name, uint8_t present, uint32_t base) {
    guest_write_string(kName, name);
    for (uint32_t k = 0; k < 4; ++k) {
      // The high offsets make the sum with a base wrap: for k = 1, 0xF0000100 + 0x20000000 is
      // 0x110000100, which is kept as 0x10000100.
      put_words(kRequest + 12 * k, {kName, 0x100u * k + 0xF0000000u});
      st8(kRequest + 12 * k + RequestLocation::kPresent, present);
    }
    st32(kRequest + ReadRequest::kByteSize, 0x4800);
    st32(kRequest + ReadRequest::kFileOffset, base);
    st32(kRequest + ReadRequest::kTicket, 0x305);
    st32(kRequest + ReadRequest::kBuffer, 0x7700000);
  }
  FakeGuestFunction* read_;
  std::vector<Handed> handed_;
};

TEST_F(ReadRequestsTest, SubmitHandsTheDescriptorToTheSoundWorker) {
  put_request("DATA1.BIN", 0xFF, 0x20000000);  // a present byte of -1 widens to 0xFFFF
  // The stack pointer has to come back unchanged, which also covers the 16 bytes the read entry
  // pops.
  uint32_t esp = c.g_esp;
  // AL starts at 0, so the 1 expected below must have been written by the call.
  c.g_eax = 0xAABBCC00;
  c.call_cdecl(kTestReturn, LoadRequest_SubmitRead, kRequest, 0x80000000u);
  EXPECT_EQ(c.g_esp, esp);
  EXPECT_EQ(c.al(), 1);
  ASSERT_EQ(handed_.size(), 1u);
  const Handed& h = handed_[0];
  // Offsets summed modulo 2^32.
  EXPECT_EQ(h.words, (std::vector<uint32_t>{0x10000000u, 0x10000100u, 0x10000200u, 0x10000300u, 0,
                                            0, 0, 0, 0x4800}));
  EXPECT_EQ(h.path, "DATA1.BIN");
  EXPECT_EQ(h.present, 0xFFFF);
  EXPECT_EQ(h.buffer, 0x7700000u);
  EXPECT_EQ(h.key, 0x80000000u);
  EXPECT_EQ(h.ticket, 0x305u);
  EXPECT_EQ(read_->call(0).ret, guest_addr::LoadRequest_SubmitRead + 2);
}

TEST_F(ReadRequestsTest, AnUnknownNameStillSubmitsOneReadAtTheBaseOffset) {
  put_request("loose.bin", 0, 0x800);
  // Clears the offsets put_request wrote, so that each of the four sums is just the base, 0x800.
  for (uint32_t k = 0; k < 4; ++k) st32(kRequest + 12 * k + RequestLocation::kOffset, 0);
  c.call_cdecl(kTestReturn, LoadRequest_SubmitRead, kRequest, 5u);
  ASSERT_EQ(handed_.size(), 1u);
  for (uint32_t k = 0; k < 4; ++k) EXPECT_EQ(handed_[0].words[k], 0x800u);
  EXPECT_EQ(handed_[0].present, 0);
}

TEST_F(ReadRequestsTest, ALongPathIsCutToTheDescriptorsField) {
  std::string name(600, 'x');
  put_request(name, 1, 0);
  c.call_cdecl(kTestReturn, LoadRequest_SubmitRead, kRequest, 5u);
  ASSERT_EQ(handed_.size(), 1u);
  // One byte of the field is left for the terminating zero, so kPathBytes - 1 characters survive.
  // The present value of 1 checked next shows that the long name did not spill into that field.
  EXPECT_EQ(handed_[0].path, std::string(ReadDescriptor::kPathBytes - 1, 'x'));
  EXPECT_EQ(handed_[0].present, 1);
}

TEST_F(ReadRequestsTest, SoundBanksLoadOnTheSecondHeapAndKeepTwoBankWords) {
  st32(guest_data::HeapTableSlot1, 0x5550000);
  auto& begin = fake(guest_addr::Node339abc_Load, "BeginOnHeap").pops(4).returns(1);
  // call_this answers the number of stack bytes the callee popped; 0 means the function takes its
  // receiver and no stack arguments.
  EXPECT_EQ(call_this(SoundBankEntry_BeginLoad, kEntry), 0);
  EXPECT_EQ(begin.call(0).ecx, kEntry);
  EXPECT_EQ(begin.call(0).args[0], 0x5550000u);
  EXPECT_EQ(c.al(), 1u);

  auto& finish = fake(guest_addr::Node339abc_Unload, "FinishLoad").returns(1);
  auto& flag = fake(guest_addr::MemSetBlockFlag, "SetBlockFlag");
  // The block has to start with the magic word, because finishing a bank traps on any other value.
  // The two words at kWord32 are the ones that must end up in the entry.
  put_words(kBlock, {SoundBankData::kMagicValue});
  put_words(kBlock + SoundBankData::kWord32, {0x1111, 0x2222});
  st32(kEntry + PackageObject::kBlock, kBlock);
  EXPECT_EQ(call_this(SoundBankEntry_FinishLoad, kEntry), 0);
  EXPECT_EQ(c.al(), 1u);
  EXPECT_EQ(finish.count(), 1u);
  EXPECT_EQ(flag.call(0).args[0], kBlock);
  EXPECT_EQ(flag.call(0).args[1], 1u);
  EXPECT_EQ(ld32(kEntry + SoundBankLoadEntry::kBankWord32), 0x1111u);
  EXPECT_EQ(ld32(kEntry + SoundBankLoadEntry::kBankWord36), 0x2222u);
  // Without a block: 0, and no flag set.
  st32(kEntry + PackageObject::kBlock, 0);
  call_this(SoundBankEntry_FinishLoad, kEntry);
  EXPECT_EQ(c.al(), 0u);
  EXPECT_EQ(flag.count(), 1u);
  // The inner finish step ran again although there was no block, so its count rises to 2 while the
  // flag's count stays at 1.
  EXPECT_EQ(finish.count(), 2u);
  // A bank without its magic is the title's assertion trap.
  st32(kEntry + PackageObject::kBlock, kBlock);
  st32(kBlock, 0x12345678);
  // The death test runs its statement in a child process, so the trap does not end this test and
  // the checks after it still run.
  EXPECT_DEATH(call_this(SoundBankEntry_FinishLoad, kEntry), "does not begin with MUSX");

  auto& unload = fake(guest_addr::Node339abc_FreeBuffersOk, "Unload").returns(1);
  EXPECT_EQ(call_this(SoundBankEntry_Unload, kEntry), 0);
  EXPECT_EQ(unload.call(0).ecx, kEntry);
  EXPECT_EQ(unload.call(0).ret, kTestReturn);  // a tail jump
}

}  // namespace read_requests_test
