#pragma once

#include <QString>

namespace wendril::TaskSearch {

// The search text with ё folded into е and Ё into Е, as the full-text
// triggers fold stored titles and descriptions, so a word matches however
// it was typed. Full-text queries are built from the folded text.
QString foldingYo(const QString& text);

}  // namespace wendril::TaskSearch
