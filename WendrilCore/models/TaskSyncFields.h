#pragma once

#include <QHashFunctions>

#include "coding/Codecs.h"
#include "sql/SqlTraits.h"

#include <array>
#include <optional>

namespace wendril {

struct WendrilTask;

// The task fields changed here and not yet sent to the backend, one bit per
// group of fields. A task row keeps the raw value in "dirty_fields" beside
// "is_dirty"; a dirty row with no bits stands for all fields.
//
// Any raw value is accepted: bits above `state` survive reading and writing
// but belong to no member, so a newer build's bits are never lost.
struct TaskSyncFields {
    qint64 rawValue = 0;

    constexpr TaskSyncFields() = default;
    constexpr explicit TaskSyncFields(qint64 raw) : rawValue(raw) {}

    static const TaskSyncFields title;      // title
    static const TaskSyncFields notes;      // description
    static const TaskSyncFields taskType;   // taskType
    static const TaskSyncFields completed;  // completed, completedAt
    static const TaskSyncFields canceled;   // canceled, canceledAt
    static const TaskSyncFields archived;   // archived, archivedAt
    static const TaskSyncFields someday;    // someday, somedayAt
    static const TaskSyncFields trash;      // trashedAt
    static const TaskSyncFields plannedAt;  // plannedAt
    static const TaskSyncFields dueAt;      // dueAt
    static const TaskSyncFields parent;     // parentableId, parentableType
    static const TaskSyncFields pin;        // pinnedType, sortIndexPinned, pinnedAt
    static const TaskSyncFields priority;   // priority
    static const TaskSyncFields state;      // stateId
    static const TaskSyncFields all;        // the union of the fourteen

    constexpr bool isEmpty() const { return rawValue == 0; }
    // Every bit of `other` is set here.
    constexpr bool contains(TaskSyncFields other) const { return (rawValue & other.rawValue) == other.rawValue; }
    constexpr TaskSyncFields subtracting(TaskSyncFields other) const { return TaskSyncFields(rawValue & ~other.rawValue); }

    friend constexpr TaskSyncFields operator|(TaskSyncFields a, TaskSyncFields b) { return TaskSyncFields(a.rawValue | b.rawValue); }
    friend constexpr TaskSyncFields operator&(TaskSyncFields a, TaskSyncFields b) { return TaskSyncFields(a.rawValue & b.rawValue); }
    constexpr TaskSyncFields& operator|=(TaskSyncFields other)
    {
        rawValue |= other.rawValue;
        return *this;
    }
    friend constexpr bool operator==(TaskSyncFields, TaskSyncFields) = default;
    friend size_t qHash(TaskSyncFields fields, size_t seed = 0) { return ::qHash(fields.rawValue, seed); }

    // As an argument of an SQL statement the set binds as its raw integer.
    operator SqlValue() const { return rawValue; }

    // The members whose fields differ between the two versions.
    static TaskSyncFields changed(const WendrilTask& from, const WendrilTask& to);
    // The members within `fields` whose fields are equal in `a` and `b`: the
    // push uses it to find which sent fields still hold the values it sent.
    static TaskSyncFields matching(const WendrilTask& a, const WendrilTask& b, TaskSyncFields fields);
    // Copies the columns of every member within `fields` from one version
    // to the other: a merge keeps the local values of unsent edits this way.
    static void copy(TaskSyncFields fields, const WendrilTask& from, WendrilTask& to);

private:
    // The single-bit members, lowest first; every walk over the fields goes
    // through this list so that a new member is one more entry here.
    static const std::array<TaskSyncFields, 14> members;

    // Whether the fields one member covers are equal in both versions; false
    // for anything that is not one of the fourteen single bits.
    static bool same(TaskSyncFields member, const WendrilTask& a, const WendrilTask& b);
};

inline constexpr TaskSyncFields TaskSyncFields::title{0x1};
inline constexpr TaskSyncFields TaskSyncFields::notes{0x2};
inline constexpr TaskSyncFields TaskSyncFields::taskType{0x4};
inline constexpr TaskSyncFields TaskSyncFields::completed{0x8};
inline constexpr TaskSyncFields TaskSyncFields::canceled{0x10};
inline constexpr TaskSyncFields TaskSyncFields::archived{0x20};
inline constexpr TaskSyncFields TaskSyncFields::someday{0x40};
inline constexpr TaskSyncFields TaskSyncFields::trash{0x80};
inline constexpr TaskSyncFields TaskSyncFields::plannedAt{0x100};
inline constexpr TaskSyncFields TaskSyncFields::dueAt{0x200};
inline constexpr TaskSyncFields TaskSyncFields::parent{0x400};
inline constexpr TaskSyncFields TaskSyncFields::pin{0x800};
inline constexpr TaskSyncFields TaskSyncFields::priority{0x1000};
inline constexpr TaskSyncFields TaskSyncFields::state{0x2000};
inline constexpr TaskSyncFields TaskSyncFields::all{0x3fff};

// The set is its raw integer in JSON and in a row.
template <>
struct ValueCodec<TaskSyncFields> {
    static TaskSyncFields read(const FieldInput& in) { return TaskSyncFields(Kinds::integer(in)); }
    static SqlValue writeRow(TaskSyncFields v) { return v.rawValue; }
    static QJsonValue writeJson(TaskSyncFields v) { return v.rawValue; }
};

// "dirty_fields" as the task record reads it: missing, null or anything that
// is not an integer is the empty set, never a failed record, so a row or a
// reply from another build still loads.
using LenientTaskSyncFields = LenientOrEmpty<TaskSyncFields>;

// Reading the set from a fetched value (`row.get<TaskSyncFields>("dirty_fields")`).
template <>
struct SqlTraits<TaskSyncFields> {
    static SqlValue encode(TaskSyncFields v) { return v.rawValue; }
    static TaskSyncFields decode(const SqlValue& v) { return TaskSyncFields(SqlTraits<qint64>::decode(v)); }
};

}  // namespace wendril
