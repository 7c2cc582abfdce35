#pragma once

#include <QString>

// Whether an editor's buffer may take a newer value that arrives from the
// database (after a sync or a change made elsewhere). A value from outside
// never replaces unsaved edits or text an input method is still composing.
// The last committed text is what the editor last saved or last took from the
// database; the buffer differs from it while the user has unsaved edits.
namespace wendril::EditorBufferPolicy {

// For notes and other free text. On the initial load of a record the incoming
// text always wins, even over composing text.
bool shouldReplace(const QString& buffer, const QString& lastCommitted, const QString& incoming, bool isInitialLoad,
    bool isComposing);

// For titles: like `shouldReplace` without the composing test, and a change
// only in leading or trailing white space is no reason to replace.
bool shouldReplaceTitle(const QString& buffer, const QString& lastCommitted, const QString& incoming,
    bool isInitialLoad);

}  // namespace wendril::EditorBufferPolicy
