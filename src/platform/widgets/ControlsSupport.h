/*
 * Small stateless helpers for the control sources: they turn text alignment and line ends into
 * Qt's form, enable a menu item found by name, and throw on an index out of range.
 */
#pragma once
// Helpers shared by the standard controls' sources (not a public header).

#include <QString>

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/widgets/Controls.h"
#include "platform/core/Errors.h"
#include "platform/widgets/Menu.h"
#include "platform/core/Text.h"

namespace fw::controls {

inline Qt::Alignment QtAlignment(TextAlignment alignment, Qt::Alignment vertical = Qt::AlignVCenter) {
    switch (alignment) {
        case TextAlignment::Center: return Qt::AlignHCenter | vertical;
        case TextAlignment::Right: return Qt::AlignRight | vertical;
        case TextAlignment::Left:
        case TextAlignment::Default: break;
    }
    return Qt::AlignLeft | vertical;
}

// The framework's line ends (CR, CR LF) as Qt's LF.
inline QString ToQtLines(std::string_view text) {
    QString s = ToQString(text);
    // CR LF has to go first: if lone CRs were replaced before it, "a\r\nb" would end up with two
    // line ends instead of one.
    s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    s.replace(QChar(u'\r'), QChar(u'\n'));
    return s;
}

inline void SetItemEnabled(MenuItem& bar, std::string_view name, bool enabled) {
    if (auto item = bar.Find(name)) item->setEnabled(enabled);
}

inline void CheckIndex(std::int64_t index, std::int64_t count, const std::string& what) {
    if (index < 0 || index >= count) {
        // With a count of 0 no index passes, and the message reads "outside 0 .. -1".
        throw OutOfBoundsException(what + ": index " + std::to_string(index) + " outside 0 .. " +
                                   std::to_string(count - 1));
    }
}

}  // namespace fw::controls
