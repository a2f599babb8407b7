// Stand-ins for the system library's save services that the save storage calls: files with
// overlapped transfers, last error, drive space, save-game creation and enumeration on the
// user-data drive, data signatures and the launch of the default image. They have no guest
// addresses (called by name) and work over the kernel's exports through the title's import slots,
// as the library does.
#pragma once

#include <cstdint>

// Kernel exports the stand-ins call, by ordinal.
namespace XapiKernel {
inline constexpr uint32_t kNtAllocateVirtualMemory = 184;
inline constexpr uint32_t kNtClose = 187;
inline constexpr uint32_t kNtCreateFile = 190;
inline constexpr uint32_t kNtFreeVirtualMemory = 199;
inline constexpr uint32_t kNtOpenFile = 202;
inline constexpr uint32_t kNtQueryDirectoryFile = 207;
inline constexpr uint32_t kNtQueryInformationFile = 211;
inline constexpr uint32_t kNtQueryVolumeInformationFile = 218;
inline constexpr uint32_t kNtReadFile = 219;
inline constexpr uint32_t kNtWriteFile = 236;
inline constexpr uint32_t kXboxSignatureKey = 325;  // data: the 16-byte signature key
inline constexpr uint32_t kXcSHAInit = 335;
inline constexpr uint32_t kXcSHAUpdate = 336;
inline constexpr uint32_t kXcSHAFinal = 337;
inline constexpr uint32_t kXcHMAC = 340;
}  // namespace XapiKernel

// Kernel status codes the stand-ins meet.
namespace NtStatus {
inline constexpr uint32_t kSuccess = 0;
inline constexpr uint32_t kPending = 0x103;
inline constexpr uint32_t kNoMoreFiles = 0x80000006u;
inline constexpr uint32_t kNotImplemented = 0xC0000002u;
inline constexpr uint32_t kInvalidHandle = 0xC0000008u;
inline constexpr uint32_t kEndOfFile = 0xC0000011u;
inline constexpr uint32_t kAccessDenied = 0xC0000022u;
inline constexpr uint32_t kObjectNameNotFound = 0xC0000034u;
inline constexpr uint32_t kObjectNameCollision = 0xC0000035u;
inline constexpr uint32_t kObjectPathNotFound = 0xC000003Au;
inline constexpr uint32_t kDiskFull = 0xC000007Fu;
inline bool is_error(uint32_t status) { return (status >> 30) == 3; }
}  // namespace NtStatus

// The library's error codes (its last error and the save services' results).
namespace XapiError {
inline constexpr uint32_t kSuccess = 0;
inline constexpr uint32_t kFileNotFound = 2;
inline constexpr uint32_t kPathNotFound = 3;
inline constexpr uint32_t kAccessDenied = 5;
inline constexpr uint32_t kInvalidHandle = 6;
inline constexpr uint32_t kNoMoreFiles = 18;
inline constexpr uint32_t kGenFailure = 31;
inline constexpr uint32_t kHandleEof = 38;
inline constexpr uint32_t kNotSupported = 50;
inline constexpr uint32_t kInvalidParameter = 87;
inline constexpr uint32_t kDiskFull = 112;
inline constexpr uint32_t kCallNotImplemented = 120;
inline constexpr uint32_t kInsufficientBuffer = 122;
inline constexpr uint32_t kAlreadyExists = 183;
inline constexpr uint32_t kIoIncomplete = 996;
inline constexpr uint32_t kIoPending = 997;
}  // namespace XapiError

// The library's argument values.
namespace XapiFile {
inline constexpr uint32_t kInvalidHandle = 0xFFFFFFFFu;
inline constexpr uint32_t kGenericRead = 0x80000000u;
inline constexpr uint32_t kGenericWrite = 0x40000000u;
// Creation dispositions.
inline constexpr uint32_t kCreateNew = 1;
inline constexpr uint32_t kCreateAlways = 2;
inline constexpr uint32_t kOpenExisting = 3;
inline constexpr uint32_t kOpenAlways = 4;
inline constexpr uint32_t kTruncateExisting = 5;
// Flags.
inline constexpr uint32_t kFlagOverlapped = 0x40000000u;
inline constexpr uint32_t kFlagNoBuffering = 0x20000000u;
inline constexpr uint32_t kAttributeNormal = 0x80;
inline constexpr uint32_t kAttributeDirectory = 0x10;
}  // namespace XapiFile

// The overlapped-transfer record (20 bytes): the kernel's status block in its first 8 bytes.
namespace Overlapped {
inline constexpr uint32_t kStatus = 0x0;
inline constexpr uint32_t kBytes = 0x4;
inline constexpr uint32_t kOffsetLow = 0x8;
inline constexpr uint32_t kOffsetHigh = 0xC;
inline constexpr uint32_t kEvent = 0x10;
inline constexpr uint32_t kSize = 20;
}  // namespace Overlapped

// The kernel's records the stand-ins build.
namespace ObjectAttributes {
inline constexpr uint32_t kRootDirectory = 0x0;
inline constexpr uint32_t kObjectName = 0x4;  // ObjectString
inline constexpr uint32_t kAttributes = 0x8;
inline constexpr uint32_t kSize = 12;
inline constexpr uint32_t kCaseInsensitive = 0x40;
}  // namespace ObjectAttributes

namespace ObjectString {
inline constexpr uint32_t kLength = 0x0;     // u16
inline constexpr uint32_t kMaxLength = 0x2;  // u16
inline constexpr uint32_t kBuffer = 0x4;
inline constexpr uint32_t kSize = 8;
}  // namespace ObjectString

namespace IoStatusBlock {
inline constexpr uint32_t kStatus = 0x0;
inline constexpr uint32_t kInformation = 0x4;
inline constexpr uint32_t kSize = 8;
}  // namespace IoStatusBlock

// The locals of a file open: the handle the kernel writes, then the open's status block.
namespace XapiHandleOut {
inline constexpr uint32_t kHandle = 0x0;
inline constexpr uint32_t kStatusBlock = 0x4;
inline constexpr uint32_t kSize = 4 + IoStatusBlock::kSize;
}  // namespace XapiHandleOut

// The locals of a virtual-memory allocation or release: the region's base and its size, both
// passed by address.
namespace XapiMemoryRequest {
inline constexpr uint32_t kBase = 0x0;
inline constexpr uint32_t kRegionSize = 0x4;
inline constexpr uint32_t kSize = 8;
}  // namespace XapiMemoryRequest

// Kernel file-open values.
namespace NtFile {
inline constexpr uint32_t kListDirectory = 0x1;
inline constexpr uint32_t kReadAttributes = 0x80;
inline constexpr uint32_t kSynchronize = 0x100000;
inline constexpr uint32_t kShareReadWrite = 0x3;
// Dispositions.
inline constexpr uint32_t kOpen = 1;
inline constexpr uint32_t kCreate = 2;
inline constexpr uint32_t kOpenIf = 3;
inline constexpr uint32_t kOverwrite = 4;
inline constexpr uint32_t kOverwriteIf = 5;
// Options.
inline constexpr uint32_t kDirectoryFile = 0x1;
inline constexpr uint32_t kNoIntermediateBuffering = 0x8;
inline constexpr uint32_t kSynchronousIo = 0x20;
inline constexpr uint32_t kNonDirectoryFile = 0x40;
// Information classes.
inline constexpr uint32_t kDirectoryInformation = 1;
inline constexpr uint32_t kStandardInformation = 5;
inline constexpr uint32_t kFsSizeInformation = 3;
// Virtual memory.
inline constexpr uint32_t kMemCommitReserve = 0x3000;
inline constexpr uint32_t kMemRelease = 0x8000;
inline constexpr uint32_t kPageReadWrite = 0x4;
}  // namespace NtFile

// FileDirectoryInformation (one entry per query).
namespace FileDirectoryInfo {
inline constexpr uint32_t kCreationTime = 0x8;
inline constexpr uint32_t kLastAccessTime = 0x10;
inline constexpr uint32_t kLastWriteTime = 0x18;
inline constexpr uint32_t kEndOfFile = 0x28;
inline constexpr uint32_t kAttributes = 0x38;
inline constexpr uint32_t kNameLength = 0x3C;
inline constexpr uint32_t kName = 0x40;  // narrow characters, not terminated
}  // namespace FileDirectoryInfo

// FileStandardInformation (24 bytes): the file's length at +8.
namespace FileStandardInfo {
inline constexpr uint32_t kAllocationSize = 0x0;
inline constexpr uint32_t kEndOfFile = 0x8;
inline constexpr uint32_t kSize = 24;
}  // namespace FileStandardInfo

// FileFsSizeInformation (24 bytes).
namespace FsSizeInfo {
inline constexpr uint32_t kTotalUnits = 0x0;      // u64
inline constexpr uint32_t kAvailableUnits = 0x8;  // u64
inline constexpr uint32_t kSectorsPerUnit = 0x10;
inline constexpr uint32_t kBytesPerSector = 0x14;
inline constexpr uint32_t kSize = 24;
}  // namespace FsSizeInfo

// The save-game find record (836 bytes): the file-find record, the save game's directory path
// (ending in a separator) and its display name.
namespace SaveGameFind {
inline constexpr uint32_t kAttributes = 0x0;
inline constexpr uint32_t kCreationTime = 0x4;
inline constexpr uint32_t kLastAccessTime = 0xC;
inline constexpr uint32_t kLastWriteTime = 0x14;
inline constexpr uint32_t kSizeHigh = 0x1C;
inline constexpr uint32_t kSizeLow = 0x20;
inline constexpr uint32_t kFileName = 0x2C;  // char[260]
inline constexpr uint32_t kFileNameSize = 260;
inline constexpr uint32_t kPath = 0x140;  // char[260]
inline constexpr uint32_t kPathSize = 260;
inline constexpr uint32_t kName = 0x244;  // u16[128]
inline constexpr uint32_t kNameChars = 128;
inline constexpr uint32_t kSize = 836;
}  // namespace SaveGameFind

// A save game is a directory of the drive root holding its metadata file, whose text (16-bit
// characters) carries the display name on a line "Name=...".
namespace SaveGameMeta {
inline constexpr const char* kFileName = "SaveMeta.xbx";
inline constexpr const char* kNameKey = "Name=";
inline constexpr uint32_t kReadLimit = 1024;
inline constexpr uint32_t kDirNameProbes = 16;
}  // namespace SaveGameMeta

// The signature calculation's context: the SHA-1 context of the data, the key and the digest.
namespace SignatureContext {
inline constexpr uint32_t kSha = 0x0;  // 92 bytes
inline constexpr uint32_t kKey = 0x5C;
inline constexpr uint32_t kKeySize = 16;
inline constexpr uint32_t kDigest = 0x6C;
inline constexpr uint32_t kDigestSize = 20;
inline constexpr uint32_t kSize = 0x80;
inline constexpr uint32_t kAllocation = 0x1000;  // one page
}  // namespace SignatureContext

// The enumeration state behind a save-game find handle.
namespace SaveGameEnum {
inline constexpr uint32_t kDirectory = 0x0;  // kernel handle of the drive root
inline constexpr uint32_t kRoot = 0x4;       // char[260], the root path as given
inline constexpr uint32_t kRootSize = 260;
inline constexpr uint32_t kAllocation = 0x1000;
}  // namespace SaveGameEnum

// The launch data the system hands from one title image to the next (the record of the default
// image).
namespace LaunchData {
inline constexpr uint32_t kSize = 3072;
inline constexpr uint32_t kNoneLeft = 1168;       // the system's answer when none is left
inline constexpr uint32_t kRelaunchWordSize = 7;  // the option word and its terminator
}  // namespace LaunchData

// The last error of the calling thread, as the save services leave it.
uint32_t xapi_last_error();
void xapi_set_last_error(uint32_t error);
