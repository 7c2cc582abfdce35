#pragma once

// Golden files by directory: each input file of a folder is one case, its
// expected output beside it (`name.md` → `name.expected`). A missing
// expected file is written from the output for review and the case fails;
// a mismatch writes `name.fail` with the output, so a diff shows it.

#include <QString>
#include <QStringList>

namespace wendril::test {

// The inputs of `directory` whose names end in `suffix`, sorted.
QStringList goldenInputs(const QString& directory, const QString& suffix);
// The input's text.
QString readGoldenInput(const QString& path);
// Compares `actual` with the expected file beside `inputPath` (its suffix
// replaced by ".expected"); an empty string when they agree, else what went
// wrong.
QString checkGolden(const QString& inputPath, const QString& actual);

}  // namespace wendril::test
