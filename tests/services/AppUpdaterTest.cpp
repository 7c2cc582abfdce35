/*
 * Drives the update code from both ends. The first half puts a scripted framework under
 * AppUpdater: a test calls the driver as a framework would, lets pending events run, then reads
 * the banner state and the check answer. The second half runs SignedFeedUpdater against a local
 * feed, with a recording driver in place of AppUpdater, and compares the order of the driver
 * events and the bytes of the program file. Both halves use a fixed clock, so due times and check
 * dates are exact.
 */
#include "services/AppUpdater.h"
#include "services/SignedFeedUpdater.h"

#include "support/FakeBackend.h"
#include "support/Printers.h"
#include "support/SyncFixtures.h"
#include "support/TestValues.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QNetworkAccessManager>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sodium.h>

namespace wendril {
namespace {

// A framework that does only what the test tells it, and tells the driver
// what the test says.
class ScriptedFramework final : public UpdateFramework {
public:
    bool canCheck = true;
    // Empty means that no check is recorded, which counts as due. The check methods below don't
    // update it, so a test must move it by hand.
    std::optional<QDateTime> lastCheck;
    int backgroundChecks = 0;
    int userChecks = 0;

    bool start(QString*) override { return true; }
    void setAutomaticallyDownloadsUpdates(bool) override {}
    bool canCheckForUpdates() const override { return canCheck; }
    std::optional<QDateTime> lastUpdateCheckDate() const override { return lastCheck; }
    void checkForUpdatesInBackground() override { ++backgroundChecks; }
    void checkForUpdates() override { ++userChecks; }
    // Dereferences driver() unchecked, so a driver must be set by then; the tests call it only
    // after the fixture has built the AppUpdater.
    UpdateUserDriver& tell() { return *driver(); }
    void setCanCheck(bool can)
    {
        // The value changes before the signal goes out, so a slot that asks canCheckForUpdates()
        // already sees the new answer.
        canCheck = can;
        Q_EMIT canCheckForUpdatesChanged();
    }
};

// Member order matters: clock and framework must exist before updater, whose constructor takes
// both. The unique_ptr hands over ownership of the framework; the raw pointer stays only for
// scripting it and must not be deleted here.
struct UpdaterFixture {
    FixedClock clock{test::utc(2026, 3, 4, 9, 0, 0)};
    ScriptedFramework* framework = new ScriptedFramework;
    AppUpdater updater{std::unique_ptr<UpdateFramework>(framework), clock};

    // Handles what is pending and returns without waiting, which is enough because the scripted
    // framework does no work in the background.
    void settle() { QCoreApplication::processEvents(); }
    std::optional<AppUpdater::CheckAnswer> answer()
    {
        // Settling first makes an expected nullopt mean that no answer came, rather than that one
        // is still queued.
        settle();
        return updater.checkAnswer();
    }
};

using Answer = AppUpdater::CheckAnswer;

TEST(AppUpdater, ChecksInTheBackgroundOnlyWhenDue)
{
    UpdaterFixture f;
    EXPECT_EQ(f.framework->backgroundChecks, 1) << "no check recorded yet: the first allowed moment checks";
    // This pins the interval between 8 and 10 minutes: a check 480 seconds old leaves the count at
    // 1, one 600 seconds old raises it to 2.
    f.framework->lastCheck = f.clock.now().addSecs(-8 * 60);
    f.updater.applicationBecameActive();
    EXPECT_EQ(f.framework->backgroundChecks, 1);
    f.framework->lastCheck = f.clock.now().addSecs(-10 * 60);
    f.updater.applicationBecameActive();
    EXPECT_EQ(f.framework->backgroundChecks, 2);

    // While checks are blocked, neither activation nor a user request may reach the framework. The
    // last check stays ten minutes old throughout, so the check is still due when the signal
    // comes.
    f.framework->setCanCheck(false);
    f.settle();
    EXPECT_FALSE(f.updater.canCheckForUpdates());
    f.updater.applicationBecameActive();
    f.updater.checkForUpdates();
    EXPECT_EQ(f.framework->backgroundChecks, 2);
    EXPECT_EQ(f.framework->userChecks, 0);
    f.framework->setCanCheck(true);
    f.settle();
    EXPECT_EQ(f.framework->backgroundChecks, 3) << "checks allowed again: the due check runs at once";
}

TEST(AppUpdater, ABackgroundDownloadShowsTheBannerAndInstallsOnce)
{
    UpdaterFixture f;
    int installs = 0;
    EXPECT_TRUE(f.framework->tell().updateDownloadedInBackground({"1.5.0", "1.5"}, [&] { ++installs; }));
    f.settle();
    EXPECT_TRUE(f.updater.updateReady());
    EXPECT_EQ(f.updater.readyVersion(), QStringLiteral("1.5.0"));
    // The first call uses up the install callback, so the second finds nothing to run. Running it
    // again would give a count of 2.
    f.updater.installNow();
    f.updater.installNow();
    EXPECT_EQ(installs, 1);
}

TEST(AppUpdater, AUserCheckAnswersOnceAndBackgroundResultsStaySilent)
{
    UpdaterFixture f;
    // No user check is open, so neither result may turn into an answer.
    f.framework->tell().noUpdateFound("background");
    f.framework->tell().updaterError("background failure");
    EXPECT_EQ(f.answer(), std::nullopt);

    f.framework->tell().userInitiatedCheckStarted();
    f.framework->tell().noUpdateFound("newest");
    EXPECT_EQ(f.answer(), Answer::UpToDate);
    // The user check ended with its one answer. After the clearing, the next noUpdateFound()
    // counts as a background result and must not bring the answer back.
    f.updater.clearCheckAnswer();
    f.framework->tell().noUpdateFound("again");
    EXPECT_EQ(f.answer(), std::nullopt);

    f.framework->tell().userInitiatedCheckStarted();
    f.framework->tell().updaterError("offline");
    EXPECT_EQ(f.answer(), Answer::Failed);
}

// What an error means depends on how far the user check has come: Failed before an update is
// found, InstallFailed once the download was chosen, and nothing after the update is ready.
TEST(AppUpdater, AUserCheckDownloadsWhatItFoundAndReportsAFailedInstall)
{
    UpdaterFixture f;
    std::vector<UpdateChoice> replies;
    f.framework->tell().userInitiatedCheckStarted();
    f.framework->tell().updateFound({"1.5.0", "1.5"}, UpdateStage::NotDownloaded, true,
        [&](UpdateChoice choice) { replies.push_back(choice); });
    // There is no settle() before this, so the updater has to reply inside the updateFound() call.
    // Comparing the whole list also shows that it replied just once.
    EXPECT_EQ(replies, std::vector<UpdateChoice>{UpdateChoice::Install}) << "not downloaded: download it at once";
    f.framework->tell().updaterError("download failed");
    EXPECT_EQ(f.answer(), Answer::InstallFailed);
    EXPECT_FALSE(f.updater.updateReady());

    UpdaterFixture g;
    g.framework->tell().userInitiatedCheckStarted();
    g.framework->tell().updateFound({"1.5.0", "1.5"}, UpdateStage::NotDownloaded, true, [](UpdateChoice) {});
    std::vector<UpdateChoice> install;
    // This second reply is held back until the user acts: the list stays empty until installNow(),
    // and a repeated call adds nothing.
    g.framework->tell().readyToInstall([&](UpdateChoice choice) { install.push_back(choice); });
    g.framework->tell().updaterError("later");
    EXPECT_EQ(g.answer(), std::nullopt) << "after ready to install an error shows nothing";
    EXPECT_TRUE(g.updater.updateReady());
    EXPECT_EQ(g.updater.readyVersion(), QStringLiteral("1.5.0"));
    g.updater.installNow();
    g.updater.installNow();
    EXPECT_EQ(install, std::vector<UpdateChoice>{UpdateChoice::Install});
}

TEST(AppUpdater, AnUpdateAlreadyDownloadedShowsTheBannerAndADismissalHidesIt)
{
    UpdaterFixture f;
    int replies = 0;
    f.framework->tell().userInitiatedCheckStarted();
    // At stage Downloaded the updater keeps the reply for installNow() and shows the banner, where
    // NotDownloaded made it reply at once.
    f.framework->tell().updateFound({"1.6.0", "1.6"}, UpdateStage::Downloaded, true, [&](UpdateChoice) { ++replies; });
    EXPECT_EQ(f.answer(), std::nullopt);
    EXPECT_TRUE(f.updater.updateReady());
    // The dismissal has to drop the held reply along with the banner. Otherwise installNow() below
    // would still answer it and replies would become 1.
    f.framework->tell().dismissInstallation();
    f.settle();
    EXPECT_FALSE(f.updater.updateReady());
    EXPECT_EQ(f.updater.readyVersion(), std::nullopt);
    f.updater.installNow();
    EXPECT_EQ(replies, 0);
}

// --- The signed feed against a fake feed on this computer ---------------------

struct Keys {
    unsigned char publicKey[crypto_sign_PUBLICKEYBYTES];
    unsigned char secretKey[crypto_sign_SECRETKEYBYTES];
    Keys()
    {
        // libsodium must be initialised before keys are made. It returns 0 the first time and 1
        // when already initialised, so later instances pass too; only -1 is a failure.
        EXPECT_GE(sodium_init(), 0);
        // Each instance draws a new random pair, so a signature by one Keys object doesn't verify
        // under the key of another. The bad signature test relies on this.
        crypto_sign_keypair(publicKey, secretKey);
    }
    QByteArray publicBase64() const
    {
        // The length is passed because a raw key may hold zero bytes, at which a plain C string
        // would end.
        return QByteArray(reinterpret_cast<const char*>(publicKey), crypto_sign_PUBLICKEYBYTES).toBase64();
    }
    // The feed's signature: the version with the bytes.
    QByteArray sign(const QString& version, const QByteArray& data) const
    {
        return SignedFeedUpdater::sign(
            version, data, QByteArray(reinterpret_cast<const char*>(secretKey), crypto_sign_SECRETKEYBYTES));
    }
    // A plain Ed25519 signature of the bytes alone, which says nothing of
    // their version.
    QByteArray signBytes(const QByteArray& data) const
    {
        unsigned char signature[crypto_sign_BYTES];
        // The place for the signature length may be null, since a detached Ed25519 signature has a
        // fixed size.
        crypto_sign_detached(signature, nullptr, reinterpret_cast<const unsigned char*>(data.constData()),
            quint64(data.size()), secretKey);
        return QByteArray(reinterpret_cast<const char*>(signature), crypto_sign_BYTES);
    }
};

class RecordingDriver final : public UpdateUserDriver {
public:
    // One text per driver call, in call order. Tests compare the whole list, so an extra, missing
    // or reordered step fails.
    QStringList events;
    std::function<void()> installNow;
    std::function<void(UpdateChoice)> reply;

    bool updateDownloadedInBackground(const UpdateItem& item, std::function<void()> install) override
    {
        events << "downloaded " + item.version;
        installNow = std::move(install);
        return true;
    }
    void userInitiatedCheckStarted() override { events << "user check"; }
    void updateFound(const UpdateItem& item, UpdateStage, bool, std::function<void(UpdateChoice)> r) override
    {
        events << "found " + item.version;
        // Answering at once lets a user check go on to the download without help from the test.
        r(UpdateChoice::Install);
    }
    void noUpdateFound(const QString&) override { events << "no update"; }
    void updaterError(const QString& error) override { events << "error: " + error; }
    void downloadStarted() override { events << "download"; }
    void extractionStarted() override { events << "verify"; }
    void readyToInstall(std::function<void(UpdateChoice)> r) override
    {
        events << "ready";
        reply = std::move(r);
    }
    void dismissInstallation() override { events << "dismissed"; }
};

// Sets up an installed program in a temporary folder and a feed that offers its replacement. The
// updater is the last member and so is destroyed first, while the driver, clock, network and
// folder it was given still exist.
struct FeedFixture {
    Keys keys;
    test::FakeBackend feed;
    QNetworkAccessManager network;
    QTemporaryDir folder;
    FixedClock clock{test::utc(2026, 3, 4, 9, 0, 0)};
    RecordingDriver driver;
    QStringList relaunched;
    QByteArray newProgram = QByteArray("#!/bin/sh\necho new\n").repeated(50);
    std::unique_ptr<SignedFeedUpdater> updater;

    FeedFixture()
    {
        QFile program(programPath());
        EXPECT_TRUE(program.open(QIODevice::WriteOnly));
        program.write("old program");
        program.close();
        // The old program starts out executable; the install test checks that its replacement is
        // executable too.
        program.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        updater = std::make_unique<SignedFeedUpdater>(configuration(), clock, &network);
        updater->setDriver(&driver);
        updater->setAutomaticallyDownloadsUpdates(true);
        // Every feed made by serve() links to this path, whatever version it names, so a feed
        // offering 9.9.9 delivers the same bytes.
        feed.route("GET", "/download/wendril-1.5.0", test::FakeResponse{200, {}, newProgram, 0, false});
    }
    QString programPath() const { return folder.filePath("wendril"); }
    // The installed version is 1.4.0, so 1.5.0 is an update and 1.4.0 is not. Relaunching only
    // records the path and starts no process. The callback captures this fixture, so no updater
    // using it may outlive the fixture.
    SignedFeedUpdater::Configuration configuration()
    {
        return {feed.baseURL().resolved(QUrl("/feed.json")), keys.publicBase64(), "1.4.0", programPath(),
            folder.filePath("updates"), [this](const QString& path) { relaunched << path; }};
    }
    // Signature and version are separate arguments, so a test can sign one version and offer
    // another. An empty signature becomes an empty string in the feed.
    void serve(const QByteArray& signature, const QString& version = "1.5.0")
    {
        feed.route("GET", "/feed.json",
            test::FakeResponse::json(200,
                QJsonObject{{"version", version}, {"display_version", "1.5"},
                    {"url", feed.baseURL().resolved(QUrl("/download/wendril-1.5.0")).toString()},
                    {"size", newProgram.size()}, {"signature", QString::fromLatin1(signature.toBase64())}}));
    }
    QByteArray program() const
    {
        QFile file(programPath());
        // An unreadable file gives empty bytes, which match neither the old nor the new program,
        // so the comparisons fail.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // Being allowed to check again marks the end of the running check, download included. Call it
    // after starting a check; before that it could be true already.
    bool settled() { return test::processEventsUntil([&] { return updater->canCheckForUpdates(); }); }
};

TEST(SignedFeedUpdater, AVerifiedBackgroundDownloadIsInstalledAndRelaunched)
{
    FeedFixture f;
    f.serve(f.keys.sign("1.5.0", f.newProgram));
    QString error;
    ASSERT_TRUE(f.updater->start(&error)) << error.toStdString();
    f.updater->checkForUpdatesInBackground();
    ASSERT_TRUE(f.settled());
    // This must be an ASSERT: the driver's installNow is filled in together with this event, and
    // calling an empty std::function throws.
    ASSERT_EQ(f.driver.events, QStringList{"downloaded 1.5.0"});
    EXPECT_EQ(f.program(), QByteArray("old program")) << "nothing changes before the user installs";
    f.driver.installNow();
    EXPECT_EQ(f.program(), f.newProgram);
    EXPECT_TRUE(QFileInfo(f.programPath()).isExecutable());
    EXPECT_EQ(f.relaunched, QStringList{f.programPath()});
    EXPECT_EQ(f.updater->lastUpdateCheckDate(), f.clock.now());
}

TEST(SignedFeedUpdater, ABadOrMissingSignatureInstallsNothing)
{
    // The elements only select the case. A non-empty one means a signature by a foreign key, made
    // anew below for this fixture's bytes; the empty one means none.
    for (const QByteArray& signature : {FeedFixture().keys.sign("1.5.0", "something else"), QByteArray()}) {
        FeedFixture f;
        f.serve(signature.isEmpty() ? signature : Keys().sign("1.5.0", f.newProgram));  // another key, or none
        ASSERT_TRUE(f.updater->start(nullptr));
        f.updater->checkForUpdates();
        ASSERT_TRUE(f.settled());
        // Without a signature the check stops early: the user check and the error make 2 events.
        // With a wrong key the update is found, downloaded and verified first, so the error is the
        // fifth.
        ASSERT_EQ(f.driver.events.size(), signature.isEmpty() ? 2 : 5) << f.driver.events.join(" | ").toStdString();
        EXPECT_TRUE(f.driver.events.last().startsWith("error: ")) << f.driver.events.last().toStdString();
        // A refused download must leave nothing behind that quitting could install.
        f.updater->installOnQuit();
        EXPECT_EQ(f.program(), QByteArray("old program"));
        EXPECT_TRUE(f.relaunched.isEmpty());
    }
}

// An older build, signed when it was released, offered under a newer
// version: the signature covers the version it was released as (or, in a
// plain signature of the bytes, none), so it is refused.
TEST(SignedFeedUpdater, AnOlderSignedBuildOfferedAsNewerIsNotInstalled)
{
    for (const bool plain : {true, false}) {
        FeedFixture f;
        f.serve(plain ? f.keys.signBytes(f.newProgram) : f.keys.sign("1.3.0", f.newProgram), "9.9.9");
        ASSERT_TRUE(f.updater->start(nullptr));
        // A background check doesn't report its steps to the driver, so the refusal is the only
        // event.
        f.updater->checkForUpdatesInBackground();
        ASSERT_TRUE(f.settled());
        EXPECT_EQ(f.driver.events,
            QStringList{"error: The update's signature does not match; it was not installed"})
            << (plain ? "plain" : "1.3.0");
        f.updater->installOnQuit();
        EXPECT_EQ(f.program(), QByteArray("old program"));
    }
    // The text has 9 bytes where an Ed25519 secret key has 64, and sign() answers with an empty
    // array.
    EXPECT_TRUE(SignedFeedUpdater::sign("1.5.0", "bytes", "short key").isEmpty());
}

TEST(SignedFeedUpdater, AUserCheckWalksEveryStepAndAnOlderFeedIsNoUpdate)
{
    FeedFixture f;
    f.serve(f.keys.sign("1.5.0", f.newProgram));
    ASSERT_TRUE(f.updater->start(nullptr));
    f.updater->checkForUpdates();
    ASSERT_TRUE(f.settled());
    EXPECT_EQ(f.driver.events, (QStringList{"user check", "found 1.5.0", "download", "verify", "ready"}));
    // Quitting installs the ready update without waiting for the user's reply.
    f.updater->installOnQuit();
    EXPECT_EQ(f.program(), f.newProgram);
    EXPECT_TRUE(f.relaunched.isEmpty()) << "installed on quit: no relaunch";

    FeedFixture same;
    // The offered version equals the installed one and the signature is valid, so only the version
    // comparison can turn it down.
    same.serve(same.keys.sign("1.4.0", same.newProgram), "1.4.0");
    ASSERT_TRUE(same.updater->start(nullptr));
    same.updater->checkForUpdatesInBackground();
    ASSERT_TRUE(same.settled());
    EXPECT_EQ(same.driver.events, QStringList{"no update"});
}

TEST(SignedFeedUpdater, StaysOffWithoutFeedOrKeyAndForPackagedInstalls)
{
    FeedFixture f;
    // Each case below starts from this working configuration and changes one field, so the reason
    // can only come from that field.
    SignedFeedUpdater::Configuration configuration = f.configuration();
    EXPECT_EQ(SignedFeedUpdater::disabledReason(configuration), std::nullopt);
    configuration.programPath = QStringLiteral("/usr/bin/env");
    EXPECT_NE(SignedFeedUpdater::disabledReason(configuration), std::nullopt);
    configuration = f.configuration();
    configuration.publicKey.clear();
    EXPECT_NE(SignedFeedUpdater::disabledReason(configuration), std::nullopt);
    configuration = f.configuration();
    // Plain http to an outside host is refused, while the same address over https is allowed.
    configuration.feedUrl = QUrl("http://updates.example.com/feed.json");
    EXPECT_NE(SignedFeedUpdater::disabledReason(configuration), std::nullopt);
    EXPECT_TRUE(SignedFeedUpdater::isAllowedAddress(QUrl("https://updates.example.com/feed.json")));

    // With an empty configuration start() fails and fills in the error, and checking stays
    // unavailable.
    SignedFeedUpdater off({}, f.clock, &f.network);
    QString error;
    EXPECT_FALSE(off.start(&error));
    EXPECT_FALSE(off.canCheckForUpdates());
    EXPECT_FALSE(error.isEmpty());
}

}  // namespace
}  // namespace wendril
