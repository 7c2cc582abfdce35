/*
 * Draws the skill folders as rows from state held in memory: the folders, the skills found in
 * each, the open folders and the ids of disabled skills. Showing the widget reads the two stored
 * settings, scans the folders on a worker thread and then builds the rows. A change to a folder
 * goes the other way: the state is changed, stored, the session is told to refresh, and the rows
 * are built anew. Rows are thrown away on each render, so state must be changed before render()
 * runs, and pointers to row widgets must not be kept across it.
 */
#include "settings/SkillsSettingsSection.h"

#include "pemmo/AISessionManager.h"

#include "assistant/SkillLoader.h"
#include "design/Controls.h"
#include "design/DesignTokens.h"
#include "menus/MenuItems.h"
#include "platform/PreferenceStore.h"

#include <QAction>
#include <QDir>
#include <QFuture>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QShowEvent>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotask.h>

namespace wendril::settings {

using namespace design;

namespace {

using SkillMap = QMap<QString, std::vector<SkillLoader::DiscoveredSkill>>;

// Takes the value as bytes or as text, so both stored forms reach the same parser. A missing
// value, broken JSON and a stored "[]" all return an empty array; only the last sets present to
// true, which is how a caller tells "nothing stored" from "stored as empty".
QJsonArray storedArray(const PreferenceStore& preferences, const QString& key, bool& present)
{
    const QVariant value = preferences.value(key);
    const QByteArray bytes = value.typeId() == QMetaType::QByteArray ? value.toByteArray() : value.toString().toUtf8();
    const QJsonDocument document = QJsonDocument::fromJson(bytes);
    present = value.isValid() && document.isArray();
    return document.array();
}

}  // namespace

SkillsSettingsSection::SkillsSettingsSection(DesignContext& context, PreferenceStore& preferences,
    AISessionManager& sessions, SettingsEnvironment environment, QWidget* parent)
    : QWidget(parent)
    , context_(context)
    , preferences_(preferences)
    , sessions_(sessions)
    , environment_(std::move(environment))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    layout->addWidget(new RoleLabel(
        context, QStringLiteral("Skills"), DSFont::mdSemibold(), context.roleColor(&ThemePalette::textPrimary), this));
    auto* subtitle = new RoleLabel(context, QStringLiteral("Instruction sets that shape how Pemmo thinks."),
        DSFont::smRegular(), context.roleColor(&ThemePalette::textSecondary), this);
    subtitle->setWordWrap(true);
    layout->addWidget(subtitle);
    list_ = new QWidget(this);
    listLayout_ = new QVBoxLayout(list_);
    listLayout_->setContentsMargins(0, 0, 0, 0);
    listLayout_->setSpacing(0);
    layout->addWidget(list_);
    const ColorFn accent = context.roleColor(&ThemePalette::accentText);
    addFolder_ = new RowButton(context, QStringLiteral("Add folder"), DSFont::smRegular(), accent, QStringLiteral("plus"), 12, accent, this);
    addFolder_->setSymbolLeading(true);
    addFolder_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    addFolder_->setAccessibleName(QStringLiteral("Add folder"));
    layout->addWidget(addFolder_, 0, Qt::AlignLeft);
    QObject::connect(addFolder_, &QAbstractButton::clicked, this, &SkillsSettingsSection::addCustomFolder);
}

// The pointer leads into rows_, which render() clears, so look the row up again after each render.
// An unknown path gives null.
const SkillsSettingsSection::SourceRow* SkillsSettingsSection::sourceRow(const QString& path) const
{
    const auto found = rows_.find(path);
    return found == rows_.end() ? nullptr : &found->second;
}

QString SkillsSettingsSection::sourceLabel(const QString& path)
{
    const QStringList parts = path.split(QLatin1Char('/'));
    if (path.contains(QLatin1String("/plugins/cache/"))) {
        const qsizetype cache = parts.indexOf(QStringLiteral("cache"));
        // The name is the second part after "cache", so two parts must follow it.
        // "/home/u/plugins/cache/market/tool/skills" splits into 8 parts with "cache" at 4; 8 - 4
        // - 1 = 3 parts follow, and part 6 gives "tool (plugin)". With fewer than two, the last
        // part of the path is used.
        if (cache >= 0 && parts.size() - cache - 1 >= 2)
            return parts.at(cache + 2) + QStringLiteral(" (plugin)");
    }
    return parts.isEmpty() ? path : parts.constLast();
}

QString SkillsSettingsSection::displayPath(const QString& path)
{
    const QString home = QDir::homePath();
    // An empty home would match between all characters and "/" would match each separator, filling
    // the path with tildes. With home "/home/u", "/home/u/skills" becomes "~/skills".
    if (home.isEmpty() || home == QLatin1String("/"))
        return path;
    QString shown = path;
    return shown.replace(home, QStringLiteral("~"));
}

void SkillsSettingsSection::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The window system sends spontaneous show events too, as when a minimised window returns;
    // only a show made by the program reads the settings again.
    if (!event->spontaneous())
        loadState();
}

// The disabled ids are replaced at once, but folders and skills keep their earlier values until
// the scan has finished.
void SkillsSettingsSection::loadState()
{
    bool present = false;
    const QJsonArray disabled = storedArray(preferences_, disabledKey, present);
    if (present) {
        QSet<QString> ids;
        // The stored ids are taken whole or not at all: ["a", 3] leaves the set in memory as it
        // was, and so does a missing setting, while "[]" empties it.
        bool allText = true;
        for (const QJsonValue& value : disabled) {
            allText = allText && value.isString();
            ids.insert(value.toString());
        }
        if (allText)
            disabledSkillIds_ = ids;
    }
    std::vector<SkillSource> stored;
    // Here present is only filled because the helper asks for it: a missing list and an empty one
    // both mean that nothing is stored.
    for (const QJsonValue& value : storedArray(preferences_, sourcesKey, present)) {
        const std::optional<SkillSource> source = SkillSource::fromJson(value.toObject());
        if (!source) {
            // One bad entry makes the whole stored list count as empty.
            stored.clear();
            break;
        }
        stored.push_back(*source);
    }
    // Stored entries marked as detected are handed to the detection but not copied below, so such
    // a folder is listed only if the detection returns it. The user's own entries then follow in
    // their stored order.
    std::vector<SkillSource> sources = SkillLoader::autoDetectSources(stored, QDir::homePath());
    for (const SkillSource& source : stored) {
        if (!source.isAutoDetected)
            sources.push_back(source);
    }

    // The coroutine goes on after loadState() has returned, when the lambda object is gone. It
    // therefore captures nothing and takes what it needs as parameters, which are copied into the
    // coroutine's own frame.
    auto run = [](QPointer<SkillsSettingsSection> self, std::vector<SkillSource> sources) -> QCoro::Task<> {
        // The worker gets its own copy of the folders and fills a local map, so it touches no
        // member of the widget from another thread.
        QFuture<SkillMap> discovering = QtConcurrent::run([sources] {
            SkillMap found;
            for (const SkillSource& source : sources)
                found.insert(source.path, SkillLoader::discoverSkills(source.path));
            return found;
        });
        const SkillMap found = co_await discovering;
        // The section can be destroyed while the scan runs; the QPointer is null then and the
        // result is dropped.
        if (!self)
            co_return;
        self->sources_ = sources;
        self->skillsBySource_ = found;
        // Set before the signal, as the rows are built before it, so a slot connected to loaded()
        // finds isLoaded() true and the rows in place.
        self->loaded_ = true;
        self->render();
        Q_EMIT self->loaded();
    };
    // The task starts running at the call and is not tied to this variable, which only receives
    // the returned value; nothing waits for the scan here.
    [[maybe_unused]] auto started = run(this, std::move(sources));
}

void SkillsSettingsSection::render()
{
    // Cleared first, since its entries point at the widgets that are about to go.
    rows_.clear();
    while (QLayoutItem* item = listLayout_->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            // Often render() is called from a click on a widget inside one of these rows, which
            // must live until its signal has returned, so deletion is left to the event loop.
            // Hiding keeps the old rows from showing beside the new ones until then.
            widget->hide();
            widget->deleteLater();
        }
        // takeAt() hands the item to the caller, and deleting it does not delete its widget.
        delete item;
    }
    for (const SkillSource& source : sources_) {
        // References into a std::map stay valid when more entries are added, so parts can be
        // filled while the row is built.
        SourceRow& parts = rows_[source.path];
        listLayout_->addWidget(buildSourceRow(source, parts));
    }
}

// Fills parts as it goes and returns the row for the caller to place. Pointers for pieces this row
// lacks stay null: remove for a detected folder, list for a closed one, empty unless an open
// folder has no skills.
QWidget* SkillsSettingsSection::buildSourceRow(const SkillSource& source, SourceRow& parts)
{
    auto* row = new QWidget(list_);
    parts.row = row;
    auto* column = new QVBoxLayout(row);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    const bool expanded = expandedSources_.contains(source.path);
    // A copy for the handlers below, which run long after this call, when sources_ may have been
    // replaced and source no longer refers to anything.
    const QString path = source.path;
    const QString label = sourceLabel(path);
    auto* header = new QWidget(row);
    auto* line = new QHBoxLayout(header);
    line->setContentsMargins(0, 6, 0, 6);
    line->setSpacing(8);
    // With motion the one chevron turns a quarter while open; reduced, it
    // is swapped for the one pointing down.
    const bool turns = !context_.reducesMotion();
    parts.chevron = new SymbolButton(expanded && !turns ? QStringLiteral("chevron.down") : QStringLiteral("chevron.right"),
        10, context_.roleColor(&ThemePalette::textTertiary), header);
    parts.chevron->setFixedSize(14, 14);
    if (turns && expanded)
        parts.chevron->setRotation(90);
    parts.chevron->setAccessibleName(
        (expanded ? QStringLiteral("Collapse ") : QStringLiteral("Expand ")) + label + QStringLiteral(" skills list"));
    QObject::connect(parts.chevron, &QAbstractButton::clicked, this, [this, path] { toggleExpand(path); });
    line->addWidget(parts.chevron);

    // The path and the count share one click area that does the same as the chevron. The switch
    // stays outside it, so switching a folder does not open or close it.
    auto* area = new ClickArea([this, path] { toggleExpand(path); }, header);
    auto* areaLine = new QHBoxLayout(area);
    areaLine->setContentsMargins(0, 0, 0, 0);
    areaLine->setSpacing(6);
    // A long path keeps its start and its last folders.
    parts.path = new ElidedLabel(displayPath(path), DSFont::smRegular(), context_.roleColor(&ThemePalette::textTertiary), area);
    parts.path->setElideMode(Qt::ElideMiddle);
    parts.path->setToolTip(path);
    parts.path->setMinimumWidth(40);
    // Ignoring the size hint lets a long path shrink and be elided instead of widening the row;
    // the stretch below gives it the width left over, and the minimum keeps 40 pixels.
    parts.path->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    areaLine->addWidget(parts.path, 1);
    // A folder without an entry in the map counts as an empty one: "0 skills", then "1 skill", "2
    // skills".
    const std::size_t count = skillsBySource_.value(path).size();
    parts.count = new RoleLabel(context_,
        QString::number(count) + (count == 1 ? QStringLiteral(" skill") : QStringLiteral(" skills")), DSFont::xsRegular(),
        context_.roleColor(&ThemePalette::textTertiary), area);
    areaLine->addWidget(parts.count);
    line->addWidget(area, 1);

    parts.toggle = new ToggleSwitch(context_, header, ToggleSwitch::Size::Mini);
    parts.toggle->setChecked(source.enabled);
    parts.toggle->setAccessibleName(label + QStringLiteral(" source enabled"));
    // clicked() is not sent by setChecked(), so building a row stores nothing.
    QObject::connect(parts.toggle, &QAbstractButton::clicked, this, [this, path](bool on) { toggleSource(path, on); });
    line->addWidget(parts.toggle);
    column->addWidget(header);

    if (!source.isAutoDetected) {
        // The action belongs to the row and goes with it. The menu triggers this same action, so
        // there is one path to the removal.
        parts.remove = new QAction(QStringLiteral("Remove Folder"), row);
        QObject::connect(parts.remove, &QAction::triggered, this, [this, path] { removeCustomSource(path); });
        // One destructive item with the trash symbol, as the task menus draw theirs.
        row->setContextMenuPolicy(Qt::CustomContextMenu);
        QObject::connect(row, &QWidget::customContextMenuRequested, this, [this, row, remove = parts.remove](const QPoint& at) {
            menus::MenuItem item = menus::MenuItem::button(remove->text(), QStringLiteral("trash"),
                [remove = QPointer<QAction>(remove)] {
                    if (remove)
                        remove->trigger();
                });
            item.isDestructive = true;
            auto* menu = new QMenu(row);
            menu->setObjectName(QStringLiteral("skillSourceMenu"));
            // Each request makes a new menu; without this, closed ones would pile up on the row.
            menu->setAttribute(Qt::WA_DeleteOnClose);
            menus::MenuItems::fill(*menu, {item}, &context_);
            menu->popup(row->mapToGlobal(at));
        });
    }

    // A closed folder leaves parts.list null, which toggleExpand() passes on as "no list".
    if (!expanded)
        return row;
    // The list is one block, so that it comes and goes as one.
    parts.list = new QWidget(row);
    parts.list->setObjectName(QStringLiteral("skillList"));
    auto* list = new QVBoxLayout(parts.list);
    list->setContentsMargins(0, 0, 0, 0);
    list->setSpacing(0);
    column->addWidget(parts.list);
    const std::vector<SkillLoader::DiscoveredSkill> skills = skillsBySource_.value(path);
    if (skills.empty()) {
        parts.empty = new RoleLabel(
            context_, noSkillsText, DSFont::xsRegular(), context_.roleColor(&ThemePalette::textTertiary), parts.list);
        parts.empty->setContentsMargins(20, 2, 0, 6);
        parts.empty->setWordWrap(true);
        list->addWidget(parts.empty);
        return row;
    }
    for (const SkillLoader::DiscoveredSkill& skill : skills) {
        auto* skillLine = new QWidget(parts.list);
        auto* skillLayout = new QHBoxLayout(skillLine);
        skillLayout->setContentsMargins(20, 3, 0, 3);
        skillLayout->setSpacing(8);
        auto* box = new QCheckBox(skillLine);
        // The stored set names the disabled skills, so one whose id is not in it starts checked.
        // With the folder switched off the box is greyed but keeps its mark, and the choices are
        // still there when the folder is switched on again.
        box->setChecked(!disabledSkillIds_.contains(skill.stableId()));
        box->setEnabled(source.enabled);
        box->setAccessibleName(skill.name + QStringLiteral(" skill"));
        // The skill is captured by value, since a later load replaces the map it came from.
        QObject::connect(box, &QCheckBox::clicked, this, [this, skill](bool on) { toggleSkill(skill, on); });
        skillLayout->addWidget(box, 0, Qt::AlignTop);
        parts.skillBoxes.push_back(box);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(1);
        texts->addWidget(new RoleLabel(context_, skill.name, DSFont::smMedium(),
            context_.roleColor(source.enabled ? &ThemePalette::textPrimary : &ThemePalette::textDisabled), skillLine));
        if (!skill.description.isEmpty()) {
            auto* description = new ElidedLabel(
                skill.description, DSFont::xsRegular(), context_.roleColor(&ThemePalette::textTertiary), skillLine);
            description->setMaxLines(2);
            texts->addWidget(description);
        }
        skillLayout->addLayout(texts, 1);
        list->addWidget(skillLine);
    }
    return row;
}

// The list and the chevron are passed as lookups, not pointers: the render in the last function
// replaces both widgets, and a lookup made after it finds the new ones.
void SkillsSettingsSection::toggleExpand(const QString& path)
{
    // A folder's list of skills moves in or out through its top edge.
    const DisclosureMotion running = toggleDisclosure(this, context_,
        [this, path]() -> QWidget* {
            const SourceRow* parts = sourceRow(path);
            return parts ? parts->list : nullptr;
        },
        [this, path]() -> SymbolButton* {
            const SourceRow* parts = sourceRow(path);
            return parts ? parts->chevron : nullptr;
        },
        [this, path] {
            // remove() tells whether the path was in the set: an open folder is closed by it, and
            // a closed one falls through to the insert.
            if (!expandedSources_.remove(path))
                expandedSources_.insert(path);
            render();
            return expandedSources_.contains(path);
        });
    // Both members are QPointers, so they turn null by themselves once the fade or the turn is
    // deleted.
    expandFade_ = running.crossfade;
    chevronTurn_ = running.chevronTurn;
}

// Changes the folder's own flag only; the ids of its disabled skills stay as they are. An unknown
// path alters no folder, yet the list is still stored and drawn.
void SkillsSettingsSection::toggleSource(const QString& path, bool enabled)
{
    for (SkillSource& source : sources_) {
        if (source.path == path) {
            source.enabled = enabled;
            break;
        }
    }
    saveSourcesAndRefresh();
    render();
}

void SkillsSettingsSection::removeCustomSource(const QString& path)
{
    std::erase_if(sources_, [&](const SkillSource& source) { return source.path == path; });
    skillsBySource_.remove(path);
    // Forgotten too, so that the same folder starts closed if it is added again.
    expandedSources_.remove(path);
    saveSourcesAndRefresh();
    render();
}

void SkillsSettingsSection::addCustomFolder()
{
    // Without a chooser in the environment the button does nothing.
    if (!environment_.chooseFolder)
        return;
    const QString chosen = environment_.chooseFolder(
        window(), QStringLiteral("Select a folder containing skill .md files"), QStringLiteral("Add"));
    if (chosen.isEmpty())
        return;
    // Cleaned before the comparison, so that different spellings count as one folder: "/a/skills/"
    // and "/a/b/../skills" both become "/a/skills". A folder already listed, detected or not, is
    // not added twice.
    const QString path = QDir::cleanPath(chosen);
    for (const SkillSource& source : sources_) {
        if (source.path == path)
            return;
    }
    sources_.push_back(SkillSource{path, true, false});
    // Scanned right here and not on a worker, so the render below already has the count and the
    // skills.
    skillsBySource_.insert(path, SkillLoader::discoverSkills(path));
    saveSourcesAndRefresh();
    render();
}

// The set holds what is off, so enabling removes an id and disabling inserts it. No render
// follows: the clicked box already shows its new state, and nothing else in the rows depends on
// it.
void SkillsSettingsSection::toggleSkill(const SkillLoader::DiscoveredSkill& skill, bool enabled)
{
    if (enabled)
        disabledSkillIds_.remove(skill.stableId());
    else
        disabledSkillIds_.insert(skill.stableId());
    saveDisabledSkills();
    sessions_.skillsAndConnectors().refreshSkills();
}

// Stores the detected folders along with the user's own, since loadState() hands the stored list
// to the detection. The write comes before the refresh, so the refresh is never asked for while
// the old list is still stored.
void SkillsSettingsSection::saveSourcesAndRefresh()
{
    QJsonArray array;
    for (const SkillSource& source : sources_)
        array.append(source.toJson());
    // The JSON text's bytes as a data value, as the export and other
    // readers expect; text stored by earlier versions is still read.
    preferences_.setValue(sourcesKey, QJsonDocument(array).toJson(QJsonDocument::Compact));
    sessions_.skillsAndConnectors().refreshSkills();
}

void SkillsSettingsSection::saveDisabledSkills()
{
    QStringList ids(disabledSkillIds_.begin(), disabledSkillIds_.end());
    // A QSet has no fixed order; sorting makes the same set give the same stored bytes.
    ids.sort();
    preferences_.setValue(disabledKey, QJsonDocument(QJsonArray::fromStringList(ids)).toJson(QJsonDocument::Compact));
}

}  // namespace wendril::settings
