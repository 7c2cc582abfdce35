/*
 * Runs the skills settings section in a window of its own and checks that what is switched, added
 * or removed there shows in its rows, in the stored preferences and in the skills the assistant
 * gets. The fixture fills temporary folders and points HOME at one of them before the application
 * state is set up; a test then opens the section, clicks, and compares the three places. The
 * folder panel is replaced by a function that answers with a path the test sets, where an empty
 * path stands for a cancelled panel. Sections opened one after another within a test share the
 * same preferences, which is how a test sees whether a choice outlives the section.
 */
#include "settings/SkillsSettingsSection.h"

#include "app/design/DesignFakes.h"
#include "app/design/DrawnTexts.h"
#include "app/settings/FolderPanels.h"
#include "app/menus/MenuClicks.h"
#include "app/state/AppStateFixture.h"
#include "assistant/SkillLoader.h"
#include "design/Controls.h"
#include "menus/MenuItems.h"
#include "pemmo/AISessionManager.h"
#include "services/DataExport.h"
#include "support/FrameAnimationDriver.h"
#include "app/settings/SlideFrames.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMenu>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QVariantAnimation>

namespace wendril::test {
namespace {

using settings::SkillsSettingsSection;

// The skills section with a home folder of its own: the agent's skills
// folder with one skill, the default folder with two, and folders of the
// user's own elsewhere.
class SkillsSettingsTest : public AppStateFixture {
protected:
    // HOME is swapped and the skill files are written before the base class sets up, so nothing
    // started there can look into the real home folder or find the folders still empty.
    void SetUp() override
    {
        savedHome = qgetenv("HOME");
        qputenv("HOME", home.path().toUtf8());
        writeSkill(agentFolder(), "planner.md", "Planner", "Plans the week");
        writeSkill(defaultFolder(), "brief.md", "Brief", "Short answers");
        writeSkill(defaultFolder(), "coach.md", "Coach", "");
        writeSkill(ownFolder(), "review.md", "Review", "Reviews the day");
        QDir().mkpath(emptyFolder());
        AppStateFixture::SetUp();
        // Both strings are read and written through the fixture when the panel is asked for, so a
        // test can change chosenFolder between two clicks and look at panelMessage afterwards.
        environment.chooseFolder = [this](QWidget*, const QString& message, const QString&) {
            panelMessage = message;
            return chosenFolder;
        };
    }
    void TearDown() override
    {
        // The section was built on the state's preferences and session manager, so it goes before
        // the base class tears down. HOME comes back last, once that is done.
        section.reset();
        AppStateFixture::TearDown();
        qputenv("HOME", savedHome);
    }

    QString agentFolder() const { return home.filePath(QStringLiteral(".claude/skills")); }
    QString defaultFolder() const { return home.filePath(QStringLiteral("Documents/Wendril/skills")); }
    QString ownFolder() const { return elsewhere.filePath(QStringLiteral("own")); }
    QString emptyFolder() const { return elsewhere.filePath(QStringLiteral("empty")); }

    // Returns nothing because ASSERT_TRUE needs a void function; a failure there leaves this
    // helper but not the test that called it. For "Brief" and "Short answers" the file reads: a
    // line of dashes, "name: Brief", "description: Short answers", another line of dashes, then
    // "Body of Brief".
    static void writeSkill(const QString& folder, const QString& file, const QString& name, const QString& description)
    {
        QDir().mkpath(folder);
        QFile out(folder + QLatin1Char('/') + file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        QString text = QStringLiteral("---\nname: %1\n").arg(name);
        // An empty description is replaced by "Helps", so Coach has a description line with text
        // like the others. The name and the description are filled in separately, so a percent
        // sign in one cannot take the place of the other.
        text += QStringLiteral("description: %1\n").arg(description.isEmpty() ? QStringLiteral("Helps") : description);
        text += QStringLiteral("---\nBody of %1\n").arg(name);
        out.write(text.toUtf8());
    }

    // Builds a new section over the current preferences and waits up to five seconds for it to
    // report itself loaded. The wait is an EXPECT because ASSERT cannot be used in a function that
    // returns a value. The reference is good until the section is reset or opened again.
    SkillsSettingsSection& open()
    {
        section = std::make_unique<SkillsSettingsSection>(
            design.context, state->preferences(), state->aiSessionManager(), environment);
        section->resize(520, 700);
        // Clicks and keys are sent to the section's window handle, which is there once the section
        // has been shown.
        section->show();
        EXPECT_TRUE(processEventsUntil([&] { return section->isLoaded(); }, 5000));
        return *section;
    }
    // A press of the left button where `widget` is drawn, delivered to the
    // window as a person's click is, once the section has shown the widget
    // and given it its place.
    void clickWhereShown(QWidget* widget)
    {
        // A widget can count as visible and still have nothing on screen, for instance before the
        // layout has given it room, so the drawn region is checked as well.
        ASSERT_TRUE(processEventsUntil([&] { return widget->isVisible() && !widget->visibleRegion().isEmpty(); }, 5000));
        // The section is itself the window, so the middle of the widget mapped to the section is
        // already the position in the window.
        QTest::mouseClick(
            section->windowHandle(), Qt::LeftButton, {}, widget->mapTo(section.get(), widget->rect().center()));
    }
    QStringList paths() const
    {
        QStringList list;
        for (const SkillSource& source : section->sources())
            list << source.path;
        return list;
    }
    // Asks the session manager and not the section, so a match here shows that a change has
    // reached the assistant.
    QStringList enabledSkillNames() const
    {
        QStringList names;
        const AISkillsAndConnectors& skills = state->aiSessionManager().skillsAndConnectors();
        for (const SkillLoader::DiscoveredSkill& skill : skills.enabledSkills())
            names << skill.name;
        return names;
    }
    // The stored list: the bytes of a JSON text as a data value (text is
    // what earlier versions stored, never written now).
    QJsonArray stored(const QString& key) const
    {
        // A missing key gives an invalid value, which fails the type check and then reads as an
        // empty array. An expected empty list therefore also requires that the list was written.
        const QVariant value = preferences.value(key);
        EXPECT_EQ(value.typeId(), QMetaType::QByteArray) << key.toStdString();
        return QJsonDocument::fromJson(value.toByteArray()).array();
    }
    // The same setting as the export writes it: the JSON it holds.
    QJsonValue exported(const QString& key) const
    {
        return QJsonDocument::fromJson(DataExport::settings(preferences).encoded()).object().value(key);
    }

    QTemporaryDir home;
    QTemporaryDir elsewhere;
    QByteArray savedHome;
    // Motion starts out reduced; the tests about animation set reduceMotion to false themselves.
    design::test::Design design{true};
    settings::SettingsEnvironment environment;
    QString chosenFolder;
    QString panelMessage;
    // Declared last so that it would also be destroyed first, ahead of the design and the
    // environment it was given.
    std::unique_ptr<SkillsSettingsSection> section;
};

TEST_F(SkillsSettingsTest, DetectedFoldersAreListedWithCountsAndSwitchesReachTheAssistant)
{
    open();
    EXPECT_EQ(design::test::notDrawn(section.get(), {"Skills", "Instruction sets that shape how Pemmo thinks."}),
        QString());
    // The order counts: the agent's folder comes before the default one, and later checks reach
    // the default folder as index 1. The folders outside the home are not listed until they are
    // added.
    EXPECT_EQ(paths(), (QStringList{agentFolder(), defaultFolder()}));
    const SkillsSettingsSection::SourceRow* agent = section->sourceRow(agentFolder());
    const SkillsSettingsSection::SourceRow* standard = section->sourceRow(defaultFolder());
    ASSERT_TRUE(agent && standard);
    // The part of the path that is the home folder is shown as a tilde.
    EXPECT_EQ(agent->path->text(), "~/.claude/skills");
    EXPECT_EQ(agent->count->text(), "1 skill");
    EXPECT_EQ(standard->count->text(), "2 skills");
    // The spoken names start with the row's label, here the folder's last part, "skills". That is
    // why the word comes twice in "Expand skills skills list" below.
    EXPECT_EQ(standard->toggle->accessibleName(), "skills source enabled");
    EXPECT_EQ(standard->toggle->size(), QSize(26, 15)) << "the mini switch, smaller than a settings row's";
    EXPECT_LT(standard->toggle->width(), settings::ToggleSwitch(design.context).sizeHint().width());
    EXPECT_EQ(standard->chevron->accessibleName(), "Expand skills skills list");
    EXPECT_FALSE(agent->remove) << "a detected folder cannot be removed";

    // A folder switched off: stored, its skills leave the assistant, and they stay listed greyed.
    clickWhereShown(section->sourceRow(defaultFolder())->toggle);
    EXPECT_FALSE(section->sources().at(1).enabled);
    const QJsonArray sources = stored(SkillsSettingsSection::sourcesKey);
    // Switching one folder stores both, the untouched one included.
    ASSERT_EQ(sources.size(), 2);
    EXPECT_EQ(sources.at(1).toObject().value("enabled"), false);
    EXPECT_EQ(exported(SkillsSettingsSection::sourcesKey), sources);
    EXPECT_EQ(enabledSkillNames(), QStringList{"Planner"});
    // A click on the path opens the list just as the chevron does. The row is looked up again by
    // its folder after a click, so the test does not depend on a row object outliving it.
    clickWhereShown(section->sourceRow(defaultFolder())->path);
    ASSERT_EQ(section->sourceRow(defaultFolder())->skillBoxes.size(), 2u);
    // Greyed but still ticked: switching the folder off leaves the choice made for the single
    // skills alone, and they return when it is switched on again.
    for (QCheckBox* box : section->sourceRow(defaultFolder())->skillBoxes) {
        EXPECT_FALSE(box->isEnabled());
        EXPECT_TRUE(box->isChecked());
    }
    EXPECT_EQ(section->sourceRow(defaultFolder())->chevron->accessibleName(), "Collapse skills skills list");

    // Still off after the settings are opened again.
    section.reset();
    open();
    EXPECT_FALSE(section->sources().at(1).enabled);
    clickWhereShown(section->sourceRow(defaultFolder())->toggle);
    EXPECT_EQ(enabledSkillNames(), (QStringList{"Planner", "Brief", "Coach"}));

    // A single skill off, its box clicked where the opened list draws it.
    clickWhereShown(section->sourceRow(agentFolder())->chevron);
    // The guarded pointer turns null if the box is deleted, which lets the check further down tell
    // whether the list was rebuilt after the click.
    QPointer<QCheckBox> planner = section->sourceRow(agentFolder())->skillBoxes.at(0);
    EXPECT_EQ(planner->accessibleName(), "Planner skill");
    // The window in use, as a person's is: the click gives the box the focus.
    section->activateWindow();
    // Without an active window the application has no focus widget, and the focus check below
    // would fail whatever the click did.
    ASSERT_TRUE(QTest::qWaitForWindowActive(section.get()));
    clickWhereShown(planner);
    EXPECT_FALSE(planner->isChecked());
    // An entry is the folder's path, a colon and the skill's name, so a skill of the same name in
    // another folder has an entry of its own.
    EXPECT_EQ(stored(SkillsSettingsSection::disabledKey), QJsonArray{agentFolder() + ":Planner"});
    EXPECT_EQ(exported(SkillsSettingsSection::disabledKey), QJsonArray{agentFolder() + ":Planner"});
    EXPECT_EQ(enabledSkillNames(), (QStringList{"Brief", "Coach"}));

    // And on again from the keyboard: the click left the focus on the box,
    // still drawn where it was; Space there takes it out of the stored list
    // and back to the assistant.
    ASSERT_TRUE(planner) << "the switch keeps the list it was clicked in";
    ASSERT_EQ(QApplication::focusWidget(), planner.data());
    EXPECT_FALSE(planner->visibleRegion().isEmpty());
    // Sent to the window and not to the box, so the key arrives wherever the focus really is.
    QTest::keyClick(section->windowHandle(), Qt::Key_Space);
    EXPECT_TRUE(planner->isChecked());
    EXPECT_EQ(stored(SkillsSettingsSection::disabledKey), QJsonArray{});
    EXPECT_EQ(enabledSkillNames(), (QStringList{"Planner", "Brief", "Coach"}));
}

// Earlier versions stored both lists as text: still read, by the section
// and by the assistant.
TEST_F(SkillsSettingsTest, ListsStoredAsTextByEarlierVersionsAreStillRead)
{
    // Just the default folder is in this list; the agent's folder is expected in the section all
    // the same, and ahead of it, because it is detected.
    const QJsonArray sources{QJsonObject{{"path", defaultFolder()}, {"enabled", false}, {"isAutoDetected", true}}};
    preferences.setValue(SkillsSettingsSection::sourcesKey, QString::fromUtf8(QJsonDocument(sources).toJson()));
    preferences.setValue(SkillsSettingsSection::disabledKey,
        QString::fromUtf8(QJsonDocument(QJsonArray{agentFolder() + ":Planner"}).toJson()));
    // The preferences were written directly, so the assistant is told to read them again.
    state->aiSessionManager().skillsAndConnectors().refreshSkills();
    open();
    ASSERT_EQ(paths(), (QStringList{agentFolder(), defaultFolder()}));
    EXPECT_FALSE(section->sources().at(1).enabled);
    // Planner is out through the disabled list, Brief and Coach because their folder is off, so
    // nothing is left.
    EXPECT_TRUE(enabledSkillNames().isEmpty()) << enabledSkillNames().join(", ").toStdString();
}

// A folder's list opens and closes under the old picture, which fades out
// over the normal animation; with motion reduced the list is there at once.
TEST_F(SkillsSettingsTest, AListOpensUnderAFade)
{
    open();
    QTest::mouseClick(section->sourceRow(defaultFolder())->chevron, Qt::LeftButton);
    EXPECT_EQ(section->sourceRow(defaultFolder())->skillBoxes.size(), 2u);
    EXPECT_FALSE(section->expandCrossfade()) << "motion reduced: at once";
    EXPECT_EQ(section->sourceRow(defaultFolder())->chevron->symbol(), "chevron.down") << "reduced, the chevron is swapped";

    design.reduceMotion = false;
    // Closing comes first because the click above left the list open.
    for (const bool opening : {false, true}) {
        SCOPED_TRACE(opening ? "opening" : "closing");
        QTest::mouseClick(section->sourceRow(defaultFolder())->chevron, Qt::LeftButton);
        // The boxes are there or gone right after the click, while the fade has yet to run; the
        // animation does not hold back the change itself.
        EXPECT_EQ(section->sourceRow(defaultFolder())->skillBoxes.size(), opening ? 2u : 0u);
        QPointer<QWidget> picture = section->expandCrossfade();
        ASSERT_TRUE(picture);
        EXPECT_TRUE(picture->isVisible());
        auto* fade = picture->findChild<QVariantAnimation*>();
        ASSERT_TRUE(fade);
        EXPECT_EQ(fade->easingCurve().type(), QEasingCurve::InOutQuad);
        int steps = 0;
        // The picture is the connection's context, so the counting ends when it is deleted, which
        // is also what the wait below looks for.
        QObject::connect(fade, &QVariantAnimation::valueChanged, picture, [&steps] { ++steps; });
        ASSERT_TRUE(processEventsUntil([&] { return !picture; }));
        // 150 ms in frames of 16 ms, counted from the first frame seen.
        EXPECT_GE(steps, 150 / FrameAnimationDriver::frameMilliseconds - 3);
        // 150 divided by 16 gives 9 in whole numbers, so between 6 and 11 steps are accepted.
        EXPECT_LE(steps, 150 / FrameAnimationDriver::frameMilliseconds + 2);
        // The one chevron has turned to where the list stands.
        EXPECT_EQ(section->sourceRow(defaultFolder())->chevron->symbol(), "chevron.right");
        // The turn is waited for separately, since it need not end together with the fade. With
        // motion on, the symbol stays "chevron.right" and an open list shows as a rotation of 90
        // degrees, unlike the swapped symbol under reduced motion.
        ASSERT_TRUE(processEventsUntil([&] { return !section->chevronTurn(); }));
        EXPECT_EQ(section->sourceRow(defaultFolder())->chevron->rotation(), opening ? 90.0 : 0.0);
    }
}

// The skill list enters with a fade together with a slide from the top
// edge, and leaves the same way.
TEST_F(SkillsSettingsTest, TheListSlidesFromTheTopEdgeWithTheFade)
{
    open();
    design.reduceMotion = false;
    // Opening comes first here, as the list starts out closed.
    for (const bool opening : {true, false}) {
        SCOPED_TRACE(opening ? "opening" : "closing");
        QTest::mouseClick(section->sourceRow(defaultFolder())->chevron, Qt::LeftButton);
        // When opening, the list itself slides. When closing, its boxes have already left the row,
        // so a separate widget named "slideOut" does the moving and is deleted at the end.
        QPointer<QWidget> block = opening ? section->sourceRow(defaultFolder())->list
                                          : section->findChild<QWidget*>(QStringLiteral("slideOut"));
        ASSERT_TRUE(block);
        expectSlideWithFade(slideSteps([&] { return block.data(); }), opening);
        EXPECT_EQ(bool(block), opening) << "the picture of the list goes once gone";
        EXPECT_EQ(section->sourceRow(defaultFolder())->skillBoxes.size(), opening ? 2u : 0u);
    }
}

// "Add folder" wears the plus symbol; a long folder path keeps its start and
// its end and is shortened in the middle.
TEST_F(SkillsSettingsTest, TheAddButtonsSymbolAndALongPathShortenedInTheMiddle)
{
    open();
    EXPECT_EQ(section->addFolderButton()->text(), "Add folder");
    EXPECT_EQ(section->addFolderButton()->symbol(), "plus");
    const QString deep = elsewhere.filePath(
        QStringLiteral("a-rather-long-folder-of-projects/with-several-levels/below-it-all/and-more-levels/skills-at-last"));
    writeSkill(deep, "deep.md", "Deep", "Far down");
    chosenFolder = deep;
    QTest::mouseClick(section->addFolderButton(), Qt::LeftButton);
    ASSERT_TRUE(section->sourceRow(deep));
    design::ElidedLabel* path = section->sourceRow(deep)->path;
    // The label has to be laid out before it can tell whether its text fits.
    design::test::spin(20);
    ASSERT_TRUE(path->isTruncated());
    const QString shown = path->shownLines().value(0);
    EXPECT_TRUE(shown.startsWith(deep.left(4))) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith(QStringLiteral("skills-at-last"))) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QChar(0x2026)));
}

TEST_F(SkillsSettingsTest, TheFolderPanelConfirmsWithAdd)
{
    environment.chooseFolder = settings::SettingsEnvironment::standard().chooseFolder;
    open();
    EXPECT_EQ(folderPanelConfirm([&] { QTest::mouseClick(section->addFolderButton(), Qt::LeftButton); }), "Add");
    EXPECT_EQ(paths().size(), 2) << "a cancelled panel adds nothing";
}

// One run through a folder's life: added, refused a second time, opened while empty, and removed.
// The expected counts build on one another, so the steps cannot be reordered freely.
TEST_F(SkillsSettingsTest, OwnFoldersAreAddedLastOnceAndRemovedThroughTheRowMenu)
{
    open();
    chosenFolder = ownFolder();
    QTest::mouseClick(section->addFolderButton(), Qt::LeftButton);
    EXPECT_EQ(panelMessage, "Select a folder containing skill .md files");
    EXPECT_EQ(paths(), (QStringList{agentFolder(), defaultFolder(), ownFolder()}));
    EXPECT_EQ(section->sourceRow(ownFolder())->count->text(), "1 skill");
    EXPECT_EQ(section->sourceRow(ownFolder())->path->text(), ownFolder()) << "outside the home folder: unchanged";
    EXPECT_TRUE(enabledSkillNames().contains("Review"));
    // chosenFolder still holds the same folder, so this asks for it a second time.
    QTest::mouseClick(section->addFolderButton(), Qt::LeftButton);
    EXPECT_EQ(paths().size(), 3) << "a listed folder is not added twice";

    chosenFolder = emptyFolder();
    QTest::mouseClick(section->addFolderButton(), Qt::LeftButton);
    // A folder without skills is accepted too, and its opened list shows a hint instead of boxes.
    EXPECT_EQ(section->sourceRow(emptyFolder())->count->text(), "0 skills");
    QTest::mouseClick(section->sourceRow(emptyFolder())->chevron, Qt::LeftButton);
    ASSERT_TRUE(section->sourceRow(emptyFolder())->empty);
    EXPECT_EQ(section->sourceRow(emptyFolder())->empty->text(),
        QStringLiteral("(no skills found \u2014 add .md files with YAML frontmatter)"));

    chosenFolder.clear();
    QTest::mouseClick(section->addFolderButton(), Qt::LeftButton);
    // Four are the two detected folders, the user's own one and the empty one.
    EXPECT_EQ(paths().size(), 4) << "a cancelled panel changes nothing";

    ASSERT_TRUE(section->sourceRow(ownFolder())->remove);
    EXPECT_EQ(section->sourceRow(ownFolder())->remove->text(), "Remove Folder");
    {
        // The row's menu: the one destructive item, with the trash symbol.
        menuclicks::rightClick(section->sourceRow(ownFolder())->row);
        QMenu* menu = menuclicks::openMenu();
        ASSERT_TRUE(menu);
        ASSERT_EQ(menuclicks::itemPaths(menu), QStringList{"Remove Folder"});
        QAction* remove = menu->actions().front();
        EXPECT_TRUE(remove->property(menus::MenuItems::destructiveProperty).toBool());
        EXPECT_FALSE(remove->icon().isNull());
        // Both images are drawn in the danger colour and at the menu's pixel ratio, so they can be
        // compared directly.
        EXPECT_EQ(menuclicks::drawnSymbol(remove),
            menuclicks::symbolImage(QStringLiteral("trash"), design.context.color(design.context.palette().dangerText),
                menu->devicePixelRatioF()));
        // Closed first, or the next check would find this menu and take it for one belonging to
        // the agent's row.
        menu->close();
        menuclicks::rightClick(section->sourceRow(agentFolder())->row);
        EXPECT_FALSE(menuclicks::openMenu()) << "a folder found by itself has no menu";
    }
    // Its item clicked where it is drawn.
    menuclicks::EveryItem every(QStringLiteral("skillSourceMenu"));
    menuclicks::rightClick(section->sourceRow(ownFolder())->row);
    ASSERT_TRUE(every.choose(menuclicks::openMenu(), QStringLiteral("Remove Folder")));
    // The removal is waited for instead of being expected the moment the item is clicked.
    ASSERT_TRUE(processEventsUntil([&] { return paths().size() == 3; }));
    EXPECT_EQ(paths(), (QStringList{agentFolder(), defaultFolder(), emptyFolder()}));
    EXPECT_FALSE(enabledSkillNames().contains("Review"));
    // The stored list must lose the folder too, or it could be back the next time the section is
    // opened.
    QStringList storedPaths;
    for (const QJsonValue& value : stored(SkillsSettingsSection::sourcesKey))
        storedPaths << value.toObject().value("path").toString();
    EXPECT_EQ(storedPaths, (QStringList{agentFolder(), defaultFolder(), emptyFolder()}));
}

TEST(SkillSourceLabels, PluginFoldersAreNamedByTheirPlugin)
{
    // The plugin's name is the part after the market folder: "market/toolkit/1.0/skills" gives
    // "toolkit (plugin)", not the version or the last folder.
    EXPECT_EQ(SkillsSettingsSection::sourceLabel("/h/.claude/plugins/cache/market/toolkit/1.0/skills"), "toolkit (plugin)");
    // With no part after the market folder there is no plugin to name, so the last part of the
    // path is used, as for an ordinary folder.
    EXPECT_EQ(SkillsSettingsSection::sourceLabel("/h/.claude/plugins/cache/market"), "market");
    EXPECT_EQ(SkillsSettingsSection::sourceLabel("/h/Documents/Wendril/skills"), "skills");
}

}  // namespace
}  // namespace wendril::test
