#pragma once

#include "pemmo/AIToolExecutor.h"
#include "stores/TaskStore.h"

#include "coding/Records.h"
#include "database/DatabaseManager.h"
#include "models/ActivityLog.h"
#include "platform/MemoryPreferenceStore.h"
#include "support/SyncFixtures.h"
#include "support/TestValues.h"
#include "support/WriteFixtures.h"
#include "writes/TaskActionHistory.h"

#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <memory>

namespace wendril::test {

// A migrated database, a clock at Tuesday 10 March 2026 09:00 UTC, the
// user's calendar in UTC, a task store with its undo history, and the
// executor over them. `dropStore()` stands for a signed-out application.
class ExecutorFixture : public testing::Test {
protected:
    ExecutorFixture()
    {
        executor.taskStoreRef = store.get();
        // No test reaches the real home folder.
        preferences.setValue(QStringLiteral("settings.knowledgeFolderPath"), knowledgeRoot.filePath("Knowledge"));
    }

    static Calendar utcCalendar() { return Calendar(QTimeZone::utc()); }

    // The answer text of one call; `arguments` is JSON object text.
    QString call(const QString& name, const char* arguments = "{}", std::optional<QString> sessionId = std::nullopt)
    {
        return runTask(executor.executeTool(name, object(arguments), std::move(sessionId)));
    }
    QString call(const QString& name, const QJsonObject& arguments, std::optional<QString> sessionId = std::nullopt)
    {
        return runTask(executor.executeTool(name, arguments, std::move(sessionId)));
    }

    // The answer as a JSON object; an answer that does not parse fails.
    static QJsonObject json(const QString& answer)
    {
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(answer.toUtf8(), &error);
        EXPECT_EQ(error.error, QJsonParseError::NoError) << answer.toStdString();
        return document.object();
    }

    // The user answered the ask for these tools (in a call without a session).
    void confirmByUser(std::initializer_list<const char*> tools)
    {
        for (const char* tool : tools)
            executor.confirmationRequests(std::nullopt).asked(QString::fromUtf8(tool));
        executor.userSentMessage(std::nullopt);
    }

    template <class Record>
    void insert(const Record& record)
    {
        db.dbWriter().write([&](Database& database) { Records::insert(database, record); });
    }
    WendrilTask stored(const QString& id)
    {
        return db.dbWriter().read([&](Database& database) { return test::stored(database, id); });
    }
    std::vector<ActivityLog> history() { return db.dbWriter().read([](Database& database) { return test::history(database); }); }
    size_t undoSteps() const { return undoHistory.undoStack().size(); }
    void dropStore() { store.reset(); }

    QTemporaryDir knowledgeRoot;
    DatabaseManager db{std::nullopt, std::nullopt};
    FixedClock clock{utc(2026, 3, 10, 9, 0, 0)};
    TaskActionHistory undoHistory{db.dbWriter(), clock, [] { return utcCalendar(); }};
    std::unique_ptr<stores::TaskStore> store
        = std::make_unique<stores::TaskStore>(db, &undoHistory, clock, [] { return utcCalendar(); });
    MemoryPreferenceStore preferences;
    AIToolExecutor executor{db, ToolExecutorEnvironment{&clock, [] { return utcCalendar(); }, &preferences,
                                    [] { return std::optional<QString>(QStringLiteral("user-1")); }, nullptr}};
};

inline const char* confirmationFailure
    = R"({"error": "Confirmation required. Ask the user to confirm before proceeding.", "code": "confirmation_required", "retryable": false})";

}  // namespace wendril::test
