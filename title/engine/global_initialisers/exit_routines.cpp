// The register-only initialisers (their objects are initialised data of the title image, or
// statically zero) and the exit routines of the destructor and array forms.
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

// Register-only initialisers.
GUEST_FUNCTION(0x280A10, GlobalInit_280A10) {
  // What goes in is the guest address of the exit routine, not a call to it, so the eight holders
  // that ExitRoutine_2821F0 tears down stay usable until that routine runs. The constant has to
  // name an address where a routine is really defined; here it resolves to the body declared with
  // 0x2821F0 further down.
  global_register_only(c, site, guest_addr::ExitRoutine_2821F0);
}
GUEST_FUNCTION(0x280A50, GlobalInit_280A50) {
  global_register_only(c, site, guest_addr::ExitRoutine_282220);
}
// From here to GlobalInit_280AA0, each save-flow message array gets its own registration: four
// arrays of two holders and one of a single holder, nine holders in total. Dropping one
// registration would leave just that array without its teardown, with nothing else here to make up
// for it.
GUEST_FUNCTION(0x280A60, GlobalInit_280A60) {
  global_register_only(c, site, guest_addr::ExitRoutine_282240);
}
GUEST_FUNCTION(0x280A70, GlobalInit_280A70) {
  global_register_only(c, site, guest_addr::ExitRoutine_282260);
}
GUEST_FUNCTION(0x280A80, GlobalInit_280A80) {
  global_register_only(c, site, guest_addr::ExitRoutine_282280);
}
GUEST_FUNCTION(0x280A90, GlobalInit_280A90) {
  global_register_only(c, site, guest_addr::ExitRoutine_2822A0);
}
GUEST_FUNCTION(0x280AA0, GlobalInit_280AA0) {
  global_register_only(c, site, guest_addr::ExitRoutine_2822C0);
}
GUEST_FUNCTION(0x280AB0, GlobalInit_280AB0) {
  global_register_only(c, site, guest_addr::ExitRoutine_2822E0);
}
// Pairs with the three-element SlotChoiceTable teardown. The element count is not given at
// registration; it lives only in ExitRoutine_282370, so resizing the table means changing the exit
// routine, not this line.
GUEST_FUNCTION(0x280BC0, GlobalInit_280BC0) {
  global_register_only(c, site, guest_addr::ExitRoutine_282370);
}
// This table has one element, yet its exit routine still uses the array form, so its registration
// looks the same as that of the three-element table in the next initialiser.
GUEST_FUNCTION(0x281040, GlobalInit_281040) {
  global_register_only(c, site, guest_addr::ExitRoutine_282500);
}
GUEST_FUNCTION(0x281050, GlobalInit_281050) {
  global_register_only(c, site, guest_addr::ExitRoutine_282520);
}
// The exit addresses registered here are not evenly spaced. ExitRoutine_282550 is followed by
// ExitRoutine_282570, which destroys a single screen, before the next array routine at 0x282580,
// so take the address from the pairing and not by adding a fixed step.
GUEST_FUNCTION(0x2810A0, GlobalInit_2810A0) {
  global_register_only(c, site, guest_addr::ExitRoutine_282550);
}
GUEST_FUNCTION(0x281100, GlobalInit_281100) {
  global_register_only(c, site, guest_addr::ExitRoutine_282580);
}
GUEST_FUNCTION(0x281110, GlobalInit_281110) {
  global_register_only(c, site, guest_addr::ExitRoutine_2825E0);
}
GUEST_FUNCTION(0x281150, GlobalInit_281150) {
  global_register_only(c, site, guest_addr::ExitRoutine_282610);
}
// The routine registered here does nothing but return. The registration still needs a valid
// target, so ExitRoutine_282940 has to stay defined for as long as its address is handed over.
GUEST_FUNCTION(0x281AB0, GlobalInit_281AB0) {
  global_register_only(c, site, guest_addr::ExitRoutine_282940);
}
// Registration without construction is not limited to arrays: this one leads to a single object,
// the asset reference cache, which is torn down through the jump form.
GUEST_FUNCTION(0x281AC0, GlobalInit_281AC0) {
  global_register_only(c, site, guest_addr::ExitRoutine_282950);
}
GUEST_FUNCTION(0x281B10, GlobalInit_281B10) {
  global_register_only(c, site, guest_addr::ExitRoutine_282980);
}
// Leads to an array of three holders; GlobalInit_281B80 below does the same for one of five. The
// two arrays have separate exit routines, so their counts can change independently.
GUEST_FUNCTION(0x281B40, GlobalInit_281B40) {
  global_register_only(c, site, guest_addr::ExitRoutine_282A40);
}
GUEST_FUNCTION(0x281B80, GlobalInit_281B80) {
  global_register_only(c, site, guest_addr::ExitRoutine_282A70);
}
GUEST_FUNCTION(0x281BE0, GlobalInit_281BE0) {
  global_register_only(c, site, guest_addr::ExitRoutine_282B00);
}
// The order crosses over here: this initialiser takes 0x282B30 while the next one, at a higher
// address, takes 0x282B20. Keep the pairs as written, because sorting the exit addresses to match
// the initialisers would attach each to the wrong teardown.
GUEST_FUNCTION(0x281C10, GlobalInit_281C10) {
  global_register_only(c, site, guest_addr::ExitRoutine_282B30);
}
GUEST_FUNCTION(0x281C20, GlobalInit_281C20) {
  global_register_only(c, site, guest_addr::ExitRoutine_282B20);
}
GUEST_FUNCTION(0x281C30, GlobalInit_281C30) {
  global_register_only(c, site, guest_addr::ExitRoutine_282B40);
}
// The last four initialisers cover the two heap slots and then two node pools, one registration
// each. A heap and the pools are therefore torn down by separate routines, and none of those
// routines releases more than the one object it names.
GUEST_FUNCTION(0x281F30, GlobalInit_281F30) {
  global_register_only(c, site, guest_addr::ExitRoutine_282E30);
}
GUEST_FUNCTION(0x281F40, GlobalInit_281F40) {
  global_register_only(c, site, guest_addr::ExitRoutine_282E40);
}
GUEST_FUNCTION(0x281F50, GlobalInit_281F50) {
  global_register_only(c, site, guest_addr::ExitRoutine_282E50);
}
GUEST_FUNCTION(0x281F60, GlobalInit_281F60) {
  global_register_only(c, site, guest_addr::ExitRoutine_282E60);
}

// Exit routines: a jump to the destructor with ECX = the object, the array destructor over a
// static array, or nothing to release.
GUEST_FUNCTION(0x282190, ExitRoutine_282190) { c.ret(0); }
// The jump form takes no call site, unlike the array form: control passes to the destructor, and
// the destructor's own return ends the exit routine. Work that must follow the destruction has no
// place after this line.
GUEST_FUNCTION(0x2821A0, ExitRoutine_2821A0) {
  global_exit_jump(c, guest_addr::ScreenObject_dtorForward, guest_data::StorageCheckScreen_42A7F8);
}
GUEST_FUNCTION(0x2821D0, ExitRoutine_2821D0) {
  global_exit_jump(c, guest_addr::FrontEndRoot_dtor, guest_data::FrontEndRoot);
}
GUEST_FUNCTION(0x2821E0, ExitRoutine_2821E0) {
  global_exit_jump(c, guest_addr::TaskHolder_dtor, guest_data::OptionsPanelHolder);
}
GUEST_FUNCTION(0x2821F0, ExitRoutine_2821F0) {
  // Element i lies at the array start plus i * kHolderArrayStride, and the count of 8 covers i = 0
  // to 7. The count must match the real array: too small leaves the tail undestroyed, too large
  // runs TaskHolder_dtor over whatever data follows. This is the one array whose address comes
  // from GlobalImageData instead of guest_data.
  global_exit_array(c, site, GlobalImageData::kOptionsMenuItems, GlobalInit::kHolderArrayStride, 8u,
                    guest_addr::TaskHolder_dtor);
}
// A lone holder uses the same TaskHolder_dtor as the array elements, but is reached directly, so
// neither stride nor count is involved.
GUEST_FUNCTION(0x282210, ExitRoutine_282210) {
  global_exit_jump(c, guest_addr::TaskHolder_dtor, guest_data::OptionsMenuHolder);
}
GUEST_FUNCTION(0x282220, ExitRoutine_282220) {
  global_exit_array(c, site, guest_data::LanguageMenuItemHolders, GlobalInit::kHolderArrayStride,
                    6u, guest_addr::TaskHolder_dtor);
}
// First of five save-flow teardowns that differ only in array and count. The counts are 2, 2, 2, 2
// and 1, so the last one must not be changed to 2 for the sake of symmetry.
GUEST_FUNCTION(0x282240, ExitRoutine_282240) {
  global_exit_array(c, site, guest_data::SaveFlowMessageOverwriteData,
                    GlobalInit::kHolderArrayStride, 2u, guest_addr::TaskHolder_dtor);
}
GUEST_FUNCTION(0x282260, ExitRoutine_282260) {
  global_exit_array(c, site, guest_data::SaveFlowMessageState7Data, GlobalInit::kHolderArrayStride,
                    2u, guest_addr::TaskHolder_dtor);
}
GUEST_FUNCTION(0x282280, ExitRoutine_282280) {
  global_exit_array(c, site, guest_data::SaveFlowMessageDamagedData, GlobalInit::kHolderArrayStride,
                    2u, guest_addr::TaskHolder_dtor);
}
GUEST_FUNCTION(0x2822A0, ExitRoutine_2822A0) {
  global_exit_array(c, site, guest_data::SaveFlowMessageState17Data, GlobalInit::kHolderArrayStride,
                    2u, guest_addr::TaskHolder_dtor);
}
GUEST_FUNCTION(0x2822C0, ExitRoutine_2822C0) {
  // With a count of 1 only element 0 is destroyed, at offset 0 * stride, so the stride has no
  // effect on which address is reached. It would start to matter as soon as a second holder was
  // added.
  global_exit_array(c, site, guest_data::SaveFlowMessageState20Data, GlobalInit::kHolderArrayStride,
                    1u, guest_addr::TaskHolder_dtor);
}
GUEST_FUNCTION(0x282300, ExitRoutine_282300) {
  global_exit_jump(c, guest_addr::GameApplication_dtor, guest_data::GameApplicationInstance);
}
// PoolTables_dtor is also the target of ExitRoutine_282360, which passes GameProgress instead. The
// two routines differ only in the object, so any change to that destructor affects both.
GUEST_FUNCTION(0x282310, ExitRoutine_282310) {
  global_exit_jump(c, guest_addr::PoolTables_dtor, guest_data::CommandGameProgress);
}
GUEST_FUNCTION(0x282320, ExitRoutine_282320) {
  global_exit_jump(c, guest_addr::AssetRefManager_dtor, guest_data::AssetRefManager);
}
GUEST_FUNCTION(0x282330, ExitRoutine_282330) {
  global_exit_jump(c, guest_addr::GameState_dtor, guest_data::GameState);
}
// TaskNode_DestructJump is the shared target for a long run of the routines below. Only the object
// address tells those routines apart, so exchanging an object symbol for one already used
// elsewhere would destroy that object twice and leave the other untouched.
GUEST_FUNCTION(0x282340, ExitRoutine_282340) {
  global_exit_jump(c, guest_addr::TaskNode_DestructJump, guest_data::LoadReturnArea);
}
GUEST_FUNCTION(0x282350, ExitRoutine_282350) {
  global_exit_jump(c, guest_addr::TaskNode_DestructJump, guest_data::InterimScreen);
}
GUEST_FUNCTION(0x282360, ExitRoutine_282360) {
  global_exit_jump(c, guest_addr::PoolTables_dtor, guest_data::GameProgress);
}
GUEST_FUNCTION(0x282370, ExitRoutine_282370) {
  global_exit_array(c, site, guest_data::SlotChoiceTable, GlobalInit::kHolderArrayStride, 3u,
                    guest_addr::TaskHolder_dtor);
}
GUEST_FUNCTION(0x282390, ExitRoutine_282390) {
  global_exit_jump(c, guest_addr::TaskHolder_dtor, guest_data::AnswerChildTemplate);
}
GUEST_FUNCTION(0x2823A0, ExitRoutine_2823A0) {
  global_exit_jump(c, guest_addr::TaskHolder_dtor, guest_data::MessageChildTemplate);
}
GUEST_FUNCTION(0x2823B0, ExitRoutine_2823B0) {
  global_exit_jump(c, guest_addr::AssetManager_Destruct, guest_data::AssetManager);
}
// Seventeen separate objects follow, up to ExitRoutine_2824C0. If the last part of each name is
// read as an address, their spacing is uneven: 0x446668 to 0x4467A0 is 0x138 bytes, 0x4467A0 to
// 0x4468C8 only 0x128. One fixed stride could not step through them, so the array form does not
// fit and each needs its own jump.
GUEST_FUNCTION(0x2823C0, ExitRoutine_2823C0) {
  global_exit_jump(c, guest_addr::TaskNode_DestructJump, guest_data::SmallObject2F2498_446668);
}
GUEST_FUNCTION(0x2823D0, ExitRoutine_2823D0) {
  global_exit_jump(c, guest_addr::TaskNode_DestructJump, guest_data::SmallObject2F25D0_4467A0);
}
GUEST_FUNCTION(0x2823E0, ExitRoutine_2823E0) {
  global_exit_jump(c, guest_addr::TaskNode_DestructJump, guest_data::SmallObject2F26A8_4468C8);
}
GUEST_FUNCTION(0x2823F0, ExitRoutine_2823F0) {
  global_exit_jump(c, guest_addr::TaskNode_DestructJump, guest_data::SmallObject2F2780_4469F0);
}
GUEST_FUNCTION(0x282400, ExitRoutine_282400) {
  global_exit_jump(c, guest_addr::TaskNode_DestructJump, guest_data::SmallObject2F2918_446B18);
}
GUEST_FUNCTION(0x282410, ExitRoutine_282410) {
  global_exit_jump(c, guest_addr::TaskNode_DestructJump, guest_data::SmallObject2F29F0_446C40);
}
GUEST_FUNCTION(0x282420, ExitRoutine_282420) {
  global_exit_jump(c, guest_addr::TaskNode_DestructJump, guest_data::SmallObject2F2AC8_446D68);
}
GUEST_FUNCTION(0x282430, ExitRoutine_282430) {
  global_exit_jump(c, guest_addr::TaskNode_DestructJump, guest_data::SmallObject2F2BA0_446E90);
}
GUEST_FUNCTION(0x282440, ExitRoutine_282440) {
  global_exit_jump(c, guest_addr::TaskNode_DestructJump, guest_data::SmallObject2F2CB8_446FB8);
}
GUEST_FUNCTION(0x282450, ExitRoutine_282450) {
  global_exit_jump(c, guest_addr::TaskNode_DestructJump, guest_data::SmallObject2F2DB0_4470F0);
}
GUEST_FUNCTION(0x282460, ExitRoutine_282460) {
  global_exit_jump(c, guest_addr::TaskNode_DestructJump, guest_data::SmallObject2F2EB0_447220);
}
GUEST_FUNCTION(0x282470, ExitRoutine_282470) {
  global_exit_jump(c, guest_addr::TaskNode_DestructJump, guest_data::SmallObject2F3210_447350);
}
GUEST_FUNCTION(0x282480, ExitRoutine_282480) {
  global_exit_jump(c, guest_addr::TaskNode_DestructJump, guest_data::SmallObject2F32E8_447478);
}
GUEST_FUNCTION(0x282490, ExitRoutine_282490) {
  global_exit_jump(c, guest_addr::TaskNode_DestructJump, guest_data::SmallObject2F3A80_4475A0);
}
GUEST_FUNCTION(0x2824A0, ExitRoutine_2824A0) {
  global_exit_jump(c, guest_addr::TaskNode_DestructJump, guest_data::SmallObject2F3B58_4476C8);
}
GUEST_FUNCTION(0x2824B0, ExitRoutine_2824B0) {
  global_exit_jump(c, guest_addr::TaskNode_DestructJump, guest_data::SmallObject2F3C30_4477F0);
}
GUEST_FUNCTION(0x2824C0, ExitRoutine_2824C0) {
  global_exit_jump(c, guest_addr::TaskNode_DestructJump, guest_data::SmallObject2F4318_447918);
}
// Going by the name suffixes, this holder and the next two sit 0x48 bytes apart: 0x447A48,
// 0x447A90, 0x447AD8. They are still torn down one at a time, so each routine must keep its own
// object.
GUEST_FUNCTION(0x2824D0, ExitRoutine_2824D0) {
  global_exit_jump(c, guest_addr::TaskHolder_dtor, guest_data::MenuAttached447A48);
}
GUEST_FUNCTION(0x2824E0, ExitRoutine_2824E0) {
  global_exit_jump(c, guest_addr::TaskHolder_dtor, guest_data::PanelHolder_447A90);
}
GUEST_FUNCTION(0x2824F0, ExitRoutine_2824F0) {
  global_exit_jump(c, guest_addr::TaskHolder_dtor, guest_data::MenuAttached447AD8);
}
GUEST_FUNCTION(0x282500, ExitRoutine_282500) {
  // The suffixes of the menu tables show how tightly they are packed. 0x348838 plus one element of
  // 0x48 bytes gives 0x348880, exactly where the table of the next routine starts, so a count of 2
  // here would destroy that table's first holder as well.
  global_exit_array(c, site, guest_data::MenuEntries348838, GlobalInit::kHolderArrayStride, 1u,
                    guest_addr::TaskHolder_dtor);
}
GUEST_FUNCTION(0x282520, ExitRoutine_282520) {
  // Three elements take 3 * 0x48 = 0xD8 bytes, and 0x348880 + 0xD8 = 0x348958, the start of the
  // table handled by ExitRoutine_282550. There is no gap to absorb a count that is too high.
  global_exit_array(c, site, guest_data::MenuEntries348880, GlobalInit::kHolderArrayStride, 3u,
                    guest_addr::TaskHolder_dtor);
}
GUEST_FUNCTION(0x282540, ExitRoutine_282540) {
  global_exit_jump(c, guest_addr::TaskHolder_dtor, guest_data::MenuAttached448048);
}
GUEST_FUNCTION(0x282550, ExitRoutine_282550) {
  // Four elements take 0x120 bytes, which leads from 0x348958 to 0x348A78, the next table in the
  // chain. Adding an entry here would mean moving every table behind it.
  global_exit_array(c, site, guest_data::MenuEntries348958, GlobalInit::kHolderArrayStride, 4u,
                    guest_addr::TaskHolder_dtor);
}
GUEST_FUNCTION(0x282570, ExitRoutine_282570) {
  global_exit_jump(c, guest_addr::ScreenObject_dtorForward, guest_data::MenuScreen448090);
}
GUEST_FUNCTION(0x282580, ExitRoutine_282580) {
  // Also four elements: 0x348A78 + 0x120 = 0x348B98, the array of seven that ExitRoutine_2825E0
  // destroys.
  global_exit_array(c, site, guest_data::MenuEntries348A78, GlobalInit::kHolderArrayStride, 4u,
                    guest_addr::TaskHolder_dtor);
}
GUEST_FUNCTION(0x2825A0, ExitRoutine_2825A0) {
  global_exit_jump(c, guest_addr::TaskHolder_dtor, guest_data::ControllerMenuRecord);
}
GUEST_FUNCTION(0x2825B0, ExitRoutine_2825B0) {
  global_exit_jump(c, guest_addr::TaskHolder_dtor, guest_data::ControllerIdleRecord);
}
GUEST_FUNCTION(0x2825C0, ExitRoutine_2825C0) {
  // The longest array handled here, eleven holders with indices 0 to 10. The last one starts 10
  // strides after MenuListEntries.
  global_exit_array(c, site, guest_data::MenuListEntries, GlobalInit::kHolderArrayStride,
                    11u, guest_addr::TaskHolder_dtor);
}
GUEST_FUNCTION(0x2825E0, ExitRoutine_2825E0) {
  // Seven elements take 7 * 0x48 = 0x1F8 bytes, and 0x348B98 + 0x1F8 = 0x348D90, the start of the
  // three-entry table destroyed by ExitRoutine_282610.
  global_exit_array(c, site, guest_data::MenuItemHolders_348B98, GlobalInit::kHolderArrayStride, 7u,
                    guest_addr::TaskHolder_dtor);
}
GUEST_FUNCTION(0x282600, ExitRoutine_282600) {
  global_exit_jump(c, guest_addr::TaskHolder_dtor, guest_data::SecondScreenHolder);
}
GUEST_FUNCTION(0x282610, ExitRoutine_282610) {
  global_exit_array(c, site, guest_data::MenuEntries348D90, GlobalInit::kHolderArrayStride, 3u,
                    guest_addr::TaskHolder_dtor);
}
// By their suffixes, the three screens destroyed from here on are 0x1B8 bytes apart: 0x447B20,
// 0x447CD8, 0x447E90. Another such step gives 0x448048, which is not a screen but the holder
// destroyed by ExitRoutine_282540, so the run must not be extended by arithmetic. The fourth
// screen, at 0x448090, has its own routine at 0x282570.
GUEST_FUNCTION(0x282630, ExitRoutine_282630) {
  global_exit_jump(c, guest_addr::ScreenObject_dtorForward, guest_data::MenuScreen447B20);
}
GUEST_FUNCTION(0x282640, ExitRoutine_282640) {
  global_exit_jump(c, guest_addr::ScreenObject_dtorForward, guest_data::MenuScreen447CD8);
}
GUEST_FUNCTION(0x282650, ExitRoutine_282650) {
  global_exit_jump(c, guest_addr::ScreenObject_dtorForward, guest_data::MenuScreen447E90);
}
GUEST_FUNCTION(0x282660, ExitRoutine_282660) {
  global_exit_jump(c, guest_addr::TaskNode_DestructJump, guest_data::FrontEndMenuArea);
}
GUEST_FUNCTION(0x282670, ExitRoutine_282670) {
  global_exit_jump(c, guest_addr::TaskNode_DestructJump, guest_data::SmallObject2F5630_4486F8);
}
GUEST_FUNCTION(0x282680, ExitRoutine_282680) {
  global_exit_jump(c, guest_addr::TaskNode_DestructJump, guest_data::SmallObject2F61B0_448820);
}
GUEST_FUNCTION(0x282690, ExitRoutine_282690) {
  global_exit_jump(c, guest_addr::TaskNode_DestructJump, guest_data::SmallObject6B58Instance);
}
GUEST_FUNCTION(0x2826A0, ExitRoutine_2826A0) {
  global_exit_jump(c, guest_addr::TaskNode_DestructJump, guest_data::SmallObject2F6E20_448B10);
}
GUEST_FUNCTION(0x2826B0, ExitRoutine_2826B0) {
  global_exit_jump(c, guest_addr::TaskNode_DestructJump, guest_data::SmallObject2F6EF8_448C38);
}
// An exception inside the run of task node teardowns: this object goes to
// StageSwitchObject_Destruct. Replacing that with the common TaskNode_DestructJump to match its
// neighbours would skip the object's own destructor.
GUEST_FUNCTION(0x2826C0, ExitRoutine_2826C0) {
  global_exit_jump(c, guest_addr::StageSwitchObject_Destruct, guest_data::SmallObject2F7770_448D60);
}
GUEST_FUNCTION(0x2826D0, ExitRoutine_2826D0) {
  global_exit_jump(c, guest_addr::TaskNode_DestructJump, guest_data::SmallObject2F8200_448E98);
}
GUEST_FUNCTION(0x2826E0, ExitRoutine_2826E0) {
  global_exit_jump(c, guest_addr::TaskNode_DestructJump, guest_data::SmallObject3BInstance);
}
GUEST_FUNCTION(0x2826F0, ExitRoutine_2826F0) {
  global_exit_jump(c, guest_addr::TaskNode_DestructJump, guest_data::SmallObject150Instance);
}
GUEST_FUNCTION(0x282700, ExitRoutine_282700) {
  global_exit_jump(c, guest_addr::TaskNode_DestructJump, guest_data::SmallObject151Instance);
}
// This name and the next share the part 2FABD0 and differ only at the end, so the final number
// decides which object is destroyed. 0x449348 and 0x449470 are 0x128 bytes apart, which makes them
// two distinct objects and not a repeated entry.
GUEST_FUNCTION(0x282710, ExitRoutine_282710) {
  global_exit_jump(c, guest_addr::TaskNode_DestructJump, guest_data::SmallObject2FABD0_449348);
}
GUEST_FUNCTION(0x282720, ExitRoutine_282720) {
  global_exit_jump(c, guest_addr::TaskNode_DestructJump, guest_data::SmallObject2FABD0_449470);
}
GUEST_FUNCTION(0x282730, ExitRoutine_282730) {
  global_exit_jump(c, guest_addr::TaskNode_DestructJump, guest_data::KeyedSmallObjectBInstance);
}
GUEST_FUNCTION(0x282740, ExitRoutine_282740) {
  global_exit_jump(c, guest_addr::TaskNode_DestructJump, guest_data::PackageSmallObjectInstance);
}
GUEST_FUNCTION(0x282750, ExitRoutine_282750) {
  global_exit_jump(c, guest_addr::TaskNode_DestructJump, guest_data::SmallObject2FCE78_449808);
}
GUEST_FUNCTION(0x282760, ExitRoutine_282760) {
  global_exit_jump(c, guest_addr::TaskNode_DestructJump, guest_data::SmallObject2FDB50_449930);
}
GUEST_FUNCTION(0x282770, ExitRoutine_282770) {
  global_exit_jump(c, guest_addr::TaskNode_DestructJump, guest_data::SmallObject2FE098_449A58);
}
GUEST_FUNCTION(0x282780, ExitRoutine_282780) {
  global_exit_jump(c, guest_addr::TaskNode_DestructJump, guest_data::SmallObject2FE668_449C70);
}
GUEST_FUNCTION(0x282790, ExitRoutine_282790) {
  global_exit_jump(c, guest_addr::TaskNode_DestructJump, guest_data::SmallObject2FF5A0_449DA0);
}
GUEST_FUNCTION(0x2827A0, ExitRoutine_2827A0) {
  global_exit_jump(c, guest_addr::TaskNode_DestructJump, guest_data::KeyedSmallObjectCInstance);
}
GUEST_FUNCTION(0x2827B0, ExitRoutine_2827B0) {
  global_exit_jump(c, guest_addr::TaskNode_DestructJump, guest_data::SmallObject302E78_44A010);
}
GUEST_FUNCTION(0x2827C0, ExitRoutine_2827C0) {
  global_exit_jump(c, guest_addr::TaskNode_DestructJump, guest_data::SmallObject3055D8_44A138);
}
GUEST_FUNCTION(0x2827D0, ExitRoutine_2827D0) {
  global_exit_jump(c, guest_addr::TaskNode_DestructJump, guest_data::SmallObject306F58_44A260);
}
GUEST_FUNCTION(0x2827E0, ExitRoutine_2827E0) {
  global_exit_jump(c, guest_addr::TaskNode_DestructJump, guest_data::SmallObject307030_44A388);
}
GUEST_FUNCTION(0x2827F0, ExitRoutine_2827F0) {
  global_exit_jump(c, guest_addr::TaskNode_DestructJump, guest_data::SmallObject307108_44A4B0);
}
GUEST_FUNCTION(0x282800, ExitRoutine_282800) {
  global_exit_jump(c, guest_addr::TaskNode_DestructJump, guest_data::SmallObject306E80_44A5D8);
}
// Three objects share the part 307460, at 0x44A700, 0x44A828 and 0x44A950. Although the spacing is
// an even 0x128 bytes, each has its own routine and jump, so all three routines are needed to
// cover them.
GUEST_FUNCTION(0x282810, ExitRoutine_282810) {
  global_exit_jump(c, guest_addr::TaskNode_DestructJump, guest_data::SmallObject307460_44A700);
}
GUEST_FUNCTION(0x282820, ExitRoutine_282820) {
  global_exit_jump(c, guest_addr::TaskNode_DestructJump, guest_data::SmallObject307460_44A828);
}
GUEST_FUNCTION(0x282830, ExitRoutine_282830) {
  global_exit_jump(c, guest_addr::TaskNode_DestructJump, guest_data::SmallObject307460_44A950);
}
GUEST_FUNCTION(0x282840, ExitRoutine_282840) {
  global_exit_jump(c, guest_addr::TaskNode_DestructJump, guest_data::TrialObjectAInstance);
}
GUEST_FUNCTION(0x282850, ExitRoutine_282850) {
  global_exit_jump(c, guest_addr::TaskNode_DestructJump, guest_data::TrialObjectBInstance);
}
GUEST_FUNCTION(0x282860, ExitRoutine_282860) {
  global_exit_jump(c, guest_addr::TaskNode_DestructJump, guest_data::TrialObjectCInstance);
}
GUEST_FUNCTION(0x282870, ExitRoutine_282870) {
  global_exit_jump(c, guest_addr::TaskNode_DestructJump, guest_data::SmallObject309CA8_44AF98);
}
GUEST_FUNCTION(0x282880, ExitRoutine_282880) {
  global_exit_jump(c, guest_addr::TaskNode_DestructJump, guest_data::StaticTrialObjectInstance);
}
GUEST_FUNCTION(0x282890, ExitRoutine_282890) {
  global_exit_jump(c, guest_addr::TaskNode_DestructJump, guest_data::SmallObjectBC48_StaticInstance);
}
GUEST_FUNCTION(0x2828A0, ExitRoutine_2828A0) {
  global_exit_jump(c, guest_addr::TaskNode_DestructJump, guest_data::SmallObjectBD88_StaticInstance);
}
GUEST_FUNCTION(0x2828B0, ExitRoutine_2828B0) {
  global_exit_jump(c, guest_addr::TaskNode_DestructJump, guest_data::SmallObjectBEC8_StaticInstance);
}
GUEST_FUNCTION(0x2828C0, ExitRoutine_2828C0) {
  global_exit_jump(c, guest_addr::TaskNode_DestructJump, guest_data::SmallObjectD068_StaticInstance);
}
GUEST_FUNCTION(0x2828D0, ExitRoutine_2828D0) {
  global_exit_jump(c, guest_addr::TaskNode_DestructJump, guest_data::SmallObjectD1A8_StaticInstance);
}
GUEST_FUNCTION(0x2828E0, ExitRoutine_2828E0) {
  global_exit_jump(c, guest_addr::TaskNode_DestructJump, guest_data::SmallObjectD2E8_StaticInstance);
}
GUEST_FUNCTION(0x2828F0, ExitRoutine_2828F0) {
  global_exit_jump(c, guest_addr::TaskNode_DestructJump, guest_data::SmallObjectD638_StaticInstance);
}
GUEST_FUNCTION(0x282900, ExitRoutine_282900) {
  global_exit_jump(c, guest_addr::TaskNode_DestructJump, guest_data::SmallObjectDD98_StaticInstance);
}
GUEST_FUNCTION(0x282910, ExitRoutine_282910) {
  global_exit_jump(c, guest_addr::TaskNode_DestructJump, guest_data::SmallObjectDED8_StaticInstance);
}
GUEST_FUNCTION(0x282920, ExitRoutine_282920) {
  global_exit_jump(c, guest_addr::TaskNode_DestructJump, guest_data::SmallObjectE018_StaticInstance);
}
// The run of static instances ends with one that has its own destructor, SmallObjectE158_Destruct,
// where the ten before it use TaskNode_DestructJump. Keep the pair together, because the object
// and its target belong to each other.
GUEST_FUNCTION(0x282930, ExitRoutine_282930) {
  global_exit_jump(c, guest_addr::SmallObjectE158_Destruct, guest_data::SmallObjectE158_StaticInstance);
}
// Nothing is released, but the routine must still return properly to whoever runs the exit
// routines. GlobalInit_281AB0 registers this address, so removing the empty body would leave that
// registration pointing at nothing.
GUEST_FUNCTION(0x282940, ExitRoutine_282940) { c.ret(0); }
// The jump form supplies only the object in ECX and no stack arguments, so it can target a clear
// or release routine as well as a destructor, as long as that routine needs nothing but the
// object.
GUEST_FUNCTION(0x282950, ExitRoutine_282950) {
  global_exit_jump(c, guest_addr::AssetRefCache_Clear, guest_data::AssetRefCache);
}
// SoundStack is the one object sent to TaskNode_RestoreVtable and not to TaskNode_DestructJump.
// The two targets are different routines despite the similar names, so they are not
// interchangeable here.
GUEST_FUNCTION(0x282960, ExitRoutine_282960) {
  global_exit_jump(c, guest_addr::TaskNode_RestoreVtable, guest_data::SoundStack);
}
GUEST_FUNCTION(0x282970, ExitRoutine_282970) {
  global_exit_jump(c, guest_addr::RecordPool_Destruct, guest_data::RecordPool);
}
// One decoration descriptor in array form, followed by a routine for two item descriptors. The
// counts belong to two different arrays and are not a running total.
GUEST_FUNCTION(0x2829D0, ExitRoutine_2829D0) {
  global_exit_array(c, site, guest_data::MenuPageDecorDescriptor, GlobalInit::kHolderArrayStride,
                    1u, guest_addr::TaskHolder_dtor);
}
GUEST_FUNCTION(0x2829F0, ExitRoutine_2829F0) {
  global_exit_array(c, site, guest_data::MenuPageItemDescriptors, GlobalInit::kHolderArrayStride,
                    2u, guest_addr::TaskHolder_dtor);
}
GUEST_FUNCTION(0x282A10, ExitRoutine_282A10) {
  global_exit_jump(c, guest_addr::ScreenObject_dtorForward, guest_data::MenuPageBInstance);
}
// The descriptor numbers run against the addresses: this routine takes DecorDescriptor1 and the
// next one DecorDescriptor0. The numbering is no guide to which routine destroys which descriptor.
GUEST_FUNCTION(0x282A20, ExitRoutine_282A20) {
  global_exit_jump(c, guest_addr::TaskHolder_dtor, guest_data::DecorDescriptor1);
}
GUEST_FUNCTION(0x282A30, ExitRoutine_282A30) {
  global_exit_jump(c, guest_addr::TaskHolder_dtor, guest_data::DecorDescriptor0);
}
GUEST_FUNCTION(0x282A40, ExitRoutine_282A40) {
  // The packing seen in the menu tables repeats here: 0x34E6D0 + 3 * 0x48 = 0x34E7A8, the start of
  // the five-element array destroyed by ExitRoutine_282A70. A count above 3 would reach into that
  // array, whose holders would then be destroyed twice.
  global_exit_array(c, site, guest_data::MenuItemHolders_34E6D0, GlobalInit::kHolderArrayStride, 3u,
                    guest_addr::TaskHolder_dtor);
}
// Not every object passed to TaskHolder_dtor takes up 0x48 bytes. By the suffixes, this holder at
// 0x44F820 and the one at 0x44F84C are only 0x2C bytes apart, so the array stride must not be used
// to step from one to the other.
GUEST_FUNCTION(0x282A60, ExitRoutine_282A60) {
  global_exit_jump(c, guest_addr::TaskHolder_dtor, guest_data::MenuHolder_44F820);
}
GUEST_FUNCTION(0x282A70, ExitRoutine_282A70) {
  global_exit_array(c, site, guest_data::MenuItemHolders_34E7A8, GlobalInit::kHolderArrayStride, 5u,
                    guest_addr::TaskHolder_dtor);
}
GUEST_FUNCTION(0x282A90, ExitRoutine_282A90) {
  global_exit_jump(c, guest_addr::TaskHolder_dtor, guest_data::MenuHolder_44F84C);
}
GUEST_FUNCTION(0x282B00, ExitRoutine_282B00) {
  global_exit_jump(c, guest_addr::RefString_Release, guest_data::ApplicationGlobalText);
}
GUEST_FUNCTION(0x282B10, ExitRoutine_282B10) {
  global_exit_jump(c, guest_addr::StringArray_Clear, guest_data::GlobalNameList);
}
// EntryPool_Destroy serves three pools: this one, NamedListNodePool and RateNodePool. Each pool is
// passed separately, so a change to the shared routine has to hold for all three.
GUEST_FUNCTION(0x282B30, ExitRoutine_282B30) {
  global_exit_jump(c, guest_addr::EntryPool_Destroy, guest_data::PackageFilePool);
}
GUEST_FUNCTION(0x282E20, ExitRoutine_282E20) {
  global_exit_jump(c, guest_addr::CellEnvironmentSettings_dtor,
                   guest_data::CellEnvironmentSettingsObject);
}
// Each heap slot has its own routine, and this one destroys slot 0 only. Destroying both from one
// routine would clash with the separate registrations made by GlobalInit_281F30 and
// GlobalInit_281F40, and slot 1 would then be destroyed twice.
GUEST_FUNCTION(0x282E30, ExitRoutine_282E30) {
  global_exit_jump(c, guest_addr::Heap_Destroy, guest_data::HeapSlot0);
}
GUEST_FUNCTION(0x282E40, ExitRoutine_282E40) {
  global_exit_jump(c, guest_addr::Heap_Destroy, guest_data::HeapSlot1);
}
GUEST_FUNCTION(0x282E50, ExitRoutine_282E50) {
  global_exit_jump(c, guest_addr::EntryPool_Destroy, guest_data::NamedListNodePool);
}
GUEST_FUNCTION(0x282E60, ExitRoutine_282E60) {
  global_exit_jump(c, guest_addr::EntryPool_Destroy, guest_data::RateNodePool);
}
// The last two routines each use a destructor that no other routine here shares, so a change to
// SaveStorage_dtor or EngineClock_dtor affects one exit path only, unlike a change to
// TaskHolder_dtor.
GUEST_FUNCTION(0x282E70, ExitRoutine_282E70) {
  global_exit_jump(c, guest_addr::SaveStorage_dtor, guest_data::SaveStorageObject);
}
GUEST_FUNCTION(0x282E90, ExitRoutine_282E90) {
  global_exit_jump(c, guest_addr::EngineClock_dtor, guest_data::GlobalEngineClock);
}
