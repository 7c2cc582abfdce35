/*
 * Plays the completion sound through the given function, or Qt's beep when it is empty.
 */
#include "utilities/HapticFeedback.h"

#include <QApplication>

namespace wendril::utilities {

void HapticFeedback::playCompletion(bool soundsOn, const std::function<void()>& play)
{
    if (!soundsOn)
        return;
    if (play)
        play();
    else
        QApplication::beep();
}

}  // namespace wendril::utilities
