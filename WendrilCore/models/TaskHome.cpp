/*
 * Judges whether a change to a task may be made here, and with which sentence, from the app that
 * owns the task. A home is derived from a record's integration type and id, and `ownerOf` turns it
 * into the one case the checks branch on. The field check settles the rules that hold for every
 * app first and the app's own rules after them. The move check sorts the destination into
 * Wendril's side or a project of some app, then reuses the field check's answer for `Move`. No
 * state is kept between calls.
 */
#include "models/TaskHome.h"

#include "models/Folder.h"
#include "models/Project.h"
#include "models/ThingsWriteBack.h"
#include "models/WendrilTask.h"

namespace wendril {

namespace {

using Answer = TaskHome::Answer;
using Field = TaskHome::Field;
using Place = TaskHome::Place;

// The eight homes the rules tell apart.
enum class Owner { Todoist, TickTick, Linear, Trello, Things, GoogleCalendar, UnlistedApp, Wendril };

// Wendril is tested first: its home has no provider either, so the next test would take it for an
// unlisted app.
Owner ownerOf(const TaskHome& home)
{
    if (home.isWendril())
        return Owner::Wendril;
    if (!home.provider())
        return Owner::UnlistedApp;
    switch (*home.provider()) {
    case IntegrationProvider::Todoist: return Owner::Todoist;
    case IntegrationProvider::TickTick: return Owner::TickTick;
    case IntegrationProvider::Linear: return Owner::Linear;
    case IntegrationProvider::Trello: return Owner::Trello;
    case IntegrationProvider::Things: return Owner::Things;
    case IntegrationProvider::GoogleCalendar: return Owner::GoogleCalendar;
    }
    // Reached when the provider holds a value outside the cases above; such a home is treated like
    // an unknown app.
    return Owner::UnlistedApp;
}

// The apps whose changes made here are written back whole.
// An app that takes the changes made here (Todoist, TickTick, Linear): the
// provider's own write-back flag.
bool isTwoWay(const TaskHome& home)
{
    return !home.isWendril() && home.provider() && IntegrationProviders::supportsWriteBack(*home.provider());
}

// The name that opens a sentence.
QString sentenceName(const TaskHome& home)
{
    // Matters for an unknown app, whose name starts in lower case: "the app it came from" opens a
    // sentence as "The app it came from".
    QString name = home.name();
    if (!name.isEmpty())
        name[0] = name[0].toUpper();
    return name;
}

// The name of the home as a destination.
QString placeName(const TaskHome& home)
{
    return ownerOf(home) == Owner::UnlistedApp ? QStringLiteral("another app") : home.name();
}

QString taskNoun(const TaskHome& home)
{
    switch (ownerOf(home)) {
    case Owner::Linear: return QStringLiteral("A Linear issue");
    case Owner::UnlistedApp: return QStringLiteral("This task");
    default: return QStringLiteral("A ") + home.name() + QStringLiteral(" task");
    }
}

QString cantWriteSentence(const TaskHome& home)
{
    return QStringLiteral("Changed in Wendril only: Wendril can't write to ") + home.name()
        + QStringLiteral(", so the task there stays as it was.");
}

QString cantMoveSentence(const TaskHome& from, const TaskHome& to)
{
    return taskNoun(from) + QStringLiteral(" can't move to ") + placeName(to) + QStringLiteral(".");
}

// Two homes of the same listed app. Two unknown apps may be two different
// apps, so they never match.
bool isSameProvider(const TaskHome& a, const TaskHome& b)
{
    // Two absent providers compare equal, so the test that `a` has one is what keeps two unknown
    // apps apart.
    return a.isIntegration() && b.isIntegration() && a.provider() && a.provider() == b.provider();
}

// The Things 3 write-back set matters only for Things 3 tasks, so it is read
// only for them.
TaskHome::Fields thingsCarriesFor(const TaskHome& home)
{
    return ownerOf(home) == Owner::Things ? ThingsWriteBack::fields() : TaskHome::Fields();
}

}  // namespace

QString TaskHome::rawValue(Field field)
{
    switch (field) {
    case Field::Title: return QStringLiteral("title");
    case Field::Notes: return QStringLiteral("notes");
    case Field::Complete: return QStringLiteral("complete");
    case Field::Cancel: return QStringLiteral("cancel");
    case Field::Uncancel: return QStringLiteral("uncancel");
    case Field::Deadline: return QStringLiteral("deadline");
    case Field::Move: return QStringLiteral("move");
    case Field::Type: return QStringLiteral("type");
    case Field::Trash: return QStringLiteral("trash");
    case Field::RepeatRule: return QStringLiteral("repeat");
    case Field::Plan: return QStringLiteral("plan");
    }
    return QString();
}

std::optional<TaskHome::Field> TaskHome::fieldFromRawValue(const QString& raw)
{
    // The match is exact, case included: "title" gives `Title`, while "Title" gives nothing.
    for (Field field : allFields) {
        if (rawValue(field) == raw)
            return field;
    }
    return std::nullopt;
}

TaskHome TaskHome::of(const std::optional<QString>& integrationType, const std::optional<QString>& integrationId)
{
    // A type decides even when the id is absent, and an unknown slug still makes an integration
    // home rather than a Wendril one.
    if (integrationType)
        return integration(IntegrationProviders::fromRawValue(*integrationType));
    if (integrationId)
        return integration(std::nullopt);
    return wendril();
}

TaskHome TaskHome::of(const WendrilTask& task)
{
    return of(task.integrationType, task.integrationId);
}

TaskHome TaskHome::of(const Project& project)
{
    return of(project.integrationType, project.integrationId);
}

QString TaskHome::name() const
{
    if (isWendril_)
        return QStringLiteral("Wendril");
    if (!provider_)
        return QStringLiteral("the app it came from");
    return IntegrationProviders::displayName(*provider_);
}

bool TaskHome::writesBack() const
{
    // Judges the home as a whole, without looking at the Things 3 field set; ask the overloads
    // with a field for that.
    const Owner owner = ownerOf(*this);
    return owner == Owner::Wendril || isTwoWay(*this);
}

bool TaskHome::writesBack(Field field) const
{
    return writesBack(field, thingsCarriesFor(*this));
}

bool TaskHome::writesBack(Field field, const Fields& thingsCarries) const
{
    if (ownerOf(*this) == Owner::Things)
        return thingsCarries.contains(field);
    return writesBack();
}

TaskHome::Answer TaskHome::answer(Field field) const
{
    return answer(field, thingsCarriesFor(*this));
}

TaskHome::Answer TaskHome::answer(Field field, const Fields& thingsCarries) const
{
    // The order of the tests below is part of the rules. `Plan` is allowed for every home, and a
    // repeat is refused for every app before any write-back is considered.
    const Owner owner = ownerOf(*this);
    if (owner == Owner::Wendril || field == Field::Plan)
        return Answer::allowed();

    // Repeats are owned by every app, even those that take other edits.
    if (field == Field::RepeatRule) {
        return Answer::refused(sentenceName(*this) + QStringLiteral(" owns this task's repeat. Set it in ") + name()
            + QStringLiteral("."));
    }

    // False for every other owner, even when the caller passes a filled set.
    const bool thingsCarriesField = owner == Owner::Things && thingsCarries.contains(field);

    // Text the app would not take is refused outright, where most other fields are still changed
    // in Wendril only: for a Trello task a new title is refused, but a new deadline is
    // `wendrilOnly`.
    if (field == Field::Title || field == Field::Notes) {
        if (isTwoWay(*this) || thingsCarriesField)
            return Answer::allowed();
        if (field == Field::Title) {
            return Answer::refused(sentenceName(*this) + QStringLiteral(" owns this title. Change it in ") + name()
                + QStringLiteral("."));
        }
        return Answer::refused(sentenceName(*this) + QStringLiteral(" owns these notes. Change them in ") + name()
            + QStringLiteral("."));
    }

    if (field == Field::Cancel) {
        if (owner == Owner::Todoist)
            return Answer::allowedWithNote(QString::fromLatin1(todoistLetGo));
        if (thingsCarriesField)
            return Answer::allowedWithNote(QString::fromLatin1(thingsLetGo));
    }
    if (field == Field::Uncancel) {
        if (owner == Owner::Todoist)
            return Answer::allowedWithNote(QString::fromLatin1(todoistUndoLetGo));
        if (thingsCarriesField)
            return Answer::allowedWithNote(QString::fromLatin1(thingsBringBack));
    }

    if (isTwoWay(*this))
        return Answer::allowed();
    if (owner == Owner::Things) {
        if (thingsCarriesField)
            return Answer::allowed();
        // The type has its own sentence, as the general one warns that the next change in Things 3
        // undoes the edit.
        return Answer::wendrilOnly(QString::fromLatin1(field == Field::Type ? thingsKeepsToDo : thingsUndoneNote));
    }
    return Answer::wendrilOnly(cantWriteSentence(*this));
}

TaskHome::Answer TaskHome::answerMovingTo(const Place& destination) const
{
    return answerMovingTo(destination, std::nullopt);
}

TaskHome::Answer TaskHome::answerMovingTo(const Place& destination, const std::optional<Place>& current) const
{
    const Owner owner = ownerOf(*this);
    const bool toProject = destination.kind() == Place::Kind::Project;
    // The Inbox and pillars have no home of their own, so Wendril's stands in. A project place
    // made by the factories carries a home, which makes the dereference valid.
    const TaskHome target = toProject ? *destination.projectHome() : wendril();
    const bool toWendrilSide = !toProject || target.isWendril();

    if (owner == Owner::Wendril) {
        if (toWendrilSide)
            return Answer::allowed();
        if (isTwoWay(target))
            return Answer::allowedWithNote(target.name() + QStringLiteral(" owns the task from now on."));
        return Answer::refused(QStringLiteral("Wendril can't add tasks to ") + placeName(target) + QStringLiteral("."));
    }

    // For Things 3 this depends on whether `Move` is in the carried set; for Trello, Google
    // Calendar and unknown apps it is the Wendril-only answer.
    const Answer moveAnswer = answer(Field::Move, thingsCarriesFor(*this));

    // Linear is judged apart from the other two-way apps: the Inbox, a pillar and a Wendril
    // project all give the same Wendril-only answer, with no regard to `current`.
    if (owner == Owner::Linear) {
        if (toWendrilSide)
            return Answer::wendrilOnly(QString::fromLatin1(linearFiledInWendrilOnly));
        if (isSameProvider(*this, target))
            return moveAnswer;
        return Answer::refused(cantMoveSentence(*this, target));
    }

    if (owner == Owner::Todoist || owner == Owner::TickTick) {
        const Answer keptInOwnList = Answer::wendrilOnly(
            QStringLiteral("Filed in Wendril only: ") + name() + QStringLiteral(" keeps the task in its own list."));
        // Into the Inbox from a project, or from nowhere known, is a real move
        // in the app; from a pillar the task never left the app's Inbox.
        if (destination.kind() == Place::Kind::Inbox)
            return current && current->kind() == Place::Kind::Pillar ? keptInOwnList : moveAnswer;
        // The Inbox is already answered, so this covers pillars and Wendril projects.
        if (toWendrilSide)
            return keptInOwnList;
        if (isSameProvider(*this, target))
            return moveAnswer;
        return Answer::refused(cantMoveSentence(*this, target));
    }

    // Trello, Things 3, Google Calendar and unknown apps never take a move.
    if (toWendrilSide || isSameProvider(*this, target))
        return moveAnswer;
    // What remains is a project of another app, or of an unknown one. From one unknown app to
    // another the sentence reads "This task can't move to another app."
    return Answer::refused(cantMoveSentence(*this, target));
}

TaskHome::Answer TaskHome::answerFor(Field field, const WendrilTask& task)
{
    return of(task).answer(field);
}

TaskHome::Answer TaskHome::answerMoving(const WendrilTask& task, const Place& destination)
{
    return of(task).answerMovingTo(destination);
}

bool TaskHome::canEdit(Field field, const WendrilTask& task)
{
    return !answerFor(field, task).isRefused();
}

bool TaskHome::canMove(const WendrilTask& task, const Place& destination)
{
    return !answerMoving(task, destination).isRefused();
}

std::optional<QString> TaskHome::Answer::refusal() const
{
    if (kind_ == Kind::Refused)
        return sentence_;
    return std::nullopt;
}

std::optional<QString> TaskHome::Answer::caveat() const
{
    // Together with `refusal` this splits the sentences by kind: an answer gives a refusal, a
    // caveat or, when plainly allowed, neither.
    if (kind_ == Kind::AllowedWithNote || kind_ == Kind::WendrilOnly)
        return sentence_;
    return std::nullopt;
}

TaskHome::Place TaskHome::Place::of(const Folder& folder)
{
    return folder.isInboxLike() ? inbox() : pillar();
}

TaskHome::Place TaskHome::Place::of(const Project& project)
{
    return Place::project(TaskHome::of(project));
}

}  // namespace wendril
