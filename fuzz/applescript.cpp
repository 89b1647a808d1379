// The script runner's compiler on arbitrary text: it must never crash, hang
// or throw, whatever the bytes. Only compiled, never run, so no Terminal is
// ever reached.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/scripting/AppleScript.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), data == nullptr ? 0 : size);
    fw::AppleScript script;
    if (script.Compile(text)) {
        // A copy shares the compiled script.
        fw::AppleScript copy = script;
        (void)copy.IsCompiled();
    } else {
        (void)script.CompileError().size();
    }
    // Any text in string-literal form compiles, and reads back as itself.
    const std::string literal = fw::AppleScript::Quote(text);
    fw::AppleScript quoted;
    if (!quoted.Compile("get " + literal)) std::abort();
    if (fw::AppleScript::Unquote(std::string_view(literal).substr(1, literal.size() - 2)) != text) std::abort();
    return 0;
}
