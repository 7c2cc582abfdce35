/*
 * Draws the chat composer and turns what is typed into sent messages. The text field only signals
 * that sending was asked for; the input area around it finds or opens a session, hands over the
 * trimmed text and clears the field once the send succeeds. Field edits, streaming state, session
 * and power mode all feed one refresh, which picks the button's mode and shows or hides the model
 * pill. The pill keeps its choices in the preferences and works out its labels from them on
 * demand, so a change made elsewhere needs only a redraw.
 */
#include "chat/InputArea.h"

#include "design/AccessibilityActions.h"
#include "design/Boxes.h"
#include "design/Controls.h"
#include "design/DesignContext.h"
#include "design/DesignTokens.h"
#include "design/FocusRing.h"
#include "design/Hover.h"
#include "design/Shortcuts.h"
#include "design/Symbols.h"
#include "design/Tooltip.h"
#include "design/RoleColours.h"
#include "menus/MenuItems.h"
#include "pemmo/AISessionManager.h"
#include "providers/ModelCatalog.h"
#include "state/SessionStatus.h"
#include "utilities/ObservedPreferences.h"

#include "assistant/ModelChoice.h"
#include "assistant/RecommendedModels.h"
#include "platform/PreferenceStore.h"
#include "providers/AIAnthropicClient.h"
#include "sql/Database.h"
#include "state/SelectionState.h"
#include "state/SessionStatus.h"

#include <QAbstractTextDocumentLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QTextBlock>
#include <QVBoxLayout>

#include <algorithm>

namespace wendril::chat {

using namespace design;

// --- Field -------------------------------------------------------------------------------

ComposerEdit::ComposerEdit(DesignContext& context, QWidget* parent)
    : QPlainTextEdit(parent)
    , context_(context)
{
    setFrameShape(QFrame::NoFrame);
    setFont(DSFont::lgRegular());
    // With this off, QPlainTextEdit's own focusNextPrevChild refuses to move on, so event()
    // handles Tab itself.
    setTabChangesFocus(false);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // The height is fixed by fitHeight(), so the layout can stretch the field sideways only.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    viewport()->setAutoFillBackground(false);
    setStyleSheet(QStringLiteral("QPlainTextEdit { background: transparent; }"));
    // Without a margin the text starts at the field's edge; the padding comes from the input
    // area's layout.
    document()->setDocumentMargin(0);
    setAccessibleName(QStringLiteral("Message"));
    design::colourWidget(this, context_,
        {{QPalette::Text, &ThemePalette::textPrimary}, {QPalette::PlaceholderText, &ThemePalette::textSecondary},
            {QPalette::Base, design::Role::clear()}});
    // An edit can add or remove lines, and the document size signal below also covers rewrapping
    // of unchanged text, for instance after a change of width.
    connect(this, &QPlainTextEdit::textChanged, this, [this] { fitHeight(); });
    connect(document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
        [this] { fitHeight(); });
    fitHeight();
}

// Counts lines as wrapped on screen, not paragraphs: two paragraphs, one of them wrapped onto
// three lines, give 4. A block that has no laid out lines yet still counts as one, so an empty
// field is one line high. Past maximumLines the height stops growing and the scroll bar takes
// over.
int ComposerEdit::shownLines() const
{
    int lines = 0;
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next())
        lines += std::max(1, block.layout() ? block.layout()->lineCount() : 1);
    return std::clamp(lines, 1, maximumLines);
}

QSize ComposerEdit::sizeHint() const
{
    const int lineHeight = QFontMetrics(font()).lineSpacing();
    // With a line spacing of 18, three lines give 3 * 18 + 8 = 62, while one line gives 26 and is
    // raised to 28, the height of the send button.
    return {200, std::max(28, shownLines() * lineHeight + 8)};
}

QSize ComposerEdit::minimumSizeHint() const
{
    // The width may shrink to 50, but the height is the same as in sizeHint(), so a tight layout
    // does not squeeze lines away.
    return {50, sizeHint().height()};
}

void ComposerEdit::fitHeight()
{
    const int wanted = sizeHint().height();
    // setFixedHeight() starts a new layout pass, which can report a new document size and come
    // back here; the comparison ends that circle once the height fits.
    if (wanted != height())
        setFixedHeight(wanted);
}

bool ComposerEdit::event(QEvent* event)
{
    if (event->type() == QEvent::ShortcutOverride) {
        // The field keeps Ctrl+Left/Right (by word) and Return from the window's keys.
        auto* key = static_cast<QKeyEvent*>(event);
        // Plain Left and Right are not claimed here and take the usual path through the base
        // class.
        const bool wordMove = (key->key() == Qt::Key_Left || key->key() == Qt::Key_Right)
            && key->modifiers().testFlag(Qt::ControlModifier);
        if (wordMove || key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter || key->key() == Qt::Key_Tab
            || key->key() == Qt::Key_Backtab) {
            // Accepting a ShortcutOverride tells Qt to deliver the key to this widget as an
            // ordinary key press instead of firing a matching shortcut.
            event->accept();
            return true;
        }
    }
    if (event->type() == QEvent::KeyPress) {
        // Tab never types: Tab and Ctrl+Tab go on to the panel's next stop,
        // Shift+Tab (with Ctrl or not) to the one before, as from any other
        // field; what is typed stays.
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
            // Shift+Tab usually arrives as Key_Backtab, but may come as Key_Tab with the Shift
            // modifier, so both are read as going back.
            const bool back = key->key() == Qt::Key_Backtab || key->modifiers().testFlag(Qt::ShiftModifier);
            // Calls QWidget's version by name, because the override in QPlainTextEdit returns
            // false for an editable field whose tabChangesFocus is off, and focus would stay put.
            QWidget::focusNextPrevChild(!back);
            event->accept();
            return true;
        }
    }
    return QPlainTextEdit::event(event);
}

void ComposerEdit::keyPressEvent(QKeyEvent* event)
{
    const bool isReturn = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // While an input method is composing, Return belongs to it, for example to confirm a
    // candidate, so it must not send a half-written word.
    if (isReturn && !composing_) {
        if (event->modifiers().testFlag(Qt::ShiftModifier)) {
            QTextCursor end(document());
            end.movePosition(QTextCursor::End);
            end.insertText(QStringLiteral("\n"));
            setTextCursor(end);
        } else {
            // Shift is the only modifier looked at, so Ctrl+Return sends too. The field does not
            // clear itself; the receiver decides whether the text goes.
            Q_EMIT sendRequested();
        }
        event->accept();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

void ComposerEdit::inputMethodEvent(QInputMethodEvent* event)
{
    // A non-empty preedit string means text is still being composed. The commit arrives with an
    // empty one, which gives Return back its sending role. Set before the base class runs, since
    // that may change the text and set off the handlers of textChanged.
    composing_ = !event->preeditString().isEmpty();
    QPlainTextEdit::inputMethodEvent(event);
}

// The base class goes first, so that the cursor and focus state are settled when the input area
// hears of the change and repaints its border.
void ComposerEdit::focusInEvent(QFocusEvent* event)
{
    QPlainTextEdit::focusInEvent(event);
    Q_EMIT focusChanged(true);
}

void ComposerEdit::focusOutEvent(QFocusEvent* event)
{
    QPlainTextEdit::focusOutEvent(event);
    Q_EMIT focusChanged(false);
}

void ComposerEdit::paintEvent(QPaintEvent* event)
{
    QPlainTextEdit::paintEvent(event);
}

// --- Send button ----------------------------------------------------------------------------

namespace {
constexpr int glyphSize = 16;
}  // namespace

SendButton::SendButton(DesignContext& context, QWidget* parent)
    : QAbstractButton(parent)
    , context_(context)
{
    setFixedSize(28, 28);
    setCursor(Qt::PointingHandCursor);
    // After the field (and the model pill), as it is drawn; only while it
    // has something to do, since it is disabled otherwise.
    setFocusPolicy(Qt::TabFocus);
    // 14 is half of the 28 pixel side, in line with the round shape painted below.
    ringWhileFocused(this, context_, 14);
    connect(&context_, &DesignContext::appearanceChanged, this, [this] { update(); });
    // Starts disabled; the input area sets the real mode with its first refresh().
    setMode(Mode::Empty);
}

// The one place where mode, enabled state and spoken name change, which keeps them in step.
// Disabling a button that has the focus makes Qt move the focus elsewhere, which the click handler
// in the input area has to allow for.
void SendButton::setMode(Mode mode)
{
    mode_ = mode;
    setEnabled(mode != Mode::Empty);
    setAccessibleName(mode == Mode::Stop ? QStringLiteral("Stop generating") : QStringLiteral("Send message"));
    update();
}

QString SendButton::symbol() const
{
    return mode_ == Mode::Stop ? QStringLiteral("stop.fill") : QStringLiteral("arrow.up");
}

QColor SendButton::glyphColor() const
{
    switch (mode_) {
    case Mode::Stop:
        return context_.color(context_.palette().accentDanger);
    case Mode::Send:
        return Qt::white;
    case Mode::Empty:
        return context_.color(context_.palette().textTertiary);
    }
    // Reached by none of the named modes; it gives the function a return value on every path.
    return {};
}

QColor SendButton::circleColor() const
{
    // Only Send has a filled circle; Stop and Empty show the bare glyph.
    return mode_ == Mode::Send ? context_.color(context_.palette().accentPrimary) : QColor(Qt::transparent);
}

void SendButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    paintEllipse(painter, QRectF(rect()), circleColor());
    Symbols::paint(painter, QRectF(rect()), symbol(), glyphColor(), glyphSize);
}

// --- Model picker pill ----------------------------------------------------------------------

namespace {

// Returns a static list, so callers can bind a reference to it when there is no catalog and the
// reference outlives the call.
const QList<CatalogModel>& noModels()
{
    static const QList<CatalogModel> none;
    return none;
}

// The Claude list is fetched with the key in use, which takes a wait.
QCoro::Task<> refreshClaudeList(QPointer<AISessionManager> manager, QPointer<ModelCatalog> catalog)
{
    // Both objects are held by QPointer because they may be destroyed while the coroutine waits.
    // The manager is needed only before the wait, and the catalog is checked after it.
    if (!manager)
        co_return;
    QCoro::Task<std::optional<QString>> keyTask = manager->turns().currentClaudeKey();
    const std::optional<QString> key = co_await std::move(keyTask);
    if (catalog)
        catalog->refreshClaudeIfNeeded(key, false);
}

}  // namespace

PemmoModelPickerPill::PemmoModelPickerPill(PreferenceStore& preferences, AISessionManager& manager, DesignContext& context,
    const ChatEnvironment& environment, QWidget* parent)
    : QAbstractButton(parent)
    , preferences_(preferences)
    , manager_(manager)
    , context_(context)
    , environment_(environment)
{
    setCursor(Qt::PointingHandCursor);
    setFont(DSFont::caption());
    setFocusPolicy(Qt::TabFocus);
    setAccessibleName(QStringLiteral("Model"));
    design::setAccessibleOpensMenu(this);
    connect(this, &QAbstractButton::clicked, this, [this] {
        // A new menu is built for each click, so its rows and checkmarks match the preferences of
        // that moment. It deletes itself on closing, otherwise old menus would pile up as children
        // of the pill.
        QMenu* menu = buildMenu(this);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        // Opens upwards from the pill's top edge: with the pill at y 600 and a menu 200 high, the
        // menu starts at 400.
        menu->popup(mapToGlobal(QPoint(0, 0)) - QPoint(0, menu->sizeHint().height()));
    });
    connect(&context_, &DesignContext::appearanceChanged, this, [this] { update(); });
    connect(&manager_.anthropicClient(), &AIAnthropicClient::recommendedChanged, this, [this] { changed(); });
    if (ModelCatalog* catalog = environment_.modelCatalog) {
        connect(catalog, &ModelCatalog::codexChanged, this, [this] { changed(); });
        connect(catalog, &ModelCatalog::claudeChanged, this, [this] { changed(); });
    }
    // A model, effort or provider chosen elsewhere (the settings window)
    // shows at once; a new provider fetches its model list.
    utilities::followPreferences(this, preferences_,
        {providerKey, claudeModelKey, claudeEffortKey, PemmoRecommendedModels::pickedKey,
            PemmoRecommendedModels::codexModelKey, PemmoRecommendedModels::codexEffortKey},
        [this, provider = text(providerKey)]() mutable {
            changed();
            // The lambda remembers the last provider it saw, so a change of model or effort
            // redraws the pill without asking for the lists again.
            if (const QString now = text(providerKey); now != provider) {
                provider = now;
                refreshCatalog();
            }
        });
    changed();
}

void PemmoModelPickerPill::showEvent(QShowEvent* event)
{
    // Each showing asks the catalog again; it skips a list fetched lately.
    refreshCatalog();
    QAbstractButton::showEvent(event);
}

QString PemmoModelPickerPill::text(const QString& key) const
{
    // A preference that was never set reads as an empty string, so the callers treat unset and
    // empty alike.
    return preferences_.string(key).value_or(QString());
}

void PemmoModelPickerPill::setText(const QString& key, const QString& value)
{
    preferences_.setValue(key, value);
}

bool PemmoModelPickerPill::isCodex() const
{
    // Any value other than "openai", the empty one included, means Claude.
    return text(providerKey) == QLatin1String("openai");
}

// The model the pill shows. For Codex it is worked out from the picked flag, the stored choice,
// the recommendation and the catalog together; for Claude a stored model wins and an empty one
// falls back to the default.
QString PemmoModelPickerPill::effectiveModel() const
{
    if (isCodex()) {
        const QList<CatalogModel>& codex = environment_.modelCatalog ? environment_.modelCatalog->codex() : noModels();
        return PemmoRecommendedModels::codexSelection(preferences_.boolean(PemmoRecommendedModels::pickedKey).value_or(false),
            text(PemmoRecommendedModels::codexModelKey), text(PemmoRecommendedModels::codexEffortKey),
            manager_.anthropicClient().recommended(), codex)
            .model;
    }
    const QString picked = text(claudeModelKey);
    return picked.isEmpty() ? manager_.turns().defaultClaudeModel() : picked;
}

// Prefers the catalog's name, then the built-in one, and last shows the bare id, so a model in
// neither list still has a label.
QString PemmoModelPickerPill::modelLabel() const
{
    const QString model = effectiveModel();
    if (environment_.modelCatalog)
        if (const std::optional<CatalogModel> entry = environment_.modelCatalog->model(model, isCodex()))
            return entry->name;
    if (const std::optional<QString> known = ModelCatalog::knownName(model))
        return *known;
    return model;
}

// The efforts the current model can take; the empty string stands for Auto. A Codex model that is
// not in the catalog gets the standard list. A Claude model without adaptive thinking gets Auto
// alone, and buildMenu() then leaves out the effort submenu.
QStringList PemmoModelPickerPill::efforts() const
{
    if (isCodex()) {
        const QList<CatalogModel>& codex = environment_.modelCatalog ? environment_.modelCatalog->codex() : noModels();
        const QString model = effectiveModel();
        for (const CatalogModel& entry : codex)
            if (entry.id == model)
                return PemmoRecommendedModels::codexEfforts(&entry);
        return PemmoRecommendedModels::standardCodexEfforts;
    }
    if (PemmoModelChoice::takesAdaptiveThinking(effectiveModel()))
        return {QString(), QStringLiteral("low"), QStringLiteral("medium"), QStringLiteral("high"), QStringLiteral("xhigh")};
    return {QString()};
}

QString PemmoModelPickerPill::currentEffort() const
{
    if (isCodex()) {
        const QList<CatalogModel>& codex = environment_.modelCatalog ? environment_.modelCatalog->codex() : noModels();
        return PemmoRecommendedModels::codexSelection(preferences_.boolean(PemmoRecommendedModels::pickedKey).value_or(false),
            text(PemmoRecommendedModels::codexModelKey), text(PemmoRecommendedModels::codexEffortKey),
            manager_.anthropicClient().recommended(), codex)
            .effort;
    }
    const QString stored = text(claudeEffortKey);
    // A stored effort the model does not offer is shown as Auto but stays stored. With "high"
    // stored, a model without adaptive thinking shows Auto, and going back to one that has it
    // shows High again.
    return efforts().contains(stored) ? stored : QString();
}

QString PemmoModelPickerPill::effortName(const QString& effort)
{
    if (effort.isEmpty())
        return QStringLiteral("Auto");
    if (effort == QLatin1String("xhigh"))
        return QStringLiteral("Extra");
    // Other names are lowered and then capitalised word by word, so "very HIGH" would become "Very
    // High".
    QString name = effort.toLower();
    bool start = true;
    for (QChar& c : name) {
        if (c.isSpace()) {
            start = true;
        } else {
            if (start)
                c = c.toUpper();
            start = false;
        }
    }
    return name;
}

QString PemmoModelPickerPill::effortLabel() const
{
    return effortName(currentEffort());
}

QMenu* PemmoModelPickerPill::buildMenu(QWidget* parent)
{
    auto* menu = new QMenu(parent);
    menu->setObjectName(QStringLiteral("modelPickerMenu"));
    menus::MenuItems::followDesign(*menu, context_);
    const bool codex = isCodex();
    menu->addSection(codex ? QStringLiteral("Codex · your subscription") : QStringLiteral("Claude"));
    // Without a catalog the Claude menu still offers the fallback models, while the Codex menu has
    // no model rows. The list is copied, so the loop does not depend on the catalog's own.
    const QList<CatalogModel> models = environment_.modelCatalog
        ? (codex ? environment_.modelCatalog->codex() : environment_.modelCatalog->claude())
        : (codex ? QList<CatalogModel>() : ModelCatalog::fallbackClaude());
    const QString model = effectiveModel();
    const QString effort = currentEffort();
    for (const CatalogModel& entry : models) {
        QAction* row = menu->addAction(entry.name);
        row->setData(entry.id);
        if (entry.id == model)
            menus::MenuItems::setSymbol(*menu, row, QStringLiteral("checkmark"), context_);
        // The provider and effort are captured as they were when the menu was built, so a row acts
        // on what the menu showed even if a preference changes while it is open.
        connect(row, &QAction::triggered, this, [this, id = entry.id, codex, effort] {
            if (codex) {
                // The effort in force is stored along with the model, and the picked flag marks
                // the pair as the user's own choice.
                setText(PemmoRecommendedModels::codexEffortKey, effort);
                setText(PemmoRecommendedModels::codexModelKey, id);
                preferences_.setValue(PemmoRecommendedModels::pickedKey, true);
            } else {
                setText(claudeModelKey, id);
            }
            changed();
        });
    }
    menu->addSeparator();
    const QStringList choices = efforts();
    // One choice is no choice, so a submenu appears only from two efforts up.
    if (choices.size() >= 2) {
        QMenu* submenu = menu->addMenu(QStringLiteral("Effort · ") + effortName(effort));
        menus::MenuItems::followDesign(*submenu, context_);
        // Titled with the effort in force; named for what it holds.
        submenu->setObjectName(QStringLiteral("effortMenu"));
        for (const QString& value : choices) {
            QAction* row = submenu->addAction(effortName(value));
            row->setData(value);
            if (value == effort)
                menus::MenuItems::setSymbol(*submenu, row, QStringLiteral("checkmark"), context_);
            connect(row, &QAction::triggered, this, [this, value, codex, model] {
                if (codex) {
                    // Storing the model with the effort keeps a choice of effort alone from
                    // leaving an older stored model beside it.
                    setText(PemmoRecommendedModels::codexModelKey, model);
                    preferences_.setValue(PemmoRecommendedModels::pickedKey, true);
                    setText(PemmoRecommendedModels::codexEffortKey, value);
                } else {
                    setText(claudeEffortKey, value);
                }
                changed();
            });
        }
        menu->addSeparator();
    }
    if (codex) {
        QAction* toClaude = menu->addAction(QStringLiteral("Use Claude instead"));
        connect(toClaude, &QAction::triggered, this, [this] {
            // An empty provider is the Claude setting, as isCodex() reads it. The stored models
            // and efforts of both providers are left alone, so switching back finds them again.
            setText(providerKey, QString());
            changed();
            refreshCatalog();
        });
    } else {
        QAction* toCodex = menu->addAction(QStringLiteral("Use Codex instead"));
        // Read while the menu is built, so a later login shows the next time it opens.
        toCodex->setEnabled(environment_.hasCodexLogin());
        connect(toCodex, &QAction::triggered, this, [this] {
            setText(providerKey, QStringLiteral("openai"));
            changed();
            refreshCatalog();
        });
    }
    return menu;
}

void PemmoModelPickerPill::refreshCatalog()
{
    ModelCatalog* catalog = environment_.modelCatalog;
    if (!catalog)
        return;
    catalog->refreshCodexIfNeeded(false);
    // A QCoro task starts at once and runs on when its handle is dropped, so nothing here waits
    // for the key.
    QCoro::Task<> task = refreshClaudeList(QPointer<AISessionManager>(&manager_), QPointer<ModelCatalog>(catalog));
    (void)task;
}

void PemmoModelPickerPill::changed()
{
    const QString tip = isCodex()
        ? QStringLiteral("Pemmo runs on your ChatGPT subscription. Model + effort apply on your next message.")
        : QStringLiteral("Pemmo runs on Claude. Model + effort apply on your next message.");
    // The text depends only on the provider, so the tooltip is replaced on a switch and left in
    // place when just the model or effort changes.
    if (tip != tooltipText_) {
        delete tip_;
        tooltipText_ = tip;
        tip_ = tooltip(this, tip);
    }
    setAccessibleName(QStringLiteral("Model: %1, effort: %2").arg(modelLabel(), effortLabel()));
    // The labels set the pill's width, so the layout has to ask for sizeHint() again; update()
    // alone would draw new text in the old width.
    updateGeometry();
    update();
}

QSize PemmoModelPickerPill::sizeHint() const
{
    const QFontMetrics metrics(font());
    // Must add up to the steps in paintEvent(). With a model 60 wide and an effort 30 wide: 8 + 60
    // + 4 + 30 + 4 + 10 + 8 = 124.
    const int width = 8 + metrics.horizontalAdvance(modelLabel()) + 4 + metrics.horizontalAdvance(effortLabel()) + 4 + 10 + 8;
    return {width, metrics.height() + 8};
}

void PemmoModelPickerPill::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const ThemePalette& palette = context_.palette();
    QPainterPath capsule;
    capsule.addRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
    painter.fillPath(capsule, context_.color(palette.bgTertiary));
    const QFontMetrics metrics(font());
    painter.setFont(font());
    // Follows the sums of sizeHint(): with widths of 60 and 30 the model starts at 8, the effort
    // at 72 and the chevron at 106, ending at 116 with 8 to spare.
    double x = 8;
    const QString model = modelLabel();
    painter.setPen(context_.color(palette.textSecondary));
    painter.drawText(QRectF(x, 0, metrics.horizontalAdvance(model) + 1, height()), Qt::AlignVCenter, model);
    x += metrics.horizontalAdvance(model) + 4;
    const QString effort = effortLabel();
    painter.setPen(context_.color(palette.textTertiary));
    painter.drawText(QRectF(x, 0, metrics.horizontalAdvance(effort) + 1, height()), Qt::AlignVCenter, effort);
    x += metrics.horizontalAdvance(effort) + 4;
    Symbols::paint(painter, QRectF(x, (height() - 10) / 2.0, 10, 10), QStringLiteral("chevron.up.chevron.down"),
        context_.color(palette.textTertiary), 10);
}

// --- Input area ------------------------------------------------------------------------------

PemmoInputArea::PemmoInputArea(PreferenceStore& preferences, SelectionState& selection, SessionStatus& session,
    AISessionManager& manager, DesignContext& context, const ChatEnvironment& environment, QWidget* parent)
    : QWidget(parent)
    , selection_(selection)
    , session_(session)
    , manager_(manager)
    , context_(context)
{
    auto* outer = new QVBoxLayout(this);
    // Each sum is the gap outside the drawn border plus the padding inside it. The outer parts, 16
    // at the sides, 0 on top and 16 below, must match the insets in paintEvent().
    outer->setContentsMargins(16 + 16, 0 + 12, 16 + 16, 16 + 12);
    outer->setSpacing(0);
    field_ = new ComposerEdit(context, this);
    field_->setPlaceholderText(QStringLiteral("Message Pemmo..."));
    outer->addWidget(field_);
    auto* buttons = new QHBoxLayout();
    buttons->setContentsMargins(0, 8, 0, 0);
    pill_ = new PemmoModelPickerPill(preferences, manager, context, environment, this);
    buttons->addWidget(pill_);
    buttons->addStretch(1);
    send_ = new SendButton(context, this);
    iconButtonHover(send_, context);
    buttons->addWidget(send_);
    outer->addLayout(buttons);

    connect(field_, &ComposerEdit::sendRequested, this, [this] { sendCurrentMessage(); });
    // The border colour depends on the field's focus, but a focus change repaints the field and
    // not this parent.
    connect(field_, &ComposerEdit::focusChanged, this, [this] { update(); });
    connect(field_, &QPlainTextEdit::textChanged, this, [this] { refresh(); });
    connect(send_, &QAbstractButton::clicked, this, [this] {
        // Pressed from the keys, the keyboard goes on in the field, for the
        // next message: the button is left with nothing to do once the
        // field is empty.
        const bool fromKeys = send_->hasFocus();
        // Asked at the time of the click rather than read from the button's mode, so the action
        // follows the session's actual state.
        if (manager_.turns().isCurrentSessionStreaming()) {
            manager_.turns().stopStreaming();
            // If text was waiting in the field, the button turns into Send and may keep the focus;
            // only a disabled button hands it to the field.
            if (fromKeys && !send_->isEnabled())
                focusField();
        } else {
            // Focus moves before sending, because a successful send clears the field and refresh()
            // may then disable the button, after which Qt would pick the next stop itself.
            if (fromKeys)
                focusField();
            sendCurrentMessage();
        }
    });
    connect(&manager_.turns(), &AITurns::activeQueriesChanged, this, [this] { refresh(); });
    connect(&manager_, &AISessionManager::currentSessionChanged, this, [this] { refresh(); });
    connect(&session_, &SessionStatus::isPowerModeChanged, this, [this] { refresh(); });
    connect(&context_, &DesignContext::appearanceChanged, this, [this] { update(); });
    refresh();
}

void PemmoInputArea::setTaskMode(bool taskMode)
{
    const QString placeholder = taskMode ? QStringLiteral("Ask about this task...") : QStringLiteral("Message Pemmo...");
    if (field_->placeholderText() == placeholder)
        return;
    field_->setPlaceholderText(placeholder);
    // The text edit repaints its placeholder only when it comes or goes, not
    // when it changes while shown.
    field_->viewport()->update();
}

QString PemmoInputArea::text() const
{
    return field_->toPlainText();
}

void PemmoInputArea::setText(const QString& text)
{
    // setPlainText() drops the undo history and moves the cursor to the start, so text that is
    // already there is not set again.
    if (field_->toPlainText() != text)
        field_->setPlainText(text);
}

void PemmoInputArea::focusField()
{
    field_->setFocus(Qt::OtherFocusReason);
}

bool PemmoInputArea::isFieldFocused() const
{
    return field_->hasFocus();
}

void PemmoInputArea::sendCurrentMessage()
{
    // Text of nothing but blanks and line breaks is not sent, which agrees with refresh() keeping
    // the button empty for it.
    const QString trimmed = field_->toPlainText().trimmed();
    if (trimmed.isEmpty())
        return;
    // Without a session one is opened first: that of the selected task if there is one, otherwise
    // the ritual session. The session is then asked for again, since opening may not have produced
    // one.
    if (!manager_.currentSession()) {
        if (const std::optional<QString> taskId = selection_.selectedTaskId())
            manager_.loadOrCreateTaskSession(*taskId);
        else
            manager_.rituals().loadOrCreateRitualSession();
    }
    // The text stays in the field unless the message was stored.
    if (manager_.currentSession() && manager_.turns().sendMessageCancellable(trimmed, false))
        field_->clear();
}

// Derives everything from the current state, so it can be called at any time and in any order.
// Streaming comes before text: a draft typed during a reply still leaves the button on Stop.
void PemmoInputArea::refresh()
{
    const bool streaming = manager_.turns().isCurrentSessionStreaming();
    const bool hasText = !field_->toPlainText().trimmed().isEmpty();
    send_->setMode(streaming ? SendButton::Mode::Stop : hasText ? SendButton::Mode::Send : SendButton::Mode::Empty);
    const QString tip = streaming ? QStringLiteral("Stop Generating") : QStringLiteral("Send Message");
    // The tooltip follows streaming only, so it is not rebuilt on each keystroke. The Return key
    // is shown just for sending, as it does not stop a reply.
    if (tip != sendTooltip_) {
        delete sendTip_;
        sendTooltip_ = tip;
        sendTip_ = streaming ? tooltip(send_, tip) : tooltip(send_, tip, Shortcuts::caps(QKeySequence(Qt::Key_Return)));
    }
    // Showing the pill also runs its showEvent(), which asks for fresh model lists.
    pill_->setVisible(session_.isPowerMode());
}

QColor PemmoInputArea::borderColor() const
{
    return field_->hasFocus() ? context_.color(context_.palette().accentPrimary)
                              : context_.color(context_.palette().borderSubtle);
}

void PemmoInputArea::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath box;
    // The half pixels centre the 1 pixel line on whole pixels so it stays sharp. In a widget of
    // 400 by 100 the box runs from 16.5, 0.5 to 383.5, 83.5.
    box.addRoundedRect(QRectF(rect()).adjusted(16.5, 0.5, -16.5, -16.5), 12, 12);
    painter.setPen(QPen(borderColor(), 1));
    painter.drawPath(box);
}

void PemmoInputArea::mousePressEvent(QMouseEvent* event)
{
    // A press on the padding around the field puts the cursor in it, so the whole box acts as the
    // field.
    focusField();
    QWidget::mousePressEvent(event);
}

}  // namespace wendril::chat
