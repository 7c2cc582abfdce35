#pragma once

#include <QObject>

namespace wendril {

class AppState;

// A new active day while the program runs: every store, engine and flag
// that shows a day moves to it, and the day stays stale until the user
// acknowledges it.
class DayChange : public QObject {
    Q_OBJECT

public:
    explicit DayChange(AppState& state);

    // A new active day reached the program: every store that shows a day
    // moves to it.
    void dayDidChange();
    // Today's carry-over suggestions afresh, against the last closed day.
    void refreshCarrySuggestions();

    bool isDayStale() const { return isDayStale_; }
    // Publishes the flag on a change only.
    void setDayStale(bool stale);
    // The user met the new day: the flag clears and the day-boundary
    // monitor takes the active day as known.
    void acknowledgeDayStale();

Q_SIGNALS:
    void isDayStaleChanged();

private:
    AppState& state_;
    bool isDayStale_ = false;
};

}  // namespace wendril
