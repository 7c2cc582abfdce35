/*
 * Lists one row for each pillar with an editable share field, and writes a changed share to the
 * folder store once typing pauses. The shared PillarFieldState is the source and the widgets only
 * mirror it: edited() puts a keystroke into the state, arms a save, and refreshFields() copies the
 * state back into every row. The save timers belong to the store and hold the state themselves, so
 * they need neither the section nor its rows when they fire. setFolders() decides which rows
 * exist, and the lock of one field depends on the texts of all the pillars shown.
 */
#include "settings/PillarSettingsSection.h"

#include "design/DesignTokens.h"
#include "stores/FolderStore.h"
#include "viewlogic/PanelRules.h"

#include <QHBoxLayout>
#include <QLoggingCategory>
#include <QPainter>
#include <QStyleOptionFrame>
#include <QVBoxLayout>

namespace wendril::settings {

using namespace design;

namespace {

Q_LOGGING_CATEGORY(logSettingsDB, "wendril.app.DB.settings")

// The numeric characters of a text, as the share reads them.
QString digitsOf(const QString& text)
{
    // Signs, spaces and letters are dropped, so "-5 %" gives "5". Characters such as "½" count as
    // numeric and stay; PillarPercentageField::value() decides later what the text is worth.
    QString digits;
    for (const QChar c : text) {
        if (c.isDigit() || c.category() == QChar::Number_Letter || c.category() == QChar::Number_Other)
            digits.append(c);
    }
    return digits;
}

// A share field that draws its "–" while empty rather than holding it as a
// placeholder, which the toolkit would read to a screen reader as the
// field's description.
class ShareField : public QLineEdit {
public:
    using QLineEdit::QLineEdit;

protected:
    void paintEvent(QPaintEvent* event) override
    {
        // The field draws itself first, and the dash is laid over it only while the text is empty.
        // The second painter opens after this call because a widget can have one active painter at
        // a time.
        QLineEdit::paintEvent(event);
        if (!text().isEmpty())
            return;
        QStyleOptionFrame option;
        initStyleOption(&option);
        // Where the text would stand, less the toolkit's own margin of 2.
        const QRect area = style()->subElementRect(QStyle::SE_LineEditContents, &option, this).adjusted(2, 0, -2, 0);
        QPainter painter(this);
        painter.setPen(palette().color(QPalette::PlaceholderText));
        painter.setFont(font());
        painter.drawText(area, int(alignment()), QStringLiteral("\u2013"));
    }
};
}  // namespace

PillarSettingsSection::PillarSettingsSection(DesignContext& context, stores::FolderStore& folderStore,
    std::shared_ptr<PillarFieldState> state, QWidget* parent)
    : QWidget(parent)
    , context_(context)
    , folderStore_(folderStore)
    , state_(std::move(state))
    , saves_(std::make_shared<std::map<QString, QPointer<QTimer>>>())
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    column->addWidget(new RoleLabel(context, QStringLiteral("Pillars"), DSFont::mdSemibold(),
        context.roleColor(&ThemePalette::textPrimary), this));
    list_ = new QWidget(this);
    auto* rows = new QVBoxLayout(list_);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(4);
    column->addWidget(list_);
    // Hidden until setFolders() brings a pillar, so the column spends no spacing on an empty list.
    list_->hide();
}

void PillarSettingsSection::setFolders(const std::vector<Folder>& folders)
{
    // Rows are rebuilt only when an id, a name or the order differs. A refresh with the same
    // pillars leaves the widgets alone, and with them the focus and cursor of a field in use. The
    // comparison has to come before folders_ is overwritten.
    bool same = folders.size() == folders_.size();
    for (std::size_t i = 0; same && i < folders.size(); ++i)
        same = folders[i].id == folders_[i].id && folders[i].name == folders_[i].name;
    folders_ = folders;
    if (!same) {
        // Deleting the row's widget takes its field, labels and group along, so the pointers kept
        // in rows_ are dead until the map is cleared. Pending saves are untouched, as their timers
        // hang on the store.
        for (auto& [id, row] : rows_)
            delete row.widget;
        rows_.clear();
        auto* layout = static_cast<QVBoxLayout*>(list_->layout());
        for (const Folder& folder : folders_) {
            Row row;
            row.widget = new QWidget(list_);
            auto* outer = new QVBoxLayout(row.widget);
            outer->setContentsMargins(0, 0, 0, 0);
            outer->setSpacing(2);
            auto* line = new QHBoxLayout;
            line->setSpacing(12);
            auto* icon = new SymbolView(QStringLiteral("folder"), 14, context_.roleColor(&ThemePalette::accentPrimary), row.widget);
            icon->setFixedWidth(20);
            line->addWidget(icon);
            auto* name = new RoleLabel(context_, folder.name, DSFont::baseRegular(),
                context_.roleColor(&ThemePalette::textPrimary), row.widget);
            name->setMinimumWidth(80);
            line->addWidget(name);
            line->addStretch(1);
            row.group = new QWidget(row.widget);
            auto* group = new QHBoxLayout(row.group);
            group->setContentsMargins(0, 0, 0, 0);
            group->setSpacing(4);
            row.field = new ShareField(row.group);
            row.field->setAlignment(Qt::AlignRight);
            // 44 for the text plus the 8 of padding that styleField() puts on each side.
            row.field->setFixedWidth(44 + 16);
            row.field->setAccessibleName(folder.name + QStringLiteral(" percentage"));
            styleField(context_, row.field, true);
            row.percent = new RoleLabel(context_, QStringLiteral("%"), DSFont::smRegular(),
                context_.roleColor(&ThemePalette::textSecondary), row.group);
            group->addWidget(row.field);
            group->addWidget(row.percent);
            line->addWidget(row.group);
            outer->addLayout(line);
            row.failure = new RoleLabel(context_, QString(), DSFont::smRegular(),
                context_.roleColor(&ThemePalette::dangerText), row.widget);
            row.failure->setAlignment(Qt::AlignRight);
            row.failure->hide();
            outer->addWidget(row.failure);
            layout->addWidget(row.widget);
            // textEdited comes from the user's typing and not from setText(), so refreshFields()
            // can write to the field without landing in edited() again.
            QObject::connect(row.field, &QLineEdit::textEdited, this,
                [this, id = folder.id](const QString& text) { edited(id, text); });
            rows_.emplace(folder.id, row);
        }
        // Needs every row in place, since it looks up each folder's field in rows_.
        placeInTabOrder();
    }
    list_->setVisible(!folders_.empty());
    // Runs for an unchanged list too, because the shared texts may have changed in the meantime.
    refreshFields();
}

void PillarSettingsSection::placeInTabOrder()
{
    // Fields made after the window was built join the end of its Tab
    // order; they go where they are drawn, after the last stop before the
    // list (the list itself stands where it was made).
    QWidget* before = list_->previousInFocusChain();
    // Walks back over widgets that Tab does not stop at and over the list's own children. Reaching
    // the list or the window means the walk has found no stop, and the order is then left as it
    // was.
    while (before && before != list_ && before != window()
        && ((before->focusPolicy() & Qt::TabFocus) == 0 || list_->isAncestorOf(before)))
        before = before->previousInFocusChain();
    if (!before || before == list_ || before == window())
        return;
    // Each field is hooked behind the previous one: for pillars A and B the order becomes the stop
    // before, A, B.
    for (const Folder& folder : folders_) {
        QLineEdit* next = rows_.at(folder.id).field;
        QWidget::setTabOrder(before, next);
        before = next;
    }
}

QLineEdit* PillarSettingsSection::field(const QString& folderId) const
{
    const auto found = rows_.find(folderId);
    return found == rows_.end() ? nullptr : found->second.field;
}

QLabel* PillarSettingsSection::failureLine(const QString& folderId) const
{
    const auto found = rows_.find(folderId);
    return found == rows_.end() ? nullptr : found->second.failure;
}

bool PillarSettingsSection::isLocked(const QString& folderId) const
{
    // Only the pillars shown are counted; a text kept for a folder that is no longer listed takes
    // up no share. A pillar without an entry counts with an empty text.
    QStringList texts;
    for (const Folder& folder : folders_)
        texts.append(state_->percentages.value(folder.id));
    return PillarPercentageField::isLocked(
        state_->percentages.value(folderId), PillarPercentageField::shareCount(texts));
}

void PillarSettingsSection::refreshFields()
{
    // Every row is gone through, not just the edited one, because filling or clearing one share
    // can lock or free the others.
    for (const Folder& folder : folders_) {
        Row& row = rows_[folder.id];
        const QString text = state_->percentages.value(folder.id);
        // setText() moves the cursor to the end, so a field that already shows the right text is
        // left alone.
        if (row.field->text() != text)
            row.field->setText(text);
        const bool locked = isLocked(folder.id);
        row.field->setEnabled(!locked);
        row.percent->setColor(context_.roleColor(locked ? &ThemePalette::textTertiary : &ThemePalette::textSecondary));
        const QString reason = locked ? PillarPercentageField::shareLimitReason() : QString();
        row.group->setToolTip(reason);
        row.field->setAccessibleDescription(reason);
        const QString failure = state_->failures.value(folder.id);
        row.failure->setText(failure);
        row.failure->setVisible(!failure.isEmpty());
    }
}

void PillarSettingsSection::edited(const QString& folderId, const QString& text)
{
    const QString digits = digitsOf(text);
    // A locked pillar takes no new share, and the refresh puts the kept text back. An empty text
    // still passes, so a share can be cleared.
    if (isLocked(folderId) && !digits.isEmpty()) {
        refreshFields();
        return;
    }
    // If "4" is kept and the user types "4a", the digits are still "4": the letter disappears and
    // no save is armed. The contains() test lets an empty text through for a pillar that has no
    // entry yet.
    if (state_->percentages.value(folderId) == digits && state_->percentages.contains(folderId)) {
        // A keystroke that added no digit: the field shows the kept text.
        refreshFields();
        return;
    }
    // The state must change before refreshFields() runs, or the refresh would write the old text
    // over the keystroke.
    state_->percentages.insert(folderId, digits);
    state_->edited.insert(folderId);
    state_->failures.remove(folderId);
    scheduleSave(folderId);
    refreshFields();
}

void PillarSettingsSection::scheduleSave(const QString& folderId)
{
    // Replacing the pillar's timer restarts its delay: keystrokes at 0 and 300 ms lead to one save
    // at about 800 ms. The pointer is null for a first save and once an earlier timer has been
    // deleted.
    if (QPointer<QTimer> pending = (*saves_)[folderId])
        pending->deleteLater();
    // Parented to the store, not the section: a save still runs after the
    // window closed.
    auto* timer = new QTimer(&folderStore_);
    timer->setSingleShot(true);
    (*saves_)[folderId] = timer;
    QPointer<PillarSettingsSection> self(this);
    // The state is captured as a shared pointer and its text is read when the timer fires, so the
    // save works with the section gone. The store is the connection's context, so the connection
    // ends with it.
    QObject::connect(timer, &QTimer::timeout, &folderStore_,
        [timer, folderId, state = state_, store = &folderStore_, self] {
            // Deferred, because the timer is still emitting the signal that runs this code.
            timer->deleteLater();
            const std::optional<qint64> value = PillarPercentageField::value(state->percentages.value(folderId));
            const std::optional<FolderProjectWrites::WriteError> failure = store->updatePercentage(folderId, value);
            if (failure) {
                qCCritical(logSettingsDB).noquote() << "Settings: failed to save pillar percentage:" << failure->reason();
                state->failures.insert(folderId, failure->reason());
            } else {
                // Settled again: the stored value shows from the next refresh.
                // After a failure the typed text stays until the next edit.
                state->edited.remove(folderId);
            }
            if (self)
                self->refreshFields();
        });
    timer->start(saveDelayMilliseconds);
}

}  // namespace wendril::settings
