#pragma once

namespace wendril {

// The kind of a ritual: what the planning thread is running. Compared and
// hashed by case; it has no stored form of its own (a ritual completion is
// filed by `RitualCompletionKind`, a session row by its session type text).
enum class AISessionType { MorningPlanning, EveningReview, Onboarding };

}  // namespace wendril
