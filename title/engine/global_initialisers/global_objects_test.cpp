/*
 * Runs a title's static-object start-up and shutdown routines against faked guest functions and
 * checks which calls they make, in what order and with what registers and stack arguments. On the
 * start-up side, an initialiser constructs one object in place and then hands an exit routine to
 * atexit, or makes the atexit call alone. On the shutdown side, an exit routine jumps to one
 * object's destructor, walks a static array backwards, or returns at once. The expectations sit in
 * tables, and a loop in each table-driven test runs a row and compares it with what the fakes
 * recorded. The start-up and shutdown tables are tied together by the exit routines and object
 * addresses they share, so a change to one usually needs a matching change in the other.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/engine/global_initialisers/global_initialisers.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_debug_tools.h"
#include "title/symbols/engine_engine_classes.h"
#include "title/symbols/engine_geometry_queries.h"
#include "title/symbols/engine_global_initialisers.h"
#include "title/symbols/engine_renderer.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_resources.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_camera_modes.h"
#include "title/symbols/game_character_a_states_3.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_1.h"
#include "title/symbols/game_objects_2.h"
#include "title/symbols/game_objects_3.h"
#include "title/symbols/game_objects_4.h"
#include "title/symbols/game_objects_5.h"
#include "title/symbols/game_scene_setters.h"
#include "title/symbols/game_screen_classes.h"
#include "title/symbols/game_screen_objects_1.h"
#include "title/symbols/game_world_entities_4.h"
#include "title/symbols/platform.h"

namespace global_objects_test {

// Adds nothing to GuestTest; it only gives these tests a suite name of their own. GoogleTest
// builds a new fixture object for each test, so the fakes are set up again inside each test body
// that needs them.
class GlobalObjectsTest : public GuestTest {};

// A construct-and-register initialiser: the object it builds, the constructor's stack arguments
// and the exit routine it registers.
struct Construct {
  // The callable that the test runs through call_std. The other fields are 32-bit guest values
  // that are compared with what the fakes recorded, or used to choose which fake to install.
  GuestFn init;
  // Guest address at which the fake constructor is installed. Several rows may share it:
  // PanelHolder_ctor, for instance, builds both OptionsPanelHolder and MenuAttached447A48, so this
  // field does not identify a row.
  uint32_t ctor;
  // Storage the constructor must receive in ECX. The initialiser allocates nothing: the object
  // lives at this fixed guest address, and the matching exit routine later works on the same
  // address.
  uint32_t object;
  // Listed from the top of the stack down, one 32-bit slot each. Trailing zeros must be written
  // out, because the size of this list also sets how many bytes the fake constructor pops: {3u,
  // 0u} means 8 bytes, not 4.
  std::vector<uint32_t> args;
  // Guest address expected as atexit's argument. Here it is only compared and never run; the exit
  // tests further down run the routines themselves.
  uint32_t exit;
};

// Builds the table once, on the first call, and hands out the same vector afterwards. Rows follow
// the order of the initialisers' numbers, but the test does not depend on that order, because it
// clears the recorded calls before each row. The row position is what a failure message shows, so
// inserting a row renumbers those after it.
const std::vector<Construct>& construct_cases() {
  static const std::vector<Construct> cases = {
      {GlobalInit_280830,
       guest_addr::SettingsBlock_ctor,
       guest_data::SettingsBlock,
       {},
       guest_addr::ExitRoutine_282190},
      {GlobalInit_280850,
       guest_addr::StorageCheckScreen_ctor,
       guest_data::StorageCheckScreen_42A7F8,
       {},
       guest_addr::ExitRoutine_2821A0},
      {GlobalInit_2809B0,
       guest_addr::FrontEndRoot_ctor,
       guest_data::FrontEndRoot,
       {},
       guest_addr::ExitRoutine_2821D0},
      {GlobalInit_2809D0,
       guest_addr::PanelHolder_ctor,
       guest_data::OptionsPanelHolder,
       {guest_data::GlobalPanelHolderData, 0x28000737u, 0u, 30u},
       guest_addr::ExitRoutine_2821E0},
      {GlobalInit_280A20,
       guest_addr::MenuHolder_ctor,
       guest_data::OptionsMenuHolder,
       {guest_data::ClassDescriptor_2EF0CC, GlobalImageData::kOptionsMenuItems, 8u},
       guest_addr::ExitRoutine_282210},
      {GlobalInit_280AC0,
       guest_addr::GameApplication_ctor,
       guest_data::GameApplicationInstance,
       {},
       guest_addr::ExitRoutine_282300},
      {GlobalInit_280AE0,
       guest_addr::AssetRefManager_ctor,
       guest_data::AssetRefManager,
       {},
       guest_addr::ExitRoutine_282320},
      {GlobalInit_280B00,
       guest_addr::GameState_ctor,
       guest_data::GameState,
       {},
       guest_addr::ExitRoutine_282330},
      {GlobalInit_280B20,
       guest_addr::KeyedSmallObject_ctor,
       guest_data::LoadReturnArea,
       {0x10000A9u, 0u, 0u, 0u},
       guest_addr::ExitRoutine_282340},
      {GlobalInit_280B50,
       guest_addr::InterimScreen_ctor,
       guest_data::InterimScreen,
       {},
       guest_addr::ExitRoutine_282350},
      {GlobalInit_280B70,
       guest_addr::InitPoolTables,
       guest_data::GameProgress,
       {},
       guest_addr::ExitRoutine_282360},
      {GlobalInit_280BD0,
       guest_addr::AssetManager_Construct,
       guest_data::AssetManager,
       {3u, 0u},
       guest_addr::ExitRoutine_2823B0},
      {GlobalInit_280BF0,
       guest_addr::SmallObject2f2498_ctor,
       guest_data::SmallObject2F2498_446668,
       {0x100015Cu, 0u, 0u, 0u},
       guest_addr::ExitRoutine_2823C0},
      {GlobalInit_280C20,
       guest_addr::SmallObject2f25d0_ctor,
       guest_data::SmallObject2F25D0_4467A0,
       {0x1000008u, 0u, 0u, 0u},
       guest_addr::ExitRoutine_2823D0},
      {GlobalInit_280C50,
       guest_addr::SmallObject2f26a8_ctor,
       guest_data::SmallObject2F26A8_4468C8,
       {0x1000058u, 0u, 0u, 0u},
       guest_addr::ExitRoutine_2823E0},
      {GlobalInit_280C80,
       guest_addr::SmallObject2f2780_ctor,
       guest_data::SmallObject2F2780_4469F0,
       {0x1000043u, 0u, 0u, 0u},
       guest_addr::ExitRoutine_2823F0},
      {GlobalInit_280CB0,
       guest_addr::SmallObject2f2918_ctor,
       guest_data::SmallObject2F2918_446B18,
       {0x100000Eu, 0u, 0u, 0u},
       guest_addr::ExitRoutine_282400},
      {GlobalInit_280CE0,
       guest_addr::SmallObject2f29f0_ctor,
       guest_data::SmallObject2F29F0_446C40,
       {0x1000074u, 0u, 0u, 0u},
       guest_addr::ExitRoutine_282410},
      {GlobalInit_280D10,
       guest_addr::SmallObject2f2ac8_ctor,
       guest_data::SmallObject2F2AC8_446D68,
       {0x100001Du, 0u, 0u, 0u},
       guest_addr::ExitRoutine_282420},
      {GlobalInit_280D40,
       guest_addr::SmallObject2f2ba0_ctor,
       guest_data::SmallObject2F2BA0_446E90,
       {0x100001Bu, 0u, 0u, 0u},
       guest_addr::ExitRoutine_282430},
      {GlobalInit_280D70,
       guest_addr::SmallObject2f2cb8_ctor,
       guest_data::SmallObject2F2CB8_446FB8,
       {0x100003Du, 0u, 0u, 0u},
       guest_addr::ExitRoutine_282440},
      {GlobalInit_280DA0,
       guest_addr::SmallObject2f2db0_ctor,
       guest_data::SmallObject2F2DB0_4470F0,
       {0x100001Eu, 0u, 0u, 0u},
       guest_addr::ExitRoutine_282450},
      {GlobalInit_280DD0,
       guest_addr::SmallObject2f2eb0_ctor,
       guest_data::SmallObject2F2EB0_447220,
       {0x1000009u, 0u, 0u, 0u},
       guest_addr::ExitRoutine_282460},
      {GlobalInit_280E00,
       guest_addr::SmallObject2f3210_ctor,
       guest_data::SmallObject2F3210_447350,
       {0x1000007u, 0u, 0u, 0u},
       guest_addr::ExitRoutine_282470},
      {GlobalInit_280E30,
       guest_addr::SmallObject2f32e8_ctor,
       guest_data::SmallObject2F32E8_447478,
       {0x1000007u, 0u, 0u, 0u},
       guest_addr::ExitRoutine_282480},
      {GlobalInit_280E60,
       guest_addr::SmallObject2f3a80_ctor,
       guest_data::SmallObject2F3A80_4475A0,
       {0x100000Au, 0u, 0u, 0u},
       guest_addr::ExitRoutine_282490},
      {GlobalInit_280E90,
       guest_addr::SmallObject2f3b58_ctor,
       guest_data::SmallObject2F3B58_4476C8,
       {0x1000020u, 0u, 0u, 0u},
       guest_addr::ExitRoutine_2824A0},
      {GlobalInit_280EC0,
       guest_addr::SmallObject2f3c30_ctor,
       guest_data::SmallObject2F3C30_4477F0,
       {0x100002Bu, 0u, 0u, 0u},
       guest_addr::ExitRoutine_2824B0},
      {GlobalInit_280EF0,
       guest_addr::SmallObject2f4318_ctor,
       guest_data::SmallObject2F4318_447918,
       {0x100002Eu, 0u, 0u, 0u},
       guest_addr::ExitRoutine_2824C0},
      {GlobalInit_280F20,
       guest_addr::PanelHolder_ctor,
       guest_data::MenuAttached447A48,
       {guest_data::ClassDescriptor_2F4FA4, 0x280005BEu, 40u, 60u},
       guest_addr::ExitRoutine_2824D0},
      {GlobalInit_280F60,
       guest_addr::PanelHolder_ctor,
       guest_data::PanelHolder_447A90,
       {guest_data::ClassDescriptor_2F4FA4, 0x280005BEu, 40u, 20u},
       guest_addr::ExitRoutine_2824E0},
      {GlobalInit_280FA0,
       guest_addr::PanelHolder_ctor,
       guest_data::MenuAttached447AD8,
       {guest_data::ClassDescriptor_2F4FB8, 0x2203001Fu, 40u, 20u},
       guest_addr::ExitRoutine_2824F0},
      {GlobalInit_280FE0,
       guest_addr::MenuScreen2F47D0_Construct,
       guest_data::MenuScreen447B20,
       {},
       guest_addr::ExitRoutine_282630},
      {GlobalInit_281000,
       guest_addr::MenuScreen2F4880_Construct,
       guest_data::MenuScreen447CD8,
       {},
       guest_addr::ExitRoutine_282640},
      {GlobalInit_281020,
       guest_addr::MenuScreen2F4930_Construct,
       guest_data::MenuScreen447E90,
       {},
       guest_addr::ExitRoutine_282650},
      {GlobalInit_281060,
       guest_addr::PanelHolder_ctor,
       guest_data::MenuAttached448048,
       {guest_data::ClassDescriptor_2F5084, 0x28000898u, 40u, 20u},
       guest_addr::ExitRoutine_282540},
      {GlobalInit_2810B0,
       guest_addr::MenuScreen2F4AB0_Construct,
       guest_data::MenuScreen448090,
       {},
       guest_addr::ExitRoutine_282570},
      {GlobalInit_2810D0,
       guest_addr::SmallObject2f4e48_ctor,
       guest_data::FrontEndMenuArea,
       {0x1000029u, 0u, 0u, 0u},
       guest_addr::ExitRoutine_282660},
      {GlobalInit_281120,
       guest_addr::MenuHolder_ctor,
       guest_data::SecondScreenHolder,
       {guest_data::TypeDescriptor2F446C, guest_data::MenuItemHolders_348B98, 7u},
       guest_addr::ExitRoutine_282600},
      {GlobalInit_281160,
       guest_addr::SmallObject2f5630_ctor,
       guest_data::SmallObject2F5630_4486F8,
       {0x100003Au, 1u, 3u, 0u},
       guest_addr::ExitRoutine_282670},
      {GlobalInit_281190,
       guest_addr::SmallObject61B0_ConstructKeyed,
       guest_data::SmallObject2F61B0_448820,
       {0x1000039u, 1u, 2u, 0u},
       guest_addr::ExitRoutine_282680},
      {GlobalInit_2811C0,
       guest_addr::SmallObject6B58_ConstructKeyed,
       guest_data::SmallObject6B58Instance,
       {0x1000037u, 1u, 1u, 0u},
       guest_addr::ExitRoutine_282690},
      {GlobalInit_2811F0,
       guest_addr::SmallObject6E20_ConstructKeyed,
       guest_data::SmallObject2F6E20_448B10,
       {0x100006Du, 0u, 0u, 0u},
       guest_addr::ExitRoutine_2826A0},
      {GlobalInit_281220,
       guest_addr::SmallObject6EF8_ConstructKeyed,
       guest_data::SmallObject2F6EF8_448C38,
       {0x1000082u, 0u, 0u, 0u},
       guest_addr::ExitRoutine_2826B0},
      {GlobalInit_281250,
       guest_addr::StageSwitchObject_ConstructKeyed,
       guest_data::SmallObject2F7770_448D60,
       {0x1000087u, 1u, 6u, 0u},
       guest_addr::ExitRoutine_2826C0},
      {GlobalInit_281280,
       guest_addr::SmallObject8200_ConstructKeyed,
       guest_data::SmallObject2F8200_448E98,
       {0x100001Au, 0u, 0u, 0u},
       guest_addr::ExitRoutine_2826D0},
      {GlobalInit_2812B0,
       guest_addr::SmallObject3B_Construct,
       guest_data::SmallObject3BInstance,
       {0x100003Bu, 2u, 1u, 0u},
       guest_addr::ExitRoutine_2826E0},
      {GlobalInit_2812E0,
       guest_addr::SmallObject150_Construct,
       guest_data::SmallObject150Instance,
       {0x1000150u, 0u, 0u, 0u},
       guest_addr::ExitRoutine_2826F0},
      {GlobalInit_281310,
       guest_addr::SmallObject151_Construct,
       guest_data::SmallObject151Instance,
       {0x1000151u, 0u, 0u, 0u},
       guest_addr::ExitRoutine_282700},
      {GlobalInit_281340,
       guest_addr::KeyedSmallObject2FABD0_Construct,
       guest_data::SmallObject2FABD0_449348,
       {0x100005Bu, 2u, 3u, 0x500000Cu},
       guest_addr::ExitRoutine_282710},
      {GlobalInit_281370,
       guest_addr::KeyedSmallObject2FABD0_Construct,
       guest_data::SmallObject2FABD0_449470,
       {0x100005Bu, 2u, 3u, 0x500000Bu},
       guest_addr::ExitRoutine_282720},
      {GlobalInit_2813A0,
       guest_addr::KeyedSmallObjectB_ConstructKeyed,
       guest_data::KeyedSmallObjectBInstance,
       {0x100005Au, 2u, 2u, 0u},
       guest_addr::ExitRoutine_282730},
      {GlobalInit_281480,
       guest_addr::PackageSmallObject_ConstructKeyed,
       guest_data::PackageSmallObjectInstance,
       {0x10000ECu, 2u, 6u, 0u},
       guest_addr::ExitRoutine_282740},
      {GlobalInit_2814B0,
       guest_addr::ProgressSettingSmallObject_ConstructKeyed,
       guest_data::SmallObject2FCE78_449808,
       {0x1000038u, 3u, 1u, 0x5000009u},
       guest_addr::ExitRoutine_282750},
      {GlobalInit_2814E0,
       guest_addr::ProgressBitsSmallObject_Construct,
       guest_data::SmallObject2FDB50_449930,
       {0x1000059u, 3u, 3u, 0u},
       guest_addr::ExitRoutine_282760},
      {GlobalInit_281510,
       guest_addr::ModeTwoSmallObject_Construct,
       guest_data::SmallObject2FE098_449A58,
       {0x100005Cu, 3u, 2u, 0u},
       guest_addr::ExitRoutine_282770},
      {GlobalInit_281540,
       guest_addr::ZoneControl_Setup,
       guest_data::SmallObject2FE668_449C70,
       {0x10000E5u, 3u, 6u, 0u},
       guest_addr::ExitRoutine_282780},
      {GlobalInit_281570,
       guest_addr::KeyedSmallObject2FF5A0_Construct,
       guest_data::SmallObject2FF5A0_449DA0,
       {0x10000A1u, 4u, 4u, 0u},
       guest_addr::ExitRoutine_282790},
      {GlobalInit_2815A0,
       guest_addr::KeyedSmallObjectC_Construct,
       guest_data::KeyedSmallObjectCInstance,
       {0x10000EDu, 4u, 6u, 0u},
       guest_addr::ExitRoutine_2827A0},
      {GlobalInit_2815D0,
       guest_addr::KeyedSmallObjectA_Construct,
       guest_data::SmallObject302E78_44A010,
       {0x10000A2u, 4u, 5u, 0u},
       guest_addr::ExitRoutine_2827B0},
      {GlobalInit_281600,
       guest_addr::KeyedSmallObjectB_Construct,
       guest_data::SmallObject3055D8_44A138,
       {0x100005Du, 4u, 1u, 0u},
       guest_addr::ExitRoutine_2827C0},
      {GlobalInit_281630,
       guest_addr::SmallObject306f58_ctor,
       guest_data::SmallObject306F58_44A260,
       {0x1000154u, 0u, 0u, 0u},
       guest_addr::ExitRoutine_2827D0},
      {GlobalInit_281660,
       guest_addr::SmallObject307030_ctor,
       guest_data::SmallObject307030_44A388,
       {0x1000156u, 0u, 0u, 0u},
       guest_addr::ExitRoutine_2827E0},
      {GlobalInit_281690,
       guest_addr::SmallObject307108_ctor,
       guest_data::SmallObject307108_44A4B0,
       {0x1000155u, 0u, 0u, 0u},
       guest_addr::ExitRoutine_2827F0},
      {GlobalInit_2816C0,
       guest_addr::SmallObject306e80_ctor,
       guest_data::SmallObject306E80_44A5D8,
       {0x100005Eu, 4u, 2u, 0u},
       guest_addr::ExitRoutine_282800},
      {GlobalInit_2816F0,
       guest_addr::SmallObject307460_ctor,
       guest_data::SmallObject307460_44A700,
       {0x100005Fu, 4u, 3u, 0x500000Bu},
       guest_addr::ExitRoutine_282810},
      {GlobalInit_281720,
       guest_addr::SmallObject307460_ctor,
       guest_data::SmallObject307460_44A828,
       {0x100005Fu, 4u, 3u, 0x500000Cu},
       guest_addr::ExitRoutine_282820},
      {GlobalInit_281750,
       guest_addr::SmallObject307460_ctor,
       guest_data::SmallObject307460_44A950,
       {0x100005Fu, 4u, 3u, 0x500000Du},
       guest_addr::ExitRoutine_282830},
      {GlobalInit_281790,
       guest_addr::TrialObjectA_Construct,
       guest_data::TrialObjectAInstance,
       {0x10000D3u, 1u, 11u, 0u},
       guest_addr::ExitRoutine_282840},
      {GlobalInit_2817C0,
       guest_addr::TrialObjectB_Construct,
       guest_data::TrialObjectBInstance,
       {0x1000093u, 1u, 10u, 0u},
       guest_addr::ExitRoutine_282850},
      {GlobalInit_2817F0,
       guest_addr::TrialObjectC_Construct,
       guest_data::TrialObjectCInstance,
       {0x1000094u, 1u, 9u, 0u},
       guest_addr::ExitRoutine_282860},
      {GlobalInit_281820,
       guest_addr::CountingTrialObject_Construct,
       guest_data::SmallObject309CA8_44AF98,
       {0x1000092u, 1u, 8u, 0u},
       guest_addr::ExitRoutine_282870},
      {GlobalInit_281850,
       guest_addr::StaticTrialObject_Construct,
       guest_data::StaticTrialObjectInstance,
       {0x10000C9u, 2u, 11u, 0u},
       guest_addr::ExitRoutine_282880},
      {GlobalInit_281880,
       guest_addr::SmallObject30bc48_ctor,
       guest_data::SmallObjectBC48_StaticInstance,
       {0x10000D7u, 2u, 10u, 0u},
       guest_addr::ExitRoutine_282890},
      {GlobalInit_2818B0,
       guest_addr::SmallObject30bd88_ctor,
       guest_data::SmallObjectBD88_StaticInstance,
       {0x10000D6u, 2u, 9u, 0u},
       guest_addr::ExitRoutine_2828A0},
      {GlobalInit_2818E0,
       guest_addr::SmallObject30bec8_ctor,
       guest_data::SmallObjectBEC8_StaticInstance,
       {0x1000098u, 2u, 8u, 0u},
       guest_addr::ExitRoutine_2828B0},
      {GlobalInit_281910,
       guest_addr::SmallObject30d068_ctor,
       guest_data::SmallObjectD068_StaticInstance,
       {0x10000D4u, 3u, 11u, 0u},
       guest_addr::ExitRoutine_2828C0},
      {GlobalInit_281940,
       guest_addr::SmallObject30d1a8_ctor,
       guest_data::SmallObjectD1A8_StaticInstance,
       {0x100009Au, 3u, 10u, 0u},
       guest_addr::ExitRoutine_2828D0},
      {GlobalInit_281970,
       guest_addr::SmallObject30d2e8_ctor,
       guest_data::SmallObjectD2E8_StaticInstance,
       {0x10000C8u, 3u, 9u, 0u},
       guest_addr::ExitRoutine_2828E0},
      {GlobalInit_2819A0,
       guest_addr::SmallObject30d638_ctor,
       guest_data::SmallObjectD638_StaticInstance,
       {0x10000BEu, 3u, 8u, 0u},
       guest_addr::ExitRoutine_2828F0},
      {GlobalInit_2819D0,
       guest_addr::SmallObject30dd98_ctor,
       guest_data::SmallObjectDD98_StaticInstance,
       {0x10000D5u, 4u, 11u, 0u},
       guest_addr::ExitRoutine_282900},
      {GlobalInit_281A00,
       guest_addr::SmallObject30ded8_ctor,
       guest_data::SmallObjectDED8_StaticInstance,
       {0x10000A3u, 4u, 10u, 0u},
       guest_addr::ExitRoutine_282910},
      {GlobalInit_281A30,
       guest_addr::SmallObject30e018_ctor,
       guest_data::SmallObjectE018_StaticInstance,
       {0x10000B4u, 4u, 9u, 0u},
       guest_addr::ExitRoutine_282920},
      {GlobalInit_281A60,
       guest_addr::SmallObject30e158_ctor,
       guest_data::SmallObjectE158_StaticInstance,
       {0x10000BFu, 4u, 8u, 0u},
       guest_addr::ExitRoutine_282930},
      {GlobalInit_281AD0,
       guest_addr::SoundStackNode_Construct,
       guest_data::SoundStack,
       {},
       guest_addr::ExitRoutine_282960},
      {GlobalInit_281AF0,
       guest_addr::RecordPool_Construct,
       guest_data::RecordPool,
       {},
       guest_addr::ExitRoutine_282970},
      {GlobalInit_281B20,
       guest_addr::MenuPageB_Construct,
       guest_data::MenuPageBInstance,
       {},
       guest_addr::ExitRoutine_282A10},
      {GlobalInit_281B50,
       guest_addr::MenuHolder_ctor,
       guest_data::MenuHolder_44F820,
       {guest_data::ClassDescriptor_33646C, guest_data::MenuItemHolders_34E6D0, 3u},
       guest_addr::ExitRoutine_282A60},
      {GlobalInit_281B90,
       guest_addr::MenuHolder_ctor,
       guest_data::MenuHolder_44F84C,
       {guest_data::ClassDescriptor_33646C, guest_data::MenuItemHolders_34E7A8, 5u},
       guest_addr::ExitRoutine_282A90},
      {GlobalInit_281BC0,
       guest_addr::PrimitiveQueue_ctor,
       guest_data::GlobalPrimitiveQueue,
       {},
       guest_addr::ExitRoutine_282AA0},
      {GlobalInit_281BF0,
       guest_addr::StringArray_Init,
       guest_data::GlobalNameList,
       {0u, 0xFFFFFFFFu},
       guest_addr::ExitRoutine_282B10},
      {GlobalInit_281F10,
       guest_addr::CellEnvironmentSettings_ctor,
       guest_data::CellEnvironmentSettingsObject,
       {},
       guest_addr::ExitRoutine_282E20},
      {GlobalInit_281F70,
       guest_addr::SaveStorage_ctor,
       guest_data::SaveStorageObject,
       {},
       guest_addr::ExitRoutine_282E70},
      {GlobalInit_281F90,
       guest_addr::EmitList_Init,
       guest_data::EffectSampleQuery,
       {},
       guest_addr::ExitRoutine_282E80},
      {GlobalInit_281FB0,
       guest_addr::EngineClock_ctor,
       guest_data::GlobalEngineClock,
       {},
       guest_addr::ExitRoutine_282E90},
      {GlobalInit_281FD0,
       guest_addr::SampleHistogram_ctor,
       guest_data::CpuFrameRateStats,
       {guest_data::FrameRateBoundsList},
       guest_addr::ExitRoutine_282EA0},
      {GlobalInit_281FF0,
       guest_addr::SampleHistogram_ctor,
       guest_data::GpuFrameRateStats,
       {guest_data::FrameRateBoundsList},
       guest_addr::ExitRoutine_282EE0},
      {GlobalInit_282130,
       guest_addr::EmitList_Init,
       guest_data::SpawnSampler,
       {},
       guest_addr::ExitRoutine_282F30},
  };
  // Returning a reference is sound because the vector is a function-local static and outlives the
  // call; the two loops in the test walk the same rows without copying them.
  return cases;
}

// Each constructor runs with ECX = its object and its stack arguments (first on top), pops them,
// and then atexit receives the exit routine; ECX holds the routine afterwards (the argument is
// popped into it) and the initialiser removes nothing of its caller's.
TEST_F(GlobalObjectsTest, ConstructorsRunInPlaceThenTheExitRoutineIsRegistered) {
  // Pins the table size, since the loops below check only the rows that are present and would not
  // notice a deleted one. Adding or removing a row means changing this number too.
  ASSERT_EQ(construct_cases().size(), 98u);  // and the fifteen registrars, tested apart
  // One fake per distinct constructor address. The map keeps pointers to the objects that fake()
  // returns, so those must stay where they are while further fakes are installed.
  std::map<uint32_t, FakeGuestFunction*> ctors;
  for (const Construct& k : construct_cases()) {
    // Rows that share a constructor reuse the fake made for the first of them. That works only
    // while such rows have equally long argument lists, because the number of bytes popped is
    // fixed here once: four arguments for each PanelHolder_ctor row, three for each
    // MenuHolder_ctor row.
    if (ctors.count(k.ctor) == 0) {
      // The callee removes its own stack arguments, four bytes per slot: four arguments give
      // pops(16), one gives pops(4) and an empty list gives pops(0). A wrong figure would leave
      // the initialiser's stack out of balance before it calls atexit. The fakes share the label
      // "ctor", so a single expected log fits each row.
      ctors[k.ctor] = &fake(k.ctor, "ctor").pops(4 * static_cast<uint32_t>(k.args.size()));
    }
  }
  // Zero is atexit's success result in the C standard; the failing result has a test of its own
  // below.
  auto& atexit = fake(guest_addr::Crt_atexit, "atexit").returns(0);
  size_t n = 0;
  for (const Construct& k : construct_cases()) {
    // Adds the zero-based row index to a failure raised in this pass, as the rows carry no name.
    // Index 3, for example, is the GlobalInit_2809D0 row.
    SCOPED_TRACE(n);
    // Picks the fake for the constructor this row expects. Because the log shows only the shared
    // label, it is the record of this particular fake that proves the right constructor ran.
    FakeGuestFunction& ctor = *ctors[k.ctor];
    // Without this the log would still hold the previous rows' calls and the two-entry comparison
    // below would fail from the second row on.
    clear_calls();  // and every fake's record
    // Both baselines are zero because the records have just been cleared, so the expected count is
    // 1 and the call to inspect is call 0. If the clearing were removed, they would have to be
    // read from the fakes' counts instead.
    const size_t before = 0;
    const size_t exits = 0;
    // Wipes whatever the previous row left in the register, so the object address seen by the
    // constructor has to be loaded by this row's initialiser.
    c.g_ecx = 0;
    // The zero is not atexit's answer passed through: the failed-registration test expects the
    // same value while atexit returns 0xFFFFFFFF.
    EXPECT_EQ(call_std(k.init), 0);
    // Compares the whole log, so a swapped order, a missing call or an additional one fails. It
    // asserts rather than expects because the lines below index into the recorded calls.
    ASSERT_EQ(call_log(), (std::vector<std::string>{"ctor", "atexit"}));
    // Catches an initialiser that called a different constructor from the table: the log would
    // still read "ctor", but this fake's count would be 0. It also guards the call lookup on the
    // next line.
    ASSERT_EQ(ctor.count(), before + 1);
    const FakeCall& made = ctor.call(before);
    // ECX carries the object pointer, as in the 32-bit Microsoft thiscall convention, which is why
    // the object never appears among the stack arguments.
    EXPECT_EQ(made.ecx, k.object);
    // args[0] is the slot on top of the stack, which means it was pushed last. A row with no
    // arguments skips the loop. The index is streamed so that a mismatch names the slot as well as
    // the row.
    for (size_t i = 0; i < k.args.size(); ++i) EXPECT_EQ(made.args[i], k.args[i]) << i;
    ASSERT_EQ(atexit.count(), exits + 1);
    // Ties the two sides together: the routine registered must be the one that belongs to this
    // object. For OptionsPanelHolder that is ExitRoutine_2821E0, which the jump test then runs
    // against the same object.
    EXPECT_EQ(atexit.call(exits).args[0], k.exit);
    // Recorded return values number the calls within a routine instead of following machine-code
    // bytes. For GlobalInit_2809D0 the constructor returns to the routine's address + 1 and atexit
    // to + 2, so a difference of one means no other call site lies between them.
    EXPECT_EQ(atexit.call(exits).ret, made.ret + 1);  // the call after the constructor's
    // Serves the trace message only; the checks above always look at call 0 and do not use it.
    ++n;
  }
}

// A few rows worked out by hand from the title's layout.
TEST_F(GlobalObjectsTest, AnchorRows) {
  // The expectations in this test are written out and do not read construct_cases, so a mistaken
  // edit to one of these rows is not silently accepted here. Four stack arguments of four bytes
  // give the 16.
  auto& holder = fake(guest_addr::PanelHolder_ctor, "PanelHolder_ctor").pops(16);
  // This fake serves the three initialisers below and is not cleared between them, so its calls
  // are numbered 0, 1 and 2, while each constructor fake sees one call, numbered 0.
  auto& atexit = fake(guest_addr::Crt_atexit, "atexit").returns(0);
  EXPECT_EQ(call_std(GlobalInit_2809D0), 0);
  EXPECT_EQ(holder.call(0).ecx, guest_data::OptionsPanelHolder);
  // The four arguments are checked in stack order from the top down, which is the order the
  // table's args list uses.
  EXPECT_EQ(holder.call(0).args[0], guest_data::GlobalPanelHolderData);
  EXPECT_EQ(holder.call(0).args[1], 0x28000737u);
  EXPECT_EQ(holder.call(0).args[2], 0u);
  EXPECT_EQ(holder.call(0).args[3], 30u);
  // The first call made by a routine is recorded with the routine's own address plus 1. This fixes
  // the absolute value, where the table test checks only the distance between the two calls.
  EXPECT_EQ(holder.call(0).ret, guest_addr::GlobalInit_2809D0 + 1);
  EXPECT_EQ(atexit.call(0).args[0], guest_addr::ExitRoutine_2821E0);
  // The second call site, hence plus 2; together with the line for the constructor it shows the
  // registration coming directly after construction.
  EXPECT_EQ(atexit.call(0).ret, guest_addr::GlobalInit_2809D0 + 2);

  // Three initialisers use this constructor with the same first three arguments and differ in the
  // fourth, the object and the exit routine. The one run here is the last of the three.
  auto& keyed = fake(guest_addr::SmallObject307460_ctor, "SmallObject307460_ctor").pops(16);
  EXPECT_EQ(call_std(GlobalInit_281750), 0);
  EXPECT_EQ(keyed.call(0).ecx, guest_data::SmallObject307460_44A950);
  EXPECT_EQ(keyed.call(0).args[0], 0x100005Fu);
  EXPECT_EQ(keyed.call(0).args[1], 4u);
  EXPECT_EQ(keyed.call(0).args[2], 3u);
  // The argument that sets this object apart: its two siblings pass 0x500000B and 0x500000C.
  // Mixing the rows up would show here and in the ECX check.
  EXPECT_EQ(keyed.call(0).args[3], 0x500000Du);
  // Index 1, because the PanelHolder initialiser above has already registered its routine as call
  // 0.
  EXPECT_EQ(atexit.call(1).args[0], guest_addr::ExitRoutine_282830);

  // A constructor with two arguments, so it pops 8 bytes where the other two in this test pop 16.
  auto& manager = fake(guest_addr::AssetManager_Construct, "AssetManager_ctor").pops(8);
  EXPECT_EQ(call_std(GlobalInit_280BD0), 0);
  EXPECT_EQ(manager.call(0).ecx, guest_data::AssetManager);
  EXPECT_EQ(manager.call(0).args[0], 3u);
  // The second argument is zero but still takes up a stack slot, so it is checked like the others
  // and counted in the 8 bytes.
  EXPECT_EQ(manager.call(0).args[1], 0u);
  // Third registration of the test, so index 2. Adding another initialiser before this point would
  // shift the number.
  EXPECT_EQ(atexit.call(2).args[0], guest_addr::ExitRoutine_2823B0);
}

// atexit's answer is not looked at: a failed registration changes nothing else.
TEST_F(GlobalObjectsTest, AFailedRegistrationIsIgnored) {
  // No pops() is needed, as this constructor has no stack arguments; its row in the table has an
  // empty list.
  fake(guest_addr::SettingsBlock_ctor, "SettingsBlock_ctor");
  // Any non-zero result means failure for atexit; this one is -1 when read as a signed 32-bit
  // integer.
  auto& atexit_failing = fake(guest_addr::Crt_atexit, "atexit").returns(0xFFFFFFFFu);
  // Same result as on success, so the failure does not reach the initialiser's caller.
  EXPECT_EQ(call_std(GlobalInit_280830), 0);
  // Just the two usual calls: the registration is not tried again, and no further logged call
  // follows to undo the construction.
  EXPECT_EQ(call_log(), (std::vector<std::string>{"SettingsBlock_ctor", "atexit"}));
  EXPECT_EQ(atexit_failing.call(0).args[0], guest_addr::ExitRoutine_282190);
}

// Pairs an initialiser that builds nothing itself with the routine it registers. There is no
// constructor or object to record; what the routine cleans up is described, where it is tested, by
// the exit tables below. ExitRoutine_2821F0, for example, destroys the eight elements of
// kOptionsMenuItems.
struct RegisterOnly {
  GuestFn init;
  // Guest address compared with atexit's argument; the routine is not executed by this test.
  uint32_t exit;
};

// The register-only initialisers make one call: atexit with their exit routine.
TEST_F(GlobalObjectsTest, RegisterOnlyInitialisersOnlyRegister) {
  // Row order matters only for the index shown on failure, since each row is compared with the
  // atexit call made during its own pass.
  const RegisterOnly cases[] = {
      {GlobalInit_280A10, guest_addr::ExitRoutine_2821F0},
      {GlobalInit_280A50, guest_addr::ExitRoutine_282220},
      {GlobalInit_280A60, guest_addr::ExitRoutine_282240},
      {GlobalInit_280A70, guest_addr::ExitRoutine_282260},
      {GlobalInit_280A80, guest_addr::ExitRoutine_282280},
      {GlobalInit_280A90, guest_addr::ExitRoutine_2822A0},
      {GlobalInit_280AA0, guest_addr::ExitRoutine_2822C0},
      {GlobalInit_280AB0, guest_addr::ExitRoutine_2822E0},
      {GlobalInit_280BC0, guest_addr::ExitRoutine_282370},
      {GlobalInit_281040, guest_addr::ExitRoutine_282500},
      {GlobalInit_281050, guest_addr::ExitRoutine_282520},
      {GlobalInit_2810A0, guest_addr::ExitRoutine_282550},
      {GlobalInit_281100, guest_addr::ExitRoutine_282580},
      {GlobalInit_281110, guest_addr::ExitRoutine_2825E0},
      {GlobalInit_281150, guest_addr::ExitRoutine_282610},
      {GlobalInit_281AB0, guest_addr::ExitRoutine_282940},
      {GlobalInit_281AC0, guest_addr::ExitRoutine_282950},
      {GlobalInit_281B10, guest_addr::ExitRoutine_282980},
      {GlobalInit_281B40, guest_addr::ExitRoutine_282A40},
      {GlobalInit_281B80, guest_addr::ExitRoutine_282A70},
      {GlobalInit_281BE0, guest_addr::ExitRoutine_282B00},
      {GlobalInit_281C10, guest_addr::ExitRoutine_282B30},
      {GlobalInit_281C20, guest_addr::ExitRoutine_282B20},
      {GlobalInit_281C30, guest_addr::ExitRoutine_282B40},
      {GlobalInit_281F30, guest_addr::ExitRoutine_282E30},
      {GlobalInit_281F40, guest_addr::ExitRoutine_282E40},
      {GlobalInit_281F50, guest_addr::ExitRoutine_282E50},
      {GlobalInit_281F60, guest_addr::ExitRoutine_282E60},
  };
  // The single fake this test installs, shared by the rows and never cleared, so its record grows
  // by one call per row.
  auto& atexit = fake(guest_addr::Crt_atexit, "atexit").returns(0);
  size_t n = 0;
  for (const RegisterOnly& k : cases) {
    SCOPED_TRACE(n);
    EXPECT_EQ(call_std(k.init), 0);
    // Row n must bring the total to n + 1: after row 0 the count is 1, after row 1 it is 2. An
    // initialiser that registered twice, or not at all, stops the test here, before the indexes of
    // later rows could slip.
    ASSERT_EQ(atexit.count(), n + 1);
    // Because earlier calls are kept, row n's registration is call n, unlike in the constructor
    // test, where clearing makes it call 0 each time.
    EXPECT_EQ(atexit.call(n).args[0], k.exit);
    ++n;
  }
  // Confirms how many rows were run, so a row dropped from the table does not go unnoticed. Update
  // it together with the log size below when rows change.
  EXPECT_EQ(n, 28u);
  // As many log entries as atexit calls means that no row made another logged call, which the
  // per-row count of atexit alone could not show.
  EXPECT_EQ(call_log().size(), 28u);
}

// One exit routine of the jump form: where it must end up and which object it must pass along.
struct ExitJump {
  // A callable this time, because the routine is run here; in Construct and RegisterOnly the same
  // routine appears as a guest address to be compared.
  GuestFn exit;
  // Guest address of the jump target. It need not be a destructor in the strict sense:
  // GlobalNameList goes to StringArray_Clear and ApplicationGlobalText to RefString_Release, with
  // the object passed in ECX just the same.
  uint32_t dtor;
  // Where the routine is also registered by a Construct row, this must be that row's object, so
  // that what was built at start-up is what gets destroyed at exit.
  uint32_t object;
};

// Exit routines of the destructor form jump to the destructor with ECX = the object: the
// destructor returns straight to the exit routine's caller.
TEST_F(GlobalObjectsTest, ExitRoutinesJumpToTheDestructor) {
  // Long runs of rows share TaskNode_DestructJump, but a row's target cannot be taken from its
  // neighbours: StageSwitchObject_Destruct and SmallObjectE158_Destruct stand among them. The last
  // seven rows run routines that neither registration table in this file names.
  const ExitJump cases[] = {
      {ExitRoutine_2821A0, guest_addr::ScreenObject_dtorForward,
       guest_data::StorageCheckScreen_42A7F8},
      {ExitRoutine_2821D0, guest_addr::FrontEndRoot_dtor, guest_data::FrontEndRoot},
      {ExitRoutine_2821E0, guest_addr::TaskHolder_dtor, guest_data::OptionsPanelHolder},
      {ExitRoutine_282210, guest_addr::TaskHolder_dtor, guest_data::OptionsMenuHolder},
      {ExitRoutine_282300, guest_addr::GameApplication_dtor, guest_data::GameApplicationInstance},
      {ExitRoutine_282320, guest_addr::AssetRefManager_dtor, guest_data::AssetRefManager},
      {ExitRoutine_282330, guest_addr::GameState_dtor, guest_data::GameState},
      {ExitRoutine_282340, guest_addr::TaskNode_DestructJump, guest_data::LoadReturnArea},
      {ExitRoutine_282350, guest_addr::TaskNode_DestructJump, guest_data::InterimScreen},
      {ExitRoutine_282360, guest_addr::PoolTables_dtor, guest_data::GameProgress},
      {ExitRoutine_2823B0, guest_addr::AssetManager_Destruct, guest_data::AssetManager},
      {ExitRoutine_2823C0, guest_addr::TaskNode_DestructJump, guest_data::SmallObject2F2498_446668},
      {ExitRoutine_2823D0, guest_addr::TaskNode_DestructJump, guest_data::SmallObject2F25D0_4467A0},
      {ExitRoutine_2823E0, guest_addr::TaskNode_DestructJump, guest_data::SmallObject2F26A8_4468C8},
      {ExitRoutine_2823F0, guest_addr::TaskNode_DestructJump, guest_data::SmallObject2F2780_4469F0},
      {ExitRoutine_282400, guest_addr::TaskNode_DestructJump, guest_data::SmallObject2F2918_446B18},
      {ExitRoutine_282410, guest_addr::TaskNode_DestructJump, guest_data::SmallObject2F29F0_446C40},
      {ExitRoutine_282420, guest_addr::TaskNode_DestructJump, guest_data::SmallObject2F2AC8_446D68},
      {ExitRoutine_282430, guest_addr::TaskNode_DestructJump, guest_data::SmallObject2F2BA0_446E90},
      {ExitRoutine_282440, guest_addr::TaskNode_DestructJump, guest_data::SmallObject2F2CB8_446FB8},
      {ExitRoutine_282450, guest_addr::TaskNode_DestructJump, guest_data::SmallObject2F2DB0_4470F0},
      {ExitRoutine_282460, guest_addr::TaskNode_DestructJump, guest_data::SmallObject2F2EB0_447220},
      {ExitRoutine_282470, guest_addr::TaskNode_DestructJump, guest_data::SmallObject2F3210_447350},
      {ExitRoutine_282480, guest_addr::TaskNode_DestructJump, guest_data::SmallObject2F32E8_447478},
      {ExitRoutine_282490, guest_addr::TaskNode_DestructJump, guest_data::SmallObject2F3A80_4475A0},
      {ExitRoutine_2824A0, guest_addr::TaskNode_DestructJump, guest_data::SmallObject2F3B58_4476C8},
      {ExitRoutine_2824B0, guest_addr::TaskNode_DestructJump, guest_data::SmallObject2F3C30_4477F0},
      {ExitRoutine_2824C0, guest_addr::TaskNode_DestructJump, guest_data::SmallObject2F4318_447918},
      {ExitRoutine_2824D0, guest_addr::TaskHolder_dtor, guest_data::MenuAttached447A48},
      {ExitRoutine_2824E0, guest_addr::TaskHolder_dtor, guest_data::PanelHolder_447A90},
      {ExitRoutine_2824F0, guest_addr::TaskHolder_dtor, guest_data::MenuAttached447AD8},
      {ExitRoutine_282630, guest_addr::ScreenObject_dtorForward,
       guest_data::MenuScreen447B20},
      {ExitRoutine_282640, guest_addr::ScreenObject_dtorForward,
       guest_data::MenuScreen447CD8},
      {ExitRoutine_282650, guest_addr::ScreenObject_dtorForward,
       guest_data::MenuScreen447E90},
      {ExitRoutine_282540, guest_addr::TaskHolder_dtor, guest_data::MenuAttached448048},
      {ExitRoutine_282570, guest_addr::ScreenObject_dtorForward,
       guest_data::MenuScreen448090},
      {ExitRoutine_282660, guest_addr::TaskNode_DestructJump, guest_data::FrontEndMenuArea},
      {ExitRoutine_282600, guest_addr::TaskHolder_dtor, guest_data::SecondScreenHolder},
      {ExitRoutine_282670, guest_addr::TaskNode_DestructJump, guest_data::SmallObject2F5630_4486F8},
      {ExitRoutine_282680, guest_addr::TaskNode_DestructJump, guest_data::SmallObject2F61B0_448820},
      {ExitRoutine_282690, guest_addr::TaskNode_DestructJump, guest_data::SmallObject6B58Instance},
      {ExitRoutine_2826A0, guest_addr::TaskNode_DestructJump, guest_data::SmallObject2F6E20_448B10},
      {ExitRoutine_2826B0, guest_addr::TaskNode_DestructJump, guest_data::SmallObject2F6EF8_448C38},
      {ExitRoutine_2826C0, guest_addr::StageSwitchObject_Destruct,
       guest_data::SmallObject2F7770_448D60},
      {ExitRoutine_2826D0, guest_addr::TaskNode_DestructJump, guest_data::SmallObject2F8200_448E98},
      {ExitRoutine_2826E0, guest_addr::TaskNode_DestructJump, guest_data::SmallObject3BInstance},
      {ExitRoutine_2826F0, guest_addr::TaskNode_DestructJump, guest_data::SmallObject150Instance},
      {ExitRoutine_282700, guest_addr::TaskNode_DestructJump, guest_data::SmallObject151Instance},
      {ExitRoutine_282710, guest_addr::TaskNode_DestructJump, guest_data::SmallObject2FABD0_449348},
      {ExitRoutine_282720, guest_addr::TaskNode_DestructJump, guest_data::SmallObject2FABD0_449470},
      {ExitRoutine_282730, guest_addr::TaskNode_DestructJump,
       guest_data::KeyedSmallObjectBInstance},
      {ExitRoutine_282740, guest_addr::TaskNode_DestructJump,
       guest_data::PackageSmallObjectInstance},
      {ExitRoutine_282750, guest_addr::TaskNode_DestructJump, guest_data::SmallObject2FCE78_449808},
      {ExitRoutine_282760, guest_addr::TaskNode_DestructJump, guest_data::SmallObject2FDB50_449930},
      {ExitRoutine_282770, guest_addr::TaskNode_DestructJump, guest_data::SmallObject2FE098_449A58},
      {ExitRoutine_282780, guest_addr::TaskNode_DestructJump, guest_data::SmallObject2FE668_449C70},
      {ExitRoutine_282790, guest_addr::TaskNode_DestructJump, guest_data::SmallObject2FF5A0_449DA0},
      {ExitRoutine_2827A0, guest_addr::TaskNode_DestructJump,
       guest_data::KeyedSmallObjectCInstance},
      {ExitRoutine_2827B0, guest_addr::TaskNode_DestructJump, guest_data::SmallObject302E78_44A010},
      {ExitRoutine_2827C0, guest_addr::TaskNode_DestructJump, guest_data::SmallObject3055D8_44A138},
      {ExitRoutine_2827D0, guest_addr::TaskNode_DestructJump, guest_data::SmallObject306F58_44A260},
      {ExitRoutine_2827E0, guest_addr::TaskNode_DestructJump, guest_data::SmallObject307030_44A388},
      {ExitRoutine_2827F0, guest_addr::TaskNode_DestructJump, guest_data::SmallObject307108_44A4B0},
      {ExitRoutine_282800, guest_addr::TaskNode_DestructJump, guest_data::SmallObject306E80_44A5D8},
      {ExitRoutine_282810, guest_addr::TaskNode_DestructJump, guest_data::SmallObject307460_44A700},
      {ExitRoutine_282820, guest_addr::TaskNode_DestructJump, guest_data::SmallObject307460_44A828},
      {ExitRoutine_282830, guest_addr::TaskNode_DestructJump, guest_data::SmallObject307460_44A950},
      {ExitRoutine_282840, guest_addr::TaskNode_DestructJump, guest_data::TrialObjectAInstance},
      {ExitRoutine_282850, guest_addr::TaskNode_DestructJump, guest_data::TrialObjectBInstance},
      {ExitRoutine_282860, guest_addr::TaskNode_DestructJump, guest_data::TrialObjectCInstance},
      {ExitRoutine_282870, guest_addr::TaskNode_DestructJump, guest_data::SmallObject309CA8_44AF98},
      {ExitRoutine_282880, guest_addr::TaskNode_DestructJump,
       guest_data::StaticTrialObjectInstance},
      {ExitRoutine_282890, guest_addr::TaskNode_DestructJump, guest_data::SmallObjectBC48_StaticInstance},
      {ExitRoutine_2828A0, guest_addr::TaskNode_DestructJump, guest_data::SmallObjectBD88_StaticInstance},
      {ExitRoutine_2828B0, guest_addr::TaskNode_DestructJump, guest_data::SmallObjectBEC8_StaticInstance},
      {ExitRoutine_2828C0, guest_addr::TaskNode_DestructJump, guest_data::SmallObjectD068_StaticInstance},
      {ExitRoutine_2828D0, guest_addr::TaskNode_DestructJump, guest_data::SmallObjectD1A8_StaticInstance},
      {ExitRoutine_2828E0, guest_addr::TaskNode_DestructJump, guest_data::SmallObjectD2E8_StaticInstance},
      {ExitRoutine_2828F0, guest_addr::TaskNode_DestructJump, guest_data::SmallObjectD638_StaticInstance},
      {ExitRoutine_282900, guest_addr::TaskNode_DestructJump, guest_data::SmallObjectDD98_StaticInstance},
      {ExitRoutine_282910, guest_addr::TaskNode_DestructJump, guest_data::SmallObjectDED8_StaticInstance},
      {ExitRoutine_282920, guest_addr::TaskNode_DestructJump, guest_data::SmallObjectE018_StaticInstance},
      {ExitRoutine_282930, guest_addr::SmallObjectE158_Destruct,
       guest_data::SmallObjectE158_StaticInstance},
      {ExitRoutine_282960, guest_addr::TaskNode_RestoreVtable, guest_data::SoundStack},
      {ExitRoutine_282970, guest_addr::RecordPool_Destruct, guest_data::RecordPool},
      {ExitRoutine_282A10, guest_addr::ScreenObject_dtorForward, guest_data::MenuPageBInstance},
      {ExitRoutine_282A60, guest_addr::TaskHolder_dtor, guest_data::MenuHolder_44F820},
      {ExitRoutine_282A90, guest_addr::TaskHolder_dtor, guest_data::MenuHolder_44F84C},
      {ExitRoutine_282B10, guest_addr::StringArray_Clear, guest_data::GlobalNameList},
      {ExitRoutine_282E20, guest_addr::CellEnvironmentSettings_dtor,
       guest_data::CellEnvironmentSettingsObject},
      {ExitRoutine_282E70, guest_addr::SaveStorage_dtor, guest_data::SaveStorageObject},
      {ExitRoutine_282E90, guest_addr::EngineClock_dtor, guest_data::GlobalEngineClock},
      {ExitRoutine_282950, guest_addr::AssetRefCache_Clear, guest_data::AssetRefCache},
      {ExitRoutine_282B00, guest_addr::RefString_Release, guest_data::ApplicationGlobalText},
      {ExitRoutine_282B30, guest_addr::EntryPool_Destroy, guest_data::PackageFilePool},
      {ExitRoutine_282E30, guest_addr::Heap_Destroy, guest_data::HeapSlot0},
      {ExitRoutine_282E40, guest_addr::Heap_Destroy, guest_data::HeapSlot1},
      {ExitRoutine_282E50, guest_addr::EntryPool_Destroy, guest_data::NamedListNodePool},
      {ExitRoutine_282E60, guest_addr::EntryPool_Destroy, guest_data::RateNodePool},
      {ExitRoutine_282310, guest_addr::PoolTables_dtor, guest_data::CommandGameProgress},
      {ExitRoutine_282390, guest_addr::TaskHolder_dtor, guest_data::AnswerChildTemplate},
      {ExitRoutine_2823A0, guest_addr::TaskHolder_dtor, guest_data::MessageChildTemplate},
      {ExitRoutine_2825A0, guest_addr::TaskHolder_dtor, guest_data::ControllerMenuRecord},
      {ExitRoutine_2825B0, guest_addr::TaskHolder_dtor, guest_data::ControllerIdleRecord},
      {ExitRoutine_282A20, guest_addr::TaskHolder_dtor, guest_data::DecorDescriptor1},
      {ExitRoutine_282A30, guest_addr::TaskHolder_dtor, guest_data::DecorDescriptor0},
  };
  // The same scheme as for the constructors: one fake per target address, reused by the rows that
  // share it.
  std::map<uint32_t, FakeGuestFunction*> dtors;
  for (const ExitJump& k : cases) {
    // The fakes pop nothing, because the target receives its object in ECX and takes no stack
    // arguments. They share the label "dtor", so the log shows that a target ran but not which
    // one.
    if (dtors.count(k.dtor) == 0) dtors[k.dtor] = &fake(k.dtor, "dtor");
  }
  size_t n = 0;
  for (const ExitJump& k : cases) {
    SCOPED_TRACE(n);
    // Looking the call up in the fake of the expected target is what tells one destructor from
    // another.
    FakeGuestFunction& dtor = *dtors[k.dtor];
    // Lets each row expect a log of exactly one entry and read its call as number 0, even when an
    // earlier row used the same target.
    clear_calls();
    const size_t before = 0;
    EXPECT_EQ(call_std(k.exit), 0);
    // One entry only: the routine does nothing else that is logged before or after handing over to
    // the target.
    ASSERT_EQ(call_log(), std::vector<std::string>{"dtor"});
    // For rows that share a target, the object is the only thing that tells them apart, so this is
    // the check that catches two routines being swapped.
    EXPECT_EQ(dtor.call(before).ecx, k.object);
    // Shows a jump and not a call. An ordinary call would have recorded a position inside the exit
    // routine, as the initialisers record their own address + 1; here the target sees the return
    // address given to the exit routine itself.
    EXPECT_EQ(dtor.call(before).ret, kTestReturn);
    ++n;
  }
  // Guards against rows lost from the table; it changes with the number of rows.
  EXPECT_EQ(n, 106u);
}

// Describes a static array torn down element by element. No destructor address is stored, because
// the rows all use TaskHolder_dtor, which the test fakes once.
struct ExitArray {
  GuestFn exit;
  // Guest address of element 0, which is the last one to be destroyed.
  uint32_t array;
  // Number of elements, not bytes. Where the array is also handed to MenuHolder_ctor, the count
  // must agree with that call's third argument: 8 for kOptionsMenuItems, 7 for
  // MenuItemHolders_348B98, 3 for MenuItemHolders_34E6D0 and 5 for MenuItemHolders_34E7A8.
  uint32_t count;
};

// Exit routines of the array form destroy the 72-byte holders of a static array with the task
// holder's destructor, element count - 1 first and element 0 last.
TEST_F(GlobalObjectsTest, ArrayExitRoutinesDestroyTheLastElementFirst) {
  // The first sixteen rows run routines that appear in the register-only table; the last three run
  // routines that neither registration table in this file names. Arrays of one element are
  // included, where the walk comes down to a single destructor call.
  const ExitArray cases[] = {
      {ExitRoutine_2821F0, GlobalImageData::kOptionsMenuItems, 8u},
      {ExitRoutine_282220, guest_data::LanguageMenuItemHolders, 6u},
      {ExitRoutine_282240, guest_data::SaveFlowMessageOverwriteData, 2u},
      {ExitRoutine_282260, guest_data::SaveFlowMessageState7Data, 2u},
      {ExitRoutine_282280, guest_data::SaveFlowMessageDamagedData, 2u},
      {ExitRoutine_2822A0, guest_data::SaveFlowMessageState17Data, 2u},
      {ExitRoutine_2822C0, guest_data::SaveFlowMessageState20Data, 1u},
      {ExitRoutine_282370, guest_data::SlotChoiceTable, 3u},
      {ExitRoutine_282500, guest_data::MenuEntries348838, 1u},
      {ExitRoutine_282520, guest_data::MenuEntries348880, 3u},
      {ExitRoutine_282550, guest_data::MenuEntries348958, 4u},
      {ExitRoutine_282580, guest_data::MenuEntries348A78, 4u},
      {ExitRoutine_2825E0, guest_data::MenuItemHolders_348B98, 7u},
      {ExitRoutine_282610, guest_data::MenuEntries348D90, 3u},
      {ExitRoutine_282A40, guest_data::MenuItemHolders_34E6D0, 3u},
      {ExitRoutine_282A70, guest_data::MenuItemHolders_34E7A8, 5u},
      {ExitRoutine_2825C0, guest_data::MenuListEntries, 11u},
      {ExitRoutine_2829D0, guest_data::MenuPageDecorDescriptor, 1u},
      {ExitRoutine_2829F0, guest_data::MenuPageItemDescriptors, 2u},
  };
  // Receives the ECX value of each destructor call in the order made. It is declared before the
  // fake because the callback captures it by reference.
  std::vector<uint32_t> order;
  // The callback runs on each call to the destructor, so a single fake records the whole walk over
  // an array, however many elements it has.
  fake(guest_addr::TaskHolder_dtor, "TaskHolder_dtor").does([&](GuestContext& g, const FakeCall&) {
    // ECX is read from the guest context at the moment of the call, before the exit routine moves
    // on to the next element.
    order.push_back(g.g_ecx);
  });
  size_t n = 0;
  for (const ExitArray& k : cases) {
    SCOPED_TRACE(n);
    // Drops the previous row's addresses; the fake and its callback stay installed for the whole
    // loop.
    order.clear();
    EXPECT_EQ(call_std(k.exit), 0);
    std::vector<uint32_t> expected;
    // The condition tests i and then decrements it, so the body sees count - 1 down to 0 without
    // an unsigned value ever being tested for being negative. With a count of 3 this gives array +
    // 144, array + 72 and array + 0; a count of 0 would give an empty list.
    for (uint32_t i = k.count; i-- > 0;) expected.push_back(k.array + 72 * i);
    // Comparing whole vectors checks the number of calls, the 72-byte spacing and the descending
    // order at once; a forward walk over more than one element would fail.
    EXPECT_EQ(order, expected);
    ++n;
  }
  // Guards the table against lost rows, as in the other tests.
  EXPECT_EQ(n, 19u);
}

// The exit routines of the settings block and of the object registered by 0x281ab0 release
// nothing.
TEST_F(GlobalObjectsTest, SomeExitRoutinesReturnAtOnce) {
  // Registered by GlobalInit_280830 right after it constructs SettingsBlock, so the registration
  // takes place even though the routine has no work to do.
  EXPECT_EQ(call_std(ExitRoutine_282190), 0);
  // Registered by GlobalInit_281AB0, one of the register-only initialisers.
  EXPECT_EQ(call_std(ExitRoutine_282940), 0);
  // The log is not cleared between the two runs, so this one check covers both routines.
  EXPECT_TRUE(call_log().empty());
}

}  // namespace global_objects_test
