/*
 * Converts a stored value to the type asked for without ever throwing on a mismatch; strictness
 * about kinds is left to SqlTraits.
 */
#include "sql/SqlValue.h"

namespace wendril {

qint64 SqlValue::toInteger(qint64 fallback) const
{
    if (auto v = std::get_if<qint64>(&value_))
        return *v;
    // The fraction is cut off towards zero: 2.9 gives 2 and -2.9 gives -2. Text is not parsed, so
    // "12" gives the fallback.
    if (auto v = std::get_if<double>(&value_))
        return qint64(*v);
    return fallback;
}

double SqlValue::toDouble(double fallback) const
{
    if (auto v = std::get_if<double>(&value_))
        return *v;
    if (auto v = std::get_if<qint64>(&value_))
        return double(*v);
    return fallback;
}

QString SqlValue::toText() const
{
    switch (type()) {
    case Type::Null: return {};
    case Type::Integer: return QString::number(std::get<qint64>(value_));
    // Seventeen significant digits are enough to restore any double exactly, at the price of
    // longer text: 0.1 becomes 0.10000000000000001.
    case Type::Double: return QString::number(std::get<double>(value_), 'g', 17);
    case Type::Text: return std::get<QString>(value_);
    case Type::Blob: return QString::fromUtf8(std::get<QByteArray>(value_));
    }
    return {};
}

QByteArray SqlValue::toBlob() const
{
    if (auto v = std::get_if<QByteArray>(&value_))
        return *v;
    if (auto v = std::get_if<QString>(&value_))
        return v->toUtf8();
    // Numbers and NULL have no byte form here and give an empty array.
    return {};
}

}  // namespace wendril
