#pragma once

// A queue over recorded outside operations: tasks and projects in maps, the
// notices and note appends kept, waits counted and never slept for real.

#include "notes/NoteFileUploads.h"
#include "notes/NotesFileRules.h"
#include "support/MomentClock.h"
#include "support/TestDatabase.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>
#include <memory>

namespace wendril::test {

// The application's own rules, pasted images named in UTC.
inline NoteUploadRules testUploadRules()
{
    return NotesFileRules::uploadRules(Calendar(QTimeZone::utc()));
}

struct UploadsFixture {
    QTemporaryDir root;
    QString outbox = root.filePath(QStringLiteral("cache/uploads"));
    std::map<QString, WendrilTask> tasks;
    std::map<QString, Project> projects;
    std::map<QString, QString> redirects;
    QList<QPair<QString, QString>> appended;
    bool appendWorks = true;
    QStringList toasts;
    bool offline = false;
    QList<double> waits;
    QList<QString> uploadedTo;
    QDateTime now = QDateTime(QDate(2025, 3, 7), QTime(9, 5, 1), QTimeZone::utc());
    test::MomentClock clock{now};
    // The upload operation; by default it stores the file at once.
    NoteFileUploads::UploadFunction upload;
    std::unique_ptr<NoteFileUploads> queue;

    explicit UploadsFixture(std::function<void(NoteFileUploads::Dependencies&)> adjust = {})
    {
        upload = [this](QString taskId, QString, QString name, QString, std::function<void(double)>)
            -> QCoro::Task<UploadedFile> {
            uploadedTo.append(taskId);
            co_return UploadedFile{QStringLiteral("F-") + name, name, {}, {}, {}, {}, {}};
        };
        NoteFileUploads::Dependencies d;
        d.upload = [this](QString taskId, QString file, QString name, QString mime, std::function<void(double)> progress) {
            return upload(taskId, file, name, mime, progress);
        };
        d.task = [this](const QString& id) -> std::optional<WendrilTask> {
            auto found = tasks.find(id);
            return found == tasks.end() ? std::nullopt : std::optional(found->second);
        };
        d.project = [this](const QString& id) -> std::optional<Project> {
            auto found = projects.find(id);
            return found == projects.end() ? std::nullopt : std::optional(found->second);
        };
        d.resolveTaskId = [this](const QString& id) {
            auto found = redirects.find(id);
            return found == redirects.end() ? id : found->second;
        };
        d.appendToNote = [this](const QString& taskId, const QString& line) {
            appended.append({taskId, line});
            return appendWorks;
        };
        d.isOffline = [this] { return offline; };
        d.showToast = [this](const QString& text) { toasts.append(text); };
        d.clock = &clock;
        // Each wait is recorded and takes one turn of the event loop.
        d.sleep = [this](double seconds, Cancellation cancellation) -> QCoro::Task<> {
            waits.append(seconds);
            QCoro::Task<> turn = sleepFor(0, std::move(cancellation));
            co_await turn;
        };
        d.rules = testUploadRules();
        if (adjust)
            adjust(d);
        queue = std::make_unique<NoteFileUploads>(outbox, std::move(d));
    }

    WendrilTask& addTask(const QString& id)
    {
        WendrilTask task;
        task.id = id;
        return tasks[id] = task;
    }

    QString writeFile(const QString& name, const QByteArray& data)
    {
        const QString path = root.filePath(QStringLiteral("source/") + name);
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(data);
        return path;
    }

    // Until no upload is uploading any more, or the queue is empty.
    bool settle(int milliseconds = 5000)
    {
        return processEventsUntil(
            [&] {
                for (const auto& upload : queue->uploads()) {
                    if (upload.state == NoteFileUploads::Upload::State::Uploading)
                        return false;
                }
                return true;
            },
            milliseconds);
    }

    QStringList outboxFolders() const
    {
        return QDir(outbox).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    }
};

// An uploader that holds every upload until the test releases it. Held
// uploads are let go when it goes, so no suspended call outlives a test.
struct HeldUploads {
    struct Held {
        QString taskId;
        std::function<void(double)> progress;
        Cancellation gate;
    };
    QList<std::shared_ptr<Held>> held;
    // What a released upload ends with: the stored file, or this error.
    std::shared_ptr<std::exception_ptr> failure = std::make_shared<std::exception_ptr>();

    ~HeldUploads() { releaseAll(); }

    void fail(std::exception_ptr error) { *failure = std::move(error); }

    NoteFileUploads::UploadFunction function()
    {
        return [this](QString taskId, QString, QString name, QString, std::function<void(double)> progress)
                   -> QCoro::Task<UploadedFile> {
            auto entry = std::make_shared<Held>(Held{taskId, progress, Cancellation()});
            held.append(entry);
            std::shared_ptr<std::exception_ptr> outcome = failure;
            QCoro::Task<> holding = sleepFor(600, entry->gate);
            co_await holding;
            if (*outcome)
                std::rethrow_exception(*outcome);
            co_return UploadedFile{QStringLiteral("F-") + name, name, {}, {}, {}, {}, {}};
        };
    }

    void releaseAll()
    {
        for (const auto& entry : held)
            entry->gate.cancel();
    }
};

}  // namespace wendril::test
