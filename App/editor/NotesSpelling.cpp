/*
 * Finds misspelled words in a text by splitting it at white space, skipping addresses, and passing
 * each remaining word to a lookup function. system() supplies a lookup backed by the installed
 * Hunspell dictionary, while the constructor accepts any other.
 */
#include "editor/NotesSpelling.h"

#include <QFileInfo>

#include <hunspell.hxx>

namespace wendril::editor {

NotesSpellChecker::NotesSpellChecker(std::function<bool(const QString& word)> knows)
    : knows_(std::move(knows))
{
}

std::shared_ptr<const NotesSpellChecker> NotesSpellChecker::system()
{
    // Built on the first call and kept for the whole run. Without both files the result is null,
    // so callers must check it, and a dictionary installed later is not noticed until a restart.
    static const std::shared_ptr<const NotesSpellChecker> checker = []() -> std::shared_ptr<const NotesSpellChecker> {
        const QString affix = QStringLiteral("/usr/share/hunspell/en_US.aff");
        const QString words = QStringLiteral("/usr/share/hunspell/en_US.dic");
        if (!QFileInfo::exists(affix) || !QFileInfo::exists(words))
            return nullptr;
        auto hunspell = std::make_shared<Hunspell>(affix.toLocal8Bit().constData(), words.toLocal8Bit().constData());
        // The lambda shares ownership of the dictionary, which therefore lives as long as the
        // checker.
        return std::make_shared<NotesSpellChecker>(
            [hunspell](const QString& word) { return hunspell->spell(word.toStdString()); });
    }();
    return checker;
}

namespace {

bool isApostrophe(QChar c)
{
    return c == u'\'' || c == QChar(0x2019);
}

// Addresses are not words: anything between white space that names a scheme
// or a mail host.
bool isAddress(const QString& text, qsizetype start, qsizetype end)
{
    const QString token = text.mid(start, end - start);
    return token.contains(QStringLiteral("://")) || token.contains(u'@') || token.startsWith(QStringLiteral("www."));
}

}  // namespace

// Ranges come back in text order without overlap, as offsets into the given string. If "teh" is
// unknown, "see teh" gives start 4, length 3.
std::vector<NotesRange> NotesSpellChecker::misspellings(const QString& text) const
{
    std::vector<NotesRange> result;
    const qsizetype length = text.size();
    qsizetype i = 0;
    while (i < length) {
        if (text[i].isSpace()) {
            ++i;
            continue;
        }
        qsizetype tokenEnd = i;
        while (tokenEnd < length && !text[tokenEnd].isSpace())
            ++tokenEnd;
        if (isAddress(text, i, tokenEnd)) {
            i = tokenEnd;
            continue;
        }
        for (qsizetype j = i; j < tokenEnd;) {
            if (!text[j].isLetter()) {
                ++j;
                continue;
            }
            qsizetype end = j;
            bool digits = false;
            // An apostrophe belongs to the word only with a letter after it: "don't" stays whole,
            // while the closing quote in 'word' is left out.
            while (end < tokenEnd
                && (text[end].isLetterOrNumber() || text[end].isMark()
                    || (isApostrophe(text[end]) && end + 1 < tokenEnd && text[end + 1].isLetter()))) {
                digits = digits || text[end].isDigit();
                ++end;
            }
            // A word with a digit in it, such as "mp3", is passed over without a lookup.
            if (!digits && !knows(text.mid(j, end - j)))
                result.push_back({j, end - j});
            j = end;
        }
        i = tokenEnd;
    }
    return result;
}

}  // namespace wendril::editor
