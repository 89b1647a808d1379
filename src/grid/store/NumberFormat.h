#pragma once
// Number formatting by pattern and the short date of a date cell, as the grid
// shows its cells.

#include <string>
#include <string_view>

namespace ZarvoDataView::Internal {

// `value` formatted by a pattern of the framework's number formats:
// up to three sections "positive;negative;zero" (a negative value in a
// pattern with a negative section is written without its sign); in a section
// "0" is a digit that is always written, "#" a digit written only when
// significant, "." the decimal point, "," anywhere in the integer part groups
// the integer digits by thousands, "%" multiplies by 100 and is written,
// "E+0" / "e-0" (with any number of "0" after the sign) asks for scientific
// notation, "\" writes the next character as it stands, and any other
// character is written as it stands. An empty pattern gives the shortest
// text that reads back as the value. Never fails.
std::string FormatNumber(double value, std::string_view pattern);

// The user's short date (date only) of the moment `seconds` after the date
// epoch 1904-01-01 00:00:00 (fw::Date), in the current locale.
std::string ShortDateText(double seconds);

}  // namespace ZarvoDataView::Internal
