#pragma once
// An error sink for the programs with a main of their own (the X-server
// tests): installed for a scope, it keeps each report as "location: message"
// and passes over notices.

#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Errors.h"

namespace testing_support {

class CountingSink final : public fw::ErrorSink {
public:
    CountingSink() : previous_(fw::SetErrorSink(this)) {}
    ~CountingSink() override { fw::SetErrorSink(previous_); }
    CountingSink(const CountingSink&) = delete;
    CountingSink& operator=(const CountingSink&) = delete;
    void Report(const fw::ErrorReport& report) override { reports.push_back(report.location + ": " + report.message); }
    void Notice(std::string_view) override {}
    std::vector<std::string> reports;

private:
    fw::ErrorSink* previous_;
};

}  // namespace testing_support
