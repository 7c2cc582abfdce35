#include "platform/SystemKeychain.h"

#include <qt6keychain/keychain.h>

#include <QEventLoop>
#include <QStringDecoder>
#include <QThread>
#include <QTimer>

#include <utility>

namespace wendril {
namespace {

// The object whose thread runs every keychain job. qtkeychain queues its jobs
// on one executor that belongs to the thread of its first job and is not
// thread-safe, so all jobs must start from the same thread, and that thread
// must keep running its event loop for as long as the process may ask: it
// is started on first use and never stopped (it idles until the process ends;
// stopping it would strand the executor).
QObject& keychainThreadContext()
{
    static QObject* const context = [] {
        auto* thread = new QThread;
        thread->setObjectName(QStringLiteral("keychain"));
        auto* object = new QObject;
        object->moveToThread(thread);
        thread->start();
        return object;
    }();
    return *context;
}

// Runs `work` on the keychain thread and waits for it.
template <typename Work>
void onKeychainThread(Work&& work)
{
    QObject& context = keychainThreadContext();
    if (QThread::currentThread() == context.thread()) {
        work();
        return;
    }
    QMetaObject::invokeMethod(&context, std::forward<Work>(work), Qt::BlockingQueuedConnection);
}

struct JobOutcome {
    bool answered = false;
    QKeychain::Error error = QKeychain::OtherError;
    QByteArray data;
};

// Starts `job` and runs a local event loop until it answers or the patience
// runs out. The job deletes itself once it has answered, also after we have
// stopped waiting. Called on the keychain thread only.
JobOutcome runJob(QKeychain::Job* job, std::chrono::milliseconds patience)
{
    // Never let the job keep the secret in a plain settings file when no
    // secret store answers.
    job->setInsecureFallback(false);
    job->setAutoDelete(true);

    JobOutcome outcome;
    QEventLoop loop;
    QObject::connect(job, &QKeychain::Job::finished, &loop, [&outcome, &loop](QKeychain::Job* finished) {
        outcome.answered = true;
        outcome.error = finished->error();
        if (const auto* read = qobject_cast<const QKeychain::ReadPasswordJob*>(finished))
            outcome.data = read->binaryData();
        loop.quit();
    });
    QTimer::singleShot(patience, &loop, &QEventLoop::quit);
    job->start();
    loop.exec();
    return outcome;
}

// Strict UTF-8: a damaged item reads as no value rather than as a text with
// replacement characters. A leading byte-order mark is part of the value.
std::optional<QString> decodedText(const QByteArray& bytes)
{
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    if (text.isNull())
        text = QLatin1String("");
    return text;
}

}  // namespace

SystemKeychain::SystemKeychain(QString service, std::chrono::milliseconds patience)
    : service_(std::move(service)), patience_(patience)
{
}

void SystemKeychain::saveValue(const QString& value, const QString& account)
{
    // One write that replaces the item in place: the store keeps the old
    // value when it refuses the new one, so a failed save never signs the
    // user out by losing the token.
    JobOutcome outcome;
    onKeychainThread([&] {
        auto* job = new QKeychain::WritePasswordJob(service_);
        job->setKey(account);
        job->setTextData(value);
        outcome = runJob(job, patience_);
    });
    if (!outcome.answered || outcome.error != QKeychain::NoError)
        throw KeychainError::saveFailed(static_cast<qint32>(outcome.answered ? outcome.error : QKeychain::OtherError));
}

std::optional<QString> SystemKeychain::loadValue(const QString& account) const
{
    JobOutcome outcome;
    onKeychainThread([&] {
        auto* job = new QKeychain::ReadPasswordJob(service_);
        job->setKey(account);
        outcome = runJob(job, patience_);
    });
    // Missing, locked or refused: all read as no value.
    if (!outcome.answered || outcome.error != QKeychain::NoError)
        return std::nullopt;
    return decodedText(outcome.data);
}

void SystemKeychain::deleteValue(const QString& account)
{
    onKeychainThread([&] {
        auto* job = new QKeychain::DeletePasswordJob(service_);
        job->setKey(account);
        runJob(job, patience_);
    });
}

}  // namespace wendril
