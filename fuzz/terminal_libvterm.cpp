// The Terminal's screen against libvterm, on output that libvterm reads as
// xterm does (tests/terminal/LibvtermAgreement.h: the comparison tests'
// rules); they must end alike, cell for cell. Input layout: the first byte
// chooses the oracle and the size, the second the pen table's limit; each
// byte after it is a piece of output:
// - bit 7 of the first byte clear: libvterm's state layer over the screen's
//   own cells (LibvtermStateScreen), the cursor compared too, on output of
//   text and the sequences that change how text is placed (PlacingOutput):
//   0x00-0x5E a printable ASCII character, 0x5F-0x9F a character of UTF-8,
//   0xA0-0xEF a sequence, 0xF0-0xFF a cut of the screen's writes (the low
//   four bits: that many bytes before the end); libvterm reads the output
//   at once. 5 to 12 rows, 10 to 55 columns;
// - set: libvterm's screen layer (LibvtermScreen) and its scrollback, on the
//   sequences that move rows, with resizes (ScrollingSteps): 0x00-0x5E a
//   printable ASCII character (a run of them one write), 0x5F-0xEF a
//   sequence, 0xF0-0xFF a resize of the rows (the columns kept: libvterm
//   cuts lines where the screen wraps them again); both read the same
//   writes. 3 to 9 rows, 30 to 90 columns.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "terminal/LibvtermAgreement.h"
#include "terminal/Screen.h"

namespace {

void Placing(std::uint8_t size, std::size_t penLimit, const std::uint8_t* data, std::size_t count) {
    const int rows = 5 + (size & 7);
    const int cols = 10 + 3 * ((size >> 3) & 15);
    terminal_oracle::PlacingOutput out;
    std::vector<std::size_t> cuts;
    bool afterCharacter = false;
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t b = data[i];
        if (b <= 0x5E) {
            out.Letter(static_cast<char>(0x20 + b));
        } else if (b <= 0x9F) {
            out.Character(b - 0x5F, !afterCharacter);
        } else if (b <= 0xEF) {
            out.Sequence(b - 0xA0);
        } else {
            const std::size_t end = out.Bytes().size();
            const std::size_t last = cuts.empty() ? 0 : cuts.back();
            cuts.push_back(end - std::min<std::size_t>(b & 0x0F, end - last));
        }
        afterCharacter = b > 0x5E && b <= 0x9F;
    }
    // The pen shows last: the cursor saved with it, the pen reset, then
    // restored for a character.
    const std::string whole = out.Bytes() + "\x1b" "7\x1b[m\x1b" "8*";
    terminal::Screen screen(rows, cols, 20);
    terminal_oracle::LibvtermStateScreen reference(rows, cols, 20);
    screen.SetPenLimit(penLimit);
    std::size_t from = 0;
    for (const std::size_t cut : cuts) {
        if (cut == from) continue;
        screen.Write(whole.substr(from, cut - from));
        from = cut;
    }
    screen.Write(whole.substr(from));
    reference.Write(whole);
    const std::string difference = terminal_oracle::Difference(screen, reference);
    if (!difference.empty()) {
        std::string cutAt;
        for (const std::size_t cut : cuts) cutAt += " " + std::to_string(cut);
        std::fprintf(stderr, "%dx%d, pen limit %zu, cut at%s:\n%s\n%s\n", rows, cols, penLimit, cutAt.c_str(),
                     terminal_oracle::Shown(whole).c_str(), difference.c_str());
    }
    fuzz::Require(difference.empty(), "the screen ends as libvterm's state layer");
}

void Scrolling(std::uint8_t size, const std::uint8_t* data, std::size_t count) {
    const int rows = 3 + (size & 7) % 7;
    const int cols = 10 * (3 + ((size >> 3) & 7) % 7);
    terminal_oracle::ScrollingSteps steps(rows, cols);
    std::string letters;
    for (std::size_t i = 0; i <= count; ++i) {
        const std::uint8_t b = i < count ? data[i] : 0xFF;
        if (b <= 0x5E) {
            letters.push_back(static_cast<char>(0x20 + b));
            continue;
        }
        if (!letters.empty()) steps.Letters(std::move(letters));
        letters.clear();
        if (i == count) break;
        if (b <= 0xEF) {
            steps.Sequence(b - 0x5F);
        } else if (steps.MayResize()) {
            steps.Resize(3 + (b & 0x0F) % 7);
        }
    }
    constexpr std::size_t kScrollback = 12;
    terminal::Screen screen(rows, cols, kScrollback);
    terminal_oracle::LibvtermScreen reference(rows, cols, kScrollback);
    for (const terminal_oracle::Step& step : steps.Steps()) terminal_oracle::ScrollingSteps::Take(step, screen, reference);
    const std::string difference = terminal_oracle::Difference(screen, reference);
    if (!difference.empty()) {
        const std::string trace = terminal_oracle::ScrollingSteps::Trace(steps.Steps(), steps.Steps().size());
        std::fprintf(stderr, "%dx%d:\n%s\n%s\n", rows, cols, trace.c_str(), difference.c_str());
    }
    fuzz::Require(difference.empty(), "the screen ends as libvterm's screen layer");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::InstallSink();
    if (size < 2) return 0;
    if ((data[0] & 0x80) == 0) {
        Placing(data[0], 2 + data[1] % 64, data + 2, size - 2);
    } else {
        Scrolling(data[0], data + 2, size - 2);
    }
    return 0;
}
