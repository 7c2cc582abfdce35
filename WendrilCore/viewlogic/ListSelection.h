#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

namespace wendril {

class Database;

// The multi-selection of a list of task rows: click, Command-click (Ctrl
// here), Shift-click, arrow keys with and without Shift, select all. Every
// list argument is the rows' ids in display order; a step is -1 for up and
// +1 for down.
class ListSelection {
public:
    const QSet<QString>& ids() const { return ids_; }
    // The row the last click or key acted on: the fixed end of a Shift-click
    // range and the moving end of Shift-arrow steps.
    const std::optional<QString>& anchor() const { return anchor_; }
    int count() const { return int(ids_.size()); }
    bool isEmpty() const { return ids_.isEmpty(); }
    bool contains(const QString& id) const { return ids_.contains(id); }
    // The selected ids among `list`, in its order.
    QStringList ordered(const QStringList& list) const;

    void select(const QString& id);
    void toggle(const QString& id);
    // Adds the range from the anchor to the row; what was selected stays.
    // Without an anchor in the list, a plain select.
    void extend(const QString& to, const QStringList& list);
    void selectAll(const QStringList& list);
    void move(int step, const QStringList& list);
    // Adds the next row in the step's direction and moves the anchor there;
    // going back does not shrink the selection.
    void extend(int step, const QStringList& list);
    // Keeps only rows still in the list.
    void prune(const QStringList& list);
    void clear();

    // The row to select once `leaving` is gone: the first one after the last
    // leaving row, else the nearest before it.
    static std::optional<QString> successor(const QSet<QString>& leaving, const QStringList& list);

    friend bool operator==(const ListSelection&, const ListSelection&) = default;

private:
    QSet<QString> ids_;
    std::optional<QString> anchor_;
};

// The row to select after tasks leave the page that shows them.
namespace NextSelection {

// The first open row after the selected one that is neither leaving nor the
// selected row itself, else the nearest such row above it; absent when the
// selected row is not on the page.
std::optional<QString> after(const QSet<QString>& removing, const QString& selected, const QStringList& page,
    const QSet<QString>& open);

// The ids among `ids` whose task is neither completed nor cancelled (trashed,
// archived and Someday tasks count as open). Runs in the caller's read;
// throws the database's error.
QSet<QString> openIds(Database& db, const QStringList& ids);

}  // namespace NextSelection

}  // namespace wendril
