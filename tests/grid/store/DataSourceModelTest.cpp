// Hidden rows and the running total height against a brute-force model: random
// sequences of adding, hiding, showing, resizing, expanding, collapsing,
// removing and dragging rows; after every step the store's total must be the
// sum of the heights of the rows the model shows, and its hidden flags the
// model's. And row identity in a large store against a plain list: random
// removals (single rows and whole subtrees, together or split apart by an
// inserted row), insertions and index queries.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "StoreTestSupport.h"

namespace {

using store_test::DataSource;

// One row of the model. Rows refer to their parent by ID instead of by index, so inserting or
// erasing rows needs no renumbering; parent 0 marks a top-level row and ends the walk up the tree.
struct ModelRow {
    std::uint32_t id = 0;
    std::uint32_t parent = 0;
    bool hidden = false;
    bool expanded = false;
    std::int64_t height = -1;  // -1: the default
    bool folder = false;       // has had a child linked
};

// The expected state, as a vector in display order. Every question is answered by scanning it,
// with no cached totals or index maps that could drift from the rows.
class Model {
public:
    std::vector<ModelRow> rows;
    std::int64_t defaultHeight = 20;

    // Linear search, -1 if the ID is absent. IsDescendant uses the result as an index without
    // checking it, so a non-zero parent must still be in rows.
    std::int64_t Index(std::uint32_t id) const {
        for (std::size_t i = 0; i < rows.size(); ++i) {
            if (rows[i].id == id) return static_cast<std::int64_t>(i);
        }
        return -1;
    }
    // Climbs the parent links from row r. It starts at the parent, so a row does not count as its
    // own descendant.
    bool IsDescendant(std::size_t r, std::uint32_t ancestor) const {
        for (std::uint32_t p = rows[r].parent; p != 0; p = rows[static_cast<std::size_t>(Index(p))].parent) {
            if (p == ancestor) return true;
        }
        return false;
    }
    std::vector<std::size_t> Children(std::uint32_t id) const {
        std::vector<std::size_t> out;
        for (std::size_t i = 0; i < rows.size(); ++i) {
            if (rows[i].parent == id) out.push_back(i);
        }
        return out;
    }
    // One past the last row of r's subtree; r + 1 for a leaf. It stops at the first row that is
    // not a descendant, so it relies on subtrees being contiguous: for A, its child B, B's child
    // C, then top-level D, EndOfSubtree(0) is 3.
    std::size_t EndOfSubtree(std::size_t r) const {
        std::size_t end = r + 1;
        while (end < rows.size() && IsDescendant(end, rows[r].id)) ++end;
        return end;
    }
    // Marks r separately, because IsDescendant excludes the row itself. The expanded flags stay as
    // they are, so a later Expand can bring back nested open folders.
    void HideSubtree(std::size_t r) {
        rows[r].hidden = true;
        for (std::size_t i = 0; i < rows.size(); ++i) {
            if (IsDescendant(i, rows[r].id)) rows[i].hidden = true;
        }
    }
    // Shows r's direct children, then goes down only through those that are expanded themselves;
    // below a collapsed child everything is hidden again, even rows shown one by one before. It
    // does not read or set r's own expanded flag, which the caller updates.
    void Expand(std::size_t r) {
        for (std::size_t c : Children(rows[r].id)) {
            rows[c].hidden = false;
            if (!rows[c].folder) continue;
            if (rows[c].expanded) {
                Expand(c);
            } else {
                for (std::size_t g : Children(rows[c].id)) HideSubtree(g);
            }
        }
    }
    // Only a negative height means the default, so a row without its own height follows later
    // changes of defaultHeight.
    std::int64_t Height(const ModelRow& row) const { return row.height >= 0 ? row.height : defaultHeight; }
    std::int64_t VisibleTotal() const {
        std::int64_t total = 0;
        for (const ModelRow& row : rows) total += row.hidden ? 0 : Height(row);
        return total;
    }
};

// The seed fixes the sequence of operations, so the seed and trace in a failure message identify
// the run. The model takes new IDs from the store, so the ID checks are about the order of rows,
// not about how IDs are numbered.
TEST(DataSourceModelTest, TotalHeightFollowsTheVisibleRows) {
    for (unsigned seed = 1; seed <= 40; ++seed) {
        std::mt19937 rng(seed);
        auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
        DataSource s;
        s.AddColumn("A");
        s.ChildrenPersist = true;
        s.iHierarchical = true;
        Model m;
        std::string trace;
        for (int step = 0; step < 150; ++step) {
            const int n = static_cast<int>(m.rows.size());
            // With fewer than two rows the step can only add one, so the other cases can index row
            // r freely.
            const int op = n < 2 ? 0 : pick(12);
            trace += ' ';
            trace += std::to_string(op);
            // The guard keeps pick from being called with 0, which would give the distribution an
            // invalid range of 0 to -1.
            const std::size_t r = n == 0 ? 0 : static_cast<std::size_t>(pick(n));
            switch (op) {
                case 0:
                    s.AddRow("x");
                    m.rows.push_back({s.Rows(s.LastIndex), 0, false, false, -1, false});
                    break;
                case 1: {
                    s.AddChildRow(static_cast<std::int64_t>(r), std::vector<std::string>{"c"});
                    // A new child is hidden exactly when its parent is collapsed; whether the
                    // parent itself is hidden plays no part. It goes after the parent's last
                    // descendant, and that position is computed before the insertion.
                    ModelRow child{s.Rows(s.LastIndex), m.rows[r].id, !m.rows[r].expanded, false, -1, false};
                    m.rows[r].folder = true;
                    m.rows.insert(m.rows.begin() + static_cast<std::ptrdiff_t>(m.EndOfSubtree(r)), child);
                    break;
                }
                case 2:
                    s.setRowHidden(static_cast<std::int64_t>(r), true);
                    m.HideSubtree(r);
                    break;
                case 3:
                    // Unlike hiding, showing affects this one row: hidden descendants stay hidden.
                    s.setRowHidden(static_cast<std::int64_t>(r), false);
                    m.rows[r].hidden = false;
                    break;
                case 4:
                    s.UnhideAllRows();
                    // Expanded flags are left alone, so a collapsed folder can have visible
                    // children after this.
                    for (ModelRow& row : m.rows) row.hidden = false;
                    break;
                case 5: {
                    const std::int64_t h = pick(3) == 0 ? m.defaultHeight : 10 + 7 * pick(6);
                    // Setting the default height on a row without its own height leaves it
                    // following the default. With default 20, such a row set to 20 stays at -1 and
                    // becomes 12 if the default changes to 12; a row that had 31 records 20 and
                    // keeps it.
                    if (h != m.defaultHeight || m.rows[r].height >= 0) m.rows[r].height = h;
                    s.setRowHeight(static_cast<std::int64_t>(r), h);
                    break;
                }
                case 6:
                case 7: {
                    const bool expand = op == 6;
                    s.setRowExpanded(static_cast<std::int64_t>(r), expand);
                    if (expand) {
                        m.Expand(r);
                    } else {
                        for (std::size_t c : m.Children(m.rows[r].id)) m.HideSubtree(c);
                    }
                    // Set for rows without children too, so a first child added later to an
                    // expanded row starts out visible.
                    m.rows[r].expanded = expand;
                    break;
                }
                case 8: {
                    s.RemoveRow(static_cast<std::int64_t>(r));
                    const std::uint32_t id = m.rows[r].id;
                    // The survivors are collected in a second vector because IsDescendant needs
                    // the full parent chains; erasing in place could remove a parent before its
                    // descendants have been tested.
                    std::vector<ModelRow> kept;
                    for (std::size_t i = 0; i < m.rows.size(); ++i) {
                        if (i != r && !m.IsDescendant(i, id)) kept.push_back(m.rows[i]);
                    }
                    m.rows = kept;
                    break;
                }
                case 9: {
                    const std::int64_t h = 12 + 4 * pick(4);
                    s.setDefaultRowHeight(h);
                    m.defaultHeight = h;
                    break;
                }
                case 10:
                case 11: {  // a drag that is cancelled or dropped where it was
                    s.ClearSelections();
                    s.setSelected(static_cast<std::int64_t>(r), true);
                    // Picking rows up hides them, so the earlier flags are kept to tell rows that
                    // were already hidden from those hidden by the drag.
                    std::vector<bool> before;
                    for (const ModelRow& row : m.rows) before.push_back(row.hidden);
                    s.pickUpSelectedRows();
                    const std::size_t end = m.EndOfSubtree(r);
                    for (std::size_t i = r; i < end; ++i) m.rows[i].hidden = true;
                    // Checked in mid-drag as well: the picked-up subtree must add nothing to the
                    // total until the drag ends.
                    ASSERT_EQ(s.TotalRowsHeight(), m.VisibleTotal()) << "seed " << seed << " after pick-up";
                    // Dropped just below itself: nothing moves (only a top-level
                    // row followed by a shown row or the end keeps its place).
                    const bool dropInPlace = op == 11 && m.rows[r].parent == 0 &&
                                             (end == m.rows.size() || !m.rows[end].hidden);
                    if (dropInPlace) {
                        s.InsertPickedUpRowsAt(static_cast<std::int64_t>(end), false);
                    } else {
                        s.CancelRowPickup(false);
                    }
                    for (std::size_t i = r; i < end; ++i) m.rows[i].hidden = before[i];
                    break;
                }
                default:
                    break;
            }
            // The count comes first, so that the loop below stays within both row lists.
            ASSERT_EQ(s.Count(), static_cast<std::int64_t>(m.rows.size())) << "seed " << seed << trace;
            for (std::size_t i = 0; i < m.rows.size(); ++i) {
                ASSERT_EQ(s.Rows(static_cast<std::int64_t>(i)), m.rows[i].id) << "seed " << seed << trace;
                ASSERT_EQ(s.RowHidden(static_cast<std::int64_t>(i)), m.rows[i].hidden)
                    << "row " << i << ", seed " << seed << trace;
            }
            ASSERT_EQ(s.TotalRowsHeight(), m.VisibleTotal()) << "seed " << seed << trace;
            ASSERT_EQ(s.hasHiddenRows(), std::any_of(m.rows.begin(), m.rows.end(), [](const ModelRow& row) {
                          return row.hidden;
                      }));
        }
    }
}

// The rows as a plain list of (ID, parent ID, text) in display order.
struct PlainRow {
    std::uint32_t id = 0;
    std::uint32_t parent = 0;
    std::string text;
};

// Runs once flat and once hierarchical. The list cannot become empty, which pick requires: the
// 6000 starting rows stay top-level, so a removal takes at most one of them and at least 3000
// outlast the 3000 steps.
TEST(DataSourceModelTest, RemovalsInsertionsAndIndexQueriesFollowAPlainList) {
    for (const bool hierarchical : {false, true}) {
        std::mt19937 rng(hierarchical ? 5 : 3);
        auto pick = [&](std::size_t n) { return static_cast<std::size_t>(rng() % n); };
        DataSource s;
        s.AddColumn("A");
        s.iHierarchical = hierarchical;
        s.ChildrenPersist = true;
        std::vector<PlainRow> plain;
        std::vector<std::uint32_t> removed;
        for (int i = 0; i < 6000; ++i) {
            s.AddRow("r" + std::to_string(i));
            plain.push_back({s.Rows(s.LastIndex), 0, "r" + std::to_string(i)});
        }
        // A parent always stands before its children here (children are
        // added after their parent, removals move nothing), so one pass in
        // order finds a row's descendants.
        auto subtree = [&](std::uint32_t id) {
            // The result includes the row itself. Collecting IDs instead of an index range also
            // works when an inserted top-level row separates a folder from its children.
            std::unordered_set<std::uint32_t> ids{id};
            for (const PlainRow& row : plain) {
                if (row.parent != 0 && ids.count(row.parent) != 0) ids.insert(row.id);
            }
            return ids;
        };
        std::string trace;
        for (int step = 0; step < 3000; ++step) {
            const int op = static_cast<int>(rng() % 10);
            const std::size_t r = pick(plain.size());
            trace += ' ' + std::to_string(op) + ':' + std::to_string(r);
            // Keeps only the latest 400 characters, so the trace in a message may begin in the
            // middle of an entry.
            if (trace.size() > 400) trace.erase(0, trace.size() - 400);
            if (op <= 3) {
                s.RemoveRow(static_cast<std::int64_t>(r));
                const std::uint32_t id = plain[r].id;
                // Collected before the list changes. In the flat case just the row goes: removing
                // A from A, child B, grandchild C makes B top-level, while C keeps B as its
                // parent.
                const std::unordered_set<std::uint32_t> gone =
                    hierarchical ? subtree(id) : std::unordered_set<std::uint32_t>{id};
                for (PlainRow& row : plain) {
                    if (gone.count(row.id) != 0) {
                        removed.push_back(row.id);
                    } else if (row.parent == id) {
                        row.parent = 0;  // in a flat store the children stay as top-level rows
                    }
                }
                std::erase_if(plain, [&](const PlainRow& row) { return gone.count(row.id) != 0; });
            } else if (op == 4) {
                const std::string text = "i" + std::to_string(step);
                s.InsertRow(static_cast<std::int64_t>(r), text, -1);
                plain.insert(plain.begin() + static_cast<std::ptrdiff_t>(r), {s.Rows(s.LastIndex), 0, text});
            } else if (op == 5) {
                const std::string text = "c" + std::to_string(step);
                const std::size_t descendants = subtree(plain[r].id).size() - 1;
                s.AddChildRow(static_cast<std::int64_t>(r), std::vector<std::string>{text});
                // The position comes from the number of descendants, not from where the last one
                // stands. If row 10 has descendants at 11 and 13 with an inserted row at 12, the
                // new child goes to 10 + 2 + 1 = 13 and pushes the second one to 14.
                const std::size_t at = r + descendants + 1;
                ASSERT_EQ(s.LastIndex, static_cast<std::int64_t>(at)) << trace;
                plain.insert(plain.begin() + static_cast<std::ptrdiff_t>(at), {s.Rows(s.LastIndex), plain[r].id, text});
            } else if (op <= 7) {
                ASSERT_EQ(s.RowByID(plain[r].id), static_cast<std::int64_t>(r)) << trace;
            } else if (op == 8) {
                ASSERT_EQ(s.Rows(static_cast<std::int64_t>(r)), plain[r].id) << trace;
                ASSERT_EQ(s.CellValue(static_cast<std::int64_t>(r), 0).ToString(), plain[r].text) << trace;
            } else if (!removed.empty()) {
                // A removed ID must stay unknown, even after later insertions, so the store may
                // not give it to a new row.
                ASSERT_EQ(s.RowByID(removed[pick(removed.size())]), -1) << trace;
            }
            ASSERT_EQ(s.Count(), static_cast<std::int64_t>(plain.size())) << trace;
            if (step % 250 == 0) {
                // The entry for 0 makes top-level rows expect a RowParent of -1. This full
                // comparison runs only every 250 steps, since it visits all the rows.
                std::unordered_map<std::uint32_t, std::int64_t> indexOf{{0, -1}};
                for (std::size_t i = 0; i < plain.size(); ++i) indexOf[plain[i].id] = static_cast<std::int64_t>(i);
                for (std::size_t i = 0; i < plain.size(); ++i) {
                    ASSERT_EQ(s.Rows(static_cast<std::int64_t>(i)), plain[i].id) << "row " << i << trace;
                    ASSERT_EQ(s.RowParent(static_cast<std::int64_t>(i)), indexOf.at(plain[i].parent))
                        << "row " << i << trace;
                }
            }
        }
        // A last pass over all rows in the direction from ID to index, and over their texts, which
        // the periodic comparison does not cover.
        for (std::size_t i = 0; i < plain.size(); ++i) {
            ASSERT_EQ(s.RowByID(plain[i].id), static_cast<std::int64_t>(i));
            ASSERT_EQ(s.CellValue(static_cast<std::int64_t>(i), 0).ToString(), plain[i].text);
        }
    }
}

}  // namespace
