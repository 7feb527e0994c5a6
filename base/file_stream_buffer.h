#ifndef KORVEN_BASE_FILE_STREAM_BUFFER_H
#define KORVEN_BASE_FILE_STREAM_BUFFER_H

#include <cstdio>
#include <ostream>
#include <streambuf>

namespace io {

// Stream buffer that passes every character straight to a C file, so that
// stream printers can write to stdout or stderr without a buffer of their
// own in between. The file is flushed when the buffer goes away.
class FileStreamBuffer : public std::streambuf
{
public:
    explicit FileStreamBuffer(std::FILE* file) : file_(file) {}
    ~FileStreamBuffer() override { std::fflush(file_); }

    FileStreamBuffer(const FileStreamBuffer&) = delete;
    FileStreamBuffer& operator=(const FileStreamBuffer&) = delete;

    std::FILE* file() const { return file_; }

protected:
    int_type overflow(int_type c) override
    {
        if (traits_type::eq_int_type(c, traits_type::eof()))
            return traits_type::not_eof(c);
        return std::fputc(traits_type::to_char_type(c), file_);
    }

private:
    std::FILE* file_;
};

// Runs a stream printer over a C file; the file is flushed when it is done.
template <typename Print>
void printToFile(std::FILE* file, Print&& print)
{
    FileStreamBuffer buffer(file);
    std::ostream os(&buffer);
    print(os);
}

} // namespace io

#endif
