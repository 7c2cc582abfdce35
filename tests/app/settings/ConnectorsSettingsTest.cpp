/*
 * Drives the connectors section of the settings page as a user would and reads the outcome back
 * from widgets, toasts, the database and the keychain. The usual path is to store or connect rows,
 * build the section with open(), click, and then wait, because connects and the redraws that
 * follow them finish on later event loop turns. The appearance tests read pixels from grabbed
 * images, and the motion tests turn design.reduceMotion off before they look for animations.
 * Widgets refer to the state's objects, so teardown drops them first, stops the servers next and
 * lets the state go last.
 */
#include "settings/ConnectorsSettingsSection.h"
#include "settings/PemmoSettingsSection.h"
#include "settings/SettingsEnvironment.h"
#include "settings/SettingsView.h"
#include "window/SettingsSources.h"

#include "app/design/DesignFakes.h"
#include "app/design/DrawnSymbols.h"
#include "app/design/DrawnTexts.h"
#include "app/design/ScreenshotPixels.h"
#include "app/state/AppStateFixture.h"
#include "assistant/AssistantRows.h"
#include "database/DatabaseManager.h"
#include "design/Controls.h"
#include "design/DesignTokens.h"
#include "models/MCPConnector.h"
#include "models/MCPPermissions.h"
#include "pemmo/AISessionManager.h"
#include "pemmo/AIToolExecutor.h"
#include "providers/MCPServerRegistry.h"
#include "providers/MCPStdioClient.h"
#include "sql/Database.h"
#include "support/FrameAnimationDriver.h"
#include "app/settings/SlideFrames.h"
#include "support/SyncFixtures.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QFile>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLineEdit>
#include <QLabel>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLayout>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QVariantAnimation>

namespace wendril::test {
namespace {

using settings::ConnectorsSettingsSection;
using settings::CustomConnectorForm;

// This and the path below come from macros that must expand to string literals when the test is
// compiled; QStringLiteral does not accept a value read at run time.
QString node() { return QStringLiteral(WENDRIL_NODE); }
QString threeToolServer() { return QStringLiteral(WENDRIL_SETTINGS_FAKES "/three-tool-server.mjs"); }

// Absent text, text that is not JSON and JSON that is not an object give the same empty object, so
// looking up a tool in it yields an undefined value and a comparison with "allow" fails without a
// crash. It serves checks on one member of the stored permissions, where comparing the whole text
// would also depend on the other members.
QJsonObject parsedObject(const std::optional<QString>& text)
{
    return text ? QJsonDocument::fromJson(text->toUtf8()).object() : QJsonObject();
}

// The connectors section over a published state whose registry runs real
// servers (the small Node server beside this test) with short deadlines.
class ConnectorsSettingsTest : public AppStateFixture {
protected:
    void SetUp() override
    {
        // Set ahead of the base SetUp, so the factory is in place by the time the base builds the
        // state that needs a registry. A line moved below that call would leave the first state
        // without these deadlines.
        makeRegistry = [] {
            MCPStdioClient::Deadlines deadlines;
            deadlines.connect = 5;
            deadlines.listTools = 5;
            // The probe's short deadline is what the server started with "hung-ping" runs into, so
            // its row can turn to failed well inside the 8000 ms that waitFor allows.
            deadlines.probe = 0.5;
            deadlines.transport.terminateGrace = 0.5;
            deadlines.transport.pollInterval = 0.05;
            return std::make_unique<MCPServerRegistry>(deadlines);
        };
        AppStateFixture::SetUp();
        // Four entries, one for each way the catalog can offer a connector. "notes" has a command
        // and nothing to fill in, so one press adds it; "keyed" asks for a variable and an
        // argument, so it opens a form first; "signin" has a command but needs a browser sign-in,
        // and "bare" has no command, so these two show the "Coming soon" badge. Tests rely on
        // these ids and on their order.
        writeCatalog(QJsonArray{
            QJsonObject{{"id", "notes"}, {"name", "Notes"}, {"icon", "note.text"}, {"command", node()},
                {"args", QJsonArray{threeToolServer()}}, {"description", "Your notes"}},
            QJsonObject{{"id", "keyed"}, {"name", "Keyed"}, {"icon", "brain"}, {"command", node()},
                {"args", QJsonArray{threeToolServer(), "--require", "API_TOKEN"}}, {"description", "Needs a token"},
                {"env_keys", QJsonArray{"API_TOKEN"}}, {"arg_keys", QJsonArray{"Workspace"}}},
            QJsonObject{{"id", "signin"}, {"name", "Sign In"}, {"icon", "link"}, {"command", "npx"},
                {"description", "Browser sign-in"}, {"auth_type", "oauth"}},
            QJsonObject{{"id", "bare"}, {"name", "Bare"}, {"icon", "link"}, {"description", "No program"}}});
    }
    void TearDown() override
    {
        // The window and the section were built on references to the state's session manager,
        // database and toasts, so they go while those still exist.
        settingsWindow.reset();
        section.reset();
        // Two tests arrive here with less than a full state: the log-out test has already reset
        // state, and the test without a registry has set the pointer to null. Both cases skip the
        // disconnect.
        if (MCPServerRegistry* registry = state ? state->aiSessionManager().toolExecutor().mcpRegistry : nullptr) {
            // Ends the Node child processes while the event loop and the state are still there to
            // carry the work through.
            auto stopping = registry->disconnectAll();
            runTask(std::move(stopping));
        }
        AppStateFixture::TearDown();
    }

    // Opening for writing truncates, so a second call replaces the whole catalog; a test that
    // wants another one calls this before open(). The file is closed when the local QFile goes out
    // of scope, which leaves it complete on disk by the return. A failed ASSERT leaves this
    // helper, not the test that called it.
    void writeCatalog(const QJsonArray& entries)
    {
        QFile file(catalogFolder.filePath(QStringLiteral("catalog.json")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QJsonDocument(entries).toJson());
    }

    // Needs a live state. A second call replaces the section, but the assignment builds the new
    // one before it destroys the old, so a test that wants just one alive at a time resets section
    // first. Rows stored before the call are what the section finds when it first reads the
    // database.
    ConnectorsSettingsSection& open()
    {
        section = std::make_unique<ConnectorsSettingsSection>(
            design.context, state->aiSessionManager(), state->db(), state->toastManager(), state->clock());
        section->setCatalogPath(catalogFolder.filePath(QStringLiteral("catalog.json")));
        // The form's Test button runs a client of its own, outside the registry, so the deadlines
        // given to the registry do not reach it and are set here separately.
        MCPStdioClient::Deadlines quick;
        quick.connect = 5;
        quick.listTools = 5;
        quick.transport.terminateGrace = 0.5;
        section->customForm()->setTestDeadlines(quick);
        // A fixed size keeps wrapping, positions and grabbed pictures the same from one run to the
        // next.
        section->resize(520, 900);
        section->show();
        // Enough for the first layout, but no promise that the connectors have been read, which is
        // why tests go on to wait for connectedIds() or for a row.
        design::test::spin(20);
        return *section;
    }

    // Dereferences the pointer without a check, so it must not be called in a test that has set
    // mcpRegistry to null.
    MCPServerRegistry& registry() { return *state->aiSessionManager().toolExecutor().mcpRegistry; }
    // Reads the database row, not the section's copy, so it shows what was really saved. The
    // result is empty when no such row exists; callers that use -> on it directly must know that
    // the row is there.
    std::optional<MCPConnector> storedConnector(const QString& id)
    {
        return state->db().dbWriter().read([&](Database& db) { return AssistantRows::connector(db, id); });
    }
    // Builds an enabled stdio connector in memory and stores nothing. The flags follow the script
    // path in the JSON argument list, so {"hung-ping"} gives an array of two strings, the script
    // and "hung-ping", and changes how the server behaves.
    MCPConnector serverRow(const QString& id, const QString& name, const QStringList& flags = {})
    {
        MCPConnector connector;
        connector.id = id;
        connector.name = name;
        connector.transport = MCPConnector::stdioTransport;
        connector.command = node();
        connector.args
            = QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(QStringList{threeToolServer()} + flags)).toJson(QJsonDocument::Compact));
        connector.enabled = true;
        connector.createdAt = clock.now();
        connector.updatedAt = clock.now();
        return connector;
    }
    // Stores the row and connects it through the registry.
    void addConnected(const MCPConnector& connector)
    {
        // The row goes in before the connect, so a section opened afterwards finds the connector
        // in the database as well as in the registry.
        state->db().dbWriter().write([&](Database& db) { AssistantRows::insertConnector(db, connector); });
        auto connecting = registry().connectSingle(connector);
        // Carries the connect through before returning, so a test may check the registry's status
        // on its next line, as the one for the hung server does.
        runTask(std::move(connecting));
    }
    // Runs the event loop while it waits, since replies from the child process and the redraws
    // they cause are delivered there; a plain sleep would hold them back. It returns as soon as
    // the condition holds, so the long limit costs time in a failing run and not in a passing one.
    bool waitFor(const std::function<bool()>& condition, int milliseconds = 8000)
    {
        return processEventsUntil(condition, milliseconds);
    }

    QTemporaryDir catalogFolder;
    // Declared ahead of the section and the window because members are destroyed in reverse order,
    // and both are built on design.context. Motion starts out reduced here, so a test of an
    // animation has to set design.reduceMotion to false itself.
    design::test::Design design{true};
    std::unique_ptr<ConnectorsSettingsSection> section;
    settings::SettingsEnvironment windowEnvironment;
    std::unique_ptr<settings::SettingsView> settingsWindow;
};

// A rounded-border field: an outline round the input's fill, small text.
void expectRoundedBorder(QLineEdit* field)
{
    // The helper is called in loops over several fields; the trace names the one that failed.
    SCOPED_TRACE(field->accessibleName().toStdString());
    const QImage image = field->grab().toImage();
    // At half height the rounded corners are out of the way: a field 28 pixels high is read at row
    // 14, where x 0 lies on the outline and x 3 already on the fill, still short of the text.
    // Equal colours would mean that no outline is drawn.
    const int middle = image.height() / 2;
    EXPECT_NE(image.pixelColor(0, middle), image.pixelColor(3, middle)) << "an edge of its own";
    EXPECT_EQ(field->font(), design::DSFont::smRegular());
}

// A screen reader meets a plain button named by its label: no check box, no
// checked state, a press action.
void expectPlainButton(QAbstractButton* button, const QString& name)
{
    // Looks at the accessible interface and not at the widget, since the two may differ: the
    // transport options and the tool boxes answer isChecked() as widgets, yet a screen reader is
    // to be told of a button without a checked state.
    QAccessibleInterface* node = QAccessible::queryAccessibleInterface(button);
    ASSERT_TRUE(node);
    EXPECT_EQ(node->role(), QAccessible::Button) << name.toStdString();
    EXPECT_FALSE(node->state().checkable) << name.toStdString();
    EXPECT_EQ(node->text(QAccessible::Name), name);
    ASSERT_TRUE(node->actionInterface());
    EXPECT_TRUE(node->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
}

// The "Coming soon" badge keeps its outline and padding through every
// change of scheme: the badge switched dark draws as one started dark.
TEST_F(ConnectorsSettingsTest, TheComingSoonBadgeKeepsItsOutlineThroughASchemeChange)
{
    open();
    // Looked up again at each use, because reopening the section destroys the label and a pointer
    // kept from before would dangle.
    const auto badge = [&] { return section->catalogList()->availableRow("signin")->comingSoon; };
    ASSERT_TRUE(badge());
    const QSize size = badge()->sizeHint();
    // Out to in: the outline, then the room around the text.
    const auto outline = [&] {
        const QImage picture = badge()->grab().toImage();
        // The middle of the top row lies on the outline, clear of the corners and of the text.
        return QColor(picture.pixel(picture.width() / 2, 0));
    };
    const QColor lightOutline = outline();
    design.context.setScheme(design::ColorScheme::Dark);
    design::test::spin(20);
    EXPECT_EQ(badge()->sizeHint(), size) << "the badge lost its padding";
    // Kept as an image of its own, because the badge it was taken from goes back to light and is
    // then destroyed with its section before the comparison.
    const QImage switched = badge()->grab().toImage();
    design.context.setScheme(design::ColorScheme::Light);
    design::test::spin(20);
    // Back in light the outline must have the colour it began with, which catches a colour left
    // over from the dark scheme.
    EXPECT_EQ(outline(), lightOutline);

    // Starting in the dark needs a section that has not seen the light scheme, so the old one is
    // dropped, the scheme is set and only then is a new one built. Comparing the two full pictures
    // covers outline, fill, text and padding at once.
    section.reset();
    design.context.setScheme(design::ColorScheme::Dark);
    open();
    EXPECT_EQ(badge()->sizeHint(), size);
    EXPECT_EQ(switched, badge()->grab().toImage()) << "the badge switched dark differs from one started dark";
}

// An entry not yet available is drawn at 0.6 opacity, one that can be added
// at full strength: read from the darkest ink of each row, its name.
TEST_F(ConnectorsSettingsTest, AnEntryNotYetAvailableIsDrawnAtSixTenths)
{
    open();
    const auto darkest = [&](const QString& id) {
        // A render that comes late (the connectors' first reading, a probe's
        // answer) makes rows that are laid out on a later turn.
        QWidget* row = nullptr;
        // The row is fetched inside the wait because a late render replaces it. EXPECT stands here
        // since ASSERT cannot be used in a lambda that returns a value; after a timeout the last
        // row found is still read, and the lightness check then reports as well.
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                row = section->catalogList()->availableRow(id)->row;
                return row->isVisible() && !row->size().isEmpty();
            },
            5000));
        return wendril::test::darkestLightness(wendril::test::drawnOver(row, Qt::white));
    };
    QColor faded = design.context.color(design.context.palette().textPrimary);
    // The expected lightness is worked out from the palette and not written as a fixed number. For
    // an opaque black text, 0.6 over white leaves 255 × 0.4 = 102, while full strength gives 0, so
    // a tolerance of 12 tells the two apart and still allows for the soft edges of thin letters.
    faded.setAlphaF(faded.alphaF() * 0.6f);
    const QColor full = design.context.color(design.context.palette().textPrimary);
    EXPECT_NEAR(darkest("notes"), wendril::test::over(full, Qt::white).lightness(), 12) << "available";
    EXPECT_NEAR(darkest("signin"), wendril::test::over(faded, Qt::white).lightness(), 12) << "coming soon";
}

// The "Coming soon" badge has the Add button's room around its words, 8
// points across and 4 above and below, inside the same 1-point outline: the
// two stand one height in the list, each as wide as its words and that room.
TEST_F(ConnectorsSettingsTest, TheComingSoonBadgeHasTheAddButtonsRoomAroundItsWords)
{
    open();
    QLabel* badge = section->catalogList()->availableRow("signin")->comingSoon;
    QPushButton* add = section->catalogList()->availableRow("notes")->add;
    ASSERT_TRUE(badge && add);
    // Widths and heights mean nothing until the layout has placed both widgets, so the measuring
    // waits for them to be visible.
    ASSERT_TRUE(processEventsUntil([&] { return badge->isVisible() && add->isVisible(); }));
    const QFontMetrics metrics(design::DSFont::xsRegular());
    EXPECT_EQ(badge->height(), add->height());
    // The height of a text line plus 10: 4 above and 4 below it, and 1 for the outline on each
    // side.
    EXPECT_EQ(badge->height(), metrics.height() + 2 * 4 + 2 * 1);
    // Taking the width of the words away leaves the padding and the outline. Both widgets must
    // come to 2 × 8 + 2 × 1 = 18, however long their words are; the tolerance of 1 absorbs
    // rounding in the text's width.
    const auto room = [&](QWidget* widget, const QString& words) {
        return widget->width() - metrics.horizontalAdvance(words);
    };
    EXPECT_NEAR(room(badge, QStringLiteral("Coming soon")), 2 * 8 + 2 * 1, 1);
    EXPECT_NEAR(room(add, QStringLiteral("Add")), 2 * 8 + 2 * 1, 1);
    const QString folder = qEnvironmentVariable("WENDRIL_SCREENSHOT_DIR");
    // Pictures are saved only when a folder is named in the environment and the platform really
    // draws to a screen. An ordinary run skips this block, so nothing after it may depend on the
    // scheme it leaves set.
    if (!folder.isEmpty() && QGuiApplication::platformName() != QLatin1String("offscreen")) {
        for (const auto scheme : {design::ColorScheme::Light, design::ColorScheme::Dark}) {
            design.context.setScheme(scheme);
            design::test::spin(100);
            // On the settings page's ground, which the list does not paint.
            QWidget* list = section->catalogList();
            QImage picture(list->size(), QImage::Format_RGB32);
            // An RGB32 image starts with undefined contents, so it is filled first. Rendering with
            // DrawChildren alone then leaves out the list's own background, which would otherwise
            // cover this ground.
            picture.fill(design.context.color(design.context.palette().bgSecondary));
            QPainter painter(&picture);
            list->render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
            // The painter has to let go of the image before the image is written to disk.
            painter.end();
            EXPECT_TRUE(picture.save(folder + QStringLiteral("/connector-catalog-%1.png")
                                                  .arg(scheme == design::ColorScheme::Dark ? "dark" : "light")));
        }
    }
}

// Covers the three outcomes of a catalog entry: not offered, added at one press, and added through
// a form. The "keyed" part also follows a secret from its field to the keychain and from there
// into the server's environment.
TEST_F(ConnectorsSettingsTest, CatalogEntriesAreAddedOrConfiguredWithSecretsInTheKeychain)
{
    open();
    EXPECT_EQ(section->catalogList()->availableIds(), (QStringList{"notes", "keyed", "signin", "bare"}));
    // One lacks a command and the other has one but needs a sign-in; both must end the same way,
    // with a badge and a null add button.
    for (const QString& id : {QStringLiteral("signin"), QStringLiteral("bare")}) {
        ASSERT_TRUE(section->catalogList()->availableRow(id));
        EXPECT_FALSE(section->catalogList()->availableRow(id)->add) << id.toStdString();
        ASSERT_TRUE(section->catalogList()->availableRow(id)->comingSoon);
        EXPECT_EQ(section->catalogList()->availableRow(id)->comingSoon->text(), "Coming soon");
    }
    EXPECT_EQ(section->catalogList()->availableRow("signin")->comingSoon->accessibleName(), "Sign In coming soon");
    EXPECT_EQ(section->catalogList()->availableRow("notes")->add->accessibleName(), "Add Notes connector");

    // No configuration: stored and connected at the first press.
    QTest::mouseClick(section->catalogList()->availableRow("notes")->add, Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return toasts().contains("Notes connected"); }));
    // The toast and the section's list are waited for separately, since the list is refreshed from
    // the database in its own time after the connect.
    ASSERT_TRUE(waitFor([&] { return section->connectedIds() == QStringList{"notes"}; }));
    // The stored row takes the catalog entry's id, and an entry whose id is already stored is no
    // longer offered.
    EXPECT_FALSE(section->catalogList()->availableIds().contains("notes"));
    const std::optional<MCPConnector> notes = storedConnector("notes");
    ASSERT_TRUE(notes);
    EXPECT_TRUE(notes->isPrebuilt);
    EXPECT_EQ(notes->args, "[\"" + threeToolServer() + "\"]");
    // An entry that names no variables leaves the column unset instead of storing an empty object.
    EXPECT_FALSE(notes->envVars);

    // Values to fill in: Connect waits for every one.
    QTest::mouseClick(section->catalogList()->availableRow("keyed")->add, Qt::LeftButton);
    // Fetched after the click, since the pressed button turned the row into a form with new parts.
    // The fields are then found under the names the catalog gave them, and at() throws if one is
    // missing.
    const ConnectorsSettingsSection::AvailableRowParts* keyed = section->catalogList()->availableRow("keyed");
    ASSERT_TRUE(keyed && keyed->connect);
    EXPECT_FALSE(keyed->connect->isEnabled());
    QLineEdit* workspace = keyed->argFields.at("Workspace");
    QLineEdit* token = keyed->envFields.at("API_TOKEN");
    EXPECT_EQ(token->echoMode(), QLineEdit::Password);
    EXPECT_EQ(token->accessibleName(), "API_TOKEN value");
    for (QLineEdit* field : {workspace, token})
        expectRoundedBorder(field);
    // The blanks around the two values are deliberate. An argument is stored trimmed, so this
    // becomes "team-one", while the token further down keeps its blanks, as a secret may contain
    // them.
    QTest::keyClicks(workspace, QStringLiteral("  team-one "));
    QTest::keyClicks(token, QStringLiteral("   "));
    EXPECT_FALSE(keyed->connect->isEnabled()) << "blanks are no value";
    // keyClicks adds to what the field holds, so the three blanks are removed before the value is
    // typed.
    token->clear();
    QTest::keyClicks(token, QStringLiteral(" tok-123 "));
    EXPECT_TRUE(keyed->connect->isEnabled());
    QTest::mouseClick(keyed->connect, Qt::LeftButton);
    EXPECT_FALSE(section->catalogList()->availableRow("keyed") && section->catalogList()->availableRow("keyed")->connect) << "the form closes at once";
    // The server refuses to start without the variable: connecting proves it came from the keychain.
    ASSERT_TRUE(waitFor([&] { return toasts().contains("Keyed connected"); })) << toasts().join(" | ").toStdString();
    const std::optional<MCPConnector> stored = storedConnector("keyed");
    ASSERT_TRUE(stored);
    // The catalog's own arguments come first and the typed value last. Comparing parsed arrays
    // keeps the check independent of spacing in the stored text.
    EXPECT_EQ(QJsonDocument::fromJson(stored->args->toUtf8()).array(),
        (QJsonArray{threeToolServer(), "--require", "API_TOKEN", "team-one"}));
    // The database holds a marker for each variable and not its value; the value lies in the
    // keychain under "mcp_env_", the connector's id, "_" and the variable's name.
    EXPECT_EQ(stored->envVars, R"({"API_TOKEN":"__keychain__"})");
    EXPECT_EQ(keychain->loadValue("mcp_env_keyed_API_TOKEN"), " tok-123 ") << "kept as typed";
}

// The chosen transport shows the filled circle symbol in the accent, the
// other the outline circle, in both schemes.
TEST_F(ConnectorsSettingsTest, TheChosenTransportIsTheFilledCircleInTheAccent)
{
    open();
    QTest::mouseClick(section->customForm()->toggleButton(), Qt::LeftButton);
    ASSERT_TRUE(processEventsUntil([&] { return section->customForm()->card()->isVisible(); }));
    for (const design::ColorScheme scheme : {design::ColorScheme::Light, design::ColorScheme::Dark}) {
        SCOPED_TRACE(scheme == design::ColorScheme::Dark ? "dark" : "light");
        design.context.setScheme(scheme);
        design::test::spin(10);
        // Taken after the scheme is set, inside the loop, so the colours belong to the scheme
        // being drawn.
        const ThemePalette& palette = design.context.palette();
        // drawnSymbol answers with an index into this list: 0 is the accent and 1 the tertiary
        // text colour. Reordering the list changes what the checks below mean.
        const std::vector<QColor> inks{
            design.context.color(palette.accentPrimary), design.context.color(palette.textTertiary)};
        QAbstractButton* stdio = section->customForm()->stdioOption();
        ASSERT_TRUE(stdio->isChecked());
        const QImage face = stdio->grab().toImage();
        // Limits the search to the first 12 columns, where the circle stands, so that the option's
        // words are not taken for part of the symbol.
        const QRect mark(0, 0, 12, face.height());
        EXPECT_EQ(drawnSymbol(face, mark, QStringLiteral("circle.fill"), 10, inks).colour, 0)
            << "\"circle.fill\" in the accent";
        // The other option: the outline circle in the tertiary text colour.
        // It is drawn disabled (not offered yet), so enabled here to read it
        // at its full colour.
        QAbstractButton* url = section->customForm()->urlOption();
        if (scheme == design::ColorScheme::Light) {
            // Not offered yet: the whole option at half strength, its words
            // included, against Command's full-strength ones (dark ink on
            // the light ground, read from its darkest pixel).
            const QColor ground = design.context.color(palette.bgPrimary);
            QColor half = design.context.color(palette.textPrimary);
            // The expected colour is the text colour at half its own alpha, laid over the form's
            // ground. With black text on white that is a lightness near 127 against 0 for the
            // option that is offered, far beyond the tolerance of 12.
            half.setAlphaF(half.alphaF() * 0.5f);
            ASSERT_FALSE(url->isEnabled());
            EXPECT_NEAR(darkestLightness(drawnOver(url, ground)), over(half, ground).lightness(), 12);
            EXPECT_NEAR(darkestLightness(drawnOver(stdio, ground)),
                over(design.context.color(palette.textPrimary), ground).lightness(), 12);
        }
        url->setEnabled(true);
        // The words' colour joins the candidates at index 2, so a circle drawn in it can be told
        // from the expected one at index 1.
        const std::vector<QColor> offInks{design.context.color(palette.accentPrimary),
            design.context.color(palette.textTertiary), design.context.color(palette.textPrimary)};
        const QImage other = url->grab().toImage();
        EXPECT_EQ(drawnSymbol(other, QRect(0, 0, 12, other.height()), QStringLiteral("circle"), 10, offInks).colour, 1)
            << "\"circle\" in the tertiary text colour";
        // Put back so the next scheme starts from the state in which the form keeps this option.
        url->setEnabled(false);
    }
}

// Follows one custom connector through the whole form: a command that cannot start, a test that
// succeeds and a save. Later steps build on what earlier ones typed, so their order matters.
TEST_F(ConnectorsSettingsTest, TheCustomFormValidatesTestsThroughARealClientAndSaves)
{
    open();
    EXPECT_FALSE(section->customForm()->card()->isVisible());
    // The add button's sign is a drawn symbol in the accent before its text:
    // the strongest ink in the symbol's square is the accent laid over the
    // ground at one coverage in every channel.
    const QColor accent = design.context.color(design.context.palette().accentText);
    // Finds the pixel farthest from the ground in the button's first columns and asks how much
    // accent each channel shows. On white with an accent of (55, 105, 205), a pixel of (155, 180,
    // 230) gives 0.5 in all three channels and passes; a grey (155, 155, 155) gives 0.5, 0.67 and
    // 2.0, a spread far over 0.12, and fails.
    const auto symbolDrawn = [&](settings::RowButton* button, int size) {
        const QImage face = button->grab().toImage();
        const qreal ratio = face.devicePixelRatio();
        // The top left corner stands for the ground, so the symbol must leave that pixel free.
        const QColor ground = face.pixelColor(QPoint(0, 0));
        QColor ink = ground;
        const auto distance = [&](const QColor& c) {
            return std::abs(c.red() - ground.red()) + std::abs(c.green() - ground.green()) + std::abs(c.blue() - ground.blue());
        };
        for (int y = 0; y < button->height(); ++y) {
            for (int x = 0; x < size; ++x) {
                // The loops count in logical points while the grabbed image may hold more pixels
                // per point, so each position is scaled by the ratio.
                const QColor pixel = face.pixelColor(QPoint(x, y) * ratio);
                if (distance(pixel) > distance(ink))
                    ink = pixel;
            }
        }
        // The share of the way from the ground to the accent in one channel. It divides by the
        // difference between the two, so it needs an accent that differs from the ground in red,
        // green and blue.
        const auto cover = [](int shown, int under, int over) { return double(shown - under) / double(over - under); };
        const double coverage[] = {cover(ink.red(), ground.red(), accent.red()),
            cover(ink.green(), ground.green(), accent.green()), cover(ink.blue(), ground.blue(), accent.blue())};
        const auto [low, high] = std::minmax({coverage[0], coverage[1], coverage[2]});
        // With nothing drawn the ink stays equal to the ground and the three shares are 0, so the
        // lower bound turns an empty square away.
        return low > 0.3 && high - low < 0.12;
    };
    EXPECT_EQ(section->customForm()->toggleButton()->accessibleName(), "Add custom connector");
    EXPECT_EQ(section->customForm()->toggleButton()->text(), "Add Custom Connector");
    EXPECT_EQ(section->customForm()->toggleButton()->symbol(), "plus");
    EXPECT_TRUE(symbolDrawn(section->customForm()->toggleButton(), 12));
    {
        // 4 points above the add button, after the section's 16 of spacing.
        QWidget* catalog = section->catalogList();
        // Both edges are mapped into the section's coordinates, because the list and the button
        // have different parents and their own positions could not be subtracted from one another.
        const int above = catalog->mapTo(section.get(), QPoint(0, catalog->height())).y();
        const int toggle = section->customForm()->toggleButton()->mapTo(section.get(), QPoint(0, 0)).y();
        EXPECT_EQ(toggle - above, 16 + 4) << "form " << section->customForm()->height() << " at "
                                          << section->customForm()->y() << ", toggle at " << toggle;
    }
    QTest::mouseClick(section->customForm()->toggleButton(), Qt::LeftButton);
    ASSERT_TRUE(section->customForm()->card()->isVisible());
    design::test::spin(400);
    // Rounded-border fields: an outline round the input's fill.
    for (QLineEdit* field : {section->customForm()->nameField(), section->customForm()->commandField(),
             section->customForm()->argsField(), section->customForm()->envList()->rows().at(0).key})
        expectRoundedBorder(field);
    EXPECT_EQ(section->customForm()->toggleButton()->accessibleName(), "Cancel custom connector");
    EXPECT_EQ(section->customForm()->toggleButton()->text(), "Cancel");
    EXPECT_EQ(section->customForm()->toggleButton()->symbol(), "minus");
    EXPECT_TRUE(symbolDrawn(section->customForm()->toggleButton(), 12));
    EXPECT_EQ(section->customForm()->envList()->addButton()->text(), "Add variable");
    EXPECT_EQ(section->customForm()->envList()->addButton()->symbol(), "plus");
    EXPECT_TRUE(symbolDrawn(section->customForm()->envList()->addButton(), 10));
    EXPECT_FALSE(section->customForm()->testButton()->isEnabled());
    EXPECT_FALSE(section->customForm()->saveButton()->isEnabled());
    EXPECT_TRUE(section->customForm()->stdioOption()->isChecked());
    EXPECT_FALSE(section->customForm()->urlOption()->isEnabled());
    expectPlainButton(section->customForm()->stdioOption(), "Command (stdio)");
    expectPlainButton(section->customForm()->urlOption(), "URL (coming soon)");
    EXPECT_EQ(section->customForm()->envList()->rows().size(), 1u);
    // The example splits into the program and its arguments as the form does.
    EXPECT_EQ(section->customForm()->commandField()->placeholderText(), "e.g. npx");

    QTest::keyClicks(section->customForm()->nameField(), QStringLiteral("Three"));
    // A name alone is not enough; Save becomes available once a command is there too.
    EXPECT_FALSE(section->customForm()->saveButton()->isEnabled());
    // A path that does not exist makes the first test fail at the start of the process, without
    // relying on a server's behaviour.
    QTest::keyClicks(section->customForm()->commandField(), QStringLiteral("/nonexistent/mcp-program"));
    EXPECT_TRUE(section->customForm()->testButton()->isEnabled());
    EXPECT_TRUE(section->customForm()->saveButton()->isEnabled());
    QTest::mouseClick(section->customForm()->testButton(), Qt::LeftButton);
    // Checked without a wait: the button must change within the click itself, so that a second
    // press cannot begin another test.
    EXPECT_FALSE(section->customForm()->testButton()->isEnabled());
    EXPECT_EQ(section->customForm()->testButton()->text(), "Testing...");
    {
        // The spinner turns inside the button, before its text.
        auto* spinner = section->customForm()->testButton()->findChild<design::Spinner*>();
        ASSERT_TRUE(spinner);
        EXPECT_TRUE(spinner->isVisible());
        // The spinner is a child of the button, so its geometry is in the button's own coordinates
        // and can be compared with rect() directly.
        EXPECT_TRUE(section->customForm()->testButton()->rect().contains(spinner->geometry()));
        EXPECT_NEAR(spinner->geometry().center().y(), section->customForm()->testButton()->rect().center().y(), 1);
    }
    ASSERT_TRUE(waitFor([&] { return !section->customForm()->isTestingConnection(); }));
    ASSERT_TRUE(section->customForm()->testResult());
    // The rest of the message depends on the system, so just the prefix that marks a failure is
    // compared.
    EXPECT_TRUE(section->customForm()->testResult()->startsWith("Error: ")) << section->customForm()->testResult()->toStdString();
    EXPECT_EQ(section->customForm()->testResultLabel()->color(), design.context.color(design.context.palette().dangerText));

    section->customForm()->commandField()->clear();
    QTest::keyClicks(section->customForm()->commandField(), node());
    // A pasted line: only spaces separate arguments, a tab stays inside one.
    const QString pasted = "  " + threeToolServer() + "  --require\tX  SECRET ";
    // QLineEdit::setText emits textChanged but not textEdited, which is reserved for changes by
    // the user. The signal is therefore sent by hand on the next line to act as a paste would.
    section->customForm()->argsField()->setText(pasted);
    section->customForm()->argsField()->textEdited(pasted);
    // Leading, doubled and trailing spaces produce no empty arguments: the pasted line yields
    // three, with the tab kept inside the second.
    EXPECT_EQ(section->customForm()->arguments(), (QStringList{threeToolServer(), "--require\tX", "SECRET"}));
    // No line under the arguments restates them.
    for (const QLabel* label : section->customForm()->findChildren<QLabel*>())
        EXPECT_FALSE(label->isVisible() && label->text().startsWith(QStringLiteral("Runs:"))) << label->text().toStdString();
    section->customForm()->argsField()->clear();
    // With these arguments the server will not start unless SECRET is set, so the "3 tools found"
    // below also shows that the form's variable reached the process.
    QTest::keyClicks(section->customForm()->argsField(), threeToolServer() + " --require SECRET");
    QTest::keyClicks(section->customForm()->envList()->rows().at(0).key, QStringLiteral("SECRET"));
    QTest::keyClicks(section->customForm()->envList()->rows().at(0).value, QStringLiteral("s3cr3t"));
    QTest::mouseClick(section->customForm()->envList()->addButton(), Qt::LeftButton);
    ASSERT_EQ(section->customForm()->envList()->rows().size(), 2u);
    EXPECT_EQ(section->customForm()->envList()->rows().at(0).key->text(), "SECRET") << "rows keep what was typed";
    // The second, blank row adds no member. Here the JSON still carries the typed secret; the
    // marker takes its place when the connector is saved.
    EXPECT_EQ(section->customForm()->envList()->buildJSON(), R"({"SECRET":"s3cr3t"})");
    QTest::mouseClick(section->customForm()->testButton(), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return !section->customForm()->isTestingConnection(); }));
    EXPECT_EQ(section->customForm()->testResult(), "3 tools found");
    EXPECT_EQ(section->customForm()->testResultLabel()->color(), design.context.color(design.context.palette().successText));
    EXPECT_TRUE(section->connectors().empty()) << "a test stores nothing";

    QTest::mouseClick(section->customForm()->saveButton(), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return toasts().contains("Three connected"); })) << toasts().join(" | ").toStdString();
    // A successful save closes the card and empties its fields, so the next connector starts from
    // a blank form.
    EXPECT_FALSE(section->customForm()->card()->isVisible());
    EXPECT_EQ(section->customForm()->nameField()->text(), "");
    ASSERT_TRUE(waitFor([&] { return section->connectedIds().size() == 1; }));
    const MCPConnector saved = section->connectors().front();
    // A custom connector has no catalog id to take over, so it gets a random one: an uppercase
    // UUID without braces. The id is part of the keychain key checked below.
    EXPECT_TRUE(QRegularExpression("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$").match(saved.id).hasMatch())
        << saved.id.toStdString();
    EXPECT_FALSE(saved.isPrebuilt);
    EXPECT_FALSE(saved.url);
    EXPECT_FALSE(saved.toolPermissions);
    // The same split as for a catalog entry: the marker goes to the database and the value to the
    // keychain.
    EXPECT_EQ(saved.envVars, R"({"SECRET":"__keychain__"})");
    EXPECT_EQ(keychain->loadValue("mcp_env_" + saved.id + "_SECRET"), "s3cr3t");
}

// The URL option is not offered yet (it is drawn disabled); once chosen, the
// address typed is the connector's url, never its command: Test finds no
// command to run and Save's connect names the transport the registry
// refuses. The option is enabled here only to reach that choice.
TEST_F(ConnectorsSettingsTest, AConnectorGivenByURLKeepsItsAddressAsItsURL)
{
    open();
    CustomConnectorForm* form = section->customForm();
    QTest::mouseClick(form->toggleButton(), Qt::LeftButton);
    ASSERT_TRUE(processEventsUntil([&] { return form->card()->isVisible(); }));
    ASSERT_FALSE(form->urlOption()->isEnabled());
    form->urlOption()->setEnabled(true);
    QTest::mouseClick(form->urlOption(), Qt::LeftButton, {}, form->urlOption()->rect().center());
    ASSERT_TRUE(form->urlOption()->isChecked());
    EXPECT_FALSE(form->stdioOption()->isChecked());
    // The two transports share one field, so its name for a screen reader has to change with the
    // choice. The arguments have no meaning for an address and are hidden.
    EXPECT_EQ(QAccessible::queryAccessibleInterface(form->commandField())->text(QAccessible::Name), "MCP server URL");
    EXPECT_FALSE(form->argsField()->isVisibleTo(form));

    const QString address = QStringLiteral("https://mcp.example.com/sse");
    QTest::keyClicks(form->nameField(), QStringLiteral("Remote"));
    QTest::keyClicks(form->commandField(), address);
    QTest::mouseClick(form->testButton(), Qt::LeftButton);
    // Waits for a result as well as for the end of the test, since "not testing" alone would also
    // be true before one has begun.
    ASSERT_TRUE(waitFor([&] { return form->testResult().has_value() && !form->isTestingConnection(); }));
    EXPECT_EQ(form->testResult(), "Error: MCP connector has no command configured");
    EXPECT_TRUE(section->connectors().empty()) << "a test stores nothing";

    QTest::mouseClick(form->saveButton(), Qt::LeftButton);
    const QString refused = QStringLiteral(
        "Failed to connect Remote: Connector 'Remote' uses unsupported transport 'sse' — only stdio is supported");
    ASSERT_TRUE(waitFor([&] { return toasts().contains(refused); })) << toasts().join(" | ").toStdString();
    // The row is stored before the connect is tried, so it is there even though the registry
    // turned the transport down.
    ASSERT_TRUE(waitFor([&] { return section->connectors().size() == 1; }));
    const std::optional<MCPConnector> saved = storedConnector(section->connectors().front().id);
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->transport, "sse");
    // The address must be in url and command must be empty; an address stored as a command would
    // later be run as a program.
    EXPECT_EQ(saved->url, address);
    EXPECT_FALSE(saved->command);
    EXPECT_TRUE(saved->enabled) << "a refused connect keeps the row";
}

// Uses one section for both settings of reduced motion, which shows that the setting is read at
// the time of a click and not when the section is built.
TEST_F(ConnectorsSettingsTest, ARowOpensAndFoldsUnderAFadeUnlessMotionIsReduced)
{
    addConnected(serverRow("three", "Three"));
    open();
    ASSERT_TRUE(waitFor([&] { return section->connectedIds() == QStringList{"three"}; }));
    QTest::mouseClick(section->row("three")->chevron, Qt::LeftButton);
    // The test server's three tools fall into two groups, the read-only ones and those that write
    // or delete.
    EXPECT_EQ(section->row("three")->groups.size(), 2u);
    EXPECT_FALSE(section->expandCrossfade()) << "motion reduced: at once";
    EXPECT_EQ(section->row("three")->chevron->symbol(), "chevron.down") << "reduced, the chevron is swapped";
    EXPECT_FALSE(section->chevronTurn());
    design.reduceMotion = false;
    QTest::mouseClick(section->row("three")->chevron, Qt::LeftButton);
    // The groups are gone as soon as the row is folded; what still fades on screen is the
    // crossfade laid over the section, and it removes itself when done.
    EXPECT_TRUE(section->row("three")->groups.empty());
    ASSERT_TRUE(section->expandCrossfade());
    EXPECT_TRUE(section->expandCrossfade()->isVisible());
    ASSERT_TRUE(waitFor([&] { return !section->expandCrossfade(); }));

    // With motion the one chevron turns a quarter as the row opens.
    QTest::mouseClick(section->row("three")->chevron, Qt::LeftButton);
    // While it turns, the chevron keeps its "chevron.right" symbol and reaches the look of an open
    // row by rotation, 0 to 90 degrees. With motion reduced the symbol itself is exchanged
    // instead.
    EXPECT_EQ(section->row("three")->chevron->symbol(), "chevron.right");
    // The animation deletes itself at its end, so a QPointer is needed: it turns null then, and
    // that is the sign the wait below looks for.
    QPointer<QVariantAnimation> turn = section->chevronTurn();
    ASSERT_TRUE(turn);
    EXPECT_EQ(turn->startValue().toDouble(), 0.0);
    EXPECT_EQ(turn->endValue().toDouble(), 90.0);
    EXPECT_EQ(turn->duration(), design::DSAnimation::normalAnimation.milliseconds);
    ASSERT_TRUE(waitFor([&] { return !turn; }));
    EXPECT_EQ(section->row("three")->chevron->rotation(), 90.0);
}

// The tool block moves in from its top edge as it fades in, and back out
// through it fading out, over the normal animation.
TEST_F(ConnectorsSettingsTest, TheToolBlockSlidesFromTheTopEdgeWithTheFade)
{
    addConnected(serverRow("three", "Three"));
    open();
    ASSERT_TRUE(waitFor([&] { return section->connectedIds() == QStringList{"three"}; }));
    design.reduceMotion = false;
    // The order counts: the second round folds the row that the first one opened.
    for (const bool opening : {true, false}) {
        SCOPED_TRACE(opening ? "opening" : "folding");
        QTest::mouseClick(section->row("three")->chevron, Qt::LeftButton);
        // Opening moves the tool block itself. Folding has already removed the real block, so what
        // moves is a picture of it, found by its object name.
        QPointer<QWidget> block = opening ? section->row("three")->tools
                                          : section->findChild<QWidget*>(QStringLiteral("slideOut"));
        ASSERT_TRUE(block);
        // The lambda hands out the current pointer at each step, so the helper sees null once the
        // picture has been deleted and does not hold on to a dead widget.
        expectSlideWithFade(slideSteps([&] { return block.data(); }), opening);
        EXPECT_EQ(bool(block), opening) << "the picture of the block goes once gone";
        if (opening) {
            EXPECT_FALSE(block->graphicsEffect()) << "at rest, no effect";
        }
        EXPECT_EQ(section->row("three")->groups.size(), opening ? 2u : 0u);
    }
}

// In the dark the folding tool block's picture holds only what the block
// draws: where it draws nothing the page shows through, not the widgets'
// light palette.
TEST_F(ConnectorsSettingsTest, TheFoldingToolBlockCarriesNoGroundOfItsOwn)
{
    addConnected(serverRow("three", "Three"));
    open();
    ASSERT_TRUE(waitFor([&] { return section->connectedIds() == QStringList{"three"}; }));
    // The scheme changes while motion is still reduced, so the block below is opened at once and
    // is at rest when its picture is taken.
    design.context.setScheme(design::ColorScheme::Dark);
    QTest::mouseClick(section->row("three")->chevron, Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return section->row("three")->groups.size() == 2u; }));
    design::test::spin(20);
    QWidget* tools = section->row("three")->tools;
    ASSERT_TRUE(tools);
    const QImage drawn = design::Motion::pictureOf(tools).toImage();
    // Looks for the first pixel that the block leaves fully transparent; (-1, -1) means none has
    // been found, and both loops stop as soon as x is no longer negative.
    QPoint bare(-1, -1);
    for (int y = 0; y < drawn.height() && bare.x() < 0; ++y)
        for (int x = 0; x < drawn.width() && bare.x() < 0; ++x)
            if (qAlpha(drawn.pixel(x, y)) == 0)
                bare = QPoint(x, y);
    ASSERT_GE(bare.x(), 0) << "the block leaves some of its area undrawn";

    // Motion is needed from here on, since a fold with reduced motion leaves no moving picture to
    // examine.
    design.reduceMotion = false;
    QTest::mouseClick(section->row("three")->chevron, Qt::LeftButton);
    auto* leaving = section->findChild<QWidget*>(QStringLiteral("slideOut"));
    ASSERT_TRUE(leaving);
    // Equal sizes let the position found in the block be used unchanged in the leaving picture.
    ASSERT_EQ(leaving->size(), drawn.size());
    // The picture itself, without the slide's shift and fade.
    leaving->graphicsEffect()->setEnabled(false);
    // Starts out transparent and is rendered without the window background, so alpha at the bare
    // pixel can come only from what the picture itself carries.
    QImage picture(leaving->size(), QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    leaving->render(&picture, QPoint(), QRegion(), QWidget::DrawChildren);
    leaving->graphicsEffect()->setEnabled(true);
    EXPECT_EQ(qAlpha(picture.pixel(bare)), 0) << "ground under the picture: " << picture.pixelColor(bare).name().toStdString();
}

// The custom connector's card comes down from the top edge as it fades in,
// over the normal animation, and goes back up fading out before it hides;
// with motion reduced it comes and goes at once.
TEST_F(ConnectorsSettingsTest, TheCustomFormSlidesAndFades)
{
    open();
    CustomConnectorForm* form = section->customForm();
    QWidget* card = form->card();
    QTest::mouseClick(form->toggleButton(), Qt::LeftButton);
    EXPECT_TRUE(card->isVisible());
    EXPECT_FALSE(card->graphicsEffect()) << "motion reduced: at once";
    QTest::mouseClick(form->toggleButton(), Qt::LeftButton);
    EXPECT_FALSE(card->isVisible());

    design.reduceMotion = false;
    // The glide keeps its animation as a child object. Its valueChanged signal gives one call per
    // frame, which lets the test look at the card during the movement and not just at its ends.
    auto* frames = form->cardGlide()->findChild<QVariantAnimation*>();
    ASSERT_TRUE(frames);
    for (const bool opening : {true, false}) {
        SCOPED_TRACE(opening ? "opening" : "closing");
        int steps = 0;
        bool sawHalfWay = false;
        // The lambda captures steps and sawHalfWay by reference, and both end with this round of
        // the loop, so the connection is cut below before they go out of scope.
        const QMetaObject::Connection counting = QObject::connect(frames, &QVariantAnimation::valueChanged, card, [&] {
            if (frames->state() != QAbstractAnimation::Running)
                return;  // setting the ends anew reports a value too
            ++steps;
            const auto* moving = qobject_cast<design::Motion::ShiftFadeEffect*>(card->graphicsEffect());
            // The offset is judged only between 0.2 and 0.8 opacity. Near the ends it may round to
            // 0 or to the card's full height, and the strict comparisons below would then fail for
            // no good reason.
            if (!moving || moving->opacity() <= 0.2 || moving->opacity() >= 0.8 || card->height() == 0)
                return;
            sawHalfWay = true;
            EXPECT_LT(moving->offset().y(), 0) << "above its place while it moves";
            EXPECT_GT(moving->offset().y(), -card->height());
        });
        QTest::mouseClick(form->toggleButton(), Qt::LeftButton);
        // True while closing as well: the card has to stay visible until its movement has ended,
        // and is hidden after that.
        EXPECT_TRUE(card->isVisible());
        ASSERT_TRUE(form->isCardMoving());
        ASSERT_TRUE(processEventsUntil([&] { return !form->isCardMoving(); }));
        QObject::disconnect(counting);
        EXPECT_TRUE(sawHalfWay);
        // 150 ms in frames of 16 ms, counted from the first frame seen.
        EXPECT_GE(steps, 150 / FrameAnimationDriver::frameMilliseconds - 3);
        EXPECT_LE(steps, 150 / FrameAnimationDriver::frameMilliseconds + 2);
        EXPECT_EQ(form->cardShown(), opening ? 1.0 : 0.0);
        EXPECT_EQ(card->isVisible(), opening);
        EXPECT_FALSE(card->graphicsEffect()) << "at rest the card is drawn plainly";
    }
}

// Walks through the permission controls of one connected server and checks each change in the
// database. The server offers fetch_page and lookup_pages as read-only tools and create_page as
// one that writes.
TEST_F(ConnectorsSettingsTest, ToolPermissionsAreSplitByNameAndStoredPerTool)
{
    addConnected(serverRow("three", "Three"));
    open();
    ASSERT_TRUE(waitFor([&] { return section->connectedIds() == QStringList{"three"}; }));
    QTest::mouseClick(section->row("three")->chevron, Qt::LeftButton);
    // Good only until the first stored change: the section then renders the row again, so later
    // steps ask for section->row("three") anew.
    const auto* row = section->row("three");
    ASSERT_EQ(row->groups.size(), 2u);
    EXPECT_EQ(row->groups[0].label->text(), "Read-only tools (2)");
    EXPECT_EQ(row->groups[1].label->text(), "Write/delete tools (1)");
    EXPECT_EQ(row->groups[0].menu->currentText(), "Always allow");
    EXPECT_EQ(row->groups[1].menu->currentText(), "Needs approval");
    EXPECT_EQ(row->groups[1].menu->accessibleName(), "Permission level for Write/delete tools (1)");
    EXPECT_EQ(row->chevron->accessibleName(), "Collapse Three tool list");
    QAbstractButton* readNote = row->groups[0].checkboxes.at("fetch_page");
    EXPECT_EQ(readNote->accessibleName(), "fetch_page enabled");
    expectPlainButton(readNote, "fetch_page enabled");
    // Each tool's line ends in its info symbol, read out with the tool's name.
    ASSERT_TRUE(processEventsUntil([&] { return row->groups[0].label->x() > 0; }));
    for (const auto& group : row->groups) {
        for (const auto& [tool, box] : group.checkboxes) {
            QWidget* info = group.infoSymbols.at(tool);
            EXPECT_EQ(info->accessibleName(), "Info for " + tool);
            EXPECT_EQ(static_cast<design::SymbolView*>(info)->symbol(), "info.circle");
            // Position in the layout decides what comes first on the line, so the indexes are
            // compared and not pixel positions.
            QLayout* line = box->parentWidget()->layout();
            EXPECT_GT(line->indexOf(info), line->indexOf(box)) << "after the checkbox and the name";
            // A 20-point spacer, then the line's 8-point gap.
            EXPECT_EQ(box->x(), 28) << tool.toStdString();
        }
        EXPECT_EQ(group.label->x(), 28) << group.label->text().toStdString();
    }

    // Switching a tool off stores "deny"; on again stores its group's default.
    QTest::mouseClick(readNote, Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return storedConnector("three")->toolPermissions == R"({"fetch_page":"deny"})"; }));
    // The second click waits until the section shows the stored change. Pressed earlier, it could
    // meet the old box and act on the old state.
    ASSERT_TRUE(waitFor([&] { return section->row("three")->groups[0].checkboxes.at("fetch_page")->accessibleName() == "fetch_page disabled"; }));
    QTest::mouseClick(section->row("three")->groups[0].checkboxes.at("fetch_page"), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return parsedObject(storedConnector("three")->toolPermissions).value("fetch_page") == "allow"; }));

    QComboBox* writes = section->row("three")->groups[1].menu;
    // QComboBox emits activated for a choice made by the user and not for setCurrentIndex, so the
    // signal is sent directly. findData turns the stored value into the index the signal carries.
    writes->activated(writes->findData("allow"));
    ASSERT_TRUE(waitFor([&] { return parsedObject(storedConnector("three")->toolPermissions).value("create_page") == "allow"; }));
    EXPECT_EQ(parsedObject(storedConnector("three")->toolPermissions).value("fetch_page"), "allow") << "other members stay";

    // Two changes before the section sees the first both land.
    const MCPConnector held = section->connectors().front();
    // Both calls are given the same copy, taken before either change. If the second one started
    // from that copy's permissions, it would write the text back without lookup_pages, so an
    // update has to start from the row as stored.
    section->actions().updateToolPermission(held, "lookup_pages", "deny");
    section->actions().updateToolPermission(held, "create_page", "deny");
    // Read at once, without running the event loop, so both writes must be finished by the time
    // the calls return.
    const QJsonObject both = parsedObject(storedConnector("three")->toolPermissions);
    EXPECT_EQ(both.value("lookup_pages"), "deny");
    EXPECT_EQ(both.value("create_page"), "deny");
}

// Uses database triggers to make chosen writes fail while reads go on working, then checks three
// things for each control: the log line, the toast and the state the control goes back to.
TEST_F(ConnectorsSettingsTest, AFailedWriteIsLoggedAsTheControlThatMadeIt)
{
    // The write/delete group holds one tool, so its header and its checkbox
    // change the same member; the log still says which control failed.
    addConnected(serverRow("three", "Three"));
    MCPConnector off = serverRow("off", "Off");
    // Stored but not connected, so this row offers Reconnect, which is used further down.
    off.enabled = false;
    state->db().dbWriter().write([&](Database& db) { AssistantRows::insertConnector(db, off); });
    open();
    ASSERT_TRUE(waitFor([&] { return section->connectedIds() == QStringList{"three"}; }));
    QTest::mouseClick(section->row("three")->chevron, Qt::LeftButton);
    const auto* row = section->row("three");
    ASSERT_EQ(row->groups.size(), 2u);
    ASSERT_EQ(row->groups[1].checkboxes.size(), 1u);
    state->db().dbWriter().write([&](Database& db) {
        // Added after the rows and the section are in place, since it refuses updates of any
        // connector row from here on. Inserts still succeed until the second trigger.
        db.execute(QStringLiteral("CREATE TRIGGER refuse_connector_writes BEFORE UPDATE ON mcp_connector "
                                  "BEGIN SELECT RAISE(ABORT, 'refused for the test'); END"));
    });

    test::LogCapture log("wendril.app.DB.settings");
    QComboBox* writes = row->groups[1].menu;
    // The list is worked with real clicks and keys, unlike an emitted signal, so the menu does
    // move to the new choice and the test can see it being put back.
    QTest::mouseClick(writes, Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return writes->view()->isVisible(); }));
    // The list shows "Needs approval" chosen; the row above it is "Always allow".
    ASSERT_EQ(writes->currentIndex(), writes->findData("approval"));
    QTest::keyClick(writes->view(), Qt::Key_Up);
    QTest::keyClick(writes->view(), Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return !log.matching("update category permission error").isEmpty(); }));
    EXPECT_TRUE(log.matching("update tool permission error").isEmpty()) << log.lines().join("\n").toStdString();
    // The menu shows the stored choice again, and the window says it failed.
    EXPECT_EQ(writes->currentIndex(), writes->findData("approval"));
    EXPECT_EQ(toasts().count("Failed to save the tool permissions of Three"), 1) << toasts().join(" | ").toStdString();

    QAbstractButton* box = row->groups[1].checkboxes.begin()->second;
    ASSERT_TRUE(box->isChecked());
    QTest::mouseClick(box, Qt::LeftButton);
    // The log is the same one as before, and it held no such line until now, so this match belongs
    // to the checkbox.
    ASSERT_TRUE(waitFor([&] { return !log.matching("update tool permission error").isEmpty(); }));
    EXPECT_EQ(log.matching("ConnectorsSettings: update tool permission error:").size(), 1);
    EXPECT_TRUE(box->isChecked()) << "still switched on, as stored";
    // Toasts add up over the test: one from the menu and one from the checkbox.
    EXPECT_EQ(toasts().count("Failed to save the tool permissions of Three"), 2);

    // Reconnect on a switched-off connector whose switch cannot be stored
    // says so and connects nothing.
    ASSERT_TRUE(waitFor([&] { return section->row("off") && section->row("off")->reconnect; }));
    QTest::mouseClick(section->row("off")->reconnect, Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return toasts().contains("Failed to reconnect Off"); })) << toasts().join(" | ").toStdString();
    EXPECT_EQ(log.matching("ConnectorsSettings: reconnect connector error:").size(), 1);
    // The switch has to be stored before the connect, so a refused write leaves the row off and
    // starts no server.
    EXPECT_FALSE(storedConnector("off")->enabled);
    EXPECT_FALSE(toasts().contains("Off connected"));
    EXPECT_EQ(section->notConnectedIds(), QStringList{"off"});

    // A new connector the database refuses: a catalog entry added at one
    // press and a custom connector saved each say so, nothing connects, and
    // the custom form stays open with what was typed.
    state->db().dbWriter().write([&](Database& db) {
        // A separate trigger, because a new connector is an INSERT and the first one acts on
        // UPDATE alone.
        db.execute(QStringLiteral("CREATE TRIGGER refuse_connector_inserts BEFORE INSERT ON mcp_connector "
                                  "BEGIN SELECT RAISE(ABORT, 'refused for the test'); END"));
    });
    QTest::mouseClick(section->catalogList()->availableRow("notes")->add, Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return toasts().contains("Failed to add Notes"); })) << toasts().join(" | ").toStdString();
    EXPECT_FALSE(storedConnector("notes"));
    EXPECT_TRUE(section->catalogList()->availableIds().contains("notes")) << "still offered";

    settings::CustomConnectorForm* form = section->customForm();
    QTest::mouseClick(form->toggleButton(), Qt::LeftButton);
    ASSERT_TRUE(form->card()->isVisible());
    QTest::keyClicks(form->nameField(), QStringLiteral("Four"));
    QTest::keyClicks(form->commandField(), node());
    QTest::keyClicks(form->argsField(), threeToolServer());
    ASSERT_TRUE(form->saveButton()->isEnabled());
    QTest::mouseClick(form->saveButton(), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return toasts().contains("Failed to save connector"); })) << toasts().join(" | ").toStdString();
    // One failed save gives one toast, without a further one from a connect that was never tried.
    EXPECT_EQ(toasts().count("Failed to save connector"), 1);
    EXPECT_TRUE(form->card()->isVisible()) << "the form stays open";
    EXPECT_EQ(form->nameField()->text(), "Four");
    EXPECT_EQ(form->commandField()->text(), node());
    EXPECT_EQ(form->argsField()->text(), threeToolServer());
    EXPECT_EQ(section->connectedIds(), QStringList{"three"});
    EXPECT_FALSE(toasts().contains("Four connected"));
}

// Runs without the fixture: these functions work on a connector's permission text and a tool's
// name alone, so neither a window nor a database is needed.
TEST(ConnectorPermissions, EffectiveAndGroupValuesFollowTheStoredChoices)
{
    const auto with = [](std::optional<QString> text) {
        MCPConnector connector;
        connector.id = "c";
        connector.toolPermissions = std::move(text);
        return connector;
    };
    using Section = settings::ConnectorToolEditor;
    // Without stored choices the tool's name decides: "list_items" counts as reading and is
    // allowed, while names that create, run or execute need approval.
    EXPECT_EQ(Section::effectivePermission("list_items", with(std::nullopt)), "allow");
    EXPECT_EQ(Section::effectivePermission("create_item", with(std::nullopt)), "approval");
    EXPECT_EQ(Section::effectivePermission("run_query", with(std::nullopt)), "approval");
    EXPECT_EQ(Section::effectivePermission("exec", with(std::nullopt)), "approval");
    EXPECT_EQ(Section::effectivePermission("list_items", with(R"({"list_items":"deny"})")), "deny");
    // Text that cannot be parsed counts as no choices, so the default for the name applies.
    EXPECT_EQ(Section::effectivePermission("list_items", with("not json")), "allow");
    EXPECT_EQ(Section::effectivePermission("list_items", with(R"({"list_items":"deny","x":1})")), "allow")
        << "an object with a number counts as no choices";
    // A stored string is returned as it is, even when it is none of the known levels.
    EXPECT_EQ(Section::effectivePermission("list_items", with(R"({"list_items":"sometimes"})")), "sometimes");

    const QStringList group{"a_list", "b_list"};
    // The third argument is the group's default. A level shared by both tools is returned, so two
    // "approval" values win over "allow". Mixed levels fall back to the default, and so do two
    // "deny" values, which stand for tools switched off and not for a level of the group.
    EXPECT_EQ(Section::categoryPermissionValue(with(std::nullopt), group, "allow"), "allow");
    EXPECT_EQ(Section::categoryPermissionValue(with(R"({"a_list":"approval","b_list":"approval"})"), group, "allow"), "approval");
    EXPECT_EQ(Section::categoryPermissionValue(with(R"({"a_list":"approval","b_list":"allow"})"), group, "allow"), "allow");
    EXPECT_EQ(Section::categoryPermissionValue(with(R"({"a_list":"deny","b_list":"deny"})"), group, "approval"), "approval");
}

// Takes one connector through both answers to the question and back again. Disconnecting must
// switch the row off without deleting it, since Reconnect starts from what is stored.
TEST_F(ConnectorsSettingsTest, DisconnectAsksFirstKeepsTheRowAndReconnectBringsItBack)
{
    addConnected(serverRow("three", "Three"));
    open();
    ASSERT_TRUE(waitFor([&] { return section->connectedIds() == QStringList{"three"}; }));
    EXPECT_EQ(section->row("three")->dot->accessibleName(), "Connected");
    EXPECT_EQ(section->row("three")->disconnect->accessibleName(), "Disconnect Three");

    QTest::mouseClick(section->row("three")->disconnect, Qt::LeftButton);
    ASSERT_TRUE(section->disconnectDialog());
    EXPECT_EQ(section->disconnectDialog()->text(), "Disconnect Three?");
    EXPECT_EQ(section->disconnectDialog()->informativeText(), "Pemmo will no longer have access to this connector's tools.");
    section->disconnectDialog()->reject();
    design::test::spin(50);
    EXPECT_TRUE(storedConnector("three")->enabled) << "dismissing disconnects nothing";

    QTest::mouseClick(section->row("three")->disconnect, Qt::LeftButton);
    ASSERT_TRUE(section->disconnectDialog());
    // The dialog's buttons are found by their text, because the confirming one is a button with
    // its own label.
    for (QAbstractButton* button : section->disconnectDialog()->buttons()) {
        if (button->text() == "Disconnect")
            button->click();
    }
    ASSERT_TRUE(waitFor([&] { return toasts().contains("Three disconnected"); }));
    const std::optional<MCPConnector> kept = storedConnector("three");
    ASSERT_TRUE(kept);
    EXPECT_FALSE(kept->enabled);
    // Waits for the rebuilt row as well as for the list, so that the reconnect button used below
    // exists.
    ASSERT_TRUE(waitFor([&] { return section->notConnectedIds() == QStringList{"three"} && section->row("three")->reconnect; }));
    EXPECT_FALSE(section->row("three")->disconnect);
    EXPECT_EQ(section->row("three")->dot->accessibleName(), "Disconnected");
    EXPECT_FALSE(section->catalogList()->availableIds().contains("three"));

    QTest::mouseClick(section->row("three")->reconnect, Qt::LeftButton);
    // A count of 1 shows that the connect made during setup, which went straight to the registry,
    // left no toast of its own.
    ASSERT_TRUE(waitFor([&] { return toasts().count("Three connected") == 1; }));
    EXPECT_TRUE(storedConnector("three")->enabled);
    ASSERT_TRUE(waitFor([&] { return section->connectedIds() == QStringList{"three"}; }));
}

// Without a connector registry (the assistant's session not up) a row has no
// tools to show, and Reconnect stores the connector as enabled but says it
// could not connect.
TEST_F(ConnectorsSettingsTest, WithoutARegistryReconnectSaysTheSessionIsNotReadyAndTheRowHasNoTools)
{
    // Cleared before the section is built, so the section never meets a registry in this test.
    state->aiSessionManager().toolExecutor().mcpRegistry = nullptr;
    MCPConnector off = serverRow("three", "Three");
    // A switched-off row is the one that offers Reconnect.
    off.enabled = false;
    state->db().dbWriter().write([&](Database& db) { AssistantRows::insertConnector(db, off); });
    open();
    ASSERT_TRUE(waitFor([&] { return section->row("three") && section->row("three")->reconnect; }));

    QTest::mouseClick(section->row("three")->chevron, Qt::LeftButton);
    ASSERT_TRUE(section->row("three")->noTools);
    EXPECT_TRUE(section->row("three")->groups.empty());
    QAccessibleInterface* noTools = QAccessible::queryAccessibleInterface(section->row("three")->noTools);
    ASSERT_TRUE(noTools);
    EXPECT_EQ(noTools->text(QAccessible::Name), "No tools discovered yet.");

    QTest::mouseClick(section->row("three")->reconnect, Qt::LeftButton);
    // The switch is stored first and the connect tried afterwards, so the row ends up enabled even
    // though this message reports a failure.
    ASSERT_TRUE(waitFor([&] { return toasts().contains("Failed to connect Three: AI session not ready"); }))
        << toasts().join(" | ").toStdString();
    EXPECT_TRUE(storedConnector("three")->enabled) << "the connector stays enabled";
}

// A log-out while a connector's server is still starting ends the session,
// its toasts and its registry first: the late answer reaches none of them.
TEST_F(ConnectorsSettingsTest, ALogOutWhileAConnectorStartsLeavesItsLateAnswerUntold)
{
    for (const bool reconnect : {true, false}) {
        SCOPED_TRACE(reconnect ? "Reconnect" : "Disconnect");
        // The round before ended by destroying the state, so each round starts one of its own.
        start(/*seedMode=*/true);
        ASSERT_TRUE(state);
        const QString id = reconnect ? QStringLiteral("slow-on") : QStringLiteral("slow-off");
        MCPConnector slow = serverRow(id, QStringLiteral("Slow"), {"slow-list"});
        // The row has to begin in the opposite position to the action: off for Reconnect, and on
        // and connected for Disconnect.
        slow.enabled = !reconnect;
        if (reconnect)
            state->db().dbWriter().write([&](Database& db) { AssistantRows::insertConnector(db, slow); });
        else
            addConnected(slow);
        open();
        ASSERT_TRUE(waitFor([&] { return section->row(id) && (reconnect ? section->row(id)->reconnect
                                                                                : section->row(id)->disconnect); }));
        if (reconnect) {
            QTest::mouseClick(section->row(id)->reconnect, Qt::LeftButton);
        } else {
            QTest::mouseClick(section->row(id)->disconnect, Qt::LeftButton);
            ASSERT_TRUE(section->disconnectDialog());
            for (QAbstractButton* button : section->disconnectDialog()->buttons())
                if (button->text() == "Disconnect")
                    QTest::mouseClick(button, Qt::LeftButton);
        }
        // No event is handled between the click and these two lines, so the work started by the
        // click is still under way when its section and then its state are destroyed.
        section.reset();
        state.reset();
        // The server answers 200 ms on, or is stopped; nothing is left to tell.
        EXPECT_FALSE(processEventsUntil([] { return false; }, 600));
    }
}

// The server connects and lists its tools but does not answer the later probe, so this covers a
// connection that fails after it has succeeded.
TEST_F(ConnectorsSettingsTest, AServerThatStopsAnsweringTurnsNotRespondingOnTheProbeAndOffersRetry)
{
    addConnected(serverRow("hung", "Hung", {"hung-ping"}));
    // Shows that the start went well; the failure waited for below can then come only from the
    // probe.
    ASSERT_TRUE(registry().connectionStatus().value("hung", MCPConnectionStatus::disconnected()).isConnected());
    open();
    ASSERT_TRUE(waitFor([&] { return section->notConnectedIds() == QStringList{"hung"}; }));
    const auto* row = section->row("hung");
    ASSERT_TRUE(row->failure);
    EXPECT_EQ(row->failure->text(), "Connection failed: Not responding \u2014 use Retry to reconnect");
    EXPECT_EQ(row->failure->toolTip(), "Not responding \u2014 use Retry to reconnect");
    // Given little width the line stops at two lines, cut at the end.
    const QSize roomy = row->failure->size();
    // The height asked for is the label's own answer for a width of 90, so the limit of two lines
    // must come from the label and not from a height that is too small.
    row->failure->resize(90, row->failure->heightForWidth(90));
    EXPECT_EQ(row->failure->shownLines().size(), 2);
    EXPECT_TRUE(row->failure->isTruncated());
    EXPECT_TRUE(row->failure->shownLines().last().endsWith(QChar(0x2026)));
    row->failure->resize(roomy);
    EXPECT_EQ(row->dot->accessibleName(), "Connection failed: Not responding \u2014 use Retry to reconnect");
    ASSERT_TRUE(row->retry);
    EXPECT_EQ(row->retry->accessibleName(), "Retry connecting Hung");
    QTest::mouseClick(row->retry, Qt::LeftButton);
    // Retry starts the server again, and the connect itself succeeds because the server fails to
    // answer probes alone.
    ASSERT_TRUE(waitFor([&] { return toasts().contains("Hung connected"); }));
    EXPECT_TRUE(storedConnector("hung")->enabled) << "retry writes nothing";
}

// A row another version wrote badly stops no other connector at the start:
// in the settings window, under the assistant's section, it shows as failed
// with what to do about it, while the one beside it runs.
TEST_F(ConnectorsSettingsTest, AnUnreadableRowShowsAsFailedInTheSettingsWindowWhileTheOthersRun)
{
    state->db().dbWriter().write([&](Database& db) {
        AssistantRows::insertConnector(db, serverRow("three", "Three"));
        AssistantRows::insertConnector(db, serverRow("broken", "Broken"));
        // Spoils the time in one column and leaves the command and arguments intact, so the row
        // fails in reading and not in starting a server.
        db.execute(QStringLiteral("UPDATE mcp_connector SET created_at = 'not a time' WHERE id = 'broken'"));
    });
    preferences.setValue(settings::PemmoSettingsSection::powerModeKey, true);
    // The next launch connects the rows switched on.
    start(/*seedMode=*/true);
    ASSERT_TRUE(state);
    state->setAnalytics(&analytics);

    settingsWindow = std::make_unique<settings::SettingsView>(
        window::settingsViewSources(*state), design.context, windowEnvironment);
    settingsWindow->resize(720, 640);
    settingsWindow->show();
    design::test::spin(30);
    QTest::mouseClick(settingsWindow->sidebar()->row(QStringLiteral("pemmo")), Qt::LeftButton);
    EXPECT_EQ(settingsWindow->selectedSection(), "pemmo");
    // This section belongs to the settings window. The fixture's own section is not built in this
    // test, so the checks go through this pointer.
    ConnectorsSettingsSection* shown = settingsWindow->pemmoSection()->connectorsSection();
    ASSERT_TRUE(shown);
    ASSERT_TRUE(waitFor([&] {
        return shown->connectedIds() == QStringList{"three"} && shown->notConnectedIds() == QStringList{"broken"};
    })) << shown->connectedIds().join(',').toStdString() << " / " << shown->notConnectedIds().join(',').toStdString();
    EXPECT_FALSE(registry().toolNames("three").isEmpty()) << "the readable connector offers its tools";

    // The failure line as the user reads it: shown, laid out whole.
    const QString failed = "Connection failed: Its saved settings can't be read \u2014 disconnect it and add it again "
                           "as a custom connector";
    // Gives the text only when the row exists, its failure line can be seen in the window and
    // nothing of it is cut off; otherwise it gives an empty string, which matches no expected
    // line. Wrapped lines are joined with a blank, so the result does not depend on where they
    // break.
    const auto shownLine = [&]() -> QString {
        const auto* row = shown->row("broken");
        if (!row || !row->failure || !row->failure->isVisibleTo(settingsWindow.get()) || row->failure->isTruncated())
            return {};
        return row->failure->shownLines().join(QLatin1Char(' '));
    };
    ASSERT_TRUE(waitFor([&] { return shownLine() == failed; })) << shownLine().toStdString();
    EXPECT_EQ(shown->row("broken")->dot->accessibleName(), failed);
    EXPECT_TRUE(registry().toolNames("broken").isEmpty());

    // Retry has nothing to start: the line stays, and the toast says why.
    ASSERT_TRUE(shown->row("broken")->retry);
    QTest::mouseClick(shown->row("broken")->retry, Qt::LeftButton);
    const QString retried = "Failed to connect Broken: Its saved settings can't be read \u2014 disconnect it and add it "
                            "again as a custom connector";
    ASSERT_TRUE(waitFor([&] { return toasts().contains(retried); })) << toasts().join(" | ").toStdString();
    EXPECT_EQ(shownLine(), failed);

    // Switched off and on again, the row keeps all it had: the card's copy
    // stands in for a row it could not read.
    const auto storedColumns = [&] {
        return state->db().dbWriter().read([](Database& db) {
            // Selects the columns as plain text, because reading the row as a connector is exactly
            // what its created_at prevents.
            const std::optional<Row> found = db.fetchOne(
                QStringLiteral("SELECT command, args, created_at, enabled FROM mcp_connector WHERE id = 'broken'"));
            QStringList columns;
            // Without a row the list stays empty, which the size check after the first call would
            // report.
            for (int column = 0; found && column < 4; ++column)
                columns << found->at(column).toText();
            return columns;
        });
    };
    const QStringList before = storedColumns();
    ASSERT_EQ(before.size(), 4);
    QTest::mouseClick(shown->row("broken")->disconnect, Qt::LeftButton);
    ASSERT_TRUE(shown->disconnectDialog());
    for (QAbstractButton* button : shown->disconnectDialog()->buttons())
        if (button->text() == "Disconnect")
            QTest::mouseClick(button, Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return toasts().contains("Broken disconnected"); }));
    // Disconnecting may change the enabled column and nothing else; the unreadable time has to
    // survive as it was, too.
    EXPECT_EQ(storedColumns(), (QStringList{before[0], before[1], before[2], QStringLiteral("0")}));
    ASSERT_TRUE(waitFor([&] { return shown->row("broken") && shown->row("broken")->reconnect; }));
    QTest::mouseClick(shown->row("broken")->reconnect, Qt::LeftButton);
    // value(3) gives an empty string when the list is short, so a row that is missing keeps the
    // wait going instead of reading out of range.
    ASSERT_TRUE(waitFor([&] { return storedColumns().value(3) == "1"; }));
    EXPECT_EQ(storedColumns(), before);
    // Reconnected, it says again what it said, not what a start of nothing
    // would say.
    ASSERT_TRUE(waitFor([&] { return toasts().count(retried) == 2; })) << toasts().join(" | ").toStdString();
    ASSERT_TRUE(waitFor([&] { return shownLine() == failed; })) << shownLine().toStdString();
}

// The empty page still needs its heading, its explanation and a way to add a connector by hand.
TEST_F(ConnectorsSettingsTest, WithoutCatalogOrConnectorsOnlyTheHeadingAndTheButtonShow)
{
    // Replaces the catalog before the section reads it. An entry with nothing but an id is dropped
    // altogether, unlike "bare", which has a name and is shown as coming soon.
    writeCatalog(QJsonArray{QJsonObject{{"id", "broken"}}});
    open();
    EXPECT_TRUE(section->catalog().isEmpty());
    EXPECT_TRUE(section->catalogList()->availableIds().isEmpty());
    EXPECT_TRUE(section->connectedIds().isEmpty());
    EXPECT_TRUE(section->notConnectedIds().isEmpty());
    EXPECT_TRUE(section->customForm()->toggleButton()->isVisible());
    // An empty answer means that both texts were found in the drawn page.
    EXPECT_EQ(design::test::notDrawn(section.get(), {"Connectors", "Connect external tools to Pemmo."}), QString());
}

}  // namespace
}  // namespace wendril::test
