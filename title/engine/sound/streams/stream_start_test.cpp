/*
 * Drives the stream start sequence through its two entry points, a request and a step, with the
 * engine's virtual calls and the packet helpers replaced by fakes. A request claims a channel,
 * enters the ring and runs the sequence as far as it can; later steps resume from the state word,
 * which reads 2 when idle, 3 while a header read is outstanding and 14 while packets are lacking.
 * What the fakes return decides where the sequence pauses. Guest memory is shared between the
 * requests of one test, so later expectations build on the channels and ring entries left by
 * earlier ones.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/engine/sound/queue/sound_commands.h"
#include "title/engine/sound/streams/stream_channel.h"
#include "title/engine/sound/voice_engine/engine_test_support.h"
#include "title/engine/sound/voice_engine/sound_voice_engine.h"
#include "title/symbols/engine_sound.h"

namespace stream_start_test {

namespace a = guest_addr;
namespace d = guest_data;
namespace e = SoundVoiceEngine;
namespace s = StreamChannel;
using engine_testing::kEngine;

// The spacing gives every virtual slot its own address, so a call through the table identifies
// which engine method was used.
constexpr uint32_t kSlotFakes = 0x4D0000;  // the engine's slot n answers at kSlotFakes + 16 n
constexpr uint32_t kHeader = 0x740000;
constexpr uint32_t kBankTable = 0x741000;  // s32 offsets of the bank streams
constexpr uint32_t kTable = 0x750000;      // a music stream's table block
constexpr uint32_t kParams = 0x760000;

uint32_t channel(uint32_t i) { return d::StreamChannels + i * s::kSize; }
uint32_t request(uint32_t i) { return d::StreamRequestRing + i * StreamRequest::kSize; }

class StreamStartTest : public GuestTest {
 protected:
  // Every test begins with free channels, an idle sequence and streams marked ready. The fakes
  // default to a file that opens and a read that has not finished, so a test that wants the
  // sequence to run on sets done_ to 1.
  void SetUp() override {
    GuestTest::SetUp();
    engine_testing::place_engine({});
    for (uint32_t n = 0; n < engine_testing::kSlots; ++n)
      st32(engine_testing::kVtable + 4 * n, kSlotFakes + 16 * n);
    guest_fill32(d::StreamChannels, 0, 7 * s::kSize / 4);
    put_words(d::StreamRequestReadIndex, {0, 0});
    st32(d::StreamStartState, 2);
    st32(d::StreamReady, 1);
    st32(d::StreamSerial, 1);
    st32(d::StreamHeaderBuffer, kHeader);
    st32(d::StreamBankTable, kBankTable);
    st32(d::StreamBankBase, 0x80000);
    st32(d::StreamRestartFlag, 0);
    // Indexed by the complement of a negative id: -1 takes 0x100, -2 finds the absent mark
    // 0xFFFFFFFF, and -3 takes 0x1000.
    put_words(kBankTable, {0x100, 0xFFFFFFFF, 0x1000});
    // The two name blocks get different filler bytes, so a channel's copied name shows which one
    // it came from: 0x3C for the caller's, 0x2B for the engine's.
    guest_fill(kParams, 0x3C, SoundNameBlock::kSize);
    guest_fill(kEngine + e::kFile2Name, 0x2B, SoundNameBlock::kSize);
    log_ = &slot(e::kSlotLog, "Log", 0);
    open_ = &slot(e::kSlotOpenFile, "OpenFile", 12).returns(0x500);
    read_ = &slot(e::kSlotReadFile, "ReadFile", 20);
    done_ = &slot(e::kSlotIsReadDone, "IsReadDone", 4).returns(0);
    close_ = &slot(e::kSlotCloseFile, "CloseFile", 4);
    alloc_ = &slot(e::kSlotAllocBlock, "AllocBlock", 8).returns(kTable);
    assign_ = &fake(a::Stream_AssignPackets, "AssignPackets").returns(1);
    find_ = &fake(a::Stream_FindResume, "FindResume");
    note_ = &fake(a::Stream_NoteResume, "NoteResume");
    levels_ = &fake(a::Stream_ApplyMusicLevels, "ApplyLevels");
    // A music file's header and table: sections at +0x40, segments at +0x10, volume 80.
    put_words(kHeader + StreamFileHeader::kTableOffset, {0x3000, 0x400, 0x5000});
    // The offsets are relative to the table block itself, which is why the channel later holds
    // kTable + 0x40 and kTable + 0x10 as its bases.
    put_words(kTable + StreamTable::kSections, {0x40, 0x10, 80});
    // The section of serial 1 starts at 1,000 with segment 2.
    put_words(kTable + 0x40 + 24 + StreamSection::kStart, {1000});
    // Sections are 24 bytes and segments 20 bytes apart, so section 1 lies at +0x40 + 24 and
    // segment 2 at +0x10 + 40.
    put_words(kTable + 0x40 + 24 + StreamSection::kFirstSegment, {2});
  }
  // The pops value is the number of argument bytes the fake removes from the guest stack, 4 for
  // each argument: 20 for the five of ReadFile. Log takes 0, leaving its arguments to the caller.
  FakeGuestFunction& slot(uint32_t n, const std::string& name, uint32_t pops) {
    return fake(kSlotFakes + 16 * n, name).pops(pops);
  }
  // Returns the guest's EAX: the index of the claimed channel, or 0xFFFFFFFF when the request is
  // refused.
  uint32_t request_stream(int32_t id, uint32_t params = kParams) {
    EXPECT_EQ(call_std(Stream_Request, static_cast<uint32_t>(id), 0x99u, params), 0);
    return c.g_eax;
  }
  void step() { EXPECT_EQ(call_std(Stream_StepStart), 0); }
  uint32_t state() { return ld32(d::StreamStartState); }

  FakeGuestFunction *log_, *open_, *read_, *done_, *close_, *alloc_, *assign_, *find_, *note_,
      *levels_;
};

// The header read is left unfinished at first, which splits the start in two: everything up to the
// read is checked after the request, and the table load and channel set-up after the step that
// sees the read done.
TEST_F(StreamStartTest, AMusicStreamStartsThroughItsReads) {
  const uint32_t ch = channel(0);
  // A voice already attached to the channel has to survive the preparation, unlike the read
  // position set next.
  st32(ch + s::kVoice, 0x8800);
  st32(ch + s::kReadPosition, 0x1234);  // reset by the preparation
  EXPECT_EQ(request_stream(5), 0u);
  // The request is queued and the sequence runs to the header read at once.
  EXPECT_EQ(ld32(d::StreamRequestWriteIndex), 1u);
  EXPECT_EQ(ld32(request(0) + StreamRequest::kId), 5u);
  EXPECT_EQ(ld32(request(0) + StreamRequest::kChannel), 0u);
  EXPECT_EQ(state(), 3u);
  EXPECT_EQ(ld32(ch + s::kState), 3u);
  EXPECT_EQ(ld32(ch + s::kVoice), 0x8800u) << "kept";
  EXPECT_EQ(ld32(ch + s::kPlayToken), 0x105u);
  EXPECT_EQ(ld32(ch + s::kChannelCount), 2u);
  EXPECT_EQ(ld32(ch + s::kSampleRate), 44100u);
  EXPECT_EQ(ld32(ch + s::kRingSize), 0x20000u);
  EXPECT_EQ(ld32(ch + s::kWrapLength), 0x10000u);
  EXPECT_EQ(ld32(ch + s::kAutoFree), 1u);
  EXPECT_EQ(ld32(ch + s::kDescriptorIndex), 0xFFFFFFFFu);
  EXPECT_EQ(ld32(ch + s::kParams), 0x3C3C3C3Cu);
  EXPECT_EQ(assign_->call(0).args[0], ch);
  EXPECT_EQ(open_->call(0).args[0], ch + s::kParams);
  // The arguments are handle, file offset, byte count, destination and tag; the header is 56 bytes
  // from the start of the music file.
  EXPECT_EQ(std::vector<uint32_t>(read_->call(0).args, read_->call(0).args + 5),
            (std::vector<uint32_t>{0x500, 0, 56, kHeader, 0x2000000}));
  step();
  EXPECT_EQ(state(), 3u) << "the header read is outstanding";

  done_->returns(1);
  step();
  EXPECT_EQ(state(), 2u);
  EXPECT_EQ(ld32(d::StreamRequestReadIndex), 1u);
  EXPECT_EQ(alloc_->call(0).args[0], 0x400u);
  // Offset 0x3000 and size 0x400 come from the header words placed in SetUp, and the destination
  // is the block that AllocBlock returned.
  EXPECT_EQ(std::vector<uint32_t>(read_->call(1).args, read_->call(1).args + 5),
            (std::vector<uint32_t>{0x500, 0x3000, 0x400, kTable, 0x2000000}));
  EXPECT_EQ(close_->count(), 2u);
  EXPECT_EQ(ld32(ch + s::kDataOffset), 0x5000u);
  EXPECT_EQ(ld32(ch + s::kTable), kTable);
  EXPECT_EQ(ld32(ch + s::kSegmentBase), kTable + 0x10);
  EXPECT_EQ(ld32(ch + s::kSectionBase), kTable + 0x40);
  EXPECT_EQ(ld32(ch + s::kSection), kTable + 0x40 + 24);
  EXPECT_EQ(ld32(ch + s::kSegment), kTable + 0x10 + 40);
  // The section's start of 1,000 is not taken as it stands: the read position lands on 960, below
  // it.
  EXPECT_EQ(ld32(ch + s::kReadPosition), 960u);
  EXPECT_EQ(ld32(kEngine + e::kCueValue), 1u);
  EXPECT_EQ(ld32(kEngine + e::kCueValueSeen), 1u);
  EXPECT_EQ(ld32(kEngine + e::kMusicPlaying), 1u);
  EXPECT_EQ(find_->call(0).args[0], ch);
  EXPECT_EQ(note_->count(), 1u);
  EXPECT_EQ(ld32(ch + s::kStreamVolume), 80u);
  EXPECT_EQ(ld32(ch + s::kVolume), 100u);
  EXPECT_EQ(levels_->count(), 1u);
  EXPECT_EQ(ld32(ch + s::kState), 2u);
  EXPECT_EQ(ld32(ch + s::kRunning), 1u);
  EXPECT_EQ(ld32(ch + s::kSectionRequest), 1u);
  step();
  EXPECT_EQ(open_->count(), 2u) << "the ring is empty";
}

// A bank stream shares one file with others, so its header is found through the offset table and
// its stream table is copied to a fixed area instead of an allocated block. With reads reported
// done from the start, the request completes without a separate step.
TEST_F(StreamStartTest, ABankStreamReadsItsHeaderFromTheStreamBank) {
  done_->returns(1);
  const uint32_t ch = channel(2);
  put_words(kHeader + StreamBankHeader::kDataOffset, {0x200});
  guest_fill(kHeader + StreamBankHeader::kTable, 0x61, StreamBankHeader::kTableBytes);
  put_words(kHeader + StreamBankHeader::kTable + StreamTable::kSections, {0x20, 0x08, 55});
  EXPECT_EQ(request_stream(-3, 0), 2u) << "~(-3) = 2";
  EXPECT_EQ(state(), 2u) << "done in one call";
  EXPECT_EQ(ld32(ch + s::kParams), 0x2B2B2B2Bu) << "the engine's stream bank name block";
  EXPECT_EQ(open_->call(0).args[0], kEngine + e::kFile2Name);
  // 0x81000 is the bank base 0x80000 plus table entry 2, 0x1000; the bank header is 184 bytes.
  EXPECT_EQ(std::vector<uint32_t>(read_->call(0).args, read_->call(0).args + 5),
            (std::vector<uint32_t>{0x500, 0x81000, 184, kHeader, 0x2000000}));
  EXPECT_EQ(alloc_->count(), 0u);
  const uint32_t t = d::StreamBankTables;
  EXPECT_EQ(ld32(ch + s::kTable), t);
  // Offset 168 is the last word of the 172 copied bytes, and the word after it must stay zero, so
  // the two checks pin the copy's exact length.
  EXPECT_EQ(ld32(t + 168), 0x61616161u);
  EXPECT_EQ(ld32(t + StreamBankHeader::kTableBytes), 0u) << "172 bytes only";
  // The data offset counts from the bank base, 0x80000 + 0x200, and not from the stream's own
  // header at 0x81000.
  EXPECT_EQ(ld32(ch + s::kDataOffset), 0x80200u);
  EXPECT_EQ(ld32(d::StreamHeaderCopy), kHeader);
  EXPECT_EQ(ld32(ch + s::kSegment), t + 0x08);
  EXPECT_EQ(ld32(ch + s::kSection), t + 0x20);
  EXPECT_EQ(ld32(ch + s::kReadPosition), 0u);
  EXPECT_EQ(ld32(ch + s::kStreamVolume), 55u);
  EXPECT_EQ(ld32(ch + s::kSampleRate), 22050u);
  EXPECT_EQ(ld32(ch + s::kAutoFree), 0u);
  EXPECT_EQ(find_->count(), 0u);
  EXPECT_EQ(close_->count(), 1u);
}

// Each refusal returns 0xFFFFFFFF and leaves the write index alone, so nothing is queued that the
// sequence would later trip over.
TEST_F(StreamStartTest, RequestsThatAreRefused) {
  st32(d::StreamReady, 0);
  EXPECT_EQ(request_stream(1), 0xFFFFFFFFu);
  EXPECT_EQ(log_->count(), 0u) << "quiet without the diagnostics";
  st32(kEngine + e::kDiagStartLog, 1);
  EXPECT_EQ(request_stream(1), 0xFFFFFFFFu);
  EXPECT_EQ(log_->call(0).args[1], d::TextLogStreamsNotReady);
  st32(d::StreamReady, 1);
  EXPECT_EQ(request_stream(-2), 0xFFFFFFFFu) << "stream 1 is absent";
  EXPECT_EQ(log_->call(1).args[1], d::TextLogStreamAbsent);
  // Music ids can use channels 0 and 1 alone; any state other than 0 makes them taken, whatever
  // the other five channels hold.
  st32(channel(0) + s::kState, 2);
  st32(channel(1) + s::kState, 12);
  EXPECT_EQ(request_stream(1), 0xFFFFFFFFu) << "no free music channel";
  EXPECT_EQ(ld32(d::StreamRequestWriteIndex), 0u);
}

// The first request stalls for want of packets, which lets two more gather behind it on channels 3
// and 4. Each later step then deals with one ring entry: start, drop, start.
TEST_F(StreamStartTest, RequestsWaitInRingOrderAndCancelledOnesAreDropped) {
  assign_->returns(0);
  EXPECT_EQ(request_stream(-1, 0), 2u);
  EXPECT_EQ(state(), 14u) << "waits for its packets";
  EXPECT_EQ(request_stream(-1, 0), 3u);
  EXPECT_EQ(request_stream(-3, 0), 4u);
  EXPECT_EQ(ld32(channel(3) + s::kState), 1u) << "queued";
  // The caller's fade fields survive the preparation.
  st32(channel(4) + s::kFadeRate, 77);
  st32(request(1) + StreamRequest::kState, StreamRequest::kStateCancelled);
  assign_->returns(1);
  done_->returns(1);
  step();
  EXPECT_EQ(ld32(channel(2) + s::kRunning), 1u);
  step();
  EXPECT_EQ(ld32(d::StreamRequestReadIndex), 2u) << "the cancelled entry is dropped";
  EXPECT_EQ(ld32(channel(3) + s::kState), 1u) << "its channel is not touched";
  step();
  EXPECT_EQ(ld32(channel(4) + s::kRunning), 1u);
  EXPECT_EQ(ld32(channel(4) + s::kFadeRate), 77u);
}

// The read is reported done, yet the step neither advances nor closes the file while the channel
// has a stop request; the state stays 3.
TEST_F(StreamStartTest, AStopRequestHoldsTheSequence) {
  EXPECT_EQ(request_stream(1), 0u);
  st32(channel(0) + s::kStopRequested, 1);
  done_->returns(1);
  step();
  EXPECT_EQ(state(), 3u);
  EXPECT_EQ(close_->count(), 0u);
}

// Both failures return the sequence to idle, so a bad request does not block the ring. The request
// call itself still succeeds, since the channel was claimed before the failure.
TEST_F(StreamStartTest, FailuresEndTheRequest) {
  open_->returns(0xFFFFFFFF);
  EXPECT_EQ(request_stream(1), 0u);
  EXPECT_EQ(state(), 2u);
  EXPECT_EQ(ld32(d::StreamRequestReadIndex), 1u);
  EXPECT_EQ(ld32(channel(0) + s::kState), 15u) << "left for its owner to stop";
  EXPECT_EQ(log_->call(0).args[1], d::TextLogStreamFileMissing);
  EXPECT_EQ(read_->count(), 0u);

  open_->returns(0x500);
  alloc_->returns(0);
  done_->returns(1);
  // Channel 0 still sits in state 15 from the first failure, so the second music request gets
  // channel 1.
  EXPECT_EQ(request_stream(2), 1u);
  EXPECT_EQ(state(), 2u);
  EXPECT_EQ(ld32(channel(1) + s::kState), 3u);
  EXPECT_EQ(log_->call(1).args[1], d::TextLogStreamNoTableBlock);
  EXPECT_EQ(log_->call(1).args[2], d::StreamTableBlockName);
}

}  // namespace stream_start_test
