#pragma once

// The release notes over the main window: the title, the entries (heading,
// then each section's label and its bullet lines, inline Markdown styled and
// selectable), and Close, which Escape presses too. Opening the sheet has
// already recorded the notes as seen; closing records nothing. The notes
// scroll under the program's own scroll bar.

#include "design/DesignContext.h"
#include "viewlogic/WhatsNew.h"

#include <QDialog>

#include <vector>

class QPushButton;
class QScrollArea;

namespace wendril::settings {

class WhatsNewSheet : public QDialog {
    Q_OBJECT

public:
    static constexpr int side = 480;
    // The hairline around it.
    static constexpr int edge = 1;

    WhatsNewSheet(design::DesignContext& context, const std::vector<WhatsNewEntry>& entries, QWidget* parent = nullptr);
    QPushButton* closeButton() const { return close_; }
    QScrollArea* notes() const { return notes_; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    design::DesignContext& context_;
    QPushButton* close_;
    QScrollArea* notes_;
    QWidget* footer_;
};

}  // namespace wendril::settings
