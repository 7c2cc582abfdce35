#pragma once

#include "models/IntegrationProvider.h"

#include <QString>

#include <array>
#include <optional>
#include <set>

namespace wendril {

struct Folder;
struct Project;
struct WendrilTask;

// Which app owns a task, and what that means for a change made here. A task
// lives only in Wendril or belongs to a connected app; before a field is
// changed or the task is moved, the caller asks its home and gets one of four
// answers: allowed, allowed with a note, made in Wendril only, or refused.
//
// Pure: no database, no state. The one outside input is the set of fields the
// Things 3 write-back currently carries (`ThingsWriteBack::fields`); every
// question that depends on it also has an overload taking that set.
class TaskHome {
public:
    // The change being asked about. Raw strings: "title", "notes",
    // "complete", "cancel", "uncancel", "deadline", "move", "type", "trash",
    // "repeat", "plan".
    enum class Field { Title, Notes, Complete, Cancel, Uncancel, Deadline, Move, Type, Trash, RepeatRule, Plan };
    using Fields = std::set<Field>;

    static constexpr std::array<Field, 11> allFields = {Field::Title, Field::Notes, Field::Complete,
        Field::Cancel, Field::Uncancel, Field::Deadline, Field::Move, Field::Type, Field::Trash,
        Field::RepeatRule, Field::Plan};
    static QString rawValue(Field field);
    static std::optional<Field> fieldFromRawValue(const QString& raw);

    class Answer;
    class Place;

    // Sentences of the rules, published so views and tests can name them.
    static constexpr const char* todoistLetGo =
        "Closed in Todoist, which has no let go. A repeating task skips this occurrence and comes back on its "
        "next one.";
    static constexpr const char* todoistUndoLetGo =
        "Reopened in Todoist. A skipped occurrence of a repeating task doesn't come back.";
    static constexpr const char* thingsLetGo = "Things 3 keeps it as canceled.";
    static constexpr const char* thingsBringBack = "Reopened in Things 3.";
    static constexpr const char* thingsUndoneNote =
        "Changed in Wendril only: Things 3 doesn't take this change, and the next change to the to-do in "
        "Things 3 undoes it.";
    // A task switched to a note (or back) stays what it was in Things 3.
    static constexpr const char* thingsKeepsToDo = "Changed in Wendril only: Things 3 keeps the to-do as it was.";
    // Filing a Linear issue outside its team is a Wendril-side matter only.
    static constexpr const char* linearFiledInWendrilOnly = "Filed in Wendril only: Linear keeps the issue in its team.";
    // Published for views; no rule here returns them: a Linear issue may be
    // let go here, and filed outside its team in Wendril only.
    static constexpr const char* linearStaysInTeam = "A Linear issue stays in a Linear team.";
    static constexpr const char* linearDropRefusal = "Linear owns this issue's workflow. Cancel it in Linear.";
    static constexpr bool linearFilesOutsideTeams = true;
    static constexpr bool linearTakesDrops = true;

    // The home of a task that lives only in Wendril.
    static TaskHome wendril() { return TaskHome(true, std::nullopt); }
    // The home of a task of a connected app; no provider stands for an app
    // this version does not know.
    static TaskHome integration(std::optional<IntegrationProvider> provider) { return TaskHome(false, provider); }
    // From a record's "integration_type" and "integration_id": a type names
    // the app (an unknown slug gives no provider); an id alone means an
    // unknown app; neither means Wendril.
    static TaskHome of(const std::optional<QString>& integrationType, const std::optional<QString>& integrationId);
    static TaskHome of(const WendrilTask& task);
    static TaskHome of(const Project& project);

    bool isWendril() const { return isWendril_; }
    bool isIntegration() const { return !isWendril_; }
    // The app, for a home of a listed app; absent for Wendril and unknown apps.
    std::optional<IntegrationProvider> provider() const { return provider_; }

    // The home's name in sentences: "Todoist", "Things 3", "the app it came
    // from", "Wendril".
    QString name() const;

    // Whether changes made here reach the owning app at all.
    bool writesBack() const;
    // Whether a change of this field reaches the owning app; for Things 3,
    // whether the write-back carries the field.
    bool writesBack(Field field) const;
    bool writesBack(Field field, const Fields& thingsCarries) const;

    // The field check.
    Answer answer(Field field) const;
    Answer answer(Field field, const Fields& thingsCarries) const;

    // The move check. The task's current place matters only for a move into
    // the Inbox; without it the move is judged as from no known place.
    Answer answerMovingTo(const Place& destination) const;
    Answer answerMovingTo(const Place& destination, const std::optional<Place>& current) const;

    // The checks on a task's own home.
    static Answer answerFor(Field field, const WendrilTask& task);
    static Answer answerMoving(const WendrilTask& task, const Place& destination);
    // True unless the answer is a refusal: a note or a Wendril-only change
    // may still be made.
    static bool canEdit(Field field, const WendrilTask& task);
    static bool canMove(const WendrilTask& task, const Place& destination);

    friend bool operator==(const TaskHome&, const TaskHome&) = default;

private:
    TaskHome(bool isWendril, std::optional<IntegrationProvider> provider)
        : isWendril_(isWendril), provider_(isWendril ? std::nullopt : provider)
    {
    }

    bool isWendril_;
    std::optional<IntegrationProvider> provider_;
};

class TaskHome::Answer {
public:
    enum class Kind { Allowed, AllowedWithNote, WendrilOnly, Refused };

    static Answer allowed() { return Answer(Kind::Allowed, QString()); }
    // Make the change; the sentence tells what the owning app does with it.
    static Answer allowedWithNote(const QString& sentence) { return Answer(Kind::AllowedWithNote, sentence); }
    // Make the change in Wendril's own data only; the owning app keeps its state.
    static Answer wendrilOnly(const QString& sentence) { return Answer(Kind::WendrilOnly, sentence); }
    // Do not make the change; the sentence is the message for the user.
    static Answer refused(const QString& sentence) { return Answer(Kind::Refused, sentence); }

    Kind kind() const { return kind_; }
    bool isRefused() const { return kind_ == Kind::Refused; }
    // The sentence of a refusal; absent for every other answer.
    std::optional<QString> refusal() const;
    // The sentence of a note or a Wendril-only change; absent otherwise.
    std::optional<QString> caveat() const;
    // The answer's sentence, empty for a plain `allowed`.
    const QString& sentence() const { return sentence_; }

    friend bool operator==(const Answer&, const Answer&) = default;

private:
    Answer(Kind kind, QString sentence) : kind_(kind), sentence_(std::move(sentence)) {}

    Kind kind_;
    QString sentence_;
};

// Where a task is moved to (or is): a project with its own home, the Inbox,
// or any pillar that is not the Inbox.
class TaskHome::Place {
public:
    enum class Kind { Project, Inbox, Pillar };

    static Place project(const TaskHome& projectHome) { return Place(Kind::Project, projectHome); }
    static Place inbox() { return Place(Kind::Inbox, std::nullopt); }
    static Place pillar() { return Place(Kind::Pillar, std::nullopt); }
    // The Inbox for a pillar named exactly "Inbox" (`Folder::isInboxLike`);
    // any other pillar, "inbox" included, is a pillar.
    static Place of(const Folder& folder);
    static Place of(const Project& project);

    Kind kind() const { return kind_; }
    // The project's home; absent for the Inbox and pillars.
    const std::optional<TaskHome>& projectHome() const { return projectHome_; }

    friend bool operator==(const Place&, const Place&) = default;

private:
    Place(Kind kind, std::optional<TaskHome> projectHome) : kind_(kind), projectHome_(std::move(projectHome)) {}

    Kind kind_;
    std::optional<TaskHome> projectHome_;
};

}  // namespace wendril
