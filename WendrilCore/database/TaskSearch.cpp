#include "database/TaskSearch.h"

namespace wendril::TaskSearch {

QString foldingYo(const QString& text)
{
    QString folded = text;
    folded.replace(QChar(0x0451), QChar(0x0435));  // ё → е
    folded.replace(QChar(0x0401), QChar(0x0415));  // Ё → Е
    return folded;
}

}  // namespace wendril::TaskSearch
