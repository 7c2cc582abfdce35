/*
 * Checks the decision about where a project may be filed: which pillar it is under now, what
 * choosing a target would do, and what the menu offers. The same inbox ids go into all three
 * questions, because the Inbox is stored like a pillar but has to appear as no pillar. An outcome
 * is a move, a refusal or "already there". The printers at the top make failed comparisons of
 * targets and outcomes readable.
 */
#include "models/Folder.h"
#include "models/Project.h"
#include "models/ProjectPlacement.h"
#include "support/Printers.h"

#include <QSet>

#include <gtest/gtest.h>

#include <ostream>

namespace wendril::ProjectPlacement {

// GoogleTest finds PrintTo through the namespace of the argument's type, so this function cannot
// go into the anonymous namespace below. A pillar with an empty id prints as "pillar()" and not as
// "noPillar", which matters because the two are unequal.
inline void PrintTo(const Target& target, std::ostream* os)
{
    *os << (target.folderId() ? "pillar(" + target.folderId()->toStdString() + ")" : std::string("noPillar"));
}

inline void PrintTo(const Outcome& outcome, std::ostream* os)
{
    // A refusal is read in the Refused case alone, since the other kinds have none to dereference.
    // A move out of the pillars has no folder id and prints as "move(-)".
    switch (outcome.kind()) {
    case Outcome::Kind::Move: *os << "move(" << outcome.folderId().value_or(QStringLiteral("-")).toStdString() << ")"; break;
    case Outcome::Kind::Refused: *os << "refused(" << outcome.refusal()->what() << ")"; break;
    case Outcome::Kind::AlreadyThere: *os << "alreadyThere"; break;
    }
}

namespace {

using Refusal = FolderProjectEditPolicy::Refusal;

const QString inboxId = QStringLiteral("inbox-1");
const QSet<QString> inboxIds = {inboxId};
const FolderProjectEditPolicy policy = FolderProjectEditPolicy::standard(true);

// The id goes in unchanged. Passing nullopt, an empty string or the Inbox id gives three different
// stored forms of the same placement.
Project projectUnder(std::optional<QString> folderId)
{
    Project project;
    project.id = QStringLiteral("p1");
    project.name = QStringLiteral("Launch");
    project.folderId = std::move(folderId);
    return project;
}

// Type, integration id and area are all set because Project::isInThingsArea needs the three
// together; ProjectTest shows it turning false when the id or the area is missing.
Project thingsAreaProjectUnder(std::optional<QString> folderId)
{
    Project project = projectUnder(std::move(folderId));
    project.integrationType = QStringLiteral("things");
    project.integrationId = QStringLiteral("th-1");
    project.integrationMeta = JsonMap{{QStringLiteral("things_area_uuid"), AnyCodable(QStringLiteral("area-1"))}};
    return project;
}

// Builds a Folder for the menu, unlike Target::pillar, which names a destination.
Folder pillar(const QString& id, const QString& name)
{
    Folder folder;
    folder.id = id;
    folder.name = name;
    return folder;
}

TEST(ProjectPlacement, CurrentTreatsTheInboxAndEmptyIdsAsNoPillar)
{
    EXPECT_EQ(current(projectUnder(std::nullopt), inboxIds), Target::noPillar());
    EXPECT_EQ(current(projectUnder(QString()), inboxIds), Target::noPillar());
    EXPECT_EQ(current(projectUnder(inboxId), inboxIds), Target::noPillar());
    EXPECT_EQ(current(projectUnder(QStringLiteral("work")), inboxIds), Target::pillar(QStringLiteral("work")));
}

TEST(ProjectPlacement, Outcomes)
{
    const QString work = QStringLiteral("work");
    const QString home = QStringLiteral("home");
    struct Case {
        const char* label;
        Project project;
        Target target;
        Outcome expected;
    };
    // The rows fix the order of the decision. The target is first reduced, so that the Inbox and
    // an empty id both mean no pillar; then it is compared with the current place; a refusal comes
    // last. That is why a Things project dropped on its own pillar is "already there" and not
    // refused. A move to the Inbox carries nullopt, never the Inbox id, so that id is not written
    // to the project as its folder.
    const Case cases[] = {
        {"to its own pillar", projectUnder(work), Target::pillar(work), Outcome::alreadyThere()},
        {"to another pillar", projectUnder(work), Target::pillar(home), Outcome::move(home)},
        {"to no pillar", projectUnder(work), Target::noPillar(), Outcome::move(std::nullopt)},
        {"to the Inbox pillar", projectUnder(work), Target::pillar(inboxId), Outcome::move(std::nullopt)},
        {"to an empty id", projectUnder(work), Target::pillar(QString()), Outcome::move(std::nullopt)},
        {"from no pillar to a pillar", projectUnder(std::nullopt), Target::pillar(home), Outcome::move(home)},
        {"from the Inbox to no pillar", projectUnder(inboxId), Target::noPillar(), Outcome::alreadyThere()},
        {"from no pillar to the Inbox", projectUnder(std::nullopt), Target::pillar(inboxId), Outcome::alreadyThere()},
        // A Things-area project moves with its area: staying put is no refusal.
        {"Things area, to another pillar", thingsAreaProjectUnder(work), Target::pillar(home),
            Outcome::refused(Refusal::thingsAreaProject())},
        {"Things area, to no pillar", thingsAreaProjectUnder(work), Target::noPillar(),
            Outcome::refused(Refusal::thingsAreaProject())},
        {"Things area, to its own pillar", thingsAreaProjectUnder(work), Target::pillar(work),
            Outcome::alreadyThere()},
    };
    for (const Case& c : cases) {
        // Adds the label to a failure message, as the line number is the same for each case.
        SCOPED_TRACE(c.label);
        EXPECT_EQ(outcome(c.project, c.target, inboxIds, policy), c.expected);
    }
    // Reads the refusal without a check, which holds because the matching row above expects
    // Refused.
    EXPECT_EQ(outcome(thingsAreaProjectUnder(work), Target::noPillar(), inboxIds, policy).refusal()->reason(),
        QStringLiteral("Moves with its Things area. Change the area in Things."));
}

TEST(ProjectPlacement, MenuOffersThePillarsWithoutTheInbox)
{
    // Five pillars go in and three come out, in their given order. The Inbox is recognised by its
    // id or by the exact name "Inbox", so "stray" is left out while the lowercase "inbox" stays.
    const std::vector<Folder> pillars = {
        pillar(QStringLiteral("w"), QStringLiteral("Work")),
        pillar(inboxId, QStringLiteral("Inbox")),
        pillar(QStringLiteral("stray"), QStringLiteral("Inbox")),     // Inbox-like, id not in the set
        pillar(QStringLiteral("lower"), QStringLiteral("inbox")),     // not Inbox-like: offered
        pillar(QStringLiteral("h"), QStringLiteral("Home")),
    };

    const Menu underWork = menu(projectUnder(QStringLiteral("w")), pillars, inboxIds);
    const std::vector<MenuChoice> expected = {
        {Target::pillar(QStringLiteral("w")), QStringLiteral("Work"), true},
        {Target::pillar(QStringLiteral("lower")), QStringLiteral("inbox"), false},
        {Target::pillar(QStringLiteral("h")), QStringLiteral("Home"), false},
    };
    EXPECT_EQ(underWork.pillars, expected);
    // "No Pillar" is held apart from the list, so it is there even when no pillars are offered.
    // The extra parentheses keep the macro from splitting the braces at their commas.
    EXPECT_EQ(underWork.noPillar, (MenuChoice{Target::noPillar(), QStringLiteral("No Pillar"), false}));

    // Filed under the Inbox: "No Pillar" is the current choice.
    const Menu underInbox = menu(projectUnder(inboxId), pillars, inboxIds);
    EXPECT_TRUE(underInbox.noPillar.isCurrent);
    for (const MenuChoice& choice : underInbox.pillars)
        EXPECT_FALSE(choice.isCurrent) << choice.title.toStdString();

    // Under a pillar that is not offered: nothing is current.
    const Menu underHidden = menu(projectUnder(QStringLiteral("archived")), pillars, inboxIds);
    // The project does have a pillar, so marking "No Pillar" here would misstate where it is.
    EXPECT_FALSE(underHidden.noPillar.isCurrent);
    for (const MenuChoice& choice : underHidden.pillars)
        EXPECT_FALSE(choice.isCurrent) << choice.title.toStdString();

    const Menu empty = menu(projectUnder(std::nullopt), {}, inboxIds);
    EXPECT_TRUE(empty.pillars.empty());
    EXPECT_EQ(empty.noPillar, (MenuChoice{Target::noPillar(), QStringLiteral("No Pillar"), true}));
}

TEST(ProjectPlacement, TargetsAreSetKeysByCaseAndId)
{
    const QSet<Target> targets = {Target::pillar(QStringLiteral("a")), Target::pillar(QStringLiteral("a")),
        Target::pillar(QStringLiteral("b")), Target::noPillar(), Target::noPillar()};
    // Five targets go in; the second "a" and the second noPillar collapse into the first ones.
    EXPECT_EQ(targets.size(), 3);
    EXPECT_TRUE(targets.contains(Target::pillar(QStringLiteral("b"))));
    // Equality looks at the raw value. The reduction of an empty id to no pillar happens in
    // current and outcome, so targets compared directly have to be reduced first.
    EXPECT_NE(Target::pillar(QString()), Target::noPillar());
    EXPECT_EQ((Move{QStringLiteral("p1"), Target::noPillar(), Target::pillar(QStringLiteral("a"))}),
        (Move{QStringLiteral("p1"), Target::noPillar(), Target::pillar(QStringLiteral("a"))}));
}

}  // namespace

}  // namespace wendril::ProjectPlacement
