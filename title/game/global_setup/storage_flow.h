// The front end's save/load flow: the state machine that posts storage commands and messages to
// the front-end save object and reads back their result codes.
#pragma once

#include <cstdint>

// StorageFlow: its vtable's slot 0 (argument 1 after a load, 2 when given up) ends the flow.
namespace StorageFlow {
inline constexpr uint32_t kState = 4;      // 1..20 while running, 0 when finished
inline constexpr uint32_t kMode = 8;       // tested for zero / non-zero
inline constexpr uint32_t kSaveMode = 16;  // non-zero: a save of the game in progress
inline constexpr uint32_t kWord20 = 20;    // 1 after the overwrite question
inline constexpr uint32_t kFinishSlot = 0;
inline constexpr uint32_t kStates = 20;
inline constexpr uint32_t kDefaultState = 10;
inline constexpr uint32_t kStateSaving = 20;  // the saving message is shown
}  // namespace StorageFlow

// The front-end save object's fields the flow uses.
namespace FrontEndSaveFlow {
inline constexpr uint32_t kByte132 = 132;
inline constexpr uint32_t kCommandBlock = 180;
inline constexpr uint32_t kFlowMode = 628;         // copy of the flow's +8
inline constexpr uint32_t kFlowSaveMode = 632;     // copy of the flow's +16
inline constexpr uint32_t kImage = 652;            // SaveImageHeader
inline constexpr uint32_t kSlots = 968;            // three SaveSlotRecords
inline constexpr uint32_t kSelectedSlot = 137912;  // s32, -1 = none
inline constexpr uint32_t kPanel = 137920;
inline constexpr uint32_t kCountdown = 138036;
}  // namespace FrontEndSaveFlow

// The bodies the flow's tables name: its own 20 states' table and the two tables of result codes.
namespace StorageFlowCase {
inline constexpr uint32_t kFirstCommand = 0x167C6;
inline constexpr uint32_t kAfterScan = 0x167E9;
inline constexpr uint32_t kByResultA = 0x16802;
inline constexpr uint32_t kAfterCreate = 0x1690B;
inline constexpr uint32_t kAfterWrite = 0x16947;
inline constexpr uint32_t kDamagedAgain = 0x1697F;
inline constexpr uint32_t kByResultB = 0x169B2;
inline constexpr uint32_t kAfterQuestion = 0x16A15;
inline constexpr uint32_t kAfterMessage = 0x16A37;
inline constexpr uint32_t kToState15 = 0x16A47;
inline constexpr uint32_t kAfterScanB = 0x16A53;
inline constexpr uint32_t kResetAndScan = 0x16A6F;
inline constexpr uint32_t kOpenPanel = 0x16BAA;
inline constexpr uint32_t kCreateSlot = 0x16C55;
inline constexpr uint32_t kMessageState7 = 0x16D7B;
inline constexpr uint32_t kUnselect = 0x16DA6;
inline constexpr uint32_t kGiveUp = 0x16DCB;
inline constexpr uint32_t kMessageState20 = 0x16DE6;
inline constexpr uint32_t kFinishLoad = 0x16E1C;
inline constexpr uint32_t kMessageState17 = 0x16F2A;
// Targets of the two result tables.
inline constexpr uint32_t kToState10 = 0x167DB;
inline constexpr uint32_t kVerify = 0x16817;
inline constexpr uint32_t kToState16 = 0x168BA;
inline constexpr uint32_t kAskOverwrite = 0x168C6;
inline constexpr uint32_t kDamaged = 0x168D7;
inline constexpr uint32_t kSelectSlot = 0x169C5;
inline constexpr uint32_t kMessageDamaged = 0x16B30;
inline constexpr uint32_t kDeselectReturn = 0x16BFF;
// The result tables' ranges: codes -5..1 and 1..7.
inline constexpr int32_t kTableALow = -5;
inline constexpr int32_t kTableAHigh = 1;
inline constexpr int32_t kTableBLow = 1;
inline constexpr int32_t kTableBHigh = 7;
}  // namespace StorageFlowCase

// The messages and commands the flow posts.
namespace StorageFlowRequest {
inline constexpr uint32_t kNoId = 0xFFFFFFFFu;
inline constexpr uint32_t kOverwriteId = 0x22020003;
inline constexpr uint32_t kDamagedId = 0x22010009;
inline constexpr uint32_t kState20Id = 0x280005EE;
inline constexpr uint32_t kScanUnits = 256;
inline constexpr uint32_t kLoadMode = 1;
inline constexpr uint32_t kWriteNew = 0x21;
inline constexpr uint32_t kWriteOver = 0x31;
inline constexpr uint32_t kPanelTime = 200;
}  // namespace StorageFlowRequest
