#pragma once

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace wendril {

// One headed group of bullet lines in a release's notes.
struct WhatsNewSection {
    enum class Kind { Other, New, Improved, Fixed };

    Kind kind = Kind::Improved;
    QString otherName;  // the heading as written, for Kind::Other only
    QStringList lines;  // never empty in a parsed section

    // "New", "Improved", "Fixed", or the other heading as written.
    QString label() const;

    friend bool operator==(const WhatsNewSection&, const WhatsNewSection&) = default;
};

// One release of the notes, with an id that is a short digest of its
// content: a changed heading, section or bullet is a new id (and a new
// banner), the spelling of a known section name is not.
class WhatsNewEntry {
public:
    WhatsNewEntry(QString heading, std::vector<WhatsNewSection> sections);

    const QString& heading() const { return heading_; }
    const std::vector<WhatsNewSection>& sections() const { return sections_; }
    // 16 lowercase hexadecimal digits.
    const QString& id() const { return id_; }
    // Every section's lines in order.
    QStringList lines() const;

    friend bool operator==(const WhatsNewEntry&, const WhatsNewEntry&) = default;

private:
    static QString makeId(const QString& heading, const std::vector<WhatsNewSection>& sections);

    QString heading_;
    std::vector<WhatsNewSection> sections_;
    QString id_;
};

// The release notes ("WhatsNew.md", newest release first) and the start-up
// decision whether to announce them.
namespace WhatsNew {

// The id of the newest release the user has seen, in the preference store.
inline const QString lastSeenDefaultsKey = QStringLiteral("whatsNewLastSeenId");

// "## heading" starts a release, "### name" a section, "- text" is a bullet;
// comments and every other line are skipped. Bullets before any section
// heading of a release land in an Improved section. Never fails.
std::vector<WhatsNewEntry> parse(const QString& markdown);

struct LaunchAction {
    enum class Kind {
        RecordSilently,  // a first run: store `id` as seen, no banner
        Nothing,
        ShowBanner,
    };
    Kind kind = Kind::Nothing;
    QString id;  // for RecordSilently

    static LaunchAction recordSilently(const QString& id) { return {Kind::RecordSilently, id}; }
    static LaunchAction nothing() { return {Kind::Nothing, {}}; }
    static LaunchAction showBanner() { return {Kind::ShowBanner, {}}; }
    friend bool operator==(const LaunchAction&, const LaunchAction&) = default;
};

// An empty stored id counts as none. `hasRunBefore`: the local database
// already existed when start-up began.
LaunchAction launchAction(
    const std::optional<QString>& newestId, const std::optional<QString>& lastSeenId, bool hasRunBefore);

// One bullet line styled for display: inline Markdown (emphasis, strong,
// code, links, strikethrough) read, block syntax left as written, white
// space kept.
struct StyledText {
    struct Run {
        QString text;
        bool emphasis = false;
        bool strong = false;
        bool code = false;
        bool strikethrough = false;
        std::optional<QString> link;
        static Run plain(const QString& text)
        {
            Run run;
            run.text = text;
            return run;
        }
        friend bool operator==(const Run&, const Run&) = default;
    };
    std::vector<Run> runs;

    QString plainText() const;
    // The runs as rich text for a label: escaped, white space kept.
    QString toHtml() const;
    friend bool operator==(const StyledText&, const StyledText&) = default;
};

// A line the parser cannot read as one paragraph of inline text comes back
// as one plain run.
StyledText render(const QString& line);

}  // namespace WhatsNew

// The updater's fixed sentences.
namespace UpdateNotice {

inline const QString upToDate = QStringLiteral("Wendril is up to date.");
inline const QString checkFailed = QStringLiteral("Couldn't check for updates.");
inline const QString checkFailedDetail = QStringLiteral("Check your connection and try again.");
inline const QString installFailed = QStringLiteral("Couldn't install the update.");
inline const QString installFailedDetail = QStringLiteral("Try Check for Updates\u2026 again later.");

// "Wendril 1.4 is ready", or "A new version is ready" without a version.
QString bannerTitle(const std::optional<QString>& version);

}  // namespace UpdateNotice

}  // namespace wendril
