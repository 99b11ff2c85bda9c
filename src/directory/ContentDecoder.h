#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

// Undoes an HTTP body's Content-Encoding as the body arrives, and tells
// whether the encoded stream ended as its format says a whole one ends:
// gzip with its end-of-stream block and a trailer whose CRC and length match
// what was inflated; deflate (zlib-wrapped, or raw as some servers send it)
// with its final block and, when wrapped, its Adler-32 checksum. A body cut
// anywhere before that never counts as whole, whatever length was announced.
class TContentDecoder {
public:
    enum class TEncoding { Identity, Gzip, Deflate };
    // The encoding a Content-Encoding header names (empty or "identity": none;
    // "gzip", "x-gzip", "deflate", any case); nullopt for anything else, a
    // body this program cannot read.
    static std::optional<TEncoding> FromHeader(std::string_view header);

    // Receives each decoded block (at most kOutputBlock bytes); false stops the decoding.
    using TOutput = std::function<bool(std::string_view block)>;
    static constexpr std::size_t kOutputBlock = 64 * 1024;

    explicit TContentDecoder(TEncoding encoding);
    ~TContentDecoder();
    TContentDecoder(const TContentDecoder&) = delete;
    TContentDecoder& operator=(const TContentDecoder&) = delete;

    // Decodes the next bytes of the body. False when they cannot belong to
    // the encoding (a damaged stream, bytes after its end) or when `output`
    // refused a block; nothing more is decoded after that.
    bool Feed(std::string_view bytes, const TOutput& output);

    // Whether the bytes fed so far make a whole body.
    bool Whole() const;

private:
    enum class TState { Decoding, Ended, Failed };
    struct TZlib;
    bool Inflate(std::string_view bytes, const TOutput& output);

    const TEncoding encoding_;
    TState state_ = TState::Decoding;
    std::unique_ptr<TZlib> zlib_; // made once the first bytes tell which stream it is
    std::string pending_;         // a first byte of deflate, until the second comes
};
