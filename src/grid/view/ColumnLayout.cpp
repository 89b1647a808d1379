#include "grid/view/ColumnLayout.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <string_view>
#include <utility>

#include "grid/store/DataSource.h"
#include "support/ZarvoGeometry.h"
#include "grid/store/ListColumn.h"
#include "grid/store/NumberFormat.h"
#include "platform/core/Variant.h"

namespace ZarvoDataView::Internal {

namespace {

constexpr double kNoMaximum = 10'000'000;

constexpr auto& Trunc = ZarvoGeometry::TruncToInteger;

using ColumnList = std::vector<ListColumnRef>;

// Expression texts are a few characters: a plain loop beats a library search.
inline bool Has(std::string_view text, char c) {
    for (const char ch : text)
        if (ch == c) return true;
    return false;
}

inline bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// A number read from an expression, kept to what a width can be: at most
// 10,000,000 either way (the width of "no maximum"), and 0 for a text that
// reads as no number at all. Larger numbers would overflow the integer sums
// and make the one-point fitting passes run practically forever.
inline double Bounded(double v) {
    if (std::isnan(v)) return 0;
    return std::clamp(v, -kNoMaximum, kNoMaximum);
}

// fw::Val of a text. The usual expression texts ("120", "25", "*", "") are
// read here directly: up to 15 leading digits are exact in a double, so
// their value is the one fw::Val gives; every other form (blanks, a sign,
// decimals, an exponent, longer digit runs) goes to fw::Val itself.
inline double Number(std::string_view text) {
    constexpr std::size_t kExactDigits = 15;
    std::size_t i = 0;
    std::int64_t value = 0;
    while (i < text.size() && i < kExactDigits && IsDigit(text[i])) value = value * 10 + (text[i++] - '0');
    if (i < text.size()) {
        const char next = text[i];
        if (IsDigit(next) || next == '.' || next == 'e' || next == 'E') return Bounded(fw::Val(text));
        if (i == 0 && (next == ' ' || next == '\t' || next == '+' || next == '-')) return Bounded(fw::Val(text));
    }
    return static_cast<double>(std::min<std::int64_t>(value, static_cast<std::int64_t>(kNoMaximum)));
}

// std::round (halves away from zero, the sign of a zero kept) without the
// library call for the magnitudes of widths.
inline double Round(double x) {
    if (!(std::fabs(x) < 4.0e15)) return std::round(x);  // NaN, infinities, huge values
    const double whole = static_cast<double>(static_cast<std::int64_t>(x));
    const double fraction = x - whole;  // exact
    if (fraction >= 0.5) return whole + 1;
    if (fraction <= -0.5) return whole - 1;
    return whole == 0 ? std::copysign(0.0, x) : whole;
}

// The number of a text without its last character ("3*" -> 3, "25%" -> 25).
inline double NumberBeforeLast(std::string_view text) {
    if (text.empty()) return 0;
    return Number(text.substr(0, text.size() - 1));
}

// Share count of a share expression. A text that begins with "*" counts one
// share, like "*" itself, in the share total and in the division alike.
inline double ShareCount(std::string_view expression) {
    if (expression.empty() || expression[0] == '*') return 1;
    return NumberBeforeLast(expression);
}

inline bool IsShare(std::string_view expression) { return expression.empty() || Has(expression, '*'); }

// An expression of the plain form: up to 15 digits, then nothing, "%" or
// "*" ("120", "25%", "3*", "*", ""). `suffix` is 0, '%' or '*'; `digits`
// tells whether it has any; `number` is their value (0 without). Any other
// text answers false and is read by the general rules above.
struct PlainExpression {
    double number = 0;
    char suffix = 0;
    bool digits = false;
};
inline bool ReadPlain(std::string_view text, PlainExpression& out) {
    constexpr std::size_t kExactDigits = 15;
    const std::size_t n = text.size();
    std::size_t i = 0;
    std::int64_t value = 0;
    while (i < n && i < kExactDigits && IsDigit(text[i])) value = value * 10 + (text[i++] - '0');
    if (i == n) {
        out.suffix = 0;
    } else if (i + 1 == n && (text[i] == '%' || text[i] == '*')) {
        out.suffix = text[i];
    } else {
        return false;
    }
    out.number = static_cast<double>(std::min<std::int64_t>(value, static_cast<std::int64_t>(kNoMaximum)));
    out.digits = i > 0;
    return true;
}

// A minimum or maximum expression for an available width.
inline double LimitWidth(std::string_view expression, std::int64_t available) {
    if (PlainExpression plain; ReadPlain(expression, plain))
        return plain.suffix == '%' ? plain.number / 100 * static_cast<double>(available) : plain.number;
    return Has(expression, '%') ? NumberBeforeLast(expression) / 100 * static_cast<double>(available)
                                : Number(expression);
}

// The sum of the widths truncated to a whole number after each addition.
std::int64_t TruncatedSum(const std::vector<double>& widths) {
    // Whole widths below 2^31, fewer than 2^22 of them, add up exactly in a
    // double, so each truncation keeps the running total and the plain
    // integer sum is the same number; it has no chain of conversions.
    constexpr double kWholeLimit = 2147483648.0;
    if (widths.size() < (std::size_t{1} << 22)) {
        std::int64_t total = 0;
        bool whole = true;
        for (const double w : widths) {
            if (!(w > -kWholeLimit && w < kWholeLimit)) {
                whole = false;
                break;
            }
            const auto v = static_cast<std::int64_t>(w);
            if (static_cast<double>(v) != w) {
                whole = false;
                break;
            }
            total += v;
        }
        if (whole) return total;
    }
    std::int64_t total = 0;
    for (const double w : widths) total = Trunc(static_cast<double>(total) + w);
    return total;
}

// The fitting passes over `widths`, one per entry of `columns` (the records at
// the display positions). `known` holds the minimums of the visible columns
// for the available width `knownAvailable` (null: none known); `minimums` is
// working space.
void FitWidths(const ColumnList& columns, const ColumnLayoutHost& host, const ColumnFitSettings& fit,
               std::vector<double>& widths, const std::vector<double>* known, std::int64_t knownAvailable,
               std::vector<double>& minimums) {
    const ColumnLayoutView view = host.LayoutView();
    double available = view.width;
    if (fit.ZoomScalesColumnWidths) available /= view.zoom;
    std::int64_t total = TruncatedSum(widths);
    bool totalIsCurrent = true;  // false once a width changed since `total` was summed
    available -= view.scrollbarSpace;
    if (view.bordered) available -= 2;
    available = std::max(0.0, available);
    const std::int64_t availableInt = Trunc(available);
    std::int64_t excess = Trunc(static_cast<double>(total) - available);
    const auto count = static_cast<std::int64_t>(widths.size());
    const auto column = [&](std::int64_t p) -> ListColumn& { return *columns[static_cast<std::size_t>(p)]; };

    const std::int64_t mode = fit.ColumnResizingMode;
    if (excess > 0) {
        // Other modes do not shrink, and an excess then stays: no overflow
        // or underflow pass.
        if (mode < 1 || mode > 3) return;
        // The minimum of every column that can give, stored in its record
        // (a hidden column's is 0 and leaves the record alone).
        const bool reuse = known && knownAvailable == availableInt;
        minimums.assign(static_cast<std::size_t>(count), 0.0);
        for (std::int64_t p = 0; p < count; ++p) {
            ListColumn& c = column(p);
            if (!c.AutoResizable || c.Hidden) continue;
            const double m =
                reuse ? (*known)[static_cast<std::size_t>(p)] : LimitWidth(c.MinWidthExpression, availableInt);
            c.MinWidthActual = Trunc(m);
            minimums[static_cast<std::size_t>(p)] = m;
        }
    }
    while (excess > 0) {
        bool gave = false;
        if (mode == 1) {
            for (std::int64_t p = 0; p < count; ++p) {
                if (!column(p).AutoResizable) continue;
                double& w = widths[static_cast<std::size_t>(p)];
                const double m = minimums[static_cast<std::size_t>(p)];
                if (Trunc(w - m) > 0 && excess > 0) {
                    w -= 1;
                    excess -= 1;
                    gave = true;
                    totalIsCurrent = false;
                }
            }
        } else {
            const bool forward = mode == 2;
            for (std::int64_t k = 0; k < count; ++k) {
                const std::int64_t p = forward ? k : count - 1 - k;
                if (!column(p).AutoResizable) continue;
                double& w = widths[static_cast<std::size_t>(p)];
                const double m = minimums[static_cast<std::size_t>(p)];
                const std::int64_t give = Trunc(std::min(static_cast<double>(excess), w - m));
                if (give > 0) {
                    w -= static_cast<double>(give);
                    excess -= give;
                    gave = true;
                    totalIsCurrent = false;
                }
            }
        }
        if (!gave) break;
    }

    if (!fit.AllowsOverflow) {
        if (!totalIsCurrent) total = TruncatedSum(widths);
        totalIsCurrent = true;
        while (static_cast<double>(total) > available) {
            bool changed = false;
            for (std::int64_t p = 0; p < count; ++p) {
                double& w = widths[static_cast<std::size_t>(p)];
                // Only widths of a point or more give, so no width goes below 0.
                if (static_cast<double>(total) > available && w >= 1 && !column(p).Hidden) {
                    w -= 1;
                    total -= 1;
                    changed = true;
                    totalIsCurrent = false;  // the pass counts whole points; the sum of the widths may differ
                }
            }
            if (!changed) break;
        }
    }
    if (!fit.AllowsUnderflow && fit.ColumnResizingIndex == -1) {
        if (!totalIsCurrent) total = TruncatedSum(widths);
        while (available > static_cast<double>(total)) {
            bool changed = false;
            for (std::int64_t p = 0; p < count; ++p) {
                double& w = widths[static_cast<std::size_t>(p)];
                if (available > static_cast<double>(total) && w >= 0 && !column(p).Hidden) {
                    w += 1;
                    total += 1;
                    changed = true;
                }
            }
            if (!changed) break;
        }
    }
}

}  // namespace

bool ColumnLayout::ColumnShows(const std::vector<double>& edges, double viewLeft, double viewWidth, double scale,
                               std::int64_t column) {
    const auto last = static_cast<std::int64_t>(edges.size()) - 1;
    if (column > last || column < 0) return false;
    const double viewRight = viewLeft + viewWidth;
    if (!(scale > 0)) scale = 1.0;
    const double left = edges[static_cast<std::size_t>(column)] / scale;
    if (left > viewRight) return false;
    if (column < last) {
        const double right = edges[static_cast<std::size_t>(column + 1)] / scale;
        return right > viewLeft;
    }
    return true;
}

double ColumnLayout::AvailableWidth(const ColumnLayoutHost& host) {
    const ColumnLayoutView view = host.LayoutView();
    double a = view.width;
    a -= view.scrollbarSpace;
    if (view.bordered) a -= 2;
    return std::max(0.0, a);
}

double ColumnLayout::Calculate_ColumnMinWidth(DataSource& store, std::int64_t column, std::int64_t available) {
    const ListColumnRef record = store.Column(column);
    ListColumn& c = *record;
    if (c.Hidden) return 0;
    const double result = LimitWidth(c.MinWidthExpression, available);
    c.MinWidthActual = Trunc(result);
    return result;
}

double ColumnLayout::Calculate_ColumnMaxWidth(DataSource& store, std::int64_t column, std::int64_t available) {
    const ListColumnRef record = store.Column(column);
    ListColumn& c = *record;
    if (c.Hidden) return 0;
    if (c.MaxWidthExpression.empty()) return kNoMaximum;
    const double result = LimitWidth(c.MaxWidthExpression, available);
    c.MaxWidthActual = Trunc(result);
    return result;
}

const std::vector<std::int64_t>& ColumnLayout::Calculate_ColumnWidths(DataSource& store, ColumnLayoutHost& host,
                                                                      const ColumnFitSettings& fit) {
    const ColumnLayoutView view = host.LayoutView();
    if (view.width == 0) {
        CachedColumnWidths.assign(1, 0);
        return CachedColumnWidths;
    }
    const ColumnList& columns = std::as_const(store).Columns();
    const std::size_t n = columns.size();
    working_.assign(n, 0.0);
    minimums_.assign(n, 0.0);
    shares_.clear();
    double shareTotal = 0;
    double fixedTotal = 0;  // the widths of the columns that are not shares, in display order
    const double a = AvailableWidth(host);
    const std::int64_t aInt = Trunc(a);

    for (std::size_t i = 0; i < n; ++i) {
        ListColumn& c = *columns[i];
        if (c.Hidden) continue;
        const double m = LimitWidth(c.MinWidthExpression, aInt);
        c.MinWidthActual = Trunc(m);
        minimums_[i] = m;
        const std::string& e = c.WidthExpression;
        double w = 0;
        if (PlainExpression plain; ReadPlain(e, plain)) {
            if (plain.suffix == '*' || (plain.suffix == 0 && !plain.digits)) {
                const double shares = plain.digits ? plain.number : 1;  // "*" and "" are one share
                shareTotal += shares;
                shares_.emplace_back(i, shares);
                continue;
            }
            w = plain.suffix == '%' ? Round(plain.number / 100 * a) : plain.number;
        } else if (IsShare(e)) {
            const double shares = ShareCount(e);
            shareTotal += shares;
            shares_.emplace_back(i, shares);
            continue;
        } else {
            w = Has(e, '%') ? Round(NumberBeforeLast(e) / 100 * a) : Number(e);
        }
        working_[i] = std::max(m, w);
        fixedTotal += working_[i];
    }
    const double rest = a - fixedTotal;
    for (const auto& [i, shares] : shares_) {
        // Shares that add up to nothing (every share column "0*") get their minimum.
        const double share = shareTotal > 0 ? Round(rest * shares / shareTotal) : 0;
        working_[i] = std::max(minimums_[i], share);
    }

    FitWidths(columns, host, fit, working_, &minimums_, aInt, fitMinimums_);

    CachedColumnWidths.resize(n);
    double total = 0;
    for (std::size_t i = 0; i < n; ++i) {
        CachedColumnWidths[i] = Trunc(working_[i]);
        total += working_[i];
    }

    const double contentWidth = std::max(std::floor(total), a / view.zoom);
    if (contentWidth != static_cast<double>(host.LayoutContentWidth())) host.LayoutSetContentWidth(Trunc(contentWidth));

    // The records as they are now (the host may have changed the store);
    // positions past its columns have no record to write.
    const ColumnList& records = std::as_const(store).Columns();
    const std::size_t count = CachedColumnWidths.size();
    const double scale = view.appliedZoom * view.backingScale;
    ScaledColumnWidths.resize(count);
    colx.resize(count + 1);
    double x = 0;
    std::int64_t left = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const std::int64_t width = CachedColumnWidths[i];
        const double scaled = static_cast<double>(width) * scale;
        ScaledColumnWidths[i] = scaled;
        colx[i] = x;
        if (i < records.size()) {
            ListColumn& c = *records[i];
            c.WidthActual = width;
            c.WidthScaled = Trunc(scaled);
            c.LeftScaled = Trunc(x);
            c.LeftActual = left;
        }
        x += scaled;
        left += width;
    }
    colx[count] = x;
    return CachedColumnWidths;
}

std::vector<std::int64_t> ColumnLayout::Calculate_ColumnWidths(const DataSource& store,
                                                              const std::vector<std::int64_t>& columns,
                                                              std::int64_t width) {
    std::vector<std::int64_t> result(columns.size(), 0);
    std::vector<std::size_t> shareEntries;
    double shareTotal = 0;
    const double w = static_cast<double>(width);
    for (std::size_t k = 0; k < columns.size(); ++k) {
        const ListColumnRef record = store.Column(columns[k]);
        const std::string& e = record->WidthExpression;
        if (e.empty()) {
            shareTotal += 1;
            shareEntries.push_back(k);
        } else if (Has(e, '*')) {
            shareTotal += std::max(1.0, NumberBeforeLast(e));
            shareEntries.push_back(k);
        } else if (Has(e, '%')) {
            // The percentage as a whole number, the way "####" formats it.
            const double p = fw::Val(FormatNumber(Number(e), "####"));
            result[k] = Trunc(std::max(15.0, w * p / 100));
        } else {
            result[k] = Trunc(std::max(0.0, Number(e)));
        }
    }
    const std::int64_t used = std::accumulate(result.begin(), result.end(), std::int64_t{0});
    const double rest = static_cast<double>(Trunc(std::max(15.0, static_cast<double>(width - used))));
    for (std::size_t k : shareEntries) {
        const ListColumnRef record = store.Column(columns[k]);
        const std::string& e = record->WidthExpression;
        const double n = Has(e, '*') ? std::max(1.0, NumberBeforeLast(e)) : 1.0;
        result[k] = Trunc(rest * n / shareTotal);
    }
    return result;
}

const std::vector<std::int64_t>& ColumnLayout::ColumnWidths(DataSource& store, ColumnLayoutHost& host,
                                                            const ColumnFitSettings& fit) {
    if (static_cast<std::int64_t>(CachedColumnWidths.size()) == store.ColumnCount()) return CachedColumnWidths;
    return Calculate_ColumnWidths(store, host, fit);
}

void ColumnLayout::Calculate_ColumnWidthsReduction(const DataSource& store, const ColumnLayoutHost& host,
                                                   const ColumnFitSettings& fit, std::vector<double>& widths) {
    // The record at each position of `widths` (a fresh default copy past the
    // store's columns, as DataSource::Column gives).
    ColumnList columns;
    columns.reserve(widths.size());
    for (std::size_t p = 0; p < widths.size(); ++p) columns.push_back(store.Column(static_cast<std::int64_t>(p)));
    std::vector<double> minimums;
    FitWidths(columns, host, fit, widths, nullptr, 0, minimums);
}

std::string ColumnLayout::ColumnWidthsText(const DataSource& store, bool byInsertionOrder) {
    const std::int64_t n = store.ColumnCount();
    std::vector<std::pair<std::int64_t, std::string>> entries;
    entries.reserve(static_cast<std::size_t>(n));
    for (std::int64_t d = 0; d < n; ++d) {
        const ListColumn& c = *store.Column(d);
        entries.emplace_back(byInsertionOrder ? c.Index : d, c.WidthExpression);
    }
    // By insertion order the entry of a column stands at its Index.
    if (byInsertionOrder)
        std::stable_sort(entries.begin(), entries.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
    std::string out;
    for (std::size_t k = 0; k < entries.size(); ++k) {
        if (k) out += ',';
        out += entries[k].second;
    }
    return out;
}

void ColumnLayout::setColumnWidthsText(DataSource& store, const std::string& widths, bool byInsertionOrder) {
    inspectorColumnWidths = widths;
    std::string text;
    for (char c : widths)
        if (c != ' ') text += c;
    std::vector<std::string> entries;
    std::size_t start = 0;
    while (true) {
        const std::size_t comma = text.find(',', start);
        std::string entry = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        entries.push_back(entry.empty() ? "*" : entry);
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    const auto count = static_cast<std::int64_t>(entries.size());
    // Display position -> entry number.
    std::vector<std::int64_t> entryOf;
    if (byInsertionOrder) {
        const std::int64_t n = store.ColumnCount();
        if (count != n) return;
        std::vector<std::int64_t> positions(static_cast<std::size_t>(n));
        std::iota(positions.begin(), positions.end(), 0);
        std::stable_sort(positions.begin(), positions.end(), [&](std::int64_t a, std::int64_t b) {
            return store.Column(a)->Index < store.Column(b)->Index;
        });
        entryOf.assign(static_cast<std::size_t>(n), 0);
        for (std::int64_t rank = 0; rank < n; ++rank) entryOf[static_cast<std::size_t>(positions[rank])] = rank;
    } else if (count > store.ColumnCount()) {
        store.setColumnCount(count);
    }
    const std::int64_t apply = std::min(count, store.ColumnCount());
    for (std::int64_t d = 0; d < apply; ++d) {
        const std::string& entry = entries[static_cast<std::size_t>(byInsertionOrder ? entryOf[d] : d)];
        ListColumn& c = *store.Column(d);
        c.WidthExpression = entry;
        c.Hidden = entry == "0";
        const double minimum = fw::Val(c.MinWidthExpression);
        if (minimum > 0 && fw::Val(entry) < minimum) c.MinWidthExpression = entry;
    }
}

std::int64_t ColumnLayout::Calculate_ColumnFromXY(DataSource& store, ColumnLayoutHost& host,
                                                  const ColumnFitSettings& fit, std::int64_t x, bool clampToLast,
                                                  bool allowPastEnd) {
    const std::int64_t n = store.ColumnCount();
    auto pastEnd = [&]() -> std::int64_t {
        if (clampToLast) return n - 1;
        return allowPastEnd ? n : -1;
    };
    if (x < 0) return clampToLast ? 0 : -1;
    if (x > host.LayoutContentWidth()) return pastEnd();
    const std::vector<std::int64_t>* widths = &CachedColumnWidths;
    if (widths->empty() || static_cast<std::int64_t>(widths->size()) != n)
        widths = &Calculate_ColumnWidths(store, host, fit);
    std::int64_t left = 0;
    for (std::size_t i = 0; i < widths->size(); ++i) {
        if (x >= left && x < left + (*widths)[i]) return static_cast<std::int64_t>(i);
        left += (*widths)[i];
    }
    return pastEnd();
}

std::vector<std::int64_t> ColumnLayout::Calculate_ColDragNewPos(DataSource& store, ColumnLayoutHost& host,
                                                                const ColumnFitSettings& fit, std::int64_t from,
                                                                std::int64_t to) {
    std::vector<std::int64_t> widths = Calculate_ColumnWidths(store, host, fit);
    const auto n = static_cast<std::int64_t>(widths.size());
    std::vector<std::int64_t> order(static_cast<std::size_t>(n));
    std::iota(order.begin(), order.end(), 0);
    if (from >= 0 && from < n && to >= 0 && to < n) {
        auto move = [&](auto& list) {
            auto value = list[static_cast<std::size_t>(from)];
            list.erase(list.begin() + from);
            list.insert(list.begin() + to, value);
        };
        move(widths);
        move(order);
    }
    std::vector<std::int64_t> positions(static_cast<std::size_t>(n), 0);
    std::int64_t edge = 0;
    for (std::int64_t i = 0; i < n; ++i) {
        positions[static_cast<std::size_t>(order[i])] = edge;
        edge += widths[static_cast<std::size_t>(i)];
    }
    return positions;
}

}  // namespace ZarvoDataView::Internal
