// The notes styler over one long line, for the lines that cost the most:
// emphasis markers that never close, a bare link followed by closing
// parentheses, links and bare links side by side, brackets that never close
// and backtick runs of every length. Time should grow with the line's
// length, not with its square.
#include "notes/NotesStyler.h"

#include <benchmark/benchmark.h>

#include <array>

namespace wendril {
namespace {

QString backtickRuns(qsizetype size)
{
    QString line;
    for (qsizetype length = 1; line.size() < size; ++length)
        line += QString(length, u'`') + u'a';
    return line.left(size);
}

QString hostileLine(int kind, qsizetype size)
{
    const auto repeated = [&](const QString& unit) { return unit.repeated(size / unit.size()); };
    switch (kind) {
    case 0: return repeated(QStringLiteral("*a "));
    case 1: return repeated(QStringLiteral("_a "));
    case 2: return repeated(QStringLiteral("~~a "));
    case 3: return QStringLiteral("https://example.com/") + QString(size, u')');
    case 4: return repeated(QStringLiteral("[a](https://e.com) https://e.com "));
    case 5: return QString(size, u'[');
    default: return backtickRuns(size);
    }
}

constexpr std::array<const char*, 7> kindNames{
    "asterisks", "underscores", "tildes", "closing_parentheses", "links", "open_brackets", "backtick_runs"};

void BM_NotesStylerLongLine(benchmark::State& state)
{
    const int kind = int(state.range(0));
    const QString line = hostileLine(kind, state.range(1));
    state.SetLabel(kindNames[size_t(kind)]);
    for (auto _ : state) {
        std::vector<NotesSpan> spans = NotesStyler::spans(line, std::nullopt);
        benchmark::DoNotOptimize(spans.data());
    }
    state.SetBytesProcessed(state.iterations() * state.range(1) * qsizetype(sizeof(QChar)));
}
BENCHMARK(BM_NotesStylerLongLine)
    ->ArgsProduct({benchmark::CreateDenseRange(0, int(kindNames.size()) - 1, 1), {64 << 10, 256 << 10, 1 << 20}})
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace wendril
