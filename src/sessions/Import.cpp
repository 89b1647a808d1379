#include "sessions/Import.h"

#include <cstdlib>
#include <exception>
#include <utility>

#include "platform/core/Errors.h"
#include "platform/core/PropertyList.h"
#include "platform/core/Text.h"
#include "sessions/FreeKeys.h"
#include "sessions/Globals.h"
#include "sessions/Preferences.h"

namespace Globals {

std::function<void()> ReloadSessionListHook;

namespace ReadOldPrefs {

namespace {

// The previous version's "type" values and the protocols they stand for.
constexpr std::pair<std::string_view, std::string_view> kProtocols[] = {
    {"SSH1", "SSH"},
    {"SSH2", "SSH"},
    {"FTP", "FTP"},
    {"Telnet", "Telnet"},
    {"Custom Command", "Custom Command"},
    {"SFTP", "SFTP"},
};

// The attributes copied when they are not empty, and their record keys.
constexpr std::pair<std::string_view, std::string_view> kNonEmptyAttributes[] = {
    {"login", Keys::Login},
    {"server", Keys::Address},
    {"port", Keys::Port},
    {"custom", Keys::CustomCommand},
};

// Everything after the first line end (LF, CR LF or a lone CR).
std::string_view AfterFirstLine(std::string_view content) {
    const std::size_t end = content.find_first_of("\r\n");
    if (end == std::string_view::npos) return {};
    const std::size_t skip = content[end] == '\r' && end + 1 < content.size() && content[end + 1] == '\n' ? 2 : 1;
    return content.substr(end + skip);
}

}  // namespace

std::string_view Prompt() {
    return "Please locate the Preferences file inside the Marquell Folder in your Preferences Folder";
}

std::filesystem::path InitialFolder() {
    const char* home = std::getenv("HOME");
    const std::filesystem::path preferences =
        std::filesystem::path(home != nullptr ? home : "") / "Library" / "Preferences";
    std::error_code ignored;
    const std::filesystem::path own = preferences / "Marquell";
    return std::filesystem::exists(own, ignored) ? own : preferences;
}

fw::DictionaryRef sessionToDict(const pugi::xml_node& bookmark) {
    const auto read = [&]() -> fw::DictionaryRef {
        // Attribute name to value; names match without regard to letter case.
        fw::Dictionary attributes;
        for (const pugi::xml_attribute& attribute : bookmark.attributes()) {
            attributes.Set(fw::Variant(attribute.name()), fw::Variant(attribute.value()));
        }
        auto record = std::make_shared<fw::Dictionary>();
        if (const fw::Variant* name = attributes.Find(fw::Variant("name")))
            record->Set(fw::Variant(Keys::SessionLabel), *name);
        for (const auto& [attribute, key] : kNonEmptyAttributes) {
            const fw::Variant* value = attributes.Find(fw::Variant(attribute));
            if (value != nullptr && !value->TextView().empty()) record->Set(fw::Variant(key), *value);
        }
        if (const fw::Variant* flag = attributes.Find(fw::Variant("usepassword"))) {
            record->Set(fw::Variant(Keys::AutoPassword), *flag);
        }
        if (const fw::Variant* type = attributes.Find(fw::Variant("type"))) {
            for (const auto& [oldType, protocol] : kProtocols) {
                if (fw::EqualsCI(type->TextView(), oldType)) {
                    record->Set(fw::Variant(Keys::Protocol), fw::Variant(protocol));
                    break;
                }
            }
        }
        return record;
    };
    return fw::GuardOr("Globals.ReadOldPrefs.sessionToDict", fw::DictionaryRef(), read);
}

std::vector<fw::DictionaryRef> LoadOldBookmarksFromText(std::string_view content) {
    std::vector<fw::DictionaryRef> records;
    const std::string_view rest = AfterFirstLine(content);
    pugi::xml_document document;
    const pugi::xml_parse_result result = document.load_buffer(rest.data(), rest.size());
    if (!result) {
        fw::ReportNotice(std::to_string(fw::LineOfOffset(rest, static_cast<std::size_t>(result.offset))));
        return records;
    }
    const pugi::xml_node root = document.document_element();
    for (const pugi::xml_node& folder : root.children()) {
        if (folder.type() != pugi::node_element) continue;
        for (const pugi::xml_node& bookmark : folder.children()) {
            if (bookmark.type() != pugi::node_element) continue;
            if (fw::DictionaryRef record = sessionToDict(bookmark)) records.push_back(std::move(record));
        }
    }
    return records;
}

std::vector<fw::DictionaryRef> LoadOldBookmarks(const std::optional<std::filesystem::path>& chosenFile) {
    using Records = std::vector<fw::DictionaryRef>;
    return fw::GuardOr("Globals.ReadOldPrefs.LoadOldBookmarks", Records(), [&]() -> Records {
        if (!chosenFile) return {};
        return LoadOldBookmarksFromText(fw::ReadWholeFile(*chosenFile));
    });
}

}  // namespace ReadOldPrefs

void LoadOldPrefs(const std::optional<std::filesystem::path>& chosenFile) {
    fw::Guard("Globals.LoadOldPrefs", [&] {
        const std::vector<fw::DictionaryRef> records = ReadOldPrefs::LoadOldBookmarks(chosenFile);
        if (!sessions) sessions = std::make_shared<fw::Dictionary>();
        FreeKeys keys(*sessions, kFirstSessionKey);
        for (const fw::DictionaryRef& record : records) sessions->Set(fw::Variant(keys.Next()), fw::Variant(record));
        if (ReloadSessionListHook) ReloadSessionListHook();
        if (!records.empty()) SavePrefs();
    });
}

}  // namespace Globals
