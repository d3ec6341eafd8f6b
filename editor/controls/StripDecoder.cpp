#include "editor/controls/StripDecoder.h"

#include "editor/controls/CompactFrame.h"

#include <csetjmp>
#include <cstring>
#include <png.h>

namespace
{
struct Source
{
    const png_byte* data;
    size_t size, position = 0;
};

void readFromMemory (png_structp png, png_bytep to, png_size_t bytes)
{
    auto& source = *static_cast<Source*> (png_get_io_ptr (png));

    if (bytes > source.size - source.position)
        png_error (png, "truncated");

    std::memcpy (to, source.data + source.position, bytes);
    source.position += bytes;
}

void ignoreWarning (png_structp, png_const_charp) {}

[[noreturn]] void leaveOnError (png_structp png, png_const_charp)
{
    png_longjmp (png, 1);
}

/** What a read needs, made before libpng can jump back out of it. */
struct Read
{
    png_structp png = nullptr;
    png_infop info = nullptr;
    png_uint_32 width = 0, height = 0;
    int bitDepth = 0, colourType = 0, interlace = 0;
    juce::HeapBlock<png_byte> rows;

    ~Read() { png_destroy_read_struct (&png, &info, nullptr); }
};

/** Reads the header and sets the framework's own transforms; false on a broken header. */
bool readHeader (Read& read)
{
    if (setjmp (png_jmpbuf (read.png)) != 0)
        return false;

    png_read_info (read.png, read.info);
    png_get_IHDR (read.png, read.info, &read.width, &read.height, &read.bitDepth, &read.colourType, &read.interlace, nullptr, nullptr);
    return true;
}

/** Reads the next count rows of RGBA into read.rows; false on broken data. */
bool readRows (Read& read, png_uint_32 count)
{
    if (setjmp (png_jmpbuf (read.png)) != 0)
        return false;

    for (png_uint_32 y = 0; y < count; ++y)
        png_read_row (read.png, read.rows + (size_t) y * read.width * 4, nullptr);

    return true;
}

/** RGBA rows as the framework's PNG decoder stores them: premultiplied ARGB. */
void storeAsFrame (const png_byte* rgba, juce::Image& frame)
{
    const juce::Image::BitmapData to (frame, juce::Image::BitmapData::writeOnly);

    for (int y = 0; y < frame.getHeight(); ++y)
    {
        const auto* from = rgba + (size_t) y * (size_t) frame.getWidth() * 4;
        auto* pixel = reinterpret_cast<juce::PixelARGB*> (to.getLinePointer (y));

        for (int x = 0; x < frame.getWidth(); ++x, from += 4, ++pixel)
        {
            pixel->setARGB (from[3], from[0], from[1], from[2]);
            pixel->premultiply();
        }
    }
}
} // namespace

juce::Array<juce::Image> StripDecoder::cutFrames (const void* pngData, size_t size, int count)
{
    if (pngData == nullptr || size < 8 || count <= 0 || png_sig_cmp (static_cast<png_const_bytep> (pngData), 0, 8) != 0)
        return cutDecodedWhole (pngData, size, count);

    Source source { static_cast<const png_byte*> (pngData), size };
    Read read;
    read.png = png_create_read_struct (PNG_LIBPNG_VER_STRING, nullptr, leaveOnError, ignoreWarning);
    read.info = read.png != nullptr ? png_create_info_struct (read.png) : nullptr;

    if (read.info == nullptr)
        return cutDecodedWhole (pngData, size, count);

    png_set_read_fn (read.png, &source, readFromMemory);

    // only the strips' own kind of PNG here; anything else as the framework reads it
    if (! readHeader (read) || read.bitDepth != 8 || read.colourType != PNG_COLOR_TYPE_RGB_ALPHA
        || read.interlace != PNG_INTERLACE_NONE || read.height < (png_uint_32) count)
        return cutDecodedWhole (pngData, size, count);

    const auto frameHeight = (int) read.height / count;
    read.rows.malloc ((size_t) read.width * (size_t) frameHeight * 4);
    juce::Image frame (juce::Image::ARGB, (int) read.width, frameHeight, false);
    juce::Array<juce::Image> frames;
    frames.ensureStorageAllocated (count);

    for (int i = 0; i < count; ++i)
    {
        if (! readRows (read, (png_uint_32) frameHeight))
            return {};

        storeAsFrame (read.rows, frame);
        frames.add (CompactFrame::cut (frame, frame.getBounds()));
    }

    return frames;
}

juce::Array<juce::Image> StripDecoder::cutDecodedWhole (const void* pngData, size_t size, int count)
{
    juce::Array<juce::Image> frames;
    const auto strip = juce::ImageFileFormat::loadFrom (pngData, size);

    if (! strip.isValid() || count <= 0)
        return frames;

    const auto h = strip.getHeight() / count;

    for (int i = 0; i < count; ++i)
        frames.add (CompactFrame::cut (strip, { 0, i * h, strip.getWidth(), h }));

    return frames;
}
