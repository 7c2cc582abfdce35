#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace wendril {

// The markers written into a task's title or notes: "#" and a name for an
// action (the kind of work), "@" and a name for a person. "#waiting" with a
// person says the task waits on that person.
//
// Text positions are UTF-16 offsets into the text that always fall on the
// boundaries of user-perceived characters, so they carry over unchanged to
// the text views, which measure selections in UTF-16 units.
struct TaskMarkers {
    enum class Kind { Action, Person };

    // Half-open range of text positions.
    struct Range {
        qsizetype start = 0;
        qsizetype end = 0;
        friend bool operator==(const Range&, const Range&) = default;
    };

    struct Token {
        Kind kind = Kind::Action;
        QString name;  // as written, without the sigil
        Range range;   // from the sigil through the end of the name
        QString key;   // the name lower-cased
        friend bool operator==(const Token&, const Token&) = default;
    };

    // The marker being typed at the caret.
    struct Query {
        Kind kind = Kind::Action;
        QString prefix;  // typed so far between the sigil and the caret, as written
        Range range;     // what an inserted completion replaces
        friend bool operator==(const Query&, const Query&) = default;
    };

    struct Insertion {
        QString text;
        qsizetype caretUTF16 = 0;
        friend bool operator==(const Insertion&, const Insertion&) = default;
    };

    std::vector<Token> tokens;
    QStringList actions;  // distinct by key, first spelling kept, text order
    QStringList people;
    friend bool operator==(const TaskMarkers&, const TaskMarkers&) = default;

    static const TaskMarkers empty;
    static inline const QString waitingAction = QStringLiteral("waiting");
    static inline const QStringList suggestedActions = {QStringLiteral("waiting"), QStringLiteral("discuss"),
        QStringLiteral("call"), QStringLiteral("buy"), QStringLiteral("errand"), QStringLiteral("read"),
        QStringLiteral("schedule")};

    static QChar sigil(Kind kind) { return kind == Kind::Action ? QLatin1Char('#') : QLatin1Char('@'); }

    bool isEmpty() const { return actions.isEmpty() && people.isEmpty(); }
    QSet<QString> actionKeys() const;
    QSet<QString> personKeys() const;
    bool hasWaiting() const;
    // The first person, wherever the waiting marker stands; only with "#waiting".
    std::optional<QString> waitingPerson() const;

    static TaskMarkers parse(const QString& text);
    // None when the caret is not inside a marker that could still be typed.
    static std::optional<Query> query(const QString& text, qsizetype caret);
    static Insertion insert(const QString& name, const Query& query, const QString& text);
    static QString displayTitle(const QString& title);
    static QString displayTitle(const QString& title, const TaskMarkers& markers);
    // The comparison key of marker names everywhere: the locale-free lower case.
    static QString key(const QString& name) { return name.toLower(); }
    // This value's tokens with the names of both (this one's first); the
    // other's tokens belong to another text and are never carried over.
    TaskMarkers merged(const TaskMarkers& other) const;

    // The steps, shared with the marker suggestions and container brackets.
    static bool mayHoldSigil(const QString& text);
    static bool isInsideURL(const QString& text, qsizetype sigil);
    // The end of the marker name that begins at `from` (== `from` for none).
    static qsizetype wordEnd(const QString& text, qsizetype from);
    static std::optional<Token> token(const QString& text, qsizetype sigil);
    static QStringList distinct(const QStringList& names);
    static std::optional<QChar> closingBracket(QChar opening);
    static QString collapseSpaces(const QString& text);
};

}  // namespace wendril
