// The fixture of the third world-entity group's tests: the game seed's draws answered from
// queues, and the easing helpers as recording fakes.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_gameplay_helpers.h"

namespace entity_test_fixture {

class EntityTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    rf_ = &fake(guest_addr::Random_Float, "RandomFloat").does([this](GuestContext& g, const FakeCall&) {
      double v = 0.5;
      if (!floats_.empty()) {
        v = floats_.front();
        floats_.pop_front();
      }
      g.fpush(v);
    });
    ri_ = &fake(guest_addr::Random_Int, "RandomInt").does([this](GuestContext& g, const FakeCall&) {
      uint32_t v = 0;
      if (!ints_.empty()) {
        v = ints_.front();
        ints_.pop_front();
      }
      g.g_eax = v;
    });
    ease_angle_ = &fake(guest_addr::EaseAngleTowards, "EaseAngle").returns(0);
    ease_float_ = &fake(guest_addr::EaseFloatTowards, "EaseFloat").returns(0);
  }
  // The draws the next Random_Float / Random_Int calls answer (0.5 / 0 once a queue is empty).
  void draws(std::initializer_list<double> v) { floats_.assign(v.begin(), v.end()); }
  void int_draws(std::initializer_list<uint32_t> v) { ints_.assign(v.begin(), v.end()); }
  // The calls of the log that are not draws.
  std::vector<std::string> calls_without_draws() const {
    std::vector<std::string> out;
    for (const auto& n : call_log())
      if (n != "RandomFloat" && n != "RandomInt") out.push_back(n);
    return out;
  }
  std::deque<double> floats_;
  std::deque<uint32_t> ints_;
  FakeGuestFunction *rf_, *ri_, *ease_angle_, *ease_float_;
};

}  // namespace entity_test_fixture
