/*
 * Renders the detail panel and the batch panel in a window, once per colour scheme, and writes
 * each picture to the folder named by WENDRIL_SCREENSHOT_DIR. Each test first asks whether it can
 * run, then fills the store, shows a panel, paints the window's background and grabs it. The
 * grabbed image goes to disk and also comes back to the test, so pixel checks read the same
 * picture a person will see. Data and focus arrive through the event loop, so the tests wait for
 * them before they grab.
 */
#include "app/detail/DetailFixture.h"

#include "design/Controls.h"
#include "detail/DetailMetadataFooter.h"
#include "models/Folder.h"
#include "models/Goal.h"
#include "models/WendrilTask.h"
#include "planning/PastItsDay.h"
#include "projects/CommentFilesRow.h"
#include "rows/CheckboxView.h"
#include "stores/FollowUpStore.h"
#include "stores/SidebarViewModel.h"
#include "viewlogic/TaskMenuAvailability.h"

#include <QDir>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonObject>

namespace wendril::test {
namespace {

using namespace ::wendril::detail;

// The detail panel of a task with every property, and the batch panel, on a
// real X server in light and dark; the pictures stay in the build folder for
// a person to look at, and a few pixels are checked here.
class DetailPanelScreenshots : public DetailFixture, public ::testing::WithParamInterface<design::ColorScheme> {
protected:
    void SetUp() override
    {
        // The base fixture comes first; the scheme is then set before a test shows a panel, so
        // widgets are built and painted under the parameter's colours.
        DetailFixture::SetUp();
        design.context.setScheme(GetParam());
    }
    QString shotFolder() const { return qEnvironmentVariable("WENDRIL_SCREENSHOT_DIR"); }
    bool skipped() const
    {
        // GTEST_SKIP returns only from the function that contains it, so this just answers the
        // question and each test body does its own skipping. An unset folder variable counts as
        // empty and skips too.
        return shotFolder().isEmpty() || QGuiApplication::platformName() == QLatin1String("offscreen");
    }
    QString suffix() const { return GetParam() == design::ColorScheme::Dark ? QStringLiteral("dark") : QStringLiteral("light"); }
    QImage save(QWidget* widget, const QString& name)
    {
        // Gives pending layout and painting time to finish before the grab. The name and the
        // scheme's suffix make the file name: "batch-panel" in dark becomes batch-panel-dark.png,
        // so the two runs don't overwrite each other. A failed write is reported, but the image is
        // still returned and the test goes on.
        QTest::qWait(150);
        const QImage shot = widget->grab().toImage();
        QDir().mkpath(shotFolder());
        EXPECT_TRUE(shot.save(shotFolder() + QStringLiteral("/%1-%2.png").arg(name, suffix())));
        return shot;
    }
    void paintCard()
    {
        // Without auto-fill the window would not paint its palette's Window colour itself. The
        // palette is copied, changed and set back. The colour is looked up at the time of the
        // call, so the scheme must already be set.
        window->setAutoFillBackground(true);
        QPalette colours = window->palette();
        colours.setColor(QPalette::Window, design.context.color(design.context.palette().bgSecondary));
        window->setPalette(colours);
    }
    static bool near(const QColor& a, const QColor& b, int tolerance = 40)
    {
        // Each channel is compared on its own and alpha is ignored. With a tolerance of 30, red
        // 200 matches red 230 but not 231, however close green and blue are.
        return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance
            && std::abs(a.blue() - b.blue()) <= tolerance;
    }
    static bool anyPixelNear(const QImage& image, const QRect& area, const QColor& colour)
    {
        // QRect's bottom() and right() are the last row and column inside the rectangle, hence <=.
        // Points outside the image are passed over, and an empty area finds nothing.
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                if (image.rect().contains(x, y) && near(image.pixelColor(x, y), colour, 30))
                    return true;
        return false;
    }
};

TEST_P(DetailPanelScreenshots, TaskWithEveryProperty)
{
    if (skipped())
        GTEST_SKIP() << "screenshots are taken on a virtual X server";
    Folder work = pillar("p-work", "Work", 1);
    Goal launch = goal("g-launch");
    launch.description = "Launch the new website";
    WendrilTask t = task("t", "Send the quarterly invoice to @Sam #finance", utc(2026, 3, 7, 9, 0, 0));
    t.parentableId = work.id;
    t.parentableType = "Folder";
    t.plannedAt = utc(2026, 3, 10, 0, 0, 0);
    // The deadline lies four days before the planned day, so the two rows show different dates and
    // the footer has an overdue status to colour.
    t.dueAt = utc(2026, 3, 6, 0, 0, 0);
    t.goalId = launch.id;
    t.description = "Attach the hours sheet.\n- [x] Hours checked\n- [ ] Ask about the VAT line";
    t.integrationType = "todoist";
    t.integrationId = "77120";
    t.integrationRecurring = true;
    insert(work, launch, t);
    // Waiting is kept in the follow-up store under the task's id rather than set on the task, so
    // it needs its own call.
    state->followUpStore().setWaiting("t", "Sam", "2026-03-11");
    // Files on the task's comments in Todoist, enough to wrap.
    QJsonArray files;
    for (const char* name : {"hours-march.xlsx", "receipt-train.jpg", "quarterly-invoice-draft-v3.pdf", "vat-summary.pdf",
             "signed-contract.pdf"})
        files.append(QJsonObject{{"id", QString::fromLatin1(name)}, {"file_name", QString::fromLatin1(name)}});
    // The route is in place before show("t"), so a request the panel makes for the files finds
    // this answer.
    backend.route("GET", "/api/v1/tasks/t/comment_files", FakeResponse::json(200, files));
    // The folder reaches the sidebar model through the event loop; showing the task sooner could
    // picture it without its folder.
    ASSERT_TRUE(processEventsUntil([&] {
        for (const Folder& folder : state->sidebarVM().folders())
            if (folder.id == "p-work")
                return true;
        return false;
    }));
    show("t");
    paintCard();
    window->resize(520, 640);
    // Keeps a text cursor or focus look in the title out of the picture.
    panel->titleField()->clearFocus();
    design::test::spin(50);
    EXPECT_TRUE(panel->properties()->row(TaskProperty::Goal));
    EXPECT_TRUE(panel->properties()->row(TaskProperty::Waiting));
    EXPECT_TRUE(panel->properties()->staticRepeatLine());
    // The chips appear only once the reply has been handled, one for each of the five names above.
    // Grabbing earlier would leave them out of the picture.
    ASSERT_TRUE(processEventsUntil([&] { return panel->notes()->commentFilesRow()->chips().size() == 5; }));
    design::test::spin(20);

    const QImage shot = save(window.get(), "detail-panel");
    // The overdue status in the footer is red.
    design::ElidedLabel* status = panel->footer()->statusLabel();
    ASSERT_TRUE(status->isVisible());
    // The whole window was grabbed, so the label's corner has to be mapped into window coordinates
    // to find it in the shot.
    const QRect area(status->mapTo(window.get(), QPoint(0, 0)), status->size());
    EXPECT_TRUE(anyPixelNear(shot, area, design.context.color(design.context.palette().dangerText)));

    // A hovered row fills.
    PropertyRowButton* row = panel->properties()->row(TaskProperty::When);
    // The event is sent straight to the row, so the check does not depend on where the real
    // pointer is. The sampled point is 40 pixels from the right edge at half height: (260, 15) in
    // a row of 300 by 30. A flat fill allows a tolerance of 6, where the edges of drawn text need
    // more.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), row->mapToGlobal(QPointF(5, 5)));
    QApplication::sendEvent(row, &enter);
    const QImage hovered = row->grab().toImage();
    EXPECT_TRUE(near(hovered.pixelColor(hovered.width() - 40, hovered.height() / 2),
        design.context.color(design.context.palette().bgElevated), 6));
}

// The completion box with the keyboard, ringed, open and done, on the
// panel's card with the room its card leaves above it.
TEST_P(DetailPanelScreenshots, TheCompletionBoxRingedByTheKeys)
{
    if (skipped())
        GTEST_SKIP() << "screenshots are taken on a virtual X server";
    insert(task("open", "Water the plants"), completed(task("done", "Pay the rent"), utc(2026, 3, 9, 9, 0, 0)));
    for (const char* id : {"open", "done"}) {
        // Names the task in a failure message. A failed ASSERT leaves the whole test, so "done" is
        // not tried when "open" fails.
        SCOPED_TRACE(id);
        show(QString::fromLatin1(id));
        paintCard();
        window->layout()->setContentsMargins(0, 28, 0, 0);
        window->resize(420, 200);
        // Focus starts in the title and moves back with Shift+Tab, because focus given by a key
        // carries a different reason from focus set in code, and the ring is for the keys. Both
        // waits are needed: the X server grants focus asynchronously, and a key sent too early
        // would not move it to the box.
        panel->titleField()->setFocus(Qt::OtherFocusReason);
        ASSERT_TRUE(processEventsUntil([&] { return panel->titleField()->hasFocus(); }));
        QTest::keyClick(panel->titleField(), Qt::Key_Backtab, Qt::ShiftModifier);
        ASSERT_TRUE(processEventsUntil([&] { return QApplication::focusWidget() == panel->findChild<rows::CheckboxView*>(); }));
        save(window.get(), QStringLiteral("detail-box-ring-") + QLatin1String(id));
    }
}

TEST_P(DetailPanelScreenshots, BatchPanel)
{
    if (skipped())
        GTEST_SKIP() << "screenshots are taken on a virtual X server";
    insert(task("a"), task("b"), task("c"));
    showBatch({"a", "b", "c"});
    paintCard();
    save(window.get(), "batch-panel");
    EXPECT_EQ(batch->header()->text(), "3 tasks selected");
}

// The last argument names the runs, as in Appearances/DetailPanelScreenshots.BatchPanel/Dark. Such
// names must be unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Appearances, DetailPanelScreenshots,
    ::testing::Values(design::ColorScheme::Light, design::ColorScheme::Dark),
    [](const auto& info) { return info.param == design::ColorScheme::Dark ? std::string("Dark") : std::string("Light"); });

}  // namespace
}  // namespace wendril::test
