/*
 * Pins down which link a task imported from another service opens, and when it gets no link. A
 * table of cases is built into tasks by imported() and handed to IntegrationTaskURL::url together
 * with the parent project. Two more tests take one link apart and swap one host, both with tasks
 * from the same helper.
 */
#include "viewlogic/IntegrationTaskURL.h"

#include "support/TestValues.h"
#include "support/WriteFixtures.h"

#include <gtest/gtest.h>

namespace wendril {
namespace {

// The rows below fill these fields by position, so a field added in the middle would shift the
// values after it.
struct LinkCase {
    std::string name;
    std::optional<QString> type;
    std::optional<QString> id;
    std::optional<JsonMap> meta;
    std::optional<QString> parentProject;
    std::optional<QString> link;  // none: no link
};

WendrilTask imported(const LinkCase& c)
{
    // The parent project is not put on the task: url() takes it as a separate argument.
    WendrilTask t = test::task(QStringLiteral("t1"));
    t.integrationType = c.type;
    t.integrationId = c.id;
    t.integrationMeta = c.meta;
    return t;
}

const JsonMap nestedOnlyProject{{"ticktick", JsonMap{{"project_id", "nested"}}}};
const JsonMap nestedBoth{{"ticktick", JsonMap{{"project_id", "nested"}, {"inbox_project_id", "inbox"}}}};
// A project id stored as a number is not read as text: this map leads to the parent project, not
// to "42".
const JsonMap numberProject{{"project_id", qint64(42)}};
const JsonMap topAndNested{{"project_id", "top"}, {"ticktick", JsonMap{{"inbox_project_id", "inbox"}}}};
// Empty text counts as no id at both levels, so the search goes on to the parent project.
const JsonMap emptyStrings{{"project_id", ""}, {"ticktick", JsonMap{{"inbox_project_id", ""}}}};
const JsonMap nestedNotAnObject{{"ticktick", "p9"}};
// The slash costs the task its link altogether. The row also has a usable parent, which must not
// step in for a bad id.
const JsonMap unsafeProject{{"project_id", "p/1"}};

// Taken together, the TickTick rows fix the order of search: project_id at the top, then the
// nested inbox_project_id, then the nested project_id, then the parent. With nestedBoth, "inbox"
// wins over "nested"; with nestedOnlyProject, "nested" wins over "parent".
const std::vector<LinkCase> linkCases = {
    {"Todoist", "todoist", "8731", {}, {}, "https://app.todoist.com/app/task/8731"},
    {"Linear", "linear", "ENG-12", {}, {}, "https://linear.app/issue/ENG-12"},
    {"Trello", "trello", "aB3_x.y", {}, {}, "https://trello.com/c/aB3_x.y"},
    {"Things", "things", "4Fq2-Z", {}, {}, "things:///show?id=4Fq2-Z"},
    {"TickTickNestedProjectId", "ticktick", "t7", nestedOnlyProject, "parent",
        "https://ticktick.com/webapp/#p/nested/tasks/t7"},
    {"TickTickInboxProjectFirst", "ticktick", "t7", nestedBoth, {}, "https://ticktick.com/webapp/#p/inbox/tasks/t7"},
    {"TickTickTopLevelProjectFirst", "ticktick", "t7", topAndNested, {}, "https://ticktick.com/webapp/#p/top/tasks/t7"},
    {"TickTickNumberFallsBackToParent", "ticktick", "t7", numberProject, "parent",
        "https://ticktick.com/webapp/#p/parent/tasks/t7"},
    {"TickTickEmptyStringsFallBack", "ticktick", "t7", emptyStrings, "parent",
        "https://ticktick.com/webapp/#p/parent/tasks/t7"},
    {"TickTickNestedTextIsNoObject", "ticktick", "t7", nestedNotAnObject, {}, {}},
    {"TickTickWithoutProject", "ticktick", "t7", {}, {}, {}},
    {"TickTickEmptyParent", "ticktick", "t7", {}, "", {}},
    {"TickTickUnsafeProjectId", "ticktick", "t7", unsafeProject, "parent", {}},
    {"GoogleCalendar", "google_calendar", "ev1", {}, {}, {}},
    {"UnknownService", "asana", "1", {}, {}, {}},
    {"OwnTask", {}, "1", {}, {}, {}},
    {"NoId", "todoist", {}, {}, {}, {}},
    {"EmptyId", "todoist", "", {}, {}, {}},
    {"IdWithSpace", "todoist", "87 31", {}, {}, {}},
    // Ids that would change the page opened, not just name the task.
    {"IdWithSlash", "todoist", "../../settings", {}, {}, {}},
    {"IdWithQuery", "linear", "ENG-1?x=1", {}, {}, {}},
    {"IdWithFragment", "trello", "c1#other", {}, {}, {}},
    {"IdWithAmpersand", "things", "x&id=other", {}, {}, {}},
    {"IdWithPercent", "todoist", "a%2Fb", {}, {}, {}},
};

class IntegrationTaskURLLink : public testing::TestWithParam<LinkCase> {};

TEST_P(IntegrationTaskURLLink, OpensTheTaskInItsService)
{
    const LinkCase& c = GetParam();
    const std::optional<QUrl> url = IntegrationTaskURL::url(imported(c), c.parentProject);
    if (!c.link) {
        // The message is built when the check fails, which is exactly when url holds a value to
        // read.
        EXPECT_FALSE(url) << url->toString().toStdString();
        return;
    }
    // ASSERT leaves the test here, so the line below does not read an empty optional.
    ASSERT_TRUE(url);
    EXPECT_EQ(url->toString(), *c.link);
}

INSTANTIATE_TEST_SUITE_P(Table, IntegrationTaskURLLink, testing::ValuesIn(linkCases), test::RowName());

TEST(IntegrationTaskURL, ThingsLinkCarriesTheIdAsItsQuery)
{
    // The three slashes matter: they leave the host empty and put "show" in the path. With two
    // slashes "show" would be parsed as the host.
    LinkCase c{"", "things", "4Fq2-Z", {}, {}, {}};
    const std::optional<QUrl> url = IntegrationTaskURL::url(imported(c), std::nullopt);
    ASSERT_TRUE(url);
    EXPECT_EQ(url->scheme(), "things");
    EXPECT_EQ(url->host(), "");
    EXPECT_EQ(url->path(), "/show");
    EXPECT_EQ(url->query(), "id=4Fq2-Z");
}

TEST(IntegrationTaskURL, HostsAreSettings)
{
    // Changes one host and keeps the defaults of the others. The setting may carry a port, while
    // the scheme and the path are still added around it.
    IntegrationTaskURL::Hosts hosts;
    hosts.todoist = QStringLiteral("127.0.0.1:8080");
    LinkCase c{"", "todoist", "9", {}, {}, {}};
    const std::optional<QUrl> url = IntegrationTaskURL::url(imported(c), std::nullopt, hosts);
    ASSERT_TRUE(url);
    EXPECT_EQ(url->toString(), "https://127.0.0.1:8080/app/task/9");
}

}  // namespace
}  // namespace wendril
