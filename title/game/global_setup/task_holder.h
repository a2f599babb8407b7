// Class descriptors and the creator records (task holders) that make the front end's tasks on
// demand through a descriptor's create function.
#pragma once

#include <cstdint>

// ClassDescriptor (16 bytes of the title image): the base class's descriptor and the create
// function. Every task class answers its virtual slot 0 with its descriptor.
namespace ClassDescriptor {
inline constexpr uint32_t kBase = 0;     // 0 at the root
inline constexpr uint32_t kCreate = 12;  // no arguments; EAX = the new instance or 0
inline constexpr uint32_t kSize = 16;
}  // namespace ClassDescriptor

// TaskHolder (base of the holder family). Slots: 0 deleting destructor, 1 configure hook (task),
// 2 instantiate.
namespace TaskHolder {
inline constexpr uint32_t kVtable = 0;
inline constexpr uint32_t kSerial = 4;        // s32 stamped into the task's serial; -1 at first
inline constexpr uint32_t kInstance = 8;      // a task the holder holds, or 0
inline constexpr uint32_t kInstanceRef = 12;  // address of a task pointer kept elsewhere, or 0
inline constexpr uint32_t kDescriptor = 16;
inline constexpr uint32_t kSize = 20;

inline constexpr uint32_t kConfigureSlot = 1;
inline constexpr uint32_t kTaskReadHolderSlot = 39;  // task slot: takes its parameters (holder)
inline constexpr int32_t kNoSerial = -1;
}  // namespace TaskHolder

// PromptHolder (24 bytes): the creator record of the prompt task.
namespace PromptHolder {
inline constexpr uint32_t kData = 20;  // static data the prompt formats into its text
inline constexpr uint32_t kSize = 24;
}  // namespace PromptHolder

// PanelHolder (68 bytes).
namespace PanelHolder {
inline constexpr uint32_t kPackage = 20;
inline constexpr uint32_t kId = 24;
inline constexpr uint32_t kLayoutWidth = 28;
inline constexpr uint32_t kLayoutHeight = 32;
inline constexpr uint32_t kData = 36;
inline constexpr uint32_t kWord40 = 40;
inline constexpr uint32_t kFlags = 44;
inline constexpr uint32_t kWord48 = 48;
inline constexpr uint32_t kWord52 = 52;
inline constexpr uint32_t kA = 56;
inline constexpr uint32_t kB = 60;
inline constexpr uint32_t kScale = 64;  // f32
inline constexpr uint32_t kSize = 68;

inline constexpr uint32_t kDefaultPackage = 0x0100002D;
inline constexpr uint32_t kInitFlags = 0x30;
}  // namespace PanelHolder

// MenuHolder (44 bytes).
namespace MenuHolder {
inline constexpr uint32_t kDescriptor2 = 20;
inline constexpr uint32_t kItemCount = 24;
inline constexpr uint32_t kItems = 28;
inline constexpr uint32_t kLayoutWidth = 32;   // f32, 640.0
inline constexpr uint32_t kLayoutHeight = 36;  // f32, 480.0
inline constexpr uint32_t kStyle = 40;         // s32, 3
inline constexpr uint32_t kSize = 44;
}  // namespace MenuHolder

// MenuItemHolder (72 bytes, in arrays of the title's data).
namespace MenuItemHolder {
inline constexpr uint32_t kItemFlags = 68;
inline constexpr uint32_t kSize = 72;
}  // namespace MenuItemHolder

// Sizes of the objects the create functions allocate.
namespace TaskCreateSize {
inline constexpr uint32_t kGameStartTask = 45768;
inline constexpr uint32_t kFrontEndRoot = 144;
inline constexpr uint32_t kTaskSequence = 148;
inline constexpr uint32_t kIntroSequence = 152;
inline constexpr uint32_t kPromptTask = 148;
inline constexpr uint32_t kPackageTask = 144;
inline constexpr uint32_t kFrontEndScreen = 376;
inline constexpr uint32_t kPlainScreenA = 728;
inline constexpr uint32_t kTimedScreen = 732;
inline constexpr uint32_t kStorageCheckScreen = 364;
}  // namespace TaskCreateSize
