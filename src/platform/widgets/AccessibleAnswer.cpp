#include "platform/widgets/AccessibleAnswer.h"

#include <QtGlobal>

#include <exception>
#include <string>

#include "platform/core/Errors.h"

namespace fw {

void NoteFailedAccessibleAnswer(std::string_view what) noexcept {
    try {
        const ErrorReport report = MakeReport(std::current_exception(), what);
        const std::string line = report.className + (report.message.empty() ? "" : ": " + report.message);
        qWarning("Accessible answer %.*s failed (%s); it answered an empty value.", static_cast<int>(what.size()),
                 what.data(), line.c_str());
    } catch (...) {
        // Nothing is left to tell it with.
    }
}

}  // namespace fw
