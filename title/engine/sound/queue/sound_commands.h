// The sound command records: the header, every command type a producer writes, its size and its
// payload fields. The dispatcher reads exactly these layouts.
#pragma once

#include <cstdint>

// SoundCommand header (8 bytes); the payload follows.
namespace SoundCommand {
inline constexpr uint32_t kType = 0x0;
inline constexpr uint32_t kBytes = 0x4;  // total size, header included
inline constexpr uint32_t kPayload = 0x8;
inline constexpr uint32_t kHeaderSize = 8;

// Types.
inline constexpr uint32_t kShutdown = 0;
inline constexpr uint32_t kInit = 1;
inline constexpr uint32_t kLoadData = 2;
inline constexpr uint32_t kLoadBank = 3;
inline constexpr uint32_t kUnloadBank = 4;
inline constexpr uint32_t kStart = 5;
inline constexpr uint32_t kStream = 6;
inline constexpr uint32_t kStop = 7;
inline constexpr uint32_t kValue8 = 8;
inline constexpr uint32_t kMusicLevel = 9;
inline constexpr uint32_t kFadeInAll = 10;
inline constexpr uint32_t kGlobalFade = 11;
inline constexpr uint32_t kFadeInMusic = 12;
inline constexpr uint32_t kFadeOutMusic = 13;
inline constexpr uint32_t kListener = 14;
inline constexpr uint32_t kListenerCount = 15;
inline constexpr uint32_t kStartSustained = 17;
inline constexpr uint32_t kMaster = 18;
inline constexpr uint32_t kMovie22 = 22;
inline constexpr uint32_t kMovie23 = 23;
inline constexpr uint32_t kReadBankFile = 24;
inline constexpr uint32_t kReleaseRead = 25;
inline constexpr uint32_t kEnd = 27;
inline constexpr uint32_t kSetValue = 28;
inline constexpr uint32_t kSetValue2 = 29;
inline constexpr uint32_t kMove = 30;
inline constexpr uint32_t kOutputMode = 31;
inline constexpr uint32_t kPartFiles = 32;
inline constexpr uint32_t kLastType = 32;
}  // namespace SoundCommand

// SoundNameBlock (416 bytes): the file-name block of commands 2, 3, 6 and 24.
namespace SoundNameBlock {
inline constexpr uint32_t kValues = 0x0;     // 4 u32
inline constexpr uint32_t kZeros = 0x10;     // 4 u32; +16 is the file offset, see the readers
inline constexpr uint32_t kFileOffset = 0x10;
inline constexpr uint32_t kLength = 0x20;    // +32: byte count
inline constexpr uint32_t kNames = 0x24;     // 4 x 94 bytes
inline constexpr uint32_t kNameBytes = 94;
inline constexpr uint32_t kNameCount = 4;
inline constexpr uint32_t kBuilt = 0x19C;    // u16; the read scheduler's part-file flag
inline constexpr uint32_t kSize = 416;
}  // namespace SoundNameBlock

// Payloads, by command. A vec3 is three f32; id24 = typed ID & 0xFFFFFF.
namespace CmdLoadData {  // type 2
inline constexpr uint32_t kFirst = 0x8;     // SoundNameBlock
inline constexpr uint32_t kSecond = 0x1A8;  // SoundNameBlock
inline constexpr uint32_t kSize = 840;
}  // namespace CmdLoadData
namespace CmdLoadBank {  // type 3
inline constexpr uint32_t kId = 0x8;
inline constexpr uint32_t kBlock = 0xC;
inline constexpr uint32_t kSize = 428;
}  // namespace CmdLoadBank
namespace CmdWord {  // types 4, 8, 9, 10, 12, 15, 25, 31: one word
inline constexpr uint32_t kValue = 0x8;
inline constexpr uint32_t kSize = 12;
}  // namespace CmdWord
namespace CmdWordFlag {  // types 11, 13 (and 17: id, level)
inline constexpr uint32_t kValue = 0x8;
inline constexpr uint32_t kFlag = 0xC;
inline constexpr uint32_t kSize = 16;
}  // namespace CmdWordFlag
namespace CmdStart {  // type 5
inline constexpr uint32_t kId = 0x8;
inline constexpr uint32_t kPosition = 0xC;
inline constexpr uint32_t kVector = 0x18;
inline constexpr uint32_t kHandle = 0x24;
inline constexpr uint32_t kVolume = 0x28;
inline constexpr uint32_t kMinDistance = 0x2C;
inline constexpr uint32_t kMaxDistance = 0x30;
inline constexpr uint32_t kValue = 0x34;
inline constexpr uint32_t kSize = 56;
}  // namespace CmdStart
namespace CmdStream {  // type 6
inline constexpr uint32_t kNumber = 0x8;
inline constexpr uint32_t kHigh = 0xC;
inline constexpr uint32_t kA = 0x10;
inline constexpr uint32_t kB = 0x14;
inline constexpr uint32_t kC = 0x18;
inline constexpr uint32_t kD = 0x1C;
inline constexpr uint32_t kBlock = 0x20;
inline constexpr uint32_t kSize = 448;
}  // namespace CmdStream
namespace CmdStop {  // type 7
inline constexpr uint32_t kHandle = 0x8;
inline constexpr uint32_t kId = 0xC;
inline constexpr uint32_t kSize = 16;
}  // namespace CmdStop
namespace CmdListener {  // type 14
inline constexpr uint32_t kPosition = 0x8;
inline constexpr uint32_t kVelocity = 0x14;
inline constexpr uint32_t kFront = 0x20;
inline constexpr uint32_t kTop = 0x2C;
inline constexpr uint32_t kRight = 0x38;
inline constexpr uint32_t kIndex = 0x44;
inline constexpr uint32_t kSize = 72;
}  // namespace CmdListener
namespace CmdMaster {  // type 18
inline constexpr uint32_t kValue = 0x8;
inline constexpr uint32_t kA = 0xC;
inline constexpr uint32_t kB = 0x10;
inline constexpr uint32_t kSize = 20;
}  // namespace CmdMaster
namespace CmdReadBankFile {  // type 24
inline constexpr uint32_t kBlock = 0x8;
inline constexpr uint32_t kDestination = 0x1A8;
inline constexpr uint32_t kFlags = 0x1AC;
inline constexpr uint32_t kOpenFlag = 0x1B0;
inline constexpr uint32_t kSize = 436;
}  // namespace CmdReadBankFile
namespace CmdSetValue {  // types 28, 29
inline constexpr uint32_t kValue = 0x8;
inline constexpr uint32_t kHandle = 0xC;
inline constexpr uint32_t kId = 0x10;
inline constexpr uint32_t kSize = 20;
}  // namespace CmdSetValue
namespace CmdMove {  // type 30
inline constexpr uint32_t kPosition = 0x8;
inline constexpr uint32_t kVector = 0x14;
inline constexpr uint32_t kHandle = 0x20;
inline constexpr uint32_t kId = 0x24;
inline constexpr uint32_t kSize = 40;
}  // namespace CmdMove
namespace CmdPartFiles {  // type 32
inline constexpr uint32_t kCount = 0x8;
inline constexpr uint32_t kBlock = 0xC;      // read as a SoundNameBlock: its first name is +48
inline constexpr uint32_t kTemplate = 0x30;
inline constexpr uint32_t kSize = 428;
}  // namespace CmdPartFiles

// The engine records the commands name: the three words of a vec3 are copied, never the fourth.
inline constexpr uint32_t kSoundVec3Bytes = 12;
