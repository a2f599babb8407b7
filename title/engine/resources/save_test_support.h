// Test support for the save storage: SaveStorageObject constructed over the fake user-data drive
// and the fake title heap, the application's name for the default slot names, and a fake prompt
// class whose prompts answer as the test says.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/engine/core/app_stages.h"
#include "title/engine/core/fake_title_heap.h"
#include "title/engine/core/ref_string.h"
#include "title/engine/resources/prompt.h"
#include "title/engine/resources/save_storage.h"
#include "title/platform/fake_save_drive.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_resources.h"
#include "title/symbols/platform.h"

class SaveStorageFixture : public FakeSaveDriveTest<FakeTitleHeapTest> {
 protected:
  static constexpr uint32_t kApp = 0x4F0000;      // the application object
  static constexpr uint32_t kAppText = 0x4F0100;  // texts for the tests
  static constexpr uint32_t kPrompt = 0x4F1000;   // the one prompt object the fake class makes
  static constexpr uint32_t kPromptTable = 0x4F1100;
  static constexpr uint32_t kPromptCreate = 0x4F2000;  // fake functions of the prompt class
  static constexpr uint32_t kPromptDelete = 0x4F2010;
  static constexpr uint32_t kPromptShow = 0x4F2020;
  static constexpr uint32_t kPromptClose = 0x4F2030;
  static constexpr uint32_t kPromptAnswer = 0x4F2040;
  static constexpr uint32_t kStorage = guest_data::SaveStorageObject;

  void SetUp() override {
    FakeSaveDriveTest<FakeTitleHeapTest>::SetUp();
    guest_write_string(guest_data::SaveDriveRoot, "U:\\");
    st32(guest_data::ApplicationObject, kApp);
    set_app_name("Game");
    st32(guest_data::PromptRuntimeClass + PromptClassRecord::kCreate, kPromptCreate);
    put_vtable(kPromptTable, {0, kPromptDelete, kPromptShow, kPromptClose, kPromptAnswer});
    put_object(kPrompt, kPromptTable);
    prompt_create_ = &fake(kPromptCreate, "prompt create").returns(kPrompt);
    prompt_delete_ = &fake(kPromptDelete, "prompt delete").pops(4);
    prompt_show_ =
        &fake(kPromptShow, "prompt show").pops(4).does([this](GuestContext&, const FakeCall& k) {
          shown_.push_back({ld32(k.args[0] + PromptRecord::kKind),
                            ld32(k.args[0] + PromptRecord::kTextCode),
                            ld32(k.args[0] + PromptRecord::kText)});
        });
    prompt_close_ = &fake(kPromptClose, "prompt close");
    prompt_answer_ = &fake(kPromptAnswer, "prompt answer").returns(0);
    // The storage's virtual table as the title image holds it, as far as the storage uses it.
    st32(guest_data::SaveStorage_vtable + 4 * SaveStorage::kCheckSpaceSlot,
         guest_addr::SaveStorage_CheckSpace);
    call_this(SaveStorage_ctor, kStorage);
  }

  void set_app_name(const std::string& name) {
    guest_write_string(kAppText, name);
    call_this(RefString_InitFromCStr, kApp + Application::kName, kAppText);
  }
  void set_sizes(std::initializer_list<uint32_t> sizes) {
    uint32_t i = 0;
    for (uint32_t s : sizes) st32(kStorage + SaveStorage::kSizes + 4 * i++, s);
  }
  void set_header_name(const std::string& name) {
    guest_write_string(kStorage + SaveStorage::kName, name);
  }
  int32_t state() const { return lds32(kStorage + SaveStorage::kState); }
  int32_t step() const { return lds32(kStorage + SaveStorage::kStep); }
  uint32_t app_name_references() const {
    return ld32(ref_rep_count(ld32(kApp + Application::kName)));
  }

  struct Shown {
    uint32_t kind, code, text;
  };
  std::vector<Shown> shown_;
  FakeGuestFunction* prompt_create_ = nullptr;
  FakeGuestFunction* prompt_delete_ = nullptr;
  FakeGuestFunction* prompt_show_ = nullptr;
  FakeGuestFunction* prompt_close_ = nullptr;
  FakeGuestFunction* prompt_answer_ = nullptr;
};
