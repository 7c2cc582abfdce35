#include "assistant/PemmoTurn.h"

namespace wendril {

PemmoTurn::Ending PemmoTurn::stop(const QString& partialText)
{
    if (isEnded)
        return Ending::nothing();
    isStopped = true;
    return finish(partialText);
}

PemmoTurn::Ending PemmoTurn::streamFinished(const QString& partialText)
{
    if (isEnded)
        return Ending::nothing();
    return finish(partialText);
}

void PemmoTurn::ended()
{
    isEnded = true;
}

void PemmoTurn::replaced()
{
    isStopped = true;
    isEnded = true;
}

bool PemmoTurn::accepts(EventKind kind) const
{
    return kind == EventKind::ToolCompleted || !isStopped;
}

PemmoTurn::Ending PemmoTurn::finish(const QString& partialText)
{
    isEnded = true;
    // White space alone is not a reply worth storing; real text is kept as streamed.
    if (partialText.trimmed().isEmpty())
        return Ending::end(std::nullopt);
    return Ending::end(partialText);
}

}  // namespace wendril
