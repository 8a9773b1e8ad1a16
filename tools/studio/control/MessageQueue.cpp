/*
 * Moves messages between threads through one mutex-guarded deque: push appends and then runs the
 * wake callback, drain empties the whole deque in arrival order.
 */
#include "tools/studio/control/MessageQueue.h"

namespace studio::control {

void MessageQueue::setWake(std::function<void()> wake) {
    std::lock_guard<std::mutex> lock(mutex_);
    wake_ = std::move(wake);
}

void MessageQueue::push(Message message) {
    std::function<void()> wake;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (messages_.size() >= capacity_) {
            messages_.pop_front();
            ++dropped_;
        }
        messages_.push_back(std::move(message));
        wake = wake_;
    }
    // Runs on a copy after the lock is released, so a callback that calls back into the queue
    // cannot deadlock.
    if (wake) wake();
}

std::vector<Message> MessageQueue::drain() {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<Message> out(std::make_move_iterator(messages_.begin()), std::make_move_iterator(messages_.end()));
    messages_.clear();
    return out;
}

std::size_t MessageQueue::dropped() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return dropped_;
}

}  // namespace studio::control
