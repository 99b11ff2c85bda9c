/*
 * Checks the decoding of HTTP bodies sent plain, as gzip or as deflate. The bodies are made here
 * with zlib, then split, cut or damaged, and Decode feeds them to a decoder piece by piece and
 * gathers the text. Two answers are kept apart: Feed tells whether the bytes so far were accepted,
 * and Whole, asked after the last piece, whether the stream reached its proper end. A cut body
 * needs the second, since text comes out of it although it is not complete.
 */
#include "directory/ContentDecoder.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>
#include <zlib.h>

namespace {

using TEncoding = TContentDecoder::TEncoding;

// A directory file long enough to span several deflate symbols' worth of
// output before any cut.
std::string Directory()
{
    std::string file = "[INFO]\r\nVerzija=v1.1\r\nInfo=Vijesti\r\n[BiH]\r\n";
    // The text comes to 1,903 bytes: 43 of headings, ten rows of 45 and thirty of 47. That is
    // below Decode's default piece of 4,096, so by default a body made from it goes in with a
    // single Feed.
    for (int i = 0; i < 40; ++i)
        file += "Radio " + std::to_string(i) + "=http://stream" + std::to_string(i) + ".example.net/live.mp3\r\n";
    return file;
}

// `text` compressed: windowBits 31 gzip, 15 zlib, -15 raw deflate.
std::string Compressed(const std::string& text, int windowBits)
{
    // The zeroed zalloc, zfree and opaque make zlib use its own allocator; deflateInit2 reads
    // them, so they must be set before it.
    z_stream z{};
    EXPECT_EQ(deflateInit2(&z, 6, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY), Z_OK);
    // deflateBound needs the initialised stream. With that much room one deflate call can finish,
    // which is why Z_STREAM_END is expected below and there is no loop.
    std::string out(deflateBound(&z, uLong(text.size())), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    z.avail_in = uInt(text.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = uInt(out.size());
    EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
    // Drops the unused zero bytes of the bound; left in, they would count as bytes past the end of
    // the stream.
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}
std::string Gzip(const std::string& text) { return Compressed(text, 31); }
std::string Zlib(const std::string& text) { return Compressed(text, 15); }
std::string RawDeflate(const std::string& text) { return Compressed(text, -15); }

// What decoding `body` fed in pieces of `piece` bytes gives.
struct TDecoded {
    bool fed = true; // every Feed accepted its bytes
    bool whole = false;
    std::string text;
};
TDecoded Decode(TEncoding encoding, const std::string& body, std::size_t piece = 4096)
{
    TContentDecoder decoder(encoding);
    TDecoded result;
    // Accepts every block, so a Feed that returns false here was refused by the decoder and not by
    // its output.
    const auto keep = [&result](std::string_view block) {
        EXPECT_LE(block.size(), TContentDecoder::kOutputBlock);
        result.text += block;
        return true;
    };
    // Stops at the first refused piece. An empty body is never fed at all: `fed` stays true and
    // `whole` is the answer of an untouched decoder.
    for (std::size_t at = 0; at < body.size() && result.fed; at += piece)
        result.fed = decoder.Feed(std::string_view(body).substr(at, piece), keep);
    result.whole = decoder.Whole();
    return result;
}

std::string Flipped(std::string bytes, std::size_t fromEnd)
{
    // `fromEnd` counts from 1 for the last byte and must not exceed the size. Flipping one bit
    // always changes the byte, whatever its value was.
    bytes[bytes.size() - fromEnd] = char(bytes[bytes.size() - fromEnd] ^ 0x01);
    return bytes;
}

} // namespace

TEST(ContentDecoder, NamesTheEncodingsItReads)
{
    struct Case {
        const char* header;
        std::optional<TEncoding> encoding;
    };
    // Blanks around the name and its case do not matter, and no header value means a plain body. A
    // list or a parameter is not taken apart: "gzip, gzip" gives no encoding, not gzip.
    const Case cases[] = {
        {"", TEncoding::Identity},   {"identity", TEncoding::Identity}, {"gzip", TEncoding::Gzip},
        {" GZip ", TEncoding::Gzip}, {"x-gzip", TEncoding::Gzip},       {"deflate", TEncoding::Deflate},
        {"br", std::nullopt},        {"compress", std::nullopt},        {"gzip, gzip", std::nullopt},
        {"gzip;q=1", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.header);
        EXPECT_EQ(TContentDecoder::FromHeader(c.header), c.encoding);
    }
}

TEST(ContentDecoder, AWholeStreamInflatesToItsTextHoweverItArrives)
{
    const std::string text = Directory();
    struct Case {
        const char* what;
        TEncoding encoding;
        std::string body;
    };
    // The split at 100 falls inside the second station's row, so the two members' texts must join
    // without a gap. Both forms of deflate go in under the one encoding name, so the decoder has
    // to tell them apart from the bytes.
    const Case cases[] = {
        {"plain", TEncoding::Identity, text},
        {"gzip", TEncoding::Gzip, Gzip(text)},
        {"gzip in two members", TEncoding::Gzip, Gzip(text.substr(0, 100)) + Gzip(text.substr(100))},
        {"zlib-wrapped deflate", TEncoding::Deflate, Zlib(text)},
        {"raw deflate", TEncoding::Deflate, RawDeflate(text)},
    };
    for (const Case& c : cases) {
        // Pieces of one byte split the gzip header and trailer at each possible place; 4,096 hands
        // over the whole body at once.
        for (const std::size_t piece : {std::size_t(1), std::size_t(7), std::size_t(4096)}) {
            SCOPED_TRACE(std::string(c.what) + ", pieces of " + std::to_string(piece));
            const TDecoded decoded = Decode(c.encoding, c.body, piece);
            EXPECT_TRUE(decoded.fed);
            EXPECT_TRUE(decoded.whole);
            EXPECT_EQ(decoded.text, text);
        }
    }
}

// Cut at any byte, the stream is not whole, though what came before the cut
// inflates (the fault: that part was taken for the file).
TEST(ContentDecoder, AStreamCutAnywhereIsNeverWhole)
{
    const std::string text = Directory();
    const std::string firstMember = Gzip(text.substr(0, 100));
    struct Case {
        const char* what;
        TEncoding encoding;
        std::string body;
        std::size_t memberEnd = 0; // a cut here leaves a whole stream of the first member
    };
    const Case cases[] = {
        {"gzip", TEncoding::Gzip, Gzip(text)},
        {"gzip in two members", TEncoding::Gzip, firstMember + Gzip(text.substr(100)), firstMember.size()},
        {"zlib-wrapped deflate", TEncoding::Deflate, Zlib(text)},
        {"raw deflate", TEncoding::Deflate, RawDeflate(text)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        bool someTextBeforeACut = false;
        for (std::size_t cut = 0; cut < c.body.size(); ++cut) {
            // `cut > 0` keeps the empty body tested in the cases where memberEnd is 0 because they
            // have no such place.
            if (cut == c.memberEnd && cut > 0)
                continue;
            const TDecoded decoded = Decode(c.encoding, c.body.substr(0, cut));
            EXPECT_FALSE(decoded.whole) << "cut after " << cut << " of " << c.body.size() << " bytes";
            EXPECT_EQ(decoded.text, text.substr(0, decoded.text.size()));
            // Guards the test itself: a decoder that gave no text until the end would pass the
            // checks above. At least one cut must yield more than half of the text, over 951
            // bytes.
            someTextBeforeACut = someTextBeforeACut || decoded.text.size() > text.size() / 2;
        }
        EXPECT_TRUE(someTextBeforeACut);
    }
}

TEST(ContentDecoder, AWrongChecksumOrLengthOrBytesPastTheEndAreADamagedStream)
{
    const std::string text = Directory();
    struct Case {
        const char* what;
        TEncoding encoding;
        std::string body;
    };
    // A gzip member ends with four bytes of CRC and four of length, low byte first, so 8 and 4
    // from the end hit the first byte of each. A zlib stream ends with its checksum, so 1 hits
    // that.
    const Case cases[] = {
        {"gzip, the CRC wrong", TEncoding::Gzip, Flipped(Gzip(text), 8)},
        {"gzip, the length wrong", TEncoding::Gzip, Flipped(Gzip(text), 4)},
        {"gzip, then bytes that are no member", TEncoding::Gzip, Gzip(text) + "trailing"},
        {"zlib, the checksum wrong", TEncoding::Deflate, Flipped(Zlib(text), 1)},
        {"zlib, then more bytes", TEncoding::Deflate, Zlib(text) + "x"},
        {"raw deflate, then more bytes", TEncoding::Deflate, RawDeflate(text) + Zlib(text)},
        {"plain text sent as gzip", TEncoding::Gzip, text},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const TDecoded decoded = Decode(c.encoding, c.body);
        EXPECT_FALSE(decoded.fed);
        EXPECT_FALSE(decoded.whole);
    }
}

TEST(ContentDecoder, StopsAtTheFirstBlockItsOutputRefuses)
{
    // A megabyte of one letter: 1 KiB compressed, many output blocks.
    const std::string text(1 << 20, 'x');
    for (const TEncoding encoding : {TEncoding::Identity, TEncoding::Gzip}) {
        SCOPED_TRACE(int(encoding));
        TContentDecoder decoder(encoding);
        std::vector<std::size_t> blocks;
        // Takes the first block and refuses the second: the size is 1, then 2, when it is
        // compared.
        const auto twoBlocks = [&blocks](std::string_view block) {
            blocks.push_back(block.size());
            return blocks.size() < 2;
        };
        const std::string body = encoding == TEncoding::Gzip ? Gzip(text) : text;
        EXPECT_FALSE(decoder.Feed(body, twoBlocks));
        EXPECT_EQ(blocks, std::vector<std::size_t>(2, TContentDecoder::kOutputBlock));
        // A refusal is final: later bytes are refused too and the output is not called again, so
        // the count stays at two.
        EXPECT_FALSE(decoder.Feed("more", twoBlocks));
        EXPECT_EQ(blocks.size(), 2u);
        EXPECT_FALSE(decoder.Whole());
    }
}
