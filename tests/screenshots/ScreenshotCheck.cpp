// Checks a screenshot of the design gallery: every sample point the gallery
// listed beside the picture must show its palette role's colour (within a
// small rounding tolerance), worked out here from the theme model.
//
//   wendril-screenshot-check picture.png picture.json

#include "models/Theme.h"

#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>
#include <optional>

using namespace wendril;

namespace {

// Scheme tokens are searched first, so they win if a name is in both lists. An unknown name gives
// no colour, which main() counts as a failure.
std::optional<RGBA> role(const ThemePalette& palette, const QString& name, bool dark)
{
    for (const auto& token : palette.schemeTokens()) {
        if (name == QLatin1String(token.name))
            return token.pair.in(dark);
    }
    for (const auto& token : palette.fixedTokens()) {
        if (name == QLatin1String(token.name))
            return token.color;
    }
    return std::nullopt;
}

int channel(double value)
{
    // Adding a half before the cut rounds to the nearest step for values from 0 to 1: 0.5 becomes
    // 128, not 127.
    return int(value * 255 + 0.5);
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: wendril-screenshot-check picture.png picture.json\n");
        // Exit code 2 means wrong usage, 1 means unreadable input or a failed check, and 0 means
        // that every sample matched.
        return 2;
    }
    const QImage image(QString::fromLocal8Bit(argv[1]));
    QFile file(QString::fromLocal8Bit(argv[2]));
    if (image.isNull() || !file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s or %s\n", argv[1], argv[2]);
        return 1;
    }
    // Malformed JSON yields an empty object here, and so no samples, which the count check below
    // turns into a failure.
    const QJsonObject document = QJsonDocument::fromJson(file.readAll()).object();
    const ThemePalette palette = Themes::palette(Themes::fromPersisted(document.value(QStringLiteral("theme")).toString()));
    const QJsonArray samples = document.value(QStringLiteral("samples")).toArray();
    // Without a minimum, an empty list would leave failures at 0 and pass.
    if (samples.size() < 4) {
        std::fprintf(stderr, "too few sample points: %lld\n", static_cast<long long>(samples.size()));
        return 1;
    }
    int failures = 0;
    for (const QJsonValue& value : samples) {
        const QJsonObject sample = value.toObject();
        const QString name = sample.value(QStringLiteral("name")).toString();
        const bool dark = sample.value(QStringLiteral("scheme")).toString() == QLatin1String("dark");
        const std::optional<RGBA> expected = role(palette, sample.value(QStringLiteral("role")).toString(), dark);
        const QPoint at(sample.value(QStringLiteral("x")).toInt(), sample.value(QStringLiteral("y")).toInt());
        // Sample points are scaled by the picture's pixel ratio: at ratio 2, (10, 20) is read at
        // (20, 40). The continue below also keeps an empty expected from being dereferenced.
        if (!expected || !image.rect().contains(at * image.devicePixelRatio())) {
            std::fprintf(stderr, "%s: unknown role or outside the picture\n", qPrintable(name));
            ++failures;
            continue;
        }
        // Opaque roles only: what is drawn is the colour itself.
        const QColor seen = image.pixelColor(at * image.devicePixelRatio());
        // Channels are compared one by one on the 0 to 255 scale. An expected 128 accepts 125 to
        // 131.
        const int dr = std::abs(seen.red() - channel(expected->red));
        const int dg = std::abs(seen.green() - channel(expected->green));
        const int db = std::abs(seen.blue() - channel(expected->blue));
        const bool ok = dr <= 3 && dg <= 3 && db <= 3;
        std::printf("%-18s %-5s (%4d,%4d) %s expected #%02x%02x%02x %s\n", qPrintable(name), dark ? "dark" : "light",
            at.x(), at.y(), qPrintable(seen.name()), channel(expected->red), channel(expected->green),
            channel(expected->blue), ok ? "ok" : "WRONG");
        if (!ok)
            ++failures;
    }
    // A mismatch does not stop the loop, so one run reports on the whole list.
    return failures == 0 ? 0 : 1;
}
