#pragma once

// The mark of the outside service a task or project came from, drawn in
// the colour of its surroundings (task rows, the sidebar's project rows).

#include "design/Controls.h"

#include <QString>

#include <optional>

namespace wendril::design {

namespace IntegrationIcon {
// The symbol for a provider id ("todoist", "ticktick", …); "link" for none
// or an id no provider has.
QString symbol(const std::optional<QString>& slug);
}  // namespace IntegrationIcon

class IntegrationIconView : public SymbolView {
    Q_OBJECT

public:
    // `color` is the surrounding text colour the mark takes; without one,
    // the widget's own text colour.
    IntegrationIconView(const std::optional<QString>& slug, int size, ColorFn color, QWidget* parent = nullptr);
};

}  // namespace wendril::design
