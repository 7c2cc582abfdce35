#pragma once

#include "models/FolderProjectEditPolicy.h"

#include <QSet>
#include <QString>

#include <optional>
#include <vector>

namespace wendril {

struct Folder;
struct Project;

// Putting a project under a pillar from a menu: which pillar it is under now,
// the pillars to offer, and what a chosen target yields. The sidebar's project
// menu and the project move write follow the same rules.
//
// `inboxFolderIds` are the ids of the live Inbox pillars: a project filed
// under the Inbox counts as having no pillar.
namespace ProjectPlacement {

inline constexpr const char* noPillarTitle = "No Pillar";

// Where a project goes or is: under a pillar, or under none.
class Target {
public:
    static Target pillar(const QString& folderId) { return Target(folderId); }
    static Target noPillar() { return Target(std::nullopt); }

    bool isNoPillar() const { return !folderId_; }
    // The pillar's id; absent for no pillar.
    const std::optional<QString>& folderId() const { return folderId_; }

    friend bool operator==(const Target&, const Target&) = default;

private:
    explicit Target(std::optional<QString> folderId) : folderId_(std::move(folderId)) {}

    std::optional<QString> folderId_;
};

size_t qHash(const Target& target, size_t seed = 0);

// A move that was made, as the undo history keeps it.
struct Move {
    QString projectId;
    Target from;
    Target to;

    friend bool operator==(const Move&, const Move&) = default;
};

// What a chosen target yields: a move (to a pillar, or to none), a refusal,
// or nothing to do.
class Outcome {
public:
    enum class Kind { Move, Refused, AlreadyThere };

    static Outcome move(const std::optional<QString>& folderId) { return Outcome(Kind::Move, folderId, std::nullopt); }
    static Outcome refused(const FolderProjectEditPolicy::Refusal& refusal)
    {
        return Outcome(Kind::Refused, std::nullopt, refusal);
    }
    static Outcome alreadyThere() { return Outcome(Kind::AlreadyThere, std::nullopt, std::nullopt); }

    Kind kind() const { return kind_; }
    // The new pillar of a move; absent for a move to no pillar and for the
    // other outcomes.
    const std::optional<QString>& folderId() const { return folderId_; }
    const std::optional<FolderProjectEditPolicy::Refusal>& refusal() const { return refusal_; }

    friend bool operator==(const Outcome&, const Outcome&) = default;

private:
    Outcome(Kind kind, std::optional<QString> folderId, std::optional<FolderProjectEditPolicy::Refusal> refusal)
        : kind_(kind), folderId_(std::move(folderId)), refusal_(std::move(refusal))
    {
    }

    Kind kind_;
    std::optional<QString> folderId_;
    std::optional<FolderProjectEditPolicy::Refusal> refusal_;
};

// One entry of the menu; identified by its target.
struct MenuChoice {
    Target target;
    QString title;
    bool isCurrent = false;

    const Target& id() const { return target; }
    friend bool operator==(const MenuChoice&, const MenuChoice&) = default;
};

struct Menu {
    std::vector<MenuChoice> pillars;
    MenuChoice noPillar;

    friend bool operator==(const Menu&, const Menu&) = default;
};

// The pillar the project is under; no pillar when its pillar id is absent,
// empty or an Inbox pillar's.
Target current(const Project& project, const QSet<QString>& inboxFolderIds);

// The outcome of putting the project under `target`. An empty or Inbox pillar
// id means no pillar. Staying put is `alreadyThere` even for a project that
// may not move, so asking to stay never shows a refusal.
Outcome outcome(const Project& project, const Target& target, const QSet<QString>& inboxFolderIds,
    const FolderProjectEditPolicy& policy);

// The menu for a project: the given pillars in the given order, without the
// Inbox, then "No Pillar"; the project's current place is marked.
Menu menu(const Project& project, const std::vector<Folder>& pillars, const QSet<QString>& inboxFolderIds);

}  // namespace ProjectPlacement

}  // namespace wendril
