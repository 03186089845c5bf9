// The front door's entries for pictures of every format: the C and C++ ones,
// bytes in memory and files by name, give pcpconvert's bytes for the same
// file and options; pixels in memory give what pcpconvert makes of a PNG of
// them; failures carry their code, offset and detail; null and zero
// arguments are argument errors.
#include <gtest/gtest.h>

#include <paircoded/paircoded.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <paircoded/paircoded.hpp>
#include <random>
#include <string>
#include <vector>

#include "support/bmp_builder.h"
#include "support/hostile_pictures.h"
#include "support/program_run.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using testing_support::ReadFile;
using testing_support::RunCommand;
using testing_support::RunProgram;
using testing_support::ShellQuote;
using testing_support::TempDir;
using testing_support::WriteFile;

// The three folders end in a slash because file names are appended to them as plain strings.
const std::string kSeeds = std::string(PCP_SOURCE_DIR) + "/fuzz/corpus/picture_decoding/";
const std::string kSamples = std::string(PCP_SOURCE_DIR) + "/samples/";
const std::string kRecorded = std::string(PCP_SOURCE_DIR) + "/tests/data/";

// One file of each format and of the ways a decoder hands rows on: streamed,
// held whole (interlaced, turned), bottom-up from a file and from memory.
const char* const kFiles[] = {
    "rgb.png",       "interlaced.png",   "rgba-16.png",   "palette-transparent.png", "baseline.jpg",
    "progressive.jpg", "turned.jpg",     "cmyk.jpg",      "lossless.webp",           "animated.webp",
    "plain.gif",     "interlaced.gif",   "top-down.bmp",  "palette-4.bmp",           "run-length-8.bmp",
    "alpha-40.bmp",  "lzw.tif",          "turned.tif",    "plain.heic",              "alpha.avif",
};

// Whether this build reads the file's format: the Windows build reads no
// HEIC or AVIF, and WebP only through an optional system extension.
bool ReadByThisBuild(const std::string& file) {
#ifdef _WIN32
    // The extension is compared with its dot and with case, which suits the lower-case names in
    // kFiles. On Windows this drops lossless.webp, animated.webp, plain.heic and alpha.avif and
    // leaves 16 of the 20 files.
    for (const char* extension : {".heic", ".avif", ".webp"}) {
        if (std::filesystem::path(file).extension() == extension) {
            return false;
        }
    }
#else
    (void)file;
#endif
    return true;
}

// One choice of options in two spellings, for the program and for the library. Both must say the
// same, because the tests ask for equal bytes; whatever the arguments leave out has to stay at its
// default in c.
struct Options {
    const char* name;
    std::vector<std::string> arguments;  // pcpconvert's
    pcp_encode_options c;
};

// The sets are built by copying: reference and padded start from the defaults, cropped starts from
// reference. A change to reference therefore reaches cropped too, and the arguments of both have
// to follow it.
std::vector<Options> OptionSets() {
    std::vector<Options> sets;
    pcp_encode_options defaults;
    // The struct has no values until this call fills it, so it comes before the first copy.
    pcp_encode_options_init(&defaults);
    sets.push_back({"defaults", {}, defaults});
    pcp_encode_options reference = defaults;
    reference.palette = PCP_PALETTE_REFERENCE;
    reference.fit = PCP_FIT_STRETCH;
    sets.push_back({"reference stretch", {"--palette", "reference", "--fit", "stretch"}, reference});
    pcp_encode_options padded = defaults;
    padded.fit = PCP_FIT_PAD;
    padded.gravity = PCP_GRAVITY_NORTHWEST;
    // 255, 128 and 0 are ff, 80 and 00 in hexadecimal, the same colour as #ff8000 in the arguments
    // below.
    padded.background[0] = 255;
    padded.background[1] = 128;
    padded.background[2] = 0;
    padded.dither = 0;
    sets.push_back({"best pad", {"--fit", "pad", "--gravity", "northwest", "--background", "#ff8000", "--dither", "0"},
                    padded});
    // Fit and gravity are replaced while the reference palette is kept from the copy, which is why
    // the arguments name the palette again.
    pcp_encode_options cropped = reference;
    cropped.fit = PCP_FIT_CROP;
    cropped.gravity = PCP_GRAVITY_EAST;
    sets.push_back({"reference crop east", {"--palette", "reference", "--fit", "crop", "--gravity", "east"}, cropped});
    return sets;
}

// The casts rely on the C constants and the C++ enumerators having equal values. Fields are copied
// one by one, so a field added to the C struct needs a line here, or the C++ entries would run
// with its default.
pcp::EncodeOptions CxxOptions(const pcp_encode_options& c) {
    pcp::EncodeOptions options;
    options.palette = static_cast<pcp::Palette>(c.palette);
    options.fit = static_cast<pcp::Fit>(c.fit);
    options.gravity = static_cast<pcp::Gravity>(c.gravity);
    std::memcpy(options.background, c.background, 3);
    options.dither = c.dither;
    return options;
}

// What one entry gave: the file, or the code of its failure.
struct Outcome {
    int code = PCP_OK;
    Bytes file;
    // Compares the code and the bytes of the file. Messages are not part of an outcome, so they
    // are passed to the check separately, for the failure text.
    bool operator==(const Outcome&) const = default;
};

// After a failure neither the buffer nor the size is looked at, so leftovers of an earlier call
// cannot enter the comparison.
Outcome FromC(int code, const unsigned char* out, std::size_t size) {
    return code == PCP_OK ? Outcome{code, Bytes(out, out + size)} : Outcome{code, {}};
}
// An Error is true when the call failed. The C++ code is cast to the C numbers, so outcomes of
// both interfaces can be compared, and the file is dropped on failure because the caller's vector
// may still hold an earlier result.
Outcome FromCxx(const pcp::Error& error, const Bytes& file) {
    return error ? Outcome{static_cast<int>(error.Code()), {}} : Outcome{PCP_OK, file};
}

// Gives a short text for failure messages, in place of a dump of all the bytes.
std::string Describe(const Outcome& outcome) {
    return outcome.code == PCP_OK ? std::to_string(outcome.file.size()) + " bytes"
                                  : "code " + std::to_string(outcome.code);
}

// pcpconvert runs once for each option set with all the files together; each file then goes
// through four entries, two of C and two of C++, and each result is held against the file the
// program wrote.
TEST(AnyFormatEntries, EveryEntryGivesPcpconvertsBytesForEveryFormatAndOptions) {
    for (const Options& options : OptionSets()) {
        SCOPED_TRACE(options.name);
        const TempDir dir;
        std::vector<std::string> arguments = options.arguments;
        // The extension has to be kept because some names differ in nothing else: interlaced.png
        // and interlaced.gif would otherwise want the same output name. The -o comes last, as the
        // folder pushed next is its value.
        for (const std::string item : {"-q", "--keep-extension", "-o"}) {
            arguments.push_back(item);
        }
        arguments.push_back(dir.Path("out"));
        std::vector<std::string> files;
        // The names are noted along with the arguments, so the loop below looks only for outputs
        // that pcpconvert was asked to write.
        for (const char* file : kFiles) {
            if (ReadByThisBuild(file)) {
                files.push_back(file);
                arguments.push_back(kSeeds + file);
            }
        }
        // Every one of these files converts.
        ASSERT_EQ(RunProgram(PCP_PCPCONVERT, arguments), 0);
        for (const std::string& file : files) {
            SCOPED_TRACE(file);
            const std::string path = kSeeds + file;
            // The program adds .pcp to the whole name: rgb.png becomes out/rgb.png.pcp.
            const Outcome converter{PCP_OK, ReadFile(dir.Path("out/" + file + ".pcp"))};
            ASSERT_FALSE(converter.file.empty());
            const Bytes bytes = ReadFile(path);

            // The C entries are told no capacity for this buffer, so it has to have the full size
            // that the header gives as the maximum.
            unsigned char out[PCP_MAX_FILE_SIZE];
            std::size_t size = 0;
            pcp_error error;
            // The 0 after the options leaves the limit at its default.
            const int fromBytes = pcp_encode_picture(bytes.data(), bytes.size(), &options.c, 0, out, &size, &error);
            // Uses EXPECT, not ASSERT, so that after one entry's mismatch the other entries are
            // still tried on the same file.
            const auto expectConverters = [&](const Outcome& outcome, const char* entry, const std::string& message) {
                EXPECT_TRUE(outcome == converter) << entry << " gave " << Describe(outcome) << " (" << message
                                                  << "), pcpconvert " << Describe(converter);
            };
            // FromC copies the bytes out at once; the next call reuses out, size and error.
            expectConverters(FromC(fromBytes, out, size), "pcp_encode_picture", error.message);
            const int fromName = pcp_encode_picture_file(path.c_str(), &options.c, 0, out, &size, &error);
            expectConverters(FromC(fromName, out, size), "pcp_encode_picture_file", error.message);

            Bytes made;
            const pcp::Error inMemory =
                pcp::EncodePicture(bytes.data(), bytes.size(), CxxOptions(options.c), 0, made);
            expectConverters(FromCxx(inMemory, made), "EncodePicture", inMemory.Message());
            // Binary mode matters on Windows, where text mode would alter the bytes. The stream
            // stays the caller's: the entry must leave it open, or the fclose below would close it
            // a second time.
            std::FILE* stream = std::fopen(path.c_str(), "rb");
            ASSERT_NE(stream, nullptr);
            const pcp::Error streamed = pcp::EncodePictureStream(stream, CxxOptions(options.c), 0, made);
            std::fclose(stream);
            expectConverters(FromCxx(streamed, made), "EncodePictureStream", streamed.Message());
        }
    }
}

// The recorded conversions pin the bytes themselves: the reference method's
// of the BMP samples, the best method's of the JPEG sample.
TEST(AnyFormatEntries, TheRecordedConversionsComeOutOfTheEntries) {
    pcp_encode_options options;
    pcp_encode_options_init(&options);
    options.palette = PCP_PALETTE_REFERENCE;
    options.fit = PCP_FIT_STRETCH;
    unsigned char out[PCP_MAX_FILE_SIZE];
    std::size_t size = 0;
    for (const std::string name : {"coffee", "astronaut"}) {
        const Bytes bmp = ReadFile(kSamples + name + ".bmp");
        // The null error record is allowed: the returned code alone tells success from failure.
        ASSERT_EQ(pcp_encode_picture(bmp.data(), bmp.size(), &options, 0, out, &size, nullptr), PCP_OK);
        EXPECT_TRUE(Bytes(out, out + size) == ReadFile(kRecorded + name + ".pcp")) << name;
    }
#ifndef _WIN32
    // Only the palette changes; the fit stays at stretch from above. JPEG decoders may differ
    // slightly in the pixel values they give, so the recorded bytes are asked for only where the
    // Windows system decoder is not in use.
    options.palette = PCP_PALETTE_BEST;
    const std::string jpeg = kSamples + "coffee.jpg";
    ASSERT_EQ(pcp_encode_picture_file(jpeg.c_str(), &options, 0, out, &size, nullptr), PCP_OK);
    EXPECT_TRUE(Bytes(out, out + size) == ReadFile(kRecorded + "best/coffee.jpg.pcp"));
#endif
}

// 16-bit samples in the machine's byte order, as pcp_encode_pixels takes them.
void PutSample(Bytes& pixels, std::size_t at, int bits, std::uint16_t value) {
    if (bits == 8) {
        pixels[at] = static_cast<std::uint8_t>(value);
    } else {
        // The position counts samples, not bytes: at 16 bits sample 3 fills bytes 6 and 7. Copying
        // with memcpy stores the machine's own byte order and asks no alignment of the byte
        // buffer.
        std::memcpy(pixels.data() + 2 * at, &value, 2);
    }
}

// The same samples as a PAM file, big-endian as the format stores them.
Bytes Pam(const std::vector<std::uint16_t>& samples, std::uint32_t width, std::uint32_t height, int channels,
          int bits) {
    // The samples follow right after the newline of ENDHDR, without padding. For 150 x 90 pixels
    // with 4 channels of 16 bits that is 108000 bytes after the header.
    const std::string header = "P7\nWIDTH " + std::to_string(width) + "\nHEIGHT " + std::to_string(height) +
                               "\nDEPTH " + std::to_string(channels) + "\nMAXVAL " +
                               std::to_string(bits == 16 ? 65535 : 255) + "\nTUPLTYPE " +
                               (channels == 4 ? "RGB_ALPHA" : "RGB") + "\nENDHDR\n";
    Bytes pam(header.begin(), header.end());
    for (const std::uint16_t sample : samples) {
        // At 16 bits 0x1234 is written as 12 34. At 8 bits the low byte alone is written, which
        // loses nothing because those samples are at most 255.
        if (bits == 16) {
            pam.push_back(static_cast<std::uint8_t>(sample >> 8));
        }
        pam.push_back(static_cast<std::uint8_t>(sample));
    }
    return pam;
}

// The same samples take two roads: straight into the pixel entries, and through a PAM file and
// ImageMagick into a PNG that EncodePictureFile reads. The results must agree for 3 and 4
// channels, 8 and 16 bits and each option set.
TEST(AnyFormatEntries, PixelsInMemoryGiveWhatPcpconvertMakesOfAPngOfThem) {
#ifdef _WIN32
    // There is no #else, so the code below is still compiled on Windows; the skip returns before
    // any of it runs.
    GTEST_SKIP() << "ImageMagick is run as a Linux program through a POSIX shell";
#endif
    constexpr std::uint32_t kWidth = 150;
    constexpr std::uint32_t kHeight = 90;
    const TempDir dir;
    // The seed is fixed and the generator's raw values are used without a distribution. The
    // standard defines those values exactly, so the samples are the same on each run and with each
    // library.
    std::mt19937 random(29);
    for (const int channels : {3, 4}) {
        for (const int bits : {8, 16}) {
            SCOPED_TRACE(std::to_string(channels) + " channels of " + std::to_string(bits) + " bits");
            const std::uint32_t top = bits == 16 ? 65535 : 255;
            std::vector<std::uint16_t> samples;
            for (std::uint32_t y = 0; y < kHeight; ++y) {
                // The noise can carry the first channel past its top, where it wraps to dark: with
                // 8 bits at x = 149 the gradient gives 149 * 255 / 150 = 253, and noise of 10
                // makes 263, which is 7 modulo 256.
                for (std::uint32_t x = 0; x < kWidth; ++x) {
                    // Gradients with noise, and alpha from clear to opaque.
                    samples.push_back(static_cast<std::uint16_t>((x * top / kWidth + random() % 97) % (top + 1)));
                    samples.push_back(static_cast<std::uint16_t>(y * top / kHeight));
                    samples.push_back(static_cast<std::uint16_t>(random() % (top + 1)));
                    if (channels == 4) {
                        // Alpha grows along the diagonal, from 0 in the top left corner to 238 *
                        // 255 / 240 = 252 in the bottom right one at 8 bits.
                        samples.push_back(static_cast<std::uint16_t>((x + y) * top / (kWidth + kHeight)));
                    }
                }
            }
            // Rows padded beyond their pixels, which must not be read.
            const std::size_t rowSamples = std::size_t{kWidth} * channels;
            // The stride is in bytes and five samples longer than the row: 455 for 3 channels of 8
            // bits, 1210 for 4 channels of 16.
            const std::size_t stride = (rowSamples + 5) * (bits / 8);
            // The padding keeps this filler, and the PAM file holds none of it, so an entry that
            // took the rows as packed would give a different picture.
            Bytes pixels(stride * kHeight, 0xA5);
            for (std::uint32_t y = 0; y < kHeight; ++y) {
                for (std::size_t i = 0; i < rowSamples; ++i) {
                    // Dividing the stride by the bytes of a sample turns it back into samples, 455
                    // or 605 to a row, as PutSample counts. The source has no padding, so its rows
                    // are rowSamples apart.
                    PutSample(pixels, y * (stride / (bits / 8)) + i, bits, samples[y * rowSamples + i]);
                }
            }
            const std::string pam = dir.Path("pixels.pam");
            const std::string png = dir.Path("pixels.png");
            WriteFile(pam, Pam(samples, kWidth, kHeight, channels, bits));
            // The prefix fixes the channels and depth of the PNG. Left to choose, ImageMagick may
            // store a picture in a smaller kind, and the intended combination would go untested.
            const char* kind = channels == 3 ? (bits == 8 ? "PNG24:" : "PNG48:") : (bits == 8 ? "PNG32:" : "PNG64:");
            const auto made = RunCommand("convert " + ShellQuote(pam) + " " + ShellQuote(kind + png) + " 2>&1");
            ASSERT_EQ(made.status, 0) << made.output;
            for (const Options& options : OptionSets()) {
                SCOPED_TRACE(options.name);
                unsigned char out[PCP_MAX_FILE_SIZE];
                std::size_t size = 0;
                pcp_error error;
                ASSERT_EQ(pcp_encode_pixels(pixels.data(), kWidth, kHeight, stride, channels, bits, &options.c, out,
                                            &size, &error),
                          PCP_OK)
                    << error.message;
                Bytes fromPng;
                // The Error converts to false on success, so ASSERT_FALSE here means that the
                // conversion worked.
                ASSERT_FALSE(pcp::EncodePictureFile(png, CxxOptions(options.c), 0, fromPng));
                EXPECT_TRUE(Bytes(out, out + size) == fromPng);
                Bytes cxx;
                ASSERT_FALSE(pcp::EncodePixels(pixels.data(), kWidth, kHeight, stride, channels, bits,
                                               CxxOptions(options.c), cxx));
                EXPECT_TRUE(cxx == fromPng);
            }
        }
    }
}

// One error record serves all the C calls in turn, so each check of it has to stand before the
// next call that is given the record.
TEST(AnyFormatEntries, FailuresCarryTheirCodeOffsetAndDetail) {
    const TempDir dir;
    pcp_encode_options options;
    pcp_encode_options_init(&options);
    unsigned char out[PCP_MAX_FILE_SIZE];
    std::size_t size = 0;
    pcp_error error;

    // No format read here.
    const Bytes text = {'n', 'o', 't', ' ', 'a', ' ', 'p', 'i', 'c', 't', 'u', 'r', 'e'};
    EXPECT_EQ(pcp_encode_picture(text.data(), text.size(), &options, 0, out, &size, &error), PCP_ERROR_FORMAT);
    EXPECT_EQ(error.code, PCP_ERROR_FORMAT);
    EXPECT_STREQ(error.message, "not a picture of a format read here (PNG, JPEG, WebP, GIF, BMP, TIFF, HEIC, AVIF)");

    // The pixel limit, 0 standing for the default; the claimed size comes along.
    const Bytes huge = testing_support::ZeroPng(20000, 20000, 8, 0, false);
    Bytes file;
    // 20000 x 20000 is 400000000 pixels, above the default limit of 268435456. The message is
    // compared whole, so a new wording or a new default has to be changed here too.
    const pcp::Error limited = pcp::EncodePicture(huge.data(), huge.size(), pcp::EncodeOptions(), 0, file);
    EXPECT_EQ(limited.Code(), pcp::ErrorCode::kTooLarge);
    EXPECT_EQ(limited.Detail(), pcp::ErrorDetail::kPixelLimit);
    EXPECT_EQ(limited.PictureWidth(), 20000u);
    EXPECT_EQ(limited.PictureHeight(), 20000u);
    EXPECT_EQ(limited.Message(), "the PNG picture has too many pixels (20000 x 20000; the limit is 268435456 pixels)");
    const Bytes small = testing_support::ZeroPng(300, 200, 8, 0, false);
    // 300 x 200 is 60000 pixels: a limit of 59999 refuses the picture and a limit of 60000 lets it
    // through, so the limit itself is still allowed.
    EXPECT_EQ(pcp_encode_picture(small.data(), small.size(), &options, 59999, out, &size, &error),
              PCP_ERROR_TOO_LARGE);
    EXPECT_EQ(pcp_encode_picture(small.data(), small.size(), &options, 60000, out, &size, &error), PCP_OK);
#ifndef _WIN32
    // Memory held at once: an interlaced picture is held as stored (the
    // system's decoder on Windows holds pictures its own way).
    const Bytes interlaced = testing_support::ZeroPng(1000, 1000, 8, 2, true);
    // The picture has exactly 1000000 pixels, which the pixel limit just lets through, so the
    // refusal has to come from the bytes held.
    const pcp::Error held =
        pcp::EncodePicture(interlaced.data(), interlaced.size(), pcp::EncodeOptions(), 1000000, file);
    EXPECT_EQ(held.Code(), pcp::ErrorCode::kTooLarge);
    EXPECT_EQ(held.Detail(), pcp::ErrorDetail::kHeldBytesLimit);
#endif

    // A BMP of bmp2pcp's kind refused at its field, with the claimed size.
    testing_support::BmpBuilder bmp;
    bmp.width = 0;
    bmp.height = 3;
    const Bytes empty = bmp.Build();
    const pcp::Error noPixels = pcp::EncodeBmp(empty.data(), empty.size(), pcp::Palette::kReference, file);
    EXPECT_EQ(noPixels.Code(), pcp::ErrorCode::kUnsupportedBmp);
    EXPECT_EQ(noPixels.Detail(), pcp::ErrorDetail::kNoPixels);
    EXPECT_TRUE(noPixels.HasOffset());
    // The width field starts at byte 18, after the file header of 14 bytes and the 4 bytes that
    // give the info header's size.
    EXPECT_EQ(noPixels.Offset(), 18u);
    EXPECT_EQ(noPixels.PictureWidth(), 0u);
    EXPECT_EQ(noPixels.PictureHeight(), 3u);
    // The builder keeps its fields between builds. The width is made valid again, so that the bits
    // per pixel are the only thing left to refuse.
    bmp.width = 2;
    bmp.bitsPerPixel = 32;
    const Bytes deep = bmp.Build();
    EXPECT_EQ(pcp_encode_bmp(deep.data(), deep.size(), PCP_PALETTE_REFERENCE, out, &size, &error), PCP_ERROR_BMP);
    // Byte 28 holds the bits per pixel: 14 bytes of file header, then 4 each for header size,
    // width and height, and 2 for the planes.
    EXPECT_EQ(error.offset, 28u);
    EXPECT_EQ(pcp::EncodeBmp(deep.data(), deep.size(), pcp::Palette::kReference, file).Detail(),
              pcp::ErrorDetail::kBmpBitsPerPixel);
    // The decoder of every kind reads that one; a kind it does not read is a BMP refusal.
    bmp.bitsPerPixel = 2;
    const Bytes twoBits = bmp.Build();
    EXPECT_EQ(pcp_encode_picture(twoBits.data(), twoBits.size(), &options, 0, out, &size, &error), PCP_ERROR_BMP);

    // Damaged and missing files.
    const Bytes jpeg = ReadFile(kSamples + "coffee.jpg");
    // Only the first 200 bytes are handed over: enough to be known as a JPEG, too few for the
    // picture.
    EXPECT_EQ(pcp_encode_picture(jpeg.data(), 200, &options, 0, out, &size, &error), PCP_ERROR_DAMAGED);
#ifndef _WIN32
    EXPECT_STREQ(error.message, "the JPEG file is cut short");  // the system's decoder words it its own way
#endif
    // The record still held 28 after the BMP refusal above; the 0 shows that an old offset does
    // not linger.
    EXPECT_EQ(error.offset, 0u);
    const std::string missing = dir.Path("missing.png");
    // The name lies in the test's own folder and nothing creates it.
    EXPECT_EQ(pcp_encode_picture_file(missing.c_str(), &options, 0, out, &size, &error), PCP_ERROR_READ);
    EXPECT_STREQ(error.message, "cannot open the file: No such file or directory");
    // On Linux a folder can be opened for reading and fails only when it is read, so this case
    // needs a check of its own to get a clear message.
    EXPECT_EQ(pcp_encode_picture_file(dir.Root().c_str(), &options, 0, out, &size, &error), PCP_ERROR_READ);
    EXPECT_STREQ(error.message, "it is a folder, not a picture");

    // A success after a failure leaves a clear record.
    ASSERT_EQ(pcp_encode_picture(small.data(), small.size(), &options, 0, out, &size, &error), PCP_OK);
    EXPECT_EQ(error.code, PCP_OK);
    EXPECT_EQ(error.offset, 0u);
    EXPECT_STREQ(error.message, "");
}

// Each call spoils one argument and keeps the others valid, so that a refusal can be laid to that
// argument alone. A case added here should keep to this.
TEST(AnyFormatEntries, NullAndZeroArgumentsAreArgumentErrors) {
    pcp_encode_options options;
    pcp_encode_options_init(&options);
    const Bytes jpeg = ReadFile(kSamples + "coffee.jpg");
    const std::string path = kSamples + "coffee.jpg";
    // 20 x 10 pixels of 4 channels with 8 bits, 800 bytes in rows of 80, which the pixel calls
    // below describe.
    const Bytes rgba(4 * 20 * 10, 0x80);
    unsigned char out[PCP_MAX_FILE_SIZE];
    std::size_t size = 0;
    pcp_error error;
    // The call under test is evaluated as an argument, before the body runs, so the record
    // captured by reference already belongs to it. The message need only be non-empty; its wording
    // is left open.
    const auto expectArgument = [&](int code, const char* what) {
        EXPECT_EQ(code, PCP_ERROR_ARGUMENT) << what;
        EXPECT_EQ(error.code, PCP_ERROR_ARGUMENT) << what;
        EXPECT_NE(error.message[0], '\0') << what;
    };
    expectArgument(pcp_encode_picture(nullptr, jpeg.size(), &options, 0, out, &size, &error), "no bytes");
    expectArgument(pcp_encode_picture(jpeg.data(), 0, &options, 0, out, &size, &error), "no size");
    expectArgument(pcp_encode_picture(jpeg.data(), jpeg.size(), nullptr, 0, out, &size, &error), "no options");
    expectArgument(pcp_encode_picture(jpeg.data(), jpeg.size(), &options, 0, nullptr, &size, &error), "no out");
    expectArgument(pcp_encode_picture(jpeg.data(), jpeg.size(), &options, 0, out, nullptr, &error), "no out_size");
    expectArgument(pcp_encode_picture_file(nullptr, &options, 0, out, &size, &error), "no path");
    expectArgument(pcp_encode_picture_file(path.c_str(), nullptr, 0, out, &size, &error), "file, no options");
    expectArgument(pcp_encode_picture_file(path.c_str(), &options, 0, nullptr, &size, &error), "file, no out");
    expectArgument(pcp_encode_picture_file(path.c_str(), &options, 0, out, nullptr, &error), "file, no out_size");
    expectArgument(pcp_encode_pixels(nullptr, 20, 10, 80, 4, 8, &options, out, &size, &error), "no pixels");
    expectArgument(pcp_encode_pixels(rgba.data(), 0, 10, 80, 4, 8, &options, out, &size, &error), "no width");
    expectArgument(pcp_encode_pixels(rgba.data(), 20, 0, 80, 4, 8, &options, out, &size, &error), "no height");
    // A row needs 20 * 4 = 80 bytes, so 79 is the largest stride that is still too short.
    expectArgument(pcp_encode_pixels(rgba.data(), 20, 10, 79, 4, 8, &options, out, &size, &error), "short stride");
    expectArgument(pcp_encode_pixels(rgba.data(), 20, 10, 80, 2, 8, &options, out, &size, &error), "2 channels");
    // The width is halved to 10 here: even at 2 bytes a sample a row takes 10 * 4 * 2 = 80 bytes,
    // so the stride is long enough and only the 12 bits are wrong.
    expectArgument(pcp_encode_pixels(rgba.data(), 10, 10, 80, 4, 12, &options, out, &size, &error), "12 bits");
    expectArgument(pcp_encode_pixels(rgba.data(), 20, 10, 80, 4, 8, nullptr, out, &size, &error), "pixels, no options");
    expectArgument(pcp_encode_pixels(rgba.data(), 20, 10, 80, 4, 8, &options, nullptr, &size, &error), "pixels, no out");
    // The field is a plain number in C, so a value outside the known fits can arrive and has to be
    // refused. It is set in a copy, since the call below still needs the valid options.
    pcp_encode_options unknown = options;
    unknown.fit = 7;
    expectArgument(pcp_encode_picture(jpeg.data(), jpeg.size(), &unknown, 0, out, &size, &error), "unknown fit");
    // Without an error record the code is all.
    EXPECT_EQ(pcp_encode_picture(nullptr, 1, &options, 0, out, &size, nullptr), PCP_ERROR_ARGUMENT);
    Bytes file;
    EXPECT_EQ(pcp::EncodePictureStream(nullptr, pcp::EncodeOptions(), 0, file).Code(),
              pcp::ErrorCode::kInvalidArgument);
}

}  // namespace
