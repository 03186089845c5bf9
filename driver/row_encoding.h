#pragma once

// The streaming encoder behind pcp::RowEncoder, and behind every decoder's
// sink: rows of a picture of any size in, the file's bytes out, with either
// palette method. Beside RowEncoder's calls it tells which rows and columns
// the method reads, so that a decoder that can pass pixels cheaply (a BMP
// read at positions) hands on only those.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <paircoded/paircoded.hpp>
#include <vector>

namespace pcp {

// The reason `options` cannot be encoded with, if any: an unknown palette,
// fit or gravity, a dither level outside 0 to 100.
[[nodiscard]] Error CheckEncodeOptions(const EncodeOptions& options);

class RowEncoding {
public:
    // An error in the size or the options sticks: every later call reports it.
    RowEncoding(std::uint32_t width, std::uint32_t height, const EncodeOptions& options);
    ~RowEncoding();
    RowEncoding(const RowEncoding&) = delete;
    RowEncoding& operator=(const RowEncoding&) = delete;

    // The next `rows` rows, top first, 3 bytes a pixel (R, G, B), rows
    // `stride` bytes apart.
    [[nodiscard]] Error AddRows(const std::uint8_t* rgb, std::size_t stride, std::uint32_t rows);
    // The first row at or after `row` that the method reads (the picture's
    // height when none): the reference method reads the rows its scaling
    // samples, the best method every row.
    [[nodiscard]] std::uint32_t NextRowRead(std::uint32_t row) const;
    // Passes over the next `rows` rows; skipping one that is read is an
    // error that sticks.
    [[nodiscard]] Error SkipRows(std::uint32_t rows);
    // The columns the method reads, ascending, when they are fewer than the
    // width (null, and `count` 0, otherwise: every column).
    [[nodiscard]] const std::uint32_t* ColumnsRead(std::uint32_t& count) const;
    // The next row as the pixels of ColumnsRead's columns alone, in that
    // order, 3 bytes each.
    [[nodiscard]] Error AddSampledRow(const std::uint8_t* rgb);
    // Once every row is in: the file's bytes.
    [[nodiscard]] Error Finish(std::vector<std::uint8_t>& file);

private:
    class Method;
    class Reference;
    class Best;
    Error Fail(Error failure);

    std::uint32_t width;
    std::uint32_t height;
    std::uint32_t received = 0;
    bool finished = false;
    Error error;
    std::unique_ptr<Method> method;
};

}  // namespace pcp
