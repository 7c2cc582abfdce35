// A program that installs the crash reporter and then really crashes: with
// "segv" by a bad memory access, with "throw" by an uncaught exception.
// Arguments: the mode and the folder for reports and the breadcrumb.

#include "services/CrashReporter.h"

#include <QCoreApplication>

#include <stdexcept>

// Built with the sanitizers, the program still crashes as a plain build
// does: the bad access is meant, and the crash reporter's own handler, not
// the address sanitizer's, must take the signal.
extern "C" const char* __asan_default_options()
{
    return "handle_segv=0:handle_sigbus=0";
}

namespace {

[[gnu::noinline, gnu::no_sanitize_undefined]] void crashHere(volatile int* target)
{
    *target = 42;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 3)
        return 2;
    const QString folder = QString::fromLocal8Bit(argv[2]);
    wendril::CrashReporter::install(folder, folder,
        {.processName = QStringLiteral("Wendril"), .bundleId = QStringLiteral("com.wendril.deskapp.dev"),
            .appVersion = QStringLiteral("1.4"), .buildVersion = QStringLiteral("210"),
            .osVersion = QStringLiteral("Test OS 1")},
        wendril::Clock::system());
    if (qstrcmp(argv[1], "segv") == 0)
        crashHere(nullptr);
    if (qstrcmp(argv[1], "throw") == 0)
        throw std::runtime_error("the plan could not be saved");
    return 0;
}
