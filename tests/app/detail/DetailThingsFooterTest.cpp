#include "app/detail/DetailFixture.h"
#include "app/design/ScreenshotPixels.h"

#include "design/Controls.h"
#include "detail/DetailMetadataFooter.h"
#include "integrations/IntegrationManager.h"
#include "models/ThingsWriteBack.h"
#include "platform/MemoryPreferenceStore.h"
#include "sql/Database.h"
#include "things/ThingsBridge.h"
#include "things/ThingsDetector.h"

#include <QAccessible>
#include <QDir>
#include <QJsonArray>
#include <QJsonObject>

namespace wendril::test {
namespace {

using namespace ::wendril::detail;

// The session's own integration manager finds Things 3 in a home of the
// test's making: an empty Things database, a backend that asks the bridge
// to complete one to-do, and no Things 3 process on this computer. The
// write queue lands in that home too.
class DetailThingsFooterTest : public DetailFixture {
protected:
    void SetUp() override
    {
        previousHome_ = qgetenv("HOME");
        qputenv("HOME", home.path().toUtf8());
        const QString container = QDir(home.path()).filePath(QString::fromLatin1(ThingsDetector::groupContainerPath));
        ASSERT_TRUE(QDir().mkpath(container));
        {
            auto things = Database::open(QDir(container).filePath(QStringLiteral("Things.sqlite3")),
                Database::Mode::ReadWrite);
            things->execute(QStringLiteral("CREATE TABLE TMTask (uuid, title, notes, type, status, deadline, startDate, "
                                           "start, project, area, heading, trashed, userModificationDate, stopDate)"));
            things->execute(QStringLiteral("CREATE TABLE TMArea (uuid, title)"));
        }
        // The program's start gives the shared contract its store.
        ThingsBackendContract::shared().setWritablePreferences(contractStore);
        DetailFixture::SetUp();
        backend.route("POST", "/api/v1/integrations/things/sessions",
            FakeResponse::json(201, QJsonObject{{"data", QJsonObject{{"id", "S1"}}}}));
        QJsonObject write{{"create", QJsonArray()}, {"complete", QJsonArray{thingsId}}, {"uncomplete", QJsonArray()},
            {"update", QJsonArray()}, {"delete", QJsonArray()}, {"update_project", QJsonArray()}};
        backend.route("POST", "/api/v1/integrations/things/sync",
            FakeResponse::json(200, QJsonObject{{"write_to_things", write},
                                        {"sync_timestamp", "2026-03-10T09:00:00Z"}, {"write_back_version", 2}}));
        backend.route("DELETE", "/api/v1/integrations/things/sessions", FakeResponse::json(200, QJsonObject()));
    }
    void TearDown() override
    {
        DetailFixture::TearDown();
        ThingsBackendContract::shared().setWritablePreferences(nullptr);
        qputenv("HOME", previousHome_);
    }

    const QString thingsId = QStringLiteral("TH-1");
    TemporaryFolder home;
    std::shared_ptr<MemoryPreferenceStore> contractStore = std::make_shared<MemoryPreferenceStore>();

private:
    QByteArray previousHome_;
};

// The to-do's failed write, as the footer shows it and a screen reader
// reads it: the sentence whole over as many lines as it needs, in the
// warning colour, named with what it is about; gone with the bridge.
TEST_F(DetailThingsFooterTest, AFailedThingsWriteShowsItsWholeSentenceAndNamesIt)
{
    const QString sentence = QStringLiteral("Things 3 isn't open. Wendril sends the change when it is.");
    WendrilTask t = task("t", "Send the invoice");
    t.integrationType = "things";
    t.integrationId = thingsId;
    insert(t);
    show("t");
    design::ElidedLabel* problem = panel->footer()->problemLabel();
    EXPECT_FALSE(problem->isVisibleTo(panel));

    IntegrationManager& integrations = state->integrationManager();
    runTask(integrations.connect(IntegrationProviders::things));
    ASSERT_TRUE(integrations.thingsBridge()) << integrations.error(IntegrationProviders::things).value_or("").toStdString();
    QTRY_VERIFY_WITH_TIMEOUT(problem->isVisibleTo(panel), 10000);
    EXPECT_EQ(integrations.thingsBridge()->failedWrites().value(thingsId), sentence);

    // A panel too narrow for the sentence on one line.
    window->resize(int(problem->fullWidth() * 0.6) + 48, window->height());
    QTRY_VERIFY(problem->width() < problem->fullWidth());
    design::test::spin(10);
    EXPECT_EQ(problem->text(), sentence);
    const QStringList lines = problem->shownLines();
    EXPECT_GE(lines.size(), 2);
    EXPECT_EQ(lines.join(QLatin1Char(' ')), sentence);
    EXPECT_FALSE(problem->isTruncated());
    EXPECT_GE(problem->height(), problem->heightForWidth(problem->width()));

    const ThemePalette& palette = design.context.palette();
    const auto colour = [&](const auto& role) { return design.context.color(role); };
    const QImage drawn = problem->grab().toImage();
    EXPECT_EQ(drawnIn(drawn, drawn.rect(),
                  {colour(palette.warningText), colour(palette.dangerText), colour(palette.textTertiary),
                      colour(palette.textSecondary), colour(palette.textPrimary)}),
        0)
        << "0 warning, 1 danger, 2 tertiary, 3 secondary, 4 primary";

    QAccessibleInterface* reading = QAccessible::queryAccessibleInterface(problem);
    ASSERT_TRUE(reading);
    EXPECT_EQ(reading->text(QAccessible::Name), QStringLiteral("Not in Things 3: ") + sentence);

    // Things 3 sync stopped while a cycle waits for the backend's reply: no
    // bridge, no line, and the late reply changes nothing (the stopped sync
    // forgot the backend's write-back version).
    QTRY_VERIFY_WITH_TIMEOUT(integrations.thingsBridge()->status().kind != ThingsSyncStatus::Kind::Syncing, 10000);
    QCoro::Task<> cycling = integrations.thingsBridge()->triggerSyncNow();
    ASSERT_EQ(integrations.thingsBridge()->status().kind, ThingsSyncStatus::Kind::Syncing);
    runTask(integrations.disconnect(IntegrationProviders::things));
    EXPECT_FALSE(integrations.thingsBridge());
    EXPECT_FALSE(problem->isVisibleTo(panel));
    runTask(std::move(cycling));
    EXPECT_EQ(ThingsBackendContract::shared().version(), 0);
    EXPECT_FALSE(problem->isVisibleTo(panel));
}

}  // namespace
}  // namespace wendril::test
