// Collecting what the interface checks report instead of failing the test, for the cases that
// look for a report: a fixture derives from CheckReports, calls capture_reports() before the call
// that is to be reported and reports() after it (which puts the previous reporter back).
#pragma once

#include <string>
#include <vector>

#include "runtime/core/guest_checks.h"

class CheckReports {
 protected:
  void capture_reports() {
    collected().clear();
    saved_ = guest_check_reporter();
    guest_check_set_reporter(&collect);
  }
  std::vector<std::string> reports() {
    guest_check_set_reporter(saved_);
    return collected();
  }

 private:
  static std::vector<std::string>& collected() {
    static std::vector<std::string> reports;
    return reports;
  }
  static void collect(const char* function, uint32_t guest, const char* what) {
    collected().push_back((function != nullptr ? std::string(function) : std::to_string(guest)) +
                          ": " + what);
  }
  GuestCheckReporter saved_ = nullptr;
};

// Whether one of the reports holds text.
inline bool mentions(const std::vector<std::string>& reports, const std::string& text) {
  for (const std::string& r : reports) {
    if (r.find(text) != std::string::npos) return true;
  }
  return false;
}
