// The stream channels: seven 1,276-byte records, 0 and 1 the music pair, 2 to 6 bank streams.
// The fields below are those the music switch and the set-up and channel operations use.
#pragma once

#include <cstdint>

namespace StreamChannel {
inline constexpr uint32_t kFadeDirection = 0;  // 1 fading in
inline constexpr uint32_t kFadeLevel = 4;
inline constexpr uint32_t kFadeRate = 8;
inline constexpr uint32_t kPartnerFadeOut = 12;  // byte: fade out (marked by the partner)
inline constexpr uint32_t kStartsPartner =
    13;                                        // byte: the first fade-in step fades the partner out
inline constexpr uint32_t kWaitsPartner = 14;  // byte: waits for the partner's fade-out
inline constexpr uint32_t kPartnerRate = 16;   // the partner's fade-out rate
inline constexpr uint32_t kReleaseAfterWait = 20;  // byte
inline constexpr uint32_t kMusic = 21;             // byte: a music track is on the channel
inline constexpr uint32_t kVoiceHeld = 21;  // the same byte: the voice's play bit is held clear
inline constexpr uint32_t kEndStopped = 24;     // the end marker stopped the channel
inline constexpr uint32_t kCrossFadeWait = 28;  // ms still to wait, 0 none
inline constexpr uint32_t kIndex = 32;
inline constexpr uint32_t kStreamId = 36;
inline constexpr uint32_t kPlayToken = 40;  // (StreamSerial << 8) | id
inline constexpr uint32_t kState = 44;
inline constexpr uint32_t kFileHandle = 48;  // of the header reads, -1 when the open failed
inline constexpr uint32_t kVoice = 52;        // its SoundChannel, -1 before the set-up
inline constexpr uint32_t kChannelCount = 64;  // 2 music, 1 bank stream
inline constexpr uint32_t kEndSegmentType5 = 72;  // an end segment of type 5 was packeted
inline constexpr uint32_t kVoicePaused = 76;
inline constexpr uint32_t kPausedByMusic = 80;  // paused by the music pause
inline constexpr uint32_t kStreamVolume = 84;   // 0..100
inline constexpr uint32_t kStopAllMark = 88;
inline constexpr uint32_t kIsMusic = 92;  // 1 music, 0 bank stream
inline constexpr uint32_t kSampleRate = 96;
inline constexpr uint32_t kRunning = 100;
inline constexpr uint32_t kDataOffset = 104;  // file offset of the stream data
inline constexpr uint32_t kVoiceStarted = 108;
inline constexpr uint32_t kRefillPrimed = 112;
inline constexpr uint32_t kPrimed = 116;  // the first packet is in the voice ring
inline constexpr uint32_t kStartGate = 120;
inline constexpr uint32_t kStopRequested = 124;
inline constexpr uint32_t kStopWaits = 128;  // updates spent waiting for a requested stop
inline constexpr uint32_t kAutoFree = 132;
inline constexpr uint32_t kGateValue = 136;
inline constexpr uint32_t kRequestIndex = 144;  // its entry of the request ring
inline constexpr uint32_t kCueTimeout = 148;     // updates
inline constexpr uint32_t kEndArmed = 152;
inline constexpr uint32_t kSectionArmed = 156;
inline constexpr uint32_t kCueArmed = 160;
inline constexpr uint32_t kEndMarker = 164;      // StreamMarker
inline constexpr uint32_t kSectionMarker = 176;  // StreamMarker
inline constexpr uint32_t kCueMarker = 188;      // StreamMarker
inline constexpr uint32_t kEndOfData = 200;      // later packets are filled from memory
inline constexpr uint32_t kTransferSeen = 204;   // set when a chunk reaches the ring
inline constexpr uint32_t kTransferSeen2 = 208;  // set with it
inline constexpr uint32_t kTransferEnd = 212;    // ring offset after the last chunk
inline constexpr uint32_t kReadPosition = 216;
inline constexpr uint32_t kRingSize = 228;
inline constexpr uint32_t kWrapLength = 232;  // of ring offsets and voice positions
inline constexpr uint32_t kMaxTransfer = 236;
inline constexpr uint32_t kPlayPosition = 240;  // bytes over the ring
inline constexpr uint32_t kPlayPositionPrevious = 244;
inline constexpr uint32_t kPassIndex = 248;       // flips when the voice position goes back
inline constexpr uint32_t kVoicePosition = 252;
inline constexpr uint32_t kVoicePositionPrevious = 256;
inline constexpr uint32_t kPackets = 260;         // four StreamPacket pointers
inline constexpr uint32_t kDescriptors = 276;     // five StreamPacket copies
inline constexpr uint32_t kDescriptorIndex = 776;  // last descriptor copy 0..4, -1 none
inline constexpr uint32_t kPacketCount = 780;
inline constexpr uint32_t kPacketCountCopy = 784;
inline constexpr uint32_t kDistancePrevious = 788;
inline constexpr uint32_t kDistance = 792;  // next to fill minus current, modulo the count
inline constexpr uint32_t kCurrentPacket = 796;
inline constexpr uint32_t kNextPacket = 800;
inline constexpr uint32_t kSegment = 820;  // current StreamSegment, 0 ends the stream
inline constexpr uint32_t kSection = 828;  // current section entry
inline constexpr uint32_t kSegmentBase = 832;
inline constexpr uint32_t kSectionBase = 836;
inline constexpr uint32_t kCueValue = 840;
inline constexpr uint32_t kCuePending = 844;
inline constexpr uint32_t kSectionRequest = 848;
inline constexpr uint32_t kSectionRequestNext = 852;
inline constexpr uint32_t kReadSequence = 856;  // 0..0xFFFFFF
inline constexpr uint32_t kParams = 860;  // 416-byte name block of the stream's file
inline constexpr uint32_t kVolume = 808;      // percent
inline constexpr uint32_t kTable = 816;       // the stream's table
inline constexpr uint32_t kSize = 1276;

inline constexpr uint32_t kCount = 7;
inline constexpr uint32_t kStateQueued = 1;
inline constexpr uint32_t kStateRunning = 2;
inline constexpr uint32_t kStateMusicHeader = 3;
inline constexpr uint32_t kStateTable = 4;
inline constexpr uint32_t kStateSetUp = 5;
inline constexpr uint32_t kStateNoHandOff = 7;
inline constexpr uint32_t kStateNoHandOff2 = 11;
inline constexpr uint32_t kStatePackets = 14;
inline constexpr uint32_t kStateOpen = 15;
inline constexpr uint32_t kFadeWords = 24;  // +0 .. +23: fade and cross-fade fields
inline constexpr uint32_t kStateStopped = 12;

inline constexpr uint32_t kMusicPair = 2;
inline constexpr uint32_t kMusicPackets = 4;
inline constexpr uint32_t kBankPackets = 2;
inline constexpr uint32_t kPacketsPerBankChannel = 4;  // channel c >= 1 starts at packet 4(c - 1)
inline constexpr uint32_t kTokenShift = 8;
}  // namespace StreamChannel

// StreamPacket (100 bytes at StreamPackets): one buffer of a stream channel.
namespace StreamPacket {
inline constexpr uint32_t kBuffer = 0;
inline constexpr uint32_t kReadEnd = 4;  // stream read position after the packet
inline constexpr uint32_t kRingOffset = 8;
inline constexpr uint32_t kNextRingOffset = 12;
inline constexpr uint32_t kBytes = 16;
inline constexpr uint32_t kFromMemory = 20;
inline constexpr uint32_t kEndOfData = 24;
inline constexpr uint32_t kHoldsData = 28;
inline constexpr uint32_t kEndMarker = 32;      // StreamMarker
inline constexpr uint32_t kSectionMarker = 44;  // StreamMarker
inline constexpr uint32_t kCueMarker = 56;      // StreamMarker
inline constexpr uint32_t kBoundary = 68;
inline constexpr uint32_t kBoundaryOffset = 72;
inline constexpr uint32_t kHandle = 76;
inline constexpr uint32_t kBusy = 80;
inline constexpr uint32_t kReadBusy = 84;
inline constexpr uint32_t kAbandoned = 88;
inline constexpr uint32_t kEndSegment = 92;
inline constexpr uint32_t kEndSection = 96;
inline constexpr uint32_t kSize = 100;
}  // namespace StreamPacket

// StreamMarker (12 bytes): a position over the ring that fires once the play position passes it.
namespace StreamMarker {
inline constexpr uint32_t kActive = 0;
inline constexpr uint32_t kArmed = 4;
inline constexpr uint32_t kPosition = 8;
inline constexpr uint32_t kSize = 12;
}  // namespace StreamMarker

// An entry of a stream's segment table (20 bytes); section entries are 24 bytes.
namespace StreamSegment {
inline constexpr uint32_t kSectionIndex = 0;
inline constexpr uint32_t kEnd = 4;  // end position in the stream data
inline constexpr uint32_t kType = 8;
inline constexpr uint32_t kJumpTarget = 12;
inline constexpr uint32_t kJumpSegment = 16;
inline constexpr uint32_t kSize = 20;
inline constexpr uint32_t kSectionSize = 24;
inline constexpr uint32_t kTypeEndMarked = 5;
inline constexpr uint32_t kTypeJump = 6;
inline constexpr uint32_t kTypeJumpUnmarked = 7;
inline constexpr uint32_t kTypeEnd = 9;
}  // namespace StreamSegment

// StreamTransferSlot (40 bytes at StreamTransferSlots, one per channel).
namespace StreamTransferSlot {
inline constexpr uint32_t kVoice = 0;
inline constexpr uint32_t kRingOffset = 4;
inline constexpr uint32_t kSource = 8;
inline constexpr uint32_t kBytes = 12;
inline constexpr uint32_t kCopied = 16;
inline constexpr uint32_t kWord20 = 20;
inline constexpr uint32_t kState = 24;
inline constexpr uint32_t kChannel = 28;
inline constexpr uint32_t kStatePending = 9;
inline constexpr uint32_t kInFlight = 32;
inline constexpr uint32_t kChunk = 36;
inline constexpr uint32_t kSize = 40;
inline constexpr uint32_t kDescriptorCopies = 5;
}  // namespace StreamTransferSlot

// The header of a music stream file (56 bytes) and of a stream in the stream bank (184 bytes).
namespace StreamFileHeader {
inline constexpr uint32_t kTableOffset = 32;
inline constexpr uint32_t kTableSize = 36;
inline constexpr uint32_t kDataOffset = 40;
inline constexpr uint32_t kSize = 56;
}  // namespace StreamFileHeader
namespace StreamBankHeader {
inline constexpr uint32_t kDataOffset = 4;  // from StreamBankBase
inline constexpr uint32_t kTable = 12;      // the stream table, 172 bytes
inline constexpr uint32_t kTableBytes = 172;
inline constexpr uint32_t kSize = 184;
inline constexpr uint32_t kRecordSize = 736;  // a bank stream's table record in StreamBankTables
}  // namespace StreamBankHeader

// A stream's table: offsets of its section and segment entries, and its volume.
namespace StreamTable {
inline constexpr uint32_t kSections = 8;
inline constexpr uint32_t kSegments = 12;
inline constexpr uint32_t kVolume = 16;
}  // namespace StreamTable

// A section entry (24 bytes).
namespace StreamSection {
inline constexpr uint32_t kStart = 4;  // start position in the stream data
inline constexpr uint32_t kFirstSegment = 20;
}  // namespace StreamSection

// StreamRequest (24 bytes, 64 in StreamRequestRing).
namespace StreamRequest {
inline constexpr uint32_t kId = 0;
inline constexpr uint32_t kChannel = 4;
inline constexpr uint32_t kState = 12;
inline constexpr uint32_t kRingLength = 64;
inline constexpr uint32_t kSize = 24;
inline constexpr uint32_t kStateCancelled = 13;
}  // namespace StreamRequest

// StreamResumeTable: 40 entries {stream id, read position} of music streams.
namespace StreamResumeEntry {
inline constexpr uint32_t kId = 0;
inline constexpr uint32_t kPosition = 4;
inline constexpr uint32_t kSize = 8;
inline constexpr int32_t kCount = 40;
}  // namespace StreamResumeEntry

// The stream memory: header buffer, four music packets, ten bank-stream packets.
namespace StreamArenaLayout {
inline constexpr uint32_t kHeaderBuffer = 0x800;
inline constexpr uint32_t kPackets = 0x1100;
inline constexpr uint32_t kMusicPacketBytes = 0x20800;
inline constexpr uint32_t kBankPacketBytes = 0x10800;
inline constexpr uint32_t kMusicPackets = 4;
inline constexpr uint32_t kSize = 0x1100 + 0x82000 + 5 * 0x21000;
}  // namespace StreamArenaLayout

// SoundMusicRequest (444 bytes): the pending music command.
namespace SoundMusicRequest {
inline constexpr uint32_t kPending = 0;
inline constexpr uint32_t kTrack = 4;
inline constexpr uint32_t kSerial = 8;
inline constexpr uint32_t kPartnerRate = 12;  // s32
inline constexpr uint32_t kFadeInRate = 16;   // s32
inline constexpr uint32_t kCrossFade = 20;    // s32
inline constexpr uint32_t kParams = 24;       // 416 bytes for the stream request
inline constexpr uint32_t kRestart = 440;     // s32
inline constexpr uint32_t kSize = 444;
}  // namespace SoundMusicRequest
