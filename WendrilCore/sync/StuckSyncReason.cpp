/*
 * Turns the error text stored with a refused item into the reason that completes "couldn't be
 * saved". Known error codes are matched first, and unknown text is shortened and put in brackets
 * behind a general phrase.
 */
#include "sync/StuckSyncReason.h"

#include "coding/Graphemes.h"

#include <QRegularExpression>

namespace wendril::StuckSyncReason {

namespace {

const QString refused = QStringLiteral("the server refused it");

// A short code is cut after this many characters.
constexpr qsizetype shortCodeLimit = 80;

}  // namespace

QString shortCode(const QString& text)
{
    // A JSON "code" key with a text value.
    static const QRegularExpression codeKey(QStringLiteral("\"code\"\\s*:\\s*\"([^\"]+)\""));
    // The first match anywhere in the text wins, so the text need not be valid JSON as a whole.
    const QRegularExpressionMatch match = codeKey.match(text);
    if (match.hasMatch())
        return match.captured(1);
    const QList<qsizetype> ends = Graphemes::ends(text);
    if (ends.size() <= shortCodeLimit)
        return text;
    // Cuts at the end of the 80th character and adds an ellipsis, so a cut text has 81 characters.
    return text.left(ends.at(shortCodeLimit - 1)) + QChar(0x2026);
}

QString plainWords(const std::optional<QString>& text, StuckSyncItem::Kind kind)
{
    const QString trimmed = text.value_or(QString()).trimmed();
    if (trimmed.isEmpty())
        return refused;
    // Only the matching ignores case; the fallback shows the text in its own case. Tests run from
    // top to bottom and the first hit decides.
    const QString lower = trimmed.toLower();
    if (lower.contains(QLatin1String("parentable must exist")))
        return projectNotOnServer;
    if (lower.contains(QLatin1String("required_parameter_missing")))
        return kind == StuckSyncItem::Kind::Task ? noTitle : refused + QStringLiteral(" (required_parameter_missing)");
    if (lower.contains(QLatin1String("folder_not_found")))
        return pillarNotOnServer;
    if (lower.contains(QLatin1String("too long")))
        return QStringLiteral("its name is too long");
    if (lower.contains(QLatin1String("user_is_not_task_owner")) || lower.contains(QLatin1String("user_is_not_project_owner")))
        return QStringLiteral("it belongs to another account");
    // For example, a text holding "code": "rate_limited" gives "the server refused it
    // (rate_limited)".
    return refused + QStringLiteral(" (") + shortCode(trimmed) + QLatin1Char(')');
}

}  // namespace wendril::StuckSyncReason
