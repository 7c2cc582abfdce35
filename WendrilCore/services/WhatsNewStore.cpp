/*
 * Reads the shipped release notes and decides at construction whether to show the banner, by
 * comparing the newest note's id with the one kept in the preferences. The first entry is taken as
 * the newest throughout, so the list must arrive newest first. markSeen() stores that id, which
 * settles the next launch.
 */
#include "services/WhatsNewStore.h"

#include <QFile>
#include <QLoggingCategory>

namespace wendril {

Q_LOGGING_CATEGORY(logInterface, "wendril.ui")

std::vector<WhatsNewEntry> WhatsNewStore::bundledEntries(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        qCInfo(logInterface) << "WhatsNew.md is not in the bundle; What's New stays empty";
        return {};
    }
    return WhatsNew::parse(QString::fromUtf8(file.readAll()));
}

WhatsNewStore::WhatsNewStore(
    bool hasRunBefore, std::vector<WhatsNewEntry> entries, PreferenceStore& defaults, QObject* parent)
    : QObject(parent)
    , entries_(std::move(entries))
    , hasRunBefore_(hasRunBefore)
    , defaults_(defaults)
{
    const std::optional<QString> newest = entries_.empty() ? std::nullopt : std::optional(entries_.front().id());
    const WhatsNew::LaunchAction action =
        WhatsNew::launchAction(newest, defaults_.string(WhatsNew::lastSeenDefaultsKey), hasRunBefore_);
    switch (action.kind) {
    case WhatsNew::LaunchAction::Kind::ShowBanner:
        // Set directly, without the signal: nothing can be connected during construction.
        hasUnseen_ = true;
        break;
    case WhatsNew::LaunchAction::Kind::RecordSilently:
        defaults_.setValue(WhatsNew::lastSeenDefaultsKey, action.id);
        break;
    case WhatsNew::LaunchAction::Kind::Nothing:
        break;
    }
}

void WhatsNewStore::setHasUnseen(bool unseen)
{
    if (hasUnseen_ == unseen)
        return;
    hasUnseen_ = unseen;
    Q_EMIT hasUnseenChanged(unseen);
}

void WhatsNewStore::markSeen()
{
    setHasUnseen(false);
    // With no notes, the stored id stays as it was.
    if (!entries_.empty())
        defaults_.setValue(WhatsNew::lastSeenDefaultsKey, entries_.front().id());
}

}  // namespace wendril
