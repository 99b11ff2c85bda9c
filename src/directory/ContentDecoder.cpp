#include "directory/ContentDecoder.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>
#include <zlib.h>

namespace {

bool EqualsNoCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

std::string_view Trimmed(std::string_view text)
{
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    return text;
}

// RFC 1950: compression method 8, a window of at most 32 KiB, and the two
// bytes a multiple of 31. Raw deflate data starting so is possible but rare.
bool IsZlibHeader(unsigned char cmf, unsigned char flg)
{
    return (cmf & 0x0F) == 8 && (cmf >> 4) <= 7 && (cmf * 256 + flg) % 31 == 0;
}

constexpr int kWindowBits = 15;
constexpr int kGzipOnly = 16;

} // namespace

struct TContentDecoder::TZlib {
    explicit TZlib(int windowBits) : output(kOutputBlock) { ready = inflateInit2(&stream, windowBits) == Z_OK; }
    ~TZlib()
    {
        if (ready)
            inflateEnd(&stream);
    }
    z_stream stream{};
    bool ready = false;
    std::vector<char> output;
};

std::optional<TContentDecoder::TEncoding> TContentDecoder::FromHeader(std::string_view header)
{
    header = Trimmed(header);
    if (header.empty() || EqualsNoCase(header, "identity"))
        return TEncoding::Identity;
    if (EqualsNoCase(header, "gzip") || EqualsNoCase(header, "x-gzip"))
        return TEncoding::Gzip;
    if (EqualsNoCase(header, "deflate"))
        return TEncoding::Deflate;
    return std::nullopt;
}

TContentDecoder::TContentDecoder(TEncoding encoding) : encoding_(encoding) {}

TContentDecoder::~TContentDecoder() = default;

bool TContentDecoder::Whole() const
{
    return encoding_ == TEncoding::Identity ? state_ != TState::Failed : state_ == TState::Ended;
}

bool TContentDecoder::Feed(std::string_view bytes, const TOutput& output)
{
    if (state_ == TState::Failed)
        return false;
    if (encoding_ != TEncoding::Identity)
        return Inflate(bytes, output);
    for (std::size_t at = 0; at < bytes.size(); at += kOutputBlock) {
        if (!output(bytes.substr(at, kOutputBlock))) {
            state_ = TState::Failed;
            return false;
        }
    }
    return true;
}

bool TContentDecoder::Inflate(std::string_view bytes, const TOutput& output)
{
    if (bytes.empty())
        return true;
    if (!zlib_) {
        // Deflate is zlib-wrapped by the standard and raw from some servers;
        // the first two bytes tell them apart. A single first byte waits.
        int windowBits = kWindowBits + kGzipOnly;
        if (encoding_ == TEncoding::Deflate) {
            if (bytes.size() < 2 && pending_.empty()) {
                pending_.assign(bytes);
                return true;
            }
            const std::string head = pending_ + std::string(bytes.substr(0, 2 - pending_.size()));
            windowBits = IsZlibHeader(static_cast<unsigned char>(head[0]), static_cast<unsigned char>(head[1]))
                ? kWindowBits
                : -kWindowBits;
        }
        zlib_ = std::make_unique<TZlib>(windowBits);
        if (!zlib_->ready) {
            state_ = TState::Failed;
            return false;
        }
        if (!pending_.empty()) {
            const std::string first = std::move(pending_);
            pending_.clear();
            if (!Inflate(first, output))
                return false;
        }
    }

    z_stream& z = zlib_->stream;
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    z.avail_in = static_cast<uInt>(bytes.size());
    for (;;) {
        if (state_ == TState::Ended) {
            if (z.avail_in == 0)
                return true;
            // gzip allows members one after another; anything else after
            // the end is not part of the body.
            if (encoding_ != TEncoding::Gzip || inflateReset(&z) != Z_OK) {
                state_ = TState::Failed;
                return false;
            }
            state_ = TState::Decoding;
        }
        z.next_out = reinterpret_cast<Bytef*>(zlib_->output.data());
        z.avail_out = static_cast<uInt>(zlib_->output.size());
        const int result = inflate(&z, Z_NO_FLUSH);
        const std::size_t produced = zlib_->output.size() - z.avail_out;
        // What came before a damaged part is handed on too, whatever the
        // blocks the body arrived in; the damage fails the body below.
        if (produced > 0 && !output(std::string_view(zlib_->output.data(), produced))) {
            state_ = TState::Failed;
            return false;
        }
        if (result == Z_STREAM_END) {
            state_ = TState::Ended;
            continue;
        }
        // Z_BUF_ERROR: no progress was possible, which is the case once all
        // the input is taken and no output is pending.
        if ((result == Z_OK || result == Z_BUF_ERROR) && z.avail_in == 0 && z.avail_out > 0)
            return true;
        if (result == Z_OK)
            continue;            // the output block was full
        state_ = TState::Failed; // a damaged stream: Z_DATA_ERROR, Z_NEED_DICT, Z_MEM_ERROR
        return false;
    }
}
