#pragma once

#include "platform/Calendar.h"

#include <QDateTime>
#include <QString>

#include <array>

namespace wendril {

// When a task was added, as the All page groups it.
enum class AddedBucket { Today, ThisWeek, Older };

namespace AddedBuckets {

inline constexpr std::array<AddedBucket, 3> allCases = {AddedBucket::Today, AddedBucket::ThisWeek, AddedBucket::Older};

// "Added today", "Added this week", "Older".
QString title(AddedBucket bucket);

// Today from the start of today on (a creation time after `now` too), this
// week for the seven calendar days before it, older before that.
AddedBucket bucket(const QDateTime& createdAt, const QDateTime& now, const Calendar& calendar);

}  // namespace AddedBuckets

// The spare width after the last chip of a scrolling band, so the last chip
// can be anchored at the band's end.
namespace CalendarStripAnchor {

// band − last chip − inset when that is 0 or more and both widths are
// positive; 0 otherwise (also for a value that is not a number).
double trailingPadding(double bandWidth, double lastChipWidth, double trailingInset);

}  // namespace CalendarStripAnchor

// Whether a chat list scrolled to `contentOffsetY` counts as being at its
// bottom, so it keeps following new text while the reader is there.
namespace ChatScrollFollow {

bool isNearBottom(double contentOffsetY, double containerHeight, double contentHeight, double threshold);

}  // namespace ChatScrollFollow

}  // namespace wendril
