#include "window/PanelCard.h"

#include "app/design/DesignFakes.h"
#include "app/state/SessionFixture.h"
#include "chat/InputArea.h"
#include "chat/PemmoPanelView.h"
#include "providers/ModelCatalog.h"
#include "state/SessionStatus.h"
#include "viewlogic/PanelRules.h"

#include <QJsonArray>
#include <QMenu>

namespace wendril::test {
namespace {

// The assistant panel a signed-in session opens picks from the session's own
// model lists, not the built-in ones.
class MainWindowModelCatalog : public SessionFixture {
protected:
    design::test::Design design;
};

TEST_F(MainWindowModelCatalog, ThePanelsModelMenuShowsTheSessionsFetchedClaudeModels)
{
    KeychainHelper::saveAIKey(QStringLiteral("sk-own"));
    const QJsonArray data{
        QJsonObject{{"id", "claude-test-b"}, {"display_name", "Claude Test B"}, {"created_at", "2026-02-01T00:00:00Z"}},
        QJsonObject{{"id", "claude-test-a"}, {"display_name", "Claude Test A"}, {"created_at", "2026-01-01T00:00:00Z"}},
    };
    backend.route("GET", "/v1/models", FakeResponse::json(200, QJsonObject{{"data", data}}));
    start();
    ASSERT_TRUE(state);
    ModelCatalog* catalog = state->modelCatalog();
    ASSERT_TRUE(catalog);
    EXPECT_EQ(catalog->claude(), ModelCatalog::fallbackClaude());

    // The pill shows in power mode; each showing asks the catalog again.
    state->session().setPowerMode(true);
    window::PanelCard card(*state, design.context, std::nullopt);
    card.show(PanelVisibility::Content::pemmo(), 0);
    card.resize(400, 700);
    card.QWidget::show();
    auto* panel = qobject_cast<chat::PemmoPanelView*>(card.contentView());
    ASSERT_TRUE(panel);
    chat::PemmoModelPickerPill& pill = *panel->inputArea()->modelPill();

    // Showing the pill starts the fetch with the key in use.
    ASSERT_TRUE(processEventsUntil([&] { return pill.isVisible(); }));
    ASSERT_TRUE(processEventsUntil([&] { return catalog->lastClaudeFetch().has_value() && !catalog->isFetchingClaude(); }));
    ASSERT_EQ(requestsTo("GET", "/v1/models"), 1);
    // Shown again within the hour: the catalog keeps its fresh list; an hour
    // and more later the next showing fetches again.
    pill.hide();
    pill.show();
    design::test::spin(50);
    EXPECT_EQ(requestsTo("GET", "/v1/models"), 1);
    clock.advance(ModelCatalog::refreshInterval + 1);
    pill.hide();
    pill.show();
    EXPECT_TRUE(processEventsUntil([&] { return requestsTo("GET", "/v1/models") == 2 && !catalog->isFetchingClaude(); }));
    EXPECT_EQ(catalog->claude().size(), 2);

    std::unique_ptr<QMenu> menu(pill.buildMenu(nullptr));
    QStringList texts;
    for (QAction* action : menu->actions())
        texts << action->text();
    EXPECT_TRUE(texts.contains(QStringLiteral("Test A"))) << texts.join(" | ").toStdString();
    EXPECT_TRUE(texts.contains(QStringLiteral("Test B"))) << texts.join(" | ").toStdString();
    for (const CatalogModel& builtIn : ModelCatalog::fallbackClaude())
        EXPECT_FALSE(texts.contains(builtIn.name)) << builtIn.name.toStdString();
}

}  // namespace
}  // namespace wendril::test
