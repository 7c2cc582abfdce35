/*
 * Joins one question mark per value with commas; a count of zero gives an empty string.
 */
#include "sql/SqlText.h"

#include <QStringList>

namespace wendril::SqlText {

QString placeholders(qsizetype count)
{
    QStringList marks;
    for (qsizetype i = 0; i < count; ++i)
        marks << QStringLiteral("?");
    return marks.join(QStringLiteral(", "));
}

}  // namespace wendril::SqlText
