// Construct-and-register initialisers: each builds one global object in place (ECX = the object,
// the constructor pops its stack arguments) and registers the exit routine that destroys it.
#include "title/engine/global_initialisers/global_initialisers.h"

#include "runtime/core/guest.h"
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

// The first macro argument is the routine's guest address, and the name repeats it, so the two
// have to change together. The body uses c and site without declaring them, because the macro
// supplies both.
GUEST_FUNCTION(0x280830, GlobalInit_280830) {
  // global_construct calls the constructor first and registers the exit routine only after it
  // returns. Anything the constructor itself hands to atexit is therefore registered earlier and,
  // as exit processing runs backwards, destroyed after this object. With no trailing arguments the
  // constructor receives ECX alone and has no stack words to pop.
  global_construct(c, site, guest_addr::SettingsBlock_ctor, guest_data::SettingsBlock,
                   guest_addr::ExitRoutine_282190);
}

GUEST_FUNCTION(0x280850, GlobalInit_280850) {
  // An exit routine is called without arguments, so it has to name its object itself. That is why
  // each object here is paired with a routine of its own, and why pairing it with a neighbour's
  // routine would destroy one object twice and the other not at all.
  global_construct(c, site, guest_addr::StorageCheckScreen_ctor,
                   guest_data::StorageCheckScreen_42A7F8, guest_addr::ExitRoutine_2821A0);
}

GUEST_FUNCTION(0x2809B0, GlobalInit_2809B0) {
  // At return ECX holds the exit routine's address, not the object's, because global_register_exit
  // overwrites it after the atexit call. Code that runs next cannot take the object from ECX.
  global_construct(c, site, guest_addr::FrontEndRoot_ctor, guest_data::FrontEndRoot,
                   guest_addr::ExitRoutine_2821D0);
}

GUEST_FUNCTION(0x2809D0, GlobalInit_2809D0) {
  // The exit routine stands before the constructor's own arguments in this call, so the stack
  // words begin at GlobalPanelHolderData. PanelHolder_ctor takes four words, 16 bytes, and removes
  // them itself; passing one word fewer would leave the guest stack pointer 4 bytes off after the
  // call.
  global_construct(c, site, guest_addr::PanelHolder_ctor, guest_data::OptionsPanelHolder,
                   guest_addr::ExitRoutine_2821E0, guest_data::GlobalPanelHolderData, 0x28000737u,
                   0u, 30u);
}

GUEST_FUNCTION(0x280A20, GlobalInit_280A20) {
  // MenuHolder_ctor takes three words: a descriptor, the address of an item holder array and its
  // element count. The count has to agree with the array: 8 holders of 72 bytes are 576 bytes
  // (0x240), so this one runs from 0x347628 up to 0x347868.
  global_construct(c, site, guest_addr::MenuHolder_ctor, guest_data::OptionsMenuHolder,
                   guest_addr::ExitRoutine_282210, guest_data::ClassDescriptor_2EF0CC,
                   GlobalImageData::kOptionsMenuItems, 8u);
}

GUEST_FUNCTION(0x280AC0, GlobalInit_280AC0) {
  global_construct(c, site, guest_addr::GameApplication_ctor, guest_data::GameApplicationInstance,
                   guest_addr::ExitRoutine_282300);
}

GUEST_FUNCTION(0x280AE0, GlobalInit_280AE0) {
  global_construct(c, site, guest_addr::AssetRefManager_ctor, guest_data::AssetRefManager,
                   guest_addr::ExitRoutine_282320);
}

GUEST_FUNCTION(0x280B00, GlobalInit_280B00) {
  global_construct(c, site, guest_addr::GameState_ctor, guest_data::GameState,
                   guest_addr::ExitRoutine_282330);
}

GUEST_FUNCTION(0x280B20, GlobalInit_280B20) {
  // The four stack words have the shape used by the small objects below: a word of the form
  // 0x1000000 plus a small number, two small numbers, and a last word that is mostly zero. The
  // unsigned suffixes matter to the template, which deduces each argument's type from the literal;
  // a plain 0 would be passed as an int.
  global_construct(c, site, guest_addr::KeyedSmallObject_ctor, guest_data::LoadReturnArea,
                   guest_addr::ExitRoutine_282340, 0x10000A9u, 0u, 0u, 0u);
}

GUEST_FUNCTION(0x280B50, GlobalInit_280B50) {
  global_construct(c, site, guest_addr::InterimScreen_ctor, guest_data::InterimScreen,
                   guest_addr::ExitRoutine_282350);
}

GUEST_FUNCTION(0x280B70, GlobalInit_280B70) {
  // InitPoolTables is called exactly as a constructor is, with GameProgress in ECX and nothing on
  // the stack, so it has to follow the same convention and pop nothing on return.
  global_construct(c, site, guest_addr::InitPoolTables, guest_data::GameProgress,
                   guest_addr::ExitRoutine_282360);
}

GUEST_FUNCTION(0x280BD0, GlobalInit_280BD0) {
  // Two stack words go to this constructor, 3 and then 0, so it has to pop 8 bytes, where the
  // small objects' constructors pop 16.
  global_construct(c, site, guest_addr::AssetManager_Construct, guest_data::AssetManager,
                   guest_addr::ExitRoutine_2823B0, 3u, 0u);
}

GUEST_FUNCTION(0x280BF0, GlobalInit_280BF0) {
  // The low part of the first word is 0x15C (348) here, which does not fit in a byte, so code that
  // keeps only the lowest byte of this word would see 0x5C, the low byte that GlobalInit_281510
  // passes as well.
  global_construct(c, site, guest_addr::SmallObject2f2498_ctor,
                   guest_data::SmallObject2F2498_446668, guest_addr::ExitRoutine_2823C0, 0x100015Cu,
                   0u, 0u, 0u);
}

GUEST_FUNCTION(0x280C20, GlobalInit_280C20) {
  global_construct(c, site, guest_addr::SmallObject2f25d0_ctor,
                   guest_data::SmallObject2F25D0_4467A0, guest_addr::ExitRoutine_2823D0, 0x1000008u,
                   0u, 0u, 0u);
}

GUEST_FUNCTION(0x280C50, GlobalInit_280C50) {
  global_construct(c, site, guest_addr::SmallObject2f26a8_ctor,
                   guest_data::SmallObject2F26A8_4468C8, guest_addr::ExitRoutine_2823E0, 0x1000058u,
                   0u, 0u, 0u);
}

GUEST_FUNCTION(0x280C80, GlobalInit_280C80) {
  global_construct(c, site, guest_addr::SmallObject2f2780_ctor,
                   guest_data::SmallObject2F2780_4469F0, guest_addr::ExitRoutine_2823F0, 0x1000043u,
                   0u, 0u, 0u);
}

GUEST_FUNCTION(0x280CB0, GlobalInit_280CB0) {
  // Although the argument shape stays the same along this run of small objects, each one names a
  // different constructor. A new entry has to match constructor, object and exit routine as a set,
  // since the compiler sees only numbers and cannot catch a mix-up.
  global_construct(c, site, guest_addr::SmallObject2f2918_ctor,
                   guest_data::SmallObject2F2918_446B18, guest_addr::ExitRoutine_282400, 0x100000Eu,
                   0u, 0u, 0u);
}

GUEST_FUNCTION(0x280CE0, GlobalInit_280CE0) {
  global_construct(c, site, guest_addr::SmallObject2f29f0_ctor,
                   guest_data::SmallObject2F29F0_446C40, guest_addr::ExitRoutine_282410, 0x1000074u,
                   0u, 0u, 0u);
}

GUEST_FUNCTION(0x280D10, GlobalInit_280D10) {
  global_construct(c, site, guest_addr::SmallObject2f2ac8_ctor,
                   guest_data::SmallObject2F2AC8_446D68, guest_addr::ExitRoutine_282420, 0x100001Du,
                   0u, 0u, 0u);
}

GUEST_FUNCTION(0x280D40, GlobalInit_280D40) {
  global_construct(c, site, guest_addr::SmallObject2f2ba0_ctor,
                   guest_data::SmallObject2F2BA0_446E90, guest_addr::ExitRoutine_282430, 0x100001Bu,
                   0u, 0u, 0u);
}

GUEST_FUNCTION(0x280D70, GlobalInit_280D70) {
  global_construct(c, site, guest_addr::SmallObject2f2cb8_ctor,
                   guest_data::SmallObject2F2CB8_446FB8, guest_addr::ExitRoutine_282440, 0x100003Du,
                   0u, 0u, 0u);
}

GUEST_FUNCTION(0x280DA0, GlobalInit_280DA0) {
  global_construct(c, site, guest_addr::SmallObject2f2db0_ctor,
                   guest_data::SmallObject2F2DB0_4470F0, guest_addr::ExitRoutine_282450, 0x100001Eu,
                   0u, 0u, 0u);
}

GUEST_FUNCTION(0x280DD0, GlobalInit_280DD0) {
  global_construct(c, site, guest_addr::SmallObject2f2eb0_ctor,
                   guest_data::SmallObject2F2EB0_447220, guest_addr::ExitRoutine_282460, 0x1000009u,
                   0u, 0u, 0u);
}

GUEST_FUNCTION(0x280E00, GlobalInit_280E00) {
  // The first word 0x1000007 is used again by the next initialiser, with the same three zeros
  // after it. Only the constructor and the object differ, so the four words do not identify one
  // object by themselves.
  global_construct(c, site, guest_addr::SmallObject2f3210_ctor,
                   guest_data::SmallObject2F3210_447350, guest_addr::ExitRoutine_282470, 0x1000007u,
                   0u, 0u, 0u);
}

GUEST_FUNCTION(0x280E30, GlobalInit_280E30) {
  // This repeats the words 0x1000007, 0, 0, 0 of GlobalInit_280E00 on purpose of a different
  // constructor, so a lookup by the first word alone could match either object.
  global_construct(c, site, guest_addr::SmallObject2f32e8_ctor,
                   guest_data::SmallObject2F32E8_447478, guest_addr::ExitRoutine_282480, 0x1000007u,
                   0u, 0u, 0u);
}

GUEST_FUNCTION(0x280E60, GlobalInit_280E60) {
  global_construct(c, site, guest_addr::SmallObject2f3a80_ctor,
                   guest_data::SmallObject2F3A80_4475A0, guest_addr::ExitRoutine_282490, 0x100000Au,
                   0u, 0u, 0u);
}

GUEST_FUNCTION(0x280E90, GlobalInit_280E90) {
  global_construct(c, site, guest_addr::SmallObject2f3b58_ctor,
                   guest_data::SmallObject2F3B58_4476C8, guest_addr::ExitRoutine_2824A0, 0x1000020u,
                   0u, 0u, 0u);
}

GUEST_FUNCTION(0x280EC0, GlobalInit_280EC0) {
  global_construct(c, site, guest_addr::SmallObject2f3c30_ctor,
                   guest_data::SmallObject2F3C30_4477F0, guest_addr::ExitRoutine_2824B0, 0x100002Bu,
                   0u, 0u, 0u);
}

GUEST_FUNCTION(0x280EF0, GlobalInit_280EF0) {
  global_construct(c, site, guest_addr::SmallObject2f4318_ctor,
                   guest_data::SmallObject2F4318_447918, guest_addr::ExitRoutine_2824C0, 0x100002Eu,
                   0u, 0u, 0u);
}

GUEST_FUNCTION(0x280F20, GlobalInit_280F20) {
  // This holder and the next one share the constructor, the descriptor and the first three stack
  // words; only the last word separates them, 60 here and 20 there.
  global_construct(c, site, guest_addr::PanelHolder_ctor, guest_data::MenuAttached447A48,
                   guest_addr::ExitRoutine_2824D0, guest_data::ClassDescriptor_2F4FA4, 0x280005BEu,
                   40u, 60u);
}

GUEST_FUNCTION(0x280F60, GlobalInit_280F60) {
  // The object lies one holder further on: the numbers in the two names, 447A48 and 447A90, differ
  // by 0x48, which is the 72 bytes of kHolderArrayStride.
  global_construct(c, site, guest_addr::PanelHolder_ctor, guest_data::PanelHolder_447A90,
                   guest_addr::ExitRoutine_2824E0, guest_data::ClassDescriptor_2F4FA4, 0x280005BEu,
                   40u, 20u);
}

GUEST_FUNCTION(0x280FA0, GlobalInit_280FA0) {
  // The last two words, 40 and 20, equal those of PanelHolder_447A90, but the descriptor and the
  // second word are different. The second word starts with 0x2203 here and with 0x2800 for the
  // other panel holders, so its upper half is not a constant that could be factored out.
  global_construct(c, site, guest_addr::PanelHolder_ctor, guest_data::MenuAttached447AD8,
                   guest_addr::ExitRoutine_2824F0, guest_data::ClassDescriptor_2F4FB8, 0x2203001Fu,
                   40u, 20u);
}

GUEST_FUNCTION(0x280FE0, GlobalInit_280FE0) {
  // The exit routines stop following the order of the initialisers here: this one and the next two
  // use 282630, 282640 and 282650, while the two after them go back to 282540 and 282570. A
  // routine cannot be worked out by counting on from the previous entry.
  global_construct(c, site, guest_addr::MenuScreen2F47D0_Construct,
                   guest_data::MenuScreen447B20, guest_addr::ExitRoutine_282630);
}

GUEST_FUNCTION(0x281000, GlobalInit_281000) {
  global_construct(c, site, guest_addr::MenuScreen2F4880_Construct,
                   guest_data::MenuScreen447CD8, guest_addr::ExitRoutine_282640);
}

GUEST_FUNCTION(0x281020, GlobalInit_281020) {
  global_construct(c, site, guest_addr::MenuScreen2F4930_Construct,
                   guest_data::MenuScreen447E90, guest_addr::ExitRoutine_282650);
}

GUEST_FUNCTION(0x281060, GlobalInit_281060) {
  // The exit routine 282540 is lower than the 282650 of the entry before. This has no effect on
  // the order of destruction, which depends only on when each routine is registered and not on its
  // address.
  global_construct(c, site, guest_addr::PanelHolder_ctor, guest_data::MenuAttached448048,
                   guest_addr::ExitRoutine_282540, guest_data::ClassDescriptor_2F5084, 0x28000898u,
                   40u, 20u);
}

GUEST_FUNCTION(0x2810B0, GlobalInit_2810B0) {
  global_construct(c, site, guest_addr::MenuScreen2F4AB0_Construct,
                   guest_data::MenuScreen448090, guest_addr::ExitRoutine_282570);
}

GUEST_FUNCTION(0x2810D0, GlobalInit_2810D0) {
  // This is a four-word small object again, and its exit routine 282660 carries on from the 282650
  // of GlobalInit_281020, past the two lower ones used in between.
  global_construct(c, site, guest_addr::SmallObject2f4e48_ctor, guest_data::FrontEndMenuArea,
                   guest_addr::ExitRoutine_282660, 0x1000029u, 0u, 0u, 0u);
}

GUEST_FUNCTION(0x281120, GlobalInit_281120) {
  // The count 7 covers 7 * 72 = 504 bytes (0x1F8) of item holders. The holder is given the array's
  // address, so the array has to stay in place for as long as anything goes through that address.
  global_construct(c, site, guest_addr::MenuHolder_ctor, guest_data::SecondScreenHolder,
                   guest_addr::ExitRoutine_282600, guest_data::TypeDescriptor2F446C,
                   guest_data::MenuItemHolders_348B98, 7u);
}

GUEST_FUNCTION(0x281160, GlobalInit_281160) {
  // This is the first small object with non-zero middle words, 1 and 3. The following two pass 1
  // and 2, then 1 and 1, so the third word counts down while the second stays.
  global_construct(c, site, guest_addr::SmallObject2f5630_ctor,
                   guest_data::SmallObject2F5630_4486F8, guest_addr::ExitRoutine_282670, 0x100003Au,
                   1u, 3u, 0u);
}

GUEST_FUNCTION(0x281190, GlobalInit_281190) {
  global_construct(c, site, guest_addr::SmallObject61B0_ConstructKeyed,
                   guest_data::SmallObject2F61B0_448820, guest_addr::ExitRoutine_282680, 0x1000039u,
                   1u, 2u, 0u);
}

GUEST_FUNCTION(0x2811C0, GlobalInit_2811C0) {
  // The first word drops from 0x1000039 to 0x1000037 here, skipping one value, although the third
  // word falls by just 1. The first word therefore has to be written out and cannot be derived
  // from the middle words.
  global_construct(c, site, guest_addr::SmallObject6B58_ConstructKeyed,
                   guest_data::SmallObject6B58Instance, guest_addr::ExitRoutine_282690, 0x1000037u,
                   1u, 1u, 0u);
}

GUEST_FUNCTION(0x2811F0, GlobalInit_2811F0) {
  global_construct(c, site, guest_addr::SmallObject6E20_ConstructKeyed,
                   guest_data::SmallObject2F6E20_448B10, guest_addr::ExitRoutine_2826A0, 0x100006Du,
                   0u, 0u, 0u);
}

GUEST_FUNCTION(0x281220, GlobalInit_281220) {
  global_construct(c, site, guest_addr::SmallObject6EF8_ConstructKeyed,
                   guest_data::SmallObject2F6EF8_448C38, guest_addr::ExitRoutine_2826B0, 0x1000082u,
                   0u, 0u, 0u);
}

GUEST_FUNCTION(0x281250, GlobalInit_281250) {
  global_construct(c, site, guest_addr::StageSwitchObject_ConstructKeyed,
                   guest_data::SmallObject2F7770_448D60, guest_addr::ExitRoutine_2826C0, 0x1000087u,
                   1u, 6u, 0u);
}

GUEST_FUNCTION(0x281280, GlobalInit_281280) {
  global_construct(c, site, guest_addr::SmallObject8200_ConstructKeyed,
                   guest_data::SmallObject2F8200_448E98, guest_addr::ExitRoutine_2826D0, 0x100001Au,
                   0u, 0u, 0u);
}

GUEST_FUNCTION(0x2812B0, GlobalInit_2812B0) {
  // The first word 0x100003B is one above the 0x100003A of GlobalInit_281160, yet the second word
  // is 2 instead of 1. Neighbouring first words do not imply the same second word.
  global_construct(c, site, guest_addr::SmallObject3B_Construct, guest_data::SmallObject3BInstance,
                   guest_addr::ExitRoutine_2826E0, 0x100003Bu, 2u, 1u, 0u);
}

GUEST_FUNCTION(0x2812E0, GlobalInit_2812E0) {
  global_construct(c, site, guest_addr::SmallObject150_Construct,
                   guest_data::SmallObject150Instance, guest_addr::ExitRoutine_2826F0, 0x1000150u,
                   0u, 0u, 0u);
}

GUEST_FUNCTION(0x281310, GlobalInit_281310) {
  global_construct(c, site, guest_addr::SmallObject151_Construct,
                   guest_data::SmallObject151Instance, guest_addr::ExitRoutine_282700, 0x1000151u,
                   0u, 0u, 0u);
}

GUEST_FUNCTION(0x281340, GlobalInit_281340) {
  // The same constructor builds this object and the next, with equal first, second and third words
  // (0x100005B, 2, 3). Only the last word, 0x500000C here and 0x500000B there, tells the two
  // apart, so it must not be dropped or made equal.
  global_construct(c, site, guest_addr::KeyedSmallObject2FABD0_Construct,
                   guest_data::SmallObject2FABD0_449348, guest_addr::ExitRoutine_282710, 0x100005Bu,
                   2u, 3u, 0x500000Cu);
}

GUEST_FUNCTION(0x281370, GlobalInit_281370) {
  // Sharing a constructor does not allow sharing the exit routine: this object is destroyed by
  // 282720 and its twin by 282710, and each registration stands for one object.
  global_construct(c, site, guest_addr::KeyedSmallObject2FABD0_Construct,
                   guest_data::SmallObject2FABD0_449470, guest_addr::ExitRoutine_282720, 0x100005Bu,
                   2u, 3u, 0x500000Bu);
}

GUEST_FUNCTION(0x2813A0, GlobalInit_2813A0) {
  global_construct(c, site, guest_addr::KeyedSmallObjectB_ConstructKeyed,
                   guest_data::KeyedSmallObjectBInstance, guest_addr::ExitRoutine_282730,
                   0x100005Au, 2u, 2u, 0u);
}

GUEST_FUNCTION(0x281480, GlobalInit_281480) {
  global_construct(c, site, guest_addr::PackageSmallObject_ConstructKeyed,
                   guest_data::PackageSmallObjectInstance, guest_addr::ExitRoutine_282740,
                   0x10000ECu, 2u, 6u, 0u);
}

GUEST_FUNCTION(0x2814B0, GlobalInit_2814B0) {
  // The last word is non-zero although no other object here uses the first word 0x1000038, so a
  // non-zero last word does not by itself mean that there is a twin.
  global_construct(c, site, guest_addr::ProgressSettingSmallObject_ConstructKeyed,
                   guest_data::SmallObject2FCE78_449808, guest_addr::ExitRoutine_282750, 0x1000038u,
                   3u, 1u, 0x5000009u);
}

GUEST_FUNCTION(0x2814E0, GlobalInit_2814E0) {
  global_construct(c, site, guest_addr::ProgressBitsSmallObject_Construct,
                   guest_data::SmallObject2FDB50_449930, guest_addr::ExitRoutine_282760, 0x1000059u,
                   3u, 3u, 0u);
}

GUEST_FUNCTION(0x281510, GlobalInit_281510) {
  global_construct(c, site, guest_addr::ModeTwoSmallObject_Construct,
                   guest_data::SmallObject2FE098_449A58, guest_addr::ExitRoutine_282770, 0x100005Cu,
                   3u, 2u, 0u);
}

GUEST_FUNCTION(0x281540, GlobalInit_281540) {
  // ZoneControl_Setup takes the place of a constructor and has to behave as one: object in ECX,
  // four stack words, all 16 bytes popped before it returns.
  global_construct(c, site, guest_addr::ZoneControl_Setup, guest_data::SmallObject2FE668_449C70,
                   guest_addr::ExitRoutine_282780, 0x10000E5u, 3u, 6u, 0u);
}

GUEST_FUNCTION(0x281570, GlobalInit_281570) {
  global_construct(c, site, guest_addr::KeyedSmallObject2FF5A0_Construct,
                   guest_data::SmallObject2FF5A0_449DA0, guest_addr::ExitRoutine_282790, 0x10000A1u,
                   4u, 4u, 0u);
}

GUEST_FUNCTION(0x2815A0, GlobalInit_2815A0) {
  global_construct(c, site, guest_addr::KeyedSmallObjectC_Construct,
                   guest_data::KeyedSmallObjectCInstance, guest_addr::ExitRoutine_2827A0,
                   0x10000EDu, 4u, 6u, 0u);
}

GUEST_FUNCTION(0x2815D0, GlobalInit_2815D0) {
  global_construct(c, site, guest_addr::KeyedSmallObjectA_Construct,
                   guest_data::SmallObject302E78_44A010, guest_addr::ExitRoutine_2827B0, 0x10000A2u,
                   4u, 5u, 0u);
}

GUEST_FUNCTION(0x281600, GlobalInit_281600) {
  global_construct(c, site, guest_addr::KeyedSmallObjectB_Construct,
                   guest_data::SmallObject3055D8_44A138, guest_addr::ExitRoutine_2827C0, 0x100005Du,
                   4u, 1u, 0u);
}

GUEST_FUNCTION(0x281630, GlobalInit_281630) {
  global_construct(c, site, guest_addr::SmallObject306f58_ctor,
                   guest_data::SmallObject306F58_44A260, guest_addr::ExitRoutine_2827D0, 0x1000154u,
                   0u, 0u, 0u);
}

GUEST_FUNCTION(0x281660, GlobalInit_281660) {
  // The first words of this entry and its two neighbours run 0x1000154, 0x1000156, 0x1000155, so
  // they are not in ascending order and should be copied with care when entries are moved.
  global_construct(c, site, guest_addr::SmallObject307030_ctor,
                   guest_data::SmallObject307030_44A388, guest_addr::ExitRoutine_2827E0, 0x1000156u,
                   0u, 0u, 0u);
}

GUEST_FUNCTION(0x281690, GlobalInit_281690) {
  global_construct(c, site, guest_addr::SmallObject307108_ctor,
                   guest_data::SmallObject307108_44A4B0, guest_addr::ExitRoutine_2827F0, 0x1000155u,
                   0u, 0u, 0u);
}

GUEST_FUNCTION(0x2816C0, GlobalInit_2816C0) {
  global_construct(c, site, guest_addr::SmallObject306e80_ctor,
                   guest_data::SmallObject306E80_44A5D8, guest_addr::ExitRoutine_282800, 0x100005Eu,
                   4u, 2u, 0u);
}

GUEST_FUNCTION(0x2816F0, GlobalInit_2816F0) {
  // Three objects share this constructor and the words 0x100005F, 4, 3; the last word runs
  // 0x500000B, 0x500000C, 0x500000D across them. It is the only argument that tells the three
  // apart.
  global_construct(c, site, guest_addr::SmallObject307460_ctor,
                   guest_data::SmallObject307460_44A700, guest_addr::ExitRoutine_282810, 0x100005Fu,
                   4u, 3u, 0x500000Bu);
}

GUEST_FUNCTION(0x281720, GlobalInit_281720) {
  global_construct(c, site, guest_addr::SmallObject307460_ctor,
                   guest_data::SmallObject307460_44A828, guest_addr::ExitRoutine_282820, 0x100005Fu,
                   4u, 3u, 0x500000Cu);
}

GUEST_FUNCTION(0x281750, GlobalInit_281750) {
  // This is the third object of the set. Adding another one takes a last word not yet used in the
  // set, storage of its own and an exit routine of its own.
  global_construct(c, site, guest_addr::SmallObject307460_ctor,
                   guest_data::SmallObject307460_44A950, guest_addr::ExitRoutine_282830, 0x100005Fu,
                   4u, 3u, 0x500000Du);
}

GUEST_FUNCTION(0x281790, GlobalInit_281790) {
  // Sixteen entries start here whose middle words form a grid: the second word goes from 1 to 4,
  // and for each value the third counts down 11, 10, 9, 8. Each pair occurs once; for example the
  // sixth entry has 2 and 10. The first words follow no such pattern, and the last word is zero
  // throughout.
  global_construct(c, site, guest_addr::TrialObjectA_Construct, guest_data::TrialObjectAInstance,
                   guest_addr::ExitRoutine_282840, 0x10000D3u, 1u, 11u, 0u);
}

GUEST_FUNCTION(0x2817C0, GlobalInit_2817C0) {
  global_construct(c, site, guest_addr::TrialObjectB_Construct, guest_data::TrialObjectBInstance,
                   guest_addr::ExitRoutine_282850, 0x1000093u, 1u, 10u, 0u);
}

GUEST_FUNCTION(0x2817F0, GlobalInit_2817F0) {
  global_construct(c, site, guest_addr::TrialObjectC_Construct, guest_data::TrialObjectCInstance,
                   guest_addr::ExitRoutine_282860, 0x1000094u, 1u, 9u, 0u);
}

GUEST_FUNCTION(0x281820, GlobalInit_281820) {
  global_construct(c, site, guest_addr::CountingTrialObject_Construct,
                   guest_data::SmallObject309CA8_44AF98, guest_addr::ExitRoutine_282870, 0x1000092u,
                   1u, 8u, 0u);
}

GUEST_FUNCTION(0x281850, GlobalInit_281850) {
  // The second row of the grid starts here, with 2 and 11. Each entry of the grid has a
  // constructor of its own, so the rows cannot be folded into a loop over the numbers alone.
  global_construct(c, site, guest_addr::StaticTrialObject_Construct,
                   guest_data::StaticTrialObjectInstance, guest_addr::ExitRoutine_282880,
                   0x10000C9u, 2u, 11u, 0u);
}

GUEST_FUNCTION(0x281880, GlobalInit_281880) {
  global_construct(c, site, guest_addr::SmallObject30bc48_ctor,
                   guest_data::SmallObjectBC48_StaticInstance, guest_addr::ExitRoutine_282890, 0x10000D7u,
                   2u, 10u, 0u);
}

GUEST_FUNCTION(0x2818B0, GlobalInit_2818B0) {
  global_construct(c, site, guest_addr::SmallObject30bd88_ctor,
                   guest_data::SmallObjectBD88_StaticInstance, guest_addr::ExitRoutine_2828A0, 0x10000D6u,
                   2u, 9u, 0u);
}

GUEST_FUNCTION(0x2818E0, GlobalInit_2818E0) {
  global_construct(c, site, guest_addr::SmallObject30bec8_ctor,
                   guest_data::SmallObjectBEC8_StaticInstance, guest_addr::ExitRoutine_2828B0, 0x1000098u,
                   2u, 8u, 0u);
}

GUEST_FUNCTION(0x281910, GlobalInit_281910) {
  // The third row starts here, with 3 and 11, and ends at GlobalInit_2819A0 with 3 and 8.
  global_construct(c, site, guest_addr::SmallObject30d068_ctor,
                   guest_data::SmallObjectD068_StaticInstance, guest_addr::ExitRoutine_2828C0, 0x10000D4u,
                   3u, 11u, 0u);
}

GUEST_FUNCTION(0x281940, GlobalInit_281940) {
  global_construct(c, site, guest_addr::SmallObject30d1a8_ctor,
                   guest_data::SmallObjectD1A8_StaticInstance, guest_addr::ExitRoutine_2828D0, 0x100009Au,
                   3u, 10u, 0u);
}

GUEST_FUNCTION(0x281970, GlobalInit_281970) {
  global_construct(c, site, guest_addr::SmallObject30d2e8_ctor,
                   guest_data::SmallObjectD2E8_StaticInstance, guest_addr::ExitRoutine_2828E0, 0x10000C8u,
                   3u, 9u, 0u);
}

GUEST_FUNCTION(0x2819A0, GlobalInit_2819A0) {
  global_construct(c, site, guest_addr::SmallObject30d638_ctor,
                   guest_data::SmallObjectD638_StaticInstance, guest_addr::ExitRoutine_2828F0, 0x10000BEu,
                   3u, 8u, 0u);
}

GUEST_FUNCTION(0x2819D0, GlobalInit_2819D0) {
  global_construct(c, site, guest_addr::SmallObject30dd98_ctor,
                   guest_data::SmallObjectDD98_StaticInstance, guest_addr::ExitRoutine_282900, 0x10000D5u,
                   4u, 11u, 0u);
}

GUEST_FUNCTION(0x281A00, GlobalInit_281A00) {
  global_construct(c, site, guest_addr::SmallObject30ded8_ctor,
                   guest_data::SmallObjectDED8_StaticInstance, guest_addr::ExitRoutine_282910, 0x10000A3u,
                   4u, 10u, 0u);
}

GUEST_FUNCTION(0x281A30, GlobalInit_281A30) {
  global_construct(c, site, guest_addr::SmallObject30e018_ctor,
                   guest_data::SmallObjectE018_StaticInstance, guest_addr::ExitRoutine_282920, 0x10000B4u,
                   4u, 9u, 0u);
}

GUEST_FUNCTION(0x281A60, GlobalInit_281A60) {
  // This is the last entry of the grid, 4 and 8. The third words 8 to 11 appear only in the grid;
  // the small objects before it stay at 6 or below.
  global_construct(c, site, guest_addr::SmallObject30e158_ctor,
                   guest_data::SmallObjectE158_StaticInstance, guest_addr::ExitRoutine_282930, 0x10000BFu,
                   4u, 8u, 0u);
}

GUEST_FUNCTION(0x281AD0, GlobalInit_281AD0) {
  // From here on the four-word shape is gone, and the number of stack words has to be checked
  // against each constructor. This one and the next two take none.
  global_construct(c, site, guest_addr::SoundStackNode_Construct, guest_data::SoundStack,
                   guest_addr::ExitRoutine_282960);
}

GUEST_FUNCTION(0x281AF0, GlobalInit_281AF0) {
  global_construct(c, site, guest_addr::RecordPool_Construct, guest_data::RecordPool,
                   guest_addr::ExitRoutine_282970);
}

GUEST_FUNCTION(0x281B20, GlobalInit_281B20) {
  global_construct(c, site, guest_addr::MenuPageB_Construct, guest_data::MenuPageBInstance,
                   guest_addr::ExitRoutine_282A10);
}

GUEST_FUNCTION(0x281B50, GlobalInit_281B50) {
  // The count 3 and the array belong together: 3 holders of 72 bytes are 216 bytes (0xD8), which
  // is also the distance between the numbers in the names of this array and the next, 34E6D0 and
  // 34E7A8. A larger count would run into the other menu's holders.
  global_construct(c, site, guest_addr::MenuHolder_ctor, guest_data::MenuHolder_44F820,
                   guest_addr::ExitRoutine_282A60, guest_data::ClassDescriptor_33646C,
                   guest_data::MenuItemHolders_34E6D0, 3u);
}

GUEST_FUNCTION(0x281B90, GlobalInit_281B90) {
  // This menu shares its descriptor with the previous one and differs in its array and count,
  // where 5 holders of 72 bytes take up 360 bytes (0x168).
  global_construct(c, site, guest_addr::MenuHolder_ctor, guest_data::MenuHolder_44F84C,
                   guest_addr::ExitRoutine_282A90, guest_data::ClassDescriptor_33646C,
                   guest_data::MenuItemHolders_34E7A8, 5u);
}

GUEST_FUNCTION(0x281BC0, GlobalInit_281BC0) {
  global_construct(c, site, guest_addr::PrimitiveQueue_ctor, guest_data::GlobalPrimitiveQueue,
                   guest_addr::ExitRoutine_282AA0);
}

GUEST_FUNCTION(0x281BF0, GlobalInit_281BF0) {
  // The two stack words are 0 and then 0xFFFFFFFF, which has all bits set and reads as -1 in a
  // signed comparison. Swapping them would compile without complaint, as both are plain unsigned
  // words.
  global_construct(c, site, guest_addr::StringArray_Init, guest_data::GlobalNameList,
                   guest_addr::ExitRoutine_282B10, 0u, 0xFFFFFFFFu);
}

GUEST_FUNCTION(0x281F10, GlobalInit_281F10) {
  global_construct(c, site, guest_addr::CellEnvironmentSettings_ctor,
                   guest_data::CellEnvironmentSettingsObject, guest_addr::ExitRoutine_282E20);
}

GUEST_FUNCTION(0x281F70, GlobalInit_281F70) {
  global_construct(c, site, guest_addr::SaveStorage_ctor, guest_data::SaveStorageObject,
                   guest_addr::ExitRoutine_282E70);
}

GUEST_FUNCTION(0x281F90, GlobalInit_281F90) {
  // EmitList_Init also sets up SpawnSampler in GlobalInit_282130. It gets no stack arguments in
  // either place, so the object address in ECX is all that differs between the two calls.
  global_construct(c, site, guest_addr::EmitList_Init, guest_data::EffectSampleQuery,
                   guest_addr::ExitRoutine_282E80);
}

GUEST_FUNCTION(0x281FB0, GlobalInit_281FB0) {
  global_construct(c, site, guest_addr::EngineClock_ctor, guest_data::GlobalEngineClock,
                   guest_addr::ExitRoutine_282E90);
}

GUEST_FUNCTION(0x281FD0, GlobalInit_281FD0) {
  // The single stack word is the address of FrameRateBoundsList, and the GPU statistics below are
  // given the same address. A change to that list before the initialisers run therefore reaches
  // both histograms.
  global_construct(c, site, guest_addr::SampleHistogram_ctor, guest_data::CpuFrameRateStats,
                   guest_addr::ExitRoutine_282EA0, guest_data::FrameRateBoundsList);
}

GUEST_FUNCTION(0x281FF0, GlobalInit_281FF0) {
  // The constructor and the bounds list are those of the CPU statistics, but the exit routine is
  // 282EE0 instead of 282EA0, so the two histograms are destroyed separately, the one registered
  // later going first.
  global_construct(c, site, guest_addr::SampleHistogram_ctor, guest_data::GpuFrameRateStats,
                   guest_addr::ExitRoutine_282EE0, guest_data::FrameRateBoundsList);
}

GUEST_FUNCTION(0x282130, GlobalInit_282130) {
  global_construct(c, site, guest_addr::EmitList_Init, guest_data::SpawnSampler,
                   guest_addr::ExitRoutine_282F30);
}
