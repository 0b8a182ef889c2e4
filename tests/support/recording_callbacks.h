// A callbacks record whose error, warning and info callbacks render every
// message with vsnprintf and keep it, in order, with its kind.
#pragma once

#include <cstdarg>
#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "qlx.h"

namespace qlx_test {

enum class MsgKind { Error, Warning, Info };

struct Msg {
    MsgKind kind;
    std::string text;
    bool operator==(const Msg& o) const { return kind == o.kind && text == o.text; }
};

// Short constructors for expected lists: E("..."), W("..."), I("...").
inline Msg E(std::string t) { return Msg{MsgKind::Error, std::move(t)}; }
inline Msg W(std::string t) { return Msg{MsgKind::Warning, std::move(t)}; }
inline Msg I(std::string t) { return Msg{MsgKind::Info, std::move(t)}; }

// A printf-style message rendered with vsnprintf, whatever its length.
std::string RenderMessage(const char* fmt, va_list ap);

// Renders a message list for test failure output.
std::string to_string(const std::vector<Msg>& msgs);
std::ostream& operator<<(std::ostream& os, const Msg& m);

class RecordingCallbacks {
public:
    RecordingCallbacks();
    RecordingCallbacks(const RecordingCallbacks&) = delete;
    RecordingCallbacks& operator=(const RecordingCallbacks&) = delete;

    // The record to hand to the library; its user_data points at this object.
    const qlx_callbacks_s* callbacks() const { return &cb_; }
    qlx_callbacks_s* mutable_callbacks() { return &cb_; }

    // The messages so far; only while no other thread can send one.
    const std::vector<Msg>& messages() const { return msgs_; }
    // A copy of the messages so far, safe while other threads send more.
    std::vector<Msg> Messages() const;
    int count(MsgKind k) const;
    int Errors() const { return count(MsgKind::Error); }
    void clear();

    // Counts of allocate and deallocate calls that went through this record;
    // the callbacks may run on any thread.
    std::atomic<long> allocations{0};    // successful allocations
    std::atomic<long> deallocations{0};
    std::atomic<long> attempts{0};       // allocate calls, failed ones included
    long fail_at = 0;                    // the allocate call (1-based) that fails; 0: none

private:
    static void on_error(void* user, const char* fmt, ...);
    static void on_warning(void* user, const char* fmt, ...);
    static void on_info(void* user, const char* fmt, ...);
    static void* on_alloc(void* user, uint64_t size, int32_t hint);
    static void on_free(void* user, void* block);
    void Record(MsgKind kind, std::string text);

    qlx_callbacks_s cb_;
    mutable std::mutex msgs_mutex_;
    std::vector<Msg> msgs_;
};

}  // namespace qlx_test
