#pragma once

// The feedback of a finished action (a task completed, a batch applied, a
// day closed). This platform has no haptic engine for applications: the
// feedback is the completion sound, played when the system's interface
// sounds are on.

#include <functional>

namespace wendril::utilities::HapticFeedback {

// `soundsOn`: the interface-sound setting. `play` makes the sound; the
// system's alert sound when none is given.
void playCompletion(bool soundsOn, const std::function<void()>& play = {});

}  // namespace wendril::utilities::HapticFeedback
