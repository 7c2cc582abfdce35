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

namespace wendril {

QString ThingsWriteQueue::defaultFilePath(AppEnvironment environment)
{
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    const QString folder = QDir(base).filePath(QStringLiteral("WendrilApp") + AppEnvironments::storageSuffix(environment));
    QDir().mkpath(folder);
    return QDir(folder).filePath(QStringLiteral("things-write-queue.json"));
}

ThingsWriteQueue::ThingsWriteQueue(QString filePath, const Clock& clock) : filePath_(std::move(filePath)), clock_(clock)
{
    load();
}

void ThingsWriteQueue::load()
{
    std::lock_guard lock(mutex_);
    setAsideReason_.reset();
    QFile file(filePath_);
    if (!file.exists()) {
        items_.clear();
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
    if (decoded && decoded->schemaVersion == currentSchemaVersion) {
        items_ = std::move(decoded->items);
        acks_ = decoded->acks;
        return;
    }
    items_.clear();
    setAsideReason_ = decoded ? QStringLiteral("version-%1").arg(decoded->schemaVersion) : QStringLiteral("unreadable");
}

void ThingsWriteQueue::saveLocked()
{
    if (setAsideReason_) {
        QString aside = filePath_ + QLatin1Char('.') + *setAsideReason_;
        if (QFileInfo::exists(aside))
            aside += QLatin1Char('-') + clock_.now().toUTC().toString(QStringLiteral("yyyyMMdd'T'HHmmss"));
        if (QFile::rename(filePath_, aside)) {
            AppLoggerProxy::warn(QStringLiteral("ThingsWriteQueue: kept the %1 queue file as %2")
                                     .arg(*setAsideReason_ == QLatin1String("unreadable") ? QStringLiteral("unreadable")
                                                                                          : QStringLiteral("newer"),
                                         aside));
        } else if (QFileInfo::exists(filePath_)) {
            // Never overwrite what could not be kept.
            AppLoggerProxy::warn(QStringLiteral("ThingsWriteQueue: could not keep %1 aside; not saving").arg(filePath_));
            return;
        }
        setAsideReason_.reset();
    }
    WriteQueueFile file;
    file.schemaVersion = currentSchemaVersion;
    file.items = items_;
    file.acks = acks_;
    QSaveFile out(filePath_);
    if (!out.open(QIODevice::WriteOnly))
        return;
    out.write(QJsonDocument(file.toJson()).toJson(QJsonDocument::Compact));
    out.commit();
}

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
    std::lock_guard lock(mutex_);
    enqueueLocked(action, payload);
}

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

void ThingsWriteQueue::removeAll(const std::function<bool(const WriteQueueItem&)>& selects)
{
    std::lock_guard lock(mutex_);
    std::erase_if(items_, selects);
    saveLocked();
}

int ThingsWriteQueue::length() const
{
    std::lock_guard lock(mutex_);
    return int(items_.size());
}

std::vector<WriteQueueItem> ThingsWriteQueue::items() const
{
    std::lock_guard lock(mutex_);
    return items_;
}

QStringList ThingsWriteQueue::pendingAcks() const
{
    std::lock_guard lock(mutex_);
    return acks_;
}

void ThingsWriteQueue::addAcks(const QStringList& ids)
{
    std::lock_guard lock(mutex_);
    for (const QString& id : ids) {
        if (!acks_.contains(id))
            acks_.append(id);
    }
    saveLocked();
}

void ThingsWriteQueue::removeAcks(const QStringList& ids)
{
    if (ids.isEmpty())
        return;
    std::lock_guard lock(mutex_);
    acks_.removeIf([&](const QString& id) { return ids.contains(id); });
    saveLocked();
}

}  // namespace wendril
