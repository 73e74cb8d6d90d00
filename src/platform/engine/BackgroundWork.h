// Work the engine hands to a worker thread (opening a bundle, reading or
// unpacking files) and the frame at which the main thread sees its result.
//
// The main thread takes a ticket when it hands the work over; the ticket
// names how many frames the work is given, fixed by the work itself (its
// size), never by how fast the machine is. The worker posts what the main
// thread should see through the ticket: progress reports (only the latest
// is kept) and, once, the result. Posted functions run on the main thread
// when BackgroundWork::Deliver runs (the frame driver calls it at the start
// of every frame), in the order the tickets were taken.
//
// In real-time runs what was posted is delivered at the next frame. In
// deterministic runs it is held until the ticket's due frame, and before
// that frame starts the frame driver waits for the work (AwaitDue), up to a
// wall-clock cap. When the cap is hit the wait is logged and the late work
// is delivered whenever it finishes: the one way such a run can differ from
// another.
//
// A ticket dropped without a result (the worker gave the work up) counts as
// finished with nothing to deliver, so no one waits for it.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

namespace citadel::engine {

class WorkTicket {
public:
    struct Private {};
    WorkTicket(Private, std::uint64_t id, std::int64_t dueFrame) : _id(id), _dueFrame(dueFrame) {}
    ~WorkTicket();
    WorkTicket(const WorkTicket&) = delete;
    WorkTicket& operator=(const WorkTicket&) = delete;

    // Any thread: replaces the pending progress report. False (nothing
    // posted) once the ticket is finished or forgotten.
    bool Report(std::function<void()> apply);
    // Any thread: posts the result (may be empty). False (nothing posted)
    // when it was finished or forgotten before.
    bool Finish(std::function<void()> apply);

    // The frame at which a deterministic run sees the result.
    std::int64_t dueFrame() const { return _dueFrame; }

private:
    const std::uint64_t _id;
    const std::int64_t _dueFrame;
};

using WorkTicketPtr = std::shared_ptr<WorkTicket>;

class BackgroundWork {
public:
    // Main thread: a ticket for work given `frames` frames (at least 1) from
    // the current frame.
    static WorkTicketPtr Begin(std::int64_t frames = 1);
    // The frames to give work over `bytes` bytes: 1, plus 1 per 32 MiB.
    static std::int64_t FramesForBytes(std::uint64_t bytes);

    // Main thread: runs what the workers posted and may be seen now. A
    // function that throws is logged; the others still run.
    static void Deliver();

    // Whether results wait for their due frame (the frame driver sets it for
    // deterministic runs).
    static void SetDeterministic(bool deterministic);
    static bool IsDeterministic();

    // Main thread, before frame `frame` starts: waits until all work due by
    // then is finished, at most `cap` of wall-clock time (engine Clock).
    // False when the cap was hit (logged); that work is delivered late.
    static bool AwaitDue(std::int64_t frame, std::chrono::nanoseconds cap);

    // Tickets whose result has not been delivered yet.
    static std::size_t OutstandingCount();
    // Forgets every ticket (engine reset); what their workers post later is
    // dropped.
    static void Reset();
};

}  // namespace citadel::engine
