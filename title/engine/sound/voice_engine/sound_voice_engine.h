// The sound voice engine: what decides what plays. It owns the 60 playing-sound records, the 100
// layer handles, the 105 loaded-bank slots, the listener and the engine-wide levels.
#pragma once

#include <cstdint>

#include "runtime/core/guest.h"
#include "title/symbols/engine_sound.h"

namespace SoundVoiceEngine {
inline constexpr uint32_t kVtable = 0x0;
inline constexpr uint32_t kFile1Data = 4;  // data block of sound file 1
inline constexpr uint32_t kFile1Loaded = 8;
inline constexpr uint32_t kLoaderHandle = 12;  // file the loader has open, -1 failed
inline constexpr uint32_t kFile1HasEntries = 16;
inline constexpr uint32_t kImmediateMode = 20;  // 1: group fades skipped, stops at once
inline constexpr uint32_t kFile2Name = 24;      // SoundNameBlock of sound file 2
inline constexpr uint32_t kFadeRequest = 440;
inline constexpr uint32_t kFadeRequestNext = 444;  // deferred signal, moved into kFadeRequest
inline constexpr uint32_t kLastUpdateClock = 448;  // ms
inline constexpr uint32_t kFrameTime = 452;        // ms, 16 below 0, at most 1,000
inline constexpr uint32_t kNewVoiceWordB = 456;    // copied into a new voice's +840
inline constexpr uint32_t kWord460 = 460;
inline constexpr uint32_t kKeepAliveHold = 464;  // stops keep-alive countdowns; a new voice's +836
inline constexpr uint32_t kGlobalHold = 468;     // refuses sounds without SoundDef flag 0x2
inline constexpr uint32_t kWord472 = 472;
inline constexpr uint32_t kOutputMode = 476;  // SoundOutputMode 0..5
inline constexpr uint32_t kStartLoadMeter = 480;
inline constexpr uint32_t kMusicClassLevel = 484;  // percent
inline constexpr uint32_t kMusicWasPlaying = 488;  // saved by the suspend
inline constexpr uint32_t kMusicPlaying = 492;     // 1 while a music stream plays
inline constexpr uint32_t kExemptStreamed = 496;   // a streamed voice of a level-exempt sound
inline constexpr uint32_t kStreamStartOverride = 496;  // the same word: streams start at level 0
inline constexpr uint32_t kDuckHoldMs = 500;
inline constexpr uint32_t kDuckTarget = 504;       // target master level, percent
inline constexpr uint32_t kDuckStart = 508;        // ms
inline constexpr uint32_t kMasterLevel = 512;      // percent
inline constexpr uint32_t kSecondaryLevel = 516;   // percent
inline constexpr uint32_t kDuckOwner = 520;        // voice, 0 none
inline constexpr uint32_t kDuckOwnerFlag = 524;    // bit 12 of the owner's SoundDef flags
inline constexpr uint32_t kOtherClassLevel = 528;  // percent of the sounds not music-class
inline constexpr uint32_t kMasterFader = 532;      // SoundFader A
inline constexpr uint32_t kMusicFader = 548;       // SoundFader B
inline constexpr uint32_t kMasterTarget = 564;     // s32 0..100, the output level target
inline constexpr uint32_t kMasterOutput = 568;     // s32, stepped toward the target
inline constexpr uint32_t kHalving = 572;          // halves definitions without flag 0x100
inline constexpr uint32_t kWord576 = 576;
inline constexpr uint32_t kBankRingWrite = 580;  // modulo 10
inline constexpr uint32_t kBankRingRead = 584;
inline constexpr uint32_t kBankStep = 588;  // 0..7, of the request being served
inline constexpr uint32_t kPendingUnloads = 592;
inline constexpr uint32_t kGroupKeys = 596;       // 105 bank keys, -1 free
inline constexpr uint32_t kVoiceWords = 1016;     // 60 words, -1 after initialisation
inline constexpr uint32_t kFile2NameWord32 = 56;  // the word at +32 of file 2's name block
inline constexpr uint32_t kStatus = 1256;         // SoundEngineStatus block, 174 words
inline constexpr uint32_t kHeaderValid = 1872;    // file 1's header passed its checks
inline constexpr uint32_t kReadLargestSeek = 1876;
inline constexpr uint32_t kReadShare0 = 1880;
inline constexpr uint32_t kReadShare1 = 1884;
inline constexpr uint32_t kReadShare2 = 1888;
inline constexpr uint32_t kCueValue = 1804;      // the serial of the latest music start
inline constexpr uint32_t kCueValueSeen = 1812;  // copied from kCueValue when a cue fires
inline constexpr uint32_t kSampleFree = 1940;
inline constexpr uint32_t kSampleUsed = 1944;
inline constexpr uint32_t kListenerCount = 1952;
inline constexpr uint32_t kListenerRows = 1956;       // three rows of three floats
inline constexpr uint32_t kListenerPositions = 1992;  // four x 3 floats
inline constexpr uint32_t kListenerPosition = 2040;
inline constexpr uint32_t kListenerVelocity = 2052;
inline constexpr uint32_t kListenerXAxis = 2064;
inline constexpr uint32_t kListenerYAxis = 2076;
inline constexpr uint32_t kListenerZAxis = 2088;
inline constexpr uint32_t kLastStarted = 2100;    // last voice of the start routine
inline constexpr uint32_t kChildStart = 2104;     // a nested voice is being started
inline constexpr uint32_t kDiagFlags = 2108;      // +2108 .. +2124 diagnostics
inline constexpr uint32_t kDiagStreams = 2112;    // logs the stream channels every 120 updates
inline constexpr uint32_t kDiagStartLog = 2116;   // logs kept-alive starts and refusals
inline constexpr uint32_t kDiagFadeLog = 2120;    // logs the fades, bank requests, unloads
inline constexpr uint32_t kDiagMasterLog = 2124;  // the master level status log
inline constexpr uint32_t kAllLevelsFull = 2128;  // every voice level 100 while set
inline constexpr uint32_t kForce2D = 2132;
inline constexpr uint32_t kKeepAliveNext = 2136;
inline constexpr uint32_t kLastVoicePass = 2140;  // ms, -1 before the first
inline constexpr uint32_t kVoicePassReset = 2144;  // restarts the voice-pass timing
inline constexpr uint32_t kVoicePassElapsed = 2148;  // ms
inline constexpr uint32_t kVoicePassSum = 2152;    // ms summed since the reset
inline constexpr uint32_t kVoicePassCount = 2156;  // updates since the reset
inline constexpr uint32_t kStartedIds = 2160;  // 60 sound IDs started this update
inline constexpr uint32_t kStartedCount = 2400;
inline constexpr uint32_t kVoices = 2404;  // 60 SoundVoice
inline constexpr uint32_t kActiveHead = 56164;
inline constexpr uint32_t kFreeHead = 56168;
inline constexpr uint32_t kBankRing = 56172;   // 10 x {bank key, SoundNameBlock}
inline constexpr uint32_t kCues = 60372;       // 100 SoundCue
inline constexpr uint32_t kGroups = 61972;     // 105 SoundGroup
inline constexpr uint32_t kFile1Name = 69532;  // SoundNameBlock of sound file 1
inline constexpr uint32_t kFile1Header = 69948;
inline constexpr uint32_t kWord69952 = 69952;
inline constexpr uint32_t kLoaderState = 69956;
inline constexpr uint32_t kFile2Header = 69960;
inline constexpr uint32_t kSize = 69964;

inline constexpr uint32_t kVoiceCount = 60;
inline constexpr uint32_t kCueCount = 100;
inline constexpr uint32_t kGroupCount = 105;
inline constexpr uint32_t kStatusWords = 174;
inline constexpr uint32_t kListenerSlots = 4;
inline constexpr uint32_t kDiagWords = 6;    // +2108 .. +2128
inline constexpr uint32_t kOptionWords = 7;  // +2108 .. +2132
inline constexpr uint32_t kBankRingLength = 10;

// Virtual slots.
inline constexpr uint32_t kSlotDeletingDtor = 0;
inline constexpr uint32_t kSlotFirst = 1;  // run once after construction
inline constexpr uint32_t kSlotReserveSampleMemory = 2;
inline constexpr uint32_t kSlotInitPlatform = 3;
inline constexpr uint32_t kSlotCreatePlatformVoice = 4;  // (sample record, kind): handle, -1
inline constexpr uint32_t kSlotIsPlatformVoicePlaying = 5;
inline constexpr uint32_t kSlotPlayPlatformVoice = 7;  // (handle, flags)
inline constexpr uint32_t kSlotStopPlatformVoice = 8;
inline constexpr uint32_t kSlotPausePlatformVoice = 9;
inline constexpr uint32_t kSlotResumePlatformVoice = 10;
inline constexpr uint32_t kSlotSetPlatformVoiceLevel = 11;  // (handle, level)
inline constexpr uint32_t kSlotInitVoices = 12;
inline constexpr uint32_t kSlotRegisterSample = 13;  // (SoundSampleRecord)
inline constexpr uint32_t kSlotReleaseSample = 14;        // (SoundSampleRecord)
inline constexpr uint32_t kSlotSetPlatformListener = 17;  // (position, velocity, y, z, x)
inline constexpr uint32_t kSlotFreePlatformVoice = 18;
inline constexpr uint32_t kSlotSetPlatformVoiceParams = 20;  // (SoundElementParams)
inline constexpr uint32_t kSlotUpdatePlatformVoiceParams = 21;
inline constexpr uint32_t kSlotOpenFile = 23;
inline constexpr uint32_t kSlotCloseFile = 24;
inline constexpr uint32_t kSlotReadFile = 25;
inline constexpr uint32_t kSlotBeginBankLoad = 26;  // (pool tag)
inline constexpr uint32_t kSlotEndBankLoad = 27;
inline constexpr uint32_t kSlotCancelRead = 28;  // (handle)
inline constexpr uint32_t kSlotIsReadDone = 29;
inline constexpr uint32_t kSlotLoadSampleData = 32;      // (name block, bytes): pointer or 0
inline constexpr uint32_t kSlotIsSampleDataLoaded = 33;
inline constexpr uint32_t kSlotReleaseSampleData = 34;  // (a group's sample-data base)
inline constexpr uint32_t kSlotAllocBlock = 30;         // (bytes, flag): pointer or 0
inline constexpr uint32_t kSlotFreeBlock = 31;          // (pointer)
inline constexpr uint32_t kSlotGetTime = 35;
inline constexpr uint32_t kSlotSetOutputMode = 38;
inline constexpr uint32_t kSlotSetOutputLevel = 39;
inline constexpr uint32_t kSlotSuspendPlatform = 40;
inline constexpr uint32_t kSlotResumePlatform = 41;
inline constexpr uint32_t kSlotSquareRoot = 43;  // (float): ST0
inline constexpr uint32_t kSlotPreUpdate = 15;
inline constexpr uint32_t kSlotPostUpdate = 16;
inline constexpr uint32_t kSlotLog = 44;         // variadic: the caller pushes this and removes
}  // namespace SoundVoiceEngine

// The engine's Log slot (44), variadic: the caller pushes the engine, the format and the values
// and removes them after the call.
template <typename... A>
inline void sound_engine_log(GuestContext& c, uint32_t ret, uint32_t engine, uint32_t format,
                             A... values) {
  c.g_ecx = engine;
  c.icall_cdecl(ret, ld32(ld32(engine) + 4 * SoundVoiceEngine::kSlotLog), engine, format,
                values...);
}

// SoundDiagTick: the time count / 2000 of this update and of the previous one.
namespace SoundDiagTick {
inline constexpr uint32_t kCurrent = 0x0;
inline constexpr uint32_t kPrevious = 0x4;
inline constexpr uint32_t kPeriod = 2000;
}  // namespace SoundDiagTick

// SoundSampleRecord (32 bytes): one sample of a loaded bank as the platform side sees it.
namespace SoundSampleRecord {
inline constexpr uint32_t kFlags = 0x0;       // bit 0: looping
inline constexpr uint32_t kDataOrSlot = 0x4;  // the data pointer; once registered, the slot index
inline constexpr uint32_t kDataSize = 0x8;   // bytes of the sample's data in the bank
inline constexpr uint32_t kRate = 0xC;        // Hz (low 16 bits used)
inline constexpr uint32_t kLength = 0x10;
inline constexpr uint32_t kBankOffset = 0x14;  // the group's +36 is added at load
inline constexpr uint32_t kLoopStart = 0x18;   // cleared at load unless below kLength
inline constexpr uint32_t kPlayLength = 0x1C;  // the unit of a voice's play time
inline constexpr uint32_t kSize = 32;
inline constexpr uint32_t kFlagLooping = 0x1;
}  // namespace SoundSampleRecord

// SoundVoice (896 bytes): one playing sound; 60 of them, on the active or the free list.
namespace SoundVoice {
inline constexpr uint32_t kNext = 0;
inline constexpr uint32_t kPrevious = 4;
inline constexpr uint32_t kParent = 8;       // of a nested voice, else 0
inline constexpr uint32_t kPlayLength = 12;  // ms
inline constexpr uint32_t kSoundId = 16;     // low 24 bits of the typed ID
inline constexpr uint32_t kOrder = 20;       // the limiter stops the largest first
inline constexpr uint32_t kWord24 = 24;
inline constexpr uint32_t kLayers = 28;  // 20 SoundLayer
inline constexpr uint32_t kSequenceLeft = 348;
inline constexpr uint32_t kCountdowns = 352;      // 50 x ms
inline constexpr uint32_t kEntries = 552;         // 50 SoundDef entry pointers
inline constexpr uint32_t kDef = 752;             // SoundDef
inline constexpr uint32_t kGroup = 756;           // 0..104
inline constexpr uint32_t kPassCount = 760;       // s32: +1 per voice pass, cleared every update
inline constexpr uint32_t kPosition = 764;        // 3 x f32
inline constexpr uint32_t kSourcePosition = 776;  // 3 x f32
inline constexpr uint32_t kRandomOffset = 788;    // 3 x f32
inline constexpr uint32_t kSecondVector = 800;    // 3 x f32
inline constexpr uint32_t kOwnerHandle = 812;
inline constexpr uint32_t kLevel = 816;  // 0..100
inline constexpr uint32_t kPitchOffset = 820;
inline constexpr uint32_t kMaxDistance = 824;
inline constexpr uint32_t kMinDistance = 828;
inline constexpr uint32_t kPaused = 832;
inline constexpr uint32_t kEngineWordA = 836;  // copy of engine +464
inline constexpr uint32_t kEngineWordB = 840;  // copy of engine +456
inline constexpr uint32_t kFadeOut = 844;        // fade-out flag
inline constexpr uint32_t kSecondLevel = 848;    // 0..100
inline constexpr uint32_t kPlatformWords = 852;  // three words
inline constexpr uint32_t kKeepAlive = 864;
inline constexpr uint32_t kKeepAliveReload = 868;
inline constexpr uint32_t kWord872 = 872;
inline constexpr uint32_t kStreamed = 876;
inline constexpr uint32_t kDistanceGain = 880;  // 0..100
inline constexpr uint32_t kFollowsMaster = 884;
inline constexpr uint32_t kStopRequest = 888;
inline constexpr uint32_t kDone = 892;
inline constexpr uint32_t kSize = 896;
inline constexpr uint32_t kLayerCount = 20;
}  // namespace SoundVoice

// One layer slot of a voice (16 bytes).
namespace SoundLayer {
inline constexpr uint32_t kCue = 0;    // SoundCue, 0 empty
inline constexpr uint32_t kLevel = 4;  // 0..100
inline constexpr uint32_t kRate = 8;   // Hz after pitch
inline constexpr uint32_t kPan = 12;   // -100..100
inline constexpr uint32_t kSize = 16;
}  // namespace SoundLayer

// SoundCue (16 bytes): a layer's handle record; a cue of neither kind is a platform voice.
namespace SoundCue {
inline constexpr uint32_t kInUse = 0;
inline constexpr uint32_t kNested = 4;
inline constexpr uint32_t kStream = 8;
inline constexpr uint32_t kHandle = 12;
inline constexpr uint32_t kSize = 16;
}  // namespace SoundCue

// SoundFader (16 bytes): levels in 1/10,000,000 of full, rates per millisecond.
namespace SoundFader {
inline constexpr uint32_t kState = 0;  // 0 idle, 1 rising, else falling
inline constexpr uint32_t kLevel = 4;
inline constexpr uint32_t kRate = 8;
inline constexpr uint32_t kAllVoices = 12;      // byte
inline constexpr uint32_t kMusicStreams = 13;   // byte
inline constexpr uint32_t kGroup = 14;          // byte
inline constexpr uint32_t kFadeOutEnable = 15;  // byte
inline constexpr uint32_t kSize = 16;
inline constexpr int32_t kStateFallingOut = -1;
inline constexpr int32_t kFullLevel = 10000000;
}  // namespace SoundFader

// SoundGroup (72 bytes): one loaded bank.
namespace SoundGroup {
inline constexpr uint32_t kSampleBlock = 0;
inline constexpr uint32_t kSampleCount = 4;
inline constexpr uint32_t kSamples = 8;  // 32-byte SoundSampleRecord
inline constexpr uint32_t kIdBlock = 12;
inline constexpr uint32_t kEntryCount = 16;
inline constexpr uint32_t kEntries = 20;  // 8-byte {sound ID, offset}
inline constexpr uint32_t kLoaded = 24;
inline constexpr uint32_t kUnloading = 28;
inline constexpr uint32_t kBankKey = 32;
inline constexpr uint32_t kSampleOffset =
    36;  // added to the samples' +20 at load; freed as a block
inline constexpr uint32_t kSampleBase = 40;
inline constexpr uint32_t kFader = 44;       // SoundFader; its level (+48) is the group level
inline constexpr uint32_t kLoadStatus = 60;  // 7 when the load finished
inline constexpr uint32_t kStopState = 64;   // 1 unload requested, 2 voices stopped
inline constexpr uint32_t kReload = 68;
inline constexpr uint32_t kSize = 72;
}  // namespace SoundGroup

// SoundElementParams (44 bytes): one layer's parameters handed to the platform side.
namespace SoundElementParams {
inline constexpr uint32_t kHandle = 0;  // the platform handle (a channel pointer)
inline constexpr uint32_t kMinDistance = 4;
inline constexpr uint32_t kMaxDistance = 8;
inline constexpr uint32_t kLevel = 12;  // f32 0..100
inline constexpr uint32_t kRate = 16;   // Hz
inline constexpr uint32_t kStreamFlag = 20;
inline constexpr uint32_t kPan = 24;             // s32 -100..100
inline constexpr uint32_t kSourcePosition = 28;  // pointer to three floats
inline constexpr uint32_t kSecondVector = 32;    // pointer to three floats
inline constexpr uint32_t kPlatformWords = 36;   // pointer to three words
inline constexpr uint32_t kKind = 40;            // the SoundDef kind
inline constexpr uint32_t kSize = 44;
}  // namespace SoundElementParams

// SoundDef: a sound definition inside a loaded bank.
namespace SoundDef {
inline constexpr uint32_t kDuckDuration = 0;   // s16, tens of ms
inline constexpr uint32_t kIntervalMin = 2;    // s16 ms
inline constexpr uint32_t kIntervalMax = 4;    // s16 ms
inline constexpr uint32_t kPlayFlags = 6;      // s8
inline constexpr uint32_t kKind = 7;           // byte: 0 2D; 1, 2, 3, 5 3D kinds; 4
inline constexpr uint32_t kInstanceLimit = 8;  // s8, 0 none
inline constexpr uint32_t kPriority = 9;       // s8, lower is stopped first
inline constexpr uint32_t kDuckPercent = 10;   // s8, 0 does not duck
inline constexpr uint32_t kLevelPercent = 11;  // s8
inline constexpr uint32_t kCategory = 12;      // u16: low 12 bits category, high 4 its limit
inline constexpr uint32_t kFlags = 14;         // u16
inline constexpr uint32_t kFlagByte = 15;      // the flags' high byte
inline constexpr uint32_t kEntryCount = 16;    // s16
inline constexpr uint32_t kEntries = 18;

inline constexpr uint32_t kCategoryMask = 0xFFF;
inline constexpr uint32_t kCategoryLimitShift = 12;

// kFlags bits.
inline constexpr uint32_t kFlagRefuseWhenFull = 0x0001;
inline constexpr uint32_t kFlagHoldExempt = 0x0002;
inline constexpr uint32_t kFlagNoLevelFactors = 0x0004;
inline constexpr uint32_t kFlagNoDistanceCull = 0x0040;
inline constexpr uint32_t kFlagNotHalved = 0x0100;
inline constexpr uint32_t kFlagPauseOnFade = 0x0200;
inline constexpr uint32_t kFlagLimitByLevel = 0x0800;
inline constexpr uint32_t kFlagMusicClass = 0x1000;
inline constexpr uint32_t kFlagCategoryStops = 0x2000;
inline constexpr uint32_t kFlagRefuseAtCategory = 0x4000;
inline constexpr uint32_t kFlagReferences = 0x0400;  // the entries name other sounds
// kFlagByte bits.
inline constexpr uint32_t kByteLayersNotCounted = 0x04;
inline constexpr uint32_t kByteCategoryExclusive = 0x20;
}  // namespace SoundDef

// SoundPitchTable: 481 signed 16-bit factors in thousandths for pitches -240..240.
namespace SoundPitch {
inline constexpr uint32_t kCentre = 480;  // byte offset of the entry for pitch 0
inline constexpr int32_t kLimit = 240;
}  // namespace SoundPitch

// A range record {+2 s16 min, +4 s16 max} (a SoundDef's interval bounds).
namespace SoundRange {
inline constexpr uint32_t kMin = 2;
inline constexpr uint32_t kMax = 4;
}  // namespace SoundRange

// SoundRandomState: the sound system's own generator, two words.
namespace SoundRandom {
inline constexpr uint32_t kS0 = 0;
inline constexpr uint32_t kS1 = 4;
}  // namespace SoundRandom

// One step of the sound generator and a draw modulo n (n > 0) from it: S = A + B; A = S;
// B += S, less one when S is negative; the draw is the high half of S modulo n.
inline uint32_t sound_random_draw(uint32_t n) {
  const uint32_t state = guest_data::SoundRandomState;
  uint32_t s = ld32(state + SoundRandom::kS0) + ld32(state + SoundRandom::kS1);
  uint32_t t = s + static_cast<uint32_t>(static_cast<int32_t>(s) >> 31);
  st32(state + SoundRandom::kS1, ld32(state + SoundRandom::kS1) + t);
  st32(state + SoundRandom::kS0, s);
  return (s >> 16) % n;
}

// An entry of a group's ID table (8 bytes): a sound ID and its SoundDef's offset in the block.
namespace SoundIdEntry {
inline constexpr uint32_t kId = 0;
inline constexpr uint32_t kOffset = 4;
inline constexpr uint32_t kSize = 8;
}  // namespace SoundIdEntry

// An entry of a SoundDef (8 bytes from SoundDef +18).
namespace SoundEntry {
inline constexpr uint32_t kSampleIndex = 0;  // s16, negative for none
inline constexpr uint32_t kPitch = 2;        // s8
inline constexpr uint32_t kPitchSpread = 3;  // u8
inline constexpr uint32_t kLevel = 4;        // s8
inline constexpr uint32_t kLevelSpread = 5;  // s8
inline constexpr uint32_t kPan = 6;          // s8
inline constexpr uint32_t kPanSpread = 7;    // s8
inline constexpr uint32_t kSize = 8;
}  // namespace SoundEntry

// SoundFileHeader (56 bytes at offset 0 of both sound data files).
namespace SoundFileHeader {
inline constexpr uint32_t kVersion = 8;  // s32: 4, or -1 accepted with a note
inline constexpr uint32_t kKind = 24;    // s32: 1 for file 1
inline constexpr uint32_t kDataOffset = 32;
inline constexpr uint32_t kDataSize = 36;    // file 1: 4 means no data block
inline constexpr uint32_t kFile2Value = 40;  // file 2: published for the streams
inline constexpr uint32_t kSize = 56;
inline constexpr int32_t kVersionWanted = 4;
inline constexpr int32_t kVersionAny = -1;
inline constexpr int32_t kKindWanted = 1;
inline constexpr uint32_t kNoDataSize = 4;
}  // namespace SoundFileHeader

// The data block of sound file 1, relocated in place by the loader.
namespace SoundDataBlock {
inline constexpr uint32_t kRecordCount = 0;  // s32
inline constexpr uint32_t kRecords = 4;      // SoundBankParams; an offset until relocated
inline constexpr uint32_t kEntryCount = 8;
inline constexpr uint32_t kEntries = 12;  // 8-byte {bank key, record ID}; relocated the same
}  // namespace SoundDataBlock

// A bank parameter record (12 bytes) of file 1's data block.
namespace SoundBankParams {
inline constexpr uint32_t kRecordId = 0;  // banks naming one record form a family
inline constexpr uint32_t kSizeKb = 4;    // sample-data size in KB
inline constexpr uint32_t kKind = 8;      // 1 = resident
inline constexpr uint32_t kSize = 12;
}  // namespace SoundBankParams

// SoundBankHeader: the first 64 bytes of a bank file.
namespace SoundBankHeader {
inline constexpr uint32_t kIdBlockOffset = 32;
inline constexpr uint32_t kIdBlockSize = 36;
inline constexpr uint32_t kSampleBlockOffset = 40;
inline constexpr uint32_t kSampleBlockSize = 44;
inline constexpr uint32_t kNameWord16 = 56;  // stored into the name-block copy at +16
inline constexpr uint32_t kNameWord32 = 60;  // stored into the name-block copy at +32
inline constexpr uint32_t kSize = 64;
}  // namespace SoundBankHeader

// A request of the bank ring (420 bytes): a bank key and its SoundNameBlock.
namespace SoundBankRequest {
inline constexpr uint32_t kKey = 0;
inline constexpr uint32_t kNames = 4;
inline constexpr uint32_t kSize = 420;
}  // namespace SoundBankRequest

// An entry of file 1's data block (8 bytes): a bank key and its parameter record's ID.
namespace SoundBankKeyEntry {
inline constexpr uint32_t kKey = 0;
inline constexpr uint32_t kRecordId = 4;
inline constexpr uint32_t kSize = 8;
}  // namespace SoundBankKeyEntry
