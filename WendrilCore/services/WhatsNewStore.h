#pragma once

// The release notes that ship with the application, and whether the user
// should be told after an update that there is something new. One store
// per launch; the banner shows while `hasUnseen()`.

#include "platform/PreferenceStore.h"
#include "viewlogic/WhatsNew.h"

#include <QObject>

#include <vector>

namespace wendril {

class WhatsNewStore : public QObject {
    Q_OBJECT

public:
    // The notes parsed from the shipped file; empty (and logged) when the
    // file is missing or unreadable.
    static std::vector<WhatsNewEntry> bundledEntries(const QString& path);

    // Settles `hasUnseen` at once: a first run stores the newest id without a
    // banner, so a new user never sees the notes of the version installed.
    WhatsNewStore(bool hasRunBefore, std::vector<WhatsNewEntry> entries, PreferenceStore& defaults,
        QObject* parent = nullptr);

    const std::vector<WhatsNewEntry>& entries() const { return entries_; }
    bool hasRunBefore() const { return hasRunBefore_; }
    bool hasUnseen() const { return hasUnseen_; }
    void setHasUnseen(bool unseen);
    // The user looked at the notes: the banner goes and the newest id is kept.
    void markSeen();

Q_SIGNALS:
    void hasUnseenChanged(bool unseen);

private:
    std::vector<WhatsNewEntry> entries_;
    bool hasRunBefore_;
    PreferenceStore& defaults_;
    bool hasUnseen_ = false;
};

}  // namespace wendril
