/*
 * Draws the catalog entries whose ids are not yet configured and turns a press of Add into a
 * stored, connecting connector. showEntries keeps copies of both lists, and render rebuilds the
 * rows from them and from the two pending maps, skipping the work when a signature of the drawn
 * state is unchanged. An id in the pending maps means that entry's form is open; the maps, not the
 * line edits, hold what was typed, so it survives a rebuild. handleAdd either goes straight to
 * connectEntry or opens the form, whose Connect button reaches connectEntry through
 * saveConfiguredConnector.
 */
#include "settings/CatalogConnectorList.h"

#include "settings/ConnectorActions.h"
#include "settings/ConnectorKit.h"

#include "api/KeychainHelper.h"
#include "assistant/AssistantRows.h"
#include "design/Controls.h"
#include "design/DesignTokens.h"
#include "design/Symbols.h"
#include "platform/Clock.h"
#include "platform/Keychain.h"
#include "sql/Database.h"
#include "viewlogic/ToastManager.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace wendril::settings {

using namespace design;

namespace {

// Spaces and tabs off both ends; line breaks stay.
QString trimmedSpaces(const QString& text)
{
    // A line break also stops the trimming of blanks that stand before it: "  a \n" becomes "a
    // \n", because the last character is not blank here.
    const auto blank = [](QChar c) { return c.isSpace() && c != QLatin1Char('\n') && c != QLatin1Char('\r'); };
    qsizetype start = 0;
    qsizetype end = text.size();
    // For a text of nothing but blanks, start runs up to end, the second loop has nothing to do
    // and the result is empty.
    while (start < end && blank(text.at(start)))
        ++start;
    while (end > start && blank(text.at(end - 1)))
        --end;
    return text.mid(start, end - start);
}

}  // namespace

// Lays out an empty column; rows and title first appear with showEntries. The context and the
// actions are held by reference and must outlive this widget.
CatalogConnectorList::CatalogConnectorList(DesignContext& context, ConnectorActions& actions, QWidget* parent)
    : QWidget(parent), context_(context), actions_(actions)
{
    layout_ = connectorColumn(this, 4);
}

void CatalogConnectorList::showEntries(const QList<CatalogConnector>& catalog, const std::vector<MCPConnector>& configured)
{
    // Copies are kept because handleAdd, Cancel and saveConfiguredConnector call render again
    // later, without the caller's lists.
    catalog_ = catalog;
    configured_.clear();
    for (const MCPConnector& connector : configured)
        configured_.insert(connector.id);
    render();
}

// Null when the id is not among the drawn rows. The pointer and the widgets it names hold until
// the next rebuild, which clears rows_. Within a row, add is null for an entry that is coming
// soon, and connect and cancel are null while its form is closed.
const CatalogConnectorList::RowParts* CatalogConnectorList::availableRow(const QString& id) const
{
    const auto found = rows_.find(id);
    return found == rows_.end() ? nullptr : &found->second;
}

void CatalogConnectorList::render()
{
    QList<CatalogConnector> entries;
    QStringList ids;
    for (const CatalogConnector& entry : catalog_) {
        if (!configured_.contains(entry.id)) {
            entries << entry;
            ids << entry.id;
        }
    }
    // handleAdd puts an id in both maps, so the joined keys name it twice until the duplicates go.
    QStringList open = pendingEnvValues_.keys() + pendingArgValues_.keys();
    open.removeDuplicates();
    open.sort();
    // With catalog a, b, c, where b is configured and the form of c is open, this gives "a\nc|c";
    // cancelling c gives "a\nc|" and so a redraw. Typed text is left out, so a keystroke never
    // counts as a change. The bar is there even with no entries, so a cleared signature_ matches
    // nothing.
    const QString signature = ids.join(QLatin1Char('\n')) + QStringLiteral("|") + open.join(QLatin1Char('\n'));
    if (signature == signature_ && !rows_.empty() == !ids.isEmpty())
        return;
    signature_ = signature;
    availableIds_ = ids;
    // The row parts are bare pointers into the widgets removed below, so they are dropped first.
    rows_.clear();
    while (QLayoutItem* item = layout_->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            widget->hide();
            // render can run from a click on a button inside one of these rows. Deleting the row
            // at once would destroy that button, and the entry captured by its handler, while the
            // handler still runs. Hiding takes the row off the screen until the deferred deletion
            // comes.
            widget->deleteLater();
        }
        delete item;
    }
    setVisible(!entries.isEmpty());
    if (entries.isEmpty())
        return;
    auto* title = new RoleLabel(
        context_, QStringLiteral("Available"), DSFont::xsRegular(), context_.roleColor(&ThemePalette::textTertiary), this);
    title->setContentsMargins(0, 0, 0, 4);
    layout_->addWidget(title);
    // rows_ is a std::map, so the reference handed to rowView stays valid while later rows are
    // inserted.
    for (const CatalogConnector& entry : entries)
        layout_->addWidget(rowView(entry, rows_[entry.id]));
}

// Builds one row, with the form under it if the entry has pending values, and notes the widgets in
// parts. The widget tree owns them; parts merely points at them.
QWidget* CatalogConnectorList::rowView(const CatalogConnector& entry, RowParts& parts)
{
    auto* widget = new QWidget(this);
    parts.row = widget;
    auto* layout = connectorColumn(widget, 0);
    auto* header = new QWidget(widget);
    auto* line = connectorLine(header, 8);
    line->setContentsMargins(0, 8, 0, 8);
    const bool available = entry.isAvailable();
    const QString icon = Symbols::exists(entry.icon) ? entry.icon : QStringLiteral("link");
    auto* symbol = new SymbolView(icon, 12, context_.roleColor(&ThemePalette::textTertiary), header);
    symbol->setFixedSize(16, 16);
    line->addWidget(symbol);
    line->addWidget(new ConnectorDot(context_, context_.roleColor(&ThemePalette::borderDefault), false, header));
    auto* texts = new QVBoxLayout;
    texts->setSpacing(1);
    texts->addWidget(new RoleLabel(context_, entry.name, DSFont::smMedium(), context_.roleColor(&ThemePalette::textPrimary), header));
    auto* description = new ElidedLabel(entry.description, DSFont::xsRegular(), context_.roleColor(&ThemePalette::textTertiary), header);
    texts->addWidget(description);
    line->addLayout(texts, 1);
    if (!available) {
        parts.comingSoon = new RoleLabel(
            context_, QStringLiteral("Coming soon"), DSFont::xsRegular(), context_.roleColor(&ThemePalette::textTertiary), header);
        parts.comingSoon->setAccessibleName(entry.name + QStringLiteral(" coming soon"));
        parts.comingSoon->setDecoration(
            QStringLiteral("border: 1px solid {borderDefault}; border-radius: 4px; padding: 4px 8px;"));
        // Only the padding around the words, as around the Add button's: no
        // indent for the outline, and never stretched to the line's height.
        parts.comingSoon->setIndent(0);
        parts.comingSoon->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        line->addWidget(parts.comingSoon, 0, Qt::AlignVCenter);
        // One effect on the header fades the icon, dot, texts and label together; the header takes
        // ownership of it.
        auto* dim = new QGraphicsOpacityEffect(header);
        dim->setOpacity(0.6);
        header->setGraphicsEffect(dim);
    } else {
        parts.add = new KitButton(context_, QStringLiteral("Add"), KitButton::Look::AccentOutline, header);
        parts.add->setTextFont(DSFont::xsRegular());
        parts.add->setAccessibleName(QStringLiteral("Add %1 connector").arg(entry.name));
        // The entry is captured by value, since the list it comes from is local to render and gone
        // by the time of the click.
        QObject::connect(parts.add, &QPushButton::clicked, this, [this, entry] { handleAdd(entry); });
        line->addWidget(parts.add);
    }
    layout->addWidget(header);

    if (!pendingEnvValues_.contains(entry.id) && !pendingArgValues_.contains(entry.id))
        return widget;
    auto* form = new QWidget(widget);
    auto* formColumn = connectorColumn(form, 8);
    formColumn->setContentsMargins(20, 0, 0, 8);
    const auto field = [&](const QString& key, bool secret) {
        auto* fieldLine = new QHBoxLayout;
        fieldLine->setSpacing(8);
        auto* label = new RoleLabel(context_, key, DSFont::xsMedium(), context_.roleColor(&ThemePalette::textSecondary), form);
        label->setFixedWidth(160);
        fieldLine->addWidget(label);
        auto* edit = new QLineEdit(form);
        styleRoundedField(context_, edit);
        edit->setPlaceholderText(QStringLiteral("Enter value"));
        edit->setAccessibleName(key + QStringLiteral(" value"));
        if (secret)
            edit->setEchoMode(QLineEdit::Password);
        const auto& values = secret ? pendingEnvValues_ : pendingArgValues_;
        // Restores what was typed before a rebuild, for instance when another entry was added
        // while this form stood open.
        edit->setText(values.value(entry.id).value(key));
        // textEdited fires for the user's typing and not for setText, so filling the field above
        // does not write back into the maps.
        QObject::connect(edit, &QLineEdit::textEdited, this, [this, entry, key, secret](const QString& text) {
            (secret ? pendingEnvValues_ : pendingArgValues_)[entry.id].insert(key, text);
            refreshConnectButton(entry);
        });
        fieldLine->addWidget(edit, 1);
        formColumn->addLayout(fieldLine);
        return edit;
    };
    for (const QString& key : entry.argKeys.value_or(QStringList()))
        parts.argFields[key] = field(key, false);
    for (const QString& key : entry.envKeys.value_or(QStringList()))
        parts.envFields[key] = field(key, true);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    parts.connect = new KitButton(context_, QStringLiteral("Connect"), KitButton::Look::Filled, form);
    parts.connect->setAccessibleName(QStringLiteral("Connect ") + entry.name);
    QObject::connect(parts.connect, &QPushButton::clicked, this, [this, entry] { saveConfiguredConnector(entry); });
    buttons->addWidget(parts.connect);
    parts.cancel = new KitButton(context_, QStringLiteral("Cancel"), KitButton::Look::Plain, form);
    parts.cancel->setTextColor(context_.roleColor(&ThemePalette::textSecondary));
    QObject::connect(parts.cancel, &QPushButton::clicked, this, [this, id = entry.id] {
        pendingEnvValues_.remove(id);
        pendingArgValues_.remove(id);
        render();
    });
    buttons->addWidget(parts.cancel);
    buttons->addStretch(1);
    formColumn->addLayout(buttons);
    layout->addWidget(form);
    // Restored values may already be complete, so the button's state is worked out here and not
    // left to the next keystroke.
    parts.connect->setEnabled(isConfigComplete(entry));
    return widget;
}

// Updates the button in place; a render here would replace the field being typed in.
void CatalogConnectorList::refreshConnectButton(const CatalogConnector& entry)
{
    const auto found = rows_.find(entry.id);
    if (found != rows_.end() && found->second.connect)
        found->second.connect->setEnabled(isConfigComplete(entry));
}

void CatalogConnectorList::handleAdd(const CatalogConnector& entry)
{
    if (!entry.isAvailable())
        return;
    if (!entry.requiresConfiguration()) {
        connectEntry(entry, {}, {});
        return;
    }
    // Each key starts with an empty value. Both maps get the id even when one has no keys, so the
    // form counts as open and Cancel finds the same state in both.
    QMap<QString, QString> env;
    for (const QString& key : entry.envKeys.value_or(QStringList()))
        env.insert(key, QString());
    QMap<QString, QString> args;
    for (const QString& key : entry.argKeys.value_or(QStringList()))
        args.insert(key, QString());
    pendingEnvValues_.insert(entry.id, env);
    pendingArgValues_.insert(entry.id, args);
    // Reopening empties what was typed: draw the form afresh.
    signature_.clear();
    render();
}

// A key with no stored value counts as blank, and an entry without keys is complete. A value of
// two spaces is incomplete, while a lone line break passes, as trimmedSpaces keeps it.
bool CatalogConnectorList::isConfigComplete(const CatalogConnector& entry) const
{
    const QMap<QString, QString> env = pendingEnvValues_.value(entry.id);
    const QMap<QString, QString> args = pendingArgValues_.value(entry.id);
    for (const QString& key : entry.envKeys.value_or(QStringList())) {
        if (trimmedSpaces(env.value(key)).isEmpty())
            return false;
    }
    for (const QString& key : entry.argKeys.value_or(QStringList())) {
        if (trimmedSpaces(args.value(key)).isEmpty())
            return false;
    }
    return true;
}

void CatalogConnectorList::saveConfiguredConnector(const CatalogConnector& entry)
{
    if (!isConfigComplete(entry))
        return;
    // Values follow the order of the entry's key lists, not the sorted order of the maps.
    // Arguments lose their outer blanks; environment values go on exactly as typed, since a blank
    // may belong to a secret.
    QStringList argValues;
    for (const QString& key : entry.argKeys.value_or(QStringList()))
        argValues << trimmedSpaces(pendingArgValues_.value(entry.id).value(key));
    QStringList envValues;
    for (const QString& key : entry.envKeys.value_or(QStringList()))
        envValues << pendingEnvValues_.value(entry.id).value(key);
    // The values are already copied out, so the form can close before the connector is added; it
    // stays closed if adding fails.
    pendingEnvValues_.remove(entry.id);
    pendingArgValues_.remove(entry.id);
    render();
    connectEntry(entry, argValues, envValues);
}

// Builds the row, inserts it, then connects; a failure in either of the first two steps shows a
// toast and stops there, so a connector that was not stored is never connected. configured_ is not
// touched: the entry leaves this list when showEntries is next given the new connector.
void CatalogConnectorList::connectEntry(
    const CatalogConnector& entry, const QStringList& argValues, const QStringList& envValues)
{
    if (!entry.command)
        return;
    MCPConnector connector;
    // Building the row works with the keychain and can throw, so nothing is written to the
    // database before it has succeeded.
    try {
        connector = entry.connectorRow(argValues, envValues, actions_.clock().now(), *KeychainHelper::store());
    } catch (const KeychainError& error) {
        qCCritical(logConnectorsDB).noquote() << "ConnectorsSettings: keychain error:" << error.what();
        actions_.toasts().show(QStringLiteral("Failed to add ") + entry.name);
        return;
    }
    if (!actions_.write([&](Database& db) { AssistantRows::insertConnector(db, connector); }, "insert connector")) {
        actions_.toasts().show(QStringLiteral("Failed to add ") + entry.name);
        return;
    }
    actions_.connectAdded(connector);
}

}  // namespace wendril::settings
