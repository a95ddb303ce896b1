#pragma once
#include <content/Chords.h>

#include <array>
#include <atomic>
#include <cstdint>

// One front-panel command on its way to the audio thread.
struct QueuedAction
{
    VX::Action action = VX::StartStop;
    std::int32_t value = 0;
};

// Lock-free ring from the message thread (the only producer) to the audio thread (the only
// consumer). One slot always stays empty so that "read == write" can only mean empty; a push into
// a full ring is dropped, because a late front-panel command is worth less than a glitch.
class ActionQueue
{
public:
    static constexpr int capacity = 64;

    // Message thread. Returns false when the command was dropped.
    bool push(VX::Action action, std::int32_t value) noexcept
    {
        const int write = writePos.load(std::memory_order_relaxed);
        const int read = readPos.load(std::memory_order_acquire);
        if (pendingBetween(read, write) >= capacity - 1)
            return false;
        entries[static_cast<std::size_t>(write)] = QueuedAction { action, value };
        writePos.store((write + 1) % capacity, std::memory_order_release);
        return true;
    }

    // Audio thread. Hands every pending command, oldest first, to fn(action, value). The count is
    // taken once, so commands pushed meanwhile wait for the next drain.
    template <typename Fn>
    int drain(Fn&& fn) noexcept
    {
        const int read = readPos.load(std::memory_order_relaxed);
        const int write = writePos.load(std::memory_order_acquire);
        const int count = pendingBetween(read, write);
        const int firstRun = count < capacity - read ? count : capacity - read;
        for (int i = 0; i < firstRun; ++i)
            call(fn, read + i);
        for (int i = 0; i < count - firstRun; ++i)
            call(fn, i);
        readPos.store((read + count) % capacity, std::memory_order_release);
        return count;
    }

    int pending() const noexcept
    {
        return pendingBetween(readPos.load(std::memory_order_acquire), writePos.load(std::memory_order_acquire));
    }

private:
    static int pendingBetween(int read, int write) noexcept
    {
        const int n = write - read;
        return n < 0 ? n + capacity : n;
    }

    template <typename Fn>
    void call(Fn& fn, int slot) noexcept
    {
        const QueuedAction& e = entries[static_cast<std::size_t>(slot)];
        fn(e.action, e.value);
    }

    std::atomic<int> readPos { 0 };
    std::atomic<int> writePos { 0 };
    std::array<QueuedAction, capacity> entries {};
};
