#pragma once

// The assistant's section of the settings page: the switch that turns Pemmo
// on or off, the custom instructions (saved a second after the last change)
// and the Power Mode block: the user's own API key (kept in the keychain
// only), the ChatGPT subscription through the Codex login, the knowledge
// folder, and the skills and connectors sections, which exist only while
// Power Mode is on. Every choice goes to the preferences, the keychain or
// the assistant's own stores, and the running assistant reads them at its
// next turn; the two switches also reach the application state at once.

#include "settings/SettingsEnvironment.h"
#include "settings/SettingsKit.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>

class QLineEdit;
class QPlainTextEdit;
class QVBoxLayout;

namespace wendril {
class AISessionManager;
class Clock;
class DatabaseManager;
class PreferenceStore;
class SessionStatus;
class ToastManager;
}  // namespace wendril

namespace wendril::design {
class ElidedLabel;
}

namespace wendril::settings {

class ConnectorsSettingsSection;
class SkillsSettingsSection;

class PemmoSettingsSection : public QWidget {
    Q_OBJECT

public:
    static inline const QString pemmoEnabledKey = QStringLiteral("settings.pemmoEnabled");
    static inline const QString powerModeKey = QStringLiteral("settings.powerMode");
    static inline const QString knowledgeFolderKey = QStringLiteral("settings.knowledgeFolderPath");
    static inline const QString providerKey = QStringLiteral("wendril.devAIProvider");
    static inline const QString subscriptionProvider = QStringLiteral("openai");
    static inline const QString offMessageText
        = QStringLiteral("Pemmo is off. Turn it on for the morning brief and planning help.");
    static inline const QString saveFailedText = QStringLiteral("Failed to save custom instructions");
    static constexpr int saveDelayMilliseconds = 1000;

    // The switches' flags, where the choices are kept, and the assistant's
    // stores the blocks below the switches write.
    struct Sources {
        SessionStatus& session;
        PreferenceStore& preferences;
        AISessionManager& aiSessionManager;
        DatabaseManager& db;
        ToastManager& toastManager;
        const Clock& clock;
    };

    PemmoSettingsSection(design::DesignContext& context, Sources sources, SettingsEnvironment environment,
        QWidget* parent = nullptr);

    bool pemmoEnabled() const;
    bool powerMode() const;
    const QString& savedInstructions() const { return savedInstructions_; }
    bool codexFound() const { return codexFound_; }
    // The knowledge folder as the row shows it, the home folder as "~".
    QString knowledgeFolderDisplayPath() const;

    void saveCustomAIKey();
    void clearCustomAIKey();
    void selectKnowledgeFolder();
    void checkCodexAgain();

    ToggleSwitch* pemmoSwitch() const { return pemmoSwitch_; }
    RoleLabel* offMessage() const { return offMessage_; }
    QPlainTextEdit* instructionsEditor() const { return editor_; }
    ToggleSwitch* powerModeSwitch() const { return powerSwitch_; }
    QWidget* powerModeRows() const { return powerRows_; }
    QLineEdit* apiKeyField() const { return keyField_; }
    KitButton* apiKeySaveButton() const { return keySave_; }
    KitButton* apiKeyClearButton() const { return keyClear_; }
    ToggleSwitch* codexSwitch() const { return codexSwitch_; }
    RoleLabel* codexStatus() const { return codexStatus_; }
    RoleLabel* codexNotConnected() const { return codexMissing_; }
    KitButton* checkAgainButton() const { return checkAgain_; }
    design::ElidedLabel* knowledgeFolderLabel() const { return folderLabel_; }
    KitButton* changeFolderButton() const { return changeFolder_; }
    // Present only while Power Mode is on.
    SkillsSettingsSection* skillsSection() const;
    ConnectorsSettingsSection* connectorsSection() const;

protected:
    // Tab goes through the section in the order drawn, the skills and the
    // connectors (built while Power Mode is on, their rows as they load)
    // where they stand.
    bool focusNextPrevChild(bool next) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QWidget* buildInstructions();
    QWidget* buildPowerModeBlock();
    QWidget* buildKeyRow();
    QWidget* buildCodexRow();
    QWidget* buildFolderRow();

    void appear();
    void setPemmoEnabled(bool on);
    void setPowerMode(bool on);
    void showPemmoState();
    void showPowerModeRows();
    void instructionsEdited();
    QString instructionsToStore() const;
    void saveInstructions();
    void refreshKeyRow();
    void refreshCodexRow();

    design::DesignContext& context_;
    Sources sources_;
    SettingsEnvironment environment_;
    QVBoxLayout* powerColumn_ = nullptr;
    ToggleSwitch* pemmoSwitch_ = nullptr;
    RoleLabel* offMessage_ = nullptr;
    QWidget* onBlock_ = nullptr;
    QPlainTextEdit* editor_ = nullptr;
    ToggleSwitch* powerSwitch_ = nullptr;
    QWidget* powerRows_ = nullptr;
    QLineEdit* keyField_ = nullptr;
    KitButton* keySave_ = nullptr;
    KitButton* keyClear_ = nullptr;
    ToggleSwitch* codexSwitch_ = nullptr;
    QWidget* codexFoundRow_ = nullptr;
    RoleLabel* codexStatus_ = nullptr;
    QWidget* codexMissingRow_ = nullptr;
    RoleLabel* codexMissing_ = nullptr;
    KitButton* checkAgain_ = nullptr;
    design::ElidedLabel* folderLabel_ = nullptr;
    KitButton* changeFolder_ = nullptr;
    QPointer<SkillsSettingsSection> skills_;
    QPointer<ConnectorsSettingsSection> connectors_;

    bool codexFound_ = false;
    bool keyStored_ = false;
    QString savedInstructions_;
    bool loadingInstructions_ = false;
    QTimer saveTimer_;
};

}  // namespace wendril::settings
