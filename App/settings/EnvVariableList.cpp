/*
 * Holds the typed environment variables in pairs_ and shows each as a line of two text fields.
 * addPair and reset change pairs_ and then call render, which rebuilds the lines from it, while
 * typing is written straight into pairs_ without a rebuild, so the field being edited stays in
 * place. Both build methods read pairs_ and not the fields. Code that adds or removes pairs must
 * call render afterwards, or the lines no longer match the data.
 */
#include "settings/EnvVariableList.h"

#include "settings/ConnectorKit.h"

#include "api/KeychainHelper.h"
#include "design/DesignTokens.h"
#include "models/MCPConnector.h"
#include "platform/Keychain.h"

#include <QHBoxLayout>
#include <QJsonDocument>
#include <QJsonObject>
#include <QVBoxLayout>

namespace wendril::settings {

using namespace design;

EnvVariableList::EnvVariableList(DesignContext& context, QWidget* parent) : QWidget(parent), context_(context)
{
    auto* column = connectorColumn(this, 8);
    column->addWidget(new RoleLabel(context_, QStringLiteral("Environment Variables"), DSFont::xsMedium(),
        context_.roleColor(&ThemePalette::textSecondary), this));
    lines_ = new QWidget(this);
    linesLayout_ = connectorColumn(lines_, 8);
    column->addWidget(lines_);
    const ColorFn accent = context_.roleColor(&ThemePalette::accentText);
    addButton_ = new RowButton(context_, QStringLiteral("Add variable"), DSFont::xsRegular(), accent,
        QStringLiteral("plus"), 10, accent, this);
    addButton_->setSymbolLeading(true, 4);
    addButton_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    column->addWidget(addButton_, 0, Qt::AlignLeft);
    QObject::connect(addButton_, &QAbstractButton::clicked, this, &EnvVariableList::addPair);
    render();
}

void EnvVariableList::addPair()
{
    pairs_.push_back(EnvPair{});
    render();
}

void EnvVariableList::reset()
{
    pairs_ = {EnvPair{}};
    render();
}

void EnvVariableList::render()
{
    // These pointers belong to lines about to be deleted, so they are dropped first. A caller has
    // to fetch rows() again after addPair or reset.
    rowParts_.clear();
    while (QLayoutItem* item = linesLayout_->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            // deleteLater frees the line only once control is back in the event loop; hiding it
            // makes it vanish at once.
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    for (const EnvPair& pair : pairs_) {
        auto* line = new QWidget(lines_);
        auto* layout = connectorLine(line, 8);
        RowParts parts;
        parts.key = new QLineEdit(pair.key, line);
        parts.value = new QLineEdit(pair.value, line);
        parts.value->setEchoMode(QLineEdit::Password);
        for (QLineEdit* field : {parts.key, parts.value})
            styleRoundedField(context_, field);
        parts.key->setPlaceholderText(QStringLiteral("KEY"));
        parts.key->setAccessibleName(QStringLiteral("Environment variable name"));
        parts.value->setPlaceholderText(QStringLiteral("value"));
        parts.value->setAccessibleName(QStringLiteral("Environment variable value"));
        // The handlers keep the id and not a reference to the pair: push_back can move the pairs
        // in memory, which would leave a reference dangling.
        const QUuid id = pair.id;
        const auto edit = [this, id](bool isKey, const QString& text) {
            for (EnvPair& stored : pairs_) {
                if (stored.id == id)
                    (isKey ? stored.key : stored.value) = text;
            }
        };
        // textEdited reports typing but not setText, so filling a field from code does not write
        // back.
        QObject::connect(parts.key, &QLineEdit::textEdited, this, [edit](const QString& text) { edit(true, text); });
        QObject::connect(parts.value, &QLineEdit::textEdited, this, [edit](const QString& text) { edit(false, text); });
        layout->addWidget(parts.key, 1);
        layout->addWidget(
            new RoleLabel(context_, QStringLiteral("="), DSFont::smRegular(), context_.roleColor(&ThemePalette::textTertiary), line));
        layout->addWidget(parts.value, 1);
        linesLayout_->addWidget(line);
        rowParts_.push_back(parts);
    }
}

std::optional<QString> EnvVariableList::buildJSON() const
{
    QJsonObject object;
    for (const EnvPair& pair : pairs_) {
        // A line without a name is skipped, whatever its value. Typing A=1 and then A=2 gives
        // {"A":"2"}; with no name at all the result is nullopt, not an empty object.
        if (!pair.key.isEmpty())
            object.insert(pair.key, pair.value);
    }
    if (object.isEmpty())
        return std::nullopt;
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

// Unlike buildJSON, the list keeps the typed order and repeated names, and it is handed on even
// when empty.
std::optional<QString> EnvVariableList::buildJSONWithKeychain(const QString& connectorId) const
{
    QList<std::pair<QString, QString>> variables;
    for (const EnvPair& pair : pairs_) {
        if (!pair.key.isEmpty())
            variables.append({pair.key, pair.value});
    }
    return MCPConnectorSecrets::storeEnvironment(*KeychainHelper::store(), connectorId, variables);
}

}  // namespace wendril::settings
