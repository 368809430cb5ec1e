// Output gathered into large writes: the call log is hundreds of thousands
// of short pieces, and a stdio call per piece costs more than the piece.
#pragma once

#include <charconv>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string_view>

namespace tool {

class OutBuffer {
public:
    explicit OutBuffer(std::FILE* out) : out_(out), buf_(new char[kSize]) {}
    ~OutBuffer() { Flush(); }
    OutBuffer(const OutBuffer&) = delete;
    OutBuffer& operator=(const OutBuffer&) = delete;

    void Put(std::string_view s) {
        if (s.size() > kSize - used_) {
            Flush();
            if (s.size() > kSize) {
                std::fwrite(s.data(), 1, s.size(), out_);
                return;
            }
        }
        std::memcpy(buf_.get() + used_, s.data(), s.size());
        used_ += s.size();
    }
    void Put(char c) {
        if (used_ == kSize) Flush();
        buf_[used_++] = c;
    }
    void Spaces(size_t n) {
        for (; n > 0; --n) Put(' ');
    }
    template <class Integer>
    void Decimal(Integer v) {
        if (kSize - used_ < kDigits) Flush();
        used_ = static_cast<size_t>(std::to_chars(buf_.get() + used_, buf_.get() + kSize, v).ptr -
                                    buf_.get());
    }
    // What is gathered so far, written; then the stream itself, for a
    // writer of its own.
    std::FILE* Flushed() {
        Flush();
        return out_;
    }
    void Flush() {
        if (used_ > 0) std::fwrite(buf_.get(), 1, used_, out_);
        used_ = 0;
    }

private:
    static constexpr size_t kSize = 64 * 1024;
    static constexpr size_t kDigits = 24;  // a 64-bit number with its sign
    std::FILE* out_;
    std::unique_ptr<char[]> buf_;
    size_t used_ = 0;
};

}  // namespace tool
