#include "grid/view/ColumnLayout.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "grid/store/DataSource.h"
#include "support/ZarvoGeometry.h"
#include "grid/store/ListColumn.h"
#include "grid/store/NumberFormat.h"
#include "platform/core/Variant.h"

namespace ZarvoDataView::Internal {

namespace {

constexpr double kNoMaximum = 10'000'000;

constexpr auto& Trunc = ZarvoGeometry::TruncToInteger;

bool Has(const std::string& text, char c) { return text.find(c) != std::string::npos; }

// The number of a text without its last character ("3*" -> 3, "25%" -> 25).
double NumberBeforeLast(const std::string& text) {
    if (text.empty()) return 0;
    return fw::Val(std::string_view(text).substr(0, text.size() - 1));
}

// Share count of a share expression. A text that begins with "*" counts one
// share, like "*" itself, in the share total and in the division alike.
double ShareCount(const std::string& expression) {
    if (expression.empty() || expression[0] == '*') return 1;
    return NumberBeforeLast(expression);
}

bool IsShare(const std::string& expression) { return expression.empty() || Has(expression, '*'); }

}  // namespace

double ColumnLayout::AvailableWidth(const ColumnLayoutHost& host) {
    double a = host.LayoutViewWidth();
    if (!host.LayoutAutoHideScrollers() && host.LayoutVScrollerIsVisible()) a -= host.LayoutScrollbarSpace();
    if (host.LayoutBordered()) a -= 2;
    return std::max(0.0, a);
}

double ColumnLayout::Calculate_ColumnMinWidth(DataSource& store, std::int64_t column, std::int64_t available) {
    ListColumn& c = *store.Column(column);
    if (c.Hidden) return 0;
    const std::string& e = c.MinWidthExpression;
    const double result =
        Has(e, '%') ? NumberBeforeLast(e) / 100 * static_cast<double>(available) : fw::Val(e);
    c.MinWidthActual = Trunc(result);
    return result;
}

double ColumnLayout::Calculate_ColumnMaxWidth(DataSource& store, std::int64_t column, std::int64_t available) {
    ListColumn& c = *store.Column(column);
    if (c.Hidden) return 0;
    const std::string& e = c.MaxWidthExpression;
    if (e.empty()) return kNoMaximum;
    const double result =
        Has(e, '%') ? NumberBeforeLast(e) / 100 * static_cast<double>(available) : fw::Val(e);
    c.MaxWidthActual = Trunc(result);
    return result;
}

const std::vector<std::int64_t>& ColumnLayout::Calculate_ColumnWidths(DataSource& store, ColumnLayoutHost& host,
                                                                      const ColumnFitSettings& fit) {
    if (host.LayoutViewWidth() == 0) {
        static const std::vector<std::int64_t> kZeroWidth{0};
        CachedColumnWidths = kZeroWidth;
        return CachedColumnWidths;
    }
    const std::int64_t n = store.ColumnCount();
    std::vector<double> working(static_cast<std::size_t>(n), 0.0);
    std::vector<std::int64_t> shareColumns;
    double shareTotal = 0;
    const double a = AvailableWidth(host);
    const std::int64_t aInt = Trunc(a);

    for (std::int64_t i = 0; i < n; ++i) {
        const ListColumn& c = *store.Column(i);
        if (c.Hidden) continue;
        const double m = Calculate_ColumnMinWidth(store, i, aInt);
        const std::string& e = c.WidthExpression;
        if (IsShare(e)) {
            shareTotal += ShareCount(e);
            shareColumns.push_back(i);
        } else if (Has(e, '%')) {
            working[static_cast<std::size_t>(i)] = std::max(m, std::round(NumberBeforeLast(e) / 100 * a));
        } else {
            working[static_cast<std::size_t>(i)] = std::max(m, fw::Val(e));
        }
    }
    const double rest = a - std::accumulate(working.begin(), working.end(), 0.0);
    for (std::int64_t i : shareColumns) {
        const double m = Calculate_ColumnMinWidth(store, i, aInt);
        // Shares that add up to nothing (every share column "0*") get their minimum.
        const double share =
            shareTotal > 0 ? std::round(rest * ShareCount(store.Column(i)->WidthExpression) / shareTotal) : 0;
        working[static_cast<std::size_t>(i)] = std::max(m, share);
    }

    Calculate_ColumnWidthsReduction(store, host, fit, working);

    CachedColumnWidths.assign(static_cast<std::size_t>(n), 0);
    double total = 0;
    for (std::size_t i = 0; i < working.size(); ++i) {
        CachedColumnWidths[i] = Trunc(working[i]);
        total += working[i];
    }

    const double contentWidth = std::max(std::floor(total), a / host.LayoutZoom());
    if (contentWidth != static_cast<double>(host.LayoutContentWidth())) host.LayoutSetContentWidth(Trunc(contentWidth));

    const double scale = host.LayoutAppliedZoom() * host.LayoutBackingScale();
    ScaledColumnWidths.resize(CachedColumnWidths.size());
    colx.resize(CachedColumnWidths.size());
    double x = 0;
    for (std::size_t i = 0; i < CachedColumnWidths.size(); ++i) {
        ScaledColumnWidths[i] = static_cast<double>(CachedColumnWidths[i]) * scale;
        colx[i] = x;
        x += ScaledColumnWidths[i];
    }
    colx.push_back(x);

    std::int64_t left = 0;
    for (std::size_t i = 0; i < CachedColumnWidths.size(); ++i) {
        ListColumn& c = *store.Column(static_cast<std::int64_t>(i));
        c.WidthActual = CachedColumnWidths[i];
        c.WidthScaled = Trunc(ScaledColumnWidths[i]);
        c.LeftScaled = Trunc(colx[i]);
        c.LeftActual = left;
        left += CachedColumnWidths[i];
    }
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
        const std::string e = store.Column(columns[k])->WidthExpression;
        if (e.empty()) {
            shareTotal += 1;
            shareEntries.push_back(k);
        } else if (Has(e, '*')) {
            shareTotal += std::max(1.0, NumberBeforeLast(e));
            shareEntries.push_back(k);
        } else if (Has(e, '%')) {
            // The percentage as a whole number, the way "####" formats it.
            const double p = fw::Val(FormatNumber(fw::Val(e), "####"));
            result[k] = Trunc(std::max(15.0, w * p / 100));
        } else {
            result[k] = Trunc(std::max(0.0, fw::Val(e)));
        }
    }
    const std::int64_t used = std::accumulate(result.begin(), result.end(), std::int64_t{0});
    const double rest = static_cast<double>(Trunc(std::max(15.0, static_cast<double>(width - used))));
    for (std::size_t k : shareEntries) {
        const std::string e = store.Column(columns[k])->WidthExpression;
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

void ColumnLayout::Calculate_ColumnWidthsReduction(DataSource& store, const ColumnLayoutHost& host,
                                                   const ColumnFitSettings& fit, std::vector<double>& widths) {
    double available = host.LayoutViewWidth();
    if (fit.ZoomScalesColumnWidths) available /= host.LayoutZoom();
    auto sum = [&] {
        std::int64_t total = 0;
        for (double w : widths) total = Trunc(static_cast<double>(total) + w);
        return total;
    };
    std::int64_t total = sum();
    if (!host.LayoutAutoHideScrollers() && host.LayoutVScrollerIsVisible()) available -= host.LayoutScrollbarSpace();
    if (host.LayoutBordered()) available -= 2;
    available = std::max(0.0, available);
    const std::int64_t availableInt = Trunc(available);
    std::int64_t excess = Trunc(static_cast<double>(total) - available);
    const auto count = static_cast<std::int64_t>(widths.size());

    auto canGive = [&](std::int64_t p) { return store.Column(p)->AutoResizable; };
    while (excess > 0) {
        bool gave = false;
        switch (fit.ColumnResizingMode) {
        case 2:
        case 3: {
            const bool forward = fit.ColumnResizingMode == 2;
            for (std::int64_t k = 0; k < count; ++k) {
                const std::int64_t p = forward ? k : count - 1 - k;
                if (!canGive(p)) continue;
                double& w = widths[static_cast<std::size_t>(p)];
                const double m = Calculate_ColumnMinWidth(store, p, availableInt);
                const std::int64_t give = Trunc(std::min(static_cast<double>(excess), w - m));
                if (give > 0) {
                    w -= static_cast<double>(give);
                    excess -= give;
                    gave = true;
                }
            }
            break;
        }
        case 1:
            for (std::int64_t p = 0; p < count; ++p) {
                if (!canGive(p)) continue;
                double& w = widths[static_cast<std::size_t>(p)];
                const double m = Calculate_ColumnMinWidth(store, p, availableInt);
                if (Trunc(w - m) > 0 && excess > 0) {
                    w -= 1;
                    excess -= 1;
                    gave = true;
                }
            }
            break;
        default:
            return;
        }
        if (!gave) break;
    }

    if (!fit.AllowsOverflow) {
        total = sum();
        while (static_cast<double>(total) > available) {
            bool changed = false;
            for (std::int64_t p = 0; p < count; ++p) {
                double& w = widths[static_cast<std::size_t>(p)];
                // Only widths of a point or more give, so no width goes below 0.
                if (static_cast<double>(total) > available && w >= 1 && !store.Column(p)->Hidden) {
                    w -= 1;
                    total -= 1;
                    changed = true;
                }
            }
            if (!changed) break;
        }
    }
    if (!fit.AllowsUnderflow && fit.ColumnResizingIndex == -1) {
        total = sum();
        while (available > static_cast<double>(total)) {
            bool changed = false;
            for (std::int64_t p = 0; p < count; ++p) {
                double& w = widths[static_cast<std::size_t>(p)];
                if (available > static_cast<double>(total) && w >= 0 && !store.Column(p)->Hidden) {
                    w += 1;
                    total += 1;
                    changed = true;
                }
            }
            if (!changed) break;
        }
    }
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
