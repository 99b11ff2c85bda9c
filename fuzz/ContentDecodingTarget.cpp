#include "FuzzTargets.h"

#include <string>

#include "directory/ContentDecoder.h"

namespace {

constexpr std::size_t kOutputCap = 4 << 20; // inflating further proves nothing more

struct TRun {
    bool fed = true;
    bool whole = false;
    bool capped = false; // refused at the cap, where blocks of other sizes end elsewhere
    std::string text;
};

TRun Decode(TContentDecoder::TEncoding encoding, std::string_view body, std::size_t block)
{
    TContentDecoder decoder(encoding);
    TRun run;
    const auto keep = [&run](std::string_view decoded) {
        FUZZ_CHECK(!decoded.empty() && decoded.size() <= TContentDecoder::kOutputBlock);
        run.text += decoded;
        run.capped = run.text.size() > kOutputCap;
        return !run.capped;
    };
    for (std::size_t at = 0; at < body.size() && run.fed; at += block)
        run.fed = decoder.Feed(body.substr(at, block), keep);
    run.whole = decoder.Whole();
    return run;
}

} // namespace

// Input: one byte for the encoding and the block size the body arrives in,
// then the body. However the body is split, it decodes the same.
void FuzzContentDecoding(std::string_view bytes)
{
    if (bytes.empty())
        return;
    const auto choice = static_cast<unsigned char>(bytes[0]);
    const auto encoding = static_cast<TContentDecoder::TEncoding>(choice % 3);
    const std::size_t block = 1 + (choice / 3) % 64;
    const std::string_view body = bytes.substr(1);

    const TRun inPieces = Decode(encoding, body, block);
    const TRun atOnce = Decode(encoding, body, body.size() + 1);
    FUZZ_CHECK(inPieces.capped == atOnce.capped);
    if (inPieces.capped)
        return;
    FUZZ_CHECK(inPieces.fed == atOnce.fed);
    FUZZ_CHECK(inPieces.whole == atOnce.whole);
    FUZZ_CHECK(inPieces.text == atOnce.text);
    // A whole body is one that decoded to its end without a refusal.
    if (inPieces.whole)
        FUZZ_CHECK(inPieces.fed);
    if (encoding == TContentDecoder::TEncoding::Identity)
        FUZZ_CHECK(inPieces.whole && inPieces.text == body);
}
