#pragma once

// "Add Custom Connector" and the form it opens: a name, the transport (only
// stdio for now), the program and its arguments with a preview of exactly
// what runs, the environment variables, Test Connection through a client
// of its own and Save, which stores the row (values in the keychain only)
// and connects it.

#include "settings/EnvVariableList.h"
#include "settings/SettingsKit.h"

#include "design/Motion.h"

#include "providers/MCPStdioClient.h"

#include "models/MCPConnector.h"

#include <QLineEdit>
#include <QWidget>

#include <optional>
#include <vector>

namespace wendril::design {
class Spinner;
}

namespace wendril::settings {

class ConnectorActions;

class CustomConnectorForm : public QWidget {
    Q_OBJECT

public:
    CustomConnectorForm(design::DesignContext& context, ConnectorActions& actions, QWidget* parent = nullptr);

    // The deadlines of Test Connection's own client.
    void setTestDeadlines(const MCPStdioClient::Deadlines& deadlines) { testDeadlines_ = deadlines; }

    // The button that opens the form and, while it is open, cancels it.
    RowButton* toggleButton() const { return toggleButton_; }
    QWidget* card() const { return card_; }
    // 0 closed, 1 open; between while the card slides and fades.
    double cardShown() const;
    bool isCardMoving() const;
    design::Motion::Glide* cardGlide() const { return cardGlide_; }
    bool isExpanded() const { return isExpanded_; }
    void toggle();
    void reset();

    QLineEdit* nameField() const { return nameField_; }
    QLineEdit* commandField() const { return commandField_; }
    QLineEdit* argsField() const { return argsField_; }
    QAbstractButton* stdioOption() const { return stdioOption_; }
    QAbstractButton* urlOption() const { return urlOption_; }
    EnvVariableList* envList() const { return envList_; }
    KitButton* testButton() const { return testButton_; }
    KitButton* saveButton() const { return saveButton_; }
    RoleLabel* testResultLabel() const { return resultLabel_; }
    const std::optional<QString>& testResult() const { return testResult_; }
    bool isTestingConnection() const { return isTestingConnection_; }
    // The program's arguments as Test runs them.
    QStringList arguments() const;
    void testConnection();
    void save();

Q_SIGNALS:
    // Test Connection ended and wrote its result.
    void testFinished();

private:
    QWidget* buildCard();
    void refresh();
    void applyCardShown(double shown);
    void setTransport(const QString& transport);
    // The connector the form describes now.
    MCPConnector draftConnector(const QString& id, const std::optional<QString>& environment) const;

    design::DesignContext& context_;
    ConnectorActions& actions_;
    MCPStdioClient::Deadlines testDeadlines_;

    bool isExpanded_ = false;
    QString name_;
    QString transport_ = MCPConnector::stdioTransport;
    QString command_;
    QString args_;
    bool isTestingConnection_ = false;
    std::optional<QString> testResult_;
    int generation_ = 0;

    RowButton* toggleButton_ = nullptr;
    QWidget* card_ = nullptr;
    QLineEdit* nameField_ = nullptr;
    QAbstractButton* stdioOption_ = nullptr;
    QAbstractButton* urlOption_ = nullptr;
    RoleLabel* commandLabel_ = nullptr;
    QLineEdit* commandField_ = nullptr;
    QWidget* argsBlock_ = nullptr;
    QLineEdit* argsField_ = nullptr;
    EnvVariableList* envList_ = nullptr;
    RoleLabel* resultLabel_ = nullptr;
    KitButton* testButton_ = nullptr;
    design::Spinner* testSpinner_ = nullptr;
    KitButton* saveButton_ = nullptr;
    design::Motion::Glide* cardGlide_ = nullptr;
};

}  // namespace wendril::settings
