#pragma once

// The header line of a section of tasks (an optional chevron, an optional
// symbol, the title in small capitals and an optional count), and the helper
// that keeps the selected task's row in view in a scrolling list.

#include <QAbstractButton>
#include <QColor>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

class QScrollArea;
class QVariantAnimation;

namespace wendril::design {

class DesignContext;

// One 32-pixel line. A collapsible header is a button over its whole width
// that flips its collapsed flag; the caller follows `collapsedChanged` to
// hide or show the section (at once while motion is reduced, otherwise in
// the header's 0.15 s).
class SectionHeaderView : public QAbstractButton {
    Q_OBJECT

public:
    struct Options {
        std::optional<int> count;
        // Shown instead of the count when given.
        std::optional<QString> countLabel;
        std::optional<QColor> countColor;
        std::optional<QString> leadingSymbol;
        bool isCollapsible = false;
        bool isCollapsed = false;
    };

    SectionHeaderView(DesignContext& context, const QString& title, Options options, QWidget* parent = nullptr);
    SectionHeaderView(DesignContext& context, const QString& title, QWidget* parent = nullptr)
        : SectionHeaderView(context, title, Options{}, parent)
    {
    }

    QString title() const { return title_; }
    // The count as drawn: the label, "(N)", or empty.
    QString countText() const;
    QColor countColor() const;
    QColor titleColor() const;
    bool isCollapsible() const { return options_.isCollapsible; }
    bool isCollapsed() const { return options_.isCollapsed; }
    // The chevron's turn in degrees: 90 (down) while expanded, 0 collapsed.
    double chevronAngle() const { return chevronAngle_; }
    // Where the title starts, for the layout checks.
    int titleX() const;

    // The accessible name follows the title and the count.
    void setTitle(const QString& title);
    void setCount(std::optional<int> count);
    void setCountLabel(std::optional<QString> label);
    void setCollapsed(bool collapsed);
    // Flips the flag of a collapsible header; does nothing otherwise.
    void toggleCollapse();

    QSize sizeHint() const override;

Q_SIGNALS:
    void collapsedChanged(bool collapsed);
    // A press flips the flag: emitted just before `collapsedChanged`, so
    // that a list can make what it hides or shows follow the chevron.
    void collapseToggled(bool collapsed);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void turnChevron();
    void nameForAccessibility();

    DesignContext& context_;
    QString title_;
    Options options_;
    double chevronAngle_;
    QVariantAnimation* turn_;
};

// Scrolls the list just far enough to bring the selected task's row into
// view whenever the selection changes to a task (not when it is cleared, and
// not for the selection already set when the list is made). Rows carry their
// task id in the "taskId" property.
class ScrollsSelectionIntoView : public QObject {
    Q_OBJECT

public:
    static const char* const taskIdProperty;

    ScrollsSelectionIntoView(QScrollArea* list, std::optional<QString> selectedTaskId);

    void setSelectedTaskId(const std::optional<QString>& id);
    // The row of a task inside the list, if there is one.
    QWidget* rowFor(const QString& taskId) const;

private:
    QPointer<QScrollArea> list_;
    std::optional<QString> selected_;
};

}  // namespace wendril::design
