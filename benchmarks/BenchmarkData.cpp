/*
 * Fills a database with made-up tasks whose words come from a generator with a fixed seed, so
 * repeated runs draw the same titles and notes, while the ids are new each time. The word list is
 * built on the first insert and reused by later ones. Tasks gather in pages for bulk inserts, and
 * no transaction is opened here.
 */
#include "BenchmarkData.h"

#include "coding/BulkRecords.h"
#include "models/WendrilTask.h"

#include <QTimeZone>
#include <QUuid>

#include <random>

namespace wendril::benchmarks {

namespace {

constexpr std::size_t pageSize = 1000;

}  // namespace

QStringList vocabulary()
{
    static const char* const syllables[] = {"ka", "lo", "mi", "ne", "ru", "sa", "ti", "vo", "ze", "pa", "fe", "do",
        "gu", "hi", "ja", "be", "co", "di"};
    QStringList words = {QStringLiteral("café"), QStringLiteral("dentist"), QStringLiteral("taxes"),
        QStringLiteral("ёлка"), QStringLiteral("garden"), QStringLiteral("invoice"), QStringLiteral("résumé")};
    // 18 syllables in three places make 5,832 words, 5,839 with those above; the order matters,
    // since titles pick words by index.
    for (const char* a : syllables)
        for (const char* b : syllables)
            for (const char* c : syllables)
                words << QString::fromLatin1(a) + QString::fromLatin1(b) + QString::fromLatin1(c);
    return words;
}

void insertTasks(Database& db, int count, const QString& ending)
{
    static const QStringList words = vocabulary();
    std::mt19937 random(42);
    std::uniform_int_distribution<int> length(3, 6);
    std::uniform_int_distribution<int> pick(0, int(words.size()) - 1);
    const QDateTime created(QDate(2026, 3, 5), QTime(8, 0), QTimeZone::utc());
    // Written as the pull writes a page: many rows a statement.
    std::vector<WendrilTask> page;
    for (int i = 0; i < count; ++i) {
        QStringList titleWords;
        for (int n = length(random); n > 0; --n)
            titleWords << words[pick(random)];
        WendrilTask task;
        task.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
        // Added after the title's words are drawn, so an ending leaves the random sequence, and
        // every other title, unchanged.
        if (!ending.isEmpty() && i % 10 == 0)
            titleWords << ending;
        task.title = titleWords.join(QLatin1Char(' '));
        if (i % 3)
            task.description = QStringLiteral("Notes: %1 %2").arg(words[pick(random)], words[pick(random)]);
        task.createdAt = created;
        // i is a multiple of 7 here, so the day is 1, 8, 15 or 22.
        if (i % 7 == 0)
            task.plannedAt = QDateTime(QDate(2026, 3, 1 + i % 28), QTime(0, 0), QTimeZone::utc());
        task.pinnedType = i % 3;
        page.push_back(std::move(task));
        // The second condition writes the last, partial page: 2,500 tasks go as 1,000, 1,000 and
        // 500.
        if (page.size() == pageSize || i + 1 == count) {
            Records::insertAll(db, page);
            page.clear();
        }
    }
}

}  // namespace wendril::benchmarks
