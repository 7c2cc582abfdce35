#pragma once

#include "sql/Database.h"

#include <QStringList>

namespace wendril::benchmarks {

// A vocabulary of a few thousand words (made of syllables, plus some real ones
// with accents).
QStringList vocabulary();

// Inserts `count` tasks with titles of three to six words of the vocabulary,
// notes on two in three and a plan date on one in seven, the same every run;
// so that a word matches a share of the tasks comparable to a real list.
// With `ending`, one title in ten ends with it (a phrase common enough to
// be among the first hits of any search for it).
void insertTasks(Database& db, int count, const QString& ending = {});

// The ending of one title in ten in the search benchmarks' files.
inline const QString commonPhrase = QStringLiteral("weekly review");

}  // namespace wendril::benchmarks
