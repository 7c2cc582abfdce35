#pragma once

// The custom connector form's environment variables: one KEY = value line
// per variable (the value masked), "Add variable" for another, and the
// variables as the row stores them.

#include "settings/SettingsKit.h"

#include <QLineEdit>
#include <QUuid>
#include <QWidget>

#include <optional>
#include <vector>

class QVBoxLayout;

namespace wendril::settings {

// One environment line of the form.
struct EnvPair {
    QUuid id = QUuid::createUuid();
    QString key;
    QString value;
};

class EnvVariableList : public QWidget {
    Q_OBJECT

public:
    struct RowParts {
        QLineEdit* key = nullptr;
        QLineEdit* value = nullptr;
    };

    EnvVariableList(design::DesignContext& context, QWidget* parent = nullptr);

    const std::vector<RowParts>& rows() const { return rowParts_; }
    const std::vector<EnvPair>& pairs() const { return pairs_; }
    RowButton* addButton() const { return addButton_; }
    void addPair();
    // Back to one empty line.
    void reset();
    // The named variables with their values as typed (a later name wins).
    std::optional<QString> buildJSON() const;
    // The same names with the values put in the keychain; throws
    // KeychainError when the keychain refuses one.
    std::optional<QString> buildJSONWithKeychain(const QString& connectorId) const;

private:
    void render();

    design::DesignContext& context_;
    std::vector<EnvPair> pairs_{EnvPair{}};
    std::vector<RowParts> rowParts_;
    QWidget* lines_ = nullptr;
    QVBoxLayout* linesLayout_ = nullptr;
    RowButton* addButton_ = nullptr;
};

}  // namespace wendril::settings
