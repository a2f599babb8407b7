/*
 * Runs Stream_Update against hand-built guest memory and checks what it writes and calls. The
 * fixture lays out an engine, channels and packets, and puts fakes in place of the engine's
 * virtual slots and the stream helpers. A test then sets the fields its case needs, calls update()
 * and reads back fields, call counts and arguments. Because the helpers are fakes, a packet gets
 * its byte count and the current packet moves on just as the fakes say. Guest memory carries over
 * between update() calls, so the later part of a test often builds on what the earlier part left.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/engine/sound/streams/stream_channel.h"
#include "title/engine/sound/voice_engine/engine_test_support.h"
#include "title/engine/sound/voice_engine/sound_voice_engine.h"
#include "title/symbols/engine_sound.h"

namespace stream_update_test {

namespace a = guest_addr;
namespace d = guest_data;
namespace e = SoundVoiceEngine;
namespace s = StreamChannel;
namespace p = StreamPacket;
using engine_testing::kEngine;

constexpr uint32_t kSlotFakes = 0x4D0000;  // the engine's slot n answers at kSlotFakes + 16 n
constexpr uint32_t kVoice = 0x8800;

// Plain address arithmetic without a range check. SetUp clears channels 0 to 6 and packets 0 to
// 23, so a higher index would reach memory that is not reset between tests.
uint32_t channel(uint32_t i) { return d::StreamChannels + i * s::kSize; }
uint32_t packet(uint32_t n) { return d::StreamPackets + n * p::kSize; }

class StreamUpdateTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    engine_testing::place_engine({});
    // Points table entry n at its own address, for example entry 3 at 0x4D0030, so that a virtual
    // call lands on the fake that slot(3, ...) registers there.
    for (uint32_t n = 0; n < engine_testing::kSlots; ++n)
      st32(engine_testing::kVtable + 4 * n, kSlotFakes + 16 * n);
    guest_fill32(d::StreamChannels, 0, 7 * s::kSize / 4);
    guest_fill32(d::StreamTransferSlots, 0, 7 * StreamTransferSlot::kSize / 4);
    guest_fill32(d::StreamPackets, 0, 24 * p::kSize / 4);
    // The fade and cross-fade numbers in the tests are worked from these 20 ms per update: a rate
    // of 1000 moves a level by 20000.
    st32(kEngine + e::kFrameTime, 20);
    // Cleared here because one test calls SetUp() again on the same fixture.
    order_.clear();
    auto record = [this](const char* name) {
      return [this, name](GuestContext&, const FakeCall&) { order_.push_back(name); };
    };
    // The last argument of slot() is the number of stack bytes the fake pops: 20 for the five
    // arguments of ReadFile, 0 for Log, whose arguments are left to its caller.
    slot(e::kSlotPreUpdate, "PreUpdate", 0).does(record("pre"));
    slot(e::kSlotPostUpdate, "PostUpdate", 0).does(record("post"));
    log_ = &slot(e::kSlotLog, "Log", 0);
    // Reads report done unless a test sets 0 to keep one outstanding.
    done_ = &slot(e::kSlotIsReadDone, "IsReadDone", 4).returns(1);
    cancel_ = &slot(e::kSlotCancelRead, "CancelRead", 4);
    close_ = &slot(e::kSlotCloseFile, "CloseFile", 4);
    free_ = &slot(e::kSlotFreeBlock, "FreeBlock", 4);
    read_ = &slot(e::kSlotReadFile, "ReadFile", 20);
    fake(a::Stream_Setup, "Setup").does(record("setup"));
    step_start_ = &fake(a::Stream_StepStart, "StepStart").does(record("start"));
    fake(a::Stream_ApplyMusicLevels, "Levels").does(record("levels"));
    fake(a::Stream_ServiceTransfers, "Transfers").does(record("transfers"));
    stop_ = &fake(a::Stream_Stop, "Stop");
    assign_ = &fake(a::Stream_AssignPackets, "Assign").returns(1);
    release_ = &fake(a::Stream_ReleasePackets, "Release").returns(1);
    prepare_ = &fake(a::Stream_PreparePacket, "Prepare").pops(4).does(
        [](GuestContext&, const FakeCall& k) {
          // The packet is found through the channel in ecx and its current index, so both must be
          // set up before an update gets this far. The 0x1000 written here is the byte count the
          // read test expects.
          const uint32_t pk = ld32(k.ecx + s::kPackets + 4 * ld32(k.ecx + s::kCurrentPacket));
          st32(pk + p::kBytes, 0x1000);
        });
    // The modulo matches the two packets that running() sets up; a test with another packet count
    // needs another fake.
    advance_ = &fake(a::Stream_AdvancePacket, "Advance").does([](GuestContext&, const FakeCall& k) {
      st32(k.ecx + s::kCurrentPacket, (ld32(k.ecx + s::kCurrentPacket) + 1) % 2);
    });
    queue_ = &fake(a::Stream_QueueTransfer, "Queue");
    fake(a::Stream_LogChannel, "LogChannel");
    fake(a::SoundChannel_SetRateDirect, "SetRate");
    position_ = &fake(a::SoundChannel_GetPosition, "Position").returns(0);
    playing_ = &fake(a::SoundChannel_SetPlaying, "SetPlaying");
    restart_ = &fake(a::SoundChannel_RestartDirect, "Restart");
    marker_ = &fake(a::StreamMarker_Test, "MarkerTest").returns(0);
    fake(a::Stream_ResumeVoice, "ResumeVoice");
  }
  FakeGuestFunction& slot(uint32_t n, const std::string& name, uint32_t pops) {
    return fake(kSlotFakes + 16 * n, name).pops(pops);
  }
  // A running stream on channel i with two packets (at 2i, 2i + 1), current and next to fill 0.
  uint32_t running(uint32_t i, bool music) {
    // Fields not written here keep the zero from SetUp, so the stream starts unprimed, without a
    // started voice, fade or stop request.
    const uint32_t ch = channel(i);
    st32(ch + s::kIndex, i);
    st32(ch + s::kState, s::kStateRunning);
    st32(ch + s::kRunning, 1);
    st32(ch + s::kVoice, kVoice);
    st32(ch + s::kSegment, 0x7100);
    st32(ch + s::kIsMusic, music ? 1 : 0);
    st32(ch + s::kChannelCount, music ? 2 : 1);
    // The length is 0x8000 per channel, hence twice that for the two channels of music. The play
    // position test counts in this unit.
    st32(ch + s::kWrapLength, music ? 0x10000 : 0x8000);
    // Starts at -1; the queue test shows that the first hand-off from here writes descriptor copy
    // 0.
    st32(ch + s::kDescriptorIndex, 0xFFFFFFFF);
    st32(ch + s::kPackets, packet(2 * i));
    st32(ch + s::kPackets + 4, packet(2 * i + 1));
    st32(ch + s::kPacketCount, 2);
    st32(ch + s::kTable, 0x5500);
    return ch;
  }
  void update() { EXPECT_EQ(call_std(Stream_Update), 0); }

  std::vector<std::string> order_;
  FakeGuestFunction *log_, *done_, *cancel_, *close_, *free_, *read_, *step_start_, *stop_, *assign_,
      *release_, *prepare_, *advance_, *queue_, *position_, *playing_, *restart_, *marker_;
};

TEST_F(StreamUpdateTest, TheUpdateRunsItsStepsInOrder) {
  // Preset to 1 to show that the update works the flag out anew: no music stream is running, so it
  // must end at 0.
  st32(kEngine + e::kMusicPlaying, 1);
  st32(d::StreamFrameCount, 41);
  update();
  EXPECT_EQ(order_, (std::vector<std::string>{"pre", "setup", "levels", "transfers", "post"}))
      << "no start while both levels are 0";
  EXPECT_EQ(ld32(kEngine + e::kMusicPlaying), 0u);
  EXPECT_EQ(ld32(d::StreamFrameCount), 42u);
  for (uint32_t level : {e::kMasterFader, e::kMusicFader, e::kStreamStartOverride}) {
    // A fresh SetUp zeroes the level of the round before and renews the fakes, so each of the
    // three sources is shown to allow the start alone and the count begins at 0.
    SetUp();
    st32(kEngine + level + (level == e::kStreamStartOverride ? 0 : SoundFader::kLevel), 5);
    update();
    EXPECT_EQ(step_start_->count(), 1u) << level;
    EXPECT_EQ(ld32(kEngine + e::kStreamStartOverride), 0u) << "the override lasts one update";
  }
}

TEST_F(StreamUpdateTest, AMusicFadeInIsClampedAndAFadeOutStopsTheChannel) {
  const uint32_t ch = running(0, true);
  st32(ch + s::kVoiceStarted, 1);
  // The three words are direction, level and rate. 9990000 + 1000 * 20 = 10010000 passes the full
  // level of 10000000, so the level is clamped and the direction returns to 0.
  put_words(ch + s::kFadeDirection, {1, 9990000, 1000});
  update();
  EXPECT_EQ(ld32(ch + s::kFadeLevel), 10000000u);
  EXPECT_EQ(ld32(ch + s::kFadeDirection), 0u);
  EXPECT_EQ(ld32(kEngine + e::kMusicPlaying), 1u);
  // 10000 - 1000 * 20 would be negative; the level must end at 0 instead of wrapping, and reaching
  // 0 stops the channel by its index.
  put_words(ch + s::kFadeDirection, {0xFFFFFFFF, 10000, 1000});
  update();
  EXPECT_EQ(ld32(ch + s::kFadeLevel), 0u);
  EXPECT_EQ(ld32(ch + s::kFadeDirection), 0u);
  ASSERT_EQ(stop_->count(), 1u);
  EXPECT_EQ(stop_->call(0).args[0], 0u);
}

TEST_F(StreamUpdateTest, ACrossFadeWaitsForThePartner) {
  const uint32_t ch = running(1, true);
  const uint32_t partner = channel(0);
  // From the full level, a rate of 250000 per ms needs 10000000 / 250000 = 40 ms to reach silence,
  // which is where the 40 in the expected wait comes from.
  st32(partner + s::kFadeLevel, 10000000);
  st32(ch + s::kPrimed, 1);
  st8(ch + s::kWaitsPartner, 1);
  st32(ch + s::kPartnerRate, 250000);
  update();
  // Updating channel 1 writes into channel 0: the partner is set falling at the rate channel 1
  // holds for it.
  EXPECT_EQ(ld32(partner + s::kFadeDirection), 0xFFFFFFFFu);
  EXPECT_EQ(ld32(partner + s::kFadeRate), 250000u);
  EXPECT_EQ(ld32(ch + s::kCrossFadeWait), 41u - 20) << "40 + 1 ms, less this update's 20";
  update();
  // 21 - 20 leaves 1, less than one frame, so the next update has to stop at 0 and not wrap.
  EXPECT_EQ(ld32(ch + s::kCrossFadeWait), 1u);
  update();
  EXPECT_EQ(ld32(ch + s::kCrossFadeWait), 0u);
  EXPECT_EQ(ld32(ch + s::kStartGate), 1u) << "the start gate opens";
}

TEST_F(StreamUpdateTest, ThePlayPositionFollowsTheVoiceAndItsPasses) {
  const uint32_t ch = running(3, false);
  st32(ch + s::kVoiceStarted, 1);
  st32(ch + s::kPrimed, 1);
  const uint32_t positions[] = {0x7000, 0x0100, 0x0200, 0x0050};
  // A position below the last one means the voice wrapped, which flips between two passes of
  // 0x8000. 0x7000 to 0x0100 enters the second pass and gives 0x8100; 0x0200 to 0x0050 returns to
  // the first and gives 0x0050.
  const uint32_t expected[] = {0x7000, 0x8100, 0x8200, 0x0050};
  for (int i = 0; i < 4; ++i) {
    position_->returns(positions[i]);
    update();
    EXPECT_EQ(ld32(ch + s::kPlayPosition), expected[i]) << i;
  }
  EXPECT_EQ(ld32(ch + s::kPlayPositionPrevious), 0x8200u);
}

TEST_F(StreamUpdateTest, APacketIsReadAndHandedToTheTransfers) {
  const uint32_t ch = running(2, false);
  // The file offset of the read is data offset plus read position: 0x40000 + 0x800 = 0x40800.
  st32(ch + s::kDataOffset, 0x40000);
  st32(ch + s::kReadPosition, 0x800);
  // The largest 24-bit value, so this test covers the wrap. The read receives it with 0x1000000
  // set above the counter, as 0x1FFFFFF.
  st32(ch + s::kReadSequence, 0xFFFFFF);
  st32(packet(4) + p::kHandle, 0x61);
  st32(packet(4) + p::kBuffer, 0xB000);
  update();
  // Not yet primed: packets 0 and 1 are prepared and read in turn; back at the next packet to
  // hand over (0), which holds no data yet, the loop stops.
  ASSERT_EQ(read_->count(), 2u);
  EXPECT_EQ(std::vector<uint32_t>(read_->call(0).args, read_->call(0).args + 5),
            (std::vector<uint32_t>{0x61, 0x40800, 0x1000, 0xB000, 0x1FFFFFF}));
  EXPECT_EQ(ld32(ch + s::kRefillPrimed), 1u);
  EXPECT_EQ(ld32(packet(4) + p::kBusy), 1u);
  EXPECT_EQ(ld32(ch + s::kReadSequence), 1u) << "0xFFFFFF wraps to 0, then 1";
  EXPECT_EQ(queue_->count(), 0u) << "packet 0's read is outstanding at the hand-off";
}

TEST_F(StreamUpdateTest, AFilledPacketIsQueuedWithItsDescriptorCopied) {
  const uint32_t ch = running(2, false);
  st32(ch + s::kRefillPrimed, 1);
  // Channel 2 owns packets 4 and 5, so index 1 selects packet(5) for the hand-off while the
  // current packet to fill is still 0.
  st32(ch + s::kNextPacket, 1);
  put_words(packet(5) + p::kRingOffset, {0x2000, 0, 0x800});
  st32(packet(5) + p::kBuffer, 0xB100);
  st32(packet(5) + p::kHoldsData, 0);
  update();
  ASSERT_EQ(queue_->count(), 1u);
  const FakeCall& q = queue_->call(0);
  EXPECT_EQ(q.ecx, ch);
  EXPECT_EQ(q.edx, kVoice);
  EXPECT_EQ(std::vector<uint32_t>(q.args, q.args + 3),
            (std::vector<uint32_t>{0x2000, 0xB100, 0x800}));
  EXPECT_EQ(ld32(ch + s::kDescriptors + p::kBuffer), 0xB100u) << "into the first copy";

  // With copies made, the markers of the last copy are taken over.
  st32(ch + s::kDescriptorIndex, 1);
  // With the index at 1 the markers are taken from copy 0, while the descriptor of this update
  // goes into copy 1.
  put_words(ch + s::kDescriptors + p::kEndMarker, {1, 1, 0x9000});
  put_words(ch + s::kDescriptors + p::kCueMarker, {1, 1, 0x9100});
  update();
  EXPECT_EQ(ld32(ch + s::kEndArmed), 1u);
  EXPECT_EQ(ld32(ch + s::kEndMarker + StreamMarker::kPosition), 0x9000u);
  EXPECT_EQ(ld32(ch + s::kCueArmed), 1u);
  EXPECT_EQ(ld32(ch + s::kCueTimeout), 240u);
  // No section marker was written to the copy, so it stays unarmed while the other two arm: each
  // marker is judged by itself.
  EXPECT_EQ(ld32(ch + s::kSectionArmed), 0u);
  EXPECT_EQ(ld32(ch + s::kDescriptors + p::kSize + p::kBuffer), 0xB100u) << "into copy 1";
}

TEST_F(StreamUpdateTest, TheEndMarkerStopsTheChannel) {
  const uint32_t ch = running(4, false);
  put_words(ch + s::kEndMarker, {1, 0, 0x100});
  st32(ch + s::kEndArmed, 1);
  marker_->returns(1);
  update();
  // The marker test takes its arguments in registers, the channel in eax and the marker in ecx.
  EXPECT_EQ(marker_->call(0).eax, ch);
  EXPECT_EQ(marker_->call(0).ecx, ch + s::kEndMarker);
  EXPECT_EQ(ld32(ch + s::kEndStopped), 1u);
  EXPECT_EQ(stop_->call(0).args[0], 4u);
  EXPECT_EQ(prepare_->count(), 0u) << "the rest is skipped";
}

TEST_F(StreamUpdateTest, TheStartGateWaitsForALevel) {
  const uint32_t ch = running(2, false);
  st32(ch + s::kPrimed, 1);
  // Gate 1 means the start is due but held while the levels are 0. A master level of 1 is enough
  // to let it through; the restart then gets the voice and the gate value, and the gate moves to
  // 2.
  st32(ch + s::kStartGate, 1);
  st32(ch + s::kGateValue, 7);
  update();
  EXPECT_EQ(restart_->count(), 0u);
  st32(kEngine + e::kMasterFader + SoundFader::kLevel, 1);
  update();
  ASSERT_EQ(restart_->count(), 1u);
  EXPECT_EQ(restart_->call(0).args[0], kVoice);
  EXPECT_EQ(restart_->call(0).args[1], 7u);
  EXPECT_EQ(ld32(ch + s::kVoiceStarted), 1u);
  EXPECT_EQ(ld32(ch + s::kStartGate), 2u);
}

TEST_F(StreamUpdateTest, AStopOfARunningMusicStreamFreesItsTable) {
  const uint32_t ch = running(0, true);
  st32(ch + s::kStopRequested, 1);
  // With this flag the channel ends in state 0; the stops without it, further down, end in state
  // 12.
  st32(ch + s::kAutoFree, 1);
  release_->returns(0);
  update();
  EXPECT_EQ(ld32(ch + s::kState), 2u) << "reads outstanding: retried";
  EXPECT_EQ(release_->call(0).ebx, ch);
  release_->returns(1);
  update();
  EXPECT_EQ(free_->call(0).args[0], 0x5500u);
  EXPECT_EQ(ld32(ch + s::kStopRequested), 0u);
  EXPECT_EQ(ld32(ch + s::kState), 0u) << "stopped, then freed by its auto-free flag";
  EXPECT_EQ(ld32(ch + s::kRunning), 0u);
}

TEST_F(StreamUpdateTest, AStopDuringAHeaderReadDropsTheRequest) {
  const uint32_t ch = channel(1);
  st32(ch + s::kState, 3);
  st32(ch + s::kChannelCount, 2);
  st32(ch + s::kTable, 0x5500);
  st32(ch + s::kFileHandle, 0x66);
  st32(ch + s::kStopRequested, 1);
  // The read index is at its last place, 63, so dropping the request must wrap it to 0.
  put_words(d::StreamRequestReadIndex, {63, 0});
  st32(d::StreamStartState, 3);
  // An unfinished read has to be cancelled; the second half of the test covers a finished one,
  // whose file is closed.
  done_->returns(0);
  update();
  EXPECT_EQ(cancel_->call(0).args[0], 0x66u);
  EXPECT_EQ(free_->call(0).args[0], 0x5500u);
  EXPECT_EQ(ld32(d::StreamRequestReadIndex), 0u);
  EXPECT_EQ(ld32(d::StreamStartState), 2u);
  EXPECT_EQ(ld32(ch + s::kState), 12u);
  // In state 4 with the read done, the file is closed instead.
  st32(ch + s::kState, 4);
  st32(ch + s::kStopRequested, 1);
  done_->returns(1);
  update();
  EXPECT_EQ(close_->call(0).args[0], 0x66u);
}

TEST_F(StreamUpdateTest, ALongStopIsReportedOnce) {
  const uint32_t ch = channel(5);
  st32(ch + s::kIndex, 5);
  st32(ch + s::kState, 1);
  st32(ch + s::kStopRequested, 1);
  // Three held updates raise the count from 499 to 502, and the second passes 500 and logs. The
  // fourth update gets its release, adds nothing, and reports 502 as the length of the wait.
  st32(ch + s::kStopWaits, 499);
  release_->returns(0);
  update();
  update();
  EXPECT_EQ(log_->count(), 1u) << "once, when the count passes 500";
  EXPECT_EQ(log_->call(0).args[1], d::TextLogStreamStopSlow);
  update();
  EXPECT_EQ(log_->count(), 1u);
  release_->returns(1);
  update();
  EXPECT_EQ(log_->count(), 2u);
  EXPECT_EQ(log_->call(1).args[1], d::TextLogStreamStopLate);
  EXPECT_EQ(log_->call(1).args[3], 502u);
  EXPECT_EQ(ld32(ch + s::kStopRequested), 0u);
  EXPECT_EQ(ld32(ch + s::kState), 12u);
}

TEST_F(StreamUpdateTest, TheResumeTableKeepsTheMusicReadPosition) {
  const uint32_t ch = running(1, true);
  st32(ch + s::kStreamId, 9);
  st32(ch + s::kReadPosition, 0x4440);
  st32(d::StreamResumeIndex, 0);
  const uint32_t last = d::StreamResumeTable + 39 * StreamResumeEntry::kSize;
  // Entry 39 carries the channel's stream id 9 and entry 0 a different one, so a write through the
  // wrong index would show up in the last check.
  put_words(last, {9, 0});
  put_words(d::StreamResumeTable, {8, 0});
  update();
  EXPECT_EQ(ld32(last + StreamResumeEntry::kPosition), 0x4440u) << "the entry before 0 is 39";
  EXPECT_EQ(ld32(d::StreamResumeTable + StreamResumeEntry::kPosition), 0u);
}

}  // namespace stream_update_test
