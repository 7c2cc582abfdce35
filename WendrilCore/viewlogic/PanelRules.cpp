/*
 * Holds small rules without state of their own: what the side panel shows, how a pillar's share is
 * written to and read from its text field, and which imported projects are hidden. A field's text
 * counts as a share when value can read it, and both shareCount and isLocked rest on that same
 * test.
 */
#include "viewlogic/PanelRules.h"

#include <cmath>

namespace wendril {

std::optional<PanelVisibility::Content> PanelVisibility::resolve(const State& state)
{
    if (state.isMultiSelect)
        return Content::batch();
    if (!state.selectedTaskId) {
        if (state.isGoalsOpen)
            return Content::goals();
        if (state.isPemmoOpen && state.isPemmoEnabled)
            return Content::pemmo();
        return std::nullopt;
    }
    if (state.isPemmoMode && state.isPemmoEnabled)
        return Content::pemmo();
    return Content::detail(*state.selectedTaskId);
}

const QString& PillarPercentageField::shareLimitReason()
{
    static const QString reason =
        QStringLiteral("Up to ") + QString::number(maxShares) + QStringLiteral(" pillars can have a share. Clear one first.");
    return reason;
}

QString PillarPercentageField::text(std::optional<double> share)
{
    if (!share || !std::isfinite(*share))
        return {};
    // Halves go away from zero, so 2.5 gives "3" and -2.5 gives "-3". The bound checked next lies
    // just under 2^63, which keeps the cast to qint64 defined.
    const double rounded = std::round(*share);
    // Beyond the 64-bit range there is no integer to write; the field stays empty.
    if (std::fabs(rounded) >= 9.2e18)
        return {};
    return QString::number(qint64(rounded));
}

// Collects the number characters and drops the rest, so "1 200" reads as 1200. A numeral such as
// "½" is collected too and then makes the whole text read as none, rather than being skipped.
std::optional<qint64> PillarPercentageField::value(const QString& text)
{
    QString digits;
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t scalar = text.at(i).unicode();
        // Numerals outside the 16-bit range take two code units, which must be joined before they
        // can be classified.
        if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            scalar = QChar::surrogateToUcs4(text.at(i), text.at(i + 1));
            ++i;
        }
        if (QChar::isNumber(scalar))
            digits += QString::fromUcs4(&scalar, 1);
    }
    if (digits.isEmpty())
        return std::nullopt;
    // Only the ASCII digits 0-9 read as a decimal integer; other numerals do not.
    for (QChar c : digits) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
    }
    bool ok = false;
    // Fails when the digits exceed the qint64 range, which also reads as none.
    const qint64 number = digits.toLongLong(&ok, 10);
    if (!ok)
        return std::nullopt;
    return number;
}

qsizetype PillarPercentageField::shareCount(const QStringList& texts)
{
    qsizetype count = 0;
    for (const QString& text : texts) {
        // Tests for a value, not for a nonzero one, so "0" takes up a share.
        if (value(text))
            ++count;
    }
    return count;
}

bool PillarPercentageField::isLocked(const QString& text, qsizetype shareCount)
{
    // A field that already has a share stays open at the limit, so it can still be cleared to make
    // room.
    return !value(text) && shareCount >= maxShares;
}

bool ProjectVisibility::isHiddenImportProject(const std::optional<QString>& integrationType, qint64 activeTaskCount)
{
    return integrationType.has_value() && activeTaskCount <= 0;
}

}  // namespace wendril
