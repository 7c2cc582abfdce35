/*
 * Records how the process died and reports it at a later scan. install() prepares static buffers
 * and then sets the handlers; onFatalSignal() writes a report file from those buffers, and
 * onTerminate() first leaves a breadcrumb with an uncaught exception's name and reason.
 * scanAndReport() takes the report files newer than a stored date, joins the breadcrumb to those
 * close to it in time, passes ours to scan.track and moves the date on. The handlers read the
 * globals that install() fills, so the filling has to come first.
 */
#include "services/CrashReporter.h"

#include "coding/Graphemes.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QSaveFile>
#include <QTimeZone>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstring>
#include <cxxabi.h>
#include <exception>
#include <execinfo.h>
#include <fcntl.h>
#include <link.h>
#include <typeinfo>
#include <unistd.h>

namespace wendril {

Q_LOGGING_CATEGORY(logCrashReporter, "com.wendril.deskapp.CrashReporter")

namespace {

// --- What the signal handler writes with, prepared at installation ---------

constexpr int maxImages = 512;
// 9999-12-31 23:59:59 UTC, in seconds since 1970.
constexpr double latestBreadcrumbSeconds = 253402300799.0;
constexpr int maxFrames = 64;

// `start` and `end` bound the loaded segments, `end` excluded, and serve to find the image an
// address lies in; `base` is what gets subtracted from it.
struct ImageRange {
    uintptr_t base = 0;   // load address: frame offsets are relative to it
    uintptr_t start = 0;
    uintptr_t end = 0;
};

// These texts are made at installation because building JSON and paths takes heap memory, which a
// signal handler must not touch.
char reportPrefix[4096];      // "<folder>/<process>-"
char headerLine[8192];        // the header's JSON and its line feed
char imagesJson[65536];       // ,"usedImages":[…]}
ImageRange imageRanges[maxImages];
int imageCount = 0;
bool installed = false;
// A crash by stack overflow leaves no room on the normal stack, so the handler runs on this one.
char alternateStack[64 * 1024];

QString breadcrumbFile;
const Clock* breadcrumbClock = nullptr;
std::terminate_handler previousTerminate = nullptr;
// Indexed by signal number, so a signal added to fatalSignals must have a number below 32.
struct sigaction previousActions[32];
constexpr int fatalSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGTRAP};

// A buffer filled with async-signal-safe steps only.
struct SafeText {
    char* data;
    size_t capacity;
    size_t length = 0;

    // Text that does not fit is cut, and the buffer stays terminated: with capacity 10 and length
    // 7 the room is 2, the last byte being the terminator's. The capacity must be at least 1, or
    // the unsigned subtraction wraps around.
    void append(const char* text)
    {
        const size_t size = strlen(text);
        const size_t room = capacity - length - 1;
        const size_t count = size < room ? size : room;
        memcpy(data + length, text, count);
        length += count;
        data[length] = '\0';
    }
    void appendNumber(unsigned long long value, unsigned base = 10)
    {
        char digits[32];
        int count = 0;
        // Digits come out lowest first, 309 as 9, 0, 3, and are reversed below; the loop runs once
        // even for 0, which gives "0". The 32 places hold a 64-bit value in base 4 or higher.
        do {
            const unsigned digit = unsigned(value % base);
            digits[count++] = char(digit < 10 ? '0' + digit : 'a' + digit - 10);
            value /= base;
        } while (value > 0);
        char text[33];
        for (int i = 0; i < count; ++i)
            text[i] = digits[count - 1 - i];
        text[count] = '\0';
        append(text);
    }
};

const char* exceptionType(int signal)
{
    switch (signal) {
    case SIGSEGV:
    case SIGBUS: return "EXC_BAD_ACCESS";
    case SIGILL: return "EXC_BAD_INSTRUCTION";
    case SIGFPE: return "EXC_ARITHMETIC";
    case SIGTRAP: return "EXC_BREAKPOINT";
    // SIGABRT lands here, so an abort is reported as EXC_CRASH.
    default: return "EXC_CRASH";
    }
}

const char* signalName(int signal)
{
    switch (signal) {
    case SIGSEGV: return "SIGSEGV";
    case SIGBUS: return "SIGBUS";
    case SIGILL: return "SIGILL";
    case SIGFPE: return "SIGFPE";
    case SIGTRAP: return "SIGTRAP";
    case SIGABRT: return "SIGABRT";
    default: return "SIGNAL";
    }
}

void writeAll(int fd, const char* data, size_t length)
{
    // write() may take fewer bytes than offered, so the rest is offered again; an error or a count
    // of zero ends the attempt.
    while (length > 0) {
        const ssize_t written = ::write(fd, data, length);
        if (written <= 0)
            return;
        data += written;
        length -= size_t(written);
    }
}

// Builds the body from the prepared texts and the stack, writes it as a file, then lets the signal
// take its former course. The header line, the body and the images together form the two-part file
// that the parsers read.
void onFatalSignal(int signal, siginfo_t*, void*)
{
    // Static because the body alone, at 96 KiB, is larger than the 64 KiB alternate stack.
    static char body[96 * 1024];
    static char path[4200];
    static char temporary[4300];

    void* frames[maxFrames];
    const int frameCount = backtrace(frames, maxFrames);

    SafeText text{body, sizeof body};
    text.append("{\"exception\":{\"type\":\"");
    text.append(exceptionType(signal));
    text.append("\",\"signal\":\"");
    text.append(signalName(signal));
    text.append("\"},\"termination\":{\"namespace\":\"SIGNAL\",\"code\":");
    text.appendNumber(unsigned(signal));
    text.append("},\"faultingThread\":0,\"threads\":[{\"triggered\":true,\"frames\":[");
    // The first two frames are this handler and the signal trampoline.
    for (int i = 2; i < frameCount; ++i) {
        const auto address = reinterpret_cast<uintptr_t>(frames[i]);
        int image = -1;
        // The first range that holds the address gives the index, which is also the place of the
        // image's name in usedImages; -1 remains for an address outside them all.
        for (int j = 0; j < imageCount; ++j) {
            if (address >= imageRanges[j].start && address < imageRanges[j].end) {
                image = j;
                break;
            }
        }
        text.append(i > 2 ? ",{" : "{");
        if (image >= 0) {
            text.append("\"imageIndex\":");
            text.appendNumber(unsigned(image));
            text.append(",\"imageOffset\":");
            // The offset does not depend on where the image was loaded in this run: address 0x1234
            // in an image based at 0x1000 is written as 564.
            text.appendNumber(address - imageRanges[image].base);
        } else {
            text.append("\"imageOffset\":");
            // Without an image there is nothing to subtract, so the full address is written and
            // the index left out.
            text.appendNumber(address);
        }
        text.append("}");
    }
    text.append("]}]");
    // This text begins with a comma and ends with the brace that closes the body, so nothing may
    // be appended after it.
    text.append(imagesJson);

    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    SafeText name{path, sizeof path};
    // Gives "<folder>/<process>-<seconds>-<pid>.ips"; the time and process id keep the reports of
    // different runs apart.
    name.append(reportPrefix);
    name.appendNumber(static_cast<unsigned long long>(now.tv_sec));
    name.append("-");
    name.appendNumber(static_cast<unsigned long long>(getpid()));
    name.append(".ips");
    SafeText partial{temporary, sizeof temporary};
    partial.append(path);
    partial.append(".partial");

    // Written under the ".partial" name and then renamed: scanAndReport() takes only the suffix
    // "ips", so it does not meet a file still being written. Only the user may read or write it.
    const int fd = ::open(temporary, O_CREAT | O_WRONLY | O_TRUNC, 0600);
    if (fd >= 0) {
        writeAll(fd, headerLine, strlen(headerLine));
        writeAll(fd, body, text.length);
        ::close(fd);
        ::rename(temporary, path);
    }

    // Die of the same signal, through the handler installed before ours.
    const struct sigaction& previous = previousActions[signal];
    // A real handler from before ours is put back. An ignored or default action becomes SIG_DFL,
    // so that the raised signal ends the process.
    if ((previous.sa_flags & SA_SIGINFO) && previous.sa_sigaction) {
        sigaction(signal, &previous, nullptr);
    } else if (previous.sa_handler != SIG_IGN && previous.sa_handler != SIG_DFL && previous.sa_handler) {
        sigaction(signal, &previous, nullptr);
    } else {
        ::signal(signal, SIG_DFL);
    }
    // The signal is blocked while its own handler runs, so the raised one arrives when this
    // function returns and meets the action just set.
    raise(signal);
}

// Fills `imageRanges` and names each image kept, in the same order, so a
// frame's image index is also its name's.
int collectImage(dl_phdr_info* info, size_t, void* data)
{
    // A value other than zero ends dl_iterate_phdr(), so images past the limit are left out and
    // their frames get plain addresses.
    if (imageCount >= maxImages)
        return 1;
    uintptr_t start = UINTPTR_MAX;
    uintptr_t end = 0;
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr)& header = info->dlpi_phdr[i];
        if (header.p_type != PT_LOAD)
            continue;
        start = std::min<uintptr_t>(start, info->dlpi_addr + header.p_vaddr);
        // The size in memory is used, not the size in the file, so zero-filled data belongs to the
        // range too.
        end = std::max<uintptr_t>(end, info->dlpi_addr + header.p_vaddr + header.p_memsz);
    }
    // An image without loadable segments keeps start at its maximum and end at 0; it is skipped in
    // both lists, which keeps their indexes equal.
    if (start >= end)
        return 0;
    imageRanges[imageCount++] = {info->dlpi_addr, start, end};
    // The main program is listed with an empty path, so the application's name stands in for it.
    const QString path = QString::fromLocal8Bit(info->dlpi_name);
    static_cast<QStringList*>(data)->append(
        path.isEmpty() ? QCoreApplication::applicationName() : QFileInfo(path).fileName());
    return 0;
}

// Cuts the text to capacity - 1 bytes and always terminates it, as the handler's strlen() calls
// need.
void copyInto(char* target, size_t capacity, const QByteArray& text)
{
    const size_t count = std::min(capacity - 1, size_t(text.size()));
    memcpy(target, text.constData(), count);
    target[count] = '\0';
}

QString demangled(const char* name)
{
    int status = 0;
    // The result is allocated with malloc, hence the free() below, which accepts null; a name that
    // cannot be demangled is used as it is.
    char* readable = abi::__cxa_demangle(name, nullptr, nullptr, &status);
    const QString result = QString::fromUtf8(status == 0 && readable ? readable : name);
    free(readable);
    return result;
}

// Runs as an ordinary function, not in a signal handler, so it may use Qt and the heap. It writes
// what a signal cannot tell, the exception's type and message.
void onTerminate()
{
    QString name = QStringLiteral("std::terminate");
    QString reason;
    if (const std::type_info* type = abi::__cxa_current_exception_type()) {
        name = demangled(type->name());
        try {
            // Throwing again is the way to reach the current exception's what(). It needs the
            // check above: without a current exception, a bare throw would call std::terminate()
            // again.
            throw;
        } catch (const std::exception& error) {
            reason = QString::fromUtf8(error.what());
        } catch (...) {
            // Not a standard exception: its type's name is all it tells.
        }
    }
    void* frames[maxFrames];
    const int count = backtrace(frames, maxFrames);
    QStringList stack;
    // backtrace_symbols() returns one allocated block, so a single free() releases all the
    // strings.
    if (char** symbols = backtrace_symbols(frames, count)) {
        for (int i = 0; i < count; ++i)
            stack << QString::fromLocal8Bit(symbols[i]);
        free(symbols);
    }
    if (!breadcrumbFile.isEmpty() && breadcrumbClock)
        CrashReporter::writeBreadcrumb(breadcrumbFile, name, reason, stack, breadcrumbClock->now());
    if (previousTerminate)
        previousTerminate();
    // Reached without a previous handler or when it returns. The SIGABRT it raises goes to
    // onFatalSignal(), whose report is then close in time to the breadcrumb.
    std::abort();
}

// Absent and unreadable dates both give none, which the scan treats as its first run.
std::optional<QDateTime> storedDate(const PreferenceStore& defaults, const QString& key)
{
    const std::optional<QString> text = defaults.string(key);
    if (!text)
        return std::nullopt;
    const QDateTime date = QDateTime::fromString(*text, Qt::ISODateWithMs);
    return date.isValid() ? std::optional(date) : std::nullopt;
}

}  // namespace

// Keeps a pointer to `clock` for onTerminate(), so the clock must live as long as the process can
// terminate.
void CrashReporter::install(
    const QString& reportsFolder, const QString& breadcrumbFolder, const Identity& identity, const Clock& clock)
{
    // A second pass would record our own handlers as the previous ones, and a crash would be
    // handed back to them.
    if (installed)
        return;
    installed = true;
    QDir().mkpath(reportsFolder);
    QDir().mkpath(breadcrumbFolder);
    breadcrumbFile = QDir(breadcrumbFolder).filePath(breadcrumbFileName);
    breadcrumbClock = &clock;

    // scanAndReport() looks for names that start with one of processNames and a hyphen, so the
    // process name given here has to be among them.
    copyInto(reportPrefix, sizeof reportPrefix,
        QDir(reportsFolder).filePath(identity.processName + u'-').toLocal8Bit());
    const QJsonObject header{
        {QStringLiteral("app_name"), identity.processName},
        {QStringLiteral("bundleID"), identity.bundleId},
        {QStringLiteral("app_version"), identity.appVersion},
        {QStringLiteral("build_version"), identity.buildVersion},
        {QStringLiteral("os_version"), identity.osVersion},
        {QStringLiteral("bug_type"), QStringLiteral("309")},
    };
    // Compact JSON holds no line breaks, so the added line feed is the first in the file and marks
    // where the header ends.
    copyInto(headerLine, sizeof headerLine, QJsonDocument(header).toJson(QJsonDocument::Compact) + '\n');

    imageCount = 0;
    QStringList imageNames;
    // Lists the images loaded by now; a frame in a library loaded later matches no range and is
    // written as a plain address.
    dl_iterate_phdr(collectImage, &imageNames);
    QJsonArray images;
    for (const QString& name : imageNames)
        images.append(QJsonObject{{QStringLiteral("name"), name}});
    QByteArray imagesText = QJsonDocument(images).toJson(QJsonDocument::Compact);
    copyInto(imagesJson, sizeof imagesJson, ",\"usedImages\":" + imagesText + "}");

    // The first call loads the unwinder, which must not happen in a handler.
    void* warmUp[1];
    backtrace(warmUp, 1);

    stack_t stack{};
    stack.ss_sp = alternateStack;
    stack.ss_size = sizeof alternateStack;
    // The alternate stack belongs to the thread that makes this call.
    sigaltstack(&stack, nullptr);
    for (const int signal : fatalSignals) {
        struct sigaction action{};
        action.sa_sigaction = onFatalSignal;
        action.sa_flags = SA_SIGINFO | SA_ONSTACK;
        sigemptyset(&action.sa_mask);
        sigaction(signal, &action, &previousActions[signal]);
    }
    previousTerminate = std::set_terminate(onTerminate);
}

void CrashReporter::writeBreadcrumb(
    const QString& path, const QString& name, const QString& reason, const QStringList& stack, const QDateTime& now)
{
    const QJsonObject object{
        {QStringLiteral("name"), name},
        {QStringLiteral("reason"), Graphemes::leading(reason, 500)},
        {QStringLiteral("stack"), QJsonArray::fromStringList(stack.mid(0, 20))},
        {QStringLiteral("timestamp"), double(now.toMSecsSinceEpoch()) / 1000.0},
    };
    // QSaveFile writes to a temporary file and replaces the target at commit(), so a failure
    // leaves an earlier breadcrumb whole. Failures are not reported.
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly)) {
        file.write(QJsonDocument(object).toJson(QJsonDocument::Compact));
        file.commit();
    }
}

// None only when the file cannot be opened or holds no JSON object; missing or mistyped fields get
// defaults, and stack entries that are not strings are dropped.
std::optional<CrashReporter::Breadcrumb> CrashReporter::loadBreadcrumb(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll());
    if (!document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    Breadcrumb breadcrumb;
    const QJsonValue name = object.value(QStringLiteral("name"));
    breadcrumb.name = name.isString() ? name.toString() : QStringLiteral("NSException");
    breadcrumb.reason = object.value(QStringLiteral("reason")).toString();
    for (const QJsonValue& line : object.value(QStringLiteral("stack")).toArray()) {
        if (line.isString())
            breadcrumb.stack << line.toString();
    }
    // Seconds since 1970; a number further from 1970 than the end of the year
    // 9999 counts as absent, as a missing one does.
    const double seconds = object.value(QStringLiteral("timestamp")).toDouble(0);
    // Checked before the conversion below, since turning a double that does not fit into qint64 is
    // undefined.
    const bool inRange = std::isfinite(seconds) && std::abs(seconds) <= latestBreadcrumbSeconds;
    breadcrumb.timestamp = QDateTime::fromMSecsSinceEpoch(inRange ? qint64(seconds * 1000) : 0, QTimeZone::utc());
    return breadcrumb;
}

void CrashReporter::clearBreadcrumb(const QString& path)
{
    QFile::remove(path);
}

QJsonObject CrashReporter::eventProperties(const ParsedCrashReport& report, const QString& reportName,
    const QDateTime& modified, const std::optional<Breadcrumb>& breadcrumb)
{
    // One line of signal, reason and top frame, joined by middle dots; without frames it ends
    // after the second dot.
    QString value = report.signal + QStringLiteral(" · ") + report.terminationReason + QStringLiteral(" · ");
    if (!report.frames.isEmpty())
        value += report.frames.first();
    QJsonObject properties{
        {QStringLiteral("exception_type"), report.exceptionType},
        {QStringLiteral("signal"), report.signal},
        {QStringLiteral("termination_reason"), report.terminationReason},
        {QStringLiteral("crashed_thread"), report.faultingThreadIndex},
        {QStringLiteral("crashed_thread_frames"), report.frames.join(u'\n')},
        {QStringLiteral("app_version"), report.appVersion},
        {QStringLiteral("build"), report.buildVersion},
        {QStringLiteral("os_version"), report.osVersion},
        {QStringLiteral("bundle_id"), report.bundleId},
        {QStringLiteral("report_name"), reportName},
        {QStringLiteral("$exception_list"),
            QJsonArray{QJsonObject{{QStringLiteral("type"), report.exceptionType}, {QStringLiteral("value"), value},
                {QStringLiteral("mechanism"),
                    QJsonObject{{QStringLiteral("handled"), false}, {QStringLiteral("synthetic"), false}}}}}},
    };
    // The distance counts in both directions and the limit itself still matches. A breadcrumb
    // further away belongs to another crash, so its exception is not attached.
    if (breadcrumb && std::abs(breadcrumb->timestamp.secsTo(modified)) <= breadcrumbMatch) {
        properties.insert(QStringLiteral("uncaught_exception_name"), breadcrumb->name);
        properties.insert(QStringLiteral("uncaught_exception_reason"), breadcrumb->reason);
        properties.insert(QStringLiteral("uncaught_exception_stack"), breadcrumb->stack.join(u'\n'));
    }
    return properties;
}

void CrashReporter::setLastSeenDate(PreferenceStore& defaults, const QDateTime& date)
{
    // The milliseconds are kept so that the file this date came from does not count as newer than
    // it at the next scan.
    defaults.setValue(lastSeenDateKey, date.toUTC().toString(Qt::ISODateWithMs));
}

int CrashReporter::scanAndReport(const Scan& scan)
{
    // A missing maySend counts as a refusal. Returning here leaves the stored date, the ledger and
    // the breadcrumb untouched, so the reports wait for a later scan.
    if (!scan.maySend || !scan.maySend())
        return 0;
    const QDir folder(scan.reportsFolder);
    if (!folder.exists() || !folder.isReadable())
        return 0;
    const QFileInfoList entries = folder.entryInfoList(QDir::Files | QDir::NoDotAndDotDot);  // hidden ones skipped

    const std::optional<QDateTime> stored = storedDate(scan.defaults, lastSeenDateKey);
    // Without a stored date the scan looks back by firstScanWindow seconds, so a first run does
    // not send every old report in the folder.
    const QDateTime cutoff = stored.value_or(scan.clock.now().addSecs(-firstScanWindow));
    CrashReportLedger ledger(scan.defaults.stringList(seenReportsKey).value_or(QStringList()));

    std::vector<QFileInfo> candidates;
    for (const QFileInfo& entry : entries) {
        const bool named = std::any_of(processNames.begin(), processNames.end(),
            [&](const QString& process) { return entry.fileName().startsWith(process + u'-'); });
        if (named && entry.suffix() == QLatin1String("ips") && entry.lastModified().isValid()
            && entry.lastModified() > cutoff)
            candidates.push_back(entry);
    }
    // Oldest first, so that the limit per launch holds back the newest. With a limit of 2 and
    // files of 10:00, 11:00 and 12:00, the first two are taken and the date becomes 11:00, which
    // leaves the third for the next scan.
    std::stable_sort(candidates.begin(), candidates.end(),
        [](const QFileInfo& a, const QFileInfo& b) { return a.lastModified() < b.lastModified(); });
    std::vector<QFileInfo> taken;
    for (const QFileInfo& candidate : candidates) {
        // The ledger holds file names already handled, so a known file is not sent twice even if
        // its date passes the cutoff.
        if (int(taken.size()) < reportsPerLaunch && !ledger.unseen({candidate.fileName()}).isEmpty())
            taken.push_back(candidate);
    }

    const std::optional<Breadcrumb> breadcrumb = loadBreadcrumb(scan.breadcrumbPath);
    int sent = 0;
    for (const QFileInfo& report : taken) {
        QFile file(report.filePath());
        std::optional<ParsedCrashReport> parsed;
        if (file.open(QIODevice::ReadOnly))
            parsed = IPSCrashParser::parse(QString::fromUtf8(file.readAll()));
        if (!parsed || !IPSCrashParser::isOurs(parsed->bundleId, bundleIdPrefix)) {
            qCInfo(logCrashReporter).noquote()
                << QStringLiteral("CrashReporter: skipping %1 (not a parseable crash of ours)").arg(report.fileName());
        } else {
            scan.track(QStringLiteral("$exception"),
                eventProperties(*parsed, report.fileName(), report.lastModified(), breadcrumb));
            qCInfo(logCrashReporter).noquote()
                << QStringLiteral("CrashReporter: reported crash %1 (%2)").arg(report.fileName(), parsed->exceptionType);
            ++sent;
        }
        // Skipped files are marked too, so one that does not parse or is not ours is not read
        // again.
        ledger.markSeen(report.fileName());
    }
    scan.defaults.setValue(seenReportsKey, ledger.seen());
    // The list is sorted, so its last file carries the newest date. When nothing was taken, a
    // first scan stores its cutoff, so the window does not move with each launch; an existing date
    // stays.
    if (!taken.empty())
        setLastSeenDate(scan.defaults, taken.back().lastModified());
    else if (!stored)
        setLastSeenDate(scan.defaults, cutoff);
    // Removed even when no report matched, so an old breadcrumb cannot be joined to a later crash.
    clearBreadcrumb(scan.breadcrumbPath);
    if (sent > 0)
        qCInfo(logCrashReporter).noquote() << QStringLiteral("CrashReporter: sent %1 crash report(s)").arg(sent);
    return sent;
}

}  // namespace wendril
