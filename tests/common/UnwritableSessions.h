#pragma once
// Session records that each hold one value no command line can carry (a
// control character, by default U+0001 as in "bad\x01host"), one record for
// every field that goes into a command line: address, login and port of each
// built protocol, every cell of an ssh forwarding row, and the stored command
// of a Custom Command and of a File Drop session. The tests that show
// a stored session can never end the application take them all.

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/Dictionary.h"

namespace testing_support {

struct UnwritableSession {
    std::string name;   // "SSH Address", "SSH forwarding to port", "Custom Command", ...
    std::string field;  // how the command line builder names the value: "The Address", "Cell 3 of forwarding row 1"
    fw::DictionaryRef record;
};

inline std::vector<UnwritableSession> UnwritableSessions(const std::string& value = std::string("bad\x01host")) {
    const auto record = [](const std::string& label, const std::string& protocol,
                           std::vector<std::pair<std::string, std::string>> values) {
        auto made = std::make_shared<fw::Dictionary>();
        made->Set(fw::Variant("SessionLabel"), fw::Variant(label));
        made->Set(fw::Variant("Protocol"), fw::Variant(protocol));
        for (auto& [key, text] : values) made->Set(fw::Variant(key), fw::Variant(text));
        return made;
    };
    std::vector<UnwritableSession> out;
    for (const char* protocol : {"SSH", "Telnet", "FTP", "SFTP"}) {
        const std::string p(protocol);
        out.push_back({p + " Address", "The Address",
                       record(p + " address", p, {{"Address", value}, {"Login", "joe"}, {"Port", "22"}})});
        out.push_back({p + " Login", "The Login",
                       record(p + " login", p, {{"Address", "host"}, {"Login", value}, {"Port", "22"}})});
        out.push_back({p + " Port", "The Port",
                       record(p + " port", p, {{"Address", "host"}, {"Login", "joe"}, {"Port", value}})});
    }
    const char* cells[] = {"from address", "from port", "to address", "to port"};
    for (int cell = 0; cell < 4; ++cell) {
        std::string row = "L";
        for (int c = 0; c < 4; ++c) row += "\t" + (c == cell ? value : std::string(c % 2 == 0 ? "localhost" : "8080"));
        out.push_back({std::string("SSH forwarding ") + cells[cell], "Cell " + std::to_string(cell + 2) + " of forwarding row 1",
                       record(std::string("forwarding ") + cells[cell], "SSH",
                              {{"Address", "host"}, {"Forwarding", row}})});
    }
    out.push_back({"Custom Command", "The Custom Command",
                   record("custom command", "Custom Command", {{"CustomCommand", "echo " + value}})});
    out.push_back({"File Drop command", "The File Drop Command",
                   record("file drop command", "File Drop", {{"FileDropCommand", "ls " + value + " [filepath]"}})});
    return out;
}

}  // namespace testing_support
