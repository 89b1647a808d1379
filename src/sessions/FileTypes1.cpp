/*
 * Tests file names against a type's extension list and builds dialog filter text from that same
 * list.
 */
#include "sessions/FileTypes1.h"

#include "platform/core/Text.h"

namespace FileTypes1 {

bool FileType::Matches(std::string_view fileName) const {
    if (Extensions.empty()) return MacType == "????";
    for (const std::string& extension : Extensions) {
        if (fw::EndsWithCI(fileName, extension)) return true;
    }
    return false;
}

std::string FileType::DialogFilter() const {
    std::string patterns;
    for (const std::string& extension : Extensions) {
        // Two extensions ".a" and ".b" give "*.a *.b".
        if (!patterns.empty()) patterns += ' ';
        patterns += '*' + extension;
    }
    return Name + " (" + (patterns.empty() ? std::string("*") : patterns) + ")";
}

const FileType& SessionFile() {
    // Built on the first call; later calls return the same object.
    static const FileType type{"SessionFile", {".mq3"}, "", ""};
    return type;
}

const FileType& Any() {
    static const FileType type{"special/any", {}, "????", "????"};
    return type;
}

std::string All() { return SessionFile().Name + ";" + Any().Name + ";"; }

}  // namespace FileTypes1
