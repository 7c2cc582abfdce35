#pragma once

#include "coding/KeyList.h"
#include "platform/PreferenceStore.h"

#include <QJsonValue>
#include <QString>
#include <QStringList>

#include <concepts>
#include <cstddef>
#include <optional>
#include <ranges>
#include <type_traits>

namespace wendril {

// What the Codex selection rules read of a catalog entry: the application's
// catalog model (or any plain struct) qualifies by having these members, so
// the rules below need no copy or conversion of the catalog.
template <class Entry>
concept PemmoCatalogEntry = requires(const Entry& entry) {
    { entry.id } -> std::convertible_to<QString>;                          // the model id
    { entry.efforts } -> std::convertible_to<QStringList>;                 // in display order
    { entry.defaultEffort } -> std::convertible_to<std::optional<QString>>;
};

// A catalog is any forward range of entries held in memory (QList,
// std::vector, ...): the rules keep pointers to its entries while they run.
template <class Catalog>
concept PemmoCatalog = std::ranges::forward_range<const Catalog>
    && std::is_lvalue_reference_v<std::ranges::range_reference_t<const Catalog>>
    && PemmoCatalogEntry<std::ranges::range_value_t<const Catalog>>;

// The backend's recommendation of models, kept between launches, and the
// rules that pick the Codex model and effort in use.
struct PemmoRecommendedModels {
    std::optional<QString> claudeModel;
    std::optional<QString> codexModel;
    std::optional<QString> codexEffort;

    // The stored form; an absent field is left out.
    static auto keys()
    {
        return std::make_tuple(field("claudeModel", &PemmoRecommendedModels::claudeModel),
            field("codexModel", &PemmoRecommendedModels::codexModel),
            field("codexEffort", &PemmoRecommendedModels::codexEffort));
    }

    friend bool operator==(const PemmoRecommendedModels&, const PemmoRecommendedModels&) = default;

    struct CodexSelection {
        QString model;
        QString effort;

        friend bool operator==(const CodexSelection&, const CodexSelection&) = default;
    };

    // Compact JSON text of the stored form (the preference store keeps no
    // raw bytes).
    static inline const QString defaultsKey = QStringLiteral("wendril.pemmoRecommended");
    // Bool: the user picked the Codex model in the picker.
    static inline const QString pickedKey = QStringLiteral("wendril.codexModelPicked");
    static inline const QString codexModelKey = QStringLiteral("wendril.codexModel");
    static inline const QString codexEffortKey = QStringLiteral("wendril.codexEffort");
    static inline const QString fallbackCodexModel = QStringLiteral("gpt-5.6-sol");
    static inline const QString fallbackCodexEffort = QStringLiteral("low");
    // Efforts of a model whose catalog entry lists none, or that has no entry.
    static inline const QStringList standardCodexEfforts{
        QStringLiteral("low"), QStringLiteral("medium"), QStringLiteral("high"), QStringLiteral("xhigh")};

    // The "recommended" member of the backend's assistant configuration;
    // none when it is not an object or names no model and no effort.
    static std::optional<PemmoRecommendedModels> parse(const QJsonValue& value);

    // None when nothing is stored or the stored text does not decode.
    static std::optional<PemmoRecommendedModels> load(const PreferenceStore& defaults);
    void save(PreferenceStore& defaults) const;

    // The model of the morning brief.
    static QString briefModel(
        const std::optional<QString>& managedModel, const std::optional<PemmoRecommendedModels>& recommended);

    template <PemmoCatalogEntry Entry>
    static QStringList codexEfforts(const Entry* entry)
    {
        if (entry) {
            QStringList efforts = entry->efforts;
            if (!efforts.isEmpty())
                return efforts;
        }
        return standardCodexEfforts;
    }
    static QStringList codexEfforts(std::nullptr_t) { return standardCodexEfforts; }

    // The Codex model and effort to use, from what the picker stored and the
    // recommendation, checked against the catalog. An empty catalog lists
    // every model, so a failed fetch never narrows the choice.
    template <PemmoCatalog Catalog>
    static CodexSelection codexSelection(bool picked, const QString& storedModel, const QString& storedEffort,
        const std::optional<PemmoRecommendedModels>& recommended, const Catalog& catalog)
    {
        const std::optional<QString> rec = recommended ? recommended->codexModel : std::nullopt;
        const bool catalogEmpty = std::ranges::empty(catalog);
        const auto listed = [&](const QString& id) { return catalogEmpty || entryFor(catalog, id) != nullptr; };

        CodexSelection selection;
        bool keptStoredModel = false;
        if (!storedModel.isEmpty() && listed(storedModel) && (picked || !rec)) {
            selection.model = storedModel;
            keptStoredModel = true;
        } else if (rec && listed(*rec)) {
            // A listed recommendation wins over a model the user never picked.
            selection.model = *rec;
        } else {
            selection.model = catalogEmpty ? fallbackCodexModel : QString(std::ranges::begin(catalog)->id);
        }

        const auto* entry = entryFor(catalog, selection.model);
        const QStringList efforts = codexEfforts(entry);
        selection.effort = [&]() -> QString {
            if ((keptStoredModel || !rec) && efforts.contains(storedEffort))
                return storedEffort;
            if (rec && recommended->codexEffort && efforts.contains(*recommended->codexEffort))
                return *recommended->codexEffort;
            if (entry) {
                // The entry's default is trusted as given, not checked against its efforts.
                if (const std::optional<QString> defaultEffort = entry->defaultEffort)
                    return *defaultEffort;
                if (const QStringList entryEfforts = entry->efforts; !entryEfforts.isEmpty())
                    return entryEfforts.first();
            }
            return fallbackCodexEffort;
        }();
        return selection;
    }

    // The same rule over the stored choice; writes nothing.
    template <PemmoCatalog Catalog>
    static CodexSelection codexSelection(
        const PreferenceStore& defaults, const std::optional<PemmoRecommendedModels>& recommended, const Catalog& catalog)
    {
        const StoredCodexChoice stored = StoredCodexChoice::read(defaults);
        return codexSelection(stored.picked, stored.model, stored.effort, recommended, catalog);
    }

    // Brings the stored choice in line with a freshly fetched catalog. An
    // empty catalog (a failed fetch) never rewrites the user's choice, and
    // only values that change are written.
    template <PemmoCatalog Catalog>
    static void reconcileCodex(
        PreferenceStore& defaults, const Catalog& catalog, const std::optional<PemmoRecommendedModels>& recommended)
    {
        if (std::ranges::empty(catalog))
            return;
        StoredCodexChoice stored = StoredCodexChoice::read(defaults);
        // A picked model the catalog dropped is no longer the user's pick.
        if (stored.picked && entryFor(catalog, stored.model) == nullptr) {
            defaults.setValue(pickedKey, false);
            stored.picked = false;
        }
        const CodexSelection selection =
            codexSelection(stored.picked, stored.model, stored.effort, recommended, catalog);
        if (selection.model != stored.model)
            defaults.setValue(codexModelKey, selection.model);
        if (selection.effort != stored.effort)
            defaults.setValue(codexEffortKey, selection.effort);
    }

private:
    struct StoredCodexChoice {
        bool picked = false;  // false when absent or not a bool
        QString model;        // empty when absent
        QString effort;       // empty when absent

        static StoredCodexChoice read(const PreferenceStore& defaults);
    };

    template <PemmoCatalog Catalog>
    static const std::ranges::range_value_t<const Catalog>* entryFor(const Catalog& catalog, const QString& id)
    {
        for (const auto& entry : catalog) {
            if (QString(entry.id) == id)
                return &entry;
        }
        return nullptr;
    }
};

}  // namespace wendril
