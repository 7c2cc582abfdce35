// Reading a skills folder that holds one hostile file: front matter nested
// deep, an anchor and alias chain, a file far larger than a skill. Each is
// refused before the YAML reader spends long on it. (A FIFO or a device
// named like a skill is refused without a read; it has nothing to time.)
#include "assistant/SkillLoader.h"

#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <array>

namespace wendril {
namespace {

QByteArray hostileFile(int kind, qsizetype size)
{
    switch (kind) {
    case 0: return "---\nname: deep\ndescription: d\nx: " + QByteArray(size, '[') + "\n---\n";
    case 1: {
        QByteArray yaml = "---\nname: chain\ndescription: d\na0: &a0 x\n";
        for (int i = 1; yaml.size() < size; ++i)
            yaml += "a" + QByteArray::number(i) + ": &a" + QByteArray::number(i) + " [*a" + QByteArray::number(i - 1)
                + ", *a" + QByteArray::number(i - 1) + "]\n";
        return yaml + "---\n";
    }
    default: return "---\nname: big\ndescription: d\n---\n" + QByteArray(size, 'x');
    }
}

constexpr std::array<const char*, 3> kindNames{"nested_brackets", "alias_chain", "large_body"};

void BM_SkillFolderWithOneHostileFile(benchmark::State& state)
{
    // Every refusal leaves a log line; a run of thousands would bury the figures.
    QLoggingCategory::setFilterRules(QStringLiteral("wendril.core.skills.warning=false"));
    const int kind = int(state.range(0));
    QTemporaryDir folder;
    QFile file(QDir(folder.path()).filePath(QStringLiteral("hostile.md")));
    if (!file.open(QIODevice::WriteOnly) || file.write(hostileFile(kind, state.range(1))) < 0) {
        state.SkipWithError("the skill file could not be written");
        return;
    }
    file.close();
    state.SetLabel(kindNames[size_t(kind)]);
    for (auto _ : state) {
        std::vector<SkillLoader::DiscoveredSkill> skills = SkillLoader::discoverSkills(folder.path());
        benchmark::DoNotOptimize(skills.data());
    }
}
BENCHMARK(BM_SkillFolderWithOneHostileFile)
    ->Args({0, 60 << 10})
    ->Args({0, 128 << 10})
    ->Args({1, 60 << 10})
    ->Args({1, 10 << 20})
    ->Args({2, 900 << 10})
    ->Args({2, 64 << 20})
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace wendril
