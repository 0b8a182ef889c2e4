/*
 * Collects what the library reports through its callbacks, so that tests can compare messages and
 * count allocations. The static callbacks get the object back from user_data; the three message
 * callbacks render their text and pass it to Record, which appends it under msgs_mutex_. The
 * allocation callbacks touch only the atomic counters and fail_at, and can make one chosen
 * allocation fail.
 */
#include "support/recording_callbacks.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ostream>
#include <sstream>

namespace qlx_test {

std::string RenderMessage(const char* fmt, va_list ap) {
    va_list copy;
    // The first vsnprintf uses up the list it is given, so it works on a copy and leaves ap for a
    // possible second pass.
    va_copy(copy, ap);
    char small[512];
    const int n = std::vsnprintf(small, sizeof small, fmt, copy);
    va_end(copy);
    if (n < 0) return std::string("<format error>");
    // The result excludes the terminator: 511 characters still fit in the 512-byte buffer, while
    // 512 take the second pass.
    if (size_t(n) < sizeof small) return std::string(small, size_t(n));
    // One extra byte makes room for the terminator, which the resize below drops again.
    std::string big(size_t(n) + 1, '\0');
    std::vsnprintf(big.data(), big.size(), fmt, ap);
    big.resize(size_t(n));
    return big;
}

namespace {

const char* kind_name(MsgKind k) {
    switch (k) {
    case MsgKind::Error: return "error";
    case MsgKind::Warning: return "warning";
    default: return "info";
    }
}

}  // namespace

std::ostream& operator<<(std::ostream& os, const Msg& m) { return os << kind_name(m.kind) << ": " << m.text; }

std::string to_string(const std::vector<Msg>& msgs) {
    std::ostringstream os;
    for (const Msg& m : msgs) os << "  " << m << "\n";
    return os.str();
}

RecordingCallbacks::RecordingCallbacks() {
    // Any member not set below stays zero.
    std::memset(&cb_, 0, sizeof cb_);
    // The record keeps the address of this object, which is why the class cannot be copied.
    cb_.user_data = this;
    cb_.allocate = on_alloc;
    cb_.deallocate = on_free;
    cb_.error_printf = on_error;
    cb_.warning_printf = on_warning;
    cb_.info_printf = on_info;
}

std::vector<Msg> RecordingCallbacks::Messages() const {
    std::lock_guard<std::mutex> l(msgs_mutex_);
    return msgs_;
}

void RecordingCallbacks::clear() {
    std::lock_guard<std::mutex> l(msgs_mutex_);
    msgs_.clear();
}

void RecordingCallbacks::Record(MsgKind kind, std::string text) {
    // Rendering is already done when the lock is taken, so the lock covers only the append.
    std::lock_guard<std::mutex> l(msgs_mutex_);
    msgs_.push_back(Msg{kind, std::move(text)});
}

int RecordingCallbacks::count(MsgKind k) const {
    std::lock_guard<std::mutex> l(msgs_mutex_);
    int n = 0;
    for (const Msg& m : msgs_) n += m.kind == k;
    return n;
}

// Expands to the whole body of a variadic callback and relies on its parameters being named user
// and fmt. The last statement has no semicolon; the place of use supplies it.
#define QLX_TEST_RECORD(kind)                                    \
    va_list ap;                                                  \
    va_start(ap, fmt);                                           \
    std::string text = RenderMessage(fmt, ap);                          \
    va_end(ap);                                                  \
    static_cast<RecordingCallbacks*>(user)->Record(kind, std::move(text))

void RecordingCallbacks::on_error(void* user, const char* fmt, ...) { QLX_TEST_RECORD(MsgKind::Error); }
void RecordingCallbacks::on_warning(void* user, const char* fmt, ...) { QLX_TEST_RECORD(MsgKind::Warning); }
void RecordingCallbacks::on_info(void* user, const char* fmt, ...) { QLX_TEST_RECORD(MsgKind::Info); }

#undef QLX_TEST_RECORD

void* RecordingCallbacks::on_alloc(void* user, uint64_t size, int32_t) {
    auto* r = static_cast<RecordingCallbacks*>(user);
    // The counter goes up before the comparison, so calls are numbered from 1 and a fail_at of 0
    // matches none. With fail_at 3, the third call returns null and the fourth allocates again.
    if (++r->attempts == r->fail_at) return nullptr;
    void* p = std::malloc(size_t(size));
    if (p) ++r->allocations;
    return p;
}

void RecordingCallbacks::on_free(void* user, void* block) {
    // A null block is not counted, so deallocations can be compared with allocations, which counts
    // only successful calls.
    if (block) ++static_cast<RecordingCallbacks*>(user)->deallocations;
    std::free(block);
}

}  // namespace qlx_test
