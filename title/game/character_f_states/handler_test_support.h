// Test support for character F's state handlers: a character with its scene object and model
// record, fakes that answer AL = 1 when the test names them, and the states the handlers set.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/game_character_base.h"

namespace character_f_test_support {

inline constexpr uint32_t kChar = 0x500000;
inline constexpr uint32_t kScene = 0x510000;
inline constexpr uint32_t kModel = 0x520000;

// One call of the behaviour-state protocol: (state, flags, param).
struct StateCall {
  uint32_t state, flags, param;
  bool operator==(const StateCall&) const = default;
};

class HandlerTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    st32(kChar + 4, kScene);
    st32(kScene + 328, kModel);
  }
  // A fake whose AL answer is 1 while its name is in yes_, 0 otherwise.
  FakeGuestFunction& test_fake(uint32_t addr, const std::string& name, uint32_t pops = 0) {
    FakeGuestFunction& f = fake(addr, name).pops(pops).does([this, name](GuestContext& g, const FakeCall&) {
      g.g_eax = yes_.count(name) != 0 ? 1u : 0u;
    });
    f_[name] = &f;
    return f;
  }
  // The first argument word of the first call of the test fake of that name.
  uint32_t arg0(const std::string& name) const { return f_.at(name)->call(0).args[0]; }
  FakeGuestFunction& state_fake() {
    state_ = &fake(guest_addr::Character_SetBehaviourState, "State").pops(12);
    return *state_;
  }
  std::vector<StateCall> states() const {
    std::vector<StateCall> s;
    for (const FakeCall& k : state_->calls()) s.push_back({k.args[0], k.args[1], k.args[2]});
    return s;
  }
  // The first arguments of every call of a fake.
  static std::vector<uint32_t> first_args(const FakeGuestFunction& f) {
    std::vector<uint32_t> v;
    for (const FakeCall& k : f.calls()) v.push_back(k.args[0]);
    return v;
  }
  std::set<std::string> yes_;
  std::map<std::string, FakeGuestFunction*> f_;
  FakeGuestFunction* state_ = nullptr;
};

}  // namespace character_f_test_support
