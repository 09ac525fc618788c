/*
 * Checks the Base64 encoder and decoder, the byte sum both of them report, and the size bound used
 * for compressed blocks. The small helpers wrap the two calls so that tests can compare whole
 * values, and random blocks are compared with the output of the base64 command. The last test
 * chains zlib and Base64 in both directions, passing on the text, the compressed size and the sum.
 * Random data comes from fixed seeds, so a failing block can be produced again.
 */
#include "foundation/Base64.h"
#include "support/LogCapture.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdio>
#include <random>
#include <vector>

namespace zentor
{
namespace
{

using Bytes = std::vector<unsigned char>;

// The text starts out as "stale" so that an encoder that appended to its output, or left it alone
// for an empty block, would fail the comparison.
std::string encode(const Bytes& bytes, int64_t* sum = nullptr)
{
    std::string text = "stale";
    const int64_t s = encodeBase64(bytes.data(), bytes.size(), text);
    if (sum)
        *sum = s;
    return text;
}

// Count and sum start at 99, so a decoder that does not set them shows up in the result. The
// returned block is cut to the reported count, while the capacity is what the decoder was allowed
// to write.
Bytes decode(const std::string& text, size_t capacity, int64_t* sum = nullptr)
{
    Bytes out(capacity);
    size_t count = 99;
    int64_t s = 99;
    decodeBase64(text, &count, &s, out.data(), out.size());
    out.resize(count);
    if (sum)
        *sum = s;
    return out;
}

// The option -w0 turns off line wrapping, which would otherwise put newlines into the text. If the
// pipe cannot be opened the result is empty and the caller's comparison fails.
std::string coreutilsBase64(const test::TempFolder& folder, const Bytes& bytes)
{
    const std::string path = folder.write("block", std::string(bytes.begin(), bytes.end()));
    FILE* pipe = popen(("base64 -w0 '" + path + "'").c_str(), "r");
    std::string text;
    char chunk[4096];
    size_t got;
    while (pipe && (got = fread(chunk, 1, sizeof chunk, pipe)) > 0)
        text.append(chunk, got);
    if (pipe)
        pclose(pipe);
    return text;
}

Bytes randomBytes(std::mt19937& random, size_t size)
{
    Bytes bytes(size);
    for (auto& b : bytes)
        b = static_cast<unsigned char>(random());
    return bytes;
}

TEST(Base64, ByteSumsAndShortBlocks)
{
    int64_t sum = 0;
    EXPECT_EQ(encode({'a', 'b', 'c'}, &sum), "YWJj");
    // Bytes are summed as signed values: 97 + 98 + 99 is 294, but two bytes of 0xFF give -2 and
    // 0x80 gives -128.
    EXPECT_EQ(sum, 294);
    EXPECT_EQ(encode({0xFF, 0xFF}, &sum), "//8=");
    EXPECT_EQ(sum, -2);
    EXPECT_EQ(encode({0x80}, &sum), "gA==");
    EXPECT_EQ(sum, -128);
    EXPECT_EQ(encode({}, &sum), "");
    EXPECT_EQ(sum, 0);

    int64_t decodedSum = 0;
    EXPECT_EQ(decode("gA==", 8, &decodedSum), Bytes{0x80});
    EXPECT_EQ(decodedSum, -128);
    EXPECT_EQ(decode("//8=", 8, &decodedSum), (Bytes{0xFF, 0xFF}));
    EXPECT_EQ(decodedSum, -2);
    EXPECT_EQ(decode("", 8, &decodedSum), Bytes{});
    EXPECT_EQ(decodedSum, 0);
}

TEST(Base64, MatchesCoreutilsOnRandomBlocksAndDecodesBack)
{
    test::TempFolder folder;
    std::mt19937 random(20240611);
    // The small sizes cover each remainder of a division by three, and with it each form of
    // padding; the others lie around powers of two.
    std::vector<size_t> sizes = {1, 2, 3, 4, 5, 6, 7, 63, 64, 65, 1000, 4097, 65537};
    for (int i = 0; i < 20; ++i)
        sizes.push_back(random() % 20000);
    for (size_t size : sizes)
    {
        SCOPED_TRACE(size);
        const Bytes bytes = randomBytes(random, size);
        int64_t encodedSum = 0, decodedSum = 0;
        const std::string text = encode(bytes, &encodedSum);
        EXPECT_EQ(text, coreutilsBase64(folder, bytes));
        // The capacity is exactly the original size, so decoding must work without spare room.
        EXPECT_EQ(decode(text, size, &decodedSum), bytes);
        EXPECT_EQ(decodedSum, encodedSum);
    }
}

TEST(Base64, DecoderStaysWithinTheTextAndTheBuffer)
{
    // The buffer is full after two bytes; nothing is written past it.
    EXPECT_EQ(decode("YWJjZGVm", 2), (Bytes{'a', 'b'}));
    // Text that is not whole groups: decoded as far as it goes, never overrun.
    const char* malformed[] = {"Y", "YW", "YWJ", "Y===", "=", "****", "YW=j", "\xff\xfe\x80\x01"};
    for (const char* text : malformed)
    {
        Bytes out = decode(text, 8);
        EXPECT_LE(out.size(), 3u) << text;
    }
    // Three characters carry 18 bits, enough for two whole bytes even though the padding is
    // absent.
    EXPECT_EQ(decode("YWJ", 8), (Bytes{'a', 'b'}));
    size_t count = 5;
    int64_t sum = 5;
    decodeBase64("YWJj", &count, &sum, nullptr, 0);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(sum, 0);
}

TEST(Base64, OutOfMemoryLeavesTheOutputAndSaysSo)
{
    test::LogCapture log;
    const unsigned char byte = 1;
    std::string output = "kept";
    // The claimed length is far beyond the one byte that exists, so the call has to give up before
    // it reads the input.
    EXPECT_EQ(encodeBase64(&byte, SIZE_MAX - 8, output), 0);
    EXPECT_EQ(output, "kept");
    EXPECT_EQ(log.text(), "base64.encode running out of memory!\n");
}

TEST(Base64, CompressionBoundHoldsForIncompressibleBlocks)
{
    EXPECT_EQ(compressedSizeBound(0), 11u);
    EXPECT_EQ(compressedSizeBound(4096), 4108u);
    // The three figures fit size + size / 4096 + size / 16384 + 11; here that is 16384 + 4 + 1 +
    // 11.
    EXPECT_EQ(compressedSizeBound(16384), 16400u);

    std::mt19937 random(3);
    for (size_t size : {0, 1, 100, 4095, 4096, 16383, 16384, 16385, 65536, 200000})
    {
        const Bytes noise = randomBytes(random, size);
        Bytes compressed(compressedSizeBound(size));
        // On entry this tells compress2 the room available, and on return it holds the bytes used.
        // A bound that was too small would give Z_BUF_ERROR instead of Z_OK.
        uLongf compressedSize = compressed.size();
        EXPECT_EQ(compress2(compressed.data(), &compressedSize, noise.data(), size, Z_DEFAULT_COMPRESSION),
                  Z_OK)
            << size;
    }
}

// What the owners of saved blocks do: compress, encode, save the text and
// both sizes; then decode into the compressed size and decompress.
TEST(Base64, MegabyteBlockSurvivesCompressEncodeDecodeDecompress)
{
    std::mt19937 random(7);
    Bytes noisy = randomBytes(random, 1 << 20);
    Bytes smooth(1 << 20);
    for (size_t i = 0; i < smooth.size(); ++i)
        smooth[i] = static_cast<unsigned char>((i / 64) % 7 + (random() % 3));
    for (const Bytes* block : {&noisy, &smooth})
    {
        Bytes compressed(compressedSizeBound(block->size()));
        uLongf compressedSize = compressed.size();
        ASSERT_EQ(compress2(compressed.data(), &compressedSize, block->data(), block->size(),
                            Z_DEFAULT_COMPRESSION),
                  Z_OK);
        // Drops the unused tail, so that text and sum cover just the compressed bytes.
        compressed.resize(compressedSize);

        int64_t savedSum = 0;
        const std::string text = encode(compressed, &savedSum);

        int64_t loadedSum = 0;
        const Bytes loaded = decode(text, compressedSize, &loadedSum);
        EXPECT_EQ(loadedSum, savedSum);
        Bytes restored(block->size());
        uLongf restoredSize = restored.size();
        ASSERT_EQ(uncompress(restored.data(), &restoredSize, loaded.data(), loaded.size()), Z_OK);
        EXPECT_EQ(restoredSize, block->size());
        EXPECT_TRUE(restored == *block);
    }
}

} // namespace
} // namespace zentor
