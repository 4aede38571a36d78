/*
 * Reads a stream whole and writes lines through a block buffer, both for the state file.
 * ReadWholeStream appends what a stream still holds to a string, in steps of one block. LineWriter
 * gathers lines in one heap block of the same size and hands it to the stream each time it fills,
 * on Finish and on destruction. The destructor drains without reporting anything, so only Finish
 * tells whether the stream failed.
 */
#include "profiles/StateFormat.h"

#include <algorithm>
#include <charconv>
#include <cstring>

#include "util/LeadingInteger.h"

namespace vantorel::stateformat {

namespace {

// 64 KiB: the read step of ReadWholeStream and the size of LineWriter's block.
constexpr std::size_t kBlockSize = 64 * 1024;

} // namespace

bool ReadWholeStream(std::istream& in, std::string& bytes) {
    if (in.fail()) {
        return false;
    }
    // Starts after any bytes already held, so the result is appended, not replaced.
    std::size_t used = bytes.size();
    for (;;) {
        // Grows only when less than a block of room is free. For an empty string, the string grows
        // to 65536 and the read asks for up to 65536 bytes.
        if (bytes.size() - used < kBlockSize) {
            bytes.resize(used + kBlockSize);
        }
        in.read(bytes.data() + used, static_cast<std::streamsize>(bytes.size() - used));
        const auto got = static_cast<std::size_t>(in.gcount());
        used += got;
        // A short read sets eof. A zero count also stops a stream that gives nothing without
        // setting eof.
        if (got == 0 || in.eof() || in.bad()) {
            break;
        }
    }
    bytes.resize(used);
    // The eof and fail flags set by the last short read are expected; only bad counts as an error.
    return !in.bad();
}

long long ParseCount(std::string_view line) {
    return ParseLeadingInteger(line);
}

LineWriter::LineWriter(std::ostream& out) : m_out(out), m_block(new char[kBlockSize]) {}

LineWriter::~LineWriter() {
    Drain();
}

void LineWriter::Append(const char* data, std::size_t size) {
    while (size > 0) {
        if (m_used == kBlockSize) {
            Drain();
        }
        const std::size_t part = std::min(size, kBlockSize - m_used);
        std::memcpy(m_block.get() + m_used, data, part);
        m_used += part;
        data += part;
        size -= part;
    }
}

void LineWriter::WriteLine(std::string_view text) {
    // The common case in one step: a text without line feeds that fits the block.
    const std::size_t size = text.size();
    // The +2 leaves room for a possible extra CR and the LF.
    if (m_used + size + 2 <= kBlockSize && std::memchr(text.data(), '\n', size) == nullptr) {
        char* out = m_block.get() + m_used;
        std::memcpy(out, text.data(), size);
        out += size;
        // "a\r" is written as "a\r\r\n", which LineCursor reads back as "a\r".
        if (size > 0 && text.back() == '\r') {
            *out++ = '\r';
        }
        *out++ = '\n';
        m_used = static_cast<std::size_t>(out - m_block.get());
        return;
    }
    const char* rest = text.data();
    const char* const end = rest + text.size();
    // Each LF becomes a space, so "a\nb" is written as "a b\n".
    while (const char* feed = static_cast<const char*>(std::memchr(rest, '\n', static_cast<std::size_t>(end - rest)))) {
        Append(rest, static_cast<std::size_t>(feed - rest));
        Append(" ", 1);
        rest = feed + 1;
    }
    Append(rest, static_cast<std::size_t>(end - rest));
    if (!text.empty() && text.back() == '\r') {
        Append("\r\n", 2);
    } else {
        Append("\n", 1);
    }
}

void LineWriter::WriteCount(std::size_t count) {
    char digits[24];
    // One byte is kept back for the line feed. 23 bytes hold every 64-bit count, which has at most
    // 20 digits.
    const auto result = std::to_chars(digits, digits + sizeof digits - 1, count);
    *result.ptr = '\n';
    Append(digits, static_cast<std::size_t>(result.ptr + 1 - digits));
}

void LineWriter::Drain() {
    if (m_used > 0) {
        m_out.write(m_block.get(), static_cast<std::streamsize>(m_used));
        m_used = 0;
    }
}

bool LineWriter::Finish() {
    // The stream's fail state is checked only after the drain and the flush, so an error in either
    // one shows.
    Drain();
    m_out.flush();
    return !m_out.fail();
}

} // namespace vantorel::stateformat
