#pragma once

#include "app/shell/EditorToolbar.hpp"

#include <QObject>
#include <QString>

#include <optional>
#include <set>
#include <vector>

namespace pixmoor {

// Tells the bars that an arrangement was stored.
class ToolbarArrangementNotifier final : public QObject {
    Q_OBJECT
signals:
    void changed(const QString& toolbar);
};

// The user's arrangement of a toolbar, kept in the settings under the
// toolbar's identifier as item identifiers.
//
// One arrangement serves every screen mode, so it orders the items of all
// modes together: `entries` is the bar's order, spacers included ("space"),
// and `removed` the items the user took off the bar. A mode shows the entries
// it has, in order; an item it lacks is skipped and comes back in its place
// in a mode that has it. An item in neither list (one the arrangement was
// stored without) is put where the default order has it. A spacer shows only
// before an item the mode shows: a spacer at the end separates nothing, and
// so the default spacer before the write switches is left out in the modes
// without them.
//
// The rows of a mode are the items it shows, in order; the operations below
// take rows and keep the entries of other modes where they are.
class ToolbarArrangement {
public:
    // The default: every item of every mode in the default order, none removed.
    static ToolbarArrangement standard();

    // The identifier a spacer is stored under.
    static QString spacerIdentifier() { return QStringLiteral("space"); }

    // The bar of a mode, spacers included.
    std::vector<ToolbarItem> items(TargetMode mode) const;
    // What can be added in a mode: its items not on the bar, in default
    // order, then a spacer (which can be added any number of times).
    std::vector<ToolbarItem> available(TargetMode mode) const;

    // Takes the row off the bar. Out-of-range rows are ignored.
    void remove(TargetMode mode, int row);
    // Puts an item (a spacer, or an item of the mode not on the bar) before
    // `row`, or at the end when `row` is the row count or beyond.
    void insert(TargetMode mode, ToolbarItem item, int row);
    // Moves a row to before `to` (a row index before the move; the row count
    // moves it to the end).
    void move(TargetMode mode, int from, int to);

    // The stored form: identifiers in order, and the removed ones.
    const std::vector<QString>& entries() const { return m_entries; }
    const std::set<QString>& removed() const { return m_removed; }
    // An arrangement from its stored form; none when the form is damaged
    // (an identifier that is not one, an item listed twice or as both shown
    // and removed, more entries than any arrangement has). Identifiers it
    // does not know are kept, and skipped like items a mode lacks.
    static std::optional<ToolbarArrangement> fromEntries(
        const std::vector<QString>& entries, const std::set<QString>& removed);

    // The arrangement stored for a toolbar; the default when none is stored
    // or the stored one is damaged.
    static ToolbarArrangement load(const QString& toolbar);
    // Stores it for a toolbar (the default by clearing the stored one) and
    // tells every bar of that identifier.
    static void save(const QString& toolbar, const ToolbarArrangement& arrangement);
    // Emits `changed(toolbar)` after every save.
    static ToolbarArrangementNotifier& notifier();

    friend bool operator==(const ToolbarArrangement&, const ToolbarArrangement&) = default;

private:
    // The entries a mode shows, as indices into m_entries.
    std::vector<size_t> shownEntries(TargetMode mode) const;
    // Puts the items that neither list holds where the default order has them.
    void placeUnlisted();
    // The index in m_entries that a row insertion at `row` goes before.
    size_t insertionPoint(TargetMode mode, int row) const;

    std::vector<QString> m_entries;
    std::set<QString> m_removed;
};

} // namespace pixmoor
