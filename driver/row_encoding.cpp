/*
 * Encodes a picture handed over row by row into the bytes of a pair-coded file. The constructor
 * validates the size and options and creates one of two Method objects, one that keeps a sample of
 * the rows and one that feeds every row to a builder. The public calls check their arguments
 * against `received`, the count of rows taken or skipped so far, and pass the work on; Finish asks
 * the method for the file once that count equals the height. A failed construction leaves `method`
 * null, so each call tests `error` before touching it.
 */
#include "driver/row_encoding.h"

#include <optional>
#include <string>

#include "driver/conversion_sequence.h"
#include "driver/encoding_messages.h"
#include "image/picture_frame.h"
#include "image/resample_sample.h"
#include "image/true_color_image.h"
#include "paircode/indexed_picture.h"
#include "paircode/laid_out_picture.h"
#include "paircode/picture_format.h"
#include "paircode/picture_writer.h"
#include "paircode/rgb555.h"
#include "quantize/best_picture_builder.h"

namespace pcp {
namespace {

Error InvalidArgument(const char* message) { return Error(ErrorCode::kInvalidArgument, message); }

// The options as the library's stages take them.
struct Shape {
    FrameFit fit = FrameFit::kStretch;
    FrameGravity gravity = FrameGravity::kCentre;
    // The background at the format's depth: the band word, and the colour a
    // viewer shows for it.
    std::uint16_t bandWord = 0;
    ColorItem background{0, 0, 0, 0, 0};
    // The best method's settings, its diffusion level among them.
    BestPictureSettings best = DefaultBestPictureSettings();
};

// Fills `shape` while checking each option, and stops at the first bad one, leaving `shape` half
// set; callers must not use it after an error. Enum values are checked too, because a caller can
// cast any integer to them.
Error ShapeOf(const EncodeOptions& options, Shape& shape) {
    if (options.palette != Palette::kReference && options.palette != Palette::kBest) {
        return InvalidArgument("unknown palette method");
    }
    if (options.dither < 0 || options.dither > 100) {
        return InvalidArgument("the dither level is not from 0 to 100");
    }
    // The percentage becomes a fraction: 75 gives 0.75.
    shape.best.ditherLevel = static_cast<float>(options.dither) / 100.0f;
    switch (options.fit) {
        case Fit::kStretch:
            shape.fit = FrameFit::kStretch;
            break;
        case Fit::kCrop:
            shape.fit = FrameFit::kCrop;
            break;
        case Fit::kPad:
            shape.fit = FrameFit::kPad;
            break;
        default:
            return InvalidArgument("unknown fit");
    }
    // The cast below carries the gravity over by number, so both enums must number their values
    // alike. This pins two of the values at compile time; reordering either enum needs the same
    // change in the other.
    static_assert(static_cast<int>(Gravity::kEast) == static_cast<int>(FrameGravity::kEast) &&
                  static_cast<int>(Gravity::kNorthWest) == static_cast<int>(FrameGravity::kNorthWest));
    const int gravity = static_cast<int>(options.gravity);
    if (gravity < static_cast<int>(Gravity::kCentre) || gravity > static_cast<int>(Gravity::kNorthWest)) {
        return InvalidArgument("unknown gravity");
    }
    shape.gravity = static_cast<FrameGravity>(gravity);
    shape.bandWord = Rgb555(options.background[0], options.background[1], options.background[2]);
    // The colour is widened back from the band word, not copied from the options, so that both
    // methods work from the same reduced background: one takes the word, the other this colour.
    const Rgb8 shown = WidenRgb555(shape.bandWord);
    shape.background = ColorItem{shown.r, shown.g, shown.b, 0, 0};
    return Error();
}

// Widest picture the best method takes: its sums then need about 50 MB.
constexpr std::uint32_t kMaxBestWidth = 1u << 20;

Error NotPairCoded() {
    return Error(ErrorCode::kInternal, EncodingText<EncodingMessage::kNotPairCoded>());
}

Error NoMemory(std::uint32_t width, std::uint32_t height) {
    return Error(ErrorCode::kOutOfMemory, EncodingText<EncodingMessage::kNoMemoryToEncode>())
        .WithDetail(ErrorDetail::kPictureMemory)
        .WithPictureSize(width, height);
}

// A file laid out into `file`, kLargestFileSize bytes, cut to its `size`.
Error Delivered(std::size_t size, std::vector<std::uint8_t>& file) {
    // A size of 0 stands for a picture that could not be written. The buffer is emptied then, so
    // that the caller is not left with kLargestFileSize bytes that are no file.
    if (size == 0) {
        file.clear();
        return NotPairCoded();
    }
    file.resize(size);
    return Error();
}

}  // namespace

// Runs the same checks as the constructor and drops the resulting shape. The picture's size, and
// the width limit of the best method, are tested only by the constructor.
Error CheckEncodeOptions(const EncodeOptions& options) {
    Shape shape;
    return ShapeOf(options, shape);
}

// What one palette method keeps of the rows it is given.
class RowEncoding::Method {
public:
    virtual ~Method() = default;
    // Rows firstRow on; every row it reads among them is there.
    virtual void TakeRows(const std::uint8_t* rgb, std::size_t stride, std::uint32_t firstRow,
                          std::uint32_t rows) = 0;
    virtual std::uint32_t NextRowRead(std::uint32_t row) const = 0;
    virtual const std::uint32_t* ColumnsRead(std::uint32_t& count) const = 0;
    virtual void TakeSampledRow(std::uint32_t row, const std::uint8_t* rgb) = 0;
    virtual Error Finish(std::vector<std::uint8_t>& file) = 0;
};

// The reference method: the rows and columns that its bilinear scaling
// samples, then the stages of the conversion sequence.
class RowEncoding::Reference final : public Method {
public:
    Reference(std::uint32_t width, std::uint32_t height, const Shape& shape)
        : width(width),
          height(height),
          shape(shape),
          frame(FramePicture(width, height, picture_format::kWidth, picture_format::kHeight, shape.fit,
                             shape.gravity)) {}

    // Kept apart from the constructor so that failure can be returned; RowEncoding reports false
    // as out of memory. It must succeed before any row is taken.
    [[nodiscard]] bool Plan() { return sample.Plan(frame.window, frame.content.width, frame.content.height); }

    void TakeRows(const std::uint8_t* rgb, std::size_t stride, std::uint32_t firstRow, std::uint32_t rows) override {
        // Visits only the kept rows of this batch. With firstRow 40, 10 rows and kept rows 43 and
        // 52, row 43 is read 3 strides into `rgb` and 52 ends the loop, as 52 - 40 is not below
        // 10. Subtracting avoids a sum firstRow + rows that could wrap.
        for (std::uint32_t y = sample.NextKeptRow(firstRow); y != ResampleSample::kNotKept && y - firstRow < rows;
             y = sample.NextKeptRow(y + 1)) {
            sample.TakeRow(y, rgb + (y - firstRow) * stride, 0, 1, 2);
        }
    }
    std::uint32_t NextRowRead(std::uint32_t row) const override {
        const std::uint32_t kept = sample.NextKeptRow(row);
        return kept == ResampleSample::kNotKept ? height : kept;
    }
    const std::uint32_t* ColumnsRead(std::uint32_t& count) const override {
        // A sample that needs as many columns as the picture has reports 0 and null, which callers
        // take as "every column". For a width of 640 and 200 sampled columns the count is 200.
        count = sample.ColumnCount() < width ? sample.ColumnCount() : 0;
        return count != 0 ? sample.Columns() : nullptr;
    }
    void TakeSampledRow(std::uint32_t row, const std::uint8_t* rgb) override {
        // A row outside the sample is dropped without an error; RowEncoding still counts it as
        // received.
        const std::uint32_t slot = sample.SlotOfRow(row);
        if (slot == ResampleSample::kNotKept) {
            return;
        }
        ResampleSample::Pixel* kept = sample.KeptRow(slot);
        // The pixels already come in the order of Columns(), so `c` indexes the input and the kept
        // row alike.
        for (std::uint32_t c = 0; c < sample.ColumnCount(); ++c, rgb += 3) {
            kept[c] = ResampleSample::Pixel{rgb[0], rgb[1], rgb[2], 0};
        }
    }
    Error Finish(std::vector<std::uint8_t>& file) override {
        TrueColorImage content;
        if (!content.CreateForOverwrite(frame.content.width, frame.content.height)) {
            return NoMemory(width, height);
        }
        sample.ResampleInto(content.Pixel(0));
        const auto indexed = std::make_unique<IndexedPicture>();
        // Bands get a colour only when the content leaves part of the picture uncovered; otherwise
        // no colour is passed on.
        const std::optional<ColorItem> bands =
            frame.HasBands(picture_format::kWidth, picture_format::kHeight) ? std::optional(shape.background)
                                                                           : std::nullopt;
        if (!BuildReferencePicture(content, frame.content, bands, *indexed)) {
            return NotPairCoded();
        }
        // The writer fills a buffer of fixed capacity, so the vector is first grown to the largest
        // file and then cut by Delivered.
        file.resize(picture_format::kLargestFileSize);
        return Delivered(WriteIndexedPicture(*indexed, file.data(), file.size()), file);
    }

private:
    std::uint32_t width;
    std::uint32_t height;
    Shape shape;
    PictureFrame frame;
    ResampleSample sample;
};

// The best method reads every pixel.
class RowEncoding::Best final : public Method {
public:
    Best(std::uint32_t width, std::uint32_t height, const Shape& shape)
        : builder(width, height,
                  FramePicture(width, height, picture_format::kWidth, picture_format::kHeight, shape.fit,
                               shape.gravity),
                  shape.bandWord, shape.best) {}

    // The row number is ignored because rows arrive in order without gaps: NextRowRead names every
    // row as read, so SkipRows refuses any skip.
    void TakeRows(const std::uint8_t* rgb, std::size_t stride, std::uint32_t, std::uint32_t rows) override {
        builder.AddRows(rgb, stride, rows);
    }
    std::uint32_t NextRowRead(std::uint32_t row) const override { return row; }
    const std::uint32_t* ColumnsRead(std::uint32_t& count) const override {
        count = 0;
        return nullptr;
    }
    // Not reached through RowEncoding: AddSampledRow refuses the row first, since ColumnsRead
    // gives null here.
    void TakeSampledRow(std::uint32_t, const std::uint8_t*) override {}
    Error Finish(std::vector<std::uint8_t>& file) override {
        const auto laidOut = std::make_unique<LaidOutPicture>();
        builder.Finish(*laidOut);
        file.resize(picture_format::kLargestFileSize);
        const std::size_t size = WriteLaidOutPicture(*laidOut, file.data(), file.size());
        return Delivered(size, file);
    }

private:
    BestPictureBuilder builder;
};

RowEncoding::RowEncoding(std::uint32_t width, std::uint32_t height, const EncodeOptions& options)
    : width(width), height(height) {
    if (width == 0 || height == 0) {
        error = InvalidArgument("the picture has no pixels");
        return;
    }
    Shape shape;
    // An Error tests true when it holds a failure, so this stores the result and leaves on failure
    // in one step.
    if ((error = ShapeOf(options, shape))) {
        return;
    }
    if (options.palette == Palette::kBest) {
        // The best method keeps sums per source column.
        if (width > kMaxBestWidth) {
            error = Error(ErrorCode::kTooLarge,
                          EncodingText<EncodingMessage::kTooWideForBest>(std::to_string(kMaxBestWidth)));
            return;
        }
        method = std::make_unique<Best>(width, height, shape);
        return;
    }
    // Held by its own type until planned, because Plan is not part of Method.
    auto reference = std::make_unique<Reference>(width, height, shape);
    if (!reference->Plan()) {
        error = NoMemory(width, height);
        return;
    }
    method = std::move(reference);
}

// Defined here, where Method is complete; the header only declares it, and unique_ptr needs the
// full type to delete it.
RowEncoding::~RowEncoding() = default;

// Makes a failure stick: later calls that can fail return it again instead of working on a picture
// with rows missing.
Error RowEncoding::Fail(Error failure) {
    error = failure;
    return failure;
}

Error RowEncoding::AddRows(const std::uint8_t* rgb, std::size_t stride, std::uint32_t rows) {
    if (error) {
        return error;
    }
    // Comes before the null check, so an empty batch may have a null `rgb`.
    if (rows == 0) {
        return Error();
    }
    if (rgb == nullptr) {
        return Fail(InvalidArgument("no pixels were given"));
    }
    // Dividing avoids an overflow of width * 3. For a width of 100, a stride of 299 gives 99 and
    // is refused, while 300 passes.
    if (stride / 3 < width) {
        return Fail(InvalidArgument("the row stride is shorter than a row of pixels"));
    }
    // `received` never exceeds `height`, so the subtraction cannot wrap.
    if (rows > height - received) {
        return Fail(InvalidArgument("more rows were given than the picture has"));
    }
    method->TakeRows(rgb, stride, received, rows);
    received += rows;
    return Error();
}

std::uint32_t RowEncoding::NextRowRead(std::uint32_t row) const {
    // After an error the row itself is returned, so a caller that loops over the rows goes on to
    // AddRows and gets the error there.
    return error || row >= height ? row : method->NextRowRead(row);
}

Error RowEncoding::SkipRows(std::uint32_t rows) {
    if (error) {
        return error;
    }
    if (rows > height - received) {
        return Fail(InvalidArgument("more rows were skipped than the picture has"));
    }
    // The skipped range ends before received + rows. With 10 rows received and 5 to skip, a next
    // read row of 15 is allowed and 14 is refused. When no read row is left the method answers
    // `height`, which passes.
    if (rows != 0 && method->NextRowRead(received) < received + rows) {
        return Fail(InvalidArgument("a row that the encoding reads was skipped"));
    }
    received += rows;
    return Error();
}

const std::uint32_t* RowEncoding::ColumnsRead(std::uint32_t& count) const {
    count = 0;
    return error ? nullptr : method->ColumnsRead(count);
}

Error RowEncoding::AddSampledRow(const std::uint8_t* rgb) {
    if (error) {
        return error;
    }
    std::uint32_t columns = 0;
    // The column count also fixes the input's length: `rgb` must hold 3 bytes for each of these
    // columns, 600 for 200 columns.
    if (method->ColumnsRead(columns) == nullptr) {
        return Fail(InvalidArgument("a sampled row was given where every column is read"));
    }
    if (rgb == nullptr) {
        return Fail(InvalidArgument("no pixels were given"));
    }
    if (received == height) {
        return Fail(InvalidArgument("more rows were given than the picture has"));
    }
    method->TakeSampledRow(received, rgb);
    ++received;
    return Error();
}

Error RowEncoding::Finish(std::vector<std::uint8_t>& file) {
    if (error) {
        return error;
    }
    // This error and the next are returned without Fail, so a caller that finished too early can
    // still add the remaining rows and call again.
    if (finished) {
        return InvalidArgument("the encoder has already finished its picture");
    }
    if (received != height) {
        return InvalidArgument("the picture is incomplete: fewer rows were given than it has");
    }
    // Set before the method runs, so a Finish that fails there cannot be repeated either.
    finished = true;
    return method->Finish(file);
}

}  // namespace pcp
