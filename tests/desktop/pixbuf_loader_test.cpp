// The gdk-pixbuf loader as the desktop's viewers use it: found through a
// loaders cache that gdk-pixbuf-query-loaders makes, chosen through the
// MIME type by a file's name, read through gdk-pixbuf's own API, and
// driven by the thumbnailer entry's own command.
#include <gtest/gtest.h>

#if defined(PCP_PIXBUF_LOADER) && defined(PCP_PCPVIEW)

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gio/gio.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "paircoded/paircoded.h"
#include "support/bmp_builder.h"
#include "support/collecting_sink.h"
#include "support/program_run.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using testing_support::PpmImage;
using testing_support::ReadFile;
using testing_support::RunCommand;
using testing_support::ShellQuote;
using testing_support::TempDir;
using testing_support::WriteFile;

const std::string kData = std::string(PCP_SOURCE_DIR) + "/tests/data/";
const char kMimeType[] = "image/x-pair-coded-picture";

// gdk-pixbuf's tools load the loader too: one built with the sanitizers
// needs their runtime loaded first.
std::string ToolEnvironment() {
#ifdef PCP_SANITIZER_PRELOAD
    return "LD_PRELOAD=" + ShellQuote(PCP_SANITIZER_PRELOAD) + " ASAN_OPTIONS=detect_leaks=0 ";
#else
    return "";
#endif
}

// A loaders cache naming the built loader alone, and a MIME database with
// the type, both in a folder of their own; set before GLib or gdk-pixbuf
// first reads either, since each reads them once a process.
class Desktop {
public:
    static const Desktop& Get() {
        static const Desktop desktop;
        return desktop;
    }
    std::string Path(const std::string& name) const { return dir.Path(name); }

private:
    Desktop() {
        const std::string cache = dir.Path("loaders.cache");
        const auto query = RunCommand(ToolEnvironment() + ShellQuote(PCP_PIXBUF_QUERY_LOADERS) + " " +
                                      ShellQuote(PCP_PIXBUF_LOADER) + " > " + ShellQuote(cache));
        EXPECT_EQ(query.status, 0) << query.output;
        const Bytes listed = ReadFile(cache);
        EXPECT_NE(std::string(listed.begin(), listed.end()).find(std::string("\"") + kMimeType + "\""),
                  std::string::npos)
            << "gdk-pixbuf-query-loaders did not list the loader";

        std::filesystem::create_directories(dir.Path("share/mime/packages"));
        std::filesystem::copy_file(std::string(PCP_SOURCE_DIR) + "/desktop/pair-coded-picture.xml",
                                   dir.Path("share/mime/packages/pair-coded-picture.xml"));
        const auto mime = RunCommand("update-mime-database " + ShellQuote(dir.Path("share/mime")) + " 2>&1");
        EXPECT_EQ(mime.status, 0) << mime.output;

        setenv("GDK_PIXBUF_MODULE_FILE", cache.c_str(), 1);
        setenv("XDG_DATA_HOME", dir.Path("home").c_str(), 1);
        setenv("XDG_DATA_DIRS", (dir.Path("share") + ":/usr/local/share:/usr/share").c_str(), 1);
    }

    TempDir dir;
};

struct GErrorFree {
    void operator()(GError* error) const { g_error_free(error); }
};
using ErrorPtr = std::unique_ptr<GError, GErrorFree>;
struct ObjectUnref {
    void operator()(gpointer object) const { g_object_unref(object); }
};
using PixbufPtr = std::unique_ptr<GdkPixbuf, ObjectUnref>;

struct Loaded {
    PpmImage picture;  // empty when nothing was loaded
    bool hasAlpha = false;
    GQuark domain = 0;
    int code = 0;
    std::string message;
};

Loaded Take(GdkPixbuf* pixbuf, GError* error) {
    Loaded loaded;
    if (error != nullptr) {
        loaded.domain = error->domain;
        loaded.code = error->code;
        loaded.message = error->message;
        g_error_free(error);
    }
    if (pixbuf == nullptr) {
        return loaded;
    }
    loaded.hasAlpha = gdk_pixbuf_get_has_alpha(pixbuf);
    const int channels = gdk_pixbuf_get_n_channels(pixbuf);
    const int stride = gdk_pixbuf_get_rowstride(pixbuf);
    const guchar* pixels = gdk_pixbuf_read_pixels(pixbuf);
    loaded.picture.width = static_cast<std::uint32_t>(gdk_pixbuf_get_width(pixbuf));
    loaded.picture.height = static_cast<std::uint32_t>(gdk_pixbuf_get_height(pixbuf));
    for (std::uint32_t y = 0; y < loaded.picture.height; ++y) {
        for (std::uint32_t x = 0; x < loaded.picture.width; ++x) {
            const guchar* pixel = pixels + y * stride + x * channels;
            loaded.picture.rgb.insert(loaded.picture.rgb.end(), pixel, pixel + 3);
        }
    }
    return loaded;
}

// As a program opens a file by name: gdk-pixbuf picks the loader.
Loaded LoadFile(const std::string& path) {
    GError* error = nullptr;
    GdkPixbuf* pixbuf = gdk_pixbuf_new_from_file(path.c_str(), &error);
    Loaded loaded = Take(pixbuf, error);
    if (pixbuf != nullptr) {
        g_object_unref(pixbuf);
    }
    return loaded;
}

// As an image viewer does: the loader of the file's MIME type, fed the
// bytes in pieces as they arrive.
Loaded LoadInPieces(const Bytes& bytes, std::size_t piece) {
    GError* error = nullptr;
    GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_mime_type(kMimeType, &error);
    if (loader == nullptr) {
        return Take(nullptr, error);
    }
    bool written = true;
    for (std::size_t at = 0; written && at < bytes.size(); at += piece) {
        const std::size_t size = std::min(piece, bytes.size() - at);
        written = gdk_pixbuf_loader_write(loader, bytes.data() + at, size, &error);
    }
    GError* closeError = nullptr;
    const bool closed = gdk_pixbuf_loader_close(loader, written ? &closeError : nullptr);
    if (error == nullptr) {
        error = closeError;
    } else if (closeError != nullptr) {
        g_error_free(closeError);
    }
    GdkPixbuf* pixbuf = written && closed ? gdk_pixbuf_loader_get_pixbuf(loader) : nullptr;
    Loaded loaded = Take(pixbuf, error);
    g_object_unref(loader);
    return loaded;
}

// What the loader must give for a file's bytes: the library's pixels, or
// its refusal word for word with the offset.
Loaded Expected(const Bytes& bytes) {
    Loaded expected;
    Bytes rgb(PCP_WIDTH * PCP_HEIGHT * 3);
    pcp_error error;
    if (pcp_decode(bytes.data(), bytes.size(), rgb.data(), &error) == PCP_OK) {
        expected.picture.width = PCP_WIDTH;
        expected.picture.height = PCP_HEIGHT;
        expected.picture.rgb = rgb;
    } else {
        expected.domain = GDK_PIXBUF_ERROR;
        expected.code = GDK_PIXBUF_ERROR_CORRUPT_IMAGE;
        expected.message =
            "Damaged pair-coded picture: offset " + std::to_string(error.offset) + ": " + error.message;
    }
    return expected;
}

void ExpectSame(const Loaded& loaded, const Loaded& expected) {
    EXPECT_EQ(loaded.message, expected.message);
    EXPECT_EQ(loaded.domain, expected.domain);
    EXPECT_EQ(loaded.code, expected.code);
    EXPECT_FALSE(loaded.hasAlpha);
    EXPECT_EQ(loaded.picture.width, expected.picture.width);
    EXPECT_EQ(loaded.picture.height, expected.picture.height);
    EXPECT_TRUE(loaded.picture.rgb == expected.picture.rgb) << "the pixels differ";
}

PpmImage ViewersPng(const std::string& pcp, const std::string& png) {
    const auto run = RunCommand(ShellQuote(PCP_PCPVIEW) + " " + ShellQuote(pcp) + " " + ShellQuote(png) + " 2>&1");
    EXPECT_EQ(run.status, 0) << run.output;
    PpmImage picture;
    const pcp::Error error = testing_support::DecodeFileForTest(png, {}, picture);
    EXPECT_FALSE(error) << png << ": " << error.Message();
    return picture;
}

TEST(PixbufLoader, GivesThePixelsOfTheViewersPng) {
    const Desktop& desktop = Desktop::Get();
    for (const char* name : {"coffee", "astronaut"}) {
        SCOPED_TRACE(name);
        const Bytes bytes = ReadFile(kData + name + ".pcp");
        // Named as users name them; the case of the ending does not matter.
        const std::string path = desktop.Path(std::string(name) + ".PCP");
        WriteFile(path, bytes);
        Loaded viewers;
        viewers.picture = ViewersPng(path, desktop.Path(std::string(name) + ".png"));
        ASSERT_EQ(viewers.picture.width, 100u);
        ASSERT_EQ(viewers.picture.height, 50u);

        ExpectSame(LoadFile(path), viewers);
        // Every way the increments can fall, down to a byte at a time.
        for (const std::size_t piece : {std::size_t{1}, std::size_t{7}, std::size_t{128}, bytes.size()}) {
            SCOPED_TRACE("pieces of " + std::to_string(piece));
            ExpectSame(LoadInPieces(bytes, piece), viewers);
        }
    }
}

TEST(PixbufLoader, IsRegisteredReadOnlyForTheTypeAndItsEnding) {
    Desktop::Get();
    GSList* formats = gdk_pixbuf_get_formats();
    GdkPixbufFormat* pcp = nullptr;
    for (GSList* item = formats; item != nullptr; item = item->next) {
        auto* format = static_cast<GdkPixbufFormat*>(item->data);
        gchar* name = gdk_pixbuf_format_get_name(format);
        if (std::string(name) == "pcp") {
            pcp = format;
        }
        g_free(name);
    }
    g_slist_free(formats);
    ASSERT_NE(pcp, nullptr) << "gdk-pixbuf does not list the loader";
    EXPECT_FALSE(gdk_pixbuf_format_is_writable(pcp));
    gchar** types = gdk_pixbuf_format_get_mime_types(pcp);
    gchar** extensions = gdk_pixbuf_format_get_extensions(pcp);
    EXPECT_EQ(std::vector<std::string>(types, types + g_strv_length(types)), std::vector<std::string>{kMimeType});
    EXPECT_EQ(std::vector<std::string>(extensions, extensions + g_strv_length(extensions)),
              std::vector<std::string>{"pcp"});
    g_strfreev(types);
    g_strfreev(extensions);
}

// A damaged file is gdk-pixbuf's error carrying the decoder's message and
// offset, whichever way it is opened; a file that is no picture at all is
// gdk-pixbuf's own refusal.
TEST(PixbufLoader, DamagedFilesGiveTheDecodersMessage) {
    const Desktop& desktop = Desktop::Get();
    const Bytes coffee = ReadFile(kData + "coffee.pcp");
    Bytes longer = coffee;
    longer.push_back(0);
    const struct {
        const char* what;
        Bytes bytes;
    } cases[] = {
        {"cut short", Bytes(coffee.begin(), coffee.begin() + 3000)},
        {"cut inside the palette", Bytes(coffee.begin(), coffee.begin() + 10)},
        {"a byte too many", longer},
        {"longer than any picture", Bytes(20000, 0x41)},
    };
    for (const auto& damaged : cases) {
        SCOPED_TRACE(damaged.what);
        const Loaded expected = Expected(damaged.bytes);
        ASSERT_FALSE(expected.message.empty()) << "the decoder takes this file";
        const std::string path = desktop.Path("damaged.pcp");
        WriteFile(path, damaged.bytes);
        // Opened by name, gdk-pixbuf says which file, in curly quotes.
        Loaded byName = expected;
        byName.message = "Failed to load image \xE2\x80\x9C" + path + "\xE2\x80\x9D: " + expected.message;
        ExpectSame(LoadFile(path), byName);
        ExpectSame(LoadInPieces(damaged.bytes, 100), expected);
    }

    WriteFile(desktop.Path("empty.pcp"), {});
    const Loaded empty = LoadFile(desktop.Path("empty.pcp"));
    EXPECT_EQ(empty.picture.width, 0u);
    EXPECT_EQ(empty.domain, GDK_PIXBUF_ERROR);
    EXPECT_FALSE(empty.message.empty());
}

// The decoder's fuzzing corpus, damaged files mostly, through the loader:
// the same verdict and pixels as the library's, and, in the sanitizer
// build, no fault on the way.
TEST(PixbufLoader, TheDecodersFuzzCorpusLoadsAsTheLibraryDecodesIt) {
    Desktop::Get();
    std::vector<std::filesystem::path> files;
    for (const char* corpus : {"picture_decoder", "c_decode"}) {
        for (const auto& entry :
             std::filesystem::directory_iterator(std::string(PCP_SOURCE_DIR) + "/fuzz/corpus/" + corpus)) {
            files.push_back(entry.path());
        }
    }
    ASSERT_GT(files.size(), 100u);
    int refused = 0;
    for (const auto& file : files) {
        SCOPED_TRACE(file.string());
        const Bytes bytes = ReadFile(file.string());
        const Loaded expected = Expected(bytes);
        refused += expected.message.empty() ? 0 : 1;
        ExpectSame(LoadInPieces(bytes, 97), expected);
    }
    // A corpus of good files alone would not show the refusals.
    EXPECT_GT(refused, 20);
}

// The type follows the name alone: the format has no signature.
TEST(PixbufMimeType, IsRecognisedByTheFileNameOnly) {
    Desktop::Get();
    const Bytes coffee = ReadFile(kData + "coffee.pcp");
    const Bytes jpeg = ReadFile(std::string(PCP_SOURCE_DIR) + "/samples/coffee.jpg");
    const struct {
        const char* name;
        const Bytes& bytes;
        bool pairCoded;
    } cases[] = {
        {"coffee.pcp", coffee, true},
        {"COFFEE.PCP", coffee, true},
        {"coffee.bin", coffee, false},
        {nullptr, coffee, false},
        {"photo.pcp", jpeg, true},  // misnamed: the name wins
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.name == nullptr ? "no name" : item.name);
        gchar* type = g_content_type_guess(item.name, item.bytes.data(), item.bytes.size(), nullptr);
        gchar* mime = g_content_type_get_mime_type(type);
        EXPECT_EQ(std::string(mime) == kMimeType, item.pairCoded) << mime;
        g_free(mime);
        g_free(type);
    }
    gchar* description = g_content_type_get_description(kMimeType);
    EXPECT_STREQ(description, "Pair-coded picture");
    g_free(description);
}

// The thumbnailer entry's command, run as a file manager runs it: %s the
// size, %u the file's URI, %o the PNG to write.
class ThumbnailerEntry {
public:
    ThumbnailerEntry() {
        std::ifstream in(PCP_THUMBNAILER_ENTRY);
        std::string line;
        while (std::getline(in, line)) {
            const auto split = line.find('=');
            if (split != std::string::npos) {
                keys.emplace_back(line.substr(0, split), line.substr(split + 1));
            }
        }
    }
    std::string Value(const std::string& key) const {
        for (const auto& [name, value] : keys) {
            if (name == key) {
                return value;
            }
        }
        return std::string();
    }
    std::string Command(int size, const std::string& input, const std::string& output) const {
        gchar* uri = g_filename_to_uri(input.c_str(), nullptr, nullptr);
        std::istringstream words(Value("Exec"));
        std::string command;
        for (std::string word; words >> word;) {
            const std::string replaced = word == "%s"   ? std::to_string(size)
                                         : word == "%u" ? std::string(uri)
                                         : word == "%o" ? output
                                                        : word;
            command += command.empty() ? "" : " ";
            command += ShellQuote(replaced);
        }
        g_free(uri);
        return command;
    }

private:
    std::vector<std::pair<std::string, std::string>> keys;
};

TEST(PixbufThumbnailer, EntryMakesAThumbnailOfThePicture) {
    const Desktop& desktop = Desktop::Get();
    const ThumbnailerEntry entry;
    EXPECT_EQ(entry.Value("MimeType"), std::string(kMimeType) + ";");
    ASSERT_TRUE(std::filesystem::exists(entry.Value("TryExec"))) << entry.Value("TryExec");

    const std::string picture = desktop.Path("thumbnail me.pcp");
    WriteFile(picture, ReadFile(kData + "astronaut.pcp"));
    const PpmImage viewers = ViewersPng(picture, desktop.Path("astronaut.png"));
    ASSERT_EQ(viewers.rgb.size(), 100u * 50u * 3u);
    const std::string thumbnail = desktop.Path("thumbnail.png");
    const auto run = RunCommand(ToolEnvironment() + entry.Command(128, picture, thumbnail) + " 2>&1");
    ASSERT_EQ(run.status, 0) << run.output;
    PpmImage made;
    const pcp::Error error = testing_support::DecodeFileForTest(thumbnail, {}, made);
    ASSERT_FALSE(error) << error.Message();
    // The size asked for on the longer side, the picture's shape kept.
    ASSERT_EQ(made.width, 128u);
    ASSERT_EQ(made.height, 64u);
    // Enlarged by interpolation: each pixel lies within the colours of the
    // picture's pixels around the same place.
    int outside = 0;
    for (std::uint32_t y = 0; y < made.height; ++y) {
        for (std::uint32_t x = 0; x < made.width; ++x) {
            const int sx = static_cast<int>(x * 100 / made.width);
            const int sy = static_cast<int>(y * 50 / made.height);
            for (int c = 0; c < 3; ++c) {
                int low = 255;
                int high = 0;
                for (int ny = std::max(sy - 1, 0); ny <= std::min(sy + 1, 49); ++ny) {
                    for (int nx = std::max(sx - 1, 0); nx <= std::min(sx + 1, 99); ++nx) {
                        const int value = viewers.rgb[(ny * 100 + nx) * 3 + c];
                        low = std::min(low, value);
                        high = std::max(high, value);
                    }
                }
                const int value = made.rgb[(y * made.width + x) * 3 + c];
                outside += value < low - 1 || value > high + 1 ? 1 : 0;
            }
        }
    }
    EXPECT_EQ(outside, 0);

    // A damaged picture gets no thumbnail: the file manager marks it failed.
    const std::string damaged = desktop.Path("damaged.pcp");
    const Bytes bytes = ReadFile(kData + "astronaut.pcp");
    WriteFile(damaged, Bytes(bytes.begin(), bytes.begin() + 2000));
    const std::string none = desktop.Path("none.png");
    const auto refused = RunCommand(ToolEnvironment() + entry.Command(128, damaged, none) + " 2>&1");
    EXPECT_NE(refused.status, 0);
    EXPECT_NE(refused.output.find("Damaged pair-coded picture: offset 2000: "), std::string::npos) << refused.output;
    EXPECT_FALSE(std::filesystem::exists(none));
}

}  // namespace

#endif
