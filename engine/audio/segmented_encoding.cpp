// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/audio/segmented_encoding.h"

#include "engine/audio/loudness_meter.h"
#include "engine/audio/processor_share.h"
#include "engine/audio/source_decoder.h"
#include "platform/thread_cpu_clock.h"

#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>

namespace engine {

namespace {

using namespace std::chrono_literals;

// How often the writing thread looks at the caller's stop flag while it waits.
constexpr auto StopPoll = 50ms;
// How long helpers told to stop may take to end before they are left behind.
constexpr auto StopGrace = 1500ms;

// Shared by the writing thread and its helpers, which may outlive the call when stuck.
struct SegmentRun
{
    std::shared_ptr<const SegmentedSource> source;
    std::shared_ptr<ProcessorShare> share;
    std::int64_t ahead = 0; // segments started beyond the one being written, at most
    std::atomic<bool> stop{false};
    // Processor time the helpers spent, which the writing thread passes on to its caller.
    std::atomic<std::int64_t> helperNs{0};

    std::mutex mutex;
    std::condition_variable changed;
    std::int64_t next = 0; // the next segment to start
    std::int64_t written = 0; // segments handed to the writer
    int helpers = 0; // helper threads alive
    int starting = 0; // helpers started that have not yet taken a segment
    std::vector<std::optional<EncodedSegment>> encoded;
    std::exception_ptr failure;

    bool canStart() const { return next < source->plan.count && next < written + ahead; }

    // Encodes one segment and files what came of it.
    void encode(std::int64_t segment, StopFlags flags, const std::function<void()> &progressed = {})
    {
        try {
            EncodedSegment result = EncodeSegment(*source, segment, flags, progressed);
            const std::lock_guard lock(mutex);
            encoded[static_cast<std::size_t>(segment)] = std::move(result);
        } catch (const SourceDecoder::Stopped &) {
            stop = true;
        } catch (...) {
            const std::lock_guard lock(mutex);
            if (!failure)
                failure = std::current_exception();
            stop = true;
        }
        changed.notify_all();
    }
};

void Help(const std::shared_ptr<SegmentRun> &run)
{
    std::unique_lock lock(run->mutex);
    --run->starting;
    // Holds a token on entry; gives it back after each segment and takes one again for the next.
    for (;;) {
        if (run->stop || !run->canStart())
            break;
        const std::int64_t segment = run->next++;
        lock.unlock();
        const platform::ThreadCpuClock clock = platform::ThreadCpuClock::OfCurrentThread();
        std::chrono::nanoseconds counted = clock.used();
        run->encode(segment, StopFlags{&run->stop}, [&] {
            const std::chrono::nanoseconds used = clock.used();
            run->helperNs += (used - counted).count();
            counted = used;
        });
        run->share->give();
        const bool again = run->share->tryTake();
        lock.lock();
        if (!again) {
            --run->helpers;
            run->changed.notify_all();
            return;
        }
    }
    --run->helpers;
    lock.unlock();
    run->share->give();
    run->changed.notify_all();
}

// Starts a helper for each token free while there are segments no one has taken; under the run's lock.
void StartHelpers(const std::shared_ptr<SegmentRun> &run)
{
    if (!run->share)
        return;
    while (run->next + run->starting < std::min(run->source->plan.count, run->written + run->ahead)
           && run->share->tryTake()) {
        ++run->helpers;
        ++run->starting;
        try {
            std::thread(Help, run).detach();
        } catch (const std::system_error &) {
            --run->helpers;
            --run->starting;
            run->share->give();
            return;
        }
    }
}

// Tells the helpers to stop and waits for them, a while at most.
void EndHelpers(const std::shared_ptr<SegmentRun> &run, std::unique_lock<std::mutex> &lock)
{
    run->stop = true;
    run->changed.wait_for(lock, StopGrace, [&] { return run->helpers == 0; });
}

} // namespace

SegmentsEncoded EncodeInSegments(const std::shared_ptr<const SegmentedSource> &source,
                                 const std::shared_ptr<ProcessorShare> &share, const std::atomic<bool> *stop,
                                 std::atomic<std::int64_t> *helperProcessorNs,
                                 const std::function<void(AVPacket *)> &write)
{
    auto run = std::make_shared<SegmentRun>();
    run->source = source;
    run->share = share;
    run->ahead = share ? std::max(2 * share->total(), 2) : 1;
    run->encoded.resize(static_cast<std::size_t>(source->plan.count));
    SegmentsEncoded encoded;

    std::unique_lock lock(run->mutex);
    const auto stopped = [&] { return run->stop || (stop && stop->load()); };
    const std::function<void()> passOnHelperTime = [&] {
        if (helperProcessorNs)
            helperProcessorNs->store(run->helperNs.load());
    };
    try {
        while (run->written < source->plan.count) {
            if (run->failure)
                std::rethrow_exception(run->failure);
            if (stopped())
                throw SourceDecoder::Stopped{};
            if (std::optional<EncodedSegment> &ready = run->encoded[static_cast<std::size_t>(run->written)]) {
                EncodedSegment segment = std::move(*ready);
                ready.reset();
                ++run->written;
                lock.unlock();
                for (const PacketHandle &packet : segment.packets)
                    write(packet.get());
                encoded.samples += segment.samples;
                if (segment.loudness)
                    encoded.loudness.push_back(std::move(segment.loudness));
                lock.lock();
                continue;
            }
            StartHelpers(run);
            if (run->canStart()) {
                const std::int64_t segment = run->next++;
                lock.unlock();
                // Helpers' time is passed on as this thread goes, so the caller's limit sees it at once.
                run->encode(segment, StopFlags{&run->stop, stop}, passOnHelperTime);
                passOnHelperTime();
                lock.lock();
                continue;
            }
            run->changed.wait_for(lock, StopPoll);
            passOnHelperTime();
        }
    } catch (...) {
        if (!lock.owns_lock())
            lock.lock();
        EndHelpers(run, lock);
        throw;
    }
    // Helpers that found nothing left are on their way out.
    run->changed.wait(lock, [&] { return run->helpers == 0; });
    return encoded;
}

} // namespace engine
