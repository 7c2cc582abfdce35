/*
 * Holds an edited text apart from the value last stored, and restarts a single-shot timer at each
 * changed edit so that the owner hears of it once typing rests. Unsaved edits that outlive their
 * panel are parked by task id in a second object, a child of some owner QObject, until they are
 * taken out again.
 */
#include "detail/DetailEditBuffer.h"

#include "viewlogic/EditorBufferPolicy.h"

#include <QTimer>

namespace wendril::detail {

DetailEditBuffer::DetailEditBuffer(Kind kind, QObject* parent) : QObject(parent), kind_(kind), pause_(new QTimer(this))
{
    pause_->setSingleShot(true);
    pause_->setInterval(pauseMilliseconds);
    connect(pause_, &QTimer::timeout, this, [this] {
        if (onPause)
            onPause();
    });
}

bool DetailEditBuffer::offer(const QString& stored, bool isInitialLoad, bool isComposing)
{
    const bool take = kind_ == Kind::Title
        ? EditorBufferPolicy::shouldReplaceTitle(text_, lastCommitted_, stored, isInitialLoad)
        : EditorBufferPolicy::shouldReplace(text_, lastCommitted_, stored, isInitialLoad, isComposing);
    if (take)
        reset(stored);
    return take;
}

void DetailEditBuffer::edit(const QString& text)
{
    // A text equal to the one held leaves the timer alone, so a field echoing a value just set by
    // reset() starts no pause.
    if (text == text_)
        return;
    text_ = text;
    pause_->start();
}

void DetailEditBuffer::reset(const QString& text)
{
    text_ = text;
    lastCommitted_ = text;
}

void DetailEditBuffer::cancelPause()
{
    pause_->stop();
}

bool DetailEditBuffer::isPausePending() const
{
    return pause_->isActive();
}

DetailPendingEdits& DetailPendingEdits::of(QObject& owner)
{
    static const char* name = "wendril.detailPendingEdits";
    if (auto* found = owner.findChild<DetailPendingEdits*>(QLatin1String(name), Qt::FindDirectChildrenOnly))
        return *found;
    auto* made = new DetailPendingEdits(&owner);
    made->setObjectName(QLatin1String(name));
    return *made;
}

void DetailPendingEdits::keep(const QString& taskId, Entry entry)
{
    // A second entry for the same task replaces the first whole, title, notes and message alike.
    entries_.insert(taskId, std::move(entry));
}

std::optional<DetailPendingEdits::Entry> DetailPendingEdits::take(const QString& taskId)
{
    const auto found = entries_.find(taskId);
    if (found == entries_.end())
        return std::nullopt;
    // Copied out before the erase, which invalidates the iterator.
    Entry entry = *found;
    entries_.erase(found);
    return entry;
}

}  // namespace wendril::detail
