/*
 * Keeps queued writes and acknowledgement ids in one JSON file that several queue objects of the
 * process may share. Calls that read or change these lists lock a mutex common to that file's
 * queues and reload the file first; changes are then saved before the lock is released. After a
 * failed save the queue keeps its changes in memory and merges them onto the file at each load
 * until a save succeeds. Claims on items live only in memory, beside the mutex.
 */
#include "things/ThingsWriteQueue.h"

#include "things/AppLoggerProxy.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTimeZone>
#include <QUuid>

#include <map>

namespace wendril {

QString ThingsWriteQueue::defaultFilePath(AppEnvironment environment)
{
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    const QString folder = QDir(base).filePath(QStringLiteral("WendrilApp") + AppEnvironments::storageSuffix(environment));
    // QSaveFile doesn't create folders, so a save would fail if this one were missing.
    QDir().mkpath(folder);
    return QDir(folder).filePath(QStringLiteral("things-write-queue.json"));
}

// One per queue file, held by the queues open on it. The set joins the claims of all of them,
// while each queue's own claimed_ records which are its to release.
struct ThingsWriteQueue::Shared {
    std::mutex mutex;
    QSet<QString> claimed;
};

namespace {

// The state of each queue file that a queue of this process has open.
std::shared_ptr<void> sharedStateFor(const QString& path, const std::function<std::shared_ptr<void>()>& make)
{
    static std::mutex registryMutex;
    // Weak pointers let the state, claims included, end with the last queue that holds it.
    static std::map<QString, std::weak_ptr<void>> registry;
    std::lock_guard lock(registryMutex);
    // A relative and an absolute spelling of the same path must reach the same mutex. Symbolic
    // links are not resolved.
    const QString key = QFileInfo(path).absoluteFilePath();
    if (std::shared_ptr<void> existing = registry[key].lock())
        return existing;
    // Also drops the empty entry that the lookup above has just inserted for a new key.
    std::erase_if(registry, [](const auto& entry) { return entry.second.expired(); });
    std::shared_ptr<void> made = make();
    registry[key] = made;
    return made;
}

}  // namespace

// The state is looked up through filePath_, so that member must be declared before shared_:
// members are initialised in declaration order.
ThingsWriteQueue::ThingsWriteQueue(QString filePath, const Clock& clock)
    : filePath_(std::move(filePath)), clock_(clock),
      shared_(std::static_pointer_cast<Shared>(
          sharedStateFor(filePath_, [] { return std::static_pointer_cast<void>(std::make_shared<Shared>()); })))
{
    load();
}

// Gives back the claims still held, so that another queue can take those items.
ThingsWriteQueue::~ThingsWriteQueue()
{
    std::lock_guard lock(shared_->mutex);
    for (const QString& id : claimed_)
        shared_->claimed.remove(id);
}

void ThingsWriteQueue::load()
{
    std::lock_guard lock(shared_->mutex);
    loadLocked();
}

// The caller holds the mutex. Const readers call this too, so the lists it refreshes act as a
// cache of the file.
void ThingsWriteQueue::loadLocked() const
{
    // What this queue could not save stays its own until a save succeeds,
    // over whatever another queue saved meanwhile.
    if (unsaved_) {
        mergeLocked();
        return;
    }
    setAsideReason_.reset();
    QFile file(filePath_);
    // No file: no items; the acknowledgements held stay.
    if (!file.exists()) {
        items_.clear();
        savedItems_.clear();
        return;
    }
    std::optional<WriteQueueFile> decoded;
    if (file.open(QIODevice::ReadOnly)) {
        const QJsonDocument document = QJsonDocument::fromJson(file.readAll());
        if (document.isObject()) {
            try {
                decoded = WriteQueueFile::fromJson(document.object());
            } catch (const std::exception&) {
            }
        }
    }
    // Only the exact version is accepted; an older file is put aside just like a newer one.
    if (decoded && decoded->schemaVersion == currentSchemaVersion) {
        items_ = std::move(decoded->items);
        acks_ = decoded->acks;
        // These copies are the baseline from which mergeLocked works out what this queue has added
        // and removed.
        savedItems_ = items_;
        savedAcks_ = acks_;
        return;
    }
    items_.clear();
    savedItems_.clear();
    // Only notes the reason, for example "version-7"; the file isn't moved until something is
    // saved, so reading alone leaves it in place.
    setAsideReason_ = decoded ? QStringLiteral("version-%1").arg(decoded->schemaVersion) : QStringLiteral("unreadable");
}

void ThingsWriteQueue::mergeLocked() const
{
    // This queue's changes since the file was last its own.
    QSet<QString> before;
    for (const WriteQueueItem& item : savedItems_)
        before.insert(item.id);
    // Starts with the saved ids and strikes out those still held; what remains was removed by this
    // queue.
    QSet<QString> removed = before;
    std::vector<WriteQueueItem> added;
    for (const WriteQueueItem& item : items_) {
        removed.remove(item.id);
        if (!before.contains(item.id))
            added.push_back(item);
    }
    QStringList addedAcks;
    for (const QString& id : acks_)
        if (!savedAcks_.contains(id))
            addedAcks.append(id);
    QStringList removedAcks;
    for (const QString& id : savedAcks_)
        if (!acks_.contains(id))
            removedAcks.append(id);

    // The file as the other queues left it.
    unsaved_ = false;
    // With the flag cleared, this reads the file instead of calling back into the merge without
    // end. The flag is then set again, because the merged lists aren't on disk yet. The load also
    // renews the baseline, so the next merge compares with this state of the file.
    loadLocked();
    unsaved_ = true;

    // Each of this queue's new items goes in before the first of the file's
    // queued after it, so the writes keep the order they were asked in;
    // neither list is reordered within itself.
    QSet<QString> inFile;
    for (const WriteQueueItem& item : items_)
        inFile.insert(item.id);
    std::erase_if(added, [&](const WriteQueueItem& item) { return inFile.contains(item.id); });
    std::vector<WriteQueueItem> merged;
    merged.reserve(items_.size() + added.size());
    auto next = added.begin();
    for (WriteQueueItem& item : items_) {
        if (removed.contains(item.id))
            continue;
        // Timestamps are fixed-width UTC texts, so comparing them as text compares times. With
        // file items at 10:00:00 and 10:00:05, an own item at 10:00:03 lands between them; one of
        // the same second as a file item goes after it.
        for (; next != added.end() && next->timestamp < item.timestamp; ++next)
            merged.push_back(*next);
        merged.push_back(std::move(item));
    }
    merged.insert(merged.end(), next, added.end());
    // The front is the oldest end: with a limit of 3, five items lose their first two.
    if (merged.size() > size_t(maxQueueSize))
        merged.erase(merged.begin(), merged.end() - maxQueueSize);
    items_ = std::move(merged);

    acks_.removeIf([&](const QString& id) { return removedAcks.contains(id); });
    // Acknowledgements carry no time, so this queue's new ones simply go to the end.
    for (const QString& id : addedAcks) {
        if (!acks_.contains(id))
            acks_.append(id);
    }
}

void ThingsWriteQueue::saveLocked()
{
    if (setAsideReason_) {
        QString aside = filePath_ + QLatin1Char('.') + *setAsideReason_;
        // QFile::rename doesn't replace an existing file, so a second file with the same reason
        // gets the time added to its name.
        if (QFileInfo::exists(aside))
            aside += QLatin1Char('-') + clock_.now().toUTC().toString(QStringLiteral("yyyyMMdd'T'HHmmss"));
        // If the rename fails because the file is already gone, nothing can be lost and saving
        // goes on.
        if (QFile::rename(filePath_, aside)) {
            AppLoggerProxy::warn(QStringLiteral("ThingsWriteQueue: kept the %1 queue file as %2")
                                     .arg(*setAsideReason_ == QLatin1String("unreadable") ? QStringLiteral("unreadable")
                                                                                          : QStringLiteral("newer"),
                                         aside));
        } else if (QFileInfo::exists(filePath_)) {
            // Never overwrite what could not be kept.
            AppLoggerProxy::warn(QStringLiteral("ThingsWriteQueue: could not keep %1 aside; not saving").arg(filePath_));
            unsaved_ = true;
            return;
        }
        setAsideReason_.reset();
    }
    WriteQueueFile file;
    file.schemaVersion = currentSchemaVersion;
    file.items = items_;
    file.acks = acks_;
    QSaveFile out(filePath_);
    if (!out.open(QIODevice::WriteOnly)) {
        unsaved_ = true;
        return;
    }
    out.write(QJsonDocument(file.toJson()).toJson(QJsonDocument::Compact));
    // QSaveFile replaces the target only on a successful commit, which also fails after an earlier
    // write error. That is why the write above isn't checked, and why a failure leaves the
    // previous file whole.
    unsaved_ = !out.commit();
    if (!unsaved_) {
        savedItems_ = items_;
        savedAcks_ = acks_;
    }
}

// Needs the mutex held and the lists freshly loaded, since it saves the whole list over the file.
void ThingsWriteQueue::enqueueLocked(WriteQueueItem::Action action, const QByteArray& payload)
{
    WriteQueueItem item;
    item.id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    item.action = action;
    item.payload = payload;
    item.timestamp = clock_.now().toUTC().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss'Z'"));
    items_.push_back(std::move(item));
    if (items_.size() > size_t(maxQueueSize))
        items_.erase(items_.begin(), items_.end() - maxQueueSize);
    saveLocked();
}

void ThingsWriteQueue::enqueue(WriteQueueItem::Action action, const QByteArray& payload)
{
    std::lock_guard lock(shared_->mutex);
    loadLocked();
    enqueueLocked(action, payload);
}

// Takes no lock itself: enqueue locks for each entry, and std::mutex can't be locked twice by one
// thread. Another queue's items may therefore fall between these.
void ThingsWriteQueue::enqueueInstructions(const WriteInstruction& instruction)
{
    using Action = WriteQueueItem::Action;
    const auto encoded = [](const QJsonObject& object) { return QJsonDocument(object).toJson(QJsonDocument::Compact); };
    const auto uuidPayload = [&](const QString& uuid) { return encoded(QJsonObject{{QStringLiteral("uuid"), uuid}}); };
    for (const WriteInstructionCreate& entry : instruction.create)
        enqueue(Action::Create, encoded(entry.toJson()));
    for (const QString& uuid : instruction.complete)
        enqueue(Action::Complete, uuidPayload(uuid));
    for (const QString& uuid : instruction.uncomplete)
        enqueue(Action::Uncomplete, uuidPayload(uuid));
    for (const WriteInstructionUpdate& entry : instruction.update)
        enqueue(Action::Update, encoded(entry.toJson()));
    for (const QString& uuid : instruction.deleteIds)
        enqueue(Action::Delete, uuidPayload(uuid));
    for (const WriteInstructionUpdateProject& entry : instruction.updateProject)
        enqueue(Action::UpdateProject, encoded(entry.toJson()));
}

// The callback runs with the mutex held, so it must not call a method that locks a queue on the
// same file.
void ThingsWriteQueue::removeAll(const std::function<bool(const WriteQueueItem&)>& selects)
{
    std::lock_guard lock(shared_->mutex);
    loadLocked();
    std::erase_if(items_, selects);
    saveLocked();
}

int ThingsWriteQueue::length() const
{
    std::lock_guard lock(shared_->mutex);
    loadLocked();
    return int(items_.size());
}

std::vector<WriteQueueItem> ThingsWriteQueue::items() const
{
    std::lock_guard lock(shared_->mutex);
    loadLocked();
    return items_;
}

QStringList ThingsWriteQueue::pendingAcks() const
{
    std::lock_guard lock(shared_->mutex);
    loadLocked();
    return acks_;
}

void ThingsWriteQueue::addAcks(const QStringList& ids)
{
    std::lock_guard lock(shared_->mutex);
    loadLocked();
    for (const QString& id : ids) {
        // Checked against the growing list, so an id given twice in one call is added once.
        if (!acks_.contains(id))
            acks_.append(id);
    }
    saveLocked();
}

void ThingsWriteQueue::removeAcks(const QStringList& ids)
{
    // Avoids rewriting the file when there is nothing to remove.
    if (ids.isEmpty())
        return;
    std::lock_guard lock(shared_->mutex);
    loadLocked();
    acks_.removeIf([&](const QString& id) { return ids.contains(id); });
    saveLocked();
}

// Reserves an item for one queue of this process. Claiming again from the same queue succeeds,
// while another queue gets false until the release. Whether the item is still queued isn't
// checked.
bool ThingsWriteQueue::claim(const QString& itemId)
{
    std::lock_guard lock(shared_->mutex);
    if (claimed_.contains(itemId))
        return true;
    if (shared_->claimed.contains(itemId))
        return false;
    shared_->claimed.insert(itemId);
    claimed_.insert(itemId);
    return true;
}

void ThingsWriteQueue::release(const QString& itemId)
{
    std::lock_guard lock(shared_->mutex);
    // Only the holder's release counts; from another queue it does nothing.
    if (claimed_.remove(itemId))
        shared_->claimed.remove(itemId);
}

}  // namespace wendril
