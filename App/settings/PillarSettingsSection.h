#pragma once

// The pillars block of the settings page: each pillar's target share of
// effort as a whole percentage, at most five pillars at once. A field's
// change is saved 0.5 s after the last keystroke of that pillar; a save the
// store refuses keeps the typed text and shows the store's sentence under
// the field. The window owns the field texts and the set of pillars being
// edited, so its folder observation never overwrites what is being typed.

#include "settings/SettingsKit.h"

#include "models/Folder.h"

#include <QHash>
#include <QLineEdit>
#include <QPointer>
#include <QSet>
#include <QTimer>
#include <QWidget>

#include <map>
#include <memory>
#include <vector>

namespace wendril::stores {
class FolderStore;
}

namespace wendril::settings {

// The texts of the pillar fields and the pillars being edited, shared by
// the window (which refreshes them from the database) and the section.
struct PillarFieldState {
    QHash<QString, QString> percentages;
    QSet<QString> edited;
    // The store's sentence of a save that failed, by pillar, until the next
    // change of that field.
    QHash<QString, QString> failures;
};

class PillarSettingsSection : public QWidget {
    Q_OBJECT

public:
    static constexpr int saveDelayMilliseconds = 500;

    PillarSettingsSection(design::DesignContext& context, stores::FolderStore& folderStore,
        std::shared_ptr<PillarFieldState> state, QWidget* parent = nullptr);

    // The pillars shown, in order; rebuilds the rows when the list changed
    // and refreshes every field from the shared texts.
    void setFolders(const std::vector<Folder>& folders);
    QLineEdit* field(const QString& folderId) const;
    QLabel* failureLine(const QString& folderId) const;
    // The field of a pillar is locked (five others hold a share).
    bool isLocked(const QString& folderId) const;

private:
    struct Row {
        QWidget* widget = nullptr;
        QLineEdit* field = nullptr;
        RoleLabel* percent = nullptr;
        RoleLabel* failure = nullptr;
        QWidget* group = nullptr;
    };

    void edited(const QString& folderId, const QString& text);
    void scheduleSave(const QString& folderId);
    void refreshFields();
    // Puts the share fields in the Tab order where the list is drawn.
    void placeInTabOrder();

    design::DesignContext& context_;
    stores::FolderStore& folderStore_;
    std::shared_ptr<PillarFieldState> state_;
    std::vector<Folder> folders_;
    QWidget* list_;
    std::map<QString, Row> rows_;
    // One pending save per pillar; they outlive the section.
    std::shared_ptr<std::map<QString, QPointer<QTimer>>> saves_;
};

}  // namespace wendril::settings
