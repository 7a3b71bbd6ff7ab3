#pragma once
// A document tool racing another workstation's posting of the same document,
// round after round on real databases: the posting on one thread, the tool
// on another, the tool started a little later each round, so that it meets
// the document held, in the middle of its posting and posted. Whatever the
// order, a tool that begins after the posting committed must be refused, a
// refused tool changes nothing, and a tool that was not refused has its
// whole change in the document.
#include "Races.h"

#include <gtest/gtest.h>
#include <QString>
#include <QStringList>
#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

namespace testsupport {

struct ToolRaceCase {
    QString what;
    // A fresh held document with its lines; returns its key.
    std::function<QString()> held;
    // The tool on the other workstation: whether it says it changed the document.
    std::function<bool(const QString &id)> tool;
    // Whether the tool's change is in the stored document (all of it: a
    // part of it counts as a failure of the case).
    std::function<bool(const QString &id)> changed;
};

struct ToolRaceOutcome {
    int rounds = 0, toolAfterPosting = 0, toolApplied = 0, posted = 0;
};

// Runs the rounds of one case: `post` posts the document from the first
// workstation (true when it was posted). The tool's delays step through
// the posting's length; every fifth round the tool waits for the posting's
// end. Failures are reported with the case and round.
inline ToolRaceOutcome RaceToolWithPosting(const ToolRaceCase &c, const std::function<bool(const QString &id)> &post,
                                           int rounds = 15)
{
    constexpr int AfterThePosting = -1;
    static const int delaysMs[] = {0, 5, 20, 60, AfterThePosting};
    ToolRaceOutcome outcome;
    for (int round = 0; round < rounds; ++round) {
        const QString id = c.held();
        std::atomic<bool> postingEnded{false};
        bool posted = false, applied = false, afterPosting = false;
        QString escaped;   // an error that escaped the posting or the tool
        const auto catching = [&](const std::function<void()> &run) {
            try {
                run();
            } catch (const std::exception &e) {
                escaped = QString::fromUtf8(e.what());
            }
        };
        together(
            [&] {
                catching([&] { posted = post(id); });
                postingEnded = true;
            },
            [&] {
                const int delay = delaysMs[round % std::size(delaysMs)];
                if (delay == AfterThePosting)
                    while (!postingEnded)
                        std::this_thread::sleep_for(std::chrono::milliseconds(2));
                else
                    std::this_thread::sleep_for(std::chrono::milliseconds(delay));
                afterPosting = postingEnded.load();
                catching([&] { applied = c.tool(id); });
            });
        ++outcome.rounds;
        outcome.posted += posted;
        outcome.toolApplied += applied;
        outcome.toolAfterPosting += afterPosting && posted;
        const QString where = c.what + ", round " + QString::number(round);
        EXPECT_TRUE(escaped.isEmpty()) << where.toStdString() << ": " << escaped.toStdString();
        if (afterPosting && posted)
            EXPECT_FALSE(applied) << where.toStdString() << ": the tool changed a document posted before it began";
        EXPECT_EQ(c.changed(id), applied) << where.toStdString() << ": the tool's answer and the document disagree";
    }
    return outcome;
}

// The texts a refused tool or a waiting posting may show.
inline void ExpectOnlyRefusals(const QStringList &shown, const QStringList &allowed)
{
    for (const QString &text : shown)
        EXPECT_TRUE(allowed.contains(text)) << text.toStdString();
}

} // namespace testsupport
