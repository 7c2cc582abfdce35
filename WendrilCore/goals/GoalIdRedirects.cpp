#include "goals/GoalIdRedirects.h"

#include <QSet>

namespace wendril {

void GoalIdRedirects::record(const QString& from, const QString& to)
{
    if (from != to)
        forward.insert(from, to);
}

QString GoalIdRedirects::resolve(const QString& id) const
{
    QString current = id;
    QSet<QString> seen{current};
    for (auto next = forward.constFind(current); next != forward.constEnd(); next = forward.constFind(current)) {
        if (seen.contains(next.value()))
            break;
        current = next.value();
        seen.insert(current);
    }
    return current;
}

QString GoalIdRedirects::originalId(const QString& id) const
{
    // The map runs forward only; walking back builds the reverse once.
    // Where several old ids lead to one id, the smallest is followed, so
    // the answer does not depend on the hash order.
    QHash<QString, QString> backward;
    for (auto entry = forward.constBegin(); entry != forward.constEnd(); ++entry) {
        const auto existing = backward.constFind(entry.value());
        if (existing == backward.constEnd() || entry.key() < existing.value())
            backward.insert(entry.value(), entry.key());
    }
    QString current = id;
    QSet<QString> seen{current};
    for (auto previous = backward.constFind(current); previous != backward.constEnd();
         previous = backward.constFind(current)) {
        if (seen.contains(previous.value()))
            break;
        current = previous.value();
        seen.insert(current);
    }
    return current;
}

}  // namespace wendril
