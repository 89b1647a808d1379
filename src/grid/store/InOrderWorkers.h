#pragma once
// Pieces of one job made by worker threads and taken by the caller in
// order: make(k, result) runs for k = 0, 1, ... count - 1 on the workers,
// at most a few pieces ahead of the one the caller holds, so the results
// held stay few whatever the count (a result is made into an object let go
// of before, so that its buffers are reused). The workers end when this
// object does; a piece that raised raises again in the caller's Next.
// Used by the grid store's XML writer and reader for large texts.

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace ZarvoDataView::Internal::store {

template <class Result>
class InOrderWorkers {
public:
    // The workers to use: as many as there are processors besides the
    // caller's, `most` at the most; none on one processor.
    static std::size_t WorkerCount(std::size_t most = 3) {
        const unsigned processors = std::thread::hardware_concurrency();
        return processors <= 1 ? 0 : std::min<std::size_t>(most, processors - 1);
    }

    InOrderWorkers(std::size_t count, std::function<void(std::size_t, Result&)> make,
                   std::size_t workers = WorkerCount())
        : make_(std::move(make)), results_(count) {
        workers = std::min(workers, count);
        window_ = 2 * workers + 2;
        try {
            for (std::size_t k = 0; k < workers; ++k) workers_.emplace_back([this] { Work(); });
        } catch (const std::system_error&) {
            // Fewer threads than asked for: the ones that started (or, with
            // none, the caller) make every piece.
        }
    }
    ~InOrderWorkers() {
        {
            const std::lock_guard<std::mutex> hold(lock_);
            stopping_ = true;
        }
        changed_.notify_all();
        for (std::thread& worker : workers_) worker.join();
    }
    InOrderWorkers(const InOrderWorkers&) = delete;
    InOrderWorkers& operator=(const InOrderWorkers&) = delete;

    // The next piece's result, once made (waiting for it); null after the
    // last. It is the caller's until the next call.
    Result* Next() {
        std::unique_lock<std::mutex> hold(lock_);
        if (held_) spare_.push_back(std::move(held_));
        if (handedOut_ >= results_.size()) return nullptr;
        if (workers_.empty()) {
            std::unique_ptr<Result> result = Spare();
            hold.unlock();
            make_(handedOut_, *result);
            hold.lock();
            results_[handedOut_].result = std::move(result);
        }
        changed_.wait(hold, [&] { return results_[handedOut_].result != nullptr || results_[handedOut_].failure; });
        Piece piece = std::move(results_[handedOut_]);
        ++handedOut_;
        hold.unlock();
        changed_.notify_all();  // the window moved on
        if (piece.failure) std::rethrow_exception(piece.failure);
        held_ = std::move(piece.result);
        return held_.get();
    }

private:
    struct Piece {
        std::unique_ptr<Result> result;
        std::exception_ptr failure;
    };

    // A result let go of, or a new one (the lock held).
    std::unique_ptr<Result> Spare() {
        if (spare_.empty()) return std::make_unique<Result>();
        std::unique_ptr<Result> result = std::move(spare_.back());
        spare_.pop_back();
        return result;
    }

    void Work() {
        for (;;) {
            std::size_t index = 0;
            std::unique_ptr<Result> result;
            {
                std::unique_lock<std::mutex> hold(lock_);
                changed_.wait(hold, [&] {
                    return stopping_ || claimed_ >= results_.size() || claimed_ < handedOut_ + window_;
                });
                if (stopping_ || claimed_ >= results_.size()) return;
                index = claimed_++;
                result = Spare();
            }
            Piece piece;
            try {
                make_(index, *result);
                piece.result = std::move(result);
            } catch (...) {
                piece.failure = std::current_exception();
            }
            {
                const std::lock_guard<std::mutex> hold(lock_);
                results_[index] = std::move(piece);
            }
            changed_.notify_all();
        }
    }

    const std::function<void(std::size_t, Result&)> make_;
    std::size_t window_ = 0;  // how many pieces the workers make ahead of the caller
    std::mutex lock_;
    std::condition_variable changed_;
    std::size_t handedOut_ = 0;  // pieces given to the caller
    std::size_t claimed_ = 0;    // pieces a worker has taken
    std::vector<Piece> results_;  // by index; empty: not made yet, or handed out
    std::unique_ptr<Result> held_;               // the one the caller holds
    std::vector<std::unique_ptr<Result>> spare_;  // let go of, for reuse
    bool stopping_ = false;
    std::vector<std::thread> workers_;
};

}  // namespace ZarvoDataView::Internal::store
