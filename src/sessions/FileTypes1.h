#pragma once
// The file types the application declares: "SessionFile", the session export
// file (".mq3"), and "special/any", which matches every file (the file-drop
// list accepts drops of any file with it).

#include <string>
#include <string_view>
#include <vector>

namespace FileTypes1 {

struct FileType {
    std::string Name;
    std::vector<std::string> Extensions;  // with the dot: ".mq3"
    std::string MacType;                  // four-character codes; empty when none
    std::string MacCreator;

    // Whether a file name fits the type: "special/any" fits every name, a
    // type with extensions a name ending in one of them (ignoring letter case).
    bool Matches(std::string_view fileName) const;
    // The filter text of a file dialog: "SessionFile (*.mq3)", "special/any (*)".
    std::string DialogFilter() const;
};

const FileType& SessionFile();
const FileType& Any();
// The accepted drop types: "SessionFile;special/any;".
std::string All();

}  // namespace FileTypes1
