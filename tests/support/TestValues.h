#pragma once

#include "support/Printers.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <string>
#include <vector>

namespace wendril::test {

// A JSON object from its text; a text that is no object fails the test.
QJsonObject object(const char* json);
QJsonObject object(const QString& json);

// `base` with the members of `changes` put in; a member whose value is the
// text "<missing>" is taken out instead.
QJsonObject merged(QJsonObject base, const char* changes);

// Names each row of a parameterised suite after its own `name` (letters,
// digits and underscores), so a test keeps its name from build to build.
struct RowName {
    template <class Info>
    std::string operator()(const Info& info) const
    {
        return info.param.name;
    }
};

QDateTime utc(int year, int month, int day, int hour, int minute, int second, int millisecond = 0);

// The ids of records, in order.
template <class Record>
QStringList ids(const std::vector<Record>& records)
{
    QStringList result;
    for (const Record& record : records)
        result << record.id;
    return result;
}

// The same as standard strings, which GoogleTest prints readably.
template <class Record>
std::vector<std::string> idStrings(const std::vector<Record>& records)
{
    std::vector<std::string> result;
    for (const Record& record : records)
        result.push_back(record.id.toStdString());
    return result;
}

}  // namespace wendril::test
