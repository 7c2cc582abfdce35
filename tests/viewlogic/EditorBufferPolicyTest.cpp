/*
 * Checks when text arriving from outside may replace what an editor holds. The decision compares
 * three texts: the buffer, the value last saved from it and the incoming one. A buffer that
 * differs from the saved value has unsaved edits and is kept, except on an initial load, which
 * overrides everything else. Each row is run through the rule for notes and the one for titles.
 */
#include "support/Printers.h"
#include "viewlogic/EditorBufferPolicy.h"

#include <gtest/gtest.h>

namespace wendril {
namespace {

// Inputs and both expected answers for one situation. The two answers differ where text is being
// composed and where a change touches only the ends.
struct Case {
    const char* name;
    QString buffer;
    QString lastCommitted;
    QString incoming;
    bool isInitialLoad;
    bool isComposing;
    bool replace;       // shouldReplace
    bool replaceTitle;  // shouldReplaceTitle (never composing)
};

TEST(EditorBufferPolicy, IncomingTextNeverOverwritesWhatTheUserIsTyping)
{
    // "edited" differs from "saved", which is what marks a buffer as having unsaved edits;
    // "remote" is a change made elsewhere.
    const QString saved = QStringLiteral("Buy milk");
    const QString edited = QStringLiteral("Buy milk and eggs");
    const QString remote = QStringLiteral("Buy oat milk");
    // Outside an initial load, replacing needs a clean buffer and a different incoming value. So
    // with "saved" in all three places the answer is false, but true on an initial load.
    const Case cases[] = {
        {"initial load wins even while composing", saved, saved, saved, true, true, true, true},
        {"initial load wins over unsaved edits", edited, saved, remote, true, false, true, true},
        {"a clean buffer takes a new value", saved, saved, remote, false, false, true, true},
        {"composing text is kept", saved, saved, remote, false, true, false, true},
        {"unsaved edits are kept", edited, saved, remote, false, false, false, false},
        {"unsaved edits are kept when the incoming text is the last saved", edited, saved, saved, false, false,
            false, false},
        {"unsaved edits are kept when the incoming text matches them", edited, saved, edited, false, false, false,
            false},
        {"nothing to change", saved, saved, saved, false, false, false, false},
        // Titles ignore a change only at their ends; notes do not.
        {"trailing blank only", saved, saved, saved + QStringLiteral(" "), false, false, true, false},
        {"leading line break only", saved, saved, QStringLiteral("\n") + saved, false, false, true, false},
        {"inner blank counts", saved, saved, QStringLiteral("Buy  milk"), false, false, true, true},
        {"a cleared value arrives", saved, saved, QString(), false, false, true, true},
    };
    for (const Case& c : cases) {
        // Adds the row's name to a failure message; without it the failing row of the loop would
        // be unknown.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(EditorBufferPolicy::shouldReplace(c.buffer, c.lastCommitted, c.incoming, c.isInitialLoad,
                      c.isComposing),
            c.replace);
        // The title rule takes no composing flag, so the row with composing text expects true here
        // and false above.
        EXPECT_EQ(EditorBufferPolicy::shouldReplaceTitle(c.buffer, c.lastCommitted, c.incoming, c.isInitialLoad),
            c.replaceTitle);
    }
}

}  // namespace
}  // namespace wendril
