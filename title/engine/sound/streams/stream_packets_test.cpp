/*
 * Runs the packet routines on hand-built channels, packets and segment tables in guest memory,
 * with the engine's virtual slots replaced by fakes. A test sets up the channel state, loads the
 * registers or stack words the routine expects, calls it, and then reads back guest memory and the
 * recorded fake calls. The fixtures share the handle counter and the set of handles whose reads
 * count as outstanding, so a test steers the asynchronous paths by editing that set between calls.
 * The second fixture builds on the first with a channel that has two packets, a ring and a read
 * position, ready for the next-read preparation.
 */
#include <set>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/engine/sound/streams/stream_channel.h"
#include "title/engine/sound/voice_engine/engine_test_support.h"
#include "title/engine/sound/voice_engine/sound_voice_engine.h"
#include "title/symbols/engine_sound.h"

namespace stream_packets_test {

namespace a = guest_addr;
namespace d = guest_data;
namespace e = SoundVoiceEngine;
namespace s = StreamChannel;
namespace p = StreamPacket;
using engine_testing::kEngine;

constexpr uint32_t kSlotFakes = 0x4D0000;  // the engine's slot n answers at kSlotFakes + 16 n
constexpr uint32_t kTable = 0x740000;      // a segment table: segments, then sections

uint32_t channel(uint32_t i) { return d::StreamChannels + i * s::kSize; }
uint32_t packet(uint32_t n) { return d::StreamPackets + n * p::kSize; }
uint32_t segment(uint32_t i) { return kTable + i * StreamSegment::kSize; }
// Sections start 0x1000 bytes after the segments, so a test's segment indices must stay low enough
// not to run into them.
uint32_t section(uint32_t i) { return kTable + 0x1000 + i * StreamSegment::kSectionSize; }

class StreamPacketsTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    engine_testing::place_engine({});
    // Pointing each vtable entry at its own address lets a test tell from the recorded calls which
    // engine slot was used.
    for (uint32_t n = 0; n < engine_testing::kSlots; ++n)
      st32(engine_testing::kVtable + 4 * n, kSlotFakes + 16 * n);
    // Zeroed channels are idle, not running and without packets. The index must be real, because
    // Stream_AssignPackets derives a bank channel's packets and a music channel's partner (1 -
    // index) from it.
    for (uint32_t i = 0; i < 7; ++i) {
      guest_fill32(channel(i), 0, s::kSize / 4);
      st32(channel(i) + s::kIndex, i);
    }
    // The 0x77 pattern makes an untouched field tell itself apart from a cleared one, and the
    // distinct buffer words show whether a packet kept its own buffer.
    for (uint32_t n = 0; n < 24; ++n) {
      guest_fill32(packet(n), 0x77, p::kSize / 4);
      st32(packet(n) + p::kBuffer, 0xB0000 + n);
    }
    log_ = &slot(e::kSlotLog, "Log", 0);
    // Each open yields a new number from 0x300 up, so the order of the opens can be read from the
    // handles stored in the packets.
    open_ = &slot(e::kSlotOpenFile, "OpenFile", 12).does([this](GuestContext& g, const FakeCall&) {
      g.g_eax = next_handle_++;
    });
    // A handle listed in busy_handles_ answers 0, read still outstanding; other handles answer 1.
    done_ = &slot(e::kSlotIsReadDone, "IsReadDone", 4).does([this](GuestContext& g,
                                                                   const FakeCall& k) {
      g.g_eax = busy_handles_.count(k.args[0]) ? 0 : 1;
    });
    // Cancelling is only recorded and does not take the handle out of busy_handles_; a test must
    // clear the set itself before a retry can succeed.
    cancel_ = &slot(e::kSlotCancelRead, "CancelRead", 4);
    close_ = &slot(e::kSlotCloseFile, "CloseFile", 4);
  }
  FakeGuestFunction& slot(uint32_t n, const std::string& name, uint32_t pops) {
    return fake(kSlotFakes + 16 * n, name).pops(pops);
  }
  // The routine leaves its stack argument to the caller, hence the expected 0 bytes popped; its
  // answer comes back in EAX.
  uint32_t assign(uint32_t ch) {
    EXPECT_EQ(call_std(Stream_AssignPackets, ch), 0);
    return c.g_eax;
  }
  // Reads only as many slots as the packet count says, so pointers left in slots beyond the count
  // do not show.
  std::vector<uint32_t> packets_of(uint32_t ch) {
    std::vector<uint32_t> out;
    for (uint32_t k = 0; k < ld32(ch + s::kPacketCount); ++k)
      out.push_back(ld32(ch + s::kPackets + 4 * k));
    return out;
  }
  // Sets the slots and the count directly, opening no files: the packets keep whatever handles
  // they had. The copy of the count is not set, so a hand-over test must store it separately.
  void own(uint32_t ch, const std::vector<uint32_t>& packets) {
    for (uint32_t k = 0; k < packets.size(); ++k) st32(ch + s::kPackets + 4 * k, packets[k]);
    st32(ch + s::kPacketCount, static_cast<uint32_t>(packets.size()));
  }

  FakeGuestFunction *log_, *open_, *done_, *cancel_, *close_;
  uint32_t next_handle_ = 0x300;
  std::set<uint32_t> busy_handles_;
};

TEST_F(StreamPacketsTest, WrappingAPacketIndex) {
  const uint32_t ch = channel(2);
  const uint32_t at = 0x750000;
  struct Case {
    int32_t count, in, out;
  };
  // The index is moved by whole counts until it fits: -9 with a count of 4 goes through -5 and -1
  // to 3, and 3 with a count of 3 becomes 0.
  const Case cases[] = {{4, 5, 1}, {4, -1, 3}, {4, -9, 3}, {2, 1, 1}, {3, 3, 0}};
  for (const Case& k : cases) {
    st32(ch + s::kPacketCount, static_cast<uint32_t>(k.count));
    st32(at, static_cast<uint32_t>(k.in));
    c.g_eax = at;
    c.g_edx = ch;
    EXPECT_EQ(call_std(Stream_WrapPacketIndex, 0x360u), 0);
    EXPECT_EQ(lds32(at), k.out) << k.in;
    // The copy routine works on the copy of the count.
    st32(ch + s::kPacketCount, 0);
    // With the real count just set to 0, a routine that read the wrong field would report an error
    // instead of wrapping.
    st32(ch + s::kPacketCountCopy, static_cast<uint32_t>(k.count));
    st32(at, static_cast<uint32_t>(k.in));
    c.g_esi = at;
    c.g_edx = ch;
    EXPECT_EQ(call_std(Stream_WrapPacketIndexCopy), 0);
    EXPECT_EQ(lds32(at), k.out) << k.in;
  }
  EXPECT_EQ(log_->count(), 0u);
  // A count of 0 is reported and the index left alone.
  st32(ch + s::kPacketCountCopy, 0);
  st32(at, 7);
  c.g_esi = at;
  c.g_edx = ch;
  call_std(Stream_WrapPacketIndexCopy);
  EXPECT_EQ(ld32(at), 7u);
  // The channel's own count is still 0 from the last round of the loop, so this routine reports as
  // well and leaves the 7 in place.
  c.g_eax = at;
  c.g_edx = ch;
  call_std(Stream_WrapPacketIndex, 0x360u);
  ASSERT_EQ(log_->count(), 2u);
  EXPECT_EQ(log_->call(0).args[1], d::TextLogStreamNoPacketsCopy);
  EXPECT_EQ(log_->call(0).args[2], 2u);
  EXPECT_EQ(log_->call(1).args[1], d::TextLogStreamNoPackets);
  // The stack word passed by the caller ends up in the report; the copy routine has no such word.
  EXPECT_EQ(log_->call(1).args[3], 0x360u);
}

TEST_F(StreamPacketsTest, BankStreamsUseTheirOwnTwoPackets) {
  // Bank channels get packets from 4 * (index - 1): index 2 starts at 4 and index 6 at 20, each
  // taking the first two of its four.
  for (uint32_t i : {2u, 6u}) {
    const uint32_t ch = channel(i);
    st32(ch + s::kChannelCount, 1);
    EXPECT_EQ(assign(ch), 1u);
    const uint32_t first = i == 2 ? 4 : 20;
    EXPECT_EQ(packets_of(ch), (std::vector<uint32_t>{packet(first), packet(first + 1)}));
    // Clearing starts at the read-end field, so the buffer pointer in front of it survives a new
    // assignment.
    EXPECT_EQ(ld32(packet(first) + p::kBuffer), 0xB0000 + first) << "the buffer is kept";
    EXPECT_EQ(ld32(packet(first) + p::kBusy), 0u) << "the rest is cleared";
    EXPECT_EQ(ld32(packet(first + 1) + p::kHandle), ld32(packet(first) + p::kHandle) + 1);
  }
  const FakeCall& o = open_->call(0);
  EXPECT_EQ(std::vector<uint32_t>(o.args, o.args + 3),
            (std::vector<uint32_t>{channel(2) + s::kParams, 1, 0xFFFFFFFF}));
  // Running: nothing changes; a stop request answers 0.
  st32(channel(2) + s::kRunning, 1);
  EXPECT_EQ(assign(channel(2)), 1u);
  st32(channel(2) + s::kStopRequested, 1);
  // The stop request is tested before the running flag, so even a running channel that has its
  // packets gets 0.
  EXPECT_EQ(assign(channel(2)), 0u);
  // Two opens for each of the two channels; neither the running call nor the stopped one opened
  // anything.
  EXPECT_EQ(open_->count(), 4u);
  // A failed open is reported.
  open_->does([](GuestContext& g, const FakeCall&) { g.g_eax = 0xFFFFFFFF; });
  st32(channel(3) + s::kChannelCount, 1);
  assign(channel(3));
  // One report per packet, since each packet opens the file for itself.
  EXPECT_EQ(log_->count(), 2u);
  EXPECT_EQ(log_->call(0).args[1], d::TextLogStreamOpenFailed);
}

TEST_F(StreamPacketsTest, AMusicChannelAloneTakesAllFourAndHandsTwoOver) {
  const uint32_t m0 = channel(0), m1 = channel(1);
  // A channel count other than 1 sends the assignment down the music path, where the partner's
  // state decides.
  for (uint32_t ch : {m0, m1}) st32(ch + s::kChannelCount, 2);
  EXPECT_EQ(assign(m0), 1u);
  EXPECT_EQ(packets_of(m0), (std::vector<uint32_t>{packet(0), packet(1), packet(2), packet(3)}));
  // A state other than 0 makes m0 count as an occupied partner when m1 asks; otherwise m1 would be
  // given all four packets.
  st32(m0 + s::kState, 2);
  st32(m0 + s::kRunning, 1);
  // m0 plays: next to fill 2 (kept with 3), current 1; packet 0 has been read (busy, not reading).
  st32(m0 + s::kNextPacket, 2);
  // The second kept index is next + 1 wrapped by the copy of the count: 2 + 1 = 3 stays 3. A copy
  // of 0 would be reported rather than wrapped.
  st32(m0 + s::kPacketCountCopy, 4);
  st32(m0 + s::kCurrentPacket, 1);
  for (uint32_t n = 0; n < 4; ++n) {
    st32(packet(n) + p::kBusy, 0);
    st32(packet(n) + p::kReadBusy, 0);
  }
  st32(packet(0) + p::kBusy, 1);
  put_words(packet(0) + p::kReadEnd, {0x4000});
  put_words(packet(0) + p::kEndSegment, {0x7100, 0x7200});
  // Taken now because the packets get new handles when m1 receives them, while the closes must use
  // the old ones.
  const uint32_t h0 = ld32(packet(0) + p::kHandle), h1 = ld32(packet(1) + p::kHandle);

  // A read still outstanding on a packet to hand over: aborted, retried later.
  busy_handles_ = {h1};
  EXPECT_EQ(assign(m1), 0u);
  EXPECT_EQ(cancel_->call(0).args[0], h1);
  EXPECT_EQ(ld32(packet(1) + p::kAbandoned), 1u);
  // The hand-over gives up before any file is closed or slot rewritten, so m0 still owns all four
  // and m1 can simply ask again.
  EXPECT_EQ(ld32(m0 + s::kPacketCount), 4u);

  busy_handles_.clear();
  EXPECT_EQ(assign(m1), 1u);
  EXPECT_EQ(packets_of(m1), (std::vector<uint32_t>{packet(0), packet(1)}));
  // The kept packets move down to slots 0 and 1, which is why the next-packet index has to become
  // 0 as well.
  EXPECT_EQ(packets_of(m0), (std::vector<uint32_t>{packet(2), packet(3)}));
  std::vector<uint32_t> closed;
  for (const FakeCall& k : close_->calls()) closed.push_back(k.args[0]);
  EXPECT_EQ(closed, (std::vector<uint32_t>{h0, h1}));
  // Searching back from the current packet (1): packet 0 was read; it is not a kept one, so m0
  // goes on from its first kept packet, at packet 0's end.
  EXPECT_EQ(ld32(m0 + s::kCurrentPacket), 0u);
  EXPECT_EQ(ld32(m0 + s::kNextPacket), 0u);
  EXPECT_EQ(ld32(m0 + s::kReadPosition), 0u) << "taken from the kept packet 3 (cleared)";
  EXPECT_EQ(ld32(m1 + s::kPacketCount), 2u);

  // The partner asked to stop: wait.
  st32(m0 + s::kPacketCount, 4);
  st32(m0 + s::kStopRequested, 1);
  // A stopping partner with four packets is left alone: the answer is 0 before any read is checked
  // or cancelled.
  EXPECT_EQ(assign(m1), 0u);
}

TEST_F(StreamPacketsTest, TheHandOverKeepsTheReadPositionOfTheLastReadKeptPacket) {
  const uint32_t m0 = channel(0), m1 = channel(1);
  for (uint32_t ch : {m0, m1}) st32(ch + s::kChannelCount, 2);
  own(m0, {packet(0), packet(1), packet(2), packet(3)});
  st32(m0 + s::kState, 2);
  st32(m0 + s::kNextPacket, 3);  // keeps 3 and 0
  // Needed to wrap the second kept index: 3 + 1 = 4 becomes 0.
  st32(m0 + s::kPacketCountCopy, 4);
  st32(m0 + s::kCurrentPacket, 1);
  for (uint32_t n = 0; n < 4; ++n) {
    st32(packet(n) + p::kBusy, 0);
    st32(packet(n) + p::kReadBusy, 0);
  }
  // Back from 1: packet 0 (kept as s1) is read. idx 0 is not s (3): m0 current = 0, from s1 = 0.
  st32(packet(0) + p::kBusy, 1);
  // The read end, segment and section of packet 0 get recognisable values, so the checks below can
  // tell which packet m0's position was taken from.
  put_words(packet(0) + p::kReadEnd, {0x4000});
  put_words(packet(0) + p::kEndSegment, {0x7100, 0x7200});
  EXPECT_EQ(assign(m1), 1u);
  // The order follows the fill order, not the packet numbers: the next packet to fill, 3, comes
  // first and the wrapped one, 0, second.
  EXPECT_EQ(packets_of(m0), (std::vector<uint32_t>{packet(3), packet(0)}));
  EXPECT_EQ(packets_of(m1), (std::vector<uint32_t>{packet(1), packet(2)}));
  EXPECT_EQ(ld32(m0 + s::kCurrentPacket), 0u);
  EXPECT_EQ(ld32(m0 + s::kReadPosition), 0x4000u);
  EXPECT_EQ(ld32(m0 + s::kSegment), 0x7100u);
  EXPECT_EQ(ld32(m0 + s::kSection), 0x7200u);
  // The fill value from SetUp is still there, so the packet was neither closed nor opened again;
  // only the handed-over packets change handles.
  EXPECT_EQ(ld32(packet(0) + p::kHandle), 0x77u) << "a kept packet keeps its handle";
}

TEST_F(StreamPacketsTest, TwoPacketPartnersAndGrowingBackToFour) {
  const uint32_t m0 = channel(0), m1 = channel(1);
  for (uint32_t ch : {m0, m1}) st32(ch + s::kChannelCount, 2);
  // An uneven pair shows that m1 is given the music packets missing from m0's slots, here 0 and 2,
  // and not a fixed half.
  own(m0, {packet(3), packet(1)});
  st32(m0 + s::kState, 2);
  EXPECT_EQ(assign(m1), 1u);
  EXPECT_EQ(packets_of(m1), (std::vector<uint32_t>{packet(0), packet(2)}));

  // m0 ends; the running m1 grows to four, taking m0's first two, and exchanges its own pair
  // because its next packet to fill was 1.
  st32(m0 + s::kState, 0);
  st32(m1 + s::kRunning, 1);
  st32(m1 + s::kNextPacket, 1);
  st32(m1 + s::kCurrentPacket, 0);
  EXPECT_EQ(assign(m1), 1u);
  // Before the exchange the slots read 0, 2, 3, 1, with m0's pair appended from its old slots.
  // Swapping the first two puts the next packet to fill in slot 0, followed by the added ones.
  EXPECT_EQ(packets_of(m1), (std::vector<uint32_t>{packet(2), packet(0), packet(3), packet(1)}));
  // The current index moves from 0 to 1 with the exchange, so it still names packet 0.
  EXPECT_EQ(ld32(m1 + s::kCurrentPacket), 1u);
  EXPECT_EQ(ld32(m1 + s::kNextPacket), 0u);
  EXPECT_EQ(assign(m1), 1u);
  EXPECT_EQ(open_->count(), 4u) << "already four: nothing more";

  // A partner with neither two nor four packets: the first two music packets.
  st32(m0 + s::kState, 2);
  st32(m0 + s::kPacketCount, 1);
  // Only a channel that is not running is given a new list; a running one would keep its four.
  st32(m1 + s::kRunning, 0);
  EXPECT_EQ(assign(m1), 1u);
  EXPECT_EQ(packets_of(m1), (std::vector<uint32_t>{packet(0), packet(1)}));
}

struct MarkerCase {
  int32_t play, previous;
  uint32_t armed;
  int32_t position;
  uint32_t fired, armed_after;
};

// Each row sets the play position, the one before it and a marker, then checks the answer and both
// flags. A play position below the previous one counts as a wrap, as with 100 after 900. A wrap
// fires an unarmed marker at 950, but for an armed one it is used up by the disarming, leaving
// only the plain comparison.
TEST_F(StreamPacketsTest, MarkerTest) {
  const MarkerCase cases[] = {
      {500, 400, 0, 450, 1, 0},   // passed
      {500, 400, 0, 500, 0, 0},   // at the position: not yet
      {500, 400, 0, 600, 0, 0},   // ahead
      {100, 900, 0, 950, 1, 0},   // wrapped
      {500, 400, 1, 450, 0, 1},   // armed: has to see the position below it first
      {400, 300, 1, 450, 0, 0},   // below it: disarmed
      {100, 900, 1, 50, 1, 0},    // a wrap disarms, then the passed position fires
      {100, 900, 1, 950, 0, 0},   // a wrap disarms, but counts no more
  };
  const uint32_t ch = channel(3);
  const uint32_t m = ch + s::kSectionMarker;
  for (const MarkerCase& k : cases) {
    st32(ch + s::kPlayPosition, static_cast<uint32_t>(k.play));
    st32(ch + s::kPlayPositionPrevious, static_cast<uint32_t>(k.previous));
    // The words go in the order active, armed, position. Starting active each time shows that only
    // a fired marker is switched off.
    put_words(m, {1, k.armed, static_cast<uint32_t>(k.position)});
    c.g_eax = ch;
    c.g_ecx = m;
    EXPECT_EQ(call_std(StreamMarker_Test), 0);
    EXPECT_EQ(c.g_eax, k.fired) << k.play << " " << k.position;
    EXPECT_EQ(ld32(m + StreamMarker::kActive), k.fired ? 0u : 1u);
    EXPECT_EQ(ld32(m + StreamMarker::kArmed), k.armed_after);
  }
}

TEST_F(StreamPacketsTest, AdvancingPlacesTheNextPacketAfterTheOld) {
  const uint32_t ch = channel(0);
  own(ch, {packet(0), packet(1), packet(2)});
  st32(ch + s::kRingSize, 0x20000);
  st32(ch + s::kCurrentPacket, 2);
  // Two neighbouring fields, the read end and then the ring offset. With 0x2000 bytes the old
  // packet ends at 0x1C000 + 0x2000 = 0x1E000, where the next one must start.
  put_words(packet(2) + p::kReadEnd, {0x9000, 0x1C000});
  st32(packet(2) + p::kBytes, 0x2000);
  call_this(Stream_AdvancePacket, ch);
  EXPECT_EQ(ld32(ch + s::kCurrentPacket), 0u);
  EXPECT_EQ(ld32(packet(0) + p::kNextRingOffset), 0x1E000u);
  EXPECT_EQ(ld32(ch + s::kReadPosition), 0x9000u);
  // Advancing stores only the proposed next offset; Stream_PreparePacket is what copies it to the
  // ring offset, so the test does that step by hand. Then 0x1E000 + 0x2000 equals the ring size
  // and becomes 0.
  st32(packet(0) + p::kRingOffset, 0x1E000);
  st32(packet(0) + p::kBytes, 0x2000);
  call_this(Stream_AdvancePacket, ch);
  EXPECT_EQ(ld32(packet(1) + p::kNextRingOffset), 0u) << "the ring's end wraps to 0";
  st32(ch + s::kPacketCount, 0);
  call_this(Stream_AdvancePacket, ch);
  // With no packets the routine reports and returns before the modulo by the count, so the index
  // keeps its value.
  EXPECT_EQ(ld32(ch + s::kCurrentPacket), 1u);
  ASSERT_EQ(log_->count(), 1u);
  EXPECT_EQ(log_->call(0).args[3], 0x65Bu);
}

TEST_F(StreamPacketsTest, ReleasingAbortsOutstandingReadsFirst) {
  const uint32_t ch = channel(4);
  own(ch, {packet(12), packet(13)});
  put_words(packet(12) + p::kHandle, {0x51});
  put_words(packet(13) + p::kHandle, {0x52});
  busy_handles_ = {0x52};
  c.g_ebx = ch;
  EXPECT_EQ(call_std(Stream_ReleasePackets), 0);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(ld32(packet(13) + p::kAbandoned), 1u);
  // Packet 12 was already done, but its file stays open too: closing starts only once a pass finds
  // no read outstanding on any of the channel's packets.
  EXPECT_EQ(close_->count(), 0u);
  busy_handles_.clear();
  // The routine takes its channel in EBX, so the register is loaded again before each call.
  c.g_ebx = ch;
  call_std(Stream_ReleasePackets);
  EXPECT_EQ(c.g_eax, 1u);
  EXPECT_EQ(close_->count(), 2u);
  EXPECT_EQ(ld32(ch + s::kPacketCount), 0u);
  c.g_ebx = ch;
  call_std(Stream_ReleasePackets);
  EXPECT_EQ(c.g_eax, 1u);
  EXPECT_EQ(done_->count(), 4u) << "two per call; no packets: nothing asked";
}

class PreparePacketTest : public StreamPacketsTest {
 protected:
  void SetUp() override {
    StreamPacketsTest::SetUp();
    ch_ = channel(1);
    own(ch_, {packet(0), packet(1)});
    st32(ch_ + s::kCurrentPacket, 0);
    // Current and next packet differ, which keeps the early exit for a primed channel out of the
    // way.
    st32(ch_ + s::kNextPacket, 1);
    st32(ch_ + s::kRingSize, 0x20000);
    st32(ch_ + s::kMaxTransfer, 8192);
    st32(ch_ + s::kSegmentBase, kTable);
    st32(ch_ + s::kSectionBase, section(0));
    st32(ch_ + s::kSegment, segment(0));
    st32(ch_ + s::kSection, section(0));
    // With a ring of 0x20000 the packet may take 0x20000 - 0x8000 = 0x18000 bytes; from read
    // position 0x10000 the span ends at 0x28000.
    st32(packet(0) + p::kNextRingOffset, 0x8000);
    st32(ch_ + s::kReadPosition, 0x10000);
  }
  // Arguments follow the word order of a segment: section index, end position, type, then the
  // jump's target position and target segment index. The last two matter only for jump types.
  void put_segment(uint32_t i, uint32_t section_index, uint32_t end, uint32_t type,
                   uint32_t target = 0, uint32_t next = 0) {
    put_words(segment(i), {section_index, end, type, target, next});
  }
  void prepare(uint32_t at_start = 0) { EXPECT_EQ(call_this(Stream_PreparePacket, ch_, at_start), 4); }
  uint32_t pk(uint32_t field) { return ld32(packet(0) + field); }
  uint32_t ch_ = 0;
};

TEST_F(PreparePacketTest, APlainSpanReadsUpToTheRingsEnd) {
  put_segment(0, 0, 0x8000, 1);   // behind the read position: skipped
  // Its end, 0x40000, is not below the span's end at 0x28000, so its type is never looked at.
  put_segment(1, 0, 0x40000, 1);  // beyond the span
  prepare();
  EXPECT_EQ(pk(p::kRingOffset), 0x8000u);
  EXPECT_EQ(pk(p::kBytes), 0x18000u);
  EXPECT_EQ(pk(p::kReadEnd), 0x10000u + 0x18000u);
  EXPECT_EQ(ld32(ch_ + s::kSegment), segment(1));
  EXPECT_EQ(pk(p::kEndSegment), segment(1));
  EXPECT_EQ(pk(p::kEndSection), section(0));
  EXPECT_EQ(pk(p::kEndOfData), 0u);
  EXPECT_EQ(pk(p::kBoundary), 0u);
  EXPECT_EQ(pk(p::kEndMarker + StreamMarker::kPosition), 0xFFFFFFFFu);
  // At the ring's start the packet may take the whole ring.
  prepare(1);
  EXPECT_EQ(pk(p::kRingOffset), 0u);
  // The proposed offset 0x8000 is ignored and the size is not reduced. The span now ends at
  // 0x30000, still inside segment 1.
  EXPECT_EQ(pk(p::kBytes), 0x20000u);
}

TEST_F(PreparePacketTest, AnEndSegmentShortensThePacketAndSetsTheEndMarker) {
  for (uint32_t type : {5u, 9u}) {
    // Preparing changes the channel's segment, requests and end-of-data flag, so each type starts
    // from a rebuilt channel.
    SetUp();
    // The end lies 1,000 bytes past the read position; the span is cut down to a multiple of 64,
    // giving 15 * 64 = 960.
    put_segment(0, 0, 0x10000 + 1000, type);
    st32(ch_ + s::kSectionRequest, 1);
    st32(ch_ + s::kSectionRequestNext, 3);
    prepare();
    EXPECT_EQ(pk(p::kBytes), 960u) << "T64(1000)";
    EXPECT_EQ(pk(p::kEndMarker + StreamMarker::kActive), 1u);
    EXPECT_EQ(pk(p::kEndMarker + StreamMarker::kArmed), 1u);
    EXPECT_EQ(pk(p::kEndMarker + StreamMarker::kPosition), 0x8000u + 960);
    EXPECT_EQ(pk(p::kSectionMarker + StreamMarker::kPosition), 0x8000u + 0x18000)
        << "the section marker is placed before the end shortens the packet";
    // Placing the marker uses up the first request, and the waiting one moves into its place for a
    // later packet.
    EXPECT_EQ(ld32(ch_ + s::kSectionRequest), 3u);
    EXPECT_EQ(ld32(ch_ + s::kSectionRequestNext), 0u);
    EXPECT_EQ(ld32(ch_ + s::kEndOfData), 1u);
    EXPECT_EQ(ld32(ch_ + s::kEndSegmentType5), type == 5 ? 1u : 0u);
    // An end segment does not step on, so the packet records the end segment itself.
    EXPECT_EQ(pk(p::kEndSegment), segment(0));
    // Every later packet is filled from memory with at most 8,192 bytes.
    prepare();
    // The channel's end-of-data flag is now set, so the segment table is skipped and the 0x18000
    // bytes up to the ring's end are capped to the transfer limit.
    EXPECT_EQ(pk(p::kBytes), 8192u);
    EXPECT_EQ(pk(p::kFromMemory), 1u);
  }
}

TEST_F(PreparePacketTest, JumpsEndThePacketAndMoveTheReadPosition) {
  for (uint32_t type : {6u, 7u}) {
    SetUp();
    // A type that neither ends nor jumps only notes a boundary, at 0x1010 rounded down to 0x1000,
    // and the walk goes on to the next segment within the same packet.
    put_segment(0, 0, 0x10000 + 0x1010, 2);  // a plain boundary first
    put_segment(1, 0, 0x10000 + 0x3030, type, 0x5050, 3);
    // The section comes from the target segment's own section index, 2, so it differs from the
    // section the channel started in.
    put_segment(3, 2, 0x90000, 1);
    prepare();
    // The packet stops at the jump: 0x3030 past the read position, rounded down to 0x3000, instead
    // of the full 0x18000.
    EXPECT_EQ(pk(p::kBytes), 0x3000u);
    EXPECT_EQ(pk(p::kReadEnd), 0x5040u) << "T64 of the jump target";
    EXPECT_EQ(ld32(ch_ + s::kSegment), segment(3));
    EXPECT_EQ(ld32(ch_ + s::kSection), section(2));
    EXPECT_EQ(pk(p::kEndSegment), segment(3));
    EXPECT_EQ(pk(p::kEndSection), section(2));
    EXPECT_EQ(pk(p::kBoundary), 1u);
    // There is one boundary field per packet: type 6 overwrites the earlier 0x1000 with its own
    // 0x3000, while type 7 leaves it. The offset counts from the packet's start, not the ring's.
    EXPECT_EQ(pk(p::kBoundaryOffset), type == 6 ? 0x3000u : 0x1000u)
        << "type 7 marks no boundary of its own";
  }
}

TEST_F(PreparePacketTest, APrimedChannelWaitsAtItsNextPacket) {
  st32(ch_ + s::kNextPacket, 0);
  st32(ch_ + s::kRefillPrimed, 1);
  // The early exit needs all three: current equals next, the channel is primed and the packet
  // holds no data. The fixture's 0x77 here would count as data.
  st32(packet(0) + p::kHoldsData, 0);
  put_segment(0, 0, 0x40000, 1);
  prepare();
  EXPECT_EQ(pk(p::kBytes), 0u);
  // The byte count and this flag are written before the early exit is tested, so a waiting packet
  // reads as empty and at its end.
  EXPECT_EQ(pk(p::kEndOfData), 1u);
  EXPECT_EQ(pk(p::kRingOffset), 0x77u) << "untouched";
}

TEST_F(StreamPacketsTest, QueueingATransferAndTheDiagnosticLine) {
  const uint32_t ch = channel(3);
  const uint32_t slot = d::StreamTransferSlots + 3 * StreamTransferSlot::kSize;
  // The pattern shows which words the routine writes: the first nine, with the tenth left at 0x55.
  guest_fill32(slot, 0x55, StreamTransferSlot::kSize / 4);
  c.g_ecx = ch;
  c.g_edx = 0x8800;
  EXPECT_EQ(call_std(Stream_QueueTransfer, 0x100u, 0xB0004u, 0x2000u), 0);
  std::vector<uint32_t> words;
  for (uint32_t i = 0; i < 10; ++i) words.push_back(ld32(slot + 4 * i));
  EXPECT_EQ(words, (std::vector<uint32_t>{0x8800, 0x100, 0xB0004, 0x2000, 0, 0, 9, ch, 0, 0x55}));

  // The second word, 4, lands in the channel's state, which picks the name in the last part of the
  // line.
  put_words(ch + s::kPlayToken, {0x1203, 4});
  st32(ch + s::kVoicePaused, 1);
  st32(ch + s::kReadPosition, 0x777);
  st32(ch + s::kStartGate, 2);
  st32(ch + s::kSegment, 0x7100);
  c.g_esi = ch;
  EXPECT_EQ(call_std(Stream_LogChannel), 0);
  ASSERT_EQ(log_->count(), 4u);
  EXPECT_EQ(log_->call(0).args[1], d::TextLogStreamFlagOn);
  EXPECT_EQ(log_->call(1).args[1], d::TextLogStreamIdentity);
  EXPECT_EQ(log_->call(1).args[2], 3u);
  EXPECT_EQ(log_->call(1).args[3], 0x1203u);
  // The music flag is still 0 from SetUp, so the bank text is chosen.
  EXPECT_EQ(log_->call(2).args[1], d::TextLogStreamBank);
  EXPECT_EQ(log_->call(3).args[1], d::TextLogStreamState);
  // State names lie 50 bytes apart, so state 4 is 200 bytes into the table.
  EXPECT_EQ(log_->call(3).args[2],
            unplaced_datum(guest_unplaced_data::StreamStateNames) + 50 * 4);
  EXPECT_EQ(std::vector<uint32_t>(log_->call(3).args + 3, log_->call(3).args + 6),
            (std::vector<uint32_t>{0x777, 2, 0x7100}));
}

}  // namespace stream_packets_test
