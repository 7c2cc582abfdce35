#pragma once

#include <QString>

// The fixed English texts of Pemmo's system prompt. Each wrapped block comes
// with its own tags; the pieces of the methodology and the weekly review carry
// the spacing that the builder concatenates them with.
namespace wendril::PemmoPromptTexts {

// The whole <identity> block: persona and working principles.
const QString& identity();

// <session> blocks, one per kind of chat.
const QString& morningSession();
const QString& eveningSession();
const QString& taskSession();
const QString& conversationSession();

// <time_context> blocks, chosen by the hour.
const QString& lateMorning();
const QString& afternoon();
const QString& pastMidnight();
const QString& lateEvening();

// Morning <methodology>: first part (ends with a line feed after STEP 9),
// the optional wind-down question (ends with a line feed) and the closing
// part (starts with STEP 10, ends with the closing tag).
const QString& morningMethodologyOpening();
const QString& wrapUpTimeStep();
const QString& morningMethodologyClosing();

const QString& fastPath();
const QString& brief();
const QString& eveningMethodology();

// The four lines that open <today_summary>, without the blank line after them.
const QString& todaySummaryPreamble();
const QString& taskTools();
const QString& toolUsage();
const QString& tools();

// The history block's first line.
const QString& historyHeading();

// Pieces of the <weekly_review> block, in the order the builder joins them.
const QString& weeklyReviewOpening(bool morning);  // opening tag, first line, blank line
const QString& weeklyReviewImportant();
const QString& w1WithoutNumbers();
const QString& w1WithNumbers();  // followed by the <week_review> block
const QString& w2Heading();      // "STEP W2 — Commitment Budget Trend: "
const QString& w2UnreadableWeek();
const QString& w2WeekRead();
const QString& cleanupOffer();  // morning only; starts with a space
const QString& w3Heading();     // ends with a colon and a space
const QString& w3AlwaysRun();
const QString& staleTaskQuestion(bool morning);  // starts with a space, ends with one
const QString& releases(bool morning);           // starts with a space, ends with a line feed
const QString& w3bPastItsDay();
const QString& w4FocusGoals();
const QString& w5ToW7(bool morning);  // W5 to W7 and the variant's closing line, without the closing tag

// The fixed sentences of the Hand off choice of step W3.
const QString& handOffQuestion();
const QString& handOffCallPrefix();  // followed by the day in double quotes
const QString& handOffCallSuffix();
const QString& handOffNeverRename();

}  // namespace wendril::PemmoPromptTexts
