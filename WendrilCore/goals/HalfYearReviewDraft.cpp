/*
 * Keeps an unfinished half-year review as compact JSON text under a single preference key and
 * brings it back later. toJson and fromJson must agree on field names and shapes, and fromJson
 * gives up on the whole draft when a field it reads is malformed. DraftStore moves that text in
 * and out of the preferences. What it loads still has to pass through resume, which compares the
 * key made by draftKey, limits the step and drops ids that no longer belong to a goal.
 */
#include "goals/HalfYearReviewDraft.h"

#include "coding/StoredJson.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

namespace wendril::HalfYearReview {

namespace {

QJsonArray stringArray(const std::set<QString>& values)
{
    QJsonArray array;
    for (const QString& value : values)
        array.append(value);
    return array;
}

// A missing field arrives as an undefined value and fails like a wrong type, while an empty array
// is a valid empty set. One member that is not a string rejects the whole set, and duplicates
// collapse.
std::optional<std::set<QString>> readStringSet(const QJsonValue& value)
{
    if (!value.isArray())
        return std::nullopt;
    std::set<QString> result;
    for (const QJsonValue& member : value.toArray()) {
        if (!member.isString())
            return std::nullopt;
        result.insert(member.toString());
    }
    return result;
}

// As strict as readStringSet: a single value that is not a string rejects the whole map instead of
// being skipped.
std::optional<std::map<QString, QString>> readStringMap(const QJsonValue& value)
{
    if (!value.isObject())
        return std::nullopt;
    std::map<QString, QString> result;
    const QJsonObject object = value.toObject();
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (!it.value().isString())
            return std::nullopt;
        result[it.key()] = it.value().toString();
    }
    return result;
}

std::optional<NewGoal> readNewGoal(const QJsonValue& value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    const QJsonValue key = object.value(QLatin1String("key"));
    const QJsonValue title = object.value(QLatin1String("title"));
    const QJsonValue folderId = object.value(QLatin1String("folderId"));
    if (!key.isString() || !title.isString())
        return std::nullopt;
    NewGoal goal{key.toString(), title.toString(), std::nullopt};
    // A missing or null folder means that the goal has none, which matches toJson leaving the
    // field out. A value of another type, such as a number, makes the entry invalid.
    if (folderId.isString())
        goal.folderId = folderId.toString();
    else if (!folderId.isUndefined() && !folderId.isNull())
        return std::nullopt;
    return goal;
}

}  // namespace

QByteArray Draft::toJson() const
{
    QJsonObject choicesObject;
    // Choices are stored by their raw text, not by enum position, so reordering the enum does not
    // change the meaning of a saved draft.
    for (const auto& [goalId, choice] : choices)
        choicesObject.insert(goalId, rawValue(choice));
    QJsonArray newGoalsArray;
    for (const NewGoal& goal : newGoals) {
        QJsonObject object{{QStringLiteral("key"), goal.key}, {QStringLiteral("title"), goal.title}};
        if (goal.folderId)
            object.insert(QStringLiteral("folderId"), *goal.folderId);
        newGoalsArray.append(object);
    }
    QJsonObject nextStepsObject;
    for (const auto& [key, text] : nextSteps)
        nextStepsObject.insert(key, text);

    QJsonObject object{
        {QStringLiteral("reviewKey"), reviewKey},
        {QStringLiteral("step"), step},
        {QStringLiteral("choices"), choicesObject},
        {QStringLiteral("starred"), stringArray(starred)},
        {QStringLiteral("newGoals"), newGoalsArray},
        {QStringLiteral("nextSteps"), nextStepsObject},
    };
    // Written only when present, so that "no list" and "an empty list" remain different after
    // reading back.
    if (listedLastTime)
        object.insert(QStringLiteral("listedLastTime"), stringArray(*listedLastTime));
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// Reads and checks the required fields first and copies them afterwards. Fields it does not know
// are ignored.
std::optional<Draft> Draft::fromJson(const QByteArray& json)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();

    Draft draft;
    const QJsonValue reviewKey = object.value(QLatin1String("reviewKey"));
    // Only the type is checked here. A step outside the range still parses and is limited later by
    // resume.
    const std::optional<int> step = StoredJson::wholeNumber(object.value(QLatin1String("step")));
    const std::optional<std::map<QString, QString>> choices = readStringMap(object.value(QLatin1String("choices")));
    const std::optional<std::set<QString>> starred = readStringSet(object.value(QLatin1String("starred")));
    const QJsonValue newGoals = object.value(QLatin1String("newGoals"));
    const std::optional<std::map<QString, QString>> nextSteps =
        readStringMap(object.value(QLatin1String("nextSteps")));
    // The optionals below are dereferenced without another test, so this check has to come before
    // them.
    if (!reviewKey.isString() || !step || !choices || !starred || !newGoals.isArray() || !nextSteps)
        return std::nullopt;

    draft.reviewKey = reviewKey.toString();
    draft.step = *step;
    for (const auto& [goalId, raw] : *choices) {
        const std::optional<Choice> choice = choiceFromRawValue(raw);
        // A single unknown choice discards the draft, rather than letting that goal silently fall
        // back to its default.
        if (!choice)
            return std::nullopt;
        draft.choices[goalId] = *choice;
    }
    draft.starred = *starred;
    for (const QJsonValue& value : newGoals.toArray()) {
        const std::optional<NewGoal> goal = readNewGoal(value);
        if (!goal)
            return std::nullopt;
        draft.newGoals.push_back(*goal);
    }
    draft.nextSteps = *nextSteps;

    const QJsonValue listed = object.value(QLatin1String("listedLastTime"));
    // The one optional field at this level: missing and null both leave it unset, but a malformed
    // list still rejects the draft.
    if (!listed.isUndefined() && !listed.isNull()) {
        draft.listedLastTime = readStringSet(listed);
        if (!draft.listedLastTime)
            return std::nullopt;
    }
    return draft;
}

std::optional<Draft> DraftStore::load() const
{
    // The preference store keeps text, not bytes: the JSON is stored as its
    // UTF-8 text. Anything else under the key reads as no draft.
    const std::optional<QString> text = defaults.string(defaultsKey);
    if (!text)
        return std::nullopt;
    return Draft::fromJson(text->toUtf8());
}

void DraftStore::save(const Draft& draft) const
{
    // There is one key for all reviews, so saving replaces the draft stored before, even one for
    // another review date. The UTF-8 conversion mirrors the one in load().
    defaults.setValue(defaultsKey, QString::fromUtf8(draft.toJson()));
}

void DraftStore::clear() const
{
    defaults.remove(defaultsKey);
}

// The key names the review by its calendar day, for example "2025-03-05", so the time of day makes
// no difference. Moving the review to another day changes the key, and resume then ignores the old
// draft.
QString draftKey(const std::optional<QDateTime>& reviewDate, const Calendar& calendar)
{
    if (!reviewDate)
        return undatedDraftKey;
    const QDate day = calendar.day(*reviewDate);
    // Months and days start at 1, so this fixed key cannot equal that of a real date.
    if (!day.isValid())
        return QStringLiteral("0000-00-00");
    return QString::asprintf("%04d-%02d-%02d", day.year(), day.month(), day.day());
}

// Builds a new draft and leaves the stored one untouched. Goals may have been closed or removed
// since it was saved, so ids are filtered while the rest of the draft survives.
std::optional<Draft> resume(const std::optional<Draft>& stored, const QString& key,
    const std::set<QString>& candidateIds, const std::set<QString>& goalIds)
{
    if (!stored || stored->reviewKey != key)
        return std::nullopt;

    std::set<QString> known = goalIds;
    // New goals do not exist outside the draft yet. Without their keys here, their stars and next
    // steps would be dropped as unknown.
    for (const NewGoal& goal : stored->newGoals)
        known.insert(goal.key);
    const auto isKnown = [&known](const QString& id) { return known.find(id) != known.end(); };

    Draft draft;
    draft.reviewKey = stored->reviewKey;
    draft.newGoals = stored->newGoals;
    // The three steps are numbered 0 to 2, so a stored 5 becomes 2 and -1 becomes 0.
    draft.step = std::clamp(stored->step, 0, 2);
    for (const auto& [goalId, choice] : stored->choices) {
        // Stricter than for stars: a choice survives only if its goal is still under review, so
        // new goals and later-year goals have none.
        if (candidateIds.find(goalId) != candidateIds.end())
            draft.choices.emplace(goalId, choice);
    }
    for (const QString& id : stored->starred) {
        if (isKnown(id))
            draft.starred.insert(id);
    }
    for (const auto& [id, text] : stored->nextSteps) {
        if (isKnown(id))
            draft.nextSteps.emplace(id, text);
    }
    if (stored->listedLastTime) {
        // Sets the list before filling it, so one whose goals are all gone comes back empty rather
        // than absent.
        draft.listedLastTime.emplace();
        for (const QString& id : *stored->listedLastTime) {
            if (goalIds.find(id) != goalIds.end())
                draft.listedLastTime->insert(id);
        }
    }
    return draft;
}

}  // namespace wendril::HalfYearReview
