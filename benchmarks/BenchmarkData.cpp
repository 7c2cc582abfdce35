#include "BenchmarkData.h"

#include <QUuid>

#include <random>

namespace wendril::benchmarks {

static const QString insertTask = QStringLiteral(
    "INSERT INTO task (id, title, description, created_at, planned_at, pinned_type) VALUES (?, ?, ?, ?, ?, ?)");

QStringList vocabulary()
{
    static const char* const syllables[] = {"ka", "lo", "mi", "ne", "ru", "sa", "ti", "vo", "ze", "pa", "fe", "do",
        "gu", "hi", "ja", "be", "co", "di"};
    QStringList words = {QStringLiteral("café"), QStringLiteral("dentist"), QStringLiteral("taxes"),
        QStringLiteral("ёлка"), QStringLiteral("garden"), QStringLiteral("invoice"), QStringLiteral("résumé")};
    for (const char* a : syllables)
        for (const char* b : syllables)
            for (const char* c : syllables)
                words << QString::fromLatin1(a) + QString::fromLatin1(b) + QString::fromLatin1(c);
    return words;
}

void insertTasks(Database& db, int count)
{
    static const QStringList words = vocabulary();
    std::mt19937 random(42);
    std::uniform_int_distribution<int> length(3, 6);
    std::uniform_int_distribution<int> pick(0, int(words.size()) - 1);
    for (int i = 0; i < count; ++i) {
        QStringList titleWords;
        for (int n = length(random); n > 0; --n)
            titleWords << words[pick(random)];
        const QString title = titleWords.join(QLatin1Char(' '));
        db.execute(insertTask,
            {QUuid::createUuid().toString(QUuid::WithoutBraces), title,
                i % 3 ? SqlValue(QStringLiteral("Notes: %1 %2").arg(words[pick(random)], words[pick(random)])) : SqlValue(),
                QStringLiteral("2026-03-05 08:00:00.000"),
                i % 7 ? SqlValue() : SqlValue(QStringLiteral("2026-03-%1 00:00:00.000").arg(1 + i % 28, 2, 10, QLatin1Char('0'))),
                i % 3});
    }
}

}  // namespace wendril::benchmarks
