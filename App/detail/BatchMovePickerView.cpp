/*
 * Lists the places a fixed set of tasks may be moved to and moves them on a click. The ids are
 * copied at construction, so a later change of selection does not alter what is moved. Showing the
 * view loads the tasks from the database, while folders and projects come from the sidebar model;
 * a change in either leads to rebuild(), which filters the places through canMove and makes the
 * rows anew. A click passes ids and target to Drops, then calls the host's callback.
 */
#include "detail/BatchMovePickerView.h"

#include "coding/Records.h"
#include "database/DatabaseManager.h"
#include "design/Controls.h"
#include "design/DesignContext.h"
#include "design/DesignTokens.h"
#include "design/Symbols.h"
#include "models/Folder.h"
#include "models/Project.h"
#include "models/TaskHome.h"
#include "models/WendrilTask.h"
#include "pickers/PickerFrame.h"
#include "sql/Database.h"
#include "state/Drops.h"
#include "stores/SidebarViewModel.h"
#include "writes/TaskMoves.h"

#include <QAbstractButton>
#include <QFontMetricsF>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace wendril::detail {

using namespace design;

namespace {

// One place: symbol, title, and the whole row takes the click.
class PlaceRow : public QAbstractButton {
public:
    // The full title is kept as the button's text and shortened only while painting, so row() can
    // find a place whose name is shown cut off.
    PlaceRow(DesignContext& context, const QString& symbol, const QString& title, int inset, QWidget* parent)
        : QAbstractButton(parent), context_(context), symbol_(symbol), inset_(inset)
    {
        setText(title);
        setAccessibleName(title);
        setFocusPolicy(Qt::NoFocus);
        setCursor(Qt::ArrowCursor);
    }
    QSize sizeHint() const override { return {BatchMovePickerView::pickerWidth, int(QFontMetricsF(DSFont::baseRegular()).height()) + 16}; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const auto& palette = context_.palette();
        // The inset goes before the title only; every symbol stands at 12.
        Symbols::paint(painter, QRectF(12, (height() - 14) / 2.0, 14, 14), symbol_, context_.color(palette.textSecondary), 14);
        painter.setFont(DSFont::baseRegular());
        painter.setPen(context_.color(palette.textPrimary));
        // The title starts at 34 without inset and at 42 with the inset of 8. With 12 kept free on
        // the right, a row 280 wide leaves it 234 or 226.
        const double left = 12 + 14 + 8 + inset_;
        const QRectF text(left, 0, width() - left - 12, height());
        painter.drawText(text, Qt::AlignVCenter | Qt::AlignLeft,
            QFontMetricsF(DSFont::baseRegular()).elidedText(this->text(), Qt::ElideRight, text.width()));
    }

private:
    DesignContext& context_;
    QString symbol_;
    int inset_;
};

}  // namespace

BatchMovePickerView::BatchMovePickerView(stores::SidebarViewModel& sidebar, DatabaseManager& db, Drops& drops,
    DesignContext& context, const QSet<QString>& taskIds, std::function<void()> onMoved, QWidget* parent)
    : QWidget(parent)
    , sidebar_(sidebar)
    , db_(db)
    , drops_(drops)
    , context_(context)
    , taskIds_(taskIds)
    , onMoved_(std::move(onMoved))
{
    setAccessibleName(QStringLiteral("Move to"));
    setFixedSize(pickerWidth, pickerHeight);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* header = new ElidedLabel(QStringLiteral("Move to..."), DSFont::baseSemibold(),
        context_.roleColor(&ThemePalette::textPrimary), this);
    auto* headerRow = new QHBoxLayout;
    headerRow->setContentsMargins(12, 8, 12, 8);
    headerRow->addWidget(header);
    column->addLayout(headerRow);
    column->addWidget(new pickers::PickerDivider(context_, this));
    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Always on, so the room for the rows does not depend on how many places are listed.
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    scroll->viewport()->setAutoFillBackground(false);
    content_ = new QWidget(scroll);
    // The layout is installed before setWidget, as QScrollArea needs it to size the content.
    list_ = new QVBoxLayout(content_);
    list_->setContentsMargins(0, 0, 0, 0);
    list_->setSpacing(0);
    scroll->setWidget(content_);
    // setWidget turns the fill back on; the popover's card shows through.
    content_->setAutoFillBackground(false);
    column->addWidget(scroll, 1);
    // Projects inside folders arrive with folders(), so these two signals cover both sources that
    // the lists read.
    connect(&sidebar_, &stores::SidebarViewModel::foldersChanged, this, &BatchMovePickerView::rebuild);
    connect(&sidebar_, &stores::SidebarViewModel::unassignedProjectsChanged, this, &BatchMovePickerView::rebuild);
    // No task is loaded yet, so canMove lets all places through and the list starts complete;
    // load() narrows it at the first show.
    rebuild();
}

// Loading here and not in the constructor means a view shown again reads the tasks afresh.
void BatchMovePickerView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    load();
}

void BatchMovePickerView::load()
{
    // Collected aside and put in place in one move, so canMove does not judge by a half-filled
    // list. Each id has its own read and its own catch, so one failure does not lose the others.
    std::vector<WendrilTask> loaded;
    for (const QString& id : taskIds_) {
        try {
            const auto task =
                db_.dbWriter().read([&](Database& db) { return Records::fetchByKey<WendrilTask>(db, id); });
            // An id without a stored record yields nothing and is left out. If no task loads at
            // all, tasks_ is empty and the places are offered unfiltered.
            if (task)
                loaded.push_back(*task);
        } catch (...) {
            // A failed read is skipped; the offer follows the tasks that loaded.
        }
    }
    tasks_ = std::move(loaded);
    rebuild();
}

bool BatchMovePickerView::canMove(const TaskHome::Place& place) const
{
    // Without this the loop would fall through to false and the list would stand empty until the
    // tasks are loaded.
    if (tasks_.empty())
        return true;
    // One fitting task is enough: if one of three may go to a folder, the folder is offered. The
    // click still sends all three ids, so batchMove also receives those that did not fit.
    for (const WendrilTask& task : tasks_)
        if (TaskHome::canMove(task, place))
            return true;
    return false;
}

// Returns copies in the sidebar's order, independent of later changes to the model.
std::vector<Folder> BatchMovePickerView::folders() const
{
    std::vector<Folder> shown;
    for (const Folder& folder : sidebar_.folders())
        if (canMove(TaskHome::Place::of(folder)))
            shown.push_back(folder);
    return shown;
}

// Projects in folders come first, folder by folder, then the unassigned ones. A folder whose
// projects are unset adds none. Each project is tested by itself, so it can be listed even where
// its folder is not.
std::vector<Project> BatchMovePickerView::projects() const
{
    std::vector<Project> all;
    for (const Folder& folder : sidebar_.folders())
        if (folder.projects)
            all.insert(all.end(), folder.projects->begin(), folder.projects->end());
    const auto& unassigned = sidebar_.unassignedProjects();
    all.insert(all.end(), unassigned.begin(), unassigned.end());
    std::vector<Project> shown;
    for (const Project& project : all)
        if (canMove(TaskHome::Place::of(project)))
            shown.push_back(project);
    return shown;
}

void BatchMovePickerView::rebuild()
{
    QLayoutItem* item;
    // The widgets go through deleteLater because a move can change the sidebar and bring the
    // rebuild here while the clicked row is still emitting.
    while ((item = list_->takeAt(0))) {
        if (item->widget())
            item->widget()->deleteLater();
        delete item;
    }
    const auto addRow = [this](const QString& symbol, const QString& title, int inset, TaskWrites::MoveTarget target) {
        auto* row = new PlaceRow(context_, symbol, title, inset, content_);
        connect(row, &QAbstractButton::clicked, this, [this, target] {
            // Local copies, because batchMove may cause a rebuild and the callback may close this
            // view; what is used after the move then does not depend on the members.
            const QSet<QString> ids = taskIds_;
            const auto moved = onMoved_;
            drops_.batchMove(ids, target);
            // An empty std::function throws when called, hence the test.
            if (moved)
                moved();
        });
        list_->addWidget(row);
    };
    // The divider belongs to the Inbox row and goes with it, so the list does not open with a
    // stray line. It is wrapped in a widget so the clearing loop can delete it.
    if (canMove(TaskHome::Place::inbox())) {
        addRow(QStringLiteral("tray"), QStringLiteral("Inbox"), 0, TaskWrites::MoveTarget::inbox());
        auto* divider = new QWidget(content_);
        auto* dividerRow = new QHBoxLayout(divider);
        dividerRow->setContentsMargins(12, 0, 12, 0);
        dividerRow->addWidget(new pickers::PickerDivider(context_, divider));
        list_->addWidget(divider);
    }
    for (const Folder& folder : folders())
        addRow(QStringLiteral("folder"), folder.name, 0, TaskWrites::MoveTarget::pillar(folder.id));
    for (const Project& project : projects())
        addRow(QStringLiteral("rectangle.stack"), project.name, 8, TaskWrites::MoveTarget::project(project.id));
    // Keeps a short list at the top instead of spreading its rows over the height.
    list_->addStretch(1);
}

// Read from the layout itself, so the order is the one on screen. The cast drops the divider, and
// the closing stretch has no widget, which the cast turns into null as well.
QList<QAbstractButton*> BatchMovePickerView::rows() const
{
    QList<QAbstractButton*> found;
    for (int i = 0; i < list_->count(); ++i)
        if (auto* button = qobject_cast<QAbstractButton*>(list_->itemAt(i)->widget()))
            found.append(button);
    return found;
}

// The first match wins: a folder and a project of the same name give the folder's row, as folders
// are listed first.
QAbstractButton* BatchMovePickerView::row(const QString& title) const
{
    for (QAbstractButton* button : rows())
        if (button->text() == title)
            return button;
    return nullptr;
}

// The card is painted beneath the children, and shows between the rows because the viewport and
// content_ do not fill their background.
void BatchMovePickerView::paintEvent(QPaintEvent*)
{
    pickers::paintPickerCard(*this, context_);
}

}  // namespace wendril::detail
