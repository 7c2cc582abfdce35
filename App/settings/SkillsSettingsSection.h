#pragma once

// The skills block of the assistant's settings: every skill folder (the
// detected ones first, then the user's own in the order added) with its
// skills, a switch per folder and a checkbox per skill, adding and removing
// the user's own folders. Each change is stored at once in
// "settings.skillSources" or "settings.disabledSkills" and the running
// assistant reloads its skills.

#include "settings/SettingsEnvironment.h"
#include "settings/SettingsKit.h"

#include "assistant/SkillLoader.h"

#include <QCheckBox>
#include <QMap>
#include <QPointer>
#include <QVariantAnimation>
#include <QSet>
#include <QWidget>

#include <map>
#include <vector>

class QVBoxLayout;

namespace wendril {
class AISessionManager;
class PreferenceStore;
}

namespace wendril::design {
class SymbolButton;
}

namespace wendril::settings {

class SkillsSettingsSection : public QWidget {
    Q_OBJECT

public:
    static inline const QString sourcesKey = QStringLiteral("settings.skillSources");
    static inline const QString disabledKey = QStringLiteral("settings.disabledSkills");
    static inline const QString noSkillsText
        = QStringLiteral("(no skills found \u2014 add .md files with YAML frontmatter)");

    SkillsSettingsSection(design::DesignContext& context, PreferenceStore& preferences, AISessionManager& sessions,
        SettingsEnvironment environment, QWidget* parent = nullptr);

    // One folder's row as drawn now.
    struct SourceRow {
        QWidget* row = nullptr;
        design::SymbolButton* chevron = nullptr;
        design::ElidedLabel* path = nullptr;
        RoleLabel* count = nullptr;
        ToggleSwitch* toggle = nullptr;
        QAction* remove = nullptr;  // only for the user's own folders
        std::vector<QCheckBox*> skillBoxes;
        RoleLabel* empty = nullptr;
        // The open folder's skills (or its empty line) as one block.
        QWidget* list = nullptr;
    };

    const std::vector<SkillSource>& sources() const { return sources_; }
    const QSet<QString>& disabledSkillIds() const { return disabledSkillIds_; }
    bool isLoaded() const { return loaded_; }
    const SourceRow* sourceRow(const QString& path) const;
    RowButton* addFolderButton() const { return addFolder_; }
    // The old picture fading over the section while a list opens or closes.
    QWidget* expandCrossfade() const { return expandFade_; }
    // The opened or closed folder's chevron turning.
    QVariantAnimation* chevronTurn() const { return chevronTurn_; }

    // The short name of a folder: a cached plugin's name, else the folder's.
    static QString sourceLabel(const QString& path);
    // The path with the home folder written as "~".
    static QString displayPath(const QString& path);

    void toggleExpand(const QString& path);
    void toggleSource(const QString& path, bool enabled);
    void removeCustomSource(const QString& path);
    void addCustomFolder();
    void toggleSkill(const SkillLoader::DiscoveredSkill& skill, bool enabled);

Q_SIGNALS:
    // The sources and their skills were read (again).
    void loaded();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void loadState();
    void render();
    QWidget* buildSourceRow(const SkillSource& source, SourceRow& parts);
    void saveSourcesAndRefresh();
    void saveDisabledSkills();

    design::DesignContext& context_;
    PreferenceStore& preferences_;
    AISessionManager& sessions_;
    SettingsEnvironment environment_;
    QWidget* list_ = nullptr;
    QVBoxLayout* listLayout_ = nullptr;
    RowButton* addFolder_ = nullptr;
    std::vector<SkillSource> sources_;
    QMap<QString, std::vector<SkillLoader::DiscoveredSkill>> skillsBySource_;
    QSet<QString> expandedSources_;
    QSet<QString> disabledSkillIds_;
    std::map<QString, SourceRow> rows_;
    QPointer<QWidget> expandFade_;
    QPointer<QVariantAnimation> chevronTurn_;
    bool loaded_ = false;
};

}  // namespace wendril::settings
