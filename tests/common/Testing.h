#pragma once
// Shared test helpers: a recording error sink installed for a scope.

#include <string>
#include <vector>

#include "platform/core/Errors.h"

namespace testing_support {

class RecordingErrorSink final : public fw::ErrorSink {
public:
    RecordingErrorSink();
    ~RecordingErrorSink() override;
    RecordingErrorSink(const RecordingErrorSink&) = delete;
    RecordingErrorSink& operator=(const RecordingErrorSink&) = delete;

    void Report(const fw::ErrorReport& report) override { reports.push_back(report); }
    void Notice(std::string_view message) override { notices.emplace_back(message); }

    std::vector<fw::ErrorReport> reports;
    std::vector<std::string> notices;

private:
    fw::ErrorSink* previous_;
};

}  // namespace testing_support
